/*
 * Defaults and field tables of the small records a stage is made of. Each BuildFieldTable clears
 * the old tables, then registers the members in a fixed order, with a version condition on those
 * that not every file version has.
 */
#include "data/stage_parts.h"

// ---- cEdArea ----

cEdArea::cEdArea() {
  Clear();
}

void cEdArea::BuildFieldTable(int nVersion) {
  uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddField(&m_bLeft);
  // Below version 125 the left flag is the only flag whose field is unconditional; the four
  // distances belong to every version.
  AddField(&m_bRight, 1, v >= 125);
  AddField(&m_bTop, 1, v >= 125);
  AddField(&m_bBottom, 1, v >= 125);
  AddField(&m_nLeft);
  AddField(&m_nRight);
  AddField(&m_nTop);
  AddField(&m_nBottom);
}

void cEdArea::Set(int bLeft, int bRight, int bTop, int bBottom, int nLeft, int nRight, int nTop, int nBottom) {
  m_bLeft = bLeft;
  m_bRight = bRight;
  m_bTop = bTop;
  m_bBottom = bBottom;
  m_nLeft = nLeft;
  m_nRight = nRight;
  m_nTop = nTop;
  m_nBottom = nBottom;
}

// ---- cEdBack ----

cEdBack::cEdBack() {
  SetDefault();
}

void cEdBack::SetDefault() {
  Clear();
  m_bShow = 1;
  m_bFill = 0;
  m_nFillColor = 16;
  m_nLayer = 0;
  m_dRateX = 0.1;
  m_dRateY = 0.1;
  m_bAutoX = 0;
  m_bAutoY = 0;
  m_dPosX = 0.0;
  m_dPosY = 0.0;
  m_anDropped[0] = m_anDropped[1] = 0;
}

void cEdBack::BuildFieldTable(int nVersion) {
  uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddField(&m_bShow, 1, v >= 62);
  AddField(&m_bFill);
  AddField(&m_nFillColor);
  AddField(&m_nLayer);
  AddField(&m_dRateX, 1, v >= 61);
  AddField(&m_dRateY, 1, v >= 61);
  AddField(&m_bAutoX, 1, v >= 61);
  AddField(&m_bAutoY, 1, v >= 61);
  AddField(&m_dPosX, 1, v >= 62);
  AddField(&m_dPosY, 1, v >= 62);
  // The reverse of the condition on m_bShow and the positions: version 61 has these two, version
  // 62 has those instead.
  AddField(&m_anDropped[0], 1, v < 62);
  AddField(&m_anDropped[1], 1, v < 62);
  AddString(&m_strFile);
}

// ---- cValInfo ----

cValInfo::cValInfo() {
}

void cValInfo::BuildFieldTable(int) {
  ClearTables();
  AddString(&m_strName);
}

// Registers two unconditional 32-bit fields for any record, pFirst ahead of pSecond.
void BuildTwoIntFieldTable(cRecord &rec, int32_t *pFirst, int32_t *pSecond) {
  rec.ClearTables();
  rec.AddField(pFirst);
  rec.AddField(pSecond);
}
