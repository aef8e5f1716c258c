/*
 * Keeps the state that the hero and the computer charas share and applies the play rules to it,
 * from copying and set-up through block contacts, knock-back and jump arithmetic to HP, SP and the
 * animation set. InitFromDef comes before InitTargets, which fills the target slots it makes.
 * Knock-back enters through ApplyImpact, is mixed into the vertical velocity by ApplyImpactY and
 * wears off through the decay calls. HP reaching 0 is passed on by NoteDeathState, so that the
 * scene can find the chara. Negative vertical speeds point up.
 */
#include "engine/chara_base.h"

#include <cmath>

#include "core/containers.h"
#include "data/database.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/attack_obj.h"
#include "engine/engine_math.h"
#include "engine/hero.h"
#include "engine/play_scene.h"

int StageHitParam(int index) {
  if (index < 0 || index >= kStageHitParamCount) return 0;
  return g_StageData.m_anHitParam[index];
}

// ---- life cycle ----

cCharaBase::cCharaBase() {}

cCharaBase::cCharaBase(const cCharaBase &src) : cStageObj() { CopyCharaBase(src); }

cCharaBase &cCharaBase::operator=(const cCharaBase &src) {
  if (this != &src) CopyCharaBase(src);
  return *this;
}

cCharaBase::~cCharaBase() {
  if (!m_bDetached) Detach();
  // Gives back the bytes still counted for this chara, or g_nFlowBytesHeld would go on charging
  // for one that is gone.
  HoldFlowBytes(-m_nFlowBytes);
}

void cCharaBase::Assign(const cCharaBase &src) {
  if (this != &src) CopyCharaBase(src);
}

// The target and parent pointers are taken over without AddRef, so nothing here records the copy
// with those charas. List place, death watch, group entries and the flow-busy count stay the
// receiving object's own.
void cCharaBase::CopyCharaBase(const cCharaBase &src) {
  cStageObj::Assign(src);
  m_bDetached = src.m_bDetached;
  m_vecTarget = src.m_vecTarget;
  m_pParent = src.m_pParent;
  ClearRefs();
  m_vecRef = src.m_vecRef;
  m_nRefHoles = src.m_nRefHoles;
  if (src.m_bRefsMapped) MapRefs();
  m_vecAttackRef = src.m_vecAttackRef;
  m_nAttackRefHoles = src.m_nAttackRefHoles;
  m_bCreditParent = src.m_bCreditParent;
  m_nCreditArg = src.m_nCreditArg;
  m_EdChara = src.m_EdChara;
  m_nFlowSerial = src.m_nFlowSerial;
  // m_EdChara must be copied by now, as the runs are bound to the stored flows inside it.
  CopyFlowRuns(src.m_vecFlowRun);
  m_vecGroupStarted = src.m_vecGroupStarted;
  m_vecGroupEnded = src.m_vecGroupEnded;
  m_vecGroupFrame = src.m_vecGroupFrame;
  m_bClearGroups = src.m_bClearGroups;
  m_bDeleteFlows = src.m_bDeleteFlows;
  m_dStartX = src.m_dStartX, m_dStartY = src.m_dStartY;
  m_bMoved = src.m_bMoved;
  m_dImpactVX = src.m_dImpactVX, m_dImpactVY = src.m_dImpactVY;
  m_bImpactStarted = src.m_bImpactStarted;
  m_dPrevImpactVY = src.m_dPrevImpactVY;
  m_bNoGravity = src.m_bNoGravity;
  m_nWallSide = src.m_nWallSide;
  m_bFell = src.m_bFell, m_bRiseOver = src.m_bRiseOver, m_bJumping = src.m_bJumping;
  m_nAux4 = src.m_nAux4;
  m_bHeadBump = src.m_bHeadBump;
  m_nAirFrames = src.m_nAirFrames;
  m_pFootCell = src.m_pFootCell, m_pLastFootCell = src.m_pLastFootCell, m_pPrevFootCell = src.m_pPrevFootCell;
  m_nCrushGrace = src.m_nCrushGrace;
  m_bPinX = src.m_bPinX, m_bPinY = src.m_bPinY, m_nPinX = src.m_nPinX, m_nPinY = src.m_nPinY;
  m_bDead = src.m_bDead;
  m_nDeathFrames = src.m_nDeathFrames;
  m_bHitL = src.m_bHitL, m_bHitR = src.m_bHitR, m_bHitU = src.m_bHitU, m_bHitD = src.m_bHitD;
  m_bPushed = src.m_bPushed;
  m_bRiding = src.m_bRiding;
  m_nRideId = src.m_nRideId;
  m_rcSaved1 = src.m_rcSaved1;
  m_rcSaved2 = src.m_rcSaved2;
  m_nHp = src.m_nHp;
  m_HpGauge = src.m_HpGauge;
  m_nSp = src.m_nSp;
  m_SpGauge = src.m_SpGauge;
  m_vecVar = src.m_vecVar;
  m_nInvTimer = src.m_nInvTimer;
  m_lstInvFrom = src.m_lstInvFrom;
  m_lstAnime = src.m_lstAnime;
  m_CharaEffect = src.m_CharaEffect;
  m_bRemove = src.m_bRemove;
  m_sAux5 = src.m_sAux5;
  m_nSightDot = src.m_nSightDot;
  m_bHidden = src.m_bHidden;
  m_Box1 = src.m_Box1, m_BaseBox1 = src.m_BaseBox1, m_rcHitArea = src.m_rcHitArea;
  m_Box2 = src.m_Box2, m_BaseBox2 = src.m_BaseBox2, m_rcHitPair = src.m_rcHitPair;
  NoteDeathState();
}

