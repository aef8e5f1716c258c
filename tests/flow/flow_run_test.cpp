#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/run_tables.h"
#include "engine/chara.h"
#include "flow/ed_flow.h"
#include "flow/flow_cmds.h"
#include "flow/flow_world.h"
#include "test_support.h"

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

// Anime 1 of the database, of n frames of 0.1 s whose last is its loop frame
// (a lead-in of n - 1 tenths), put back when it goes.
struct AnimeTable {
  cVector<cPatternList> savedPatterns = g_AnimePatterns;
  cVector<cDbAnime> savedAnime = g_Database.m_Anime;
  explicit AnimeTable(int n) {
    cDbAnime anime;
    anime.m_Frame.resize(n);
    anime.m_Frame.At(n - 1).m_bKeyFrame = 1;
    g_Database.m_Anime.assign(2, anime);
    cPatternList rows(n);
    rows.At(n - 1).bLock = 1;
    g_AnimePatterns.assign(2, rows);
  }
  ~AnimeTable() {
    g_AnimePatterns = savedPatterns;
    g_Database.m_Anime = savedAnime;
  }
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

// フローの操作 on the flow that runs it: op 0 開始, 1 終了, 2 一時停止, 4 削除, 5 永久停止;
// which 0 このフロー, 2 by ID; ID letter; whose 0 自分.
cEdFlowCmd FlowOp(int op, int which = 0, int id = 0, int parallel = 0) {
  return Cmd(FLOWCMD_FLOWOP, 0, {op, which, id, 0}, parallel);
}

TEST(FlowRun, StartingTheCurrentFlowStartsItOverOnce) {
  // A = C1 + 1, B = C2 + 1, each of use time 0 (one sub-step). 開始 このフロー
  // restarts the flow and is then marked done, and the command index moves on
  // from where the restart set it:
  //  "A; 開始; B": 1 A, m_nCmd 1 | 2 開始: restart (m_nCmd 0, nothing done), then
  //  開始 done, m_nCmd 1 | 3 A again, m_nCmd 2 | 4 B, the last: finished.
  //  "A; 開始": 2 開始 is the last command done: the flow finishes.
  //  "開始 (parallel); B": 1 開始: restart, done, m_nCmd 1, Step ends | 2 B: finished.
  const cEdFlowCmd a = Code("C1 = C1 + 1"), b = Code("C2 = C2 + 1");
  struct Case {
    const char *name;
    std::vector<cEdFlowCmd> cmds;
    int c1[4], c2[4];  // after sub-steps 1..4
    int subStepsRunning;
  };
  const Case cases[] = {
      {"A; start; B", {a, FlowOp(0), b}, {1, 1, 2, 2}, {0, 0, 0, 1}, 3},
      {"A; start", {a, FlowOp(0)}, {1, 1, 1, 1}, {0, 0, 0, 0}, 1},
      {"start in parallel; B", {FlowOp(0, 0, 0, 1), b}, {0, 0, 0, 0}, {0, 1, 1, 1}, 1},
  };
  for (const Case &c : cases) {
    cEdFlow f = Flow(FLOWTRIGGER_NONE, {});
    for (const cEdFlowCmd &cmd : c.cmds) f.m_Cmd.push_back(cmd);
    Runner r({f});
    r.w.scene.m_pCurChara = &r.chara;
    r.Run(0).Start(&r.chara);
    for (int i = 0; i < 4; ++i) {
      r.chara.RunFlows(0);
      EXPECT_EQ(r.C(1), c.c1[i]) << c.name << ", sub-step " << i + 1;
      EXPECT_EQ(r.C(2), c.c2[i]) << c.name << ", sub-step " << i + 1;
      EXPECT_EQ(r.Run(0).m_bRunning != 0, i < c.subStepsRunning) << c.name << ", sub-step " << i + 1;
    }
    for (int i = 0; i < 20; ++i) r.chara.RunFlows(0);
    EXPECT_EQ(r.C(1), c.c1[3]) << c.name;
    EXPECT_EQ(r.C(2), c.c2[3]) << c.name;
  }
}

TEST(FlowRun, AFlowThatPausesItselfGoesOnPastThePauseWhenResumed) {
  // Flow 0 (ID A): "C1 + 1; 一時停止 このフロー; C2 + 1". Flow 1: 再開 of the flows with ID A.
  Runner r({Flow(FLOWTRIGGER_NONE, {Code("C1 = C1 + 1"), FlowOp(2), Code("C2 = C2 + 1")}, 0, 1),
            Flow(FLOWTRIGGER_NONE, {FlowOp(3, 2, 1)})});
  r.w.scene.m_pCurChara = &r.chara;
  r.Run(0).Start(&r.chara);
  r.chara.RunFlows(0);  // C1 + 1
  r.chara.RunFlows(0);  // the pause, done: the next command is the last
  EXPECT_EQ(r.Run(0).m_bPaused, 1);
  for (int i = 0; i < 5; ++i) r.chara.RunFlows(0);
  EXPECT_EQ(r.C(2), 0);
  r.w.scene.m_pCurChara = &r.chara;
  r.Run(1).Start(&r.chara);
  r.chara.RunFlows(0);  // flow 0 is skipped while paused; flow 1 resumes it
  EXPECT_EQ(r.Run(0).m_bPaused, 0);
  EXPECT_EQ(r.C(2), 0);
  r.chara.RunFlows(0);  // C2 + 1, the last command: the flow finishes
  EXPECT_EQ(r.C(1), 1);
  EXPECT_EQ(r.C(2), 1);
  EXPECT_FALSE(r.Run(0).m_bRunning);
  EXPECT_EQ(r.Run(0).m_bPaused, 0);
}

TEST(FlowRun, AnAnimationDueBeyondTheIntRangeNeverStarts) {
  AnimeTable anime(1);  // no lead-in: due as its command begins
  // At frame factor 10, 1100 waits of 3276.7 s take 1100 x 32767 x 60 =
  // 2162622000 sub-steps, past the int range: the animation after them is due then.
  cEdFlowCmd animated = Cmd(FLOWCMD_WAIT, 1);
  animated.m_sAnime = 1;
  Runner r({Flow(FLOWTRIGGER_NONE, {Cmd(FLOWCMD_LOOP, 0, {1100, 1}), Cmd(FLOWCMD_WAIT, 32767), animated})});
  g_StageData.m_nFrameFactor = 10;
  r.chara.BuildFlows(r.chara.m_EdChara.m_Flows, 0, -1);
  ASSERT_EQ(r.Run(0).m_vecCmdRun.size(), 1101u);
  ASSERT_EQ(r.Run(0).m_vecAnimeSched.size(), 1u);
  EXPECT_EQ(r.Run(0).m_vecAnimeSched.At(0).nStart, INT32_MAX);
}

TEST(FlowRun, AStoppedFlowsAnimationStartsOnce) {
  AnimeTable anime(1);
  // 永久停止 このフロー carrying anime 1, first in its flow: the animation is due
  // at flow frame 0, starts as the pass begins, and the stop takes it away. The
  // flow's frame moves on past the stop, so it never starts again.
  cEdFlowCmd stop = FlowOp(5);
  stop.m_sAnime = 1;
  Runner r({Flow(FLOWTRIGGER_NONE, {stop, Code("C1 = 1")})});
  r.w.scene.m_pCurChara = &r.chara;
  r.Run(0).Start(&r.chara);
  r.chara.RunFlows(0);
  EXPECT_TRUE(r.chara.m_lstAnime.empty());
  EXPECT_EQ(r.Run(0).m_bStopped, 1);
  for (int i = 0; i < 599; ++i) r.chara.RunFlows(0);
  EXPECT_TRUE(r.chara.m_lstAnime.empty());
  EXPECT_EQ(r.C(1), 0);

  // Stopped from an earlier flow before it stepped, the flow stays at frame 0,
  // where its animation is due: it still starts only once.
  cEdFlowCmd wait = Cmd(FLOWCMD_WAIT, 5);
  wait.m_sAnime = 1;
  Runner o({Flow(FLOWTRIGGER_NONE, {FlowOp(5, 2, 1)}), Flow(FLOWTRIGGER_NONE, {wait}, 0, 1)});
  o.w.scene.m_pCurChara = &o.chara;
  o.Run(1).Start(&o.chara);
  o.Run(0).Start(&o.chara);
  for (int i = 0; i < 600; ++i) o.chara.RunFlows(0);
  EXPECT_EQ(o.Run(1).m_bStopped, 1);
  EXPECT_TRUE(o.chara.m_lstAnime.empty());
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
  AnimeTable anime(3);  // two lead-in frames of 0.1 s, then its loop frame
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
}

}  // namespace

