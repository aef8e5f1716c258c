#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/err_box.h"
#include "core/frame_timer.h"
#include "core/globals.h"
#include "core/report.h"
#include "core/text.h"
#include "core/thread.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/engine_math.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "engine/work_pass.h"
#include "flow/flow_run.h"
#include "media/input/input.h"

namespace {
cHero &Hero() { return g_HeroList.At(0); }
bool HeroDying() { return g_HeroList.empty() || Hero().m_bDead; }
bool Airborne(const cCharaBase &c) { return c.m_nAirFrames > 0 || c.m_bFell; }
}  // namespace

// ---- small rules ----

void cPlayScene::UpdateActivation() {
  // Inside a sub-step the pass asks the frame's guard before each chara and
  // item (their appear conditions may be many): past it those not yet looked
  // at keep what they were, as the charas' turns not taken wait.
  const bool bGuarded = m_nSubIndex != 0;
  auto workLeft = [bGuarded]() { return !bGuarded || FrameWorkLeft(); };
  if (!g_HeroList.empty()) {
    Hero().m_bExist = Hero().m_bActive = 1;
    Hero().NoteNearChanged();
  }
  for (uint8_t &g : m_vecGroupActive) g = 0;
  m_nBlockCharas = 0;
  auto cut = g_CharaList.end();
  for (auto it = g_CharaList.begin(); it != g_CharaList.end(); ++it) {
    cChara &c = *it;
    if (c.m_EdChara.m_byBlockChara) ++m_nBlockCharas;
    // The block charas are counted to the end all the same: their turns look for them.
    if (cut != g_CharaList.end()) continue;
    if (!workLeft()) {
      cut = it;
      continue;
    }
    const int bWas = c.m_bExist;
    if (CheckCharaConditions(c)) {
      c.m_bExist = 1;
      c.m_bActive = c.IsOnScreen();
      c.CheckActiveArea(m_vecGroupActive);
    } else {
      c.m_bExist = c.m_bActive = 0;
    }
    c.NoteNearChanged();
    // A block chara that appears is one the index does not hold yet.
    if (c.m_bExist != bWas && c.m_EdChara.m_byBlockChara) BlockCharasChanged();
  }
  for (auto it = g_CharaList.begin(); it != cut; ++it)
    it->m_bAwake = (it->m_bExist && it->CheckActivation(m_vecGroupActive)) ? 1 : 0;
  for (cItemObj &i : g_ItemList) {
    if (!workLeft()) break;
    i.m_bExist = CheckItemConditions(i) ? 1 : 0;
    i.m_bActive = i.m_bExist && i.IsOnScreen();
  }
  SpendFrameWork(kAttackWalkWork * (int64_t)m_lstAttack.size());
  for (cAttackObj &a : m_lstAttack) {
    a.m_bExist = 1;
    a.m_bActive = a.IsOnScreen();
  }
}

int cPlayScene::StepTimeLimit(int delta) {
  if (m_bNoTimeLimit) return 0;
  if (!TickCounter(1, 60)) return 0;
  m_nTime += delta;
  if (m_nTime > 999) {
    m_nTime = 999;
    return 0;
  }
  if (m_nTime <= 0) {
    m_nTime = 0;
    return 1;
  }
  return 0;
}

void cPlayScene::CountPlayTime() {
  if (m_nPlayTime >= 599999) return;
  ++m_nPlayFrames;
  m_nPlayTime = ClampInt64((int64_t)m_nPlayFrames * 100 / 60, 0, 599999);
}

