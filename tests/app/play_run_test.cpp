// Stage play in the real program, headless, driven by scripted keys: a stage
// on the command line as a test play, and the play log that lets two runs be
// compared frame for frame.
#include <filesystem>

#include "data/stage_data.h"
#include "data/system_data.h"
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
  // 200 frames run, and no more however long the close takes: the fade-in's 10 (nine
  // steps of 10 degrees to 90, and the call that finds it there), then by hand each
  // sign's 79 and the frame that ends it (the first one's last frame already shows
  // the second), by the editor one frame that starts play; play frames are the rest.
  const struct {
    const char *name;
    std::vector<std::string> env;
    size_t nPlayFrames;
  } rows[] = {
      {"by hand: the two 80-frame signs first", {}, 200 - 10 - 80 - 79},
      {"by the editor: play at once", {"QUORVANE_SHOW=5"}, 200 - 10 - 1},
  };
  ASSERT_TRUE(game.EditRecord<cStageData>("data\\lvlx\\stage1.lvlx_782", [](cStageData &st) { st.m_bFirstSign = 1; }));
  for (const auto &row : rows) {
    SCRIPT s;
    s.args = {kStage1};
    s.env = row.env;
    s.nFrames = 200;
    RUN r = game.Run(s);
    EXPECT_EQ(r.nExit, 0) << row.name << r.err;
    EXPECT_EQ(game.PlayLog().size(), row.nPlayFrames) << row.name;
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

// The title's menu rows in the demo game: every entry on, in their order.
constexpr int kTitleReplayRow = 4;

// Keys that move the title's cursor down to a row after the fade-in and decide there.
std::string TitleKeysTo(int nRow) {
  std::string keys = "20 -\n";
  for (int i = 0; i < nRow; ++i) keys += "1 down\n3 -\n";
  return keys + "1 z\n";
}

TEST(PlayRun, AReplaySavedDuringPlayPlaysBackFromTheTitleFrameForFrame) {
  ScriptedGame game("replay");
  ASSERT_TRUE(game.EditRecord<cSystemData>("data\\System.dat", [](cSystemData &sd) { sd.m_bRecordReplay = 1; }));
  // Recorded: a test play of the stage whose enemy shoots at random, F1 to save the attempt so far, then quit.
  SCRIPT rec;
  rec.args = {kStage1};
  std::string walk = "30 -\n";
  for (int i = 0; i < 12; ++i) walk += "3 right+x\n12 right\n";
  rec.keys = walk + "1 f1\n20 -\n1 space\n5 -\n1 up\n5 -\n1 z\n200 -\n";
  rec.dialogs = "file walk.rcdx_782";
  RUN r = game.Run(rec);
  ASSERT_FALSE(r.bTimedOut);
  ASSERT_EQ(r.nExit, 0) << r.err;
  ASSERT_TRUE(fs::exists(game.Dir() / "user_data" / "rcdx" / "walk.rcdx_782")) << game.Report();
  std::vector<std::string> recorded = game.PlayLog();
  // Played back from the title's replay entry: the recorded frames, then the stage again from the file.
  SCRIPT play;
  play.keys = TitleKeysTo(kTitleReplayRow);
  play.dialogs = "file walk.rcdx_782";
  play.nFrames = 800;
  r = game.Run(play);
  ASSERT_EQ(r.nExit, 0) << r.err;
  std::vector<std::string> played = game.PlayLog();
  // The recording holds the frames up to F1 (whose frame plays nothing): where
  // the playback starts again at frame 1, it has run out.
  size_t nSaved = 1;
  while (nSaved < played.size() && PlayLogValue(played[nSaved], "frame") != 1) ++nSaved;
  ASSERT_LT(nSaved, played.size()) << "the playback did not start again" << game.Report();
  EXPECT_GE(nSaved, 150u);
  EXPECT_LE(nSaved, 215u);
  ASSERT_GE(recorded.size(), nSaved);
  // The enemy's spread shots draw from the random generator within the saved frames, so the
  // playback must bring the generator back as well as the keys.
  bool bDrawn = false;
  for (size_t i = 1; i < nSaved; ++i) bDrawn = bDrawn || PlayLogValue(recorded[i], "rand") != PlayLogValue(recorded[0], "rand");
  EXPECT_TRUE(bDrawn) << "the recorded frames never drew from the generator";
  for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], recorded[i % nSaved]) << "play frame " << i + 1;
}

TEST(PlayRun, ATestPlayClearedStartsTheSameStageAgain) {
  ScriptedGame game("test_again");
  SCRIPT s;
  s.args = {kStage1};
  s.keys = KeysToTheGoal() + "260 -\n1 z\n200 -\n";
  s.nFrames = 1300;
  RUN r = game.Run(s);
  ASSERT_EQ(r.nExit, 0) << r.err;
  std::vector<std::string> log = game.PlayLog();
  size_t clear = 0;
  while (clear < log.size() && PlayLogValue(log[clear], "state") != 4) ++clear;
  ASSERT_LT(clear, log.size()) << "no clear";
  ASSERT_LT(clear + 1, log.size()) << "nothing played after the clear";
  EXPECT_EQ(PlayLogValue(log[clear + 1], "frame"), 1) << log[clear + 1];
  EXPECT_EQ(PlayLogValue(log[clear + 1], "score"), 0);
}

TEST(PlayRun, APlayLogThatCannotBeWrittenIsRefused) {
  ScriptedGame game("bad_log");
  fs::create_directories(game.Dir() / "in_the_way");
  RUN r = RunProgram("quorvane", {}, {"QV_PLAYLOG=" + (game.Dir() / "in_the_way").string(), "QV_FRAMES=3"});
  EXPECT_EQ(r.nExit, 1);
  EXPECT_NE(r.err.find("QV_PLAYLOG"), std::string::npos) << r.err;
}

}  // namespace