namespace {

// A computer chara of its own beside a Runner's, with the given flows.
struct OtherChara {
  cChara chara;
  OtherChara(FlowWorld &w, std::initializer_list<cEdFlow> flows) {
    chara.cCharaBase::InitFromDef(&w.def, 0, 0, 0);
    chara.m_nCtrl = 1;
    for (const cEdFlow &f : flows) chara.m_EdChara.m_Flows.push_back(f);
    chara.BuildFlows(chara.m_EdChara.m_Flows, 0, -1);
  }
};

// Target slot 1 of each chara names the other.
void NameEachOther(cCharaBase &a, cCharaBase &b) {
  a.SetTargetSlot(0, &b, 1);
  b.SetTargetSlot(0, &a, 1);
}
void Unname(cCharaBase &a, cCharaBase &b) {
  a.SetTargetSlot(0, nullptr, 1);
  b.SetTargetSlot(0, nullptr, 1);
}

TEST(FlowRun, BeforeStageFlowsThatStartThemselvesOrEachOtherRunOnce) {
  // 開始 このフロー in a ステージ開始前 flow: the flow is not started again
  // inside its own start, so its commands run once and it ends.
  Runner self({Flow(FLOWTRIGGER_BEFORE_STAGE, {Code("C1 = C1 + 1", 0, 1), FlowOp(0, 0, 0, 1)})});
  self.chara.FireFlows(FLOWTRIGGER_BEFORE_STAGE);
  EXPECT_EQ(self.C(1), 1);
  EXPECT_FALSE(self.Run(0).m_bRunning);

  // Two that start all the others: the first starts the second inside its
  // start, which cannot start the first again. Each ran once.
  Runner two({Flow(FLOWTRIGGER_BEFORE_STAGE, {Code("C1 = C1 + 1", 0, 1), FlowOp(0, 1, 0, 1)}),
              Flow(FLOWTRIGGER_BEFORE_STAGE, {Code("C2 = C2 + 1", 0, 1), FlowOp(0, 1, 0, 1)})});
  two.chara.FireFlows(FLOWTRIGGER_BEFORE_STAGE);
  EXPECT_EQ(two.C(1), 1);
  EXPECT_EQ(two.C(2), 1);
  EXPECT_FALSE(two.Run(0).m_bRunning);
  EXPECT_FALSE(two.Run(1).m_bRunning);

  // By ID on another chara: A's flow (ID A) starts B's flow with ID B, which starts A's flows with ID A.
  cEdFlowCmd startB = Cmd(FLOWCMD_FLOWOP, 0, {0, 2, 2, 1}, 1), startA = Cmd(FLOWCMD_FLOWOP, 0, {0, 2, 1, 1}, 1);
  Runner a({Flow(FLOWTRIGGER_BEFORE_STAGE, {Code("C1 = C1 + 1", 0, 1), startB}, 0, 1)});
  OtherChara b(a.w, {Flow(FLOWTRIGGER_BEFORE_STAGE, {Code("C2 = C2 + 1", 0, 1), startA}, 0, 2)});
  NameEachOther(a.chara, b.chara);
  a.chara.FireFlows(FLOWTRIGGER_BEFORE_STAGE);
  EXPECT_EQ(a.C(1), 1);
  EXPECT_EQ(a.C(2), 1);
  Unname(a.chara, b.chara);
}

// Each flow a chara's flow step steps pays 20 besides its command's step (25),
// grown with what all the flows hold as the walks through them are: 20 x (32 MB
// + held) / 32 MB, held counted up to 128 MB. Of three always flows of a long
// wait, one is paused: two flows are stepped.
TEST(FlowRun, EachFlowSteppedPaysByWhatTheFlowsHold) {
  const ScopedValue<int64_t> held{g_nFlowBytesHeld, 0};
  const cEdFlow f = Flow(FLOWTRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 300)});
  Runner r({f, f, f});
  r.chara.FireFlows(FLOWTRIGGER_ALWAYS);
  r.Run(2).m_bPaused = 1;
  const struct {
    int64_t nHeld, nUnits;
  } cases[] = {
      {0, 2 * (25 + 20)},
      {int64_t(64) << 20, 2 * (25 + 60)},
      {int64_t(96) << 20, 2 * (25 + 80)},
      {int64_t(512) << 20, 2 * (25 + 100)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nHeld);
    g_nFlowBytesHeld = c.nHeld;
    g_PlayScene->m_Budget = FRAMEBUDGET();
    r.chara.RunFlows(0);
    EXPECT_EQ(g_PlayScene->m_Budget.nWork, c.nUnits);
  }
  EXPECT_TRUE(r.Run(0).m_bRunning);
}

