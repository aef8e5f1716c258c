/*
 * Moves a stage object one step at a time and keeps everything derived from its position in step.
 * Velocities are capped and added to the position, and the clamp then refreshes the far edge, the
 * hit rectangle and the block cells. Draw rectangles are worked out separately from position and
 * scroll, and the object centres used for aiming and searching come from them, so those centres
 * are as fresh as the last UpdateDrawRect. The movement commands get their velocities from the
 * free geometry functions, which write into the command's run and not into the object. Chara
 * searches share one filter, and random draws share one state per thread.
 */
#include "engine/stage_obj.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/chara.h"
#include "engine/engine_math.h"
#include "engine/play_scene.h"
#include "flow/flow_run.h"
#include "media/gfx/dd.h"

namespace {
// Dereferences the scene unchecked, so clamping, drawing and the area tests need a live
// g_PlayScene. Only the two ScrollSpeed functions below answer 0 without one.
cScroll &SX() { return g_PlayScene->m_ScrollX; }
cScroll &SY() { return g_PlayScene->m_ScrollY; }
}  // namespace

double ScrollSpeedX() { return g_PlayScene ? SX().EffectiveSpeed() : 0; }
double ScrollSpeedY() { return g_PlayScene ? SY().EffectiveSpeed() : 0; }

// ---- construction and copy ----

cStageObj::cStageObj() {}

cStageObj::cStageObj(const cStageObj &src) { CopyRoot(src); }

cStageObj &cStageObj::operator=(const cStageObj &src) {
  if (this != &src) CopyRoot(src);
  return *this;
}

cStageObj::~cStageObj() {}

// The index stamps and slots stay the target's own. The two notes come last, so that an index
// holding the target sees the new values; in the copy constructor the stamps are still 0 and the
// notes do nothing.
void cStageObj::CopyRoot(const cStageObj &src) {
  m_nId = src.m_nId;
  m_nLifeCount = src.m_nLifeCount;
  m_bRight = src.m_bRight;
  m_sTag = src.m_sTag;
  m_nGraphic = src.m_nGraphic;
  m_nAux1 = src.m_nAux1;
  m_Anime.Assign(src.m_Anime);
  m_rcDraw = src.m_rcDraw;
  m_nDrawOffX = src.m_nDrawOffX, m_nDrawOffY = src.m_nDrawOffY, m_nDrawW = src.m_nDrawW, m_nDrawH = src.m_nDrawH;
  m_nBaseDrawOffX = src.m_nBaseDrawOffX, m_nBaseDrawOffY = src.m_nBaseDrawOffY;
  m_nBaseDrawW = src.m_nBaseDrawW, m_nBaseDrawH = src.m_nBaseDrawH;
  m_nAux2 = src.m_nAux2;
  m_nCtrl = src.m_nCtrl, m_nSide = src.m_nSide, m_nGroup = src.m_nGroup;
  m_dX = src.m_dX, m_dY = src.m_dY, m_dRight = src.m_dRight, m_dBottom = src.m_dBottom;
  m_nCellL = src.m_nCellL, m_nCellT = src.m_nCellT, m_nCellR = src.m_nCellR, m_nCellB = src.m_nCellB;
  m_dVX = src.m_dVX, m_dVY = src.m_dVY, m_dInertiaX = src.m_dInertiaX, m_dInertiaY = src.m_dInertiaY;
  m_dFriction = src.m_dFriction;
  m_dAux3 = src.m_dAux3;
  m_bFrictionX = src.m_bFrictionX, m_bFrictionY = src.m_bFrictionY;
  m_bScrollSync = src.m_bScrollSync;
  m_nWidth = src.m_nWidth, m_nHeight = src.m_nHeight, m_nBaseWidth = src.m_nBaseWidth, m_nBaseHeight = src.m_nBaseHeight;
  m_bFly = src.m_bFly;
  m_byBlockMode = src.m_byBlockMode;
  m_bExist = src.m_bExist;
  m_bActive = src.m_bActive;
  m_byCondMet = src.m_byCondMet;
  NoteChanged();
  NoteNearChanged();
}

void cStageObj::Assign(const cStageObj &src) {
  if (this != &src) CopyRoot(src);
}

// ---- the root's slots ----

void cStageObj::SetScale(int a, int b) {
  // a is the new factor and b the old one. Sizes are multiplied from the base values, not from the
  // current ones, so repeated changes do not add up.
  if (a == b) return;
  m_nWidth = a * m_nBaseWidth;
  m_nHeight = a * m_nBaseHeight;
  m_nDrawOffX = a * m_nBaseDrawOffX;
  m_nDrawOffY = a * m_nBaseDrawOffY;
  m_nDrawW = a * m_nBaseDrawW;
  m_nDrawH = a * m_nBaseDrawH;
  NoteNearChanged();
  // Has to follow the new sizes, because the clamp inside reads m_nWidth.
  KeepCenterX(a, b);
  ScaleHitBoxes(a);
}

