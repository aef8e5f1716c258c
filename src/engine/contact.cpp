#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/err_box.h"
#include "core/report.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/engine_math.h"
#include "engine/play_scene.h"
#include "engine/work_pass.h"
#include "flow/flow_run.h"

namespace {
int SizeFactor(cStageObj &o) {
  if (auto *c = dynamic_cast<cCharaBase *>(&o)) return c->m_EdChara.m_byGiant;
  return 1;
}
bool PassesBlocks(cStageObj &o) { return o.m_bFly && o.m_byBlockMode == 0; }
bool DiesOnBlocks(cStageObj &o) { return o.m_bFly && o.m_byBlockMode == 2; }
}  // namespace

// ---- picking cells ----

int cPlayScene::PickLineCell(cStageObj &o, int x1, int y1, int x2, int y2) {
  return PickLine(o, SizeFactor(o), x1, y1, x2, y2);
}

// The tests of charas know their size factor: they pick without asking the object's kind.
int cPlayScene::PickLine(cStageObj &o, int nFactor, int x1, int y1, int x2, int y2) {
  int n = nFactor + 1;
  if (n <= 0) return 0;
  int best = 0, bestMode = -1, bestDist = 0;
  if (x1 == x2) {
    for (int i = 0; i < n; ++i) {
      int y = y1 + i * (o.m_nBaseHeight - 1);
      int cell = CellIndex(x1 >> 5, y >> 5);
      int m = HitModeAt(cell, o.m_nGroup);
      if (m > bestMode) best = cell, bestMode = m;
    }
    return best;
  }
  if (y1 == y2) {
    int mid = (x1 + x2) >> 1;
    for (int i = 0; i < n; ++i) {
      int x = x1 + i * (o.m_nBaseWidth - 1);
      int cell = CellIndex(x >> 5, y1 >> 5);
      int m = HitModeAt(cell, o.m_nGroup);
      int d = std::abs(x - mid);
      if (m > bestMode || (m == bestMode && d < bestDist)) best = cell, bestMode = m, bestDist = d;
    }
    return best;
  }
  return 0;
}

int cPlayScene::PickFootCell(cStageObj &o) { return PickFoot(o, SizeFactor(o)); }

int cPlayScene::PickFoot(cStageObj &o, int f) {
  int n = (f % 2) ? f + 2 : f + 1;
  if (n < 2) n = 2;
  int step = o.m_nWidth / (n - 1);
  int row = TruncInt(o.m_dBottom) >> 5;
  int x = TruncInt(o.m_dX), right = TruncInt(o.m_dRight);
  int mid = (x + right) >> 1;
  int best = 0, bestMode = -1, bestDist = 0;
  for (int i = 0; i < n; ++i) {
    int cell = CellIndex(x >> 5, row);
    int m = HitModeAt(cell, o.m_nGroup);
    int d = std::abs(x - mid);
    if (m > bestMode || (m == bestMode && d < bestDist)) best = cell, bestMode = m, bestDist = d;
    x = (i + 2 == n) ? right : x + step;
  }
  return best;
}

int cPlayScene::PickCornerCell(int l, int t, int r, int b, int nGroup) {
  const int corners[4][2] = {{l, t}, {r, t}, {l, b}, {r, b}};
  int best = 0, bestMode = -1;
  for (auto &c : corners) {
    int cell = CellIndex(c[0], c[1]);
    int m = HitModeAt(cell, nGroup);
    if (m > bestMode) best = cell, bestMode = m;
  }
  return best;
}

static cBlockCell *GridCell(int index) {
  if (index < 0 || index >= (int)g_BlockGrid.size()) return nullptr;
  return &g_BlockGrid[(size_t)index];
}

// ---- walls ----

int cPlayScene::CheckLeftWall(cCharaBase &o) {
  if (PassesBlocks(o)) return 0;
  int x = TruncInt(o.m_dX), y = TruncInt(o.m_dY), b = TruncInt(o.m_dBottom);
  int h = HitModeAt(PickLine(o, o.m_EdChara.m_byGiant, x, y, x, b), o.m_nGroup);
  if (h == 1 || (h == 2 && o.m_nCtrl == 1)) {
    if (DiesOnBlocks(o)) return 2;
    o.m_bHitL = 1;
    o.m_dInertiaX = 0;
    o.m_dX += 32 - (TruncInt(o.m_dX) & 31);
    o.AdjustPosX();
    o.m_nWallSide = 0;
    o.FireFlows(FLOWTRIGGER_HIT_BLOCK);
    o.FireFlows(FLOWTRIGGER_BLOCK_LR);
    o.FireFlows(FLOWTRIGGER_BLOCK_LEFT);
    return 0;
  }
  return h == 2 ? 2 : 0;
}

int cPlayScene::CheckRightWall(cCharaBase &o) {
  if (PassesBlocks(o)) return 0;
  int x = TruncInt(o.m_dRight), y = TruncInt(o.m_dY), b = TruncInt(o.m_dBottom);
  int h = HitModeAt(PickLine(o, o.m_EdChara.m_byGiant, x, y, x, b), o.m_nGroup);
  if (h == 1 || (h == 2 && o.m_nCtrl == 1)) {
    if (DiesOnBlocks(o)) return 2;
    o.m_bHitR = 1;
    o.m_dInertiaX = 0;
    o.m_dX -= (TruncInt(o.m_dRight) & 31) + 1;
    o.AdjustPosX();
    o.m_nWallSide = 1;
    o.FireFlows(FLOWTRIGGER_HIT_BLOCK);
    o.FireFlows(FLOWTRIGGER_BLOCK_LR);
    o.FireFlows(FLOWTRIGGER_BLOCK_RIGHT);
    return 0;
  }
  return h == 2 ? 2 : 0;
}

