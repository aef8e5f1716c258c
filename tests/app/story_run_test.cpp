// The story of the demo game played by the real player, headless, with
// scripted keys and dialogs: from the title over the world map into its stages,
// a course of two parts whose result is registered in its ranking under the
// name typed into the name-entry dialog.
#include <filesystem>
#include <string>
#include <vector>

#include "app/scenes/rankings.h"
#include "record_bytes.h"
#include "scripted_run.h"

namespace fs = std::filesystem;

namespace {

// The title's first row, new game; the map fades in with the hero on his start cell (3, 10).
std::string NewGame() { return std::string(kSettle) + Press("z") + kSettle; }
// On a stage's cell its box opens: up to "enter", decide; the stage fades in.
std::string EnterBox() { return "6 -\n" + Press("up") + Press("z") + kSettle; }
// Stage 1 to its goal: walking right, shooting the enemy on the way.
std::string ClearStage1() {
  std::string keys = "90 -\n";
  for (int i = 0; i < 40; ++i) keys += "3 right+x\n12 right\n";
  return keys;
}
// A plain stage of the course and the later road: its start signs, then right to the goal.
std::string WalkToTheGoal() { return "400 right\n"; }
// The result after the clear sign; decide leaves it, and the next screen fades in.
std::string LeaveResult() { return "80 -\n" + Press("z") + kSettle + "20 -\n"; }

// The play log's runs of stage play: each starts at its frame 1.
std::vector<std::vector<std::string>> PlayedStages(const std::vector<std::string> &log) {
  std::vector<std::vector<std::string>> stages;
  for (const std::string &line : log) {
    if (PlayLogValue(line, "frame") == 1 || stages.empty()) stages.emplace_back();
    stages.back().push_back(line);
  }
  return stages;
}

TEST(StoryRun, ACourseOfTwoPartsClearedTakesPlaceOneUnderTheNameTyped) {
  ScriptedGame game("story_ranking");
  SCRIPT s;
  // Stage 1 first (the course needs it cleared), its result left without registering; five
  // steps right is the course. Part 1 cleared, its result left: part 2 follows; at its result
  // F3 opens the name entry; the ranking then shown ends with decide, and so does the result.
  s.keys = NewGame() + Press("right", 2) + EnterBox() + ClearStage1() + LeaveResult() + Press("right", 5) + EnterBox() +
           WalkToTheGoal() + LeaveResult() + WalkToTheGoal() + "80 -\n" + Press("f3") + "40 -\n" + Press("z") + "40 -\n" +
           Press("z") + kSettle + "20 -\n2 esc\n";
  s.dialogs = u8"type ゆうき;click 1000";  // the environment is UTF-8
  RUN r = game.Run(s);
  ASSERT_FALSE(r.bTimedOut) << "the run did not come back from the ranking\n" << game.Report();
  ASSERT_EQ(r.nExit, 0) << r.err;

  std::vector<std::vector<std::string>> stages = PlayedStages(game.PlayLog());
  ASSERT_EQ(stages.size(), 3u) << "stage 1 and the two parts of the course\n" << game.Report();
  for (const auto &stage : stages) ASSERT_EQ(PlayLogValue(stage.back(), "state"), 4) << "not cleared: " << stage.back();
  const std::string &part1 = stages[1].back(), &part2 = stages[2].back();

  // The course's ranking, under its stage key in the story folder, as the data layer reads it.
  const fs::path file = game.Dir() / "user_data/story/course.rkg";
  ASSERT_TRUE(fs::exists(file)) << game.Report();
  std::string text = ReadText(file);
  ScopedDataVersion version;
  cRanking ranking;
  ASSERT_TRUE(ReadRankingBytes(ranking, std::vector<uint8_t>(text.begin(), text.end())));
  ASSERT_EQ(ranking.m_List.size(), 5u);
  // The course's tallies over both parts: score, remaining time, clear time in 1/100 s, HP, SP.
  auto hundredths = [](const std::vector<std::string> &stage) { return (long long)stage.size() * 100 / 60; };
  const long long values[5] = {PlayLogValue(part2, "score"), PlayLogValue(part1, "time") + PlayLogValue(part2, "time"),
                               hundredths(stages[1]) + hundredths(stages[2]), PlayLogValue(part1, "hp") + PlayLogValue(part2, "hp"), 0};
  for (int g = 0; g < 5; ++g) {
    SCOPED_TRACE("genre " + std::to_string(g));
    cRankingList &list = ranking.m_List.At(g);
    ASSERT_EQ(list.m_Entry.size(), 20u);
    const cRankingEntry &first = list.m_Entry.At(0);
    EXPECT_EQ(first.m_bValid, 1);
    EXPECT_EQ(SJISToUTF8(first.m_strName), u8"ゆうき");
    EXPECT_EQ(first.m_nValue, values[g]);
    EXPECT_EQ(list.m_Entry.At(1).m_bValid, 0) << "one registration, one place";
  }
  // Stage 1's result was left without F3: it has no ranking file.
  EXPECT_FALSE(fs::exists(game.Dir() / "user_data/story/stage1.rkg"));
}

}  // namespace
