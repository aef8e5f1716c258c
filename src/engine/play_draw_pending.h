// Stand-ins for what the display items use of the play-screen drawing
// (per-stage bitmaps, tile icons, back layers, screen colour) until that
// drawing lands in this tree; the names and signatures are the drawing's own.
#pragma once

#include "core/containers.h"
#include "media/gfx/dd.h"

class cEdFlowCmd;

extern cVector<DDSURFACEDATA> g_EffectBmpSurfaces;
DDSURFACEDATA *StageSurface(cVector<DDSURFACEDATA> &surfaces, int n);
bool UseVideoStretch();
void DrawTileCell(DDSURFACEDATA *lpDst, int x, int y, int nKind, int nGraphic, int nRow);
void DrawBackLayers(DDSURFACEDATA *pDst, int bFront);
void SetScreenColor(const cEdFlowCmd &cmd);
