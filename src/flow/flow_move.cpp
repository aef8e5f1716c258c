// The movement, facing, jump, shot and sword commands, and the prepare
// functions run when a flow is built. Movement executors compute the velocity
// of one sub-step and hand it to the chara; the play rules integrate it.
#include <cmath>

#include "core/err_box.h"
#include "core/globals.h"
#include "core/report.h"
#include "data/database.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/engine_math.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "engine/shot_emit.h"
#include "flow/flow_cmds.h"
#include "flow/flow_labels.h"
#include "media/input/input.h"

namespace {

// Must keep the order of g_MoveDirNames, since stored directions and the results of
// KeyDirToMoveDir are compared with these values and kBase is indexed by them.
// CmdAvoidOffScreenMove also relies on the diagonals coming after the four straight directions.
enum { DIR_FRONT, DIR_BACK, DIR_LEFT, DIR_RIGHT, DIR_FRONTY, DIR_BACKY, DIR_UP, DIR_DOWN,
       DIR_UPLEFT, DIR_DOWNLEFT, DIR_UPRIGHT, DIR_DOWNRIGHT, DIR_INPUT };
// The facing a command asks for; ApplyMoveVelocity turns it into m_bRight, and FACE_KEEP leaves
// that as it is.
enum { FACE_KEEP, FACE_LEFT, FACE_RIGHT };
constexpr double kPi = 3.14159265358979323846;
// The stage's first block lies this many blocks into the play grid (the
// scroll axes' margin; the grid's usual ten without a scene).
int AreaOriginDots(bool bVertical) {
  if (!g_PlayScene) return 10 * 32;
  return (bVertical ? g_PlayScene->m_ScrollY.m_nMargin : g_PlayScene->m_ScrollX.m_nMargin) * 32;
}

// At least 1, because the circle code divides by it.
int FrameFactor() { return g_StageData.m_nFrameFactor > 0 ? g_StageData.m_nFrameFactor : 1; }
// The period after which facing changes and shots repeat: 6 steps at factor 1, 12 at factor 2.
int StepsPerTenth() { return 6 * FrameFactor(); }

// Mirrored by facing: the definition faces right and the flag is set.
bool Mirrored(const cCharaBase &c, uint8_t bFlag) { return bFlag && c.m_EdChara.m_byFacing == 1; }
bool FacingFixed(const cCharaBase &c) { return c.m_EdChara.m_byFixedFacing != 0; }

void ClearPins(cCharaBase &c) { c.m_bPinX = c.m_bPinY = 0; }

// The middle of the body in play grid dots. Goals given from the placed position or on the stage
// are measured from here, goals on the screen from CenterX and CenterY.
double GridCenterX(const cCharaBase &c) { return (c.m_dX + c.m_dRight) / 2; }
double GridCenterY(const cCharaBase &c) { return (c.m_dY + c.m_dBottom) / 2; }

// The chara's tag fans clones out: with an angle of 10 and 30 added per tag, tag 2 gets 70, or 290
// when mirrored. A negative sum stays negative, which the sine and cosine accept.
void CalcMoveAngle(cCharaBase &c, cCmdRun &run, const cEdMove &m) {
  int a = (int)c.m_sTag * m.m_sAngleAdd + m.m_sAngle;
  // A mirrored 0 becomes 360 and the loop below brings it back to 0, which the executors test to
  // see that no angle is set.
  if (Mirrored(c, m.m_bAngleMirror)) a = 360 - a;
  while (a >= 360) a -= 360;
  run.m_nAngle = a;
}

// Joins whole blocks of 32 dots and single dots: 3 blocks and 8 dots give 104, or -104 when that
// axis is mirrored.
void CalcMoveTargetOffset(cCharaBase &c, cCmdRun &run, const cEdMove &m) {
  run.m_nOffsetX = m.m_sTargetXBl * 32 + m.m_sTargetXDot;
  run.m_nOffsetY = m.m_sTargetYBl * 32 + m.m_sTargetYDot;
  if (Mirrored(c, m.m_bMirrorX)) run.m_nOffsetX = -run.m_nOffsetX;
  if (Mirrored(c, m.m_bMirrorY)) run.m_nOffsetY = -run.m_nOffsetY;
}

// The input direction kept by the running flow; 0, neutral, when there is no scene or no current
// flow.
int StartDir() {
  cFlowRun *pFlow = g_PlayScene ? g_PlayScene->m_pCurFlow : nullptr;
  return pFlow ? pFlow->m_nStartDir : 0;
}

// Reads the first hero's own input, or else the first input device. With neither, the result is
// neutral.
int CurrentInputDir() {
  if (!g_HeroList.empty() && g_HeroList.At(0).m_pInput) return GetInputDirCode(*g_HeroList.At(0).m_pInput);
  return g_Inputs.empty() ? 0 : GetInputDirCode(g_Inputs.At(0));
}

}  // namespace

