// Whether a flow may start and whether a stored condition holds: the key
// sequence of a flow against player 1's key logs, the keys held now, and the
// state, facing and position, and distance conditions.
#include <algorithm>
#include <cmath>

#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "flow/cond.h"
#include "flow/flow_labels.h"
#include "flow/flow_run.h"
#include "flow/status_op.h"
#include "media/input/input.h"

namespace {

constexpr int kDirKeys = INPUT_DIR_LOGS;

// One cursor per key log: entry e (newest 0) and r, the frames of that entry
// at or before the cursor.
struct KEYCURSOR {
  int e;
  int r;
};
typedef KEYCURSOR KEYCURSORS[kKeyCondKeys];

const cKeyLog &KeyLog(const cInput &input, int nKey) {
  return nKey < kDirKeys ? input.m_DirLog.At(nKey) : input.m_ButtonLog.At(nKey - kDirKeys);
}

int EntryFrames(const cKeyLog &log, int e) { return log.At(e).nFrames; }

// Moves every cursor -n frames into the past (n <= 0) or n frames toward the
// present (n > 0). Forward is the exact inverse of backward, and both stop at
// the ends of the log.
int ShiftKeyHistory(const cInput &input, KEYCURSORS cur, int n) {
  for (int k = 0; k < kKeyCondKeys; ++k) {
    const cKeyLog &log = KeyLog(input, k);
    const int nLast = (int)log.size() - 1;
    KEYCURSOR &c = cur[k];
    c.r += n;
    if (n <= 0) {
      while (c.r < 0 && c.e < nLast) c.r += EntryFrames(log, ++c.e);
      if (c.r < 0) c.r = 0;
      if (c.r == 0 && c.e < nLast) c.r = EntryFrames(log, ++c.e);
    } else {
      while (c.e > 0 && c.r > EntryFrames(log, c.e)) c.r -= EntryFrames(log, c.e--);
      if (c.r > EntryFrames(log, c.e)) c.r = EntryFrames(log, c.e);
    }
  }
  return 1;
}

bool TestKeyHold(const KEYRUN &entry, int r, const cKeyCond &cond, int nState) {
  if (nState == 1) {
    if (!entry.bPressed) return false;
    return cond.m_bHoldAny ? r > 0 : (cond.m_sHoldMin <= r && r <= cond.m_sHoldMax);
  }
  if (nState == 2) return !entry.bPressed && r > 0;
  return false;
}

// Left and right swap for a key condition that follows the facing.
int MirrorDirKey(int k) {
  switch (k) {
  case 1: return 2;
  case 2: return 1;
  case 5: return 7;
  case 7: return 5;
  case 6: return 8;
  case 8: return 6;
  default: return k;
  }
}

bool MatchKeyCondAt(const cInput &input, const cKeyCond &cond, const KEYCURSORS cur, int &found, bool bFacesLeft) {
  int nTrue = 0, nFalse = 0;
  found = 0;
  for (int k = 0; k < kKeyCondKeys; ++k) {
    const int nState = cond.GetKeyState(k);
    if (nState == 0) continue;
    int key = k;
    if (cond.m_bRelativeDir && bFacesLeft && k < kDirKeys) key = MirrorDirKey(k);
    const KEYCURSOR &c = cur[key];
    if (!TestKeyHold(KeyLog(input, key).At(c.e), c.r, cond, nState)) {
      ++nFalse;
      continue;
    }
    if (nTrue == 0 || cond.m_byMode == 2) found = c.r;
    else if (cond.m_byMode == 0 && c.r < found) found = c.r;
    else if (cond.m_byMode == 1 && c.r > found) found = c.r;
    ++nTrue;
  }
  switch (cond.m_byMode) {
  case 0: return nFalse == 0;
  case 1: return nTrue >= 1;
  case 2: return nTrue == 1;
  default: return false;
  }
}

// Player 1's input, which every key condition reads.
const cInput *KeyInput() {
  if (!g_HeroList.empty() && g_HeroList.At(0).m_pInput) return g_HeroList.At(0).m_pInput;
  return g_Inputs.empty() ? nullptr : &g_Inputs.At(0);
}

// The flow's key conditions backwards in time from the present, newest first.
bool MatchKeySequence(const cInput &input, cFlowRun &flow, bool bFacesLeft) {
  cVector<cKeyCond *> &conds = flow.m_vecKeyCond;
  const int nGap = flow.m_pEdFlow->m_byKeyGap;
  KEYCURSORS cur;
  for (int k = 0; k < kKeyCondKeys; ++k) cur[k] = {0, EntryFrames(KeyLog(input, k), 0)};
  int found;
  int n = (int)conds.size() - 1;
  if (!MatchKeyCondAt(input, *conds.At(n), cur, found, bFacesLeft)) return false;
  if (flow.m_pEdFlow->m_byKeyMode == 1 && flow.m_bKeyHeld) return true;
  for (;;) {
    if (n == 0) return true;
    ShiftKeyHistory(input, cur, -found);
    --n;
    const cKeyCond &cond = *conds.At(n);
    if (MatchKeyCondAt(input, cond, cur, found, bFacesLeft)) continue;
    if (nGap == 0) return false;
    // Back one frame at a time within the gap; failing that, one frame forward
    // of where the search began (the cursors put back exactly, also when the
    // steps back ran into the end of the log).
    KEYCURSORS start;
    std::copy(cur, cur + kKeyCondKeys, start);
    bool bMatched = false;
    for (int nSteps = 0; nSteps < nGap && !bMatched; ++nSteps) {
      ShiftKeyHistory(input, cur, -1);
      bMatched = MatchKeyCondAt(input, cond, cur, found, bFacesLeft);
    }
    if (bMatched) continue;
    std::copy(start, start + kKeyCondKeys, cur);
    ShiftKeyHistory(input, cur, 1);
    if (!MatchKeyCondAt(input, cond, cur, found, bFacesLeft)) return false;
    int dummy;
    if (!g_SystemData.m_bKeySeqOld && MatchKeyCondAt(input, *conds.At(n + 1), cur, dummy, bFacesLeft)) return false;
  }
}

cCharaBase *SlotChara(cCharaBase &self, int nSubject) {
  if (nSubject >= 1 && nSubject <= 4) return self.m_vecTarget.At(nSubject - 1);
  return &self;
}

bool IsOnScreenForCond(cCharaBase &c) { return c.m_nCtrl != 0 ? c.m_bActive != 0 : c.IsOnScreen(); }

}  // namespace

