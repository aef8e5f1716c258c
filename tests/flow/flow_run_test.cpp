#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "data/database.h"
#include "data/run_tables.h"
#include "engine/chara.h"
#include "flow/ed_flow.h"
#include "flow/flow_world.h"

namespace {

// Commands built in a line: a wait, a run-code (its text runs once per
// sub-step while it lasts), a flow operation, a loop.
cEdFlowCmd Cmd(int kind, int time, std::initializer_list<int> params = {}, int parallel = 0) {
  cEdFlowCmd c;
  c.m_byKind = (uint8_t)kind;
  c.m_sTime = (int16_t)time;
  c.m_byParallel = (uint8_t)parallel;
  c.m_nParam.assign(kind < FLOWCMD_COUNT ? g_FlowCmdKinds[kind].nParams : 0, 0);
  int i = 0;
  for (int v : params) c.m_nParam.At(i++) = v;
  return c;
}
cEdFlowCmd Code(const char *text, int time = 0, int parallel = 0) {
  cEdFlowCmd c = Cmd(FLOWCMD_RUNCODE, time, {}, parallel);
  c.m_strText = text;
  return c;
}

cEdFlow Flow(int trigger, std::initializer_list<cEdFlowCmd> cmds, int group = 0, int id = 0) {
  cEdFlow f;
  f.m_byTrigger = (uint8_t)trigger;
  f.m_byGroup = (uint8_t)group;
  f.m_byId = (uint8_t)id;
  for (const cEdFlowCmd &c : cmds) f.m_Cmd.push_back(c);
  return f;
}

// A computer chara carrying the flows, stepped frame by frame as the play frame does.
struct Runner {
  FlowWorld w;
  cChara chara;
  explicit Runner(std::initializer_list<cEdFlow> flows) {
    chara.cCharaBase::InitFromDef(&w.def, 0, 0, 0);
    chara.m_nCtrl = 1;
    for (const cEdFlow &f : flows) chara.m_EdChara.m_Flows.push_back(f);
    chara.BuildFlows(chara.m_EdChara.m_Flows, 0, -1);
  }
  void SubStep() {
    chara.FireFlows(FLOWTRIGGER_ALWAYS);
    chara.RunFlows(0);
  }
  void Frame() {
    chara.ClearFlowFrameFlags();
    for (int i = 0; i < g_StageData.m_nFrameFactor; ++i) SubStep();
  }
  int C(int n) { return g_CommonVars.At(n); }
  cFlowRun &Run(int i) { return chara.m_vecFlowRun.At(i); }
};

TEST(FlowRun, UseTimesAreSixSubStepsATenthTimesTheFrameFactor) {
  struct Case {
    int factor, time, steps;
  };
  const Case cases[] = {{1, 0, 1}, {1, 1, 6}, {1, 2, 12}, {3, 2, 36}, {10, 1, 60}};
  for (const Case &c : cases) {
    Runner r({Flow(FLOWTRIGGER_NONE, {Code("C1 = C1 + 1", c.time)})});
    g_StageData.m_nFrameFactor = c.factor;
    r.chara.BuildFlows(r.chara.m_EdChara.m_Flows, 0, -1);
    EXPECT_EQ(r.Run(0).m_vecCmdRun.At(0).m_nUseTime, c.time * 6 * c.factor);
    r.w.scene.m_pCurChara = &r.chara;
    r.Run(0).Start(&r.chara);
    for (int i = 0; i < 100 && r.Run(0).m_bRunning; ++i) r.chara.RunFlows(0);
    EXPECT_EQ(r.C(1), c.steps) << "factor " << c.factor << " time " << c.time;
  }
}

TEST(FlowRun, ParallelCommandsBeginTogetherAndTheLastOneEndsTheFlow) {
  Runner r({Flow(FLOWTRIGGER_ALWAYS, {Code("C1 = C1 + 1", 1, 1), Code("C2 = C2 + 1", 0)})});
  r.Frame();
  EXPECT_EQ(r.C(1), 1);
  EXPECT_EQ(r.C(2), 1);
  EXPECT_FALSE(r.Run(0).m_bRunning);  // finished with its last command, the parallel one still counting
  r.Frame();
  EXPECT_EQ(r.C(2), 2);  // a 常時 flow starts again in the next displayed frame
}

TEST(FlowRun, CommandsRunInTurnOnePerSubStepBoundary) {
  Runner r({Flow(FLOWTRIGGER_NONE, {Code("C1 = C1 + 1", 0), Code("C2 = C1", 0), Cmd(FLOWCMD_WAIT, 1),
                                    Code("C3 = 7", 0)})});
  r.w.scene.m_pCurChara = &r.chara;
  r.Run(0).Start(&r.chara);
  r.chara.RunFlows(0);
  EXPECT_EQ(r.C(1), 1);
  EXPECT_EQ(r.C(2), 0);  // the next command begins in the next sub-step
  r.chara.RunFlows(0);
  EXPECT_EQ(r.C(2), 1);
  for (int i = 0; i < 6; ++i) r.chara.RunFlows(0);
  EXPECT_EQ(r.C(3), 0);
  r.chara.RunFlows(0);
  EXPECT_EQ(r.C(3), 7);
  EXPECT_FALSE(r.Run(0).m_bRunning);
}

TEST(FlowRun, AGroupLetterBlocksTheOtherAlwaysFlowsOfItsGroup) {
  // The first flow runs once (its condition C9 = 0 fails after its first step).
  cEdFlow once = Flow(FLOWTRIGGER_ALWAYS, {Code("C1 = C1 + 1 C9 = 1", 1)}, 1);
  cCond c;
  c.m_byKind = CONDKIND_COMMONVAR;
  c.m_sIndex = 9;
  once.m_Cond.push_back(c);
  Runner r({once, Flow(FLOWTRIGGER_ALWAYS, {Code("C2 = C2 + 1")}, 1), Flow(FLOWTRIGGER_ALWAYS, {Code("C3 = C3 + 1")}, 2)});
  r.Frame();
  EXPECT_EQ(r.C(1), 1);
  EXPECT_EQ(r.C(2), 0);
  EXPECT_EQ(r.C(3), 1);
  for (int i = 0; i < 5; ++i) r.Frame();
  EXPECT_EQ(r.C(1), 6);
  EXPECT_EQ(r.C(2), 0);  // its group stays busy until the first flow's pass ended it
  r.Frame();
  EXPECT_EQ(r.C(2), 1);
}

TEST(FlowRun, FailedConditionsAreTestedOncePerDisplayedFrame) {
  cEdFlow f = Flow(FLOWTRIGGER_ALWAYS, {Code("C2 = C2 + 1")});
  cCond c;
  c.m_byKind = CONDKIND_COMMONVAR;
  c.m_sIndex = 5;
  c.m_nValue = 1;
  f.m_Cond.push_back(c);
  Runner r({f});
  g_StageData.m_nFrameFactor = 3;
  r.chara.ClearFlowFrameFlags();
  r.SubStep();
  g_CommonVars.At(5) = 1;
  r.SubStep();
  r.SubStep();
  EXPECT_EQ(r.C(2), 0);
  r.Frame();
  EXPECT_EQ(r.C(2), 1);
}

TEST(FlowRun, IdFiltersAndPartners) {
  Runner r({Flow(FLOWTRIGGER_ATTACK_DAMAGE, {Code("C1 = C1 + 1")}, 0, 2)});
  r.chara.FireFlowsEx(FLOWTRIGGER_ATTACK_DAMAGE, nullptr, 3);
  r.chara.RunFlows(0);
  EXPECT_EQ(r.C(1), 0);
  r.chara.ClearFlowFrameFlags();
  r.chara.FireFlowsEx(FLOWTRIGGER_ATTACK_DAMAGE, nullptr, 2);
  r.chara.RunFlows(0);
  EXPECT_EQ(r.C(1), 1);
  r.chara.ClearFlowFrameFlags();
  r.chara.FireFlowsEx(FLOWTRIGGER_ATTACK_DAMAGE, nullptr, 0);  // an attack without ID
  r.chara.RunFlows(0);
  EXPECT_EQ(r.C(1), 2);
  EXPECT_EQ(r.w.scene.m_pCurChara, nullptr);

  cEdFlow bound = Flow(FLOWTRIGGER_HIT_CHARA, {Code("C3 = tg2.hp")});
  bound.m_bBindPartner = 1;
  bound.m_byPartnerSlot = 1;
  Runner b({bound});
  b.w.other.m_nHp = 33;
  b.chara.FireFlowsEx(FLOWTRIGGER_HIT_CHARA, &b.w.other, 0);
  b.chara.RunFlows(0);
  EXPECT_EQ(b.C(3), 33);
  EXPECT_EQ(b.chara.m_vecTarget.At(1), &b.w.other);
  b.chara.SetTargetSlot(1, nullptr, 1);
}

TEST(FlowRun, BeforeStageFlowsRunOnlyTheirInstantParallelCommands) {
  cEdFlowCmd move = Cmd(FLOWCMD_STRAIGHTMOVE, 5, {}, 1);
  MakeEdMove(move.m_Move);
  Runner r({Flow(FLOWTRIGGER_BEFORE_STAGE, {move, Code("C1 = 4", 0, 1), Code("C2 = 5", 0)})});
  r.chara.FireFlows(FLOWTRIGGER_BEFORE_STAGE);
  EXPECT_EQ(r.C(1), 4);
  EXPECT_EQ(r.C(2), 0);  // not parallel: never run in such a flow
  EXPECT_FALSE(r.Run(0).m_bRunning);
  EXPECT_EQ(r.chara.m_dVX, 0);
}

TEST(FlowRun, StartOnTheCurrentFlowRestartsItNextSubStep) {
  // 開始 このフロー: the flow starts over at its first command, in the next sub-step.
  Runner r({Flow(FLOWTRIGGER_NONE, {Code("C1 = C1 + 1"), Cmd(FLOWCMD_FLOWOP, 0, {0, 0}), Code("C2 = 1")})});
  r.w.scene.m_pCurChara = &r.chara;
  r.Run(0).Start(&r.chara);
  for (int i = 0; i < 6; ++i) r.chara.RunFlows(0);
  EXPECT_EQ(r.C(1), 3);
  EXPECT_EQ(r.C(2), 0);
  EXPECT_TRUE(r.Run(0).m_bRunning);
}

TEST(FlowRun, DeleteFromInsideWaitsForTheEndOfThePass) {
  Runner r({Flow(FLOWTRIGGER_ALWAYS, {Cmd(FLOWCMD_FLOWOP, 0, {4, 2, 1, 0})}, 0, 1),
            Flow(FLOWTRIGGER_ALWAYS, {Code("C1 = C1 + 1")}, 0, 1), Flow(FLOWTRIGGER_ALWAYS, {Code("C2 = 1")}, 0, 2)});
  r.Frame();
  EXPECT_EQ(r.C(1), 1);  // the second flow still ran in this pass
  ASSERT_EQ(r.chara.m_vecFlowRun.size(), 1u);
  EXPECT_EQ(r.chara.m_EdChara.m_Flows.size(), 1u);
  EXPECT_EQ(r.Run(0).m_pEdFlow, &r.chara.m_EdChara.m_Flows.At(0));
  EXPECT_EQ(r.C(2), 1);

  // Another chara's flows with the ID go at once.
  Runner o({Flow(FLOWTRIGGER_NONE, {Cmd(FLOWCMD_FLOWOP, 0, {4, 2, 1, 1})})});
  cChara victim;
  victim.cCharaBase::InitFromDef(&o.w.def, 0, 0, 0);
  victim.m_EdChara.m_Flows.push_back(Flow(FLOWTRIGGER_NONE, {Code("C1 = 1")}, 0, 1));
  victim.m_EdChara.m_Flows.push_back(Flow(FLOWTRIGGER_NONE, {Code("C1 = 1")}, 0, 3));
  victim.BuildFlows(victim.m_EdChara.m_Flows, 0, -1);
  o.chara.m_vecTarget.At(0) = &victim;
  o.w.scene.m_pCurChara = &o.chara;
  o.Run(0).Start(&o.chara);
  o.chara.RunFlows(0);
  EXPECT_EQ(victim.m_vecFlowRun.size(), 1u);
  EXPECT_EQ(victim.m_vecFlowRun.At(0).m_pEdFlow->m_byId, 3);
  o.chara.m_vecTarget.At(0) = nullptr;
}

TEST(FlowRun, LoopsExpandWhenTheFlowsAreBuilt) {
  Runner r({Flow(FLOWTRIGGER_NONE, {Cmd(FLOWCMD_LOOP, 0, {3, 1}), Code("C1 = C1 + 1"), Code("C2 = 9")})});
  ASSERT_EQ(r.Run(0).m_vecCmdRun.size(), 4u);
  r.w.scene.m_pCurChara = &r.chara;
  r.Run(0).Start(&r.chara);
  for (int i = 0; i < 10 && r.Run(0).m_bRunning; ++i) r.chara.RunFlows(0);
  EXPECT_EQ(r.C(1), 3);
  EXPECT_EQ(r.C(2), 9);
}

TEST(FlowRun, ArrangeChangesTheNextCommandThatBegins) {
  // アレンジ: kind 34 (背景の変更) row 0 (背景番号) set from common variable 1.
  cEdFlowCmd back = Cmd(FLOWCMD_CHANGEBACK, 0, {1, 1});
  Runner r({Flow(FLOWTRIGGER_NONE, {Cmd(FLOWCMD_ARRANGE, 0, {FLOWCMD_CHANGEBACK, 0, 0, 0, 1}), back})});
  g_CommonVars.At(1) = 5;
  r.w.scene.m_pCurChara = &r.chara;
  r.Run(0).Start(&r.chara);
  r.chara.RunFlows(0);
  EXPECT_EQ(r.Run(0).m_lstArrange.size(), 1u);
  r.chara.RunFlows(0);
  EXPECT_EQ(r.chara.m_EdChara.m_Flows.At(0).m_Cmd.At(1).m_nParam.At(0), 5);
  EXPECT_TRUE(r.Run(0).m_lstArrange.empty());
}

TEST(FlowRun, DeleteFlowsByIdZeroEmptiesEverything) {
  Runner r({Flow(FLOWTRIGGER_ALWAYS, {Code("C1 = 1", 3)}, 0, 1), Flow(FLOWTRIGGER_ALWAYS, {Code("C2 = 1")}, 0, 2)});
  r.Frame();
  EXPECT_EQ(r.chara.DeleteFlowsById(2), 1);
  EXPECT_EQ(r.chara.DeleteFlowsById(9), -1);
  EXPECT_EQ(r.chara.DeleteFlowsById(0), 0);
  EXPECT_TRUE(r.chara.m_vecFlowRun.empty());
  EXPECT_TRUE(r.chara.m_EdChara.m_Flows.empty());
}

}  // namespace

