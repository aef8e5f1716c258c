#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "core/err_box.h"
#include "core/frame_timer.h"
#include "core/globals.h"
#include "core/report.h"
#include "data/common_palette.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/engine_math.h"
#include "engine/play_display.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "engine/work_pass.h"
#include "flow/flow_run.h"
#include "media/gfx/dd.h"
#include "media/input/input.h"

cBlockGrid g_BlockGrid;
cVector<CELLHIT> g_BlockHits;
cList<cItemObj> g_ItemList;

// Grids beyond this many cells are refused with the memory message: the
// stage file's own limits already keep real stages far below it (a stage of
// 65,535 by 64 blocks has about 11 million), and a cell not made costs the
// grid's index and the block tests 8 bytes.
constexpr int64_t kMaxGridCells = 64 * 1024 * 1024;
// Sub-steps of one frame at most: editors write levels that give 1 to 10; a level
// far beyond would stall the frame loop for good.
constexpr int kMaxFrameFactor = 100;

void BuildHitScheduleFor(cVector<int> &sched, int n, int r) {
  sched.assign(n > 0 ? (size_t)n : 0, 0);
  if (n <= 0) return;
  // A rate of 0, or one that asks for every sub-step or more, checks every sub-step.
  if (r <= 0 || r >= n) {
    sched.assign((size_t)n, 1);
    return;
  }
  double step = (double)n / r;
  int set = 0;
  for (int i = 0;; ++i) {
    int idx = TruncInt(i * step);
    if (idx >= n) break;
    if (!sched[(size_t)idx]) sched[(size_t)idx] = 1, ++set;
  }
  if (set < r) sched[(size_t)n - 1] = 1;
}

// ---- grid ----

cBlockCell *cPlayScene::CellAt(int col, int row) {
  int i = CellIndex(col, row);
  if (i < 0 || i >= (int)g_BlockGrid.size()) return nullptr;
  return &g_BlockGrid[(size_t)i];
}

cBlockCell *cPlayScene::CellAtDot(int x, int y) { return CellAt(x >> 5, y >> 5); }

const cBlockCell *cPlayScene::PeekCellAt(int col, int row) const {
  int i = CellIndex(col, row);
  if (i < 0 || i >= (int)g_BlockGrid.size()) return nullptr;
  return &g_BlockGrid.Peek((size_t)i);
}

static CELLHIT HitOf(const cBlockCell &cell) {
  return {(int8_t)cell.m_byHitMode, cell.m_cExemptGroup, (uint8_t)!cell.m_Conds.empty(), 0};
}

void RefreshCellHit(size_t index) { g_BlockHits[index] = HitOf(g_BlockGrid.Peek(index)); }

int cPlayScene::BuildGrid() {
  g_BlockGrid.clear();
  g_BlockHits.clear();
  int64_t cells = (int64_t)m_ScrollY.m_nGridLen * m_ScrollX.m_nGridStride;
  bool ok = cells > 0 && cells <= kMaxGridCells && g_BlockGrid.Reset((size_t)cells);
  if (ok) {
    try {
      g_BlockHits.assign((size_t)cells, HitOf(g_BlockGrid.Empty()));
    } catch (const std::bad_alloc &) {
      ok = false;
    }
  }
  if (!ok) {
    g_BlockGrid.clear();
    cVector<CELLHIT>().swap(g_BlockHits);
    ErrBoxF("メモリ不足により、ステージの初期設定に失敗しました！");
    RequestMainWindowClose();
    return 0;
  }
  // Only the cells of the placed blocks are made; the rest read as empty.
  for (cEdBlock &b : g_StageData.m_PlacedBlocks) {
    cBlockCell *cell = CellAt(b.m_sX + 10, b.m_sY + 10);
    if (!cell) continue;
    static_cast<cEdBlock &>(*cell) = b;
    cell->m_bCondMet = 0;
    RefreshCellHit((size_t)CellIndex(b.m_sX + 10, b.m_sY + 10));
  }
  return 1;
}

// ---- the hero and the placed objects ----

