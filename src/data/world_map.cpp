/*
 * Holds the world map and moves it between memory and its data file. Map, points, stage entries
 * and chip attributes each register their plain fields in a field table, and the inherited record
 * code loads and saves those; nested lists and the cell grid follow by hand, in the same order
 * both ways. Width, height, pitch and cell vector depend on each other, so resizing goes through
 * SetSize. Normalize pulls the cursor and points back inside the map around file access. The
 * searches at the end look points up by cell and stage entries by file key.
 */
#include "data/world_map.h"

#include <cstring>

#include "core/paths.h"
#include "core/report.h"
#include "core/text.h"
#include "media/input/menu_cursor.h"

cWorldMap g_WorldMap;

static const char *const s_WorldMapLabels[] = {"ワールド", "道", "壁", ""};
static const char *const s_WorldClearLabels[] = {"しない", "2周目へ突入", "タイトルへ戻る", ""};
// The count of 3 leaves out the empty string that ends the array.
const LABELLIST g_WorldMapLabels = {s_WorldMapLabels, 3};
const LABELLIST g_WorldClearLabels = {s_WorldClearLabels, 3};

// ---- cMapChipAttr ----

cMapChipAttr::cMapChipAttr() {
}

void cMapChipAttr::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_nReserved);
  AddField(&m_bBlock);
  AddField(&m_nCell);
  AddString(&m_strText);
  AddString(&m_strName);
}

// ---- cWorldStage ----

cWorldStage::cWorldStage() {
}

void cWorldStage::BuildFieldTable(int nVersion) {
  // Unsigned comparison makes a negative version pass every threshold below: -1 becomes
  // 4294967295.
  uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddField(&m_nKind);
  AddField(&m_nIcon);
  AddField(&m_nClearNo);
  AddField(&m_bPassable);
  AddField(&m_bReplayable);
  AddField(&m_nReserved);
  AddField(&m_nNeedClearNo);
  AddField(&m_nVarNo);
  AddField(&m_nVarValue);
  AddField(&m_nVarCmp);
  AddField(&m_nNeedScore, 1, v >= 209);
  AddField(&m_bPart, 1, v >= 758);
  AddField(&m_nPartX, 1, v >= 758);
  AddField(&m_nPartY, 1, v >= 758);
  AddString(&m_strTitle);
  AddString(&m_strFile);
}

void cWorldStage::Load(cFile &f) {
  cRecord::Load(f);
  // The field table switches this field on from version 209, so for an older file it is set here
  // to mean no score needed.
  if (g_FileVersion < 209) m_nNeedScore = 0;
}

// ---- cWorldPoint ----

cWorldPoint::cWorldPoint() {
  Clear();
  m_Stage.resize(1);
}

void cWorldPoint::SetDefault() {
  Clear();
  // Exactly one stage entry remains. An existing first entry keeps its contents, because resizing
  // down to 1 only drops the ones after it.
  if (m_Stage.empty())
    m_Stage.resize(1);
  else
    m_Stage.resize(1, m_Stage.At(0));
}

void cWorldPoint::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_nX);
  AddField(&m_nY);
  AddString(&m_strName);
}

void cWorldPoint::Load(cFile &f) {
  cRecord::Load(f);
  // The stage list follows the point's own fields, so after damage there is no known place to read
  // it from.
  if (f.Damaged()) return;
  LoadRecordList(f, m_Stage);
}

void cWorldPoint::Save(cFile &f) {
  cRecord::Save(f);
  SaveRecordList(f, m_Stage);
}

// ---- cWorldMap ----

cWorldMap::cWorldMap() {
  SetDefault();
}

