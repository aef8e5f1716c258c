#include "app/shell/preview.h"

#include <algorithm>

#include "core/frame_timer.h"
#include "data/system_data.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "platform/present.h"

// The title screen's pictures of the fixed surface table, the title first and
// the window picture that boxes are drawn on last.
static const int kTitleSurfaces[] = {47, 48, 49, 45};

// Direct3D presents itself; DirectDraw in a window copies the back buffer onto
// the primary surface, in full screen it flips.
static void PresentFrame() {
  if (lpDTCon) {
    DDPresent(60, 0, nullptr);
    return;
  }
  if (!g_PrimarySD.lpDDHolder || !g_PrimarySD.lpDDHolder->lpSurface || !g_BackBuffer.lpDDHolder) return;
  while (!FrameTimer(60)) Sleep(std::max<DWORD>(1, FrameTimerWait(60)));  // 60 frames a second, asleep between
  IDirectDrawSurface7 *primary = g_PrimarySD.lpDDHolder->lpSurface;
  if (g_bWindow) {
    RECT rc = {0, 0, 640, 480};
    primary->Blt(&rc, g_BackBuffer.lpDDHolder->lpSurface, nullptr, DDBLT_WAIT, nullptr);
  } else {
    primary->Flip(nullptr, DDFLIP_WAIT);
  }
}

void DrawPreviewFrame() {
  DDSURFACEDATA *back = &g_BackBuffer;
  DDFill(back, 1);
  DDBlt(back, 0, 0, 640, 480, &g_Surfaces[kTitleSurfaces[0]], 0, 0, 0);
  int size[2];
  g_Fonts[2].GetTextSize(size, g_SystemData.m_strTitle.c_str());
  g_Fonts[2].Printf(back, (640 - size[0]) / 2, 40, "%s", g_SystemData.m_strTitle.c_str());
  g_Fonts[1].Printf(back, 32, 120, "16ドット：ステージ、画面、メニューはまだありません。");
  g_Fonts[0].Printf(back, 32, 160, "9 dot: Stage play, the screens and the menus are not built yet.");
  g_Fonts[1].PrintfBox(back, 10000, 360, 20 * 16, 2 * 16, "Esc で終了します。\nPress Esc to quit.");
  PresentFrame();
}

void RunPreview(int nFrames) {
  if (!DDCreateSurfaces(g_Surfaces, kTitleSurfaces, 4)) return;
  for (int n = 0; nFrames == 0 || n < nFrames; ++n) {
    if (HostPollQuit()) break;
    DrawPreviewFrame();
    HostShowPendingFrame();
  }
}
