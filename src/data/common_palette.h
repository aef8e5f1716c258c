// The common palette: the project-wide block, chara and item definitions of
// data\CommonPalette.ccolx. Entry 0 of each list is the "none" entry.
#pragma once

#include "data/ed_block.h"
#include "data/ed_chara.h"
#include "data/ed_item.h"

class cCommonPalette : public cRecord {
public:
  cCommonPalette();

  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
  // At least two entries per list, then every entry checked.
  void Normalize();

  cVector<cEdBlock> m_Blocks;
  cVector<cEdChara> m_Charas;
  cVector<cEdItem> m_Items;
};

extern cCommonPalette g_CommonPalette;
