/*
 * Checks the flow label tables and the key-direction conversion against fixed values. The table
 * tests only read global data, so they need no set-up. The conversion test also depends on two
 * globals, the file version and the replay hook, which it replaces through scoped guards for its
 * own duration.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/record.h"
#include "data/def_labels.h"
#include "flow/flow_labels.h"
#include "test_support.h"

namespace {

TEST(FlowLabels, ItemKindsShareTheCharaKindsFrom17) {
  EXPECT_STREQ(g_ItemCmdKinds[ITEMCMD_CHANGEFLOW].lpName, "フローの変更");
  // An entry inserted in only one of the two tables shifts the pairs after it and fails here.
  for (int k = ITEMCMD_FIRSTSHARED; k < ITEMCMD_COUNT; ++k) {
    EXPECT_STREQ(g_ItemCmdKinds[k].lpName, g_FlowCmdKinds[k + kItemCmdKindOffset].lpName) << k;
    EXPECT_EQ(g_ItemCmdKinds[k].nParams, g_FlowCmdKinds[k + kItemCmdKindOffset].nParams) << k;
  }
  EXPECT_STREQ(g_ItemCmdKinds[9].lpName, "消滅");
  EXPECT_EQ(g_ItemCmdKinds[9].nParams, 3);
  EXPECT_STREQ(g_ItemCmdKinds[ITEMCMD_LOOP].lpName, "ループ");
  EXPECT_EQ(g_ItemCmdKinds[ITEMCMD_LOOP].nParams, 2);
}

TEST(FlowLabels, ListsHaveTheirCounts) {
  struct {
    const LABELLIST &list;
    int nCount;
    const char *last;
  } cases[] = {
      {g_FlowTriggerNames, 23, "なし（フローの操作コマンドで実行）"},
      {g_FlowIdNames, 27, "Z"},
      {g_FlowGroupNames, 27, "z"},
      {g_CondKindNames, 8, "距離条件"},
      {g_MoveDirNames, 13, "入力方向"},
      {g_FacingNames, 12, "最後にブロックが当たった方の逆を向く"},
      {g_TargetChoiceNames, 11, "ターゲット4"},
      {g_MotionNames, 10, "落下"},
      {g_GiantLabels, 10, "×100"},
      {g_SizeLabels, 9, "×100"},
      {g_ExemptGroupLabels, 9, "7"},
  };
  for (auto &c : cases) {
    EXPECT_EQ(c.list.nCount, c.nCount) << c.last;
    EXPECT_STREQ(c.list.At(c.nCount - 1), c.last);
    // An index equal to the count must yield an empty string, not a read past the list.
    EXPECT_STREQ(c.list.At(c.nCount), "");
  }
  // Compares addresses: the kind must point at the shared list itself, not an equal copy.
  EXPECT_EQ(g_CharaStateKinds[3].lpChoices, &g_FlyLabels);
  EXPECT_EQ(g_CharaStateKinds[5].lpChoices->nCount, 10);
}

TEST(FlowLabels, ParameterSlotRanges) {
  EXPECT_EQ(g_FormationSlots[4].sMax, 0);
  EXPECT_EQ(g_FormationSlots[10].sMin, 1);
  EXPECT_EQ(g_FormationSlots[10].sMax, 50);
  EXPECT_EQ(g_MotionSlots[26].sMax, 359);
  EXPECT_EQ(g_MotionSlots[13].sDefault, 999);
}

// The hook takes no arguments, so each case hands over its replay state through this variable.
int s_bReplay = 0;
int ReplayPlaying() { return s_bReplay; }

TEST(KeyDirToMoveDir, RulesAndReplays) {
  ScopedValue<uint32_t> version(g_FileVersion);
  ScopedValue<decltype(g_pfnReplayPlaying)> replay(g_pfnReplayPlaying, ReplayPlaying);
  // Outside replays, c = 9 gives 0 when a is set, otherwise 3 or 2 by f. In replays of 778 and 779
  // f decides even with a set, while the 777 replay gives 0 with a = 0.
  struct {
    int bReplay;
    uint32_t nVersion;
    int c, a, f, want;
  } cases[] = {
      {0, 782, 9, 1, 0, 0}, {0, 782, 9, 1, 1, 0}, {0, 782, 9, 0, 1, 3}, {0, 782, 9, 0, 0, 2},
      {0, 782, 0, 1, 1, 3}, {0, 782, 0, 0, 1, 3}, {0, 782, 0, 1, 0, 2}, {0, 782, 1, 0, 0, 2},
      {0, 782, 4, 1, 0, 7}, {0, 782, 8, 0, 1, 11}, {1, 779, 9, 1, 0, 2}, {1, 778, 9, 1, 1, 3},
      {1, 777, 9, 0, 1, 0}, {1, 780, 9, 0, 1, 3},
  };
  for (auto &t : cases) {
    s_bReplay = t.bReplay;
    g_FileVersion = t.nVersion;
    EXPECT_EQ(KeyDirToMoveDir(t.c, t.a, t.f), t.want) << t.bReplay << " " << t.nVersion << " " << t.c;
  }
}

}  // namespace
