// Flows on small stages made here, played by the play scene frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "engine/engine_world.h"
#include "data/common_palette.h"
#include "flow/ed_flow.h"
#include "flow/flow_cmds.h"
#include "flow/flow_display.h"
#include "flow/status_op.h"
#include "core/report.h"
#include "engine/play_scene.h"
#include "test_support.h"

namespace {

cEdFlowCmd Cmd(int kind, int time, std::initializer_list<std::pair<int, int>> params, int parallel = 0) {
  cEdFlowCmd c;
  c.m_byKind = (uint8_t)kind;
  c.m_sTime = (int16_t)time;
  c.m_byParallel = (uint8_t)parallel;
  c.m_nParam.assign(g_FlowCmdKinds[kind].nParams, 0);
  for (auto [i, v] : params) c.m_nParam.At(i) = v;
  return c;
}

cEdFlow Flow(int trigger, std::initializer_list<cEdFlowCmd> cmds) {
  cEdFlow f;
  f.m_byTrigger = (uint8_t)trigger;
  for (const cEdFlowCmd &c : cmds) f.m_Cmd.push_back(c);
  return f;
}

struct VarsGuard {
  VarsGuard() { g_CommonVars.assign(1001, 0); }
  ~VarsGuard() { g_CommonVars.assign(1001, 0); }
};

TEST(FlowPlay, AStraightMoveCoversItsDistanceInThirtyFrames) {
  VarsGuard vars;
  EngineWorld w;
  w.Floor(10);
  w.Hero(2, 9);
  cEdChara &c = w.Chara(10, 9);
  c.m_byFly = 1;  // no gravity, no ground friction: the path alone
  c.m_byFacing = 1;
  cEdFlowCmd move = Cmd(FLOWCMD_STRAIGHTMOVE, 5, {});  // 0.5 s
  MakeEdMove(move.m_Move);
  move.m_Move->m_byDir = 3;    // 右
  move.m_Move->m_sSpeed = 20;  // 2 dots a frame
  c.m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, {move}));
  w.Start(10);
  const double x0 = w.chara().m_dX;
  for (int i = 0; i < 30; ++i) w.Frame();
  EXPECT_NEAR(w.chara().m_dX - x0, 60, 1e-6);
}

TEST(FlowPlay, AKeySequenceShowsAHeldMessageWithTheInputLockout) {
  VarsGuard vars;
  EngineWorld w;
  static int s_nLockout, s_nHolds;
  s_nLockout = -1;
  s_nHolds = 0;
  struct DisplayGuard {
    ~DisplayGuard() { ResetFlowDisplay(); }
  } guard;
  g_FlowDisplay.pfnHold = [](int) {
    ++s_nHolds;
    s_nLockout = g_PlayScene->m_Wait.m_nLockout;
  };
  w.Floor(10);
  cEdChara &h = w.Hero(2, 9);
  cEdFlow f = Flow(FLOWTRIGGER_ALWAYS, {Cmd(FLOWCMD_MESSAGE, 0, {{8, 1}})});
  f.m_Cmd.At(0).m_strText = "Hello";
  cKeyCond right, button;
  right.SetDefault();
  right.m_byKeyState.At(2) = 1;
  right.m_bHoldAny = 1;
  button.SetDefault();
  button.m_byKeyState.At(11) = 1;
  button.m_bHoldAny = 1;
  f.m_KeyCond.push_back(right);
  f.m_KeyCond.push_back(button);
  h.m_Flows.push_back(f);
  w.Start(1);
  w.Frame();
  w.Keys(2, 0);
  w.Frame();
  w.Frame();
  EXPECT_EQ(s_nHolds, 0);
  w.Keys(0, 1);
  w.Frame();
  w.Frame();
  EXPECT_EQ(s_nHolds, 1);
  EXPECT_EQ(s_nLockout, 10);
}

