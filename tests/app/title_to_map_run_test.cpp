// The player headless on the demo game, driven by scripted keys from the title
// into the world map and back: a run that ends by itself went the whole way,
// since only the title's quit row ends it before its deadline.
#include <filesystem>
#include <string>

#include "platform/base.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class TitleToMap : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(RunProgram("qv_demo", {"."}).nExit, 0); }
  RUN Play(const std::string &keys, const std::string &dialogs = "click 1000", int nFrames = 0) {
    m_Cwd.Write("keys.txt", keys);
    return RunProgram("quorvane", {},
                      {"QV_ANSWERS=yes", "QV_DIALOGS=" + dialogs, "QV_KEYS=keys.txt",
                       "QV_FRAMES=" + std::to_string(nFrames)});
  }
  std::string Report() { return SJISToUTF8(ReadText(m_Cwd.Dir() / "Report_Game.txt")); }
  ScopedTempCwd m_Cwd{"title_to_map"};
};

// The title's quit row: six rows below new game.
std::string DownToQuitAndChoose() {
  std::string s;
  for (int i = 0; i < 6; ++i) s += "2 down\n4 -\n";
  return s + "2 z\n200 -\n";
}

TEST_F(TitleToMap, QuitRowOfTheTitleEndsTheProgram) {
  RUN r = Play("20 -\n" + DownToQuitAndChoose());
  EXPECT_FALSE(r.bTimedOut) << "the title never reached its quit row";
  EXPECT_EQ(r.nExit, 0) << r.err;
}

// Free play's stage dialog cancelled: the title stays with its menu, and three
// rows further down is the quit row.
TEST_F(TitleToMap, FreePlayCancelledInItsDialogLeavesTheTitleAsItWas) {
  std::string keys = "20 -\n";
  for (int i = 0; i < 3; ++i) keys += "2 down\n4 -\n";
  keys += "2 z\n20 -\n";
  for (int i = 0; i < 3; ++i) keys += "2 down\n4 -\n";
  RUN r = Play(keys + "2 z\n200 -\n", "click 1000;cancel");
  EXPECT_FALSE(r.bTimedOut) << "the title did not stay after the cancelled dialog";
  EXPECT_EQ(r.nExit, 0) << r.err;
}

TEST_F(TitleToMap, NewGameWalksOntoTheFirstStageAndEntersIt) {
  // New game; on the map the hero starts at (3, 10): two steps right are the
  // first stage, whose box opens; up to "enter", decide. In stage play the pause
  // menu's quit goes back to the title, where the cursor is on new game again.
  const std::string keys =
      "20 -\n2 z\n40 -\n"                      // the title, new game, the map fades in
      "2 right\n4 -\n2 right\n6 -\n"           // onto the first stage: its box
      "2 up\n4 -\n2 z\n40 -\n"                 // enter: stage play
      "60 -\n1 space\n5 -\n1 up\n5 -\n1 z\n40 -\n" +  // pause, up to quit, decide: the title
      DownToQuitAndChoose();                          // and quit
  RUN r = Play(keys);
  EXPECT_FALSE(r.bTimedOut) << "the run did not come back to the title";
  EXPECT_EQ(r.nExit, 0) << r.err;
  EXPECT_EQ(Report().find(u8"読み込めません"), std::string::npos) << Report();
  EXPECT_TRUE(fs::exists(m_Cwd.Dir() / "data" / "lvlx" / "stage1.lvlx_782"));
}

}  // namespace
