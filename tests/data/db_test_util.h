// Builders for database table files in memory, for the data tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/record.h"
#include "data/database.h"

namespace dbtest {

struct ScopedVersions {
  uint32_t data = g_DataVersion, file = g_FileVersion;
  int strip = g_bStripCR;
  explicit ScopedVersions(int s = 1) {
    g_DataVersion = kDataVersion;
    g_bStripCR = s;
  }
  ~ScopedVersions() {
    g_DataVersion = data;
    g_FileVersion = file;
    g_bStripCR = strip;
  }
};

// Little-endian bytes of a file, written value by value as an old editor would.
struct Bytes {
  std::vector<uint8_t> b;
  template <class T>
  Bytes &put(T v) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
    return *this;
  }
  Bytes &u32(uint32_t v) { return put(v); }
  Bytes &i32(int32_t v) { return put(v); }
  Bytes &i16(int16_t v) { return put(v); }
  Bytes &i8(int8_t v) { return put(v); }
  Bytes &str(const std::string &s) {
    i32((int32_t)s.size() + 1);
    if (!s.empty()) {
      b.insert(b.end(), s.begin(), s.end());
      b.push_back(0);
    }
    return *this;
  }
  Bytes &append(const std::vector<uint8_t> &more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

template <class Row>
std::vector<uint8_t> SaveTable(cVector<Row> &table) {
  cFile f({}, true);
  f.WriteValue(g_DataVersion);
  SaveRecordRows(table, f);
  return f.Bytes();
}

template <class Row>
bool LoadTable(cVector<Row> &table, std::vector<uint8_t> bytes) {
  cFile *f = OpenLoadBytes(std::move(bytes));
  bool ok = LoadRecordList(table, *f);
  CloseFile(f);
  return ok;
}

}  // namespace dbtest
