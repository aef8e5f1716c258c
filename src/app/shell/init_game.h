// Bringing the whole game up on the UI thread once the main window exists, and
// taking it down again after the message loop.
#pragma once

#include "platform/base.h"

extern int g_bWindowMode;   // the screen is a window
extern int g_nBpp;          // the colour depth chosen
extern int g_bTestPlay;     // a stage was started from the command line or FreeStage
extern int g_bTimerPresent; // DirectDraw: the frame is shown by a timed blit, not a flip
// The player cancelled the launcher: start-up ends without a message, exit code 0.
extern int g_bInitCancelled;

// True when the game can run; on false the caller runs UnInitGame and ends.
bool InitGame(const char *lpCmdLine, int nCmdShow);
// Safe after a partial InitGame.
void UnInitGame();

// The screen-mode decision: the VSync, depth and window switches of System.ini
// checked against the back-end and the desktop; false after its message.
bool DecideScreenMode(int nDesktopBpp);
