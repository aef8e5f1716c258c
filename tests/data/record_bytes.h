// Builders for record files in tests: whole files from our own writers, and
// older layouts written field by field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/record.h"
#include "test_support.h"

struct ScopedDataVersion {
  uint32_t data = g_DataVersion, file = g_FileVersion;
  int strip = g_bStripCR;
  ScopedDataVersion() {
    g_DataVersion = kDataVersion;
    g_bStripCR = 1;
  }
  ~ScopedDataVersion() {
    g_DataVersion = data;
    g_FileVersion = file;
    g_bStripCR = strip;
  }
};

// Appends little-endian values one by one.
class cBytes {
public:
  std::vector<uint8_t> b;
  cBytes &I32(int32_t v) { return Raw(&v, 4); }
  cBytes &U32(uint32_t v) { return Raw(&v, 4); }
  cBytes &I16(int16_t v) { return Raw(&v, 2); }
  cBytes &U8(uint8_t v) { return Raw(&v, 1); }
  cBytes &F64(double v) { return Raw(&v, 8); }
  cBytes &I32s(int n, int32_t v) {
    for (int i = 0; i < n; ++i) I32(v);
    return *this;
  }
  // A record string: length plus one, the bytes and a NUL (1 alone when empty).
  cBytes &Str(const std::string &s) {
    I32((int32_t)s.size() + 1);
    if (!s.empty()) Raw(s.c_str(), s.size() + 1);
    return *this;
  }
  cBytes &Append(const std::vector<uint8_t> &v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  cBytes &Raw(const void *p, size_t n) {
    const uint8_t *q = (const uint8_t *)p;
    b.insert(b.end(), q, q + n);
    return *this;
  }
};

// A record body saved on its own (no version word).
inline std::vector<uint8_t> BodyBytes(cRecord &r) {
  cFile f({}, true);
  r.Save(f);
  return f.Bytes();
}
