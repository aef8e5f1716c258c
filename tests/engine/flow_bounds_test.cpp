// Flows that add to themselves: an item whose flow change brings flows that
// take the item again doubles the hero's flows step by step. The hero's flows
// and its queue of waiting changes stop at their bounds, the report says so
// once, and play goes on frame after frame. So do commands that ask every step
// for more than a stage holds: swords, effects, and a long loop expanded again
// each time a flow change brings it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/report.h"
#include "data/database.h"
#include "engine/engine_world.h"
#include "engine/play_display.h"
#include "engine/shot_emit.h"
#include "flow/ed_shot.h"
#include "flow/flow_display.h"
#include "engine/hero.h"
#include "engine/item_obj.h"
#include "data/run_tables.h"
#include "flow/flow_cmds.h"
#include "flow/flow_run.h"
#include "flow/status_op.h"
#include "item_cmds.h"
#include "test_support.h"

namespace {

// アイテムの取得 of stage-palette item n, side by side with the flow's other
// commands: a flow's takes all run in one step.
cEdFlowCmd TakeItem(int n) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_GETITEM, 0));
  c.m_nParam.At(0) = 1;
  c.m_nParam.At(1) = n;
  return c;
}

cEdFlow WithId(cEdFlow f, int nId) {
  f.m_byId = (uint8_t)nId;
  return f;
}

struct GROWTH {
  const char *name;
  int nMode;
  size_t nFlowsAtBound;
};

class FlowGrowth : public ::testing::TestWithParam<GROWTH> {};

// The hero starts with one flow of ID 3 that takes item 1 each frame. Item 1's
// change brings a flow of ID 3 that takes it once and one of ID 4 that takes it
// twice: by replacing (the ID-3 flow goes, two come: one more flow a change) or
// by adding (both come: two more a change). Either way the changes a step
// queues grow with the flows (one a take, and a flow takes once or twice a
// step), without end but for the bounds. A change that
// would pass 1,024 flows is not made: replacing ends at 1,024, adding (1, 3,
// 5, ... flows) at 1,023. There a step takes the item about 2,047 times, but
// at most 1,024 changes wait, and each bound's line is written once.
TEST_P(FlowGrowth, TheHerosFlowsAndWaitingChangesStopAtTheirBounds) {
  const GROWTH g = GetParam();
  ScopedTempCwd cwd{"flow-growth"};
  const ScopedValue<std::string> report{g_ReportPath};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  const ScopedValue<int> check{g_bCheckFlowLinks, 1};
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11).m_Flows.push_back(WithId(TestAlwaysFlow({TakeItem(1)}), 3));
  w.stage().m_PaletteItems.At(1).m_Cmds.push_back(ChangeFlows(
      g.nMode, 3, {WithId(TestAlwaysFlow({TakeItem(1)}), 3), WithId(TestAlwaysFlow({TakeItem(1), TakeItem(1)}), 4)}));
  w.Start(1);
  for (int f = 0; f < 300; ++f) {
    w.Frame();
    ASSERT_EQ(w.scene->m_nState, 2) << "frame " << f;
    ASSERT_LE(w.hero().m_vecFlowRun.size(), 1024u) << "frame " << f;
  }
  EXPECT_EQ(w.hero().m_vecFlowRun.size(), g.nFlowsAtBound);
  EXPECT_EQ(w.hero().m_EdChara.m_Flows.size(), g.nFlowsAtBound);
  // Replacing keeps one flow of ID 3 however many changes ran.
  if (g.nMode == 1) {
    int nId3 = 0;
    for (const cEdFlow &f : w.hero().m_EdChara.m_Flows) nId3 += f.m_byId == 3;
    EXPECT_EQ(nId3, 1);
  }
  const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(CountOf(log, "\r\n"), 2) << log;
  EXPECT_EQ(CountOf(log, "キャラのフローが 1024 を超えるので"), 1) << log;
  EXPECT_EQ(CountOf(log, "待つ変更が 1024 を超えるので"), 1) << log;
}

INSTANTIATE_TEST_SUITE_P(Modes, FlowGrowth, ::testing::Values(GROWTH{"Replacing", 1, 1024}, GROWTH{"Adding", 0, 1023}),
                         [](const auto &info) { return std::string(info.param.name); });

// A change asked for while the hero's flows step waits for the end of the
// step; the 1,025th waiting one is not kept, and the report says so once.
TEST(FlowChanges, TheHeroKeepsAtMost1024WaitingChanges) {
  ScopedTempCwd cwd{"flow-queue"};
  const ScopedValue<std::string> report{g_ReportPath};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11);
  w.Start(1);
  cEdFlowCmd add = ChangeFlows(0, 0, {TestAlwaysFlow({})});
  w.scene->m_pCurChara = &w.hero();
  for (int i = 0; i < 1100; ++i) CmdChangeFlow(&w.hero(), &add, 0);
  w.scene->m_pCurChara = nullptr;
  EXPECT_EQ(w.hero().m_vecFlowChange.size(), 1024u);
  EXPECT_EQ(w.hero().m_vecFlowRun.size(), 0u);
  w.Frame();
  EXPECT_EQ(w.hero().m_vecFlowChange.size(), 0u);
  EXPECT_EQ(w.hero().m_vecFlowRun.size(), 1024u);
  const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(CountOf(log, "\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, "待つ変更が 1024 を超えるので"), 1) << log;
}

// Past the frame's guard the hero's waiting changes are made one a step, and
// the others wait, in their order, for the end of the next step; below the
// guard every one is made in its step.
TEST(FlowChanges, WaitingChangesPastTheGuardWaitForTheNextStep) {
  ScopedTempCwd cwd{"flow-queue-guard"};
  const ScopedValue<std::string> report{g_ReportPath};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  const ScopedValue<int64_t> guard{g_nFrameWorkGuard, 1};  // spent by the frame's first work
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11);
  w.Start(1);
  std::vector<cEdFlowCmd> adds;
  for (int i = 0; i < 5; ++i) {
    cEdFlow f = TestAlwaysFlow({});
    f.m_strName = std::to_string(i);
    adds.push_back(ChangeFlows(0, 0, {f}));
  }
  w.scene->m_pCurChara = &w.hero();
  for (cEdFlowCmd &add : adds) CmdChangeFlow(&w.hero(), &add, 0);
  w.scene->m_pCurChara = nullptr;
  auto names = [&]() {
    std::string s;
    for (const cEdFlow &f : w.hero().m_EdChara.m_Flows) s += f.m_strName;
    return s;
  };
  w.Frame();
  EXPECT_EQ(names(), "0");
  EXPECT_EQ(w.hero().m_vecFlowChange.size(), 4u);
  w.Frame();
  EXPECT_EQ(names(), "01");
  g_nFrameWorkGuard = kFrameWork;
  w.Frame();
  EXPECT_EQ(names(), "01234");
  EXPECT_EQ(w.hero().m_vecFlowChange.size(), 0u);
  EXPECT_EQ(CountOf(ReadText(cwd.Dir() / "Report_Game.txt"), "1 フレームの処理の量が 1 を超えた"), 1);
}

