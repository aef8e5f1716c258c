// Status and variable operations: reading and changing chara statuses, chara,
// common and stage variables and the system statuses, each at the width it is
// stored at; and the comparison and percentage shared with the conditions.
#pragma once

#include <cstdint>

#include "core/containers.h"

class cCharaBase;
class cCond;
class cEdFlowCmd;

enum STATUSOP {
  STATUSOP_SET, STATUSOP_ADD, STATUSOP_SUB, STATUSOP_MUL, STATUSOP_DIV, STATUSOP_MOD, STATUSOP_PERCENT
};

enum CMPOP {
  CMPOP_EQ, CMPOP_NE, CMPOP_GE, CMPOP_LE, CMPOP_GT, CMPOP_LT, CMPOP_MULTIPLE, CMPOP_NOTMULTIPLE
};

// a compared with b by comparison code (6: |a| divisible by b, true for b 0;
// 7: not divisible, false for b 0); any other code is false.
bool CompareByOp(int32_t a, int32_t b, int nCode);
bool CompareByOpShort(int16_t a, int16_t b, int nCode);
bool CompareByOpChar(int8_t a, int8_t b, int nCode);
// A status against the condition's right side: its constant, or with its
// percent flag PercentOf(max, constant) clamped to [min, max].
bool CompareCondInt(int32_t nValue, const cCond &cond, int32_t nMaxBase, int32_t nMin, int32_t nMax);
bool CompareCondShort(int16_t sValue, const cCond &cond, int32_t nMaxBase, int32_t nMin, int32_t nMax);

// Common variables C1..C1000 at indexes 1..1000, kept with the play progress.
extern cVector<int32_t> g_CommonVars;

// a x b / 100 rounded half away from zero; the product wraps at 32 bits.
int32_t PercentOf(int32_t a, int32_t b);
int16_t PercentOfShort(int16_t a, int32_t b);
int8_t PercentOfChar(int8_t a, int32_t b);

int32_t ClampValue(int32_t &nValue, int32_t nMin, int32_t nMax);
int8_t ClampChar(int8_t &cValue, int8_t cMin, int8_t cMax);
int16_t ClampShort(int16_t &sValue, int16_t sMin, int16_t sMax);

// Applies an operator at the value's width (two's-complement wrap), then
// clamps; returns the value before the clamp.
int32_t ApplyOpInt(int32_t &nValue, int32_t nOperand, int nOp, int32_t nMin, int32_t nMax);
int16_t ApplyOpShort(int16_t &sValue, int16_t sOperand, int nOp, int16_t sMin, int16_t sMax);
int8_t ApplyOpChar(int8_t &cValue, int8_t cOperand, int nOp, int8_t cMin, int8_t cMax);

// The score and the lives of the play progress; null when there is none.
int32_t *PlayScoreStore();
int32_t *PlayLivesStore();

// Condition kind 4 for a chara; writes the operand it read into cond.m_nValue.
bool CheckStatusCond(cCond &cond, cCharaBase *pSelf);
// The status operation core (chara-flow kind 22, item kind 7).
int CmdStatusOp(cCharaBase *pSelf, cEdFlowCmd *pCmd);
