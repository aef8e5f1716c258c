// A stage file: the stage's settings, its ranking genres and removal margins,
// its own palette, the blocks, charas and items placed on it, its background
// layers and the names of its variables.
#pragma once

#include <cstdint>
#include <string>

#include "core/record.h"
#include "data/ed_block.h"
#include "data/ed_chara.h"
#include "data/ed_item.h"
#include "data/stage_parts.h"
#include "flow/flow_labels.h"

// The last word of every stage file from version 173 on (bytes 15 CD 5B 07).
constexpr uint32_t STAGE_TRAILER = 123456789;

constexpr int kStageAreaCount = 5;
constexpr int kStageHitParamCount = 49;
// Stage sides beyond these are damage, not a stage: the play grid could not hold them.
constexpr int32_t kMaxStageSide = 65535;
constexpr int64_t kMaxStageBlocks = 4 * 1024 * 1024;

class cStageData : public cRecord {
public:
  std::string m_strName;
  cVector<cEdBlock> m_PlacedBlocks;
  cVector<cEdChara> m_PlacedCharas;
  cVector<cEdItem> m_PlacedItems;
  cVector<cEdBlock> m_PaletteBlocks;
  cVector<cEdChara> m_PaletteCharas;
  cVector<cEdItem> m_PaletteItems;
  cVector<cEdBack> m_Backs;
  cVector<cValInfo> m_ValInfos;

  // The settings, in file order.
  int32_t m_nWidth = 0;
  int32_t m_nAux1 = 0;
  int32_t m_nAux2 = 0;
  int32_t m_nHeight = 0;
  int32_t m_bRangeStartX = 0;
  int32_t m_bRangeEndX = 0;
  int32_t m_bRangeStartY = 0;
  int32_t m_bRangeEndY = 0;
  int32_t m_nRangeStartX = 0;
  int32_t m_nRangeEndX = 0;
  int32_t m_nRangeStartY = 0;
  int32_t m_nRangeEndY = 0;
  int32_t m_nFps = 60;
  int32_t m_bTimeLimit = 0;
  int32_t m_nTimeLimit = 200;
  int32_t m_nTimeWarn = 20;
  int32_t m_bAutoScrollX = 0;
  int32_t m_bAutoScrollY = 0;
  int32_t m_nAutoScrollSpeedX = 0;
  int32_t m_nAutoScrollSpeedY = 0;
  double m_dGravity = 0.4;
  int32_t m_nSpeedLevel = 10;
  int32_t m_nHitCheckRate = 0;
  int32_t m_nBgm = 0;
  int32_t m_nBgmArg = 0;
  int32_t m_bContinueBgm = 0;
  int32_t m_bZLayers = 1;
  int32_t m_bCarryIn = 0;
  int32_t m_bCarryOut = 0;
  int32_t m_bStatusWindow = 1;
  int32_t m_bNoResult = 0;
  int32_t m_bFirstSign = 0;
  int32_t m_bSecondSign = 1;
  int32_t m_bClearSign = 1;
  int32_t m_bGameOverSign = 1;
  int32_t m_anHitParam[kStageHitParamCount] = {};
  int32_t m_nLimitX = 0;
  int32_t m_nLimitY = 0;
  // Derived from the speed level; stored as they stand, recomputed on every load.
  int32_t m_nFrameFactor = 0;
  double m_dFrameFactor = 0;
  double m_dFrameFactorSq = 0;
  double m_dMaxSpeed = 0;
  double m_dGravityStep = 0;
  double m_dMaxStep = 0;
  int32_t m_nAirborneLimit = 0;
  int32_t m_bPreferOnScreen = 1;
  int32_t m_nHeroSameHitWait = 30;
  int32_t m_nHeroDamageWait = 0;
  int32_t m_nCharaSameHitWait = 30;
  int32_t m_nCharaDamageWait = 0;

  cVector<int32_t> m_RankGenres;  // score, remaining time, clear time, HP, SP
  cEdArea m_Areas[kStageAreaCount];  // charas, block charas, items, two kinds of attack

  // Not stored.
  std::string m_strPath;  // the stage file, relative to the working folder
  int32_t m_bFindLatest = 0;
  int32_t m_bLoaded = 0;  // written by the loader thread, read after it ended
  int32_t m_nUseTimeFactor = 0;  // 6 x frame factor: sub-steps in 1/10 s

  cStageData();

  void SetDefault();
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;
  // A stage image inside a replay file: the settings part from the snapshot,
  // the palettes and placed objects from this stage.
  void SaveReplayImage(cFile &f, cStageData &settings);
  void Normalize();
  void SetSpeedLevel(int nLevel);
  int FindHero();
  bool HasHero() { return FindHero() != -1; }

  // The settings part as the snapshot keeps it: field values, name,
  // backgrounds, variable names, areas and genres; no palette, nothing placed.
  void CopySettingsFrom(cStageData &src);
  void ClearPaletteAndPlaced();

private:
  void SaveSettingsHead(cFile &f);
  void SaveObjectLists(cFile &f);
  void SaveSettingsTail(cFile &f);
  void ApplyMigrations();
};

extern cStageData g_StageData;
extern cStageData g_StageSnapshot;

// Choice labels of the stage editor.
extern const LABELLIST g_ScrollModeLabels, g_ExpandXLabels, g_ExpandYLabels, g_SpeedLevelLabels, g_HitCheckLabels,
    g_PosLabels, g_PosLabels2, g_BoxShowLabels, g_BoxColorLabels, g_OrientLabels;
