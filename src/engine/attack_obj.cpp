/*
 * Runs the attacks of a stage: swords that stay attached to their owner and shots that fly by
 * themselves. InitFromDef sets an attack up from its launching command, and AddAttackObj puts a
 * copy into the scene's list and a group list. Update then works out the velocity of a shot
 * through the motion table, which StepX and StepY apply, or places a sword directly; a result of 1
 * means the attack has run out. The ids of charas already hit are kept per attack and counted in
 * one global total. RemoveAttackObj takes an attack out of both lists.
 */
#include "engine/attack_obj.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/database.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/chara_base.h"
#include "engine/engine_math.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "engine/shot_emit.h"
#include "flow/flow_run.h"

static const ANIMETABLEROW kSwordFrames[] = {{0, 7, 0}, {1, 7, 0}, {2, 7, 0}, {ANIME_END, 0, 0}};
static const ANIMETABLEROW kShotFrames[] = {{0, 8, 0}, {1, 8, 0}, {ANIME_LOOP, 0, 0}};
// Entry 0 is the sword and entry 1 the shot, matching the number InitFromDef passes to Init. The
// null pointer ends the table.
const ANIMETABLEROW *const g_AttackAnimeTable[] = {kSwordFrames, kShotFrames, nullptr};

// The shot record gets no field table of its own: InitFromDef copies the
// launching command's record over it, which drops any, and nothing reads or
// writes an attack's record as a file.
cAttackObj::cAttackObj() : m_bHitWalkKept(g_bCheckBlockIndex) {}

// Written out by hand because the body must add the copied hit ids to the global count, which the
// destructor subtracts again. A new field has to be listed here or copies lose it. The target and
// owner pointers are copied without registering the copy with them; Register does that.
cAttackObj::cAttackObj(const cAttackObj &o)
    : cStageObj(o),
      m_nOwnerId(o.m_nOwnerId),
      m_bShot(o.m_bShot),
      m_nRangeLeft(o.m_nRangeLeft),
      m_nLifeLeft(o.m_nLifeLeft),
      m_nMotionCount(o.m_nMotionCount),
      m_nSwordFrame(o.m_nSwordFrame),
      m_dAccel(o.m_dAccel),
      m_dMotionSpeed(o.m_dMotionSpeed),
      m_dShotVX(o.m_dShotVX),
      m_dShotVY(o.m_dShotVY),
      m_bAccel(o.m_bAccel),
      m_nMotionStart(o.m_nMotionStart),
      m_nMotionEnd(o.m_nMotionEnd),
      m_bMotionDone(o.m_bMotionDone),
      m_dWavePhase(o.m_dWavePhase),
      m_dWaveSin(o.m_dWaveSin),
      m_dWaveCos(o.m_dWaveCos),
      m_dHitL(o.m_dHitL),
      m_dHitT(o.m_dHitT),
      m_dHitR(o.m_dHitR),
      m_dHitB(o.m_dHitB),
      m_nHitOffX(o.m_nHitOffX),
      m_nHitOffY(o.m_nHitOffY),
      m_nHitW(o.m_nHitW),
      m_nHitH(o.m_nHitH),
      m_nBaseHitOffX(o.m_nBaseHitOffX),
      m_nBaseHitOffY(o.m_nBaseHitOffY),
      m_nBaseHitW(o.m_nBaseHitW),
      m_nBaseHitH(o.m_nBaseHitH),
      m_HitIds(o.m_HitIds),
      m_lstHitChara(o.m_lstHitChara),
      m_bHitWalkKept(o.m_bHitWalkKept),
      m_EdShot(o.m_EdShot),
      m_pTarget(o.m_pTarget),
      m_pOwner(o.m_pOwner),
      m_bVanish(o.m_bVanish),
      m_nHitFlow(o.m_nHitFlow),
      m_byHitFlowId(o.m_byHitFlowId),
      m_bFinished(o.m_bFinished) {
  g_nHitRecordsHeld += (int64_t)m_HitIds.size();
}

cAttackObj::~cAttackObj() {
  g_nHitRecordsHeld -= (int64_t)m_HitIds.size();
  Unregister();
}

// ---- the charas hit ----

int64_t g_nHitRecordsHeld = 0;

