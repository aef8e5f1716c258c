/*
 * Reads, writes, repairs and draws block definitions. A loaded block first takes its own values
 * from the file, then the flagged property groups from a common or stage palette entry, and is
 * validated last, so the palettes must be in place before blocks that refer to them are loaded.
 * Hit tests and drawing go through engine hooks that may be unset.
 */
#include "data/ed_block.h"

#include <algorithm>

#include "data/common_palette.h"
#include "data/project_links.h"

int (*g_pfnCheckBlockAppear)(cEdBlock &block) = nullptr;
void (*g_pfnDrawBlockCell)(DDSURFACEDATA *lpDst, int x, int y, int nKind, int nGraphic, int nRow) = nullptr;
void (*g_pfnDrawMarkIcon)(DDSURFACEDATA *lpDst, int x, int y, int nSrcX, int nSrcY) = nullptr;

// Property groups a block takes from its source, by flag index.
const BLOCKINHERIT g_BlockInheritTable[kBlockInheritGroups] = {
    [](cEdBlock &d, const cEdBlock &s) { d.m_strName = s.m_strName; },
    [](cEdBlock &d, const cEdBlock &s) { d.m_Conds = s.m_Conds; d.m_byCondMode = s.m_byCondMode; d.m_byCondOnce = s.m_byCondOnce; },
    [](cEdBlock &d, const cEdBlock &s) { d.m_byGraphicKind = s.m_byGraphicKind; d.m_sGraphic = s.m_sGraphic; d.m_sGraphicRow = s.m_sGraphicRow; },
    [](cEdBlock &d, const cEdBlock &s) { d.m_byLayer = s.m_byLayer; },
    [](cEdBlock &d, const cEdBlock &s) { d.m_byHidden = s.m_byHidden; },
    [](cEdBlock &d, const cEdBlock &s) { d.m_bySpecialIconShow = s.m_bySpecialIconShow; d.m_sSpecialIcon = s.m_sSpecialIcon; },
    [](cEdBlock &d, const cEdBlock &s) { d.m_byHitMode = s.m_byHitMode; },
    [](cEdBlock &d, const cEdBlock &s) { d.m_cExemptGroup = s.m_cExemptGroup; },
    [](cEdBlock &d, const cEdBlock &s) { d.m_byEffect = s.m_byEffect; d.m_nEffectX = s.m_nEffectX; },
    [](cEdBlock &d, const cEdBlock &s) { d.m_byItemKind = s.m_byItemKind; d.m_sItemIndex = s.m_sItemIndex; },
    [](cEdBlock &d, const cEdBlock &s) { d.m_byProtected = s.m_byProtected; },
};

// One zero flag per group, so a new block inherits nothing until a flag is set.
cEdBlock::cEdBlock() {
  m_InheritFlags.assign(kBlockInheritGroups, 0);
}
cEdBlock::cEdBlock(const cEdBlock &src) : cEdDef() { *this = src; }
cEdBlock &cEdBlock::operator=(const cEdBlock &src) = default;

void cEdBlock::SetDefault() { *this = cEdBlock(); }

// Position, flags and conditions are left out because Load and Save handle them after the record.
// The version is ignored: the same fields are registered for every file.
void cEdBlock::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_bySrcKind);
  AddField(&m_sSrcIndex);
  AddString(&m_strName);
  AddField(&m_byCondMode);
  AddField(&m_byCondOnce);
  AddField(&m_sGraphic);
  AddField(&m_byGraphicKind);
  AddField(&m_sGraphicRow);
  AddField(&m_byLayer);
  AddField(&m_byHidden);
  AddField(&m_bySpecialIconShow);
  AddField(&m_sSpecialIcon);
  AddField(&m_byHitMode);
  AddField(&m_cExemptGroup);
  AddField(&m_byEffect);
  AddField(&m_nEffectX);
  AddField(&m_byItemKind);
  AddField(&m_sItemIndex);
  AddField(&m_byProtected);
}

// The reads after the record must keep the order of Save. A failed read returns early and leaves
// the block partly filled, neither inherited nor validated.
void cEdBlock::Load(cFile &f) {
  cRecord::Load(f);
  if (f.Damaged()) return;
  f.ReadValue(m_sX);
  f.ReadValue(m_sY);
  if (!LoadInheritFlags(f) || !LoadCondVector(this, m_Conds, f)) return;
  // Must come before Inherit: a graphic copied from a palette entry that was itself loaded is
  // already renumbered and would be shifted twice.
  RenumberOldShotGraphic(m_byGraphicKind, m_sGraphic);
  Inherit();
  Validate();
}

void cEdBlock::Save(cFile &f) {
  Validate();
  cRecord::Save(f);
  f.WriteValue(m_sX);
  f.WriteValue(m_sY);
  SaveInheritFlags(f);
  SaveCondVector(m_Conds, f);
}

void cEdBlock::Inherit() { InheritFrom(*this, &g_CommonPalette.m_Blocks, g_StagePalette.pBlocks, g_BlockInheritTable); }

void cEdBlock::Validate() {
  ValidateSource((int)g_CommonPalette.m_Blocks.size(), StageListSize(g_StagePalette.pBlocks));
  // A block without a graphic can neither be hit nor be protected, whatever was stored or
  // inherited.
  if (m_sGraphic == 0) {
    m_byHitMode = 0;
    m_byProtected = 0;
  }
}

void cEdBlock::CheckDefIndex() {
  int nSize;
  if (m_byItemKind == DEFSRC_COMMON)
    nSize = (int)g_CommonPalette.m_Items.size();
  else if (m_byItemKind == DEFSRC_STAGE)
    nSize = StageListSize(g_StagePalette.pItems);
  else
    return;
  // An unlinked stage palette counts as size 0, so calling this before the link is set drops every
  // stage item reference.
  if (m_sItemIndex < 0 || m_sItemIndex >= nSize) {
    m_byItemKind = 0;
    m_sItemIndex = 0;
  }
}

// Unmet appear conditions win over everything, then the exempt group. With exempt group 2 and hit
// mode 1, group 2 gets 0 and group 3 gets 1.
uint8_t cEdBlock::GetHitMode(int nGroup) {
  if (!m_Conds.empty() && g_pfnCheckBlockAppear && !g_pfnCheckBlockAppear(*this)) return 0;
  if (m_cExemptGroup == nGroup) return 0;
  return m_byHitMode;
}

void cEdBlock::Draw(DDSURFACEDATA *lpDst, int x, int y) {
  if (g_pfnDrawBlockCell) g_pfnDrawBlockCell(lpDst, x, y, m_byGraphicKind, m_sGraphic, m_sGraphicRow);
  // Value 2, captioned as editor-only in g_IconShowLabels, draws no icon here. Icon 17 is taken
  // from x 32, y 64 of the sheet.
  if (m_bySpecialIconShow == 1 && g_pfnDrawMarkIcon)
    g_pfnDrawMarkIcon(lpDst, x, y, SheetCellX(m_sSpecialIcon), SheetCellY(m_sSpecialIcon));
}
