/*
 * Maps a pointer and relation to a place in a table whose size stays a power of two. Find, Insert
 * and Erase share Probe, which stops only at the pair or an empty slot, so Insert keeps at least
 * half the slots empty.
 */
#include "engine/ref_places.h"

namespace {
constexpr size_t kMinSlots = 64;
}  // namespace

void cRefPlaces::Clear() {
  m_Slots.clear();
  m_nUsed = 0;
}

// Folds high bits down, since the mask keeps only the low ones.
size_t cRefPlaces::Home(const void *p, int nRelation) const {
  uint64_t h = (uint64_t)(uintptr_t)p * 0x9E3779B97F4A7C15ull + (uint64_t)(uint32_t)nRelation * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  return (size_t)h & (m_Slots.size() - 1);
}

// Needs a non-empty table: with no slots the mask would wrap to all ones.
size_t cRefPlaces::Probe(const void *p, int nRelation) const {
  const size_t mask = m_Slots.size() - 1;
  size_t i = Home(p, nRelation);
  while (m_Slots[i].nAt >= 0 && (m_Slots[i].p != p || m_Slots[i].nRelation != nRelation)) i = (i + 1) & mask;
  return i;
}

int cRefPlaces::Find(const void *p, int nRelation) const {
  if (m_Slots.empty()) return -1;
  return m_Slots[Probe(p, nRelation)].nAt;
}

// nAt must not be negative, or the slot would count as used yet read as empty.
bool cRefPlaces::Insert(const void *p, int nRelation, int nAt) {
  // With 64 slots the 33rd pair grows the table: 33 * 2 = 66.
  if ((m_nUsed + 1) * 2 > m_Slots.size()) Grow();
  SLOT &s = m_Slots[Probe(p, nRelation)];
  if (s.nAt >= 0) return false;
  s = {p, nRelation, nAt};
  ++m_nUsed;
  return true;
}

void cRefPlaces::Erase(const void *p, int nRelation) {
  if (m_Slots.empty()) return;
  const size_t mask = m_Slots.size() - 1;
  size_t i = Probe(p, nRelation);
  if (m_Slots[i].nAt < 0) return;
  // Every later slot of the run whose home does not lie between the hole and
  // itself moves into the hole, which then moves on to where it was.
  for (size_t j = (i + 1) & mask; m_Slots[j].nAt >= 0; j = (j + 1) & mask) {
    const size_t k = Home(m_Slots[j].p, m_Slots[j].nRelation);
    // The second case is a run wrapped past the end: hole 62, j 1, home 63 stays; home 62 moves.
    const bool bStays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (bStays) continue;
    m_Slots[i] = m_Slots[j];
    i = j;
  }
  m_Slots[i].nAt = -1;
  --m_nUsed;
}

void cRefPlaces::Grow() {
  cVector<SLOT> old;
  old.swap(m_Slots);
  m_Slots.assign(old.empty() ? kMinSlots : old.size() * 2, SLOT{nullptr, 0, -1});
  // Insert counts the pairs again.
  m_nUsed = 0;
  for (const SLOT &s : old)
    if (s.nAt >= 0) Insert(s.p, s.nRelation, s.nAt);
}
