// Process-wide handles and constants of the core.
#pragma once

#include <atomic>

#include "platform/base.h"

extern HWND g_hMainWnd;
extern const double g_Sqrt2;
extern const double g_InvSqrt2;

// Asks the main window to close. Before the window exists the request is kept,
// so start-up and the main loop still see it (g_bCloseLatched).
void RequestMainWindowClose();
extern std::atomic<int> g_bCloseLatched;
// The shell, once the main window exists and before its message loop: 1 when a close
// was asked for before (the latch is cleared), so that it posts WM_CLOSE itself.
int TakeMainWindowCloseLatch();

// Private messages of the main window.
#define WM_PLAY_SE 1029
// How many closes were asked for since the start; tests read it.
extern std::atomic<int> g_nCloseRequests;