void cCharaBase::InitFromDef(cEdChara *pDef, double startX, double startY, int16_t sTag) {
  m_sTag = sTag;
  m_vecAttackRef.clear();
  m_nAttackRefHoles = 0;
  ClearRefs();
  m_vecTarget.assign(4, nullptr);
  m_pParent = nullptr;
  m_nFlowSerial = 0;
  m_vecGroupStarted.assign(kFlowGroupCount, 0);
  m_vecGroupEnded.assign(kFlowGroupCount, 0);
  m_vecGroupFrame.assign(kFlowGroupCount, 0);
  m_bClearGroups = m_bDeleteFlows = 0;
  m_dStartX = startX;
  m_dStartY = startY;
  m_dImpactVX = m_dImpactVY = m_dPrevImpactVY = 0;
  m_bImpactStarted = 0;
  m_bNoGravity = 0;
  m_bMoved = 0;
  m_bRiseOver = m_bJumping = m_bHeadBump = 0;
  m_nAux4 = 0;
  m_nAirFrames = 0;
  m_pFootCell = m_pLastFootCell = m_pPrevFootCell = nullptr;
  m_nCrushGrace = 0;
  m_bHitL = m_bHitR = m_bHitU = m_bHitD = 0;
  m_bPushed = m_bRiding = m_nRideId = 0;
  m_bPinX = m_bPinY = m_nPinX = m_nPinY = 0;
  m_nInvTimer = 0;
  m_lstInvFrom.clear();
  m_nWallSide = -1;
  // Starts as falling until LandOnBlock clears it, so cChara::DoJump takes a fresh chara to be in
  // the air.
  m_bFell = 1;
  m_bDead = 0;
  m_nDeathFrames = 0;
  m_nHp = m_nSp = 0;
  m_HpGauge = CHARAGAUGE();
  m_SpGauge = CHARAGAUGE();
  m_vecVar.assign(9, 0);
  if (pDef) {
    m_EdChara = *pDef;
    m_nHp = m_EdChara.m_nMhp;
    m_nSp = m_EdChara.m_nMsp;
  }
  m_bRemove = 0;
  m_bHidden = 0;
  m_bScrollSync = m_EdChara.m_bySyncScroll;
  m_nSightDot = HblToDot((int8_t)m_EdChara.m_bySight);
  m_dFriction = SpeedParamToDot(m_EdChara.m_sStop);
  ResetEffectState();
  if (m_EdChara.m_sCharaEffect)
    m_CharaEffect.Start(m_EdChara.m_sCharaEffect, m_EdChara.m_byCharaEffectMode, m_EdChara.m_byCharaEffectLoop);
  // Forced, because m_EdChara already holds this very number and an unforced call would return
  // without building the lists.
  SetAnimeSet(m_EdChara.m_sAnimeSet, true);
  m_lstAnime.clear();
  m_bCreditParent = 0;
  m_nCreditArg = 0;
  m_bDetached = 0;
  NoteDeathState();
}