void cPlayScene::PlaceHero() {
  PLAYSAVE *save = g_PlayShell.pfnSave();
  int i = g_StageData.FindHero();
  cEdChara &rec = g_StageData.m_PlacedCharas.At(i);
  cHero &hero = g_HeroList.At(0);
  if (save->bStartCarry) rec.m_byFacing = (uint8_t)save->nStartFacing;
  hero.InitFromDef(m_nNextCharaId++, &rec, (rec.m_sX + 10) * 32 + 16, (rec.m_sY + 10) * 32 + 16);
  int cx = rec.m_sX, cy = rec.m_sY;
  if (save->bStartCarry) cx = save->nStartX, cy = save->nStartY;
  hero.SetBlockPos(cx, cy);
  double dx = rec.GetCloneX(0, rec.m_byFacing), dy = rec.GetCloneY(0, rec.m_byFacing);
  hero.m_dX += dx, hero.m_dRight += dx;
  hero.m_dY += dy, hero.m_dBottom += dy;
  if (g_StageData.m_bCarryIn) g_PlayShell.pfnRestoreCharaState2(0, hero.m_nHp, hero.m_nSp);
  hero.m_Anime.Set(hero.m_bFly ? 2 : 0, true);
}

void cPlayScene::PlaceChara(cList<cChara> &list, int x, int y, int &nIdCounter, cEdChara &rec, cItemObj *pItem) {
  cEdChara def;
  def = rec;
  int clones = def.m_cCloneCount;
  for (int k = 0; k <= clones; ++k) {
    cChara c;
    c.InitFromDef(nIdCounter, &def, pItem, (x + 10) * 32 + 16, (y + 10) * 32 + 16, k);
    c.PlaceAtBlock(x, y);
    double dx = def.GetCloneX(k, def.m_byFacing), dy = def.GetCloneY(k, def.m_byFacing);
    c.m_dX += dx, c.m_dRight += dx, c.m_dY += dy, c.m_dBottom += dy;
    if (!g_SystemData.m_bCloneOriginFixed) c.m_dStartX += dx, c.m_dStartY += dy;
    if (c.IsInsideArea(1)) {
      c.AdjustPosX();
      c.AdjustPosY();
      list.push_back(c);
      if (&list == &g_CharaList) JoinCharaList(std::prev(list.end()));
      if (&list == &g_CharaList && m_CharaIds.bValid) m_CharaIds.Note(list.back());
      list.back().UpdateDrawRect();
      ++nIdCounter;
    }
  }
}

void cPlayScene::PlaceItem(cList<cItemObj> &list, int x, int y, int &nIdCounter, cEdItem &rec) {
  cItemObj item;
  item.InitFromDef(nIdCounter, &rec, 0);
  item.PlaceAtBlock(x, y);
  // Item definitions hold no dot offsets of their own (the two spare words are not read in play).
  if (item.IsInsideArea(1)) {
    item.ClampX(2);
    item.ClampY(2);
    list.push_back(item);
    list.back().UpdateDrawRect();
    ++nIdCounter;
  }
}

void cPlayScene::PlaceObjects() {
  cVector<cEdItem> &items = g_StageData.m_PlacedItems;
  cVector<uint8_t> used(items.size(), 0);
  for (cEdChara &rec : g_StageData.m_PlacedCharas) {
    if (rec.m_byControl != 1) continue;
    int link = rec.m_nItemLink;
    if (link < 0 || link >= (int)items.size()) {
      PlaceChara(g_CharaList, rec.m_sX, rec.m_sY, m_nNextCharaId, rec, nullptr);
      continue;
    }
    cItemObj carried;
    carried.InitFromDef(m_nNextItemId++, &items.At(link), 1);
    PlaceChara(g_CharaList, rec.m_sX, rec.m_sY, m_nNextCharaId, rec, &carried);
    used.At(link) = 1;
  }
  for (int i = 0; i < (int)items.size(); ++i)
    if (!used.At(i)) PlaceItem(g_ItemList, items.At(i).m_sX, items.At(i).m_sY, m_nNextItemId, items.At(i));
}

