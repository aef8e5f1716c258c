// Helpers for record tests: the working version set for a test, streams to
// save to and load from memory, and bodies written field by field from a
// record's own table at an older version.
#pragma once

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

// A file image under construction: the version word, then whatever is put.
class cBytes {
public:
  explicit cBytes(uint32_t nVersion) { Put(nVersion); }
  template <class T>
  cBytes &Put(const T &v) {
    const size_t at = m_b.size();
    m_b.resize(at + sizeof(T));
    std::memcpy(m_b.data() + at, &v, sizeof(T));
    return *this;
  }
  cBytes &I32(int32_t v) { return Put(v); }
  cBytes &Raw(const std::vector<uint8_t> &b) {
    m_b.insert(m_b.end(), b.begin(), b.end());
    return *this;
  }
  // The field block and string block of a record as a file of nVersion holds them.
  cBytes &Body(cRecord &r, int nVersion) {
    r.BuildFieldTable(nVersion);
    I32((int32_t)r.m_Fields.size());
    for (auto &fd : r.m_Fields) {
      const uint8_t *p = (const uint8_t *)fd.lpData;
      m_b.insert(m_b.end(), p, p + (size_t)fd.nCount * (size_t)fd.cbSize);
    }
    I32((int32_t)r.m_Strings.size());
    for (auto &sd : r.m_Strings) {
      I32((int32_t)sd.lpStr->size() + 1);
      if (sd.lpStr->empty()) continue;
      m_b.insert(m_b.end(), sd.lpStr->begin(), sd.lpStr->end());
      m_b.push_back(0);
    }
    r.BuildFieldTable((int)kDataVersion);
    return *this;
  }
  const std::vector<uint8_t> &Get() const { return m_b; }

private:
  std::vector<uint8_t> m_b;
};

// Field count and bytes of a record's table at a version.
inline std::pair<int, int> FieldShape(cRecord &r, int nVersion) {
  r.BuildFieldTable(nVersion);
  int n = (int)r.m_Fields.size(), bytes = 0;
  for (auto &fd : r.m_Fields) bytes += fd.nCount * fd.cbSize;
  r.BuildFieldTable((int)kDataVersion);
  return {n, bytes};
}

// Every shorter image of a saved record is refused, without a crash.
template <class T>
void ExpectEveryTruncationRefused(const std::vector<uint8_t> &bytes) {
  for (size_t n = 0; n < bytes.size(); ++n) {
    T r;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + (ptrdiff_t)n);
    EXPECT_FALSE(LoadBytes(r, cut)) << "cut at " << n << " of " << bytes.size();
  }
}
