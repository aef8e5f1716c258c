// The play screen's passes as the rest of the program reaches them: the
// installation into the play scene's drawing seam, the signs and menus of the
// states other than play, and the back-layer pass without its scrolling step
// (the screen effects redraw the layers with it).
#pragma once

struct DDSURFACEDATA;

// Fills g_PlayDraw, the block-cell drawing of the data layer and the screen
// colour of the display commands; game initialisation and qv_trace call it.
void InstallPlayDraw();
// nSign: 0 start sign with the part number, 1 second sign, 2 replay sign,
// 3 pause menu (nFrame: cursor), 4 clear sign (nFrame: its frame counter),
// 5 retry menu (cursor), 6 game-over sign.
void DrawPlaySign(int nSign, int nFrame);
// The play scene's background layers of one pass (0 rear, 1 front), no scrolling.
void DrawBackLayers(DDSURFACEDATA *pDst, int bFront);