void cWorldMap::SetDefault() {
  Clear();
  m_strName = "ワールド";
  m_nCursorX = 9;
  m_nCursorY = 7;
  m_nBackColor = 16;
  m_bBackPicture = 0;
  m_ChipAttr.resize(10);
  // Chips 0 to 4 block the cursor and 5 to 9 let it pass; each starts with the sheet cell of its
  // own number.
  for (int i = 0; i < 10; ++i) {
    cMapChipAttr &chip = m_ChipAttr.At(i);
    chip.m_nCell = i;
    chip.m_bBlock = i < 5 ? 1 : 0;
    chip.m_strName = i < 5 ? "通行不可" : "通行可";
  }
  // A width of 20 gives a pitch of 32, so the grid holds 15 * 32 = 480 cells.
  SetSize(20, 15);
  m_Point.clear();
  m_PointSet.clear();
  m_PointSet.resize(1);
  m_PointSet.At(0).m_strName = "デフォルト";
}

void cWorldMap::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_nWidth);
  AddField(&m_nHeight);
  AddField(&m_nPitch);
  AddField(&m_nPitchShift);
  AddField(&m_nCursorX);
  AddField(&m_nCursorY);
  AddField(&m_nBackColor);
  AddField(&m_bBackPicture);
  AddString(&m_strName);
  AddString(&m_strBackFile);
}

// Rounds the width up to a power of two by counting how often width - 1 can be halved. For 20 the
// values run 19, 9, 4, 2, 1, 0: shift 5, pitch 32. Starting from width - 1 keeps an exact 16 at
// pitch 16.
void cWorldMap::CalcPitch(int *pPitch, int *pShift, int nWidth) {
  *pShift = 0;
  int n = nWidth - 1;
  while (n != 0) {
    *pShift += 1;
    n = n / 2;
  }
  *pPitch = 1 << *pShift;
}

// Returns 1 when resized and 0 when refused, with the map unchanged. Points and cursor outside a
// smaller map stay as they are until Normalize runs.
int cWorldMap::SetSize(int nWidth, int nHeight) {
  // A side of 0 asks for nothing; negative or huge sides would overflow the
  // row pitch, so they are refused the same way.
  if (nWidth <= 0 || nHeight <= 0 || nWidth > kMaxWorldMapSide || nHeight > kMaxWorldMapSide) {
    ECLogF("SetSize()で 0 を指定しました！");
    return 0;
  }
  bool bOld = !m_nMap.empty();
  cVector<int32_t> oldMap;
  int nOldWidth = 0, nOldHeight = 0, nOldShift = 0;
  if (bOld) {
    ECLogF("nBeforeWidth = %d,nBeforePitch = %d,nBeforePitch_Shift = %d", m_nWidth, m_nPitch, m_nPitchShift);
    // The old cells need a copy of their own, as assign below overwrites the grid with zeros.
    oldMap = m_nMap;
    nOldWidth = m_nWidth;
    nOldHeight = m_nHeight;
    nOldShift = m_nPitchShift;
  }
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  CalcPitch(&m_nPitch, &m_nPitchShift, nWidth);
  m_nMap.assign((size_t)nHeight * (size_t)m_nPitch, 0);
  // A kept grid with an impossible shift has no cells to carry over.
  if (bOld && nOldWidth > 0 && nOldShift >= 0 && nOldShift < 31) {
    // Only the overlap is copied, with each grid addressed by its own shift. Going from width 20
    // to 40, cell (3, 2) moves from element 67 to element 131.
    for (int y = 0; y < nOldHeight && y < nHeight; ++y)
      for (int x = 0; x < nOldWidth && x < nWidth; ++x)
        m_nMap.At((y << m_nPitchShift) + x) = oldMap.At((y << nOldShift) + x);
  }
  return 1;
}

void cWorldMap::Normalize() {
  if (m_nCursorX >= m_nWidth) m_nCursorX = m_nWidth - 1;
  if (m_nCursorY >= m_nHeight) m_nCursorY = m_nHeight - 1;
  // The index stays put after an erase, because the next point has slid into that place.
  for (int i = 0; i < (int)m_Point.size();) {
    cWorldPoint &pt = m_Point.At(i);
    if (pt.m_nX >= m_nWidth || pt.m_nY >= m_nHeight)
      m_Point.erase(m_Point.begin() + i);
    else
      ++i;
  }
}

