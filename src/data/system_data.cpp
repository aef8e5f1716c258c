#include "data/system_data.h"

#include <cstring>

#include "core/report.h"
#include "core/text.h"
#include "data/database.h"
#include "media/gfx/font.h"

cSystemData g_SystemData;

// The message window is a window box of the 16-dot font; the text goes in as "%s"
// so that a '%' of a message stays itself.
static void DrawFontBox(DDSURFACEDATA *surface, int x, int y, int w, int h, const char *text) {
  g_Fonts[1].PrintfBox(surface, x, y, w, h, "%s", text);
}
void (*g_pfnDrawFontBox)(DDSURFACEDATA *surface, int x, int y, int w, int h, const char *text) = DrawFontBox;

// ---- texts of the text lists ----

int ReadStdString(std::string &s, cFile &f) {
  uint32_t len = 0;
  if (!f.ReadValue(len)) return 0;
  if (len == 1) {
    s.clear();
    return 1;
  }
  // A length the rest of the file cannot hold is damage, never an allocation.
  if (len == 0 || len > f.Remaining()) {
    f.SetDamaged();
    return 0;
  }
  const char *p = (const char *)f.Data() + f.Position();
  s.assign(p, strnlen(p, len));
  f.Skip(len);
  return 1;
}

void WriteStdString(const std::string &s, cFile &f) {
  // Cut at the first NUL, and to what a file text may hold at a character boundary.
  size_t n = strnlen(s.c_str(), s.size());
  if (n > kMaxSavedString) n = SJISCutLength(s.c_str(), kMaxSavedString);
  uint32_t len = (uint32_t)n + 1;
  f.WriteValue(len);
  if (len != 1) {
    f.Write(s.data(), n);
    f.WriteValue('\0');
  }
}

// ---- cStatusItem ----

cStatusItem::cStatusItem() {}

cStatusItem::cStatusItem(const cStatusItem &src) : cRecord() {
  *this = src;
}

cStatusItem &cStatusItem::operator=(const cStatusItem &src) {
  if (this == &src) return *this;
  m_bShow = src.m_bShow;
  m_bIcon = src.m_bIcon;
  m_strName = src.m_strName;
  m_bShowValue = src.m_bShowValue;
  m_nValueCells = src.m_nValueCells;
  m_nLowValue = src.m_nLowValue;
  m_bLowPercent = src.m_bLowPercent;
  return *this;
}

void cStatusItem::BuildFieldTable(int nVersion) {
  const uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddField(&m_bShow);
  AddField(&m_bIcon);
  AddField(&m_nValueCells);
  AddField(&m_bShowValue,  1, v >= 204);
  AddField(&m_nLowValue,   1, v >= 587);
  AddField(&m_bLowPercent, 1, v >= 587);
  AddString(&m_strName);
}

void cStatusItem::Load(cFile &f) {
  cRecord::Load(f);
  // Older editors always wrote the number over the gauges.
  if (g_FileVersion < 204) m_bShowValue = 1;
}

void cStatusItem::Save(cFile &f) { cRecord::Save(f); }

// ---- cRankingConfig ----

cRankingConfig::cRankingConfig() : m_byGenre(5, 0) {}

cRankingConfig::cRankingConfig(const cRankingConfig &src) : cRecord() {
  *this = src;
}

cRankingConfig &cRankingConfig::operator=(const cRankingConfig &src) {
  if (this == &src) return *this;
  m_bEnable = src.m_bEnable;
  m_byGenre = src.m_byGenre;
  return *this;
}

void cRankingConfig::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_bEnable);
}

void cRankingConfig::Load(cFile &f) {
  cRecord::Load(f);
  uint32_t n = 0;
  if (f.Damaged() || !f.ReadValue(n) || !f.CheckCount(n, 1)) return;
  m_byGenre.resize(n, 0);
  f.Read(m_byGenre.data(), n);
}

void cRankingConfig::Save(cFile &f) {
  cRecord::Save(f);
  f.WriteValue((uint32_t)m_byGenre.size());
  f.Write(m_byGenre.data(), m_byGenre.size());
}

// ---- cIniKey ----

cIniKey::cIniKey() {}

cIniKey::cIniKey(const cIniKey &src) : cRecord() {
  *this = src;
}

cIniKey &cIniKey::operator=(const cIniKey &src) {
  if (this == &src) return *this;
  m_nType = src.m_nType;
  m_strKey = src.m_strKey;
  m_nValue = src.m_nValue;
  m_strValue = src.m_strValue;
  return *this;
}

