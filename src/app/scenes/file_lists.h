// Counted lists of plain values in the save, ranking and replay files: a
// 32-bit count, then the values. A count the rest of the file cannot hold is
// damage, found before anything is allocated.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "core/record.h"

template <class T>
bool LoadValueList(cFile &f, cVector<T> &list) {
  static_assert(std::is_trivially_copyable_v<T>);
  int32_t n = f.ReadInt32();
  if (f.Damaged() || !f.CheckCount(n, sizeof(T))) return false;
  list.assign((size_t)n, T());
  return n == 0 || f.Read(list.data(), (size_t)n * sizeof(T));
}

template <class T>
void SaveValueList(cFile &f, const cVector<T> &list) {
  f.WriteInt32((int32_t)list.size());
  if (!list.empty()) f.Write(list.data(), list.size() * sizeof(T));
}

// Brings a list to at least n elements, new ones value-initialised.
template <class V>
void PadTo(V &list, int n) {
  if ((int)list.size() < n) list.resize((size_t)n);
}