// A flow built pays the frame's work for what it holds and its copy of it:
// two flows twice what one pays, and more for each key condition, condition
// and command.
TEST(FrameBudget, AFlowBuiltPaysForEachOfItsParts) {
  const ScopedValue<int64_t> peak{g_nFlowBytesPeak};
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11);
  w.Start(1);
  // On memory the flows held before (the first touch of memory taken anew pays
  // besides, below).
  g_nFlowBytesPeak = INT64_MAX / 2;
  auto work = [&](int nFlows, int nKeys, int nConds, int nCmds) {
    cEdFlow f = TestAlwaysFlow({});
    for (int i = 0; i < nKeys; ++i) {
      f.m_KeyCond.emplace_back();
      f.m_KeyCond.back().SetDefault();
    }
    f.m_Cond.resize((size_t)nConds);
    for (int i = 0; i < nCmds; ++i) f.m_Cmd.push_back(TestCmd(FLOWCMD_STRAIGHTMOVE, 1));
    cVector<cEdFlow> flows((size_t)nFlows, f);
    w.scene->m_Budget = FRAMEBUDGET();
    w.hero().BuildFlows(flows, 1, -1);
    const int64_t n = w.scene->m_Budget.nWork;
    w.hero().DeleteFlowsById(0);
    return n;
  };
  const int64_t one = work(1, 0, 0, 1);
  EXPECT_EQ(work(2, 0, 0, 1), 2 * one);
  EXPECT_GT(work(1, 1, 0, 1), one);
  EXPECT_GT(work(1, 0, 1, 1), one);
  EXPECT_GT(work(1, 0, 0, 2), one);
  g_nFlowBytesPeak = g_nFlowBytesHeld;
  EXPECT_GT(work(2, 0, 0, 1), 2 * one);
}

// Below the bounds a change is made whole, in place: replacing the flows of an
// ID puts the new ones where the first of them stood, adding puts them last.
TEST(FlowChanges, BelowTheBoundsTheyTakeThePlaceTheirModeGives) {
  const ScopedValue<int> check{g_bCheckFlowLinks, 1};
  EngineWorld w;
  w.Floor(12);
  cEdChara &h = w.Hero(3, 11);
  for (int id : {1, 3, 2, 3, 5}) h.m_Flows.push_back(WithId(TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 1)}), id));
  w.Start(1);
  cHero &hero = w.hero();
  auto ids = [&] {
    std::string s;
    for (const cFlowRun &r : hero.m_vecFlowRun) s += (char)('0' + r.m_pEdFlow->m_byId);
    return s;
  };
  ASSERT_EQ(ids(), "13235");
  cEdFlowCmd replace = ChangeFlows(1, 3, {WithId(TestAlwaysFlow({}), 7), WithId(TestAlwaysFlow({}), 8)});
  CmdChangeFlow(&hero, &replace, 1);
  EXPECT_EQ(ids(), "17825");
  cEdFlowCmd add = ChangeFlows(0, 0, {WithId(TestAlwaysFlow({}), 9)});
  CmdChangeFlow(&hero, &add, 1);
  EXPECT_EQ(ids(), "178259");
  cEdFlowCmd none = ChangeFlows(1, 4, {WithId(TestAlwaysFlow({}), 6)});
  CmdChangeFlow(&hero, &none, 1);
  EXPECT_EQ(ids(), "1782596");
  for (int i = 0; i < (int)hero.m_vecFlowRun.size(); ++i) EXPECT_EQ(hero.m_vecFlowRun[i].m_nIndex, i);
}

cEdFlow InGroup(cEdFlow f, int nGroup) {
  f.m_byGroup = (uint8_t)nGroup;
  return f;
}

cEdFlow LongWait(int nId, int nGroup = 0) { return InGroup(WithId(TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 300)}), nId), nGroup); }

cEdFlowCmd DeleteFlows(int nId) { return ChangeFlows(2, nId, {}); }

struct BATCH {
  const char *name;
  std::vector<cEdFlowCmd> changes;
};

class FlowBatch : public ::testing::TestWithParam<BATCH> {};

// The hero holds A (ID 1, a long wait), B (ID 2, group a, a long wait) and G
// (ID 4), which takes item 1 in its first step. The item's changes all wait
// for the end of that step and run there together; the last adds N (ID 5,
// group a: the score plus one). An earlier change of the batch moves the flows
// (a deletion before B, flows added in front of it, a buffer grown past its
// room); a later one ends every flow, B with them, so group a is free when
// the step ends. N then starts in frame 2 and in every frame after it, once a
// frame: after 120 frames the score is 119.
TEST_P(FlowBatch, AChangeOfAllFlowsEndsEachThroughItsOwnFlow) {
  const ScopedValue<int> check{g_bCheckFlowLinks, 1};
  EngineWorld w;
  w.Floor(12);
  cEdChara &h = w.Hero(3, 11);
  h.m_Flows = {LongWait(1), LongWait(2, 1), WithId(TestAlwaysFlow({TakeItem(1)}), 4)};
  for (const cEdFlowCmd &c : GetParam().changes) w.stage().m_PaletteItems.At(1).m_Cmds.push_back(c);
  w.stage().m_PaletteItems.At(1).m_Cmds.push_back(ChangeFlows(0, 0, {InGroup(WithId(TestAlwaysFlow({ScorePlusOne()}), 5), 1)}));
  w.Start(1);
  w.Frame();
  EXPECT_EQ(g_PlayShell.pfnSave()->nStageScore, 0);
  ASSERT_FALSE(w.hero().m_vecFlowRun.empty());
  EXPECT_EQ(w.hero().m_vecFlowRun.back().m_pEdFlow->m_byId, 5);
  EXPECT_EQ(w.hero().m_vecGroupStarted.At(1), 0);
  for (int f = 2; f <= 120; ++f) w.Frame();
  EXPECT_EQ(g_PlayShell.pfnSave()->nStageScore, 119);
}

std::vector<cEdFlowCmd> AddThenDeleteAll(int nAdded) {
  std::vector<cEdFlow> flows;
  for (int i = 0; i < nAdded; ++i) flows.push_back(LongWait(7));
  cEdFlowCmd add = ChangeFlows(0, 0, {});
  add.m_Flow = cVector<cEdFlow>(flows.begin(), flows.end());
  return {add, DeleteFlows(0)};
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FlowBatch,
    ::testing::Values(BATCH{"DeleteOneThenDeleteAll", {DeleteFlows(1), DeleteFlows(0)}},
                      BATCH{"DeleteOneThenReplaceAll", {DeleteFlows(1), ChangeFlows(1, 0, {LongWait(6)})}},
                      BATCH{"ReplaceOneByTwoThenDeleteAll", {ChangeFlows(1, 1, {LongWait(6), LongWait(6)}), DeleteFlows(0)}},
                      BATCH{"AddFortyThenDeleteAll", AddThenDeleteAll(40)}),
    [](const auto &info) { return std::string(info.param.name); });

