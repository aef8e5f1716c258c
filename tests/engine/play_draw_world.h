// The play screen's drawing over a small stage built in code, on a software
// back-end (DirectDraw at 32 bits unless a test asks for another mode), with
// the play drawing installed and sheets made in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "data/database.h"
#include "engine/chara_draw.h"
#include "engine/engine_world.h"
#include "engine/play_passes.h"
#include "engine/stage_bitmaps.h"
#include "flow/flow_display.h"
#include "media/gfx/gfx_fixture.h"

class PlayDrawTest : public GfxTest {
protected:
  std::unique_ptr<EngineWorld> world;

  virtual GfxMode Mode() const { return {0, 32, 0}; }
  void SetUp() override {
    GfxTest::SetUp();
    ASSERT_TRUE(Start(Mode()));
    world = std::make_unique<EngineWorld>();
    InstallPlayDraw();
    PickEffectSurfaces();
  }
  void TearDown() override {
    world.reset();
    g_pfnDrawBlockCell = nullptr;
    g_pfnDrawMarkIcon = nullptr;
    ResetFlowDisplay();
    ReleaseStageBitmaps();
    g_Database.SetDefault();
    GfxTest::TearDown();
  }
  // A sheet of w x h in colour 1 (every cell the same unless filled further).
  static void Sheet(int n, int w, int h, int colour = 1) { MakeFilled(&g_Surfaces[n], w, h, colour); }
  static DWORD Back(int x, int y) { return Pixel(&g_BackBuffer, x, y); }
  static void ClearBack() { DDFillRect(&g_BackBuffer, 0, 0, 640, 480, 5); }
  // The accessory sheet's gauge rows in five colours: background, value, low, decrease, increase.
  static void AccessorySheet() {
    MakeFilled(&g_Surfaces[49], 128, 208, 1);
    const int rows[5] = {128, 144, 160, 176, 192}, colours[5] = {40, 41, 42, 43, 44};
    for (int k = 0; k < 5; ++k) {
      DDFillRect(&g_Surfaces[49], 0, rows[k], 50, 16, (DWORD)colours[k]);
      DDFillRect(&g_Surfaces[49], 64, rows[k], 50, 16, (DWORD)(colours[k] + 10));
    }
    DDFillRect(&g_Surfaces[49], 32, 32, 32, 16, 60);  // HP and SP icons
  }
};
