// The attacks' part of a sub-step (their moves and their hits) pays the frame's
// work and stops at the guard as the charas' turns do; a sword finds its owner
// and a shot its hit charas by look-ups that answer as the old walks did; what
// the attacks keep of their hits is bounded.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/report.h"
#include "data/database.h"
#include "data/system_data.h"
#include "engine/engine_world.h"
#include "engine/shot_emit.h"
#include "engine/work_pass.h"
#include "flow/flow_run.h"
#include "test_support.h"

namespace {

struct ReportFile {
  ScopedTempCwd cwd{"attack-work"};
  ScopedValue<std::string> report{g_ReportPath};
  ReportFile() { EXPECT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1); }
  std::string Text() { return ReadText(cwd.Dir() / "Report_Game.txt"); }
};

const char *const kWorkLine = "フレームの処理の量が";

// A shot of the hero at stage dot (x, y) flying right at vx dots a frame,
// through blocks, of force g; piercing when asked.
cAttackObj &Shot(EngineWorld &w, int x, int y, double vx, int g, int pierce) {
  cEdShot shot;
  shot.m_bOwnerForce = 0;
  shot.m_byForce = (uint8_t)g;
  shot.m_byBlockHit = 1;
  shot.m_bPierce = (uint8_t)pierce;
  SHOTSTATE st;
  st.nX = x;
  st.nY = y;
  st.dVX = vx;
  cAttackObj temp;
  temp.InitFromDef(w.scene->m_nNextAttackId++, &w.hero(), 11, &shot, &st);
  AddAttackObj(w.scene->m_lstAttack, temp);
  temp.m_pOwner = temp.m_pTarget = nullptr;
  w.scene->m_lstAttack.back().Register();
  return w.scene->m_lstAttack.back();
}

// The hero far off and n flying charas of force 1 on one spot, played a frame
// at speed level 1 so that their boxes are where they stand; harmless hits count.
void StackedCrowd(EngineWorld &w, int n) {
  w.Hero(2, 13);
  for (int i = 0; i < n; ++i) {
    cEdChara &x = w.Chara(8, 5, 1);
    x.m_byFly = 1;
    x.m_nMhp = 1000;
  }
  w.Start(1);
  w.Frame();
  g_SystemData.m_bHarmlessTouchOnly = 0;
}

// A piercing harmless shot of force 2 over ten charas of force 1 stacked on one
// spot, ready for a hit pass that tests every pair.
cAttackObj &ShotOverStackedCrowd(EngineWorld &w) {
  StackedCrowd(w, 10);
  cAttackObj &a = Shot(w, (int)w.chara().m_dX, (int)w.chara().m_dY, 0, 2, 1);
  w.scene->UpdateActivation();
  w.scene->m_bPlainHitPass = 1;
  w.scene->m_nSubIndex = 1;
  return a;
}

}  // namespace

// Ten shots, nothing else that pays: the sub-step's activation pays 15 units
// an attack (150), then each attack of the step pays 30 before it moves, and
// moves while the frame's work is below the guard. Under 211 units the first
// three move (at 150, 180 and 210), under 151 the first one, under 150 none;
// the others wait, and the report says so once.
TEST(AttackWork, TheAttackStepStopsAtTheGuard) {
  const struct {
    int64_t nGuard;
    int nMoved;
  } cases[] = {{kFrameWork, 10}, {211, 3}, {151, 1}, {150, 0}};
  for (const auto &c : cases) {
    ReportFile report;
    EngineWorld w;
    w.Hero(2, 5);
    w.Start(1);
    const int x0 = (int)w.hero().m_dX + 40, y0 = (int)w.hero().m_dY;
    for (int i = 0; i < 10; ++i) Shot(w, x0 + 20 * i, y0, 2, 1, 0);
    const ScopedValue<int64_t> guard{g_nFrameWorkGuard, c.nGuard};
    w.Frame();
    std::vector<int> moved;
    for (cAttackObj &a : w.scene->m_lstAttack) moved.push_back((int)a.m_dX - (x0 + 20 * (int)moved.size()));
    std::vector<int> expected(10, 0);
    std::fill(expected.begin(), expected.begin() + c.nMoved, 2);
    EXPECT_EQ(moved, expected) << c.nGuard;
    EXPECT_EQ(CountOf(report.Text(), kWorkLine), c.nMoved < 10 ? 1 : 0) << c.nGuard;
  }
}

