/*
 * Plays lists of timed frames, one list at a time. SetTable or AddList fills the lists, Set or
 * Change picks one, and each Update counts a tick and returns the value to show, obeying the
 * control code that ends a list. List, frame and tick numbers form the whole playing state.
 */
#include "engine/anime_pattern.h"

#include <utility>

void cAnimePattern::SetTable(const ANIMETABLEROW *const *table) {
  if (!table) return;
  m_Lists.clear();
  m_nList = m_nFrame = m_nTick = 0;
  for (int i = 0; table[i]; ++i) {
    cVector<ANIMEFRAME> list;
    for (const ANIMETABLEROW *r = table[i];; ++r) {
      list.push_back({r->nValue, r->nTime, r->byLock != 0});
      // The closing record is stored as well, since Update reads its code from the list.
      if (r->nValue < 0) break;
    }
    m_Lists.push_back(list);
  }
}

void cAnimePattern::AddList(const cPatternList &rows) {
  cVector<ANIMEFRAME> list;
  list.reserve(rows.size());
  for (const PATTERNROW &r : rows) list.push_back({r.nValue, r.nTime, r.bLock != 0});
  m_Lists.push_back(std::move(list));
}

void cAnimePattern::AddList(const cVector<ANIMEFRAME> &frames) { m_Lists.push_back(frames); }

ANIMEFRAME &cAnimePattern::Cur() {
  static ANIMEFRAME s_None;
  cVector<ANIMEFRAME> &list = m_Lists.At(m_nList);
  // A list with no frames holds: it shows nothing and never advances.
  if (list.empty()) return s_None = ANIMEFRAME();
  return list.At(m_nFrame);
}

bool cAnimePattern::Set(int n, bool bForce) {
  // A locked frame refuses the switch unless forced.
  if (!bForce && !m_Lists.empty() && Cur().bLock) return false;
  m_nList = n;
  m_nFrame = 0;
  m_nTick = 0;
  return true;
}

bool cAnimePattern::Change(int n, bool bForce) {
  if (n == m_nList) return true;
  return Set(n, bForce);
}

int cAnimePattern::Update() {
  if (m_Lists.empty()) return 0;
  if (m_Lists.At(m_nList).empty()) return 0;
  ++m_nTick;
  // With a time of 8, seven updates return this frame and the eighth returns the next. ANIME_END
  // has no branch below, so its -4 is returned itself.
  if (m_nTick >= Cur().nTime) {
    m_nTick = 0;
    ++m_nFrame;
    ANIMEFRAME &f = Cur();
    if (f.nValue == ANIME_JUMP)
      Set(f.nTime, true);
    else if (f.nValue == ANIME_LOOP)
      m_nFrame = 0;
    else if (f.nValue == ANIME_HOLD)
      --m_nFrame;
  }
  return Cur().nValue;
}

int cAnimePattern::GetValue() {
  if (m_Lists.empty()) return 0;
  return Cur().nValue;
}

void cAnimePattern::Clear() {
  m_Lists.clear();
  m_nList = m_nFrame = m_nTick = 0;
}

void cAnimePattern::Assign(const cAnimePattern &src) {
  m_Lists = src.m_Lists;
  m_nList = src.m_nList;
  m_nFrame = src.m_nFrame;
  m_nTick = src.m_nTick;
}