void cPlayScene::BuildHitSchedule() {
  BuildHitScheduleFor(m_vecHitSchedule, g_StageData.m_nFrameFactor, g_StageData.m_nHitCheckRate);
}

void cPlayScene::RunBeforeStartFlows() {
  cHero &hero = g_HeroList.At(0);
  bool all = g_SystemData.m_bStartAllCharas != 0;
  if (!all) UpdateActivation();
  hero.FireFlows(FLOWTRIGGER_BEFORE_STAGE);
  for (auto it = g_CharaList.begin(); it != g_CharaList.end();) {
    if (!all && !it->m_bExist) {
      ++it;
      continue;
    }
    it->FireFlows(FLOWTRIGGER_BEFORE_STAGE);
    if (it->m_bRemove) {
      it = EraseChara(it);
    } else if (it->m_nHp <= 0) {
      // The end of play a kill asks for here is seen by the first play frame.
      int r = KillChara(*it);
      if (r == 1 && m_nEndRequest == 0) m_nEndRequest = 1;
      it = EraseChara(it);
    } else {
      ++it;
    }
  }
}

// ---- run-time creation ----

// A summoned chara or item keeps its life time in the shot's flight-distance pair
// (the switch and the value in 1/10 s), which a summon has no use for otherwise;
// the shot's own life pair stays a shot's.
static int SummonLife(const cEdShot &shot) { return TimeToSteps(shot.m_sRange, g_StageData.m_nFrameFactor); }

void cPlayScene::SpawnChara(cList<cChara> &list, double x, double y, int nGroup, int nFacing, cEdShot &shot,
                            cEdChara &src, int &nIdCounter, cCharaBase *pTargets) {
  int clones = src.m_cCloneCount;
  for (int k = 0; k <= clones; ++k) {
    // The chara is first made without its flows, where its place is asked:
    // most summons of a crowd are refused there, and a refused one never runs
    // them. Nothing before the place test reads the flows.
    if (&list == &g_CharaList) SpendFrameWork(kCharaMadeWork);
    cEdChara def;
    {
      cVector<cEdFlow> flows;
      flows.swap(src.m_Flows);
      def = src;
      flows.swap(src.m_Flows);
    }
    def.m_byFacing = (uint8_t)nFacing;
    def.m_byGroup = (uint8_t)nGroup;
    // A summon may give no score for defeating what it made.
    if (shot.m_byOptI) def.m_nGetsc = 0;
    cChara c;
    c.InitFromDef(nIdCounter, &def, nullptr, x + 16, y + 16, k);
    c.m_dX = x, c.m_dY = y;
    c.ClampX(2);
    c.ClampY(2);
    double dx = def.GetCloneX(k, def.m_byFacing), dy = def.GetCloneY(k, def.m_byFacing);
    c.m_dX += dx, c.m_dRight += dx, c.m_dY += dy, c.m_dBottom += dy;
    if (!g_SystemData.m_bCloneOriginFixed) c.m_dStartX += dx, c.m_dStartY += dy;
    if (!c.IsInsideArea(1)) continue;
    c.AdjustPosX();
    c.AdjustPosY();
    c.UpdateDrawRect();
    // The place test passes over the chara's own number, so it gives the same
    // answer before the chara joins the list as after.
    if (IsPlaceBlocked(c)) continue;
    list.push_back(c);
    if (&list == &g_CharaList) {
      JoinCharaList(std::prev(list.end()));
      SpendFrameWork(kCharaJoinWork);
      const size_t nHeld = g_CharaList.size() + m_lstLeftCharas.size();
      if (nHeld > m_nCharasPeak) {
        m_nCharasPeak = nHeld;
        SpendFrameWork(kCharaFreshWork);
      }
    }
    cChara &e = list.back();
    {
      const cWorkPass pass(WORKPASS_FLOWSBUILT);
      e.m_EdChara.m_Flows = src.m_Flows;
      e.BuildFlows(e.m_EdChara.m_Flows, 0, -1);
    }
    if (&list == &g_CharaList && m_CharaIds.bValid) m_CharaIds.Note(e);
    e.InitTargets(pTargets);
    if (shot.m_bRangeLimit) e.m_nLifeCount = SummonLife(shot);
    e.m_bCreditParent = shot.m_bFireHitFlows;
    e.m_nCreditArg = shot.m_byHitFlowId;
    if (!m_vecGroupList.empty()) AddToGroup(e);
    ++nIdCounter;
  }
}

