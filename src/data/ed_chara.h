// Chara definitions: look, movement, fighting, statuses, appear conditions and
// flows. A live chara embeds a copy, whose members are its run-time statuses.
#pragma once

#include "data/ed_def.h"
#include "flow/ed_flow.h"

class cEdChara : public cEdDef {
public:
  // The smallest body a chara has in a file: an empty record, the position, the
  // item link and empty flag, condition and flow lists.
  static constexpr size_t kMinBytes = kMinRecordBytes + 4 + 4 + 4 + 4 + 4;

  cEdChara();
  cEdChara(const cEdChara &src);
  cEdChara &operator=(const cEdChara &src);
  ~cEdChara() override;

  void SetDefault();
  void BuildFieldTable(int nVersion) override;
  void Load(cFile &f) override;
  void Save(cFile &f) override;

  void Inherit();
  void Validate();
  void CheckDefIndex();
  // The offset of copy i, in dots; mirrored when its mirror flag is set and nFacing is 1.
  double GetCloneX(int i, int nFacing) const;
  double GetCloneY(int i, int nFacing) const;

  int32_t m_nItemLink = 0;
  uint8_t m_byFacing = 0;
  int8_t m_cCloneCount = 0;
  int16_t m_sCloneXBase = 0;
  int16_t m_sCloneXStep = 0;
  int16_t m_sCloneYBase = 0;
  int16_t m_sCloneYStep = 0;
  uint8_t m_byCloneXMirror = 0;
  uint8_t m_byCloneYMirror = 0;
  int16_t m_sGraphic = 0;
  uint8_t m_byGraphicKind = 1;
  int16_t m_sGraphicRow = 0;
  int16_t m_sAnimeSet = 0;
  uint8_t m_byZ = 3;
  uint8_t m_byTransparent = 0;
  int16_t m_sCharaEffect = 0;
  uint8_t m_byCharaEffectMode = 0;
  uint8_t m_byCharaEffectLoop = 1;
  int16_t m_sDeathEffect = 0;
  uint8_t m_byDeathEffectMode = 0;
  uint8_t m_byMarkShow = 0;
  int16_t m_sMark = 0;
  uint8_t m_byControl = 1;
  uint8_t m_byPlayerNo = 0;
  uint8_t m_byGroup = 1;
  uint8_t m_byCid = 0;
  uint8_t m_byFly = 0;
  uint8_t m_byFixedFacing = 1;
  uint8_t m_byInvincible = 0;
  uint8_t m_byInvincibleBlink = 0;
  uint8_t m_byBlockChara = 0;
  uint8_t m_byGiant = 1;
  uint8_t m_bySyncScroll = 0;
  uint8_t m_bySightShape = 0;
  uint8_t m_bySight = 0;
  int32_t m_nMhp = 10;
  int32_t m_nMsp = 0;
  int16_t m_sStop = 10;
  uint8_t m_byHitRange = 0;
  int32_t m_nPower = 0;
  int8_t m_cImp = 0;
  int16_t m_sAttackEffect = 0;
  int32_t m_nDef = 0;
  uint8_t m_byImpd = 0;
  int32_t m_nGetsc = 0;
  uint8_t m_bySpare = 1;
  uint8_t m_byGroupLink = 0;
  int16_t m_sGroupNo = 0;
  uint8_t m_byActiveArea = 0;
  uint8_t m_byActivation = 0;
  cVector<cEdFlow> m_Flows;
};

constexpr int kCharaInheritGroups = 37;
typedef void (*CHARAINHERIT)(cEdChara &dst, const cEdChara &src);
extern const CHARAINHERIT g_CharaInheritTable[kCharaInheritGroups];
