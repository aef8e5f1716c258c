// Stage play in the real program, headless, driven by scripted keys: a stage
// on the command line as a test play, and the play log that lets two runs be
// compared frame for frame.
#include <filesystem>

#include "data/stage_data.h"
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

// Walking right and shooting on the way: the enemy falls, the goal clears the stage.
std::string KeysToTheGoal() {
  std::string keys = "90 -\n";
  for (int i = 0; i < 40; ++i) keys += "3 right+x\n12 right\n";
  return keys;
}

TEST(PlayRun, ATestPlayReachesTheGoalAndTheResult) {
  ScriptedGame game("test_clear");
  SCRIPT s;
  s.args = {kStage1};
  s.keys = KeysToTheGoal() + "300 -\n";
  s.nFrames = 1000;
  RUN r = game.Run(s);
  ASSERT_EQ(r.nExit, 0) << r.err;
  std::vector<std::string> log = game.PlayLog();
  ASSERT_FALSE(log.empty());
  // The last play frame is the one that ended the stage with a clear.
  EXPECT_EQ(PlayLogValue(log.back(), "state"), 4) << log.back();
  EXPECT_EQ(PlayLogValue(log.back(), "score"), 100) << "the enemy's score";
  EXPECT_EQ(PlayLogValue(log.back(), "charas"), 1) << log.back();
}

TEST(PlayRun, StartedByTheEditorTheTestPlaySkipsTheStartSign) {
  ScriptedGame game("editor_play");
  const struct {
    const char *name;
    std::vector<std::string> env;
    size_t nMin, nMax;  // play frames in 200 frames (and the few before the close is handled)
  } rows[] = {
      {"by hand: the two 80-frame signs first", {}, 20, 60},
      {"by the editor: play at once", {"QUORVANE_SHOW=5"}, 180, 240},
  };
  ASSERT_TRUE(game.EditRecord<cStageData>("data\\lvlx\\stage1.lvlx_782", [](cStageData &st) { st.m_bFirstSign = 1; }));
  for (const auto &row : rows) {
    SCRIPT s;
    s.args = {kStage1};
    s.env = row.env;
    s.nFrames = 200;
    RUN r = game.Run(s);
    EXPECT_EQ(r.nExit, 0) << row.name << r.err;
    size_t n = game.PlayLog().size();
    EXPECT_GE(n, row.nMin) << row.name;
    EXPECT_LE(n, row.nMax) << row.name;
  }
}

TEST(PlayRun, ACommandLineStageThatCannotBePlayedIsTold) {
  ScriptedGame game("bad_stage");
  game.Write("data/lvlx/broken.lvlx_782", std::string("\x0e\x03\0\0garbage", 11));
  const struct {
    const char *stage;
    int nExit;
    const char *report, *err;  // what the report log and the standard error hold
  } rows[] = {
      // No such file: a report line, and the title instead of the stage.
      {"data\\lvlx\\nothing.lvlx", 0, u8"「data\\lvlx\\nothing.lvlx」の読み込みに失敗しました！", ""},
      // A damaged file: the loader's box (answered), and start-up ends.
      {"data\\lvlx\\broken.lvlx", 1, "App : ver 782", "start-up failed"},
  };
  for (const auto &row : rows) {
    SCRIPT s;
    s.args = {row.stage};
    s.answers = "ok";
    s.nFrames = 30;
    RUN r = game.Run(s);
    EXPECT_EQ(r.nExit, row.nExit) << row.stage << r.err;
    EXPECT_TRUE(game.PlayLog().empty()) << row.stage;
    EXPECT_NE(game.Report().find(row.report), std::string::npos) << row.stage << "\n" << game.Report();
    EXPECT_NE(r.err.find(row.err), std::string::npos) << row.stage << r.err;
  }
}

TEST(PlayRun, APlayLogThatCannotBeWrittenIsRefused) {
  ScriptedGame game("bad_log");
  fs::create_directories(game.Dir() / "in_the_way");
  RUN r = RunProgram("quorvane", {}, {"QV_PLAYLOG=" + (game.Dir() / "in_the_way").string(), "QV_FRAMES=3"});
  EXPECT_EQ(r.nExit, 1);
  EXPECT_NE(r.err.find("QV_PLAYLOG"), std::string::npos) << r.err;
}

}  // namespace
