#include "engine/near_index.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "engine/chara_base.h"
#include "flow/flow_run.h"

int g_bCheckNearIndex = 0;

namespace {
// Cells of about one chara each, at least 2 dots square (charas that stand on
// one point share a cell however small it is).
constexpr int kMinShift = 1;
constexpr int kMaxShift = 24;
constexpr double kCharasPerCell = 1;
// A held chara's place: its list and its entry there.
constexpr int kEntryBits = 24;
constexpr int kEntryMask = (1 << kEntryBits) - 1;
// Searches from points the cells can hold exactly: whole numbers (centres
// are), far inside the range of an int.
constexpr double kMaxPoint = 1 << 30;

// Each reset stamps its charas anew, across scenes too, so that a stamp of an
// earlier one never matches.
int s_nLastStamp = 0;

// The chara IDs set in play, never reset: a count of a list's IDs taken at
// another number is not held.
uint64_t s_nCidChanges = 0;

bool ExactPoint(double v) { return std::fabs(v) < kMaxPoint && v == std::floor(v); }

int LayerOf(const cStageObj &o) { return o.m_bActive ? 1 : 0; }

// Two filters that pass the same charas: a field a switch leaves off is not
// looked at (each chara asks with its own number, which only excluding
// oneself reads).
bool ActsAlike(const CHARAFILTER &a, const CHARAFILTER &b) {
  if (a.bFilterCid != b.bFilterCid || (a.bFilterCid && a.nCid != b.nCid)) return false;
  if (a.bFilterVar != b.bFilterVar ||
      (a.bFilterVar && (a.nVarIndex != b.nVarIndex || a.nValue != b.nValue || a.nOp != b.nOp)))
    return false;
  if (a.bExcludeSelf != b.bExcludeSelf || (a.bExcludeSelf && a.nSelfId != b.nSelfId)) return false;
  return a.bExcludeInv1 == b.bExcludeInv1 && a.bExcludeInv2 == b.bExcludeInv2 &&
         a.bExcludeBlockChara == b.bExcludeBlockChara;
}
}  // namespace

void NoteCharaCidChanged() { ++s_nCidChanges; }

void cNearIndex::Reset(cVector<cList<cCharaBase *>> *pLists) {
  m_pLists = pLists;
  m_nStamp = ++s_nLastStamp;
  m_Lists.clear();
  m_Lists.resize(pLists ? pLists->size() : 0);
  for (MEMO &m : m_Memo) m = MEMO();
}

int cNearIndex::ListOf(const cList<cCharaBase *> *p) const {
  if (!m_pLists || m_pLists->empty() || m_Lists.size() != m_pLists->size()) return -1;
  const cList<cCharaBase *> *first = m_pLists->data(), *end = first + m_pLists->size();
  return std::less<>()(p, first) || !std::less<>()(p, end) ? -1 : (int)(p - first);
}

// ---- holding a list ----

void cNearIndex::Take(LIST &L, int nList, cList<cCharaBase *> &list) {
  Touch(L);
  L.bHeld = true;
  L.entries.clear();
  L.free.clear();
  for (GRID &g : L.grids) g = GRID();
  int64_t nRank = 0;
  for (cCharaBase *c : list) {
    // A chara in two entries has one place to be told of: that list is walked.
    if (!c || c->m_nNearStamp == m_nStamp || c->m_nGroupEntries != 1 || L.entries.size() > (size_t)kEntryMask) {
      Unhold(L);
      L.bWalk = true;
      return;
    }
    ENTRY e;
    e.c = c;
    e.nRank = nRank++;
    e.x = c->CenterX();
    e.y = c->CenterY();
    e.nLayer = LayerOf(*c);
    ++L.grids[e.nLayer].nCount;
    c->m_nNearStamp = m_nStamp;
    c->m_nNearSlot = nList << kEntryBits | (int)L.entries.size();
    L.entries.push_back(e);
  }
  L.nNextRank = nRank;
  SpendFrameWork((int64_t)list.size() * kNearFileWork);
}

