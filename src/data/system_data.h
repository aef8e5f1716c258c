// System.dat: everything that is the same for the whole game (title, menus,
// system messages, status header, rankings, lives, screen music, the System.ini
// defaults and the behaviour switches of older projects).
#pragma once

#include <cstdint>
#include <string>

#include "core/containers.h"
#include "core/record.h"

struct DDSURFACEDATA;

// One item of the play-screen header (0 total score, 1 stage score, 2 HP gauge,
// 3 SP gauge, 4 lives).
class cStatusItem : public cRecord {
public:
  int32_t m_bShow = 0;
  int32_t m_bIcon = 0;
  std::string m_strName;
  int32_t m_bShowValue = 0;
  int32_t m_nValueCells = 0;
  int32_t m_nLowValue = 0;
  int32_t m_bLowPercent = 0;

  cStatusItem();
  cStatusItem(const cStatusItem &src);
  cStatusItem &operator=(const cStatusItem &src);

  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
};

// The ranking setting of one play mode; the genre flags follow the body.
class cRankingConfig : public cRecord {
public:
  int32_t m_bEnable = 0;
  cVector<uint8_t> m_byGenre;  // 0 score, 1 remaining time, 2 clear time, 3 HP, 4 SP

  cRankingConfig();
  cRankingConfig(const cRankingConfig &src);
  cRankingConfig &operator=(const cRankingConfig &src);

  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
};

// One System.ini switch with its project default.
class cIniKey : public cRecord {
public:
  int32_t m_nType = 0;  // 0 integer, 1 text
  std::string m_strKey;
  int32_t m_nValue = 0;
  std::string m_strValue;

  cIniKey();
  cIniKey(const cIniKey &src);
  cIniKey &operator=(const cIniKey &src);

  void BuildFieldTable(int nVersion) override;
  void SetInt(const std::string &key, int value);
  void SetText(const std::string &key, const std::string &value);
};

// One menu entry; a hidden entry keeps its index, which is its meaning.
class cCmd : public cRecord {
public:
  int32_t m_bEnable = 1;
  std::string m_strText;

  cCmd();
  cCmd(const cCmd &src);
  cCmd &operator=(const cCmd &src);

  void BuildFieldTable(int nVersion) override;
  // Entries with m_bEnable set.
  static int GetCmdCount(const cVector<cCmd> &list);
};

class cSystemData : public cRecord {
public:
  std::string m_strTitle;

  // The field block, in file order (the first version of a gated row is in
  // BuildFieldTable).
  int32_t m_bExtraLife = 0;
  int32_t m_nExtraLifeScore = 0;
  int32_t m_bPauseHideStage = 0;
  int32_t m_bDigitPicture = 0;
  int32_t m_nFontFace = 0;
  int32_t m_bFontCentre = 0;
  int32_t m_bKeepTestPlayFlows = 0;
  int32_t m_bRecordReplay = 0;
  int32_t m_bTitleMenuPicture = 0;
  int32_t m_bStoryLifeCarry = 0;
  int32_t m_bStoryRetryMenu = 0;
  int32_t m_bMapShowLives = 0;
  int32_t m_nChallengeStages = 0;
  int32_t m_bChallengeAllOpen = 0;
  int32_t m_bMapShowHiScore = 0;
  int32_t m_bMapShowTotal = 0;
  int32_t m_bCarryStatusStory = 0;
  int32_t m_bPauseRetryStory = 0;
  int32_t m_bChallengeShowRecord = 0;
  int32_t m_bChallengeShowTotal = 0;
  int32_t m_bCarryStatusChallenge = 0;
  int32_t m_bPauseRetryChallenge = 0;
  int32_t m_bCarryStatusFree = 0;
  int32_t m_bCarryStatusCommandLine = 0;
  int32_t m_bFullColor = 0;
  uint8_t m_byTransRed = 0;
  uint8_t m_byTransGreen = 0;
  uint8_t m_byTransBlue = 0;
  int32_t m_bMoveFollowsScroll = 0;
  int32_t m_nRetiredSwitch = 0;  // only in files of 221 to 259; nothing reads it
  int32_t m_bGrowByHitBox = 0;
  int32_t m_bKeepDeadChara = 0;
  int32_t m_bD3DInvincibleTint = 0;
  int32_t m_nColorAnimStep = 0;
  int32_t m_bPaletteCycle = 0;
  int32_t m_bPauseMapStory = 0;
  int32_t m_bFlowNoFrameMark = 0;
  int32_t m_bEdgeSummonOld = 0;
  int32_t m_bBlockProtectAlways = 0;
  int32_t m_bKeySeqOld = 0;
  int32_t m_bLandWhileRising = 0;
  int32_t m_bMoveTimingSigned = 0;
  int32_t m_nReserved696 = 0;
  int32_t m_bStartAllCharas = 0;
  int32_t m_bWarpOld = 0;
  int32_t m_bChargeAngleOld = 0;
  int32_t m_bRangeByHitBox = 0;
  int32_t m_bFlowMarkEarly = 0;
  int32_t m_bJumpOld = 0;
  int32_t m_bExprOld = 0;
  int32_t m_bDamageFlowsAtOnce = 0;
  int32_t m_bHarmlessTouchOnly = 0;
  int32_t m_bCloneOriginFixed = 0;
  int32_t m_bStraightMoveOld = 0;
  int32_t m_bCeilingKeepImpact = 0;
  int32_t m_bDistanceNoRefresh = 0;
  int32_t m_nDepthD3D = 0;
  int32_t m_nDepthDD = 0;