// The root has no hit boxes of its own, so these slots do nothing. The clamps, SetScale and the
// MoveToward functions call them through the virtual table, which lets a derived class react.
void cStageObj::ScaleHitBoxes(int) {}
int cStageObj::RescaleY(int, int) { return 0; }
void cStageObj::UpdateHitRectX() {}
void cStageObj::UpdateHitRectY() {}
void cStageObj::SetCenter(int, int) {}
void cStageObj::ArriveAt(int, int, cCmdRun *) {}
void cStageObj::SetCenterX(int) {}
void cStageObj::ArriveAtX(int, cCmdRun *) {}
void cStageObj::SetCenterY(int) {}
void cStageObj::ArriveAtY(int, cCmdRun *) {}

// ---- set-up ----

void cStageObj::Init(int nId, int nCtrl, int nSide, int nGroup, int nGraphic, const ANIMETABLEROW *const *patternTable,
                     int nStartList, int nDrawOffX, int nDrawOffY, int nWidth, int nHeight, int nDrawW, int nDrawH,
                     int bRight, int nFlyState, int16_t sTag) {
  m_nId = nId;
  m_nLifeCount = INT_MAX;
  m_nCtrl = nCtrl;
  m_nSide = nSide;
  m_nGroup = nGroup;
  m_nGraphic = nGraphic;
  // Without a pattern table the animator keeps what it had.
  if (patternTable) {
    m_Anime.SetTable(patternTable);
    m_Anime.Set(nStartList, true);
  }
  // Base and current sizes start equal, which is factor 1; SetScale later changes only the current
  // ones.
  m_nBaseDrawOffX = m_nDrawOffX = nDrawOffX;
  m_nBaseDrawOffY = m_nDrawOffY = nDrawOffY;
  m_nBaseDrawW = m_nDrawW = nDrawW;
  m_nBaseDrawH = m_nDrawH = nDrawH;
  m_nBaseWidth = m_nWidth = nWidth;
  m_nBaseHeight = m_nHeight = nHeight;
  // Position, friction and scroll sync are not set here and keep their earlier values.
  m_dVX = m_dVY = m_dInertiaX = m_dInertiaY = 0;
  m_bRight = bRight;
  m_sTag = sTag;
  m_bExist = m_bActive = 0;
  m_byCondMet = 0;
  NoteNearChanged();
  SetFlyState(nFlyState);
}

void cStageObj::SetFlyState(int n) {
  switch (n) {
    case 0: m_bFly = 0, m_byBlockMode = 1; break;
    case 1: m_bFly = 1, m_byBlockMode = 0; break;
    case 2: m_bFly = 1, m_byBlockMode = 1; break;
    case 3: m_bFly = 1, m_byBlockMode = 2; break;
    // An unknown state leaves both fields as they were.
    default: break;
  }
}

// The horizontal shift is done here, the vertical one is left to the virtual RescaleY, whose
// result is not used.
void cStageObj::KeepCenterX(int a, int b) {
  if (a == b) return;
  ShiftForScaleX(a, b);
  RescaleY(a, b);
}

void cStageObj::ShiftForScaleX(int a, int b) {
  if (a == b) return;
  // Half the base width per factor step keeps the middle in place: with base width 32 and a change
  // from 1 to 2, x moves 16 to the left and the width becomes 64, so the middle stays at old x +
  // 16 unless the clamp intervenes.
  m_dX -= (double)(a - b) * (m_nBaseWidth >> 1);
  ClampX(2);
}

// ---- clamping ----

// One axis of the clamp; the codes of the far side are those of the near side
// plus nFarCodeAdd (3 for the vertical axis, whose bottom codes are 4..6).
static int ClampAxis(double &pos, int w, const cScroll &s, int nMode, int nFarCodeAdd) {
  // The far edge is the last pixel inside the box, hence the -1. With width 32 and a maximum of
  // 640, a position of 620 has its far edge at 651 and is set back to 608, whose far edge is 639.
  double far = pos + w - 1;
  switch (nMode) {
    // Mode 0 holds the box inside the current range and reports nothing.
    case 0:
      if (pos < s.m_nMin)
        pos = s.m_nMin;
      else if (far >= s.m_nMax)
        pos = s.m_nMax - w;
      return 0;
    // Mode 1 stops the box at the base range and returns 0 even when it had to move it. A box that
    // only leaves the current range is left where it is and reported.
    case 1:
      if (pos < s.m_nBaseMin) {
        pos = s.m_nBaseMin;
        return 0;
      }
      if (far >= s.m_nBaseMax) {
        pos = s.m_nBaseMax - w;
        return 0;
      }
      if (pos < s.m_nMin) return 1;
      if (far >= s.m_nMax) return 1 + nFarCodeAdd;
      return 0;
    // Mode 2 stops the box only at the grid's ends. The bounds are tested from the outermost
    // inward, so the strongest code is the one returned.
    case 2:
      if (pos < 0) {
        pos = 0;
        return 3;
      }
      if (far >= s.m_nLimit) {
        pos = s.m_nLimit - w;
        return 3 + nFarCodeAdd;
      }
      if (pos < s.m_nBaseMin) return 2;
      if (far >= s.m_nBaseMax) return 2 + nFarCodeAdd;
      if (pos < s.m_nMin) return 1;
      if (far >= s.m_nMax) return 1 + nFarCodeAdd;
      return 0;
    default:
      return 0;
  }
}

