// The story of the demo game played by the real player, headless, with
// scripted keys and dialogs: from the title over the world map into its stages,
// a course of two parts whose result is registered in its ranking under the
// name typed into the name-entry dialog, and the whole road to the last stage.
#include <filesystem>
#include <string>
#include <vector>

#include "app/scenes/rankings.h"
#include "app/scenes/save_data.h"
#include "app/scenes/story_slots.h"
#include "data/world_map.h"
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
// A plain stage of the course and the later road, of the given width in blocks: the load and its
// start signs, then right from block 2 to the goal three blocks before the end, at 3 dots a frame.
std::string WalkToTheGoal(int nWidth) { return std::to_string(240 + (nWidth - 5) * 32 / 3) + " right\n"; }
// Walking right for n frames, shooting every 15 frames.
std::string WalkShooting(int n) {
  std::string keys;
  for (int i = 0; i < n / 15; ++i) keys += "3 right+x\n12 right\n";
  if (n % 15) keys += std::to_string(n % 15) + " right\n";
  return keys;
}
// Stage 2 has gaps in its floor, at blocks 20-21 and 35: first left to the stage's edge, which
// puts him at one place whenever play began; from there right, shooting, and a jump (z)
// before each gap.
std::string JumpToTheGoal() {
  return "300 left\n" + WalkShooting(220) + "2 right+z\n" + WalkShooting(148) + "2 right+z\n" + WalkShooting(300);
}
// The result after the clear sign; decide leaves it, and the next screen fades in.
std::string LeaveResult() { return "80 -\n" + Press("z") + kSettle + "20 -\n"; }
// The world map: cancel opens its menu; save, the first slot, decide, up to "yes", decide; cancel
// back to the menu, cancel back to the map.
std::string SaveToSlot1() {
  return Press("x") + kSettle + Press("z") + Press("z") + Press("up") + Press("z") + Press("x") + Press("x") + kSettle;
}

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
           WalkToTheGoal(20) + LeaveResult() + WalkToTheGoal(24) + "80 -\n" + Press("f3") + "40 -\n" + Press("z") + "40 -\n" +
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

// The whole road of the story as a person walks it: every stage of the map entered from
// its cell and cleared, the gate opened by the key stage's goal, the last stage at the end
// and the next round after it.
TEST(StoryRun, TheStoryIsPlayedFromTheTitleToTheEndAndTheNextRound) {
  ScriptedGame game("story_road");
  SCRIPT s;
  s.keys = NewGame() +
           Press("right", 2) + EnterBox() + ClearStage1() + LeaveResult() +                    // (5, 10) stage 1
           Press("right", 3) + Press("up", 6) + EnterBox() + JumpToTheGoal() + LeaveResult() +  // (8, 4) stage 2
           Press("down", 6) + Press("right", 2) + EnterBox() +                                 // (10, 10) the course:
           WalkToTheGoal(20) + LeaveResult() + WalkToTheGoal(24) + LeaveResult() +             // its two parts
           Press("right", 2) + Press("down", 3) + EnterBox() + WalkToTheGoal(20) + LeaveResult() +  // (12, 13) the key
           Press("up", 3) + Press("right", 7) + EnterBox() + WalkToTheGoal(20) + LeaveResult() +    // the gate, (19, 10)
           Press("right", 6) + EnterBox() + WalkToTheGoal(28) + LeaveResult() +                   // the bridge, (25, 10)
           SaveToSlot1() + "2 esc\n";
  s.nDeadlineSeconds = 420;
  RUN r = game.Run(s);
  ASSERT_FALSE(r.bTimedOut) << game.Report();
  ASSERT_EQ(r.nExit, 0) << r.err;

  // Seven stages played, each to its clear.
  std::vector<std::vector<std::string>> stages = PlayedStages(game.PlayLog());
  ASSERT_EQ(stages.size(), 7u) << game.Report();
  for (const auto &stage : stages) EXPECT_EQ(PlayLogValue(stage.back(), "state"), 4) << "not cleared: " << stage.back();

  // The last stage's entry ends the story: its clear starts the next round, so the
  // game is saved back on the map's start cell (3, 10), round 1, every stage-clear
  // flag down again, the cleared stages and their scores kept.
  ASSERT_TRUE(fs::exists(game.Dir() / "user_data/story/Story01.dat")) << game.Report();
  ScopedDataVersion version;
  // A map cell is read against the game's own map (one off the map would be moved).
  ScopedValue<cWorldMap> map(g_WorldMap);
  ASSERT_EQ(g_WorldMap.LoadFile("data\\WorldMap.dat"), 1);
  cSaveData sd;
  ASSERT_EQ(LoadSaveFile(sd, "user_data\\story\\Story01.dat"), 1);
  EXPECT_EQ(sd.m_nRound, 1);
  EXPECT_EQ(sd.m_nMapX, 3);
  EXPECT_EQ(sd.m_nMapY, 10);
  for (int n = 0; n <= 6; ++n) EXPECT_EQ(sd.m_StageClear.At(n), 0) << "stage-clear flag " << n;
  const char *const cleared[] = {"stage1.", "stage2.", "course.", "key.", "once.", "last."};
  ASSERT_EQ(sd.m_ClearedStage.size(), 6u);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(sd.m_ClearedStage.At(i).m_strName, std::string("data\\lvlx\\") + cleared[i]) << i;
  EXPECT_EQ(sd.m_CommonVar.At(10), 1) << "the key stage's goal opens the gate";
}

}  // namespace