// A flow's condition pays its kind's price (a variable's 8) grown as the walks
// through the flows are, by what they hold: 8 x (32 MB + held) / 32 MB, held
// counted up to 128 MB. A chara's appear condition lies elsewhere and does not.
// Either list pays 40 for its own reading before its first condition, ungrown.
TEST(FlowRun, AFlowsConditionsPayByWhatTheFlowsHold) {
  const ScopedValue<int64_t> held{g_nFlowBytesHeld, 0};
  cCond cond;
  cond.m_byKind = 1;
  cond.m_sIndex = 1;
  cEdFlow f = Flow(FLOWTRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 300)});
  f.m_Cond.push_back(cond);
  Runner r({f});
  const struct {
    int64_t nHeld, nUnits;
  } cases[] = {{0, 40 + 8}, {int64_t(64) << 20, 40 + 24}, {int64_t(512) << 20, 40 + 40}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nHeld);
    g_nFlowBytesHeld = c.nHeld;
    g_PlayScene->m_Budget = FRAMEBUDGET();
    uint8_t met = 0;
    g_PlayScene->CheckFlowConditionsOf(r.chara.m_EdChara.m_Flows[0], met, r.chara);
    EXPECT_EQ(g_PlayScene->m_Budget.nWork, c.nUnits);
    g_PlayScene->m_Budget = FRAMEBUDGET();
    cVector<cCond> appear;
    appear.push_back(cond);
    g_PlayScene->CheckConditionList(appear, 0, 0, met, &r.chara);
    EXPECT_EQ(g_PlayScene->m_Budget.nWork, 40 + 8);
  }
}