void cNearIndex::Unhold(LIST &L) {
  Touch(L);
  for (ENTRY &e : L.entries)
    if (e.nLayer >= 0) e.c->m_nNearStamp = 0;
  L.entries.clear();
  L.free.clear();
  for (GRID &g : L.grids) g = GRID();
  L.bHeld = false;
}

// The cells of one layer made again, their charas in the list's order.
void cNearIndex::Build(GRID &g, LIST &L, int nLayer, cList<cCharaBase *> &list) {
  Touch(L);
  int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
  for (const ENTRY &e : L.entries)
    if (e.nLayer == nLayer) {
      minX = std::min<int64_t>(minX, e.x), maxX = std::max<int64_t>(maxX, e.x);
      minY = std::min<int64_t>(minY, e.y), maxY = std::max<int64_t>(maxY, e.y);
    }
  if (minX > maxX) minX = maxX = minY = maxY = 0;
  const double dArea = (double)(maxX - minX + 1) * (double)(maxY - minY + 1);
  const double dCell = std::sqrt(dArea * kCharasPerCell / std::max(1, g.nCount));
  g.nShift = std::clamp((int)std::ceil(std::log2(std::max(1.0, dCell))), kMinShift, kMaxShift);
  g.nX0 = (int)minX;
  g.nY0 = (int)minY;
  g.nCellsX = (int)((maxX - minX) >> g.nShift) + 1;
  g.nCellsY = (int)((maxY - minY) >> g.nShift) + 1;
  g.cells.assign((size_t)g.nCellsX * (size_t)g.nCellsY, CELL{0, 0, 0});
  g.nOutside = 0;
  g.nBuilt = g.nCount;
  g.bStale = false;
  bool bOutside;
  for (const ENTRY &e : L.entries)
    if (e.nLayer == nLayer) ++g.cells[(size_t)CellOf(g, e.x, e.y, bOutside)].nRoom;
  // Room for half as many again, so that charas moving about seldom fill a run.
  int nStart = 0;
  for (CELL &cell : g.cells) {
    cell.nStart = nStart;
    cell.nRoom += cell.nRoom / 2 + 2;
    nStart += cell.nRoom;
  }
  g.items.assign((size_t)nStart, ITEM{0, 0, 0, 0});
  for (cCharaBase *c : list) {
    if (c->m_nNearStamp != m_nStamp) continue;
    const int nEntry = c->m_nNearSlot & kEntryMask;
    const ENTRY &e = L.entries[(size_t)nEntry];
    if (e.nLayer != nLayer) continue;
    CELL &cell = g.cells[(size_t)CellOf(g, e.x, e.y, bOutside)];
    g.items[(size_t)(cell.nStart + cell.nCount++)] = {e.nRank, nEntry, e.x, e.y};
    g.nOutside += bOutside;
  }
  SpendFrameWork((int64_t)list.size() * kNearFileWork + (int64_t)g.cells.size() * kNearItemWork);
}

int cNearIndex::CellOf(const GRID &g, int64_t x, int64_t y, bool &bOutside) const {
  const int64_t cx = (x - g.nX0) >> g.nShift, cy = (y - g.nY0) >> g.nShift;
  const int64_t kx = std::clamp<int64_t>(cx, 0, g.nCellsX - 1), ky = std::clamp<int64_t>(cy, 0, g.nCellsY - 1);
  bOutside = kx != cx || ky != cy;
  return (int)(ky * g.nCellsX + kx);
}

void cNearIndex::File(LIST &L, int nEntry) {
  Touch(L);
  const ENTRY &e = L.entries[(size_t)nEntry];
  GRID &g = L.grids[e.nLayer];
  ++g.nCount;
  if (g.bStale) return;
  bool bOutside;
  CELL &cell = g.cells[(size_t)CellOf(g, e.x, e.y, bOutside)];
  if (cell.nCount == cell.nRoom) {
    g.bStale = true;
    return;
  }
  ITEM *first = &g.items[(size_t)cell.nStart], *last = first + cell.nCount;
  ITEM *at = std::lower_bound(first, last, e.nRank, [](const ITEM &a, int64_t r) { return a.nRank < r; });
  // The cell's entries after it move up one (in a crowd piled on one spot, many).
  SpendFrameWork((int64_t)(last - at) * kNearItemWork);
  std::move_backward(at, last, last + 1);
  *at = {e.nRank, nEntry, e.x, e.y};
  ++cell.nCount;
  g.nOutside += bOutside;
  // Cells made for far fewer charas, or for other places, are made again.
  if (g.nCount > 2 * g.nBuilt + (int)kNearIndexMin || g.nOutside > g.nCount / 4 + 16) g.bStale = true;
}

