// Item definitions: their look, how they are taken, and the item commands that
// run on the hero who takes them.
#pragma once

#include "data/ed_def.h"
#include "flow/ed_flow.h"

class cEdItem : public cEdDef {
public:
  // The smallest body an item has in a file: an empty record, the position and
  // empty flag, condition and command lists.
  static constexpr size_t kMinBytes = kMinRecordBytes + 4 + 4 + 4 + 4;

  cEdItem();
  cEdItem(const cEdItem &src);
  cEdItem &operator=(const cEdItem &src);
  ~cEdItem() override;

  void SetDefault();
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;

  void Inherit();
  void Validate();
  void CheckDefIndex();

  int16_t m_sSpare1 = 0;
  int16_t m_sSpare2 = 0;
  int16_t m_sGraphic = 0;
  uint8_t m_byGraphicKind = 2;
  int16_t m_sGraphicRow = 0;
  uint8_t m_byZ = 6;
  uint8_t m_byHidden = 0;
  uint8_t m_bySpecialIconShow = 0;
  int16_t m_sSpecialIcon = 0;
  uint8_t m_byTakePicture = 1;
  uint8_t m_byTakeKind = 0;
  uint8_t m_byGiant = 1;
  int16_t m_sSound = 0;
  cVector<cEdFlowCmd> m_Cmds;
};

constexpr int kItemInheritGroups = 13;
typedef void (*ITEMINHERIT)(cEdItem &dst, const cEdItem &src);
extern const ITEMINHERIT g_ItemInheritTable[kItemInheritGroups];

// Entry index of the common (kind 1) or stage (kind 2) item list; null for
// another kind or an index outside the list.
cEdItem *GetPaletteItem(uint8_t nKind, int16_t nIndex);
