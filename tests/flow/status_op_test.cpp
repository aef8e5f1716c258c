/*
 * Runs status commands and status conditions against a small world built in memory and compares
 * the fields they leave with fixed numbers. Commands are lists of 18 parameters filled by
 * position; CmdStatusOp applies one on behalf of the acting chara, and the effect shows in a
 * chara, the scene, a variable or the play save. CheckStatusCond answers yes or no for a condition
 * record. The common variables and the save are globals that outlive the world object.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/play_shell.h"
#include "flow/cond.h"
#include "flow/ed_flow.h"
#include "flow/flow_world.h"
#include "flow/status_op.h"

namespace {

// A ステータスの操作 command with parameters 0.. as given, the rest 0.
cEdFlowCmd StatusOp(std::initializer_list<int> params) {
  // The copy below has no length check, so params may hold at most 18 values. Positions left out
  // stay 0: constant operand, mode 0, no invincibility check.
  cEdFlowCmd cmd;
  cmd.m_byKind = FLOWCMD_STATUSOP;
  cmd.m_nParam.assign(18, 0);
  int i = 0;
  for (int v : params) cmd.m_nParam[i++] = v;
  return cmd;
}

// Target class 0 (status) of subject s, index n, operator op, constant x.
cEdFlowCmd OnStatus(int s, int n, int op, int x) { return StatusOp({0, 0, 0, s, n, op, 0, x}); }
// Target class 1 (variable) kind k number v.
cEdFlowCmd OnVar(int k, int v, int op, int x) { return StatusOp({1, k, v, 0, 0, op, 0, x}); }

// Copies the save when built and writes it back when destroyed, also when an assertion leaves the
// test early. It has to be declared before the save is first changed.
struct SaveGuard {
  PLAYSAVE saved = *g_PlayShell.pfnSave();
  ~SaveGuard() { *g_PlayShell.pfnSave() = saved; }
};

TEST(StatusOp, CharaStatusesAtTheirWidths) {
  struct Case {
    int index, op, x;
    int start, expect;
  };
  // 999999 * 999999 does not fit 32 bits: wrapped it would be -729379967 and clamp to the wrong
  // end. Percent rounds halves away from zero, so 10.5 gives 11 and -3.5 gives -4. Division
  // truncates (-7 / 2 is -3, remainder -1), and a zero divisor leaves the value alone.
  const Case cases[] = {
      {5, STATUSOP_ADD, 100, 99, 0},           // chara ID: 8-bit wrap to -57, then the clamp
      {11, STATUSOP_ADD, 100, 999990, 999999},  // defence
      {11, STATUSOP_MUL, 999999, 999999, 999999},
      {9, STATUSOP_MUL, 999999, -999999, -999999},
      {9, STATUSOP_DIV, 0, 77, 77},
      {9, STATUSOP_DIV, 2, -7, -3},
      {9, STATUSOP_MOD, 2, -7, -1},
      {9, STATUSOP_MOD, 0, -7, -7},
      {9, STATUSOP_PERCENT, 150, 7, 11},
      {9, STATUSOP_PERCENT, 50, -7, -4},
      {7, STATUSOP_SET, 500, 0, 119},           // mark, 16 bits
      {13, STATUSOP_SUB, 300, 10, 0},           // stopping ease
      {10, STATUSOP_SET, 300, 0, 20},           // impact: 300 is 44 at 8 bits, clamped to 20
      {6, STATUSOP_SET, -3, 3, 0},              // Z
      {14, STATUSOP_ADD, 5, -999999, -999994},  // score when defeated
  };
  for (const Case &c : cases) {
    FlowWorld w;
    cEdChara &d = w.self.m_EdChara;
    switch (c.index) {
    case 5: d.m_byCid = (uint8_t)c.start; break;
    case 6: d.m_byZ = (uint8_t)c.start; break;
    case 7: d.m_sMark = (int16_t)c.start; break;
    case 9: d.m_nPower = c.start; break;
    case 10: d.m_cImp = (int8_t)c.start; break;
    case 11: d.m_nDef = c.start; break;
    case 13: d.m_sStop = (int16_t)c.start; break;
    case 14: d.m_nGetsc = c.start; break;
    }
    cEdFlowCmd cmd = OnStatus(0, c.index, c.op, c.x);
    CmdStatusOp(&w.self, &cmd);
    int got = 0;
    switch (c.index) {
    case 5: got = (int8_t)d.m_byCid; break;
    case 6: got = (int8_t)d.m_byZ; break;
    case 7: got = d.m_sMark; break;
    case 9: got = d.m_nPower; break;
    case 10: got = d.m_cImp; break;
    case 11: got = d.m_nDef; break;
    case 13: got = d.m_sStop; break;
    case 14: got = d.m_nGetsc; break;
    }
    EXPECT_EQ(got, c.expect) << "index " << c.index << " op " << c.op << " " << c.x;
  }
}

TEST(StatusOp, VariablesAndOperands) {
  FlowWorld w;
  g_CommonVars.At(4) = 999999;
  cEdFlowCmd mul = OnVar(0, 4, STATUSOP_MUL, 999999);
  CmdStatusOp(&w.self, &mul);
  EXPECT_EQ(g_CommonVars.At(4), 999999);
  g_CommonVars.At(4) = -999999;
  CmdStatusOp(&w.self, &mul);
  EXPECT_EQ(g_CommonVars.At(4), -999999);

  // Stage variable 7 = common variable 2 (operand source 3, kind 0).
  g_CommonVars.At(2) = 1234;
  cEdFlowCmd fromVar = StatusOp({1, 1, 7, 0, 0, STATUSOP_SET, 3, 0, 0, 0, 0, 2});
  CmdStatusOp(&w.self, &fromVar);
  EXPECT_EQ(w.scene.m_vecStageVar.At(7), 1234);

  // Chara variable 3 of self = HP of target 2 (operand source 2).
  w.self.m_vecTarget.At(1) = &w.other;
  w.other.m_nHp = 42;
  // Class 0 with index 0 addresses the subject's own variable, numbered by parameter 2. Parameters
  // 12 and 13 are the operand's subject and index; subject 2 is target slot 1, since subject 0 is
  // the chara itself.
  cEdFlowCmd fromStatus = StatusOp({0, 0, 3, 0, 0, STATUSOP_SET, 2, 0, 0, 0, 0, 0, 2, 1});
  CmdStatusOp(&w.self, &fromStatus);
  EXPECT_EQ(w.self.m_vecVar.At(3), 42);

  // Random operand within its bounds.
  cEdFlowCmd rnd = StatusOp({1, 0, 9, 0, 0, STATUSOP_SET, 1, 0, 6, 3});
  // Parameters 8 and 9 are the bounds, the larger one first.
  for (int i = 0; i < 50; ++i) {
    CmdStatusOp(&w.self, &rnd);
    EXPECT_GE(g_CommonVars.At(9), 3);
    EXPECT_LE(g_CommonVars.At(9), 6);
  }
}

TEST(StatusOp, EmptySlotsInvincibilityAndSight) {
  FlowWorld w;
  cEdFlowCmd onSlot3 = OnStatus(3, 1, STATUSOP_SET, 0);
  const int hp = w.self.m_nHp;
  CmdStatusOp(&w.self, &onSlot3);
  EXPECT_EQ(w.self.m_nHp, hp);
  cEdFlowCmd operandSlot3 = StatusOp({1, 0, 1, 0, 0, STATUSOP_SET, 2, 0, 0, 0, 0, 0, 3, 1});
  // Not 0, so an empty operand slot that was read as 0 would show.
  g_CommonVars.At(1) = 5;
  CmdStatusOp(&w.self, &operandSlot3);
  EXPECT_EQ(g_CommonVars.At(1), 5);

  w.self.m_EdChara.m_byInvincible = 1;
  cEdFlowCmd guarded = OnStatus(0, 11, STATUSOP_SET, 50);
  // Parameter 17 makes the command pass over an invincible chara; without it the defence would
  // become 50.
  guarded.m_nParam[17] = 1;
  CmdStatusOp(&w.self, &guarded);
  EXPECT_EQ(w.self.m_EdChara.m_nDef, 0);

  cEdFlowCmd sight = OnStatus(0, 8, STATUSOP_SET, 5);
  CmdStatusOp(&w.self, &sight);  // a computer chara has no sight
  EXPECT_EQ(w.self.m_EdChara.m_bySight, 0);
  // Only the control value changes here. The chara is still invincible, but this command has
  // parameter 17 at 0 and so goes through.
  w.self.m_nCtrl = 0;
  CmdStatusOp(&w.self, &sight);
  EXPECT_EQ(w.self.m_EdChara.m_bySight, 5);
  EXPECT_EQ(w.self.m_nSightDot, 80);
}

TEST(StatusOp, HpAndMaxHpWithTheDeathPass) {
  FlowWorld w;
  w.self.m_vecTarget.At(0) = &w.other;
  cEdFlowCmd killTarget = OnStatus(1, 1, STATUSOP_SET, 0);
  CmdStatusOp(&w.self, &killTarget);
  EXPECT_EQ(w.other.m_nHp, 0);
  EXPECT_EQ(w.scene.m_bKillPending, 1);
  // Cleared by hand so that the next check sees only the second command: killing a target raises
  // the flag, killing oneself does not.
  w.scene.m_bKillPending = 0;
  cEdFlowCmd killSelf = OnStatus(0, 1, STATUSOP_SET, 0);
  CmdStatusOp(&w.self, &killSelf);
  EXPECT_EQ(w.self.m_nHp, 0);
  EXPECT_EQ(w.scene.m_bKillPending, 0);

  w.self.m_nHp = 90;
  cEdFlowCmd raise = OnStatus(0, 1, STATUSOP_ADD, 50);
  CmdStatusOp(&w.self, &raise);
  EXPECT_EQ(w.self.m_nHp, 100);
  cEdFlowCmd lowerMax = OnStatus(0, 3, STATUSOP_SET, 60);
  CmdStatusOp(&w.self, &lowerMax);
  EXPECT_EQ(w.self.m_EdChara.m_nMhp, 60);
  EXPECT_EQ(w.self.m_nHp, 60);
  // Mode 1: the operand is a percentage of the maximum.
  cEdFlowCmd half = OnStatus(0, 1, STATUSOP_SET, 50);
  // Taken of the maximum as lowered above: half of 60 is 30, where the earlier 100 would give 50.
  half.m_nParam[15] = 1;
  CmdStatusOp(&w.self, &half);
  EXPECT_EQ(w.self.m_nHp, 30);
}

TEST(StatusOp, SystemStatusesLivesAndTime) {
  FlowWorld w;
  SaveGuard guard;
  PLAYSAVE &save = *g_PlayShell.pfnSave();
  save.nLives = 999999;
  cEdFlowCmd lives = OnStatus(5, 4, STATUSOP_SET, 3);
  // At 999999 lives the set is ignored, and the same count read as an operand gives 0. From 3
  // lives the add works, 203 stopping at 99.
  CmdStatusOp(&w.self, &lives);
  EXPECT_EQ(save.nLives, 999999);
  cEdFlowCmd livesToVar = StatusOp({1, 0, 1, 0, 0, STATUSOP_SET, 2, 0, 0, 0, 0, 0, 5, 4});
  g_CommonVars.At(1) = 8;
  CmdStatusOp(&w.self, &livesToVar);
  EXPECT_EQ(g_CommonVars.At(1), 0);
  save.nLives = 3;
  cEdFlowCmd addLives = OnStatus(5, 4, STATUSOP_ADD, 200);
  CmdStatusOp(&w.self, &addLives);
  EXPECT_EQ(save.nLives, 99);

  w.scene.m_bNoTimeLimit = 1;
  w.scene.m_nTime = 999;
  cEdFlowCmd timeToVar = StatusOp({1, 0, 1, 0, 0, STATUSOP_SET, 2, 0, 0, 0, 0, 0, 5, 0});
  CmdStatusOp(&w.self, &timeToVar);
  EXPECT_EQ(g_CommonVars.At(1), 0);
  cCond c;
  c.m_byKind = 4;
  c.m_bySubject = 5;
  c.m_byStatus = 0;
  c.m_nValue = 999;
  // The condition sees the stored 999, although the command above read the time as 0 while there
  // is no limit.
  EXPECT_TRUE(CheckStatusCond(c, &w.self));
  cEdFlowCmd score = OnStatus(5, 3, STATUSOP_ADD, 2000000);
  CmdStatusOp(&w.self, &score);
  EXPECT_EQ(save.nStageScore, 999999);
}

TEST(StatusOp, ConditionsTable) {
  struct Case {
    int status, percent, code, value;
    bool expect;
  };
  // Self: HP 40 of 100, chara ID 7.
  const Case cases[] = {
      {1, 0, CMPOP_EQ, 40, true},
      {1, 1, CMPOP_LE, 50, true},   // HP <= 50 % of max HP
      {1, 1, CMPOP_LE, 30, false},
      {5, 0, CMPOP_EQ, 7, true},
      {5, 1, CMPOP_EQ, 0, false},   // with the percent flag chara ID compares with 0
      {5, 0, CMPOP_EQ, 263, true},  // the operand taken at 8 bits
      {3, 0, CMPOP_GE, 100, true},
      {15, 0, CMPOP_EQ, 12345, true},  // an index past the table is true
      {8, 0, CMPOP_EQ, 0, false},      // sight of a computer chara
  };
  // 263 is 256 + 7, so at 8 bits it equals ID 7. The sight row is false although a fresh chara's
  // sight is 0 and would match.
  for (const Case &k : cases) {
    FlowWorld w;
    w.self.m_nHp = 40;
    w.self.m_EdChara.m_byCid = 7;
    cCond c;
    c.m_byKind = 4;
    c.m_byStatus = (uint8_t)k.status;
    c.m_bPercent = (uint8_t)k.percent;
    c.m_byCompare = (uint8_t)k.code;
    c.m_nValue = k.value;
    EXPECT_EQ(CheckStatusCond(c, &w.self), k.expect) << "status " << k.status << " value " << k.value;
  }
  FlowWorld w;
  cCond onEmpty;
  onEmpty.m_bySubject = 3;
  onEmpty.m_byStatus = 15;
  // Status 15 on a present chara is true, so this false shows that the empty subject decides
  // first.
  EXPECT_FALSE(CheckStatusCond(onEmpty, &w.self));
  cCond rnd;
  rnd.m_bySource = 1;
  rnd.m_nRandMin = rnd.m_nRandMax = 77;
  rnd.m_byLeftKind = 1;
  rnd.m_sIndex = 3;
  g_CommonVars.At(3) = 77;
  EXPECT_TRUE(CheckStatusCond(rnd, &w.self));
  EXPECT_EQ(rnd.m_nValue, 77);  // the operand read is kept in the condition
}

}  // namespace