TEST(FlowPlay, ABeforeStageFlowArrangesItsClearAndRequestsTheCoursePart) {
  VarsGuard vars;
  EngineWorld w;
  w.Floor(10);
  w.Hero(2, 9);
  g_CommonVars.At(7) = 3;
  cEdChara &c = w.Chara(10, 9);
  // アレンジ: the next ステージクリア's stage number (row 0) set from C7.
  cEdFlowCmd arrange = Cmd(FLOWCMD_ARRANGE, 0, {{0, FLOWCMD_STAGECLEAR}, {1, 0}, {2, 0}, {3, 0}, {4, 7}}, 1);
  cEdFlowCmd clear = Cmd(FLOWCMD_STAGECLEAR, 0, {{0, 1}, {1, 1}}, 1);
  c.m_Flows.push_back(Flow(FLOWTRIGGER_BEFORE_STAGE, {arrange, clear}));
  w.Start(10);
  EXPECT_EQ(w.scene->m_nEndRequest, 1);
  EXPECT_EQ(w.scene->m_nNextPart, 3);
}

TEST(FlowPlay, AShotFiresEveryTenthOfItsUseTime) {
  VarsGuard vars;
  EngineWorld w;
  w.Floor(10);
  w.Hero(2, 9);
  cEdChara &c = w.Chara(20, 9);
  c.m_byFly = 1;
  cEdFlowCmd shot = Cmd(FLOWCMD_SHOT, 5, {});
  MakeEdShot(shot.m_Shot);
  shot.m_Shot->m_byCount = 1;
  shot.m_Shot->m_sGraphic = 1;
  shot.m_Shot->m_byDir = 6;  // 上: away from everything
  shot.m_Shot->m_sSpeed = 1;
  c.m_Flows.push_back(Flow(FLOWTRIGGER_NONE, {shot}));
  w.Start(1);
  w.scene->m_pCurChara = &w.chara();
  w.chara().m_vecFlowRun.At(0).Start(&w.chara());
  const int before = w.scene->m_nNextAttackId;
  for (int i = 0; i < 40; ++i) w.Frame();
  EXPECT_EQ(w.scene->m_nNextAttackId - before, 5);  // steps 0, 6, 12, 18 and 24
}

TEST(FlowPlay, AGroundTurnMoveTurnsAtTheLedge) {
  VarsGuard vars;
  EngineWorld w;
  w.Floor(10, 0, 12);  // the floor ends at column 12
  w.Hero(1, 9);
  cEdChara &c = w.Chara(8, 9);
  c.m_byFacing = 1;
  c.m_byFixedFacing = 0;
  cEdFlowCmd walk = Cmd(FLOWCMD_GROUNDTURNMOVE, 999, {});
  MakeEdMove(walk.m_Move);
  walk.m_Move->m_sSpeed = 20;
  c.m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, {walk}));
  w.Start(1);
  const double startX = w.chara().m_dRight;
  double maxX = 0;
  for (int i = 0; i < 200; ++i) {
    w.Frame();
    maxX = std::max(maxX, w.chara().m_dRight);
  }
  EXPECT_GT(maxX - startX, 64);            // it walked right to the end of the floor
  EXPECT_LT(w.chara().m_dRight, maxX - 64);  // and back again
  EXPECT_EQ(w.chara().m_bDead, 0);
  EXPECT_LT(maxX, (12 + 10 + 1) * 32 + 4);  // never far past the floor's last cell
  EXPECT_LT(w.chara().m_dY, (10 + 10) * 32);  // still on the floor
}

TEST(FlowPlay, AWarpIntoAWallComesBack) {
  VarsGuard vars;
  EngineWorld w;
  w.Floor(10);
  w.Block(11, 9);
  w.Hero(1, 9);
  cEdChara &c = w.Chara(10, 9);
  c.m_byFacing = 1;
  auto warp = [](int dir) {
    cEdFlowCmd cmd = Cmd(FLOWCMD_WARP, 0, {});
    MakeEdMove(cmd.m_Move);
    cmd.m_Move->m_byDir = (uint8_t)dir;
    cmd.m_Move->m_sDistance = 2;  // one block
    return cmd;
  };
  c.m_Flows.push_back(Flow(FLOWTRIGGER_NONE, {warp(0)}));
  c.m_Flows.push_back(Flow(FLOWTRIGGER_NONE, {warp(1)}));
  w.Start(1);
  w.Frame();
  cChara &ch = w.chara();
  ch.m_bRight = 1;
  const double x0 = ch.m_dX;
  w.scene->m_pCurChara = &ch;
  ch.m_vecFlowRun.At(0).Start(&ch);
  w.Frame();
  EXPECT_EQ(ch.m_dX, x0);  // into the wall: back where it was
  ch.m_vecFlowRun.At(1).Start(&ch);
  w.Frame();
  EXPECT_EQ(ch.m_dX, x0 - 32);
}

