// The play progress record: its file at every version it loads (written here
// from our own rows of each version), its migrations and clamps, the stage
// keys, the cleared stages, the carry-over and hostile files.
#include <cstring>
#include <functional>

#include "app/scenes/play_state.h"
#include "app/scenes/save_data.h"
#include "app/scenes/story_slots.h"
#include "record_bytes.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "user_file_rows.h"

namespace {

// The world map and System.dat the clamps look at, restored afterwards.
struct ScopedProject {
  ScopedDataVersion v;
  // These initializers run before the constructor body, so they hold the values from before the
  // test project is set up.
  int32_t w = g_WorldMap.m_nWidth, h = g_WorldMap.m_nHeight, cx = g_WorldMap.m_nCursorX, cy = g_WorldMap.m_nCursorY;
  int32_t challenges = g_SystemData.m_nChallengeStages;
  PLAYSTATELINK link = g_PlayStateLink;
  ScopedProject() {
    // A map of 20 by 15 with the cursor at 9, 7 and three challenge stages. The tests below expect
    // these numbers wherever a bad position or stage is put right.
    g_WorldMap.m_nWidth = 20;
    g_WorldMap.m_nHeight = 15;
    g_WorldMap.m_nCursorX = 9;
    g_WorldMap.m_nCursorY = 7;
    g_SystemData.m_nChallengeStages = 3;
  }
  ~ScopedProject() {
    g_WorldMap.m_nWidth = w;
    g_WorldMap.m_nHeight = h;
    g_WorldMap.m_nCursorX = cx;
    g_WorldMap.m_nCursorY = cy;
    g_SystemData.m_nChallengeStages = challenges;
    // The whole link is restored, so a test may replace its callbacks and leave them.
    g_PlayStateLink = link;
  }
};

std::vector<uint8_t> Saved(cSaveData &sd) { return SaveBytes(sd); }

// The field count is the second word of a save, right after the 4-byte version.
int32_t FieldCountOf(const std::vector<uint8_t> &file) {
  int32_t n;
  std::memcpy(&n, file.data() + 4, 4);
  return n;
}

class SaveDataVersions : public ::testing::TestWithParam<int> {};

TEST_P(SaveDataVersions, LoadWithTheirDefaultsAndSaveAgainAs782) {
  ScopedProject project;
  const int v = GetParam();
  cSaveData sd;
  ASSERT_EQ(ReadSaveData(sd, OldSave(v)), 1);
  // Each row of the table names a member, the version that introduced it, the value our rows write
  // and the value expected when the file is too old to hold it. For a field since 679, a 678 file
  // has to give nAbsent and a 679 file nWritten.
  for (const SAVEFIELD &f : g_SaveFields) {
    SCOPED_TRACE(&f - g_SaveFields);
    EXPECT_EQ(sd.*f.member, f.nSince <= v ? f.nWritten : f.nAbsent);
  }
  EXPECT_EQ(sd.m_strStagePath, "data\\lvlx\\a.");
  // Saves before 724 hold no stage name, and it stays empty instead of being made from the path.
  EXPECT_EQ(sd.m_strStageName, v >= 724 ? "data\\lvlx\\a_c007_2." : "");
  EXPECT_EQ(sd.m_strPlayerName, "bob");
  EXPECT_EQ(std::memcmp(&sd.m_Time, &g_SavedTime, sizeof g_SavedTime), 0);
  ASSERT_EQ(sd.m_CarryFlag.size(), 25u);
  EXPECT_EQ(sd.m_CarryFlag.At(1), 1);
  EXPECT_EQ(sd.m_CarryFlag.At(2), v <= 500 ? 1 : 0);
  EXPECT_EQ(sd.m_CharaState.size(), 0u);  // none in the file: none in the record
  ASSERT_EQ(sd.m_ClearedStage.size(), 1u);
  const cClearedStage &cs = sd.m_ClearedStage.At(0);
  EXPECT_EQ(cs.m_strPath, "data\\lvlx\\a.");
  // Before 759 a cleared stage was stored without name or part, so the path serves as its name and
  // the part is 0.
  EXPECT_EQ(cs.m_strName, v >= 759 ? "data\\lvlx\\a_c007_2." : "data\\lvlx\\a.");
  EXPECT_EQ(cs.m_nPartX, v >= 759 ? 7 : 0);
  EXPECT_EQ(cs.m_nScore, 300);
  ASSERT_EQ(sd.m_ChallengeRecord.size(), 3u);
  EXPECT_EQ(sd.m_ChallengeRecord.At(2).m_nBest, 100);
  EXPECT_EQ(sd.m_StageClear.size(), 1000u);
  EXPECT_EQ(sd.m_StageClear.At(3), 1);
  EXPECT_EQ(sd.m_CommonVar.size(), 1001u);
  EXPECT_EQ(sd.m_CommonVar.At(5), 42);
  // The world stage pointer is not part of the file and has to be null after a load.
  EXPECT_EQ(sd.m_pWorldStage, nullptr);

  // Whatever version came in, the record is written as 782 with all 35 fields. Loading that and
  // saving it once more has to give the same bytes, so nothing is lost or migrated twice.
  std::vector<uint8_t> again = Saved(sd);
  uint32_t version;
  std::memcpy(&version, again.data(), 4);
  EXPECT_EQ(version, 782u);
  EXPECT_EQ(FieldCountOf(again), 35);
  cSaveData back;
  ASSERT_EQ(ReadSaveData(back, again), 1);
  EXPECT_EQ(Saved(back), again);
}

// The same rows as a story slot and as Challenge.dat on disk, read the way the
// title screen reads them.
TEST_P(SaveDataVersions, SlotsAndTheChallengeFileLoadFromDisk) {
  ScopedProject project;
  ScopedTempCwd cwd("save_versions");
  const int v = GetParam();
  const std::vector<uint8_t> file = OldSave(v);
  // Slots count from 0 and the file names from 1, so LoadSlot(2) reads Story03.dat.
  cwd.Write("user_data/story/Story03.dat", std::string(file.begin(), file.end()));
  cwd.Write("user_data/challenge/Challenge.dat", std::string(file.begin(), file.end()));
  FlushPathCache();
  cSaveData slot, challenge;
  ASSERT_EQ(slot.LoadSlot(2), 1);
  ASSERT_EQ(challenge.LoadChallenge(), 1);
  for (cSaveData *sd : {&slot, &challenge}) {
    EXPECT_EQ(sd->m_strPlayerName, "bob");
    EXPECT_EQ(sd->m_nMapDir, v >= 194 ? 2 : 0);
    EXPECT_EQ(sd->m_nNextStartDir, v >= 679 ? 1 : 0);
  }
  EXPECT_EQ(slot.m_nSlot, 2);  // the slot it came from
}

// Many of these versions stand in pairs around a gate, such as 678 and 679, or 758 and 759, so a
// gate that is off by one fails on one side.
INSTANTIATE_TEST_SUITE_P(Versions, SaveDataVersions,
                         ::testing::Values(165, 166, 169, 182, 190, 191, 194, 500, 678, 679, 724, 754, 757, 758, 759,
                                           782),
                         [](const ::testing::TestParamInfo<int> &info) { return "v" + std::to_string(info.param); });

TEST(SaveData, OldCommonVariablesArePaddedOrCutTo1001) {
  ScopedProject project;
  // With 1000 variables one is added, and with 1500 the last 499 are dropped. The copy kept for a
  // retry has to get the same size as the live list, even when the file holds none.
  for (int n : {0, 700, 1000, 1500}) {
    cSaveData sd;
    ASSERT_EQ(ReadSaveData(sd, OldSave(700, SAVELISTS(), n)), 1);
    EXPECT_EQ(sd.m_CommonVar.size(), 1001u) << n;
    EXPECT_EQ(sd.m_SavedCommonVar.size(), 1001u) << n;
  }
}

TEST(SaveData, EmptyListsArePaddedSoEveryIndexIsThere) {
  ScopedProject project;
  SAVELISTS n;
  // These lists are empty in the file, but the game indexes them directly, so the load has to
  // bring them to their full size.
  n.nCarry = n.nCleared = n.nChallenge = n.nStageClear = 0;
  std::vector<uint8_t> file = OldSave(782, n, 0);
  cSaveData sd;
  ASSERT_EQ(ReadSaveData(sd, file), 1);
  EXPECT_EQ(sd.m_CarryFlag.size(), 25u);
  EXPECT_EQ(sd.m_CharaState.size(), 0u);  // the stored states are as many as the file holds
  EXPECT_EQ(sd.m_StageClear.size(), 1000u);
  EXPECT_EQ(sd.m_CommonVar.size(), 1001u);
  EXPECT_EQ(sd.m_ChallengeRecord.size(), 3u);  // the project's challenge stages
}

// A save that holds no stored hero state: nothing comes back from it, and the
// first state stored makes the record it goes into.
TEST(SaveData, AFileWithoutStoredStatesKeepsNoneUntilOneIsStored) {
  ScopedProject project;
  // All 25 groups are carried over, so if the hero stays unchanged below, it is for want of a
  // stored state and not because of a switch.
  ScopedValue<cVector<uint8_t>> carry(g_SystemData.m_byCarryOver, cVector<uint8_t>(25, 1));
  cSaveData sd;
  ASSERT_EQ(ReadSaveData(sd, OldSave(782)), 1);  // our rows store no state, with the stored flag set
  ASSERT_EQ(sd.m_bCharaStored, 1);
  ASSERT_TRUE(sd.m_CharaState.empty());
  cEdChara hero;
  hero.m_nMhp = 33;
  // The stored flag is 1 although the list is empty, so the restore has to look at the size of the
  // list too. 33, 5 and 6 have to come through untouched, and no entry may be added by reading.
  sd.RestoreCharaState(0, hero);
  int hp = 5, sp = 6;
  sd.RestoreCharaState2(0, &hp, &sp);
  EXPECT_EQ(hero.m_nMhp, 33);
  EXPECT_EQ(hp, 5);
  EXPECT_EQ(sp, 6);
  EXPECT_TRUE(sd.m_CharaState.empty());
  hero.m_nMhp = 44;
  // Storing makes the missing entry, so the list grows from 0 to 1 and holds the new 44 instead of
  // the earlier 33.
  sd.StoreCharaState(0, hero, 7, 8, 0, 0, 0, 100, 4, 2);
  ASSERT_EQ(sd.m_CharaState.size(), 1u);
  EXPECT_EQ(sd.m_CharaState.At(0).m_EdChara.m_nMhp, 44);
  EXPECT_EQ(sd.m_CharaState.At(0).m_nHp, 7);
}

TEST(SaveData, NormalizeClampsWhatTheGameIndexes) {
  ScopedProject project;
  // set spoils one field of a fresh record and holds tells whether Normalize put it right. A
  // position off the map goes to the cursor, so x = 20 becomes 9 and not the edge at 19. The slot
  // falls back to -1, while the challenge stage is clamped into 1 to 3.
  struct CASE {
    const char *what;
    std::function<void(cSaveData &)> set;
    std::function<bool(const cSaveData &)> holds;
  } cases[] = {
      {"map x past the map", [](cSaveData &s) { s.m_nMapX = 20; }, [](const cSaveData &s) { return s.m_nMapX == 9; }},
      {"map y negative", [](cSaveData &s) { s.m_nMapY = -1; }, [](const cSaveData &s) { return s.m_nMapY == 7; }},
      {"slot 99", [](cSaveData &s) { s.m_nSlot = 99; }, [](const cSaveData &s) { return s.m_nSlot == -1; }},
      {"slot -2", [](cSaveData &s) { s.m_nSlot = -2; }, [](const cSaveData &s) { return s.m_nSlot == -1; }},
      {"slot 98 stays", [](cSaveData &s) { s.m_nSlot = 98; }, [](const cSaveData &s) { return s.m_nSlot == 98; }},
      {"genre 5", [](cSaveData &s) { s.m_nRankingGenre = 5; }, [](const cSaveData &s) { return s.m_nRankingGenre == 0; }},
      {"challenge 0", [](cSaveData &s) { s.m_nChallengeStage = 0; }, [](const cSaveData &s) { return s.m_nChallengeStage == 1; }},
      {"challenge past the last", [](cSaveData &s) { s.m_nChallengeStage = 9; }, [](const cSaveData &s) { return s.m_nChallengeStage == 3; }},
      {"challenge list cut", [](cSaveData &s) { s.m_ChallengeRecord.resize(7); }, [](const cSaveData &s) { return s.m_ChallengeRecord.size() == 3; }},
  };
  for (CASE &c : cases) {
    cSaveData sd;
    c.set(sd);
    sd.Normalize();
    EXPECT_TRUE(c.holds(sd)) << c.what;
  }
}

TEST(SaveData, SetStagePathMakesTheKeyAndTheName) {
  ScopedProject project;
  // The key is the path without its extension but with the dot. An ending of -1 or -12 is taken
  // off and marks a stage of several parts, while -2 stays in the name. The part is added to the
  // name only, x with three digits: 12 and 0 give _c012_0. A path without an extension gives
  // neither key nor name.
  struct CASE {
    const char *path;
    int bPart, x, y;
    const char *key, *name;
    int bMultiPart;
  } cases[] = {
      {"data\\lvlx\\a-1.lvlx_782", 0, 0, 0, "data\\lvlx\\a.", "data\\lvlx\\a.", 1},
      {"data\\lvlx\\a-12.lvlx_782", 0, 0, 0, "data\\lvlx\\a.", "data\\lvlx\\a.", 1},
      {"data\\lvlx\\a-2.lvlx_782", 0, 0, 0, "data\\lvlx\\a-2.", "data\\lvlx\\a-2.", 0},
      {"data\\lvlx\\boss.lvlx_782", 0, 0, 0, "data\\lvlx\\boss.", "data\\lvlx\\boss.", 0},
      {"data\\lvlx\\boss.lvlx_782", 1, 7, 2, "data\\lvlx\\boss.", "data\\lvlx\\boss_c007_2.", 0},
      {"data\\lvlx\\b-1.lvlx_782", 1, 12, 0, "data\\lvlx\\b.", "data\\lvlx\\b_c012_0.", 1},
      {"data\\lvlx\\noext", 0, 0, 0, "", "", 0},
      {"", 0, 0, 0, "", "", 0},
  };
  for (const CASE &c : cases) {
    cSaveData sd;
    sd.SetStagePath(c.path, c.bPart, c.x, c.y);
    EXPECT_EQ(sd.m_strStagePath, c.key) << c.path;
    EXPECT_EQ(sd.m_strStageName, c.name) << c.path;
    EXPECT_EQ(sd.m_bMultiPart, c.bMultiPart) << c.path;
    EXPECT_EQ(sd.m_nPartX, c.x);
  }
}

TEST(SaveData, ClearedStagesKeepTheBestScoreOnce) {
  ScopedProject project;
  cSaveData sd;
  const STAGEPATH path("data\\lvlx\\a.");
  const STAGENAME name("data\\lvlx\\a_c007_2.");
  sd.AddClearedStage(path, name, 1, 7, 2, 300);
  // A lower score for a stage already cleared changes neither its record nor the total.
  sd.AddClearedStage(path, name, 1, 7, 2, 200);
  EXPECT_EQ(sd.m_nTotalScore, 300);
  EXPECT_EQ(sd.GetStageScore(name.str), 300);
  // The total rises by the gain of 200, from 300 to 500. Adding the whole new score would give
  // 800.
  sd.AddClearedStage(path, name, 1, 7, 2, 500);
  EXPECT_EQ(sd.m_nTotalScore, 500);
  EXPECT_EQ(sd.GetStageScore(name.str), 500);
  EXPECT_EQ(sd.GetStageScore(path.str), 0);  // records are found by name, not by path
  ASSERT_EQ(sd.m_ClearedStage.size(), 1u);
  EXPECT_EQ(sd.m_ClearedStage.At(0).m_strPath, path.str);
}

TEST(SaveData, RecountTotalAsksTheMapForThePath) {
  ScopedProject project;
  cWorldMap saved;
  // The points of the global map are kept here and put back at the end, because the test replaces
  // them with a single one.
  saved.m_Point = g_WorldMap.m_Point;
  g_WorldMap.m_Point.resize(1);
  g_WorldMap.m_Point.At(0).m_Stage.resize(1);
  cWorldStage &st = g_WorldMap.m_Point.At(0).m_Stage.At(0);
  st = cWorldStage();
  // The map names the full file and the part, while the cleared stage holds the key and the name,
  // so the recount has to bring both to the same form to match them.
  st.m_strFile = "data\\lvlx\\a.lvlx_782";
  st.m_bPart = 1;
  st.m_nPartX = 7;
  st.m_nPartY = 2;
  cSaveData sd;
  sd.AddClearedStage(STAGEPATH("data\\lvlx\\a."), STAGENAME("data\\lvlx\\a_c007_2."), 1, 7, 2, 300);
  // No stage on the map has this path, so its 50 points have to drop out: the total is 300, not
  // 350.
  sd.AddClearedStage(STAGEPATH("data\\lvlx\\gone."), STAGENAME("data\\lvlx\\gone."), 0, 0, 0, 50);
  sd.RecountTotal();
  EXPECT_EQ(sd.m_nTotalScore, 300);
  g_WorldMap.m_Point = saved.m_Point;
}

TEST(SaveData, RetryGivesBackTheCommonVariablesBySwitch) {
  ScopedProject project;
  int32_t story = g_SystemData.m_bCarryStatusStory, test = g_SystemData.m_bCarryStatusCommandLine;
  // The link takes plain function pointers, so the lambdas cannot capture. The mode and the test
  // flag are static for that reason.
  static int s_nMode, s_bTest;
  g_PlayStateLink.pfnPlayMode = [] { return s_nMode; };
  g_PlayStateLink.pfnTestPlay = [] { return s_bTest; };
  // The two switches are set opposite to each other, so the result shows which one was asked.
  g_SystemData.m_bCarryStatusStory = 0;
  g_SystemData.m_bCarryStatusCommandLine = 1;
  // common is the expected variable: 1 is the value from StoreStatus, 9 the one set after it. In
  // the same way a life of 5 is the stored count and 3 the later one.
  struct CASE {
    int mode, test, flag, common, life;
  } cases[] = {
      {0, 0, 0, 9, 3},  // story switch off: the variables stay, lives untouched
      {0, 1, 0, 1, 3},  // test play takes its own switch
      {3, 0, 0, 1, 3},  // a replay always gives them back
      {0, 0, 1, 1, 5},  // flag: everything back, lives too
  };
  for (const CASE &c : cases) {
    s_nMode = c.mode;
    s_bTest = c.test;
    cSaveData sd;
    sd.m_CommonVar.At(1) = 1;
    sd.m_nLife = 5;
    sd.m_nStageScore = 10;
    // Takes the state to return to: variable 1, life 5, stage score 10. All three are changed
    // afterwards, so whatever RestoreStatus leaves alone can be told apart.
    sd.StoreStatus();
    sd.m_CommonVar.At(1) = 9;
    sd.m_nLife = 3;
    sd.m_nStageScore = 99;
    sd.RestoreStatus(c.flag);
    EXPECT_EQ(sd.m_CommonVar.At(1), c.common) << c.mode << c.test << c.flag;
    EXPECT_EQ(sd.m_nLife, c.life);
    // The stage score comes back in all four cases, whatever the switches and the flag say.
    EXPECT_EQ(sd.m_nStageScore, 10);
  }
  g_SystemData.m_bCarryStatusStory = story;
  g_SystemData.m_bCarryStatusCommandLine = test;
}

TEST(SaveData, CarryOverCopiesOnlyFlaggedGroups) {
  ScopedProject project;
  cVector<uint8_t> carry = g_SystemData.m_byCarryOver, reset = g_SystemData.m_byCarryClear;
  g_SystemData.m_byCarryOver.assign(25, 0);
  // Only these five groups are carried. The hero has other values stored too, and those have to be
  // left out on the way back.
  g_SystemData.m_byCarryOver.At(0) = g_SystemData.m_byCarryOver.At(4) = g_SystemData.m_byCarryOver.At(11) =
      g_SystemData.m_byCarryOver.At(16) = g_SystemData.m_byCarryOver.At(23) = 1;
  g_SystemData.m_byCarryClear.assign(25, 0);
  // Only group 11 is marked for clearing, which is what takes the stored HP away further down.
  g_SystemData.m_byCarryClear.At(11) = 1;
  cSaveData sd;
  cEdChara hero;
  hero.m_sGraphic = 0;
  hero.m_nPower = 33;
  hero.m_nDef = 44;
  sd.StoreCharaState(0, hero, 7, 8, 5, 1, 0, 100, 4, 2);
  cEdChara next;
  next.m_sGraphic = 9;
  next.m_nPower = 1;
  next.m_nDef = 2;
  // Lives belong to the play record and not to the hero, so RestoreCharaState has to raise this 1
  // to the stored 4 in sd itself.
  sd.m_nLife = 1;
  sd.RestoreCharaState(0, next);
  EXPECT_EQ(next.m_sGraphic, 1);  // a stored graphic 0 comes back as 1
  EXPECT_EQ(next.m_sCharaEffect, 5);
  EXPECT_EQ(next.m_nPower, 33);
  EXPECT_EQ(next.m_nDef, 2);  // group 18 is not carried
  EXPECT_EQ(sd.m_nLife, 4);
  int hp = 0, sp = 0;
  sd.RestoreCharaState2(0, &hp, &sp);
  // HP and SP were stored together as 7 and 8, but only the HP is in a carried group, so sp keeps
  // its 0.
  EXPECT_EQ(hp, 7);
  EXPECT_EQ(sp, 0);
  sd.ClearCharaState();
  // Back to 0, since hp still holds the 7 from the first restore and would hide whether the
  // cleared state is given back.
  hp = 0;
  sd.RestoreCharaState2(0, &hp, &sp);
  EXPECT_EQ(hp, 0);
  g_SystemData.m_byCarryOver = carry;
  g_SystemData.m_byCarryClear = reset;
}

TEST(SaveData, ShiftRankingGenreStepsOverDisabledGenres) {
  ScopedProject project;
  cVector<uint8_t> genres = g_SystemData.m_RankingConfig.At(0).m_byGenre;
  g_SystemData.m_RankingConfig.At(0).m_byGenre.assign(5, 0);
  // With a single genre enabled, any start and any step have to end on 2. A step of 0 leaves a
  // disabled genre too, and a step of 1 from 2 goes round the list back to 2.
  g_SystemData.m_RankingConfig.At(0).m_byGenre.At(2) = 1;
  for (int from = 0; from < 5; ++from)
    for (int n : {-3, -1, 0, 1, 4}) {
      cSaveData sd;
      sd.m_nRankingGenre = from;
      sd.ShiftRankingGenre(0, n);
      EXPECT_EQ(sd.m_nRankingGenre, 2) << from << " " << n;
    }
  g_SystemData.m_RankingConfig.At(0).m_byGenre.assign(5, 1);
  cSaveData sd;
  // With all five enabled the index wraps both ways: 4 + 1 gives 0, and 0 - 2 gives 3.
  sd.m_nRankingGenre = 4;
  sd.ShiftRankingGenre(0, 1);
  EXPECT_EQ(sd.m_nRankingGenre, 0);
  sd.ShiftRankingGenre(0, -2);
  EXPECT_EQ(sd.m_nRankingGenre, 3);
  // With no genre enabled there is nothing to step to. The call has to return all the same and
  // leave the index at 3.
  g_SystemData.m_RankingConfig.At(0).m_byGenre.assign(5, 0);
  sd.ShiftRankingGenre(0, 1);
  EXPECT_EQ(sd.m_nRankingGenre, 3);
  g_SystemData.m_RankingConfig.At(0).m_byGenre = genres;
}

TEST(SaveData, NewRoundClearsTheStagesAndGoesToTheStart) {
  ScopedProject project;
  cSaveData sd;
  sd.m_StageClear.At(5) = 1;
  // A place away from the start, so the 9 expected below shows that the new round went back to the
  // cursor of the map.
  sd.m_nMapX = 3;
  sd.NewRound();
  EXPECT_EQ(sd.m_nRound, 1);
  EXPECT_EQ(sd.m_StageClear.At(0), 0);
  EXPECT_EQ(sd.m_StageClear.At(5), 0);
  EXPECT_EQ(sd.m_nMapX, 9);
}

TEST(SaveData, ChallengeClearRaisesTheBestAndOpensTheNext) {
  ScopedProject project;
  cSaveData sd;
  // Brings the challenge list to the project's three records, which AddChallengeClear and the
  // checks below index.
  sd.Normalize();
  // Stage numbers count from 1 and the records from 0, so stage 1 is kept in record 0.
  sd.m_nStageNo = 1;
  sd.m_nStageScore = 80;
  sd.AddChallengeClear();
  // A second, worse clear: the best stays at 80, and the total stays at 80 as well instead of
  // growing to 130.
  sd.m_nStageScore = 50;
  sd.AddChallengeClear();
  EXPECT_EQ(sd.m_ChallengeRecord.At(0).m_bClear, 1);
  EXPECT_EQ(sd.m_ChallengeRecord.At(0).m_nBest, 80);
  EXPECT_EQ(sd.m_nTotalScore, 80);
  EXPECT_EQ(sd.m_nChallengeStage, 2);
  sd.m_nStageNo = 3;
  sd.AddChallengeClear();
  EXPECT_EQ(sd.m_nChallengeStage, 3);  // never past the last stage
}

// ---- hostile files ----

TEST(SaveData, EveryTruncationIsRefusedWithTheRecordUnchanged) {
  ScopedProject project;
  std::vector<uint8_t> file = OldSave(782);
  cSaveData sd;
  // Values that the file does not hold, so a partly applied load would show up in the comparison
  // of the bytes.
  sd.m_nScore = 4321;
  sd.m_strPlayerName = "old";
  const std::vector<uint8_t> before = Saved(sd);
  for (size_t cut = 0; cut < file.size(); ++cut) {
    std::vector<uint8_t> part(file.begin(), file.begin() + (long)cut);
    ASSERT_EQ(ReadSaveData(sd, part), -1) << cut;
  }
  EXPECT_EQ(Saved(sd), before);
  // The uncut file loads into the same record, so the refusals above were due to the missing
  // bytes.
  EXPECT_EQ(ReadSaveData(sd, file), 1);
}

TEST(SaveData, HugeAndNegativeCountsAreRefused) {
  ScopedProject project;
  struct CASE {
    const char *what;
    // A pointer to the count of one list, so the same loop can spoil each list in turn while the
    // others keep their default counts.
    int32_t SAVELISTS::*count;
  } lists[] = {{"carry", &SAVELISTS::nCarry},           {"chara", &SAVELISTS::nChara},
               {"cleared", &SAVELISTS::nCleared},       {"challenge", &SAVELISTS::nChallenge},
               {"stage clear", &SAVELISTS::nStageClear}, {"common", &SAVELISTS::nCommonVar}};
  for (const CASE &c : lists)
    for (int32_t bad : {-1, INT32_MIN, 0x7fffffff, 100000000}) {
      SAVELISTS n;
      n.*c.count = bad;
      cSaveData sd;
      // Taken before the load: a bad count in a late list is met after earlier fields were read,
      // and those must not have reached the record either.
      const std::vector<uint8_t> before = Saved(sd);
      EXPECT_EQ(ReadSaveData(sd, OldSave(782, n)), -1) << c.what << " " << bad;
      EXPECT_EQ(Saved(sd), before) << c.what;
    }
}

TEST(SaveData, NewerFilesAndBadFieldCountsAreRefused) {
  ScopedProject project;
  std::vector<uint8_t> file = OldSave(782);
  std::vector<uint8_t> newer = file;
  // The version is stored with its low byte first, so 0x0f and 0x03 make 3 * 256 + 15 = 783, one
  // above the newest that loads.
  newer[0] = 0x0f;  // version 783
  newer[1] = 0x03;
  cSaveData sd;
  EXPECT_EQ(ReadSaveData(sd, newer), -1);
  // A 782 save has 35 fields, so 36 is the smallest count that is too large. The count is the word
  // at byte 4, and the rest of the file stays whole.
  for (int32_t bad : {-1, 36, 1 << 30}) {
    std::vector<uint8_t> f = file;
    std::memcpy(f.data() + 4, &bad, 4);
    EXPECT_EQ(ReadSaveData(sd, f), -1) << bad;
  }
}

}  // namespace
