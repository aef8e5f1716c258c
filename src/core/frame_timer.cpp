/*
 * Paces frames in two separate ways and measures them. FrameTimer schedules each release from the
 * one before, while FrameTimer_OneSec places frames on a grid counted from the start of a run of
 * nFps frames. GetFps and GetElapsedTime refresh their shared values only when asked to, and the
 * on-screen text averages those stored values. No lock guards the statics, so calls must not
 * overlap between threads.
 */
#include "core/frame_timer.h"

#include <cmath>
#include <cstdio>

DWORD g_dwMarkTime = 0;
DWORD g_dwElapsed = 1;
int g_nTickCount = 0;
int g_nFps = 0;
int g_nFrameCount = 0;
int g_bFpsSampleDue = 1;
int g_nElapsedAvg = 0;
int g_nFpsAvg = 0;

bool (*g_pfnFrameTimerD3DActive)() = nullptr;
void (*g_pfnFrameTimerPrint)(void *, int, int, int, int, const char *) = nullptr;

// Values that take the clock at their first use.
static bool s_bFpsStarted = false, s_bNextStarted = false, s_bOneSecStarted = false;
static DWORD g_dwFpsStart = 0;
static DWORD g_dwNextFrame = 0;
static DWORD dwTime_OneSec = 0;
static unsigned nFrameCt_OneSec = 0;
static DWORD g_ElapsedRing[16], g_FpsRing[16];
static int s_nElapsedIdx = 0, s_nFpsIdx = 0;

void ResetFrameTimers() {
  s_bFpsStarted = s_bNextStarted = s_bOneSecStarted = false;
  nFrameCt_OneSec = 0;
  g_nFrameCount = g_nFps = g_nTickCount = 0;
  g_bFpsSampleDue = 1;
  s_nElapsedIdx = s_nFpsIdx = 0;
  g_nElapsedAvg = g_nFpsAvg = 0;
  for (int i = 0; i < 16; ++i) g_ElapsedRing[i] = g_FpsRing[i] = 0;
}

void MarkTime() { g_dwMarkTime = timeGetTime(); }

DWORD GetElapsedTime(int bUpdate) {
  if (bUpdate) g_dwElapsed = timeGetTime() - g_dwMarkTime;
  return g_dwElapsed;
}

// Mode 0 resets the count and mode 2 asks whether it stands at zero; other modes count a call.
// With nFrames 3 the counting calls return 0, 0, 1, then start over.
int TickCounter(int nMode, unsigned nFrames) {
  if (nMode == 0) {
    g_nTickCount = 0;
    return 0;
  }
  if (nMode == 2) return g_nTickCount == 0 ? 1 : 0;
  ++g_nTickCount;
  if ((unsigned)g_nTickCount >= nFrames) {
    g_nTickCount = 0;
    return 1;
  }
  return 0;
}

int GetFps(int bCount) {
  if (!bCount) return g_nFps;
  DWORD now = timeGetTime();
  if (!s_bFpsStarted) {
    s_bFpsStarted = true;
    g_dwFpsStart = now;
  }
  if (now - g_dwFpsStart >= 1000) {
    g_dwFpsStart = now;
    g_nFps = g_nFrameCount;
    g_nFrameCount = 0;
    return g_nFps;
  }
  ++g_nFrameCount;
  return g_nFps;
}

bool FrameTimer(unsigned nFps) {
  DWORD now = timeGetTime();
  if (!s_bNextStarted) {
    s_bNextStarted = true;
    g_dwNextFrame = now;
  }
  if (nFps == 0) return true;
  if ((int32_t)(now - g_dwNextFrame) < 0) return false;
  // Whole milliseconds: 60 frames a second gives a step of 16. Counting from now means a late
  // frame shifts the later ones instead of causing a burst.
  g_dwNextFrame = now + 1000 / nFps;
  return true;
}

DWORD FrameTimerWait(unsigned nFps) {
  if (!s_bNextStarted || nFps == 0) return 0;
  int32_t left = (int32_t)(g_dwNextFrame - timeGetTime());
  return left > 0 ? (DWORD)left : 0;
}

DWORD FrameTimer_OneSecWait(unsigned nFps) {
  if (!g_pfnFrameTimerD3DActive || !g_pfnFrameTimerD3DActive() || nFps == 0 || !s_bOneSecStarted) return 0;
  double due = (1000.0 / nFps) * nFrameCt_OneSec - (double)(int32_t)(timeGetTime() - dwTime_OneSec);
  // Rounded up so that a sleeper does not wake before the frame is due: 16.67 ms left becomes 17.
  return due > 0 ? (DWORD)std::ceil(due) : 0;
}

// The average changes only when the ring's 16th slot is filled; until then the previous one
// stands.
static void PushSample(DWORD *ring, int &idx, int &avg, DWORD value) {
  ring[idx] = value;
  if (idx == 15) {
    DWORD sum = 0;
    for (int i = 0; i < 16; ++i) sum += ring[i];
    avg = (int)(sum >> 4);
    idx = 0;
  } else {
    ++idx;
  }
}

bool FrameTimer_OneSec(unsigned nFps, int bShowFps, void *pFont) {
  if (!g_pfnFrameTimerD3DActive || !g_pfnFrameTimerD3DActive() || nFps == 0) return true;
  bool show = bShowFps && pFont;
  // The pacer is polled, so the flag limits sampling to once per released frame.
  if (show && g_bFpsSampleDue) {
    g_bFpsSampleDue = 0;
    PushSample(g_ElapsedRing, s_nElapsedIdx, g_nElapsedAvg, GetElapsedTime(0));
    PushSample(g_FpsRing, s_nFpsIdx, g_nFpsAvg, (DWORD)GetFps(0));
  }
  DWORD now = timeGetTime();
  if (!s_bOneSecStarted) {
    s_bOneSecStarted = true;
    dwTime_OneSec = now;
  }
  // Multiplying from the run's start keeps fractions from adding up: at 60, frame 3 is due at 50
  // ms, not 48.
  double due = (1000.0 / nFps) * nFrameCt_OneSec;
  if (due > (double)(int32_t)(now - dwTime_OneSec)) return false;
  if (++nFrameCt_OneSec >= nFps) {
    nFrameCt_OneSec = 0;
    dwTime_OneSec = now;
  }
  if (show) {
    char text[160];
    std::snprintf(text, sizeof text, "FPS-Ave %u(%u)\ndwTime_OneSec %u\nnFrameCt_OneSec %u", (unsigned)g_nFpsAvg,
                  (unsigned)g_nElapsedAvg, (unsigned)dwTime_OneSec, nFrameCt_OneSec);
    if (g_pfnFrameTimerPrint) g_pfnFrameTimerPrint(pFont, 0, 16, 8, 16, text);
    g_bFpsSampleDue = 1;
  }
  return true;
}