// With the link check on, a run whose stored flow is not the one at its place
// stops play where it is first read, before it can end another flow's group.
TEST(FlowBatchDeathTest, AStaleLinkStopsAtItsFirstUse) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  const ScopedValue<int> check{g_bCheckFlowLinks, 1};
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11).m_Flows = {LongWait(1), LongWait(2, 1)};
  w.Start(1);
  cHero &hero = w.hero();
  hero.m_vecFlowRun[1].m_pEdFlow = &hero.m_EdChara.m_Flows[0];
  EXPECT_DEATH(hero.DeleteFlowsById(0), "flow link used stale: chara [0-9]+, flow 1 of 2");
}

// Arrangements waiting for the hero's next item command and the animations
// commands run on a chara stop at 1,024 each, with one report line each.
// An animation started pays 170 units, and one whose flow's list of its
// animations must move to grow pays 7 more for each slot of the room it grows
// to, which doubles from 1: the first 128 animations of one flow pay 128 x 170
// and 7 x (1 + 2 + ... + 128), 23,545; the 129th, whose list grows to 256
// slots, 170 + 1,792; the 130th, 170.
TEST(FrameBudget, AnAnimationWhoseFlowsListMovesPaysForItsNewRoom) {
  const ScopedValue<cVector<cPatternList>> patterns{g_AnimePatterns, cVector<cPatternList>(1)};
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11);
  w.Start(1);
  cEdFlowCmd anime = TestCmd(FLOWCMD_RUNANIME, 0);
  auto start = [&](int n) {
    w.scene->m_Budget = FRAMEBUDGET();
    for (int i = 0; i < n; ++i) CmdRunAnime(&w.hero(), &anime);
    return w.scene->m_Budget.nWork;
  };
  EXPECT_EQ(start(128), 23545);
  EXPECT_EQ(start(1), 1962);
  EXPECT_EQ(start(1), 170);
  EXPECT_EQ(w.hero().m_lstAnime.size(), 130u);
}

TEST(FlowChanges, WaitingArrangementsAndRunAnimationsStopAtTheirBounds) {
  ScopedTempCwd cwd{"list-bounds"};
  const ScopedValue<std::string> report{g_ReportPath};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  const ScopedValue<cVector<cPatternList>> patterns{g_AnimePatterns, cVector<cPatternList>(1)};
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11);
  w.Start(1);
  cEdFlowCmd arrange;
  arrange.m_byList = 1;
  arrange.m_byKind = 23;  // the item command アレンジ
  arrange.m_nParam.assign(5, 0);
  cEdFlowCmd anime = TestCmd(FLOWCMD_RUNANIME, 0);
  for (int i = 0; i < 1100; ++i) {
    CmdArrange(&w.hero(), &arrange);
    CmdRunAnime(&w.hero(), &anime);
  }
  EXPECT_EQ(w.hero().m_lstArrange.size(), 1024u);
  EXPECT_EQ(w.hero().m_lstAnime.size(), 1024u);
  const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(CountOf(log, "\r\n"), 2) << log;
  EXPECT_EQ(CountOf(log, "アレンジが 1024 を超えるので"), 1) << log;
  EXPECT_EQ(CountOf(log, "キャラのアニメが 1024 を超えるので"), 1) << log;
}

int64_t Score() { return g_PlayShell.pfnSave()->nStageScore; }

struct ReportFile {
  ScopedTempCwd cwd{"frame-budget"};
  ScopedValue<std::string> report{g_ReportPath};
  ReportFile() { EXPECT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1); }
  std::string Text() { return ReadText(cwd.Dir() / "Report_Game.txt"); }
};

// The frame's work line as the report writes it for a guard of n units.
std::string WorkLine(int64_t n) { return "1 フレームの処理の量が " + std::to_string(n) + " を超えた"; }

// The hero's flow takes item 1 three times a frame; the item takes itself
// twice, then adds one to the score: every list fetched adds one. Fetches
// nest 16 deep at most, so a take runs the lists of a whole binary tree of 16
// levels, 2^16 - 1 = 65,535 of them, and the frame's three 196,605. Each runs
// three commands: some 15 ms of work in release, far below the guard, so the
// frame runs them all, and so does the next.
TEST(FrameBudget, ItemTakesBelowTheGuardRunWhole) {
  ReportFile report;
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11).m_Flows.push_back(TestAlwaysFlow({Loop(3, 1), TakeItem(1)}));
  cEdFlowCmd score = ScorePlusOne();
  score.m_byList = 1;
  score.m_byKind = 7;  // the item command ステータスの操作
  w.stage().m_PaletteItems.At(1).m_Cmds = {ItemCmd(10, {1, 1}), ItemCmd(10, {1, 1}), score};
  w.Start(1);
  w.Frame();
  EXPECT_EQ(Score(), 196605);
  const std::string log = report.Text();
  EXPECT_EQ(CountOf(log, "\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, "16 段より深く"), 1) << log;
}

// The same item taking itself three times asks 3^16 lists of a take: the
// frame stops where its item commands have spent the guard (each pays the
// frame's work before it runs), the rest of the fetches of the frame are not
// made, and the next frame takes the item again.
TEST(FrameBudget, ItemTakesPastTheGuardStopAtIt) {
  ReportFile report;
  const ScopedValue<int64_t> guard{g_nFrameWorkGuard, 1000000};
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11).m_Flows.push_back(TestAlwaysFlow({Loop(3, 1), TakeItem(1)}));
  cEdFlowCmd score = ScorePlusOne();
  score.m_byList = 1;
  score.m_byKind = 7;
  w.stage().m_PaletteItems.At(1).m_Cmds = {ItemCmd(10, {1, 1}), ItemCmd(10, {1, 1}), ItemCmd(10, {1, 1}), score};
  w.Start(1);
  w.Frame();
  EXPECT_GE(w.scene->m_Budget.nWork, 1000000);
  // The last command began below the guard and paid its price: a fetch's.
  EXPECT_LT(w.scene->m_Budget.nWork, 1000000 + kItemCmdWork + kItemTakeWork);
  const int64_t nFirst = Score();
  EXPECT_GT(nFirst, 0);
  w.Frame();
  EXPECT_GT(Score(), nFirst);
  const std::string log = report.Text();
  EXPECT_EQ(CountOf(log, WorkLine(1000000)), 1) << log;
  EXPECT_EQ(CountOf(log, "\r\n"), 2) << log;
}

