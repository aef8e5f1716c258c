// The title screen driven frame by frame: its rows from the enabled entries,
// the remembered choice, the menu box in both modes, what each choice sets,
// the continue list, the idle frame that draws nothing, and the fade-out.
#include <filesystem>
#include <fstream>

#include "app/scenes/story_slots.h"
#include "app/scenes/title_scene.h"
#include "app/shell/shell_hooks.h"
#include "core/globals.h"
#include "screen_fixture.h"
#include "user_file_rows.h"

namespace {

class TitleScreen : public ScreenTest {
protected:
  void Enable(std::initializer_list<int> kinds) {
    for (cCmd &c : g_SystemData.m_TitleMenu) c.m_bEnable = 0;
    for (int k : kinds) g_SystemData.m_TitleMenu.At(k).m_bEnable = 1;
  }
  cTitleScene &Title() { return *static_cast<cTitleScene *>(m_pScene); }
  void Open() {
    m_pScene = NewTitleScene();
    m_nOwnScene = SCENE_TITLE;
    FadeIn();
  }
  // The dots of the continue list's row r where a date is drawn (from x + 64,
  // 16 half-width characters of 8 dots) that differ from the box behind them,
  // taken on the same line right of any date.
  static int DateDots(int r) {
    const int x0 = g_ContinueListPos.x, y0 = g_ContinueListPos.y + 16 * r;
    int n = 0;
    for (int y = y0; y < y0 + 15; ++y)
      for (int x = x0 + 64; x < x0 + 64 + 16 * 8; ++x)
        n += Pixel(&g_BackBuffer, x, y) != Pixel(&g_BackBuffer, x0 + 280, y);
    return n;
  }
};

TEST_F(TitleScreen, RowsAreTheEnabledEntriesAndTheCursorComesBackOnTheLastChoice) {
  const struct {
    std::vector<int> enabled;
    int nChoice;
    std::vector<int> rows;
    int nRowAfterFirstFrame;
  } cases[] = {
      {{0, 1, 2, 3, 4, 5, 6}, 4, {0, 1, 2, 3, 4, 5, 6}, 4},
      {{5, 6}, 0, {5, 6}, 0},  // kind 0 is not shown: its number is row 0
      {{5, 6}, 1, {5, 6}, 1},  // kind 1 is not shown either: row 1, quit
      {{5, 6}, 3, {5, 6}, 0},  // row 3 does not exist: the first frame wraps it
      {{5, 6}, 6, {5, 6}, 1},
      {{}, 2, {0}, 0},         // nothing enabled: one row of new game
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nChoice);
    for (cCmd &e : g_SystemData.m_TitleMenu) e.m_bEnable = 0;
    for (int k : c.enabled) g_SystemData.m_TitleMenu.At(k).m_bEnable = 1;
    g_Game.m_nTitleChoice = c.nChoice;
    delete m_pScene;
    Open();
    ASSERT_EQ(Title().m_nItemNum, (int)c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(Title().m_nItem[i], c.rows[i]);
    Frame();
    EXPECT_EQ(Top().nY, c.nRowAfterFirstFrame);
    EXPECT_EQ(Top().nPosY, g_TitleMenuPos.y + 32 * c.nRowAfterFirstFrame);
  }
}

TEST_F(TitleScreen, CursorWrapsBetweenTwoRows) {
  Enable({5, 6});
  Open();
  const struct {
    uint16_t wDir;
    int nRow;
  } steps[] = {{IN_DOWN, 1}, {IN_DOWN, 0}, {IN_UP, 1}, {IN_UP, 0}, {IN_LEFT, 0}};
  for (const auto &s : steps) {
    Tap(s.wDir);
    EXPECT_EQ(Top().nY, s.nRow) << s.wDir;
  }
}

TEST_F(TitleScreen, MenuBoxInPictureAndTextMode) {
  g_SystemData.m_bTitleMenuPicture = 1;
  Open();
  // A 256-dot GameMode.bmp: a 288-dot box at x 160, the rows from x 192.
  EXPECT_EQ(g_TitleMenuPos.x, 160);
  ASSERT_EQ(g_SceneSurfaces.size(), 1u);
  EXPECT_EQ(g_SceneSurfaces.At(0).nWidth, 288);
  EXPECT_EQ(g_SceneSurfaces.At(0).nHeight, 32 * 7 + 2);
  Frame();
  // Row 2 of the box shows GameMode.bmp's strip of entry 2; the cursor cell is transparent.
  EXPECT_EQ(Pixel(&g_BackBuffer, 192 + 100, 240 + 64 + 5), Dev(42));
  EXPECT_EQ(Pixel(&g_BackBuffer, 170, 240 + 64 + 5), Dev(16 + (240 + 64 + 5) / 32));  // the title picture shows through
  delete m_pScene;
  g_SystemData.m_bTitleMenuPicture = 0;
  g_TitleMenuPos.x = 192;
  Enable({0, 6});
  Open();
  // Text mode: 32 dots per character of the longest row ("しゅうりょう") and the frame.
  EXPECT_EQ(g_SceneSurfaces.At(0).nWidth, 32 * 6 + 34);
  EXPECT_EQ(g_SceneSurfaces.At(0).nHeight, 32 * 2 + 2);
}

TEST_F(TitleScreen, EachChoiceSetsThePlayModeTheRankingAndTheNextScreen) {
  g_SystemData.m_RankingConfig.At(0).m_bEnable = 1;
  g_SystemData.m_RankingConfig.At(1).m_bEnable = 0;
  const struct {
    int nKind;
    int nMode, bRanking;  // -1: left as it was
    int nState, nNext;
  } cases[] = {
      {0, 0, 1, 3, SCENE_WORLDMAP},
      {1, 0, 1, 2, -1},
      {2, 1, 0, 3, SCENE_CHALLENGE},
      {5, -1, -1, 3, SCENE_OPTION},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nKind);
    g_Game.m_nPlayMode = 7;
    g_Game.m_bRanking = 7;
    g_Game.m_nNextScene = -1;
    g_Game.m_nTitleChoice = c.nKind;
    delete m_pScene;
    Open();
    Frame(0, IN_DECIDE);
    EXPECT_EQ(g_Game.m_nTitleChoice, c.nKind);
    EXPECT_EQ(g_Game.m_nPlayMode, c.nMode < 0 ? 7 : c.nMode);
    EXPECT_EQ(g_Game.m_bRanking, c.bRanking < 0 ? 7 : c.bRanking);
    EXPECT_EQ(m_pScene->m_nState, c.nState);
    EXPECT_EQ(g_Game.m_nNextScene, c.nNext);
    g_MenuCursor.Reset();
  }
}

