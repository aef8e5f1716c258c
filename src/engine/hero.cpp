/*
 * Runs the hero's side of a play step: flows set speeds and request jumps, StepX and StepY turn
 * speed, inertia and impacts into movement, and the hit and draw rectangles are derived from the
 * position. RunFlows clears the per-step flags before the flows run and reads them afterwards, so
 * DoJump and the movement commands report through them. Sizes exist in a base form and a scaled
 * form, and a change of flight state rebuilds both. Item touches and item commands are handled
 * here too, with an optional cross-check of the touch records.
 */
#include "engine/hero.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/err_box.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/engine_math.h"
#include "engine/item_obj.h"
#include "engine/play_scene.h"
#include "engine/work_pass.h"
#include "flow/flow_labels.h"
#include "flow/flow_run.h"
#include "media/input/input.h"

cVector<cHero> g_HeroList;

cHero::cHero() {}

cHero::cHero(const cHero &src) : cCharaBase() {
  cCharaBase::Assign(src);
  CopyHero(src);
}

cHero &cHero::operator=(const cHero &src) {
  if (this != &src) {
    cCharaBase::Assign(src);
    CopyHero(src);
  }
  return *this;
}

cHero::~cHero() {}

// The copy constructor and the assignment both rely on this for the hero's own fields, so a new
// field has to be added here or copies will miss it. The input is shared, as only its pointer is
// copied.
void cHero::CopyHero(const cHero &src) {
  m_pInput = src.m_pInput;
  m_nJumpHold = src.m_nJumpHold;
  m_bJumpReady = src.m_bJumpReady;
  m_bNoJump = src.m_bNoJump;
  m_dAccel = src.m_dAccel;
  m_bJumpDone = src.m_bJumpDone;
  m_bLockDir = src.m_bLockDir, m_bLockButtons = src.m_bLockButtons;
  m_nSavedFacing = src.m_nSavedFacing;
  m_Touching = src.m_Touching;
  m_lstTouchWalk = src.m_lstTouchWalk;
  m_bTouchWalkKept = src.m_bTouchWalkKept;
  m_nFloorKind = src.m_nFloorKind;
  m_dFloorValue = src.m_dFloorValue;
  m_nFloorCount = src.m_nFloorCount;
  m_nBlockItemCount = src.m_nBlockItemCount;
  m_nStepCount = src.m_nStepCount;
  m_rcHit3 = src.m_rcHit3;
  m_Box3 = src.m_Box3, m_BaseBox3 = src.m_BaseBox3;
  m_vecHitDisp = src.m_vecHitDisp;
  m_vecFlowChange = src.m_vecFlowChange;
  m_lstArrange = src.m_lstArrange;
}

void cHero::InitFromDef(int nId, cEdChara *pDef, double startX, double startY) {
  // The size is used as a factor, so 0 would shrink everything to nothing; the caller's definition
  // itself is corrected.
  if (pDef && pDef->m_byGiant == 0) pDef->m_byGiant = 1;
  cCharaBase::InitFromDef(pDef, startX, startY, 0);
  m_vecFlowChange.clear();
  int offX, offY, w, h;
  CalcHitBoxes(offX, offY, w, h);
  cEdChara &d = m_EdChara;
  Init(nId, d.m_byControl, d.m_byPlayerNo, d.m_byGroup, d.m_sGraphic, nullptr, 0, offX, offY, w, h, 32, 32, 1, 0, 0);
  m_pInput = g_Inputs.empty() ? nullptr : &g_Inputs.At(d.m_byPlayerNo);
  // Builds the boxes unscaled, because SetScale applies the size right after.
  SetFlyState(d.m_byFly, false);
  SetScale(d.m_byGiant, 1);
  m_bRight = d.m_byFacing;
  m_nSavedFacing = m_bRight;
  m_bHeadBump = 0;
  m_bNoJump = 0;
  m_nJumpHold = 0;
  m_bJumpReady = 1;
  m_bLockDir = m_bLockButtons = 0;
  m_dAccel = 4.0 / g_StageData.m_dFrameFactor;
  m_nFloorKind = 0;
  m_dFloorValue = 0;
  m_nFloorCount = 0;
  m_nBlockItemCount = 0;
  m_nStepCount = 0;
  BuildHitBoxDisplay();
  m_Touching.clear();
  m_lstTouchWalk.clear();
  m_bTouchWalkKept = g_bCheckBlockIndex;
  BuildFlows(m_EdChara.m_Flows, 0, -1);
}

