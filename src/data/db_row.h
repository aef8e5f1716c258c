// Small helpers shared by the database row records.
#pragma once

#include <cstdint>

#include "core/record.h"

// Clears a row as built for the working version, whatever g_DataVersion says
// at the time (the database is built before start-up sets it): every field of
// the 782 registration zeroed, every string emptied, tables left for 782.
void ClearRowFor782(cRecord &r);

// Reads a list count and checks that that many bodies of at least minBytes
// can still be in the file; false (stream damaged) otherwise.
bool ReadListCount(cFile &f, uint32_t &n, size_t minBytes);

// n × 6 frames for a time in tenths of a second, saturated instead of wrapping.
int32_t TenthsToFrames(int32_t nTime);