int cPlayScene::CheckBlockX(cCharaBase &o) {
  if (PassesBlocks(o)) return 0;
  bool rightFirst = (o.m_bFly && o.m_byBlockMode == 1) || o.m_dVX > 0;
  int r = rightFirst ? CheckRightWall(o) : CheckLeftWall(o);
  if (r == 2) return 2;
  return rightFirst ? CheckLeftWall(o) : CheckRightWall(o);
}

int cPlayScene::RecheckBlockX(cCharaBase &o) {
  if (PassesBlocks(o)) return 0;
  int a = CheckRightWall(o);
  int b = CheckLeftWall(o);
  return (a == 2 || b == 2) ? 2 : 0;
}

// ---- ceiling and floor ----

int cPlayScene::CheckCeiling(cCharaBase &o) {
  if (PassesBlocks(o)) return 0;
  int x = TruncInt(o.m_dX), y = TruncInt(o.m_dY), r = TruncInt(o.m_dRight);
  int h = HitModeAt(PickLine(o, o.m_EdChara.m_byGiant, x, y, r, y), o.m_nGroup);
  if (h == 1 || (h == 2 && o.m_nCtrl == 1)) {
    if (DiesOnBlocks(o)) return 2;
    o.HitCeiling();
    return 0;
  }
  return h == 2 ? 2 : 0;
}

// Walking objects moving up do not land unless System.dat lets them.
static bool RisingRefusesLanding(cCharaBase &o) { return !g_SystemData.m_bLandWhileRising && !o.m_bFly && o.m_dVY < 0; }

int cPlayScene::CheckFloor(cCharaBase &o) {
  if (PassesBlocks(o)) return 0;
  int x = TruncInt(o.m_dX), b = TruncInt(o.m_dBottom), r = TruncInt(o.m_dRight);
  int cell = PickLine(o, o.m_EdChara.m_byGiant, x, b, r, b);
  o.m_pFootCell = GridCell(cell);
  int h = HitModeAt(cell, o.m_nGroup);
  if (h == 0) {
    o.m_pFootCell = nullptr;
    ++o.m_nAirFrames;
    if (o.m_nAirFrames >= g_StageData.m_nAirborneLimit) {
      if (o.m_nCtrl == 0) {
        if (!o.m_bRiding) {
          if (!g_HeroList.empty()) g_HeroList.At(0).m_bJumpReady = 1;
          o.m_bFell = 1;
        }
      } else {
        o.m_bFell = 1;
      }
    }
    return 0;
  }
  if (h == 1) {
    if (DiesOnBlocks(o)) return 2;
    if (RisingRefusesLanding(o)) return 0;
    if (o.m_nCtrl == 0) o.m_pFootCell = GridCell(PickFoot(o, o.m_EdChara.m_byGiant));
    o.m_pLastFootCell = o.m_pFootCell;
    o.LandOnBlock();
    return 0;
  }
  if (h == 2) {
    o.m_pLastFootCell = o.m_pFootCell;
    if (o.m_nCtrl != 1) return 2;
    if (DiesOnBlocks(o)) return 2;
    if (RisingRefusesLanding(o)) return 0;
    o.LandOnBlock();
  }
  return 0;
}

int cPlayScene::CheckBlockY(cCharaBase &o) {
  if (PassesBlocks(o)) return 0;
  o.m_pFootCell = nullptr;
  bool floorFirst = (o.m_bFly && o.m_byBlockMode == 1) || o.m_dVY > 0;
  int r = floorFirst ? CheckFloor(o) : CheckCeiling(o);
  if (r == 2) return 2;
  return floorFirst ? CheckCeiling(o) : CheckFloor(o);
}

int cPlayScene::RecheckBlockY(cCharaBase &o) {
  if (PassesBlocks(o)) return 0;
  int x = TruncInt(o.m_dX), y = TruncInt(o.m_dY), b = TruncInt(o.m_dBottom), r = TruncInt(o.m_dRight);
  int cell = PickLine(o, o.m_EdChara.m_byGiant, x, b, r, b);
  int h = HitModeAt(cell, o.m_nGroup);
  auto setCells = [&]() {
    o.m_pFootCell = GridCell(o.m_nCtrl == 0 ? PickFoot(o, o.m_EdChara.m_byGiant) : cell);
    o.m_pLastFootCell = o.m_pFootCell;
  };
  if (h == 1) {
    if (DiesOnBlocks(o)) return 2;
    if (RisingRefusesLanding(o)) return 0;
    setCells();
    o.LandOnBlock();
  } else if (h == 2) {
    setCells();
    if (o.m_nCtrl != 1 || DiesOnBlocks(o)) return 2;
    if (RisingRefusesLanding(o)) return 0;
    o.LandOnBlock();
  }
  y = TruncInt(o.m_dY), x = TruncInt(o.m_dX), r = TruncInt(o.m_dRight);
  h = HitModeAt(PickLine(o, o.m_EdChara.m_byGiant, x, y, r, y), o.m_nGroup);
  if (h == 1) {
    if (DiesOnBlocks(o)) return 2;
    o.HitCeiling();
  } else if (h == 2) {
    if (o.m_nCtrl != 1 || DiesOnBlocks(o)) return 2;
    o.HitCeiling();
  }
  return 0;
}

// ---- view edges ----

static void RefreshDrawRect(cCharaBase &o) {
  if (auto *h = dynamic_cast<cHero *>(&o))
    h->UpdateDrawRect();
  else
    o.UpdateDrawRect();
}

