// The demo stages' play: hero and enemy flows, the goal and the stage limits.
#pragma once

class cEdChara;
class cEdItem;
class cStageData;

// The hero walks on left and right, jumps on button 1 and shoots on button 2.
void AddHeroPlay(cEdChara &hero);
// An enemy patrols forward, shoots, waits and turns; one hit defeats it.
void AddEnemyPlay(cEdChara &enemy);
// An item that clears the stage when taken.
cEdItem GoalItem();
// The limits, the time limit and the goal near the stage's right end.
void AddStagePlay(cStageData &s);