TEST_F(TitleScreen, NewGameStartsOnTheMapStartAndQuitAsksTheWindowToClose) {
  g_SaveData.m_nTotalScore = 500;
  g_SaveData.m_nMapX = 99;
  Open();
  Frame(0, IN_DECIDE);
  EXPECT_EQ(g_SaveData.m_nTotalScore, 0);
  EXPECT_EQ(g_SaveData.m_nMapX, g_WorldMap.m_nCursorX);
  EXPECT_EQ(g_SaveData.m_nMapY, g_WorldMap.m_nCursorY);
  EXPECT_EQ(g_SaveData.m_nSlot, -1);
  // Leaving: nine fade steps and the one that ends it, then the world map is current.
  EXPECT_EQ(FadeOut(), 10);
  EXPECT_EQ(g_Game.m_nScene, SCENE_WORLDMAP);
  EXPECT_EQ(g_Game.m_nPrevScene, SCENE_TITLE);
  EXPECT_EQ(g_MenuCursor.m_Stack.size(), 1u);

  delete m_pScene;
  g_Game.m_nScene = SCENE_TITLE;
  g_Game.m_nTitleChoice = 6;
  Open();
  const int nBefore = g_nCloseRequests;
  Frame(0, IN_DECIDE);
  EXPECT_EQ(g_nCloseRequests, nBefore + 1);
  EXPECT_EQ(m_pScene->m_nState, 1);  // the window closes the program; the title stays
  g_bCloseLatched = 0;
}

