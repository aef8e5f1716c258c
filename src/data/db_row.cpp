#include "data/db_row.h"

#include <climits>
#include <cstring>

void ClearRowFor782(cRecord &r) {
  r.BuildFieldTable((int)kDataVersion);
  for (auto &fd : r.m_Fields) std::memset(fd.lpData, 0, (size_t)fd.nCount * (size_t)fd.cbSize);
  for (auto &sd : r.m_Strings) sd.lpStr->clear();
}

bool ReadListCount(cFile &f, uint32_t &n, size_t minBytes) {
  n = 0;
  if (!f.ReadValue(n)) return false;
  return f.CheckCount((int64_t)n, minBytes);
}

int32_t TenthsToFrames(int32_t nTime) {
  int64_t v = (int64_t)nTime * 6;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int32_t)v;
}
