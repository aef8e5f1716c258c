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

// Takes away what writes and folder copies of an earlier run left when they were cut
// off, in the working folder and the user folders: the program's own temporary names
// and those its older versions made, nothing of the player's.
void RemoveUnfinishedWrites();
// The box text when data\ could not be made from default\, by the system's reason
// (EEXIST: a file named data stands in its way).
const char *DataFolderFailureText(int nErrno);
// The stage of FreeStage (or the command line), started at once when it exists;
// one that names no file is told in the report log and on a terminal, and the
// title comes up. False when the stage exists but cannot be started.
bool StartFreeStage();
// The three fonts and their digit sheets, with the 16-dot font's symbol and
// centring switches taken from the project; false when the layer failed.
bool CreateFonts();
// The screen-mode decision: the VSync, depth and window switches of System.ini
// checked against the back-end and the desktop; false after its message.
bool DecideScreenMode(int nDesktopBpp);
