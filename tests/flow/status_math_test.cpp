/*
 * Pins down the integer arithmetic behind flow conditions and status changes: comparison by code,
 * percentages, operators with a clamp, and the right side of a condition. Most tests walk a table
 * of inputs and expected results, chosen where plain C++ arithmetic would overflow, divide by zero
 * or round differently. The 8 and 16 bit variants are tested apart, since their wrapping happens
 * before the clamp and changes the result.
 */
#include <gtest/gtest.h>

#include <climits>

#include "flow/cond.h"
#include "flow/status_op.h"

namespace {

struct CmpCase {
  int32_t a, b;
  int code;
  bool expect;
};

// Zero as divisor counts every value as a multiple, so 7 and 0 give true for the one code and
// false for its opposite. INT_MIN with -1 is listed because the plain remainder of that pair is
// undefined in C++. Codes outside the known ones, 8 and -1, give false even for equal values.
TEST(StatusMath, CompareByOpEveryCode) {
  const CmpCase cases[] = {
      {3, 3, CMPOP_EQ, true},         {3, 4, CMPOP_EQ, false},
      {3, 4, CMPOP_NE, true},         {4, 4, CMPOP_NE, false},
      {4, 4, CMPOP_GE, true},         {3, 4, CMPOP_GE, false},
      {4, 4, CMPOP_LE, true},         {5, 4, CMPOP_LE, false},
      {5, 4, CMPOP_GT, true},         {4, 4, CMPOP_GT, false},
      {3, 4, CMPOP_LT, true},         {4, 4, CMPOP_LT, false},
      {-9, 3, CMPOP_MULTIPLE, true},  {10, 3, CMPOP_MULTIPLE, false},
      {7, 0, CMPOP_MULTIPLE, true},   {7, 0, CMPOP_NOTMULTIPLE, false},
      {10, 3, CMPOP_NOTMULTIPLE, true}, {-9, -3, CMPOP_NOTMULTIPLE, false},
      {INT_MIN, 2, CMPOP_MULTIPLE, true}, {INT_MIN, -1, CMPOP_MULTIPLE, true},
      {1, 1, 8, false},               {1, 1, -1, false},
  };
  for (const CmpCase &c : cases)
    EXPECT_EQ(CompareByOp(c.a, c.b, c.code), c.expect) << c.a << " " << c.b << " code " << c.code;
  EXPECT_TRUE(CompareByOpChar(-128, 2, CMPOP_MULTIPLE));
  EXPECT_TRUE(CompareByOpShort(-32768, 0, CMPOP_MULTIPLE));
}

struct PctCase {
  int32_t a, b, expect;
};

// 7 x 150 is 1050, a hundredth of which is 10.5 and rounds to 11; -7 x 50 gives -3.5 and rounds to
// -4. The wrap comes before the division: 1410065408 / 100 gives 14100654.
TEST(StatusMath, PercentRoundsHalfAwayFromZeroAfterA32BitProduct) {
  const PctCase cases[] = {
      {7, 150, 11}, {-7, 50, -4}, {21, 50, 11}, {-21, 50, -11}, {1, 49, 0}, {1, 50, 1}, {-1, 50, -1},
      {100, 100, 100}, {0, 999, 0},
      {65536, 65536, 0},                 // the product wraps to 0
      {100000, 100000, 14100654},        // 10^10 mod 2^32 = 1410065408
  };
  for (const PctCase &c : cases) EXPECT_EQ(PercentOf(c.a, c.b), c.expect) << c.a << " x " << c.b;
  EXPECT_EQ(PercentOfChar(100, 200), (int8_t)200);      // 200 kept at 8 bits: -56
  // The product fits 32 bits here, but the result 90000 does not fit 16 and is kept as 24464.
  EXPECT_EQ(PercentOfShort(30000, 300), (int16_t)90000);
}

struct OpCase {
  int32_t v, x;
  int op;
  int32_t lo, hi, expect;
};

// Multiplication ends at the bound on the true product's side: 999999 squared, wrapped to 32 bits,
// would be negative and clamp to the wrong end. Addition does wrap. Division cuts toward zero, the
// remainder takes the sign of the value, and a zero operand leaves the value as it was.
TEST(StatusMath, ApplyOpIntTable) {
  const OpCase cases[] = {
      {5, 9, STATUSOP_SET, -999999, 999999, 9},
      {999990, 100, STATUSOP_ADD, 0, 999999, 999999},
      {-999990, 100, STATUSOP_SUB, -999999, 999999, -999999},
      {999999, 999999, STATUSOP_MUL, -999999, 999999, 999999},
      {-999999, 999999, STATUSOP_MUL, -999999, 999999, -999999},
      {3, 4, STATUSOP_MUL, -999999, 999999, 12},
      {-7, 2, STATUSOP_DIV, -999999, 999999, -3},
      {-7, 2, STATUSOP_MOD, -999999, 999999, -1},
      {7, -2, STATUSOP_MOD, -999999, 999999, 1},
      {8, 0, STATUSOP_DIV, -999999, 999999, 8},
      {8, 0, STATUSOP_MOD, -999999, 999999, 8},
      {7, 150, STATUSOP_PERCENT, -999999, 999999, 11},
      {-7, 50, STATUSOP_PERCENT, -999999, 999999, -4},
      {INT_MIN, -1, STATUSOP_DIV, INT_MIN, INT_MAX, INT_MAX},
      {INT_MIN, -1, STATUSOP_MOD, INT_MIN, INT_MAX, 0},
      {INT_MAX, 1, STATUSOP_ADD, INT_MIN, INT_MAX, INT_MIN},  // wraps, then the clamp has nothing to do
      {5, 1, 7, -999999, 999999, 5},
      {5, 1, -1, 0, 3, 3},  // an unknown operator leaves the value, the clamp still applies
  };
  for (const OpCase &c : cases) {
    int32_t v = c.v;
    ApplyOpInt(v, c.x, c.op, c.lo, c.hi);
    EXPECT_EQ(v, c.expect) << c.v << " op " << c.op << " " << c.x;
  }
}

TEST(StatusMath, NarrowWidthsWrapBeforeTheClamp) {
  int8_t cid = 99;
  // The return value is the result before the clamp, while the variable gets the clamped one: 99 +
  // 100 = 199 wraps to -57, which the clamp raises to 0 and not to 99.
  EXPECT_EQ(ApplyOpChar(cid, 100, STATUSOP_ADD, 0, 99), -57);
  EXPECT_EQ(cid, 0);
  int8_t op = (int8_t)300;  // the operand is taken at 8 bits first: 44
  int8_t z = 0;
  ApplyOpChar(z, op, STATUSOP_SET, -20, 20);
  EXPECT_EQ(z, 20);
  int8_t imp = -128;
  // Unlike the 32 bit version, which gives INT_MAX for INT_MIN / -1, this one wraps.
  ApplyOpChar(imp, -1, STATUSOP_DIV, -128, 127);  // 128 wraps to -128
  EXPECT_EQ(imp, -128);
  int8_t big = 100;
  ApplyOpChar(big, 2, STATUSOP_MUL, -20, 20);  // 200 comes out negative: saturates to the maximum
  EXPECT_EQ(big, 20);
  int16_t mark = 32000;
  // 33000 wraps to -32536 at 16 bits, so the mark ends at the minimum although the sum was far
  // above the maximum.
  EXPECT_EQ(ApplyOpShort(mark, 1000, STATUSOP_ADD, 0, 119), -32536);
  EXPECT_EQ(mark, 0);
  int16_t stop = -300;
  ApplyOpShort(stop, 3, STATUSOP_MUL, 0, 200);
  EXPECT_EQ(stop, 0);
}

TEST(StatusMath, CondRightSideIsAPercentOfTheMaximumWithThePercentFlag) {
  cCond c;
  c.m_nValue = 50;
  c.m_byCompare = CMPOP_LE;
  EXPECT_TRUE(CompareCondInt(50, c, 200, 0, 999999));
  EXPECT_FALSE(CompareCondInt(60, c, 200, 0, 999999));
  c.m_bPercent = 1;
  // With the flag the 50 means half of the maximum 200, so the limit moves from 50 to 100.
  EXPECT_TRUE(CompareCondInt(100, c, 200, 0, 999999));
  EXPECT_FALSE(CompareCondInt(101, c, 200, 0, 999999));
  EXPECT_TRUE(CompareCondShort(0, c, 0, 0, 200));  // maximum 0: the right side is 0
  EXPECT_FALSE(CompareCondShort(1, c, 0, 0, 200));
  int32_t v = -5;
  EXPECT_EQ(ClampValue(v, 0, 10), 0);
}

}  // namespace
