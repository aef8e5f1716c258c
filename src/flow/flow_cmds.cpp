// The chara-flow commands from the summons on: their table slots, which take
// the runtime command, and the cores that item commands share, which take the
// stored command.
#include "flow/flow_cmds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/err_box.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/report.h"
#include "data/common_palette.h"
#include "data/database.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "engine/shot_emit.h"
#include "flow/expr.h"
#include "flow/flow_display.h"
#include "flow/flow_run.h"
#include "flow/status_op.h"

int ResolveMoveDir(int nDir, int bRight, bool bCurrentInput, bool bDiagonals);

namespace {

enum { FLOWOP_START, FLOWOP_END, FLOWOP_PAUSE, FLOWOP_RESUME, FLOWOP_DELETE, FLOWOP_STOP };
enum { FLOWSCOPE_THIS, FLOWSCOPE_OTHERS, FLOWSCOPE_ID };
enum { DIR_LEFT = 2, DIR_RIGHT, DIR_UP = 6, DIR_DOWN, DIR_UPLEFT, DIR_DOWNLEFT, DIR_UPRIGHT, DIR_DOWNRIGHT };
// Item lists that fetch items that fetch items stop this deep, and each item
// command a fetch runs pays the frame's work: a list that fetches its own item
// k times would otherwise run k^16 lists a fetch.
constexpr int kMaxGetItemDepth = 16;
constexpr int kMaxVanishDepth = 1000;
// What the commands' walks pay the frame's work for each element they look at,
// in units of about a nanosecond of release time: an entry of a chara's
// relations (about 2 ns), a chara or a shot of a force list that a vanish
// reads (about 7 ns, as a search's walk), a flow whose ID a flow operation
// reads (about 1 ns: a flow operation by ID over a chara's 101 flows measured
// about 135 ns with its start).
constexpr int64_t kRefReadWork = 2;
constexpr int64_t kVanishReadWork = 7;
constexpr int64_t kFlowReadWork = 1;
// What an operation on one flow pays besides that read: the operation itself,
// each command's runtime a start or an end walks, and each of the flow's
// animations it pauses, resumes or ends, found from the flow (about 10, 3 and
// 5 ns in release).
constexpr int64_t kFlowOpWork = 10;
constexpr int64_t kCmdRunWalkWork = 3;
constexpr int64_t kFlowAnimeOpWork = 5;

int P(const cEdFlowCmd &cmd, int i) { return CmdParam(cmd, i); }
int StepsPerTenth() { return 6 * (g_StageData.m_nFrameFactor > 0 ? g_StageData.m_nFrameFactor : 1); }
cHero *FirstHero() { return g_HeroList.empty() ? nullptr : &g_HeroList.At(0); }
PLAYSAVE *Save() { return g_PlayShell.pfnSave ? g_PlayShell.pfnSave() : nullptr; }

void RequestDeathPass() {
  if (g_PlayScene) g_PlayScene->m_bKillPending = 1;
}

// A chara the computer controls gets its vanish request; the player's loses its HP.
void VanishChara(cCharaBase &c, cCharaBase *pCommander) {
  if (c.m_nCtrl != 0) c.m_bRemove = 1;
  else c.m_nHp = 0;
  c.NoteDeathState();
  if (&c != pCommander) RequestDeathPass();
}

// Shots to go: while the scene is in its hit pass they are only marked, which
// the contact rules honour; otherwise the scene takes them away. The list is
// gathered first, since taking a shot away changes the lists it was found in.
void VanishShots(const cVector<cAttackObj *> &shots) {
  for (cAttackObj *a : shots) {
    if (g_PlayScene->m_bInHitPass) a->m_bVanish = 1;
    else g_PlayScene->EraseAttack(a);
  }
}

void VanishChildShots(cCharaBase &c) {
  cVector<cAttackObj *> shots;
  for (const ATTACKREF &r : c.m_vecAttackRef)
    if (r.nRelation == 4 && r.pAttack && r.pAttack->m_bExist) shots.push_back(r.pAttack);
  SpendFrameWork((int64_t)c.m_vecAttackRef.size() * kRefReadWork + (int64_t)shots.size() * kVanishReadWork);
  VanishShots(shots);
}

void VanishDescendants(cCharaBase &c, int nDepth, bool bShots, cCharaBase *pCommander) {
  if (nDepth > kMaxVanishDepth) return;
  // The children first gathered: vanishing changes the relation lists.
  cVector<cCharaBase *> children;
  for (const CHARAREF &r : c.m_vecRef)
    if (r.nRelation == 4 && r.pChara && r.pChara->m_bExist && !r.pChara->m_bDead) children.push_back(r.pChara);
  SpendFrameWork((int64_t)c.m_vecRef.size() * kRefReadWork + (int64_t)children.size() * kVanishReadWork);
  for (cCharaBase *pChild : children) {
    if (bShots) VanishChildShots(*pChild);
    VanishDescendants(*pChild, nDepth + 1, bShots, pCommander);
    VanishChara(*pChild, pCommander);
  }
}

// ---- the flow operation ----

void ApplyFlowOp(cCharaBase &owner, cFlowRun &run, int nOp, bool bOwnPass) {
  const cVector<cFlowAnimeList::iterator> *pAnimes = owner.m_lstAnime.OfFlow(run.m_nSerial);
  const int64_t nWalks = nOp == FLOWOP_START ? 2 : (nOp == FLOWOP_END || nOp == FLOWOP_STOP) && run.m_bRunning ? 1 : 0;
  SpendFrameWork(kFlowOpWork + nWalks * (int64_t)run.m_vecCmdRun.size() * kCmdRunWalkWork +
                 (pAnimes ? (int64_t)pAnimes->size() * kFlowAnimeOpWork : 0));
  switch (nOp) {
  case FLOWOP_START:
    run.End(&owner);
    owner.DeleteFlowAnime(run.m_nSerial);
    run.Start(&owner);
    run.m_bBreak = 1;
    break;
  case FLOWOP_END:
    run.End(&owner);
    owner.DeleteFlowAnime(run.m_nSerial);
    run.m_bBreak = 1;
    break;
  case FLOWOP_PAUSE:
    run.Pause();
    owner.PauseFlowAnime(run.m_nSerial);
    run.m_bBreak = 1;
    break;
  case FLOWOP_RESUME:
    run.Resume();
    owner.ResumeFlowAnime(run.m_nSerial);
    break;
  case FLOWOP_DELETE:
    if (bOwnPass) {
      run.m_bDeleteReq = 1;
      owner.m_bDeleteFlows = 1;
      run.m_bBreak = 1;
    }
    break;
  case FLOWOP_STOP:
    run.StopForever(&owner);
    owner.DeleteFlowAnime(run.m_nSerial);
    run.m_bBreak = 1;
    break;
  default: break;
  }
}

int StageClearCore(cCharaBase *, cEdFlowCmd *pCmd) {
  const cEdFlowCmd &cmd = *pCmd;
  PLAYSAVE *pSave = Save();
  const int nCur = pSave ? pSave->nPartNo : 0;
  if (g_PlayScene) {
    g_PlayScene->m_strNextStage.clear();
    switch (P(cmd, 0)) {
    case 0: g_PlayScene->m_nNextPart = nCur + 1; break;
    case 1: g_PlayScene->m_nNextPart = P(cmd, 1); break;
    case 2:
      g_PlayScene->m_nNextPart = nCur;
      if (cmd.m_strText.empty()) {
        ErrBoxF("ステージファイル %s が不正です。\nステージファイルとして認識できません。", "");
      } else {
        std::string path = cmd.m_strText;
        StripExtensionStr(path);
        g_PlayScene->m_strNextStage = path + ".";
      }
      break;
    case 3: g_PlayScene->m_nNextPart = 0; break;
    default: break;
    }
  }
  if (pSave && P(cmd, 2)) {
    // At most the map's last cell; a negative cell would be no cell of the map.
    pSave->nMapX = std::max(0, std::min(P(cmd, 3), g_WorldMap.m_nWidth - 1));
    pSave->nMapY = std::max(0, std::min(P(cmd, 4), g_WorldMap.m_nHeight - 1));
    pSave->nMapPointSet = 0;
  }
  if (pSave) {
    pSave->bStartCarry = P(cmd, 5) ? 1 : 0;
    if (P(cmd, 5)) {
      pSave->nStartX = P(cmd, 6);
      pSave->nStartY = P(cmd, 7);
      int nFacing = P(cmd, 8);
      if (nFacing == 2) nFacing = FirstHero() ? FirstHero()->m_bRight : 0;
      pSave->nStartFacing = nFacing;
    }
  }
  return 1;
}

// The warp's move of g dots in a resolved direction.
void WarpBy(cCharaBase &c, int d, double g) {
  double dx = 0, dy = 0;
  switch (d) {
  case DIR_LEFT: dx = -g; break;
  case DIR_RIGHT: dx = g; break;
  case DIR_UP: dy = -g; break;
  case DIR_DOWN: dy = g; break;
  case DIR_UPLEFT: dx = dy = -g * g_InvSqrt2; break;
  case DIR_DOWNLEFT: dx = -g * g_InvSqrt2; dy = g * g_InvSqrt2; break;
  case DIR_UPRIGHT: dx = g * g_InvSqrt2; dy = -g * g_InvSqrt2; break;
  case DIR_DOWNRIGHT: dx = dy = g * g_InvSqrt2; break;
  default: break;
  }
  if (dx != 0) {
    c.m_dX += dx;
    c.AdjustPosX();
  }
  if (dy != 0) {
    c.m_dY += dy;
    c.AdjustPosY();
  }
}

bool DiagonalsFor(const cCharaBase &c) { return !g_SystemData.m_bWarpOld || c.m_bFly; }

CHARAFILTER TargetFilter(const cEdFlowCmd &cmd, const cCharaBase &self) {
  CHARAFILTER f;
  f.bExcludeSelf = P(cmd, 5);
  f.bExcludeInv1 = P(cmd, 6);
  f.bExcludeInv2 = P(cmd, 7);
  f.bExcludeBlockChara = P(cmd, 8);
  f.bFilterCid = P(cmd, 9);
  f.nCid = P(cmd, 10);
  f.bFilterVar = P(cmd, 11);
  f.nVarIndex = P(cmd, 12);
  f.nValue = P(cmd, 13);
  f.nOp = P(cmd, 14);
  f.nSelfId = self.m_nId;
  return f;
}

[[noreturn]] void CidCountDiffers(const cCharaBase &found, const CHARAFILTER &f) {
  std::fprintf(stderr, "chara-ID count: no chara of the list was to have chara ID %d, but the walk found chara %d\n",
               f.nCid, found.m_nId);
  std::abort();
}

// The search of one force list for a chara that passes the filter (the nearest
// to (x, y) by mode, or the first). A list none of whose charas has the chara
// ID the filter asks for is answered without a search; the check searches
// anyway and holds it to that.
cCharaBase *SearchList(cList<cCharaBase *> &list, bool bNearest, double x, double y, int nMode, const CHARAFILTER &f) {
  cNearIndex &ix = g_PlayScene->m_NearIndex;
  const bool bPlain = g_PlayScene->m_bPlainHitPass;
  const bool bNone = !bPlain && ix.NoneHasCid(list, f);
  if (bNone && !g_bCheckNearIndex) return nullptr;
  cCharaBase *found = bNearest ? FindNearestCharaEx(x, y, list, nMode, f) : FindChara(list, f);
  if (bNone && found) CidCountDiffers(*found, f);
  if (!found && !bPlain) ix.FoundNone(list, f);
  return found;
}

cCharaBase *FindTarget(cCharaBase &c, const cEdFlowCmd &cmd) {
  const CHARAFILTER f = TargetFilter(cmd, c);
  cVector<cList<cCharaBase *>> &groups = g_PlayScene->m_vecGroupList;
  const int nForce = P(cmd, 2);
  const bool bAll = P(cmd, 3) != 0;
  const int nMode = P(cmd, 4);
  const double x = c.CenterX(), y = c.CenterY();
  switch (P(cmd, 1)) {
  case 0: return FirstHero();
  case 1: return &c;
  case 2: {
    if (!bAll) return groups.empty() ? nullptr : SearchList(groups.At(nForce), true, x, y, nMode, f);
    // The lists' nearest ones, in the lists' order. A crowd asks this of
    // every chara every step: the list keeps its room from one to the next
    // (no search runs a flow, so none comes back here while it is in use).
    static thread_local cVector<cCharaBase *> nearest;
    nearest.clear();
    for (cList<cCharaBase *> &g : groups)
      if (cCharaBase *p = SearchList(g, true, x, y, nMode, f)) nearest.push_back(p);
    return FindNearestCharaEx(x, y, nearest, nMode, f);
  }
  case 3:
    if (!bAll) return groups.empty() ? nullptr : SearchList(groups.At(nForce), false, x, y, nMode, f);
    for (cList<cCharaBase *> &g : groups)
      if (cCharaBase *p = SearchList(g, false, x, y, nMode, f)) return p;
    return nullptr;
  case 4: return c.m_pParent;
  case 5: {
    int i = (int)c.m_vecRef.size() - 1;
    while (i >= 0 && c.m_vecRef[i].nRelation != 4) --i;
    SpendFrameWork(((int64_t)c.m_vecRef.size() - std::max(i, 0)) * kRefReadWork);
    return i >= 0 ? c.m_vecRef[i].pChara : nullptr;
  }
  case 6: {
    cVector<CHILDPAIR> pairs;
    for (const CHARAREF &r : c.m_vecRef) pairs.push_back({r.pChara, r.nRelation});
    SpendFrameWork((int64_t)pairs.size() * kRefReadWork);
    return FindChildChara(pairs, 4, f);
  }
  case 7:
  case 8:
  case 9:
  case 10: return c.m_vecTarget.At(P(cmd, 1) - 7);
  default: return nullptr;
  }
}

int g_nGetItemDepth = 0;
bool g_bGetItemDeepSaid = false;
// The palette lists that fetches run where they stand, innermost last.
cVector<const cVector<cEdFlowCmd> *> g_vecFetchedLists;

}  // namespace