void cCharaBase::InitTargets(cCharaBase *pParent) {
  cHero *hero = g_HeroList.empty() ? nullptr : &g_HeroList.At(0);
  m_vecTarget.At(0) = hero;
  if (hero && hero != this) hero->AddRef(this, 0);
  m_pParent = pParent;
  if (pParent) pParent->AddRef(this, 4);
}

void cCharaBase::ResetEffectState() { m_CharaEffect = cCharaEffectRun(); }

// ---- virtual defaults ----

cItemObj *cCharaBase::GetItemObj() { return nullptr; }
int cCharaBase::AdjustPosX() { return 0; }
int cCharaBase::AdjustPosY() { return 0; }
int cCharaBase::StepX() { return 0; }
int cCharaBase::StepY() { return 0; }
int cCharaBase::RunFlows(int) { return 0; }
void cCharaBase::DoJump(cCmdRun &) {}

// ---- placement and centring ----

void cCharaBase::SetBlockPos(int col, int row) {
  SetBlockPosX(col);
  SetBlockPosY(row);
}

void cCharaBase::SetBlockPosX(int col) {
  // Column 3 with a margin of 2 and a draw offset of 4 gives 5 * 32 + 4 + 0.5 = 164.5, before the
  // scale shift and the clamp.
  m_dX = (double)(col + g_PlayScene->m_ScrollX.m_nMargin) * 32 + m_nBaseDrawOffX + 0.5;
  ShiftForScaleX(m_EdChara.m_byGiant, 1);
  AdjustPosX();
}

void cCharaBase::SetBlockPosY(int row) {
  m_dY = (double)(row + g_PlayScene->m_ScrollY.m_nMargin) * 32 + m_nBaseDrawOffY;
  RescaleY(m_EdChara.m_byGiant, 1);
  AdjustPosY();
}

void cCharaBase::SetCenterX(int x) {
  int c = m_rcDraw.left + (m_nDrawW >> 1);
  // Moving by the difference keeps the fraction of m_dX: a drawn centre of 116 and an x of 120 add
  // 4. m_rcDraw must be up to date.
  m_dX += x - c;
  AdjustPosX();
}

void cCharaBase::SetCenterY(int y) {
  int c = m_rcDraw.top + (m_nDrawH >> 1);
  m_dY += y - c;
  AdjustPosY();
}

void cCharaBase::SetCenter(int x, int y) {
  SetCenterX(x);
  SetCenterY(y);
}

void cCharaBase::ArriveAt(int x, int y, cCmdRun *pRun) {
  SetCenter(x, y);
  if (pRun) pRun->m_dVX = pRun->m_dVY = 0;
}

void cCharaBase::ArriveAtX(int x, cCmdRun *pRun) {
  SetCenterX(x);
  if (pRun) pRun->m_dVX = pRun->m_dVY = 0;
}

void cCharaBase::ArriveAtY(int y, cCmdRun *pRun) {
  SetCenterY(y);
  if (pRun) pRun->m_dVX = pRun->m_dVY = 0;
}

int cCharaBase::RescaleY(int a, int b) {
  if (a == b) return 0;
  int d = a - b;
  // a is the new scale and b the old, and both ways keep the lower edge in place. From 1 to 2 with
  // a body height of 28, or a picture height of 32 and offset 4, the top rises by 28.
  if (g_SystemData.m_bGrowByHitBox)
    m_dY -= (double)d * m_nBaseHeight;
  else
    m_dY = m_dY - (double)d * m_nBaseDrawH + (double)d * m_nBaseDrawOffY;
  return AdjustPosY();
}