TEST(FlowPlay, ItemsFetchingThemselvesStopAtTheNestingCap) {
  VarsGuard vars;
  EngineWorld w;
  w.Floor(10);
  w.Hero(1, 9);
  w.Start(1);
  cVector<cEdItem> saved = g_CommonPalette.m_Items;
  cEdItem item;
  cEdFlowCmd count;
  count.m_byList = 1;
  count.m_byKind = FLOWCMD_STATUSOP - kItemCmdKindOffset;
  count.m_nParam.assign(18, 0);
  count.m_nParam[0] = 1;  // common variable 1 += 1
  count.m_nParam[2] = 1;
  count.m_nParam[5] = 1;
  count.m_nParam[7] = 1;
  cEdFlowCmd again;
  again.m_byList = 1;
  again.m_byKind = FLOWCMD_GETITEM - kItemCmdKindOffset;
  again.m_nParam.assign(2, 0);  // common palette, item 0: itself
  // Fetching itself once, the item runs at 16 levels. Fetching itself three
  // times it would run 3^0 + ... + 3^15 lists; each item command pays its units
  // of the frame's work before it runs (the count 10, each fetch 30), and under a
  // guard of 655,360 units the fetch runs the lists down one path to the 16th
  // level (40 a level) and on through the tree depth first as far as the units
  // go (a whole list of the 16th level costs 100, one of a level above 100 and
  // three times its children's): 6,559 lists begun, as a walk of the tree worked
  // out apart from the program gives. A second fetch in the same frame runs
  // none; a new frame runs as many again.
  const ScopedValue<int64_t> guard{g_nFrameWorkGuard, kItemCmdWork * 65536};
  for (int k : {1, 3}) {
    item.m_Cmds.clear();
    item.m_Cmds.push_back(count);
    for (int i = 0; i < k; ++i) item.m_Cmds.push_back(again);
    g_CommonPalette.m_Items.assign(1, item);
    w.scene->m_Budget = FRAMEBUDGET();
    g_CommonVars.At(1) = 0;
    CmdGetItem(&w.hero(), &again);
    EXPECT_EQ(g_CommonVars.At(1), k == 1 ? 16 : 6559) << k;
    EXPECT_EQ(w.scene->m_nEndRequest, 0);
    g_CommonVars.At(1) = 0;
    CmdGetItem(&w.hero(), &again);
    EXPECT_EQ(g_CommonVars.At(1), k == 1 ? 16 : 0) << k;
    w.Frame();
    w.scene->m_Budget = FRAMEBUDGET();
    g_CommonVars.At(1) = 0;
    CmdGetItem(&w.hero(), &again);
    EXPECT_EQ(g_CommonVars.At(1), k == 1 ? 16 : 6559) << k;
  }
  g_CommonPalette.m_Items = saved;
}

}  // namespace

namespace {

// A report log of the test's own, read back as UTF-8-free bytes (Shift-JIS).
struct ReportToFile {
  ScopedTempCwd cwd{"flow_play_report"};
  ReportToFile() { ReportInit((cwd.Dir() / "Report_Game.txt").c_str()); }
  ~ReportToFile() { g_ReportPath.clear(); }
  std::string Text() { return ReadText(cwd.Dir() / "Report_Game.txt"); }
};

// The count in the line that says how many more of kind were left out, -1 without one.
long long LeftOut(const std::string &log, const std::string &kind) {
  size_t at = log.find(kind + " : ");
  if (at == std::string::npos) return -1;
  return std::atoll(log.c_str() + at + kind.size() + std::strlen(" : この後さらに "));
}

}  // namespace