// An attack that goes pays 300 units for its freeing: ten shots taken out of
// play pay 3,000, and the scene holds none of them after.
TEST(AttackWork, AnAttackThatGoesPaysForItsFreeing) {
  EngineWorld w;
  w.Hero(2, 5);
  w.Start(1);
  for (int i = 0; i < 10; ++i) Shot(w, (int)w.hero().m_dX + 40 + 20 * i, (int)w.hero().m_dY, 2, 1, 0);
  w.scene->m_Budget = FRAMEBUDGET();
  while (!w.scene->m_lstAttack.empty()) w.scene->EraseAttack(&w.scene->m_lstAttack.front());
  EXPECT_EQ(w.scene->m_Budget.nWork, 3000);
}

// A piercing harmless shot over ten charas of force 1 stacked on one spot, in
// the pass that tests every pair. The pass pays 40 units for each of the 11
// charas the attacks' grid takes (440), 6 for the hero it looks at (446), then
// for each chara 6 looked at and 10 met; a hit is made while the work is below
// the guard and pays 150. Before the i-th hit the work is 296 + 166 i: under
// 1,000 units four hits are made; the next pass meets the four again (510) and
// makes three more (526, 692, 858). Under 463 one hit (462), and none after it
// (478); under 462 none.
TEST(AttackWork, TheHitPassStopsAtTheGuard) {
  const struct {
    int64_t nGuard;
    int nFirst, nSecond;
  } cases[] = {{kFrameWork, 10, 10}, {1000, 4, 7}, {463, 1, 1}, {462, 0, 0}};
  for (const auto &c : cases) {
    EngineWorld w;
    cAttackObj &a = ShotOverStackedCrowd(w);
    const ScopedValue<int64_t> guard{g_nFrameWorkGuard, c.nGuard};
    std::vector<int> hits;
    for (int pass = 0; pass < 2; ++pass) {
      w.scene->m_Budget.nWork = 0;
      EXPECT_EQ(w.scene->ResolveHits(g_CharaList), 0);
      hits.push_back((int)a.m_HitIds.size());
    }
    EXPECT_EQ(hits, (std::vector<int>{c.nFirst, c.nSecond})) << c.nGuard;
    // The charas hit are the first of the list.
    int n = 0;
    for (cChara &ch : g_CharaList) EXPECT_EQ(a.HasHit(ch.m_nId), n++ < c.nSecond) << c.nGuard << " chara " << n;
  }
}

// The hit pass's reads of the charas grow with what the flows hold, as a flow
// stepped does: g = (32 MB + held) / 32 MB, held counted up to 128 MB. A
// piercing harmless shot over ten charas of force 1 stacked on one spot, in
// the pass that tests every pair: the attacks' grid takes the 11 charas, 30
// and 10 g each for the read of its box; the hero is looked at, 6 g; each
// chara of the crowd is looked at (6 g), met (10 g) and hit (150); and the
// walk of the attack list after the hits pays 15 for the shot. In all 1,845 +
// 276 g: 2,121 with nothing held, 2,673 at 64 MB and 3,225 past 128 MB.
TEST(AttackWork, TheHitPassReadsOfTheCharasGrowWithWhatTheFlowsHold) {
  const struct {
    int64_t nHeld, nUnits;
  } cases[] = {{0, 2121}, {int64_t(64) << 20, 2673}, {int64_t(512) << 20, 3225}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nHeld);
    EngineWorld w;
    cAttackObj &a = ShotOverStackedCrowd(w);
    const ScopedValue<int64_t> held{g_nFlowBytesHeld, c.nHeld};
    int64_t units[WORKPASS_COUNT] = {};
    const ScopedValue<int64_t *> counted{g_pPassUnits, units};
    EXPECT_EQ(w.scene->ResolveHits(g_CharaList), 0);
    EXPECT_EQ(a.m_HitIds.size(), 10u);
    EXPECT_EQ(units[WORKPASS_HITS], c.nUnits);
  }
}

