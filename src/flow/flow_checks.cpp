// Whether a flow may start and whether a stored condition holds: the key
// sequence of a flow against player 1's key logs, the keys held now, and the
// state, facing and position, and distance conditions.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

// The keys a key condition tests, in key order: the log each reads (mirrored
// for the facing) and its state.
struct NAMEDKEYS {
  int n = 0;
  struct {
    int nKey;
    int nState;
  } key[kKeyCondKeys];
  NAMEDKEYS(const cKeyCond &cond, bool bFacesLeft) {
    for (int k = 0; k < kKeyCondKeys; ++k) {
      const int nState = cond.GetKeyState(k);
      if (nState == 0) continue;
      key[n++] = {cond.m_bRelativeDir && bFacesLeft && k < kDirKeys ? MirrorDirKey(k) : k, nState};
    }
  }
};

// The walks of one match of a key sequence over player 1's key logs, and what
// they read. The plain walk moves every key's cursor, reads a log entry by
// entry, also its empty tail, and tests the gap's frames one by one, as the
// sequence is defined; the other moves only the cursors of the keys the
// sequence tests and skips what cannot change an answer. The plain one is the
// check of the other.
class cKeyWalk {
public:
  cKeyWalk(const cInput &input, const cVector<cKeyCond *> &conds, bool bFacesLeft, bool bPlain)
      : m_Input(input), m_Conds(conds), m_bFacesLeft(bFacesLeft), m_bPlain(bPlain) {
    for (int k = 0; k < kKeyCondKeys; ++k) m_apLog[k] = &KeyLog(input, k);
  }

  // The cursors at the present: those the newest condition tests (every one
  // for the plain walk); the others when they first move.
  void Start(KEYCURSORS cur, const NAMEDKEYS &newest) {
    if (m_bPlain)
      for (int k = 0; k < kKeyCondKeys; ++k) cur[k] = {0, Frames(k, 0)};
    else
      for (int i = 0; i < newest.n; ++i) cur[newest.key[i].nKey] = {0, Frames(newest.key[i].nKey, 0)};
  }
  // Moves the cursors -n frames into the past (n <= 0) or n frames toward the
  // present (n > 0).
  int ShiftKeyHistory(KEYCURSORS cur, int n) {
    if (m_nMoved < 0) FindMoved(cur);
    for (int i = 0; i < m_nMoved; ++i) Shift(m_anMoved[i], cur[m_anMoved[i]], n);
    return 1;
  }
  bool MatchKeyCondAt(const cKeyCond &cond, const NAMEDKEYS &keys, const KEYCURSORS cur, int &found);
  // Searches the gap back from the cursors for a frame where the condition
  // matches; the cursors stay there when it does (else anywhere in the gap).
  bool SearchGap(const cKeyCond &cond, const NAMEDKEYS &keys, KEYCURSORS cur, int nGap, int &found);

  int64_t m_nReads = 0;  // log entries, keys and key states read
  int64_t m_nConds = 0;  // key conditions reached

private:
  int Frames(int nKey, int e) {
    ++m_nReads;
    return m_apLog[nKey]->At(e).nFrames;
  }
  int Last(int nKey) const { return (int)m_apLog[nKey]->size() - 1; }
  // The entries of the key's log before its empty tail.
  int Used(int nKey) const { return m_bPlain ? Last(nKey) + 1 : m_Input.m_nLogUsed[nKey]; }
  void FindMoved(KEYCURSORS cur);
  void Shift(int nKey, KEYCURSOR &c, int n);
  void StepBack(int nKey, KEYCURSOR &c, int s);
  int FramesUnchanged(int nKey, const KEYCURSOR &c, const cKeyCond &cond, int nState);

  const cInput &m_Input;
  const cVector<cKeyCond *> &m_Conds;
  const bool m_bFacesLeft;
  const bool m_bPlain;
  const cKeyLog *m_apLog[kKeyCondKeys];
  int m_nMoved = -1;  // the keys whose cursors move, found at the first move
  int m_anMoved[kKeyCondKeys];
};

// A cursor no condition of the sequence reads changes no answer: the faster
// walk moves only the others, and starts them at the present before their
// first move.
void cKeyWalk::FindMoved(KEYCURSORS cur) {
  bool bRead[kKeyCondKeys] = {};
  if (m_bPlain) std::fill(bRead, bRead + kKeyCondKeys, true);
  else
    for (const cKeyCond *pCond : m_Conds) {
      const NAMEDKEYS keys(*pCond, m_bFacesLeft);
      ++m_nConds;
      m_nReads += 1 + keys.n;
      for (int i = 0; i < keys.n; ++i) bRead[keys.key[i].nKey] = true;
    }
  m_nMoved = 0;
  for (int k = 0; k < kKeyCondKeys; ++k) {
    if (!bRead[k]) continue;
    m_anMoved[m_nMoved++] = k;
    if (!m_bPlain) cur[k] = {0, Frames(k, 0)};
  }
}

