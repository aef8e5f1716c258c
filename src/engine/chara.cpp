/*
 * Builds a computer chara from its stored definition, decides whether it runs, and steps its flows
 * and motion on top of cCharaBase. CheckActiveArea has to see the charas of a linked group before
 * CheckActivation reads the shared group flags, or a member could miss a flag set after it.
 * RunFlows resets the velocities and lets the flows set new ones, which StepX and StepY combine
 * with knock-back and inertia, so the steps must come after it.
 */
#include "engine/chara.h"

#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/engine_math.h"
#include "engine/play_scene.h"
#include "core/err_box.h"

cList<cChara> g_CharaList;

cChara::cChara() {}

cChara::cChara(const cChara &src) : cCharaBase() {
  cCharaBase::Assign(src);
  CopyChara(src);
}

cChara &cChara::operator=(const cChara &src) {
  if (this != &src) {
    cCharaBase::Assign(src);
    CopyChara(src);
  }
  return *this;
}

cChara::~cChara() {}

// The cast relies on m_nListSeq being nonzero just for members of g_CharaList, whose elements are
// cChara.
void cCharaBase::NoteDeathState() {
  // Only a chara of the list has a place; the hero is looked at by itself.
  if (m_nListSeq == 0 || m_bDeathWatched || (!m_bRemove && m_nHp > 0) || !g_PlayScene) return;
  g_PlayScene->WatchDeath(static_cast<cChara &>(*this));
}

void cChara::CopyChara(const cChara &src) {
  m_bInArea = src.m_bInArea;
  m_bAwake = src.m_bAwake;
  m_Item = src.m_Item;
  m_nIconCount = src.m_nIconCount;
  m_bIgnoreX = src.m_bIgnoreX, m_bIgnoreY = src.m_bIgnoreY;
  m_bActivated = src.m_bActivated;
  m_nAux6 = src.m_nAux6;
}

void cChara::InitFromDef(int nId, cEdChara *pDef, cItemObj *pCarried, double startX, double startY, int nClone) {
  // Writes 1 into the caller's definition before the base copies it. A scale of 0 would make
  // RescaleY work with 0 - 1 and push the chara down.
  if (pDef && pDef->m_byGiant == 0) pDef->m_byGiant = 1;
  cCharaBase::InitFromDef(pDef, startX, startY, (int16_t)nClone);
  cEdChara &d = m_EdChara;
  int w, h, offX, offY;
  if (d.m_byBlockChara) {
    w = h = 32;
    offX = offY = 0;
  } else {
    bool fly = d.m_byFly != 0;
    w = StageHitParam(fly ? 26 : 24);
    h = StageHitParam(fly ? 27 : 25);
    // Centres the body in its 32-pixel cell: a width of 20 gives 6. A height of 28 gives 4 when it
    // stands on the cell's bottom and 2 when centred.
    offX = (32 - w) >> 1;
    offY = StageHitParam(fly ? 35 : 34) ? 32 - h : (32 - h) >> 1;
  }
  Init(nId, d.m_byControl, d.m_byPlayerNo, d.m_byGroup, d.m_sGraphic, nullptr, 0, offX, offY, w, h, 32, 32, d.m_byFacing,
       d.m_byFly, (int16_t)nClone);
  if (d.m_byBlockChara) {
    m_Box2 = m_BaseBox2 = {0, 0, 32, 32};
    m_Box1 = m_BaseBox1 = HITBOX();
  } else {
    switch (d.m_byHitRange) {
      case 0:
        if (m_bFly)
          SetHitBoxes(StageHitParam(37), StageHitParam(30), StageHitParam(31));
        else
          SetHitBoxes(StageHitParam(36), StageHitParam(28), StageHitParam(29));
        break;
      case 1: SetHitBoxes(0, StageHitParam(32), StageHitParam(33)); break;
      case 2: SetHitBoxes(0, StageHitParam(44), StageHitParam(45)); break;
      case 3: SetHitBoxes(0, 32, 32); break;
      default: break;
    }
    int w32 = StageHitParam(32), h33 = StageHitParam(33);
    m_Box2 = m_BaseBox2 = {16 - (w32 >> 1) - offX, 16 - (h33 >> 1) - offY, w32, h33};
  }
  SetScale(d.m_byGiant, 1);
  m_bAwake = 0;
  m_nIconCount = 0;
  // Without an item just the graphic is zeroed; the other fields of m_Item keep what they held.
  if (pCarried)
    m_Item = *pCarried;
  else
    m_Item.m_EdItem.m_sGraphic = 0;
  switch (d.m_byActiveArea) {
    case 0: m_bIgnoreX = m_bIgnoreY = 0; break;
    case 1: m_bIgnoreX = 0, m_bIgnoreY = 1; break;
    case 2: m_bIgnoreX = 1, m_bIgnoreY = 0; break;
    case 3: m_bIgnoreX = m_bIgnoreY = 1; break;
    default: break;
  }
  m_bActivated = 0;
  m_nAux6 = 0;
  m_Anime.Set(m_bFly ? 0 : 1, true);
  BuildFlows(m_EdChara.m_Flows, 0, -1);
}

