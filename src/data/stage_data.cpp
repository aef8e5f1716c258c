#include "data/stage_data.h"

#include <algorithm>
#include <cmath>

#include "data/project_links.h"

cStageData g_StageData;
cStageData g_StageSnapshot;

// Inheritance from the stage palette reads the loaded stage's lists.
static const bool s_bStagePaletteLinked = [] {
  g_StagePalette.pBlocks = &g_StageData.m_PaletteBlocks;
  g_StagePalette.pCharas = &g_StageData.m_PaletteCharas;
  g_StagePalette.pItems = &g_StageData.m_PaletteItems;
  return true;
}();

// ---- labels ----

static const char *const s_ScrollModeLabels[] = {"主人公の位置に合わせてスクロール", "オートスクロール", ""};
static const char *const s_ExpandXLabels[] = {"右方向へ拡張（または右を削除）", "左方向へ拡張（または左を削除）", ""};
static const char *const s_ExpandYLabels[] = {"下方向へ拡張（または下を削除）", "上方向へ拡張（または上を削除）", ""};
static const char *const s_SpeedLevelLabels[] = {
    "レベル1 (速度制限=60)",  "レベル2 (速度制限=120)", "レベル3 (速度制限=180)", "レベル4 (速度制限=240)",
    "レベル5 (速度制限=300)", "レベル6 (速度制限=360)", "レベル7 (速度制限=420)", "レベル8 (速度制限=480)",
    "レベル9 (速度制限=540)", "レベル10 (速度制限=600)", "レベル1 (速度制限=600)", "レベル2 (速度制限=600)",
    "レベル3 (速度制限=600)", "レベル4 (速度制限=600)", "レベル5 (速度制限=600)", "レベル6 (速度制限=600)",
    "レベル7 (速度制限=600)", "レベル8 (速度制限=600)", "レベル9 (速度制限=600)", ""};
static const char *const s_HitCheckLabels[] = {"最大 (当たり判定レベルと同じ)", "1 (対応速度=60)", "2 (対応速度=最大120)",
                                               "3 (対応速度=最大180)", "4 (対応速度=最大240)", "5 (対応速度=最大300)",
                                               ""};
static const char *const s_PosLabels[] = {"中央", "下", ""};
static const char *const s_PosLabels2[] = {"中", "下", ""};
static const char *const s_BoxShowLabels[] = {"表示しない", "表示する", "枠のみ表示", ""};
static const char *const s_BoxColorLabels[] = {"赤", "緑", "青", "黄", "赤紫", "青紫", "黒", "虹", ""};
static const char *const s_OrientLabels[] = {"水平方向", "垂直方向", ""};

const LABELLIST g_ScrollModeLabels = {s_ScrollModeLabels, 2};
const LABELLIST g_ExpandXLabels = {s_ExpandXLabels, 2};
const LABELLIST g_ExpandYLabels = {s_ExpandYLabels, 2};
const LABELLIST g_SpeedLevelLabels = {s_SpeedLevelLabels, 19};
const LABELLIST g_HitCheckLabels = {s_HitCheckLabels, 6};
const LABELLIST g_PosLabels = {s_PosLabels, 2};
const LABELLIST g_PosLabels2 = {s_PosLabels2, 2};
const LABELLIST g_BoxShowLabels = {s_BoxShowLabels, 3};
const LABELLIST g_BoxColorLabels = {s_BoxColorLabels, 8};
const LABELLIST g_OrientLabels = {s_OrientLabels, 2};

// ---- the hit-box settings ----

struct HITPARAMROW {
  uint32_t nFrom;  // first file version that stores the entry
  int32_t nDefault;
};

