/*
 * Runs the game one frame at a time: waits until the frame is due, reads input, makes sure the
 * object of the current scene number exists, lets it run and shows the back buffer. A scene asks
 * for a change by writing g_Game.m_nScene; the next frame deletes the old object and makes the new
 * one from the factory table. When lpDTCon is set, pacing and presenting take a separate path;
 * otherwise they go through DirectDraw surfaces, which may be lost and need restoring.
 */
#include "app/scenes/game.h"

#include <cstdio>
#include <cstring>

#include "app/shell/init_game.h"
#include "app/shell/main_wnd.h"
#include "app/shell/shell_hooks.h"
#include "app/shell/system_ini.h"
#include "core/err_box.h"
#include "core/frame_timer.h"
#include "core/report.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/input/input.h"
#include "media/input/key_config.h"

cGame g_Game;
int g_CurrentBgm = 0;
int g_nGameFrameCount = 0;
int g_nElapsed = 0;
int g_nElapsedAverage = 0;

namespace {

int s_ElapsedRing[16];
int s_nElapsedIndex = 0;

}  // namespace

cGame::~cGame() { DeleteScenes(); }

// Returns a reference so that callers can delete and replace the pointer in place. A number
// outside the cases gives the option scene's pointer, so callers check the range first.
cScene *&cGame::Slot(int nScene) {
  switch (nScene) {
    case SCENE_TITLE: return m_pTitle;
    case SCENE_WORLDMAP: return m_pWorldMap;
    case SCENE_MAPMENU: return m_pMapMenu;
    case SCENE_CHALLENGE: return m_pChallenge;
    case SCENE_PLAY: return m_pPlay;
    default: return m_pOption;
  }
}

cScene *cGame::SceneAt(int nScene) const {
  if (nScene < 0 || nScene >= SCENE_COUNT) return nullptr;
  return const_cast<cGame *>(this)->Slot(nScene);
}

void cGame::DeleteScenes() {
  for (int n = 0; n < SCENE_COUNT; ++n) {
    cScene *&p = Slot(n);
    delete p;
    p = nullptr;
  }
}

int cGame::Frame() {
  WaitFrame();
  g_nGameFrameCount += 1;
  MarkTime();
  // The result 0 tells the caller that surfaces are still lost; no input is read and no scene runs
  // in such a frame.
  if (!lpDTCon && !RestoreLostSurfaces()) return 0;
  UpdateInput(g_Inputs);
  // Done before Main, so a scene that sets m_nScene inside its own Main is not deleted while it
  // still runs.
  ChangeScene(m_nScene);
  m_bStillFrame = 0;
  if (cScene *pScene = SceneAt(m_nScene)) pScene->Main();
  g_nFps = GetFps(1);
  g_nElapsed = (int)GetElapsedTime(1);
  if (m_pPlay) g_ShellHooks.SetPlayFps(g_nFps);
  if (g_SystemIni.ShowFps) {
    s_ElapsedRing[s_nElapsedIndex++] = g_nElapsed;
    if (s_nElapsedIndex >= 16) {
      s_nElapsedIndex = 0;
      int sum = 0;
      for (int v : s_ElapsedRing) sum += v;
      // Renewed when the ring is full: 16 times summing to 272 give 17, shown until the next 16
      // are in.
      g_nElapsedAverage = sum >> 4;
    }
    m_bStillFrame = 0;  // the rate's text is drawn afresh
    if (g_SystemIni.ShowFps == 2)
      g_Fonts[0].Printf(&g_BackBuffer, 549, 469, "FPS%2d(%2d)", g_nFps, g_nElapsedAverage);
    else
      g_Fonts[1].PrintfBox(&g_BackBuffer, 495, 463, 0, 0, "FPS%2d(%2d)", g_nFps, g_nElapsedAverage);
  }
  Present();
  return 1;
}

// Called every frame; the object of the current scene is kept if it exists. The others are deleted
// before a new one is made. A number out of range leaves no scene at all, and Frame then skips
// Main.
void cGame::ChangeScene(int nScene) {
  for (int n = 0; n < SCENE_COUNT; ++n) {
    if (n == nScene) continue;
    cScene *&p = Slot(n);
    delete p;
    p = nullptr;
  }
  if (nScene < 0 || nScene >= SCENE_COUNT) return;
  cScene *&p = Slot(nScene);
  if (p) return;
  p = g_SceneFactories[nScene] ? g_SceneFactories[nScene]() : nullptr;
  if (!p) ErrBoxNoMemory();
}

// The fonts' digit sheets are drawn, not loaded: a lost one is drawn again.
static int RestoreFontSurface(int n) {
  DDSURFACEDATA &sheet = g_DigitSheets[n];
  if (!sheet.lpDDHolder || !sheet.lpDDHolder->lpSurface) return 1;
  if (sheet.lpDDHolder->lpSurface->IsLost() != DDERR_SURFACELOST) return 1;
  if (FAILED(sheet.lpDDHolder->lpSurface->Restore())) return 0;
  DDDrawDigitSheet(&sheet, &g_Fonts[n]);
  return 1;
}