bool cAttackObj::HasHit(int id) const {
  const bool held = m_HitIds.Contains(id);
  // The answer comes from the set. The list is compared only while it has recorded every hit, and
  // a mismatch stops the program.
  if (m_bHitWalkKept && g_bCheckBlockIndex) {
    bool walked = false;
    for (int x : m_lstHitChara)
      if (x == id) walked = true;
    if (walked != held) {
      std::fprintf(stderr, "hit pass: attack %d: the walk of its hit list says chara %d was %s, the set says %s\n", m_nId,
                   id, walked ? "hit" : "not hit", held ? "hit" : "not hit");
      std::abort();
    }
  }
  return held;
}

void cAttackObj::NoteHit(int id) {
  // Only a newly inserted id raises the total, so hitting the same chara twice counts once.
  if (m_HitIds.Insert(id)) ++g_nHitRecordsHeld;
  // A hit noted with the check off is missing from the list, so the list is ruled out for the rest
  // of this attack's life.
  if (!g_bCheckBlockIndex) m_bHitWalkKept = 0;
  if (m_bHitWalkKept) m_lstHitChara.push_back(id);
}

// Uses the same slot numbers as Register, 0 for the target and 4 for the owner. Nulling the
// pointers makes a second call harmless, such as the one from the destructor.
void cAttackObj::Unregister() {
  if (m_pTarget) m_pTarget->RemoveAttackRef(this, 0);
  if (m_pOwner) m_pOwner->RemoveAttackRef(this, 4);
  m_pTarget = nullptr;
  m_pOwner = nullptr;
}

void cAttackObj::Register() {
  if (m_pTarget) m_pTarget->AddAttackRef(this, 0);
  if (m_pOwner) m_pOwner->AddAttackRef(this, 4);
}

// Works from the base values, so repeated scaling does not build up.
void cAttackObj::ScaleHitBoxes(int a) {
  m_nHitOffX = a * m_nBaseHitOffX;
  m_nHitOffY = a * m_nBaseHitOffY;
  m_nHitW = a * m_nBaseHitW;
  m_nHitH = a * m_nBaseHitH;
}

int cAttackObj::RescaleY(int a, int b) {
  if (a == b) return 0;
  // Half of the growth goes upward, which keeps the centre in place: from scale 1 to 3 with a base
  // height of 16, the object grows by 32 and moves up 16.
  m_dY -= (double)(a - b) * (m_nBaseHeight / 2);
  return ClampY(2);
}

void cAttackObj::UpdateHitRectX() {
  m_dHitL = TruncInt(m_dX) + m_nHitOffX;
  // Edges are inclusive: x 100, offset -4 and width 8 give 96 to 103.
  m_dHitR = m_dHitL + m_nHitW - 1;
}

void cAttackObj::UpdateHitRectY() {
  m_dHitT = TruncInt(m_dY) + m_nHitOffY;
  m_dHitB = m_dHitT + m_nHitH - 1;
}

// Gives null when there are no sword types or the type has no frames. InitFromDef then uses size
// 0, and UpdateSword ends the attack.
static cDbSwordFrame *SwordFrame(int type, int frame) {
  cVector<cDbSwordType> &types = g_Database.m_SwordType;
  if (types.empty()) return nullptr;
  cDbSwordType &t = types.At(type);
  if (t.m_Frame.empty()) return nullptr;
  return &t.m_Frame.At(frame);
}

