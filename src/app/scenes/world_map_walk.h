// The hero's walk on the world map, apart from drawing: steps over the chips,
// the stage under him, and what entering a stage sets up.
#pragma once

#include <cstdint>

#include "media/input/menu_cursor.h"

class cWorldPoint;
class cWorldStage;

// Where the hero stands on the screen.
constexpr int kMapHeroX = 288;
constexpr int kMapHeroY = 224;

// The world map screen's walking state; the hero's cell is the top record of
// g_MenuCursor.
struct WORLDWALK {
  int nViewX = 0, nViewY = 0;     // map cell at the top-left of the screen
  cWorldPoint *pPoint = nullptr;  // the point under the hero
  cWorldStage *pStage = nullptr;  // its active entry
  int nDir = 0;                   // 0 down, 1 up, 2 left, 3 right
  MENUCURSOR prev = {};           // the hero before his last step
  int nBestScore = 0;             // best score of the stage under the hero
};

// The view cell last composed into the map picture, kept across visits.
extern int g_nLastViewX, g_nLastViewY;

// The chip number of a cell (clamped into the map) and whether it may not be entered.
int MapChipAt(int x, int y);
int IsChipBlocked(int x, int y);
// The point and active entry under the top cursor.
void FindStageUnderHero(WORLDWALK &w);
// The walk's start from the play progress: the cursor on its cell, the view, the facing.
void StartWalk(WORLDWALK &w);
// One step by the direction bits; 1 when the view moved (the map picture must be composed again).
int StepHero(WORLDWALK &w, uint16_t wDir);
// The play progress and the ranking preview for the stage under the hero.
void PrepareStage(WORLDWALK &w);
// The play progress for playing the active entry, after its stage was loaded.
void EnterStage(WORLDWALK &w);