void cIniKey::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_nType);
  AddField(&m_nValue);
  AddString(&m_strKey);
  AddString(&m_strValue);
}

void cIniKey::SetInt(const std::string &key, int value) {
  m_strKey = key;
  m_nType = 0;
  m_nValue = value;
}

void cIniKey::SetText(const std::string &key, const std::string &value) {
  m_strKey = key;
  m_nType = 1;
  m_strValue = value;
}

// ---- cCmd ----

cCmd::cCmd() {}

cCmd::cCmd(const cCmd &src) : cRecord() {
  *this = src;
}

cCmd &cCmd::operator=(const cCmd &src) {
  if (this == &src) return *this;
  m_bEnable = src.m_bEnable;
  m_strText = src.m_strText;
  return *this;
}

void cCmd::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_bEnable);
  AddString(&m_strText);
}

int cCmd::GetCmdCount(const cVector<cCmd> &list) {
  int n = 0;
  for (int i = 0; i < (int)list.size(); ++i)
    if (list.At(i).m_bEnable) ++n;
  return n;
}

int GetCmdNum(int n, const cVector<cCmd> &list) {
  int nEnabled = 0;
  for (int i = 0; i < (int)list.size(); ++i) {
    if (!list.At(i).m_bEnable) continue;
    if (nEnabled == n) return i;
    ++nEnabled;
  }
  // Shown only while the EC log is on, which it never is in the player.
  ECLogF("cCmd::GetCmdNum 番号が不正です！");
  return 0;
}

// ---- cSystemData: the field block ----

cSystemData::cSystemData() {
  SetDefault();
}

void cSystemData::BuildFieldTable(int nVersion) {
  const uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddString(&m_strTitle);
  AddField(&m_bExtraLife,              1, v >= 185);
  AddField(&m_nExtraLifeScore);
  AddField(&m_bPauseHideStage);
  AddField(&m_bDigitPicture);
  AddField(&m_nFontFace,               1, v >= 205);
  AddField(&m_bFontCentre,             1, v >= 170);
  AddField(&m_bKeepTestPlayFlows,      1, v >= 113);
  AddField(&m_bRecordReplay,           1, v >= 184);
  AddField(&m_bTitleMenuPicture,       1, v >= 157);
  AddField(&m_bStoryLifeCarry);
  AddField(&m_bStoryRetryMenu,         1, v >= 191);
  AddField(&m_bMapShowLives,           1, v >= 191);
  AddField(&m_nChallengeStages);
  AddField(&m_bChallengeAllOpen);
  AddField(&m_bMapShowHiScore,         1, v >= 167);
  AddField(&m_bMapShowTotal,           1, v >= 167);
  AddField(&m_bCarryStatusStory,       1, v >= 188);
  AddField(&m_bPauseRetryStory,        1, v >= 224);
  AddField(&m_bChallengeShowRecord,    1, v >= 167);
  AddField(&m_bChallengeShowTotal,     1, v >= 167);
  AddField(&m_bCarryStatusChallenge,   1, v >= 188);
  AddField(&m_bPauseRetryChallenge,    1, v >= 224);
  AddField(&m_bCarryStatusFree,        1, v >= 188);
  AddField(&m_bCarryStatusCommandLine, 1, v >= 192);
  AddField(&m_bFullColor,              1, v >= 187);
  AddField(&m_byTransRed,              1, v >= 187);
  AddField(&m_byTransGreen,            1, v >= 187);
  AddField(&m_byTransBlue,             1, v >= 187);
  AddField(&m_bMoveFollowsScroll,      1, v >= 214);
  AddField(&m_nRetiredSwitch,          1, v >= 221 && v <= 259);
  AddField(&m_bGrowByHitBox,           1, v >= 261);
  AddField(&m_bKeepDeadChara,          1, v >= 272);
  AddField(&m_bD3DInvincibleTint,      1, v >= 287);
  AddField(&m_nColorAnimStep,          1, v >= 515);
  AddField(&m_bPaletteCycle,           1, v >= 289);
  AddField(&m_bPauseMapStory,          1, v >= 757);
  AddField(&m_bFlowNoFrameMark,        1, v >= 525);
  AddField(&m_bEdgeSummonOld,          1, v >= 555);
  AddField(&m_bBlockProtectAlways,     1, v >= 637);
  AddField(&m_bKeySeqOld,              1, v >= 669);
  AddField(&m_bLandWhileRising,        1, v >= 677);
  AddField(&m_bMoveTimingSigned,       1, v >= 695);
  AddField(&m_nReserved696,            1, v >= 696);
  AddField(&m_bStartAllCharas,         1, v >= 697);
  AddField(&m_bWarpOld,                1, v >= 721);
  AddField(&m_bChargeAngleOld,         1, v >= 728);
  AddField(&m_bRangeByHitBox,          1, v >= 733);
  AddField(&m_bFlowMarkEarly,          1, v >= 744);
  AddField(&m_bJumpOld,                1, v >= 749);
  AddField(&m_bExprOld,                1, v >= 752);
  AddField(&m_bDamageFlowsAtOnce,      1, v >= 763);
  AddField(&m_bHarmlessTouchOnly,      1, v >= 763);
  AddField(&m_bCloneOriginFixed,       1, v >= 768);
  AddField(&m_bStraightMoveOld,        1, v >= 773);
  AddField(&m_bCeilingKeepImpact,      1, v >= 781);
  AddField(&m_bDistanceNoRefresh,      1, v >= 782);
  AddField(&m_nDepthD3D,               1, v >= 670);
  AddField(&m_nDepthDD,                1, v >= 670);
}

