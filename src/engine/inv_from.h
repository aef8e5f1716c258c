// A chara's invincibility against single other charas after a contact hit
// between the two: entries made in order, each lasting its own number of
// sub-steps. The contact pass asks it once for every pair of charas that
// touch, so beside the entries it keeps how many of them name each chara: a
// crowd standing on one spot asks a set, not a list as long as the crowd.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/containers.h"

// One entry: the other chara's id and the sub-steps it has left.
struct INVFROM {
  int nId;
  int nCount;
  bool operator==(const INVFROM &) const = default;
};

// 1: the list also keeps its entries as a plain list counted down entry by
// entry, and every answer and every tick is held to a walk of that list; a
// difference ends the program with both (for the tests, qv_trace --check-index
// and the play fuzzer).
extern int g_bCheckInvFrom;

class cInvFromList {
public:
  // An entry for nId that goes at the tick that counts it down to 0 or below:
  // after nCount ticks, or at the next one when nCount is 0 or less.
  void Add(int nId, int nCount);
  // One sub-step: every entry's count goes down by one, and those at 0 or below go.
  void Tick();
  bool Holds(int nId) const;
  size_t size() const { return m_nEntries; }
  bool empty() const { return m_nEntries == 0; }
  void clear();
  // The entries in the order they were made, with the sub-steps each has left.
  cVector<INVFROM> Entries() const;

private:
  // Entries made one after another for consecutive ids (a crowd summoned at
  // once has them), and the spans made one after another that go at the same tick.
  struct SPAN {
    int nFirst;
    int nLength;
  };
  struct RUN {
    int64_t nEnd;
    size_t nSpans;
  };
  template <class F>
  void EachId(F f) const;
  void DropRunsUpTo(int64_t nNow);
  void Compact();
  // The set of ids held: a bit a chara over the ids from m_nBase while they lie
  // close together, a count an id otherwise; ids held twice count on in m_mapMore.
  void Hold(int nId);
  void HoldInWindow(int nId);
  void Release(int nId);
  void Rebuild();
  bool InWindow(int nId) const {
    return nId >= m_nBase && (uint64_t)(nId - m_nBase) < (uint64_t)m_vecBits.size() * 64;
  }
  void CheckAgainstWalk() const;

  std::vector<SPAN> m_vecSpan;
  size_t m_nSpanHead = 0;
  std::vector<RUN> m_vecRun;
  size_t m_nRunHead = 0;
  size_t m_nEntries = 0;
  int64_t m_nTicks = 0;
  // The first tick at which an entry goes, and whether the runs go in that order.
  int64_t m_nNextEnd = INT64_MAX;
  bool m_bInOrder = true;
  int64_t m_nBase = 0;
  std::vector<uint64_t> m_vecBits;
  bool m_bSparse = false;
  std::unordered_map<int, int> m_mapMore;
  // The check's plain list (only while g_bCheckInvFrom is set).
  cList<INVFROM> m_lstWalk;
};