// Places the body box inside the 32-dot cell, centred across and either on the cell's bottom or
// centred in height. A box 20 wide and 28 high gets offX 6, and offY 4 at the bottom or 2 when
// centred.
void cHero::CalcHitBoxes(int &offX, int &offY, int &w, int &h) {
  w = StageHitParam(m_bFly ? 2 : 0);
  h = StageHitParam(m_bFly ? 3 : 1);
  offX = (32 - w) >> 1;
  offY = StageHitParam(m_bFly ? 13 : 12) ? 32 - h : (32 - h) >> 1;
}

// Rebuilds each size and box from the stage's parameters for the new state. The base values stay
// unscaled; bRescale multiplies just the current ones, for a caller that does not scale
// afterwards. Landing from flight also drops speed and inertia, so none of the flight carries over
// into walking.
void cHero::SetFlyState(int nState, bool bRescale) {
  int wasFly = m_bFly;
  m_EdChara.m_byFly = (uint8_t)nState;
  cStageObj::SetFlyState(nState);
  if (m_bFly != wasFly) {
    m_nCrushGrace = 2;
    if (wasFly && !m_bFly) m_dVX = m_dVY = m_dInertiaX = m_dInertiaY = 0;
  }
  int offX, offY, w, h;
  // Must follow the change of state above, since the parameters are picked by m_bFly.
  CalcHitBoxes(offX, offY, w, h);
  m_nWidth = m_nBaseWidth = w;
  m_nHeight = m_nBaseHeight = h;
  m_nDrawW = m_nBaseDrawW = 32;
  m_nDrawH = m_nBaseDrawH = 32;
  m_nDrawOffX = m_nBaseDrawOffX = offX;
  m_nDrawOffY = m_nBaseDrawOffY = offY;
  switch (m_EdChara.m_byHitRange) {
    case 0:
      if (m_bFly)
        SetHitBoxes(StageHitParam(15), StageHitParam(6), StageHitParam(7));
      else
        SetHitBoxes(StageHitParam(14), StageHitParam(4), StageHitParam(5));
      break;
    case 1: SetHitBoxes(0, StageHitParam(8), StageHitParam(9)); break;
    case 2: SetHitBoxes(0, StageHitParam(40), StageHitParam(41)); break;
    case 3: SetHitBoxes(0, 32, 32); break;
    default: break;
  }
  int w8 = StageHitParam(8), h9 = StageHitParam(9), w10 = StageHitParam(10), h11 = StageHitParam(11);
  // The offsets count from the body box's corner, not the cell's. With a body 20 wide (offX 6) and
  // a box 12 wide, 16 - 6 - 6 gives 4, which leaves 4 dots on both sides.
  m_Box2 = m_BaseBox2 = {16 - (w8 >> 1) - offX, 16 - (h9 >> 1) - offY, w8, h9};
  m_Box3 = m_BaseBox3 = {16 - (w10 >> 1) - offX, 16 - (h11 >> 1) - offY, w10, h11};
  if (bRescale) {
    int s = m_EdChara.m_byGiant;
    m_nWidth *= s, m_nHeight *= s;
    m_nDrawOffX *= s, m_nDrawOffY *= s;
    m_nDrawW *= s, m_nDrawH *= s;
    for (HITBOX *b : {&m_Box1, &m_Box2, &m_Box3}) b->nOffX *= s, b->nOffY *= s, b->nW *= s, b->nH *= s;
  }
  NoteNearChanged();
  BuildHitBoxDisplay();
}

// Scales from the base boxes, so repeated calls do not multiply up.
void cHero::ScaleHitBoxes(int a) {
  m_Box1 = {a * m_BaseBox1.nOffX, a * m_BaseBox1.nOffY, a * m_BaseBox1.nW, a * m_BaseBox1.nH};
  m_Box2 = {a * m_BaseBox2.nOffX, a * m_BaseBox2.nOffY, a * m_BaseBox2.nW, a * m_BaseBox2.nH};
  m_Box3 = {a * m_BaseBox3.nOffX, a * m_BaseBox3.nOffY, a * m_BaseBox3.nW, a * m_BaseBox3.nH};
}

