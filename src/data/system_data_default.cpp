// What a new project holds before its System.dat is read: every switch, list
// and built-in text.
#include "data/system_data.h"

namespace {

struct STATUSITEMDEFAULT {
  int32_t bShow, bIcon, nValueCells;
  const char *pszName;
};

const STATUSITEMDEFAULT g_StatusItemDefaults[5] = {
  {1, 1, 4, "スコア"},  // 0 total score
  {1, 1, 3, "スコア"},  // 1 stage score
  {1, 1, 0, "HP"},      // 2 HP gauge
  {1, 1, 0, "SP"},      // 3 SP gauge
  {1, 1, 2, "人"},      // 4 lives
};

const char *const g_TitleMenuTexts[7] = {
  "はじめから",    // 0 new game
  "つづきから",    // 1 continue
  "チャレンジ",    // 2 challenge
  "フリー",        // 3 free play
  "リプレイ",      // 4 replay
  "オプション",    // 5 options
  "しゅうりょう",  // 6 quit
};

const char *const g_MapMenuTexts[4] = {
  "セーブ",        // 0 save
  "オートセーブ",  // 1 autosave
  "もどる",        // 2 back
  "タイトルへ",    // 3 to the title
};

const char *const g_OptionMenuTexts[6] = {
  "BGM",
  "SE",
  "ランキング登録",
  "ランキング登録名",
  "もどる",
  "",
};

const char *const g_RankEntryModeTexts[4] = {
  "手動登録（登録名入力）",
  "手動登録（登録名固定）",
  "自動登録（登録名入力）",
  "自動登録（登録名固定）",
};

const char *const g_SystemMessageTexts[29] = {
  "ワールド",                                        //  0 challenge select: label of a stage number
  "ステージ",                                        //  1
  "スコア",                                          //  2 world map: best score
  "ハイスコア",                                      //  3 challenge select: record heading
  "トータルスコア",                                  //  4 total score
  "スコア",                                          //  5 ranking genre 0
  "残り時間",                                        //  6 ranking genre 1
  "クリア時間",                                      //  7 ranking genre 2
  "残りHP",                                          //  8 ranking genre 3
  "残りSP",                                          //  9 ranking genre 4
  "ステージに挑む",                                  // 10 stage entry window
  "やっぱりやめる",                                  // 11
  "セーブする",                                      // 12 save window
  "やっぱりやめる",                                  // 13
  "オートセーブＯＮ",                                // 14 autosave window
  "オートセーブＯＦＦ",                              // 15
  "保存先が不明です！一度は「セーブ」して下さい！",  // 16 autosave before any save
  "タイトルへ戻る",                                  // 17 to-title window
  "やっぱりやめる",                                  // 18
  "しゅうりょう",                                    // 19 pause menu 0
  "つづける",                                        // 20 pause menu 1
  "リトライ",                                        // 21 pause menu 2
  "マップへ戻る",                                    // 22 pause menu 3
  "リトライ",                                        // 23 retry menu
  "マップへ戻る",                                    // 24
  "Vキーでジャンルの切り替え",                       // 25 genre-switch hint
  "スペースキーでタイトルへ戻る",                    // 26
  "スペースキーで終了",                              // 27
  "F3キーでランキングへ登録",                        // 28 registration key hint
};

struct INIKEYDEFAULT {
  const char *pszKey;
  int32_t nType;  // 0 integer, 1 text
  int32_t nValue;
  const char *pszValue;
};

const INIKEYDEFAULT g_IniKeyDefaults[10] = {
  {"Direct3D",        0, 2, ""},
  {"WindowMode",      0, 0, ""},
  {"Bpp",             0, 0, ""},
  {"VSync",           0, 2, ""},
  {"D3D_FontCache",   0, 0, ""},
  {"DD_FontCache",    0, 1, ""},
  {"DD_VideoStretch", 0, 0, ""},
  {"ShowFps",         0, 1, ""},
  {"FreeStage",       1, 0, ""},
  {"English",         0, 0, ""},
};

template <size_t N>
void SetMenu(cVector<cCmd> &menu, const char *const (&texts)[N]) {
  menu.clear();
  menu.resize(N);
  for (int i = 0; i < (int)N; ++i) menu.At(i).m_strText = texts[i];
}

template <size_t N>
void SetTexts(cVector<std::string> &list, const char *const (&texts)[N]) {
  list.clear();
  list.resize(N);
  for (int i = 0; i < (int)N; ++i) list.At(i) = texts[i];
}

}  // namespace

