#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/globals.h"
#include "core/report.h"
#include "data/stage_fixture.h"
#include "data/stage_loader.h"
#include "test_support.h"

namespace {

std::vector<std::string> g_Boxes;
int RecordBox(const char *text) {
  g_Boxes.push_back(text);
  return 1;
}

// The working folder, the error boxes and the loader links of one test.
class StageLoad : public ::testing::Test {
protected:
  ScopedDataVersion v;
  ScopedTempCwd cwd{"stage_load"};
  STAGELOADLINK keep = g_StageLoadLink;
  int closes = g_nCloseRequests;
  void SetUp() override {
    g_Boxes.clear();
    g_StageLoadLink.pfnErrBox = RecordBox;
    std::filesystem::create_directories(cwd.Dir() / "lvlx");
  }
  void TearDown() override { g_StageLoadLink = keep; }
  int Closes() const { return g_nCloseRequests - closes; }
  void WriteBytes(std::string name, const std::vector<uint8_t> &b) {
    std::replace(name.begin(), name.end(), '\\', '/');
    cwd.Write(name, std::string(b.begin(), b.end()));
  }
};

TEST_F(StageLoad, LoadsAndKeepsTheSettingsInTheSnapshot) {
  cStageData s;
  MakeFloorStage(s);
  s.m_nTimeLimit = 123;
  s.m_Areas[2].m_nLeft = 4;
  s.m_RankGenres = {1, 0, 1, 0, 1};
  ASSERT_EQ(s.SaveFile("lvlx\\one.lvlx_782"), 1);
  cStageData snapshot;
  ASSERT_EQ(LoadStageFile("lvlx\\one.lvlx_782", 0, &snapshot), 1);
  EXPECT_TRUE(g_Boxes.empty());
  EXPECT_EQ(g_StageData.m_strPath, "lvlx\\one.lvlx_782");
  EXPECT_EQ(g_StageData.m_PlacedBlocks.size(), 30u);
  EXPECT_EQ(snapshot.m_nTimeLimit, 123);
  EXPECT_EQ(snapshot.m_strName, "テスト面");
  EXPECT_EQ(snapshot.m_Areas[2].m_nLeft, 4);
  EXPECT_EQ(snapshot.m_RankGenres, s.m_RankGenres);
  EXPECT_EQ(snapshot.m_ValInfos.size(), 3u);
  EXPECT_EQ(snapshot.m_Backs.size(), 1u);
  EXPECT_TRUE(snapshot.m_PlacedBlocks.empty());
  EXPECT_TRUE(snapshot.m_PlacedCharas.empty());
  EXPECT_TRUE(snapshot.m_PaletteBlocks.empty());
  EXPECT_TRUE(snapshot.m_PaletteItems.empty());
}

// A stage the player names by its full path: inside the game folder it is kept
// relative to it, outside it keeps its full path and loads from there.
TEST_F(StageLoad, AStageGivenByItsFullPathLoadsInsideAndOutsideTheGameFolder) {
  cStageData s;
  MakeFloorStage(s);
  const std::filesystem::path outside = cwd.Dir().parent_path() / "qv_stage_load_outside.lvlx_782";
  ASSERT_EQ(s.SaveFile("lvlx\\in.lvlx_782"), 1);
  ASSERT_EQ(s.SaveFile(outside.string().c_str()), 1);
  auto program = [](std::string p) {
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
  };
  ASSERT_EQ(LoadStageFile(program((cwd.Dir() / "lvlx/in.lvlx_782").string()).c_str(), 0, nullptr), 1);
  EXPECT_EQ(g_StageData.m_strPath, ".\\lvlx\\in.lvlx_782");
  ASSERT_EQ(LoadStageFile(program(outside.string()).c_str(), 0, nullptr), 1);
  EXPECT_EQ(g_StageData.m_strPath, program(outside.string()));
  EXPECT_EQ(g_StageData.m_PlacedBlocks.size(), 30u);
  EXPECT_TRUE(g_Boxes.empty());
  std::filesystem::remove(outside);
}

TEST_F(StageLoad, FindLatestTakesTheHighestNumber) {
  cStageData s;
  MakeFloorStage(s);
  s.m_strName = "old";
  ASSERT_EQ(s.SaveFile("lvlx\\two.lvlx_781"), 1);
  s.m_strName = "new";
  ASSERT_EQ(s.SaveFile("lvlx\\two.lvlx_782"), 1);
  ASSERT_EQ(LoadStageFile("lvlx\\two.lvlx", 1, nullptr), 1);
  EXPECT_EQ(g_StageData.m_strName, "new");
  EXPECT_EQ(LoadStageFile("lvlx\\none.lvlx", 1, nullptr), 0);
  EXPECT_TRUE(g_Boxes.empty());  // no numbered file: no message
}

TEST_F(StageLoad, TrailerCheckByVersion) {
  cStageData s;
  MakeFloorStage(s);
  WriteBytes("lvlx\\a.lvlx_173", WriteStageParts(s, 173, false).bytes);
  EXPECT_EQ(LoadStageFile("lvlx\\a.lvlx_173", 0, nullptr), 1);
  EXPECT_EQ(Closes(), 0);

  WriteBytes("lvlx\\b.lvlx_174", WriteStageParts(s, 174, false).bytes);
  EXPECT_EQ(LoadStageFile("lvlx\\b.lvlx_174", 0, nullptr), 0);
  ASSERT_EQ(g_Boxes.size(), 1u);
  EXPECT_EQ(g_Boxes[0], "ステージファイル lvlx\\b.lvlx_174 が破損しています！");
  EXPECT_EQ(Closes(), 1);

  // The trailer must end the file: bytes after it are damage too.
  std::vector<uint8_t> extra = WriteStageParts(s, 782, true).bytes;
  extra.insert(extra.end() - 4, {1, 2, 3, 4});
  WriteBytes("lvlx\\c.lvlx_782", extra);
  g_Boxes.clear();
  EXPECT_EQ(LoadStageFile("lvlx\\c.lvlx_782", 0, nullptr), 0);
  ASSERT_EQ(g_Boxes.size(), 1u);
  EXPECT_EQ(g_Boxes[0], "ステージファイル lvlx\\c.lvlx_782 の読み込みに失敗しました！");
}

TEST_F(StageLoad, RefusesAStageWithoutAHero) {
  cStageData s;
  MakeFloorStage(s);
  s.m_PlacedCharas.At(0).m_sGraphic = 0;  // the only player chara has no graphic
  ASSERT_EQ(s.SaveFile("lvlx\\nohero.lvlx_782"), 1);
  EXPECT_EQ(LoadStageFile("lvlx\\nohero.lvlx_782", 0, nullptr), 0);
  ASSERT_EQ(g_Boxes.size(), 1u);
  EXPECT_EQ(g_Boxes[0], "主人公が配置されていないのでプレイできません！");
  EXPECT_EQ(Closes(), 1);
}

TEST_F(StageLoad, MissingFileFailsWithTheReadMessage) {
  EXPECT_EQ(LoadStageFile("lvlx\\missing.lvlx_782", 0, nullptr), 0);
  ASSERT_EQ(g_Boxes.size(), 1u);
  EXPECT_EQ(g_Boxes[0], "ステージファイル lvlx\\missing.lvlx_782 の読み込みに失敗しました！");
  EXPECT_EQ(Closes(), 0);
}

// Every box of the loader leaves its line in the report log too: a stage that could
// not be played is on record after its box is gone.
TEST_F(StageLoad, EachRefusalIsInTheReportLog) {
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  cStageData s;
  MakeFloorStage(s);
  WriteBytes("lvlx\\b.lvlx_174", WriteStageParts(s, 174, false).bytes);  // no trailer
  EXPECT_EQ(LoadStageFile("lvlx\\b.lvlx_174", 0, nullptr), 0);
  EXPECT_EQ(LoadStageFile("lvlx\\missing.lvlx_782", 0, nullptr), 0);
  g_ReportPath.clear();
  const std::string report = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(report, "ステージファイル lvlx\\b.lvlx_174 が破損しています！\r\n"
                    "ステージファイル lvlx\\missing.lvlx_782 の読み込みに失敗しました！\r\n");
  EXPECT_EQ(g_Boxes.size(), 2u);
}

// The worker waits until the caller has taken messages, so the load can only
// finish when the caller pumps while the worker runs.
std::atomic<int> g_nPeeks{0}, g_nDispatched{0};
std::thread::id g_WorkerId, g_PeekId;
std::thread g_TestWorker;
std::atomic<int> g_bTestEnded{0};

int StartGated(unsigned (*body)(void *), void *arg) {
  g_bTestEnded = 0;
  g_TestWorker = std::thread([body, arg] {
    g_WorkerId = std::this_thread::get_id();
    while (g_nDispatched < 3) std::this_thread::yield();
    body(arg);
    g_bTestEnded = 1;
  });
  return 1;
}
int EndedGated() { return g_bTestEnded; }
void ExitGated() {
  g_nDispatched = 3;  // a worker still held at the gate may go on and end
  if (g_TestWorker.joinable()) g_TestWorker.join();
}
BOOL PeekThree(MSG *pMsg) {
  g_PeekId = std::this_thread::get_id();
  if (g_nPeeks >= 3) return FALSE;
  ++g_nPeeks;
  *pMsg = MSG{};
  pMsg->message = WM_USER + 7;
  return TRUE;
}
void CountDispatch(const MSG *pMsg) {
  if (pMsg->message == WM_USER + 7) ++g_nDispatched;
}

TEST_F(StageLoad, RunsOnTheLoaderThreadWhileTheCallerPumps) {
  cStageData s;
  MakeFloorStage(s);
  ASSERT_EQ(s.SaveFile("lvlx\\pump.lvlx_782"), 1);
  g_nPeeks = 0;
  g_nDispatched = 0;
  g_StageLoadLink.pfnStart = StartGated;
  g_StageLoadLink.pfnEnded = EndedGated;
  g_StageLoadLink.pfnExit = ExitGated;
  g_StageLoadLink.pfnPeek = PeekThree;
  g_StageLoadLink.pfnDispatch = CountDispatch;
  ASSERT_EQ(LoadStageFile("lvlx\\pump.lvlx_782", 0, nullptr), 1);
  EXPECT_EQ(g_nDispatched, 3);
  EXPECT_EQ(g_PeekId, std::this_thread::get_id());
  EXPECT_NE(g_WorkerId, std::this_thread::get_id());
}

BOOL PeekQuit(MSG *pMsg) {
  *pMsg = MSG{};
  pMsg->message = WM_QUIT;
  return TRUE;
}

TEST_F(StageLoad, QuitWhileLoadingEndsTheLoad) {
  cStageData s;
  MakeFloorStage(s);
  ASSERT_EQ(s.SaveFile("lvlx\\quit.lvlx_782"), 1);
  g_nDispatched = 0;  // the worker stays at its gate until the quit was taken
  g_StageLoadLink.pfnStart = StartGated;
  g_StageLoadLink.pfnEnded = EndedGated;
  g_StageLoadLink.pfnExit = ExitGated;
  g_StageLoadLink.pfnPeek = PeekQuit;
  EXPECT_EQ(LoadStageFile("lvlx\\quit.lvlx_782", 0, nullptr), 0);
  EXPECT_TRUE(g_Boxes.empty());
  EXPECT_FALSE(g_TestWorker.joinable());  // the worker was collected
}

}  // namespace
