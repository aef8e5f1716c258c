#include "engine/id_set.h"

size_t cIdSet::Slot(int id) const {
  uint32_t h = (uint32_t)id * 0x9E3779B1u;
  return (size_t)(h ^ (h >> 15)) & Mask();
}

bool cIdSet::Contains(int id) const {
  if (id == kFree) return m_bHasFreeKey;
  if (m_Slots.empty()) return false;
  for (size_t i = Slot(id);; i = (i + 1) & Mask()) {
    if (m_Slots[i] == id) return true;
    if (m_Slots[i] == kFree) return false;
  }
}

bool cIdSet::Insert(int id) {
  if (id == kFree) {
    if (m_bHasFreeKey) return false;
    m_bHasFreeKey = true;
    ++m_nCount;
    return true;
  }
  if (Contains(id)) return false;
  if ((m_nCount + 1) * 2 > m_Slots.size()) {
    cVector<int> old;
    old.swap(m_Slots);
    m_Slots.assign(old.empty() ? 8 : old.size() * 2, kFree);
    for (int x : old)
      if (x != kFree) {
        size_t i = Slot(x);
        while (m_Slots[i] != kFree) i = (i + 1) & Mask();
        m_Slots[i] = x;
      }
  }
  size_t i = Slot(id);
  while (m_Slots[i] != kFree) i = (i + 1) & Mask();
  m_Slots[i] = id;
  ++m_nCount;
  return true;
}

bool cIdSet::Erase(int id) {
  if (id == kFree) {
    if (!m_bHasFreeKey) return false;
    m_bHasFreeKey = false;
    --m_nCount;
    return true;
  }
  if (m_Slots.empty()) return false;
  size_t hole = Slot(id);
  for (;; hole = (hole + 1) & Mask()) {
    if (m_Slots[hole] == id) break;
    if (m_Slots[hole] == kFree) return false;
  }
  // The ids after the hole in its run move back into it when their own slot
  // does not lie between the hole and where they stand, so that every id stays
  // reachable from its slot without passing a free one (no marks of removal).
  for (size_t j = (hole + 1) & Mask(); m_Slots[j] != kFree; j = (j + 1) & Mask()) {
    const size_t home = Slot(m_Slots[j]);
    const bool bStays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (bStays) continue;
    m_Slots[hole] = m_Slots[j];
    hole = j;
  }
  m_Slots[hole] = kFree;
  --m_nCount;
  return true;
}

void cIdSet::clear() {
  m_Slots.clear();
  m_nCount = 0;
  m_bHasFreeKey = false;
}
