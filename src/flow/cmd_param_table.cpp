// The arrange table: which parameter of which command kind an アレンジ may
// change, with its label, its range and where the stored command keeps it.
#include "flow/cmd_param_table.h"

#include "engine/chara_base.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "flow/ed_flow.h"
#include "flow/flow_cmds.h"
#include "flow/status_op.h"

// The outer index is the command kind, the inner one the row within that kind. It stays empty
// until BuildCmdParamTable runs, and ApplyArrange uses that as its test.
cVector<cVector<cCmdParamDesc>> g_CmdParamTable;

namespace {

// Where a row's value lives: a field of the movement record, of the shot
// record (one of its three-element arrays at an index), or an integer parameter.
struct PARAMREF {
  // The tag decides which member below GetRef and SetRef may use: only the matching pointer is
  // set, the others stay null. SHOT8 and SHOT8S share pShot8 and differ only in how the byte is
  // read back.
  enum { MOVE16, SHOT8, SHOT8S, SHOT16, SHOT32, SHOTARR, PARAM } nKind;
  int16_t cEdMove::*pMove16 = nullptr;
  uint8_t cEdShot::*pShot8 = nullptr;
  int16_t cEdShot::*pShot16 = nullptr;
  int32_t cEdShot::*pShot32 = nullptr;
  int16_t (cEdShot::*pShotArr)[3] = nullptr;
  int nIndex = 0;
};

PARAMREF Mv(int16_t cEdMove::*p) { PARAMREF r{PARAMREF::MOVE16}; r.pMove16 = p; return r; }
PARAMREF Sh8(uint8_t cEdShot::*p) { PARAMREF r{PARAMREF::SHOT8}; r.pShot8 = p; return r; }
// The impact byte holds a signed value.
PARAMREF Sh8s(uint8_t cEdShot::*p) { PARAMREF r{PARAMREF::SHOT8S}; r.pShot8 = p; return r; }
PARAMREF Sh16(int16_t cEdShot::*p) { PARAMREF r{PARAMREF::SHOT16}; r.pShot16 = p; return r; }
PARAMREF Sh32(int32_t cEdShot::*p) { PARAMREF r{PARAMREF::SHOT32}; r.pShot32 = p; return r; }
PARAMREF ShA(int16_t (cEdShot::*p)[3], int i) { PARAMREF r{PARAMREF::SHOTARR}; r.pShotArr = p; r.nIndex = i; return r; }
PARAMREF Pm(int i) { PARAMREF r{PARAMREF::PARAM}; r.nIndex = i; return r; }

// The formation and motion rows take their range from the shot's formation or motion.
enum { RANGE_ROW, RANGE_FORM, RANGE_MOTION };

struct ROWDEF {
  int nKind;
  const char *lpLabel;
  int32_t nMin, nMax;
  PARAMREF ref;
  // Left at RANGE_ROW, nMin and nMax hold as they stand; otherwise RowRange looks the limits up
  // and the two are only the fallback.
  int nRange = RANGE_ROW;
  int nSlot = 0;  // formation or motion parameter 0..2
};

constexpr int32_t kOpen = 2147483647;

// A row's place among those of its own kind is its row number, which an entry names in nParam[1]:
// FLOWCMD_SHOT row 5 is 発射数, held in m_byCount. Adding or moving a row inside a kind changes what
// existing entries point at; the order of the kinds has no effect. One field can serve different
// parameters: m_sRange is a distance up to 64 for a shot but a life up to 9999 for a summoned
// chara or item.
const ROWDEF g_ParamRows[] = {
    {FLOWCMD_STRAIGHTMOVE, "目標X(bl)", -640, 640, Mv(&cEdMove::m_sTargetXBl)},
    {FLOWCMD_STRAIGHTMOVE, "目標X(dot)", -640, 640, Mv(&cEdMove::m_sTargetXDot)},
    {FLOWCMD_STRAIGHTMOVE, "目標Y(bl)", -640, 640, Mv(&cEdMove::m_sTargetYBl)},
    {FLOWCMD_STRAIGHTMOVE, "目標Y(dot)", -640, 640, Mv(&cEdMove::m_sTargetYDot)},
    {FLOWCMD_STRAIGHTMOVE, "角度", -7200, 7200, Mv(&cEdMove::m_sAngle)},
    {FLOWCMD_STRAIGHTMOVE, "分身値による増加角度", -7200, 7200, Mv(&cEdMove::m_sAngleAdd)},
    {FLOWCMD_CHARGEMOVE, "目標X(bl)", -640, 640, Mv(&cEdMove::m_sTargetXBl)},
    {FLOWCMD_CHARGEMOVE, "目標X(dot)", -640, 640, Mv(&cEdMove::m_sTargetXDot)},
    {FLOWCMD_CHARGEMOVE, "目標Y(bl)", -640, 640, Mv(&cEdMove::m_sTargetYBl)},
    {FLOWCMD_CHARGEMOVE, "目標Y(dot)", -640, 640, Mv(&cEdMove::m_sTargetYDot)},
    {FLOWCMD_CHARGEMOVE, "角度", -7200, 7200, Mv(&cEdMove::m_sAngle)},
    {FLOWCMD_CHARGEMOVE, "分身値による増加角度", -7200, 7200, Mv(&cEdMove::m_sAngleAdd)},
    {FLOWCMD_HOMINGMOVE, "誘導性能の悪さ", 0, 10, Mv(&cEdMove::m_sHomingLag)},
    {FLOWCMD_HOMINGMOVE, "分身値による増加誘導性能の悪さ", 0, 10, Mv(&cEdMove::m_sHomingLagAdd)},
    {FLOWCMD_HOMINGMOVE, "目標X(bl)", -640, 640, Mv(&cEdMove::m_sTargetXBl)},
    {FLOWCMD_HOMINGMOVE, "目標X(dot)", -640, 640, Mv(&cEdMove::m_sTargetXDot)},
    {FLOWCMD_HOMINGMOVE, "目標Y(bl)", -640, 640, Mv(&cEdMove::m_sTargetYBl)},
    {FLOWCMD_HOMINGMOVE, "目標Y(dot)", -640, 640, Mv(&cEdMove::m_sTargetYDot)},
    {FLOWCMD_SHOT, "グラフィック", 1, 120, Sh16(&cEdShot::m_sGraphic)},
    {FLOWCMD_SHOT, "Z座標", 0, 7, Sh8(&cEdShot::m_byZ)},
    {FLOWCMD_SHOT, "フォーメーション固有1", 0, kOpen, ShA(&cEdShot::m_sFormParam, 0), RANGE_FORM, 0},
    {FLOWCMD_SHOT, "フォーメーション固有2", 0, kOpen, ShA(&cEdShot::m_sFormParam, 1), RANGE_FORM, 1},
    {FLOWCMD_SHOT, "フォーメーション固有3", 0, kOpen, ShA(&cEdShot::m_sFormParam, 2), RANGE_FORM, 2},
    {FLOWCMD_SHOT, "発射数", 1, 127, Sh8(&cEdShot::m_byCount)},
    {FLOWCMD_SHOT, "発射数に対する分身数", 0, 20, Sh8(&cEdShot::m_byClones)},
    {FLOWCMD_SHOT, "角度のズレ", -7200, 7200, Sh16(&cEdShot::m_sAngle)},
    {FLOWCMD_SHOT, "分身値による角度のズレ", -7200, 7200, Sh16(&cEdShot::m_sAngleAdd)},
    {FLOWCMD_SHOT, "分散角度", 0, 180, Sh16(&cEdShot::m_sSpread)},
    {FLOWCMD_SHOT, "発射位置のズレX(dot)", -640, 640, Sh16(&cEdShot::m_sOffsetX)},
    {FLOWCMD_SHOT, "分身値による発射位置のズレX(dot)", -640, 640, Sh16(&cEdShot::m_sOffsetXAdd)},
    {FLOWCMD_SHOT, "発射位置のズレY(dot)", -640, 640, Sh16(&cEdShot::m_sOffsetY)},
    {FLOWCMD_SHOT, "分身値による発射位置のズレY(dot)", -640, 640, Sh16(&cEdShot::m_sOffsetYAdd)},
    {FLOWCMD_SHOT, "勢力", 0, 7, Sh8(&cEdShot::m_byForce)},
    {FLOWCMD_SHOT, "移動タイプ固有1", 0, kOpen, ShA(&cEdShot::m_sMotionParam, 0), RANGE_MOTION, 0},
    {FLOWCMD_SHOT, "移動タイプ固有2", 0, kOpen, ShA(&cEdShot::m_sMotionParam, 1), RANGE_MOTION, 1},
    {FLOWCMD_SHOT, "移動タイプ固有3", 0, kOpen, ShA(&cEdShot::m_sMotionParam, 2), RANGE_MOTION, 2},
    {FLOWCMD_SHOT, "速度", -200, 200, Sh16(&cEdShot::m_sSpeed)},
    {FLOWCMD_SHOT, "分身値による増加速度", -200, 200, Sh16(&cEdShot::m_sSpeedAdd)},
    {FLOWCMD_SHOT, "加速度", -200, 200, Sh16(&cEdShot::m_sAccel)},
    {FLOWCMD_SHOT, "分身値による増加加速度", -200, 200, Sh16(&cEdShot::m_sAccelAdd)},
    {FLOWCMD_SHOT, "飛距離(hbl)", 0, 64, Sh16(&cEdShot::m_sRange)},
    {FLOWCMD_SHOT, "分身値による増加飛距離", -40, 40, Sh16(&cEdShot::m_sRangeAdd)},
    {FLOWCMD_SHOT, "存在時間(1/10s)", 1, 999, Sh16(&cEdShot::m_sLife)},
    {FLOWCMD_SHOT, "分身値よる増加存在時間", -99, 99, Sh16(&cEdShot::m_sLifeAdd)},
    {FLOWCMD_SHOT, "消滅値", 1, 9, Sh8(&cEdShot::m_byVanish)},
    {FLOWCMD_SHOT, "威力", -999999, 999999, Sh32(&cEdShot::m_nPower)},
    {FLOWCMD_SHOT, "衝撃", -20, 20, Sh8s(&cEdShot::m_byImpact)},
    {FLOWCMD_SWORD, "勢力", 0, 7, Sh8(&cEdShot::m_byForce)},
    {FLOWCMD_SWORD, "Z座標", 0, 7, Sh8(&cEdShot::m_byZ)},
    {FLOWCMD_SWORD, "威力", -999999, 999999, Sh32(&cEdShot::m_nPower)},
    {FLOWCMD_SWORD, "衝撃", -20, 20, Sh8s(&cEdShot::m_byImpact)},
    {FLOWCMD_SUMMONBLOCK, "フォーメーション固有1", 0, kOpen, ShA(&cEdShot::m_sFormParam, 0), RANGE_FORM, 0},
    {FLOWCMD_SUMMONBLOCK, "フォーメーション固有2", 0, kOpen, ShA(&cEdShot::m_sFormParam, 1), RANGE_FORM, 1},
    {FLOWCMD_SUMMONBLOCK, "フォーメーション固有3", 0, kOpen, ShA(&cEdShot::m_sFormParam, 2), RANGE_FORM, 2},
    {FLOWCMD_SUMMONBLOCK, "数", 1, 127, Sh8(&cEdShot::m_byCount)},
    {FLOWCMD_SUMMONBLOCK, "召喚位置のズレX(dot)", -640, 640, Sh16(&cEdShot::m_sOffsetX)},
    {FLOWCMD_SUMMONBLOCK, "召喚位置のズレY(dot)", -640, 640, Sh16(&cEdShot::m_sOffsetY)},
    {FLOWCMD_SUMMONCHARA, "存在時間(1/10s)", 1, 9999, Sh16(&cEdShot::m_sRange)},
    {FLOWCMD_SUMMONCHARA, "勢力", 0, 7, Sh8(&cEdShot::m_byForce)},
    {FLOWCMD_SUMMONCHARA, "フォーメーション固有1", 0, kOpen, ShA(&cEdShot::m_sFormParam, 0), RANGE_FORM, 0},
    {FLOWCMD_SUMMONCHARA, "フォーメーション固有2", 0, kOpen, ShA(&cEdShot::m_sFormParam, 1), RANGE_FORM, 1},
    {FLOWCMD_SUMMONCHARA, "フォーメーション固有3", 0, kOpen, ShA(&cEdShot::m_sFormParam, 2), RANGE_FORM, 2},
    {FLOWCMD_SUMMONCHARA, "数", 1, 127, Sh8(&cEdShot::m_byCount)},
    {FLOWCMD_SUMMONCHARA, "召喚位置のズレX(dot)", -640, 640, Sh16(&cEdShot::m_sOffsetX)},
    {FLOWCMD_SUMMONCHARA, "召喚位置のズレY(dot)", -640, 640, Sh16(&cEdShot::m_sOffsetY)},
    {FLOWCMD_SUMMONITEM, "存在時間(1/10s)", 1, 9999, Sh16(&cEdShot::m_sRange)},
    {FLOWCMD_SUMMONITEM, "フォーメーション固有1", 0, kOpen, ShA(&cEdShot::m_sFormParam, 0), RANGE_FORM, 0},
    {FLOWCMD_SUMMONITEM, "フォーメーション固有2", 0, kOpen, ShA(&cEdShot::m_sFormParam, 1), RANGE_FORM, 1},
    {FLOWCMD_SUMMONITEM, "フォーメーション固有3", 0, kOpen, ShA(&cEdShot::m_sFormParam, 2), RANGE_FORM, 2},
    {FLOWCMD_SUMMONITEM, "数", 1, 127, Sh8(&cEdShot::m_byCount)},
    {FLOWCMD_SUMMONITEM, "召喚位置のズレX(dot)", -640, 640, Sh16(&cEdShot::m_sOffsetX)},
    {FLOWCMD_SUMMONITEM, "召喚位置のズレY(dot)", -640, 640, Sh16(&cEdShot::m_sOffsetY)},
    {FLOWCMD_STAGECLEAR, "次のステージの番号", 1, 99, Pm(1)},
    {FLOWCMD_STAGECLEAR, "次のステージの初期位置X(bl)", 0, 999, Pm(6)},
    {FLOWCMD_STAGECLEAR, "次のステージの初期位置Y(bl)", 0, 999, Pm(7)},
    {FLOWCMD_STAGECLEAR, "クリア後のワールドマップの位置X", 0, 999, Pm(3)},
    {FLOWCMD_STAGECLEAR, "クリア後のワールドマップの位置Y", 0, 999, Pm(4)},
    {FLOWCMD_MESSAGE, "メッセージID", 0, 999, Pm(13)},
    {FLOWCMD_MESSAGE, "座標X(bl)", 0, 20, Pm(1)},
    {FLOWCMD_MESSAGE, "座標Y(bl)", 0, 15, Pm(2)},
    {FLOWCMD_MESSAGE, "表示位置のズレX(dot)", -999, 999, Pm(3)},
    {FLOWCMD_MESSAGE, "表示位置のズレY(dot)", -999, 999, Pm(4)},
    {FLOWCMD_WARP, "距離(hbl)", 0, 64, Mv(&cEdMove::m_sDistance)},
    {FLOWCMD_WARP, "分身値による増加距離(hbl)", -40, 40, Mv(&cEdMove::m_sDistanceAdd)},
    {FLOWCMD_WARP, "目標X(bl)", -640, 640, Mv(&cEdMove::m_sTargetXBl)},
    {FLOWCMD_WARP, "目標Y(bl)", -640, 640, Mv(&cEdMove::m_sTargetYBl)},
    {FLOWCMD_WARP, "目標Xのズレ(dot)", -640, 640, Mv(&cEdMove::m_sTargetXDot)},
    {FLOWCMD_WARP, "目標Yのズレ(dot)", -640, 640, Mv(&cEdMove::m_sTargetYDot)},
    {FLOWCMD_SETTARGET, "対象勢力", 0, 7, Pm(2)},
    {FLOWCMD_SETTARGET, "対象キャラID", 0, 99, Pm(10)},
    {FLOWCMD_SETTARGET, "キャラ変数と比較する数値", -999999, 999999, Pm(13)},
    {FLOWCMD_STATUSOP, "乱数の最小値", -999999, 999999, Pm(8)},
    {FLOWCMD_STATUSOP, "乱数の最大値", -999999, 999999, Pm(9)},
    {FLOWCMD_VANISH, "対象勢力", 0, 7, Pm(1)},
    {FLOWCMD_CHANGEGRAPHIC, "グラフィック", 1, 119, Pm(1)},
    {FLOWCMD_CHANGEGRAPHIC, "ズレ", -999, 999, Pm(2)},
    {FLOWCMD_RUNEFFECT, "座標X(bl)", 0, 511, Pm(2)},
    {FLOWCMD_RUNEFFECT, "座標Y(bl)", 0, 511, Pm(3)},
    {FLOWCMD_RUNEFFECT, "表示位置のズレX(dot)", -999, 999, Pm(4)},
    {FLOWCMD_RUNEFFECT, "表示位置のズレY(dot)", -999, 999, Pm(5)},
    {FLOWCMD_RUNEFFECT, "表示倍率(%)", 1, 1000, Pm(6)},
    {FLOWCMD_SHOWPICTURE, "ピクチャーID", 0, 999, Pm(13)},
    {FLOWCMD_SHOWPICTURE, "座標X(bl)", 0, 511, Pm(2)},
    {FLOWCMD_SHOWPICTURE, "座標Y(bl)", 0, 511, Pm(3)},
    {FLOWCMD_SHOWPICTURE, "表示位置のズレX(dot)", -999, 999, Pm(4)},
    {FLOWCMD_SHOWPICTURE, "表示位置のズレY(dot)", -999, 999, Pm(5)},
    {FLOWCMD_SHOWPICTURE, "表示倍率(%)", 1, 1000, Pm(7)},
    {FLOWCMD_CHANGESCREENCOLOR, "R", 0, 255, Pm(0)},
    {FLOWCMD_CHANGESCREENCOLOR, "G", 0, 255, Pm(1)},
    {FLOWCMD_CHANGESCREENCOLOR, "B", 0, 255, Pm(2)},
    {FLOWCMD_CHANGESCREENCOLOR, "%", 0, 100, Pm(3)},
    {FLOWCMD_CHANGEBACK, "背景番号", 1, 8, Pm(0)},
};

// Row r of kind k, or null when the kind has fewer rows.
const ROWDEF *FindRow(int nKind, int nRow) {
  // Counts down only on rows of the wanted kind, so row 2 is the third match wherever the other
  // kinds stand. A negative row never reaches 0 and ends as null.
  for (const ROWDEF &r : g_ParamRows) {
    if (r.nKind != nKind) continue;
    if (nRow == 0) return &r;
    --nRow;
  }
  return nullptr;
}

// Reads the field that ref names, widened to int. When the command lacks the movement or shot
// record that the row needs, the result is 0. pCmd itself must not be null.
int GetRef(const PARAMREF &ref, cEdFlowCmd *pCmd) {
  cEdMove *pMove = pCmd->m_Move.get();
  cEdShot *pShot = pCmd->m_Shot.get();
  switch (ref.nKind) {
  case PARAMREF::MOVE16: return pMove ? pMove->*ref.pMove16 : 0;
  case PARAMREF::SHOT8: return pShot ? pShot->*ref.pShot8 : 0;
  // The cast brings the sign back: SetRef stores -20 as the byte 236, which SHOT8 would read as
  // 236.
  case PARAMREF::SHOT8S: return pShot ? (int8_t)(pShot->*ref.pShot8) : 0;
  case PARAMREF::SHOT16: return pShot ? pShot->*ref.pShot16 : 0;
  case PARAMREF::SHOT32: return pShot ? pShot->*ref.pShot32 : 0;
  case PARAMREF::SHOTARR: return pShot ? (pShot->*ref.pShotArr)[ref.nIndex] : 0;
  default: return CmdParam(*pCmd, ref.nIndex);
  }
}

// The value at the field's width: the low byte or the low 16 bits.
void SetRef(const PARAMREF &ref, int nValue, cEdFlowCmd *pCmd) {
  // Without the record that the row needs the write is dropped, matching the 0 that GetRef reads
  // in that case.
  cEdMove *pMove = pCmd->m_Move.get();
  cEdShot *pShot = pCmd->m_Shot.get();
  switch (ref.nKind) {
  case PARAMREF::MOVE16: if (pMove) pMove->*ref.pMove16 = (int16_t)nValue; break;
  case PARAMREF::SHOT8:
  case PARAMREF::SHOT8S: if (pShot) pShot->*ref.pShot8 = (uint8_t)nValue; break;
  case PARAMREF::SHOT16: if (pShot) pShot->*ref.pShot16 = (int16_t)nValue; break;
  case PARAMREF::SHOT32: if (pShot) pShot->*ref.pShot32 = nValue; break;
  case PARAMREF::SHOTARR: if (pShot) (pShot->*ref.pShotArr)[ref.nIndex] = (int16_t)nValue; break;
  default:
    if (!pCmd->m_nParam.empty()) pCmd->m_nParam.At(ref.nIndex) = nValue;
    break;
  }
}

int GetKindParam(int nKind, int nRow, cEdFlowCmd *pCmd) {
  const ROWDEF *pRow = FindRow(nKind, nRow);
  return pRow ? GetRef(pRow->ref, pCmd) : 0;
}

void SetKindParam(int nKind, int nValue, int nRow, cEdFlowCmd *pCmd) {
  const ROWDEF *pRow = FindRow(nKind, nRow);
  if (pRow) SetRef(pRow->ref, nValue, pCmd);
}

// The function tables hold plain pointers that take no kind, so each expansion makes a getter and
// a setter with the kind built in.
#define QV_PARAM_ACCESSORS(Name, kind)                                                                   \
  int Get##Name##Param(int nRow, cEdFlowCmd *pCmd) { return GetKindParam(kind, nRow, pCmd); }           \
  void Set##Name##Param(int nValue, int nRow, cEdFlowCmd *pCmd) { SetKindParam(kind, nValue, nRow, pCmd); }

// To be changeable, a kind needs rows in g_ParamRows, a line here and an entry in both function
// tables; without the setter entry ApplyArrange passes it over.
QV_PARAM_ACCESSORS(StraightMove, FLOWCMD_STRAIGHTMOVE)
QV_PARAM_ACCESSORS(ChargeMove, FLOWCMD_CHARGEMOVE)
QV_PARAM_ACCESSORS(HomingMove, FLOWCMD_HOMINGMOVE)
QV_PARAM_ACCESSORS(Shot, FLOWCMD_SHOT)
QV_PARAM_ACCESSORS(Sword, FLOWCMD_SWORD)
QV_PARAM_ACCESSORS(SummonBlock, FLOWCMD_SUMMONBLOCK)
QV_PARAM_ACCESSORS(SummonChara, FLOWCMD_SUMMONCHARA)
QV_PARAM_ACCESSORS(SummonItem, FLOWCMD_SUMMONITEM)
QV_PARAM_ACCESSORS(StageClear, FLOWCMD_STAGECLEAR)
QV_PARAM_ACCESSORS(Message, FLOWCMD_MESSAGE)
QV_PARAM_ACCESSORS(Warp, FLOWCMD_WARP)
QV_PARAM_ACCESSORS(SetTarget, FLOWCMD_SETTARGET)
QV_PARAM_ACCESSORS(StatusOp, FLOWCMD_STATUSOP)
QV_PARAM_ACCESSORS(Vanish, FLOWCMD_VANISH)
QV_PARAM_ACCESSORS(ChangeGraphic, FLOWCMD_CHANGEGRAPHIC)
QV_PARAM_ACCESSORS(RunEffect, FLOWCMD_RUNEFFECT)
QV_PARAM_ACCESSORS(ShowPicture, FLOWCMD_SHOWPICTURE)
QV_PARAM_ACCESSORS(ChangeScreenColor, FLOWCMD_CHANGESCREENCOLOR)
QV_PARAM_ACCESSORS(ChangeBack, FLOWCMD_CHANGEBACK)

#undef QV_PARAM_ACCESSORS

// The range of a formation or motion row: the shot's own formation or motion
// names it; numbers past their tables keep the row's range.
void RowRange(const ROWDEF &row, cEdFlowCmd *pCmd, int32_t &lo, int32_t &hi) {
  lo = row.nMin;
  hi = row.nMax;
  cEdShot *pShot = pCmd->m_Shot.get();
  if (row.nRange == RANGE_ROW || !pShot) return;
  const cParamSlot *pSlots = row.nRange == RANGE_FORM ? g_FormationSlots : g_MotionSlots;
  // Three slots belong to each formation or motion: 18 slots make 6 formations, 30 make 10
  // motions. These counts must follow the tables' sizes, as they hold the index below within
  // bounds.
  const int nCount = row.nRange == RANGE_FORM ? 18 / 3 : 30 / 3;
  const int n = row.nRange == RANGE_FORM ? pShot->m_byFormation : pShot->m_byMotion;
  if (n >= nCount) return;
  // Formation 4 with slot 1 reads entry 4 * 3 + 1 = 13; formation 5 with slot 2 reads 17, the last
  // of the 18.
  lo = pSlots[n * 3 + row.nSlot].sMin;
  hi = pSlots[n * 3 + row.nSlot].sMax;
}

// The operand variable of an entry; false when its number is outside its vector
// (common and stage variables from 1, chara variables from 0).
bool ArrangeOperand(const ARRANGEENTRY &e, cCharaBase *pChara, int32_t &d) {
  // nParam[3] picks the vector and nParam[4] the number in it. A stage variable without a play
  // scene, a chara variable without a chara, or an unknown source leaves pVec null.
  const int n = e.nParam[4];
  cVector<int> *pVec = nullptr;
  int nFirst = 1;
  if (e.nParam[3] == 0) pVec = &g_CommonVars;
  else if (e.nParam[3] == 1 && g_PlayScene) pVec = &g_PlayScene->m_vecStageVar;
  else if (e.nParam[3] == 2 && pChara) pVec = &pChara->m_vecVar, nFirst = 0;
  // The null test comes first because the size is read through pVec. With 100 elements, common
  // variables 1 to 99 pass and 0 is refused, while chara variable 0 passes.
  if (!pVec || n < nFirst || n >= (int)pVec->size()) return false;
  d = pVec->At(n);
  return true;
}

}  // namespace

