/*
 * Keeps the current screen's own surfaces, restores them after DirectDraw loses them, and looks up
 * ranking switches and screen music in g_SystemData.
 */
#include "app/scenes/scene_surfaces.h"

#include <cstring>

#include "app/scenes/game.h"
#include "app/shell/main_wnd.h"
#include "app/shell/shell_hooks.h"
#include "data/system_data.h"
#include "media/gfx/dd.h"

cVector<DDSURFACEDATA> g_SceneSurfaces;
cVector<DDSURFACEDEF> g_SceneSurfaceDefs;

void ReleaseSceneSurfaces() {
  DDReleaseSurfaceVector(g_SceneSurfaces);
  g_SceneSurfaces.clear();
  g_SceneSurfaceDefs.clear();
}

int RestoreSceneSurfaces() {
  if (lpDTCon) return 1;
  for (int i = 0; i < (int)g_SceneSurfaces.size(); ++i) {
    DDSURFACEDATA &sd = g_SceneSurfaces.At(i);
    IDirectDrawSurface7 *surface = sd.lpDDHolder ? sd.lpDDHolder->lpSurface : nullptr;
    if (!surface || surface->IsLost() != DDERR_SURFACELOST) continue;
    if (FAILED(surface->Restore())) return 0;
    // What lives in system memory keeps its pixels.
    if (sd.nMemory != 0) continue;
    // An empty name or "E" means no bitmap to read back, so the owner has to redraw the pixels.
    if (sd.szFileName[0] && std::strcmp(sd.szFileName, "E") != 0) {
      if (!DDReloadSurface(&sd, g_Bpp)) return 0;
    } else {
      sd.bLost = 1;
    }
  }
  return 1;
}

void LinkSceneSurfaces() { g_ShellHooks.RestoreScreenSurfaces = RestoreSceneSurfaces; }

int RankingEnabled(int nMode) {
  const cVector<cRankingConfig> &config = g_SystemData.m_RankingConfig;
  if (nMode < 0 || nMode >= (int)config.size()) return 0;
  return config.At(nMode).m_bEnable != 0;
}

void PlayScreenBgm(int nScreen) {
  const cVector<int32_t> &music = g_SystemData.m_nScreenBgm;
  int n = nScreen >= 0 && nScreen < (int)music.size() ? music.At(nScreen) : 0;
  // Music 0, which also stands for a screen without an entry, is sent on every call; other music
  // is skipped while it is the current one.
  if (n != 0 && n == g_CurrentBgm) return;
  g_CurrentBgm = n;
  // The message carries the screen number, not the music number.
  SendMessageA(g_hMainWnd, WM_PLAY_BGM, (WPARAM)nScreen, 0);
}