// The direction index 2..11 a stored direction means for a chara facing bRight.
int ResolveMoveDir(int nDir, int bRight, bool bCurrentInput, bool bDiagonals) {
  switch (nDir) {
  case DIR_FRONT: return bRight ? DIR_RIGHT : DIR_LEFT;
  case DIR_BACK: return bRight ? DIR_LEFT : DIR_RIGHT;
  // Front and back have no natural vertical sense, so they are tied to the facing: a chara facing
  // right has down as its front and up as its back.
  case DIR_FRONTY: return bRight ? DIR_DOWN : DIR_UP;
  case DIR_BACKY: return bRight ? DIR_UP : DIR_DOWN;
  case DIR_INPUT: {
    int d = KeyDirToMoveDir(bCurrentInput ? CurrentInputDir() : StartDir(), 0, bRight);
    // Without diagonals a slanted input becomes the plain left or right. A walker would otherwise
    // move at about 0.71 of its speed, as CalcDirVelocity drops the vertical share.
    if (!bDiagonals && (d == DIR_UPLEFT || d == DIR_DOWNLEFT)) d = DIR_LEFT;
    if (!bDiagonals && (d == DIR_UPRIGHT || d == DIR_DOWNRIGHT)) d = DIR_RIGHT;
    return d;
  }
  default: return nDir;
  }
}

