// Where the records of a long relation list lie, by chara and relation: a
// table of open addresses (linear probing; a removal moves the rest of its run
// back, so no marks are left), so that a chara that thousands of others target
// is added to and taken from in a probe or two instead of a search of its list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/containers.h"

class cRefPlaces {
public:
  void Clear();
  // The place recorded for the pair, or -1.
  int Find(const void *p, int nRelation) const;
  // Records the place; false (and nothing changes) when the pair has one.
  bool Insert(const void *p, int nRelation, int nAt);
  void Erase(const void *p, int nRelation);
  size_t Size() const { return m_nUsed; }

private:
  struct SLOT {
    const void *p;
    int nRelation;
    int nAt;  // -1: an empty slot
  };
  size_t Home(const void *p, int nRelation) const;
  size_t Probe(const void *p, int nRelation) const;  // its slot, or the empty one where it would go
  void Grow();

  cVector<SLOT> m_Slots;
  size_t m_nUsed = 0;
};
