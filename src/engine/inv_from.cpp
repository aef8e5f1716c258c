#include "engine/inv_from.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int g_bCheckInvFrom = 0;

namespace {

// The ids held lie close together while they span at most this many bits, or
// this many bits an id held: a crowd made at once has ids one after another.
// Spread wider, each id held is counted instead.
constexpr int64_t kDenseBits = 1 << 16;
constexpr int64_t kBitsPerId = 64;
constexpr int64_t kFewestBits = 1024;

}  // namespace

template <class F>
void cInvFromList::EachId(F f) const {
  size_t sp = m_nSpanHead;
  for (size_t k = m_nRunHead; k < m_vecRun.size(); ++k) {
    const RUN &r = m_vecRun[k];
    for (size_t n = 0; n < r.nSpans; ++n, ++sp) {
      const SPAN &s = m_vecSpan[sp];
      for (int i = 0; i < s.nLength; ++i) f(r, s.nFirst + i);
    }
  }
}

void cInvFromList::Add(int nId, int nCount) {
  const int64_t nEnd = m_nTicks + (nCount > 0 ? nCount : 1);
  const bool bRuns = m_nRunHead < m_vecRun.size();
  if (bRuns && m_vecRun.back().nEnd == nEnd) {
    SPAN &s = m_vecSpan.back();
    if ((int64_t)s.nFirst + s.nLength == nId) {
      ++s.nLength;
    } else {
      m_vecSpan.push_back({nId, 1});
      ++m_vecRun.back().nSpans;
    }
  } else {
    if (bRuns && nEnd < m_vecRun.back().nEnd) m_bInOrder = false;
    m_vecRun.push_back({nEnd, 1});
    m_vecSpan.push_back({nId, 1});
  }
  m_nNextEnd = std::min(m_nNextEnd, nEnd);
  ++m_nEntries;
  Hold(nId);
  if (g_bCheckInvFrom) m_lstWalk.push_back({nId, nCount});
}

void cInvFromList::Tick() {
  ++m_nTicks;
  if (g_bCheckInvFrom) {
    // The plain count-down: an entry at 1 or below reaches 0 or below now.
    for (auto it = m_lstWalk.begin(); it != m_lstWalk.end();)
      if (it->nCount <= 1)
        it = m_lstWalk.erase(it);
      else
        --(it++)->nCount;
  }
  if (m_nTicks >= m_nNextEnd) DropRunsUpTo(m_nTicks);
  if (g_bCheckInvFrom) CheckAgainstWalk();
}

bool cInvFromList::Holds(int nId) const {
  bool bHeld;
  if (m_bSparse) {
    bHeld = m_mapMore.count(nId) != 0;
  } else {
    const int64_t d = nId - m_nBase;
    bHeld = InWindow(nId) && (m_vecBits[(size_t)(d >> 6)] >> (d & 63) & 1);
  }
  if (g_bCheckInvFrom) {
    const bool bWalked = std::any_of(m_lstWalk.begin(), m_lstWalk.end(), [&](const INVFROM &e) { return e.nId == nId; });
    if (bWalked != bHeld) {
      std::fprintf(stderr, "invincibility list: chara %d is %s by the walk of the list, %s by the set\n", nId,
                   bWalked ? "held" : "not held", bHeld ? "held" : "not held");
      std::abort();
    }
  }
  return bHeld;
}

void cInvFromList::clear() { *this = cInvFromList(); }

cVector<INVFROM> cInvFromList::Entries() const {
  cVector<INVFROM> out;
  EachId([&](const RUN &r, int nId) { out.push_back({nId, (int)std::min<int64_t>(r.nEnd - m_nTicks, INT32_MAX)}); });
  return out;
}

// Every run that has come to its end goes with its entries; in the usual case
// (each entry lasting as long as the one before it) they are the first runs.
void cInvFromList::DropRunsUpTo(int64_t nNow) {
  auto release = [&](const SPAN &s) {
    for (int i = 0; i < s.nLength; ++i) Release(s.nFirst + i);
    m_nEntries -= (size_t)s.nLength;
  };
  if (m_bInOrder) {
    while (m_nRunHead < m_vecRun.size() && m_vecRun[m_nRunHead].nEnd <= nNow) {
      const size_t nSpans = m_vecRun[m_nRunHead++].nSpans;
      for (size_t n = 0; n < nSpans; ++n) release(m_vecSpan[m_nSpanHead++]);
    }
    m_nNextEnd = m_nRunHead < m_vecRun.size() ? m_vecRun[m_nRunHead].nEnd : INT64_MAX;
  } else {
    std::vector<SPAN> spans;
    std::vector<RUN> runs;
    size_t sp = m_nSpanHead;
    for (size_t k = m_nRunHead; k < m_vecRun.size(); sp += m_vecRun[k++].nSpans) {
      const RUN &r = m_vecRun[k];
      if (r.nEnd <= nNow) {
        for (size_t n = 0; n < r.nSpans; ++n) release(m_vecSpan[sp + n]);
        continue;
      }
      spans.insert(spans.end(), m_vecSpan.begin() + (ptrdiff_t)sp, m_vecSpan.begin() + (ptrdiff_t)(sp + r.nSpans));
      runs.push_back(r);
    }
    m_vecSpan.swap(spans);
    m_vecRun.swap(runs);
    m_nSpanHead = m_nRunHead = 0;
    m_bInOrder = std::is_sorted(m_vecRun.begin(), m_vecRun.end(), [](const RUN &a, const RUN &b) { return a.nEnd < b.nEnd; });
    m_nNextEnd = INT64_MAX;
    for (const RUN &r : m_vecRun) m_nNextEnd = std::min(m_nNextEnd, r.nEnd);
  }
  Compact();
}

