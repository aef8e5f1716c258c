/*
 * Keeps solid charas (block charas) from overlapping the objects that move against them, and
 * answers what an object stands on or is wedged by. CollideBlockCharas does the work for one
 * object: it walks the block charas near it, gathers the strongest push per side, then applies the
 * vertical pushes before the sideways ones. Flying objects take the shorter CollideFlying, and
 * those with block mode 0 pass through. The walks can draw on an index that BlockCharasNear
 * rebuilds when the scene's epoch has changed; in between, NoteBlockCharaMoved must hear of each
 * indexed chara that moves, or answers go stale.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "core/report.h"
#include "data/stage_data.h"
#include "engine/engine_math.h"
#include "engine/play_scene.h"

namespace {
bool PassesBlocks(cCharaBase &o) { return o.m_bFly && o.m_byBlockMode == 0; }

// The object's own id is left out because a block chara can itself be the object being collided,
// and it would otherwise meet itself.
bool IsBlockChara(cChara &c, int selfId) {
  return c.m_EdChara.m_byBlockChara && c.m_bExist && !c.m_bDead && c.m_nId != selfId;
}

HITRECT RectOf(const cStageObj &o) { return {o.m_dX, o.m_dY, o.m_dRight, o.m_dBottom}; }

// The overlap measures of rectangle a against b (both 0 when apart).
void Overlap(const HITRECT &a, const HITRECT &b, double &W, double &H) {
  // W and H are how far a must back off along each axis to clear b, not the size of the shared
  // area. With a spanning 0..99 and b 40..49, W is 99 - 40 + 1 = 60: a has to go 60 to the left.
  if (!a.Overlaps(b)) {
    W = H = 0;
    return;
  }
  W = b.left > a.left ? a.right - b.left + 1 : b.right - a.left + 1;
  H = b.top > a.top ? a.bottom - b.top + 1 : b.bottom - a.top + 1;
}

double OverlapW(const HITRECT &a, const HITRECT &b) {
  double W, H;
  Overlap(a, b, W, H);
  return W;
}

bool Touches(cChara &c, double l, double t, double r, double b) { return c.HitTestRect(l, t, r, b); }

// The best push found so far on one side: the coordinate the object should take, with the velocity
// and id of the chara that asked for it. A pos of -1 stands for no push.
struct PUSH {
  double pos = -1;
  double v = 0;
  int id = -1;
  bool Set() const { return pos != -1; }
};

// The object moved to a candidate y, its cells and edges refreshed for it.
bool TrialHitsBlocks(cPlayScene &s, const cCharaBase &o, double y) {
  // Shifting by 5 turns pixels into 32-pixel cells: y = 70 with a height of 32 covers rows 70 >> 5
  // = 2 to 101 >> 5 = 3. Only y is on trial, so the columns are the object's present ones.
  int t = TruncInt(y) >> 5, b = TruncInt(y + o.m_nHeight - 1) >> 5;
  const int cells[4][2] = {{o.m_nCellL, t}, {o.m_nCellL, b}, {o.m_nCellR, t}, {o.m_nCellR, b}};
  for (auto &c : cells)
    if (s.HitModeAt(s.CellIndex(c[0], c[1]), o.m_nGroup) != 0) return true;
  return false;
}

// ignoreId is the chara the candidate y was derived from; only a different chara can refuse the
// move.
bool TrialTouchesOther(cPlayScene &s, cList<cChara> &list, const cCharaBase &o, double y, int ignoreId) {
  HITRECT r = {o.m_dX, y, o.m_dRight, y + o.m_nHeight - 1};
  return EachBlockCharaNear(s, list, r, [&](cChara &c) {
    return IsBlockChara(c, o.m_nId) && c.m_nId != ignoreId && r.Overlaps(RectOf(c));
  });
}

bool Contains(const cChara &c, double x, double y) { return c.m_dX <= x && x <= c.m_dRight && c.m_dY <= y && y <= c.m_dBottom; }

// The strip under an object's feet where it stands on a block chara.
HITRECT FootStrip(const cCharaBase &o) { return {o.m_dX, o.m_dBottom, o.m_dRight, o.m_dBottom + 5}; }
}  // namespace

// When set, each answer of the index is compared with a full walk of the list, and the program
// aborts at the first difference.
int g_bCheckBlockIndex = 0;

void NoteIndexedObjectChanged(const cStageObj &o) {
  if (g_PlayScene) g_PlayScene->NoteBlockCharaMoved(o);
}

void NoteNearIndexedChanged(const cStageObj &o) {
  if (g_PlayScene) g_PlayScene->m_NearIndex.Changed(o);
}

namespace {
// The same test as IsBlockChara without the self id: one index serves every asker, so each asker
// leaves itself out later.
bool LiveBlockChara(const cChara &c) { return c.m_EdChara.m_byBlockChara && c.m_bExist && !c.m_bDead; }

[[noreturn]] void BlockIndexDiffers(const HITRECT &r, const cVector<cChara *> &walked, const cVector<cChara *> &kept) {
  // 17 significant digits print a double exactly, so edges that differ only in the last bit still
  // show.
  auto print = [](const char *what, const cVector<cChara *> &v) {
    std::fprintf(stderr, "  %s:", what);
    for (const cChara *c : v) std::fprintf(stderr, " %d@(%.17g,%.17g,%.17g,%.17g)", c->m_nId, c->m_dX, c->m_dY, c->m_dRight, c->m_dBottom);
    std::fprintf(stderr, "\n");
  };
  std::fprintf(stderr, "block-chara index: the block charas that meet (%.17g,%.17g,%.17g,%.17g) differ from the list's\n",
               r.left, r.top, r.right, r.bottom);
  print("walk of the list", walked);
  print("index", kept);
  std::abort();
}
}  // namespace

void cPlayScene::NoteBlockCharaMoved(const cStageObj &o) {
  BLOCKCHARAINDEX &ix = m_BlockIndex;
  // The stamp says whether the object was taken into the current build; only then is its slot
  // meaningful. With an outdated epoch the next question rebuilds everything, so there is nothing
  // to note.
  if (o.m_nIndexStamp != ix.nBuild || ix.nEpoch != m_nBlockCharaEpoch) return;
  const size_t i = (size_t)o.m_nIndexSlot;
  if (ix.bMoved[i]) return;
  const HITRECT &was = ix.rects[i];
  // Compared with the rectangle the grid was built from, so a call without a real change does not
  // fill the moved list.
  if (was.left == o.m_dX && was.top == o.m_dY && was.right == o.m_dRight && was.bottom == o.m_dBottom) return;
  ix.bMoved[i] = 1;
  // Kept ascending, since BlockCharasNear merges this list with std::set_union, which needs sorted
  // input. A slot stays here until the next rebuild, even if its chara moves back.
  ix.moved.insert(std::upper_bound(ix.moved.begin(), ix.moved.end(), (int)i), (int)i);
  // Moved charas are handed out for every question wherever they are, so too many of them would
  // make the index pointless; past the limit it is given up.
  if (ix.moved.size() > kBlockIndexMovedMax) BlockCharasChanged();
}

// Returns null when the index cannot serve this question, and the caller must then walk the list
// itself. Otherwise the result is a buffer that the next call overwrites. It may hold charas that
// do not meet r, so callers still test each one.
const cVector<cChara *> *cPlayScene::BlockCharasNear(cList<cChara> &list, const HITRECT &r) {
  BLOCKCHARAINDEX &ix = m_BlockIndex;
  if (!m_bBlockIndexOpen || m_bPlainHitPass || ix.bBusy || &list != &g_CharaList) return nullptr;
  if (ix.nEpoch != m_nBlockCharaEpoch) {
    // Only a live block chara that the activation let be can meet anything;
    // one that becomes one raises the epoch again.
    ++ix.nBuild;
    ix.charas.clear();
    ix.rects.clear();
    ix.moved.clear();
    ix.grid.Begin(m_ScrollX.m_nGridStride * 32, m_ScrollY.m_nGridLen * 32);
    for (cChara &c : g_CharaList)
      if (LiveBlockChara(c)) {
        // Stamp and slot lead NoteBlockCharaMoved from a chara straight to its entry. Slots are
        // numbered in list order, which is what lets answers come out in that order too.
        c.m_nIndexStamp = ix.nBuild;
        c.m_nIndexSlot = (int)ix.charas.size();
        ix.grid.Add((int)ix.charas.size(), RectOf(c));
        ix.charas.push_back(&c);
        ix.rects.push_back(RectOf(c));
      }
    ix.bMoved.assign(ix.charas.size(), 0);
    ix.grid.Finish();
    ix.nEpoch = m_nBlockCharaEpoch;
    SpendFrameWork((int64_t)g_CharaList.size() * kBlockIndexWalkWork + (int64_t)ix.charas.size() * kBlockIndexTakeWork);
  }
  ix.near.clear();
  if (!ix.charas.empty()) {
    ix.grid.Query(r, ix.cand);
    // The grid knows the moved ones where they were: they are asked wherever they are now.
    const cVector<int> *places = &ix.cand;
    if (!ix.moved.empty()) {
      ix.merged.clear();
      // The union keeps the slots ascending and names each once: candidates {2, 5, 9} and moved
      // {5, 7} give {2, 5, 7, 9}.
      std::set_union(ix.cand.begin(), ix.cand.end(), ix.moved.begin(), ix.moved.end(), std::back_inserter(ix.merged));
      places = &ix.merged;
    }
    for (int i : *places) ix.near.push_back(ix.charas[(size_t)i]);
    // The answer is made whole, however few of it the rule then looks at.
    SpendFrameWork(((int64_t)places->size() + ix.grid.LastWork() + (int64_t)ix.moved.size()) * kBlockCharaAnswerWork);
  }
  if (g_bCheckBlockIndex) {
    // Every rule tests a block chara against r (or against a part of it)
    // before it does anything with it: the index must give every live block
    // chara that meets r, in the list's order.
    ix.walked.clear(), ix.kept.clear();
    for (cChara &c : g_CharaList)
      if (LiveBlockChara(c) && r.Overlaps(RectOf(c))) ix.walked.push_back(&c);
    for (cChara *c : ix.near)
      if (LiveBlockChara(*c) && r.Overlaps(RectOf(*c))) ix.kept.push_back(c);
    // Both sides are cut down to the charas that really meet r, so extra candidates from the index
    // are no difference, but a missing or misplaced one is.
    if (ix.walked != ix.kept) BlockIndexDiffers(r, ix.walked, ix.kept);
  }
  return &ix.near;
}

int cPlayScene::TouchesOtherBlockChara(cCharaBase &o, cList<cChara> &list, int ignoreId) {
  if (PassesBlocks(o)) return 0;
  HITRECT r = RectOf(o);
  return EachBlockCharaNear(*this, list, r, [&](cChara &c) {
    return IsBlockChara(c, o.m_nId) && c.m_nId != ignoreId && r.Overlaps(RectOf(c));
  });
}

// Asks only about the chara named by m_nRideId, and whether it still meets the strip reaching 5
// pixels below the feet. Another block chara there is FindBlockCharaBelow's business.
int cPlayScene::IsOnRiddenChara(cCharaBase &o) {
  if (PassesBlocks(o)) return 0;
  return EachBlockCharaNear(*this, g_CharaList, FootStrip(o), [&](cChara &c) {
    return IsBlockChara(c, o.m_nId) && c.m_nId == o.m_nRideId && Touches(c, o.m_dX, o.m_dBottom, o.m_dRight, o.m_dBottom + 5);
  });
}

cChara *cPlayScene::FindBlockCharaBelow(cCharaBase &o) {
  if (PassesBlocks(o)) return nullptr;
  cChara *found = nullptr;
  EachBlockCharaNear(*this, g_CharaList, FootStrip(o), [&](cChara &c) {
    if (IsBlockChara(c, o.m_nId) && Touches(c, o.m_dX, o.m_dBottom, o.m_dRight, o.m_dBottom + 5)) found = &c;
    return found != nullptr;
  });
  return found;
}

// The object counts as wedged only when all four corners are covered, though each may be covered
// by a different chara. R is the rectangle it had before it was pushed, so a push that frees one
// corner does not hide the squeeze.
int cPlayScene::IsWedgedInBlockCharas(cCharaBase &o, const HITRECT &R) {
  if (PassesBlocks(o) || m_nBlockCharas == 0) return 0;
  // The lower corners are taken one pixel up, so a floor that only reaches the bottom edge does
  // not cover them.
  const double oc[4][2] = {{o.m_dX, o.m_dY}, {o.m_dRight, o.m_dY}, {o.m_dX, o.m_dBottom - 1}, {o.m_dRight, o.m_dBottom - 1}};
  const double rc[4][2] = {{R.left, R.top}, {R.right, R.top}, {R.left, R.bottom - 1}, {R.right, R.bottom - 1}};
  for (int i = 0; i < 4; ++i) {
    // A corner is covered by a block chara over the object's corner or over
    // the same corner of R: the two points are asked one after the other.
    bool covered = false;
    for (const double *p : {oc[i], rc[i]}) {
      covered = EachBlockCharaNear(*this, g_CharaList, HITRECT{p[0], p[1], p[0], p[1]},
                                   [&](cChara &c) { return IsBlockChara(c, o.m_nId) && Contains(c, p[0], p[1]); });
      if (covered) break;
    }
    if (!covered) return 0;
  }
  return 1;
}

// Pushes along one axis only. All positions are gathered before the object moves, so each chara is
// tested against the same rectangle.
void cPlayScene::PushOutOfBlockCharas(cCharaBase &o, cList<cChara> &list, int bVertical) {
  if (PassesBlocks(o)) return;
  PUSH a, b;
  EachBlockCharaNear(*this, list, RectOf(o), [&](cChara &c) {
    if (!IsBlockChara(c, o.m_nId) || OverlapW(RectOf(o), RectOf(c)) == 0) return false;
    if (!bVertical) {
      // The edge is shortened by a pixel at both ends, so a chara that only meets a corner from
      // above or below does not count as a side hit.
      if (Touches(c, o.m_dX, o.m_dY + 1, o.m_dX, o.m_dBottom - 1)) {
        o.m_bHitL = 1;
        // The farthest push wins, which clears all charas on that side: right edges at 99 and 103
        // give a position of 104.
        if (!a.Set() || c.m_dRight + 1 > a.pos) a.pos = c.m_dRight + 1, a.id = c.m_nId;
      }
      if (Touches(c, o.m_dRight, o.m_dY + 1, o.m_dRight, o.m_dBottom - 1)) {
        o.m_bHitR = 1;
        if (!b.Set() || c.m_dX - o.m_nWidth < b.pos) b.pos = c.m_dX - o.m_nWidth, b.id = c.m_nId;
      }
    } else {
      if (Touches(c, o.m_dX + 1, o.m_dY, o.m_dRight - 1, o.m_dY)) {
        o.m_bHitU = 1;
        if (!a.Set() || c.m_dBottom + 1 > a.pos) a.pos = c.m_dBottom + 1, a.id = c.m_nId;
      }
      if (Touches(c, o.m_dX + 1, o.m_dBottom, o.m_dRight - 1, o.m_dBottom)) {
        o.m_bHitD = 1;
        if (!b.Set() || c.m_dY - o.m_nHeight < b.pos) b.pos = c.m_dY - o.m_nHeight, b.id = c.m_nId;
      }
    }
    return false;
  });
  // With pushes from both sides the second one is applied last and decides the position.
  for (PUSH *p : {&a, &b}) {
    if (!p->Set()) continue;
    if (!bVertical) {
      // Being moved sideways by the very chara it rides does not mark the object as pushed.
      if (!(o.m_bRiding && p->id == o.m_nRideId)) o.m_bPushed = 1;
      o.m_dX = p->pos;
      o.AdjustPosX();
    } else {
      o.m_dY = p->pos;
      o.AdjustPosY();
    }
  }
}

// A flying object of block mode 1 or 2 against the block charas.
static int CollideFlying(cPlayScene &s, cCharaBase &o, cList<cChara> &list) {
  // Here v holds the pushing chara's velocity along the push axis; it decides below whether the
  // push is accepted.
  PUSH L, R, T, B;
  bool touched = false;
  EachBlockCharaNear(s, list, RectOf(o), [&](cChara &c) {
    if (!IsBlockChara(c, o.m_nId)) return false;
    double W, H;
    Overlap(RectOf(o), RectOf(c), W, H);
    if (W == 0 && H == 0) return false;
    touched = true;
    // The axis with the smaller overlap is the one to leave by: W = 20 and H = 4 means a touch
    // from above or below, so only the top and bottom edges are tried.
    if (W > H) {
      if (Touches(c, o.m_dX + 1, o.m_dY, o.m_dRight - 1, o.m_dY)) {
        o.m_bHitU = 1;
        if (!T.Set() || c.m_dBottom + 1 > T.pos) T.pos = c.m_dBottom + 1, T.v = c.m_dVY;
      }
      if (Touches(c, o.m_dX + 1, o.m_dBottom, o.m_dRight - 1, o.m_dBottom)) {
        o.m_bHitD = 1;
        if (!B.Set() || c.m_dY - o.m_nHeight < B.pos) B.pos = c.m_dY - o.m_nHeight, B.v = c.m_dVY;
      }
    } else {
      if (Touches(c, o.m_dX, o.m_dY + 1, o.m_dX, o.m_dBottom - 1)) {
        o.m_bHitL = 1;
        if (!L.Set() || c.m_dRight + 1 > L.pos) L.pos = c.m_dRight + 1, L.v = c.m_dVX;
      }
      if (Touches(c, o.m_dRight, o.m_dY + 1, o.m_dRight, o.m_dBottom - 1)) {
        o.m_bHitR = 1;
        if (!R.Set() || c.m_dX - o.m_nWidth < R.pos) R.pos = c.m_dX - o.m_nWidth, R.v = c.m_dVX;
      }
    }
    return false;
  });
  if (touched) o.FireFlows(FLOWTRIGGER_HIT_BLOCKCHARA);
  // Block mode 2 reports the contact and leaves the object where it is; only mode 1 goes on to be
  // pushed.
  if (o.m_byBlockMode == 2) return (L.Set() || R.Set() || T.Set() || B.Set()) ? 2 : 0;
  if (L.Set()) {
    o.m_dInertiaX = 0;
    // The push holds if the chara is not drawing away or the object is moving into it. Otherwise
    // the side hit is withdrawn and the overlap is resolved on the other axis. The three blocks
    // below mirror this rule.
    if (L.v >= 0 || o.m_dVX < 0) {
      o.m_bPushed = 1;
      o.m_dX = L.pos;
      o.AdjustPosX();
    } else {
      o.m_bHitL = 0;
      s.PushOutOfBlockCharas(o, list, 1);
    }
  }
  if (R.Set()) {
    o.m_dInertiaX = 0;
    if (R.v <= 0 || o.m_dVX > 0) {
      o.m_bPushed = 1;
      o.m_dX = R.pos;
      o.AdjustPosX();
    } else {
      o.m_bHitR = 0;
      s.PushOutOfBlockCharas(o, list, 1);
    }
  }
  if (T.Set()) {
    o.m_dInertiaY = 0;
    if (T.v >= 0 || o.m_dVY < 0) {
      o.m_dY = T.pos;
      o.AdjustPosY();
    } else {
      o.m_bHitU = 0;
      s.PushOutOfBlockCharas(o, list, 0);
    }
  }
  if (B.Set()) {
    o.m_dInertiaY = 0;
    if (B.v <= 0 || o.m_dVY > 0) {
      o.m_dY = B.pos;
      o.AdjustPosY();
    } else {
      o.m_bHitD = 0;
      s.PushOutOfBlockCharas(o, list, 0);
    }
  }
  return 0;
}

int cPlayScene::CollideBlockCharas(cCharaBase &o, cList<cChara> &list) {
  if (PassesBlocks(o)) return 0;
  if (o.m_bFly) return CollideFlying(*this, o, list);
  double f = g_StageData.m_dFrameFactor;
  int h = o.m_nHeight;
  // U is the upper half and F the feet, the lowest third narrowed by a pixel on each side. With h
  // = 48, U reaches 24 below the top and F starts 16 above the bottom edge.
  HITRECT U = {o.m_dX, o.m_dY, o.m_dRight, o.m_dY + h / 2};
  HITRECT F = {o.m_dX + 1, o.m_dBottom - h / 3, o.m_dRight - 1, o.m_dBottom};
  HITRECT O = {o.m_rcSaved2.x, o.m_rcSaved2.y, o.m_rcSaved2.right, o.m_rcSaved2.bottom};
  // The columns of the saved rectangle with the present rows: it tells whether the object was
  // already in line with a chara before it moved sideways.
  HITRECT O2 = {O.left, o.m_dY, O.right, o.m_dBottom};
  // Taken before any push; the wedge test and the return to the starting x below both need it.
  HITRECT R0 = RectOf(o);
  PUSH L, R, T, B;
  cChara *landOn = nullptr;
  bool touched = false;
  // With no block charas on the stage the walk has nothing to find.
  if (m_nBlockCharas != 0) EachBlockCharaNear(*this, list, R0, [&](cChara &c) {
    if (!IsBlockChara(c, o.m_nId)) return false;
    HITRECT cr = RectOf(c);
    if (!RectOf(o).Overlaps(cr)) return false;
    touched = true;
    HITRECT cs = {c.m_rcSaved2.x, c.m_rcSaved2.y, c.m_rcSaved2.right, c.m_rcSaved2.bottom};
    bool landing = false;
    // The chara meets only the lower half, so this is a wall beside the legs if the overlap is
    // taller than wide, and otherwise a floor if it reaches the feet.
    if (!U.Overlaps(cr)) {
      double W, H;
      Overlap(RectOf(o), cr, W, H);
      if (H > W) {
        if (Touches(c, o.m_dRight, o.m_dY, o.m_dRight, o.m_dBottom)) {
          o.m_bHitR = 1;
          // Sideways positions leave half a pixel more than a flush fit: a chara at x = 200 puts
          // an object 32 wide at 167.5 instead of 168.
          if (!R.Set() || c.m_dX - o.m_nWidth - 0.5 < R.pos) R.pos = c.m_dX - o.m_nWidth - 0.5, R.id = c.m_nId;
        }
        if (Touches(c, o.m_dX, o.m_dY, o.m_dX, o.m_dBottom)) {
          o.m_bHitL = 1;
          if (!L.Set() || c.m_dRight + 1.5 > L.pos) L.pos = c.m_dRight + 1.5, L.id = c.m_nId;
        }
      } else if (F.Overlaps(cr)) {
        landing = true;
      }
    } else {
      double W1, H1;
      Overlap(U, cr, W1, H1);
      double W2 = OverlapW(O, cr), W3 = OverlapW(O2, cs);
      // A fast fall can sink past the middle in one step. If the object was above the chara and in
      // line with it, this is still a landing, not a blow to the head.
      if (o.m_dVY > 2 / f && W3 != 0 && O.top < cs.top) {
        landing = true;
        ECLog("D Hit");
      } else if ((W1 - H1 > 0.4 / f && o.m_dBottom > c.m_dBottom) || (W3 != 0 && O.top > cs.top && W2 == 0)) {
        // Only a chara moving down sets the upper hit, as that flag together with m_bHitD makes
        // the result a squeeze.
        if (c.m_dVY > 0) o.m_bHitU = 1;
        if (!T.Set() || c.m_dBottom + 1 > T.pos) T.pos = c.m_dBottom + 1, T.v = c.m_dVY, T.id = c.m_nId;
        // A rider carried upwards into a ceiling has its floor pressing from below, so both flags
        // are needed for the squeeze to show.
        if (o.m_bRiding && o.m_dVY < 0) o.m_bHitD = 1;
      } else {
        auto left = [&]() {
          if (!Touches(c, o.m_dX, o.m_dY, o.m_dX, U.bottom)) return false;
          o.m_bHitL = 1;
          if (!L.Set() || c.m_dRight + 1.5 > L.pos) L.pos = c.m_dRight + 1.5, L.id = c.m_nId;
          return true;
        };
        auto right = [&]() {
          if (!Touches(c, o.m_dRight, o.m_dY, o.m_dRight, U.bottom)) return false;
          o.m_bHitR = 1;
          if (!R.Set() || c.m_dX - o.m_nWidth - 0.5 < R.pos) R.pos = c.m_dX - o.m_nWidth - 0.5, R.id = c.m_nId;
          return true;
        };
        // The side the object is heading for is asked first and the other only if that one does
        // not touch, so one chara gives one side push at most. At rest, the right side goes first.
        if (o.m_dVX < 0) {
          if (!left()) right();
        } else {
          if (!right()) left();
        }
      }
    }
    if (landing) {
      if (c.m_dVY < 0) o.m_bHitD = 1;
      // The highest floor wins: tops at 300 and 290 with h = 48 give 252 and 242, and 242 is kept.
      // The ride id and the saved rectangle must follow the same chara.
      if (!B.Set() || c.m_dY - h < B.pos) {
        B.pos = c.m_dY - h, B.v = c.m_dVY, B.id = c.m_nId;
        landOn = &c;
        o.m_nRideId = c.m_nId;
        o.m_rcSaved1 = {c.m_dX, c.m_dY, c.m_dRight, c.m_dBottom};
      }
    }
    return false;
  });
  bool landed = false;
  // Stops the rise under the first block chara that meets U and takes over its vertical velocity.
  // U is still the upper half as it was on entry, not after a push.
  auto headHit = [&](bool setHitU) {
    EachBlockCharaNear(*this, list, U, [&](cChara &c) {
      if (!IsBlockChara(c, o.m_nId) || !U.Overlaps(RectOf(c))) return false;
      o.m_dInertiaY = 0;
      o.m_bJumping = o.m_bRiseOver = o.m_bHeadBump = 1;
      o.m_dVY = c.m_dVY;
      o.m_dY = c.m_dBottom + 1;
      o.AdjustPosY();
      if (setHitU && c.m_dVY > 0) o.m_bHitU = 1;
      return true;
    });
  };
  bool bothSides = L.Set() && R.Set();
  bool skipSideways = false;
  if (T.Set() && !B.Set()) {
    bool refused = false;
    // A ceiling moving up would draw the object after it, so the new y is tried first and refused
    // if stage blocks or another block chara are in the way.
    if (T.v < 0) {
      refused = TrialHitsBlocks(*this, o, T.pos) || TrialTouchesOther(*this, list, o, T.pos, T.id);
    }
    if (!refused) {
      o.m_dVY = T.v;
      o.m_dY = T.pos;
      o.m_dInertiaY = 0;
      o.m_bJumping = o.m_bRiseOver = o.m_bHeadBump = 1;
      o.AdjustPosY();
      RecheckBlockY(o);
    }
  } else if (!T.Set() && !B.Set() && bothSides) {
    // Charas on both sides with neither floor nor ceiling are treated as a bump of the head. The
    // side flags are cleared so that this does not count as a squeeze below.
    headHit(false);
    o.m_bHitL = o.m_bHitR = 0;
    skipSideways = true;
  } else if (B.Set() && !bothSides) {
    bool blocked = false;
    // A floor moving down may carry its rider into stage blocks. In that case the ride ends and
    // the object keeps its y.
    if (B.v > 0) {
      if (TrialHitsBlocks(*this, o, B.pos)) {
        o.m_bRiding = 0;
        blocked = true;
      }
    }
    if (!blocked) {
      o.m_dInertiaY = 0;
      // The ridden flows fire only on the change to riding, not on each frame the object stays on
      // the chara.
      if (!o.m_bRiding) {
        o.m_bRiding = 1;
        if (landOn) {
          if (o.m_nCtrl == 0) landOn->FireFlowsEx(FLOWTRIGGER_RIDDEN_BY_HERO, &o, 0);
          landOn->FireFlowsEx(FLOWTRIGGER_RIDDEN_BY_CHARA, &o, 0);
        }
      }
      o.m_dY = B.pos;
      o.AdjustPosY();
      o.m_dVY = 0;
      o.m_nAirFrames = 0;
      o.m_bJumping = o.m_bRiseOver = o.m_bFell = o.m_bImpactStarted = 0;
      if (o.m_nCtrl == 1)
        o.m_bHeadBump = 0;
      else if (!g_HeroList.empty())
        g_HeroList.At(0).m_bNoJump = 0;
      landed = true;
    }
  }
  if (!skipSideways) {
    for (PUSH *p : {&L, &R}) {
      if (!p->Set()) continue;
      o.m_dInertiaX = 0;
      if (!(o.m_bRiding && p->id == o.m_nRideId)) o.m_bPushed = 1;
      o.m_dX = p->pos;
      o.AdjustPosX();
    }
    // The two side pushes just applied contradict each other, so x goes back to its value on entry
    // and only the head hit counts.
    if (T.Set() && !B.Set() && bothSides) {
      o.m_dX = R0.left;
      o.AdjustPosX();
      headHit(true);
      o.m_bHitL = o.m_bHitR = 0;
    }
  }
  if (touched) {
    o.FireFlows(FLOWTRIGGER_HIT_BLOCKCHARA);
    if (o.m_bRiding) o.FireFlows(FLOWTRIGGER_ON_BLOCKCHARA);
  } else if (o.m_bRiding) {
    o.FireFlows(FLOWTRIGGER_HIT_BLOCKCHARA);
    o.FireFlows(FLOWTRIGGER_ON_BLOCKCHARA);
  }
  // 2 reports a squeeze: hits on opposite sides, or all corners covered.
  int result = ((o.m_bHitL && o.m_bHitR) || (o.m_bHitU && o.m_bHitD) || IsWedgedInBlockCharas(o, R0)) ? 2 : 0;
  const int *flags[4] = {&o.m_bHitL, &o.m_bHitR, &o.m_bHitU, &o.m_bHitD};
  for (int i = 0; i < 4; ++i) {
    if (!*flags[i]) continue;
    // A push may have ended inside a stage block, so the object creeps back towards the chara by
    // 0.1 at a time, at most 15 times or 1.5 pixels.
    for (int n = 0; n < 15 && o.HitsBlockAtCells(); ++n) {
      if (i == 0) o.m_dX -= 0.1, o.AdjustPosX();
      if (i == 1) o.m_dX += 0.1, o.AdjustPosX();
      if (i == 2) o.m_dY -= 0.1, o.AdjustPosY();
      if (i == 3) o.m_dY += 0.1, o.AdjustPosY();
    }
  }
  // Still riding, but no landing was made in this pass: the ride is confirmed, handed to another
  // chara under the feet, or ended.
  if (o.m_bRiding && !landed) {
    // An upward impact takes the object off its floor, even while the chara is still within reach
    // of the feet.
    if (o.m_dImpactVY < 0) {
      o.StopRiding(1);
    } else if (IsOnRiddenChara(o)) {
      // CharaWithId is used only for the scene's own list; for a different list the ridden chara
      // is looked up by walking it.
      if (&list == &g_CharaList) {
        if (cChara *c = CharaWithId(o.m_nRideId, true)) o.m_rcSaved1 = {c->m_dX, c->m_dY, c->m_dRight, c->m_dBottom};
      } else {
        for (cChara &c : list)
          if (c.m_nId == o.m_nRideId) o.m_rcSaved1 = {c.m_dX, c.m_dY, c.m_dRight, c.m_dBottom};
      }
      o.m_nAirFrames = 0;
    } else if (cChara *c = FindBlockCharaBelow(o)) {
      o.m_nRideId = c->m_nId;
      o.m_rcSaved1 = {c->m_dX, c->m_dY, c->m_dRight, c->m_dBottom};
      o.m_nAirFrames = 0;
    } else {
      o.StopRiding(1);
    }
  }
  return result;
}