void cPlayScene::ClampToViewX(cCharaBase &o) {
  if (!m_ScrollX.m_bAuto && !o.m_bFly) return;
  RefreshDrawRect(o);
  if (o.m_rcDraw.left + o.m_nDrawOffX < 0) {
    o.m_bHitL = 1;
    o.m_dX = m_ScrollX.m_dPos;
    o.AdjustPosX();
  } else if (o.m_rcDraw.right - o.m_nDrawOffX + 1 >= 640) {
    o.m_bHitR = 1;
    o.m_dX = m_ScrollX.m_dPos + 640 - o.m_nWidth - 1;
    o.AdjustPosX();
  }
}

int cPlayScene::ClampToViewY(cCharaBase &o) {
  if (!m_ScrollY.m_bAuto && !o.m_bFly) return 0;
  RefreshDrawRect(o);
  if (o.m_rcDraw.top + o.m_nDrawOffY < 0) {
    o.m_bHitU = 1;
    o.m_dY = m_ScrollY.m_dPos;
    o.AdjustPosY();
  } else if (o.m_rcDraw.bottom - o.m_nDrawOffY + 1 >= 480) {
    o.m_bHitD = 1;
    o.m_dY = m_ScrollY.m_dPos + 480 - o.m_nHeight - 1;
    o.AdjustPosY();
    if (!o.m_bFly) return 2;
  }
  return 0;
}

// ---- the place test ----

int cPlayScene::IsPlaceBlocked(cCharaBase &o) {
  if (PassesBlocks(o)) return 0;
  if (HitModeAt(PickCornerCell(o.m_nCellL, o.m_nCellT, o.m_nCellR, o.m_nCellB, o.m_nGroup), o.m_nGroup) != 0) return 1;
  // A chara takes part only once an activation has counted it: with no block
  // charas counted the walk has nothing to find.
  if (m_nBlockCharas == 0) return 0;
  return EachBlockCharaNear(*this, g_CharaList, {o.m_dX, o.m_dY, o.m_dRight, o.m_dBottom}, [&](cChara &c) {
    if (!c.m_EdChara.m_byBlockChara || !c.m_bExist || c.m_bDead || c.m_nId == o.m_nId) return false;
    return HITRECT::Overlaps(o.m_dX, o.m_dY, o.m_dRight, o.m_dBottom, c.m_dX, c.m_dY, c.m_dRight, c.m_dBottom) != 0;
  });
}

// ---- the hit pass ----

namespace {
bool ActiveOk(cStageObj &o) { return !g_StageData.m_bPreferOnScreen || o.m_bActive; }
HITRECT AttackRect(cAttackObj &a) { return {a.m_dHitL, a.m_dHitT, a.m_dHitR, a.m_dHitB}; }
HITRECT BodyRect(cAttackObj &a) { return {a.m_dX, a.m_dY, a.m_dRight, a.m_dBottom}; }
// A shot vanishes on its first harmful hit unless it goes on through that
// class of chara; a sword keeps swinging and only hits each chara once.
bool VanishOnHit(cAttackObj &a) { return a.m_bShot != 0; }
}  // namespace

void cPlayScene::EraseAttack(cAttackObj *p) {
  auto it = FindAttackObj(m_lstAttack, p);
  if (it != m_lstAttack.end()) RemoveAttackObj(m_lstAttack, it);
}

cChara *cPlayScene::FindChara(int id) {
  for (cChara &c : g_CharaList)
    if (c.m_nId == id) return &c;
  return nullptr;
}

static void LogHit(cPlayScene &s, int attackId, int charaId, int kind) {
  if (s.m_pHitLog) s.m_pHitLog->push_back({s.m_nSubCount, attackId, charaId, kind});
}

// ---- the grids of the hit pass ----

// A group's list as it is now. Its nodes lie wherever they were made: in a
// crowd summoned in play each amid the flows built for its chara, every node
// read a wait on memory. So the list is walked once for each change of the
// group lists, and the passes' copies are taken of that walk while the count
// of changes stays (the index check walks the list to hold it to it).
// Assigning from the list's iterators would walk it twice (once to count).
const cVector<cCharaBase *> &cPlayScene::GroupMembers(int nGroup) {
  HITPASSINDEX &ix = m_HitIndex;
  if (ix.lists.size() < m_vecGroupList.size()) ix.lists.resize(m_vecGroupList.size());
  GROUPWALK &w = ix.lists[(size_t)nGroup];
  const cList<cCharaBase *> &g = m_vecGroupList[(size_t)nGroup];
  if (w.nAt != m_nGroupChanges) {
    SpendFrameWork(FlowWalkWork(kGroupNodeWork, (int64_t)g.size()));
    w.members.resize(g.size());
    std::copy(g.begin(), g.end(), w.members.begin());
    w.nAt = m_nGroupChanges;
  } else if (g_bCheckBlockIndex && !std::equal(w.members.begin(), w.members.end(), g.begin(), g.end())) {
    std::fprintf(stderr, "hit pass: group %d changed without its count of changes\n", nGroup);
    std::abort();
  }
  return w.members;
}

int64_t GridWork(int64_t nCharas) {
  return nCharas * (kContactGridWork - kGridReadWork) + FlowWalkWork(kGridReadWork, nCharas);
}

// The grid of a group's boxes over its members' boxes as they are now.
void cPlayScene::BuildGroupGrid(HITGROUPINDEX &gi, bool bPairBox) {
  SpendFrameWork(GridWork((int64_t)gi.members.size()));
  gi.grid.Begin(m_ScrollX.m_nGridStride * 32, m_ScrollY.m_nGridLen * 32, m_bPlainHitPass != 0 || gi.bEverything);
  for (int i = 0; i < (int)gi.members.size(); ++i) {
    cCharaBase *c = gi.members[(size_t)i];
    gi.grid.Add(i, bPairBox ? c->m_rcHitPair : c->m_rcHitArea);
  }
  gi.grid.Finish();
}