int cStageObj::ClampX(int nMode) {
  int r = ClampAxis(m_dX, m_nWidth, SX(), nMode, 0);
  // The far edge must be renewed before the hit rectangle and the cells, which depend on it. This
  // happens in every mode, even when the clamp moved nothing, since MoveX has already changed
  // m_dX.
  m_dRight = m_dX + m_nWidth - 1;
  NoteChanged();
  UpdateHitRectX();
  // Cells are 32 pixels wide: x 70 with width 32 has its right edge at 101 and covers cells 2 to
  // 3.
  m_nCellL = TruncInt(m_dX) >> 5;
  m_nCellR = TruncInt(m_dRight) >> 5;
  return r;
}

int cStageObj::ClampY(int nMode) {
  int r = ClampAxis(m_dY, m_nHeight, SY(), nMode, 3);
  m_dBottom = m_dY + m_nHeight - 1;
  NoteChanged();
  UpdateHitRectY();
  m_nCellT = TruncInt(m_dY) >> 5;
  m_nCellB = TruncInt(m_dBottom) >> 5;
  return r;
}

// ---- motion ----

static double LimitStep(double v) {
  // Caps the size of a step and keeps its sign.
  double m = g_StageData.m_dMaxStep;
  if (v > m) return m;
  if (v < -m) return -m;
  return v;
}

int cStageObj::MoveX(int nMode) {
  // The capped value is stored back, so excess speed is lost for later steps too.
  m_dVX = LimitStep(m_dVX);
  m_dX += m_dVX;
  return ClampX(nMode);
}

int cStageObj::MoveY(int nMode) {
  m_dVY = LimitStep(m_dVY);
  m_dY += m_dVY;
  return ClampY(nMode);
}

void cStageObj::ApplyGravity() {
  // Adds without a cap; MoveY applies the cap when the speed is next used.
  if (!m_bFly) m_dVY += g_StageData.m_dGravityStep;
}

void cStageObj::ApplyFriction(double &v, bool bApply) {
  if (!bApply) return;
  if (v > 0) {
    v -= m_dFriction;
    if (v < 0) v = 0;
  } else if (v < 0) {
    v += m_dFriction;
    if (v > 0) v = 0;
  }
}

int cStageObj::GetFacingSign() const { return m_bRight ? 1 : -1; }

// ---- screen and area ----

void cStageObj::UpdateDrawRect() {
  double sx = SX().m_dPos, sy = SY().m_dPos;
  int left, top;
  // The order of rounding decides the pixel. With x 100.5, scroll 10.75 and no offset, cutting the
  // scroll first gives 90, while cutting the difference gives 89. Objects that do not fly cut the
  // scroll first.
  if (!m_bFly) {
    left = TruncInt((m_dX - m_nDrawOffX) - TruncInt(sx));
    top = TruncInt((m_dY - m_nDrawOffY) - TruncInt(sy));
  } else {
    // A flying object on a moving horizontal axis cuts the plain difference only when it is synced
    // with the scroll.
    if (SX().EffectiveSpeed() != 0)
      left = m_bScrollSync ? TruncInt(m_dX - sx) - m_nDrawOffX : TruncInt((m_dX - m_nDrawOffX) - TruncInt(sx));
    else
      left = TruncInt(m_dX) - TruncInt(sx) - m_nDrawOffX;
    // The vertical axis does not ask m_bScrollSync: while it scrolls, the plain difference is cut
    // and one pixel added.
    if (SY().EffectiveSpeed() != 0)
      top = TruncInt(m_dY - sy) - m_nDrawOffY + 1;
    else
      top = TruncInt(m_dY) - TruncInt(sy) - m_nDrawOffY;
  }
  m_rcDraw.left = left;
  m_rcDraw.top = top;
  // Right and bottom are inclusive, as in the position box.
  m_rcDraw.right = left + m_nDrawW - 1;
  m_rcDraw.bottom = top + m_nDrawH - 1;
  // CenterX and CenterY read this rectangle, so the nearest-chara index must hear of the change.
  NoteNearChanged();
}

bool cStageObj::IsOnScreenAxis(int bIgnoreX, int bIgnoreY) const {
  double sx = SX().m_dPos, sy = SY().m_dPos;
  // Tests the position box against the 640 by 480 view, not the drawn cell. With the scroll at
  // 100, a right edge of 100 still counts as on the screen, while a left edge of 740 does not.
  if (!bIgnoreX && !(m_dRight >= sx && sx + 640 > m_dX)) return false;
  if (!bIgnoreY && !(m_dBottom >= sy && sy + 480 > m_dY)) return false;
  return true;
}

bool cStageObj::IsOnScreen() const { return IsOnScreenAxis(0, 0); }

bool cStageObj::IsInsideArea(int bWholeStage) const {
  // The far edges are inclusive, so they must stay below the limit.
  if (bWholeStage) return m_dX >= 0 && m_dRight < SX().m_nLimit && m_dY >= 0 && m_dBottom < SY().m_nLimit;
  return m_dX >= SX().m_nBaseMin && m_dRight < SX().m_nBaseMax && m_dY >= SY().m_nBaseMin &&
         m_dBottom < SY().m_nBaseMax;
}

