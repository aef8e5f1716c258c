// The bitmaps only stage play needs, besides the fixed play-screen surfaces:
// the widened shot sheets (fixed surfaces 63 and 64) and three vectors of
// per-stage surfaces filled from the database: exclusive chara bitmap e at
// 4 (e - 1) .. 4 (e - 1) + 3 (left video, right video, left system, right
// system), sword type s at 4 s .. 4 s + 3 (first, second, their system
// copies), effect f at 2 (f - 1) and 2 (f - 1) + 1 (video, system).
#pragma once

#include "core/containers.h"
#include "media/gfx/dd.h"

extern cVector<DDSURFACEDATA> g_CharaExcSurfaces;
extern cVector<DDSURFACEDEF> g_CharaExcSurfaceDefs;
extern cVector<DDSURFACEDATA> g_SwordSurfaces;
extern cVector<DDSURFACEDEF> g_SwordSurfaceDefs;
extern cVector<DDSURFACEDATA> g_EffectBmpSurfaces;
extern cVector<DDSURFACEDEF> g_EffectBmpSurfaceDefs;

void BuildShotSheets();
void LoadCharaBitmaps();
void LoadSwordBitmaps();
void LoadEffectBitmaps();
void ReleaseStageBitmaps();

// Element n of a per-stage vector, or null when the vector has no such element
// (a graphic number from data that names no loaded bitmap draws nothing).
DDSURFACEDATA *StageSurface(cVector<DDSURFACEDATA> &surfaces, int n);

// The fixed surfaces of the play screen (created when play is entered from
// another screen) and the eight background-layer surfaces alone.
extern const int kPlaySurfaceIndices[65];
extern const int kBackSurfaceIndices[8];
// Points the background-layer definitions at the stage's layer bitmaps.
void SetBackSurfaceDefs();