TEST(FlowRun, BeforeStageStartsUnderOneStartAreBounded) {
  // Thirty ステージ開始前 flows that each start all the others: inside one start
  // each may start every flow not already starting, so the orders of the flows
  // would all be tried. Each start pays the frame's work for itself (25 units)
  // and for its steps and code text (well under 1,000 more), each adding 1 to
  // C1: under a guard of 100,000 units the firing makes between 100 and 4,000
  // starts and ends where the work is spent, every flow stopped.
  const ScopedValue<int64_t> guard{g_nFrameWorkGuard, 100000};
  cEdFlow f = Flow(FLOWTRIGGER_BEFORE_STAGE, {Code("C1 = C1 + 1", 0, 1), FlowOp(0, 1, 0, 1)});
  Runner r({f});
  for (int i = 1; i < 30; ++i) r.chara.m_EdChara.m_Flows.push_back(f);
  r.chara.BuildFlows(r.chara.m_EdChara.m_Flows, 0, -1);
  g_PlayScene->m_Budget = FRAMEBUDGET();
  r.chara.FireFlows(FLOWTRIGGER_BEFORE_STAGE);
  EXPECT_GT(r.C(1), 100);
  EXPECT_LT(r.C(1), 4000);
  EXPECT_GE(g_PlayScene->m_Budget.nWork, 100000);
  EXPECT_LT(g_PlayScene->m_Budget.nWork, 101000);
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(r.Run(i).m_bRunning) << i;
}

