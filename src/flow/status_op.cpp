// Status conditions and the status operation: the chara statuses, chara,
// common and stage variables and system statuses, by subject and index, each
// read and changed at the width it is stored at.
#include "flow/status_op.h"

#include "data/stage_data.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "flow/cond.h"
#include "flow/ed_flow.h"
#include "flow/flow_cmds.h"

namespace {

// The order is stored data: conditions hold these numbers in m_byStatus and commands in parameter
// 4, so inserting or reordering a name changes what existing flows read and write.
enum {
  CHARAST_VAR, CHARAST_HP, CHARAST_SP, CHARAST_MHP, CHARAST_MSP, CHARAST_CID, CHARAST_Z, CHARAST_MARK,
  CHARAST_SIGHT, CHARAST_POWER, CHARAST_IMP, CHARAST_DEF, CHARAST_IMPD, CHARAST_STOP, CHARAST_GETSC
};
enum { SYSST_TIME, SYSST_SCROLLX, SYSST_SCROLLY, SYSST_SCORE, SYSST_LIFE };
// Subject codes are 0 for self, 1 to 4 for the target slots and 5 for the system statuses. Callers
// test for 5 before SubjectChara, which would otherwise answer it with self.
constexpr int kSubjectSystem = 5;
// A marker, not a count: an operand reads it as 0, a condition on it fails, and an operation
// leaves it as it is.
constexpr int32_t kUnlimitedLives = 999999;

// The chara of a subject code: self, a target slot (null when empty), or self
// for any code past the slots.
cCharaBase *SubjectChara(cCharaBase *pSelf, int nSubject) {
  if (nSubject >= 1 && nSubject <= 4) return pSelf->m_vecTarget.At(nSubject - 1);
  return pSelf;
}

bool IsPlayerChara(const cCharaBase &c) { return c.m_nCtrl == 0; }

// Lets the signed 8-bit operator work in place on a field declared unsigned; signed and unsigned
// forms of one type may alias, so the write is well defined.
int8_t &Byte(uint8_t &b) { return reinterpret_cast<int8_t &>(b); }

// Reads the system status of an index for an operand: 0 for time without a
// limit and for unlimited lives, 0 for an index past the table.
int32_t SysOperand(int nIndex) {
  switch (nIndex) {
  case SYSST_TIME: return (!g_PlayScene || g_PlayScene->m_bNoTimeLimit) ? 0 : g_PlayScene->m_nTime;
  case SYSST_SCROLLX: return g_StageData.m_nAutoScrollSpeedX;
  case SYSST_SCROLLY: return g_StageData.m_nAutoScrollSpeedY;
  case SYSST_SCORE: {
    int32_t *p = PlayScoreStore();
    return p ? *p : 0;
  }
  case SYSST_LIFE: {
    int32_t *p = PlayLivesStore();
    return (p && *p != kUnlimitedLives) ? *p : 0;
  }
  default: return 0;
  }
}

// The chara status of an index as a plain int (narrow ones sign-extended);
// false where the status cannot be read (sight of a chara the player does not control).
bool CharaOperand(cCharaBase &c, int nIndex, int nVar, int32_t &v) {
  cEdChara &d = c.m_EdChara;
  switch (nIndex) {
  case CHARAST_VAR: v = c.m_vecVar.At(nVar); return true;
  case CHARAST_HP: v = c.m_nHp; return true;
  case CHARAST_SP: v = c.m_nSp; return true;
  case CHARAST_MHP: v = d.m_nMhp; return true;
  case CHARAST_MSP: v = d.m_nMsp; return true;
  case CHARAST_CID: v = (int8_t)d.m_byCid; return true;
  case CHARAST_Z: v = (int8_t)d.m_byZ; return true;
  case CHARAST_MARK: v = d.m_sMark; return true;
  case CHARAST_SIGHT:
    if (!IsPlayerChara(c)) return false;
    v = (int8_t)d.m_bySight;
    return true;
  case CHARAST_POWER: v = d.m_nPower; return true;
  case CHARAST_IMP: v = d.m_cImp; return true;
  case CHARAST_DEF: v = d.m_nDef; return true;
  case CHARAST_IMPD: v = (int8_t)d.m_byImpd; return true;
  case CHARAST_STOP:
    // Reading the stopping ease derives the deceleration again, as it always did.
    c.m_dFriction = cCharaBase::SpeedParamToDot(d.m_sStop);
    v = d.m_sStop;
    return true;
  case CHARAST_GETSC: v = d.m_nGetsc; return true;
  // An unknown index still counts as read, with 0, so the condition or operation goes on; only
  // unreadable sight stops it.
  default: v = 0; return true;
  }
}

// Common form of a condition's and a command's right-hand side. Both callers fill it by position,
// so the field order must match their initialiser lists. nSource picks the part that counts: 0
// constant, 1 random, 2 status, 3 variable.
struct OPERAND {
  int nSource;
  int32_t nConst, nRandMin, nRandMax;
  int nVarKind, nVarIndex;
  int nSubject, nStatus;
};

// Null for an unknown kind, or for a stage variable with no play scene. Each caller settles that
// its own way: an operand becomes 0, a condition fails, an operation does nothing.
int32_t *VariableRef(int nKind, int nIndex) {
  if (nKind == 0) return &g_CommonVars.At(nIndex);
  if (nKind == 1 && g_PlayScene) return &g_PlayScene->m_vecStageVar.At(nIndex);
  return nullptr;
}

// The operand of a condition or an operation; false when it names an empty
// target slot or a status that cannot be read.
bool ReadOperand(const OPERAND &o, cCharaBase *pSelf, int32_t &v) {
  v = 0;
  switch (o.nSource) {
  case 0: v = o.nConst; return true;
  case 1: v = RandRange(o.nRandMin, o.nRandMax); return true;
  case 2: {
    if (o.nSubject == kSubjectSystem) {
      v = SysOperand(o.nStatus);
      return true;
    }
    cCharaBase *pChara = SubjectChara(pSelf, o.nSubject);
    if (!pChara) return false;
    // nVarIndex does double duty: with source 2 it is the index of the chara's own variable, with
    // source 3 that of a common or stage variable.
    return CharaOperand(*pChara, o.nStatus, o.nVarIndex, v);
  }
  case 3: {
    int32_t *p = VariableRef(o.nVarKind, o.nVarIndex);
    v = p ? *p : 0;
    return true;
  }
  default: return true;
  }
}

// ---- conditions ----

bool CheckSysCond(const cCond &c, int32_t nRight) {
  // A value that can't be had makes the condition false whatever the comparison, even "not equal".
  // SysOperand differs: it gives 0 in such cases and lets the comparison run.
  int32_t v;
  switch (c.m_byStatus) {
  case SYSST_TIME:
    if (!g_PlayScene) return false;
    v = g_PlayScene->m_nTime;
    break;
  case SYSST_SCROLLX: v = g_StageData.m_nAutoScrollSpeedX; break;
  case SYSST_SCROLLY: v = g_StageData.m_nAutoScrollSpeedY; break;
  case SYSST_SCORE: {
    int32_t *p = PlayScoreStore();
    if (!p) return false;
    v = *p;
    break;
  }
  case SYSST_LIFE: {
    int32_t *p = PlayLivesStore();
    if (!p || *p == kUnlimitedLives) return false;
    v = *p;
    break;
  }
  default: return false;
  }
  return CompareByOp(v, nRight, c.m_byCompare);
}

// Takes the operand before any percentage. Only HP and SP have a maximum to take a percentage of;
// the other statuses compare a percentage condition with 0, through nPlain or through a base of 0.
bool CheckCharaCond(cCond &c, cCharaBase &t, int32_t nOperand) {
  cEdChara &d = t.m_EdChara;
  const int32_t nPlain = c.m_bPercent ? 0 : nOperand;
  const int code = c.m_byCompare;
  switch (c.m_byStatus) {
  case CHARAST_HP:
  case CHARAST_SP: {
    const bool bHp = c.m_byStatus == CHARAST_HP;
    int32_t nRight = nOperand;
    if (c.m_bPercent) {
      // Percentage of the maximum, rounded half away from zero: a maximum of 125 at 30 gives 3750
      // x 0.01 = 37.5, so 38.
      nRight = PercentOf(bHp ? d.m_nMhp : d.m_nMsp, nOperand);
      ClampValue(nRight, 0, 999999);
    }
    return CompareByOp(bHp ? t.m_nHp : t.m_nSp, nRight, code);
  }
  case CHARAST_VAR: return CompareByOp(t.m_vecVar.At(c.m_sIndex), nPlain, code);
  case CHARAST_MHP: return CompareByOp(d.m_nMhp, nPlain, code);
  case CHARAST_MSP: return CompareByOp(d.m_nMsp, nPlain, code);
  case CHARAST_POWER: return CompareByOp(d.m_nPower, nPlain, code);
  case CHARAST_DEF: return CompareByOp(d.m_nDef, nPlain, code);
  // The right side is cut to the field's width before comparing, so an operand of 300 is compared
  // as 44 here and in the other 8-bit cases.
  case CHARAST_CID: return CompareByOpChar((int8_t)d.m_byCid, (int8_t)nPlain, code);
  case CHARAST_Z: return CompareByOpChar((int8_t)d.m_byZ, (int8_t)nPlain, code);
  case CHARAST_SIGHT:
    if (!IsPlayerChara(t)) return false;
    return CompareByOpChar((int8_t)d.m_bySight, (int8_t)nPlain, code);
  case CHARAST_IMP: return CompareByOpChar(d.m_cImp, (int8_t)nPlain, code);
  case CHARAST_IMPD: return CompareByOpChar((int8_t)d.m_byImpd, (int8_t)nPlain, code);
  case CHARAST_MARK: return CompareByOpShort(d.m_sMark, (int16_t)nPlain, code);
  // These two helpers take their right side from c.m_nValue, not from nOperand; it is current
  // because CheckStatusCond stored the operand there first.
  case CHARAST_STOP: return CompareCondShort(d.m_sStop, c, 0, 0, 200);
  case CHARAST_GETSC: return CompareCondInt(d.m_nGetsc, c, 0, 0, 999999);
  default: return true;
  }
}

// ---- the operation ----

void RequestDeathPass() {
  if (g_PlayScene) g_PlayScene->m_bKillPending = 1;
}

void OpSystem(int nIndex, int32_t nOperand, int nOp, bool bPercent) {
  int32_t *p = nullptr;
  int32_t nMin = 0, nMax = 999999;
  switch (nIndex) {
  case SYSST_TIME:
    if (g_PlayScene) p = &g_PlayScene->m_nTime;
    nMax = 999;
    break;
  case SYSST_SCROLLX: p = &g_StageData.m_nAutoScrollSpeedX; nMin = -480; nMax = 480; break;
  case SYSST_SCROLLY: p = &g_StageData.m_nAutoScrollSpeedY; nMin = -480; nMax = 480; break;
  case SYSST_SCORE: p = PlayScoreStore(); break;
  case SYSST_LIFE:
    p = PlayLivesStore();
    if (p && *p == kUnlimitedLives) return;
    nMax = 99;
    break;
  default: return;
  }
  if (!p) return;
  // A percentage is of the present value: score 2000 with operand 10 gives 200, so an add ends at
  // 2200 and a set at 200.
  if (bPercent) nOperand = PercentOf(nOperand, *p);
  ApplyOpInt(*p, nOperand, nOp, nMin, nMax);
  if (!g_PlayScene) return;
  // The scroll objects are handed the new speed as well, since the operation changed only the
  // stage data.
  if (nIndex == SYSST_SCROLLX) g_PlayScene->m_ScrollX.SetSpeed(g_StageData.m_bAutoScrollX, *p);
  if (nIndex == SYSST_SCROLLY) g_PlayScene->m_ScrollY.SetSpeed(g_StageData.m_bAutoScrollY, *p);
}

// Everything runs in signed 8 bits, and wrapping comes before clamping. Adding 100 to 50 in the
// range 0 to 99 makes 150, which wraps to -106 and is clamped to 0, not 99. Widening the
// arithmetic would change results that replays depend on.
void OpByte(uint8_t &field, int32_t nOperand, int nOp, bool bPercent, int8_t nMin, int8_t nMax) {
  int8_t x = (int8_t)nOperand;
  if (bPercent) x = PercentOfChar(x, (int8_t)field);
  ApplyOpChar(Byte(field), x, nOp, nMin, nMax);
}

void OpShort(int16_t &field, int32_t nOperand, int nOp, bool bPercent, int16_t nMin, int16_t nMax) {
  int16_t x = (int16_t)nOperand;
  if (bPercent) x = PercentOfShort(x, field);
  ApplyOpShort(field, x, nOp, nMin, nMax);
}

void OpInt(int32_t &field, int32_t nOperand, int nOp, bool bPercent, int32_t nMin, int32_t nMax) {
  if (bPercent) nOperand = PercentOf(nOperand, field);
  ApplyOpInt(field, nOperand, nOp, nMin, nMax);
}

// HP or SP by the calculation mode; the chara's own add keeps it in 0..max.
int32_t LifeTarget(int32_t nCur, int32_t nMax, int32_t nOperand, int nOp, int nMode) {
  // Works on a copy, as the caller passes the difference to AddHP or AddSP. With HP 80 of 200,
  // subtracting 25 gives 55 in mode 0, 30 in mode 1 (25% of the maximum is 50) and 60 in mode 2
  // (25% of the current is 20). Any other mode leaves the value, a difference of 0.
  int32_t w = nCur;
  if (nMode == 0) ApplyOpInt(w, nOperand, nOp, 0, 999999);
  else if (nMode == 1) ApplyOpInt(w, PercentOf(nOperand, nMax), nOp, 0, 999999);
  else if (nMode == 2) ApplyOpInt(w, PercentOf(nOperand, nCur), nOp, 0, 999999);
  return w;
}

// Changes one status of t and then refreshes whatever is derived from it, so a new case needs its
// dependent values updated too. HP and SP ignore bPercent and follow the mode in parameter 15.
void OpChara(cCharaBase *pSelf, cCharaBase &t, cEdFlowCmd &cmd, int32_t nOperand, int nOp, bool bPercent) {
  cEdChara &d = t.m_EdChara;
  const bool bGauge = CmdParam(cmd, 16) != 0;
  const int nMode = CmdParam(cmd, 15);
  switch (CmdParam(cmd, 4)) {
  case CHARAST_VAR: OpInt(t.m_vecVar.At(CmdParam(cmd, 2)), nOperand, nOp, bPercent, -999999, 999999); break;
  case CHARAST_HP:
    t.AddHP(LifeTarget(t.m_nHp, d.m_nMhp, nOperand, nOp, nMode) - t.m_nHp, true, bGauge);
    // Requested only when the chara hit is not the one running the command.
    if (&t != pSelf && t.m_nHp <= 0) RequestDeathPass();
    break;
  case CHARAST_SP: t.AddSP(LifeTarget(t.m_nSp, d.m_nMsp, nOperand, nOp, nMode) - t.m_nSp, bGauge); break;
  case CHARAST_MHP:
    OpInt(d.m_nMhp, nOperand, nOp, bPercent, 0, 999999);
    // Lowering the maximum pulls HP down with it, to 0 if need be, which is why the death checks
    // follow. Raising it does not heal.
    if (t.m_nHp > d.m_nMhp) t.m_nHp = d.m_nMhp;
    t.NoteDeathState();
    if (&t != pSelf && t.m_nHp <= 0) RequestDeathPass();
    break;
  case CHARAST_MSP:
    OpInt(d.m_nMsp, nOperand, nOp, bPercent, 0, 999999);
    if (t.m_nSp > d.m_nMsp) t.m_nSp = d.m_nMsp;
    break;
  case CHARAST_CID:
    OpByte(d.m_byCid, nOperand, nOp, bPercent, 0, 99);
    NoteCharaCidChanged();
    break;
  case CHARAST_Z: OpByte(d.m_byZ, nOperand, nOp, bPercent, 0, 7); break;
  case CHARAST_MARK: OpShort(d.m_sMark, nOperand, nOp, bPercent, 0, 119); break;
  case CHARAST_SIGHT:
    if (!IsPlayerChara(t)) break;
    OpByte(d.m_bySight, nOperand, nOp, bPercent, 0, 40);
    // The distance in dots comes from the field just changed, so it must be derived before the
    // mask is built again.
    t.m_nSightDot = cCharaBase::HblToDot((int8_t)d.m_bySight);
    if (g_PlayScene) g_PlayScene->BuildSightMask();
    break;
  case CHARAST_POWER: OpInt(d.m_nPower, nOperand, nOp, bPercent, -999999, 999999); break;
  // Spelled out because this field is already signed and can't be passed to OpByte; the steps are
  // the same.
  case CHARAST_IMP: {
    int8_t x = (int8_t)nOperand;
    if (bPercent) x = PercentOfChar(x, d.m_cImp);
    ApplyOpChar(d.m_cImp, x, nOp, -20, 20);
    break;
  }
  case CHARAST_DEF: OpInt(d.m_nDef, nOperand, nOp, bPercent, 0, 999999); break;
  case CHARAST_IMPD: OpByte(d.m_byImpd, nOperand, nOp, bPercent, 0, 20); break;
  case CHARAST_STOP:
    OpShort(d.m_sStop, nOperand, nOp, bPercent, 0, 200);
    // The deceleration is kept apart from the parameter and would stay at the old value without
    // this.
    t.m_dFriction = cCharaBase::SpeedParamToDot(d.m_sStop);
    break;
  case CHARAST_GETSC: OpInt(d.m_nGetsc, nOperand, nOp, bPercent, -999999, 999999); break;
  default: break;
  }
}

}  // namespace