namespace {

// Straight up and down give FACE_KEEP, so a vertical move doesn't turn the chara.
int FacingOfDir(int d) {
  if (d == DIR_LEFT || d == DIR_UPLEFT || d == DIR_DOWNLEFT) return FACE_LEFT;
  if (d == DIR_RIGHT || d == DIR_UPRIGHT || d == DIR_DOWNRIGHT) return FACE_RIGHT;
  return FACE_KEEP;
}

// Y grows downward, so up is negative. Diagonals split the speed by the inverse root of 2, so 100
// becomes about 70.7 on each axis and the total stays 100. Charas that don't fly get no vertical
// velocity.
void CalcDirVelocity(cCharaBase &c, cCmdRun &run, double s, int d) {
  const bool bFly = c.m_bFly != 0;
  double vx = 0, vy = 0;
  switch (d) {
  case DIR_LEFT: vx = -s; break;
  case DIR_RIGHT: vx = s; break;
  case DIR_UP: vy = bFly ? -s : 0; break;
  case DIR_DOWN: vy = bFly ? s : 0; break;
  case DIR_UPLEFT: vx = -s * g_InvSqrt2; vy = bFly ? -s * g_InvSqrt2 : 0; break;
  case DIR_DOWNLEFT: vx = -s * g_InvSqrt2; vy = bFly ? s * g_InvSqrt2 : 0; break;
  case DIR_UPRIGHT: vx = s * g_InvSqrt2; vy = bFly ? -s * g_InvSqrt2 : 0; break;
  case DIR_DOWNRIGHT: vx = s * g_InvSqrt2; vy = bFly ? s * g_InvSqrt2 : 0; break;
  default: break;
  }
  run.m_dVX = vx;
  run.m_dVY = vy;
  run.m_nFacing = FacingFixed(c) ? FACE_KEEP : FacingOfDir(d);
}

// Angles start at left and go clockwise on the screen, 90 up, 180 right, 270 down, hence the minus
// signs below. Right with 30 added is 210: about 0.87 of the speed to the right and 0.5 downward.
// The facing follows the base direction, not the turned one.
void CalcAngleVelocity(cCharaBase &c, cCmdRun &run, double s, int d, int a) {
  static const int kBase[12] = {0, 0, 0, 180, 0, 0, 90, 270, 45, 315, 135, 225};
  const double th = (kBase[d >= 0 && d < 12 ? d : 0] + a) * kPi / 180;
  run.m_dVX = -s * std::cos(th);
  run.m_dVY = c.m_bFly ? -s * std::sin(th) : 0;
  run.m_nFacing = FacingFixed(c) ? FACE_KEEP : FacingOfDir(d);
}

// Builds the vector to the goal in the chosen coordinates, scales it to the speed s, then picks
// the facing and, if asked, the arrival count.
void CalcTargetVelocity(cCharaBase &c, cCmdRun &run, const cEdMove &m, double s) {
  double dx = 0, dy = 0;
  switch (m.m_byCoordBase) {
  case 0:
    dx = c.m_dStartX + run.m_nOffsetX - GridCenterX(c);
    dy = c.m_dStartY + run.m_nOffsetY - GridCenterY(c);
    break;
  // The offset itself is the way to go, so the present position doesn't enter.
  case 1: dx = run.m_nOffsetX; dy = run.m_nOffsetY; break;
  case 2:
    // Adding 16, half a block, aims at the centre of the goal block rather than at its corner.
    dx = AreaOriginDots(false) + run.m_nOffsetX + 16 - GridCenterX(c);
    dy = AreaOriginDots(true) + run.m_nOffsetY + 16 - GridCenterY(c);
    break;
  default:
    dx = run.m_nOffsetX + 16 - c.CenterX();
    dy = run.m_nOffsetY + 16 - c.CenterY();
    break;
  }
  // An axis without a goal adds nothing to the distance, so the whole speed goes to the other one.
  if (!m.m_bUseTargetX) dx = 0;
  if (!m.m_bUseTargetY) dy = 0;
  const double len = std::sqrt(dx * dx + dy * dy);
  run.m_dVX = run.m_dVY = 0;
  // Locks apply after the length is taken, so a locked axis still uses up its share: with dx 30,
  // dy 40, speed 100 and Y locked, X moves at 60. The test also avoids dividing by zero when the
  // chara is already at the goal.
  if (len != 0) {
    if (!m.m_bLockX) run.m_dVX = dx / len * s;
    if (!m.m_bLockY) run.m_dVY = dy / len * s;
  }
  run.m_nFacing = FACE_KEEP;
  // The small margin keeps a rounding remainder in X from turning the chara.
  if (!FacingFixed(c)) run.m_nFacing = run.m_dVX < -1e-8 ? FACE_LEFT : (run.m_dVX > 1e-8 ? FACE_RIGHT : FACE_KEEP);
  if (m.m_bCalcArrival && s != 0) {
    // Counts how often the speed fits in the distance, rounded toward zero: 250 at speed 100 gives
    // 2. At 60 the count is 0, and with m_bStopAtTarget the free axes stop instead of
    // overshooting.
    run.m_nCount = TruncInt(len / std::fabs(s));
    if (m.m_bStopAtTarget && run.m_nCount < 1) {
      if (m.m_bUseTargetX && !m.m_bLockX) run.m_dVX = 0;
      if (m.m_bUseTargetY && !m.m_bLockY) run.m_dVY = 0;
      run.m_nFacing = FACE_KEEP;
    }
  }
}

// The last step of the movement executors: it sets the facing, adds the velocity and starts the
// move animation. bForceFacing lets CmdGroundTurnMove turn a chara whose facing is fixed;
// m_bKeepFacing still wins over it.
void ApplyMoveVelocity(cCharaBase &c, cCmdRun &run, bool bForceFacing) {
  const cEdMove *pm = run.m_pEdCmd->m_Move.get();
  const bool bKeep = pm && pm->m_bKeepFacing;
  if (!bKeep && (!FacingFixed(c) || bForceFacing)) {
    if (run.m_nFacing == FACE_LEFT) c.m_bRight = 0;
    else if (run.m_nFacing == FACE_RIGHT) c.m_bRight = 1;
  }
  // With inertia the velocity acts as an acceleration on a speed that lasts between steps. Pushing
  // against the present motion is scaled by m_dInertia, and the sum is held within the top speed:
  // 4.5 plus 1 with a top of 5 stays at 5.
  if (pm && pm->m_bInertia) {
    double ax = PerSecToPerFrame(run.m_dVX), ay = PerSecToPerFrame(run.m_dVY);
    if ((ax < 0 && c.m_dInertiaX > 0) || (ax > 0 && c.m_dInertiaX < 0)) ax *= pm->m_dInertia;
    if ((ay < 0 && c.m_dInertiaY > 0) || (ay > 0 && c.m_dInertiaY < 0)) ay *= pm->m_dInertia;
    c.m_dInertiaX = std::fmax(-run.m_dTopSpeed, std::fmin(run.m_dTopSpeed, c.m_dInertiaX + ax));
    c.m_dInertiaY = std::fmax(-run.m_dTopSpeed, std::fmin(run.m_dTopSpeed, c.m_dInertiaY + ay));
  } else {
    // Added, not assigned, so that several movement commands acting in the same step combine.
    c.m_dVX += run.m_dVX;
    c.m_dVY += run.m_dVY;
  }
  if (!pm || !pm->m_bNoMoveAnime) {
    c.m_Anime.Change(c.m_bFly ? 3 : 1, false);
    c.m_bMoved = 1;
  }
}

// Slots count from 0. The result can be null, and the callers test it.
cCharaBase *TargetSlot(cCharaBase &c, int nSlot) { return c.m_vecTarget.At(nSlot); }

// ---- executors ----

void CmdStraightMove(cCharaBase *pChara, cCmdRun *pRun) {
  cCharaBase &c = *pChara;
  cCmdRun &run = *pRun;
  if (!run.m_pEdCmd->m_Move) return;
  const cEdMove &m = *run.m_pEdCmd->m_Move;
  ClearPins(c);
  // The velocity is worked out on the first step and kept in the run, so later changes of place
  // don't bend the path.
  if (!run.m_bBegun) {
    run.m_bBegun = 1;
    CalcMoveAngle(c, run, m);
    if (m.m_byPosMode == 1) {
      CalcMoveTargetOffset(c, run, m);
      CalcTargetVelocity(c, run, m, run.m_dSpeed);
    } else {
      const int d = ResolveMoveDir(run.m_nDir, c.m_bRight, false, c.m_bFly != 0);
      if (run.m_nAngle != 0) CalcAngleVelocity(c, run, run.m_dSpeed, d, run.m_nAngle);
      else CalcDirVelocity(c, run, run.m_dSpeed, d);
    }
    if (!c.m_bFly) run.m_dVY = 0;
  } else {
    if (!c.m_bFly) run.m_dVY = 0;
    // If the fixed facing was changed from outside since the last step, the stored course is
    // reversed. This needs m_nLastFacing, written at the end of the step, after ApplyMoveVelocity
    // may have turned the chara.
    if (m.m_bFollowFacing && FacingFixed(c) && c.m_bRight != run.m_nLastFacing) {
      run.m_dVX = -run.m_dVX;
      run.m_dVY = -run.m_dVY;
    }
  }
  // With the old rule on, locks are left out here; a move to a goal has them applied in
  // CalcTargetVelocity all the same.
  if (!g_SystemData.m_bStraightMoveOld) {
    if (m.m_bLockX) run.m_dVX = 0;
    if (m.m_bLockY) run.m_dVY = 0;
  }
  ApplyMoveVelocity(c, run, false);
  run.m_nLastFacing = c.m_bRight;
}

// On a block chara that moved by d since it was last seen the walk keeps its
// pace on it: d more, or 2d against the block chara's motion.
void CarryOnRide(cCharaBase &c, cCmdRun &run) {
  if (!c.m_bRiding) return;
  cChara *ride = nullptr;
  if (g_PlayScene) {
    ride = g_PlayScene->CharaWithId(c.m_nRideId, false);
  } else {
    for (cChara &r : g_CharaList)
      if (!ride && r.m_nId == c.m_nRideId) ride = &r;
  }
  if (ride) {
    const double d = ride->m_dX - c.m_rcSaved1.x;
    // Walking at 3 on a ride that moved 2 gives 5; walking at -3 gives -3 + 4 = 1.
    if (d != 0) run.m_dVX += run.m_dVX * d < 0 ? 2 * d : d;
  }
}

void CmdGroundTurnMove(cCharaBase *pChara, cCmdRun *pRun) {
  cCharaBase &c = *pChara;
  cCmdRun &run = *pRun;
  if (c.m_bFly) return;
  ClearPins(c);
  run.m_dVY = 0;
  run.m_nFacing = FACE_KEEP;
  // While an impact pushes the chara it walks on as it faces, without looking for walls or edges.
  if (c.m_dImpactVX != 0 || c.m_dImpactVY != 0) {
    run.m_dVX = c.GetFacingSign() * run.m_dSpeed;
  } else {
    run.m_dVX = c.GetFacingSign() * run.m_dSpeed;
    const bool bWall = (c.m_bRight && c.m_bHitR) || (!c.m_bRight && c.m_bHitL);
    // The speed is reversed at once, before CarryOnRide, which compares the walking direction with
    // the ride's motion.
    if (bWall) {
      run.m_nFacing = c.m_bRight ? FACE_LEFT : FACE_RIGHT;
      run.m_dVX = -run.m_dVX;
    }
    CarryOnRide(c, run);
    // After a wall turn the edges aren't looked at, so a second turn can't undo the first. An edge
    // changes just the facing; the velocity follows on the next step through GetFacingSign. Ground
    // under both sides or neither changes nothing.
    if (!bWall && g_PlayScene) {
      // The cells just below its two edges: ground under one side only turns it that way.
      const int row = TruncInt(c.m_dBottom + 1) >> 5;
      auto solid = [&](double x) {
        return g_PlayScene->HitModeAt(g_PlayScene->CellIndex(TruncInt(x) >> 5, row), c.m_nGroup) != 0;
      };
      const bool bLeft = solid(c.m_dX), bRight = solid(c.m_dRight);
      if (bLeft && !bRight) run.m_nFacing = FACE_LEFT;
      else if (bRight && !bLeft) run.m_nFacing = FACE_RIGHT;
    }
  }
  ApplyMoveVelocity(c, run, true);
}

void CmdCircleMove(cCharaBase *pChara, cCmdRun *pRun) {
  cCharaBase &c = *pChara;
  cCmdRun &run = *pRun;
  // A radius of 0 has no path to follow. m_nParam and the angles come from PrepCircleMove, scaled
  // by the frame factor, and are divided by it again below.
  if (!run.m_pEdCmd->m_Move || run.m_nParam == 0) return;
  const cEdMove &m = *run.m_pEdCmd->m_Move;
  const int k = FrameFactor();
  ClearPins(c);
  if (!run.m_bBegun) {
    run.m_bBegun = 1;
    run.m_dAngle1 = run.m_dAngle2 = run.m_nAngleStart;
  }
  // Turns 2 and 3 depend on the present facing, read anew on each step, so a chara that turns
  // round in mid-circle also changes its sense of rotation.
  int t = run.m_nDir;
  if (t == 2) t = c.m_bRight ? 1 : 0;
  else if (t == 3) t = c.m_bRight ? 0 : 1;
  const double w = run.m_dSpeed, r = (double)run.m_nParam / k;
  const double th1 = run.m_dAngle1 / k * kPi / 180, th2 = run.m_dAngle2 / k * kPi / 180;
  // The stored angles carry the factor k, so a full circle is 360 * k: 720 at factor 2.
  const double wrap = 360.0 * k;
  run.m_dAngle1 = std::fmod(run.m_dAngle1 + w * k, wrap);
  run.m_dAngle2 = std::fmod(run.m_dAngle2 + w * k, wrap);
  // The velocity is the derivative of the circle: radius times angular speed in radians. With
  // radius 64 and 2 degrees a step, the X speed at angle 0 is about -2.23. The turn flips the sign
  // of the Y part alone, which makes the path clockwise or anticlockwise.
  run.m_dVX = m.m_bLockX ? 0 : -(kPi / 180) * r * std::cos(th1) * w;
  run.m_dVY = 0;
  if (c.m_bFly && !m.m_bLockY) run.m_dVY = -(kPi / 180) * r * std::cos(th2 + (t == 0 ? 1.5 : 0.5) * kPi) * w;
  run.m_nFacing = FACE_KEEP;
  ApplyMoveVelocity(c, run, false);
}

void AimAtChara(cCharaBase &c, cCmdRun &run, cCharaBase &target, double x, double y) {
  c.MoveTowardPoint(run, &target, x, y, c.m_bScrollSync != 0, false);
}

void CmdChargeMove(cCharaBase *pChara, cCmdRun *pRun) {
  cCharaBase &c = *pChara;
  cCmdRun &run = *pRun;
  if (!run.m_pEdCmd->m_Move) return;
  const cEdMove &m = *run.m_pEdCmd->m_Move;
  ClearPins(c);
  // The charge aims once, on its first step, and keeps that velocity in the run, so a target that
  // moves away afterwards isn't followed.
  if (!run.m_bBegun) {
    run.m_bBegun = 1;
    CalcMoveAngle(c, run, m);
    CalcMoveTargetOffset(c, run, m);
    run.m_dVX = run.m_dVY = 0;
    cCharaBase *pTarget = TargetSlot(c, m.m_byTargetSlot);
    if (!pTarget) run.m_nFacing = FACE_KEEP;
    // The run already counts as begun with zero velocity, so the steps after this one add no
    // motion.
    if (pTarget && pTarget->m_bDead) return;
    if (pTarget) {
      double x = 0, y = 0;
      if (c.m_bFly) {
        pTarget->GetMoveTarget(x, y, run);
        AimAtChara(c, run, *pTarget, x, y);
      } else if (!m.m_bLockX) {
        CalcSpeedToX(run.m_dVX, run.m_dVY, run.m_nFacing, pTarget, c.CenterX(), pTarget->CenterX() + run.m_nOffsetX,
                     run.m_dSpeed, c.m_bScrollSync != 0, false);
      }
      if (run.m_nAngle != 0) {
        const double s = run.m_dSpeed;
        if (!g_SystemData.m_bChargeAngleOld) {
          // Converts the course to the measure of CalcAngleVelocity, where 0 is left, then adds
          // the angle. A course to the right gives 180, and 30 more gives 210, slightly downward.
          // The course is cut to whole degrees.
          const int phi = (int)(std::atan2(run.m_dVY, run.m_dVX) * 180 / kPi + 180) + run.m_nAngle;
          run.m_dVX = -s * std::cos(phi * kPi / 180);
          if (c.m_bFly) run.m_dVY = -s * std::sin(phi * kPi / 180);
        } else {
          const int phi = (int)(std::atan2(run.m_dVX, run.m_dVY) * 180 / kPi + 90) + run.m_nAngle;
          run.m_dVX = s * std::cos(phi * kPi / 180);
          run.m_dVY = -s * std::sin(phi * kPi / 180);
        }
      }
    }
  }
  if (!c.m_bFly) run.m_dVY = 0;
  ApplyMoveVelocity(c, run, false);
}

// What a homing step pays beyond its command step: the chara it homes on read
// (in a crowd, another chara's place and body, seldom in the caches), the aim
// taken and the move toward it, and the chasing that follows in the turn
// (in release in a crowd of 16,000 that chase the nearest of the other force,
// about 200 ns a step more than a straight walk's step).
constexpr int64_t kHomingStepWork = 200;

void CmdHomingMove(cCharaBase *pChara, cCmdRun *pRun) {
  cCharaBase &c = *pChara;
  cCmdRun &run = *pRun;
  if (!run.m_pEdCmd->m_Move) return;
  const cEdMove &m = *run.m_pEdCmd->m_Move;
  cCharaBase *pTarget = TargetSlot(c, m.m_byTargetSlot);
  // Without a living target the step ends before any velocity is added or the step is counted, so
  // the aiming rhythm resumes where it stopped if a target is set again.
  if (!pTarget || pTarget->m_bDead) return;
  SpendFrameWork(kHomingStepWork);
  ClearPins(c);
  if (!run.m_bBegun) {
    run.m_bBegun = 1;
    CalcMoveTargetOffset(c, run, m);
  }
  AIMPOINT now{0, 0};
  pTarget->GetMoveTarget(now.dX, now.dY, run);
  AIMPOINT aim = now;
  // A lag of k steps makes the chara aim at where the target was k steps ago. With k 10, step 10
  // uses the place seen at step 0, and step 20 the one from step 10. The list holds one place
  // between steps; pushing before popping keeps it filled.
  const int k = run.m_nParam;
  bool bAim = true;
  if (k > 0) {
    if (run.m_nStep == 0) {
      run.m_lstAim.clear();
      run.m_lstAim.push_back(now);
    } else if (run.m_nStep % k == 0) {
      aim = run.m_lstAim.front();
      run.m_lstAim.push_back(now);
      run.m_lstAim.pop_front();
    } else {
      // Between two aims the velocity in the run is reused. With no lag the aim is taken on each
      // step.
      bAim = false;
    }
  }
  if (bAim) {
    if (c.m_bFly) {
      AimAtChara(c, run, *pTarget, aim.dX, aim.dY);
    } else if (!m.m_bLockX) {
      c.MoveTowardX(run, pTarget, aim.dX, c.m_bScrollSync != 0, false);
      run.m_dVY = 0;
    } else {
      run.m_dVX = run.m_dVY = 0;
    }
  }
  ApplyMoveVelocity(c, run, false);
  ++run.m_nStep;
}

void CmdAvoidOffScreenMove(cCharaBase *pChara, cCmdRun *pRun) {
  cCharaBase &c = *pChara;
  cCmdRun &run = *pRun;
  ClearPins(c);
  // The tests below read m_rcDraw, so the rectangle is brought up to date first.
  c.UpdateDrawRect();
  const double s = run.m_dSpeed;
  const int d = ResolveMoveDir(run.m_nDir, c.m_bRight, false, true);
  // A diagonal direction lets both axes correct the position; a straight one lets just its own
  // axis do so.
  const bool bH = d == DIR_LEFT || d == DIR_RIGHT || d >= DIR_UPLEFT;
  const bool bV = d == DIR_UP || d == DIR_DOWN || d >= DIR_UPLEFT;
  const RECT &rc = c.m_rcDraw;
  double vx = 0, vy = 0;
  const cScroll *pSx = g_PlayScene ? &g_PlayScene->m_ScrollX : nullptr;
  const cScroll *pSy = g_PlayScene ? &g_PlayScene->m_ScrollY : nullptr;
  const double u = pSx ? pSx->m_dSpeed : 0, w = pSy ? pSy->m_dSpeed : 0;
  // On a 640 by 480 screen the chara is pushed back once less than 32 dots of it remain inside:
  // 608 is 640 - 32 and 448 is 480 - 32.
  if (u == 0 || (pSx && pSx->m_bAtEdge)) {
    if (bH && rc.left > 608) vx = -s;
    else if (bH && rc.right < 32) vx = s;
    if (bV && rc.top > 448) vy = -s;
    else if (bV && rc.bottom < 32) vy = s;
  } else {
    // A scene exists here, since u is 0 without one. The velocity includes the scroll speed, so
    // the chara returns at speed s as seen on the screen; the limits widen with the scroll speed,
    // and the position tests keep this to scrolling within the stage.
    const double X = pSx->m_dPos, Y = pSy->m_dPos;
    const double W = g_StageData.m_nWidth * 32.0, H = g_StageData.m_nHeight * 32.0;
    if (bH && rc.left > 608 - std::fabs(u + 1) && X > 0 && u + X <= W - 640) vx = u - s;
    else if (bH && rc.right < 32 + std::fabs(u + 1) && u + X > 0 && X < W - 640) vx = u + s;
    if (bV && rc.top > 448 - std::fabs(w + 1) && Y > 0 && w + Y <= H - 480) vy = w - s;
    else if (bV && rc.bottom < 32 + std::fabs(w + 1) && w + Y > 0 && Y < H - 480) vy = w + s;
  }
  run.m_dVX = vx;
  run.m_dVY = c.m_bFly ? vy : 0;
  run.m_nFacing = FACE_KEEP;
  ApplyMoveVelocity(c, run, false);
  ++run.m_nStep;
}

// Clears what earlier commands added in this step as well as inertia and impact. Movement commands
// that run after it can add velocity again.
void CmdCancelMove(cCharaBase *pChara, cCmdRun *) {
  cCharaBase &c = *pChara;
  c.m_dVX = c.m_dVY = 0;
  c.m_dInertiaX = c.m_dInertiaY = 0;
  c.m_dImpactVX = c.m_dImpactVY = 0;
  ClearPins(c);
  c.m_bMoved = 0;
}

void CmdChangeFacing(cCharaBase *pChara, cCmdRun *pRun) {
  cCharaBase &c = *pChara;
  cCmdRun &run = *pRun;
  // Has an effect just for charas with a fixed facing.
  if (!FacingFixed(c)) return;
  if (run.m_nStep == 0) {
    PlayCmdSound(run.m_pEdCmd->m_sSound);
    const int p = run.Param(0);
    if (p == 0) c.m_bRight = 0;
    else if (p == 1) c.m_bRight = 1;
    else if (p >= 2 && p <= 9) {
      // Values 2 and 3 mean slot 0, 4 and 5 slot 1, and so on. With an empty slot the return comes
      // before the step count, so the next step tries again.
      cCharaBase *pT = TargetSlot(c, (p - 2) / 2);
      if (!pT) return;
      const bool bRightOf = pT->CenterX() > c.CenterX();
      c.m_bRight = (p % 2 == 0) ? bRightOf : !bRightOf;
    } else if ((p == 10 || p == 11) && (c.m_nWallSide == 0 || c.m_nWallSide == 1)) {
      // Side 0 is left and 1 is right; value 11 takes the opposite side. Any other m_nWallSide
      // leaves the facing alone.
      const int side = p == 10 ? c.m_nWallSide : 1 - c.m_nWallSide;
      c.m_bRight = side == 1;
    }
  }
  // Back at 0, the command acts again, once per period, for as long as it runs.
  if (++run.m_nStep >= StepsPerTenth()) run.m_nStep = 0;
}

void CmdJump(cCharaBase *pChara, cCmdRun *pRun) {
  ClearPins(*pChara);
  pChara->DoJump(*pRun);
  ++pRun->m_nStep;
}

// Sound is held back just when the command limits it to the screen and the chara is off it.
bool SoundAllowed(cCharaBase &c, const cEdFlowCmd &cmd) { return !cmd.m_bSoundOnScreen || c.IsOnScreen(); }

void CmdShot(cCharaBase *pChara, cCmdRun *pRun) {
  cEdFlowCmd &cmd = *pRun->m_pEdCmd;
  // Fires on step 0 of each period. The count below goes on even when nothing could be launched,
  // so the rhythm is kept.
  if (pRun->m_nStep == 0 && cmd.m_Shot && g_PlayScene) {
    if (SoundAllowed(*pChara, cmd)) PlayCmdSound(cmd.m_sSound);
    LaunchShot(g_PlayScene->m_lstAttack, pChara, pRun, cmd.m_Shot.get());
  }
  if (++pRun->m_nStep >= StepsPerTenth()) pRun->m_nStep = 0;
}

void CmdSword(cCharaBase *pChara, cCmdRun *pRun) {
  cEdFlowCmd &cmd = *pRun->m_pEdCmd;
  // The count isn't wrapped as in CmdShot, so one run swings at most once, even when a later test
  // stops the sword.
  if (pRun->m_nStep++ != 0 || !cmd.m_Shot || !g_PlayScene) return;
  cEdShot &shot = *cmd.m_Shot;
  if (g_Database.m_SwordType.empty()) return;
  // The motion field of the shot record serves as the index of the sword type here.
  cDbSwordType &type = g_Database.m_SwordType.At(shot.m_byMotion);
  // A sword type without frames has no size to swing.
  if (type.m_Frame.empty()) return;
  if (SoundAllowed(*pChara, cmd)) PlayCmdSound(cmd.m_sSound);
  // Swords are attack objects as shots are, and stop at the same bound of them on the stage.
  if (g_PlayScene->m_lstAttack.size() >= (size_t)kMaxLiveSpawned) {
    if (FirstOverBound(PLAYBOUND_SWORDS))
      Report("ソード: ステージの攻撃が %d を超えるので、それより後のソードは出しません", kMaxLiveSpawned);
    return;
  }
  SHOTSTATE st;
  st.nWidth = type.m_Frame.At(0).m_nWidth;
  st.nHeight = type.m_Frame.At(0).m_nHeight;
  cAttackObj tmp;
  tmp.InitFromDef(g_PlayScene->m_nNextAttackId, pChara, FLOWCMD_SWORD, &shot, &st);
  // Into the scene's list and its group's list, as shots go: the hit pass walks the groups.
  AddAttackObj(g_PlayScene->m_lstAttack, tmp);
  // The next attack object needs its own number, so the counter moves on once this one is stored.
  ++g_PlayScene->m_nNextAttackId;
  cAttackObj &a = g_PlayScene->m_lstAttack.back();
  a.m_pTarget = nullptr;
  a.Register();
  // The temporary was never registered: its owner has no record of it to look for when it goes.
  tmp.m_pTarget = tmp.m_pOwner = nullptr;
}

// ---- prepare functions ----

void PrepMoveTiming(cCmdRun *pRun, cCharaBase *pChara) {
  // Timing 0 already gives both time and speed; in the other modes CalcMoveTiming works out the
  // missing value, with the tag telling clones apart.
  if (pRun->m_pEdCmd->m_Move && pRun->m_pEdCmd->m_Move->m_byTiming != 0) pRun->CalcMoveTiming(pChara->m_sTag);
}

void PrepHomingMove(cCmdRun *pRun, cCharaBase *pChara) {
  if (!pRun->m_pEdCmd->m_Move) return;
  const cEdMove &m = *pRun->m_pEdCmd->m_Move;
  // The lag is counted in steps: tag 2 with 3 added per tag, a base of 5 and factor 2 gives 22.
  // CmdHomingMove reads it from m_nParam.
  pRun->m_nParam = ((int)pChara->m_sTag * m.m_sHomingLagAdd + m.m_sHomingLag) * FrameFactor();
  PrepMoveTiming(pRun, pChara);
}

// A circle reuses fields of the move record: m_sHomingLag holds the radius, m_sAngle the start
// angle and m_sDistance the end angle, each with its amount added per tag.
void PrepCircleMove(cCmdRun *pRun, cCharaBase *pChara) {
  if (!pRun->m_pEdCmd->m_Move) return;
  const cEdMove &m = *pRun->m_pEdCmd->m_Move;
  const int k = FrameFactor(), clone = pChara->m_sTag;
  int offset = 0;
  int turn = m.m_byDir;
  // Mirroring in X starts half a circle further on and reverses the turn. Turns 2 and 3 are left
  // alone, as they follow the facing. Mirroring in Y just reverses the turn, so with both the
  // reversals cancel and the 180 degrees remain.
  if (Mirrored(*pChara, m.m_bMirrorX)) {
    offset = 180;
    if (turn <= 1) turn ^= 1;
  }
  if (Mirrored(*pChara, m.m_bMirrorY) && turn <= 1) turn ^= 1;
  pRun->m_nDir = turn;
  // The radius is held to 0..20 units of 16 dots, at most 320 dots, whatever the tag adds.
  int radius = ClampInt(clone * m.m_sHomingLagAdd + m.m_sHomingLag, 0, 20);
  pRun->m_nParam = radius * 16 * k;
  pRun->m_nAngleStart = (clone * m.m_sAngleAdd + m.m_sAngle + offset) * k;
  pRun->m_nAngleEnd = (clone * m.m_sDistanceAdd + m.m_sDistance + offset) * k;
  // Subtracts in the order of the base angles, so without an amount per tag the sweep isn't
  // negative: from 90 to 0 it is 90 degrees, scaled by k.
  const int nSweep = m.m_sDistance > m.m_sAngle ? pRun->m_nAngleEnd - pRun->m_nAngleStart
                                                : pRun->m_nAngleStart - pRun->m_nAngleEnd;
  if (m.m_byTiming == 0) {
    // Gives degrees per step: a sweep of 360 at factor 2 is 720, and over 120 steps that makes 3.
    // The next branch reverses this, 720 / 3 / 2 = 120 steps. A time of 0 puts the whole sweep
    // into one step.
    pRun->m_dSpeed = pRun->m_nUseTime != 0 ? (double)nSweep / pRun->m_nUseTime / k : (double)nSweep / k;
  } else if (pRun->m_dSpeed != 0) {
    pRun->m_nUseTime = std::abs(TruncInt(nSweep / pRun->m_dSpeed / k));
  } else {
    pRun->m_nUseTime = 0;
  }
}

// Derives both the speed and the duration from the height in parameter 2. The time is written into
// the command record itself and then converted to steps for this run.
void PrepJump(cCmdRun *pRun, cCharaBase *pChara) {
  const int8_t h = (int8_t)pRun->Param(2);
  pRun->m_dSpeed = pChara->JumpSpeedFromHbl(h);
  pRun->m_pEdCmd->m_sTime = (int16_t)pChara->JumpTimeFromHbl(h);
  pRun->m_nUseTime = TimeToSteps(pRun->m_pEdCmd->m_sTime, FrameFactor());
}

}  // namespace