void cAttackObj::InitFromDef(int nId, cCharaBase *pOwner, int nKind, cEdShot *pShot, SHOTSTATE *pSt) {
  // The size is read as a signed byte, so 0 and anything from 128 up become 1. This also changes
  // the caller's record.
  if ((int8_t)pShot->m_bySize <= 0) pShot->m_bySize = 1;
  // The attack works on its own copy, because motions and the range stop below rewrite fields of
  // it.
  m_EdShot = *pShot;
  double k = g_StageData.m_dFrameFactor;
  // Facing follows the horizontal launch velocity; a vertical or still launch takes the owner's
  // side, or left without an owner.
  int facing = pSt->dVX > 0 ? 1 : (pSt->dVX < 0 ? 0 : (pOwner ? pOwner->m_bRight : 0));
  int w = 16, h = 16;
  if (nKind == 12) {
    cDbSwordFrame *f = SwordFrame(m_EdShot.m_byMotion, 0);
    w = f ? f->m_nWidth : 0;
    h = f ? f->m_nHeight : 0;
    m_bShot = 0;
  } else {
    m_bShot = 1;
  }
  m_nOwnerId = pOwner ? pOwner->m_nId : 0;
  Init(nId, pOwner ? pOwner->m_nCtrl : 0, pOwner ? pOwner->m_nSide : 0, m_EdShot.m_byForce, m_EdShot.m_sGraphic,
       g_AttackAnimeTable, m_bShot ? 1 : 0, 0, 0, w, h, 16, 16, facing, 1, pSt->sGroup);
  // Init has already been given the record's own force, so both fields are replaced: AddAttackObj
  // picks the group list by m_byForce, and HitBlocks tests blocks with m_nGroup.
  if (m_EdShot.m_bOwnerForce && pOwner) {
    m_EdShot.m_byForce = pOwner->m_EdChara.m_byGroup;
    m_nGroup = m_EdShot.m_byForce;
  }
  if (!m_bShot) {
    m_nBaseHitOffX = m_nHitOffX = 0;
    m_nBaseHitOffY = m_nHitOffY = 0;
    m_nBaseHitW = m_nHitW = w;
    m_nBaseHitH = m_nHitH = h;
  } else {
    bool player = pOwner && pOwner->m_nCtrl == 0;
    int sw = StageHitParam(player ? 40 : 44), sh = StageHitParam(player ? 41 : 45);
    // Centres the hit box on the 16 pixel shot: a width of 10 gets offset 3 and covers pixels 3 to
    // 12.
    m_nBaseHitOffX = m_nHitOffX = 8 - sw / 2;
    m_nBaseHitOffY = m_nHitOffY = 8 - sh / 2;
    m_nBaseHitW = m_nHitW = sw;
    m_nBaseHitH = m_nHitH = sh;
  }
  SetScale(m_EdShot.m_bySize, 1);
  m_dX = pSt->nX;
  // Clamping also computes the hit edges, so the hit box has to be set by now.
  ClampX();
  m_dY = pSt->nY;
  ClampY(2);
  m_dShotVX = pSt->dVX / k;
  m_dShotVY = pSt->dVY / k;
  if (m_EdShot.m_bAccel) {
    m_bAccel = 1;
    // Acceleration is given in tenths, with an extra amount per m_sTag. With 20, an extra 5, tag 2
    // and frame factor 2 it is (20 + 10) * 0.1 / 2 = 1.5. It must be set before CalcAccel, which
    // reads it.
    m_dAccel = (m_EdShot.m_sAccel + m_sTag * m_EdShot.m_sAccelAdd) * 0.1 / k;
    CalcAccel(&m_dInertiaX, &m_dInertiaY, pSt->dVX, pSt->dVY);
  } else {
    m_dAccel = 0;
    m_dInertiaX = m_dInertiaY = 0;
    m_bAccel = 0;
  }
  m_dVX = m_dVY = 0;
  m_bScrollSync = m_EdShot.m_bFollowScroll;
  // A life of 10 with frame factor 2 gives 120 sub-steps. The product is made in 64 bits and then
  // clamped, so a huge life cannot wrap to a negative one.
  if (m_EdShot.m_bLifeLimit) m_nLifeLeft = ClampInt64((int64_t)pSt->nLife * (int64_t)k * 6, INT_MIN, INT_MAX);
  if (m_EdShot.m_bRangeLimit) {
    // Range counts in units of 16 pixels, less the shot's own width. Range 10 and width 16 leave
    // 144 pixels; at speed 8 and frame factor 2, that is 4 a sub-step and 36 sub-steps.
    double d = TruncInt(pSt->nRange * 32.0 / 2) - m_nWidth;
    if (d < 0) d = 0;
    double s = std::fabs(pSt->dSpeed / k);
    if (d > 0 && s > 0) {
      m_nRangeLeft = TruncInt(d / s);
    } else {
      m_nRangeLeft = TruncInt(k);
      // With no distance or no speed there is nothing to divide, so the shot gets one frame factor
      // of sub-steps, or fewer if it would cross its own width in that time.
      if (TruncInt(k * s) > m_nWidth) m_nRangeLeft = TruncInt(m_nWidth / s);
    }
    // A flight shorter than the frame factor is stretched to it and slowed to cover the same
    // distance. A level shot with 12 pixels left and factor 2 moves 6 in each of two sub-steps;
    // with 0 left it stands still.
    if (m_nRangeLeft < k) {
      double sum = std::fabs(pSt->dVX) + std::fabs(pSt->dVY);
      if (sum != 0) {
        m_dShotVX = pSt->dVX * (d / k) / sum;
        m_dShotVY = pSt->dVY * (d / k) / sum;
      }
      m_nRangeLeft = TruncInt(k);
    }
  }
  m_nMotionCount = m_nSwordFrame = m_nMotionStart = m_nMotionEnd = m_bMotionDone = 0;
  m_pTarget = (pOwner && !pOwner->m_vecTarget.empty()) ? pOwner->m_vecTarget.At(m_EdShot.m_byTargetSlot2) : nullptr;
  m_pOwner = pOwner;
  m_bVanish = 0;
  m_nHitFlow = m_EdShot.m_bFireHitFlows;
  m_byHitFlowId = m_EdShot.m_byHitFlowId;
}