void cNearIndex::Unfile(LIST &L, int nEntry) {
  Touch(L);
  const ENTRY &e = L.entries[(size_t)nEntry];
  GRID &g = L.grids[e.nLayer];
  --g.nCount;
  if (g.bStale) return;
  bool bOutside;
  CELL &cell = g.cells[(size_t)CellOf(g, e.x, e.y, bOutside)];
  ITEM *first = &g.items[(size_t)cell.nStart], *last = first + cell.nCount;
  ITEM *at = std::lower_bound(first, last, e.nRank, [](const ITEM &a, int64_t r) { return a.nRank < r; });
  if (at == last || at->nEntry != nEntry) return;
  SpendFrameWork((int64_t)(last - at - 1) * kNearItemWork);
  std::move(at + 1, last, at);
  --cell.nCount;
  g.nOutside -= bOutside;
}

// ---- what the lists tell ----

void cNearIndex::Joined(cCharaBase &c) {
  const int nList = ListOf(c.m_pGroupList);
  if (nList < 0) return;
  LIST &L = m_Lists[(size_t)nList];
  CountCid(L, c, 1);
  if (!L.bHeld) return;
  if (c.m_nNearStamp == m_nStamp || c.m_nGroupEntries != 1) {
    Unhold(L);
    L.bWalk = true;
    return;
  }
  int nEntry;
  if (!L.free.empty()) {
    nEntry = L.free.back();
    L.free.pop_back();
  } else {
    if (L.entries.size() > (size_t)kEntryMask) {
      Unhold(L);
      L.bWalk = true;
      return;
    }
    nEntry = (int)L.entries.size();
    L.entries.emplace_back();
  }
  ENTRY &e = L.entries[(size_t)nEntry];
  e.c = &c;
  e.nRank = L.nNextRank++;
  e.x = c.CenterX();
  e.y = c.CenterY();
  e.nLayer = LayerOf(c);
  c.m_nNearStamp = m_nStamp;
  c.m_nNearSlot = nList << kEntryBits | nEntry;
  File(L, nEntry);
}

void cNearIndex::Leaving(cCharaBase &c) {
  if (c.m_nGroupEntries > 1 || (c.m_nGroupEntries == 1 && !c.m_pGroupList)) {
    // It leaves every list it is in, however it came there: nothing held is kept.
    if (m_pLists) Reset(m_pLists);
    return;
  }
  if (c.m_nGroupEntries == 1) {
    const int nList = ListOf(c.m_pGroupList);
    if (nList >= 0) CountCid(m_Lists[(size_t)nList], c, -1);
  }
  if (c.m_nNearStamp != m_nStamp) return;
  LIST &L = m_Lists[(size_t)(c.m_nNearSlot >> kEntryBits)];
  const int nEntry = c.m_nNearSlot & kEntryMask;
  Unfile(L, nEntry);
  L.entries[(size_t)nEntry] = ENTRY();
  L.free.push_back(nEntry);
  c.m_nNearStamp = 0;
}

void cNearIndex::Changed(const cStageObj &o) {
  if (o.m_nNearStamp != m_nStamp) return;
  LIST &L = m_Lists[(size_t)(o.m_nNearSlot >> kEntryBits)];
  const int nEntry = o.m_nNearSlot & kEntryMask;
  ENTRY &e = L.entries[(size_t)nEntry];
  const int x = o.CenterX(), y = o.CenterY(), nLayer = LayerOf(o);
  if (e.x == x && e.y == y && e.nLayer == nLayer) return;
  SpendFrameWork(kNearMoveWork);
  Unfile(L, nEntry);
  e.x = x;
  e.y = y;
  e.nLayer = nLayer;
  File(L, nEntry);
}