// A group's members and grid, taken again unless nothing ran since they were.
// A grid for as few charas as this answers every member.
constexpr size_t kFewAskers = 2;
HITGROUPINDEX &cPlayScene::GroupIndex(cVector<HITGROUPINDEX> &v, int nGroup, bool bPairBox, int nFirstAsker) {
  if (v.size() < m_vecGroupList.size()) v.resize(m_vecGroupList.size());
  HITGROUPINDEX &gi = v[(size_t)nGroup];
  if (gi.nEpoch == m_HitIndex.nEpoch) return gi;
  // A crowd standing still keeps its list from one pass to the next: the copy
  // taken then is the list (the index check walks the list to hold it to it).
  if (gi.nMembersAt != m_nGroupChanges) {
    gi.members = GroupMembers(nGroup);
    gi.nMembersAt = m_nGroupChanges;
  } else if (g_bCheckBlockIndex) {
    GroupMembers(nGroup);
    if (gi.members != m_HitIndex.lists[(size_t)nGroup].members) {
      std::fprintf(stderr, "hit pass: group %d changed without its count of changes\n", nGroup);
      std::abort();
    }
  }
  // The charas of the groups from nFirstAsker up to this one ask it. Any grid
  // answers the same charas, in the same order, once their boxes are tested.
  size_t askers = kFewAskers + 1;
  if (nFirstAsker >= 0) {
    askers = 0;
    for (int a = nFirstAsker; a < nGroup; ++a) askers += m_vecGroupList[(size_t)a].size();
  }
  gi.bEverything = askers <= kFewAskers;
  BuildGroupGrid(gi, bPairBox);
  gi.nEpoch = m_HitIndex.nEpoch;
  return gi;
}

// After a death or an item's commands the charas asked for may have moved: the
// grid is rebuilt over the same members (the walk keeps the charas it began
// with) and asked again for those after the one just handled. The members no
// longer stand for the group's list, so the next walk takes them again.
void cPlayScene::AskAgainAfterChange(HITGROUPINDEX &gi, bool bPairBox, const HITRECT &r, size_t &k) {
  BuildGroupGrid(gi, bPairBox);
  gi.nEpoch = -1;
  HITPASSINDEX &ix = m_HitIndex;
  int last = ix.cand[k];
  gi.grid.Query(r, ix.cand, last);
  k = (size_t)-1;
}

// ---- the hit pass ----

// The charas of every group and the grid of the boxes attacks hit.
void cPlayScene::BuildPairBoxes() {
  HITUNIONINDEX &u = m_HitIndex.pairBoxes;
  u.members.resize(m_vecGroupList.size());
  for (const cList<cCharaBase *> &g : m_vecGroupList) SpendFrameWork(GridWork((int64_t)g.size()));
  u.grid.Begin(m_ScrollX.m_nGridStride * 32, m_ScrollY.m_nGridLen * 32, m_bPlainHitPass != 0);
  for (size_t d = 0; d < m_vecGroupList.size(); ++d) {
    cVector<cCharaBase *> &m = u.members[d];
    m = GroupMembers((int)d);
    for (int i = 0; i < (int)m.size(); ++i) u.grid.Add((int)(d << kHitGroupShift) | i, m[(size_t)i]->m_rcHitPair);
  }
  u.grid.Finish();
  u.nEpoch = m_HitIndex.nEpoch;
}

// The charas of every group an attack may meet, asked once and noted in the
// attack while nothing changes, so that walking it past each group costs no question.
void cPlayScene::AttackCandidates(cAttackObj &m, const HITRECT &r) {
  HITPASSINDEX &ix = m_HitIndex;
  if (m.m_nHitCandEpoch == ix.nEpoch && m.m_nHitCandGen == ix.nPoolGen) return;
  if (ix.pairBoxes.nEpoch != ix.nEpoch) BuildPairBoxes();
  ix.pairBoxes.grid.Query(r, ix.cand);
  SpendFrameWork(kHitAskWork + (int64_t)ix.cand.size() * kHitPoolWork +
                 ix.pairBoxes.grid.LastWork() * kHitCellWork);
  // Shots over a crowd would pool shots x charas: past its bound the pool is
  // emptied, and the runs noted in it are asked again when next needed.
  if (!ix.pool.empty() && ix.pool.size() + ix.cand.size() > kMaxHitPool) {
    if (FirstOverBound(PLAYBOUND_HITPOOL))
      Report("攻撃の当たり: 攻撃が当たりうるキャラの候補が %zu を超えたので、候補を記録し直しながら調べます", kMaxHitPool);
    ix.pool.clear();
    ++ix.nPoolGen;
  }
  m.m_nHitCandBegin = (int)ix.pool.size();
  const size_t nRoom = ix.pool.capacity();
  ix.pool.insert(ix.pool.end(), ix.cand.begin(), ix.cand.end());
  // Room the pool takes anew is copied into and its pages first touched.
  if (ix.pool.capacity() > nRoom)
    SpendFrameWork((int64_t)((ix.pool.capacity() - nRoom) * sizeof(int) / 1024) * kPoolKBWork);
  m.m_nHitCandEnd = (int)ix.pool.size();
  m.m_nHitCandEpoch = ix.nEpoch;
  m.m_nHitCandGen = ix.nPoolGen;
}