// The base velocity of a sub-step: the scroll speeds for an object that
// follows the scrolling, else 0 (vertically only while flying).
static void BaseVelocity(cAttackObj &a) {
  if (!g_SystemData.m_bMoveFollowsScroll && a.m_bScrollSync) {
    a.m_dVX = ScrollSpeedX();
    if (a.m_bFly) a.m_dVY = ScrollSpeedY();
  } else {
    a.m_dVX = 0;
    if (a.m_bFly) a.m_dVY = 0;
  }
}

int cAttackObj::Update() {
  if (!m_bShot) return UpdateSword();
  BaseVelocity(*this);
  // A motion number beyond the table leaves the shot velocity as it is.
  if (m_EdShot.m_byMotion < kShotMotionKinds) g_ShotMotionTable[m_EdShot.m_byMotion](*this);
  if (m_bAccel) {
    m_dShotVX += m_dInertiaX;
    if (m_bFly)
      m_dShotVY += m_dInertiaY;
    else
      m_dVY += m_dInertiaY;
  }
  m_dVX += m_dShotVX;
  if (m_bFly) m_dVY += m_dShotVY;
  if (m_EdShot.m_bLifeLimit) {
    if (m_nLifeLeft <= 0) return 1;
    --m_nLifeLeft;
  }
  // A horizontal speed of exactly 0 keeps the last facing.
  if (m_dVX > 0)
    m_bRight = 1;
  else if (m_dVX < 0)
    m_bRight = 0;
  if (m_EdShot.m_bRangeLimit) {
    if (m_nRangeLeft > 0) {
      --m_nRangeLeft;
    } else {
      if (!m_EdShot.m_bStopAtRange) return 1;
      m_dShotVX = m_dShotVY = 0;
      // Motion 0 does nothing, so no later aiming can restart the stopped shot. Later calls arrive
      // here again and cancel the acceleration added above.
      m_EdShot.m_byMotion = 0;
      if (m_bScrollSync) {
        m_dVX = ScrollSpeedX();
        if (m_bFly) m_dVY = ScrollSpeedY();
      } else {
        m_dVX = m_dVY = 0;
      }
      return 0;
    }
  }
  return 0;
}

int cAttackObj::StepX() {
  if (m_dInertiaX != 0) m_dVX += m_dInertiaX;
  if (m_dVX != 0) {
    double m = g_StageData.m_dMaxStep;
    // Limits the speed before moving, so one sub-step cannot carry the attack further than
    // m_dMaxStep sideways.
    if (m_dVX > m) m_dVX = m;
    if (m_dVX < -m) m_dVX = -m;
    m_dX += m_dVX;
    ClampX();
  }
  return 0;
}

int cAttackObj::StepY() {
  if (m_dInertiaY != 0) m_dVY += m_dInertiaY;
  if (m_dVY != 0) {
    MoveY(2);
    ClampY(2);
  }
  return 0;
}

// Returns 3 when a stage edge pushed the attack back, else 0. The right edge, hit box and cell
// columns are derived from the corrected position, so code that sets m_dX should call this
// afterwards.
int cAttackObj::ClampX() {
  int r = 0;
  int stageW = g_PlayScene->m_ScrollX.m_nLimit;
  if (m_dX < 0) {
    m_dX = 0;
    r = 3;
  } else if (m_dX + m_nWidth - 1 >= stageW) {
    m_dX = stageW - m_nWidth;
    r = 3;
  }
  m_dRight = m_dX + m_nWidth - 1;
  UpdateHitRectX();
  // Cells are 32 pixels wide: x 100 with width 16 ends at 115, so both sides lie in column 3.
  m_nCellL = TruncInt(m_dX) >> 5;
  m_nCellR = TruncInt(m_dRight) >> 5;
  return r;
}

