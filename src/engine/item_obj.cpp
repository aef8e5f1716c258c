#include "engine/item_obj.h"

#include "data/stage_data.h"
#include "engine/engine_math.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "flow/flow_cmds.h"

static const ANIMETABLEROW kItemFrames[] = {{0, 15, 1}, {1, 15, 1}, {ANIME_LOOP, 0, 1}};
const ANIMETABLEROW *const g_ItemPattern[] = {kItemFrames, nullptr};

cItemObj::cItemObj() {}

cItemObj::cItemObj(const cItemObj &src) : cStageObj(src), m_EdItem(src.m_EdItem), m_bCarried(src.m_bCarried) {}

cItemObj &cItemObj::operator=(const cItemObj &src) {
  if (this != &src) {
    cStageObj::Assign(src);
    m_EdItem = src.m_EdItem;
    m_bCarried = src.m_bCarried;
  }
  return *this;
}

cItemObj::~cItemObj() {}

void cItemObj::ScaleHitBoxes(int) {}

int cItemObj::RescaleY(int a, int b) {
  if (a == b) return 0;
  m_dY -= (double)(a - b) * (m_nBaseHeight + m_nBaseDrawOffY);
  return ClampY(2);
}

void cItemObj::InitFromDef(int nId, cEdItem *pDef, int bCarried) {
  if (pDef && pDef->m_byGiant == 0) pDef->m_byGiant = 1;
  if (pDef) m_EdItem = *pDef;
  int W = StageHitParam(38), H = StageHitParam(39);
  Init(nId, 0, 0, 0, m_EdItem.m_sGraphic, g_ItemPattern, 0, 16 - (W >> 1), 16 - (H >> 1), W, H, 32, 32, 0, 1, 0);
  m_bScrollSync = 0;
  m_bCarried = bCarried;
  if (bCarried)
    m_bExist = 1;
  else
    SetScale(m_EdItem.m_byGiant, 1);
  ExpandLoopCmds(m_EdItem.m_Cmds);
}

int cItemObj::PlaceAtBlock(int col, int row) {
  m_dX = (double)(col + g_PlayScene->m_ScrollX.m_nMargin) * 32 + m_nBaseDrawOffX + 0.5;
  m_dY = (double)(row + g_PlayScene->m_ScrollY.m_nMargin) * 32 + m_nBaseDrawOffY;
  KeepCenterX(m_EdItem.m_byGiant, 1);
  ClampX(2);
  return ClampY(2);
}

// ---- item commands ----

namespace {
int ExecNothing(cHero *, cEdFlowCmd *) { return 0; }
int ExecChangeFlow(cHero *h, cEdFlowCmd *c) { return CmdChangeFlow(h, c, 0), 0; }
int ExecStageClear(cHero *h, cEdFlowCmd *c) { return CmdStageClear(h, c); }
int ExecMessage(cHero *h, cEdFlowCmd *c) {
  CmdMessage(h, c, g_PlayScene->m_bItemMsgShown);
  g_PlayScene->m_bItemMsgShown = 1;
  return 0;
}
int ExecPlaySound(cHero *h, cEdFlowCmd *c) { return CmdPlaySound(h, c), 0; }
int ExecPlayBgm(cHero *h, cEdFlowCmd *c) { return CmdPlayBgm(h, c), 0; }
template <int (*Core)(cCharaBase *, cEdFlowCmd *)>
int ExecCore(cHero *h, cEdFlowCmd *c) {
  Core(h, c);
  return 0;
}
}  // namespace

