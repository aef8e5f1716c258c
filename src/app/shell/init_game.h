// Bringing the game up on the UI thread and taking it down again.
#pragma once

#include "platform/base.h"

// The steps of start-up the program has so far, in their order: the data
// folder, the database and its run-time tables, System.dat, the graphics
// layer (Direct3D first, DirectDraw when that fails) with its palette, colour
// key and fonts, the sound effects, the world map and the common palette.
// False (after the step's message) when the game cannot run.
bool InitGame(HWND hWnd, int bD3D, int nBpp, int bWindow);
// Safe after a partial InitGame.
void UnInitGame();
