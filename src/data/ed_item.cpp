/*
 * Reads, writes and repairs item definitions and looks up palette items. A loaded item gets its
 * stored values first, then the flagged groups of its palette source, and is validated at the end.
 * Its commands travel as one inheritance group and check their own database and definition
 * references.
 */
#include "data/ed_item.h"

#include <algorithm>

#include "data/common_palette.h"
#include "data/project_links.h"

// Property groups an item takes from its source, by flag index.
const ITEMINHERIT g_ItemInheritTable[kItemInheritGroups] = {
    [](cEdItem &d, const cEdItem &s) { d.m_strName = s.m_strName; },
    [](cEdItem &d, const cEdItem &s) { d.m_Conds = s.m_Conds; d.m_byCondMode = s.m_byCondMode; d.m_byCondOnce = s.m_byCondOnce; },
    [](cEdItem &d, const cEdItem &s) { d.m_sSpare1 = s.m_sSpare1; },
    [](cEdItem &d, const cEdItem &s) { d.m_sSpare2 = s.m_sSpare2; },
    [](cEdItem &d, const cEdItem &s) { d.m_byGraphicKind = s.m_byGraphicKind; d.m_sGraphic = s.m_sGraphic; d.m_sGraphicRow = s.m_sGraphicRow; },
    [](cEdItem &d, const cEdItem &s) { d.m_byZ = s.m_byZ; },
    [](cEdItem &d, const cEdItem &s) { d.m_byHidden = s.m_byHidden; },
    [](cEdItem &d, const cEdItem &s) { d.m_bySpecialIconShow = s.m_bySpecialIconShow; d.m_sSpecialIcon = s.m_sSpecialIcon; },
    [](cEdItem &d, const cEdItem &s) { d.m_byGiant = s.m_byGiant; },
    [](cEdItem &d, const cEdItem &s) { d.m_byTakeKind = s.m_byTakeKind; },
    [](cEdItem &d, const cEdItem &s) { d.m_byTakePicture = s.m_byTakePicture; },
    [](cEdItem &d, const cEdItem &s) { d.m_sSound = s.m_sSound; },
    [](cEdItem &d, const cEdItem &s) { d.m_Cmds = s.m_Cmds; },
};

// Sets up 13 cleared flags, one per inheritance group; LoadInheritFlags later replaces the list
// with whatever length the file holds.
cEdItem::cEdItem() {
  m_InheritFlags.assign(kItemInheritGroups, 0);
}
cEdItem::cEdItem(const cEdItem &src) : cEdDef() { *this = src; }
cEdItem &cEdItem::operator=(const cEdItem &src) = default;
cEdItem::~cEdItem() = default;

void cEdItem::SetDefault() { *this = cEdItem(); }

// The commands, like position, flags and conditions, are not registered here; Load and Save handle
// them after the record.
void cEdItem::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_bySrcKind);
  AddField(&m_sSrcIndex);
  AddString(&m_strName);
  AddField(&m_byCondMode);
  AddField(&m_byCondOnce);
  AddField(&m_sSpare1);
  AddField(&m_sSpare2);
  AddField(&m_sGraphic);
  AddField(&m_byGraphicKind);
  AddField(&m_sGraphicRow);
  AddField(&m_byZ);
  AddField(&m_byHidden);
  AddField(&m_bySpecialIconShow);
  AddField(&m_sSpecialIcon);
  AddField(&m_byTakePicture);
  AddField(&m_byTakeKind);
  AddField(&m_byGiant);
  AddField(&m_sSound);
}

// A damaged record or list ends the load early, before inheritance and validation, leaving the
// item incomplete.
void cEdItem::Load(cFile &f) {
  cRecord::Load(f);
  if (f.Damaged()) return;
  f.ReadValue(m_sX);
  f.ReadValue(m_sY);
  if (!LoadInheritFlags(f) || !LoadCondVector(this, m_Conds, f) || !LoadFlowCmdVector(this, m_Cmds, f)) return;
  // Applies to the item's own stored graphic, so it has to precede Inherit, which may replace it
  // with one already renumbered.
  RenumberOldShotGraphic(m_byGraphicKind, m_sGraphic);
  Inherit();
  Validate();
}

void cEdItem::Save(cFile &f) {
  Validate();
  cRecord::Save(f);
  f.WriteValue(m_sX);
  f.WriteValue(m_sY);
  SaveInheritFlags(f);
  SaveCondVector(m_Conds, f);
  SaveRecordList(f, m_Cmds);
}

// Nothing is copied when the source index is 0. Flags beyond the 13 groups are ignored, and groups
// without a flag keep the item's own values.
void cEdItem::Inherit() { InheritFrom(*this, &g_CommonPalette.m_Items, g_StagePalette.pItems, g_ItemInheritTable); }

void cEdItem::Validate() {
  ValidateSource((int)g_CommonPalette.m_Items.size(), StageListSize(g_StagePalette.pItems));
  // The signed test also catches bytes above 127, so 0 and 255 both become 1.
  if ((int8_t)m_byGiant <= 0) m_byGiant = 1;
  if (DbIndexOutside(DBTABLE_SOUND, m_sSound)) m_sSound = 0;
  for (auto &cmd : m_Cmds) cmd.CheckDbIndex();
}

void cEdItem::CheckDefIndex() {
  for (auto &cmd : m_Cmds) cmd.CheckDefIndex();
}

// Unlike InheritFrom, this accepts index 0. The pointer refers to the palette entry itself, so
// writes change the palette, and it should not be kept while the list is being changed.
cEdItem *GetPaletteItem(uint8_t nKind, int16_t nIndex) {
  cVector<cEdItem> *pList = nullptr;
  if (nKind == DEFSRC_COMMON) pList = &g_CommonPalette.m_Items;
  if (nKind == DEFSRC_STAGE) pList = g_StagePalette.pItems;
  if (!pList || nIndex < 0 || nIndex >= (int)pList->size()) return nullptr;
  return &pList->At(nIndex);
}
