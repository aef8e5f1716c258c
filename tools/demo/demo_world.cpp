// The demo's world map: a 30 x 20 island with a rock wall that a gate crosses
// and a river that a bridge crosses, and the stages of the story along the road
// from the start to the last stage; the stages that are not stage 1 or 2 and
// the challenge stages.
#include "demo_world.h"

#include <cstring>
#include <string>

#include "data/stage_data.h"
#include "data/world_map.h"
#include "demo_stage.h"

namespace {

// The chips, one row of the sheet each (bmp\WorldMapChip.bmp draws them in this order).
struct CHIPROW {
  char cMap;  // how the map rows below spell it
  int bBlock;
  const char *pszName;
};
const CHIPROW kChips[10] = {
    {'~', 1, "水"},  {'#', 1, "岩壁"}, {'T', 1, "木"},   {'^', 1, "山"}, {'|', 1, "柵"},
    {'.', 0, "草原"}, {'=', 0, "道"},  {'H', 0, "橋"},   {':', 0, "砂"}, {'*', 0, "花"},
};

constexpr int kMapWidth = 30, kMapHeight = 20;
const char *const kMapRows[kMapHeight] = {
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
    "~~..T...TT.....#......~..^^^~~",
    "~....*.....T...#..T...~.^^.^^~",
    "~.T......T.....#......~...^..~",
    "~...*...=......#...*..~.....T~",
    "~.......=...T..#......~..*...~",
    "~..T....=......#..T...~......~",
    "~.......=..*...#......~...T..~",
    "~.*.....=......#......~......~",
    "~.......=...T..#...*..~..*...~",
    "~.====================H=====.~",
    "~.....T.....=..#......~......~",
    "~...........=..#...*..~..T...~",
    "~..*........=..#......~......~",
    "~.....T........#..T...~...*..~",
    "~..*.....T.....#......~......~",
    "~.T....*.......#....T.~..T...~",
    "~.......T......#......~......~",
    "~~..*.....::...#......~....~~~",
    "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~",
};

// Rows of the event sheet (bmp\WorldEvent.bmp): uncleared in column 0, cleared in column 1.
enum { ICON_FIRST, ICON_SECOND, ICON_COURSE, ICON_KEY, ICON_GATE, ICON_ONCE, ICON_LAST, ICON_CLOSED };

// One entry of a point: a stage, or (kind 2) something in the way.
struct ENTRYROW {
  int x, y;
  const char *pszPoint;
  int nKind, nIcon, nClearNo, bReplayable, nNeedClearNo, nVarNo, nVarValue, nVarCmp, nClearAction;
  const char *pszTitle, *pszFile;
};
// A point's entries are in file order: the first whose conditions hold is active.
const ENTRYROW kEntries[] = {
    // x   y  point          kind icon         clear replay need var value cmp action title              file
    { 5, 10, "はじまり",     0, ICON_FIRST,  1, 1, 0,  0, 0, 0, 0, "はじまりの面",   "data\\lvlx\\stage1.lvlx"},
    { 8,  4, "つぎ",         0, ICON_SECOND, 2, 1, 1,  0, 0, 0, 0, "つぎの面",       "data\\lvlx\\stage2.lvlx"},
    {10, 10, "ふたつの道",   0, ICON_COURSE, 3, 1, 1,  0, 0, 0, 0, "ふたつの道",     "data\\lvlx\\course-1.lvlx"},
    {10, 10, "ふたつの道",   2, ICON_CLOSED, 0, 0, 0,  0, 0, 0, 0, "",               ""},
    {12, 13, "鍵",           0, ICON_KEY,    4, 1, 0,  0, 0, 0, 0, "鍵の面",         "data\\lvlx\\key.lvlx"},
    // Closed while common variable 10 is not 1; the key stage's goal sets it.
    {15, 10, "門",           2, ICON_GATE,   0, 0, 0, 10, 1, 1, 0, "門",             ""},
    {19, 10, "一度きり",     0, ICON_ONCE,   5, 0, 0,  0, 0, 0, 0, "一度きりの面",   "data\\lvlx\\once.lvlx"},
    // Its clear ends the story: the next round begins.
    {25, 10, "さいご",       0, ICON_LAST,   6, 1, 5,  0, 0, 0, 1, "さいごの面",     "data\\lvlx\\last.lvlx"},
    {25, 10, "さいご",       2, ICON_CLOSED, 0, 0, 0,  0, 0, 0, 0, "",               ""},
};

cWorldStage Entry(const ENTRYROW &r) {
  cWorldStage st;
  st.m_nKind = r.nKind;
  st.m_nIcon = r.nIcon;
  st.m_nClearNo = r.nClearNo;
  st.m_bReplayable = r.bReplayable;
  st.m_nReserved = r.nClearAction;
  st.m_nNeedClearNo = r.nNeedClearNo;
  st.m_nVarNo = r.nVarNo;
  st.m_nVarValue = r.nVarValue;
  st.m_nVarCmp = r.nVarCmp;
  st.m_strTitle = r.pszTitle;
  st.m_strFile = r.pszFile;
  return st;
}

bool SaveRunStage(const char *path, const char *name, int nWidth, const std::string &goalCode = "") {
  cStageData s;
  MakeRunStage(s, name, nWidth, goalCode);
  return s.SaveFile(path) == 1;
}

}  // namespace

