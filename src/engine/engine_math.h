// Number helpers of the engine: truncation toward zero that never leaves the
// int range, and 64-bit sums clamped back into a range.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

inline int TruncInt(double v) {
  // Inside the open range the plain conversion truncates into the int range
  // (NaN fails both tests); the edges and beyond are decided below.
  if (v > -2147483649.0 && v < 2147483648.0) return (int)v;
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return (int)v;
}

inline int ClampInt64(int64_t v, int lo, int hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return (int)v;
}

inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Frames of a time in tenths of a second, times a factor, in 64 bits and
// clamped into an int.
inline int TimeToSteps(int64_t tenths, int64_t factor) { return ClampInt64(tenths * 6 * factor, INT_MIN, INT_MAX); }