// ---- the search ----

// The rings of cells around the point's own, nearest first: every chara of
// ring r > 0 lies more than r - 1 cells away along one axis (centres are whole
// dots, so at least one dot more), and the rings stop when that is farther
// than the best so far. In a cell the charas come in the list's order: past
// the best's place only a nearer one could still win.
void cNearIndex::Search(GRID &g, LIST &L, cList<cCharaBase *> &list, int64_t px, int64_t py, const CHARAFILTER &f,
                        BEST &best) {
  if (g.nCount == 0) return;
  if (g.bStale) Build(g, L, (int)(&g - L.grids), list);
  const int64_t nSize = (int64_t)1 << g.nShift;
  const int qx = (int)std::clamp<int64_t>((px - g.nX0) >> g.nShift, 0, g.nCellsX - 1);
  const int qy = (int)std::clamp<int64_t>((py - g.nY0) >> g.nShift, 0, g.nCellsY - 1);
  // How far the point lies outside a cell's span along one axis (edge cells reach without end).
  const auto gap = [nSize](int64_t p, int v0, int i, int nCells) -> int64_t {
    const int64_t lo = v0 + i * nSize, hi = lo + nSize - 1;
    if (i > 0 && p < lo) return lo - p;
    if (i < nCells - 1 && p > hi) return p - hi;
    return 0;
  };
  const int rMax = std::max(std::max(qx, g.nCellsX - 1 - qx), std::max(qy, g.nCellsY - 1 - qy));
  int nSeen = 0;
  int64_t nCells = 0, nItems = 0, nRead = 0;
  auto visit = [&](int i, int j) {
    ++nCells;
    const int64_t lb = gap(px, g.nX0, i, g.nCellsX) + gap(py, g.nY0, j, g.nCellsY);
    if (lb > best.d) return;
    const CELL &cell = g.cells[(size_t)j * (size_t)g.nCellsX + (size_t)i];
    nSeen += cell.nCount;
    const ITEM *items = g.items.data() + cell.nStart;
    for (int k = 0; k < cell.nCount; ++k) {
      const ITEM &it = items[k];
      ++nItems;
      if (it.nRank > best.nRank && lb >= best.d) break;
      // The centre it is filed by is the chara's own (every change of it is told).
      const int64_t d = std::abs(it.x - px) + std::abs(it.y - py);
      if (d > best.d || (d == best.d && it.nRank > best.nRank)) continue;
      ++nRead;
      cCharaBase *c = L.entries[(size_t)it.nEntry].c;
      if (!c->m_bExist || !PassesCharaFilter(*c, f)) {
        ++best.nRefused;
        continue;
      }
      best.c = c, best.d = d, best.nRank = it.nRank;
    }
  };
  for (int r = 0; r <= rMax && nSeen < g.nCount; ++r) {
    if (r > 0 && (r - 1) * nSize + 1 > best.d) break;
    const int x0 = std::max(0, qx - r), x1 = std::min(g.nCellsX - 1, qx + r);
    for (int j = std::max(0, qy - r); j <= std::min(g.nCellsY - 1, qy + r); ++j) {
      if (j == qy - r || j == qy + r) {
        for (int i = x0; i <= x1; ++i) visit(i, j);
      } else {
        if (qx - r >= 0) visit(qx - r, j);
        if (r > 0 && qx + r < g.nCellsX) visit(qx + r, j);
      }
    }
  }
  SpendFrameWork((nCells + nItems) * kNearItemWork + nRead * kNearReadWork);
}

