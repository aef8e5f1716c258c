// The movement parameters of the movement commands and of ワープ.
#pragma once

#include <cstdint>
#include <memory>

#include "core/record.h"

// Plain settings whose initializers are the state of a new record. cEdFlowCmd holds one through a
// shared pointer, makes it new before loading, and copies its contents into a fresh record when
// the command is copied. Fields added here also need an entry in BuildFieldTable.
class cEdMove : public cRecord {
public:
  cEdMove();
  cEdMove(const cEdMove &src);
  cEdMove &operator=(const cEdMove &src);

  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;

  // For files before 767, cEdFlowCmd::MigrateParams raises values above 1 by 3 on one command
  // kind, so 2 becomes 5.
  uint8_t m_byPosMode = 0;
  uint8_t m_byDir = 0;
  int16_t m_sAngle = 0;
  int16_t m_sAngleAdd = 0;
  uint8_t m_bAngleMirror = 1;
  uint8_t m_bUseTargetX = 1;
  uint8_t m_bUseTargetY = 1;
  int16_t m_sTargetXBl = 0;
  int16_t m_sTargetYBl = 0;
  int16_t m_sTargetXDot = 0;
  int16_t m_sTargetYDot = 0;
  uint8_t m_byCoordBase = 0;
  uint8_t m_bCalcArrival = 1;
  uint8_t m_bLockX = 0;
  uint8_t m_bLockY = 0;
  uint8_t m_bMirrorX = 1;
  uint8_t m_bMirrorY = 0;
  uint8_t m_bFollowFacing = 1;
  uint8_t m_bStopAtTarget = 0;
  uint8_t m_bKeepFacing = 0;
  uint8_t m_byTiming = 0;
  int16_t m_sSpeed = 10;
  int16_t m_sSpeedAdd = 0;
  int16_t m_sDistance = 0;
  int16_t m_sDistanceAdd = 0;
  uint8_t m_byDistUnit = 0;
  int16_t m_sHomingLag = 0;
  int16_t m_sHomingLagAdd = 0;
  uint8_t m_bInertia = 0;
  int16_t m_sMaxSpeed = 0;
  double m_dInertia = 1.0;
  uint8_t m_bNoMoveAnime = 0;
  uint8_t m_byTargetSlot = 0;
};

// Gives a command's pointer a new default movement record.
void MakeEdMove(std::shared_ptr<cEdMove> &p);
