// Stage play in the real program, headless, driven by scripted keys: a stage
// on the command line as a test play, and the play log that lets two runs be
// compared frame for frame.
#include <filesystem>

#include "scripted_run.h"

namespace fs = std::filesystem;

namespace {

const char kStage1[] = "data\\lvlx\\stage1.lvlx";

TEST(PlayRun, ACommandLineStagePlaysAsATestPlayAndItsQuitEndsTheProgram) {
  ScriptedGame game("test_play");
  SCRIPT s;
  s.args = {kStage1};
  // Past the start sign, walking right; then the pause menu: up to "quit", decide.
  s.keys = "150 right\n1 space\n5 -\n1 up\n5 -\n1 z\n600 -\n";
  RUN r = game.Run(s);
  ASSERT_FALSE(r.bTimedOut) << "the quit of the pause menu did not end the test play";
  EXPECT_EQ(r.nExit, 0) << r.err;
  std::vector<std::string> log = game.PlayLog();
  ASSERT_GE(log.size(), 20u) << game.Report();
  EXPECT_EQ(PlayLogValue(log.front(), "frame"), 1);
  EXPECT_EQ(PlayLogValue(log.back(), "frame"), (long long)log.size());
  // The hero walked to the right.
  const std::string first = log.front(), last = log.back();
  double x0 = std::stod(first.substr(first.find(" hero ") + 6));
  double x1 = std::stod(last.substr(last.find(" hero ") + 6));
  EXPECT_GT(x1, x0 + 32) << first << "\n" << last;
  // A test play never takes a life: they stay unlimited.
  for (const std::string &line : log) ASSERT_EQ(PlayLogValue(line, "lives"), 999999) << line;
  EXPECT_EQ(game.Report().find("did not stop"), std::string::npos);
}

TEST(PlayRun, APlayLogThatCannotBeWrittenIsRefused) {
  ScriptedGame game("bad_log");
  fs::create_directories(game.Dir() / "in_the_way");
  RUN r = RunProgram("quorvane", {}, {"QV_PLAYLOG=" + (game.Dir() / "in_the_way").string(), "QV_FRAMES=3"});
  EXPECT_EQ(r.nExit, 1);
  EXPECT_NE(r.err.find("QV_PLAYLOG"), std::string::npos) << r.err;
}

}  // namespace
