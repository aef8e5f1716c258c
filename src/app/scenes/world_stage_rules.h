// Which stage entry of a world-map point is active, and whether it is cleared
// or may be walked over: the rules the world map screen walks by.
#pragma once

class cWorldPoint;
class cWorldStage;

// The first entry of the point whose conditions hold (the cleared stage it
// needs, its common-variable comparison, the total score), null when none does.
cWorldStage *GetActiveStage(cWorldPoint *pPoint);
// 1 when the entry may be passed: its passable flag, or its stage cleared.
int IsStagePassed(const cWorldStage *pStage);
int IsStageCleared(const cWorldStage *pStage);
// A world-map comparison of a common variable f with an entry's value e:
// 0 =, 1 !=, 2 >=, 3 <=, 4 >, 5 <, 6 divisible (always for 0), 7 not divisible
// (never for 0), on |f|; any other code never holds.
bool CompareMapCondition(int f, int e, int nCode);