  // The lists, in the order the file holds them.
  cVector<uint8_t> m_byCarryOver;      // 25 hero attribute groups carried between stages
  cVector<uint8_t> m_byCarryClear;     // 25 groups whose stored mark is dropped on a clear
  cVector<cStatusItem> m_StatusItem;   // 5 header items
  cVector<int32_t> m_nStartLife;       // per play mode
  cVector<int32_t> m_bInfiniteLife;    // per play mode
  cVector<cRankingConfig> m_RankingConfig;  // per play mode
  cVector<std::string> m_strMessage;   // 29 system messages
  cVector<std::string> m_strSysSeFile; // sound-effect entries 0..16
  cVector<int32_t> m_nScreenBgm;       // Bgm rows: title, world map, challenge, options
  cVector<uint8_t> m_byScreenBgmLoop;  // their loop arguments
  cVector<cCmd> m_TitleMenu;
  cVector<cCmd> m_MapMenu;
  cVector<cCmd> m_OptionMenu;
  cVector<std::string> m_strRankEntryMode;  // the four ranking-registration modes
  cVector<cIniKey> m_IniKey;           // the System.ini switches

  cSystemData();
  cSystemData(const cSystemData &) = delete;
  cSystemData &operator=(const cSystemData &) = delete;

  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
  void SetDefault();

  // Screen music numbers outside the loaded music table (negative ones too) become 0.
  void ClampBgmNumbers();
  // Genres enabled for a play mode's ranking; 0 when the mode keeps none.
  int GetRankingGenreNum(int nMode);

private:
  void LoadLists(cFile &f);
  void Migrate();
};

extern cSystemData g_SystemData;

// Number of System.dat's system sounds: sound-effect entries 0..16.
constexpr int kSystemSoundCount = 17;

// The graphics layer's framed window box of the 16-dot game font: draws text
// (lines ending in "\n", taken verbatim) in a w × h box with its top-left corner
// at (x, y) on the surface. The graphics layer sets it; unset, nothing is drawn.
extern void (*g_pfnDrawFontBox)(DDSURFACEDATA *surface, int x, int y, int w, int h, const char *text);

// Index of the n-th enabled entry (from 0); 0 when there are too few.
int GetCmdNum(int n, const cVector<cCmd> &list);
// Left edge of a window of system messages nFirst.. centred on x.
int GetMessageWindowX(int x, int nFirst, int nCount, int bCursor);
// System messages nFirst .. nFirst + nCount - 1 as the lines of one framed window.
void DrawMessageWindow(DDSURFACEDATA *surface, int x, int y, int nFirst, int nCount, int bCursor);
// 1 when a value is low for status item nItem (the HP and SP gauges).
int IsStatusLow(int nItem, int nValue, int nMax);

// The texts of System.dat's text lists: a 32-bit length + 1, then the bytes and a NUL.
int ReadStdString(std::string &s, cFile &f);
void WriteStdString(const std::string &s, cFile &f);

// Writes a System.dat holding the defaults of a new project (and the title) at
// the working version. 1 when the file was written.
int WriteDefaultSystemData(const char *path, const char *title = "");
