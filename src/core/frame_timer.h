// Frame pacing and measurement on the 32-bit millisecond clock. Times are
// compared by signed difference, so the clock's wrap changes nothing.
#pragma once

#include "platform/base.h"

extern DWORD g_dwMarkTime;
extern DWORD g_dwElapsed;
extern int g_nTickCount;
extern int g_nFps;
extern int g_nFrameCount;
extern int g_bFpsSampleDue;
extern int g_nElapsedAvg;
extern int g_nFpsAvg;

void MarkTime();
DWORD GetElapsedTime(int bUpdate);
int TickCounter(int nMode, unsigned nFrames);
int GetFps(int bCount);
// The DirectDraw pacer: true when the next frame may start.
bool FrameTimer(unsigned nFps);
// The Direct3D pacer (vertical sync off): true when the next frame may be presented.
bool FrameTimer_OneSec(unsigned nFps, int bShowFps, void *pFont);
// Milliseconds until the pacer above releases its next frame (0: now), so that a waiting
// loop sleeps once instead of asking again every millisecond.
DWORD FrameTimerWait(unsigned nFps);
DWORD FrameTimer_OneSecWait(unsigned nFps);

// The graphics layer tells the pacer whether Direct3D is in use and draws its
// text; until it does, the Direct3D pacer releases every frame.
extern bool (*g_pfnFrameTimerD3DActive)();
extern void (*g_pfnFrameTimerPrint)(void *pFont, int x, int y, int cellW, int cellH, const char *text);

// Starts every clock-at-first-use value again (tests).
void ResetFrameTimers();
