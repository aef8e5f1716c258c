// Shot emission patterns and summons: where each object of a shot or a
// summon starts and how a shot flies, and the one routine that makes it.
#pragma once

#include <cstdint>

#include "engine/attack_obj.h"

class cCharaBase;
class cCmdRun;
class cEdShot;

struct SHOTSTATE {
  int16_t sGroup = 0;
  double dSpeed = 0;
  int32_t nAngle = 0;
  int32_t nRange = 0;
  int32_t nLife = 0;
  double dVX = 0, dVY = 0;
  int32_t nX = 0, nY = 0;
  int32_t nBaseX = 0, nBaseY = 0;
  int32_t nStepX = 0, nStepY = 0;
  int32_t nRowStepX = 0, nRowStepY = 0;
  int32_t nWidth = 0, nHeight = 0;
  int32_t nOfsX = 0, nOfsY = 0;
  int32_t nDir = 0;
};

// Bounds of one command step of a shot or a summon: objects it makes at most,
// and the objects of its kind (attacks, charas, items) that may be on the stage.
// The first is the largest step the editor can write (objects x rows x groups).
// The second only keeps a runaway stage from eating the memory: real stages
// keep thousands of charas alive through their summon flows, and those must
// all come.
constexpr int kMaxSpawnsPerStep = 127 * 50 * 21;
constexpr int kMaxLiveSpawned = 16384;

typedef void (*SHOTPATTERN)(cAttackList *pLst, cCharaBase *pOwner, cCmdRun *pCmd, cEdShot *pShot, SHOTSTATE *pSt);
constexpr int kShotPatterns = 6;
extern const SHOTPATTERN g_ShotPatternTable[kShotPatterns];
// Angle of each direction index (0 flies left, 90 up, 180 right, 270 down).
extern const double g_DirAngles[13];

void LaunchShot(cAttackList &lst, cCharaBase *pOwner, cCmdRun *pCmd, cEdShot *pShot);
void SummonBlock(cCharaBase *pOwner, cCmdRun *pCmd, cEdShot *pShot);
void SummonChara(cCharaBase *pOwner, cCmdRun *pCmd, cEdShot *pShot);
void SummonItem(cCharaBase *pOwner, cCmdRun *pCmd, cEdShot *pShot);
void SpawnOne(cAttackList *pLst, SHOTSTATE *pSt, cCharaBase *pOwner, cCmdRun *pCmd, cEdShot *pShot);
int AimAngle(int x, int y, cCharaBase *pOwner, cEdShot *pShot, SHOTSTATE *pSt);
// The direction index 2..11 a shot parameter's direction means for the owner.
int ResolveShotDir(cCharaBase *pOwner, int nDir);
