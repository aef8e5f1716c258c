// WorldMap.dat: the story mode's map of chips, the points placed on it and
// their stage entries.
#pragma once

#include <cstdint>
#include <string>

#include "core/record.h"
#include "flow/flow_labels.h"

class cMenuCursor;

// Attribute of one chip number: may the cursor enter such a cell, which picture.
class cMapChipAttr : public cRecord {
public:
  int32_t m_nReserved = 0;  // carried through load and save
  int32_t m_bBlock = 0;     // the cursor cannot move onto a cell of this chip
  int32_t m_nCell = 0;      // cell of the chip sheet, 5 cells a row
  std::string m_strText;    // carried through load and save
  std::string m_strName;

  cMapChipAttr();
  void BuildFieldTable(int nVersion) override;
};

// A stage entry of a point; the first entry whose conditions hold is the
// point's active stage.
class cWorldStage : public cRecord {
public:
  int32_t m_nKind = 0;  // 0 a stage, 1 neither, 2 blocks the way
  int32_t m_nIcon = 0;
  int32_t m_nClearNo = 0;
  int32_t m_bPassable = 0;
  int32_t m_bReplayable = 0;
  int32_t m_nReserved = 0;  // the clear action: 1 the ending (a new round), 2 back to the title
  int32_t m_nNeedClearNo = 0;
  int32_t m_nVarNo = 0;
  int32_t m_nVarValue = 0;
  int32_t m_nVarCmp = 0;
  int32_t m_nNeedScore = 0;
  int32_t m_bPart = 0;
  int32_t m_nPartX = 1;
  int32_t m_nPartY = 0;
  std::string m_strTitle;
  std::string m_strFile;

  cWorldStage();  // a new entry: all 0 but m_nPartX = 1
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
};

class cWorldPoint : public cRecord {
public:
  int32_t m_nX = 0;
  int32_t m_nY = 0;
  std::string m_strName;
  cVector<cWorldStage> m_Stage;

  cWorldPoint();  // one new stage entry
  void SetDefault();
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
};

class cWorldMap : public cRecord {
public:
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  int32_t m_nPitch = 0;       // cells per stored row: a power of two, at least the width
  int32_t m_nPitchShift = 0;  // log2 of the pitch
  cVector<cMapChipAttr> m_ChipAttr;
  cVector<int32_t> m_nMap;  // cell (x, y) is element (y << m_nPitchShift) + x
  cVector<cWorldPoint> m_Point;
  cVector<cWorldPoint> m_PointSet;  // points not placed; loaded and saved only
  int32_t m_nCursorX = 0;
  int32_t m_nCursorY = 0;
  int32_t m_nBackColor = 0;
  int32_t m_bBackPicture = 0;
  std::string m_strName;
  std::string m_strBackFile;

  cWorldMap();
  void SetDefault();
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
  void Normalize();
  int SetSize(int nWidth, int nHeight);
  static void CalcPitch(int *pPitch, int *pShift, int nWidth);

  cWorldPoint *FindPoint(int x, int y);
  cWorldPoint *FindPointAt(const cMenuCursor &cursor);
  int HasStageEntry(const std::string &name, int bPart, int nPartX, int nPartY);
};

extern cWorldMap g_WorldMap;

// Choice labels of the map editor.
extern const LABELLIST g_WorldMapLabels, g_WorldClearLabels;

// A map larger than this on either side is damage, not a map.
constexpr int32_t kMaxWorldMapSide = 65536;
