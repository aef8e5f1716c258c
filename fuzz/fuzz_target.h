// A fuzz target is one reader fed one file: QV_FUZZ_FILE names the file the
// reader is given (written into the fuzzer's scratch game folder) and holds the
// code that reads it through the player's own loader.
//
//   QV_FUZZ_FILE("System.dat") { g_SystemData.LoadFile(path); }
//
// Inputs that only need bytes use QV_FUZZ_BYTES (data, size) instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/containers.h"
#include "core/record.h"
#include "data/database.h"

// Writes the input as `name` in the scratch game folder; the program path to it.
const char *FuzzInputFile(const char *name, const uint8_t *data, size_t size);

#define QV_FUZZ_FILE(name)                                                  \
  static void FuzzRead(const char *path);                                   \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { \
    FuzzRead(FuzzInputFile(name, data, size));                              \
    return 0;                                                               \
  }                                                                         \
  static void FuzzRead(const char *path)

#define QV_FUZZ_BYTES()                                                     \
  static void FuzzRead(const uint8_t *data, size_t size);                   \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { \
    FuzzRead(data, size);                                                   \
    return 0;                                                               \
  }                                                                         \
  static void FuzzRead(const uint8_t *data, size_t size)

// A database table file, read as the project loader reads it.
template <class Row>
void FuzzTable(const char *path) {
  cVector<Row> table;
  LoadDbFile(table, path);
}
