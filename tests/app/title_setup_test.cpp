// Starting games without the menus: a new story game, one stage file, the
// challenge progress; and the menu rules the screens share.
#include <filesystem>

#include "app/scenes/menu_rows.h"
#include "app/scenes/play_state.h"
#include "app/scenes/rankings.h"
#include "app/scenes/save_data.h"
#include "app/scenes/title_setup.h"
#include "data/stage_fixture.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "data/world_map.h"

namespace {

// Takes the place of the stage loader's error box, so a load that fails on purpose does not stop
// the run to wait for a click.
int QuietBox(const char *) { return 1; }

// The project settings and globals these starts change, restored afterwards.
class GameStart : public ::testing::Test {
protected:
  // The four start lives all differ, so a test can tell which entry was read: the story game takes
  // index 0 (4), a challenge stage index 1 (6) and a single stage file index 2 (5).
  void SetUp() override {
    g_StageLoadLink.pfnErrBox = QuietBox;
    g_SystemData.m_bInfiniteLife = cVector<int32_t>{0, 0, 0, 0};
    g_SystemData.m_nStartLife = cVector<int32_t>{4, 6, 5, 9};
    g_SystemData.m_nChallengeStages = 3;
  }
  // GoogleTest calls this after a failed ASSERT too, so the globals go back even when a test ends
  // early.
  void TearDown() override {
    g_StageLoadLink = m_Link;
    g_PlayStateLink = m_PlayLink;
    g_SystemData.m_bInfiniteLife = m_Infinite;
    g_SystemData.m_nStartLife = m_Start;
    g_SystemData.m_nChallengeStages = m_nChallenges;
    g_SaveData = m_Save;
  }
  ScopedDataVersion m_Version;
  ScopedTempCwd m_Cwd{"game_start"};
  // These initialisers run when the fixture is constructed, before SetUp, so they hold the values
  // from before the test. Assigning them in SetUp after its changes would save the test's own
  // settings.
  STAGELOADLINK m_Link = g_StageLoadLink;
  PLAYSTATELINK m_PlayLink = g_PlayStateLink;
  cVector<int32_t> m_Infinite = g_SystemData.m_bInfiniteLife, m_Start = g_SystemData.m_nStartLife;
  int32_t m_nChallenges = g_SystemData.m_nChallengeStages;
  cSaveData m_Save = g_SaveData;
};

TEST_F(GameStart, NewGameStartsOnTheMapWithTheStoryLives) {
  // Dirty values first, so the zeros below can only come from the reset in SetupNewGame.
  g_SaveData.m_nTotalScore = 99;
  g_SaveData.m_StageClear.At(3) = 1;
  SetupNewGame();
  EXPECT_EQ(g_SaveData.m_nTotalScore, 0);
  EXPECT_EQ(g_SaveData.m_StageClear.At(3), 0);
  EXPECT_EQ(g_SaveData.m_StageClear.At(0), 1);
  EXPECT_EQ(g_SaveData.m_nMapX, g_WorldMap.m_nCursorX);
  EXPECT_EQ(g_SaveData.m_nStartLife, 4);
  // The life in play is already taken off the start lives: 4 - 1 = 3.
  EXPECT_EQ(g_SaveData.m_nLife, 3);
  EXPECT_EQ(g_SaveData.m_nSlot, -1);
  EXPECT_EQ(g_SaveData.m_strPlayerName, "aaa");
  // The unlimited flag wins over the start lives, which are still 4 here.
  g_SystemData.m_bInfiniteLife.At(0) = 1;
  SetupNewGame();
  EXPECT_EQ(g_SaveData.m_nLife, kUnlimitedLives);
}

TEST_F(GameStart, AStageFileStartsAsItsOwnGame) {
  cStageData s;
  MakeFloorStage(s);
  std::filesystem::create_directories("data/lvlx");
  ASSERT_EQ(s.SaveFile("data\\lvlx\\free-1.lvlx_782"), 1);
  ASSERT_EQ(StartStageFile("data\\lvlx\\free-1.lvlx_782", 0), 1);
  // The stage path is a stem: "-1" and the extension are cut from "free-1.lvlx_782" and a dot
  // stays at the end. The number cut off is kept as m_nPart.
  EXPECT_EQ(g_SaveData.m_strStagePath, "data\\lvlx\\free.");
  EXPECT_EQ(g_SaveData.m_bMultiPart, 1);
  EXPECT_EQ(g_SaveData.m_nStageNo, 1);
  EXPECT_EQ(g_SaveData.m_nPart, 1);
  // Index 2 of the start lives, 5, with one already in play: 5 - 1 = 4.
  EXPECT_EQ(g_SaveData.m_nStartLife, 5);
  EXPECT_EQ(g_SaveData.m_nLife, 4);
  EXPECT_EQ(g_StageSnapshot.m_nWidth, s.m_nWidth);
  // From the command line: unlimited lives whatever the project says; a full path becomes relative.
  g_PlayStateLink.pfnTestPlay = [] { return 1; };
  // The full path lies under the current directory, which is what lets it be shortened to one
  // starting with ".\".
  std::string full = (m_Cwd.Dir() / "data" / "lvlx" / "free-1.lvlx_782").string();
  ASSERT_EQ(StartStageFile(full.c_str(), 0), 1);
  EXPECT_EQ(g_SaveData.m_nLife, kUnlimitedLives);
  EXPECT_EQ(g_SaveData.m_strStagePath, ".\\data\\lvlx\\free.");
  EXPECT_EQ(StartStageFile("data\\lvlx\\none.lvlx_782", 0), 0);
}

TEST_F(GameStart, ChallengeWithoutAFileStartsFresh) {
  g_SaveData.m_nTotalScore = 50;
  // The temporary directory holds no challenge file yet, so the score of 50 is dropped and one
  // record is made for each of the project's 3 stages.
  StartChallengeProgress();
  EXPECT_EQ(g_SaveData.m_nTotalScore, 0);
  ASSERT_EQ(g_SaveData.m_ChallengeRecord.size(), 3u);
  EXPECT_EQ(g_SaveData.m_ChallengeRecord.At(2).m_bClear, 0);
  std::filesystem::create_directories("user_data/challenge");
  g_SaveData.m_nTotalScore = 70;
  ASSERT_TRUE(g_SaveData.SaveChallenge());
  // The reset between saving and starting means the 70 can only come back from the file.
  g_SaveData.Reset();
  StartChallengeProgress();
  EXPECT_EQ(g_SaveData.m_nTotalScore, 70);
}

TEST_F(GameStart, AChallengeStageIsPreviewedAndEntered) {
  std::string path;
  // The stage number is padded to two digits and the first part is named, without a version
  // suffix. The file saved below ends in "_782", and that is the path EnterChallengeStage ends up
  // loading.
  MakeChallengeStagePath(path, 2);
  EXPECT_EQ(path, "data\\lvlx\\c02-1.lvlx");
  cStageData s;
  MakeFloorStage(s);
  std::filesystem::create_directories("data/lvlx");
  std::filesystem::create_directories("user_data/challenge");
  ASSERT_EQ(s.SaveFile("data\\lvlx\\c02-1.lvlx_782"), 1);
  cRanking r;
  r.m_List.At(0).AddEntry("chl", 300);
  // The ranking is stored under the stage's stem "c02.", the same string PrepareChallengeStage
  // puts into m_strStagePath.
  ASSERT_TRUE(SaveRankingFile(r, 1, "data\\lvlx\\c02.", 0, 0, 0));
  g_PlayStateLink.pfnPlayMode = [] { return 1; };
  g_PlayStateLink.pfnRanking = [] { return 1; };
  // Cleared first, so the name "chl" can only appear by being read from the ranking file.
  g_Ranking.SetDefault();
  PrepareChallengeStage(2);
  EXPECT_EQ(g_SaveData.m_strStagePath, "data\\lvlx\\c02.");
  EXPECT_EQ(g_Ranking.m_List.At(0).m_Entry.At(0).m_strName, "chl");
  ASSERT_EQ(EnterChallengeStage(2), 1);
  EXPECT_EQ(g_StageData.m_strPath, "data\\lvlx\\c02-1.lvlx_782");
  EXPECT_EQ(g_SaveData.m_nStageNo, 2);
  // Index 1 of the start lives, 6, with one already in play: 6 - 1 = 5.
  EXPECT_EQ(g_SaveData.m_nLife, 5);
  EXPECT_EQ(g_SaveData.m_bMultiPart, 1);
  // Stage 3 is within the project's count of 3, but no c03 file was written, so entering it
  // returns 0.
  EXPECT_EQ(EnterChallengeStage(3), 0);
  // The fixture does not save g_Ranking, so the test empties it itself for those that follow.
  g_Ranking.SetDefault();
}

TEST(MenuRows, TheFirstEnabledEntriesUpToTheRows) {
  ScopedDataVersion v;
  cVector<cCmd> menu(7);
  for (int i = 0; i < 7; ++i) menu.At(i).m_bEnable = i == 5 || i == 6;
  int rows[7];
  // Each row holds the index of an enabled entry, in menu order, and the last argument caps how
  // many are written to the array.
  ASSERT_EQ(BuildMenuRows(menu, rows, 7), 2);
  EXPECT_EQ(rows[0], 5);
  EXPECT_EQ(rows[1], 6);
  EXPECT_EQ(RowOfKind(rows, 2, 6), 1);
  EXPECT_EQ(RowOfKind(rows, 2, 0), 0);  // not shown: the kind itself
  EXPECT_EQ(RowOfKind(rows, 2, 3), 3);
  for (cCmd &c : menu) c.m_bEnable = 1;
  EXPECT_EQ(BuildMenuRows(menu, rows, 4), 4);  // more enabled than the screen holds
  EXPECT_EQ(rows[3], 3);
  for (cCmd &c : menu) c.m_bEnable = 0;
  // With nothing enabled there is still one row, entry 0, so the cursor has a place to stand.
  ASSERT_EQ(BuildMenuRows(menu, rows, 7), 1);
  EXPECT_EQ(rows[0], 0);
}

TEST(MenuRows, ValuesWrapAndTopRowsClamp) {
  // Both limits belong to the range: 10 + 1 passes the upper limit 10 and wraps to 0, and 0 - 1
  // wraps to 10.
  EXPECT_EQ(WrapOptionValue(10, 1, 0, 10), 0);
  EXPECT_EQ(WrapOptionValue(0, -1, 0, 10), 10);
  EXPECT_EQ(WrapOptionValue(3, 1, 0, 23), 4);
  // The last top row that still fills the screen is 99 - 10 = 89. With 3 entries for 10 rows that
  // would be negative, so the result stays at 0.
  EXPECT_EQ(ClampTopRow(98, 99, 10), 89);  // the game's own slot 99 at the top of the list
  EXPECT_EQ(ClampTopRow(-1, 99, 10), 0);
  EXPECT_EQ(ClampTopRow(4, 3, 10), 0);
  EXPECT_EQ(ChallengeRowsShown(3, 0), 3);
  // At most ten rows are shown, however many stages there are.
  EXPECT_EQ(ChallengeRowsShown(20, 5), 10);
  EXPECT_EQ(ChallengeRowsShown(0, 0), 0);
}

TEST(MenuRows, ChallengeStagesListedAreTheOpenOnes) {
  // This test has no fixture, so it keeps the three globals itself and puts them back at the end.
  // The loop uses EXPECT, which does not return early and skip that.
  int32_t all = g_SystemData.m_bChallengeAllOpen, num = g_SystemData.m_nChallengeStages, open = g_SaveData.m_nChallengeStage;
  const struct {
    int32_t nStages, bAllOpen, nOpen, nListed;
  } rows[] = {
      {20, 0, 3, 3},   // the stages opened so far
      {20, 1, 3, 20},  // every stage of the project
      {0, 0, 1, 0},    // a project without challenge stages lists none, though the progress stays 1
      {3, 0, 7, 3},    // never more than the project holds
      {-2, 1, 1, 0},
  };
  for (const auto &row : rows) {
    g_SystemData.m_nChallengeStages = row.nStages;
    g_SystemData.m_bChallengeAllOpen = row.bAllOpen;
    g_SaveData.m_nChallengeStage = row.nOpen;
    // The three inputs are printed on failure, since the rows have no names.
    EXPECT_EQ(ChallengeStageCount(), row.nListed) << row.nStages << " " << row.bAllOpen << " " << row.nOpen;
  }
  g_SystemData.m_bChallengeAllOpen = all;
  g_SystemData.m_nChallengeStages = num;
  g_SaveData.m_nChallengeStage = open;
}

}  // namespace