int cAttackObj::HitBlocks() {
  if (m_EdShot.m_byBlockHit == 1) return 0;
  cPlayScene &s = *g_PlayScene;
  // Corners alone would miss a block between them on a wide attack, so points are tested every 32
  // pixels and at the far edge. A width of 80 tests offsets 0, 32, 64 and 79.
  if (m_nWidth > 32) {
    int x0 = TruncInt(m_dX), y0 = TruncInt(m_dY);
    for (int dy = 0;; dy += 32) {
      int yy = dy < m_nHeight - 1 ? dy : m_nHeight - 1;
      for (int dx = 0;; dx += 32) {
        int xx = dx < m_nWidth - 1 ? dx : m_nWidth - 1;
        if (s.HitModeAt(s.CellIndex((x0 + xx) >> 5, (y0 + yy) >> 5), m_nGroup) != 0) return 1;
        if (xx >= m_nWidth - 1) break;
      }
      if (yy >= m_nHeight - 1) break;
    }
    return 0;
  }
  return HitsBlockAtCorners() ? 1 : 0;
}

// Only the direction of (dx, dy) matters, not its length. No direction gives no acceleration.
void cAttackObj::CalcAccel(double *pAX, double *pAY, double dx, double dy) {
  double a = PerSecToPerFrame(m_dAccel);
  if (dx == 0 && dy == 0) {
    *pAX = *pAY = 0;
  } else if (dy == 0) {
    *pAX = dx > 0 ? a : -a;
    *pAY = 0;
  } else if (dx == 0) {
    *pAX = 0;
    *pAY = dy > 0 ? a : -a;
  } else {
    // Splits the strength along the unit vector: (3, 4) has length 5, so x gets 0.6 of it and y
    // 0.8.
    double m = std::sqrt(dx * dx + dy * dy);
    *pAX = PerSecToPerFrame(dx / m * m_dAccel);
    *pAY = PerSecToPerFrame(dy / m * m_dAccel);
  }
}

void cAttackObj::SteerToward(cStageObj *pTarget) {
  double vx = 0, vy = 0;
  int dir = 0;
  CalcVelocityToPoint(vx, vy, dir, nullptr, CenterX(), CenterY(), pTarget->CenterX(), pTarget->CenterY(),
                      m_dMotionSpeed, m_bScrollSync, false, false);
  if (!m_bAccel) {
    m_dShotVX = vx;
    m_dShotVY = vy;
  } else {
    // An accelerating shot gets its velocity set only at the first steering step. After that only
    // the acceleration turns toward the target, which makes the path curve.
    if (m_nMotionCount == m_nMotionStart) {
      m_dShotVX = vx;
      m_dShotVY = vy;
    }
    CalcAccel(&m_dInertiaX, &m_dInertiaY, vx, vy);
  }
}

// A sword's owner, asked every sub-step: the heroes first, then the charas by
// the scene's index of their numbers, which gives the first of the list with
// the number as a walk of the list does (the index check walks it too).
static cCharaBase *FindSwordOwner(int id) {
  // Without a scene there is no index to ask, so the lists are walked.
  if (!g_PlayScene) return cCharaBase::FindObjectById(id);
  for (cHero &h : g_HeroList)
    if (h.m_nId == id) return &h;
  cChara *found = g_PlayScene->CharaWithId(id, false);
  if (g_bCheckBlockIndex) {
    cCharaBase *walked = cCharaBase::FindObjectById(id);
    if (walked != found) {
      std::fprintf(stderr, "sword owner: the walk of the lists finds %p for number %d, the index %p\n", (void *)walked,
                   id, (void *)found);
      std::abort();
    }
  }
  return found;
}

