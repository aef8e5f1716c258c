// An item on the stage, carried by a chara, or made for a moment to hand an
// item definition to the hero; it runs its command list on the hero who takes it.
#pragma once

#include <cstdint>

#include "data/ed_item.h"
#include "engine/stage_obj.h"

struct DDSURFACEDATA;
class cHero;

class cItemObj : public cStageObj {
public:
  cItemObj();
  cItemObj(const cItemObj &src);
  cItemObj &operator=(const cItemObj &src);
  ~cItemObj() override;

  void ScaleHitBoxes(int a) override;
  int RescaleY(int a, int b) override;

  void InitFromDef(int nId, cEdItem *pDef, int bCarried);
  int PlaceAtBlock(int col, int row);
  void Draw(DDSURFACEDATA *pDst, int bPaused);

  cEdItem m_EdItem;
  int m_bCarried = 0;
};

// The pattern of every item: frame 0 and frame 1 for 15 ticks each, in turn.
extern const ANIMETABLEROW *const g_ItemPattern[];

// The item commands by kind; 0 goes on with the next command, anything else stops the list.
typedef int (*ITEMCMDEXEC)(cHero *pHero, cEdFlowCmd *pCmd);
constexpr int kItemCmdKinds = 25;
extern const ITEMCMDEXEC g_ItemCmdExecTable[kItemCmdKinds];
// Runs the table entry of the command's kind; a kind outside the table does nothing.
int ExecItemCmd(cHero *pHero, cEdFlowCmd *pCmd);

class cCharaBase;
int CmdChangeFlow(cCharaBase *pChara, cEdFlowCmd *pCmd, int bRunNow);