int cPlayScene::ApplyBlockEffect(cHero &h) {
  if (h.m_bFly) return 0;
  int k = g_StageData.m_nFrameFactor;
  if (h.m_pFootCell && h.m_nFloorCount == 0 && h.m_pFootCell->GetHitMode(h.m_nGroup) != 0) {
    cBlockCell &b = *h.m_pFootCell;
    switch (b.m_byEffect) {
      case 1: {
        PlaySystemSE(10);
        double v = h.JumpSpeedFromHbl((int8_t)(b.m_nEffectX & 0xFF));
        h.m_dVY = v;
        h.m_bRiseOver = h.m_bJumping = 1;
        h.m_bJumpReady = 0;
        h.m_nJumpHold = cCharaBase::JumpFramesFromSpeed(v);
        break;
      }
      case 2: h.m_bNoJump = 1; break;
      case 3:
        h.m_nFloorKind = 3, h.m_dFloorValue = b.m_nEffectX * 0.01, h.m_nFloorCount = k;
        break;
      case 4:
      case 5:
        h.m_nFloorKind = b.m_byEffect, h.m_dFloorValue = b.m_nEffectX * 0.1 / k, h.m_nFloorCount = k;
        break;
      default: break;
    }
    if (b.m_byEffect != 2) h.m_bNoJump = 0;
  }
  if (h.m_nFloorCount != 0) {
    if (h.m_nFloorKind == 3) h.m_dVX *= h.m_dFloorValue;
    if (h.m_nFloorKind == 4) {
      h.m_dVX -= h.m_dFloorValue;
      if (h.m_dInertiaX > 0) h.m_dInertiaX = 0;
    }
    if (h.m_nFloorKind == 5) {
      h.m_dVX += h.m_dFloorValue;
      if (h.m_dInertiaX < 0) h.m_dInertiaX = 0;
    }
    if (--h.m_nFloorCount == 0 && h.m_dVY >= 0) h.m_dVY += 1.0;
  }
  return 0;
}

int cPlayScene::GiveBlockItem(cHero &h) {
  if (h.m_bFly) return 0;
  bool given = false;
  if (h.m_pFootCell && h.m_nBlockItemCount == 0 && h.m_pFootCell->GetHitMode(h.m_nGroup) != 0 &&
      h.m_pFootCell->m_byItemKind != 0) {
    if (cEdItem *def = GetPaletteItem(h.m_pFootCell->m_byItemKind, h.m_pFootCell->m_sItemIndex)) {
      cEdItem copy = *def;
      cItemObj temp;
      temp.InitFromDef(0, &copy, 0);
      temp.m_bExist = 1;
      int r = ApplyItem(&temp, Hero());
      if (r) return r;
      h.m_nBlockItemCount = ClampInt64((int64_t)g_StageData.m_nFrameFactor * 60, 0, INT_MAX);
      given = true;
    }
  }
  if (h.m_nBlockItemCount != 0) {
    if (Airborne(h)) {
      h.m_nBlockItemCount = 0;
    } else {
      if (--h.m_nBlockItemCount < 0) h.m_nBlockItemCount = 0;
      if (h.m_pFootCell && h.m_pLastFootCell != h.m_pPrevFootCell && !given) {
        h.m_nBlockItemCount = 0;
        if (h.m_dVY >= 0) h.m_dVY += 1.0;
      }
    }
  }
  return 0;
}

int cPlayScene::CarryRider(cCharaBase &o, cList<cChara> &list) {
  if (o.m_bFly) return 0;
  cChara *ride = nullptr;
  if (&list == &g_CharaList) {
    ride = CharaWithId(o.m_nRideId, true);
  } else {
    for (cChara &c : list)
      if (c.m_nId == o.m_nRideId) ride = &c;
  }
  if (!ride) return 0;
  o.m_dVX += ride->m_dX - o.m_rcSaved1.x;
  if (ride->m_bFly || Airborne(*ride)) o.m_dVY = ride->m_dY - o.m_rcSaved1.y;
  if (o.m_nCtrl == 0) ride->FireFlowsEx(FLOWTRIGGER_RIDDEN_BY_HERO, &o, 0);
  ride->FireFlowsEx(FLOWTRIGGER_RIDDEN_BY_CHARA, &o, 0);
  return 0;
}

int cPlayScene::OverlapsBlockChara(cCharaBase &o, cList<cChara> &list) {
  if (o.m_bFly && o.m_byBlockMode == 0) return 0;
  for (cChara &c : list) {
    if (!c.m_EdChara.m_byBlockChara || c.m_bDead || !c.m_bExist || c.m_nId == o.m_nId) continue;
    if (HITRECT::Overlaps(o.m_dX, o.m_dY, o.m_dRight, o.m_dBottom, c.m_dX, c.m_dY, c.m_dRight, c.m_dBottom)) return 1;
  }
  return 0;
}