// ---- cores ----

bool IsFetchedItemCmd(const cEdFlowCmd *pCmd) {
  for (const cVector<cEdFlowCmd> *pList : g_vecFetchedLists)
    if (!pList->empty() && pCmd >= pList->data() && pCmd < pList->data() + pList->size()) return true;
  return false;
}


int CmdStageClear(cCharaBase *pChara, cEdFlowCmd *pCmd) { return StageClearCore(pChara, pCmd); }

int CmdWarp(cCharaBase *pChara, cEdFlowCmd *pCmd) {
  if (!pCmd->m_Move || !g_PlayScene) return 0;
  cCharaBase &c = *pChara;
  const cEdMove &m = *pCmd->m_Move;
  c.m_bPinX = c.m_bPinY = 0;
  c.SavePos();
  const double g = ((double)m.m_sDistance + (double)c.m_sTag * m.m_sDistanceAdd) * 16;
  const int nMode = m.m_byPosMode;
  if (nMode == 0) {
    WarpBy(c, ResolveMoveDir(m.m_byDir, c.m_bRight, true, DiagonalsFor(c)), g);
  } else if (nMode >= 1 && nMode <= 4) {
    cCharaBase *pT = c.m_vecTarget.At(nMode - 1);
    if (!pT) return 0;
    const double w = c.m_dRight - c.m_dX, h = c.m_dBottom - c.m_dY;
    c.m_dX = (pT->m_dX + pT->m_dRight) / 2 - w / 2;
    c.AdjustPosX();
    c.m_dY = (pT->m_dY + pT->m_dBottom) / 2 - h / 2;
    c.AdjustPosY();
    WarpBy(c, ResolveMoveDir(m.m_byDir, pT->m_bRight, true, DiagonalsFor(*pT)), g);
  } else if (nMode == 5) {
    int bx = m.m_sTargetXBl * 32 + m.m_sTargetXDot, by = m.m_sTargetYBl * 32 + m.m_sTargetYDot;
    if (c.m_bRight && m.m_bMirrorX) bx = -bx;
    if (c.m_bRight && m.m_bMirrorY) by = -by;
    if (m.m_byCoordBase == 0) {
      c.m_dX += bx;
      c.AdjustPosX();
      c.m_dY += by;
      c.AdjustPosY();
    } else if (m.m_byCoordBase == 1) {
      c.SetBlockPosX(m.m_sTargetXBl);
      c.SetBlockPosY(m.m_sTargetYBl);
      c.m_dX += m.m_sTargetXDot;
      c.AdjustPosX();
      c.m_dY += m.m_sTargetYDot;
      c.AdjustPosY();
    } else {
      c.m_dX = g_PlayScene->m_ScrollX.m_dPos + bx + c.m_nDrawOffX;
      c.AdjustPosX();
      c.m_dY = g_PlayScene->m_ScrollY.m_dPos + by + c.m_nDrawOffY;
      c.AdjustPosY();
    }
  }
  c.UpdateDrawRect();
  if (!c.IsInsideArea(0) || g_PlayScene->IsPlaceBlocked(c)) {
    c.RestorePos();
    c.UpdateDrawRect();
  } else if (!c.m_bFly) {
    c.m_dVY = 0;
  }
  if (nMode == 5 && m.m_byCoordBase == 2) {
    c.m_bPinX = c.m_bPinY = 1;
    c.m_nPinX = c.m_rcDraw.left;
    c.m_nPinY = c.m_rcDraw.top;
  }
  return 0;
}