void cHero::UpdateHitRectX() {
  int x = TruncInt(m_dX);
  // Right and bottom edges are inclusive: x 100, offset 4 and width 12 give 104 to 115.
  m_rcHitArea.left = x + m_Box1.nOffX;
  m_rcHitArea.right = m_rcHitArea.left + m_Box1.nW - 1;
  m_rcHitPair.left = x + m_Box2.nOffX;
  m_rcHitPair.right = m_rcHitPair.left + m_Box2.nW - 1;
  m_rcHit3.left = x + m_Box3.nOffX;
  m_rcHit3.right = m_rcHit3.left + m_Box3.nW - 1;
}

void cHero::UpdateHitRectY() {
  int y = TruncInt(m_dY);
  m_rcHitArea.top = y + m_Box1.nOffY;
  m_rcHitArea.bottom = m_rcHitArea.top + m_Box1.nH - 1;
  m_rcHitPair.top = y + m_Box2.nOffY;
  m_rcHitPair.bottom = m_rcHitPair.top + m_Box2.nH - 1;
  m_rcHit3.top = y + m_Box3.nOffY;
  m_rcHit3.bottom = m_rcHit3.top + m_Box3.nH - 1;
}

void cHero::UpdateDrawRect() {
  cScroll &sx = g_PlayScene->m_ScrollX, &sy = g_PlayScene->m_ScrollY;
  // On a self-scrolling axis the hero and the view are truncated separately, otherwise their
  // difference is. With the hero at 100.5, the view at 50.7 and no offset, the first gives 50 and
  // the second 49.
  int left = sx.m_bAuto ? TruncInt(m_dX) - TruncInt(sx.m_dPos) - m_nDrawOffX : TruncInt(m_dX - sx.m_dPos - m_nDrawOffX);
  int top = sy.m_bAuto ? TruncInt(m_dY) - TruncInt(sy.m_dPos) - m_nDrawOffY : TruncInt(m_dY - sy.m_dPos - m_nDrawOffY);
  m_rcDraw.left = left;
  m_rcDraw.top = top;
  m_rcDraw.right = left + m_nDrawW - 1;
  m_rcDraw.bottom = top + m_nDrawH - 1;
  NoteNearChanged();
}

// The view follows the hero on an axis that does not scroll by itself.
static void FollowView(cScroll &s, double pos, int size, int half, int view) {
  if (s.m_bAuto) return;
  // Puts the hero's middle at the view's middle: at 400 and 20 wide in a 640 view, the view starts
  // at 400 - (320 - 10) = 90. It is then held inside the scroll limits, the lower one tested
  // first.
  s.m_dPos = pos - (half - (size >> 1));
  if (s.m_nMin > s.m_dPos)
    s.m_dPos = s.m_nMin;
  else if (s.m_nMax <= s.m_dPos + view)
    s.m_dPos = s.m_nMax - view;
}

int cHero::AdjustPosX() {
  FollowView(g_PlayScene->m_ScrollX, m_dX, m_nWidth, 320, 640);
  // The clamp runs after the view has moved, and the right edge is taken last, from the position
  // that results.
  int r = ClampX(m_bFly ? 0 : 1);
  m_dRight = m_nWidth + m_dX - 1;
  return r;
}

int cHero::AdjustPosY() {
  FollowView(g_PlayScene->m_ScrollY, m_dY, m_nHeight, 240, 480);
  int r = ClampY(m_bFly ? 0 : 1);
  m_dBottom = m_nHeight + m_dY - 1;
  return r;
}

// An impact replaces the speed outright and leaves inertia out for this step; otherwise inertia
// loses its friction first and is then added to the speed the flows set.
int cHero::StepX() {
  if (m_dImpactVX != 0) {
    m_dVX = m_dImpactVX;
  } else if (m_dInertiaX != 0) {
    ApplyFriction(m_dInertiaX, m_bFrictionX);
    if (m_nFloorCount != 0 && m_nFloorKind == 3) {
      // A floor value above 1 strengthens the inertia in its own direction, and one below 1
      // weakens it, stopping at 0 so that it cannot reverse. With 0.5 per frame, value 3 turns 2
      // into 3 and -2 into -3, while value 0 turns 0.3 into 0.
      double a = PerSecToPerFrame(m_dAccel) * (m_dFloorValue - 1);
      double &v = m_dInertiaX;
      if (v <= 0) {
        v -= a;
        if (v > 0) v = 0;
      } else {
        v += a;
        if (v < 0) v = 0;
      }
    }
    m_dVX += m_dInertiaX;
  }
  // The limit applies to the sum of all parts, so it must stay after them and before the move.
  double m = g_StageData.m_dMaxStep;
  if (m_dVX > m) m_dVX = m;
  if (m_dVX < -m) m_dVX = -m;
  m_dX += m_dVX;
  AdjustPosX();
  return 0;
}