int cPlayScene::PickUpItems(cHero &h) {
  for (auto it = g_ItemList.begin(); it != g_ItemList.end();) {
    // Past the frame's guard the items not yet looked at wait for the next sub-step that reaches them.
    if (!FrameWorkLeft()) break;
    cItemObj &item = *it;
    if (!item.m_bExist || item.m_bCarried || item.m_EdItem.m_byTakeKind == 2) {
      ++it;
      continue;
    }
    int kind = item.m_EdItem.m_byTakeKind;
    if (h.m_rcHit3.Overlaps({item.m_dX, item.m_dY, item.m_dRight, item.m_dBottom})) {
      if (kind == 1) SpendFrameWork(kItemTouchAskWork);
      h.FireFlows(FLOWTRIGGER_HIT_ITEM);
      int r = 0;
      if (kind != 1 || h.IsItemUntouched(item.m_nId)) {
        if (kind == 1) h.NoteItemTouch(item.m_nId);
        r = ApplyItem(&item, Hero());
      }
      it = kind == 0 ? g_ItemList.erase(it) : std::next(it);
      if (r) return r;
      continue;
    }
    if (kind == 1) {
      SpendFrameWork(kItemTouchEndWork);
      h.EndItemTouch(item.m_nId);
    }
    ++it;
  }
  return 0;
}

int cPlayScene::ApplyItem(cItemObj *pItem, cHero &h) {
  if (!pItem || pItem->m_nGraphic == 0 || pItem->m_EdItem.m_byTakeKind == 2 || !pItem->m_bExist) return 0;
  // The item's commands may move or make charas: the hit pass asks its grids again.
  ++m_HitIndex.nEpoch;
  if (pItem->m_EdItem.m_byTakePicture)
    h.ShowPicture(pItem->m_EdItem.m_byGraphicKind, pItem->m_EdItem.m_sGraphic, pItem->m_EdItem.m_sGraphicRow);
  PlaySE(pItem->m_EdItem.m_sSound);
  // Each of its commands pays as a command of an item taken does.
  SpendFrameWork(kItemCmdWork * (int64_t)pItem->Cmds().size());
  return RunItemObjCmds(*pItem, h);
}

int cPlayScene::KillCharaStep(cChara &c, cList<cChara> &) {
  int r = KillChara(c);
  if (r == 1) {
    EndPlay();
    m_nState = 4;
  } else if (r == 2) {
    PlaySystemSE(8);
    if (Hero().Die()) {
      EndPlay();
      m_nState = 4;
    }
  }
  return r;
}

void cPlayScene::HeroMiss(const char *szCause) {
  ECLog(szCause);
  PlaySystemSE(8);
  if (Hero().Die()) {
    EndPlay();
    m_nState = 4;
  }
}

// ---- the sub-step ----

// A chara that died in its step: 1 when the frame must end.
static int CharaDies(cPlayScene &s, cList<cChara>::iterator &it, bool &erased) {
  PlaySystemSE(9);
  int r = s.KillCharaStep(*it, g_CharaList);
  if (r == 1) {
    it = s.EraseChara(it);
    erased = true;
    return 1;
  }
  return r != 0;
}

// A chara whose flows brought its HP to 0: 1 when the frame must end.
static int DiedInFlows(cPlayScene &s, cList<cChara>::iterator &it) {
  int r = s.KillCharaStep(*it, g_CharaList);
  if (g_SystemData.m_bKeepDeadChara) {
    if (r == 1) {
      it = s.EraseChara(it);
      return 1;
    }
    PlaySystemSE(9);
    ++it;
  } else {
    it = s.EraseChara(it);
  }
  return r != 0;
}

// One sub-step of a chara; block charas ride nothing, meet no block charas and are never crushed.
static int StepOneChara(cPlayScene &s, cList<cChara>::iterator &it, bool bBlockChara) {
  cChara &c = *it;
  c.FireFlows(FLOWTRIGGER_ALWAYS);
  if (c.RunFlows(0)) {
    if (!bBlockChara && c.m_bRemove) {
      it = s.EraseChara(it);
      return 0;
    }
    return DiedInFlows(s, it);
  }
  if (s.m_bKillPending) {
    // The death pass may take this very chara out (a chara that dies there
    // vanishes or kills it): then its step ends and the walk goes on after it.
    int r;
    {
      const cCharaInUse inUse(c);
      r = s.CheckDeaths();
    }
    if (r) return 1;
    if (c.m_bLeftList) {
      it = s.ResumeAfter(c);
      return 0;
    }
  }
  if (!bBlockChara && c.m_bRiding) s.CarryRider(c, g_CharaList);
  int rx = c.StepX();
  bool dies = false, remove = rx == 4;
  if (!remove) {
    dies = s.CheckBlockX(c) == 2;
    if (!dies) {
      c.ApplyCharaGravity();
      int ry = c.StepY();
      dies = ry == 7;
      remove = ry == 8;
      if (!dies && !remove) dies = s.CheckBlockY(c) == 2;
      if (!bBlockChara && !dies && !remove) {
        dies = s.CollideBlockCharas(c, g_CharaList) == 2;
        if (!dies) {
          s.RecheckBlockX(c);
          s.RecheckBlockY(c);
          dies = (c.m_bHitL && c.m_bHitR) || (c.m_bHitU && c.m_bHitD);
        }
      }
    }
  }
  if (dies) {
    bool erased = false;
    if (CharaDies(s, it, erased)) return 1;
    if (!erased) ++it;
    return 0;
  }
  if (remove) {
    it = s.EraseChara(it);
    return 0;
  }
  c.DecayImpactX();
  c.DecayImpactY();
  ++it;
  return 0;
}