namespace {

TEST(FlowRun, TwoCharasOfOneDefinitionArrangeTheirOwnCommands) {
  FlowWorld w;
  cEdChara def;
  cEdFlowCmd back = Cmd(FLOWCMD_CHANGEBACK, 0, {1, 1});
  def.m_Flows.push_back(Flow(FLOWTRIGGER_NONE, {Cmd(FLOWCMD_ARRANGE, 0, {FLOWCMD_CHANGEBACK, 0, 1, 0, 1}), back}));
  cChara a, b;
  for (cChara *c : {&a, &b}) {
    c->cCharaBase::InitFromDef(&def, 0, 0, 0);
    c->BuildFlows(c->m_EdChara.m_Flows, 0, -1);
  }
  g_CommonVars.At(1) = 2;
  w.scene.m_pCurChara = &a;
  for (int round = 0; round < 2; ++round) {
    a.m_vecFlowRun.At(0).Start(&a);
    for (int i = 0; i < 3; ++i) a.RunFlows(0);
  }
  // The change stays in a's own copy and adds up there; b and the definition keep theirs.
  EXPECT_EQ(a.m_EdChara.m_Flows.At(0).m_Cmd.At(1).m_nParam.At(0), 5);
  EXPECT_EQ(b.m_EdChara.m_Flows.At(0).m_Cmd.At(1).m_nParam.At(0), 1);
  EXPECT_EQ(def.m_Flows.At(0).m_Cmd.At(1).m_nParam.At(0), 1);
}

TEST(FlowRun, AnimationsAreScheduledToEndTheirLeadInAsTheCommandBegins) {
  FlowWorld w;
  cVector<cPatternList> savedPatterns = g_AnimePatterns;
  cVector<cDbAnime> savedAnime = g_Database.m_Anime;
  // Anime 1: two lead-in frames of 0.1 s, then its loop frame.
  cDbAnime anime;
  anime.m_Frame.resize(3);
  anime.m_Frame.At(2).m_bKeyFrame = 1;
  g_Database.m_Anime.assign(2, anime);
  cPatternList rows(3);
  rows.At(2).bLock = 1;
  g_AnimePatterns.assign(2, rows);
  cEdFlowCmd animated = Cmd(FLOWCMD_WAIT, 1);
  animated.m_sAnime = 1;
  Runner r({Flow(FLOWTRIGGER_NONE, {Cmd(FLOWCMD_WAIT, 3), animated}), Flow(FLOWTRIGGER_NONE, {animated})});
  const cVector<ANIMESCHED> &late = r.Run(0).m_vecAnimeSched;
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late.At(0).nStart, 18 - 12);  // the 12-frame lead-in ends as the second command begins
  EXPECT_EQ(late.At(0).sLength, 12);
  EXPECT_EQ(late.At(0).sHold, 6);
  const cVector<ANIMESCHED> &first = r.Run(1).m_vecAnimeSched;
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first.At(0).nStart, 0);
  EXPECT_EQ(first.At(0).sSkip, 12);  // nothing before it: the lead-in is skipped
  r.w.scene.m_pCurChara = &r.chara;
  r.Run(0).Start(&r.chara);
  for (int i = 0; i < 6; ++i) r.chara.RunFlows(0);
  EXPECT_TRUE(r.chara.m_lstAnime.empty());
  r.chara.RunFlows(0);
  EXPECT_EQ(r.chara.m_lstAnime.size(), 1u);
  g_AnimePatterns = savedPatterns;
  g_Database.m_Anime = savedAnime;
}

}  // namespace
