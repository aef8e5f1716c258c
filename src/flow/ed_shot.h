// The parameters of ショット, ソード and the three summon commands; a live
// attack object embeds a copy of the record that launched it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/record.h"

class cEdShot : public cRecord {
public:
  cEdShot();
  cEdShot(const cEdShot &src);
  cEdShot &operator=(const cEdShot &src);

  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;

  // Size at least 1; a hit effect outside the Effect table becomes 0.
  void CheckIndex();
  // The launch offset of clone value n; mirrored for an owner facing right (s = 1).
  double CalcOffsetX(int n, int s) const;
  double CalcOffsetY(int n, int s) const;

  uint8_t m_byCount = 0;
  uint8_t m_byFormation = 0;
  int16_t m_sFormParam[3] = {0, 0, 0};
  uint8_t m_byOptA = 0;
  uint8_t m_byDir = 0;
  uint8_t m_byOptB = 0;
  uint8_t m_byTargetSlot = 0;
  int16_t m_sAngle = 0;
  int16_t m_sAngleAdd = 0;
  uint8_t m_bAngleMirror = 1;
  int16_t m_sSpread = 0;
  uint8_t m_byOptC = 0;
  uint8_t m_byClones = 0;
  int16_t m_sOffsetX = 0;
  int16_t m_sOffsetXAdd = 0;
  int16_t m_sOffsetY = 0;
  int16_t m_sOffsetYAdd = 0;
  uint8_t m_bMirrorOffsetX = 1;
  uint8_t m_bMirrorOffsetY = 0;
  int16_t m_sGraphic = 0;
  uint8_t m_byZ = 0;
  uint8_t m_bInvisible = 0;
  uint8_t m_bOwnerForce = 1;
  uint8_t m_byForce = 0;
  uint8_t m_byOptD = 0;
  uint8_t m_bySize = 1;
  uint8_t m_byOptE = 0;
  uint8_t m_byMotion = 0;
  int16_t m_sMotionParam[3] = {0, 0, 0};
  uint8_t m_byTargetSlot2 = 0;
  uint8_t m_bFollowScroll = 0;
  int16_t m_sSpeed = 0;
  int16_t m_sSpeedAdd = 0;
  uint8_t m_bAccel = 0;
  int16_t m_sAccel = 0;
  int16_t m_sAccelAdd = 0;
  int16_t m_sRange = 0;
  uint8_t m_bRangeLimit = 0;
  int16_t m_sRangeAdd = 0;
  uint8_t m_bStopAtRange = 0;
  uint8_t m_bLifeLimit = 0;
  int16_t m_sLife = 0;
  int16_t m_sLifeAdd = 0;
  uint8_t m_byBlockHit = 0;
  uint8_t m_bPierce = 0;
  uint8_t m_bPierce2 = 0;
  uint8_t m_bHitAttacks = 0;
  uint8_t m_byVanish = 0;
  int32_t m_nPower = 0;
  int16_t m_sOptF = 0;
  uint8_t m_byImpact = 0;
  int16_t m_sHitEffect = 0;
  uint8_t m_byItemPalette = 0;
  int16_t m_sItem = 0;
  uint8_t m_byBlockMode = 0;
  uint8_t m_byOptG = 0;
  uint8_t m_byOptH = 0;
  uint8_t m_bySummonPalette = 0;
  int16_t m_sSummonIndex = 0;
  uint8_t m_byForceMode = 0;
  uint8_t m_byOptI = 0;
  uint8_t m_bReverseFacing = 0;
  uint8_t m_bFireHitFlows = 0;
  uint8_t m_byHitFlowId = 0;
};

// Gives a command's pointer a new default shot record.
void MakeEdShot(std::shared_ptr<cEdShot> &p);