// One attack of list Q against group d's first nMembers charas: every hit it
// makes, in the group's order; mi goes on to the next attack of the list. Not
// 0 when play ends; bErased tells whether the attack left the list.
int cPlayScene::HitGroupByAttack(cList<cAttackObj *> &Q, cList<cAttackObj *>::iterator &mi, int d, int nMembers,
                                 bool &bErased) {
  bErased = false;
  HITPASSINDEX &ix = m_HitIndex;
  HITUNIONINDEX &u = ix.pairBoxes;
  const bool plain = m_bPlainHitPass != 0;
  const int first = d << kHitGroupShift;
  cAttackObj &M = **mi;
  bool remove = false;
  if (!M.m_bFinished && !M.m_bVanish && ActiveOk(M)) {
    HITRECT mr = AttackRect(M);
    // Only the charas whose boxes may meet the attack's are looked at, in
    // the group's order (every one of them when the pass tests every pair).
    if (!plain) AttackCandidates(M, mr);
    // The charas passed, looked at and met are paid before each hit and at the end.
    int64_t nPassed = 0, nLooked = 0, nMet = 0;
    auto pay = [&]() {
      SpendFrameWork(nPassed * kHitCandWork + FlowWalkWork(kHitCandWork, nLooked) + FlowWalkWork(kHitMeetWork, nMet));
      nPassed = nLooked = nMet = 0;
    };
    for (int c = plain ? 0 : M.m_nHitCandBegin; c < (plain ? nMembers : M.m_nHitCandEnd); ++c) {
      const int id = plain ? first + c : ix.pool[(size_t)c];
      if (id < first || id >= first + nMembers) ++nPassed;
      if (id < first) continue;
      if (id >= first + nMembers) break;
      ++nLooked;
      cCharaBase *N = u.members[(size_t)d][(size_t)(id - first)];
      if (!ActiveOk(*N) || !N->m_bExist || N->m_bDead || N->m_EdChara.m_byInvincible == 2) continue;
      if (!N->m_rcHitPair.Overlaps(mr)) continue;
      ++nMet;
      if (M.HasHit(N->m_nId)) continue;
      bool harmful = M.GetPower() != 0 || M.GetImpact() != 0 || M.m_EdShot.m_byItemPalette != 0;
      if (harmful && N->IsInvTimer()) continue;
      // A hit the attack would keep, past the bound of what the attacks keep, is not made.
      if (g_nHitRecordsHeld >= kMaxHitRecords && (harmful || !g_SystemData.m_bHarmlessTouchOnly) &&
          (!VanishOnHit(M) || (N->m_EdChara.m_byBlockChara ? M.m_EdShot.m_bPierce2 : M.m_EdShot.m_bPierce))) {
        if (FirstOverBound(PLAYBOUND_HITRECORDS))
          Report("攻撃の当たり: 攻撃が当てたキャラの記録が合わせて %lld を超えるので、記録の要る当たりはそれより後はしません",
                 (long long)kMaxHitRecords);
        continue;
      }
      // Past the frame's work this hit and the rest of the pass's attack hits
      // wait for the next frame; each hit is made whole or not at all.
      pay();
      if (!FrameWorkLeft()) {
        ix.bCut = true;
        break;
      }
      SpendFrameWork(kAttackHitWork);
      LogHit(*this, M.m_nId, N->m_nId, 0);
      N->FireFlowsEx(FLOWTRIGGER_HIT_SHOT, M.m_pOwner, 0);
      if (M.m_pOwner && M.m_nHitFlow) M.m_pOwner->FireFlowsEx(FLOWTRIGGER_ATTACK_HIT, N, M.m_byHitFlowId);
      if (!harmful && g_SystemData.m_bHarmlessTouchOnly) continue;
      const int epoch = ix.nEpoch;
      bool died = N->DamageByAttack(M);
      N->FireHitFlowsByAttack(M);
      if (died) {
        if (N->m_nCtrl == 1) PlaySystemSE(9);
        int r = KillChara(*N);
        if (r == 1 || r == 2) return r;
      } else {
        PlaySystemSE(7);
        if (harmful) N->StartInvTimer();
      }
      bool block = N->m_EdChara.m_byBlockChara != 0;
      bool goOn = block ? M.m_EdShot.m_bPierce2 : M.m_EdShot.m_bPierce;
      if (!VanishOnHit(M) || goOn)
        M.NoteHit(N->m_nId);
      else
        remove = true;
      if (M.m_EdShot.m_byItemPalette != 0) {
        cEdItem *def = GetPaletteItem(M.m_EdShot.m_byItemPalette, M.m_EdShot.m_sItem);
        if (def && !g_HeroList.empty()) {
          cItemObj temp;
          cEdItem copy = *def;
          temp.InitFromDef(0, &copy, 0);
          temp.m_bExist = 1;
          int r = ApplyItem(&temp, g_HeroList.At(0));
          if (r) return r;
        }
      }
      // A death or an item's commands may have moved charas: the attack
      // asks again, and goes on with the charas after this one.
      if (!plain && ix.nEpoch != epoch) {
        AttackCandidates(M, mr);
        c = M.m_nHitCandBegin - 1;
        while (c + 1 < M.m_nHitCandEnd && ix.pool[(size_t)c + 1] <= id) ++c;
      }
    }
    pay();
  }
  if (remove && !M.m_bFinished) {
    cAttackObj *p = &M;
    mi = Q.erase(mi);
    bErased = true;
    // Already out of its group list: only the scene's list remains.
    auto it = FindAttackObj(m_lstAttack, p);
    if (it != m_lstAttack.end()) {
      it->Unregister();
      m_lstAttack.erase(it);
    }
  } else {
    ++mi;
  }
  return 0;
}