int CmdSetTarget(cCharaBase *pChara, cEdFlowCmd *pCmd) {
  if (!g_PlayScene) return 0;
  const int nSlot = P(*pCmd, 0), nNone = P(*pCmd, 15);
  cCharaBase *pFound = FindTarget(*pChara, *pCmd);
  if (pFound) pChara->SetTargetSlot(nSlot, pFound, nNone == 0);
  else if (nNone == 0) pChara->SetTargetSlot(nSlot, nullptr, 1);
  return 0;
}

int CmdStatusOp2(cCharaBase *pChara, cEdFlowCmd *pCmd) {
  const int nSubject = P(*pCmd, 0), nState = P(*pCmd, 1), v = P(*pCmd, 2);
  if (nSubject == 5) {
    if (!g_PlayScene) return 0;
    if (nState == 0) {
      g_StageData.m_bAutoScrollX = v;
      g_PlayScene->m_ScrollX.SetSpeed(v, g_StageData.m_nAutoScrollSpeedX);
    } else if (nState == 1) {
      g_StageData.m_bAutoScrollY = v;
      g_PlayScene->m_ScrollY.SetSpeed(v, g_StageData.m_nAutoScrollSpeedY);
    }
    return 0;
  }
  cCharaBase *pT = (nSubject >= 1 && nSubject <= 4) ? pChara->m_vecTarget.At(nSubject - 1) : pChara;
  if (!pT) return 0;
  cEdChara &d = pT->m_EdChara;
  const bool bPlayer = pT->m_nCtrl == 0;
  switch (nState) {
  case 0: VanishChara(*pT, pChara); break;
  case 1: d.m_byTransparent = (uint8_t)v; break;
  case 2: d.m_byFixedFacing = (uint8_t)v; break;
  case 3:
    if (bPlayer && FirstHero()) FirstHero()->SetFlyState(v, true);
    break;
  case 4: d.m_byInvincible = (uint8_t)v; break;
  case 5: {
    const int nNew = v < 1 ? 1 : (v > 10 ? 10 : v);
    pT->SetScale(nNew, d.m_byGiant);
    d.m_byGiant = (uint8_t)nNew;
    if (bPlayer && FirstHero()) FirstHero()->BuildHitBoxDisplay();
    break;
  }
  case 6:
    d.m_bySyncScroll = (uint8_t)v;
    pT->m_bScrollSync = v;
    break;
  default: break;
  }
  return 0;
}