void cPlayScene::SpawnItem(cList<cItemObj> &list, double x, double y, cEdShot &shot, cEdItem &src, int &nIdCounter) {
  if (g_nItemBytesHeld + ItemObjBytes(src) > kMaxItemBytes) {
    if (FirstOverBound(PLAYBOUND_ITEMBYTES))
      Report("アイテム召喚: ステージのアイテムの大きさが %lld MB を超えるので、それより後のアイテムは召喚しません",
             (long long)(kMaxItemBytes >> 20));
    return;
  }
  cItemObj item;
  item.InitFromDef(nIdCounter, &src, 0);
  item.m_dX = x;
  item.m_dY = y;
  item.m_dRight = item.m_dX + item.m_nWidth - 1;
  item.m_dBottom = item.m_dY + item.m_nHeight - 1;
  if (!item.IsInsideArea(1)) return;
  item.ClampX(2);
  item.ClampY(2);
  if (shot.m_bRangeLimit) item.m_nLifeCount = SummonLife(shot);
  list.push_back(item);
  ++nIdCounter;
}

// What the occupancy check pays the frame's work for each chara it reads, in
// units of about a nanosecond of release time (about 12 ns a chara).
constexpr int64_t kPutBlockCharaWork = 12;

// The occupancy check of a put block: 1 when a not-over flag refuses it.
static int PutBlockRefused(cBlockCell &cell, int cx, int cy, cEdShot &shot) {
  double l = cx * 32.0, t = cy * 32.0, r = l + 32 - 0.1, b = t + 32 - 0.1;
  // The frame's work pays for every chara the walk reads.
  int64_t nRead = 0;
  struct SPEND {
    int64_t &n;
    ~SPEND() { SpendFrameWork(n * kPutBlockCharaWork); }
  } spend{nRead};
  for (cHero &h : g_HeroList) {
    ++nRead;
    if (h.m_bDead || !cell.GetHitMode(h.m_nGroup)) continue;
    if (!HITRECT::Overlaps(h.m_dX, h.m_dY, h.m_dRight, h.m_dBottom, l, t, r, b)) continue;
    h.m_nCrushGrace = 2;
    if (shot.m_byOptG) return 1;
  }
  for (cChara &c : g_CharaList) {
    ++nRead;
    if (c.m_bDead || !c.m_bExist || !cell.GetHitMode(c.m_nGroup)) continue;
    if (!HITRECT::Overlaps(c.m_dX, c.m_dY, c.m_dRight, c.m_dBottom, l, t, r, b)) continue;
    c.m_nCrushGrace = 2;
    if (shot.m_byOptH) return 1;
  }
  return 0;
}