// A ステージ開始前 flow (the score plus one) runs once at set-up, then as often
// as two flows of 3,000 starts each start it in a frame: 6,000 starts are far
// below the guard, and every one is made.
TEST(FrameBudget, InstantRunsBelowTheGuardAreAllMade) {
  ReportFile report;
  EngineWorld w;
  w.Floor(12);
  cEdFlowCmd start = Parallel(TestCmd(FLOWCMD_FLOWOP, 0));
  start.m_nParam.At(1) = 2;  // the flows of an ID
  start.m_nParam.At(2) = 2;
  cEdFlowCmd score = Parallel(ScorePlusOne());
  w.Hero(3, 11).m_Flows = {BeforeStageFlow(2, {score}), TestAlwaysFlow({Loop(3000, 1), start}),
                           TestAlwaysFlow({Loop(3000, 1), start})};
  w.Start(1);
  EXPECT_EQ(Score(), 1);
  w.Frame();
  EXPECT_EQ(Score(), 1 + 6000);
  w.Frame();
  EXPECT_EQ(Score(), 1 + 2 * 6000);
  EXPECT_EQ(report.Text(), "");
}

// 33 flows of 4,000 side-by-side commands, each the score plus one, ask
// 132,000 steps of a frame. With the player's guard (each step pays 25 units
// of its 90,000,000) they all run in the first frame; what that frame spent
// besides the steps is the looking through the flows before them and each
// flow's own step, paid as the flow's steps begin. With a guard of that, less
// the own steps of the 16 flows after the 17th, and 25 x 65,536 units more the
// frame makes 65,536 of the steps and the rest wait: the flow the guard ran out
// in (the 17th: 16 x 4,000 steps came before it) keeps its place for the next
// frame, and the flows after it have not begun; the next frame makes as many
// again at least.
TEST(FrameBudget, CommandStepsWaitPastTheGuard) {
  auto start = [](EngineWorld &w) {
    w.Floor(12);
    cEdChara &h = w.Hero(3, 11);
    for (int i = 0; i < 33; ++i) h.m_Flows.push_back(TestAlwaysFlow({Loop(4000, 1), Parallel(ScorePlusOne())}));
    w.Start(1);
    w.Frame();
  };
  int64_t nLooks = 0, nOwnStep = 0;
  {
    ReportFile report;
    EngineWorld w;
    start(w);
    EXPECT_EQ(Score(), 132000);
    nLooks = w.scene->m_Budget.nWork - 132000 * kCmdStepWork;
    nOwnStep = FlowWalkWork(kFlowStepWork, 1);  // by what these flows hold
    EXPECT_GE(nLooks, 0);
    EXPECT_LT(nLooks, 33 * 1000);
    EXPECT_EQ(report.Text(), "");
  }
  ReportFile report;
  const int64_t G = nLooks - 16 * nOwnStep + 25 * 65536;
  const ScopedValue<int64_t> guard{g_nFrameWorkGuard, G};
  EngineWorld w;
  start(w);
  EXPECT_EQ(Score(), 65536);
  EXPECT_EQ(w.hero().m_vecFlowRun[16].m_bRunning, 1);
  EXPECT_EQ(w.hero().m_vecFlowRun[16].m_vecCmdRun[1535].m_bDone, 1);
  EXPECT_EQ(w.hero().m_vecFlowRun[16].m_vecCmdRun[1536].m_bDone, 0);
  w.Frame();
  EXPECT_GE(Score(), 2 * 65536);
  EXPECT_LE(Score(), 2 * 65536 + nLooks / kCmdStepWork + 1);
  const std::string log = report.Text();
  EXPECT_EQ(CountOf(log, "\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, WorkLine(G)), 1) << log;
}

// A crowd of charas with no flows standing on the floor, at level 5 (five
// sub-steps a frame). Each chara pays the frame 100 units and its turn 400;
// each sub-step's walks pay 80 a chara, and 80 more for every 8,000 charas of
// the list (2,500 charas: 2,500 x 80 x 10,500 / 8,000 = 262,500); after the
// turns the contact pass builds the crowd's grid (40 units a chara, 100,000)
// and the hero asks it (60), answered by every chara as the hero alone asks
// (12 each, 30,000): 130,060 a sub-step. With the player's guard a crowd of
// 100 and one of 2,500 (7,212,800 units a frame) take every sub-step and every
// turn. With a guard of 2,200,000 units, 2,500 charas: the frame 250,000, the
// first sub-step's walks 262,500, turns 1,000,000 and contact pass 130,060
// (1,642,560), the second's walks 1,905,060; its turns go on while the work is
// below the guard: the first 738 charas take theirs (the 738th begins at
// 2,199,860), and the third sub-step is not begun. A chara's turn counts its
// grace against being crushed down by one, so the grace left tells the turns
// it took.
TEST(FrameBudget, ACrowdTakesEveryTurnBelowTheGuardAndStopsAtIt) {
  struct Case {
    int nCharas;
    int64_t nGuard;
    int nSubSteps, nTookAll;
  } cases[] = {{100, kFrameWork, 5, 100}, {2500, kFrameWork, 5, 2500}, {2500, 2200000, 2, 738}};
  for (const Case &c : cases) {
    ReportFile report;
    EngineWorld w;
    w.Floor(10);
    w.Hero(1, 9);
    for (int i = 0; i < c.nCharas; ++i) w.Chara(5 + i % 10, 9);
    w.Start(5);
    w.Frame();
    ASSERT_EQ((int)g_CharaList.size(), c.nCharas);
    for (cChara &ch : g_CharaList) ch.m_nCrushGrace = 10;
    const ScopedValue<int64_t> guard{g_nFrameWorkGuard, c.nGuard};
    const int nBefore = w.scene->m_nSubCount;
    w.Frame();
    EXPECT_EQ(w.scene->m_nSubCount - nBefore, c.nSubSteps) << c.nCharas;
    std::vector<int> turns;
    for (cChara &ch : g_CharaList) turns.push_back(10 - ch.m_nCrushGrace);
    std::vector<int> expected((size_t)c.nCharas, c.nSubSteps - 1);
    std::fill(expected.begin(), expected.begin() + c.nTookAll, c.nSubSteps);
    EXPECT_EQ(turns, expected) << c.nCharas;
    const std::string log = report.Text();
    EXPECT_EQ(CountOf(log, WorkLine(c.nGuard)), c.nGuard == kFrameWork ? 0 : 1) << log;
  }
}

// A crowd of 100 flyers of force 1 that set their target to the nearest chara
// of force 2 (one that stands far to the right) and home on it, at level 10,
// against the same crowd that flies straight to the right: in a frame where
// both only move, the walks, turns and contacts are the same, and each homing
// step pays 200 units more, 100 x 10 x 200 = 200,000 a frame. Under a guard one
// unit above the straight crowd's frame, that frame takes all 10 sub-steps and
// the chasing crowd's stops short of them, with the report's line once.
TEST(FrameBudget, HomingStepsPayForTheCharaTheyChase) {
  auto play = [](bool bHoming, int64_t nGuard, int64_t &nUnits, int &nSubSteps) {
    EngineWorld w(40, 15);
    w.Floor(14);
    w.Hero(1, 13);
    w.Chara(35, 3, 2).m_byFly = 1;
    cEdFlowCmd move = TestMove(3, 10, 600);
    if (bHoming) move.m_byKind = FLOWCMD_HOMINGMOVE;
    for (int i = 0; i < 100; ++i) {
      cEdChara &c = w.Chara(3 + i % 10, 2 + i / 10, 1);
      c.m_byFly = 1;
      c.m_Flows.push_back(TestAlwaysFlow({TargetNearestOf(0, 2), move}));
    }
    w.Start(10);
    w.Frame();
    const ScopedValue<int64_t> guard{g_nFrameWorkGuard, nGuard};
    const int nBefore = w.scene->m_nSubCount;
    w.Frame();
    nUnits = w.scene->m_Budget.nWork;
    nSubSteps = w.scene->m_nSubCount - nBefore;
  };
  int64_t nStraight = 0, nHoming = 0;
  int nSubSteps = 0;
  play(false, kFrameWork, nStraight, nSubSteps);
  EXPECT_EQ(nSubSteps, 10);
  play(true, kFrameWork, nHoming, nSubSteps);
  EXPECT_EQ(nSubSteps, 10);
  EXPECT_EQ(nHoming - nStraight, 200000);
  ReportFile report;
  play(false, nStraight + 1, nStraight, nSubSteps);
  EXPECT_EQ(nSubSteps, 10);
  EXPECT_EQ(CountOf(report.Text(), "1 フレームの処理の量が"), 0);
  const int64_t nGuard = nStraight + 1;
  play(true, nGuard, nHoming, nSubSteps);
  EXPECT_LT(nSubSteps, 10);
  EXPECT_EQ(CountOf(report.Text(), WorkLine(nGuard)), 1) << report.Text();
}

// Each take adds two flows whose loop repeats a 5,000-letter コードの実行 (cut
// at 4,096 commands): some 21 MB each. The change that would take what all the
// flows hold past 192 MB is not made, nor any after it, and what they hold goes
// with the charas.
TEST(FrameBudget, WhatTheFlowsHoldStopsAtItsBound) {
  ReportFile report;
  const int64_t nBefore = g_nFlowBytesHeld;
  const ScopedValue<int> check{g_bCheckFlowLinks, 1};
  {
    EngineWorld w;
    w.Floor(12);
    w.Hero(3, 11).m_Flows.push_back(TestAlwaysFlow({TakeItem(1)}));
    cEdFlowCmd code = TestCmd(FLOWCMD_RUNCODE, 0);
    code.m_strText = "C1 = 1" + std::string(4994, ' ');
    const cEdFlow big = TestAlwaysFlow({Loop(5000, 1), code});
    w.stage().m_PaletteItems.At(1).m_Cmds.push_back(ChangeFlows(0, 0, {big, big}));
    w.Start(1);
    for (int f = 0; f < 15; ++f) {
      w.Frame();
      ASSERT_LE(g_nFlowBytesHeld, kMaxFlowBytes) << "frame " << f;
    }
    const size_t nFlows = w.hero().m_vecFlowRun.size();
    EXPECT_GT(nFlows, 3u);
    EXPECT_EQ(nFlows % 2, 1u);
    EXPECT_GT(g_nFlowBytesHeld + 2 * ExpandedFlowBytes(big), kMaxFlowBytes);
    const std::string log = report.Text();
    EXPECT_EQ(CountOf(log, "192 MB を超える"), 1) << log;
  }
  EXPECT_EQ(g_nFlowBytesHeld, nBefore);
}

// Twenty charas whose flows expand to 4,000 commands each: building them costs
// the set-up more than a frame's work, and the hero's ステージ開始前 flow still
// runs, with a frame's budget of its own.
TEST(FrameBudget, BuildingTheStagesFlowsLeavesTheFlowsBeforeTheStartTheirBudget) {
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11).m_Flows.push_back(BeforeStageFlow(0, {Parallel(ScorePlusOne())}));
  for (int i = 0; i < 20; ++i)
    w.Chara(4 + i % 8, 11 - i / 8).m_Flows.push_back(TestAlwaysFlow({Loop(4000, 1), TestCmd(FLOWCMD_WAIT, 0)}));
  w.Start(1);
  EXPECT_EQ(Score(), 1);
}

// A loop of 4,096 flat texts of 5,000 letters ("S1 = 1 + 1 + ..."): besides the
// texts themselves, each command's runtime keeps the text's 2,499 words (12
// bytes each), some 120 MB in all; three such flows pass the bound of 192 MB.
TEST(FrameBudget, TheWordsOfKeptTextsCountAgainstWhatTheFlowsHold) {
  cEdFlowCmd code = TestCmd(FLOWCMD_RUNCODE, 0);
  code.m_strText = "S1 = 1";
  while (code.m_strText.size() < 4996) code.m_strText += " + 1";
  ASSERT_EQ(code.m_strText.size(), 4998u);  // S1, =, 1 and 1,248 times + 1: 2,499 words
  const cEdFlow flow = TestAlwaysFlow({Loop(4096, 1), code});
  EXPECT_GE(ExpandedFlowBytes(flow), 4096 * (int64_t)(4998 + 2499 * 12));
  EXPECT_GT(3 * ExpandedFlowBytes(flow), kMaxFlowBytes);
}

// ループ over the next command: n of it in one step, all side by side.
cEdFlowCmd LoopOfNext(int n) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_LOOP, 0));
  c.m_nParam.At(0) = n;
  c.m_nParam.At(1) = 1;
  return c;
}