// Points into the save itself, so writing through it changes the score. Null when no save function
// is set or it returns none; callers must check.
int32_t *PlayScoreStore() {
  PLAYSAVE *pSave = g_PlayShell.pfnSave ? g_PlayShell.pfnSave() : nullptr;
  return pSave ? &pSave->nStageScore : nullptr;
}

int32_t *PlayLivesStore() {
  PLAYSAVE *pSave = g_PlayShell.pfnSave ? g_PlayShell.pfnSave() : nullptr;
  return pSave ? &pSave->nLives : nullptr;
}

// The operand is settled before the left side is looked at, so a random one is drawn even if the
// subject's slot then proves empty.
bool CheckStatusCond(cCond &cond, cCharaBase *pSelf) {
  const OPERAND o = {cond.m_bySource, cond.m_nValue, cond.m_nRandMin, cond.m_nRandMax,
                     cond.m_byOpVarKind, cond.m_sOpIndex, cond.m_byOpSubject, cond.m_byOpStatus};
  int32_t nOperand;
  if (!ReadOperand(o, pSelf, nOperand)) return false;
  // Overwrites the condition's constant for CompareCondInt and CompareCondShort to read. For
  // source 0 the value is unchanged; the other sources don't read the constant and replace it at
  // each check.
  cond.m_nValue = nOperand;
  const int32_t nPlain = cond.m_bPercent ? 0 : nOperand;
  if (cond.m_byLeftKind == 1) {
    int32_t *p = VariableRef(cond.m_byLeftVarKind, cond.m_sIndex);
    return p && CompareByOp(*p, nPlain, cond.m_byCompare);
  }
  if (cond.m_byLeftKind != 0) return false;
  if (cond.m_bySubject == kSubjectSystem) return CheckSysCond(cond, nPlain);
  cCharaBase *pChara = SubjectChara(pSelf, cond.m_bySubject);
  return pChara && CheckCharaCond(cond, *pChara, nOperand);
}

