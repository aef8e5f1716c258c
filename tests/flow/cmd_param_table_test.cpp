#include <gtest/gtest.h>

#include "engine/hero.h"
#include "flow/cmd_param_table.h"
#include "flow/flow_cmds.h"
#include "flow/ed_flow.h"
#include "flow/flow_world.h"

namespace {

cEdFlowCmd ShotCmd() {
  cEdFlowCmd cmd;
  cmd.m_byKind = FLOWCMD_SHOT;
  cmd.m_nParam.assign(5, 0);
  MakeEdShot(cmd.m_Shot);
  return cmd;
}

ARRANGEENTRY Entry(int kind, int row, int op, int source, int n) { return ARRANGEENTRY{{kind, row, op, source, n}}; }

TEST(CmdParamTable, HasItsRowsPerKind) {
  BuildCmdParamTable();
  ASSERT_EQ(g_CmdParamTable.size(), (size_t)FLOWCMD_COUNT);
  size_t total = 0;
  for (const cVector<cCmdParamDesc> &k : g_CmdParamTable) total += k.size();
  EXPECT_EQ(total, 112u);
  EXPECT_EQ(g_CmdParamTable[FLOWCMD_SHOT].size(), 29u);
  EXPECT_EQ(g_CmdParamTable[FLOWCMD_SHOT][18].m_strLabel, "速度");
  EXPECT_EQ(g_CmdParamTable[FLOWCMD_CHANGEBACK][0].m_nMax, 8);
  EXPECT_TRUE(g_CmdParamTable[FLOWCMD_CIRCLEMOVE].empty());
  EXPECT_EQ(g_CmdParamSetTable[FLOWCMD_CIRCLEMOVE], nullptr);
}

struct ArrangeCase {
  int row, op, var;
  int start, expect;
};

TEST(CmdParamTable, ArrangeOnAShotTable) {
  BuildCmdParamTable();
  const ArrangeCase cases[] = {
      {18, 1, 500, 10, 200},            // 速度 + 500 stops at its maximum
      {10, 3, 5, 300, 640},             // 300 x 5 clamps to 640
      {27, 3, 100000, 100000, 999999},  // 威力: the product wraps, then the clamp
      {18, 4, 0, 10, 10},               // divide by 0 leaves it
      {18, 5, 0, 10, 10},
      {18, 4, 3, -10, -3},
      {18, 6, 150, 7, 11},
      {28, 0, -5, 0, -5},               // 衝撃 is a signed byte
      {5, 2, 200, 10, 1},               // 発射数 at least 1
  };
  for (const ArrangeCase &c : cases) {
    FlowWorld w;
    cEdFlowCmd cmd = ShotCmd();
    g_CmdParamSetTable[FLOWCMD_SHOT](c.start, c.row, &cmd);
    g_CommonVars.At(3) = c.var;
    ApplyArrange(&cmd, Entry(FLOWCMD_SHOT, c.row, c.op, 0, 3), &w.self);
    EXPECT_EQ(g_CmdParamGetTable[FLOWCMD_SHOT](c.row, &cmd), c.expect) << "row " << c.row << " op " << c.op;
  }
}

TEST(CmdParamTable, SourcesKindsAndFormations) {
  BuildCmdParamTable();
  FlowWorld w;
  cEdFlowCmd cmd = ShotCmd();
  cmd.m_Shot->m_sSpeed = 10;
  g_CommonVars.At(0) = 50;
  ApplyArrange(&cmd, Entry(FLOWCMD_SHOT, 18, 0, 0, 0), &w.self);  // common variable 0 is no source
  ApplyArrange(&cmd, Entry(FLOWCMD_SHOT, 18, 0, 1, 1001), &w.self);
  ApplyArrange(&cmd, Entry(FLOWCMD_SWORD, 0, 0, 0, 1), &w.self);  // another kind
  EXPECT_EQ(cmd.m_Shot->m_sSpeed, 10);
  w.self.m_vecVar.At(0) = 33;
  ApplyArrange(&cmd, Entry(FLOWCMD_SHOT, 18, 0, 2, 0), &w.self);  // chara variable 0 is accepted
  EXPECT_EQ(cmd.m_Shot->m_sSpeed, 33);
  w.scene.m_vecStageVar.At(5) = -7;
  ApplyArrange(&cmd, Entry(FLOWCMD_SHOT, 18, 1, 1, 5), &w.self);
  EXPECT_EQ(cmd.m_Shot->m_sSpeed, 26);

  // Formation parameter 1 of formation 0 ranges 0..40, not 0..2147483647.
  g_CommonVars.At(1) = 5000;
  ApplyArrange(&cmd, Entry(FLOWCMD_SHOT, 2, 0, 0, 1), &w.self);
  EXPECT_EQ(cmd.m_Shot->m_sFormParam[0], g_FormationSlots[0].sMax);

  // Item commands: item kind n is chara kind n + 15 (アイテムの取得 has no rows; 背景の変更 is item 19).
  cEdFlowCmd back;
  back.m_byList = 1;
  back.m_byKind = FLOWCMD_CHANGEBACK - kItemCmdKindOffset;
  back.m_nParam.assign(2, 3);
  g_CommonVars.At(2) = 99;
  ApplyArrange(&back, Entry(FLOWCMD_CHANGEBACK, 0, 0, 0, 2), &w.self);
  EXPECT_EQ(back.m_nParam[0], 8);

  // A movement kind without its record changes nothing and does not crash.
  cEdFlowCmd bare;
  bare.m_byKind = FLOWCMD_STRAIGHTMOVE;
  ApplyArrange(&bare, Entry(FLOWCMD_STRAIGHTMOVE, 0, 0, 0, 2), &w.self);
  EXPECT_FALSE(bare.m_Move);
}

}  // namespace

namespace {

TEST(CmdParamTable, ItemArrangementsGoToTheHeroAndApplyToItemCommands) {
  BuildCmdParamTable();
  FlowWorld w;
  g_HeroList.resize(1);
  cHero &hero = g_HeroList.At(0);
  hero.cCharaBase::InitFromDef(&w.def, 0, 0, 0);
  cEdFlowCmd arrange;
  arrange.m_byList = 1;
  arrange.m_byKind = FLOWCMD_ARRANGE - kItemCmdKindOffset;
  arrange.m_nParam = {FLOWCMD_CHANGEBACK, 0, 1, 2, 4};  // 背景番号 += chara variable 4
  CmdArrange(&hero, &arrange);
  ASSERT_EQ(hero.m_lstArrange.size(), 1u);
  hero.m_vecVar.At(4) = 2;
  cEdFlowCmd back;
  back.m_byList = 1;
  back.m_byKind = FLOWCMD_CHANGEBACK - kItemCmdKindOffset;
  back.m_nParam = {3, 0};
  ApplyHeroArrangeList(&hero, &back);
  EXPECT_EQ(back.m_nParam[0], 5);
  // A chara-flow アレンジ without a current flow does nothing.
  cEdFlowCmd own = arrange;
  own.m_byList = 0;
  own.m_byKind = FLOWCMD_ARRANGE;
  w.scene.m_pCurFlow = nullptr;
  CmdArrange(&w.self, &own);
  EXPECT_EQ(hero.m_lstArrange.size(), 1u);
  hero.m_lstArrange.clear();
}

}  // namespace
