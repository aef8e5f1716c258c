/*
 * Clears rows through their registered layout, checks list counts and converts times.
 */
#include "data/db_row.h"

#include <climits>
#include <cstring>

void ClearRowFor782(cRecord &r) {
  RECORDLAYOUT scratch;
  const RECORDLAYOUT &t = r.Layout((int)kDataVersion, scratch);
  for (auto &fd : t.fields) std::memset((char *)&r + fd.nOffset, 0, fd.Bytes());
  for (ptrdiff_t off : t.strings) ((std::string *)((char *)&r + off))->clear();
}

bool ReadListCount(cFile &f, uint32_t &n, size_t minBytes) {
  n = 0;
  if (!f.ReadValue(n)) return false;
  return f.CheckCount((int64_t)n, minBytes);
}

int32_t TenthsToFrames(int32_t nTime) {
  // The product is formed in 64 bits so it can be tested before narrowing: 400000000 tenths give
  // 2400000000, which becomes INT_MAX.
  int64_t v = (int64_t)nTime * 6;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int32_t)v;
}
