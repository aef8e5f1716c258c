// The screens on a headless graphics layer: their pictures written as small
// bitmaps, the fonts on the synthetic glyphs, the project globals they read
// and write restored afterwards, and frames driven with scripted input.
#pragma once

#include <cstring>
#include <filesystem>

#include "app/scenes/game.h"
#include "app/scenes/save_data.h"
#include "app/scenes/scene_surfaces.h"
#include "app/scenes/title_scene.h"
#include "app/scenes/world_map_walk.h"
#include "data/stage_data.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "media/gfx/gfx_fixture.h"
#include "media/input/input.h"
#include "media/input/menu_cursor.h"
#include "record_bytes.h"

enum { IN_LEFT = 1, IN_RIGHT = 2, IN_UP = 4, IN_DOWN = 8 };
enum { IN_DECIDE = 1, IN_CANCEL = 2, IN_PREVIEW = 4, IN_GENRE = 8 };

class ScreenTest : public GfxTest {
protected:
  void SetUp() override {
    GfxTest::SetUp();
    ASSERT_TRUE(Start(Mode()));
    SetGlyphSource(&m_Glyphs);
    ASSERT_TRUE(DDCreateFonts(g_Fonts, g_FontDescs, 3));
    // Row k of each sheet is palette colour 20 + k, so a blit shows where it read.
    WriteSheet("bmp/Title.bmp", 640, 480, 16);
    WriteSheet("bmp/GameMode.bmp", 256, 224, 40);
    WriteSheet("bmp/Accessory.bmp", 256, 256, 60);
    WriteSheet("bmp/Window.bmp", 64, 64, 100);
    WriteSheet("bmp/WorldMapChip.bmp", 160, 64, 120);
    WriteSheet("bmp/WorldEvent.bmp", 64, 256, 140);
    g_StageLoadLink.pfnErrBox = [](const char *) { return 1; };
    g_Game.m_nFadeSpeed = 10;
    g_Game.m_nFps = 60;
    g_Game.m_nScene = g_Game.m_nNextScene = g_Game.m_nPrevScene = 0;
    g_Game.m_nTitleChoice = 0;
    g_SaveData.Reset();
    g_MenuCursor.Reset();
    g_Inputs.At(0) = cInput();
  }
  void TearDown() override {
    delete m_pScene;
    m_pScene = nullptr;
    ReleaseSceneSurfaces();
    g_MenuCursor.Reset();
    g_Game.m_nScene = g_Game.m_nNextScene = g_Game.m_nPrevScene = 0;
    g_Inputs.At(0) = cInput();
    GfxTest::TearDown();
  }

  virtual GfxMode Mode() const { return {1, 32, 1}; }

  // A sheet whose row of 32 dots k is palette colour first + k.
  static void WriteSheet(const char *path, int w, int h, int first) {
    std::vector<uint32_t> px((size_t)w * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[(size_t)y * w + x] = (uint32_t)(first + y / 32);
    WriteIndexed(path, w, h, px);
  }

  // One frame of the scene with these direction and button bits held.
  void Frame(uint16_t wDir = 0, uint16_t wButton = 0) {
    cInput &in = g_Inputs.At(0);
    in.m_wDir = wDir;
    in.m_wButton = wButton;
    m_pScene->Main();
  }
  // A press and its release.
  void Tap(uint16_t wDir, uint16_t wButton = 0) {
    Frame(wDir, wButton);
    Frame();
  }
  // Frames without input until the scene leaves its fade-in (at most 30).
  void FadeIn() {
    for (int i = 0; i < 30 && m_pScene->m_nState <= 0; ++i) Frame();
  }
  // Frames until the dispatcher would switch (at most 30); the frames taken.
  int FadeOut() {
    int n = 0;
    while (n < 30 && g_Game.m_nScene == m_nOwnScene) Frame(), ++n;
    return n;
  }
  const MENUCURSOR &Top() { return *g_MenuCursor.m_pTop; }

  SyntheticGlyphSource m_Glyphs;
  cScene *m_pScene = nullptr;
  int m_nOwnScene = 0;
  // Everything the screens change, put back afterwards.
  ScopedDataVersion m_Version;
  cVector<cCmd> m_TitleMenu = g_SystemData.m_TitleMenu;
  cVector<cRankingConfig> m_Ranking = g_SystemData.m_RankingConfig;
  cSaveData m_Save = g_SaveData;
  ScopedValue<int32_t> m_Picture{g_SystemData.m_bTitleMenuPicture};
  ScopedValue<SCENEPOS> m_MenuPos{g_TitleMenuPos};
  ScopedValue<int> m_PlayMode{g_Game.m_nPlayMode}, m_RankingOn{g_Game.m_bRanking}, m_Choice{g_Game.m_nTitleChoice};
  ScopedValue<STAGELOADLINK> m_LoadLink{g_StageLoadLink};

public:
  ~ScreenTest() override {
    g_SystemData.m_TitleMenu = m_TitleMenu;
    g_SystemData.m_RankingConfig = m_Ranking;
    g_SaveData = m_Save;
  }
};
