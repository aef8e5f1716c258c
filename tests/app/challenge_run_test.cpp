// The challenge list in the real program, headless in the demo game: the first
// challenge stage chosen from the list and cleared, back at the list, and
// Challenge.dat holding the clear; at the next start the list reads the file
// back and offers the stage the clear opened. A damaged file starts afresh, and
// a replay of a cleared challenge stage plays back without touching the file.
#include <filesystem>
#include <string>
#include <vector>

#include "app/scenes/save_data.h"
#include "app/scenes/story_slots.h"
#include "data/system_data.h"
#include "record_bytes.h"
#include "scripted_run.h"

namespace {

// One press of a key: held for two frames, then let go for four.
std::string Tap(const char *key, int n = 1) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string("2 ") + key + "\n4 -\n";
  return s;
}
// Long enough for a fade-out and the next screen's fade-in.
const char kFade[] = "40 -\n";
// The title's rows in the demo game: every entry on, in their order.
constexpr int kTitleChallengeRow = 2, kTitleReplayRow = 4;

// From the title into the challenge list, down the list by the rows given,
// decide; then the held right key walks the stage to its goal, and once the
// clear sign is over the decision leaves the result for the list.
std::string ClearFromTheList(int nDown) {
  return std::string(kFade) + Tap("down", kTitleChallengeRow) + Tap("z") + kFade + Tap("down", nDown) + Tap("z") +
         kFade + "400 right\n80 -\n" + Tap("z") + kFade;
}

// The frames a keys script lasts: the sum of its lines' counts.
int ScriptFrames(const std::string &keys) {
  int n = 0;
  for (size_t p = 0; p < keys.size(); p = keys.find('\n', p) + 1) n += std::stoi(keys.substr(p));
  return n;
}

// The hero's x in a play-log line.
double HeroX(const std::string &line) { return std::stod(line.substr(line.find(" hero ") + 6)); }
// The word after "objects" in a play-log line: a hash of where every object is.
std::string Objects(const std::string &line) {
  size_t p = line.find(" objects ") + 9;
  return line.substr(p, line.find(' ', p) - p);
}

// Challenge.dat as the data layer reads it, with the game's own count of
// challenge stages (the reader brings the records to that count).
cSaveData ReadChallengeFile(int nChallengeStages) {
  ScopedDataVersion version;
  ScopedValue<int32_t> count(g_SystemData.m_nChallengeStages, nChallengeStages);
  cSaveData sd;
  EXPECT_EQ(LoadSaveFile(sd, "user_data\\challenge\\Challenge.dat"), 1);
  return sd;
}

// The index of the first play-log line from the one given on whose word has the value; the size when none.
size_t Find(const std::vector<std::string> &log, const char *word, long long value, size_t from = 0) {
  while (from < log.size() && PlayLogValue(log[from], word) != value) ++from;
  return from;
}
// The play state of a cleared stage's result.
constexpr int kStateResult = 4;

