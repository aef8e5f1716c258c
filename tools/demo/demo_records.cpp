// The demo game's record files: System.dat, the ten tables, the world map,
// the common palette (demo_palette.cpp) and two stages, written by the
// player's own records.
#include <filesystem>

#include "data/common_palette.h"
#include "data/database.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "demo.h"
#include "demo_palette.h"
#include "demo_flows.h"
#include "demo_stage.h"

namespace {

cEdBlock Ground(int x, int y) {
  cEdBlock b;
  b.m_sX = (int16_t)x;
  b.m_sY = (int16_t)y;
  b.m_sGraphic = 1;
  b.m_strName = "地面";
  return b;
}

cEdChara Hero() {
  cEdChara c;
  c.m_strName = "主人公";
  c.m_sGraphic = 1;
  c.m_byControl = 0;
  c.m_byFacing = 1;
  c.m_nMhp = 3;
  return c;
}

// An enemy that walks back and forth: wait, then turn, for ever.
cEdChara Enemy() {
  cEdChara c;
  c.m_strName = "てき";
  c.m_sGraphic = 2;
  c.m_byControl = 1;
  c.m_nMhp = 1;
  c.m_nGetsc = 100;
  cEdFlow flow;
  flow.m_byTrigger = FLOWTRIGGER_ALWAYS;
  cEdFlowCmd wait;
  wait.m_byKind = FLOWCMD_WAIT;
  wait.m_sTime = 10;
  cEdFlowCmd turn;
  turn.m_byKind = FLOWCMD_CHANGEFACING;
  flow.m_Cmd = {wait, turn};
  c.m_Flows.push_back(flow);
  return c;
}

cEdItem Coin() {
  cEdItem it;
  it.m_strName = "コイン";
  it.m_sGraphic = 1;
  return it;
}

template <class T>
T At(T def, int x, int y) {
  def.m_sX = (int16_t)x;
  def.m_sY = (int16_t)y;
  return def;
}

// A stage of the given width: a floor along the bottom row with gaps at the
// columns listed, the hero at the left, an enemy and a coin further on.
bool WriteStage(const char *path, const char *name, int nWidth, std::initializer_list<int> gaps) {
  cStageData s;
  s.m_strName = name;
  s.m_nWidth = nWidth;
  s.m_nHeight = 15;
  s.m_bTimeLimit = 1;
  s.m_nBgm = 5;
  s.m_PaletteBlocks.push_back(Ground(0, 0));
  for (int x = 0; x < nWidth; ++x) {
    bool bGap = false;
    for (int g : gaps) bGap = bGap || g == x;
    if (!bGap) s.m_PlacedBlocks.push_back(Ground(x, 14));
  }
  s.m_PlacedCharas.push_back(At(Hero(), 2, 13));
  s.m_PlacedCharas.push_back(At(Enemy(), nWidth / 2, 13));
  s.m_PlacedItems.push_back(At(Coin(), 8, 11));
  AddHeroPlay(s.m_PlacedCharas.At(0));
  AddEnemyPlay(s.m_PlacedCharas.At(1));
  AddStagePlay(s);
  AddFlowShowcase(s);
  s.m_ValInfos.resize(10);
  return s.SaveFile(path) == 1;
}

bool WriteWorldMap() {
  cWorldMap map;
  map.m_nMap.Fill(5);  // open ground everywhere
  cWorldPoint first;
  first.m_nX = 9;
  first.m_nY = 7;
  first.m_strName = "はじまり";
  cWorldStage &st = first.m_Stage.At(0);
  st.m_nKind = 0;
  st.m_nClearNo = 1;
  st.m_strTitle = "はじまりの面";
  st.m_strFile = "data\\lvlx\\stage1.lvlx";
  cWorldPoint second;
  second.m_nX = 12;
  second.m_nY = 7;
  second.m_strName = "つぎ";
  cWorldStage &st2 = second.m_Stage.At(0);
  st2.m_nClearNo = 2;
  st2.m_nNeedClearNo = 1;
  st2.m_strTitle = "つぎの面";
  st2.m_strFile = "data\\lvlx\\stage2.lvlx";
  map.m_Point = {first, second};
  return map.SaveFile("WorldMap.dat") == 1;
}

// System.dat names the demo's system sounds and plays Bgm rows 1 to 4 on the screens.
bool WriteSystemData() {
  cSystemData sd;
  sd.m_strTitle = "Quorvane デモ";
  sd.m_strSysSeFile.resize(17);
  for (int i = 0; i < 17; ++i) sd.m_strSysSeFile.At(i) = g_DemoSystemSounds[i];
  for (int i = 0; i < 4; ++i) sd.m_nScreenBgm.At(i) = i + 1;
  return sd.SaveFile("System.dat") == 1;
}

// Row 0 ("none") followed by one row per file, named after it.
template <class Row, class Table, size_t N>
void SetFileRows(Table &table, const char *const (&files)[N]) {
  table.resize(1);
  for (const char *file : files) {
    Row row;
    row.m_strName = file;
    row.m_strFile = file;
    table.push_back(row);
  }
}

// The default tables, with the demo's sounds as Sound rows 1 on and its music
// as Bgm rows 1 to 5 (row 5 is the stages' music).
bool WriteDatabase() {
  cDatabase db;
  SetFileRows<cDbSound>(db.m_Sound, g_DemoDatabaseSounds);
  SetFileRows<cDbBgm>(db.m_Bgm, g_DemoMusic);
  // Row 0 of the effect tables is "no effect" as the player reads it.
  db.FixNoneEntries();
  std::error_code ec;
  std::filesystem::create_directories("database", ec);
  return !ec && db.SaveAll(".") == 1;
}

}  // namespace

bool WriteDemoRecords(const char *dir) {
  std::error_code ec;
  std::filesystem::path old = std::filesystem::current_path(ec);
  std::filesystem::current_path(dir, ec);
  if (ec) return false;
  std::filesystem::create_directories("lvlx", ec);
  uint32_t nVersion = g_DataVersion;
  g_DataVersion = kDataVersion;
  bool ok = WriteSystemData();
  ok = ok && WriteDatabase();
  ok = ok && WriteDemoCommonPalette(".");
  ok = ok && WriteWorldMap();
  ok = ok && WriteStage("lvlx\\stage1.lvlx_782", "はじまりの面", 40, {});
  ok = ok && WriteStage("lvlx\\stage2.lvlx_782", "つぎの面", 60, {20, 21, 35});
  g_DataVersion = nVersion;
  std::filesystem::current_path(old, ec);
  return ok;
}