void cCharaBase::SetHitBoxes(int bBottomAligned, int w, int h) {
  HITBOX b;
  // Offsets count from the body, not from its 32-pixel cell. With draw offsets of 4, w 20 and h
  // 24, nOffX is 2 and nOffY is 4 at the bottom or 0 centred.
  b.nOffX = 16 - m_nDrawOffX - (w >> 1);
  b.nOffY = bBottomAligned ? 32 - m_nDrawOffY - h : 16 - m_nDrawOffY - (h >> 1);
  b.nW = w;
  b.nH = h;
  m_Box1 = m_BaseBox1 = b;
}

// ---- block-map motion ----

void cCharaBase::ClearContacts() { m_bHitL = m_bHitR = m_bHitU = m_bHitD = 0; }

void cCharaBase::ApplyCharaGravity() {
  if (!m_bFly && !m_bRiding && !m_bNoGravity && m_dImpactVY >= 0) m_dVY += g_StageData.m_dGravityStep;
}

bool cCharaBase::IsOnGround() {
  if (m_pFootCell && m_pFootCell->GetHitMode(m_nGroup) != 0) return true;
  return m_bRiding != 0;
}

void cCharaBase::LandOnBlock() {
  m_dVY = 0;
  m_dInertiaY = 0;
  m_bHitD = 1;
  m_nAirFrames = 0;
  m_bFell = m_bRiseOver = m_bJumping = m_bImpactStarted = 0;
  if (m_nCtrl != 0) m_bHeadBump = 0;
  // The bottom must already be inside the block: 165.3 is at row 5 of it (165 & 31), so 6 come off
  // and 159.3 is the last row above.
  m_dY -= (TruncInt(m_dBottom) & 31) + 1;
  AdjustPosY();
  // Fired last, so that the flows see the settled position and flags.
  FireFlows(FLOWTRIGGER_HIT_BLOCK);
  FireFlows(FLOWTRIGGER_BLOCK_UD);
  FireFlows(FLOWTRIGGER_BLOCK_DOWN);
}

void cCharaBase::HitCeiling() {
  m_bRiseOver = m_bJumping = m_bHitU = m_bHeadBump = 1;
  m_dVY = 0;
  m_dInertiaY = 0;
  if (!g_SystemData.m_bCeilingKeepImpact) m_dImpactVY = 0;
  // The top goes to the next block's first row: 165.3 gains 32 - 5 = 27 and becomes 192.3. A top
  // exactly on a block edge moves a full 32.
  m_dY += 32 - (TruncInt(m_dY) & 31);
  AdjustPosY();
  FireFlows(FLOWTRIGGER_HIT_BLOCK);
  FireFlows(FLOWTRIGGER_BLOCK_UD);
  FireFlows(FLOWTRIGGER_BLOCK_UP);
}

void cCharaBase::StopRiding(int bFlag) {
  m_bRiding = 0;
  // During vertical knock-back a walker's velocity carries a share that ApplyImpactY subtracts at
  // the next step, so it must stay.
  if (m_dImpactVY == 0) m_dVY = 0;
  if (bFlag) m_bPushed = 1;
}

void cCharaBase::SavePos() { m_rcSaved2 = {m_dX, m_dY, m_dRight, m_dBottom}; }

void cCharaBase::RestorePos() {
  m_dX = m_rcSaved2.x;
  m_dY = m_rcSaved2.y;
  m_dRight = m_rcSaved2.right;
  m_dBottom = m_rcSaved2.bottom;
  NoteChanged();
}

// ---- knock-back ----

static bool Opposite(double a, double b) { return (a > 1e-8 && b < -1e-8) || (a < -1e-8 && b > 1e-8); }