int CmdVanish(cCharaBase *pChara, cEdFlowCmd *pCmd) {
  if (!g_PlayScene) return 0;
  const int nForce = P(*pCmd, 1);
  const bool bOffScreen = P(*pCmd, 2) != 0;
  switch (P(*pCmd, 0)) {
  case 0:
    if (g_PlayScene->m_vecGroupList.empty()) break;
    SpendFrameWork((int64_t)g_PlayScene->m_vecGroupList.At(nForce).size() * kVanishReadWork);
    for (cCharaBase *p : g_PlayScene->m_vecGroupList.At(nForce))
      if (p && p->m_bExist && !p->m_bDead && (bOffScreen || p->m_bActive)) VanishChara(*p, pChara);
    break;
  case 1:
    if (g_PlayScene->m_vecGroupAttack.empty()) break;
  {
    cVector<cAttackObj *> shots;
    SpendFrameWork((int64_t)g_PlayScene->m_vecGroupAttack.At(nForce).size() * kVanishReadWork);
    for (cAttackObj *a : g_PlayScene->m_vecGroupAttack.At(nForce))
      if (a && a->m_bExist && (bOffScreen || a->m_bActive)) shots.push_back(a);
    VanishShots(shots);
    break;
  }
  case 2: VanishDescendants(*pChara, 0, false, pChara); break;
  case 3: VanishChildShots(*pChara); break;
  case 4:
    VanishChildShots(*pChara);
    VanishDescendants(*pChara, 0, true, pChara);
    break;
  case 5: VanishDescendants(*pChara, 0, true, pChara); break;
  default: break;
  }
  RequestDeathPass();
  return 0;
}