int cPlayScene::ResolveAttackHits() {
  HITPASSINDEX &ix = m_HitIndex;
  HITUNIONINDEX &u = ix.pairBoxes;
  int n = (int)m_vecGroupAttack.size();
  const bool plain = m_bPlainHitPass != 0;
  for (int q = 0; q < n; ++q) {
    cList<cAttackObj *> &Q = m_vecGroupAttack[(size_t)q];
    if (Q.empty()) continue;
    // The groups any attack of the list may meet: a group none may meet is
    // passed by, as walking it would find nothing (taken again after a change).
    // Beside them, each attack's groups, so that a walk past a group goes
    // straight from one attack that may meet it to the next.
    uint32_t groupsMet = 0;
    int metEpoch = -1;
    cVector<HITWALKSTEP> &walk = ix.walk;
    for (int d = 0; d < (int)m_vecGroupList.size(); ++d) {
      cList<cCharaBase *> &D = m_vecGroupList[(size_t)d];
      if (d == q || D.empty()) continue;
      // Nothing erases a chara while the pass runs (kills only mark them dead), but
      // summons may append: the pass walks the charas the group held when it began,
      // which stay the first ones of the group however often its grid is rebuilt.
      if (u.nEpoch != ix.nEpoch) BuildPairBoxes();
      const bool steps = !plain && m_vecGroupList.size() <= 32;
      if (steps) {
        if (metEpoch != ix.nEpoch) {
          groupsMet = 0;
          walk.clear();
          SpendFrameWork(kAttackWalkWork * (int64_t)Q.size());
          for (auto ai = Q.begin(); ai != Q.end(); ++ai) {
            cAttackObj *a = *ai;
            // One that takes no part now is looked at on every walk, as before.
            HITWALKSTEP step{ai, ~0u, 0};
            if (!a->m_bFinished && !a->m_bVanish && ActiveOk(*a)) {
              if (!FrameWorkLeft()) {
                ix.bCut = true;
                return 0;
              }
              AttackCandidates(*a, AttackRect(*a));
              step.nGroups = 0;
              for (int c = a->m_nHitCandBegin; c < a->m_nHitCandEnd; ++c)
                step.nGroups |= 1u << (ix.pool[(size_t)c] >> kHitGroupShift);
              groupsMet |= step.nGroups;
            }
            walk.push_back(step);
          }
          metEpoch = ix.nEpoch;
        }
        if (!(groupsMet & (1u << d))) continue;
      }
      const int nMembers = (int)u.members[(size_t)d].size();
      auto mi = Q.begin();
      if (steps) {
        // While nothing changes, the attacks that cannot meet the group would
        // only be passed by: the walk visits the others in the list's order.
        const uint32_t bit = 1u << d;
        bool changed = false;
        for (HITWALKSTEP &step : walk) {
          if (step.bGone || !(step.nGroups & bit)) continue;
          mi = step.it;
          bool erased = false;
          if (!FrameWorkLeft()) {
            ix.bCut = true;
            return 0;
          }
          if (int r = HitGroupByAttack(Q, mi, d, nMembers, erased)) return r;
          if (ix.bCut) return 0;
          if (erased) step.bGone = 1;
          if (ix.nEpoch != metEpoch) {
            changed = true;
            break;
          }
        }
        if (!changed) {
          // Attacks added since the steps were taken follow the last one still listed.
          mi = Q.begin();
          for (auto s = walk.rbegin(); s != walk.rend(); ++s)
            if (!s->bGone) {
              mi = std::next(s->it);
              break;
            }
        }
      }
      bool erased = false;
      while (mi != Q.end()) {
        if (!FrameWorkLeft()) {
          ix.bCut = true;
          return 0;
        }
        if (int r = HitGroupByAttack(Q, mi, d, nMembers, erased)) return r;
        if (ix.bCut) return 0;
      }
    }
  }
  return 0;
}

// What one touching pair asks of the frame's work, in units of about a
// nanosecond: the two invincibility questions, both charas' flows looked
// through for the touch trigger, the damage and its flows started (a crowd on
// one spot in release: about 60 ns a pair).
constexpr int64_t kContactPairWork = 60;
// What the walk to the pairs asks besides, in release in a crowd of two forces
// that chase each other (16,000 at speed level 10, mostly out of the caches):
// each chara that asks a grid (the copy of its list, the question), and each
// chara a question answers that does not touch the asker (its box tested
// against the asker's; one that touches it is paid as a pair, whose price was
// measured with it). The grid itself pays as it is built (kContactGridWork).
constexpr int64_t kContactAskWork = 60;
constexpr int64_t kContactCandWork = 12;

