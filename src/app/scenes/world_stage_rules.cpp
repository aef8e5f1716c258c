/*
 * Decides which entry of a map point counts at the moment, from the cleared stages, common
 * variables and total score in g_SaveData. Entries are tried in their stored order, so an earlier
 * one hides those behind it.
 */
#include "app/scenes/world_stage_rules.h"

#include <cstdlib>

#include "app/scenes/save_data.h"
#include "data/world_map.h"

bool CompareMapCondition(int f, int e, int nCode) {
  // Widened before taking the absolute value, as that of the lowest int does not fit an int.
  const long long a = std::llabs((long long)f);
  switch (nCode) {
    case 0: return f == e;
    case 1: return f != e;
    case 2: return f >= e;
    case 3: return f <= e;
    case 4: return f > e;
    case 5: return f < e;
    // Zero is tested first to avoid dividing by it. For f = -9 and e = 3, 9 % 3 is 0 and the
    // condition holds.
    case 6: return e == 0 || a % e == 0;
    case 7: return e != 0 && a % e != 0;
    default: return false;
  }
}

cWorldStage *GetActiveStage(cWorldPoint *pPoint) {
  if (!pPoint) return nullptr;
  for (int i = 0; i < (int)pPoint->m_Stage.size(); ++i) {
    cWorldStage &st = pPoint->m_Stage.At(i);
    if (st.m_nNeedClearNo > 0 && !g_SaveData.m_StageClear.At(st.m_nNeedClearNo)) continue;
    if (st.m_nVarNo != 0 && !CompareMapCondition(g_SaveData.m_CommonVar.At(st.m_nVarNo), st.m_nVarValue, st.m_nVarCmp))
      continue;
    if (g_SaveData.m_nTotalScore < st.m_nNeedScore) continue;
    return &st;
  }
  return nullptr;
}

int IsStageCleared(const cWorldStage *pStage) {
  if (!pStage) return 0;
  return g_SaveData.m_StageClear.At(pStage->m_nClearNo) != 0;
}

int IsStagePassed(const cWorldStage *pStage) {
  if (!pStage) return 0;
  return pStage->m_bPassable || IsStageCleared(pStage);
}