bool WriteDemoWorldMap() {
  cWorldMap map;
  map.m_strName = "デモの島";
  map.m_nCursorX = 3;
  map.m_nCursorY = 10;
  map.m_nBackColor = 16 + 16 * 7 + 10;  // the sea's blue, as on the background picture
  map.m_bBackPicture = 1;
  map.m_strBackFile = "bmp\\WorldBack.bmp";
  for (int i = 0; i < 10; ++i) {
    cMapChipAttr &chip = map.m_ChipAttr.At(i);
    chip.m_bBlock = kChips[i].bBlock;
    chip.m_nCell = i;
    chip.m_strName = kChips[i].pszName;
  }
  if (!map.SetSize(kMapWidth, kMapHeight)) return false;
  for (int y = 0; y < kMapHeight; ++y) {
    if (std::strlen(kMapRows[y]) != (size_t)kMapWidth) return false;
    for (int x = 0; x < kMapWidth; ++x) {
      int chip = -1;
      for (int i = 0; i < 10; ++i)
        if (kChips[i].cMap == kMapRows[y][x]) chip = i;
      if (chip < 0) return false;
      map.m_nMap.At((y << map.m_nPitchShift) + x) = chip;
    }
  }
  map.m_Point.clear();
  for (const ENTRYROW &r : kEntries) {
    bool bSamePoint = !map.m_Point.empty() && map.m_Point.back().m_nX == r.x && map.m_Point.back().m_nY == r.y;
    if (!bSamePoint) {
      cWorldPoint pt;
      pt.m_nX = r.x;
      pt.m_nY = r.y;
      pt.m_strName = r.pszPoint;
      pt.m_Stage.clear();
      map.m_Point.push_back(pt);
    }
    map.m_Point.back().m_Stage.push_back(Entry(r));
  }
  return map.SaveFile("WorldMap.dat") == 1;
}

bool WriteDemoStoryStages() {
  // The older numbered version of the key stage: the loader takes the newest.
  return SaveRunStage("lvlx\\course-1.lvlx_782", "ふたつの道（前半）", 20) &&
         SaveRunStage("lvlx\\course-2.lvlx_782", "ふたつの道（後半）", 24) &&
         SaveRunStage("lvlx\\key.lvlx_700", "鍵の面（古い版）", 30) &&
         SaveRunStage("lvlx\\key.lvlx_782", "鍵の面", 20, "C10 = 1") &&
         SaveRunStage("lvlx\\once.lvlx_782", "一度きりの面", 20) &&
         SaveRunStage("lvlx\\last.lvlx_782", "さいごの面", 28) &&
         // The first challenge's goal is worth points, so its best score shows in the list.
         SaveRunStage("lvlx\\c01-1.lvlx_782", "チャレンジ１", 20, "score = 300") &&
         SaveRunStage("lvlx\\c02-1.lvlx_782", "チャレンジ２", 24) &&
         SaveRunStage("lvlx\\c03-1.lvlx_782", "チャレンジ３", 28);
}