// Forward is the exact inverse of backward, and both stop at the ends of the
// log. The empty tail adds and takes no frames: a walk into it ends at the
// oldest entry, and a walk out of it starts at the last entry used, as the
// walk entry by entry would.
void cKeyWalk::Shift(int nKey, KEYCURSOR &c, int n) {
  const int nLast = Last(nKey), nUsed = Used(nKey);
  c.r += n;
  ++m_nReads;
  if (n <= 0) {
    while (c.r < 0 && c.e < nLast) {
      if (c.e + 1 >= nUsed) {
        c.e = nLast;
        break;
      }
      c.r += Frames(nKey, ++c.e);
    }
    if (c.r < 0) c.r = 0;
    if (c.r == 0 && c.e < nLast) c.r = Frames(nKey, ++c.e);
  } else {
    if (c.e >= nUsed && c.r > 0) c.e = std::max(nUsed - 1, 0);
    while (c.e > 0 && c.r > Frames(nKey, c.e)) c.r -= Frames(nKey, c.e--);
    if (c.r > Frames(nKey, c.e)) c.r = Frames(nKey, c.e);
  }
}

bool cKeyWalk::MatchKeyCondAt(const cKeyCond &cond, const NAMEDKEYS &keys, const KEYCURSORS cur, int &found) {
  int nTrue = 0, nFalse = 0;
  found = 0;
  m_nReads += 1 + keys.n;
  for (int i = 0; i < keys.n; ++i) {
    const KEYCURSOR &c = cur[keys.key[i].nKey];
    if (!TestKeyHold(m_apLog[keys.key[i].nKey]->At(c.e), c.r, cond, keys.key[i].nState)) {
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

// s frames back at once, exactly as s single frames back: inside an entry a
// frame back only counts r down, and in the oldest entry r stops at 0.
void cKeyWalk::StepBack(int nKey, KEYCURSOR &c, int s) {
  const int nLast = Last(nKey);
  while (s > 0) {
    if (c.e >= nLast) {
      c.r = std::max(c.r - s, 0);
      return;
    }
    if (c.r >= 2) {
      const int d = std::min(s, c.r - 1);
      c.r -= d;
      s -= d;
      continue;
    }
    Shift(nKey, c, -1);  // into an older entry
    --s;
  }
}

// How many more frames back leave a key's test as it is at its cursor. Inside
// an entry r only counts down, and the test can turn only where r leaves the
// hold range or reaches 0: it stays down to the highest such r whose test
// differs. Past the entry's first frame the cursor enters an older entry,
// where anything may change; the oldest entry's r stops at 0 and stays there.
int cKeyWalk::FramesUnchanged(int nKey, const KEYCURSOR &c, const cKeyCond &cond, int nState) {
  const bool bOldest = c.e >= Last(nKey);
  if (!bOldest && c.r <= 1) return 0;
  ++m_nReads;
  const KEYRUN &entry = m_apLog[nKey]->At(c.e);
  const bool bNow = TestKeyHold(entry, c.r, cond, nState);
  const int nLowest = bOldest ? 0 : 1;
  int nTurn = -1;
  for (const int t : {(int)cond.m_sHoldMax, (int)cond.m_sHoldMin - 1, 0})
    if (t < c.r && t >= nLowest && t > nTurn && TestKeyHold(entry, t, cond, nState) != bNow) nTurn = t;
  if (nTurn >= 0) return c.r - nTurn - 1;
  return bOldest ? INT_MAX : c.r - 1;
}

bool cKeyWalk::SearchGap(const cKeyCond &cond, const NAMEDKEYS &keys, KEYCURSORS cur, int nGap, int &found) {
  if (m_bPlain) {
    for (int nSteps = 0; nSteps < nGap; ++nSteps) {
      ShiftKeyHistory(cur, -1);
      if (MatchKeyCondAt(cond, keys, cur, found)) return true;
    }
    return false;
  }
  // Only the frames where a key the condition names can change its test are
  // tested: between them the condition's answer stays what it was, false. A
  // gap of 255 frames over keys held for long costs a few tests, not 255
  // moves of every cursor and tests.
  int nSteps = 0;
  while (nSteps < nGap) {
    int nSkip = INT_MAX;
    for (int i = 0; i < keys.n; ++i)
      nSkip = std::min(nSkip, FramesUnchanged(keys.key[i].nKey, cur[keys.key[i].nKey], cond, keys.key[i].nState));
    if (nSkip >= nGap - nSteps) return false;
    const int nMove = nSkip + 1;
    for (int i = 0; i < keys.n; ++i) StepBack(keys.key[i].nKey, cur[keys.key[i].nKey], nMove);
    nSteps += nMove;
    if (!MatchKeyCondAt(cond, keys, cur, found)) continue;
    // The other cursors that move follow to where it matched.
    bool bNamed[kKeyCondKeys] = {};
    for (int i = 0; i < keys.n; ++i) bNamed[keys.key[i].nKey] = true;
    for (int i = 0; i < m_nMoved; ++i)
      if (!bNamed[m_anMoved[i]]) StepBack(m_anMoved[i], cur[m_anMoved[i]], nSteps);
    return true;
  }
  return false;
}

// Player 1's input, which every key condition reads.
const cInput *KeyInput() {
  if (!g_HeroList.empty() && g_HeroList.At(0).m_pInput) return g_HeroList.At(0).m_pInput;
  return g_Inputs.empty() ? nullptr : &g_Inputs.At(0);
}

// What matching a key sequence pays the frame's work: each log entry, key and
// key state it reads, with the tests of the keys' holds and the cursors' moves
// that go with it, and each key condition it reaches (about 5 and 30 ns in
// release: 2,000 charas of 100 flows whose two-step sequences search a gap of
// 255 frames read 115 a match, 55 without the gap, and take about 585 and 290
// ns a match).
constexpr int64_t kKeyReadWork = 5;
constexpr int64_t kKeyCondWork = 30;

// The flow's key conditions backwards in time from the present, newest first:
// 1 when they match, 0 when not, and -1 when the frame's work ran out before
// the answer. The plain walk (the check of the other) pays nothing and never stops.
int MatchKeySequence(const cInput &input, cFlowRun &flow, bool bFacesLeft, bool bPlain) {
  const cVector<cKeyCond *> &conds = flow.m_vecKeyCond;
  cKeyWalk walk(input, conds, bFacesLeft, bPlain);
  int64_t nReadsPaid = 0, nCondsPaid = 0;
  auto pay = [&]() {
    if (!bPlain)
      SpendFrameWork((walk.m_nReads - nReadsPaid) * kKeyReadWork + (walk.m_nConds - nCondsPaid) * kKeyCondWork);
    nReadsPaid = walk.m_nReads;
    nCondsPaid = walk.m_nConds;
  };
  const int nGap = flow.m_pEdFlow->m_byKeyGap;
  int n = (int)conds.size() - 1;
  const NAMEDKEYS newest(*conds.At(n), bFacesLeft);
  ++walk.m_nConds;
  KEYCURSORS cur = {};
  walk.Start(cur, newest);
  int found;
  const bool bNewest = walk.MatchKeyCondAt(*conds.At(n), newest, cur, found);
  pay();
  if (!bNewest) return 0;
  if (flow.m_pEdFlow->m_byKeyMode == 1 && flow.m_bKeyHeld) return 1;
  for (;;) {
    if (n == 0) return 1;
    if (!bPlain && !FrameWorkLeft()) return -1;
    walk.ShiftKeyHistory(cur, -found);
    --n;
    const cKeyCond &cond = *conds.At(n);
    const NAMEDKEYS keys(cond, bFacesLeft);
    const bool bHere = walk.MatchKeyCondAt(cond, keys, cur, found);
    pay();
    if (bHere) continue;
    if (nGap == 0) return 0;
    // Back within the gap; failing that, one frame forward of where the search
    // began (the cursors put back exactly, also when the steps back ran into
    // the end of the log).
    KEYCURSORS start;
    std::copy(cur, cur + kKeyCondKeys, start);
    const bool bInGap = walk.SearchGap(cond, keys, cur, nGap, found);
    pay();
    if (bInGap) continue;
    std::copy(start, start + kKeyCondKeys, cur);
    walk.ShiftKeyHistory(cur, 1);
    const bool bAfter = walk.MatchKeyCondAt(cond, keys, cur, found);
    // Unless the old rule holds, the step is refused where the next newer
    // condition also matches.
    int dummy;
    const bool bNewerToo = bAfter && !g_SystemData.m_bKeySeqOld &&
                           walk.MatchKeyCondAt(*conds.At(n + 1), NAMEDKEYS(*conds.At(n + 1), bFacesLeft), cur, dummy);
    pay();
    if (!bAfter || bNewerToo) return 0;
  }
}

// The check of a faster match against the plain one, and of the counts of the
// logs' empty tails that it reads against a walk of the logs: a difference ends
// the program.
void CheckKeyMatch(const cInput &input, cFlowRun &flow, bool bFacesLeft, int nMatch, int nChara) {
  for (int k = 0; k < kKeyCondKeys; ++k) {
    if (input.m_nLogUsed[k] == input.WalkLogUsed(k)) continue;
    std::fprintf(stderr, "key log %d: %d entries before its empty tail, counted %d\n", k, input.WalkLogUsed(k),
                 input.m_nLogUsed[k]);
    std::abort();
  }
  if (nMatch < 0) return;
  const int nPlain = MatchKeySequence(input, flow, bFacesLeft, true);
  if (nPlain == nMatch) return;
  std::fprintf(stderr, "key sequence of chara %d, flow %d: %s frame by frame, %s by the faster search\n", nChara,
               flow.m_nIndex, nPlain ? "matches" : "fails", nMatch ? "matches" : "fails");
  std::abort();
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
  const int nMatch = pInput ? MatchKeySequence(*pInput, flow, bFacesLeft, false) : 0;
  if (g_bCheckFlowLinks && pInput) CheckKeyMatch(*pInput, flow, bFacesLeft, nMatch, m_nId);
  // Not decided before the frame's work ran out: the flow and its key flags wait.
  if (nMatch < 0) return false;
  const bool bMatch = nMatch != 0;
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