TEST(FlowPlay, LongCodeTextsSpreadOverFramesWithinTheFramesWork) {
  // 4,000 side-by-side texts of 700 groups each, then a long wait: together far
  // more than a frame's work under a guard of a sixteenth of the player's. Each
  // frame stops where its work is spent and the next goes on from there, so
  // that every text runs once, none twice.
  VarsGuard vars;
  const int64_t G = kFrameWork / 16;
  const ScopedValue<int64_t> guard{g_nFrameWorkGuard, G};
  EngineWorld w;
  w.Floor(10);
  w.Hero(1, 9);
  cEdChara &c = w.Chara(6, 9);
  std::string text = "C1 = C1 + 1";
  for (int i = 0; i < 700; ++i) text += " + (0)";
  cEdFlowCmd code = Cmd(FLOWCMD_RUNCODE, 0, {}, 1);
  code.m_strText = text;
  c.m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, {Cmd(FLOWCMD_LOOP, 0, {{0, 4000}, {1, 1}}), code,
                                                Cmd(FLOWCMD_WAIT, 32767, {})}));
  w.Start(1);
  int nFrames = 0;
  for (; nFrames < 1000 && g_CommonVars.At(1) < 4000; ++nFrames) {
    const int nBefore = g_CommonVars.At(1);
    w.Frame();
    EXPECT_GT(g_CommonVars.At(1), nBefore) << "frame " << nFrames;
    // The last text of a frame may pass the bound by what one text costs: 700
    // groups of six letters cost well under a tenth of the frame's work.
    EXPECT_LE(w.scene->m_Budget.nWork, G + G / 10);
  }
  EXPECT_GT(nFrames, 4);
  for (int i = 0; i < 10; ++i) w.Frame();
  EXPECT_EQ(g_CommonVars.At(1), 4000);
}

TEST(FlowPlay, RepeatedFailuresWriteAFewLinesAndShowOneBoxAStage) {
  // Each step: 100 divisions by zero, bad indices and texts too deep, and a
  // count of them (well within a frame's work). A stage writes each line three times and shows the box once,
  // and its end says how many more there were.
  VarsGuard vars;
  ReportToFile report;
  ScopedMessageBoxScript boxes;
  {
    EngineWorld w;
    w.Floor(10);
    w.Hero(1, 9);
    cEdChara &c = w.Chara(6, 9);
    auto code = [](const std::string &text) {
      cEdFlowCmd k = Cmd(FLOWCMD_RUNCODE, 0, {}, 1);
      k.m_strText = text;
      return k;
    };
    c.m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, {Cmd(FLOWCMD_LOOP, 0, {{0, 100}, {1, 4}}), code("S1 = 1 / 0"),
                                                  code("C-1 = 1"),
                                                  code("C3 = " + std::string(70, '(') + "1" + std::string(70, ')')),
                                                  code("C2 = C2 + 1")}));
    w.Start(1);
    for (int i = 0; i < 3; ++i) w.Frame();
    EXPECT_GE(g_CommonVars.At(2), 300);
    ASSERT_EQ(GetMessageBoxCount(), 1u);
    EXPECT_EQ(GetMessageBoxLog()[0].text, "0除算が行われました！(S1 = 1 / 0)");
  }
  const std::string log = report.Text();
  const long long n = g_CommonVars.At(2);
  EXPECT_EQ(CountOf(log, "err V[-1] ( 1001 , 4 )\r\n"), 3);
  EXPECT_EQ(CountOf(log, "コードの実行: 括弧が 64 段より深いので評価しません\r\n"), 3);
  EXPECT_EQ(LeftOut(log, "err V"), n - 3);
  EXPECT_EQ(LeftOut(log, "コードの実行: 括弧が深すぎる"), n - 3);
  EXPECT_EQ(LeftOut(log, "コードの実行: エラー表示「0除算が行われました！」"), n - 1);
}