// ---- cSystemData: the lists ----

namespace {

// Every list begins with an unsigned 32-bit count; a count the rest of the
// file cannot hold (at minBytes an element) is damage.
bool ReadListCount(cFile &f, uint32_t &n, size_t minBytes) {
  n = 0;
  if (!f.ReadValue(n)) return false;
  return f.CheckCount((int64_t)n, minBytes);
}

bool ReadByteList(cFile &f, cVector<uint8_t> &list) {
  uint32_t n;
  if (!ReadListCount(f, n, 1)) return false;
  list.resize(n, 0);
  return f.Read(list.data(), n);
}

bool ReadIntList(cFile &f, cVector<int32_t> &list) {
  uint32_t n;
  if (!ReadListCount(f, n, 4)) return false;
  list.resize(n, 0);
  return f.Read(list.data(), (size_t)n * 4);
}

bool ReadTextList(cFile &f, cVector<std::string> &list) {
  uint32_t n;
  if (!ReadListCount(f, n, 4)) return false;
  list.clear();
  list.resize(n);
  for (int i = 0; i < (int)n; ++i)
    if (!ReadStdString(list.At(i), f)) return false;
  return true;
}

void WriteByteList(cFile &f, const cVector<uint8_t> &list) {
  f.WriteValue((uint32_t)list.size());
  f.Write(list.data(), list.size());
}

void WriteIntList(cFile &f, const cVector<int32_t> &list) {
  f.WriteValue((uint32_t)list.size());
  f.Write(list.data(), list.size() * 4);
}

void WriteTextList(cFile &f, const cVector<std::string> &list) {
  f.WriteValue((uint32_t)list.size());
  for (int i = 0; i < (int)list.size(); ++i) WriteStdString(list.At(i), f);
}

// A ranking setting is a body and at least its genre count.
constexpr size_t kMinRankingBytes = kMinRecordBytes + 4;

}  // namespace

void cSystemData::LoadLists(cFile &f) {
  const uint32_t v = g_FileVersion;
  // Each row reads one list when the file's version holds it; the first
  // failure leaves the stream damaged and the rest unread.
  if (!ReadByteList(f, m_byCarryOver)) return;
  if (v >= 501 && !ReadByteList(f, m_byCarryClear)) return;
  if (!LoadRecordList(f, m_StatusItem)) return;
  if (!ReadIntList(f, m_nStartLife)) return;
  if (v >= 191 && !ReadIntList(f, m_bInfiniteLife)) return;
  if (v >= 186 && !LoadRecordList(f, m_RankingConfig, kMinRankingBytes)) return;
  if (!ReadTextList(f, m_strMessage)) return;
  if (!ReadTextList(f, m_strSysSeFile)) return;
  if (!ReadIntList(f, m_nScreenBgm)) return;
  if (v >= 202 && !ReadByteList(f, m_byScreenBgmLoop)) return;
  if (!LoadRecordList(f, m_TitleMenu)) return;
  if (!LoadRecordList(f, m_MapMenu)) return;
  if (!LoadRecordList(f, m_OptionMenu)) return;
  if (v >= 674 && !ReadTextList(f, m_strRankEntryMode)) return;
  if (!LoadRecordList(f, m_IniKey)) return;
}

