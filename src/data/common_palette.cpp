/*
 * Keeps the shared lists of block, chara and item definitions and moves them to and from a file.
 * The lists are stored in that order, and a completed Load and every Save pass through Normalize,
 * which gives each list at least two entries and validates them.
 */
#include "data/common_palette.h"

cCommonPalette g_CommonPalette;

cCommonPalette::cCommonPalette() {
  ClearTables();
  m_Blocks.resize(1);
  m_Charas.resize(1);
  m_Items.resize(1);
}

void cCommonPalette::BuildFieldTable(int) { ClearTables(); }

template <class T>
static void ClearInheritFlags(cVector<T> &list) {
  for (auto &def : list) def.m_InheritFlags.Fill(0);
}

void cCommonPalette::Load(cFile &f) {
  cRecord::Load(f);
  if (f.Damaged()) return;
  // Each entry inherits while it is read, from the entries already in the lists.
  if (!LoadRecordList(f, m_Blocks, cEdBlock::kMinBytes) || !LoadRecordList(f, m_Charas, cEdChara::kMinBytes) ||
      !LoadRecordList(f, m_Items, cEdItem::kMinBytes))
    return;
  // Entry 0 is reset only now, because entries read after it may have inherited from the values it
  // had in the file.
  if (!m_Blocks.empty()) m_Blocks.At(0).SetDefault();
  if (!m_Charas.empty()) m_Charas.At(0).SetDefault();
  if (!m_Items.empty()) m_Items.At(0).SetDefault();
  // Palette entries are held and saved without inheritance.
  ClearInheritFlags(m_Blocks);
  ClearInheritFlags(m_Charas);
  ClearInheritFlags(m_Items);
  Normalize();
}

void cCommonPalette::Save(cFile &f) {
  // This changes the palette itself, not only what is written.
  Normalize();
  cRecord::Save(f);
  SaveRecordList(f, m_Blocks);
  SaveRecordList(f, m_Charas);
  SaveRecordList(f, m_Items);
}

void cCommonPalette::Normalize() {
  if (m_Blocks.size() < 2) m_Blocks.resize(2);
  if (m_Charas.size() < 2) m_Charas.resize(2);
  if (m_Items.size() < 2) m_Items.resize(2);
  for (auto &b : m_Blocks) {
    b.Validate();
    b.CheckDefIndex();
  }
  for (auto &c : m_Charas) {
    c.Validate();
    c.CheckDefIndex();
  }
  for (auto &i : m_Items) {
    i.Validate();
    i.CheckDefIndex();
  }
}