int CmdGetItem(cCharaBase *, cEdFlowCmd *pCmd) {
  cHero *pHero = FirstHero();
  if (!pHero || !g_PlayScene) return 0;
  const int nPalette = P(*pCmd, 0), n = P(*pCmd, 1);
  cVector<cEdItem> *pList = nPalette == 0 ? &g_CommonPalette.m_Items : (nPalette == 1 ? &g_StageData.m_PaletteItems : nullptr);
  if (!pList || pList->empty()) return 0;
  if (g_nGetItemDepth == 0) g_bGetItemDeepSaid = false;
  // Each cut is said once a stage: the lists still running go on past their fetches.
  if (g_nGetItemDepth >= kMaxGetItemDepth) {
    if (!g_bGetItemDeepSaid && FirstOverBound(PLAYBOUND_GETITEMDEPTH))
      Report("アイテムの取得: アイテムの取得が %d 段より深く入れ子になったので実行しません", kMaxGetItemDepth);
    g_bGetItemDeepSaid = true;
    return 0;
  }
  const cVector<cEdFlowCmd> &src = pList->At(n).m_Cmds;
  if (!FrameWorkLeft()) return 0;
  // Nothing in play changes the palette, so the item's list runs where it
  // stands: a take costs the commands it runs, not a copy of the item.
  g_vecFetchedLists.push_back(&src);
  ++g_nGetItemDepth;
  const int r = pHero->RunItemCommands(src, true);
  --g_nGetItemDepth;
  g_vecFetchedLists.pop_back();
  if (r != 0) g_PlayScene->m_nEndRequest = r;
  return 0;
}