int GetInputDirCode(const cInput &input) {
  for (int k = 0; k < kDirKeys; ++k)
    if (input.m_DirLog.At(k).At(0).bPressed) return k;
  return 0;
}

bool CheckCurKeyCond(const cInput &input, const cKeyCond &cond) {
  int nTrue = 0, nFalse = 0;
  for (int k = 0; k < kKeyCondKeys; ++k) {
    const int nState = cond.GetKeyState(k);
    if (nState == 0) continue;
    const bool bOn = KeyLog(input, k).At(0).bPressed != 0;
    const bool bTrue = (nState == 1 && bOn) || (nState == 2 && !bOn);
    if (!bTrue) {
      ++nFalse;
      continue;
    }
    ++nTrue;
    if (cond.m_byMode == 1) break;
  }
  switch (cond.m_byMode) {
  case 0: return nFalse == 0;
  case 1: return nTrue >= 1;
  case 2: return nTrue == 1;
  default: return false;
  }
}

bool cCharaBase::CheckKeyConds(cFlowRun &flow) {
  if (flow.m_vecKeyCond.empty()) return true;
  const cInput *pInput = KeyInput();
  cCharaBase *pCur = g_PlayScene ? g_PlayScene->m_pCurChara : nullptr;
  const bool bFacesLeft = !(pCur ? pCur : this)->m_bRight;
  const bool bMatch = pInput && MatchKeySequence(*pInput, flow, bFacesLeft);
  if (flow.m_pEdFlow->m_byKeyMode == 1) {
    flow.m_bKeyHeld = bMatch;
    return bMatch;
  }
  flow.m_bKeyHeld = 0;
  if (!bMatch) {
    flow.m_bKeyLatch = 0;
    return false;
  }
  const bool bWasLatched = flow.m_bKeyLatch != 0;
  if (bWasLatched) {
    const int g = flow.m_pEdFlow->m_byGroup;
    // The held sequence keeps the group busy for this pass, so no other flow of it starts.
    if (flow.m_pEdFlow->m_byTrigger == FLOWTRIGGER_ALWAYS && g != 0) {
      m_vecGroupStarted.At(g) = 1;
      m_vecGroupEnded.At(g) = 1;
      m_bClearGroups = 1;
    }
  }
  flow.m_bKeyLatch = 1;
  return !bWasLatched;
}