bool cStageObj::IsOutOfArea(const cEdArea &a) const {
  // An active object is never out of the area, whatever the margins say.
  if (m_bActive) return false;
  double sx = SX().m_dPos, sy = SY().m_dPos;
  // Margins are given in cells and count only when their side is switched on. With the scroll at
  // 320 and a left margin of 2, the object is out once its right edge is at 256 or less.
  if (a.m_bLeft && TruncInt(sx - a.m_nLeft * 32.0) >= m_dRight) return true;
  if (a.m_bRight && TruncInt(sx + a.m_nRight * 32.0 + 640) <= m_dX) return true;
  if (a.m_bBottom && TruncInt(a.m_nBottom * 32.0 + sy + 480) <= m_dY) return true;
  if (a.m_bTop && TruncInt(sy - a.m_nTop * 32.0) >= m_dBottom) return true;
  // Touching the grid's edge counts as out regardless of the side switches. These are the very
  // places where clamp mode 2 parks an object: x 0, or a right edge of limit - 1.
  if (m_dX <= 0 || m_dRight >= SX().m_nLimit - 1 || m_dY <= 0 || m_dBottom >= SY().m_nLimit - 1) return true;
  return false;
}

// A cell outside the grid, or one whose block has no appear conditions: its
// hit mode depends on nothing but its fields.
static bool IsPlainCell(int index) {
  // The range tests come first, so that g_BlockHits is not read outside its bounds.
  return index < 0 || index >= (int)g_BlockHits.size() || !g_BlockHits[(size_t)index].bConds;
}

bool cStageObj::HitsBlockAtCorners() const {
  cPlayScene &s = *g_PlayScene;
  // The cells are those stored by the last ClampX and ClampY, so a position changed without a
  // clamp is not seen here.
  const int cells[4] = {s.CellIndex(m_nCellL, m_nCellT), s.CellIndex(m_nCellL, m_nCellB),
                        s.CellIndex(m_nCellR, m_nCellT), s.CellIndex(m_nCellR, m_nCellB)};
  for (int i = 0; i < 4; ++i) {
    // A box inside fewer cells meets a cell again: a cell without appear
    // conditions gives the answer it gave; one with them is asked again, as
    // its conditions may draw random numbers.
    bool bAsked = false;
    // A box lying within one plain cell asks once instead of four times. If that cell has
    // conditions, it is asked up to four times, and skipping a repeat could shift the sequence of
    // random numbers.
    for (int j = 0; j < i && !bAsked; ++j) bAsked = cells[j] == cells[i] && IsPlainCell(cells[i]);
    if (!bAsked && s.HitModeAt(cells[i], m_nGroup) != 0) return true;
  }
  return false;
}

bool cStageObj::HitsBlockAtCells() const { return HitsBlockAtCorners(); }

// ---- movement toward a target ----

void cStageObj::GetMoveTarget(double &x, double &y, const cCmdRun &run) {
  const cEdMove *mv = run.m_pEdCmd ? run.m_pEdCmd->m_Move.get() : nullptr;
  bool fixX = mv && mv->m_bLockX, fixY = mv && mv->m_bLockY;
  double cx = CenterX() + run.m_nOffsetX, cy = CenterY() + run.m_nOffsetY;
  // A locked axis keeps the value the caller passed in. With both axes locked this branch wins and
  // x is still written.
  if (fixY) {
    x = cx;
  } else if (fixX) {
    y = cy;
  } else {
    x = cx;
    y = cy;
  }
}

// The movement record has no keep-rectangles switch: the rectangles are always refreshed.
static void OnArrival(cStageObj &self, cStageObj *pTarget, const cCmdRun &) {
  self.UpdateDrawRect();
  if (pTarget) pTarget->UpdateDrawRect();
}

static bool StopOnArrival(const cCmdRun &run) {
  const cEdMove *mv = run.m_pEdCmd ? run.m_pEdCmd->m_Move.get() : nullptr;
  // Without a movement record the mover does not stop at its target.
  return mv && mv->m_bStopAtTarget;
}

// The velocity goes into the run; the object's own m_dVX and m_dVY are untouched. Stopping needs
// both bStop, which lets the calculation report arrival, and the record's own switch. Both
// rectangles are refreshed before ArriveAt is called.
void cStageObj::MoveTowardPoint(cCmdRun &run, cStageObj *pTarget, double x, double y, bool bSync, bool bStop) {
  bool arrived = CalcVelocityToPoint(run.m_dVX, run.m_dVY, run.m_nFacing, pTarget, CenterX(), CenterY(), x, y,
                                     run.m_dSpeed, bSync, false, bStop);
  if (arrived && StopOnArrival(run)) {
    OnArrival(*this, pTarget, run);
    ArriveAt(TruncInt(x), TruncInt(y), &run);
  }
}

