/*
 * Implements the sound effect rows, a name and a file each.
 */
#include "data/db_sound.h"

#include "data/db_row.h"

cDbSound::cDbSound() { ClearRowFor782(*this); }

cDbSound::cDbSound(const cDbSound &src) : cDbSound() { *this = src; }

cDbSound &cDbSound::operator=(const cDbSound &src) {
  if (this == &src) return *this;
  cRecord::operator=(src);
  m_strName = src.m_strName;
  m_strFile = src.m_strFile;
  m_nReserved = src.m_nReserved;
  return *this;
}

void cDbSound::BuildFieldTable(int nVersion) {
  const uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddField(&m_nReserved, 1, v >= 151);
  AddString(&m_strName);
  AddString(&m_strFile);
}

void cDbSound::Load(cFile &f) {
  cRecord::Load(f);
  // Values from files of 151 and 152 are read but dropped, so only 153 and later keep theirs.
  if (g_FileVersion < 153) m_nReserved = 0;
}
