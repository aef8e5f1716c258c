// A set of object ids in a table of open addressing whose size is a power of
// two kept at least twice the count: asking whether an id is held, adding one
// and taking one out cost the same however many it holds (a piercing shot over
// a crowd holds thousands of charas, a hero thousands of touched items), and
// an id takes 8 to 16 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/containers.h"

class cIdSet {
public:
  bool Contains(int id) const;
  // False when it was there already.
  bool Insert(int id);
  // False when it was not there.
  bool Erase(int id);
  size_t size() const { return m_nCount; }
  void clear();

private:
  static constexpr int kFree = INT32_MIN;
  size_t Slot(int id) const;
  size_t Mask() const { return m_Slots.size() - 1; }
  cVector<int> m_Slots;
  size_t m_nCount = 0;
  bool m_bHasFreeKey = false;  // the id that marks a free slot is held too
};
