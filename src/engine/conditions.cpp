#include "engine/play_scene.h"
#include "engine/work_pass.h"
#include "flow/flow_run.h"
#include "flow/status_op.h"

bool cPlayScene::EvalCondition(cCond &cond, cCharaBase &chara) {
  switch (cond.m_byKind) {
    case 1: return CompareValue(g_CommonVars.At(cond.m_sIndex), cond.m_nValue, (int8_t)cond.m_byCompare) != 0;
    case 2: return CompareValue(m_vecStageVar.At(cond.m_sIndex), cond.m_nValue, (int8_t)cond.m_byCompare) != 0;
    case 3: return CompareValue(chara.m_vecVar.At(cond.m_sIndex), cond.m_nValue, (int8_t)cond.m_byCompare) != 0;
    case 4: return CheckStatusCond(cond, &chara);
    case 5: return chara.CheckStatusCond2(cond);
    case 6: return chara.CheckStatusCond3(cond);
    case 7: return chara.CheckDistanceCond(cond);
    default: return false;
  }
}

int64_t CondWork(const cCond &c) {
  // About the nanoseconds of each kind in release in a long list (the list's
  // own reading from memory is kCondListWork): a variable is read and
  // compared; a status is read through its subject (a random operand draws);
  // a flag of the subject's definition or of its state; a distance brings both
  // charas' drawn rectangles up to date and measures between them.
  switch (c.m_byKind) {
    case 1:
    case 2:
    case 3: return kCondVarWork;
    case 4: return kCondStatusWork;
    case 5: return kCondFlagWork;
    case 6: return kCondStateWork;
    case 7: return kCondDistanceWork;
    default: return kCondVarWork;
  }
}

static int EvalList(cPlayScene &s, cVector<cCond> &conds, int nMode, cCharaBase *pChara, bool bInFlows = false) {
  const cWorkPass pass(WORKPASS_CONDITIONS);
  // All (0) or any (1): no other mode reads the list, which fails as it stands.
  if (nMode != 0 && nMode != 1) return 0;
  // The list's records are read before its first condition is.
  if (!conds.empty()) SpendFrameWork(kCondListWork);
  // Kinds that read a subject have none without a chara: they fail.
  auto one = [&](cCond &c) {
    SpendFrameWork(bInFlows ? FlowWalkWork(CondWork(c), 1) : CondWork(c));
    return pChara ? s.EvalCondition(c, *pChara) : false;
  };
  if (nMode == 0) {
    for (cCond &c : conds)
      if (!one(c)) return 0;
    return 1;
  }
  for (cCond &c : conds)
    if (one(c)) return 1;
  return 0;
}

int cPlayScene::EvalConditions(cCondList &list, int nMode, cCharaBase &chara) {
  return EvalList(*this, list.m_Cond, nMode, &chara);
}

bool cPlayScene::CheckConditionList(cVector<cCond> &conds, int nMode, int bOnce, uint8_t &byMet, cCharaBase *pChara,
                                    bool bInFlows) {
  if (conds.empty()) return true;
  if (bOnce && byMet) return true;
  if (!EvalList(*this, conds, nMode, pChara, bInFlows)) return false;
  byMet = 1;
  return true;
}

static cCharaBase *Player1() { return g_HeroList.empty() ? nullptr : &g_HeroList.At(0); }

bool cPlayScene::CheckAppearConditions(cEdBlock &block, int &bMet) {
  uint8_t met = (uint8_t)(bMet != 0);
  bool r = CheckConditionList(block.m_Conds, block.m_byCondMode, block.m_byCondOnce, met, Player1());
  bMet = met;
  return r;
}

bool cPlayScene::CheckCharaConditions(cChara &c) {
  return CheckConditionList(c.m_EdChara.m_Conds, c.m_EdChara.m_byCondMode, c.m_EdChara.m_byCondOnce, c.m_byCondMet, &c);
}

bool cPlayScene::CheckItemConditions(cItemObj &item) {
  return CheckConditionList(item.m_EdItem.m_Conds, item.m_EdItem.m_byCondMode, item.m_EdItem.m_byCondOnce,
                            item.m_byCondMet, Player1());
}

bool cPlayScene::CheckFlowConditionsOf(cEdFlow &flow, uint8_t &byMet, cCharaBase &chara) {
  return CheckConditionList(flow.m_Cond, flow.m_byCondMode, flow.m_bCondOnce, byMet, &chara, true);
}

bool cPlayScene::CheckFlowConditions(cFlowRun &run, cCharaBase &chara) {
  if (!run.m_pEdFlow) return true;
  uint8_t met = run.m_bCondMet ? 1 : 0;
  bool r = CheckFlowConditionsOf(*run.m_pEdFlow, met, chara);
  run.m_bCondMet = met != 0;
  return r;
}

// The block grid's answer to a block's appear conditions: a cell keeps its
// met latch; a palette definition asked directly has none to keep.
int CheckBlockAppearHook(cEdBlock &block) {
  if (!g_PlayScene) return 1;
  if (g_BlockGrid.Holds(&block)) {
    cBlockCell &cell = static_cast<cBlockCell &>(block);
    return g_PlayScene->CheckAppearConditions(cell, cell.m_bCondMet) ? 1 : 0;
  }
  int met = 0;
  return g_PlayScene->CheckAppearConditions(block, met) ? 1 : 0;
}