int cGame::RestoreLostSurfaces() {
  if (lpDTCon) return 1;
  IDirectDrawSurface7 *primary = g_PrimarySD.lpDDHolder ? g_PrimarySD.lpDDHolder->lpSurface : nullptr;
  // The primary surface stands for the rest: unless it is lost, nothing else is looked at.
  // Restoring a DirectDraw surface brings back its memory but not its pixels, so the digit sheets
  // are drawn again below.
  if (!primary || primary->IsLost() != DDERR_SURFACELOST) return 1;
  if (!DDRestore()) return 0;
  if (!g_ShellHooks.RestorePlaySurfaces()) return 0;
  if (!g_ShellHooks.RestoreScreenSurfaces()) return 0;
  for (int n = 0; n < 3; ++n)
    if (!RestoreFontSurface(n)) return 0;
  return 1;
}

void cGame::UpdateInput(cVector<cInput> &inputs) {
  if (inputs.empty()) return;
  cInput &input = inputs.At(0);
  if (g_KeyConfig.bUseConfig)
    input.PollConfig(1, 60);
  else
    input.Poll(0, 3, 60);
}

void cGame::Present() {
  // A still frame: the window already shows this picture (WaitFrame has paced the
  // DirectDraw frame). At 8 bits the palette may have turned under the same pixels.
  if (m_bStillFrame && (lpDTCon || g_Bpp != 8)) {
    if (lpDTCon) DDPaceFrame(m_nFps, 0, nullptr);
    return;
  }
  if (lpDTCon) {
    if (!DDPresent(m_nFps, 0, nullptr) && g_bWindow) SendMessageA(g_hMainWnd, WM_RESTORE_DEVICE, 0, 0);
    return;
  }
  IDirectDrawSurface7 *primary = g_PrimarySD.lpDDHolder ? g_PrimarySD.lpDDHolder->lpSurface : nullptr;
  IDirectDrawSurface7 *back = g_BackBuffer.lpDDHolder ? g_BackBuffer.lpDDHolder->lpSurface : nullptr;
  if (!primary || !back) return;
  // Above 60 frames a second, waiting for the vertical blank could hold play to the monitor's
  // rate, so fast play skips that wait in a window and copies instead of flipping on the full
  // screen.
  bool bFast = m_pPlay && g_ShellHooks.GetStageFrameRate() > 60;
  if (g_bWindow) {
    if (!bFast && g_DirectDraw) g_DirectDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    // The primary surface is the window's client area here.
    RECT rc = {0, 0, 640, 480};
    primary->Blt(&rc, back, nullptr, DDBLT_WAIT, nullptr);
  } else if (g_bTimerPresent || bFast) {
    DDBlt(&g_PrimarySD, 0, 0, 640, 480, &g_BackBuffer, 0, 0, 0);
  } else {
    primary->Flip(nullptr, DDFLIP_WAIT);
  }
}

void WaitFrame() {
  if (lpDTCon) return;
  // Sleeps until the frame is due rather than asking every millisecond. A wait longer
  // than a frame means the clock was set back under the timer, and a stand-in clock
  // does not run with the sleep: then it asks again in a millisecond.
  const unsigned nFps = (unsigned)g_Game.m_nFps;
  while (!FrameTimer(nFps)) {
    const DWORD left = ClockIsReal() ? FrameTimerWait(nFps) : 1;
    // At 60 frames a second a frame is 1000 / 60 = 16 ms: 9 ms left are slept in one go, while 500
    // ms give a sleep of 1. The nFps test must come before the division, which 0 would break.
    Sleep(left >= 1 && nFps > 0 && left <= 1000 / nFps ? left : 1);
  }
}

// ---------------------------------------------------------------- colours

int SetColorScheme(int nScheme) {
  // Outside 8-bit DirectDraw nothing is loaded or changed, and that counts as success.
  if (lpDTCon || g_Bpp != 8) return 1;
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "bmp\\hbt\\hbt%02d.dat", nScheme);
  if (!DDLoadBlendTable(g_BlendTable, path)) {
    ErrBoxF("%s の読み込みに失敗！", path);
    return 0;
  }
  if (!DDLoadPaletteFromFile(g_Palette, g_SurfaceDefs[0].szFileName)) {
    ECLog("DDLoadPaletteFromFile失敗");
    return 0;
  }
  if (nScheme < 12) {
    // Colours 16 to 207 are 12 rows of 16; scheme 3 rotates them by 48 entries, which is three
    // rows.
    DDRotatePalette(g_Palette, 16, 207, nScheme * 16, 1, g_Palette);
  } else {
    PALETTEENTRY row[16];
    // Scheme 12 takes the row at entry 16, scheme 13 the one at 32, and the loop writes it over
    // all 12 rows. It goes through a copy because the loop also overwrites the source row.
    std::memcpy(row, &g_Palette[16 + (nScheme - 11) * 16 - 16], sizeof row);
    for (int r = 0; r < 12; ++r) std::memcpy(&g_Palette[16 + r * 16], row, sizeof row);
  }
  std::memcpy(g_ScreenPalette, g_Palette, sizeof g_ScreenPalette);
  if (g_DDPalette) g_DDPalette->SetEntries(0, 0, 255, g_ScreenPalette);
  return 1;
}