int cHero::StepY() {
  ApplyImpactY();
  int mode = m_bFly ? 0 : 2;
  // Vertical inertia counts only in flight and while no impact is acting.
  if (m_dImpactVY == 0 && m_bFly && m_dInertiaY != 0) {
    ApplyFriction(m_dInertiaY, m_bFrictionY);
    m_dVY += m_dInertiaY;
  }
  int r = MoveY(mode);
  AdjustPosY();
  if (!m_bFly && (r == 5 || r == 6)) return 7;
  return r;
}

int cHero::RunFlows(int bDeathOnly) {
  g_PlayScene->m_pCurChara = this;
  g_PlayScene->m_bKillPending = 0;
  // The speed is set afresh each step, from the scroll or to 0, and the flows add to it. A walking
  // hero's vertical speed is left alone, because a jump or fall carries it from step to step.
  double sx = ScrollSpeedX(), sy = ScrollSpeedY();
  if (g_SystemData.m_bMoveFollowsScroll) {
    if (m_bFly) {
      m_dVX = sx;
      m_dVY = sy;
    } else {
      m_dVX = 0;
    }
  } else if (m_bScrollSync) {
    m_dVX = sx;
    if (m_bFly) m_dVY = sy;
  } else {
    m_dVX = 0;
    if (m_bFly) m_dVY = 0;
  }
  m_bNoGravity = 0;
  m_bFrictionX = m_bFrictionY = 1;
  m_bHidden = 0;
  m_bLockDir = m_bLockButtons = 0;
  m_bMoved = 0;
  m_bJumpDone = 0;
  if (m_nCrushGrace > 0) --m_nCrushGrace;
  StartScheduledAnimes();
  // A nonzero result ends the step here; queued flow changes and the jump reset below are not
  // reached.
  if (StepFlowList(bDeathOnly, 0)) return 1;
  g_PlayScene->m_pCurChara = nullptr;
  g_PlayScene->m_pCurFlow = nullptr;
  g_PlayScene->m_pCurCmd = nullptr;
  if (!m_vecFlowChange.empty()) {
    cVector<FLOWCHANGE> queue;
    // Swapping the queue out lets changes noted while these are made collect in the emptied
    // member, so the loop does not walk a vector that grows under it.
    queue.swap(m_vecFlowChange);
    size_t nMade = 0;
    {
      const cFlowChangeBatch batch(*this);
      // Past the frame's work the changes not yet made wait, first in the
      // queue, for the end of the next step; one is made each step at least.
      while (nMade < queue.size()) {
        CmdChangeFlow(this, const_cast<cEdFlowCmd *>(queue[nMade++].pCmd), 1);
        if (!FrameWorkLeft()) break;
      }
    }
    if (nMade < queue.size()) {
      queue.erase(queue.begin(), queue.begin() + (ptrdiff_t)nMade);
      // Newly noted changes go behind those left over: with A, B, C queued, work for A only and D
      // noted meanwhile, the next step finds B, C, D.
      for (FLOWCHANGE &c : m_vecFlowChange) queue.push_back(std::move(c));
      m_vecFlowChange.swap(queue);
    } else if (m_vecFlowChange.empty()) {
      // The emptied queue keeps its room for the next step's changes.
      queue.clear();
      m_vecFlowChange.swap(queue);
    }
  }
  FinishFlowStep();
  ++m_nStepCount;
  if (!m_bMoved && m_dInertiaX == 0 && m_dInertiaY == 0) m_Anime.Change(m_bFly ? 2 : 0, true);
  // Without a jump command in this step the hold is over, so the next press starts counting from
  // 0.
  if (!m_bJumpDone) {
    m_nJumpHold = 0;
    m_bJumpReady = 1;
    m_bHeadBump = 0;
  }
  return m_nHp <= 0;
}