static const HITPARAMROW s_HitParamRows[kStageHitParamCount] = {
    {200, 16},  // 0  hero body box: width, not flying
    {200, 24},  // 1  hero body box: height, not flying
    {200, 16},  // 2  hero body box: width, flying
    {200, 16},  // 3  hero body box: height, flying
    {0, 16},    // 4  hero box 1: width, not flying
    {0, 24},    // 5  hero box 1: height, not flying
    {155, 16},  // 6  hero box 1: width, flying
    {155, 16},  // 7  hero box 1: height, flying
    {0, 12},    // 8  further hero box: width
    {0, 8},     // 9  further hero box: height
    {0, 16},    // 10 further hero box: width
    {0, 16},    // 11 further hero box: height
    {200, 1},   // 12 hero body box bottom-aligned, not flying
    {200, 0},   // 13 hero body box bottom-aligned, flying
    {155, 1},   // 14 hero box 1 bottom-aligned, not flying
    {155, 0},   // 15 hero box 1 bottom-aligned, flying
    {200, 0},   // 16 display kind of displayed hero box 1
    {0, 0},     // 17 display kind of displayed hero box 2
    {0, 0},     // 18 display kind of displayed hero box 3
    {0, 0},     // 19 display kind of displayed hero box 4
    {200, 0},   // 20 colour of displayed box 1
    {0, 0},     // 21 colour of displayed box 2
    {0, 0},     // 22 colour of displayed box 3
    {0, 0},     // 23 colour of displayed box 4
    {200, 16},  // 24 chara body box: width, not flying
    {200, 24},  // 25 chara body box: height, not flying
    {200, 16},  // 26 chara body box: width, flying
    {200, 16},  // 27 chara body box: height, flying
    {0, 12},    // 28 chara box 1: width, not flying
    {0, 24},    // 29 chara box 1: height, not flying
    {155, 12},  // 30 chara box 1: width, flying
    {155, 16},  // 31 chara box 1: height, flying
    {0, 30},    // 32 second fixed box: width
    {0, 30},    // 33 second fixed box: height
    {200, 1},   // 34 chara body box bottom-aligned, not flying
    {200, 0},   // 35 chara body box bottom-aligned, flying
    {155, 1},   // 36 chara box 1 bottom-aligned, not flying
    {155, 0},   // 37 chara box 1 bottom-aligned, flying
    {0, 28},    // 38 item box width
    {0, 28},    // 39 item box height
    {0, 16},    // 40 shot box of player-controlled owners: width
    {0, 16},    // 41 the same: height
    {0, 16},    // 42
    {0, 16},    // 43
    {0, 16},    // 44 shot box of computer-controlled owners: width
    {0, 16},    // 45 the same: height
    {0, 16},    // 46
    {0, 16},    // 47
    {0, 1},     // 48
};

// ---- construction and defaults ----

cStageData::cStageData() {
  SetDefault();
}

void cStageData::SetDefault() {
  Clear();
  m_PlacedBlocks.clear();
  m_PlacedCharas.clear();
  m_PlacedItems.clear();
  m_PaletteBlocks.assign(1, cEdBlock());
  m_PaletteCharas.assign(1, cEdChara());
  m_PaletteItems.assign(1, cEdItem());
  m_nFps = 60;
  m_nTimeLimit = 200;
  m_nTimeWarn = 20;
  m_dGravity = 0.4;
  m_nSpeedLevel = 10;
  m_bZLayers = 1;
  m_bStatusWindow = 1;
  m_bSecondSign = 1;
  m_bClearSign = 1;
  m_bGameOverSign = 1;
  m_bPreferOnScreen = 1;
  m_nHeroSameHitWait = 30;
  m_nCharaSameHitWait = 30;
  m_Backs.assign(1, cEdBack());
  m_Backs.At(0).m_bFill = 1;
  m_ValInfos.clear();
  m_RankGenres.assign(5, 1);
  m_Areas[0].Set(0, 0, 0, 0, 0, 0, 0, 0);
  m_Areas[1].Set(0, 0, 0, 0, 0, 0, 0, 0);
  m_Areas[2].Set(0, 0, 0, 0, 0, 0, 0, 0);
  m_Areas[3].Set(1, 1, 1, 1, 0, 0, 0, 0);
  m_Areas[4].Set(1, 1, 1, 1, 10, 10, 10, 10);
  for (int i = 0; i < kStageHitParamCount; ++i) m_anHitParam[i] = s_HitParamRows[i].nDefault;
}