TEST(FlowRun, FlowsDeletedFromAnotherCharaWhileTheyStepGoAfterThePass) {
  // A's flow (ID A) starts B's ステージ開始前 flow, which runs at once and
  // deletes A's flows with ID A, the stepping one among them; A's flow with ID C stays.
  cEdFlowCmd startB = Cmd(FLOWCMD_FLOWOP, 0, {0, 2, 2, 1}), deleteA = Cmd(FLOWCMD_FLOWOP, 0, {4, 2, 1, 1}, 1);
  Runner a({Flow(FLOWTRIGGER_NONE, {startB, Code("C1 = 1")}, 0, 1), Flow(FLOWTRIGGER_NONE, {Code("C2 = 1")}, 0, 3)});
  OtherChara b(a.w, {Flow(FLOWTRIGGER_BEFORE_STAGE, {deleteA}, 0, 2)});
  NameEachOther(a.chara, b.chara);
  a.w.scene.m_pCurChara = &a.chara;
  a.Run(0).Start(&a.chara);
  a.Run(1).Start(&a.chara);
  a.chara.RunFlows(0);
  ASSERT_EQ(a.chara.m_vecFlowRun.size(), 1u);
  EXPECT_EQ(a.Run(0).m_pEdFlow->m_byId, 3);
  EXPECT_EQ(a.C(2), 1);  // the other flow still stepped in that pass
  for (int i = 0; i < 5; ++i) a.chara.RunFlows(0);
  EXPECT_EQ(a.C(1), 0);

  // The same at stage set-up: A's ステージ開始前 flow is still starting when B's deletes it.
  Runner s({Flow(FLOWTRIGGER_BEFORE_STAGE, {Cmd(FLOWCMD_FLOWOP, 0, {0, 2, 2, 1}, 1), Code("C1 = 1", 0, 1)}, 0, 1)});
  OtherChara t(s.w, {Flow(FLOWTRIGGER_BEFORE_STAGE, {deleteA}, 0, 2)});
  NameEachOther(s.chara, t.chara);
  s.chara.FireFlows(FLOWTRIGGER_BEFORE_STAGE);
  ASSERT_EQ(s.chara.m_vecFlowRun.size(), 1u);
  EXPECT_EQ(s.Run(0).m_bDeleteReq, 1);
  EXPECT_FALSE(s.Run(0).m_bRunning);
  EXPECT_EQ(s.C(1), 0);  // the deletion ended its walk
  s.chara.RunFlows(0);
  EXPECT_TRUE(s.chara.m_vecFlowRun.empty());
  EXPECT_TRUE(s.chara.m_EdChara.m_Flows.empty());
  Unname(s.chara, t.chara);
  Unname(a.chara, b.chara);
}

TEST(FlowRun, TargetSlotsOutsideTheFourAreSetNowhere) {
  // A partner slot of 4 and a ターゲットの設定 slot of -1: no slot names the
  // other chara, and its relation list records nothing (4 would mean a child).
  cEdFlow bound = Flow(FLOWTRIGGER_HIT_CHARA, {Code("C1 = 1")});
  bound.m_bBindPartner = 1;
  bound.m_byPartnerSlot = 4;
  Runner r({bound});
  r.chara.FireFlowsEx(FLOWTRIGGER_HIT_CHARA, &r.w.other, 0);
  r.chara.RunFlows(0);
  EXPECT_EQ(r.C(1), 1);  // the flow still starts
  EXPECT_TRUE(r.w.other.m_vecRef.empty());
  for (cCharaBase *t : r.chara.m_vecTarget) EXPECT_EQ(t, nullptr);

  cEdFlowCmd set = Cmd(FLOWCMD_SETTARGET, 0, {-1, 1});  // slot -1 := 自分
  CmdSetTarget(&r.chara, &set);
  EXPECT_TRUE(r.chara.m_vecRef.empty());
  for (cCharaBase *t : r.chara.m_vecTarget) EXPECT_EQ(t, nullptr);
  r.chara.SetTargetSlot(4, &r.w.other, 1);
  EXPECT_TRUE(r.w.other.m_vecRef.empty());
}

}  // namespace