// ソード of sword type 1.
cEdFlowCmd Sword() {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_SWORD, 0));
  MakeEdShot(c.m_Shot);
  c.m_Shot->m_byMotion = 1;
  return c;
}

// エフェクトの実行 of Effect 1 at the chara, full size, not holding the game.
cEdFlowCmd RunEffect() {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_RUNEFFECT, 0));
  c.m_nParam.At(0) = 1;
  c.m_nParam.At(6) = 100;
  return c;
}

// Tables of one sword type (one frame of a tenth of a second) and one effect,
// and the play screen's display linked to the flows, all put back after.
struct BoundTables {
  ScopedValue<cVector<cDbSwordType>> swords{g_Database.m_SwordType, cVector<cDbSwordType>(2)};
  ScopedValue<cVector<cDbEffect>> effects{g_Database.m_Effect, cVector<cDbEffect>(2)};
  BoundTables() {
    cDbSwordFrame frame;
    frame.m_nWidth = frame.m_nHeight = 16;
    frame.m_nTime = 1;
    g_Database.m_SwordType.At(1).m_Frame.push_back(frame);
    g_Database.m_Effect.At(1).m_Frame.resize(4);
    LinkPlayDisplay();
  }
  ~BoundTables() { ResetFlowDisplay(); }
};

struct SHAPE {
  const char *name;
  void (*build)(EngineWorld &w);
  int nFrames;
  const char *line;                      // the report line, said once
  size_t (*count)(EngineWorld &w);      // what the bound holds down
  size_t nFirstFrame, nBound;            // its count after the first frame, and its most
};