void cStageData::BuildFieldTable(int nVersion) {
  uint32_t v = (uint32_t)nVersion;
  ClearTables();
  AddString(&m_strName);
  AddField(&m_nWidth);
  AddField(&m_nAux1);
  AddField(&m_nAux2);
  AddField(&m_nHeight);
  AddField(&m_bRangeStartX);
  AddField(&m_bRangeEndX);
  AddField(&m_bRangeStartY);
  AddField(&m_bRangeEndY);
  AddField(&m_nRangeStartX);
  AddField(&m_nRangeEndX);
  AddField(&m_nRangeStartY);
  AddField(&m_nRangeEndY);
  AddField(&m_nFps);
  AddField(&m_bTimeLimit);
  AddField(&m_nTimeLimit);
  AddField(&m_nTimeWarn);
  AddField(&m_bAutoScrollX);
  AddField(&m_bAutoScrollY);
  AddField(&m_nAutoScrollSpeedX);
  AddField(&m_nAutoScrollSpeedY);
  AddField(&m_dGravity);
  AddField(&m_nSpeedLevel);
  AddField(&m_nHitCheckRate);
  AddField(&m_nBgm);
  AddField(&m_nBgmArg, 1, v >= 166);
  AddField(&m_bContinueBgm, 1, v >= 199);
  AddField(&m_bZLayers);
  AddField(&m_bCarryIn);
  AddField(&m_bCarryOut);
  AddField(&m_bStatusWindow, 1, v >= 183);
  AddField(&m_bNoResult, 1, v >= 184);
  AddField(&m_bFirstSign);
  AddField(&m_bSecondSign, 1, v >= 225);
  AddField(&m_bClearSign);
  AddField(&m_bGameOverSign);
  for (int i = 0; i < kStageHitParamCount; ++i) AddField(&m_anHitParam[i], 1, v >= s_HitParamRows[i].nFrom);
  AddField(&m_nLimitX);
  AddField(&m_nLimitY);
  AddField(&m_nFrameFactor);
  AddField(&m_dFrameFactor);
  AddField(&m_dFrameFactorSq);
  AddField(&m_dMaxSpeed);
  AddField(&m_dGravityStep);
  AddField(&m_dMaxStep);
  AddField(&m_nAirborneLimit);
  AddField(&m_bPreferOnScreen);
  AddField(&m_nHeroSameHitWait);
  AddField(&m_nHeroDamageWait);
  AddField(&m_nCharaSameHitWait);
  AddField(&m_nCharaDamageWait);
}

// ---- timing ----

