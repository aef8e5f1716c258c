// A story game saved from the world-map menu and continued at the next start:
// the real player, headless in the demo game, twice. The slot it continues
// brings the hero back to the cell it was saved at, with its lives, score and
// cleared stages, and the world-map menu writes them out again unchanged.
#include <filesystem>
#include <string>

#include "app/scenes/save_data.h"
#include "app/scenes/story_slots.h"
#include "record_bytes.h"
#include "scripted_run.h"

namespace {

// The world map: cancel opens the menu; save, down the slot list to the slot, decide, up to
// "yes", decide; cancel back to the menu, cancel back to the map.
std::string SaveFromMapMenu(int nDown) {
  return Press("x") + kSettle + Press("z") + Press("down", nDown) + Press("z") + Press("up") + Press("z") + Press("x") +
         Press("x") + kSettle;
}

cSaveData ReadSlot(const char *path) {
  ScopedDataVersion version;
  cSaveData sd;
  EXPECT_EQ(LoadSaveFile(sd, path), 1) << path;
  return sd;
}

TEST(ContinueRun, TheContinuedSlotStartsTheMapAtTheSavedCellWithTheSavedTotals) {
  ScriptedGame game("continue");
  // Run 1. Title: new game; the hero starts at (3, 10): one step right, then save to slot 2; Esc ends.
  SCRIPT first;
  first.keys = std::string(kSettle) + Press("z") + kSettle + Press("right") + SaveFromMapMenu(1) + "2 esc\n";
  RUN r = game.Run(first);
  ASSERT_FALSE(r.bTimedOut) << game.Report();
  ASSERT_EQ(r.nExit, 0) << r.err;
  ASSERT_TRUE(std::filesystem::exists(game.Dir() / "user_data/story/Story02.dat")) << game.Report();
  cSaveData saved = ReadSlot("user_data\\story\\Story02.dat");
  EXPECT_EQ(saved.m_nSlot, 1);
  EXPECT_EQ(saved.m_nMapX, 4);
  EXPECT_EQ(saved.m_nMapY, 10);
  EXPECT_EQ(saved.m_nLife, 2);  // the demo's three start lives, the one in play not counted

  // A game further on than a new one: a cleared stage of the map with its score, lives and a score of its own.
  ASSERT_TRUE(game.EditRecord<cSaveData>("user_data\\story\\Story02.dat", [](cSaveData &sd) {
    sd.AddClearedStage(STAGEPATH("data\\lvlx\\stage2."), STAGENAME("data\\lvlx\\stage2."), 0, 0, 0, 1234);
    sd.m_nLife = 5;
    sd.m_nScore = 777;
  }));
  saved = ReadSlot("user_data\\story\\Story02.dat");
  ASSERT_EQ(saved.m_ClearedStage.size(), 1u);

  // Run 2. Title: continue (the second row); the list starts on slot 1, down to slot 2, decide. On the
  // map, save again to slot 3; then one more step right is the first stage (5, 10), whose box opens:
  // up to "enter", decide, and a while of play before Esc.
  SCRIPT second;
  second.keys = std::string(kSettle) + Press("down") + Press("z") + "10 -\n" + Press("down") + Press("z") + kSettle +
                SaveFromMapMenu(1) + Press("right") + "6 -\n" + Press("up") + Press("z") + kSettle + "30 -\n2 esc\n";
  r = game.Run(second);
  ASSERT_FALSE(r.bTimedOut) << game.Report();
  ASSERT_EQ(r.nExit, 0) << r.err;

  ASSERT_TRUE(std::filesystem::exists(game.Dir() / "user_data/story/Story03.dat")) << game.Report();
  cSaveData again = ReadSlot("user_data\\story\\Story03.dat");
  EXPECT_EQ(again.m_nSlot, 2);
  EXPECT_EQ(again.m_nMapX, saved.m_nMapX);
  EXPECT_EQ(again.m_nMapY, saved.m_nMapY);
  EXPECT_EQ(again.m_nLife, 5);
  EXPECT_EQ(again.m_nScore, 777);
  EXPECT_EQ(again.m_nTotalScore, 1234);
  ASSERT_EQ(again.m_ClearedStage.size(), saved.m_ClearedStage.size());
  for (size_t i = 0; i < saved.m_ClearedStage.size(); ++i) {
    EXPECT_EQ(again.m_ClearedStage.At(i).m_strName, saved.m_ClearedStage.At(i).m_strName);
    EXPECT_EQ(again.m_ClearedStage.At(i).m_nScore, saved.m_ClearedStage.At(i).m_nScore);
  }
  EXPECT_EQ(again.m_StageClear.size(), saved.m_StageClear.size());
  for (size_t i = 0; i < saved.m_StageClear.size() && i < again.m_StageClear.size(); ++i)
    EXPECT_EQ(again.m_StageClear.At(i), saved.m_StageClear.At(i)) << i;

  // One step from the saved cell was the first stage: play ran, with the continued lives.
  std::vector<std::string> log = game.PlayLog();
  ASSERT_FALSE(log.empty()) << "the continued game did not reach the first stage from its saved cell\n" << game.Report();
  EXPECT_EQ(PlayLogValue(log.front(), "lives"), 5) << log.front();
}

}  // namespace