int cAttackObj::UpdateSword() {
  SpendFrameWork(kSwordOwnerWork);
  cCharaBase *owner = FindSwordOwner(m_nOwnerId);
  if (!owner) return 1;
  // The owner's draw rectangle has to be current, since the sword's position is computed from it.
  owner->UpdateDrawRect();
  m_bRight = owner->m_bRight;
  cDbSwordFrame *fr = SwordFrame(m_EdShot.m_byMotion, m_nSwordFrame);
  if (!fr) return 1;
  int z = m_EdShot.m_bySize;
  // The count returns to 0 with each new frame, so sizes are taken once per frame. A 30 by 20
  // frame at size 2 becomes 60 by 40.
  if (m_nMotionCount == 0) {
    m_nBaseDrawW = m_nBaseWidth = m_nBaseHitW = fr->m_nWidth;
    m_nBaseDrawH = m_nBaseHeight = m_nBaseHitH = fr->m_nHeight;
    m_nDrawW = m_nWidth = m_nHitW = z * fr->m_nWidth;
    m_nDrawH = m_nHeight = m_nHitH = z * fr->m_nHeight;
  }
  // The draw rectangle is relative to the scroll position; adding the scroll turns it into stage
  // coordinates.
  double Xs = g_PlayScene->m_ScrollX.m_dPos, Ys = g_PlayScene->m_ScrollY.m_dPos;
  int l = owner->m_rcDraw.left, t = owner->m_rcDraw.top, r = owner->m_rcDraw.right, b = owner->m_rcDraw.bottom;
  int cw = owner->m_nDrawW, ch = owner->m_nDrawH, W = m_nDrawW, H = m_nDrawH;
  bool right = owner->m_bRight != 0;
  // Place 0 is in front of the owner, 1 behind, 2 above and 3 below. For an owner facing right
  // whose right edge is 131 with scroll 200, place 0 starts the sword at 332, the next free pixel.
  switch (fr->m_nPlace) {
    case 0:
      m_dX = right ? Xs + r + 1 : Xs + l - W;
      m_dY = t + ch / 2 + Ys - H / 2;
      break;
    case 1:
      // The facing was copied from the owner earlier in this call, so the flip does not alternate
      // between sub-steps.
      m_bRight = !m_bRight;
      m_dX = right ? Xs + l - W : Xs + r + 1;
      m_dY = t + ch / 2 + Ys - H / 2;
      break;
    case 2:
      m_dX = l + cw / 2 + Xs - W / 2;
      m_dY = t + Ys - H;
      break;
    case 3:
      m_dX = l + cw / 2 + Xs - W / 2;
      m_dY = Ys + b + 1;
      break;
    default: break;
  }
  // Offsets apply as stored when facing left; facing right, the flip flags choose which of them
  // change sign.
  if (right) {
    m_dX += fr->m_bFlipX ? -(double)z * fr->m_nX : (double)z * fr->m_nX;
    m_dY += fr->m_bFlipY ? -(double)z * fr->m_nY : (double)z * fr->m_nY;
  } else {
    m_dX += (double)z * fr->m_nX;
    m_dY += (double)z * fr->m_nY;
  }
  ClampX();
  ClampY(2);
  ++m_nMotionCount;
  // Frame time 2 with factor 2 allows 24 sub-steps here, and the 25th call moves on to the next
  // frame.
  if ((int64_t)m_nMotionCount <= (int64_t)fr->m_nTime * g_StageData.m_nFrameFactor * 6) return 0;
  m_nMotionCount = 0;
  ++m_nSwordFrame;
  cVector<cDbSwordType> &types = g_Database.m_SwordType;
  int frames = types.empty() ? 0 : (int)types.At(m_EdShot.m_byMotion).m_Frame.size();
  return m_nSwordFrame >= frames ? 1 : 0;
}

// ---- motions ----