size_t Attacks(EngineWorld &w) { return w.scene->m_lstAttack.size(); }
size_t Effects(EngineWorld &w) { return w.scene->m_lstEffect.size(); }
size_t HeroCmds(EngineWorld &w) {
  for (const cEdFlow &f : w.hero().m_EdChara.m_Flows)
    if (f.m_byId == 4) return f.m_Cmd.size();
  return 0;
}

class PlayBounds : public ::testing::TestWithParam<SHAPE> {};

// Each shape asks every step for more than its bound and is played on: the
// count stays at its bound and the report says so once in the stage.
TEST_P(PlayBounds, AShapeThatAsksTooMuchIsHeldAtItsBoundAndSaidOnce) {
  const SHAPE &shape = GetParam();
  ScopedTempCwd cwd{"play-bounds"};
  const ScopedValue<std::string> report{g_ReportPath};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  BoundTables tables;
  EngineWorld w;
  w.Floor(12);
  shape.build(w);
  w.Start(1);
  size_t nMost = 0;
  for (int f = 0; f < shape.nFrames; ++f) {
    w.Frame();
    ASSERT_EQ(w.scene->m_nState, 2) << "frame " << f;
    if (f == 0) {
      EXPECT_EQ(shape.count(w), shape.nFirstFrame);
    }
    nMost = std::max(nMost, shape.count(w));
  }
  EXPECT_EQ(nMost, shape.nBound);
  const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(CountOf(log, "\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, shape.line), 1) << log;
}

// Six flows of 4,000 swords a step ask 24,000 attack objects of the first
// step: 16,384 are made, and the swords of a tenth of a second last seven
// steps, so the stage holds them through the frames played.
void SixFlowsOfSwords(EngineWorld &w) {
  w.Hero(2, 11);
  cEdChara &c = w.Chara(25, 11);
  c.m_nMhp = 1000;
  for (int i = 0; i < 6; ++i) c.m_Flows.push_back(TestAlwaysFlow({LoopOfNext(4000), Sword()}));
}
// 4,000 effects a step that nothing draws, so none ends: 4,000 after the
// first step, and the second stops at 4,096.
void EffectsInALoop(EngineWorld &w) { w.Hero(3, 11).m_Flows.push_back(TestAlwaysFlow({LoopOfNext(4000), RunEffect()})); }
// Each frame the hero takes item 1, whose change puts in the flow of ID 4 a
// loop of 5,000 waits: each expansion stops at 4,096 commands.
void ReplacedByALongLoop(EngineWorld &w) {
  w.Hero(3, 11).m_Flows.push_back(WithId(TestAlwaysFlow({TakeItem(1)}), 3));
  w.stage().m_PaletteItems.At(1).m_Cmds.push_back(
      ChangeFlows(1, 4, {WithId(TestAlwaysFlow({LoopOfNext(5000), TestCmd(FLOWCMD_WAIT, 1)}), 4)}));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PlayBounds,
    ::testing::Values(
        SHAPE{"Swords", SixFlowsOfSwords, 6, "ソード: ステージの攻撃が 16384 を超えるので", Attacks, 16384, 16384},
        SHAPE{"Effects", EffectsInALoop, 30, "エフェクト: 画面のエフェクトが 4096 を超えるので", Effects, 4000, 4096},
        SHAPE{"LoopExpansion", ReplacedByALongLoop, 30, "ループの展開を 4096 コマンドで打ち切りました", HeroCmds,
              4096, 4096}),
    [](const auto &info) { return std::string(info.param.name); });


// ---- the item passes, conditions and animations against the guard ----

// Appear conditions of items, which are tested against the hero: "Cn == 0"
// (a common variable) and "the hero within 0 dots of itself" (a distance,
// by the circle round the centres).
cCond CommonIsZero(int n) {
  cCond c;
  c.m_byKind = 1;
  c.m_sIndex = (int16_t)n;
  c.m_nValue = 0;
  c.m_byCompare = 0;
  return c;
}
cCond CommonOneIsZero() { return CommonIsZero(1); }
cCond CommonTwoIsZero() { return CommonIsZero(2); }
cCond HeroWithinNothing() {
  cCond c;
  c.m_byKind = 7;
  c.m_bySubject = 0;
  c.m_nValue = 0;
  c.m_sOpIndex = 0;
  c.m_byShape = 6;
  c.m_byCompare = 0;
  return c;
}

struct ITEMCONDS {
  const char *name;
  cCond (*pfnCond)();
  int64_t nPrice;  // what one condition of the kind pays
  int nExamined;   // items looked at before the guard
};

class ItemConditions : public ::testing::TestWithParam<ITEMCONDS> {};

// Ten items away from the hero, each with 99 conditions of a kind that hold
// ("C2 == 0", or a distance) and, last, "C1 == 0". They all appear at the
// set-up; then C1 becomes 1, and every item the activation looks at vanishes.
// At speed level 1, with no charas and no flows, the frame's work before the
// items' activation is their walk, 10 x 35 = 350 units; an item pays 40 for
// its list, 99 times its kind's price and 8 for its last condition, and the
// pass asks the guard of 4,250 before each item. The list and 100 conditions
// of a variable (8 each) are 840 an item: items 0 to 4 are looked at (350 + 4
// x 840 = 3,710 < 4,250; 4,550 is not). The list, 99 distances (25 each) and
// the variable are 2,523 an item: items 0 and 1 (350 + 2,523 = 2,873; 5,396 is
// past it). Below the guard every item vanishes.
TEST_P(ItemConditions, TheActivationStopsAtTheGuard) {
  const ITEMCONDS c = GetParam();
  ASSERT_EQ(CondWork(c.pfnCond()), c.nPrice);
  ASSERT_EQ(CondWork(CommonOneIsZero()), 8);
  ASSERT_EQ(kCondListWork, 40);
  ASSERT_EQ(kItemWalkWork, 35);
  for (const int64_t nGuard : {int64_t{4250}, kFrameWork}) {
    ReportFile report;
    const ScopedValue<cVector<int32_t>> vars{g_CommonVars};
    g_CommonVars.Fill(0);
    EngineWorld w;
    w.Floor(12);
    w.Hero(3, 11);
    for (int i = 0; i < 10; ++i) {
      cEdItem &item = w.Item(10 + i, 5);
      item.m_Conds.assign(99, c.pfnCond());
      item.m_Conds.push_back(CommonOneIsZero());
    }
    w.Start(1);
    ASSERT_EQ(g_ItemList.size(), 10u);
    for (const cItemObj &i : g_ItemList) ASSERT_EQ(i.m_bExist, 1);
    g_CommonVars.At(1) = 1;
    const ScopedValue<int64_t> guard{g_nFrameWorkGuard, nGuard};
    w.Frame();
    std::vector<int> exist;
    for (const cItemObj &i : g_ItemList) exist.push_back(i.m_bExist);
    std::vector<int> expected(10, 0);
    if (nGuard != kFrameWork) std::fill(expected.begin() + c.nExamined, expected.end(), 1);
    EXPECT_EQ(exist, expected) << c.name << " guard " << nGuard;
    const std::string log = report.Text();
    EXPECT_EQ(CountOf(log, WorkLine(nGuard)), nGuard == kFrameWork ? 0 : 1) << log;
    EXPECT_EQ(CountOf(log, "アイテムの出現の判定"), nGuard == kFrameWork ? 0 : 1) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ItemConditions,
                         ::testing::Values(ITEMCONDS{"Variable", CommonTwoIsZero, 8, 5},
                                           ITEMCONDS{"Distance", HeroWithinNothing, 25, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// A list of conditions pays 40 before its first condition and each condition
// its kind's price, as far as the mode reads it; a list of another mode reads
// nothing and pays nothing. Ten items away from the hero, with C1 = 1 (so
// "C1 == 0" fails and "C2 == 0" holds): against the same frame with lists of
// no condition, each item's activation pays, all of "C1 == 0" and "C2 == 0",
// 40 + 8 (the first fails); any of them, 40 + 8 + 8; all of a distance that
// holds and "C1 == 0", 40 + 25 + 8; mode 2, nothing.
TEST(FrameBudget, AListOfConditionsPaysAsFarAsItIsRead) {
  ASSERT_EQ(kCondListWork, 40);
  struct LIST {
    int nMode;
    std::vector<cCond (*)()> conds;
    int64_t nPerItem;
  };
  const LIST lists[] = {{0, {}, 0},
                        {0, {CommonOneIsZero, CommonTwoIsZero}, 48},
                        {1, {CommonOneIsZero, CommonTwoIsZero}, 56},
                        {0, {HeroWithinNothing, CommonOneIsZero}, 73},
                        {2, {CommonOneIsZero, CommonTwoIsZero}, 0}};
  int64_t nNone = -1;
  for (const LIST &l : lists) {
    const ScopedValue<cVector<int32_t>> vars{g_CommonVars};
    g_CommonVars.Fill(0);
    g_CommonVars.At(1) = 1;
    EngineWorld w;
    w.Floor(12);
    w.Hero(3, 11);
    for (int i = 0; i < 10; ++i) {
      cEdItem &item = w.Item(10 + i, 5);
      item.m_byCondMode = (uint8_t)l.nMode;
      for (cCond (*pfn)() : l.conds) item.m_Conds.push_back(pfn());
    }
    w.Start(1);
    w.Frame();
    const int64_t n = w.scene->m_Budget.nWork;
    if (nNone < 0) nNone = n;
    EXPECT_EQ(n - nNone, 10 * l.nPerItem) << "mode " << l.nMode << ", " << l.conds.size() << " conditions";
  }
}

// Ten items of one command (the score plus one) taken once, all where the
// hero stands. At speed level 1 the work before the pick-up is the items'
// walk, 10 x 35 = 350 units, and each item taken pays 10 for its command. The
// pass asks the guard of 395 before each item: items 0 to 4 are taken (350 +
// 4 x 10 = 390 < 395; 400 is not). The next frame's walk of the 5 left is
// 175, and all 5 are taken (175 + 4 x 10 = 215).
TEST(FrameBudget, ThePickUpStopsAtTheGuard) {
  ReportFile report;
  ASSERT_EQ(kItemWalkWork, 35);
  ASSERT_EQ(kItemCmdWork, 10);
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11);
  cEdFlowCmd score = ScorePlusOne();
  score.m_byList = 1;
  score.m_byKind = 7;
  for (int i = 0; i < 10; ++i) w.Item(3, 11).m_Cmds = {score};
  w.Start(1);
  ASSERT_EQ(g_ItemList.size(), 10u);
  const ScopedValue<int64_t> guard{g_nFrameWorkGuard, 395};
  w.Frame();
  EXPECT_EQ(Score(), 5);
  EXPECT_EQ(g_ItemList.size(), 5u);
  w.Frame();
  EXPECT_EQ(Score(), 10);
  EXPECT_TRUE(g_ItemList.empty());
  const std::string log = report.Text();
  EXPECT_EQ(CountOf(log, WorkLine(395)), 1) << log;
}

// A flow's animations found from the flow are those a walk of the chara's
// list finds (the check, on here, walks it at every look-up and stops the
// program on a difference). Flows 1 and 2 start animations in turn, 1, 2, 1,
// 2, 1; one of flow 1's (the fourth of the list) has no time left: a pause
// of flow 1 takes that one away and pauses its other two, a resume starts
// them again, and the end of flow 2 takes its two away. A copy of the chara
// finds its own. What the animations hold goes with them.
TEST(FlowAnimes, AFlowsAnimationsAreFoundFromTheFlow) {
  const ScopedValue<int> check{g_bCheckFlowLinks, 1};
  const int64_t nBefore = g_nFlowAnimeBytesHeld;
  {
    cChara c;
    // Each is told apart by its time left: 10 to 13, and -1 for the last.
    const int flows[] = {1, 2, 1, 2, 1};
    for (int i = 0; i < 5; ++i) {
      FLOWANIME a;
      a.nFlowId = flows[i];
      a.nTimeLeft = i == 4 ? -1 : 10 + i;
      c.m_lstAnime.push_front(a);
    }
    // The list runs from the last started: 4 (flow 1, no time left), 3, 2, 1, 0.
    auto state = [](const cCharaBase &ch) {
      std::vector<std::pair<int, int>> v;
      for (const FLOWANIME &a : ch.m_lstAnime) v.push_back({a.nFlowId * 100 + a.nTimeLeft, a.bPaused});
      return v;
    };
    using STATE = std::vector<std::pair<int, int>>;
    EXPECT_GT(g_nFlowAnimeBytesHeld, nBefore);
    c.PauseFlowAnime(1);
    EXPECT_EQ(state(c), (STATE{{213, 0}, {112, 1}, {211, 0}, {110, 1}}));
    c.ResumeFlowAnime(1);
    EXPECT_EQ(state(c), (STATE{{213, 0}, {112, 0}, {211, 0}, {110, 0}}));
    cChara copy(c);
    copy.DeleteFlowAnime(2);
    EXPECT_EQ(state(copy), (STATE{{112, 0}, {110, 0}}));
    EXPECT_EQ(state(c), (STATE{{213, 0}, {112, 0}, {211, 0}, {110, 0}}));
    c.DeleteFlowAnime(1);
    copy.PauseFlowAnime(1);
    EXPECT_EQ(state(c), (STATE{{213, 0}, {211, 0}}));
    EXPECT_EQ(state(copy), (STATE{{112, 1}, {110, 1}}));
  }
  EXPECT_EQ(g_nFlowAnimeBytesHeld, nBefore);
}

// What all the charas' animations hold is bounded over the stage: with room
// for ten animations, three charas that each start one in turn get four,
// three and three; the eleventh and later are not started, and the report
// says so once. When the first chara leaves, its four go with it and four
// more start.
TEST(FlowAnimes, TheAnimationsOfACrowdStopAtTheirBound) {
  ReportFile report;
  const ScopedValue<cVector<cPatternList>> patterns{g_AnimePatterns, cVector<cPatternList>(1)};
  FLOWANIME one;
  one.Pattern.AddList(g_AnimePatterns.At(0));
  const int64_t nBefore = g_nFlowAnimeBytesHeld;
  const ScopedValue<int64_t> bound{g_nFlowAnimeBytesBound, nBefore + 10 * FlowAnimeBytes(one)};
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11);
  for (int i = 0; i < 3; ++i) w.Chara(5 + i, 11);
  w.Start(1);
  cEdFlowCmd anime = TestCmd(FLOWCMD_RUNANIME, 0);
  auto startRound = [&](int nRounds) {
    for (int r = 0; r < nRounds; ++r)
      for (cChara &c : g_CharaList) CmdRunAnime(&c, &anime);
  };
  auto counts = [] {
    std::vector<size_t> v;
    for (cChara &c : g_CharaList) v.push_back(c.m_lstAnime.size());
    return v;
  };
  startRound(5);
  EXPECT_EQ(counts(), (std::vector<size_t>{4, 3, 3}));
  w.scene->EraseChara(g_CharaList.begin());
  startRound(3);
  EXPECT_EQ(counts(), (std::vector<size_t>{5, 5}));
  const std::string log = report.Text();
  EXPECT_EQ(CountOf(log, "全キャラのアニメの大きさが"), 1) << log;
  EXPECT_EQ(CountOf(log, "\r\n"), 1) << log;
}

// A summoned chara whose flow (a loop of 4,096 waits) what all the flows hold refuses: the summon pays for measuring the
// flow (3 units a command of the expanded flow, each holding at least its
// record and runtime), for copying the flow as stored (500 and 50 for each
// of its two commands) and for letting it go as a flow freed is (100 and 40
// for each command, five times over where the flows hold 128 MB or more: 900),
// besides the chara's making and joining (700 and 1,200), and not for
// the 4,096 commands it would have built (50 each and more). The same summon
// with room for the flow builds it and pays for that too.
TEST(FrameBudget, ARefusedSummonsFlowsPayTheirMeasure) {
  const cEdFlow flow = TestAlwaysFlow({Loop(4096, 1), TestCmd(FLOWCMD_WAIT, 1)});
  const int64_t nMeasure = 4096 * 3, nCopy = 500 + 2 * 50, nFreed = 5 * (100 + 2 * 40), nBuilt = 4096 * 50;
  ASSERT_GE(ExpandedFlowBytes(flow), 4096 * (int64_t)(sizeof(cEdFlowCmd) + sizeof(cCmdRun)));
  for (const bool bRoom : {false, true}) {
    const ScopedValue<int64_t> held{g_nFlowBytesHeld};
    if (!bRoom) g_nFlowBytesHeld = kMaxFlowBytes - ExpandedFlowBytes(flow) / 2;
    EngineWorld w;
    w.Floor(12);
    w.Hero(3, 11).m_Flows.push_back(TestAlwaysFlow({SummonFromPalette(1), TestCmd(FLOWCMD_WAIT, 100)}));
    cEdChara &summoned = w.stage().m_PaletteCharas.At(1);
    summoned.m_Flows = {flow};
    summoned.m_sGraphic = 2;
    summoned.m_byControl = 1;
    w.Start(1);
    ASSERT_TRUE(g_CharaList.empty());
    w.Frame();
    ASSERT_EQ(g_CharaList.size(), 1u) << bRoom;
    const int64_t nWork = w.scene->m_Budget.nWork;
    if (bRoom) {
      ASSERT_EQ(g_CharaList.back().m_vecFlowRun.size(), 1u);
      EXPECT_EQ(g_CharaList.back().m_vecFlowRun[0].m_vecCmdRun.size(), 4096u);
      EXPECT_GE(nWork, nMeasure + nBuilt + kCharaMadeWork + kCharaJoinWork);
    } else {
      EXPECT_TRUE(g_CharaList.back().m_vecFlowRun.empty());
      EXPECT_GE(nWork, nMeasure + nCopy + nFreed + kCharaMadeWork + kCharaJoinWork);
      EXPECT_LT(nWork, nBuilt);
    }
  }
}

}  // namespace

namespace {

// A flow freed pays 100 units and 40 a command, grown with what the flows hold
// (four times while they hold 96 MB), and past its first 64 commands each
// pays the 40 alone: with little held, 100 commands pay 4,100; with 96 MB, 10
// commands pay 400 + 10 x 160 = 2,000 and 100 pay 400 + 64 x 160 + 36 x 40 =
// 12,080.
TEST(FrameBudget, AFlowFreedPaysForItsCommands) {
  const ScopedValue<int64_t> held{g_nFlowBytesHeld};
  const struct {
    int64_t nHeld;
    int nCmds;
    int64_t nWork;
  } cases[] = {{0, 100, 4100}, {int64_t(96) << 20, 10, 2000}, {int64_t(96) << 20, 100, 12080}};
  for (const auto &c : cases) {
    g_nFlowBytesHeld = c.nHeld;
    cFlowRun run;
    run.m_vecCmdRun.resize((size_t)c.nCmds);
    EXPECT_EQ(FreedFlowWork(run), c.nWork) << c.nHeld << " " << c.nCmds;
  }
}

// A chara that joins the list past the most it has held since the stage's
// set-up (with the charas that left it still in use) pays for its memory
// taken anew, 2,000 units besides its making and joining (700 and 1,200): in
// a stage set up with one chara, the first summoned chara pays 3,900; one that
// takes the place of a chara that left, 1,900; one more past that, 3,900 again.
TEST(FrameBudget, ACharaPastTheMostTheListHeldPaysForNewMemory) {
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11);
  w.Chara(20, 11);
  cEdChara &summoned = w.stage().m_PaletteCharas.At(1);
  summoned.m_sGraphic = 2;
  summoned.m_byControl = 1;
  summoned.m_byFly = 1;
  w.Start(1);
  ASSERT_EQ(g_CharaList.size(), 1u);
  cEdShot shot;
  auto summon = [&] {
    w.scene->m_Budget = FRAMEBUDGET();
    w.scene->SpawnChara(g_CharaList, 10 * 32, 5 * 32, 1, 0, shot, w.stage().m_PaletteCharas.At(1), w.scene->m_nNextCharaId,
                        nullptr);
    return w.scene->m_Budget.nWork;
  };
  EXPECT_EQ(summon(), 3900);
  w.scene->EraseChara(g_CharaList.begin());
  EXPECT_EQ(summon(), 1900);
  EXPECT_EQ(summon(), 3900);
  EXPECT_EQ(g_CharaList.size(), 3u);
}

}  // namespace