void cChara::PlaceAtBlock(int col, int row) {
  m_dX = (double)(col + g_PlayScene->m_ScrollX.m_nMargin) * 32 + m_nBaseDrawOffX + 0.5;
  m_dY = m_nBaseDrawOffY + (double)(row + g_PlayScene->m_ScrollY.m_nMargin) * 32;
  KeepCenterX(m_EdChara.m_byGiant, 1);
  AdjustPosX();
  AdjustPosY();
}

// Works from the base boxes, so repeated scaling does not pile up: a base width of 24 gives 48 at
// 2 and 24 again at 1. A block chara takes its current size, which must be up to date.
void cChara::ScaleHitBoxes(int a) {
  if (m_EdChara.m_byBlockChara) {
    m_Box1 = m_Box2 = {0, 0, m_nWidth, m_nHeight};
    return;
  }
  m_Box1 = {a * m_BaseBox1.nOffX, a * m_BaseBox1.nOffY, a * m_BaseBox1.nW, a * m_BaseBox1.nH};
  m_Box2 = {a * m_BaseBox2.nOffX, a * m_BaseBox2.nOffY, a * m_BaseBox2.nW, a * m_BaseBox2.nH};
}

// Edges are inclusive: x 100.5, offset 4 and width 24 give 104 to 127. A width of 0 puts right one
// below left.
void cChara::UpdateHitRectX() {
  int x = TruncInt(m_dX);
  m_rcHitArea.left = x + m_Box1.nOffX;
  m_rcHitArea.right = m_rcHitArea.left + m_Box1.nW - 1;
  m_rcHitPair.left = x + m_Box2.nOffX;
  m_rcHitPair.right = m_rcHitPair.left + m_Box2.nW - 1;
}

void cChara::UpdateHitRectY() {
  int y = TruncInt(m_dY);
  m_rcHitArea.top = y + m_Box1.nOffY;
  m_rcHitArea.bottom = m_rcHitArea.top + m_Box1.nH - 1;
  m_rcHitPair.top = y + m_Box2.nOffY;
  m_rcHitPair.bottom = m_rcHitPair.top + m_Box2.nH - 1;
}

cItemObj *cChara::GetItemObj() { return &m_Item; }
int cChara::AdjustPosX() { return ClampX(2); }
int cChara::AdjustPosY() { return ClampY(2); }

int cChara::StepX() {
  // Knock-back replaces the flow's speed outright, and inertia then neither acts nor wears off.
  // Otherwise inertia, after friction, is added to that speed.
  if (m_dImpactVX != 0) {
    m_dVX = m_dImpactVX;
  } else if (m_dInertiaX != 0) {
    ApplyFriction(m_dInertiaX, m_bFrictionX);
    m_dVX += m_dInertiaX;
  }
  int r = MoveX(2);
  AdjustPosX();
  return r == 3 ? 4 : r;
}

int cChara::StepY() {
  ApplyImpactY();
  if (m_dImpactVY == 0 && m_bFly && m_dInertiaY != 0) {
    ApplyFriction(m_dInertiaY, m_bFrictionY);
    m_dVY += m_dInertiaY;
  }
  int r = MoveY(2);
  AdjustPosY();
  if (m_bFly && (r == 3 || r == 6)) return 8;
  if (!m_bFly && (r == 5 || r == 6)) return 7;
  return r;
}

bool cChara::CheckActiveArea(cVector<uint8_t> &groupFlags) {
  if (IsOnScreenAxis(m_bIgnoreX, m_bIgnoreY)) {
    m_bInArea = 1;
    if (m_EdChara.m_byGroupLink) groupFlags.At(m_EdChara.m_sGroupNo) = 1;
    return true;
  }
  m_bInArea = 0;
  return false;
}

bool cChara::CheckActivation(cVector<uint8_t> &groupFlags) {
  // A walker in a jump, or one already activated and falling, goes on off screen instead of
  // hanging in the air. m_bActivated is needed there because InitFromDef sets m_bFell, which would
  // otherwise start a new walker at once.
  bool on = m_bInArea || (m_EdChara.m_byGroupLink && groupFlags.At(m_EdChara.m_sGroupNo) != 0) ||
            (!m_bFly && m_bJumping) || (!m_bFly && m_bActivated && m_bFell);
  if (!on) return false;
  m_bActivated = 1;
  if (m_EdChara.m_byActivation == 1) m_bIgnoreX = m_bIgnoreY = 1;
  UpdateDrawRect();
  return true;
}

// The velocities a chara starts its sub-step with, before its flows move it.
static void StartStepVelocity(cCharaBase &c) {
  // A walker keeps its vertical velocity from step to step, since gravity and jumps build on it; a
  // flyer's is set afresh.
  if (g_SystemData.m_bMoveFollowsScroll) {
    c.m_dVX = 0;
    if (c.m_bFly) c.m_dVY = 0;
  } else if (c.m_bScrollSync) {
    c.m_dVX = ScrollSpeedX();
    if (c.m_bFly) c.m_dVY = ScrollSpeedY();
  } else {
    c.m_dVX = 0;
    if (c.m_bFly) c.m_dVY = 0;
  }
}

