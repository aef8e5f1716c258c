#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/chara.h"
#include "flow/ed_flow.h"
#include "flow/flow_world.h"
#include "test_support.h"

namespace {

// One movement command on a computer chara, stepped sub-step by sub-step; the
// velocities each step hands the chara are summed as the play rules would move it.
struct MoveRun {
  FlowWorld w;
  cChara chara;
  double dx = 0, dy = 0;
  int steps = 0;

  MoveRun(int kind, int time, int factor, const std::function<void(cEdMove &)> &setUp, bool bFly = false) {
    g_StageData.m_nFrameFactor = factor;
    chara.cCharaBase::InitFromDef(&w.def, 0, 0, 0);
    chara.m_nCtrl = 1;
    chara.m_bFly = bFly;
    chara.m_bRight = 1;
    chara.m_EdChara.m_byFixedFacing = 0;
    cEdFlowCmd cmd;
    cmd.m_byKind = (uint8_t)kind;
    cmd.m_sTime = (int16_t)time;
    cmd.m_nParam.assign(g_FlowCmdKinds[kind].nParams, 0);
    MakeEdMove(cmd.m_Move);
    setUp(*cmd.m_Move);
    cEdFlow f;
    f.m_byTrigger = FLOWTRIGGER_NONE;
    f.m_Cmd.push_back(cmd);
    chara.m_EdChara.m_Flows.push_back(f);
    chara.BuildFlows(chara.m_EdChara.m_Flows, 0, -1);
    w.scene.m_pCurChara = &chara;
    chara.m_vecFlowRun.At(0).Start(&chara);
  }
  // Steps until the command ends (at most n).
  void Run(int n) {
    for (int i = 0; i < n && chara.m_vecFlowRun.At(0).m_bRunning; ++i) {
      chara.m_dVX = chara.m_dVY = 0;
      chara.RunFlows(0);
      dx += chara.m_dVX;
      dy += chara.m_dVY;
      ++steps;
    }
  }
};

TEST(FlowMove, StraightMovesCoverTheirDistance) {
  struct Case {
    const char *name;
    int factor, time, speed, dir, angle;
    bool fly;
    double dx, dy;
    int steps;
  };
  const double d = 30 / std::sqrt(2.0);
  const Case cases[] = {
      {"right, k 1, 30 frames", 1, 5, 10, 3, 0, false, 30, 0, 30},
      {"right, k 10, 30 frames", 10, 5, 10, 3, 0, false, 30, 0, 300},
      {"front while facing right", 1, 5, 10, 0, 0, false, 30, 0, 30},
      {"left", 1, 5, 20, 2, 0, false, -60, 0, 30},
      {"up-right flying", 1, 5, 10, 10, 0, true, d, -d, 30},
      {"up-right walking keeps to the ground", 1, 5, 10, 10, 0, false, d, 0, 30},
      {"left turned 90 degrees flies up", 1, 5, 10, 2, 90, true, 0, -30, 30},
  };
  for (const Case &c : cases) {
    MoveRun m(FLOWCMD_STRAIGHTMOVE, c.time, c.factor,
              [&](cEdMove &mv) {
                mv.m_sSpeed = (int16_t)c.speed;
                mv.m_byDir = (uint8_t)c.dir;
                mv.m_sAngle = (int16_t)c.angle;
                mv.m_bAngleMirror = 0;
              },
              c.fly);
    m.Run(1000);
    EXPECT_NEAR(m.dx, c.dx, 1e-6) << c.name;
    EXPECT_NEAR(m.dy, c.dy, 1e-6) << c.name;
    EXPECT_EQ(m.steps, c.steps) << c.name;
  }
}

TEST(FlowMove, TargetMovesEndOnArrival) {
  MoveRun m(FLOWCMD_STRAIGHTMOVE, 50, 1, [](cEdMove &mv) {
    mv.m_byPosMode = 1;
    mv.m_byCoordBase = 1;  // relative to where the chara is
    mv.m_sTargetXBl = 2;   // 64 dots to the right
    mv.m_bMirrorX = 0;
    mv.m_sSpeed = 20;
  });
  m.Run(1000);
  EXPECT_EQ(m.steps, 32);  // 64 dots at 2 a step, not the 300 steps of its use time
  EXPECT_NEAR(m.dx, 64, 1e-6);
}

TEST(FlowMove, AbsoluteTargetsCountFromTheStagesFirstBlock) {
  // Block 3 of the stage is grid block 13: its centre lies at 13 x 32 + 16 = 432.
  MoveRun m(FLOWCMD_STRAIGHTMOVE, 50, 1, [](cEdMove &mv) {
    mv.m_byPosMode = 1;
    mv.m_byCoordBase = 2;
    mv.m_sTargetXBl = 3;
    mv.m_bMirrorX = 0;
    mv.m_bUseTargetY = 0;
    mv.m_sSpeed = 20;
  });
  m.chara.m_dX = 100, m.chara.m_dRight = 131;  // centre 115.5: 316.5 dots to go
  m.Run(1000);
  EXPECT_EQ(m.steps, 158);  // whole steps of 2 dots that fit
  EXPECT_NEAR(m.dx, 316, 1e-9);
  EXPECT_EQ(m.dy, 0);
}

TEST(FlowMove, GroundTurnKeepsItsPaceOnAMovingBlockChara) {
  // A walk of 1 dot a sub-step on a block chara that moved d since it was last
  // seen: d more with its motion, 2d more against it.
  struct Case {
    const char *name;
    int right;
    double moved, vx;
  } cases[] = {
      {"with the ride", 1, 2, 1 + 2},
      {"against the ride", 0, 2, -1 + 4},
      {"against a ride moving left", 1, -3, 1 - 6},
      {"the ride stood still", 0, 0, -1},
  };
  for (const Case &c : cases) {
    ScopedValue<cList<cChara>> charas(g_CharaList);
    MoveRun m(FLOWCMD_GROUNDTURNMOVE, 5, 1, [](cEdMove &mv) { mv.m_sSpeed = 10; });
    cChara ride;
    ride.m_nId = 77;
    ride.m_dX = 500;
    g_CharaList.push_back(ride);
    m.chara.m_bRight = c.right;
    m.chara.m_bRiding = 1;
    m.chara.m_nRideId = 77;
    m.chara.m_rcSaved1.x = 500 - c.moved;
    m.Run(1);
    EXPECT_NEAR(m.dx, c.vx, 1e-9) << c.name;
  }
}

TEST(FlowMove, TimingModesAndTheZeroCases) {
  // Speed and distance: 4 half blocks at 1 dot a step take 64 steps.
  MoveRun bySpeed(FLOWCMD_STRAIGHTMOVE, 0, 1, [](cEdMove &mv) {
    mv.m_byDir = 3;
    mv.m_byTiming = 2;
    mv.m_sDistance = 4;
    mv.m_sSpeed = 10;
  });
  bySpeed.Run(1000);
  EXPECT_EQ(bySpeed.steps, 64);
  EXPECT_NEAR(bySpeed.dx, 64, 1e-6);
  // Speed 0: no speed covers no distance; the chara keeps still for its one step.
  MoveRun still(FLOWCMD_STRAIGHTMOVE, 0, 1, [](cEdMove &mv) {
    mv.m_byDir = 3;
    mv.m_byTiming = 2;
    mv.m_sDistance = 4;
    mv.m_sSpeed = 0;
  });
  still.Run(1000);
  EXPECT_EQ(still.steps, 1);
  EXPECT_EQ(still.dx, 0);
  // Time and distance with use time 0: one step as well.
  MoveRun instant(FLOWCMD_STRAIGHTMOVE, 0, 1, [](cEdMove &mv) {
    mv.m_byDir = 3;
    mv.m_byTiming = 1;
    mv.m_sDistance = 2;
    mv.m_byDistUnit = 1;
  });
  instant.Run(1000);
  EXPECT_EQ(instant.steps, 1);
  EXPECT_NEAR(instant.dx, 2, 1e-6);
}

TEST(FlowMove, OtherMovementKinds) {
  // A walking chara on a circle moves only left and right.
  MoveRun circle(FLOWCMD_CIRCLEMOVE, 5, 1, [](cEdMove &mv) {
    mv.m_sHomingLag = 2;
    mv.m_sDistance = 360;
    mv.m_bMirrorX = 0;
  });
  circle.Run(10);
  EXPECT_EQ(circle.dy, 0);
  EXPECT_NE(circle.dx, 0);
  // A charge at an empty slot stands for the whole command.
  MoveRun charge(FLOWCMD_CHARGEMOVE, 1, 1, [](cEdMove &mv) { mv.m_byTargetSlot = 2; });
  charge.Run(100);
  EXPECT_EQ(charge.steps, 6);
  EXPECT_EQ(charge.dx, 0);
  // A cancel stops every velocity of the chara.
  MoveRun cancel(FLOWCMD_CANCELMOVE, 0, 1, [](cEdMove &) {});
  cancel.chara.m_dImpactVX = 3;
  cancel.Run(1);
  EXPECT_EQ(cancel.chara.m_dImpactVX, 0);
}

TEST(FlowMove, FacingCommandTurnsOnlyFixedFacingCharas) {
  MoveRun m(FLOWCMD_CHANGEFACING, 0, 1, [](cEdMove &) {});
  m.chara.m_vecFlowRun.At(0).m_vecCmdRun.At(0).m_pEdCmd->m_nParam.At(0) = 0;  // 左を向く
  m.Run(1);
  EXPECT_EQ(m.chara.m_bRight, 1);
  MoveRun f(FLOWCMD_CHANGEFACING, 0, 1, [](cEdMove &) {});
  f.chara.m_EdChara.m_byFixedFacing = 1;
  f.chara.m_vecFlowRun.At(0).m_vecCmdRun.At(0).m_pEdCmd->m_nParam.At(0) = 0;
  f.Run(1);
  EXPECT_EQ(f.chara.m_bRight, 0);
}

}  // namespace
