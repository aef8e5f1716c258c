// Builders for database table files in memory, for the data tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/record.h"
#include "data/database.h"
#include "record_bytes.h"

namespace dbtest {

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