// Works on one axis: the run's vertical speed is set to 0.
void cStageObj::MoveTowardX(cCmdRun &run, cStageObj *pTarget, double x, bool bSync, bool bStop) {
  bool arrived = CalcSpeedToX(run.m_dVX, run.m_dVY, run.m_nFacing, pTarget, CenterX(), x, run.m_dSpeed, bSync, bStop);
  if (arrived && StopOnArrival(run)) {
    OnArrival(*this, pTarget, run);
    ArriveAtX(TruncInt(x), &run);
  }
}

void cStageObj::MoveTowardY(cCmdRun &run, cStageObj *pTarget, double y, bool bSync, bool bStop) {
  bool arrived = CalcSpeedToY(run.m_dVX, run.m_dVY, run.m_nFacing, pTarget, CenterY(), y, run.m_dSpeed, bSync, bStop);
  if (arrived && StopOnArrival(run)) {
    OnArrival(*this, pTarget, run);
    ArriveAtY(TruncInt(y), &run);
  }
}

cCharaBase *cStageObj::FindNearestChara(cList<cCharaBase *> &list) {
  return FindNearestCharaAt(CenterX(), CenterY(), list);
}

// ---- free geometry ----

static void AddScrollWhenFollowing(double &vx, double &vy) {
  vx += ScrollSpeedX();
  vy += ScrollSpeedY();
}

// The velocity that meets a point moving with the scroll. False when the
// computation stops on a zero divisor: what was worked out so far is kept and
// the direction is left as it was.
static bool Intercept(double &vx, double &vy, double fromX, double fromY, double toX, double toY, double V) {
  double Sx = ScrollSpeedX(), Sy = ScrollSpeedY();
  double dx = toX - fromX, dy = toY - fromY;
  // Dividing by the longer distance keeps the ratio at 1 or below and avoids a zero divisor when
  // the points differ on one axis only.
  if (std::fabs(dy) >= std::fabs(dx)) {
    // The mover stands on the point: nothing to meet, the plain direction holds.
    if (dy * dy == 0) return true;
    // Solves for a velocity of length V with t * v = distance + t * scroll on both axes. For a
    // point 100 below, Sx 3, Sy 0 and V 5: W is 1, Y is 0, disc is 64 and vy is 4; then t is 25
    // and vx is 3, so both have moved 75 sideways when they meet.
    double W = dx * dx / (dy * dy) + 1;
    double Y = (2 * dx * dx * Sy - 2 * Sx * dx * dy) / (dy * dy);
    double R = dx * dx * Sy * Sy + dy * dy * Sx * Sx - 2 * Sx * Sy * dx * dy;
    double disc = Y * Y - 4 * W * (R / (dy * dy) - V * V);
    // A target that outruns the mover: keep the plain direction.
    if (disc < 0) return true;
    vy = (Y + std::sqrt(disc)) / (2 * W);
    if (dy < 0) vy = -vy;
    if (Sy - vy == 0) return false;
    double t = (fromY - toY) / (Sy - vy);
    if (t == 0) return false;
    vx = (dx + t * Sx) / t;
  } else {
    double W = dy * dy / (dx * dx) + 1;
    double Y = (2 * dy * dy * Sx - 2 * Sy * dx * dy) / (dx * dx);
    double R = dy * dy * Sx * Sx + dx * dx * Sy * Sy - 2 * Sx * Sy * dx * dy;
    double disc = Y * Y - 4 * W * (R / (dx * dx) - V * V);
    if (disc < 0) return true;
    vx = (Y + std::sqrt(disc)) / (2 * W);
    if (dx < 0) vx = -vx;
    if (Sx - vx == 0) return false;
    double t = (fromX - toX) / (Sx - vx);
    if (t == 0) return false;
    vy = (dy + t * Sy) / t;
  }
  return true;
}

// 1 is left, 2 is right and 0 means no horizontal movement, the same codes that CalcSpeedToX sets.
static int DirFromVX(double vx) { return vx < 0 ? 1 : (vx > 0 ? 2 : 0); }

bool CalcVelocityToPoint(double &vx, double &vy, int &dir, const cStageObj *pTarget, double fromX, double fromY,
                         double toX, double toY, double speed, bool bSync, bool bNoFlee, bool bStop) {
  double dx = toX - fromX, dy = toY - fromY;
  double Sx = ScrollSpeedX(), Sy = ScrollSpeedY();
  bool follow = g_SystemData.m_bMoveFollowsScroll != 0;
  bool targetSync = pTarget && pTarget->m_bScrollSync;
  vx = vy = 0;
  // A negative speed flees along a diagonal instead of straight away from the point. The factor is
  // 1/sqrt(2), so -4 gives about 2.83 on each axis and a total of 4. Equal coordinates flee toward
  // the positive side, and fleeing never reports arrival.
  if (!bNoFlee && speed < 0) {
    double s = -speed * 0.7071067811865476;
    vx = fromX >= toX ? s : -s;
    vy = fromY >= toY ? s : -s;
    dir = DirFromVX(vx);
    if (follow) {
      AddScrollWhenFollowing(vx, vy);
    } else if (pTarget && (bSync != targetSync)) {
      vx -= Sx;
      vy -= Sy;
    }
    return false;
  }
  double d = std::sqrt(dx * dx + dy * dy);
  // Standing on the point gives velocity 0 and direction 0 instead of a division by zero.
  if (d == 0) d = 1;
  // Scales the distance to the wanted speed: 30 and 40 at speed 5 give 3 and 4.
  vx = speed * dx / d;
  vy = speed * dy / d;
  if (follow) {
    AddScrollWhenFollowing(vx, vy);
  } else if (pTarget) {
    // When both are synced the plain direction holds. When only the target is synced, the mover
    // has to lead it, which Intercept works out at the same total speed. The other pairs take the
    // scroll off.
    if (bSync && targetSync) {
    } else if (bSync || !targetSync) {
      vx -= Sx;
      vy -= Sy;
    } else if (Sx != 0 || Sy != 0) {
      double V = std::sqrt(vx * vx + vy * vy);
      // On failure dir keeps the caller's value and no arrival is reported.
      if (!Intercept(vx, vy, fromX, fromY, toX, toY, V)) return false;
    }
  }
  dir = DirFromVX(vx);
  // Arrival is tested on each axis by itself: at speed 5, distances 5 and -4 have arrived, 5 and 6
  // have not.
  return bStop && std::fabs(dx) <= std::fabs(speed) && std::fabs(dy) <= std::fabs(speed);
}