int cPlayScene::ResolveCharaContacts() {
  HITPASSINDEX &ix = m_HitIndex;
  int n = (int)m_vecGroupList.size();
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (m_vecGroupList[(size_t)i].empty() || m_vecGroupList[(size_t)j].empty()) continue;
      // Past the frame's work the groups' contacts not yet tested wait.
      if (!FrameWorkLeft()) return 0;
      cVector<cCharaBase *> &pi = ix.touchers;
      pi = GroupMembers(i);
      HITGROUPINDEX &rj = GroupIndex(ix.areaBoxes, j, false, i);
      for (cCharaBase *P : pi) {
        // Past the frame's work the charas still to ask wait as the pairs do.
        if (!FrameWorkLeft()) return 0;
        rj.grid.Query(P->m_rcHitArea, ix.cand);
        SpendFrameWork(kContactAskWork);
        // The charas answered that do not touch it, paid before the next pair
        // and at the end (a pair's price holds its own test).
        int64_t nPassed = 0;
        for (size_t k = 0; k < ix.cand.size(); ++k) {
          cCharaBase *R = rj.members[(size_t)ix.cand[k]];
          auto takes = [](cCharaBase &c) {
            return ActiveOk(c) && !c.m_EdChara.m_byBlockChara && c.m_bExist && !c.m_bDead;
          };
          if (!P->m_rcHitArea.Overlaps(R->m_rcHitArea) || !takes(*P) || !takes(*R)) {
            ++nPassed;
            continue;
          }
          SpendFrameWork(nPassed * kContactCandWork);
          nPassed = 0;
          // Past the frame's work the rest of the pairs are not handled this
          // frame; each pair is handled whole or not at all.
          if (!FrameWorkLeft()) return 0;
          SpendFrameWork(kContactPairWork);
          LogHit(*this, P->m_nId, R->m_nId, 1);
          const int epoch = ix.nEpoch;
          bool a = P->IsInvincibleTo(R->m_nId), b = R->IsInvincibleTo(P->m_nId);
          auto touch = [](cCharaBase &X, cCharaBase &Y) {
            if (Y.m_pParent && Y.m_bCreditParent) {
              X.FireFlowsEx(FLOWTRIGGER_HIT_CHARA, Y.m_pParent, 0);
              Y.m_pParent->FireFlowsEx(FLOWTRIGGER_ATTACK_HIT, &X, Y.m_nCreditArg);
            } else {
              X.FireFlowsEx(FLOWTRIGGER_HIT_CHARA, &Y, 0);
            }
          };
          if (!a) touch(*P, *R);
          if (!b) touch(*R, *P);
          bool dmgP = !a && (R->m_EdChara.m_nPower != 0 || R->m_EdChara.m_cImp != 0);
          bool dmgR = !b && (P->m_EdChara.m_nPower != 0 || P->m_EdChara.m_cImp != 0);
          bool diedP = false, diedR = false;
          if (g_SystemData.m_bDamageFlowsAtOnce) {
            if (dmgP) diedP = P->DamageByChara(*R), P->FireHitFlowsByChara(*R);
            if (dmgR) diedR = R->DamageByChara(*P), R->FireHitFlowsByChara(*P);
          } else {
            if (dmgP) diedP = P->DamageByChara(*R);
            if (dmgR) diedR = R->DamageByChara(*P);
            if (dmgP) P->FireHitFlowsByChara(*R);
            if (dmgR) R->FireHitFlowsByChara(*P);
          }
          if (dmgP || dmgR) PlaySystemSE(7);
          auto after = [&](cCharaBase &X, cCharaBase &Y, bool dmg, bool died) -> int {
            if (!dmg) return 0;
            if (died) {
              if (X.m_nCtrl == 1) PlaySystemSE(9);
              int r = KillChara(X);
              if (r == 1 || r == 2) return r;
            } else {
              X.StartInvFrom(Y.m_nId);
            }
            return 0;
          };
          if (int r = after(*P, *R, dmgP, diedP)) return r;
          if (int r = after(*R, *P, dmgR, diedR)) return r;
          // P itself may have moved: the rest are asked with its box as it is now.
          if (ix.nEpoch != epoch) AskAgainAfterChange(rj, false, P->m_rcHitArea, k);
        }
        SpendFrameWork(nPassed * kContactCandWork);
      }
    }
  }
  return 0;
}

void cPlayScene::ResolveAttackClashes() {
  HITPASSINDEX &ix = m_HitIndex;
  int n = (int)m_vecGroupAttack.size();
  for (int j = 0; j < n; ++j) {
    for (int k = j + 1; k < n; ++k) {
      cList<cAttackObj *> &J = m_vecGroupAttack[(size_t)j], &K = m_vecGroupAttack[(size_t)k];
      if (J.empty() || K.empty()) continue;
      // List K as it is now, its grid of all attacks and of those that clash;
      // nothing but this walk removes any of them until it ends.
      // Their bodies and clash flags are kept beside them: nothing moves while
      // the walk runs, and an attack is looked at only when it is met.
      // Past the frame's work the clashes not yet tested wait for the next frame.
      if (!FrameWorkLeft()) return;
      ix.attacks.assign(K.begin(), K.end());
      SpendFrameWork((int64_t)ix.attacks.size() * kClashGridWork);
      ix.gone.assign(ix.attacks.size(), 0);
      ix.bodies.clear();
      ix.clashes.clear();
      const int w = m_ScrollX.m_nGridStride * 32, h = m_ScrollY.m_nGridLen * 32;
      ix.clashAll.Begin(w, h, m_bPlainHitPass != 0);
      ix.clashOnly.Begin(w, h, m_bPlainHitPass != 0);
      for (int i = 0; i < (int)ix.attacks.size(); ++i) {
        cAttackObj *S = ix.attacks[(size_t)i];
        ix.bodies.push_back(BodyRect(*S));
        ix.clashes.push_back(S->m_EdShot.m_bHitAttacks != 0);
        ix.clashAll.Add(i, ix.bodies.back());
        if (ix.clashes.back()) ix.clashOnly.Add(i, ix.bodies.back());
      }
      ix.clashAll.Finish();
      ix.clashOnly.Finish();
      for (auto ri = J.begin(); ri != J.end();) {
        if (!FrameWorkLeft()) return;
        cAttackObj *R = *ri;
        bool markR = false;
        bool rc = R->m_EdShot.m_bHitAttacks;
        const HITRECT rb = BodyRect(*R);
        // An attack that does not clash meets only those that do.
        (rc ? ix.clashAll : ix.clashOnly).Query(rb, ix.cand);
        SpendFrameWork(kClashAskWork + (int64_t)ix.cand.size() * kClashMeetWork);
        for (int id : ix.cand) {
          if (ix.gone[(size_t)id]) continue;
          bool sc = ix.clashes[(size_t)id] != 0;
          if (!(rc || sc) || !rb.Overlaps(ix.bodies[(size_t)id])) continue;
          cAttackObj *S = ix.attacks[(size_t)id];
          LogHit(*this, R->m_nId, S->m_nId, 2);
          bool removeS = false;
          if (rc && sc) {
            int rs = R->m_EdShot.m_byVanish, ss = S->m_EdShot.m_byVanish;
            if (ss < rs)
              removeS = true;
            else if (ss > rs)
              markR = true;
            else
              markR = true, removeS = true;
          } else if (rc) {
            markR = true;
          } else {
            removeS = true;
          }
          if (removeS) {
            ix.gone[(size_t)id] = 1;
            EraseAttack(S);
          }
        }
        ++ri;
        if (markR) EraseAttack(R);
      }
    }
  }
}