void cCharaBase::ApplyImpact(int8_t n, double dx, double dy) {
  if (n == 0) return;
  int r = m_EdChara.m_byImpd;
  int v = n;
  // Resistance brings the impact toward 0 and not past it: -5 with 3 becomes -2, and 5 with 8
  // becomes 0. Even then m_bImpactStarted is set; just an n of 0 changes nothing.
  if (v < 0)
    v = ClampInt(v + r, -20, 0);
  else
    v = ClampInt(v - r, 0, 20);
  CalcImpactVelocity(m_dImpactVX, m_dImpactVY, (int8_t)v, dx, dy);
  // Movement against the blow is dropped, or it would eat into the push. Values within 1e-8 of 0
  // count as no movement.
  if (Opposite(m_dInertiaX, m_dImpactVX)) m_dInertiaX = 0;
  if (Opposite(m_dInertiaY, m_dImpactVY)) m_dInertiaY = 0;
  if (Opposite(m_dImpactVY, m_dVY)) m_dVY = 0;
  m_bImpactStarted = 1;
}

void cCharaBase::ApplyBodyImpact(cCharaBase &other) {
  double dy = other.m_dVY;
  // A walker's fall speed counts only from this threshold on: a limit of 3 and a gravity step of
  // 0.5 ignore anything below 1.5, rising speeds included.
  if (other.m_EdChara.m_byFly == 0 && other.m_dVY < g_StageData.m_nAirborneLimit * g_StageData.m_dGravityStep) dy = 0;
  ApplyImpact(other.m_EdChara.m_cImp, other.m_dVX, dy);
}

void cCharaBase::ApplyAttackImpact(cAttackObj &attack) {
  if (!attack.m_bShot)
    ApplyImpact(attack.GetImpact(), attack.GetFacingSign(), 0);
  else
    ApplyImpact(attack.GetImpact(), attack.m_dVX, attack.m_dVY);
}

void cCharaBase::ApplyImpactY() {
  // A walker's velocity lasts between steps, so the previous share is taken out before the new one
  // goes in: -4 with shares of -4 and then -3.5 becomes -3.5. A flyer starts each step afresh and
  // gets the whole amount. A downward push on a walker that is already supported is cancelled.
  if (m_dImpactVY != 0) {
    if (m_bFly)
      m_dVY += m_dImpactVY;
    else if (m_dImpactVY > 0 && ((m_pFootCell && m_pFootCell->GetHitMode(m_nGroup) != 0) || m_bRiding))
      m_dImpactVY = 0;
    else
      m_dVY = m_dVY - m_dPrevImpactVY + m_dImpactVY;
  }
  m_dPrevImpactVY = m_dImpactVY;
}

static void Decay(double &v) {
  // Decay stops at 0 instead of crossing it: a factor of 2 takes 0.5 a call, so 0.3 becomes 0 and
  // not -0.2.
  double d = 1.0 / g_StageData.m_dFrameFactor;
  if (v > 0) {
    v -= d;
    if (v < 0) v = 0;
  } else if (v < 0) {
    v += d;
    if (v > 0) v = 0;
  }
}

void cCharaBase::DecayImpactX() { Decay(m_dImpactVX); }
void cCharaBase::DecayImpactY() { Decay(m_dImpactVY); }

// ---- jumps ----

int cCharaBase::HblToDot(int8_t h) { return h * 16; }

double cCharaBase::SpeedParamToDot(int16_t s) { return s * 0.01 / g_StageData.m_dFrameFactorSq; }

double cCharaBase::JumpSpeedFromHeight(double H) {
  double g = g_StageData.m_dGravityStep;
  double d = g * (g + 8 * H);
  // No rise for a negative height or without gravity.
  if (!(d >= 0)) return 0;
  // Takes the negative root, so the speed points up. With g 1 and H 10, d is 81 and v is -5; if
  // gravity acts before each move, the rises are 4 + 3 + 2 + 1 = 10.
  double v = (-g - std::sqrt(d)) / 2;
  if (m_nCtrl == 0) v *= (0.99 - 0.025 * g_StageData.m_dGravity);
  return v;
}

double cCharaBase::JumpSpeedFromHbl(int8_t h) { return JumpSpeedFromHeight(h * 16.0); }

int cCharaBase::JumpFramesFromSpeed(double v) {
  double g = g_StageData.m_dGravityStep;
  // Without gravity a jump rises for one frame's sub-steps.
  if (g == 0) return g_StageData.m_nFrameFactor;
  return TruncInt(g_StageData.m_dFrameFactor - v / g);
}