// Handles one jump command per step for a walking hero: works out whether its keys are held, then
// launches, extends or cuts the rise, and finally resets on the ground.
void cHero::DoJump(cCmdRun &run) {
  if (m_bFly || m_bJumpDone) return;
  cFlowRun *flow = g_PlayScene->m_pCurFlow;
  cEdFlowCmd *cmd = run.m_pEdCmd;
  int kind = run.Param(0);
  // Only kinds 1 and 2 depend on the keys, through the flow's last key condition; without one they
  // count as not held. Other kinds act as if held.
  bool hasKeys = flow && flow->m_pEdFlow && !flow->m_pEdFlow->m_KeyCond.empty();
  bool held = true;
  if (kind == 1 || kind == 2) {
    held = hasKeys && m_pInput && CheckCurKeyCond(*m_pInput, flow->m_pEdFlow->m_KeyCond.back());
  }
  int k = g_StageData.m_nFrameFactor;
  if (kind == 2) {
    // The height follows the inertia. With k = 1, speeds 40 and 10 and heights 4 and 2, full is 4
    // and minimum 1; an inertia of 2 gives 2 * (2 / 4) + 2 = 3, passed on as 48.
    double K = k * 10.0;
    double full = run.Param(1) / K, minimum = run.Param(3) / K;
    double v = std::fabs(m_dInertiaX);
    int height;
    if (v >= full)
      height = run.Param(2);
    else if (v <= minimum)
      height = run.Param(4);
    else
      height = TruncInt((run.Param(2) - run.Param(4)) * (v / full) + run.Param(4));
    run.m_dSpeed = JumpSpeedFromHeight(height * 16.0);
  }
  if (held && !m_bNoJump) {
    ++m_nJumpHold;
    if (m_nJumpHold >= run.m_nUseTime && (!m_bRiseOver || m_bRiding) && m_bJumpReady && !m_bHeadBump &&
        (m_dVY < 0 || m_bRiding)) {
      // The hold has lasted its full time: the rise is marked over, and clearing m_bJumpReady
      // blocks another launch until the jump state is reset.
      m_bRiseOver = 1;
      m_bJumpReady = 0;
    } else if (!m_bFell && m_nJumpHold <= k && (!m_bRiseOver || m_bRiding) && m_bJumpReady && !m_bHeadBump &&
               !m_bImpactStarted && !run.m_bJumped) {
      // A launch is possible only in the first k steps of a hold, so a key kept down longer does
      // not start a new jump. A riding hero waits for the step where m_nSubIndex equals k and
      // leaves with 2% more speed.
      m_bJumping = 1;
      if (!m_bRiding) {
        m_dVY = run.m_dSpeed;
        run.m_bJumped = 1;
        if (cmd) PlayCmdSound(cmd->m_sSound);
      } else if (g_PlayScene->m_nSubIndex == k) {
        m_bRiding = 0;
        m_dVY = run.m_dSpeed * (double)1.02f;
        run.m_bJumped = 1;
        if (cmd) PlayCmdSound(cmd->m_sSound);
      }
    }
  } else {
    // Releasing before the full time cuts the rise to 30%, so -10 becomes -3 and a short press
    // makes a low jump.
    if (m_nJumpHold > 0 && m_nJumpHold < run.m_nUseTime && !m_bRiseOver && !m_bHeadBump && !m_bNoJump &&
        !m_bImpactStarted) {
      m_bRiding = 0;
      if (m_dVY < 0) m_dVY *= 0.3;
      m_bRiseOver = 1;
    }
    m_nJumpHold = 0;
    m_bJumpReady = 1;
    m_bHeadBump = 0;
  }
  // On the ground and not rising, a flow without key conditions is made ready to jump again at
  // once. With them the keys must be released first; while they stay held nothing is reset here.
  if (IsOnGround() && m_dVY >= 0) {
    if (!hasKeys) {
      m_nJumpHold = 0;
      m_bJumpReady = 1;
      m_bHeadBump = 0;
      m_bImpactStarted = 0;
      run.m_bJumped = 0;
    } else if (!held) {
      m_nJumpHold = 0;
      m_bJumpReady = 1;
      m_bHeadBump = 0;
      m_bImpactStarted = 0;
      run.m_nCount = 0;
    }
  }
  // Blocks a second jump command in this step and tells RunFlows to keep the hold count.
  m_bJumpDone = 1;
}

bool cHero::IsItemUntouched(int itemId) const {
  const bool held = m_Touching.Contains(itemId);
  // The list is compared with the set only if it has been kept without a gap; a mismatch aborts
  // the program.
  if (m_bTouchWalkKept && g_bCheckBlockIndex) {
    bool walked = false;
    for (int id : m_lstTouchWalk)
      if (id == itemId) walked = true;
    if (walked != held) {
      std::fprintf(stderr, "item pick-up: hero %d: the walk of its touched items says item %d is %s, the set says %s\n",
                   m_nId, itemId, walked ? "touched" : "untouched", held ? "touched" : "untouched");
      std::abort();
    }
  }
  return !held;
}