// The set of an attack's hit charas answers as the walk of its list does
// (the check walks the list beside it and stops the program on a difference),
// for any id, the one that marks a free slot included, and counts each chara
// once in what the attacks hold, until the attack goes.
TEST(AttackWork, TheHitSetAnswersAsTheWalk) {
  const ScopedValue<int> check{g_bCheckBlockIndex, 1};
  const int64_t nHeld = g_nHitRecordsHeld;
  {
    cAttackObj a;
    const std::vector<int> ids = {7, 0, -3, INT_MIN, INT_MAX, 7, 1 << 20, INT_MIN};
    for (int id : ids) a.NoteHit(id);
    for (int i = 0; i < 300; ++i) a.NoteHit(1000 + 8 * i);  // the table grows past its first sizes
    EXPECT_EQ(a.m_HitIds.size(), 306u);
    EXPECT_EQ(g_nHitRecordsHeld, nHeld + 306);
    for (int id : {7, 0, -3, INT_MIN, INT_MAX, 1 << 20, 1000, 3392}) EXPECT_TRUE(a.HasHit(id)) << id;
    for (int id : {1, -7, INT_MIN + 1, 1004, 3400, 1 << 21}) EXPECT_FALSE(a.HasHit(id)) << id;
    cAttackObj copy(a);
    EXPECT_TRUE(copy.HasHit(3000));
    EXPECT_EQ(g_nHitRecordsHeld, nHeld + 612);
  }
  EXPECT_EQ(g_nHitRecordsHeld, nHeld);
}

// A sword of the last of 30 charas, found by the index of the charas'
// numbers: it stands in front of its owner while the owner is in the list
// (the check holds the index's answer to the walk's), and ends once it left.
TEST(AttackWork, ASwordFindsItsOwnerAsTheWalkDoes) {
  const ScopedValue<int> check{g_bCheckBlockIndex, 1};
  ScopedValue<cVector<cDbSwordType>> keep(g_Database.m_SwordType);
  g_Database.m_SwordType.resize(2);
  cDbSwordType &t = g_Database.m_SwordType.At(1);
  t.m_Frame.resize(1);
  t.m_Frame.At(0).m_nWidth = 20, t.m_Frame.At(0).m_nHeight = 10, t.m_Frame.At(0).m_nTime = 5;
  EngineWorld w;
  w.Hero(2, 13);
  for (int i = 0; i < 30; ++i) w.Chara(4 + i % 10, 5).m_byFly = 1;
  w.Start(1);
  w.Frame();
  cChara &owner = w.chara(29);
  owner.m_bRight = 1;
  cEdShot shot;
  shot.m_byMotion = 1;
  SHOTSTATE st;
  cAttackObj a;
  a.InitFromDef(0, &owner, 12, &shot, &st);
  a.m_pOwner = a.m_pTarget = nullptr;
  EXPECT_EQ(a.UpdateSword(), 0);
  owner.UpdateDrawRect();
  EXPECT_EQ((int)a.m_dX, (int)w.scene->m_ScrollX.m_dPos + owner.m_rcDraw.right + 1);
  w.scene->EraseChara(std::prev(g_CharaList.end()));
  EXPECT_EQ(a.UpdateSword(), 1);
}

// Past what the attacks keep of their hits, a hit that would be kept is not
// made, and the report says so once; a shot that vanishes on its hits keeps
// nothing and still hits.
TEST(AttackWork, WhatTheAttacksKeepOfTheirHitsIsBounded) {
  ReportFile report;
  ScopedValue<int64_t> held{g_nHitRecordsHeld, kMaxHitRecords - 2};
  EngineWorld w;
  StackedCrowd(w, 5);
  const int x = (int)w.chara().m_dX, y = (int)w.chara().m_dY;
  cAttackObj &piercing = Shot(w, x, y, 0, 2, 1);
  Shot(w, x, y, 0, 2, 0);
  w.scene->UpdateActivation();
  w.scene->m_nSubIndex = 1;
  cVector<HITLOGENTRY> log;
  w.scene->m_pHitLog = &log;
  EXPECT_EQ(w.scene->ResolveHits(g_CharaList), 0);
  w.scene->m_pHitLog = nullptr;
  EXPECT_EQ(piercing.m_HitIds.size(), 2u);
  // The piercing shot's two hits, then the other's five: it vanishes after the
  // force's charas it meets in this pass.
  EXPECT_EQ(log.size(), 7u);
  EXPECT_EQ(w.scene->m_lstAttack.size(), 1u);
  EXPECT_EQ(g_nHitRecordsHeld, kMaxHitRecords);
  EXPECT_EQ(CountOf(report.Text(), "攻撃が当てたキャラの記録"), 1);
}
