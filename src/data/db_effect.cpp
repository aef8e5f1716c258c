/*
 * Implements animated effect rows and their frames. The body goes through the registered fields,
 * and the frame list follows it in the file as a count and its entries.
 */
#include "data/db_effect.h"

#include "data/db_row.h"

// ---- cDbEffectFrame ----

cDbEffectFrame::cDbEffectFrame() {}

cDbEffectFrame::cDbEffectFrame(const cDbEffectFrame &src) : cDbEffectFrame() { *this = src; }

cDbEffectFrame &cDbEffectFrame::operator=(const cDbEffectFrame &src) {
  if (this == &src) return *this;
  cRecord::operator=(src);
  m_nCell = src.m_nCell;
  m_nTime = src.m_nTime;
  return *this;
}

void cDbEffectFrame::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_nCell);
  AddField(&m_nTime);
}

// ---- cDbEffect ----

cDbEffect::cDbEffect() {
  SetDefault();
}

cDbEffect::cDbEffect(const cDbEffect &src) : cDbEffect() { *this = src; }

cDbEffect &cDbEffect::operator=(const cDbEffect &src) {
  if (this == &src) return *this;
  cRecord::operator=(src);
  m_strName = src.m_strName;
  m_nReserved = src.m_nReserved;
  m_strFile = src.m_strFile;
  m_nWidth = src.m_nWidth;
  m_nHeight = src.m_nHeight;
  m_bScale = src.m_bScale;
  m_Frame = src.m_Frame;
  return *this;
}

void cDbEffect::BuildFieldTable(int nVersion) {
  const uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddField(&m_nReserved, 1, v >= 151);
  AddField(&m_nWidth, 1);
  AddField(&m_nHeight, 1);
  AddField(&m_bScale, 1);
  AddString(&m_strName);
  AddString(&m_strFile);
}

void cDbEffect::SetDefault() {
  // Must come before the sizes, since it zeroes them as registered fields. m_Frame is not
  // registered and so is left alone.
  ClearRowFor782(*this);
  m_nWidth = 32;
  m_nHeight = 32;
  m_bScale = 0;
}

void cDbEffect::Load(cFile &f) {
  cRecord::Load(f);
  uint32_t n = 0;
  // Returning here keeps the previous frames and also skips the reset of m_nReserved below.
  if (f.Damaged() || !ReadListCount(f, n, cDbEffectFrame::kMinBytes)) return;
  m_Frame.assign(n, cDbEffectFrame());
  // Stops at the first damaged frame; the list still has n entries, the unread ones at their
  // defaults.
  for (uint32_t i = 0; i < n && !f.Damaged(); ++i) m_Frame.At((int)i).Load(f);
  if (g_FileVersion < 153) m_nReserved = 0;
}

void cDbEffect::Save(cFile &f) {
  cRecord::Save(f);
  SaveRecordList(f, m_Frame);
}
