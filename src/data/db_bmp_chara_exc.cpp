/*
 * Implements the exclusive chara bitmap rows, whose cell size fields exist in files from version
 * 172 on.
 */
#include "data/db_bmp_chara_exc.h"

#include "data/db_row.h"

cDbBmpCharaExc::cDbBmpCharaExc() {
  ClearRowFor782(*this);
  m_bBigCell = 0;
  // Set after the clear, which leaves a scale of 0.
  m_nCellScale = 2;
}

cDbBmpCharaExc::cDbBmpCharaExc(const cDbBmpCharaExc &src) : cDbBmpCharaExc() { *this = src; }

cDbBmpCharaExc &cDbBmpCharaExc::operator=(const cDbBmpCharaExc &src) {
  if (this == &src) return *this;
  cRecord::operator=(src);
  m_strName = src.m_strName;
  m_nReserved = src.m_nReserved;
  m_strFile = src.m_strFile;
  m_bBigCell = src.m_bBigCell;
  m_nCellScale = src.m_nCellScale;
  return *this;
}

void cDbBmpCharaExc::BuildFieldTable(int nVersion) {
  const uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddField(&m_nReserved, 1, v >= 152);
  AddField(&m_bBigCell, 1, v >= 172);
  AddField(&m_nCellScale, 1, v >= 172);
  AddString(&m_strName);
  AddString(&m_strFile);
}

void cDbBmpCharaExc::Load(cFile &f) {
  cRecord::Load(f);
  // Files of 152 do hold this field, but its value is dropped; 153 is the first version whose
  // value is kept.
  if (g_FileVersion < 153) m_nReserved = 0;
}

// Scales 1 and 16 are returned as stored, while 0 and 17 give 2.
int32_t cDbBmpCharaExc::GetCellScale() const { return (m_nCellScale >= 1 && m_nCellScale <= 16) ? m_nCellScale : 2; }
