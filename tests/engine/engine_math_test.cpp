#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "engine/engine_math.h"

// Truncation toward zero that never leaves the int range: the common in-range
// case is taken first, so every edge of that range is checked here.
TEST(EngineMath, TruncIntKeepsTheIntRangeAtEveryEdge) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct CASE {
    double v;
    int expected;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {1.9, 1},
      {-1.9, -1},
      {2147483646.5, 2147483646},
      {2147483647.0, INT_MAX},
      {2147483647.9, INT_MAX},
      {std::nextafter(2147483648.0, 0.0), INT_MAX},
      {2147483648.0, INT_MAX},
      {1e300, INT_MAX},
      {inf, INT_MAX},
      {-2147483647.5, -2147483647},
      {-2147483648.0, INT_MIN},
      {-2147483648.5, INT_MIN},
      {std::nextafter(-2147483649.0, 0.0), INT_MIN},
      {-2147483649.0, INT_MIN},
      {-1e300, INT_MIN},
      {-inf, INT_MIN},
      {nan, 0},
      {-nan, 0},
  };
  for (const CASE &c : cases) EXPECT_EQ(TruncInt(c.v), c.expected) << c.v;
}