bool CalcSpeedToX(double &vx, double &vy, int &dir, const cStageObj *pTarget, double fromX, double toX, double speed,
                  bool bSync, bool bStop) {
  double v;
  // dir names the side of the target, not the sign of the movement: with speed -3 and a target on
  // the right, dir is 2 and vx is -3. Equal positions count as left.
  if (fromX < toX) {
    dir = 2;
    v = speed;
  } else {
    dir = 1;
    v = -speed;
  }
  vx = v;
  if (!bSync && pTarget && pTarget->m_bScrollSync && g_SystemData.m_bMoveFollowsScroll && ScrollSpeedX() != 0)
    vx = ScrollSpeedX() + v;
  vy = 0;
  // Strictly less than one step must remain: a distance of 5 at speed 5 has not arrived yet,
  // unlike in CalcVelocityToPoint.
  return bStop && std::fabs(speed) > std::fabs(fromX - toX);
}

bool CalcSpeedToY(double &vx, double &vy, int &dir, const cStageObj *pTarget, double fromY, double toY, double speed,
                  bool bSync, bool bStop) {
  // Vertical movement gives no facing.
  dir = 0;
  double v = fromY >= toY ? -speed : speed;
  vy = v;
  if (!bSync && pTarget && pTarget->m_bScrollSync && g_SystemData.m_bMoveFollowsScroll && ScrollSpeedY() != 0)
    vy = ScrollSpeedY() + v;
  vx = 0;
  return bStop && std::fabs(speed) > std::fabs(fromY - toY);
}

static void AdvanceCircle(double &angle, double step) {
  double k = g_StageData.m_dFrameFactor;
  angle += step;
  // The angle is kept in units scaled by the frame factor, so a full turn is 360 * k. With k 2,
  // 718 plus a step of 5 gives 723 and wraps to 3.
  if (angle >= 360 * k) angle -= 360 * k;
}

double CircleMoveDX(int radius, int degPerUnit, double &angle, double step, double startDeg) {
  double k = g_StageData.m_dFrameFactor;
  double w = degPerUnit * 0.017453292519943295;
  double th = w * (angle / k + startDeg);
  // This is the first derivative of radius * sin(th) per scaled step. Radius 100, 1 degree per
  // unit, k 1 and phase 0 give about 1.745.
  double r = w * radius * std::cos(th) / k;
  // The result belongs to the angle before the step. CircleMoveDY advances the caller's angle as
  // well, so one variable passed to both moves on twice per round.
  AdvanceCircle(angle, step);
  return r;
}

double CircleMoveDY(int radius, int degPerUnit, double &angle, double step, double startDeg) {
  double k = g_StageData.m_dFrameFactor;
  double w = degPerUnit * 0.017453292519943295;
  double th = w * (angle / k + startDeg);
  // The second derivative of the same sine, so it is a change of speed rather than a speed.
  double r = -radius * w * w * std::sin(th) / (k * k);
  AdvanceCircle(angle, step);
  return r;
}

void CalcImpactVelocity(double &vx, double &vy, int8_t n, double dx, double dy) {
  // Strength 0 leaves the caller's velocity alone, whereas a zero direction below clears it.
  if (n == 0) return;
  double s = std::fabs(dx) + std::fabs(dy);
  if (s == 0) {
    vx = vy = 0;
    return;
  }
  double k = g_StageData.m_dFrameFactor;
  auto axis = [k](double a) {
    if (a == 0) return 0.0;
    // The positive root of k * v * v + v = 32 * |a|; the sign is put back afterwards. With k 1, n
    // 2 and direction (1, -1), each axis gets a share of size 1 and the result is about 5.18 and
    // -5.18.
    double v = (std::sqrt(1 + 128 * k * std::fabs(a)) - 1) / (2 * k);
    return a < 0 ? -v : v;
  };
  vx = axis(n * dx / s);
  vy = axis(n * dy / s);
}