TEST_F(TitleScreen, ContinueListRefusesAnEmptySlotLoadsAUsedOneAndCancelsBackToItsRow) {
  std::filesystem::create_directories("user_data/story");
  std::error_code ec;
  std::filesystem::remove("user_data/story/Story01.dat", ec);
  g_SaveData.Reset();
  g_SaveData.m_nMapX = 4;
  g_SaveData.m_nTotalScore = 321;
  ASSERT_TRUE(g_SaveData.SaveSlot(1));  // Story02.dat
  g_SaveData.Reset();
  g_Game.m_nTitleChoice = 1;
  Open();
  Frame(0, IN_DECIDE);
  ASSERT_EQ(m_pScene->m_nState, 2);
  Frame();  // the list is read
  EXPECT_EQ(Title().m_nRows, 10);
  EXPECT_EQ(Top().nPosX, g_ContinueListPos.x);
  Frame(0, IN_DECIDE);  // slot 1 is empty: refused, nothing loaded
  EXPECT_EQ(m_pScene->m_nState, 2);
  EXPECT_EQ(g_SaveData.m_nTotalScore, 0);
  Tap(IN_DOWN);
  EXPECT_EQ(Top().nY, 1);
  EXPECT_EQ(Top().nPosY, g_ContinueListPos.y + 16);
  Tap(0, IN_CANCEL);
  EXPECT_EQ(m_pScene->m_nState, 1);
  EXPECT_EQ(Top().nY, 1);  // back on the continue row
  Frame(0, IN_DECIDE);
  Frame();
  Tap(IN_DOWN);
  Frame(0, IN_DECIDE);
  EXPECT_EQ(m_pScene->m_nState, 3);
  EXPECT_EQ(g_Game.m_nNextScene, SCENE_WORLDMAP);
  EXPECT_EQ(g_SaveData.m_nTotalScore, 321);
  EXPECT_EQ(g_SaveData.m_nMapX, 4);
  EXPECT_EQ(g_SaveData.m_nSlot, 1);
}

// A damaged slot is listed as used with its date; continuing it says it could
// not be read and leaves the game and the list as they were.
TEST_F(TitleScreen, ADamagedSlotIsListedAsUsedAndContinuingItSaysSo) {
  std::filesystem::create_directories("user_data/story");
  g_SaveData.Reset();
  g_SaveData.m_nTotalScore = 321;
  ASSERT_TRUE(g_SaveData.SaveSlot(0));
  const SYSTEMTIME saved = g_SaveData.m_Time;
  const std::string whole = ReadText("user_data/story/Story01.dat");
  std::ofstream("user_data/story/Story01.dat", std::ios::binary) << whole.substr(0, whole.size() - 4);
  g_SaveData.Reset();
  g_Game.m_nTitleChoice = 1;
  ScopedMessageBoxScript boxes;
  Open();
  Frame(0, IN_DECIDE);
  Frame();  // the list is read
  EXPECT_EQ(g_SaveSlots.At(0).m_bUsed, 1);
  EXPECT_EQ(g_SaveSlots.At(0).m_Time.wYear, saved.wYear);  // its head is whole
  EXPECT_EQ(g_SaveSlots.At(0).m_Time.wMinute, saved.wMinute);
  Frame(0, IN_DECIDE);
  EXPECT_EQ(m_pScene->m_nState, 2);
  EXPECT_EQ(g_SaveData.m_nTotalScore, 0);
  ASSERT_EQ(GetMessageBoxLog().size(), 1u);
  EXPECT_NE(SJISToUTF8(GetMessageBoxLog()[0].text).find(u8"Story01.dat の読み込みに失敗しました"), std::string::npos);
}