static int32_t Saturate(int64_t v) {
  return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

void cStageData::SetSpeedLevel(int nLevel) {
  m_nSpeedLevel = nLevel;
  // A level below 1 would give no sub-steps and a division by zero; it is
  // kept as stored and played as level 2.
  int nCalc = nLevel < 1 ? 2 : nLevel;
  bool bCapped = nCalc >= 11 && nCalc <= 19;  // levels 1..9 with the speed limit of level 10
  int k = bCapped ? nCalc - 10 : nCalc;
  m_nFrameFactor = k;
  m_dFrameFactor = k;
  m_nUseTimeFactor = Saturate(6 * (int64_t)k);
  m_dFrameFactorSq = (double)k * (double)k;
  m_dMaxSpeed = bCapped ? 6.0 * 10.0 : 6.0 * k;
  m_nAirborneLimit = Saturate(8 * (int64_t)k);
  m_dMaxStep = m_dMaxSpeed / k;
  m_dGravityStep = m_dGravity / ((double)k * (double)k);
}

// ---- checks ----

int cStageData::FindHero() {
  for (int i = 0; i < (int)m_PlacedCharas.size(); ++i) {
    cEdChara &c = m_PlacedCharas.At(i);
    if (c.m_sGraphic != 0 && c.m_byControl == 0) return i;
  }
  return -1;
}

void cStageData::Normalize() {
  if (m_nRangeStartX > m_nWidth - 20) m_nRangeStartX = m_nWidth - 20;
  if (m_nRangeEndX > m_nWidth - 1) m_nRangeEndX = m_nWidth - 1;
  if (m_nRangeStartY > m_nHeight - 15) m_nRangeStartY = m_nHeight - 15;
  if (m_nRangeEndY > m_nHeight - 1) m_nRangeEndY = m_nHeight - 1;
  SetSpeedLevel(m_nSpeedLevel);
  if (m_nBgm < 0 || DbIndexOutside(DBTABLE_BGM, m_nBgm)) m_nBgm = 0;
  if (m_PaletteBlocks.size() < 2) m_PaletteBlocks.resize(2);
  if (m_PaletteCharas.size() < 2) m_PaletteCharas.resize(2);
  if (m_PaletteItems.size() < 2) m_PaletteItems.resize(2);
  for (auto &d : m_PaletteBlocks) d.Validate(), d.CheckDefIndex();
  for (auto &d : m_PaletteCharas) d.Validate(), d.CheckDefIndex();
  for (auto &d : m_PaletteItems) d.Validate(), d.CheckDefIndex();
  for (auto &d : m_PlacedBlocks) d.Validate(), d.CheckDefIndex();
  for (auto &d : m_PlacedCharas) d.Validate(), d.CheckDefIndex();
  for (auto &d : m_PlacedItems) d.Validate(), d.CheckDefIndex();
}

// ---- reading ----

// A placed list: each object follows a word written as 0 that carries nothing.
// The count is bounded by the smallest object the rest of the file can hold,
// and each object is made only when it is read (placed objects inherit from
// the palettes, never from their own list), so a count the bytes do not bear
// out fills no more objects than were read. Objects of the list's previous
// contents are reset to fresh ones and reused, keeping their storage.
template <class V>
static bool LoadPlacedList(cFile &f, V &list) {
  using T = typename V::value_type;
  int32_t n = f.ReadInt32();
  if (f.Damaged() || !f.CheckCount(n, 4 + T::kMinBytes)) {
    list.clear();
    return false;
  }
  if (list.size() > (size_t)n) list.erase(list.begin() + n, list.end());
  size_t nReused = list.size();
  list.reserve((size_t)n);
  const T fresh;
  for (int32_t i = 0; i < n; ++i) {
    f.ReadInt32();
    if ((size_t)i < nReused)
      list[(size_t)i] = fresh;
    else
      list.emplace_back();
    list[(size_t)i].Load(f);
    if (f.Damaged()) {
      list.erase(list.begin() + i + 1, list.end());
      return false;
    }
  }
  return true;
}

template <class V>
static void SavePlacedList(cFile &f, V &list) {
  f.WriteInt32((int32_t)list.size());
  for (int i = 0; i < (int)list.size(); ++i) {
    f.WriteInt32(0);
    list.At(i).Save(f);
  }
}

static bool LoadIntList(cFile &f, cVector<int32_t> &list) {
  int32_t n = f.ReadInt32();
  list.clear();
  if (f.Damaged() || !f.CheckCount(n, sizeof(int32_t))) return false;
  list.resize((size_t)n);
  return n == 0 || f.Read(list.data(), (size_t)n * sizeof(int32_t));
}

void cStageData::Load(cFile &f) {
  uint32_t nVersion = g_FileVersion;
  cRecord::Load(f);
  if (f.Damaged()) return;
  // Sides no editor writes: the play grid could not be built from them.
  if (m_nWidth <= 0 || m_nHeight <= 0 || m_nWidth > kMaxStageSide || m_nHeight > kMaxStageSide ||
      (int64_t)m_nWidth * m_nHeight > kMaxStageBlocks) {
    f.SetDamaged();
    return;
  }
  // Gravity scales every fall and jump of play (the speed values derived from the
  // level are computed again at set-up): NaN or an infinity is damage, not a stage.
  if (!std::isfinite(m_dGravity)) {
    f.SetDamaged();
    return;
  }
  if (!LoadIntList(f, m_RankGenres)) return;
  for (cEdArea &area : m_Areas) {
    area.Load(f);
    if (f.Damaged()) return;
  }
  if (!LoadRecordList(f, m_PaletteBlocks, cEdBlock::kMinBytes)) return;
  if (!LoadRecordList(f, m_PaletteCharas, cEdChara::kMinBytes)) return;
  if (!LoadRecordList(f, m_PaletteItems, cEdItem::kMinBytes)) return;
  if (!m_PaletteBlocks.empty()) m_PaletteBlocks.At(0).SetDefault();
  if (!m_PaletteCharas.empty()) m_PaletteCharas.At(0).SetDefault();
  if (!m_PaletteItems.empty()) m_PaletteItems.At(0).SetDefault();
  if (!LoadPlacedList(f, m_PlacedBlocks)) return;
  if (!LoadPlacedList(f, m_PlacedCharas)) return;
  if (!LoadPlacedList(f, m_PlacedItems)) return;
  if (!LoadRecordList(f, m_Backs)) return;
  for (const cEdBack &b : m_Backs) {
    for (double d : {b.m_dRateX, b.m_dRateY, b.m_dPosX, b.m_dPosY}) {
      if (!std::isfinite(d)) {
        f.SetDamaged();
        return;
      }
    }
  }
  if (!LoadRecordList(f, m_ValInfos)) return;
  // From 174 the trailer closes the stage image; a 173 image may end where it would be.
  if (nVersion >= 174) {
    uint32_t nTrailer = 0;
    if (!f.ReadValue(nTrailer)) return;
    if (nTrailer != STAGE_TRAILER) {
      f.SetDamaged();
      return;
    }
  } else if (nVersion == 173 && f.Remaining() >= 4) {
    f.ReadInt32();
  }
  g_FileVersion = nVersion;
  ApplyMigrations();
  Normalize();
}

void cStageData::ApplyMigrations() {
  uint32_t v = g_FileVersion;
  if (v >= kDataVersion) return;
  if (v < 155) {
    m_anHitParam[6] = m_anHitParam[4];
    m_anHitParam[7] = m_anHitParam[5];
    m_anHitParam[30] = m_anHitParam[28];
    m_anHitParam[31] = m_anHitParam[29];
    m_anHitParam[14] = m_anHitParam[15] = m_anHitParam[36] = m_anHitParam[37] = 0;
  }
  if (v < 166) m_nBgmArg = 1;
  if (v < 181) {
    m_RankGenres.resize(5, 0);
    m_RankGenres.At(3) = 0;
    m_RankGenres.At(4) = 0;
  }
  if (v < 183) m_bStatusWindow = 1;
  if (v < 184) m_bNoResult = 0;
  if (v < 199) m_bContinueBgm = 0;
  if (v < 200) {
    const int32_t hero[4] = {16, 24, 16, 16}, chara[4] = {16, 30, 16, 30};
    for (int i = 0; i < 4; ++i) m_anHitParam[i] = hero[i], m_anHitParam[24 + i] = chara[i];
    m_anHitParam[12] = 1;
    m_anHitParam[13] = 0;
    m_anHitParam[16] = 0;
    m_anHitParam[20] = 5;
    m_anHitParam[34] = 1;
    m_anHitParam[35] = 1;
  }
  if (v < 225) m_bSecondSign = 0;
  if (v < 754) m_ValInfos.resize(1000);
}

// ---- writing ----

void cStageData::SaveSettingsHead(cFile &f) {
  cRecord::Save(f);
  f.WriteInt32((int32_t)m_RankGenres.size());
  if (!m_RankGenres.empty()) f.Write(m_RankGenres.data(), m_RankGenres.size() * sizeof(int32_t));
  for (cEdArea &area : m_Areas) area.Save(f);
}

void cStageData::SaveObjectLists(cFile &f) {
  SaveRecordList(f, m_PaletteBlocks);
  SaveRecordList(f, m_PaletteCharas);
  SaveRecordList(f, m_PaletteItems);
  SavePlacedList(f, m_PlacedBlocks);
  SavePlacedList(f, m_PlacedCharas);
  SavePlacedList(f, m_PlacedItems);
}

void cStageData::SaveSettingsTail(cFile &f) {
  SaveRecordList(f, m_Backs);
  SaveRecordList(f, m_ValInfos);
}

void cStageData::Save(cFile &f) {
  Normalize();
  SaveSettingsHead(f);
  SaveObjectLists(f);
  SaveSettingsTail(f);
  f.WriteValue(STAGE_TRAILER);
}

void cStageData::SaveReplayImage(cFile &f, cStageData &settings) {
  Normalize();
  settings.SaveSettingsHead(f);
  SaveObjectLists(f);
  settings.SaveSettingsTail(f);
  f.WriteValue(STAGE_TRAILER);
}

// ---- the snapshot ----

void cStageData::CopySettingsFrom(cStageData &src) {
  if (&src == this) return;
  CopyData(src);
  m_Backs = src.m_Backs;
  m_ValInfos = src.m_ValInfos;
  for (int i = 0; i < kStageAreaCount; ++i) m_Areas[i] = src.m_Areas[i];
  m_RankGenres = src.m_RankGenres;
}

void cStageData::ClearPaletteAndPlaced() {
  m_PlacedBlocks.clear();
  m_PlacedCharas.clear();
  m_PlacedItems.clear();
  m_PaletteBlocks.clear();
  m_PaletteCharas.clear();
  m_PaletteItems.clear();
}
