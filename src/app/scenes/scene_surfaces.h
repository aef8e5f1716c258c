// The off-screen surfaces owned by the current screen (a menu box, a panel):
// each screen empties the list before use and releases it when it goes.
#pragma once

#include "core/containers.h"
#include "media/gfx/dd.h"

extern cVector<DDSURFACEDATA> g_SceneSurfaces;
extern cVector<DDSURFACEDEF> g_SceneSurfaceDefs;

// Releases every surface of the list and empties it with its definitions.
void ReleaseSceneSurfaces();
