/*
 * Implements the chara and screen effect rows, which share one layout and differ in the parameter
 * repairs made after loading an old file.
 */
#include "data/db_chara_effect.h"

#include <cstring>

#include "data/db_row.h"

cDbCharaEffect::cDbCharaEffect() {
  ClearRowFor782(*this);
  m_nKind = 1;
}

cDbCharaEffect::cDbCharaEffect(const cDbCharaEffect &src) : cDbCharaEffect() { *this = src; }

cDbCharaEffect &cDbCharaEffect::operator=(const cDbCharaEffect &src) {
  if (this == &src) return *this;
  cRecord::operator=(src);
  m_strName = src.m_strName;
  m_nKind = src.m_nKind;
  std::memcpy(m_nParam, src.m_nParam, sizeof(m_nParam));
  return *this;
}

void cDbCharaEffect::BuildFieldTable(int) {
  ClearTables();
  AddString(&m_strName);
  AddField(&m_nKind, 1);
  // Registers the whole array from its first element, so the count must match the size of
  // m_nParam.
  AddField(&m_nParam[0], 5);
}

// Overwrites what was read: a chara effect of kind 4 in a file of 510 gets m_nParam[4] = 2,
// whatever the file holds.
void cDbCharaEffect::ApplyOldParamFixes(const OldParamFix *fixes, int nFixes) {
  if (g_FileVersion >= 511) return;
  for (int i = 0; i < nFixes; ++i)
    if (m_nKind == fixes[i].nKind) m_nParam[fixes[i].nParam] = fixes[i].nValue;
}

void cDbCharaEffect::Load(cFile &f) {
  cRecord::Load(f);
  // The values are the defaults of the chara-effect kinds' parameters.
  static const OldParamFix kFixes[] = {
      {4, 4, 2},
      {5, 4, 2},
      {10, 3, 2},
  };
  ApplyOldParamFixes(kFixes, 3);
}

// ---- cDbScrEffect ----

cDbScrEffect::cDbScrEffect(const cDbScrEffect &src) : cDbCharaEffect(src) {}

cDbScrEffect &cDbScrEffect::operator=(const cDbScrEffect &src) {
  cDbCharaEffect::operator=(src);
  return *this;
}

void cDbScrEffect::Load(cFile &f) {
  // Skips cDbCharaEffect::Load on purpose, as that would apply the chara table too and set
  // parameter 4 of a screen effect of kind 4 to 2.
  cRecord::Load(f);
  // The values are the defaults of the screen-effect kinds' parameters.
  static const OldParamFix kFixes[] = {
      {6, 4, 8},
      {7, 4, 10},
      {10, 3, 8},
  };
  ApplyOldParamFixes(kFixes, 3);
}