const ITEMCMDEXEC g_ItemCmdExecTable[kItemCmdKinds] = {
    ExecNothing,                         // 0
    ExecChangeFlow,                      // 1 フローの変更
    ExecStageClear,                      // 2 ステージクリア
    ExecCore<CmdGameWait>,               // 3 ゲームウエイト
    ExecMessage,                         // 4 メッセージ
    ExecCore<CmdWarp>,                   // 5 ワープ
    ExecCore<CmdSetTarget>,              // 6 ターゲットの設定
    ExecCore<CmdStatusOp>,               // 7 ステータスの操作
    ExecCore<CmdStatusOp2>,              // 8 ステータスの操作2
    ExecCore<CmdVanish>,                 // 9 消滅
    ExecCore<CmdGetItem>,                // 10 アイテムの取得
    ExecCore<CmdChangeGraphic>,          // 11 グラフィックの変更
    ExecCore<CmdChangeAnimeSet>,         // 12 基本アニメセットの変更
    ExecCore<CmdRunAnime>,               // 13 アニメの実行
    ExecCore<CmdRunEffect>,              // 14 エフェクトの実行
    ExecCore<CmdRunCharaEffect>,         // 15 キャラエフェクトの実行
    ExecCore<CmdRunScrEffect>,           // 16 画面エフェクトの実行
    ExecCore<CmdShowPicture>,            // 17 ピクチャーの表示
    ExecCore<CmdChangeScreenColor>,      // 18 画面の色を変更
    ExecCore<CmdChangeBack>,             // 19 背景の変更
    ExecPlaySound,                       // 20 効果音の再生
    ExecPlayBgm,                         // 21 BGMの再生
    ExecCore<CmdRunCode>,                // 22 コードの実行
    ExecCore<CmdArrange>,                // 23 アレンジ
    ExecNothing,                         // 24 ループ (expanded when the item was made)
};

int ExecItemCmd(cHero *pHero, cEdFlowCmd *pCmd) {
  if (!pCmd || pCmd->m_byKind >= kItemCmdKinds) return 0;
  return g_ItemCmdExecTable[pCmd->m_byKind](pHero, pCmd);
}

namespace {

// A change waits in the hero's queue, unless the queue is full.
void QueueFlowChange(cHero &hero, const cEdFlowCmd &cmd) {
  if ((int)hero.m_vecFlowChange.size() >= kMaxQueuedFlowChanges) {
    SayFlowQueueBound();
    return;
  }
  // A palette item's command stays where it is until the queue is emptied at
  // the end of the step; any other is kept as a copy.
  FLOWCHANGE c;
  if (IsFetchedItemCmd(&cmd)) {
    c.pCmd = &cmd;
  } else {
    c.pOwn = std::make_shared<const cEdFlowCmd>(cmd);
    c.pCmd = c.pOwn.get();
  }
  hero.m_vecFlowChange.push_back(std::move(c));
}

}  // namespace

int CmdChangeFlow(cCharaBase *pChara, cEdFlowCmd *pCmd, int bRunNow) {
  if (!pChara || !pCmd) return 0;
  if (!bRunNow && !g_HeroList.empty() && g_PlayScene->m_pCurChara == &g_HeroList.At(0)) {
    QueueFlowChange(g_HeroList.At(0), *pCmd);
    return 0;
  }
  // While the hero's flows step (a flow of theirs started one on another chara
  // that runs this) they must keep their place: the change waits for its pass.
  cHero *pHero = dynamic_cast<cHero *>(pChara);
  if (!bRunNow && pHero && pHero->IsFlowBusy()) {
    QueueFlowChange(*pHero, *pCmd);
    return 0;
  }
  int mode = pCmd->m_nParam.size() > 0 ? pCmd->m_nParam[0] : 0;
  uint8_t id = (uint8_t)(pCmd->m_nParam.size() > 1 ? pCmd->m_nParam[1] : 0);
  switch (mode) {
    case 0: pChara->BuildFlows(pCmd->m_Flow, 1, -1); break;
    case 1: {
      // A change past a bound is not made at all: the flows it would have replaced stay.
      if (!pChara->FlowChangeFits(id, pCmd->m_Flow)) break;
      int i = pChara->DeleteFlowsById(id);
      pChara->BuildFlows(pCmd->m_Flow, 1, i);
      break;
    }
    case 2: pChara->DeleteFlowsById(id); break;
    default: break;
  }
  return 0;
}