// Returns 0 on each path, whether or not anything was changed. Parameter 0 picks the left side: 1
// a variable, 0 a status.
int CmdStatusOp(cCharaBase *pSelf, cEdFlowCmd *pCmd) {
  // A stored status operation holds its 18 parameters: read straight from the
  // vector then, through the checked read otherwise.
  const int32_t *pv = pCmd->m_nParam.size() >= 18 ? pCmd->m_nParam.data() : nullptr;
  auto p = [pCmd, pv](int i) { return pv ? pv[i] : CmdParam(*pCmd, i); };
  const OPERAND o = {p(6), p(7), p(8), p(9), p(10), p(11), p(12), p(13)};
  int32_t nOperand;
  if (!ReadOperand(o, pSelf, nOperand)) return 0;
  const int nOp = p(5);
  // Only the low byte counts, so 256 means no percentage.
  const bool bPercent = (p(14) & 0xff) != 0;
  if (p(0) == 1) {
    int32_t *pVar = VariableRef(p(1), p(2));
    if (pVar) OpInt(*pVar, nOperand, nOp, bPercent, -999999, 999999);
    return 0;
  }
  if (p(0) != 0) return 0;
  const int nSubject = p(3);
  if (nSubject == kSubjectSystem) {
    OpSystem(p(4), nOperand, nOp, bPercent);
    return 0;
  }
  // SubjectChara turns unknown codes into self; without this test a code of 6 or -1 would change
  // the chara running the command.
  if (nSubject < 0 || nSubject > kSubjectSystem) return 0;
  cCharaBase *pTarget = SubjectChara(pSelf, nSubject);
  if (!pTarget) return 0;
  // With parameter 17 set, an invincible target is spared every chara status, not just HP, and
  // this holds for self too. Variables and system statuses have already returned above.
  if (p(17) && pTarget->m_EdChara.m_byInvincible != 0) return 0;
  OpChara(pSelf, *pTarget, *pCmd, nOperand, nOp, bPercent);
  return 0;
}