int cPlayScene::PutBlock(double x, double y, cEdShot &shot, cEdBlock &def) {
  int cx = TruncInt(std::floor(x + 16.5)) >> 5, cy = TruncInt(std::floor(y + 16.5)) >> 5;
  int idx = CellIndex(cx, cy);
  if (idx < 0 || idx >= (int)g_BlockGrid.size()) return 1;
  cBlockCell &cell = g_BlockGrid[(size_t)idx];
  // Whatever the cell becomes, the block tests read it so.
  struct REFRESH {
    size_t idx;
    ~REFRESH() { RefreshCellHit(idx); }
  } refresh{(size_t)idx};
  int met = cell.m_bCondMet;
  bool present = cell.m_sGraphic != 0 && CheckAppearConditions(cell, met);
  if (g_SystemData.m_bBlockProtectAlways ? cell.m_byProtected != 0 : (present && cell.m_byProtected)) return 1;
  bool notOver = shot.m_byOptG || shot.m_byOptH;
  auto put = [&]() -> bool {
    cBlockCell saved = cell;
    static_cast<cEdBlock &>(cell) = def;
    cell.m_bCondMet = 0;
    if (PutBlockRefused(cell, cx, cy, shot) && notOver) {
      cell = saved;
      return false;
    }
    return true;
  };
  auto remove = [&]() {
    cVector<cEdBlock> &common = g_CommonPalette.m_Blocks;
    if (common.empty())
      static_cast<cEdBlock &>(cell) = cEdBlock();
    else
      static_cast<cEdBlock &>(cell) = common.At(0);
    cell.m_bCondMet = 0;
  };
  switch (shot.m_byBlockMode) {
    case 0: return put() ? 0 : 1;
    case 1: remove(); return 0;
    case 2: {
      for (int listed : m_vecSummonBlock)
        if (listed == idx) return 1;
      if (present) {
        remove();
        m_vecSummonBlock.push_back(idx);
        return 0;
      }
      if (!put()) return 1;
      m_vecSummonBlock.push_back(idx);
      return 0;
    }
    default: return 1;
  }
}

void cPlayScene::JoinCharaList(cList<cChara>::iterator it) {
  it->m_nListSeq = m_DeathWatch.nNextSeq++;
  it->m_itInList = it;
  it->m_bDeathWatched = 0;
  it->NoteDeathState();
}

void cPlayScene::WatchDeath(cChara &c) {
  SpendFrameWork(kDeathWatchWork);
  c.m_bDeathWatched = 1;
  m_DeathWatch.bySeq.emplace(c.m_nListSeq, c.m_itInList);
}

cList<cChara>::iterator cPlayScene::EraseChara(cList<cChara>::iterator it) {
  // An index that holds it must not be asked of it again.
  if (it->m_nIndexStamp == m_BlockIndex.nBuild) BlockCharasChanged();
  SpendFrameWork(kCharaLeaveWork);
  // Its flows are freed with it.
  SpendFreedFlows(it->m_vecFlowRun);
  if (it->m_bDeathWatched) m_DeathWatch.bySeq.erase(it->m_nListSeq);
  it->m_bDeathWatched = 0;
  it->m_nListSeq = 0;
  if (m_CharaIds.bValid) m_CharaIds.Forget(*it);
  it->Detach();
  RemoveFromGroup(*it);
  const auto next = std::next(it);
  // A walk waiting to go on after a chara that left goes on after this one now.
  for (auto &at : m_vecResumeAt)
    if (at == it) at = next;
  if (it->m_nInUse > 0 || it->IsFlowBusy()) {
    it->m_bLeftList = 1;
    m_lstLeftCharas.splice(m_lstLeftCharas.end(), g_CharaList, it);
    m_vecResumeAt.push_back(next);
    return next;
  }
  return g_CharaList.erase(it);
}

cList<cChara>::iterator cPlayScene::ResumeAfter(const cChara &c) {
  size_t i = 0;
  for (auto it = m_lstLeftCharas.begin(); it != m_lstLeftCharas.end(); ++it, ++i)
    if (&*it == &c) return m_vecResumeAt[i];
  return g_CharaList.end();
}

void cPlayScene::ReleaseLeftCharas() {
  size_t i = 0;
  for (auto it = m_lstLeftCharas.begin(); it != m_lstLeftCharas.end();) {
    if (it->m_nInUse > 0 || it->IsFlowBusy()) {
      ++it, ++i;
      continue;
    }
    // Nothing of the scene may point at it or into its flows once it is gone.
    if (m_pCurChara == &*it) m_pCurChara = nullptr, m_pCurFlow = nullptr, m_pCurCmd = nullptr;
    it->Detach();
    it = m_lstLeftCharas.erase(it);
    m_vecResumeAt.erase(m_vecResumeAt.begin() + (ptrdiff_t)i);
  }
}