namespace {
// Acts only at count 0, so each motion must raise the count after calling it.
void CommonStart(cAttackObj &a, bool homing) {
  if (a.m_nMotionCount != 0) return;
  double k = g_StageData.m_dFrameFactor;
  double v = (a.m_EdShot.m_sSpeed + a.m_sTag * a.m_EdShot.m_sSpeedAdd) * 0.1 / k;
  a.m_dMotionSpeed = v;
  int p1 = a.m_EdShot.m_sMotionParam[0], p2 = a.m_EdShot.m_sMotionParam[1];
  // Distances count in units of 16 pixels and are turned into sub-steps: 3 at speed 4 gives 48 / 4
  // = 12. Speed 0 gives 0 instead of a division by it.
  if (p1 != 0) a.m_nMotionStart = v == 0 ? 0 : TruncInt(p1 * 16 / v);
  // Only homing motions read the second parameter as an end; Aim<2> uses it as the group number.
  if (homing && p2 != 0) a.m_nMotionEnd = v == 0 ? 0 : TruncInt(p2 * 16 / v);
}

void AimAt(cAttackObj &a, cStageObj *t) {
  if (a.m_nMotionCount == a.m_nMotionStart) {
    a.UpdateDrawRect();
    if (t) {
      int dir = 0;
      CalcVelocityToPoint(a.m_dShotVX, a.m_dShotVY, dir, nullptr, a.CenterX(), a.CenterY(), t->CenterX(), t->CenterY(),
                          a.m_dMotionSpeed, a.m_bScrollSync, false, false);
      if (a.m_bAccel) a.CalcAccel(&a.m_dInertiaX, &a.m_dInertiaY, a.m_dShotVX, a.m_dShotVY);
    }
    // Set even when no target was found, so the shot keeps its present velocity and does not try
    // again.
    a.m_bMotionDone = 1;
  }
}

cCharaBase *Hero() { return g_HeroList.empty() ? nullptr : &g_HeroList.At(0); }

cCharaBase *NearestOfGroup(cAttackObj &a, int group) {
  cVector<cList<cCharaBase *>> &lists = g_PlayScene->m_vecGroupList;
  if (lists.empty()) return nullptr;
  return a.FindNearestChara(lists.At(group));
}

// A dead target counts as none.
cCharaBase *LiveTarget(cAttackObj &a) { return a.m_pTarget && !a.m_pTarget->m_bDead ? a.m_pTarget : nullptr; }

void Straight(cAttackObj &) {}

// Flies on unchanged until the start count, then aims once at the hero, the nearest chara of a
// group or the owner's target.
template <int kKind>
void Aim(cAttackObj &a) {
  if (a.m_bMotionDone) return;
  CommonStart(a, false);
  cStageObj *t = nullptr;
  if (kKind == 1) t = Hero();
  if (kKind == 2) t = NearestOfGroup(a, a.m_EdShot.m_sMotionParam[1]);
  if (kKind == 3) t = LiveTarget(a);
  AimAt(a, t);
  ++a.m_nMotionCount;
}

// Steers in every sub-step from the start count up to, but not including, the end: 12 and 40 give
// 28 steered sub-steps. An end of 0 finishes the homing at the first call.
template <int kKind>
void Home(cAttackObj &a) {
  if (a.m_bMotionDone) return;
  CommonStart(a, true);
  if (a.m_nMotionCount >= a.m_nMotionEnd) {
    a.m_bMotionDone = 1;
  } else if (a.m_nMotionCount >= a.m_nMotionStart) {
    a.UpdateDrawRect();
    cStageObj *t = nullptr;
    if (kKind == 4) t = Hero();
    if (kKind == 5) t = NearestOfGroup(a, a.m_EdShot.m_sMotionParam[2]);
    if (kKind == 6) t = LiveTarget(a);
    // Without a target the shot keeps its last velocity, and the search runs again next sub-step.
    if (t) a.SteerToward(t);
  }
  ++a.m_nMotionCount;
}

void Fall(cAttackObj &a) {
  if (a.m_bMotionDone) return;
  CommonStart(a, false);
  if (a.m_nMotionCount >= a.m_nMotionStart) {
    // Hands the vertical speed over once. With m_bFly off, BaseVelocity stops resetting m_dVY, so
    // the speed lasts between sub-steps.
    a.m_dVY = a.m_dShotVY;
    a.m_bFly = 0;
    a.m_bMotionDone = 1;
  }
  ++a.m_nMotionCount;
}

void Wave(cAttackObj &a) {
  int16_t *p = a.m_EdShot.m_sMotionParam;
  double k = g_StageData.m_dFrameFactor;
  if (a.m_nMotionCount == 0) {
    a.m_nMotionCount = 1;
    // Scaled to pixels once, in the attack's own copy, and limited to 16 bits: 3000 * 16 = 48000
    // becomes 32767.
    p[0] = (int16_t)ClampInt(p[0] * 16, INT16_MIN, INT16_MAX);
    // A shot facing left starts half a turn later.
    double ang = a.m_bRight ? p[2] : p[2] + 180;
    // A wave speed of 0 starts at phase 0 instead of dividing by it.
    a.m_dWavePhase = p[1] != 0 ? k * ang / p[1] : 0;
    double h = CircleMoveDX(p[0], p[1], a.m_dWavePhase, 1, 0);
    double th = std::atan2(a.m_dShotVY, a.m_dShotVX);
    if (th < 0) th += 2 * M_PI;
    // The sway runs at right angles to the flight, at the flight angle minus 90 degrees. A shot
    // flying right gets cosine 0 and sine -1, so it sways vertically.
    double side = (th * 57.29577951308239 - 90) * 0.017453292519943295;
    a.m_dWaveCos = std::cos(side);
    a.m_dWaveSin = std::sin(side);
    a.m_dShotVX += h * a.m_dWaveCos;
    a.m_dShotVY += h * a.m_dWaveSin;
  } else {
    double g = CircleMoveDY(p[0], p[1], a.m_dWavePhase, 1, 0);
    double ox = a.m_dShotVX, oy = a.m_dShotVY;
    a.m_dShotVX += g * a.m_dWaveCos;
    a.m_dShotVY += g * a.m_dWaveSin;
    // The sway may slow an axis but not reverse it: -1 pushed to 0.5 becomes 0.
    if ((ox < 0 && a.m_dShotVX > 0) || (ox > 0 && a.m_dShotVX < 0)) a.m_dShotVX = 0;
    if ((oy < 0 && a.m_dShotVY > 0) || (oy > 0 && a.m_dShotVY < 0)) a.m_dShotVY = 0;
  }
  if (a.m_bAccel) a.CalcAccel(&a.m_dInertiaX, &a.m_dInertiaY, a.m_dShotVX, a.m_dShotVY);
}
}  // namespace