bool cCharaBase::CheckStatusCond2(const cCond &c) {
  int nState;
  if (c.m_bySubject == 5) {
    if (c.m_byStatus == 0) nState = g_StageData.m_bAutoScrollX;
    else if (c.m_byStatus == 1) nState = g_StageData.m_bAutoScrollY;
    else return false;
    return CompareByOp(nState, c.m_sIndex, c.m_byCompare);
  }
  cCharaBase *p = SlotChara(*this, c.m_bySubject);
  if (!p) return false;
  const cEdChara &d = p->m_EdChara;
  switch (c.m_byStatus) {
  case 1: nState = d.m_byTransparent; break;
  case 2: nState = d.m_byFixedFacing; break;
  case 3: nState = d.m_byFly; break;
  case 4: nState = d.m_byInvincible; break;
  case 5: nState = d.m_byGiant; break;
  case 6: nState = d.m_bySyncScroll; break;
  default: return false;
  }
  return CompareByOp(nState, c.m_sIndex, c.m_byCompare);
}

bool cCharaBase::CheckStatusCond3(const cCond &c) {
  const bool bNegate = c.m_byCompare == 1;
  cCharaBase *p = SlotChara(*this, c.m_bySubject);
  if (c.m_byStatus == 4) {
    const bool bExists = p == this || (p && !p->m_bDead);
    return bExists != bNegate;
  }
  if (!p) return false;
  bool b;
  switch (c.m_byStatus) {
  case 0: b = !p->m_bRight; break;
  case 1: b = p->m_bRight != 0; break;
  case 2: b = !p->m_bFly && (p->IsOnGround() || (!p->m_bJumping && !p->m_bFell)); break;
  case 3: b = IsOnScreenForCond(*p); break;
  default: return false;
  }
  return b != bNegate;
}

bool cCharaBase::CheckDistanceCond(const cCond &c) {
  cCharaBase *pOther = nullptr;
  if (c.m_bySubject == 0) pOther = g_HeroList.empty() ? nullptr : &g_HeroList.At(0);
  else if (c.m_bySubject >= 1 && c.m_bySubject <= 4) pOther = m_vecTarget.At(c.m_bySubject - 1);
  if (!pOther) return false;
  UpdateDrawRect();
  // Replays recorded before the other rectangle was refreshed play back as they were recorded.
  const bool bOldReplay = g_pfnReplayPlaying && g_pfnReplayPlaying() && g_FileVersion <= 781;
  const bool bOldRect = g_SystemData.m_bDistanceNoRefresh || bOldReplay;
  if (!bOldRect) pOther->UpdateDrawRect();
  const int d = c.RangeReach();
  bool bInside;
  if (c.m_byShape == 6) {
    const double dx = CenterX() - pOther->CenterX(), dy = CenterY() - pOther->CenterY();
    bInside = std::sqrt(dx * dx + dy * dy) <= d;
  } else {
    const bool bVertical = c.m_byShape >= 3 && c.m_byShape <= 5;
    const int nBand = bVertical ? c.m_byShape - 3 : c.m_byShape;
    int nLow = d, nHigh = d;
    if (nBand == 1) (m_bRight ? nLow : nHigh) = 0;  // in front only
    if (nBand == 2) (m_bRight ? nHigh : nLow) = 0;  // behind only
    int lo, hi;
    if (bVertical) {
      CalcRangeEdges(lo, hi, m_rcDraw.top, m_nDrawH, nLow, nHigh, nBand == 0);
      bInside = IsInRange(lo, hi, pOther->m_rcDraw.top, pOther->m_rcDraw.bottom, 0, 1, *pOther);
    } else {
      CalcRangeEdges(lo, hi, m_rcDraw.left, m_nDrawW, nLow, nHigh, nBand == 0);
      bInside = IsInRange(lo, hi, pOther->m_rcDraw.left, pOther->m_rcDraw.right, 0, 0, *pOther);
    }
  }
  if (c.m_byCompare == 0) return bInside;
  if (c.m_byCompare == 1) return !bInside;
  return false;
}