// Indexed by command kind, so each pointer must stand at its kind's number; null marks a kind with
// nothing to arrange.
const CMDPARAMGET g_CmdParamGetTable[FLOWCMD_COUNT] = {
    nullptr, nullptr, GetStraightMoveParam, nullptr, nullptr, GetChargeMoveParam, GetHomingMoveParam, nullptr,
    nullptr, nullptr, nullptr, GetShotParam, GetSwordParam, GetSummonBlockParam, GetSummonCharaParam,
    GetSummonItemParam, nullptr, GetStageClearParam, nullptr, GetMessageParam, GetWarpParam, GetSetTargetParam,
    GetStatusOpParam, nullptr, GetVanishParam, nullptr, GetChangeGraphicParam, nullptr, nullptr, GetRunEffectParam,
    nullptr, nullptr, GetShowPictureParam, GetChangeScreenColorParam, GetChangeBackParam, nullptr, nullptr, nullptr,
    nullptr, nullptr,
};

// Null in the same places as the getter table, which must stay so: ApplyArrange tests only the
// setter before it calls both.
const CMDPARAMSET g_CmdParamSetTable[FLOWCMD_COUNT] = {
    nullptr, nullptr, SetStraightMoveParam, nullptr, nullptr, SetChargeMoveParam, SetHomingMoveParam, nullptr,
    nullptr, nullptr, nullptr, SetShotParam, SetSwordParam, SetSummonBlockParam, SetSummonCharaParam,
    SetSummonItemParam, nullptr, SetStageClearParam, nullptr, SetMessageParam, SetWarpParam, SetSetTargetParam,
    SetStatusOpParam, nullptr, SetVanishParam, nullptr, SetChangeGraphicParam, nullptr, nullptr, SetRunEffectParam,
    nullptr, nullptr, SetShowPictureParam, SetChangeScreenColorParam, SetChangeBackParam, nullptr, nullptr, nullptr,
    nullptr, nullptr,
};

