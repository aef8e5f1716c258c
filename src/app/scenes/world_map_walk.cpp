/*
 * Moves the hero over the world map and prepares g_SaveData for the stage he stands on. StartWalk
 * sets up the cursor and view, StepHero changes them one cell at a time, and both look up the
 * point and its active entry again for the new cell. PrepareStage fills in what the map shows
 * about a stage, while EnterStage relies on the stage already being in g_StageData.
 */
#include "app/scenes/world_map_walk.h"

#include "app/scenes/play_state.h"
#include "app/scenes/rankings.h"
#include "app/scenes/save_data.h"
#include "app/scenes/world_stage_rules.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/world_map.h"

int g_nLastViewX = -1, g_nLastViewY = -1;

enum { DIR_LEFT = 1, DIR_RIGHT = 2, DIR_UP = 4, DIR_DOWN = 8 };

int MapChipAt(int x, int y) {
  const cWorldMap &m = g_WorldMap;
  if (x > m.m_nWidth - 1) x = m.m_nWidth - 1;
  if (x < 0) x = 0;
  if (y > m.m_nHeight - 1) y = m.m_nHeight - 1;
  if (y < 0) y = 0;
  // Rows are a power of two apart: with a shift of 5, cell (3, 2) is index 2 * 32 + 3 = 67.
  return m.m_nMap.At((y << m.m_nPitchShift) + x);
}

int IsChipBlocked(int x, int y) {
  int chip = MapChipAt(x, y);
  // A number without an attribute record does not block the hero.
  if (chip < 0 || chip >= (int)g_WorldMap.m_ChipAttr.size()) return 0;
  return g_WorldMap.m_ChipAttr.At(chip).m_bBlock != 0;
}

void FindStageUnderHero(WORLDWALK &w) {
  w.pPoint = g_WorldMap.FindPointAt(g_MenuCursor);
  w.pStage = GetActiveStage(w.pPoint);
}

void StartWalk(WORLDWALK &w) {
  MENUCURSOR &c = *g_MenuCursor.m_pTop;
  c.nX = g_SaveData.m_nMapX;
  c.nY = g_SaveData.m_nMapY;
  c.nPosX = kMapHeroX;
  c.nPosY = kMapHeroY;
  w.nViewX = c.nX - 9;
  w.nViewY = c.nY - 7;
  w.nDir = g_SaveData.m_nMapDir;
  FindStageUnderHero(w);
  w.prev = c;
}

int StepHero(WORLDWALK &w, uint16_t wDir) {
  MENUCURSOR &c = *g_MenuCursor.m_pTop;
  int bViewMoved = 0;
  if (wDir & (DIR_LEFT | DIR_RIGHT | DIR_UP | DIR_DOWN)) {
    g_SaveData.m_nMapReturnX = c.nX;
    g_SaveData.m_nMapReturnY = c.nY;
    w.prev = c;
    // One direction is taken per step, in the order left, right, up, down; left and up together
    // move left.
    if (wDir & DIR_LEFT) {
      w.nDir = 2;
      if (c.nX > 0) --c.nX;
    } else if (wDir & DIR_RIGHT) {
      w.nDir = 3;
      if (c.nX < g_WorldMap.m_nWidth - 1) ++c.nX;
    } else if (wDir & DIR_UP) {
      w.nDir = 1;
      if (c.nY > 0) --c.nY;
    } else {
      w.nDir = 0;
      if (c.nY < g_WorldMap.m_nHeight - 1) ++c.nY;
    }
    FindStageUnderHero(w);
    // An active entry overrides the chip: kind 2 refuses the step, and another kind lets the hero
    // onto even a blocked chip.
    bool bRefused = w.pStage ? w.pStage->m_nKind == 2 : IsChipBlocked(c.nX, c.nY) != 0;
    if (bRefused) {
      // A refused step restores the cell, yet w.nDir keeps the new facing, so the hero turns on
      // the spot. The saved facing changes only with an accepted step.
      c = w.prev;
      FindStageUnderHero(w);
    } else {
      w.nViewX = c.nX - 9;
      w.nViewY = c.nY - 7;
      g_SaveData.m_nMapDir = w.nDir;
      if (w.nViewX != g_nLastViewX || w.nViewY != g_nLastViewY) {
        g_nLastViewX = w.nViewX;
        g_nLastViewY = w.nViewY;
        bViewMoved = 1;
      }
    }
  }
  c.nPosX = kMapHeroX;
  c.nPosY = kMapHeroY;
  return bViewMoved;
}

void PrepareStage(WORLDWALK &w) {
  if (!w.pStage) return;
  cSaveData &sd = g_SaveData;
  sd.SetStagePath(w.pStage->m_strFile, w.pStage->m_bPart, w.pStage->m_nPartX, w.pStage->m_nPartY);
  w.nBestScore = sd.GetStageScore(sd.m_strStageName);
  if (IsRankingOn()) {
    LoadRankingFile(g_Ranking, CurrentPlayMode(), sd.m_strStagePath, sd.m_bPart, sd.m_nPartX, sd.m_nPartY);
    sd.ShiftRankingGenre(CurrentPlayMode(), 0);
  }
}

void EnterStage(WORLDWALK &w) {
  if (!w.pStage) return;
  cSaveData &sd = g_SaveData;
  sd.m_pWorldStage = w.pStage;
  sd.SetStagePath(g_StageData.m_strPath, w.pStage->m_bPart, w.pStage->m_nPartX, w.pStage->m_nPartY);
  sd.m_nStageNo = w.pStage->m_nClearNo;
  sd.m_nPart = 1;
  if (g_SystemData.m_bStoryLifeCarry) {
    bool bInfinite = !g_SystemData.m_bInfiniteLife.empty() && g_SystemData.m_bInfiniteLife.At(0);
    // Carried lives start one higher than m_nLife: 3 gives 4.
    sd.m_nStartLife = bInfinite ? kUnlimitedLives : sd.m_nLife + 1;
  } else {
    sd.m_nStartLife = g_SystemData.m_nStartLife.empty() ? 0 : g_SystemData.m_nStartLife.At(0);
  }
}
