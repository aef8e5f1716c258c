// A chara placed on the stage or summoned during play that the player does
// not control: the item it carries, its activation rules, its hit boxes from
// the stage's settings, its motion steps, its flow step and its jump.
#pragma once

#include "engine/chara_base.h"
#include "engine/item_obj.h"

class cChara : public cCharaBase {
public:
  cChara();
  cChara(const cChara &src);
  cChara &operator=(const cChara &src);
  ~cChara() override;

  using cCharaBase::Assign;
  void ScaleHitBoxes(int a) override;
  void UpdateHitRectX() override;
  void UpdateHitRectY() override;
  cItemObj *GetItemObj() override;
  int AdjustPosX() override;
  int AdjustPosY() override;
  int StepX() override;
  int StepY() override;
  int RunFlows(int bDeathOnly) override;
  void DoJump(cCmdRun &run) override;

  void InitFromDef(int nId, cEdChara *pDef, cItemObj *pCarried, double startX, double startY, int nClone);
  void PlaceAtBlock(int col, int row);
  bool CheckActiveArea(cVector<uint8_t> &groupFlags);
  bool CheckActivation(cVector<uint8_t> &groupFlags);
  void DrawItemIcon(struct DDSURFACEDATA *pDst);
  bool HitTestRect(double left, double top, double right, double bottom) const;

  int m_bInArea = 0;
  int m_bAwake = 0;
  cItemObj m_Item;
  int m_nIconCount = 0;
  int m_bIgnoreX = 0, m_bIgnoreY = 0;
  int m_bActivated = 0;
  int m_nAux6 = 0;
  // Not copied: while a part of the frame uses the chara (its own step), a
  // removal takes it out of the list but keeps its memory until that part ends.
  int m_nInUse = 0;
  int m_bLeftList = 0;  // taken out of the list while in use: waiting to be freed
  // Its place in g_CharaList while m_nListSeq is set.
  std::list<cChara>::iterator m_itInList;

private:
  void CopyChara(const cChara &src);
};

// The charas of the running stage, in the order of their creation.
extern cList<cChara> g_CharaList;

// Marks a chara in use for as long as it lives (see cChara::m_nInUse).
class cCharaInUse {
public:
  explicit cCharaInUse(cChara &c) : m_Chara(c) { ++m_Chara.m_nInUse; }
  ~cCharaInUse() { --m_Chara.m_nInUse; }
  cCharaInUse(const cCharaInUse &) = delete;
  cCharaInUse &operator=(const cCharaInUse &) = delete;

private:
  cChara &m_Chara;
};