cList<cItemObj>::iterator cPlayScene::EraseItem(cList<cItemObj>::iterator it) {
  // Item numbers are not given again in a stage, so a hero's touch of an item
  // that went can never end by itself: it goes with the item.
  for (cHero &h : g_HeroList) h.EndItemTouch(it->m_nId);
  return g_ItemList.erase(it);
}

void CHARAIDINDEX::Note(cChara &c) {
  auto [it, added] = byId.emplace(c.m_nId, &c);
  if (!added) it->second = nullptr;
}

void CHARAIDINDEX::Forget(cChara &c) {
  auto it = byId.find(c.m_nId);
  if (it != byId.end() && it->second == &c) byId.erase(it);
}

cChara *cPlayScene::CharaWithId(int nId, bool bLast) {
  // Charas that share a number are looked for in the list, each chara read paying as a search's.
  auto walk = [&]() {
    cChara *found = nullptr;
    int64_t nRead = 0;
    for (cChara &c : g_CharaList) {
      ++nRead;
      if (c.m_nId == nId) {
        found = &c;
        if (!bLast) break;
      }
    }
    SpendFrameWork(nRead * kCharaSearchWork);
    return found;
  };
  if (m_bPlainHitPass) return walk();
  CHARAIDINDEX &ix = m_CharaIds;
  if (!ix.bValid) {
    ix.byId.clear();
    for (cChara &c : g_CharaList) ix.Note(c);
    ix.bValid = 1;
  }
  auto it = ix.byId.find(nId);
  if (it == ix.byId.end()) return nullptr;
  return it->second ? it->second : walk();
}

void cPlayScene::AddToGroup(cCharaBase &c) {
  cList<cCharaBase *> &g = m_vecGroupList.At(c.m_nGroup);
  ++m_nGroupChanges;
  g.push_back(&c);
  c.m_pGroupList = &g;
  c.m_itGroupNode = std::prev(g.end());
  ++c.m_nGroupEntries;
  m_NearIndex.Joined(c);
}

void cPlayScene::RemoveFromGroup(cCharaBase &c) {
  ++m_nGroupChanges;
  m_NearIndex.Leaving(c);
  // A chara in one entry leaves its node; one in several (or put in by
  // another way) is looked for in every list.
  if (c.m_nGroupEntries == 1 && c.m_pGroupList) {
    c.m_pGroupList->erase(c.m_itGroupNode);
  } else {
    for (cList<cCharaBase *> &g : m_vecGroupList) g.remove(&c);
  }
  c.m_pGroupList = nullptr;
  c.m_nGroupEntries = 0;
}

// ---- SetStage ----