void cWorldMap::Load(cFile &f) {
  cRecord::Load(f);
  if (f.Damaged()) return;
  // Sizes that no editor writes would make every cell address overflow.
  if (m_nWidth <= 0 || m_nHeight <= 0 || m_nWidth > kMaxWorldMapSide || m_nHeight > kMaxWorldMapSide ||
      m_nPitchShift < 0 || m_nPitchShift >= 31) {
    f.SetDamaged();
    return;
  }
  if (!LoadRecordList(f, m_ChipAttr)) return;
  int32_t n = f.ReadInt32();
  m_nMap.clear();
  // The count comes from the file, so it is checked before any memory is sized by it; a failure
  // leaves the grid empty.
  if (f.Damaged() || !f.CheckCount(n, sizeof(int32_t))) return;
  m_nMap.resize((size_t)n);
  if (n && !f.Read(m_nMap.data(), (size_t)n * sizeof(int32_t))) return;
  if (!LoadRecordList(f, m_Point)) return;
  if (!LoadRecordList(f, m_PointSet)) return;
  Normalize();
}

void cWorldMap::Save(cFile &f) {
  // This changes the live map too: points beyond the right or bottom edge are gone after saving.
  Normalize();
  cRecord::Save(f);
  SaveRecordList(f, m_ChipAttr);
  f.WriteInt32((int32_t)m_nMap.size());
  if (!m_nMap.empty()) f.Write(m_nMap.data(), m_nMap.size() * sizeof(int32_t));
  SaveRecordList(f, m_Point);
  SaveRecordList(f, m_PointSet);
}

// The first match wins. The pointer leads into m_Point, so adding or erasing points can invalidate
// it.
cWorldPoint *cWorldMap::FindPoint(int x, int y) {
  for (int i = 0; i < (int)m_Point.size(); ++i) {
    cWorldPoint &pt = m_Point.At(i);
    if (pt.m_nX == x && pt.m_nY == y) return &pt;
  }
  return nullptr;
}

cWorldPoint *cWorldMap::FindPointAt(const cMenuCursor &cursor) {
  if (!cursor.m_pTop) return nullptr;
  return FindPoint(cursor.m_pTop->nX, cursor.m_pTop->nY);
}

// The stage key of a file path: the path without its extension, its last "-1"
// (the first part of a stage played in parts) cut off, and a dot in its place.
static std::string StageKeyOf(const std::string &file) {
  std::string s = file;
  StripExtensionStr(s);
  // Searches from the end, with i at least 1 so that s[i - 1] exists. Whatever follows the match
  // goes too: "cave-1" and "cave-1-0" both become "cave.".
  for (size_t i = s.size(); i-- > 1;) {
    if (s[i - 1] == '-' && s[i] == '1') {
      s.resize(i - 1);
      s += '.';
      return s;
    }
  }
  StrAppendFormat(s, ".");
  return s;
}

// The name must already be in the key form of StageKeyOf, final dot included.
int cWorldMap::HasStageEntry(const std::string &name, int bPart, int nPartX, int nPartY) {
  for (int i = 0; i < (int)m_Point.size(); ++i) {
    cWorldPoint &pt = m_Point.At(i);
    for (int j = 0; j < (int)pt.m_Stage.size(); ++j) {
      cWorldStage &st = pt.m_Stage.At(j);
      if (st.m_nKind != 0) continue;
      if (name != StageKeyOf(st.m_strFile)) continue;
      // A whole stage matches by name alone; a part must also agree in both part coordinates.
      if (bPart == 0) {
        if (st.m_bPart == 0) return 1;
      } else if (st.m_bPart != 0 && st.m_nPartX == nPartX && st.m_nPartY == nPartY) {
        return 1;
      }
    }
  }
  return 0;
}