// Kinds 13 and up are in flow_cmds.cpp; they join the tables through these.
void CmdSummonBlockSlot(cCharaBase *pChara, cCmdRun *pRun);
void CmdSummonCharaSlot(cCharaBase *pChara, cCmdRun *pRun);
void CmdSummonItemSlot(cCharaBase *pChara, cCmdRun *pRun);
void CmdFlowOp(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdStageClear(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdGameWait(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdMessage(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdWarp(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdSetTarget(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdStatusOp(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdStatusOp2(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdVanish(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdGetItem(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdChangeGraphic(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdChangeAnimeSet(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdRunAnime(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdRunEffect(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdRunCharaEffect(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdRunScrEffect(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdShowPicture(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdChangeScreenColor(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdChangeBack(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdPlaySound(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdPlayBgm(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdRunCode(cCharaBase *pChara, cCmdRun *pRun);
void FlowCmdArrange(cCharaBase *pChara, cCmdRun *pRun);

// Indexed by command kind, so the order must match FLOWCMD. A null entry has nothing to run and
// must be tested before a call. An entry left out would shift the ones after it and leave a null
// at the end, without a compile error.
const FLOWCMDEXEC g_FlowCmdExecTable[FLOWCMD_COUNT] = {
    nullptr,                   // 0 (empty)
    nullptr,                   // 1 ウエイト: uses up its time
    CmdStraightMove,           // 2 直線移動
    CmdGroundTurnMove,         // 3 地上折り返し移動
    CmdCircleMove,             // 4 円移動
    CmdChargeMove,             // 5 突撃移動
    CmdHomingMove,             // 6 誘導移動
    CmdAvoidOffScreenMove,     // 7 画面外回避移動
    CmdCancelMove,             // 8 移動の無効化
    CmdChangeFacing,           // 9 向き変更
    CmdJump,                   // 10 ジャンプ
    CmdShot,                   // 11 ショット
    CmdSword,                  // 12 ソード
    CmdSummonBlockSlot,        // 13 ブロック召喚
    CmdSummonCharaSlot,        // 14 キャラ召喚
    CmdSummonItemSlot,         // 15 アイテム召喚
    CmdFlowOp,                 // 16 フローの操作
    FlowCmdStageClear,         // 17 ステージクリア
    FlowCmdGameWait,           // 18 ゲームウエイト
    FlowCmdMessage,            // 19 メッセージ
    FlowCmdWarp,               // 20 ワープ
    FlowCmdSetTarget,          // 21 ターゲットの設定
    FlowCmdStatusOp,           // 22 ステータスの操作
    FlowCmdStatusOp2,          // 23 ステータスの操作2
    FlowCmdVanish,             // 24 消滅
    FlowCmdGetItem,            // 25 アイテムの取得
    FlowCmdChangeGraphic,      // 26 グラフィックの変更
    FlowCmdChangeAnimeSet,     // 27 基本アニメセットの変更
    FlowCmdRunAnime,           // 28 アニメの実行
    FlowCmdRunEffect,          // 29 エフェクトの実行
    FlowCmdRunCharaEffect,     // 30 キャラエフェクトの実行
    FlowCmdRunScrEffect,       // 31 画面エフェクトの実行
    FlowCmdShowPicture,        // 32 ピクチャーの表示
    FlowCmdChangeScreenColor,  // 33 画面の色を変更
    FlowCmdChangeBack,         // 34 背景の変更
    FlowCmdPlaySound,          // 35 効果音の再生
    FlowCmdPlayBgm,            // 36 BGMの再生
    FlowCmdRunCode,            // 37 コードの実行
    FlowCmdArrange,            // 38 アレンジ
    nullptr,                   // 39 ループ: expanded before a flow runs
};

// Same index as the table above. Kinds 2 to 7 and 10 need values worked out before their first
// step: the moves their timing, the circle and homing moves their radius or lag too, and the jump
// its speed and time.
const FLOWCMDPREP g_FlowCmdPrepTable[FLOWCMD_COUNT] = {
    nullptr, nullptr, PrepMoveTiming, PrepMoveTiming, PrepCircleMove, PrepMoveTiming, PrepHomingMove,
    PrepMoveTiming, nullptr, nullptr, PrepJump, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};
