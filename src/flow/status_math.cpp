// The width family of the status operations: comparisons, percentages, clamps
// and operators on 32-, 16- and 8-bit values. Replays depend on these results
// bit for bit, so every wrap is the two's-complement one, computed unsigned.
#include <cstdlib>
#include <type_traits>

#include "flow/cond.h"
#include "flow/status_op.h"

cVector<int32_t> g_CommonVars(1001);

namespace {

// |a| in 64 bits, so that the smallest 32-bit value has one.
bool Divisible(int64_t a, int64_t b) { return std::llabs(a) % b == 0; }

template <class T>
bool CompareAt(T a, T b, int nCode) {
  switch (nCode) {
  case CMPOP_EQ: return a == b;
  case CMPOP_NE: return a != b;
  case CMPOP_GE: return a >= b;
  case CMPOP_LE: return a <= b;
  case CMPOP_GT: return a > b;
  case CMPOP_LT: return a < b;
  case CMPOP_MULTIPLE: return b == 0 || Divisible(a, b);
  case CMPOP_NOTMULTIPLE: return b != 0 && !Divisible(a, b);
  default: return false;
  }
}

// The product rounded as the editor's players always did: x 0.01 in double,
// then half away from zero.
int32_t RoundPercent(int32_t nProduct) {
  double d = nProduct * 0.01;
  return d >= 0 ? (int32_t)(d + 0.5) : (int32_t)(d - 0.5);
}

int32_t WrapMul32(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }

// One operator at width T. Division and remainder of the smallest value by -1
// go through 64 bits; at 8 and 16 bits the quotient then wraps like any other
// result, and at 32 bits the caller clamps the 64-bit value.
template <class T>
int64_t OpAt(T v, T x, int nOp, int64_t nMin, int64_t nMax) {
  using U = std::make_unsigned_t<T>;
  switch (nOp) {
  case STATUSOP_SET: return x;
  case STATUSOP_ADD: return (T)(U)((U)v + (U)x);
  case STATUSOP_SUB: return (T)(U)((U)v - (U)x);
  case STATUSOP_MUL: {
    T p = (T)(U)((uint32_t)(U)v * (uint32_t)(U)x);
    if ((v < 0) == (x < 0) && p < 0) return nMax;
    if ((v < 0) != (x < 0) && p > 0) return nMin;
    return p;
  }
  case STATUSOP_DIV: {
    if (x == 0) return v;
    int64_t q = (int64_t)v / (int64_t)x;
    return sizeof(T) < 4 ? (int64_t)(T)(U)q : q;
  }
  case STATUSOP_MOD:
    if (x == 0) return v;
    return (int64_t)v % (int64_t)x;
  case STATUSOP_PERCENT: return (T)(U)RoundPercent(WrapMul32(v, x));
  default: return v;
  }
}

template <class T>
T ApplyOpAt(T &value, T operand, int nOp, T nMin, T nMax) {
  int64_t r = OpAt<T>(value, operand, nOp, nMin, nMax);
  T before = (T)(std::make_unsigned_t<T>)(uint64_t)r;
  if (r < nMin) r = nMin;
  else if (r > nMax) r = nMax;
  value = (T)r;
  return before;
}

template <class T>
T ClampAt(T &value, T nMin, T nMax) {
  if (value < nMin) value = nMin;
  else if (value > nMax) value = nMax;
  return value;
}

}  // namespace

bool CompareByOp(int32_t a, int32_t b, int nCode) { return CompareAt<int32_t>(a, b, nCode); }
bool CompareByOpShort(int16_t a, int16_t b, int nCode) { return CompareAt<int16_t>(a, b, nCode); }
bool CompareByOpChar(int8_t a, int8_t b, int nCode) { return CompareAt<int8_t>(a, b, nCode); }

bool CompareCondInt(int32_t nValue, const cCond &cond, int32_t nMaxBase, int32_t nMin, int32_t nMax) {
  int32_t nRight = cond.m_nValue;
  if (cond.m_bPercent) {
    nRight = PercentOf(nMaxBase, cond.m_nValue);
    ClampValue(nRight, nMin, nMax);
  }
  return CompareByOp(nValue, nRight, cond.m_byCompare);
}

bool CompareCondShort(int16_t sValue, const cCond &cond, int32_t nMaxBase, int32_t nMin, int32_t nMax) {
  int32_t nRight = cond.m_nValue;
  if (cond.m_bPercent) {
    nRight = PercentOf(nMaxBase, cond.m_nValue);
    ClampValue(nRight, nMin, nMax);
  }
  return CompareByOpShort(sValue, (int16_t)nRight, cond.m_byCompare);
}

int32_t PercentOf(int32_t a, int32_t b) { return RoundPercent(WrapMul32(a, b)); }
int16_t PercentOfShort(int16_t a, int32_t b) { return (int16_t)(uint16_t)RoundPercent(WrapMul32(a, b)); }
int8_t PercentOfChar(int8_t a, int32_t b) { return (int8_t)(uint8_t)RoundPercent(WrapMul32(a, b)); }

int32_t ClampValue(int32_t &nValue, int32_t nMin, int32_t nMax) { return ClampAt<int32_t>(nValue, nMin, nMax); }
int16_t ClampShort(int16_t &sValue, int16_t sMin, int16_t sMax) { return ClampAt<int16_t>(sValue, sMin, sMax); }
int8_t ClampChar(int8_t &cValue, int8_t cMin, int8_t cMax) { return ClampAt<int8_t>(cValue, cMin, cMax); }

int32_t ApplyOpInt(int32_t &nValue, int32_t nOperand, int nOp, int32_t nMin, int32_t nMax) {
  return ApplyOpAt<int32_t>(nValue, nOperand, nOp, nMin, nMax);
}
int16_t ApplyOpShort(int16_t &sValue, int16_t sOperand, int nOp, int16_t sMin, int16_t sMax) {
  return ApplyOpAt<int16_t>(sValue, sOperand, nOp, sMin, sMax);
}
int8_t ApplyOpChar(int8_t &cValue, int8_t cOperand, int nOp, int8_t cMin, int8_t cMax) {
  return ApplyOpAt<int8_t>(cValue, cOperand, nOp, cMin, cMax);
}