// ---- asking for a crowd's memory ahead ----

// The step of a chara reads its object, then what the object holds (its flows'
// runs, target slots and group flags), then what those hold, each where the
// heap put it: in a crowd every one of them is a wait on memory. The charas
// after the one stepping are asked for ahead, one level of what they hold a
// chara, each level the one brought in by the ask before. Asking reads
// nothing the step would not read and changes nothing: a chara that a step
// removes is not asked for again, since the charas ahead are found anew from
// the one stepping.
namespace {
// Whether the chara takes its turn in the sub-step's walk of the computer charas.
bool TakesTurn(const cChara &c) { return !c.m_EdChara.m_byBlockChara && !c.m_bDead && c.m_bExist && c.m_bAwake; }

// Held lists this long ask for their first entries only.
constexpr size_t kAheadRuns = 4;

void AheadBytes(const void *p, size_t n) {
  const char *b = static_cast<const char *>(p);
  for (size_t o = 0; o < n; o += 64) __builtin_prefetch(b + o);
}

void AheadObject(const cChara &c) { AheadBytes(&c, sizeof(cChara)); }

void AheadHeld(const cChara &c) {
  __builtin_prefetch(c.m_vecTarget.data());
  __builtin_prefetch(c.m_vecGroupFrame.data());
  __builtin_prefetch(c.m_vecGroupStarted.data());
  AheadBytes(c.m_vecFlowRun.data(), std::min(c.m_vecFlowRun.size(), kAheadRuns) * sizeof(cFlowRun));
}

void AheadRuns(const cChara &c) {
  for (size_t i = 0; i < c.m_vecFlowRun.size() && i < kAheadRuns; ++i) {
    const cFlowRun &f = c.m_vecFlowRun[i];
    __builtin_prefetch(f.m_pEdFlow);
    AheadBytes(f.m_vecCmdRun.data(), std::min(f.m_vecCmdRun.size(), kAheadRuns) * sizeof(cCmdRun));
  }
}

void AheadCmds(const cChara &c) {
  for (size_t i = 0; i < c.m_vecFlowRun.size() && i < kAheadRuns; ++i) {
    const cFlowRun &f = c.m_vecFlowRun[i];
    for (size_t j = 0; j < f.m_vecCmdRun.size() && j < kAheadRuns; ++j) __builtin_prefetch(f.m_vecCmdRun[j].m_pEdCmd);
  }
}

// The next chara's deepest level, the one after's the level above, and so on.
// What a chara holds is asked for only while it is to take its turn: the ask
// reads each level through the one before, and for a chara that sleeps
// through the sub-step (most of a crowd off the screen) those reads would
// only wait on memory the turns never touch. Its object is asked for all the
// same: the walk to the next turn reads it.
void AskAheadOfStep(cList<cChara> &list, cList<cChara>::iterator it) {
  void (*const levels[])(const cChara &) = {AheadCmds, AheadRuns, AheadHeld, AheadObject};
  for (auto pfnLevel : levels) {
    if (it == list.end() || ++it == list.end()) return;
    if (pfnLevel == AheadObject || TakesTurn(*it)) pfnLevel(*it);
  }
}
}  // namespace

int cPlayScene::RunBlockCharaStep(cList<cChara>::iterator &it) { return StepOneChara(*this, it, true); }
int cPlayScene::RunCharaStep(cList<cChara>::iterator &it) { return StepOneChara(*this, it, false); }

