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
#include "demo_world.h"

namespace {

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
bool WriteStage(const char *path, const char *name, int nWidth, std::initializer_list<int> gaps,
                bool bNearPicture = false) {
  cStageData s;
  s.m_strName = name;
  s.m_nWidth = nWidth;
  s.m_nHeight = 15;
  s.m_bTimeLimit = 1;
  s.m_nBgm = 5;
  s.m_PaletteBlocks.push_back(GroundBlock(0, 0));
  for (int x = 0; x < nWidth; ++x) {
    bool bGap = false;
    for (int g : gaps) bGap = bGap || g == x;
    if (!bGap) s.m_PlacedBlocks.push_back(GroundBlock(x, 14));
  }
  s.m_PlacedCharas.push_back(At(HeroChara(), 2, 13));
  s.m_PlacedCharas.push_back(At(Enemy(), nWidth / 2, 13));
  s.m_PlacedItems.push_back(At(Coin(), 8, 11));
  AddHeroPlay(s.m_PlacedCharas.At(0));
  AddEnemyPlay(s.m_PlacedCharas.At(1));
  AddStagePlay(s);
  AddFlowShowcase(s);
  s.m_ValInfos.resize(10);
  AddPictureBacks(s, bNearPicture);
  return s.SaveFile(path) == 1;
}

// Each system message of the demo says something of its own, so a screen that
// shows the wrong one is seen at once.
const char *const kDemoMessages[29] = {
  "ステージ",                    //  0 challenge select: label of a stage number
  "ステージ番号",                //  1
  "ベスト：",                    //  2 world map: best score
  "ハイスコア",                  //  3 challenge select: record heading
  "トータル：",                  //  4 total score
  "スコア",                      //  5 ranking genre 0
  "残り時間",                    //  6 ranking genre 1
  "クリア時間",                  //  7 ranking genre 2
  "残りＨＰ",                    //  8 ranking genre 3
  "残りＳＰ",                    //  9 ranking genre 4
  "ステージに挑む",              // 10 stage entry window
  "まだ挑まない",                // 11
  "ここにセーブする",            // 12 save window
  "セーブしない",                // 13
  "オートセーブする",            // 14 autosave window
  "オートセーブしない",          // 15
  "先に一度「セーブ」して下さい", // 16 autosave before any save
  "タイトルへ戻る",              // 17 to-title window
  "マップに残る",                // 18
  "ゲームをやめる",              // 19 pause menu 0
  "つづける",                    // 20 pause menu 1
  "やりなおす",                  // 21 pause menu 2
  "マップへ戻る",                // 22 pause menu 3
  "リトライする",                // 23 retry menu
  "ワールドマップへ",            // 24
  "Ｖキーで種類を切り替え",      // 25 genre-switch hint
  "スペースキーでタイトルへ",    // 26
  "スペースキーでおしまい",      // 27
  "Ｆ３キーでランキングに登録",  // 28 registration key hint
};

// The options by their kinds: colour scheme, music, volume, registration mode, name, back.
const char *const kDemoOptionTexts[6] = {"カラー", "ＢＧＭ", "効果音", "ランキング登録", "ランキング登録名", "もどる"};

// System.dat: every menu entry on, the demo's system sounds, Ogg music on the
// title, MIDI on the world map and the challenge list and none on the options;
// rankings for story, challenge and free play, three lives, replays recorded,
// three challenge stages that open one after another.
bool WriteSystemData() {
  cSystemData sd;
  sd.m_strTitle = "Quorvane デモ";
  sd.m_strSysSeFile.resize(17);
  for (int i = 0; i < 17; ++i) sd.m_strSysSeFile.At(i) = g_DemoSystemSounds[i];
  sd.m_nScreenBgm = cVector<int32_t>{1, 2, 3, 0};
  for (cVector<cCmd> *menu : {&sd.m_TitleMenu, &sd.m_MapMenu, &sd.m_OptionMenu})
    for (cCmd &entry : *menu) entry.m_bEnable = 1;
  for (int i = 0; i < 6 && i < (int)sd.m_OptionMenu.size(); ++i) sd.m_OptionMenu.At(i).m_strText = kDemoOptionTexts[i];
  sd.m_strMessage.resize(29);
  for (int i = 0; i < 29; ++i) sd.m_strMessage.At(i) = kDemoMessages[i];
  for (int i = 0; i < 3; ++i) sd.m_RankingConfig.At(i).m_bEnable = 1;
  sd.m_nStartLife = cVector<int32_t>{3, 3, 3, 3};
  sd.m_bInfiniteLife = cVector<int32_t>{0, 0, 0, 0};
  sd.m_bRecordReplay = 1;
  sd.m_nChallengeStages = 3;
  sd.m_bChallengeAllOpen = 0;
  sd.m_bMapShowLives = 1;
  sd.m_bMapShowHiScore = 1;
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
  ok = ok && WriteDemoWorldMap();
  ok = ok && WriteStage("lvlx\\stage1.lvlx_782", "はじまりの面", 40, {}, true);
  ok = ok && WriteStage("lvlx\\stage2.lvlx_782", "つぎの面", 60, {20, 21, 35});
  ok = ok && WriteDemoStoryStages();
  g_DataVersion = nVersion;
  std::filesystem::current_path(old, ec);
  return ok;
}
