#include "engine/item_obj.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "data/common_palette.h"
#include "data/stage_data.h"
#include "engine/engine_math.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "engine/work_pass.h"
#include "flow/flow_cmds.h"
#include "flow/flow_run.h"

static const ANIMETABLEROW kItemFrames[] = {{0, 15, 1}, {1, 15, 1}, {ANIME_LOOP, 0, 1}};
const ANIMETABLEROW *const g_ItemPattern[] = {kItemFrames, nullptr};

int64_t g_nItemBytesHeld = 0;
int g_bCheckItemCmds = 0;

cItemObj::cItemObj() {}

cItemObj::cItemObj(const cItemObj &src)
    : cStageObj(src), m_EdItem(src.m_EdItem), m_bCarried(src.m_bCarried), m_pCmds(src.m_pCmds), m_nBytes(src.m_nBytes) {
  g_nItemBytesHeld += m_nBytes;
}

cItemObj &cItemObj::operator=(const cItemObj &src) {
  if (this != &src) {
    cStageObj::Assign(src);
    m_EdItem = src.m_EdItem;
    m_bCarried = src.m_bCarried;
    m_pCmds = src.m_pCmds;
    g_nItemBytesHeld += src.m_nBytes - m_nBytes;
    m_nBytes = src.m_nBytes;
  }
  return *this;
}

cItemObj::~cItemObj() { g_nItemBytesHeld -= m_nBytes; }

void cItemObj::HoldBytes() {
  const int64_t n = ItemObjBytes(m_EdItem);
  g_nItemBytesHeld += n - m_nBytes;
  m_nBytes = n;
}

const cVector<cEdFlowCmd> &cItemObj::Cmds() const {
  static const cVector<cEdFlowCmd> kNone;
  return m_pCmds ? *m_pCmds : kNone;
}

int64_t ItemObjBytes(const cEdItem &def) {
  return (int64_t)sizeof(cItemObj) + (int64_t)(def.m_Conds.size() * sizeof(cCond)) + (int64_t)def.m_strName.size() +
         (int64_t)def.m_InheritFlags.size();
}

namespace {

// The bytes a command list is saved as: equal bytes, equal lists.
std::vector<uint8_t> SavedBytes(const cVector<cEdFlowCmd> &cmds) {
  cFile f(std::vector<uint8_t>(), true);
  f.WriteValue((uint64_t)cmds.size());
  // Saving reads the command only, through its field table.
  for (const cEdFlowCmd &c : cmds) const_cast<cEdFlowCmd &>(c).Save(f);
  return f.Bytes();
}

[[noreturn]] void ItemCmdsDiffer(const char *what, const cVector<cEdFlowCmd> &a, const cVector<cEdFlowCmd> &b) {
  std::fprintf(stderr, "item commands: %s (%zu commands, %zu bytes; %zu commands, %zu bytes)\n", what, a.size(),
               SavedBytes(a).size(), b.size(), SavedBytes(b).size());
  std::abort();
}

std::shared_ptr<const cVector<cEdFlowCmd>> ExpandedCmds(const cEdItem &def) {
  auto p = std::make_shared<cVector<cEdFlowCmd>>(def.m_Cmds);
  ExpandLoopCmds(*p);
  SpendFrameWork(kItemCmdBuiltWork * (int64_t)std::max(def.m_Cmds.size(), p->size()));
  return p;
}

bool IsPowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

bool InList(const cEdItem *p, const cVector<cEdItem> &list) {
  return !list.empty() && p >= list.data() && p < list.data() + list.size();
}

// The palette entries' lists are shared by all the items of a stage made from
// them; any other definition (a placed item, a copy) gets a list of its own,
// which its copies share.
std::shared_ptr<const cVector<cEdFlowCmd>> ShareCmds(const cEdItem &def) {
  const bool bPalette = InList(&def, g_CommonPalette.m_Items) || InList(&def, g_StageData.m_PaletteItems);
  if (!bPalette || !g_PlayScene) return ExpandedCmds(def);
  ITEMCMDSHARE::ENTRY &e = g_PlayScene->m_ItemCmds.byDef[&def];
  if (!e.pCmds || e.pData != def.m_Cmds.data() || e.nSize != def.m_Cmds.size()) {
    e.pCmds = ExpandedCmds(def);
    e.pData = def.m_Cmds.data();
    e.nSize = def.m_Cmds.size();
  } else if (g_bCheckItemCmds && IsPowerOfTwo(++e.nUses)) {
    // Checked at the 1st, 2nd, 4th, 8th ... use: a summon of thousands stays quick.
    cVector<cEdFlowCmd> fresh = def.m_Cmds;
    ExpandLoopCmds(fresh);
    if (SavedBytes(fresh) != SavedBytes(*e.pCmds))
      ItemCmdsDiffer("the shared list differs from the palette entry's", *e.pCmds, fresh);
  }
  return e.pCmds;
}

}  // namespace

int RunItemObjCmds(const cItemObj &item, cHero &hero) {
  const std::shared_ptr<const cVector<cEdFlowCmd>> pCmds = item.SharedCmds();
  if (!pCmds) return hero.RunItemCommands(item.Cmds());
  if (!g_bCheckItemCmds) return hero.RunItemCommands(*pCmds);
  // A list of its own, as each take had, must be what the shared list still is afterwards.
  const cVector<cEdFlowCmd> own = *pCmds;
  const int r = hero.RunItemCommands(*pCmds);
  if (SavedBytes(*pCmds) != SavedBytes(own)) ItemCmdsDiffer("a take changed the shared list", *pCmds, own);
  return r;
}

void cItemObj::ScaleHitBoxes(int) {}

int cItemObj::RescaleY(int a, int b) {
  if (a == b) return 0;
  m_dY -= (double)(a - b) * (m_nBaseHeight + m_nBaseDrawOffY);
  return ClampY(2);
}

void cItemObj::InitFromDef(int nId, cEdItem *pDef, int bCarried) {
  if (pDef) {
    m_pCmds = ShareCmds(*pDef);
    // Everything of the definition but its commands: they are moved out of
    // the way for the copy and put back.
    cVector<cEdFlowCmd> cmds;
    cmds.swap(pDef->m_Cmds);
    m_EdItem = *pDef;
    cmds.swap(pDef->m_Cmds);
    if (m_EdItem.m_byGiant == 0) m_EdItem.m_byGiant = 1;
    HoldBytes();
    SpendFrameWork((int64_t)m_EdItem.m_Conds.size() * kItemCondCopyWork);
  }
  SpendFrameWork(kItemBuiltWork);
  int W = StageHitParam(38), H = StageHitParam(39);
  Init(nId, 0, 0, 0, m_EdItem.m_sGraphic, g_ItemPattern, 0, 16 - (W >> 1), 16 - (H >> 1), W, H, 32, 32, 0, 1, 0);
  m_bScrollSync = 0;
  m_bCarried = bCarried;
  if (bCarried)
    m_bExist = 1;
  else
    SetScale(m_EdItem.m_byGiant, 1);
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
  const cWorkPass pass(WORKPASS_FLOWSBUILT);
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