// One sixtieth of the value, divided further by the frame factor: 120 per second with factor 2 is
// 1 per step.
double PerSecToPerFrame(double x) { return (x / g_StageData.m_dFrameFactor) * 0.016666666666666666; }

void CalcRangeEdges(int &lo, int &hi, int pos, int size, int lowReach, int highReach, int bWhole) {
  int half = size >> 1;
  int c = pos + half;
  // A side without reach ends at the centre, unless neither side has one and bWhole is set.
  // Position 100, size 32 and a low reach of 10 give 90 to 116; no reach at all gives 100 to 132
  // with bWhole and the single point 116 without.
  if (lowReach != 0)
    lo = c - half - lowReach;
  else if (bWhole && highReach == 0)
    lo = c - half;
  else
    lo = c;
  if (highReach != 0)
    hi = c + half + highReach;
  else if (bWhole && lowReach == 0)
    hi = c + half;
  else
    hi = c;
}

bool IsInRange(int lo, int hi, int otherLo, int otherHi, int margin, int bVertical, const cStageObj &ref) {
  int top = otherHi - margin;
  // The margin trims both ends of the other interval, except its bottom when the position box plus
  // margin fills the drawn cell: a box 28 high with margin 4 in a cell of 32 is not trimmed there.
  if (!g_SystemData.m_bRangeByHitBox && bVertical &&
      TruncInt(ref.m_dBottom - ref.m_dY) + margin + 1 >= ref.m_nDrawH)
    top = otherHi;
  return lo <= top && otherLo + margin <= hi;
}

// ---- chara searches ----

int CompareValue(int v, int value, int op) {
  switch (op) {
    case 0: return v == value;
    case 1: return v != value;
    case 2: return v >= value;
    case 3: return v <= value;
    case 4: return v > value;
    case 5: return v < value;
    // Signs are ignored, and the 64-bit form keeps the absolute value of the lowest int from
    // overflowing. A value of 0 counts as divisible, so codes 6 and 7 remain exact opposites.
    case 6: return value == 0 || (std::llabs((int64_t)v) % std::llabs((int64_t)value)) == 0;
    case 7: return value != 0 && (std::llabs((int64_t)v) % std::llabs((int64_t)value)) != 0;
    default: return 0;
  }
}

bool PassesCharaFilter(cCharaBase &c, const CHARAFILTER &f) {
  if (f.bFilterCid && c.m_EdChara.m_byCid != f.nCid) return false;
  // The dead are rejected whatever switches are set.
  if (c.m_bDead) return false;
  if (f.bExcludeSelf && c.m_nId == f.nSelfId) return false;
  if (f.bExcludeInv1 && c.m_EdChara.m_byInvincible == 1) return false;
  if (f.bExcludeInv2 && c.m_EdChara.m_byInvincible == 2) return false;
  if (f.bExcludeBlockChara && c.m_EdChara.m_byBlockChara != 0) return false;
  if (f.bFilterVar && !CompareValue(c.m_vecVar.At(f.nVarIndex), f.nValue, f.nOp)) return false;
  return true;
}

// These two overloads let the templates below walk lists of pointers and lists of objects alike.
static cCharaBase *AsChara(cCharaBase *p) { return p; }
static cCharaBase *AsChara(cChara &c) { return &c; }

template <class L>
static cCharaBase *FindCharaIn(L &list, const CHARAFILTER &f) {
  int64_t nRead = 0;
  cCharaBase *found = nullptr;
  for (auto &e : list) {
    cCharaBase *c = AsChara(e);
    ++nRead;
    if (c && PassesCharaFilter(*c, f)) {
      found = c;
      break;
    }
  }
  // Charges the entries actually read, null ones and the match included: a hit on the third entry
  // costs three units.
  SpendFrameWork(nRead * kCharaSearchWork);
  return found;
}

cCharaBase *FindChara(cList<cCharaBase *> &list, const CHARAFILTER &f) { return FindCharaIn(list, f); }
cCharaBase *FindChara(cList<cChara> &list, const CHARAFILTER &f) { return FindCharaIn(list, f); }

cCharaBase *FindChildChara(cVector<CHILDPAIR> &pairs, int nKey, const CHARAFILTER &f) {
  cCharaBase *found = nullptr;
  // Walks from the back, so the pair added last wins among equal keys when new pairs are appended.
  int i = (int)pairs.size() - 1;
  for (; i >= 0 && !found; --i) {
    CHILDPAIR &p = pairs.At(i);
    if (p.nKey == nKey && p.pChara && PassesCharaFilter(*p.pChara, f)) found = p.pChara;
  }
  // The loop also counts i down after a match, so this is the number of pairs read: with 5 pairs
  // and a match at index 3, i ends at 2 and 2 are charged. An empty vector charges 0.
  SpendFrameWork(((int64_t)pairs.size() - 1 - i) * kCharaSearchWork);
  return found;
}

