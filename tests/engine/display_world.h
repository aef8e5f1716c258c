// The graphics layer started headless (DirectDraw, 32 bits, windowed) with the
// message font and the play screen's work surfaces, and a play scene over a
// small stage with a hero: what messages, pictures, effects and screen
// effects draw with. The back buffer starts filled with palette colour 9.
#pragma once

#include <cstring>
#include <string>

#include "app/shell/shell_hooks.h"
#include "engine/play_display.h"
#include "engine_world.h"
#include "flow/flow_display.h"
#include "media/gfx/gfx_fixture.h"
#include "test_support.h"

class DisplayWorld : public GfxTest {
protected:
  SyntheticGlyphSource m_Glyphs;
  ScopedValue<SHELLHOOKS> m_Hooks{g_ShellHooks};  // the play display answers one of them
  EngineWorld *m_pWorld = nullptr;
  DDSURFACEDATA m_Ref{};  // the picture a test expects

  void SetUp() override {
    GfxTest::SetUp();
    SetGlyphSource(&m_Glyphs);
    ASSERT_TRUE(Start({0, 32, 1}));
    WriteIndexed("bmp/Window.bmp", 640, 480, std::vector<uint32_t>(640 * 480, 20));
    WriteIndexed("bmp/Symbol.bmp", 832, 32, std::vector<uint32_t>(832 * 32, 30));
    // The accessory sheet: the extra-life icon at (0, 48) in colour 40, the rest transparent.
    std::vector<uint32_t> acc(256 * 256, 0);
    for (int y = 48; y < 64; ++y)
      for (int x = 0; x < 16; ++x) acc[(size_t)y * 256 + x] = 40;
    WriteIndexed("bmp/Accessory.bmp", 256, 256, acc);
    const int rows[] = {45, 49, 50, 67, 68};
    ASSERT_TRUE(DDCreateSurfaces(g_Surfaces, rows, 5));
    ASSERT_TRUE(g_Fonts[1].Create("ＭＳ ゴシック", 0, 16, 16, 16, 241, &g_Surfaces[45], 1, 240, &g_Surfaces[50], 0));
    MakeFilled(&m_Ref, 640, 480, 9, 0);
    DDFill(&g_BackBuffer, 9);
    m_pWorld = new EngineWorld(40, 12);
    m_pWorld->Floor(10);
    m_pWorld->Hero(5, 9);
    m_pWorld->Start();
    // The view at the stage's top-left corner unless a test scrolls it.
    scene().m_ScrollX.m_dPos = scene().m_ScrollY.m_dPos = 0;
    LinkPlayDisplay();
    g_ShellHooks.RestorePlaySurfaces = RestoreDisplaySurfaces;
  }
  void TearDown() override {
    delete m_pWorld;
    m_pWorld = nullptr;
    ResetFlowDisplay();
    ClearMessageSurfaces();
    ClearPictures();
    DDReleaseSurface(&m_Ref);
    for (int n : {45, 49, 50, 67, 68}) DDReleaseSurface(&g_Surfaces[n]);
    GfxTest::TearDown();
  }

  cPlayScene &scene() { return *m_pWorld->scene; }
  cHero &hero() { return m_pWorld->hero(); }

  // The first pixel (as y * 640 + x) where the back buffer differs from m_Ref; -1 when none does.
  static int FirstDifference(DDSURFACEDATA *a, DDSURFACEDATA *b) {
    cSurfaceLock la, lb;
    if (!la.Lock(a) || !lb.Lock(b)) return -2;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (std::memcmp(la.Row(y) + x * 4, lb.Row(y) + x * 4, 4) != 0) return y * 640 + x;
    return -1;
  }
  int BackDiffers() { return FirstDifference(&g_BackBuffer, &m_Ref); }
  void ResetPictures() {
    DDFill(&g_BackBuffer, 9);
    DDFill(&m_Ref, 9);
  }
};