int cChara::RunFlows(int bDeathOnly) {
  g_PlayScene->m_pCurChara = this;
  g_PlayScene->m_bKillPending = 0;
  StartStepVelocity(*this);
  m_bNoGravity = 0;
  m_bFrictionX = m_bFrictionY = 1;
  m_bHidden = 0;
  m_bMoved = 0;
  if (m_nCrushGrace > 0) --m_nCrushGrace;
  StartScheduledAnimes();
  // An early stop skips FinishFlowStep, so requested flow deletions and group clears stay pending.
  if (StepFlowList(bDeathOnly, 1)) return 1;
  FinishFlowStep();
  if (!m_bMoved && m_dInertiaX == 0 && m_dInertiaY == 0) m_Anime.Change(m_bFly ? 2 : 0, true);
  return m_nHp <= 0;
}

bool cCharaBase::StepFlowList(int bDeathOnly, int bStopOnRemove) {
  // f refers into m_vecFlowRun and is read again after Step and End, so the mark must hold
  // deletions back until the loop is done.
  const cFlowBusy busy(this);
  for (int i = 0; i < (int)m_vecFlowRun.size(); ++i) {
    cFlowRun &f = m_vecFlowRun[(size_t)i];
    if (!f.m_bRunning) continue;
    if (!f.HasCmds()) {
      f.End(this);
      continue;
    }
    if (f.m_bPaused || f.m_bStopped) continue;
    if (bDeathOnly && f.GetTrigger() != FLOWTRIGGER_DIED) continue;
    SpendFrameWork(FlowWalkWork(kFlowStepWork, 1));
    if (f.Step(this)) f.End(this);
    int trig = f.GetTrigger();
    // In a normal pass, HP at 0 ends the walk unless the flow just stepped was itself a death
    // flow; the flows after it do not step.
    if ((bStopOnRemove && m_bRemove) || (!bDeathOnly && trig != FLOWTRIGGER_DIED && m_nHp <= 0)) {
      // The flow step ends here: nothing of the scene points into the chara's flows.
      g_PlayScene->m_pCurChara = nullptr;
      g_PlayScene->m_pCurFlow = nullptr;
      g_PlayScene->m_pCurCmd = nullptr;
      return true;
    }
  }
  return false;
}

void cCharaBase::FinishFlowStep() {
  g_PlayScene->m_pCurChara = nullptr;
  g_PlayScene->m_pCurFlow = nullptr;
  g_PlayScene->m_pCurCmd = nullptr;
  if (m_bDeleteFlows && !IsFlowBusy()) {
    EraseFlows([&](int i) { return m_vecFlowRun[(size_t)i].m_bDeleteReq != 0; });
    m_bDeleteFlows = 0;
  }
  if (m_bClearGroups) {
    for (int i = 0; i < (int)m_vecGroupEnded.size(); ++i) {
      if (m_vecGroupEnded[(size_t)i]) {
        m_vecGroupEnded[(size_t)i] = 0;
        if ((size_t)i < m_vecGroupStarted.size()) m_vecGroupStarted[(size_t)i] = 0;
      }
    }
    m_bClearGroups = 0;
  }
}

void cChara::DoJump(cCmdRun &run) {
  bool inAir = m_bFell || m_bHeadBump || m_bImpactStarted || m_nAirFrames != 0;
  auto jump = [&]() {
    run.m_bJumped = 1;
    if (run.m_pEdCmd) PlayCmdSound(run.m_pEdCmd->m_sSound);
    m_dVY = run.m_dSpeed;
    m_bJumping = 1;
    m_bRiseOver = 1;
    // ApplyCharaGravity skips a riding chara, so the jump must end the ride.
    m_bRiding = 0;
  };
  // Here a command that starts in the air waits 4 * m_nFrameFactor steps, 8 for a factor of 2, and
  // then counts as jumped without a jump. The other mode jumps on each call made while not in the
  // air.
  if (!g_SystemData.m_bJumpOld) {
    if (!run.m_bJumped) {
      if (!inAir) {
        jump();
      } else if (run.m_nStep >= 4 * g_StageData.m_nFrameFactor) {
        run.m_bJumped = 1;
        m_bHeadBump = m_bImpactStarted = 0;
        run.m_nCount = 0;
      }
    } else if (IsOnGround()) {
      m_bHeadBump = m_bImpactStarted = 0;
      run.m_nCount = 0;
    }
  } else if (!inAir) {
    jump();
  }
}

// Touching edges count as a hit: m_dRight 64 meets a left of 64.
bool cChara::HitTestRect(double left, double top, double right, double bottom) const {
  return m_dX <= right && m_dRight >= left && m_dY <= bottom && m_dBottom >= top;
}
