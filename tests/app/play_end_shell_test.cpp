// The shell's side of a stage end: the save data's challenge progress and
// cleared stages, written only for entries that exist, and the challenge file.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/scenes/play_end_shell.h"
#include "app/scenes/play_link.h"
#include "app/scenes/save_data.h"
#include "app/shell/shell_hooks.h"
#include "core/tables.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "engine/play_shell.h"
#include "flow/flow_display.h"
#include "test_support.h"

namespace {

class PlayEndShell : public ::testing::Test {
protected:
  PlayEndShell() {
    FillPlayEndShell();
    g_SystemData.m_nChallengeStages = 3;
    g_SaveData.Reset();
    g_SaveData.Normalize();
  }
  ~PlayEndShell() override {
    ResetPlayShell();
    g_SaveData.Reset();
    g_SystemData.SetDefault();
  }
  ScopedTempCwd m_Cwd{"play_end_shell"};
  ScopedValue<SHELLHOOKS> m_Hooks{g_ShellHooks};
  ScopedValue<FLOWDISPLAY> m_Display{g_FlowDisplay};
};

TEST_F(PlayEndShell, ChallengeClearMarksKeepsTheBestAndOpensTheNext) {
  std::filesystem::create_directories("user_data/challenge");
  const struct {
    int nStageNo, nProgress, nBest, nScore;
    int nResult, nBestAfter, nTotalGain, nProgressAfter;
  } rows[] = {
      {1, 1, 0, 500, 1, 500, 500, 2},     // first clear opens stage 2
      {2, 3, 800, 500, 1, 800, 0, 3},     // a lower score keeps the best; progress stays
      {3, 3, 100, 400, 1, 400, 300, 3},   // the last stage: progress not past the count
      {0, 1, 0, 500, -1, 0, 0, 1},        // no entry 0: nothing changes
      {9999, 1, 0, 500, -1, 0, 0, 1},     // beyond the list: nothing changes
  };
  for (const auto &r : rows) {
    g_SaveData.Reset();
    g_SaveData.Normalize();
    g_SaveData.m_nStageNo = r.nStageNo;
    g_SaveData.m_nChallengeStage = r.nProgress;
    g_SaveData.m_nTotalScore = 1000;
    if (r.nStageNo >= 1 && r.nStageNo <= (int)g_SaveData.m_ChallengeRecord.size())
      g_SaveData.m_ChallengeRecord.At(r.nStageNo - 1).m_nBest = r.nBest;
    std::vector<int> before;
    for (const cChallengeRecord &rec : g_SaveData.m_ChallengeRecord) before.push_back(rec.m_bClear);
    EXPECT_EQ(g_PlayShell.pfnChallengeClear(r.nScore), r.nResult) << r.nStageNo;
    EXPECT_EQ(g_SaveData.m_nTotalScore, 1000 + r.nTotalGain) << r.nStageNo;
    EXPECT_EQ(g_SaveData.m_nChallengeStage, r.nProgressAfter) << r.nStageNo;
    if (r.nResult == 1) {
      const cChallengeRecord &rec = g_SaveData.m_ChallengeRecord.At(r.nStageNo - 1);
      EXPECT_EQ(rec.m_bClear, 1) << r.nStageNo;
      EXPECT_EQ(rec.m_nBest, r.nBestAfter) << r.nStageNo;
    } else {
      for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(g_SaveData.m_ChallengeRecord[i].m_bClear, before[i]) << r.nStageNo;
      }
    }
  }
  EXPECT_TRUE(std::filesystem::exists("user_data/challenge/Challenge.dat"));
}

TEST_F(PlayEndShell, AChallengeFileThatCannotBeWrittenSaysSo) {
  // No user_data\challenge\ folder: the write fails, and the clear says so.
  g_SaveData.m_nStageNo = 1;
  EXPECT_EQ(g_PlayShell.pfnChallengeClear(100), 0);
  EXPECT_EQ(g_SaveData.m_ChallengeRecord.At(0).m_bClear, 1);
}

TEST_F(PlayEndShell, ClearedStageFlagIsSetOnlyWithinTheFlags) {
  g_SaveData.SetStagePath("data\\lvlx\\stage1.lvlx_782", 0, 1, 0);
  PullPlaySave();  // the play values as a stage starts
  for (int nStageNo : {5, -1, 100000}) {
    g_SaveData.m_StageClear.Fill(0);
    g_SaveData.m_nStageNo = nStageNo;
    const size_t nRecords = g_SaveData.m_ClearedStage.size();
    g_PlayShell.pfnAddClearedStage(300);
    int nSet = 0;
    for (int32_t f : g_SaveData.m_StageClear) nSet += f;
    EXPECT_EQ(nSet, nStageNo == 5 ? 1 : 0) << nStageNo;
    // The cleared-stage record is kept whatever the flag number.
    EXPECT_EQ(g_SaveData.m_ClearedStage.size(), nRecords ? nRecords : 1u) << nStageNo;
  }
  EXPECT_EQ(g_SaveData.m_ClearedStage.At(0).m_strPath, "data\\lvlx\\stage1.");
  EXPECT_EQ(g_SaveData.m_nTotalScore, 300);
}

// The clear action is the word of the world-map entry being played; a story
// continued from a slot, with no entry entered yet, goes back to the map.
TEST_F(PlayEndShell, TheClearActionIsTheEnteredWorldMapEntrysWord) {
  cWorldStage entry;
  for (int nWord : {0, 1, 2}) {
    entry.m_nReserved = nWord;
    g_SaveData.m_pWorldStage = &entry;
    EXPECT_EQ(g_PlayShell.pfnClearAction(), nWord);
  }
  g_SaveData.m_pWorldStage = nullptr;
  EXPECT_EQ(g_PlayShell.pfnClearAction(), 0);
}

}  // namespace