int CmdChangeGraphic(cCharaBase *pChara, cEdFlowCmd *pCmd) {
  cEdChara &d = pChara->m_EdChara;
  d.m_byGraphicKind = (uint8_t)P(*pCmd, 0);
  d.m_sGraphic = (int16_t)P(*pCmd, 1);
  d.m_sGraphicRow = (int16_t)P(*pCmd, 2);
  pChara->m_nGraphic = d.m_sGraphic;
  return 0;
}

int CmdChangeAnimeSet(cCharaBase *pChara, cEdFlowCmd *pCmd) {
  pChara->SetAnimeSet(P(*pCmd, 0), false);
  return 0;
}

int CmdRunAnime(cCharaBase *pChara, cEdFlowCmd *pCmd) {
  if (g_AnimePatterns.empty()) return 0;
  cFlowRun *pFlow = g_PlayScene ? g_PlayScene->m_pCurFlow : nullptr;
  if (pChara->m_lstAnime.size() >= kMaxCharaAnimes) {
    if (FirstOverBound(PLAYBOUND_ANIMES))
      Report("アニメの実行: キャラのアニメが %zu を超えるので、それより後のアニメは実行しません", kMaxCharaAnimes);
    return 0;
  }
  FLOWANIME a;
  a.Pattern.AddList(g_AnimePatterns.At(P(*pCmd, 0)));
  a.bDisplay = 0;
  a.nFlowId = pFlow ? pFlow->m_nSerial : -1;
  a.Pattern.Set(0, true);
  SpendFrameWork(kAnimeStartWork);
  if (!RoomForFlowAnime(a)) return 0;
  pChara->m_lstAnime.push_front(std::move(a));
  return 0;
}

int CmdRunCharaEffect(cCharaBase *pChara, cEdFlowCmd *pCmd) {
  g_FlowDisplay.pfnStartCharaEffect(*pChara, P(*pCmd, 0), P(*pCmd, 1), P(*pCmd, 2));
  return 0;
}

int CmdRunScrEffect(cCharaBase *, cEdFlowCmd *pCmd) {
  if (g_PlayScene) g_PlayScene->m_ScrEffect.m_sEffect = (int16_t)P(*pCmd, 0);
  if (!g_FlowDisplay.pfnStartScrEffect(P(*pCmd, 0), P(*pCmd, 1), P(*pCmd, 2))) g_FlowDisplay.pfnVirtualBackBufferOff();
  return 0;
}

int CmdChangeScreenColor(cCharaBase *, cEdFlowCmd *pCmd) {
  g_FlowDisplay.pfnSetScreenColor(*pCmd);
  return 0;
}

int CmdChangeBack(cCharaBase *, cEdFlowCmd *pCmd) {
  const int n = P(*pCmd, 0);
  if (n <= 0 || n > (int)g_StageData.m_Backs.size()) return 0;
  int32_t &bShow = g_StageData.m_Backs.At(n - 1).m_bShow;
  switch (P(*pCmd, 1)) {
  case 0: bShow = 1; break;
  case 1: bShow = 0; break;
  case 2: bShow = !bShow; break;
  default: break;
  }
  return 0;
}

int CmdPlaySound(cCharaBase *pChara, cEdFlowCmd *pCmd) {
  if (!pCmd->m_bSoundOnScreen || pChara->IsOnScreen()) PlayCmdSound((short)P(*pCmd, 0));
  return 0;
}

int CmdPlayBgm(cCharaBase *, cEdFlowCmd *pCmd) {
  if (g_PlayShell.pfnPlayStageBgm) g_PlayShell.pfnPlayStageBgm(P(*pCmd, 0), P(*pCmd, 1));
  return 0;
}

