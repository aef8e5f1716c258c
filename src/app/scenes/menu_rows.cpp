/*
 * Turns menu entries and challenge progress into row numbers and counts for the screens; only
 * BuildMenuRows writes anything, into the caller's array.
 */
#include "app/scenes/menu_rows.h"

#include "app/scenes/save_data.h"
#include "data/system_data.h"

int BuildMenuRows(const cVector<cCmd> &menu, int *pRows, int nMax) {
  int n = 0;
  for (int i = 0; i < (int)menu.size() && n < nMax; ++i)
    if (menu.At(i).m_bEnable) pRows[n++] = i;
  if (n == 0 && nMax > 0) pRows[n++] = 0;
  return n;
}

int RowOfKind(const int *pRows, int nRows, int nKind) {
  for (int i = 0; i < nRows; ++i)
    if (pRows[i] == nKind) return i;
  return nKind;
}

int WrapOptionValue(int nValue, int nDelta, int nMin, int nMax) {
  int v = nValue + nDelta;
  // With 0..10, 10 + 1 overshoots and becomes 0, while 0 - 1 becomes 10.
  if (v > nMax) v = nMin;
  if (v < nMin) v = nMax;
  return v;
}

int ClampTopRow(int nTop, int nCount, int nRows) {
  // 25 entries in 10 rows stop at 15; 4 entries stop at 0.
  int maxTop = nCount - nRows > 0 ? nCount - nRows : 0;
  if (nTop > maxTop) nTop = maxTop;
  if (nTop < 0) nTop = 0;
  return nTop;
}

int ChallengeStageCount() {
  const int nStages = g_SystemData.m_nChallengeStages > 0 ? g_SystemData.m_nChallengeStages : 0;
  if (g_SystemData.m_bChallengeAllOpen) return nStages;
  // The progress is kept at 1 or more, even in a project without challenge stages.
  return g_SaveData.m_nChallengeStage < nStages ? g_SaveData.m_nChallengeStage : nStages;
}

int ChallengeRowsShown(int nStageNum, int nTop) {
  // 23 stages from top row 20 leave 3 rows; a top row past the end gives 0.
  int n = nStageNum - nTop;
  if (n > 10) n = 10;
  return n > 0 ? n : 0;
}