// m_byMotion is the index, so the order of the entries is part of the stored data's meaning.
const SHOTMOTION g_ShotMotionTable[kShotMotionKinds] = {
    Straight,  // 0 直進
    Aim<1>,    // 1 主人公を狙う
    Aim<2>,    // 2 近いキャラを狙う
    Aim<3>,    // 3 ターゲットを狙う
    Home<4>,   // 4 主人公へ誘導
    Home<5>,   // 5 近いキャラへ誘導（対象死亡時、誘導を無効化）
    Home<6>,   // 6 ターゲットへ誘導
    Home<5>,   // 7 近いキャラへ誘導（対象死亡時、対象を変更）
    Wave,      // 8 ウェーブ
    Fall,      // 9 落下
};

// ---- the scene's lists ----

void AddAttackObj(cAttackList &lst, const cAttackObj &obj) {
  SpendFrameWork(kAttackMadeWork);
  lst.push_back(obj);
  // The stored links must describe the element in the list, not the caller's object, which may go
  // away.
  cAttackObj &copy = lst.back();
  copy.m_pPlacedSelf = &copy;
  copy.m_pPlacedList = &lst;
  copy.m_itPlaced = std::prev(lst.end());
  copy.m_nPlacedGroup = -1;
  cVector<cList<cAttackObj *>> &groups = g_PlayScene->m_vecGroupAttack;
  if (groups.empty()) return;
  int g = copy.m_EdShot.m_byForce;
  // A group out of range is reported and goes to list 0. The record keeps its bad number, so
  // m_nPlacedGroup remembers the real list for removal.
  if (g < 0 || g >= (int)groups.size()) {
    ReportBadIndex('V', g, (int)groups.size(), 12);
    g = 0;
  }
  groups[(size_t)g].push_back(&copy);
  copy.m_nPlacedGroup = g;
  copy.m_itPlacedGroup = std::prev(groups[(size_t)g].end());
}

cAttackList::iterator FindAttackObj(cAttackList &lst, cAttackObj *p) {
  // A copied object may carry another's links; only when the self pointer matches does the stored
  // iterator belong to this one. Otherwise the list is walked, and end() means not found.
  if (p->m_pPlacedSelf == p && p->m_pPlacedList == &lst) return p->m_itPlaced;
  for (auto it = lst.begin(); it != lst.end(); ++it)
    if (&*it == p) return it;
  return lst.end();
}

cAttackList::iterator RemoveAttackObj(cAttackList &lst, cAttackList::iterator it) {
  SpendFrameWork(kAttackFreedWork);
  cAttackObj *p = &*it;
  cVector<cList<cAttackObj *>> &groups = g_PlayScene->m_vecGroupAttack;
  int g = it->m_EdShot.m_byForce;
  // The object sits in the list of its group; search them all only when it moved.
  auto eraseFrom = [p](cList<cAttackObj *> &l) {
    for (auto j = l.begin(); j != l.end(); ++j)
      if (*j == p) return l.erase(j), true;
    return false;
  };
  // Its node in the group it was added to is erased only with the object itself.
  const int placed = p->m_pPlacedSelf == p ? p->m_nPlacedGroup : -1;
  // The stored node avoids a search. Failing that, the list of its present group is tried, then
  // all of them; this happens before the object is freed, so no group keeps a pointer to it.
  if (placed >= 0 && placed < (int)groups.size())
    groups[(size_t)placed].erase(p->m_itPlacedGroup);
  else if (!(g >= 0 && g < (int)groups.size() && eraseFrom(groups[(size_t)g])))
    for (cList<cAttackObj *> &l : groups)
      if (eraseFrom(l)) break;
  // Returns the element after the erased one, so a caller can go on walking the list.
  return lst.erase(it);
}
