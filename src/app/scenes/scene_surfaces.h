// What the screens share besides the dispatcher: the off-screen surfaces the
// current screen owns (its menu box, its ranking preview), and the record of a
// screen position.
#pragma once

#include "core/containers.h"

struct DDSURFACEDATA;
struct DDSURFACEDEF;

// The current screen's own surfaces, with their definitions. A screen empties
// the list before adding its surfaces and again in its destructor.
extern cVector<DDSURFACEDATA> g_SceneSurfaces;
extern cVector<DDSURFACEDEF> g_SceneSurfaceDefs;

// Releases every surface of the list and empties both.
void ReleaseSceneSurfaces();
// After DirectDraw lost its surfaces: each lost one is restored; one that came
// from a bitmap is loaded again, an off-screen one is marked (bLost) for its
// owner to draw again. 0 when a surface cannot be restored.
int RestoreSceneSurfaces();
// Points the dispatcher's restore of the screens' surfaces at RestoreSceneSurfaces.
void LinkSceneSurfaces();

// A layout position of a screen: where a menu box or a panel lies.
struct SCENEPOS {
  int x;
  int y;
  int nReserved[2];
};

// Whether the play mode's ranking is on (the enabled flag of System.dat's
// ranking setting of that mode); 0 for a mode it has no setting for.
int RankingEnabled(int nMode);
// The music of a screen (0 title, 1 world map and its menu, 2 challenge,
// 3 options) from System.dat's screen music; asked of the main window unless
// that music already plays.
void PlayScreenBgm(int nScreen);
