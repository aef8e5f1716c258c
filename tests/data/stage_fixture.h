// Small stages for the tests: a floor, a hero, and older files written field
// by field at the version asked for.
#pragma once

#include <functional>

#include "record_bytes.h"
#include "data/stage_data.h"

// A 30 x 15 stage: a floor of blocks along the bottom row, a hero at (2, 13)
// and one computer chara and one item.
inline void MakeFloorStage(cStageData &s, int nWidth = 30, int nHeight = 15) {
  s.SetDefault();
  s.m_strName = "テスト面";
  s.m_nWidth = nWidth;
  s.m_nHeight = nHeight;
  s.m_PaletteBlocks.resize(2);
  s.m_PaletteBlocks.At(1).m_strName = "床";
  s.m_PaletteBlocks.At(1).m_sGraphic = 1;
  for (int x = 0; x < nWidth; ++x) {
    cEdBlock b;
    b.m_sX = (int16_t)x;
    b.m_sY = (int16_t)(nHeight - 1);
    b.m_sGraphic = 1;
    s.m_PlacedBlocks.push_back(b);
  }
  cEdChara hero;
  hero.m_sX = 2;
  hero.m_sY = (int16_t)(nHeight - 2);
  hero.m_sGraphic = 1;
  hero.m_byControl = 0;
  hero.m_strName = "主人公";
  s.m_PlacedCharas.push_back(hero);
  cEdChara enemy;
  enemy.m_sX = 10;
  enemy.m_sY = (int16_t)(nHeight - 2);
  enemy.m_sGraphic = 2;
  s.m_PlacedCharas.push_back(enemy);
  cEdItem item;
  item.m_sX = 5;
  item.m_sY = (int16_t)(nHeight - 3);
  item.m_sGraphic = 1;
  s.m_PlacedItems.push_back(item);
  s.m_ValInfos.resize(3);
  s.m_ValInfos.At(0).m_strName = "鍵";
}

// Byte offsets of the parts of a stage file, found by writing it piece by
// piece with the records' own bodies.
struct STAGELAYOUT {
  std::vector<uint8_t> bytes;
  size_t nGenres = 0, nAreas = 0, nPalette[3] = {}, nPlaced[3] = {}, nBacks = 0, nValInfos = 0, nTrailer = 0;
};

// Writes a stage as a file of version nVersion, every part by its record's
// table at that version; with bObjects false the palettes and placed lists are empty.
inline STAGELAYOUT WriteStageParts(cStageData &s, uint32_t nVersion, bool bTrailer, bool bObjects = true) {
  STAGELAYOUT out;
  uint32_t keep = g_DataVersion;
  cFile f({}, true);
  f.WriteValue(nVersion);
  g_DataVersion = nVersion;
  s.cRecord::Save(f);
  out.nGenres = f.Bytes().size();
  f.WriteInt32((int32_t)s.m_RankGenres.size());
  for (int32_t g : s.m_RankGenres) f.WriteInt32(g);
  out.nAreas = f.Bytes().size();
  for (cEdArea &a : s.m_Areas) a.Save(f);
  bool bLists = bObjects;
  out.nPalette[0] = f.Bytes().size();
  if (bLists) SaveRecordList(f, s.m_PaletteBlocks); else f.WriteInt32(0);
  out.nPalette[1] = f.Bytes().size();
  if (bLists) SaveRecordList(f, s.m_PaletteCharas); else f.WriteInt32(0);
  out.nPalette[2] = f.Bytes().size();
  if (bLists) SaveRecordList(f, s.m_PaletteItems); else f.WriteInt32(0);
  auto placed = [&](auto &list) {
    f.WriteInt32(bLists ? (int32_t)list.size() : 0);
    if (bLists)
      for (auto &d : list) f.WriteInt32(0), d.Save(f);
  };
  out.nPlaced[0] = f.Bytes().size();
  placed(s.m_PlacedBlocks);
  out.nPlaced[1] = f.Bytes().size();
  placed(s.m_PlacedCharas);
  out.nPlaced[2] = f.Bytes().size();
  placed(s.m_PlacedItems);
  out.nBacks = f.Bytes().size();
  SaveRecordList(f, s.m_Backs);
  out.nValInfos = f.Bytes().size();
  SaveRecordList(f, s.m_ValInfos);
  g_DataVersion = keep;
  out.nTrailer = f.Bytes().size();
  if (bTrailer) f.WriteValue(STAGE_TRAILER);
  out.bytes = f.Bytes();
  return out;
}

inline std::vector<uint8_t> StageFileBytes(cStageData &s) { return SaveBytes(s); }