// A chara's turn from the frame's work: false when the work is spent and the
// rest of the turns of the sub-step are not taken.
static bool SpendCharaTurn() {
  if (!FrameWorkLeft()) return false;
  SpendFrameWork(kCharaTurnWork);
  return true;
}

// The hero's turn of a sub-step: 1 when the frame ends.
int cPlayScene::RunHeroStep(cHero &h) {
  h.FireFlows(FLOWTRIGGER_ALWAYS);
  if (h.RunFlows(0)) return HeroMiss("Dead HP"), 1;
  if (m_nEndRequest == 1) {
    EndPlay();
    m_nState = 4;
    return 1;
  }
  if (m_nEndRequest == 2) return HeroMiss("Dead Request"), 1;
  if (m_bKillPending && CheckDeaths()) return 1;
  ApplyBlockEffect(h);
  if (h.m_bRiding) CarryRider(h, g_CharaList);
  h.StepX();
  ClampToViewX(h);
  if (CheckBlockX(h) == 2) return HeroMiss("Dead 1"), 1;
  ClampToViewX(h);
  h.ApplyCharaGravity();
  if (h.StepY() == 7) return HeroMiss("Dead 2"), 1;
  if (ClampToViewY(h) == 2) return HeroMiss("Dead 3"), 1;
  if (CheckBlockY(h) == 2) return HeroMiss("Dead 4"), 1;
  if (ClampToViewY(h) == 2) return HeroMiss("Dead 5"), 1;
  auto crushed = [&]() { return ((h.m_bHitL && h.m_bHitR) || (h.m_bHitU && h.m_bHitD)) && h.m_nCrushGrace == 0; };
  auto logFlags = [&]() {
    std::string line;
    StrFormat(line, "Player[P1].LRUD = %d,%d,%d,%d", h.m_bHitL, h.m_bHitR, h.m_bHitU, h.m_bHitD);
    ECLog(line.c_str());
  };
  if (crushed()) {
    logFlags();
    h.RestorePos();
    return HeroMiss("Dead SP"), 1;
  }
  if (CollideBlockCharas(h, g_CharaList) == 2 && !h.m_bDead && h.m_nCrushGrace == 0) return HeroMiss("Dead 6"), 1;
  if ((h.m_bHitL || h.m_bHitR) && RecheckBlockX(h) == 2 && !h.m_bDead && h.m_nCrushGrace == 0)
    return HeroMiss("Dead 7"), 1;
  if ((h.m_bHitU || h.m_bHitD) && RecheckBlockY(h) == 2 && !h.m_bDead && h.m_nCrushGrace == 0)
    return HeroMiss("Dead 8"), 1;
  if (crushed()) {
    logFlags();
    h.RestorePos();
    return HeroMiss("Dead 9"), 1;
  }
  h.DecayImpactX();
  h.DecayImpactY();
  return 0;
}

// Past the frame's work the sub-step's other attacks neither move nor meet
// blocks this frame, as the charas' turns not yet taken are not taken.
int cPlayScene::RunAttackStep() {
  for (auto it = m_lstAttack.begin(); it != m_lstAttack.end();) {
    if (!FrameWorkLeft()) break;
    SpendFrameWork(kAttackStepWork);
    cAttackObj &a = *it;
    if (a.Update()) {
      it = RemoveAttackObj(m_lstAttack, it);
      continue;
    }
    a.ApplyGravity();
    a.StepY();
    a.StepX();
    if (m_nSubIndex == 1 && a.m_bShot && a.IsOutOfArea(g_StageData.m_Areas[a.m_nCtrl == 0 ? 3 : 4])) {
      it = RemoveAttackObj(m_lstAttack, it);
      continue;
    }
    if (a.HitBlocks()) {
      it = RemoveAttackObj(m_lstAttack, it);
      continue;
    }
    ++it;
  }
  return 0;
}

void cPlayScene::RemoveOutOfArea() {
  for (auto it = g_CharaList.begin(); it != g_CharaList.end();) {
    bool block = it->m_EdChara.m_byBlockChara != 0;
    bool cut = block ? m_bCutBlockCharaOut : m_bCutCharaOut;
    if (cut && !it->m_bDead && it->m_bExist && it->IsOutOfArea(g_StageData.m_Areas[block ? 1 : 0]))
      it = EraseChara(it);
    else
      ++it;
  }
  if (!m_bCutItemOut) return;
  for (auto it = g_ItemList.begin(); it != g_ItemList.end();)
    it = it->IsOutOfArea(g_StageData.m_Areas[2]) ? EraseItem(it) : std::next(it);
}

