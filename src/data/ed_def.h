// The definition frame that block, chara and item definitions share: placed
// position, inheritance source and flags, name and appear conditions.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers.h"
#include "core/record.h"
#include "flow/cond.h"

// Inheritance source kinds.
enum { DEFSRC_NONE = 0, DEFSRC_COMMON = 1, DEFSRC_STAGE = 2 };

class cEdDef : public cRecord {
public:
  int16_t m_sX = 0;
  int16_t m_sY = 0;
  uint8_t m_bySrcKind = 0;
  int16_t m_sSrcIndex = 0;
  cVector<uint8_t> m_InheritFlags;
  std::string m_strName;
  cVector<cCond> m_Conds;
  uint8_t m_byCondMode = 0;
  uint8_t m_byCondOnce = 0;

protected:
  // The flag bytes as a counted list, read bounded by the file.
  bool LoadInheritFlags(cFile &f);
  void SaveInheritFlags(cFile &f);
  // The groups that block and item share: 0 name, 1 conditions with their mode and once flag.
  void CopyName(const cEdDef &src);
  void CopyConds(const cEdDef &src);
  // Source kind 1 or 2 whose index lies outside a list of nListSize entries: no source.
  void ValidateSource(int nCommonSize, int nStageSize);
};

// The entry count of a stage palette list that may not be linked.
template <class T>
int StageListSize(const cVector<T> *pList) {
  return pList ? (int)pList->size() : 0;
}

// The inheritance rule shared by the three definitions: copy every flagged
// group from the chosen palette entry, or drop a source that is not there.
template <class T, class CopyFn, size_t N>
void InheritFrom(T &self, const cVector<T> *pCommon, const cVector<T> *pStage, CopyFn const (&table)[N]) {
  if (self.m_sSrcIndex == 0 || self.m_bySrcKind == DEFSRC_NONE) return;
  const cVector<T> *pList;
  if (self.m_bySrcKind == DEFSRC_COMMON)
    pList = pCommon;
  else if (self.m_bySrcKind == DEFSRC_STAGE)
    pList = pStage;
  else
    return;
  if (!pList || self.m_sSrcIndex < 0 || (size_t)self.m_sSrcIndex >= pList->size()) {
    self.m_bySrcKind = DEFSRC_NONE;
    return;
  }
  const T &src = pList->At(self.m_sSrcIndex);
  if (&src == &self) return;
  for (size_t i = 0; i < self.m_InheritFlags.size() && i < N; ++i)
    if (self.m_InheritFlags.At((int)i)) table[i](self, src);
}

// Files before 219 numbered the shot graphics (graphic kind 3) one lower.
inline void RenumberOldShotGraphic(uint8_t byGraphicKind, int16_t &sGraphic) {
  if (g_FileVersion < 219 && byGraphicKind == 3) sGraphic = (int16_t)(sGraphic + 1 < 119 ? sGraphic + 1 : 119);
}

// Cell n of a 32x32 sheet that holds 15 cells down each column.
inline int SheetCellX(int n) { return (n / 15) * 32; }
inline int SheetCellY(int n) { return (n % 15) * 32; }
