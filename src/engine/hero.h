// The chara the player controls: its input, the view that follows it, the item
// box, the variable jump, the floor effects, the items it touches, the queue of
// flow changes made by item commands, the item command runner, the hit-box
// display and the limited sight.
#pragma once

#include <memory>

#include "engine/chara_base.h"
#include "engine/id_set.h"
#include "flow/ed_flow.h"
#include "flow/flow_run.h"

class cInput;
struct DDSURFACEDATA;

struct HITBOXDISP {
  int nType = 0;  // 0 body, 1 box 1, 2 box 3, 3 box 2
  int nKind = 0;  // 0 none, 1 filled, 2 frame
  int nColor = 0;
  int x = 0, y = 0, w = 0, h = 0;
  int nCounter = 0;
};

// A flow change waiting for the end of the hero's flow step: the command of a
// palette item's list that a fetch ran where it stands, or a copy of one made
// for its run alone.
struct FLOWCHANGE {
  const cEdFlowCmd *pCmd = nullptr;
  std::shared_ptr<const cEdFlowCmd> pOwn;
};

class cHero : public cCharaBase {
public:
  cHero();
  cHero(const cHero &src);
  cHero &operator=(const cHero &src);
  ~cHero() override;

  using cCharaBase::Assign;
  void ScaleHitBoxes(int a) override;
  void UpdateHitRectX() override;
  void UpdateHitRectY() override;
  int AdjustPosX() override;
  int AdjustPosY() override;
  int StepX() override;
  int StepY() override;
  int RunFlows(int bDeathOnly) override;
  void DoJump(cCmdRun &run) override;

  void InitFromDef(int nId, cEdChara *pDef, double startX, double startY);
  void CalcHitBoxes(int &offX, int &offY, int &w, int &h);
  void SetFlyState(int nState, bool bRescale);
  void UpdateDrawRect();
  // The items the hero touches, by their numbers, for the items that act once
  // a touch: a touch noted holds until it ends, either when the hero no longer
  // overlaps the item or when the item goes.
  bool IsItemUntouched(int itemId) const;
  void NoteItemTouch(int itemId);
  void EndItemTouch(int itemId);
  size_t TouchedItemCount() const { return m_Touching.size(); }
  void SaveFootCell() { m_pPrevFootCell = m_pLastFootCell; }
  void SaveFacing() { m_nSavedFacing = m_bRight; }
  // Runs the item commands in order; a command that waiting arrangements
  // change runs as a copy, the list itself is left as it was. bTaken: a flow's
  // アイテムの取得 runs the list, whose rest is not run once the frame's work is spent.
  int RunItemCommands(const cVector<cEdFlowCmd> &list, bool bTaken = false);
  void ShowPicture(int nIconKind, int nGraphic, int nRow);
  void BuildHitBoxDisplay();
  void DrawWithHitBoxes(DDSURFACEDATA *pDst, int bPause);
  void DrawSight(DDSURFACEDATA *pDst);

  cInput *m_pInput = nullptr;
  int m_nJumpHold = 0;
  int m_bJumpReady = 1;
  int m_bNoJump = 0;
  double m_dAccel = 0;
  int m_bJumpDone = 0;
  int m_bLockDir = 0, m_bLockButtons = 0;
  int m_nSavedFacing = 0;
  cIdSet m_Touching;
  // The same numbers as a list walked for each question, kept only for the
  // index check (while m_bTouchWalkKept: the check was on since the hero was
  // set up).
  cList<int> m_lstTouchWalk;
  int m_bTouchWalkKept = 0;
  int m_nFloorKind = 0;
  double m_dFloorValue = 0;
  int m_nFloorCount = 0;
  int m_nBlockItemCount = 0;
  int m_nStepCount = 0;
  HITRECT m_rcHit3;
  HITBOX m_Box3, m_BaseBox3;
  cVector<HITBOXDISP> m_vecHitDisp;
  cVector<FLOWCHANGE> m_vecFlowChange;
  cArrangeList m_lstArrange;

private:
  void CopyHero(const cHero &src);
};

// The heroes of the stage; element 0 is player 1.
extern cVector<cHero> g_HeroList;