void cPlayScene::SetStage(int bRestore, int bRestartMusic) {
  ECLog("In SetStage");
  // The charas go: the block-chara rules walk the list until a sub-step takes
  // them again, and the numbers are taken again when next asked.
  m_bBlockIndexOpen = 0;
  BlockCharasChanged();
  m_CharaIds.bValid = 0;
  m_ItemCmds.byDef.clear();
  m_nFrame = 0;
  m_bInHitPass = 0;
  m_bInert = 0;
  m_bHeroDeathEnded = 0;
  // A stage (again) from its start: the lines the last one repeated are counted up.
  EndRepeatStretch();
  m_nBoundsSaid = 0;
  m_Budget = FRAMEBUDGET();
  for (cList<cAttackObj *> &g : m_vecGroupAttack) g.clear();
  m_vecGroupAttack.resize(8);
  m_lstAttack.clear();
  for (cList<cCharaBase *> &g : m_vecGroupList) g.clear();
  m_vecGroupList.resize(8);
  ++m_nGroupChanges;
  m_NearIndex.Reset(&m_vecGroupList);
  // The heroes outlive the lists just emptied.
  for (cHero &h : g_HeroList) h.m_pGroupList = nullptr, h.m_nGroupEntries = 0;
  g_CharaList.clear();
  m_lstLeftCharas.clear();
  m_vecResumeAt.clear();
  m_DeathWatch.Clear();
  g_ItemList.clear();
  // The heroes keep no foot cell into a grid that is rebuilt below.
  for (cHero &h : g_HeroList) h.m_pFootCell = h.m_pLastFootCell = h.m_pPrevFootCell = nullptr;
  bool replay = g_PlayShell.pfnTitleChoice() == TITLECHOICE_REPLAY;
  if (bRestore) {
    if (replay && !g_PlayShell.pfnReloadReplay(m_nRandSeed)) {
      RequestMainWindowClose();
      m_bInert = 1;
    }
    g_StageData.CopySettingsFrom(g_StageSnapshot);
  }
  if (replay) {
    m_nRandSeed = g_PlayShell.pfnReplaySeed();
  } else if (g_PlayShell.pfnRecordOn()) {
    m_nRandSeed = g_PlayShell.pfnSeedTime();
    g_PlayShell.pfnStartRecording(m_nRandSeed);
  }
  SeedRand(m_nRandSeed);
  bool hasHero = g_StageData.HasHero();
  if (g_StageData.m_bCarryIn && hasHero)
    g_PlayShell.pfnRestoreCharaState(0, g_StageData.m_PlacedCharas.At(g_StageData.FindHero()), g_StageData);
  PLAYSAVE *save = g_PlayShell.pfnSave();
  int bgm = g_StageData.m_nBgm;
  if (bRestartMusic) {
    if (g_StageData.m_bContinueBgm && save->nStageBgm == bgm) {
      if (bgm == 0) g_PlayShell.pfnPlayStageBgm(0, g_StageData.m_nBgmArg);
    } else {
      g_PlayShell.pfnPlayStageBgm(bgm, g_StageData.m_nBgmArg);
    }
  } else if (bgm != save->nStageBgm) {
    g_PlayShell.pfnPlayStageBgm(bgm, g_StageData.m_nBgmArg);
  }
  g_PlayShell.pfnClearCurrentBgm();
  m_nNextCharaId = m_nNextItemId = m_nNextAttackId = 0;
  g_StageData.SetSpeedLevel(g_StageData.m_nSpeedLevel);
  if (g_StageData.m_nFrameFactor > kMaxFrameFactor) {
    const int nStored = g_StageData.m_nSpeedLevel;
    g_StageData.SetSpeedLevel(kMaxFrameFactor);
    g_StageData.m_nSpeedLevel = nStored;
  }

  int w = g_StageData.m_nWidth, h = g_StageData.m_nHeight;
  cScroll &sx = m_ScrollX, &sy = m_ScrollY;
  sx.m_nAxis = 0, sx.m_nView = 640, sx.m_nMargin = 10, sx.m_nGridLen = w + 20;
  sx.m_nLimit = g_StageData.m_nLimitX + 640;
  int shift = 0;
  while ((1 << shift) < w + 20 && shift < 30) ++shift;
  sx.m_nGridShift = shift, sx.m_nGridStride = 1 << shift;
  sx.m_nBaseMin = 320, sx.m_nBaseMax = (w + 10) * 32 > 0 ? (w + 10) * 32 : 0;
  sx.SetSpeed(g_StageData.m_bAutoScrollX, g_StageData.m_nAutoScrollSpeedX);
  sx.SetRange(g_StageData.m_nRangeStartX, g_StageData.m_nRangeEndX, g_StageData.m_bRangeStartX, g_StageData.m_bRangeEndX);
  sy.m_nAxis = 1, sy.m_nView = 480, sy.m_nMargin = 10;
  sy.m_nLimit = g_StageData.m_nLimitY + 640;
  sy.m_nGridShift = 0, sy.m_nGridLen = sy.m_nGridStride = h + 20;
  sy.m_nBaseMin = 320, sy.m_nBaseMax = (h + 10) * 32 > 0 ? (h + 10) * 32 : 0;
  sy.SetSpeed(g_StageData.m_bAutoScrollY, g_StageData.m_nAutoScrollSpeedY);
  sy.SetRange(g_StageData.m_nRangeStartY, g_StageData.m_nRangeEndY, g_StageData.m_bRangeStartY, g_StageData.m_bRangeEndY);

  m_vecStageVar.assign(1001, 0);
  m_vecGroupActive.assign(60, 0);
  m_nEndRequest = m_nSignFrame = m_nSignFrame2 = 0;
  m_bNoTimeLimit = g_StageData.m_bTimeLimit ? 0 : 1;
  m_nTime = g_StageData.m_bTimeLimit ? g_StageData.m_nTimeLimit : 999;
  m_nPlayFrames = m_nPlayTime = 0;
  m_nNextPart = m_nSubIndex = m_nSubCount = 0;
  BuildHitSchedule();
  if (!BuildGrid() || !hasHero) {
    // Without a grid or a hero there is nothing to play: the scene waits for the close.
    g_HeroList.clear();
    m_bInert = 1;
    return;
  }
  ECLog("A");
  m_nPlayers = 1;
  g_HeroList.resize((size_t)m_nPlayers);
  PlaceHero();
  ECLog("B");
  cHero &hero = g_HeroList.At(0);
  sx.m_dPos = hero.m_dX - 320 + hero.m_nWidth / 2;
  sx.Clamp();
  sy.m_dPos = hero.m_dY - 240 + hero.m_nHeight / 2;
  sy.Clamp();
  hero.UpdateDrawRect();
  if (hero.m_nSightDot) BuildSightMask();
  ECLog("10");
  PlaceObjects();
  ECLog("11");
  ECLog("12");
  ECLog("C");
  ECLog("D");
  AddToGroup(hero);
  for (cChara &c : g_CharaList) AddToGroup(c);
  auto anySide = [](const cEdArea &a) { return a.m_bLeft || a.m_bRight || a.m_bTop || a.m_bBottom ? 1 : 0; };
  m_bCutCharaOut = anySide(g_StageData.m_Areas[0]);
  m_bCutBlockCharaOut = anySide(g_StageData.m_Areas[1]);
  m_bCutItemOut = anySide(g_StageData.m_Areas[2]);
  m_lstMessage.clear();
  m_lstEffect.clear();
  ClearMessageSurfaces();
  ClearPictures();
  m_ScrEffect = cScrEffectRun();
  m_Wait.m_bQuiet = 0;
  save->nStageScore = 0;
  if (replay || (g_PlayShell.pfnFromEditor() && g_PlayShell.pfnCmdLineStage())) {
    save->nScore = 0;
    for (int &t : save->nTally) t = 0;
  }
  g_PlayShell.pfnStoreStatus();
  for (cInput &in : g_Inputs) {
    in.ClearHistory();
    in.ResetKeyLogs();
  }
  g_PlayShell.pfnResetMenuCursor();
  TickCounter(0, (unsigned)g_StageData.m_nFps);
  for (cEdBack &b : g_StageData.m_Backs) b.m_dPosX = b.m_dPosY = 0.0;
  m_ScreenColor = cScreenColor();
  // A tint laid into the 8-bit palette by a colour change goes with the attempt.
  if (g_Bpp == 8) {
    std::memcpy(g_ScreenPalette, g_Palette, sizeof g_ScreenPalette);
    if (g_DDPalette) g_DDPalette->SetEntries(0, 0, 256, g_ScreenPalette);
  }
  g_PlayShell.pfnSetFrameRate(g_StageData.m_nFps);
  hero.InitTargets(nullptr);
  for (cChara &c : g_CharaList) c.InitTargets(nullptr);
  // Building the stage's flows is the set-up's own work: the flows run before
  // the start have the budget of a frame to themselves, as they had. What the
  // flows hold from here on, and the charas the list holds, are counted from
  // what the set-up left.
  m_Budget = FRAMEBUDGET();
  g_nFlowBytesPeak = g_nFlowBytesHeld;
  m_nCharasPeak = g_CharaList.size() + m_lstLeftCharas.size();
  RunBeforeStartFlows();
  UpdateActivation();
  m_bStatusWindow = g_StageData.m_bStatusWindow;
  // A screen effect cut off by the restart leaves no drawing in the virtual back buffer.
  DDSetVirBackBuffer(0);
  ECLog("Out SetStage");
}