void cSystemData::SetDefault() {
  // 1. Every registered scalar 0 and an empty title, in the working layout.
  Clear();

  // 2. Scalars.
  m_nExtraLifeScore = 100;
  m_bPauseHideStage = 1;
  m_bDigitPicture = 0;
  m_nFontFace = 60;
  m_bRecordReplay = 1;
  m_bTitleMenuPicture = 1;
  m_bCarryStatusStory = 1;
  m_bCarryStatusChallenge = 1;
  m_bCarryStatusFree = 1;
  m_bPauseRetryStory = 1;
  m_bPauseMapStory = 1;
  m_bPauseRetryChallenge = 1;
  m_nColorAnimStep = 16;

  // 3. The hero carries its graphic, animation set, maximum HP and SP,
  // body-attack power and impact, impact resistance, stopping ease and flows.
  m_byCarryOver.assign(25, 0);
  for (int i : {0, 1, 13, 14, 16, 17, 19, 20, 21}) m_byCarryOver.At(i) = 1;

  // 4. A clear drops the stored current HP and SP.
  m_byCarryClear.assign(25, 0);
  m_byCarryClear.At(11) = 1;
  m_byCarryClear.At(12) = 1;

  // 5. The header items.
  m_StatusItem.clear();
  m_StatusItem.resize(5);
  for (int i = 0; i < 5; ++i) {
    cStatusItem &item = m_StatusItem.At(i);
    item.m_bShow = g_StatusItemDefaults[i].bShow;
    item.m_bIcon = g_StatusItemDefaults[i].bIcon;
    item.m_nValueCells = g_StatusItemDefaults[i].nValueCells;
    item.m_strName = g_StatusItemDefaults[i].pszName;
  }

  // 6. Story, challenge and free play rank every genre; replay playback none.
  m_RankingConfig.clear();
  m_RankingConfig.resize(4);
  for (int i = 0; i < 3; ++i) {
    m_RankingConfig.At(i).m_bEnable = 1;
    m_RankingConfig.At(i).m_byGenre.assign(5, 1);
  }
  m_RankingConfig.At(3).m_bEnable = 0;
  m_RankingConfig.At(3).m_byGenre.assign(5, 0);

  // 7 to 10. Menus and the ranking-registration modes.
  SetMenu(m_TitleMenu, g_TitleMenuTexts);
  SetMenu(m_MapMenu, g_MapMenuTexts);
  SetMenu(m_OptionMenu, g_OptionMenuTexts);
  SetTexts(m_strRankEntryMode, g_RankEntryModeTexts);

  // 11. Scalars.
  m_bStoryLifeCarry = 1;
  m_bStoryRetryMenu = 1;
  m_bMapShowLives = 1;
  m_nChallengeStages = 40;
  m_bChallengeAllOpen = 1;

  // 12, 13. Lives per play mode: story, challenge, free, replay playback.
  m_nStartLife = cVector<int32_t>{5, 5, 5, 99};
  m_bInfiniteLife = cVector<int32_t>{1, 1, 1, 1};

  // 14. Scalars.
  m_bMapShowHiScore = 1;
  m_bMapShowTotal = 1;
  m_bChallengeShowRecord = 1;
  m_bChallengeShowTotal = 1;

  // 15 to 18. Messages, system sounds and the screens' music.
  SetTexts(m_strMessage, g_SystemMessageTexts);
  m_strSysSeFile.clear();
  m_strSysSeFile.resize(kSystemSoundCount);
  m_nScreenBgm.assign(4, 0);
  m_byScreenBgmLoop.assign(4, 1);

  // 19. The System.ini switches.
  m_IniKey.clear();
  m_IniKey.resize(10);
  for (int i = 0; i < 10; ++i) {
    const INIKEYDEFAULT &d = g_IniKeyDefaults[i];
    if (d.nType == 0)
      m_IniKey.At(i).SetInt(d.pszKey, d.nValue);
    else
      m_IniKey.At(i).SetText(d.pszKey, d.pszValue);
  }
}