// A slot that holds a file, even one that cannot be read, shows a date in the
// continue list (that of a reset save when its own cannot be read), so it does
// not look like a free slot: slots 2 to 4 are drawn as slot 1 is, not as 5 to 10.
TEST_F(TitleScreen, EverySlotHoldingAFileShowsADateInTheContinueList) {
  namespace fs = std::filesystem;
  fs::remove_all("user_data/story");
  fs::create_directories("user_data/story");
  const std::vector<uint8_t> ours = OldSave(782);
  const std::vector<uint8_t> files[] = {
      ours,
      std::vector<uint8_t>(ours.begin(), ours.begin() + 30),  // cut before its date
      NoiseFile(8539, 0xa8d307a0),
      WithVersion(ours, 783),
  };
  for (int i = 0; i < 4; ++i) {
    std::ofstream("user_data/story/Story0" + std::to_string(i + 1) + ".dat", std::ios::binary)
        << std::string(files[i].begin(), files[i].end());
  }
  FlushPathCache();
  g_Game.m_nTitleChoice = 1;
  Open();
  Frame(0, IN_DECIDE);
  Frame();  // the list is read and drawn
  ASSERT_EQ(m_pScene->m_nState, 2);
  const int nDated = DateDots(0);
  EXPECT_GT(nDated, 0);
  for (int r = 1; r < 4; ++r) EXPECT_EQ(DateDots(r), nDated) << "slot " << r + 1;
  for (int r = 4; r < 10; ++r) EXPECT_EQ(DateDots(r), 0) << "slot " << r + 1;
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(ReadText("user_data/story/Story0" + std::to_string(i + 1) + ".dat"),
              std::string(files[i].begin(), files[i].end()));
}

// The picture does not change while nothing happens: after a change is drawn
// (twice, for both buffers of a flip) the menu frames draw nothing.
TEST_F(TitleScreen, IdleMenuFramesDrawNothing) {
  Open();
  Frame();
  Frame();
  DDFill(&g_BackBuffer, 7);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(Pixel(&g_BackBuffer, 5, 5), Dev(7));
  Tap(IN_DOWN);
  EXPECT_EQ(Pixel(&g_BackBuffer, 5, 5), Dev(16));  // redrawn with the title picture
  EXPECT_EQ(Pixel(&g_BackBuffer, Top().nPosX + 2, Top().nPosY + 2), Dev(60));  // the cursor on its new row
  DDFill(&g_BackBuffer, 7);
  Frame();
  EXPECT_EQ(Pixel(&g_BackBuffer, 5, 5), Dev(7));
  // A menu box that came back from a lost device is drawn again at once.
  g_SceneSurfaces.At(0).bLost = 1;
  Frame();
  EXPECT_EQ(Pixel(&g_BackBuffer, 5, 5), Dev(16));
  EXPECT_EQ(g_SceneSurfaces.At(0).bLost, 0);
}

// DirectDraw loses every surface at once: the dispatcher's restore brings the
// menu box back empty and marked, and the next frame draws its rows again.
class TitleScreenDirectDraw : public TitleScreen {
protected:
  GfxMode Mode() const override { return {0, 32, 1}; }
};

TEST_F(TitleScreenDirectDraw, ALostMenuBoxIsRestoredAndDrawnAgain) {
  ScopedValue<SHELLHOOKS> hooks(g_ShellHooks);
  LinkSceneSurfaces();
  g_SystemData.m_bTitleMenuPicture = 1;
  Open();
  Frame();
  DDSURFACEDATA &box = g_SceneSurfaces.At(0);
  GfxInjectSurfaceLoss();
  ASSERT_EQ(g_Game.RestoreLostSurfaces(), 1);
  EXPECT_EQ(box.bLost, 1);
  EXPECT_NE(Pixel(&box, 32 + 10, 5), Dev(40));  // restored empty
  Frame();
  EXPECT_EQ(box.bLost, 0);
  EXPECT_EQ(Pixel(&box, 32 + 10, 5), Dev(40));  // the first row's strip of GameMode.bmp
  EXPECT_EQ(Pixel(&g_BackBuffer, 192 + 10, 240 + 5), Dev(40));
}

}  // namespace