bool cNearIndex::Nearest(cList<cCharaBase *> &list, double px, double py, int nMode, const CHARAFILTER &f,
                         cCharaBase *&found) {
  found = nullptr;
  const int nList = ListOf(&list);
  if (nList < 0 || !ExactPoint(px) || !ExactPoint(py)) return false;
  LIST &L = m_Lists[(size_t)nList];
  if (L.bWalk) return false;
  if (!L.bHeld) {
    if (list.size() < kNearIndexMin) return false;
    Take(L, nList, list);
    if (L.bWalk) return false;
  }
  // Centres and the point are whole numbers, so the distances the walk adds
  // up in doubles are these sums exactly.
  const int64_t x = (int64_t)px, y = (int64_t)py;
  MEMO &memo = m_Memo[MemoSlot(nList, nMode, x, y)];
  const bool bKept = memo.nList == nList && memo.nMode == nMode && memo.x == x && memo.y == y &&
                     memo.nChanged == L.nChanged && ActsAlike(memo.f, f) &&
                     (!memo.c || (memo.c->m_bExist && PassesCharaFilter(*memo.c, f)));
  // The check searches anyway and holds the kept answer to the search's.
  if (bKept && !g_bCheckNearIndex) {
    found = memo.c;
    return true;
  }
  BEST best;
  switch (nMode) {
    case 0:
      Search(L.grids[1], L, list, x, y, f, best);
      if (!best.c) Search(L.grids[0], L, list, x, y, f, best);
      break;
    case 1:
      // One search over both layers: the best of the first carries into the second.
      Search(L.grids[1], L, list, x, y, f, best);
      Search(L.grids[0], L, list, x, y, f, best);
      break;
    case 2: Search(L.grids[1], L, list, x, y, f, best); break;
    default: break;
  }
  if (bKept && best.c != memo.c) {
    std::fprintf(stderr, "nearest-chara index: the kept answer to (%lld,%lld) in mode %d is chara %d, the search's %d\n",
                 (long long)x, (long long)y, nMode, memo.c ? memo.c->m_nId : -1, best.c ? best.c->m_nId : -1);
    std::abort();
  }
  if (best.nRefused == 0) memo = {nList, nMode, x, y, f, L.nChanged, best.c};
  found = best.c;
  return true;
}

// ---- the counts of the chara IDs ----

bool cNearIndex::CidsHeld(LIST &L, const cList<cCharaBase *> &list) {
  CIDCOUNT &n = L.cids;
  if (n.bHeld && (n.nCidChanges != s_nCidChanges || n.nCharas != list.size())) n.bHeld = false;
  return n.bHeld;
}

void cNearIndex::CountCid(LIST &L, const cCharaBase &c, int d) {
  CIDCOUNT &n = L.cids;
  if (!n.bHeld) return;
  if (n.nCidChanges != s_nCidChanges) {
    n.bHeld = false;
    return;
  }
  n.n[c.m_EdChara.m_byCid] += d;
  n.nCharas += (size_t)(int64_t)d;
}

bool cNearIndex::NoneHasCid(const cList<cCharaBase *> &list, const CHARAFILTER &f) {
  if (!f.bFilterCid) return false;
  // A chara ID is a byte: no chara has one outside it.
  if (f.nCid < 0 || f.nCid > 255) return true;
  const int nList = ListOf(&list);
  if (nList < 0) return false;
  LIST &L = m_Lists[(size_t)nList];
  return CidsHeld(L, list) && L.cids.n[f.nCid] == 0;
}

void cNearIndex::FoundNone(cList<cCharaBase *> &list, const CHARAFILTER &f) {
  if (!f.bFilterCid) return;
  const int nList = ListOf(&list);
  if (nList < 0) return;
  LIST &L = m_Lists[(size_t)nList];
  if (CidsHeld(L, list)) return;
  CIDCOUNT &n = L.cids;
  n = CIDCOUNT();
  for (const cCharaBase *c : list) {
    if (!c) return;
    ++n.n[c->m_EdChara.m_byCid];
  }
  n.nCharas = list.size();
  n.nCidChanges = s_nCidChanges;
  n.bHeld = true;
  SpendFrameWork((int64_t)list.size() * kCharaSearchWork);
}

size_t cNearIndex::MemoSlot(int nList, int nMode, int64_t x, int64_t y) {
  uint64_t h = (uint64_t)x * 0x9E3779B97F4A7C15ull ^ (uint64_t)y * 0xC2B2AE3D27D4EB4Full;
  h ^= (uint64_t)(nList * 4 + nMode) * 0x165667B19E3779F9ull;
  return (size_t)(h >> 58) & (kMemos - 1);
}