// The block charas' turns ended before the end of the list: the walk of the rest finds none.
static void CheckNoBlockCharaAfter(cList<cChara>::iterator it) {
  for (; it != g_CharaList.end(); ++it) {
    if (!it->m_EdChara.m_byBlockChara) continue;
    std::fprintf(stderr, "block charas' turns: chara %d is a block chara after the last one counted\n", it->m_nId);
    std::abort();
  }
}

int64_t CharaWalksWork(int64_t nCharas) {
  const int64_t nGrown = std::min(nCharas, 2 * kCrowdCacheCharas);
  return nCharas * kCharaWalkWork * (kCrowdCacheCharas + nGrown) / kCrowdCacheCharas;
}

// One sub-step of the frame: 1 when the frame ended early.
int cPlayScene::RunSubStep() {
  std::optional<cWorkPass> pass(std::in_place, WORKPASS_WALKS);
  // The items' part is paid here, before the walks; the share of it that the
  // pick-up test spends counts to the pick-up's pass, where that time goes.
  const int64_t nItems = (int64_t)g_ItemList.size();
  SpendFrameWork(CharaWalksWork((int64_t)g_CharaList.size()) + (kItemWalkWork - kItemPickUpWork) * nItems);
  {
    const cWorkPass pickUp(WORKPASS_ITEMS);
    SpendFrameWork(kItemPickUpWork * nItems);
  }
  UpdateActivation();
  // The charas whose life ran out leave, and the others count their
  // invincibility down and keep where they stand, in one walk: a chara that
  // leaves changes nothing of the others' invincibility, contacts or places.
  const bool bLives = !HeroDying();
  for (auto it = g_CharaList.begin(); it != g_CharaList.end();) {
    if (bLives && !it->m_bDead && it->m_nLifeCount != INT_MAX && --it->m_nLifeCount < 0) {
      it = EraseChara(it);
      continue;
    }
    it->TickInvincibility();
    it->ClearContacts();
    it->SavePos();
    ++it;
  }
  if (bLives) {
    for (auto it = g_ItemList.begin(); it != g_ItemList.end();)
      it = (it->m_nLifeCount != INT_MAX && --it->m_nLifeCount < 0) ? EraseItem(it) : std::next(it);
  }
  cHero &h = Hero();
  h.TickInvincibility();
  h.ClearContacts();
  h.SavePos();
  h.SaveFacing();
  h.SaveFootCell();
  m_ScrollX.Move();
  m_ScrollY.Move();
  if (!HeroDying()) {
    // Through the charas' turns the block-chara rules ask the index, which
    // follows every block chara that moves, appears or leaves.
    struct OPEN {
      cPlayScene &s;
      ~OPEN() { s.m_bBlockIndexOpen = 0; }
    } open{*this};
    m_bBlockIndexOpen = 1;
    // The count from this sub-step's activation: nothing has joined the list
    // since. Once every block chara it counted has been passed and none has
    // joined in their turns, the rest of the list holds none.
    int nBlockLeft = m_nBlockCharas;
    const uint64_t nJoins = m_DeathWatch.nNextSeq;
    auto it = m_nBlockCharas ? g_CharaList.begin() : g_CharaList.end();
    bool bTurnsCut = false;
    while (it != g_CharaList.end()) {
      if (!it->m_EdChara.m_byBlockChara) {
        ++it;
        continue;
      }
      --nBlockLeft;
      if (!it->m_bDead && it->m_bExist && it->m_bAwake) {
        // The walk to a chara is the sub-step's; its turn is the turns' pass.
        const cWorkPass turn(WORKPASS_TURNS);
        if (!SpendCharaTurn()) {
          bTurnsCut = true;
          break;
        }
        if (RunBlockCharaStep(it)) return 1;
        if (!m_lstLeftCharas.empty()) ReleaseLeftCharas();
      } else {
        ++it;
      }
      if (nBlockLeft == 0 && m_DeathWatch.nNextSeq == nJoins) break;
    }
    if (g_bCheckBlockIndex && !bTurnsCut) CheckNoBlockCharaAfter(it);
    // The block charas that moved in their turns are taken into the grid
    // again before the others, who ask it most, have theirs.
    if (!m_BlockIndex.moved.empty()) BlockCharasChanged();
    {
      const cWorkPass turn(WORKPASS_TURNS);
      if (RunHeroStep(h)) return 1;
    }
    for (auto it = g_CharaList.begin(); it != g_CharaList.end();) {
      AskAheadOfStep(g_CharaList, it);
      if (TakesTurn(*it)) {
        const cWorkPass turn(WORKPASS_TURNS);
        if (!SpendCharaTurn()) break;
        if (RunCharaStep(it)) return 1;
        if (!m_lstLeftCharas.empty()) ReleaseLeftCharas();
      } else {
        ++it;
      }
    }
  }
  pass.emplace(WORKPASS_ATTACKSTEP);
  RunAttackStep();
  pass.emplace(WORKPASS_WALKS);
  if (m_nSubIndex == 1 && !HeroDying()) RemoveOutOfArea();
  // The items the hero takes; the hit pass between is a pass of its own.
  pass.emplace(WORKPASS_ITEMS);
  if (!HeroDying()) {
    int r = GiveBlockItem(h);
    if (r == 0) r = ResolveHits(g_CharaList);
    if (r == 1) {
      EndPlay();
      m_nState = 4;
      return 1;
    }
    if (r == 2) return HeroMiss("Dead Hit"), 1;
    r = PickUpItems(h);
    if (r == 1) {
      EndPlay();
      m_nState = 4;
      return 1;
    }
    if (r == 2) return HeroMiss("Dead Item"), 1;
  }
  return 0;
}