int cPlayScene::ResolveHits(cList<cChara> &) {
  const cWorkPass pass(WORKPASS_HITS);
  m_bInHitPass = 1;
  // Every grid of the last pass is stale: the objects have moved since.
  ++m_HitIndex.nEpoch;
  m_HitIndex.pool.clear();
  m_HitIndex.bCut = false;
  int r = 0;
  int rate = g_StageData.m_nHitCheckRate;
  bool attacks = rate == 0 || (m_nSubIndex >= 1 && m_vecHitSchedule.At(m_nSubIndex - 1) != 0);
  if (attacks) r = ResolveAttackHits();
  if (r == 0) {
    // Finished attacks, and those a command marked while the pass ran, leave now.
    SpendFrameWork(kAttackWalkWork * (int64_t)m_lstAttack.size());
    for (auto it = m_lstAttack.begin(); it != m_lstAttack.end();)
      it = (it->m_bFinished || it->m_bVanish) ? RemoveAttackObj(m_lstAttack, it) : std::next(it);
    const cWorkPass contact(WORKPASS_CONTACT);
    r = ResolveCharaContacts();
  }
  if (r == 0) {
    const cWorkPass clashes(WORKPASS_CLASHES);
    ResolveAttackClashes();
  }
  m_bInHitPass = 0;
  return r;
}

// ---- deaths ----

int g_bCheckDeathWatch = 0;

// The walk of the whole list the watch stands in for: the charas the pass
// would take, in their order, must be the ones the watch holds.
static void CheckDeathWatch(const DEATHWATCH &w) {
  uint64_t prev = 0;
  std::vector<const cChara *> walked, held;
  for (const cChara &c : g_CharaList) {
    if (c.m_nListSeq <= prev || &*c.m_itInList != &c) {
      std::fprintf(stderr, "death pass: chara %d has no place of its own after place %llu in the list\n", c.m_nId,
                   (unsigned long long)prev);
      std::abort();
    }
    prev = c.m_nListSeq;
    if (c.m_bRemove || c.m_nHp <= 0) walked.push_back(&c);
  }
  for (const auto &[seq, it] : w.bySeq) {
    if (it->m_nListSeq != seq || !it->m_bDeathWatched) {
      std::fprintf(stderr, "death pass: place %llu is held for a chara that is not there\n", (unsigned long long)seq);
      std::abort();
    }
    if (it->m_bRemove || it->m_nHp <= 0) held.push_back(&*it);
  }
  if (walked != held) {
    std::fprintf(stderr, "death pass: the walk of the list finds %zu charas to take, the watch %zu:", walked.size(),
                 held.size());
    for (size_t i = 0; i < walked.size() || i < held.size(); ++i)
      std::fprintf(stderr, " (%d %d)", i < walked.size() ? walked[i]->m_nId : -1, i < held.size() ? held[i]->m_nId : -1);
    std::fprintf(stderr, "\n");
    std::abort();
  }
}

int cPlayScene::CheckDeaths() {
  const cWorkPass pass(WORKPASS_DEATHS);
  if (!g_HeroList.empty() && g_HeroList.At(0).m_nHp <= 0) {
    PlaySystemSE(8);
    if (g_HeroList.At(0).Die()) {
      EndPlay();
      m_nState = 4;
    }
    return 1;
  }
  // The charas are taken in the list's order, as a walk of the list takes
  // them: one that a death here makes one of them is taken in this pass when
  // it stands after the chara that died, in the next one otherwise.
  uint64_t nAfter = 0;
  for (;;) {
    if (g_bCheckDeathWatch) CheckDeathWatch(m_DeathWatch);
    auto w = m_DeathWatch.bySeq.upper_bound(nAfter);
    if (w == m_DeathWatch.bySeq.end()) break;
    nAfter = w->first;
    auto it = w->second;
    if (it->m_bRemove) {
      EraseChara(it);
      continue;
    }
    if (it->m_nHp > 0) {
      // Its HP came back since it was watched.
      it->m_bDeathWatched = 0;
      m_DeathWatch.bySeq.erase(w);
      continue;
    }
    int r = KillCharaStep(*it, g_CharaList);
    if (g_SystemData.m_bKeepDeadChara) {
      if (r == 1) {
        EraseChara(it);
        return 1;
      }
      PlaySystemSE(9);
      if (r != 0) return 1;
    } else {
      EraseChara(it);
      if (r != 0) return 1;
    }
  }
  return 0;
}

int cPlayScene::KillChara(cCharaBase &c) {
  // A death runs flows that may move or make charas: the hit pass asks its grids again.
  ++m_HitIndex.nEpoch;
  if (c.m_nCtrl == 0) return 2;
  if (c.m_bDead) return 0;
  SpendFrameWork(kCharaDeathWork);
  return c.Die() ? 1 : 0;
}