int CmdRunCode(cCharaBase *pChara, cEdFlowCmd *pCmd) {
  RunCode(pCmd->m_strText, pChara);
  return 0;
}

int CmdArrange(cCharaBase *, cEdFlowCmd *pCmd) {
  ARRANGEENTRY e;
  for (int i = 0; i < 5; ++i) e.nParam[i] = P(*pCmd, i);
  if (pCmd->m_byList != 0) {
    cHero *pHero = FirstHero();
    if (!pHero) return 0;
    if (pHero->m_lstArrange.size() >= kMaxHeroArranges) {
      if (FirstOverBound(PLAYBOUND_ARRANGES))
        Report("アレンジ: 主人公の次のアイテムコマンドを待つアレンジが %zu を超えるので、それより後のアレンジはしません",
               kMaxHeroArranges);
      return 0;
    }
    pHero->m_lstArrange.push_back(e);
    return 0;
  }
  cFlowRun *pFlow = g_PlayScene ? g_PlayScene->m_pCurFlow : nullptr;
  if (pFlow) pFlow->m_lstArrange.push_back(e);
  return 0;
}

// ---- table slots ----

namespace {

// Summons repeat every 1/10 s of their use time, starting with their first step.
void SummonSlot(cCharaBase *pChara, cCmdRun *pRun, void (*pfnSummon)(cCharaBase *, cCmdRun *, cEdShot *)) {
  cEdFlowCmd &cmd = *pRun->m_pEdCmd;
  if (pRun->m_nStep == 0 && cmd.m_Shot) {
    if (!cmd.m_bSoundOnScreen || pChara->IsOnScreen()) PlayCmdSound(cmd.m_sSound);
    pfnSummon(pChara, pRun, cmd.m_Shot.get());
  }
  if (++pRun->m_nStep >= StepsPerTenth()) pRun->m_nStep = 0;
}

}  // namespace

void CmdSummonBlockSlot(cCharaBase *pChara, cCmdRun *pRun) { SummonSlot(pChara, pRun, SummonBlock); }
void CmdSummonCharaSlot(cCharaBase *pChara, cCmdRun *pRun) { SummonSlot(pChara, pRun, SummonChara); }
void CmdSummonItemSlot(cCharaBase *pChara, cCmdRun *pRun) { SummonSlot(pChara, pRun, SummonItem); }

void CmdFlowOp(cCharaBase *pChara, cCmdRun *pRun) {
  if (!g_PlayScene) return;
  cEdFlowCmd &cmd = *pRun->m_pEdCmd;
  const int nOp = P(cmd, 0), nScope = P(cmd, 1), nId = P(cmd, 2), nWhose = P(cmd, 3);
  cCharaBase *pWhose = pChara;
  if (nWhose >= 1 && nWhose <= 4) pWhose = pChara->m_vecTarget.At(nWhose - 1);
  if (!pWhose) return;
  // The gate's list decides by its own mode: empty, all-of holds and any-of fails.
  cCondList *pGate = cmd.m_CondList.get();
  if (pGate && pGate->m_bEnabled && !g_PlayScene->EvalConditions(*pGate, pGate->m_byMode, *pChara)) return;
  cFlowRun *pCur = g_PlayScene->m_pCurFlow;
  if (nScope == FLOWSCOPE_THIS) {
    if (pCur) ApplyFlowOp(*pChara, *pCur, nOp, true);
    return;
  }
  if (nScope == FLOWSCOPE_OTHERS) {
    SpendFrameWork((int64_t)pChara->m_vecFlowRun.size() * kFlowReadWork);
    // Past the frame's guard the flows not yet reached are left as they are.
    for (cFlowRun &run : pChara->m_vecFlowRun) {
      if (!FrameWorkLeft()) break;
      if (&run != pCur) ApplyFlowOp(*pChara, run, nOp, true);
    }
    return;
  }
  if (nScope != FLOWSCOPE_ID) return;
  // Another chara's flows go at once; the running chara's own wait for the end of its pass.
  const bool bOwn = pWhose == pChara;
  if (nOp == FLOWOP_DELETE && !bOwn) {
    pWhose->DeleteFlowsById((uint8_t)nId);
    return;
  }
  SpendFrameWork((int64_t)pWhose->m_vecFlowRun.size() * kFlowReadWork);
  for (int i = 0; i < (int)pWhose->m_vecFlowRun.size(); ++i) {
    cFlowRun &run = pWhose->m_vecFlowRun[i];
    if (g_bCheckFlowLinks) pWhose->CheckFlowLink(run);
    if (run.m_pEdFlow->m_byId != nId) continue;
    if (!FrameWorkLeft()) break;
    ApplyFlowOp(*pWhose, run, nOp, bOwn);
  }
}