int cCharaBase::JumpTimeFromHbl(int8_t h) {
  // Keeps a factor of 0 from being the divisor. With a factor of 2, 30 sub-steps give 30 / 2 / 6 +
  // 1 = 3.
  int k = g_StageData.m_nFrameFactor > 0 ? g_StageData.m_nFrameFactor : 1;
  return JumpFramesFromSpeed(JumpSpeedFromHbl(h)) / k / 6 + 1;
}

// ---- HP and SP ----

bool cCharaBase::AddHP(int delta, bool bForce, bool bGauge) {
  // A refused loss returns false like a survived one; true is kept for HP ending at 0.
  if (!bForce && delta <= 0 && m_EdChara.m_byInvincible != 0) return false;
  int64_t d = delta;
  // Healing is cut to the room left, so the gauge shows the real gain: 95 of 100 plus 20 gains 5.
  // The 64-bit sum keeps a huge delta from wrapping before the clamp.
  if (d > 0 && d > (int64_t)m_EdChara.m_nMhp - m_nHp) d = (int64_t)m_EdChara.m_nMhp - m_nHp;
  int hi = m_EdChara.m_nMhp > 0 ? m_EdChara.m_nMhp : 0;
  m_nHp = ClampInt64((int64_t)m_nHp + d, 0, hi);
  if (m_nHp <= 0) {
    m_nHp = 0;
    NoteDeathState();
    return true;
  }
  if (bGauge) StartHPGauge((int)d);
  return false;
}

static void StartGauge(CHARAGAUGE &g, int delta, int value, int max) {
  // A maximum of 0 or below has no bar to animate.
  if (delta == 0 || max <= 0) return;
  g.nFrames = 120;
  g.nLength = (int)((int64_t)value * 50 / max);
  g.dChange = (double)delta * 50 / max;
  // A sixtieth of the change per frame covers it in half of the 120 frames. At 30 of 100 after a
  // loss of 20, the length is 15 and the change -10.
  g.dPerFrame = g.dChange * 0.016666666666666666;
}

void cCharaBase::StartHPGauge(int delta) { StartGauge(m_HpGauge, delta, m_nHp, m_EdChara.m_nMhp); }

bool cCharaBase::AddSP(int delta, bool bGauge) {
  int64_t d = delta;
  if (d > 0 && d > (int64_t)m_EdChara.m_nMsp - m_nSp) d = (int64_t)m_EdChara.m_nMsp - m_nSp;
  int hi = m_EdChara.m_nMsp > 0 ? m_EdChara.m_nMsp : 0;
  m_nSp = ClampInt64((int64_t)m_nSp + d, 0, hi);
  // Unlike in AddHP, true means that there is no SP maximum, not that SP ran out.
  if (m_EdChara.m_nMsp <= 0) return true;
  if (bGauge) StartSPGauge((int)d);
  return false;
}

void cCharaBase::StartSPGauge(int delta) { StartGauge(m_SpGauge, delta, m_nSp, m_EdChara.m_nMsp); }

// ---- animation set ----

void cCharaBase::SetAnimeSet(int n, bool bForce) {
  if (!bForce && n == m_EdChara.m_sAnimeSet) return;
  m_EdChara.m_sAnimeSet = (int16_t)n;
  cVector<cDbAnimeSet> &sets = g_Database.m_AnimeSet;
  if (sets.empty()) return;
  int idx = (int16_t)n;
  if (idx < 0 || idx >= (int)sets.size()) {
    ReportBadIndex('V', idx, (int)sets.size(), 80);
    idx = 0;
  }
  cDbAnimeSet &set = sets[(size_t)idx];
  // Kept across Clear and AddList, so that the chara goes on with the same list number in the new
  // set.
  int nList = m_Anime.m_nList;
  m_Anime.Clear();
  for (cDbAnime &a : set.m_Action) {
    cVector<ANIMEFRAME> list;
    for (cDbAnimeFrame &f : a.m_Frame) list.push_back({f.m_nCell, TimeToSteps(f.m_nTime, 1), true});
    list.push_back({ANIME_LOOP, 0, true});
    m_Anime.AddList(list);
  }
  m_Anime.m_nList = nList;
}