// What has gone is given back once it is most of what the vectors hold.
void cInvFromList::Compact() {
  if (m_nEntries == 0) {
    const int64_t nTicks = m_nTicks;
    const cList<INVFROM> walk = std::move(m_lstWalk);
    *this = cInvFromList();
    m_nTicks = nTicks;
    m_lstWalk = walk;
    return;
  }
  auto shrink = [](auto &v, size_t &head) {
    if (head >= 64 && head * 2 >= v.size()) {
      v.erase(v.begin(), v.begin() + (ptrdiff_t)head);
      head = 0;
    }
    if (v.capacity() >= 1024 && v.size() * 4 < v.capacity()) v.shrink_to_fit();
  };
  shrink(m_vecSpan, m_nSpanHead);
  shrink(m_vecRun, m_nRunHead);
}

void cInvFromList::Hold(int nId) {
  if (!m_bSparse && !InWindow(nId)) {
    // The entry is already listed: the set is made again with it.
    Rebuild();
    return;
  }
  if (m_bSparse)
    ++m_mapMore[nId];
  else
    HoldInWindow(nId);
}

void cInvFromList::HoldInWindow(int nId) {
  const int64_t d = nId - m_nBase;
  uint64_t &w = m_vecBits[(size_t)(d >> 6)];
  const uint64_t bit = 1ull << (d & 63);
  if (w & bit)
    ++m_mapMore[nId];
  else
    w |= bit;
}

void cInvFromList::Release(int nId) {
  if (!m_mapMore.empty()) {
    auto it = m_mapMore.find(nId);
    if (it != m_mapMore.end()) {
      if (--it->second == 0) m_mapMore.erase(it);
      return;
    }
  }
  if (m_bSparse || !InWindow(nId)) return;
  const int64_t d = nId - m_nBase;
  m_vecBits[(size_t)(d >> 6)] &= ~(1ull << (d & 63));
}

// The set made again from the listed entries, over a window of bits with room
// for the ids to come after them, or as counts when they lie too far apart.
void cInvFromList::Rebuild() {
  int64_t lo = INT64_MAX, hi = INT64_MIN;
  EachId([&](const RUN &, int nId) { lo = std::min<int64_t>(lo, nId), hi = std::max<int64_t>(hi, nId); });
  m_vecBits.clear();
  m_mapMore.clear();
  const int64_t span = hi - lo + 1;
  m_bSparse = span > std::max(kDenseBits, kBitsPerId * (int64_t)m_nEntries);
  if (m_bSparse) {
    std::vector<uint64_t>().swap(m_vecBits);
    EachId([&](const RUN &, int nId) { ++m_mapMore[nId]; });
    return;
  }
  m_nBase = lo - (((lo % 64) + 64) % 64);
  m_vecBits.assign((size_t)((std::max(2 * span, kFewestBits) + 63) / 64), 0);
  EachId([&](const RUN &, int nId) { HoldInWindow(nId); });
}

void cInvFromList::CheckAgainstWalk() const {
  const cVector<INVFROM> kept = Entries();
  bool bSame = kept.size() == m_lstWalk.size();
  auto it = m_lstWalk.begin();
  for (size_t i = 0; bSame && i < kept.size(); ++i, ++it) bSame = kept[i].nId == it->nId;
  if (bSame) return;
  std::fprintf(stderr, "invincibility list: the entries after tick %lld differ from the walk of the list\n  walk:",
               (long long)m_nTicks);
  for (const INVFROM &e : m_lstWalk) std::fprintf(stderr, " %d(%d)", e.nId, e.nCount);
  std::fprintf(stderr, "\n  kept:");
  for (const INVFROM &e : kept) std::fprintf(stderr, " %d(%d)", e.nId, e.nCount);
  std::fprintf(stderr, "\n");
  std::abort();
}
