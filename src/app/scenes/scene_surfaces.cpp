#include "app/scenes/scene_surfaces.h"

cVector<DDSURFACEDATA> g_SceneSurfaces;
cVector<DDSURFACEDEF> g_SceneSurfaceDefs;

void ReleaseSceneSurfaces() {
  DDReleaseSurfaceVector(g_SceneSurfaces);
  g_SceneSurfaces.clear();
  g_SceneSurfaceDefs.clear();
}
