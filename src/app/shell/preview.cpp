#include "app/shell/preview.h"

#include "data/system_data.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "platform/present.h"

// The title picture of the fixed surface table.
static constexpr int kTitleSurface = 47;

void DrawPreviewFrame() {
  DDSURFACEDATA *back = &g_BackBuffer;
  DDFill(back, 1);
  DDBlt(back, 0, 0, 640, 480, &g_Surfaces[kTitleSurface], 0, 0, 0);
  g_Fonts[2].Printf(back, 10000, 40, "%s", g_SystemData.m_strTitle.c_str());
  g_Fonts[1].Printf(back, 32, 120, "16ドット：ステージ、画面、メニューはまだありません。");
  g_Fonts[0].Printf(back, 32, 160, "9 dot: Stage play, the screens and the menus are not built yet.");
  g_Fonts[1].PrintfBox(back, 10000, 360, 20 * 16, 2 * 16, "Esc で終了します。\nPress Esc to quit.");
  DDPresent(60, 0, nullptr);
}

void RunPreview(int nFrames) {
  for (int n = 0; nFrames == 0 || n < nFrames; ++n) {
    if (HostPollQuit()) break;
    DrawPreviewFrame();
    HostShowPendingFrame();
  }
}