void cPlayScene::StatePlay() {
  if (m_bClosing) {
    RequestMainWindowClose();
    return;
  }
  // A scene whose set-up failed plays nothing until the window closes.
  if (m_bInert || g_HeroList.empty()) return;
  if (CheckPauseKey()) {
    m_nSubStep = 0;
    m_nState = 3;
    return;
  }
  if (g_PlayShell.pfnCheckReplaySaveKey()) return;
  ++m_nFrame;
  m_Budget = FRAMEBUDGET();
  SpendFrameWork(kCharaFrameWork * (int64_t)g_CharaList.size());
  cInput *in = g_Inputs.empty() ? nullptr : &g_Inputs.At(0);
  if (in) {
    if (g_PlayShell.pfnTitleChoice() == TITLECHOICE_REPLAY) {
      in->Reset();
      in->ClearButtons();
      if (g_PlayShell.pfnPlayFrame(*in)) {
        g_PlayShell.pfnRestoreStatus(1);
        SetStage(1, 1);
        m_nState = 1;
        return;
      }
      in->m_nDirNum = in->GetDirNum();
      in->PushHistory();
      in->UpdateKeyLogs();
    } else {
      if (in->m_wButton == 0)
        m_bSwallowButtons = 0;
      else if (m_bSwallowButtons)
        in->m_wButton = 0;
      in->PushHistory();
      in->UpdateKeyLogs();
      if (g_PlayShell.pfnRecordOn()) g_PlayShell.pfnRecordFrame(*in);
    }
  }
  CountPlayTime();
  if (StepTimeLimit(-1) == 1 && !HeroDying()) {
    PlaySystemSE(8);
    if (Hero().Die()) {
      EndPlay();
      m_nState = 4;
    }
    return;
  }
  Hero().ClearFlowFrameFlags();
  for (cChara &c : g_CharaList)
    if (!c.m_bDead) c.ClearFlowFrameFlags();
  for (cChara &c : g_CharaList) c.m_bPinX = c.m_bPinY = 0;
  Hero().m_bPinX = Hero().m_bPinY = 0;
  int n = g_StageData.m_nFrameFactor;
  for (int s = 1; s <= n; ++s) {
    // Asked to end, or closing after a wait: the frame leaves its other sub-steps
    // undone (its command steps already refuse).
    if (IsQuitAsked() || m_bClosing) {
      m_nSubIndex = 0;
      return;
    }
    if (s > 1 && !FrameWorkLeft()) break;
    m_nSubIndex = s;
    ++m_nSubCount;
    const int bEnded = RunSubStep();
    // A sub-step that ended early may leave the chara it was stepping unfreed.
    if (!m_lstLeftCharas.empty()) ReleaseLeftCharas();
    if (bEnded) {
      m_nSubIndex = 0;
      return;
    }
  }
  m_nSubIndex = 0;
  const cWorkPass pass(WORKPASS_DRAW);
  Draw(1, 0, 1, 1);
}
