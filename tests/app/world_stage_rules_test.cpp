// Which entry of a world-map point is active: cleared stages, common-variable
// comparisons (codes 0..8) and the total score.
#include <gtest/gtest.h>

#include "app/scenes/save_data.h"
#include "app/scenes/world_stage_rules.h"
#include "data/world_map.h"

namespace {

// Checks how a map point's active entry is chosen and when a stage counts as passed, both judged
// from the global save data. Tests that change it hold a ScopedSave, whose member copies the old
// data before the constructor body resets it and whose destructor puts it back.
struct ScopedSave {
  cSaveData saved = g_SaveData;
  ScopedSave() { g_SaveData.Reset(); }
  ~ScopedSave() { g_SaveData = saved; }
};

TEST(WorldStageRules, ComparisonCodes) {
  // Codes 0 to 5 act as ==, !=, >=, <=, > and <, 6 as e dividing f and 7 as its opposite; a zero e
  // holds under 6 and fails under 7.
  struct CASE {
    int f, e, code;
    bool holds;
  } cases[] = {
      {3, 3, 0, true},   {3, 4, 0, false}, {3, 4, 1, true},  {3, 3, 1, false}, {4, 4, 2, true},
      {3, 4, 2, false},  {4, 4, 3, true},  {5, 4, 3, false}, {5, 4, 4, true},  {4, 4, 4, false},
      {3, 4, 5, true},   {4, 4, 5, false}, {-9, 3, 6, true}, {7, 3, 6, false}, {7, 0, 6, true},
      {7, 3, 7, true},   {-9, 3, 7, false}, {7, 0, 7, false}, {3, 3, 8, false}, {3, 3, -1, false},
      {INT32_MIN, 2, 6, true},
  };
  for (const CASE &c : cases) EXPECT_EQ(CompareMapCondition(c.f, c.e, c.code), c.holds) << c.f << " " << c.e << " " << c.code;
}

TEST(WorldStageRules, TheFirstEntryWhoseConditionsHold) {
  ScopedSave save;
  cWorldPoint pt;
  pt.m_Stage.resize(3);
  pt.m_Stage.At(0).m_nNeedClearNo = 4;
  pt.m_Stage.At(1).m_nVarNo = 10;
  pt.m_Stage.At(1).m_nVarValue = 2;
  pt.m_Stage.At(1).m_nVarCmp = 2;
  pt.m_Stage.At(2).m_nNeedScore = 500;
  EXPECT_EQ(GetActiveStage(nullptr), nullptr);
  EXPECT_EQ(GetActiveStage(&pt), nullptr);
  // The conditions come true from the last entry to the first, so each new result must win over
  // later entries that still hold.
  g_SaveData.m_nTotalScore = 500;
  EXPECT_EQ(GetActiveStage(&pt), &pt.m_Stage.At(2));
  g_SaveData.m_CommonVar.At(10) = 2;
  EXPECT_EQ(GetActiveStage(&pt), &pt.m_Stage.At(1));
  g_SaveData.m_StageClear.At(4) = 1;
  EXPECT_EQ(GetActiveStage(&pt), &pt.m_Stage.At(0));
}

TEST(WorldStageRules, PassedWhenPassableOrCleared) {
  ScopedSave save;
  cWorldStage st;
  st.m_nClearNo = 7;
  EXPECT_EQ(IsStagePassed(nullptr), 0);
  EXPECT_EQ(IsStageCleared(&st), 0);
  EXPECT_EQ(IsStagePassed(&st), 0);
  st.m_bPassable = 1;
  EXPECT_EQ(IsStagePassed(&st), 1);
  // Dropped again so that the clear flag alone has to make the stage passed.
  st.m_bPassable = 0;
  g_SaveData.m_StageClear.At(7) = 1;
  EXPECT_EQ(IsStageCleared(&st), 1);
  EXPECT_EQ(IsStagePassed(&st), 1);
}

}  // namespace
