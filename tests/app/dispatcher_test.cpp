// The scene dispatcher on a headless graphics layer: scene objects, fades, the
// frame-rate text, the colour schemes.
#include <gtest/gtest.h>

#include <cstring>

#include "app/scenes/game.h"
#include "app/shell/system_ini.h"
#include "core/frame_timer.h"
#include "media/gfx/gfx_fixture.h"
#include "test_support.h"

namespace {

// The clock moves by a frame's time at every reading, so a frame's wait ends at its
// first look and the frames are the same on every run.
DWORD s_dwNow = 1000;
DWORD FakeClock() { return s_dwNow += 17; }

struct ClockGuard {
  ClockGuard() {
    s_dwNow = 1000;
    SetTestClock(FakeClock);
  }
  ~ClockGuard() { SetTestClock(nullptr); }
};

// Puts test scenes in the rows and the game back as it was afterwards.
struct SceneTableGuard {
  SCENEFACTORY saved[SCENE_COUNT];
  SYSTEMINI savedIni = g_SystemIni;
  SceneTableGuard() { std::memcpy(saved, g_SceneFactories, sizeof saved); }
  ~SceneTableGuard() {
    g_Game.DeleteScenes();
    std::memcpy(g_SceneFactories, saved, sizeof saved);
    g_Game.m_nScene = g_Game.m_nNextScene = g_Game.m_nPrevScene = 0;
    g_SystemIni = savedIni;
  }
};

int s_nMade = 0, s_nDeleted = 0, s_nInits = 0, s_nElapse = 0;

class CountingScene : public cScene {
public:
  CountingScene() { ++s_nMade; }
  ~CountingScene() override { ++s_nDeleted; }
  void Init() override { ++s_nInits; }
  void Main() override {
    s_dwNow += (DWORD)s_nElapse;  // the frame's work takes this long
    Step();
  }
};
cScene *NewCounting() { return new CountingScene; }

class Dispatcher : public GfxTest {
protected:
  void SetUp() override {
    GfxTest::SetUp();
    s_nMade = s_nDeleted = s_nInits = s_nElapse = 0;
    ASSERT_TRUE(Start({0, 32, 1}));
    g_Game.m_nFps = 60;
    g_Game.m_nFadeSpeed = 10;
    g_SystemIni.ShowFps = 0;
  }
  // The dispatcher's scenes and scene numbers are the program's own: whatever runs
  // next in this process starts from none, on the title.
  void TearDown() override {
    g_Game.DeleteScenes();
    g_Game.m_nScene = g_Game.m_nNextScene = g_Game.m_nPrevScene = SCENE_TITLE;
    GfxTest::TearDown();
  }
  ClockGuard m_Clock;
  SceneTableGuard m_Table;
};

TEST_F(Dispatcher, SwitchingScenesDeletesTheOldAndEntersTheNewFromInit) {
  for (SCENEFACTORY &f : g_SceneFactories) f = NewCounting;
  ASSERT_EQ(g_Game.Frame(), 1);
  EXPECT_EQ(s_nMade, 1);
  EXPECT_EQ(s_nInits, 1);
  ASSERT_NE(g_Game.m_pTitle, nullptr);
  g_Game.m_nScene = SCENE_PLAY;
  g_Game.Frame();
  EXPECT_EQ(g_Game.m_pTitle, nullptr);
  EXPECT_NE(g_Game.m_pPlay, nullptr);
  EXPECT_EQ(s_nDeleted, 1);
  g_Game.m_nScene = SCENE_TITLE;
  g_Game.Frame();
  g_Game.Frame();
  EXPECT_EQ(s_nMade, 3);
  EXPECT_EQ(s_nInits, 3);  // the title begins again, once
  EXPECT_EQ(g_Game.m_pPlay, nullptr);
}

TEST_F(Dispatcher, AFadeAtSpeedTenRunsNineStepsBeforeTheOneThatEndsIt) {
  SyntheticGlyphSource glyphs;
  SetGlyphSource(&glyphs);
  ASSERT_TRUE(DDCreateFonts(g_Fonts, g_FontDescs, 3));
  // The stand-in title fades in like every screen: state 1 once the fade ends.
  g_Game.Frame();
  cScene *title = g_Game.m_pTitle;
  ASSERT_NE(title, nullptr);
  int frames = 1;
  while (title->m_nState == 0 && frames < 50) {
    g_Game.Frame();
    ++frames;
  }
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(title->m_nState, 1);
  // Leaving fades out the same way, then the next scene becomes current.
  title->Leave(SCENE_OPTION);
  for (frames = 0; g_Game.m_nScene == SCENE_TITLE && frames < 50; ++frames) g_Game.Frame();
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(g_Game.m_nScene, SCENE_OPTION);
  EXPECT_EQ(g_Game.m_nPrevScene, SCENE_TITLE);
}

TEST_F(Dispatcher, TheFrameTimeAverageChangesEverySixteenFrames) {
  for (SCENEFACTORY &f : g_SceneFactories) f = NewCounting;
  SyntheticGlyphSource glyphs;
  SetGlyphSource(&glyphs);
  ASSERT_TRUE(DDCreateFonts(g_Fonts, g_FontDescs, 3));
  g_SystemIni.ShowFps = 2;
  g_nElapsedAverage = 0;
  s_nElapse = 20;
  for (int i = 0; i < 15; ++i) g_Game.Frame();
  EXPECT_EQ(g_nElapsedAverage, 0);
  g_Game.Frame();
  int first = g_nElapsedAverage;
  EXPECT_GE(first, 20);
  s_nElapse = 40;
  for (int i = 0; i < 15; ++i) g_Game.Frame();
  EXPECT_EQ(g_nElapsedAverage, first);
  g_Game.Frame();
  EXPECT_GE(g_nElapsedAverage, 40);
}

// ShowFps 2 writes plain text at (549, 469), ShowFps 1 a box at (495, 463).
TEST_F(Dispatcher, ShowFpsDrawsInItsTwoPlaces) {
  for (SCENEFACTORY &f : g_SceneFactories) f = NewCounting;
  SyntheticGlyphSource glyphs;
  SetGlyphSource(&glyphs);
  ASSERT_TRUE(DDCreateFonts(g_Fonts, g_FontDescs, 3));
  auto inked = [](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Pixel(&g_BackBuffer, x, y) != Dev(1);
    return n;
  };
  const struct {
    int nShow;
    bool plainCorner, boxLeft;
  } rows[] = {{0, false, false}, {2, true, false}, {1, true, true}};
  for (const auto &row : rows) {
    DDFill(&g_BackBuffer, 1);
    g_SystemIni.ShowFps = row.nShow;
    g_Game.Frame();
    EXPECT_EQ(inked(560, 470, 640, 480) > 0, row.plainCorner) << row.nShow;
    EXPECT_EQ(inked(496, 464, 548, 468) > 0, row.boxLeft) << row.nShow;
  }
}

// Each frame counts once in the rate: at 50 frames a second the measure over whole
// seconds is 50, not twice that.
DWORD s_dwTick = 0;
DWORD MillisecondClock() { return s_dwTick++; }

TEST_F(Dispatcher, TheMeasuredRateCountsEachFrameOnce) {
  for (SCENEFACTORY &f : g_SceneFactories) f = NewCounting;
  SetTestClock(MillisecondClock);
  g_Game.m_nFps = 50;
  for (int i = 0; i < 160; ++i) g_Game.Frame();
  EXPECT_GE(g_nFps, 48);
  EXPECT_LE(g_nFps, 52);
}

class ColorScheme : public GfxTest {};

TEST_F(ColorScheme, SchemesRotateOrCopyTheRowsExactlyAtEightBits) {
  ASSERT_TRUE(Start({0, 8, 0}));
  std::filesystem::create_directories("bmp/hbt");
  for (int n : {0, 11, 12, 23}) {
    char name[32];
    std::snprintf(name, sizeof name, "bmp/hbt/hbt%02d.dat", n);
    WriteFileBytes(name, std::vector<uint8_t>(65536, (uint8_t)n));
  }
  // The palette bitmap is the first surface definition.
  std::snprintf(g_SurfaceDefs[0].szFileName, sizeof g_SurfaceDefs[0].szFileName, "%s", "bmp\\plt\\Palette.bmp");
  auto rgb = [](const PALETTEENTRY &e) { return (uint32_t)e.peRed << 16 | (uint32_t)e.peGreen << 8 | e.peBlue; };
  const struct {
    int scheme;
    int (*source)(int entry);
  } rows[] = {
      {0, [](int e) { return e; }},
      {11, [](int e) { return 16 + (e - 16 + 176) % 192; }},
      {12, [](int e) { return 16 + (e - 16) % 16; }},
      {23, [](int e) { return 192 + (e - 16) % 16; }},
  };
  for (const auto &r : rows) {
    ASSERT_EQ(SetColorScheme(r.scheme), 1) << r.scheme;
    EXPECT_EQ(g_BlendTable[777], r.scheme);
    for (int e = 16; e < 208; ++e) ASSERT_EQ(rgb(g_Palette[e]), TestPaletteRGB(r.source(e))) << r.scheme << " " << e;
    EXPECT_EQ(std::memcmp(g_ScreenPalette, g_Palette, sizeof g_Palette), 0);
  }
  EXPECT_EQ(SetColorScheme(5), 0);  // no table for it
}

}  // namespace