template <class L>
static cCharaBase *NearestIn(double px, double py, L &list, int onScreen, const CHARAFILTER &f) {
  cCharaBase *best = nullptr;
  double bestD = 0;
  // The whole list is charged at once, since the walk has no early end.
  SpendFrameWork((int64_t)list.size() * kCharaSearchWork);
  for (auto &e : list) {
    cCharaBase *c = AsChara(e);
    if (!c || !c->m_bExist) continue;
    if (onScreen == 1 && !c->m_bActive) continue;
    if (onScreen == 0 && c->m_bActive) continue;
    if (!PassesCharaFilter(*c, f)) continue;
    // Distance is the sum of both axis distances between drawn centres. The strict comparison
    // below keeps the earlier entry on a tie, which the index must match.
    double d = std::fabs(c->CenterY() - py) + std::fabs(c->CenterX() - px);
    if (!best || d < bestD) best = c, bestD = d;
  }
  return best;
}

template <class L>
static cCharaBase *NearestEx(double px, double py, L &list, int nMode, const CHARAFILTER &f) {
  switch (nMode) {
    case 0: {
      cCharaBase *c = NearestIn(px, py, list, 1, f);
      // Off-screen charas are considered only when no on-screen one passes, and this second walk
      // is charged as well.
      return c ? c : NearestIn(px, py, list, 0, f);
    }
    case 1: return NearestIn(px, py, list, -1, f);
    case 2: return NearestIn(px, py, list, 1, f);
    default: return nullptr;
  }
}

[[noreturn]] static void NearIndexDiffers(double px, double py, int nMode, const cCharaBase *walked,
                                          const cCharaBase *found) {
  auto print = [](const char *what, const cCharaBase *c) {
    if (c)
      std::fprintf(stderr, "  %s: %d at (%d,%d)%s\n", what, c->m_nId, c->CenterX(), c->CenterY(),
                   c->m_bActive ? " on the screen" : "");
    else
      std::fprintf(stderr, "  %s: none\n", what);
  };
  std::fprintf(stderr, "nearest-chara index: the nearest chara to (%.17g,%.17g) in mode %d differs from the list's\n", px,
               py, nMode);
  print("walk of the list", walked);
  print("index", found);
  std::abort();
}

cCharaBase *FindNearestCharaEx(double px, double py, cList<cCharaBase *> &list, int nMode, const CHARAFILTER &f) {
  // A force list of the scene is asked of its index (unless the contact pass walks).
  cCharaBase *found = nullptr;
  if (list.empty()) return nullptr;
  // The walk is also the answer when the index declines the list by returning false.
  if (!g_PlayScene || g_PlayScene->m_bPlainHitPass || !g_PlayScene->m_NearIndex.Nearest(list, px, py, nMode, f, found))
    return NearestEx(px, py, list, nMode, f);
  // The comparison walk charges frame work like any other, so switching the check on also changes
  // the work spent.
  if (g_bCheckNearIndex) {
    cCharaBase *walked = NearestEx(px, py, list, nMode, f);
    if (walked != found) NearIndexDiffers(px, py, nMode, walked, found);
  }
  return found;
}
cCharaBase *FindNearestCharaEx(double px, double py, cList<cChara> &list, int nMode, const CHARAFILTER &f) {
  return NearestEx(px, py, list, nMode, f);
}
cCharaBase *FindNearestCharaEx(double px, double py, cVector<cCharaBase *> &list, int nMode, const CHARAFILTER &f) {
  return NearestEx(px, py, list, nMode, f);
}

cCharaBase *FindNearestCharaAt(double px, double py, cList<cCharaBase *> &list) {
  CHARAFILTER f;
  f.bExcludeInv2 = 1;
  // The stage setting decides whether an off-screen chara may be taken when none is on the screen.
  return FindNearestCharaEx(px, py, list, g_StageData.m_bPreferOnScreen ? 2 : 0, f);
}

// ---- random numbers ----

static thread_local uint32_t t_RandState = 1;

// Affects the calling thread only; a thread that never seeds starts from 1.
void SeedRand(uint32_t seed) { t_RandState = seed; }
uint32_t GetRandState() { return t_RandState; }

int NextRand() {
  // Unsigned arithmetic wraps at 32 bits by design. The low 16 bits are dropped and 15 kept,
  // giving 0 to 32767; state 1 becomes 2745024 and yields 41.
  t_RandState = t_RandState * 214013u + 2531011u;
  return (int)((t_RandState >> 16) & 32767);
}

int RandRange(int a, int b) {
  // The ends may come in either order and both can be drawn: 5 and 1 give 1 to 5. The 64-bit span
  // does not overflow, and equal ends still use up one number.
  int64_t lo = a < b ? a : b, hi = a < b ? b : a;
  int64_t r = NextRand();
  return (int)(lo + r % (hi - lo + 1));
}

// ---- surfaces ----

int PickSheetSurface(int index, int bPreferTwin) {
  if (g_bD3D) return index;
  bool twinExists = index + 18 < SURFACE_COUNT && g_Surfaces[index + 18].lpDDHolder;
  bool ownExists = index >= 0 && index < SURFACE_COUNT && g_Surfaces[index].lpDDHolder;
  // A preferred twin is taken only when it exists: index 4 becomes 22, or stays 4.
  if (bPreferTwin) return twinExists ? index + 18 : index;
  return ownExists ? index : index + 18;
}
