/*
 * Gives the definitions their common handling of inherit flags, shared properties and palette
 * sources.
 */
#include "data/ed_def.h"

bool cEdDef::LoadInheritFlags(cFile &f) {
  int32_t n = f.ReadInt32();
  // The count is checked before the list is sized from it, so a damaged length is refused first.
  if (f.Damaged() || !f.CheckCount(n, 1)) return false;
  m_InheritFlags.assign((size_t)n, 0);
  return n == 0 || f.Read(m_InheritFlags.data(), (size_t)n);
}

void cEdDef::SaveInheritFlags(cFile &f) {
  f.WriteInt32((int32_t)m_InheritFlags.size());
  if (!m_InheritFlags.empty()) f.Write(m_InheritFlags.data(), m_InheritFlags.size());
}

void cEdDef::CopyName(const cEdDef &src) { m_strName = src.m_strName; }

void cEdDef::CopyConds(const cEdDef &src) {
  m_Conds = src.m_Conds;
  m_byCondMode = src.m_byCondMode;
  m_byCondOnce = src.m_byCondOnce;
}

void cEdDef::ValidateSource(int nCommonSize, int nStageSize) {
  int nSize;
  if (m_bySrcKind == DEFSRC_COMMON)
    nSize = nCommonSize;
  else if (m_bySrcKind == DEFSRC_STAGE)
    nSize = nStageSize;
  else
    return;
  // With 5 entries, index 5 clears the source; index 0 passes, although InheritFrom copies nothing
  // for it.
  if (m_sSrcIndex < 0 || m_sSrcIndex >= nSize) {
    m_bySrcKind = DEFSRC_NONE;
    m_sSrcIndex = 0;
  }
}