// Starts over from empty vectors, so a second call gives the same table, not doubled rows. Rows
// are pushed in g_ParamRows order, which makes At(k).At(nRow) the row that FindRow(k, nRow)
// returns.
void BuildCmdParamTable() {
  g_CmdParamTable.assign(FLOWCMD_COUNT, cVector<cCmdParamDesc>());
  for (const ROWDEF &r : g_ParamRows) g_CmdParamTable.At(r.nKind).push_back({r.lpLabel, r.nMin, r.nMax});
}

// Changes the command in place: reads the value, fetches the operand variable, works out the
// result, holds it to the row's range and writes it back. entry.nParam holds the command kind at
// 0, the row at 1, the operation at 2 and the operand variable at 3 and 4. Each early return
// leaves the command untouched.
void ApplyArrange(cEdFlowCmd *pCmd, const ARRANGEENTRY &entry, cCharaBase *pChara) {
  int k = pCmd->m_byKind;
  // A command of a non-zero list numbers its kinds differently. From ITEMCMD_FIRSTSHARED on, the
  // offset turns them into the kinds that the tables use; lower ones become -1, which the next
  // test rejects.
  if (pCmd->m_byList != 0) k = k >= ITEMCMD_FIRSTSHARED ? k + kItemCmdKindOffset : -1;
  // The range test must stand before the lookup it protects. An entry for another kind is skipped,
  // so one list can hold changes for several kinds.
  if (k < 0 || k >= FLOWCMD_COUNT || entry.nParam[0] != k || !g_CmdParamSetTable[k]) return;
  const int nRow = entry.nParam[1];
  int32_t v = g_CmdParamGetTable[k](nRow, pCmd);
  int32_t d;
  if (!ArrangeOperand(entry, pChara, d)) return;
  if (g_CmdParamTable.empty()) BuildCmdParamTable();
  const cCmdParamDesc &desc = g_CmdParamTable.At(k).At(nRow);
  int32_t lo = desc.m_nMin, hi = desc.m_nMax;
  // Rows bound to a formation or motion take their limits from the one the command has now, not
  // from the fixed description.
  if (const ROWDEF *pRow = FindRow(k, nRow)) RowRange(*pRow, pCmd, lo, hi);
  switch (entry.nParam[2]) {
  case STATUSOP_SET: v = d; break;
  // Done unsigned because signed overflow is undefined; a sum past the int32 range wraps round
  // before the clamp.
  case STATUSOP_ADD: v = (int32_t)((uint32_t)v + (uint32_t)d); break;
  case STATUSOP_SUB: v = (int32_t)((uint32_t)v - (uint32_t)d); break;
  case STATUSOP_MUL: {
    // The product wraps to 32 bits, and a sign that contradicts its factors shows an overflow:
    // 100000 * 30000 wraps to -1294967296 though both are positive, so it becomes hi. A zero
    // product passes unchanged.
    int32_t p = (int32_t)((uint32_t)v * (uint32_t)d);
    if ((v < 0) == (d < 0) && p < 0) p = hi;
    else if ((v < 0) != (d < 0) && p > 0) p = lo;
    v = p;
    break;
  }
  case STATUSOP_DIV:
    // A zero divisor gives up the whole entry, so the old value is neither clamped nor written
    // back.
    if (d == 0) return;
    // 64 bits are needed for -2147483648 / -1, whose result doesn't fit int32; the casts wrap it
    // back to -2147483648. Fractions are dropped toward zero: -7 / 2 gives -3.
    v = (int32_t)(uint32_t)(uint64_t)((int64_t)v / d);
    break;
  case STATUSOP_MOD:
    if (d == 0) return;
    // The remainder takes the sign of v, so -7 with 3 gives -1. Widening keeps -2147483648 with -1
    // defined, giving 0.
    v = (int32_t)((int64_t)v % d);
    break;
  case STATUSOP_PERCENT: v = PercentOf(v, d); break;
  // An unknown operation keeps v, which is still clamped and written back.
  default: break;
  }
  // The clamp also keeps the value within the width that SetRef stores: without it a shot count of
  // 300 would go into its byte as 44, not as 127.
  ClampValue(v, lo, hi);
  g_CmdParamSetTable[k](v, nRow, pCmd);
}

// Each entry works on the clamped result of those before it, so the order counts. A shot count of
// 120 with +20 and then -20 is held at 127 and ends at 107, not 120.
void ApplyArrangeList(cEdFlowCmd *pCmd, cCharaBase *pChara, cFlowRun *pFlow) {
  if (!pFlow) return;
  for (const ARRANGEENTRY &e : pFlow->m_lstArrange) ApplyArrange(pCmd, e, pChara);
}

// Uses the hero's own list in place of a flow's and passes the hero as the chara, so entries with
// operand source 2 read the hero's variables.
void ApplyHeroArrangeList(cHero *pHero, cEdFlowCmd *pCmd) {
  if (!pHero) return;
  for (const ARRANGEENTRY &e : pHero->m_lstArrange) ApplyArrange(pCmd, e, pHero);
}
