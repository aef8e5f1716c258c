/*
 * Implements the name and file rows used for pictures and, through cDbBgm, for music.
 */
#include "data/db_picture.h"

#include "data/db_row.h"

cDbPicture::cDbPicture() { ClearRowFor782(*this); }

cDbPicture::cDbPicture(const cDbPicture &src) : cDbPicture() { *this = src; }

cDbPicture &cDbPicture::operator=(const cDbPicture &src) {
  if (this == &src) return *this;
  cRecord::operator=(src);
  m_strName = src.m_strName;
  m_nReserved = src.m_nReserved;
  m_strFile = src.m_strFile;
  return *this;
}

void cDbPicture::BuildFieldTable(int nVersion) {
  const uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddField(&m_nReserved, 1, v >= 151);
  AddString(&m_strName);
  AddString(&m_strFile);
}

void cDbPicture::Load(cFile &f) {
  cRecord::Load(f);
  // The field is in files from 151 on, but values from 151 and 152 are dropped.
  if (g_FileVersion < 153) m_nReserved = 0;
}
