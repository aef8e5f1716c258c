// The demo stages' play: hero and enemy flows, the goal and the stage limits.
#pragma once

#include <string>

class cEdBlock;
class cEdChara;
class cEdItem;
class cStageData;

// A floor block at (x, y) and the hero's definition, shared by every demo stage.
cEdBlock GroundBlock(int x, int y);
cEdChara HeroChara();

// The hero walks on left and right, jumps on button 1 and shoots on button 2.
void AddHeroPlay(cEdChara &hero);
// An enemy patrols forward, shoots, waits and turns; one hit defeats it.
void AddEnemyPlay(cEdChara &enemy);
// An item that clears the stage when taken.
cEdItem GoalItem();
// The limits, the time limit and the goal near the stage's right end.
void AddStagePlay(cStageData &s);
// A far picture behind at half the scrolling and, with bNear, a near one in
// front of the charas.
void AddPictureBacks(cStageData &s, bool bNear);
// A stage a held right key clears: the far picture, a floor, the hero at the
// left, a coin, a guide over the way, the goal near the right end; the goal's item commands (a code text) run
// before the clear when given.
void MakeRunStage(cStageData &s, const char *name, int nWidth, const std::string &goalCode = "");