TEST(ChallengeRun, AClearedStageIsMarkedInChallengeDatAndTheStageItOpensIsListedAtTheNextStart) {
  ScriptedGame game("challenge");
  // The demo's three challenge stages open one after another; the first one's goal is worth 300.
  cSystemData sys;
  {
    ScopedDataVersion version;
    ASSERT_TRUE(sys.LoadFile("data\\System.dat"));
  }
  ASSERT_EQ(sys.m_nChallengeStages, 3);
  ASSERT_EQ(sys.m_bChallengeAllOpen, 0);
  ASSERT_FALSE(std::filesystem::exists(game.Dir() / "user_data/challenge/Challenge.dat"));

  // Run 1: the list opens with stage 1 alone; it is cleared. Back at the list, whose cursor is
  // on stage 1 again, one row down is the stage the clear opened: entered, a while of play, Esc.
  SCRIPT first;
  first.keys = ClearFromTheList(0) + Tap("down") + Tap("z") + kFade + "60 right\n2 esc\n";
  RUN r = game.Run(first);
  ASSERT_FALSE(r.bTimedOut) << game.Report();
  ASSERT_EQ(r.nExit, 0) << r.err;
  std::vector<std::string> log = game.PlayLog();
  const size_t clear = Find(log, "state", kStateResult);
  ASSERT_LT(clear, log.size()) << "the first challenge stage was not cleared\n" << game.Report();
  EXPECT_EQ(PlayLogValue(log[clear], "score"), 300) << log[clear];
  // The challenge's three start lives, the one in play not counted.
  EXPECT_EQ(PlayLogValue(log.front(), "lives"), 2) << log.front();
  // After the clear the list was back, and a second stage was on it to start.
  const size_t second = Find(log, "frame", 1, clear + 1);
  ASSERT_LT(second, log.size()) << "no second stage was started from the list after the clear";
  const std::string firstStart = Objects(log.front()), secondStart = Objects(log[second]);
  EXPECT_NE(secondStart, firstStart) << "the row below the cleared stage started the same stage";
  const double xFirstClear = HeroX(log[clear]);

  ASSERT_TRUE(std::filesystem::exists(game.Dir() / "user_data/challenge/Challenge.dat")) << game.Report();
  cSaveData sd = ReadChallengeFile(sys.m_nChallengeStages);
  ASSERT_EQ(sd.m_ChallengeRecord.size(), 3u);
  EXPECT_EQ(sd.m_nStageNo, 1);
  EXPECT_EQ(sd.m_ChallengeRecord.At(0).m_bClear, 1);
  EXPECT_EQ(sd.m_ChallengeRecord.At(0).m_nBest, 300);  // the tallied score: it was 0
  EXPECT_EQ(sd.m_nTotalScore, 300);                    // the gain of the best score
  EXPECT_EQ(sd.m_nChallengeStage, 2);                  // stage 1 + 1, within the 3 stages
  EXPECT_EQ(sd.m_ChallengeRecord.At(1).m_bClear, 0);
  EXPECT_EQ(sd.m_ChallengeRecord.At(1).m_nBest, 0);

  // Run 2: a fresh start reads Challenge.dat when the challenge is chosen: the list has two rows,
  // and the second, one row down, is the stage run 1 entered; it is cleared too. Back at the
  // list, the cursor is on the stage last chosen: deciding at once starts it again.
  SCRIPT again;
  again.keys = ClearFromTheList(1) + Tap("z") + kFade + "20 -\n2 esc\n";
  r = game.Run(again);
  ASSERT_FALSE(r.bTimedOut) << game.Report();
  ASSERT_EQ(r.nExit, 0) << r.err;
  log = game.PlayLog();
  ASSERT_FALSE(log.empty()) << game.Report();
  EXPECT_EQ(Objects(log.front()), secondStart) << "the second row did not start the second stage";
  const size_t clearAgain = Find(log, "state", kStateResult);
  ASSERT_LT(clearAgain, log.size()) << "the second challenge stage was not cleared";
  // The second stage is four blocks longer: its goal lies beyond the first one's.
  EXPECT_GT(HeroX(log[clearAgain]), xFirstClear + 96) << log[clearAgain];
  EXPECT_EQ(PlayLogValue(log[clearAgain], "score"), 0);
  const size_t third = Find(log, "frame", 1, clearAgain + 1);
  ASSERT_LT(third, log.size()) << "no stage was started from the list after the second clear";
  EXPECT_EQ(Objects(log[third]), secondStart) << "the cursor did not come back to the stage last chosen";

  // The file written after the second clear starts from the one read back: the first clear and
  // the total stay, the second stage is marked, the third is opened.
  sd = ReadChallengeFile(sys.m_nChallengeStages);
  ASSERT_EQ(sd.m_ChallengeRecord.size(), 3u);
  EXPECT_EQ(sd.m_nStageNo, 2);
  EXPECT_EQ(sd.m_ChallengeRecord.At(0).m_bClear, 1);
  EXPECT_EQ(sd.m_ChallengeRecord.At(0).m_nBest, 300);
  EXPECT_EQ(sd.m_ChallengeRecord.At(1).m_bClear, 1);
  EXPECT_EQ(sd.m_ChallengeRecord.At(1).m_nBest, 0);
  EXPECT_EQ(sd.m_ChallengeRecord.At(2).m_bClear, 0);
  EXPECT_EQ(sd.m_nTotalScore, 300);
  EXPECT_EQ(sd.m_nChallengeStage, 3);
}