void FlowCmdStageClear(cCharaBase *pChara, cCmdRun *pRun) {
  const int r = CmdStageClear(pChara, pRun->m_pEdCmd);
  if (g_PlayScene) g_PlayScene->m_nEndRequest = r;
}
void FlowCmdGameWait(cCharaBase *pChara, cCmdRun *pRun) { CmdGameWait(pChara, pRun->m_pEdCmd); }
void FlowCmdMessage(cCharaBase *pChara, cCmdRun *pRun) {
  cFlowRun *pFlow = g_PlayScene ? g_PlayScene->m_pCurFlow : nullptr;
  CmdMessage(pChara, pRun->m_pEdCmd, pFlow ? pFlow->m_bMsgHold : 0);
}
void FlowCmdWarp(cCharaBase *pChara, cCmdRun *pRun) { CmdWarp(pChara, pRun->m_pEdCmd); }
void FlowCmdSetTarget(cCharaBase *pChara, cCmdRun *pRun) { CmdSetTarget(pChara, pRun->m_pEdCmd); }
void FlowCmdStatusOp(cCharaBase *pChara, cCmdRun *pRun) { CmdStatusOp(pChara, pRun->m_pEdCmd); }
void FlowCmdStatusOp2(cCharaBase *pChara, cCmdRun *pRun) { CmdStatusOp2(pChara, pRun->m_pEdCmd); }
void FlowCmdVanish(cCharaBase *pChara, cCmdRun *pRun) { CmdVanish(pChara, pRun->m_pEdCmd); }
void FlowCmdGetItem(cCharaBase *pChara, cCmdRun *pRun) { CmdGetItem(pChara, pRun->m_pEdCmd); }
void FlowCmdChangeGraphic(cCharaBase *pChara, cCmdRun *pRun) { CmdChangeGraphic(pChara, pRun->m_pEdCmd); }
void FlowCmdChangeAnimeSet(cCharaBase *pChara, cCmdRun *pRun) { CmdChangeAnimeSet(pChara, pRun->m_pEdCmd); }
void FlowCmdRunAnime(cCharaBase *pChara, cCmdRun *pRun) { CmdRunAnime(pChara, pRun->m_pEdCmd); }
void FlowCmdRunEffect(cCharaBase *pChara, cCmdRun *pRun) { CmdRunEffect(pChara, pRun->m_pEdCmd); }
void FlowCmdRunCharaEffect(cCharaBase *pChara, cCmdRun *pRun) { CmdRunCharaEffect(pChara, pRun->m_pEdCmd); }
void FlowCmdRunScrEffect(cCharaBase *pChara, cCmdRun *pRun) { CmdRunScrEffect(pChara, pRun->m_pEdCmd); }
void FlowCmdShowPicture(cCharaBase *pChara, cCmdRun *pRun) {
  // A load that waits keeps the command running into the next frame, where it is
  // shown; the frame it waited does not count of the command's time. A ステージ開始前
  // start runs its commands at once and cannot wait.
  cFlowRun *pFlow = g_PlayScene ? g_PlayScene->m_pCurFlow : nullptr;
  if (CmdShowPicture(pChara, pRun->m_pEdCmd) && !(pFlow && pFlow->m_bInstantRun))
    pRun->m_nCount = std::max(pRun->m_nCount, 1) + 1;
}
void FlowCmdChangeScreenColor(cCharaBase *pChara, cCmdRun *pRun) { CmdChangeScreenColor(pChara, pRun->m_pEdCmd); }
void FlowCmdChangeBack(cCharaBase *pChara, cCmdRun *pRun) { CmdChangeBack(pChara, pRun->m_pEdCmd); }
void FlowCmdPlaySound(cCharaBase *pChara, cCmdRun *pRun) { CmdPlaySound(pChara, pRun->m_pEdCmd); }
void FlowCmdPlayBgm(cCharaBase *pChara, cCmdRun *pRun) { CmdPlayBgm(pChara, pRun->m_pEdCmd); }
void FlowCmdRunCode(cCharaBase *pChara, cCmdRun *pRun) { RunCode(pRun->m_pEdCmd->m_strText, pChara, &pRun->m_pExprPlan); }
void FlowCmdArrange(cCharaBase *pChara, cCmdRun *pRun) { CmdArrange(pChara, pRun->m_pEdCmd); }