void cSystemData::Load(cFile &f) {
  cRecord::Load(f);
  if (f.Damaged()) return;
  LoadLists(f);
  if (f.Damaged()) return;
  // The four play modes (story, challenge, free play, replay) each look up their
  // ranking setting, so a file holding fewer gets the default ones for the rest.
  if (m_RankingConfig.size() < 4) {
    cSystemData defaults;
    for (size_t i = m_RankingConfig.size(); i < 4; ++i) m_RankingConfig.push_back(defaults.m_RankingConfig.At((int)i));
  }
  if (g_FileVersion < kDataVersion) Migrate();
  ClampBgmNumbers();
  // Game start builds one sound-effect description per system sound, so a
  // project that holds fewer gets empty file names for the rest.
  if (m_strSysSeFile.size() < (size_t)kSystemSoundCount) m_strSysSeFile.resize(kSystemSoundCount);
}

void cSystemData::Save(cFile &f) {
  ClampBgmNumbers();
  cRecord::Save(f);
  WriteByteList(f, m_byCarryOver);
  WriteByteList(f, m_byCarryClear);
  SaveRecordList(f, m_StatusItem);
  WriteIntList(f, m_nStartLife);
  WriteIntList(f, m_bInfiniteLife);
  SaveRecordList(f, m_RankingConfig);
  WriteTextList(f, m_strMessage);
  WriteTextList(f, m_strSysSeFile);
  WriteIntList(f, m_nScreenBgm);
  WriteByteList(f, m_byScreenBgmLoop);
  SaveRecordList(f, m_TitleMenu);
  SaveRecordList(f, m_MapMenu);
  SaveRecordList(f, m_OptionMenu);
  WriteTextList(f, m_strRankEntryMode);
  SaveRecordList(f, m_IniKey);
}

// The database is loaded before System.dat, so its music table is the one
// the screen music numbers refer to.
void cSystemData::ClampBgmNumbers() {
  const uint32_t nRows = (uint32_t)g_Database.m_Bgm.size();
  for (int i = 0; i < (int)m_nScreenBgm.size(); ++i)
    if ((uint32_t)m_nScreenBgm.At(i) >= nRows) m_nScreenBgm.At(i) = 0;
}

// ---- the accessors of the screens ----

int cSystemData::GetRankingGenreNum(int nMode) {
  cRankingConfig &rc = m_RankingConfig.At(nMode);
  if (!rc.m_bEnable) return 0;
  int n = 0;
  for (int i = 0; i < (int)rc.m_byGenre.size(); ++i)
    if (rc.m_byGenre.At(i)) ++n;
  return n;
}

// The widest of the messages, in characters.
static int WidestMessage(int nFirst, int nCount) {
  int w = 0;
  for (int i = 0; i < nCount; ++i) {
    int n = GetCharCount(g_SystemData.m_strMessage.At(nFirst + i).c_str());
    if (n > w) w = n;
  }
  return w;
}

int GetMessageWindowX(int x, int nFirst, int nCount, int bCursor) {
  int w = WidestMessage(nFirst, nCount);
  return x - ((w + (bCursor ? 1 : 0)) * 16) / 2;
}

void DrawMessageWindow(DDSURFACEDATA *surface, int x, int y, int nFirst, int nCount, int bCursor) {
  if (nCount <= 0) return;
  int w = WidestMessage(nFirst, nCount);
  if (bCursor) ++w;
  // The cursor stands in the blank column in front of each line.
  std::string text;
  for (int i = 0; i < nCount; ++i) {
    if (bCursor) text += ' ';
    text += g_SystemData.m_strMessage.At(nFirst + i);
    text += '\n';
  }
  if (g_pfnDrawFontBox) g_pfnDrawFontBox(surface, x, y, w * 16, nCount * 16, text.c_str());
}

int IsStatusLow(int nItem, int nValue, int nMax) {
  const cStatusItem &item = g_SystemData.m_StatusItem.At(nItem);
  if (!item.m_bLowPercent) return nValue <= item.m_nLowValue ? 1 : 0;
  // A maximum of 0 gives no percentage: 0 / 0 is not low, a negative value
  // over 0 is as low as can be, a positive one never.
  if (nMax == 0) return nValue < 0 ? 1 : 0;
  double v = nValue * 100.0 / nMax;
  return item.m_nLowValue >= v ? 1 : 0;
}

// ---- the demo game's System.dat ----

int WriteDefaultSystemData(const char *path, const char *title) {
  const uint32_t nOldVersion = g_DataVersion;
  g_DataVersion = kDataVersion;
  int ok;
  {
    cSystemData sd;
    sd.m_strTitle = title ? title : "";
    ok = sd.SaveFile(path);
  }
  g_DataVersion = nOldVersion;
  return ok;
}