TEST(ChallengeRun, ADamagedChallengeDatStartsTheListAfreshAndTheClearWritesItWholeAgain) {
  ScriptedGame game("challenge_damaged");
  // A version word and then nothing a save record could be read from.
  game.Write("user_data/challenge/Challenge.dat", std::string("\x0e\x03\0\0garbage", 11));
  SCRIPT s;
  // One row down: a fresh list has stage 1 alone, so the cursor stays on it.
  s.keys = ClearFromTheList(1) + "2 esc\n";
  RUN r = game.Run(s);
  ASSERT_FALSE(r.bTimedOut) << game.Report();
  ASSERT_EQ(r.nExit, 0) << r.err;
  EXPECT_NE(game.Report().find("Challenge.dat is damaged"), std::string::npos) << game.Report();
  std::vector<std::string> log = game.PlayLog();
  const size_t clear = Find(log, "state", kStateResult);
  ASSERT_LT(clear, log.size()) << "the first challenge stage was not cleared\n" << game.Report();
  EXPECT_EQ(PlayLogValue(log[clear], "score"), 300) << "not the first stage: " << log[clear];
  cSaveData sd = ReadChallengeFile(3);
  ASSERT_EQ(sd.m_ChallengeRecord.size(), 3u);
  EXPECT_EQ(sd.m_ChallengeRecord.At(0).m_bClear, 1);
  EXPECT_EQ(sd.m_ChallengeRecord.At(0).m_nBest, 300);
  EXPECT_EQ(sd.m_nTotalScore, 300);
  EXPECT_EQ(sd.m_nChallengeStage, 2);
}

TEST(ChallengeRun, AClearedChallengeStagesReplayPlaysBackFrameForFrameAndWritesNoChallengeProgress) {
  ScriptedGame game("challenge_replay");
  // Recorded: stage 1 from the list to its clear; F1 in the result saves the attempt, the
  // decision then writes Challenge.dat; Esc at the list.
  SCRIPT rec;
  rec.keys = std::string(kFade) + Tap("down", kTitleChallengeRow) + Tap("z") + kFade + Tap("z") + kFade +
             "400 right\n80 -\n1 f1\n30 -\n" + Tap("z") + kFade + "2 esc\n";
  rec.dialogs = "file clear.rcdx_782";
  RUN r = game.Run(rec);
  ASSERT_FALSE(r.bTimedOut) << game.Report();
  ASSERT_EQ(r.nExit, 0) << r.err;
  ASSERT_TRUE(std::filesystem::exists(game.Dir() / "user_data/rcdx/clear.rcdx_782")) << game.Report();
  const std::vector<std::string> recorded = game.PlayLog();
  const size_t clear = Find(recorded, "state", kStateResult);
  ASSERT_LT(clear, recorded.size()) << "the first challenge stage was not cleared";
  // Gone before the playback, so that any write of the challenge progress is seen.
  ASSERT_TRUE(std::filesystem::remove(game.Dir() / "user_data/challenge/Challenge.dat")) << game.Report();

  // Played back from the title's replay entry: the attempt to its clear; the decision in the
  // result plays it again from its first frame, and no challenge progress is written. The run
  // ends after a count of whole frames: a close asked from the keys lands on the game thread
  // whenever the window gets to it, and may cut the frame under way short of its sub-steps.
  SCRIPT play;
  play.keys = std::string(kFade) + Tap("down", kTitleReplayRow) + Tap("z") + "400 -\n" + Tap("z") + kFade;
  play.nFrames = ScriptFrames(play.keys) + 200;
  play.dialogs = "file clear.rcdx_782";
  r = game.Run(play);
  ASSERT_FALSE(r.bTimedOut) << game.Report();
  ASSERT_EQ(r.nExit, 0) << r.err;
  const std::vector<std::string> played = game.PlayLog();
  ASSERT_GT(played.size(), clear + 30) << "the replay was not played again after its clear\n" << game.Report();
  for (size_t i = 0; i < played.size(); ++i)
    ASSERT_EQ(played[i], recorded[i % (clear + 1)]) << "play frame " << i + 1;
  EXPECT_FALSE(std::filesystem::exists(game.Dir() / "user_data/challenge/Challenge.dat"));
}

}  // namespace