void cHero::NoteItemTouch(int itemId) {
  m_Touching.Insert(itemId);
  // One touch noted with the check off leaves the list incomplete, so the comparison stays off
  // even if the check is turned on later.
  if (!g_bCheckBlockIndex) m_bTouchWalkKept = 0;
  if (m_bTouchWalkKept) m_lstTouchWalk.push_back(itemId);
}

void cHero::EndItemTouch(int itemId) {
  const bool held = m_Touching.Erase(itemId);
  if (!g_bCheckBlockIndex) m_bTouchWalkKept = 0;
  if (!m_bTouchWalkKept) return;
  const size_t before = m_lstTouchWalk.size();
  m_lstTouchWalk.remove(itemId);
  if ((before != m_lstTouchWalk.size()) != held) {
    std::fprintf(stderr, "item pick-up: hero %d: ending the touch of item %d took %zu entries from the walk, %d from the set\n",
                 m_nId, itemId, before - m_lstTouchWalk.size(), held ? 1 : 0);
    std::abort();
  }
}

// Runs the commands in order and stops at the first nonzero result, which it returns. The hero's
// death takes precedence and gives 2, also for an empty list.
int cHero::RunItemCommands(const cVector<cEdFlowCmd> &list, bool bTaken) {
  g_PlayScene->m_bItemMsgShown = 0;
  for (const cEdFlowCmd &src : list) {
    // An item's command is its flow command kind's pass; a flow change, the items'.
    const cWorkPass pass(src.m_byKind >= 2 ? CmdWorkPass(src.m_byKind + kItemCmdKindOffset) : WORKPASS_ITEMS);
    // Only taken items are charged to the frame's work; once it is used up, the remaining commands
    // are dropped.
    if (bTaken) {
      if (!FrameWorkLeft()) break;
      SpendFrameWork(kItemCmdWork + (src.m_byKind == FLOWCMD_GETITEM - kItemCmdKindOffset ? kItemTakeWork : 0));
    }
    int r;
    if (src.m_byKind != 23 && !m_lstArrange.empty()) {
      // The arrangement changes a copy, since the list belongs to the caller. It serves one
      // command and is cleared before that command runs, so entries the command adds wait for the
      // next one. Kind 23 leaves it pending.
      cEdFlowCmd cmd = src;
      ApplyHeroArrangeList(this, &cmd);
      m_lstArrange.clear();
      r = ExecItemCmd(this, &cmd);
    } else {
      // The executors only read the command.
      r = ExecItemCmd(this, const_cast<cEdFlowCmd *>(&src));
    }
    if (m_nHp <= 0) return 2;
    if (r) return r;
  }
  return m_nHp <= 0 ? 2 : 0;
}

void cHero::ShowPicture(int nIconKind, int nGraphic, int nRow) {
  if (!g_PlayScene) return;
  g_PlayScene->m_lstMessage.emplace_back();
  g_PlayScene->m_lstMessage.back().Init(2, nullptr, nIconKind, nGraphic, nRow, 4, 0, 0, 0, 0, 0, 1, 2, 30, 0, m_nId, 0,
                                        0, 0, 0, 0, 0, 0, 0);
}

void cHero::BuildHitBoxDisplay() {
  m_vecHitDisp.clear();
  auto add = [&](int type, int w, int h, int kindIdx, int colourIdx) {
    HITBOXDISP d;
    d.nType = type;
    d.w = w;
    d.h = h;
    d.nKind = StageHitParam(kindIdx);
    // Colour numbers past the eight of the palette's animated rows wrap.
    d.nColor = 208 + 4 * (StageHitParam(colourIdx) & 7);
    m_vecHitDisp.push_back(d);
  };
  add(0, m_nWidth, m_nHeight, 16, 20);
  add(2, m_Box3.nW, m_Box3.nH, 19, 23);
  add(1, m_Box1.nW, m_Box1.nH, 17, 21);
  add(3, m_Box2.nW, m_Box2.nH, 18, 22);
  // Largest area first, with equal areas in the order added. The product is taken in 64 bits
  // because scaled sizes could overflow an int.
  std::stable_sort(m_vecHitDisp.begin(), m_vecHitDisp.end(), [](const HITBOXDISP &a, const HITBOXDISP &b) {
    return (int64_t)a.w * a.h > (int64_t)b.w * b.h;
  });
}

