#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/report.h"
#include "engine/attack_obj.h"
#include "engine/engine_world.h"
#include "engine/play_scene.h"
#include "engine/shot_emit.h"
#include "flow/cond.h"
#include "flow/flow_display.h"
#include "test_support.h"

// ---- the contact schedule ----

TEST(HitSchedule, MarksBySubStep) {
  struct CASE {
    int n, r;
    std::vector<int> marks;
  } cases[] = {
      {4, 3, {1, 1, 1, 0}},
      {4, 1, {1, 0, 0, 0}},
      {4, 0, {1, 1, 1, 1}},
      {10, 3, {1, 0, 0, 1, 0, 0, 1, 0, 0, 0}},
      {10, 4, {1, 0, 1, 0, 0, 1, 0, 1, 0, 0}},
      {1, 1, {1}},
      {3, 5, {1, 1, 1}},   // a rate at or above the factor checks every sub-step
      {5, -2, {1, 1, 1, 1, 1}},
      {0, 1, {}},
  };
  for (const CASE &c : cases) {
    cVector<int> s;
    BuildHitScheduleFor(s, c.n, c.r);
    EXPECT_EQ(std::vector<int>(s.begin(), s.end()), c.marks) << c.n << " " << c.r;
  }
}

// ---- the animator ----

TEST(AnimePattern, ControlCodes) {
  static const ANIMETABLEROW hold[] = {{5, 2, 0}, {7, 2, 0}, {ANIME_HOLD, 0, 0}};
  static const ANIMETABLEROW loop[] = {{5, 1, 0}, {ANIME_LOOP, 0, 0}};
  static const ANIMETABLEROW jump[] = {{5, 1, 0}, {ANIME_JUMP, 4, 0}};
  static const ANIMETABLEROW four[] = {{9, 3, 0}, {ANIME_LOOP, 0, 0}};
  static const ANIMETABLEROW *const table[] = {hold, loop, jump, loop, four, nullptr};
  cAnimePattern p;
  p.SetTable(table);
  ASSERT_EQ(p.m_Lists.size(), 5u);
  std::vector<int> got;
  for (int i = 0; i < 8; ++i) got.push_back(p.Update());
  EXPECT_EQ(got, (std::vector<int>{5, 7, 7, 7, 7, 7, 7, 7}));
  p.Set(1, true);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.Update(), 5);
  p.Set(2, true);
  p.Update();
  EXPECT_EQ(p.m_nList, 4);
  EXPECT_EQ(p.GetValue(), 9);
}

TEST(AnimePattern, LockAndChange) {
  static const ANIMETABLEROW locked[] = {{1, 5, 1}, {ANIME_LOOP, 0, 1}};
  static const ANIMETABLEROW *const table[] = {locked, locked, nullptr};
  cAnimePattern p;
  p.SetTable(table);
  p.Update();
  EXPECT_FALSE(p.Set(1, false));
  EXPECT_EQ(p.m_nList, 0);
  EXPECT_EQ(p.m_nTick, 1);
  EXPECT_TRUE(p.Change(0, false));
  EXPECT_EQ(p.m_nTick, 1);
  EXPECT_TRUE(p.Set(1, true));
  EXPECT_EQ(p.m_nList, 1);
}

TEST(AnimePattern, EmptyListHoldsAndEndCodeIsReturned) {
  cAnimePattern p;
  EXPECT_EQ(p.Update(), 0);
  p.AddList(cVector<ANIMEFRAME>());
  EXPECT_EQ(p.Update(), 0);
  EXPECT_EQ(p.Update(), 0);
  cAnimePattern q;
  q.AddList(cVector<ANIMEFRAME>{{3, 1, false}, {ANIME_END, 0, false}});
  EXPECT_EQ(q.Update(), ANIME_END);
}

// ---- clamping, motion and the screen rectangle ----

class StageObjTest : public ::testing::Test {
protected:
  void SetUp() override {
    w.Hero(2, 5);
    w.Start(1);
  }
  EngineWorld w{30, 15};
};

// A box inside one cell meets that cell at all four corners: a plain cell is
// read once for them, a cell whose block has appear conditions is asked at
// every corner, as its conditions may draw random numbers (play depends on
// how many are drawn).
namespace {
int s_nAppearAsks = 0;
int NeverAppears(cEdBlock &) { return ++s_nAppearAsks, 0; }
}  // namespace

TEST_F(StageObjTest, CornersAskAConditionalCellEachTime) {
  ScopedValue<int (*)(cEdBlock &)> hook{g_pfnCheckBlockAppear, NeverAppears};
  const int col = 7, row = 4;
  const int index = w.scene->CellIndex(col, row);
  ASSERT_GE(index, 0);
  cStageObj o;
  o.m_nCellL = o.m_nCellR = col;
  o.m_nCellT = o.m_nCellB = row;
  g_BlockGrid[(size_t)index].m_byHitMode = 1;
  RefreshCellHit((size_t)index);
  EXPECT_TRUE(o.HitsBlockAtCorners()) << "a plain solid cell";
  g_BlockGrid[(size_t)index].m_Conds.push_back(cCond());
  RefreshCellHit((size_t)index);
  s_nAppearAsks = 0;
  EXPECT_FALSE(o.HitsBlockAtCorners()) << "its block does not appear";
  EXPECT_EQ(s_nAppearAsks, 4);
  o.m_nCellR = col + 1;  // two cells across: the conditional one at two corners
  s_nAppearAsks = 0;
  EXPECT_FALSE(o.HitsBlockAtCorners());
  EXPECT_EQ(s_nAppearAsks, 2);
}

TEST_F(StageObjTest, ClampXEdgeCodes) {
  cScroll &sx = w.scene->m_ScrollX;
  ASSERT_EQ(sx.m_nLimit, 30 * 32 + 640);
  struct CASE {
    double x;
    int mode, code;
    double after;
  } cases[] = {
      {-0.5, 2, 3, 0},
      {(double)sx.m_nLimit - 16, 2, 2, (double)sx.m_nLimit - 16},  // right edge at limit - 1
      {(double)sx.m_nLimit - 15, 2, 3, (double)sx.m_nLimit - 16},  // right edge at the limit: one back
      {100, 2, 2, 100},                                            // left of the stage proper
      {100, 1, 0, 320},
      {100, 0, 0, (double)sx.m_nMin},
      {400, 7, 0, 400},
  };
  for (const CASE &c : cases) {
    cStageObj o;
    o.m_nWidth = 16;
    o.m_nHeight = 16;
    o.m_dX = c.x;
    EXPECT_EQ(o.ClampX(c.mode), c.code) << c.x << " mode " << c.mode;
    EXPECT_EQ(o.m_dX, c.after) << c.x;
    EXPECT_EQ(o.m_dRight, o.m_dX + 15);
    EXPECT_EQ(o.m_nCellL, (int)o.m_dX >> 5);
  }
}

TEST_F(StageObjTest, ClampYCodes) {
  cScroll &sy = w.scene->m_ScrollY;
  struct CASE {
    double y;
    int code;
  } cases[] = {
      {-1, 3},
      {(double)sy.m_nLimit - 10, 6},
      {100, 2},
      {(double)sy.m_nBaseMax - 8, 5},
      {400, 0},
  };
  for (const CASE &c : cases) {
    cStageObj o;
    o.m_nWidth = o.m_nHeight = 16;
    o.m_dY = c.y;
    EXPECT_EQ(o.ClampY(2), c.code) << c.y;
  }
}

TEST_F(StageObjTest, MoveXLimitsTheStep) {
  g_StageData.m_dMaxStep = 6;
  cStageObj o;
  o.m_nWidth = o.m_nHeight = 16;
  o.m_dX = 400;
  o.m_dVX = 10;
  o.MoveX(2);
  EXPECT_EQ(o.m_dX, 406);
  EXPECT_EQ(o.m_dVX, 6);
}

TEST(StageObj, ApplyFriction) {
  struct CASE {
    double v, after;
  } cases[] = {{0.3, 0}, {-0.3, 0}, {0.8, 0.8 - 0.5}, {0, 0}, {-2, -1.5}};
  for (const CASE &c : cases) {
    cStageObj o;
    o.m_dFriction = 0.5;
    double v = c.v;
    o.ApplyFriction(v, true);
    EXPECT_DOUBLE_EQ(v, c.after) << c.v;
    v = c.v;
    o.ApplyFriction(v, false);
    EXPECT_EQ(v, c.v);
  }
}

TEST_F(StageObjTest, UpdateDrawRectFlyingWhileScrolling) {
  cStageObj o;
  o.m_nDrawW = o.m_nDrawH = 32;
  o.m_dX = 400;
  o.m_dY = 100.0;
  w.scene->m_ScrollY.m_dPos = 10.0;
  w.scene->m_ScrollY.m_dSpeed = 0.5;
  w.scene->m_ScrollY.m_bAtEdge = 0;
  o.m_bFly = 1;
  o.UpdateDrawRect();
  EXPECT_EQ(o.m_rcDraw.top, 91);
  EXPECT_EQ(o.m_rcDraw.bottom, 122);
  o.m_bFly = 0;
  o.UpdateDrawRect();
  EXPECT_EQ(o.m_rcDraw.top, 90);
}

TEST_F(StageObjTest, OutOfAreaAtTheGridEdge) {
  cEdArea none;
  cStageObj o;
  o.m_nWidth = o.m_nHeight = 16;
  o.m_dX = 0;
  o.m_dY = 400;
  o.ClampX(2);
  o.ClampY(2);
  o.m_bActive = 0;
  EXPECT_TRUE(o.IsOutOfArea(none));
  o.m_bActive = 1;
  EXPECT_FALSE(o.IsOutOfArea(none));
}

TEST(StageObj, RangeEdges) {
  struct CASE {
    int lowReach, highReach, whole, lo, hi;
  } cases[] = {{0, 0, 0, 116, 116}, {0, 0, 1, 100, 132}, {16, 0, 0, 84, 116}, {0, 16, 1, 116, 148}};
  for (const CASE &c : cases) {
    int lo = 0, hi = 0;
    CalcRangeEdges(lo, hi, 100, 32, c.lowReach, c.highReach, c.whole);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
  }
}

TEST(StageObj, CompareValueTable) {
  struct CASE {
    int v, x, op, r;
  } cases[] = {{5, 5, 0, 1}, {5, 4, 1, 1}, {5, 5, 2, 1}, {4, 5, 3, 1}, {6, 5, 4, 1}, {4, 5, 5, 1},
               {7, 0, 6, 1}, {7, 0, 7, 0}, {-6, 3, 6, 1}, {-6, -3, 6, 1}, {7, 2, 6, 0}, {7, 2, 7, 1},
               {INT_MIN, -1, 6, 1}, {5, 5, 8, 0}};
  for (const CASE &c : cases) EXPECT_EQ(CompareValue(c.v, c.x, c.op), c.r) << c.v << " " << c.x << " " << c.op;
}

TEST_F(StageObjTest, VelocityToPoint) {
  double vx = 1, vy = 1;
  int dir = 9;
  EXPECT_TRUE(CalcVelocityToPoint(vx, vy, dir, nullptr, 100, 100, 100, 100, 2, false, false, true));
  EXPECT_EQ(vx, 0);
  EXPECT_EQ(vy, 0);
  EXPECT_FALSE(CalcVelocityToPoint(vx, vy, dir, nullptr, 100, 100, 50, 50, -2, false, false, true));
  EXPECT_DOUBLE_EQ(vx, 2 * 0.7071067811865476);
  EXPECT_DOUBLE_EQ(vy, 2 * 0.7071067811865476);
}

// Toward a target that rides the scroll, the mover aims where the target will
// be. When the new vertical speed equals the scroll's (no time to meet), the
// computation stops: the new vertical speed stays, the horizontal one is the
// plain direction's, the direction code is left alone and there is no arrival.
TEST_F(StageObjTest, InterceptStopKeepsTheNewSpeedAndTheDirection) {
  cScroll &sy = w.scene->m_ScrollY;
  sy.m_dSpeed = 1.25;
  sy.m_bAtEdge = 0;
  w.scene->m_ScrollX.m_dSpeed = 0;
  cStageObj target;
  target.m_bScrollSync = 1;
  // Plain direction (3, 4) at 1.25: (0.75, 1); the root for vy comes out at exactly 1.25.
  double vx = 9, vy = 9;
  int dir = 7;
  EXPECT_FALSE(CalcVelocityToPoint(vx, vy, dir, &target, 0, 0, 3, 4, 1.25, false, true, true));
  EXPECT_EQ(vx, 0.75);
  EXPECT_EQ(vy, 1.25);
  EXPECT_EQ(dir, 7);
  // A meeting that can be worked out sets the direction as usual.
  sy.m_dSpeed = 0.5;
  EXPECT_FALSE(CalcVelocityToPoint(vx, vy, dir, &target, 0, 0, 30, 40, 1.25, false, true, true));
  EXPECT_EQ(dir, 2);
  sy.m_dSpeed = 0;
}

// Direction indexes past 12 come only from a damaged file: they have no angle
// of their own, so an explosion of one shot flies at angle 0, to the left.
TEST_F(StageObjTest, ShotDirectionsPastTheTableFlyAtAngleZero) {
  for (int nDir : {13, 14, 200, 255}) {
    cEdShot sh;
    sh.m_byCount = 1;
    sh.m_byFormation = 4;
    sh.m_byDir = (uint8_t)nDir;
    sh.m_sSpeed = 10;
    sh.m_bySize = 1;
    const size_t n = w.scene->m_lstAttack.size();
    LaunchShot(w.scene->m_lstAttack, &w.hero(), nullptr, &sh);
    ASSERT_EQ(w.scene->m_lstAttack.size(), n + 1) << nDir;
    const cAttackObj &a = w.scene->m_lstAttack.back();
    EXPECT_LT(a.m_dShotVX, 0) << nDir;
    EXPECT_NEAR(a.m_dShotVY, 0, 1e-12) << nDir;
  }
}

// A thunder of 255 objects by 32767 rows (only a damaged file holds so many rows)
// stops at the attack objects the stage may hold, and says so once; a thunder
// the editor writes makes all of its objects.
TEST_F(StageObjTest, AThunderStopsWhereTheStageIsFull) {
  ScopedTempCwd cwd{"thunder"};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  auto thunder = [&](int nCount, int nRows) {
    cEdShot sh;
    sh.m_byCount = (uint8_t)nCount;
    sh.m_byFormation = 3;
    sh.m_byOptA = 2;  // the owner is the target
    sh.m_byDir = 3;
    sh.m_sFormParam[1] = (int16_t)nRows;
    sh.m_bySize = 1;
    LaunchShot(w.scene->m_lstAttack, &w.hero(), nullptr, &sh);
  };
  thunder(3, 2);
  EXPECT_EQ(w.scene->m_lstAttack.size(), 6u);
  EXPECT_EQ(ReadText(cwd.Dir() / "Report_Game.txt"), "");
  thunder(255, 32767);
  EXPECT_EQ(w.scene->m_lstAttack.size(), (size_t)kMaxLiveSpawned);
  const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(log, "command kind 11: no more objects made in this step (at most 133350 a step, 16384 on the stage)\r\n");
  g_ReportPath.clear();
}

// Effect and picture positions in stage blocks: block (bx, by) lies ten blocks
// into the grid; with the screen's block numbers (mode 3) the scroll is added.
// Numbers far past any stage put the display far off, never round the other way.
TEST_F(StageObjTest, EffectPositionsOfFarBlocksStayFarOff) {
  w.scene->m_ScrollX.m_dPos = 320;
  w.scene->m_ScrollY.m_dPos = 352;
  const int kFar = 1 << 28;
  const struct {
    int nMode, bx, by, dx, dy, x, y;
  } rows[] = {
      {4, 2, 3, 5, 6, 389, 422},
      {3, 2, 3, 5, 6, 389, 454},
      {4, INT_MAX, INT_MIN, 0, 0, kFar, -kFar},
      {4, -11, -11, INT_MIN, INT_MAX, -kFar, kFar},
      {3, INT_MAX, 0, INT_MAX, 0, kFar, 352},
      {0, 0, 0, INT_MAX, INT_MIN, kFar, -kFar},
  };
  for (const auto &r : rows) {
    int x = 0, y = 0;
    CalcEffectPos(x, y, 16, 16, &w.hero(), r.nMode, r.bx, r.by, r.dx, r.dy);
    EXPECT_EQ(x, r.x) << r.nMode << " " << r.bx << " " << r.dx;
    EXPECT_EQ(y, r.y) << r.nMode << " " << r.by << " " << r.dy;
  }
}

TEST(StageObj, RandRangeIsTheLinearGenerator) {
  SeedRand(1);
  // state 1 -> 1 * 214013 + 2531011 = 2745024; (2745024 >> 16) & 32767 = 41
  EXPECT_EQ(NextRand(), 41);
  SeedRand(7);
  for (int i = 0; i < 50; ++i) {
    int r = RandRange(5, 3);
    EXPECT_GE(r, 3);
    EXPECT_LE(r, 5);
  }
}

// ---- the chara base ----

TEST_F(StageObjTest, ImpactAndJumpAgainstClosedForms) {
  for (int level : {1, 10}) {
    g_StageData.m_dGravity = 0.5;
    g_StageData.SetSpeedLevel(level);
    double k = g_StageData.m_dFrameFactor, g = 0.5 / (k * k);
    double vx = 0, vy = 0;
    CalcImpactVelocity(vx, vy, 4, -3, 1);
    // k v^2 / 2 + v / 2 = 16 |a| for a = 4 * (-3 / 4) and 4 * (1 / 4)
    auto dist = [k](double v) { return k * v * v / 2 + std::fabs(v) / 2; };
    EXPECT_NEAR(dist(vx), 16 * 3, 1e-9) << level;
    EXPECT_NEAR(dist(vy), 16 * 1, 1e-9) << level;
    EXPECT_LT(vx, 0);
    cCharaBase c;
    c.m_nCtrl = 1;
    double v = c.JumpSpeedFromHbl(4);
    EXPECT_DOUBLE_EQ(v, (-g - std::sqrt(g * (g + 8 * 64))) / 2) << level;
    EXPECT_EQ(cCharaBase::JumpFramesFromSpeed(v), (int)(k - v / g)) << level;
  }
  g_StageData.SetSpeedLevel(1);
  cCharaBase c;
  c.m_nCtrl = 1;
  EXPECT_NEAR(c.JumpSpeedFromHbl(4), -8.2539, 1e-4);
  EXPECT_EQ(cCharaBase::JumpFramesFromSpeed(c.JumpSpeedFromHbl(4)), 17);
  EXPECT_EQ(c.JumpSpeedFromHbl(-100), 0);
  g_StageData.m_dGravity = 0;
  g_StageData.SetSpeedLevel(1);
  EXPECT_EQ(cCharaBase::JumpFramesFromSpeed(-3), 1);
}

TEST(CharaBase, HpAndSp) {
  cCharaBase c;
  c.m_EdChara.m_nMhp = 100;
  c.m_nHp = 90;
  c.m_EdChara.m_byInvincible = 1;
  EXPECT_FALSE(c.AddHP(-5, false, true));
  EXPECT_EQ(c.m_nHp, 90);
  EXPECT_FALSE(c.AddHP(-5, true, true));
  EXPECT_EQ(c.m_nHp, 85);
  c.m_EdChara.m_byInvincible = 0;
  c.m_nHp = 90;
  EXPECT_FALSE(c.AddHP(100, false, true));
  EXPECT_EQ(c.m_nHp, 100);
  EXPECT_DOUBLE_EQ(c.m_HpGauge.dChange, 5.0);
  EXPECT_EQ(c.m_HpGauge.nFrames, 120);
  c.m_HpGauge = CHARAGAUGE();
  EXPECT_TRUE(c.AddHP(-100, false, true));
  EXPECT_EQ(c.m_nHp, 0);
  EXPECT_EQ(c.m_HpGauge.nFrames, 0);
  c.m_nHp = 50;
  EXPECT_TRUE(c.AddHP(INT_MIN, false, false));
  c.m_nHp = 50;
  EXPECT_FALSE(c.AddHP(INT_MAX, false, false));
  EXPECT_EQ(c.m_nHp, 100);
  c.m_EdChara.m_nMsp = 0;
  EXPECT_TRUE(c.AddSP(10, true));
  EXPECT_EQ(c.m_nSp, 0);
  c.m_EdChara.m_nMsp = 20;
  EXPECT_FALSE(c.AddSP(30, true));
  EXPECT_EQ(c.m_nSp, 20);
}

TEST_F(StageObjTest, ImpactResistanceAndClamp) {
  cCharaBase c;
  c.m_EdChara.m_byImpd = 7;
  c.ApplyImpact(5, 1, 0);
  EXPECT_EQ(c.m_dImpactVX, 0);
  c.m_EdChara.m_byImpd = 0;
  c.ApplyImpact(-30, 1, 0);
  double expect = 0, dummy = 0;
  CalcImpactVelocity(expect, dummy, -20, 1, 0);
  EXPECT_EQ(c.m_dImpactVX, expect);
}

TEST_F(StageObjTest, BlockPositionAndLanding) {
  cCharaBase c;
  c.m_nBaseDrawOffX = 4;
  c.m_EdChara.m_byGiant = 1;
  c.SetBlockPosX(3);
  EXPECT_EQ(c.m_dX, (3 + 10) * 32 + 4 + 0.5);
  c.m_nHeight = 24;
  c.m_dY = 70.2 - 23;
  c.m_dBottom = 70.2;
  c.m_dVY = 3;
  c.LandOnBlock();
  EXPECT_NEAR(c.m_dY, 70.2 - 23 - 7, 1e-9);
  EXPECT_EQ(c.m_dVY, 0);
  EXPECT_EQ(c.m_bHitD, 1);
}

TEST_F(StageObjTest, DamageTable) {
  struct CASE {
    int power, def, hp0, hp;
  } cases[] = {
      {50, 70, 100, 100}, {-10, 0, 50, 60}, {1000000, 0, 999999, 0}, {INT_MAX, 0, 100, 0},
      {INT_MAX, INT_MIN, 100, 0}, {50, INT_MAX, 100, 100}, {INT_MIN, 0, 50, 100}, {30, 10, 100, 80},
  };
  for (const CASE &c : cases) {
    cCharaBase a, b;
    a.m_EdChara.m_nPower = c.power;
    b.m_EdChara.m_nDef = c.def;
    b.m_EdChara.m_nMhp = std::max(c.hp0, 100);
    b.m_nHp = c.hp0;
    b.DamageByChara(a);
    EXPECT_EQ(b.m_nHp, c.hp) << c.power << " vs " << c.def;
  }
}

TEST_F(StageObjTest, InvincibilityToTheSubStep) {
  g_StageData.m_nCharaDamageWait = 0;
  g_StageData.m_nCharaSameHitWait = 30;
  cCharaBase c;
  c.m_nCtrl = 1;
  c.StartInvFrom(7);
  for (int i = 0; i < 30; ++i) {
    EXPECT_TRUE(c.IsInvincibleTo(7)) << i;
    EXPECT_FALSE(c.IsInvincibleTo(8));
    c.TickInvincibility();
  }
  EXPECT_FALSE(c.IsInvincibleTo(7));
}

TEST_F(StageObjTest, ScoreClampsOnDeath) {
  cCharaBase c;
  PLAYSAVE *save = g_PlayShell.pfnSave();
  save->nStageScore = 999989;
  c.m_EdChara.m_nGetsc = 50;
  c.Die();
  EXPECT_EQ(save->nStageScore, 999999);
  EXPECT_EQ(c.m_bDead, 1);
  cCharaBase d;
  d.m_EdChara.m_nGetsc = -2000000;
  d.Die();
  EXPECT_EQ(save->nStageScore, 0);
}

TEST(CharaBase, DetachClearsBothSides) {
  cCharaBase a, b, child;
  a.m_vecTarget.assign(4, nullptr);
  b.m_vecTarget.assign(4, nullptr);
  child.m_vecTarget.assign(4, nullptr);
  b.m_vecTarget[1] = &a;
  a.AddRef(&b, 1);
  child.m_pParent = &a;
  a.AddRef(&child, 4);
  a.m_vecTarget[0] = &b;
  b.AddRef(&a, 0);
  a.Detach();
  EXPECT_EQ(b.m_vecTarget[1], nullptr);
  EXPECT_EQ(child.m_pParent, nullptr);
  EXPECT_EQ(a.m_vecTarget[0], nullptr);
  EXPECT_TRUE(a.m_vecRef.empty());
  EXPECT_TRUE(b.m_vecRef.empty());
}

// The attack records of a chara keep the order they were made in through any
// removals (the shots a chara's vanish takes go in that order), hold each
// attack once per relation, and let go of every attack on Detach.
TEST(CharaBase, AttackRecordsKeepTheirOrderThroughRemovals) {
  cCharaBase c;
  std::vector<cAttackObj> attacks(40);
  std::vector<std::pair<int, int>> expect;  // (attack, relation) in order
  for (int i = 0; i < 40; ++i) {
    cAttackObj &a = attacks[(size_t)i];
    a.m_pOwner = &c;
    c.AddAttackRef(&a, 4);
    expect.push_back({i, 4});
    if (i % 3 == 0) {
      a.m_pTarget = &c;
      c.AddAttackRef(&a, 0);
      expect.push_back({i, 0});
    }
    c.AddAttackRef(&a, 4);  // again: no second record
  }
  auto live = [&] {
    std::vector<std::pair<int, int>> v;
    for (const ATTACKREF &r : c.m_vecAttackRef)
      if (r.pAttack) v.push_back({(int)(r.pAttack - attacks.data()), r.nRelation});
    return v;
  };
  ASSERT_EQ(live(), expect);
  // Out of order, newest and oldest among them, past the point where the list closes up.
  uint32_t seed = 7;
  while (expect.size() > 3) {
    seed = seed * 1664525u + 1013904223u;
    size_t k = (seed >> 8) % expect.size();
    if (expect.size() % 5 == 0) k = expect.size() - 1;
    c.RemoveAttackRef(&attacks[(size_t)expect[k].first], expect[k].second);
    expect.erase(expect.begin() + (long)k);
    ASSERT_EQ(live(), expect);
    // Taking out what is not there changes nothing, whatever the attack notes.
    cAttackObj stray;
    stray.m_nRefSlot[1] = 0;
    c.RemoveAttackRef(&stray, 4);
    c.RemoveAttackRef(&attacks[(size_t)expect[0].first], 1);
    ASSERT_EQ(live(), expect);
  }
  EXPECT_LT(c.m_vecAttackRef.size(), 12u);
  // A record taken out can be made again; it goes last.
  int again = expect[0].first;
  c.RemoveAttackRef(&attacks[(size_t)again], expect[0].second);
  c.AddAttackRef(&attacks[(size_t)again], expect[0].second);
  expect.push_back(expect[0]);
  expect.erase(expect.begin());
  EXPECT_EQ(live(), expect);
  c.Detach();
  EXPECT_TRUE(c.m_vecAttackRef.empty());
  for (auto &e : expect) {
    const cAttackObj &a = attacks[(size_t)e.first];
    EXPECT_EQ(e.second == 4 ? a.m_pOwner : a.m_pTarget, nullptr);
  }
  for (cAttackObj &a : attacks) a.m_pOwner = a.m_pTarget = nullptr;
}

TEST_F(StageObjTest, AttackLifetimes) {
  g_StageData.SetSpeedLevel(1);
  cCharaBase owner;
  owner.m_nId = 3;
  cEdShot shot;
  shot.m_bRangeLimit = 1;
  shot.m_sRange = 2;
  SHOTSTATE st;
  st.dSpeed = 4;
  st.dVX = 4;
  st.nRange = 2;
  st.nX = 500;
  st.nY = 400;
  cAttackObj a;
  a.InitFromDef(0, &owner, 11, &shot, &st);
  EXPECT_EQ(a.m_nRangeLeft, (32 - 16) / 4);
  int updates = 0;
  while (!a.Update() && updates < 100) ++updates;
  EXPECT_EQ(updates, 4);
  shot.m_bStopAtRange = 1;
  cAttackObj b;
  b.InitFromDef(0, &owner, 11, &shot, &st);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(b.Update(), 0);
  EXPECT_EQ(b.m_dVX, 0);
  EXPECT_EQ(b.m_EdShot.m_byMotion, 0);
  a.m_pOwner = b.m_pOwner = nullptr;
}

TEST_F(StageObjTest, ShotSizeFactorScalesItsBoxes) {
  cCharaBase owner;
  cEdShot shot;
  shot.m_bySize = 3;
  SHOTSTATE st;
  st.nX = 500;
  st.nY = 400;
  cAttackObj a;
  a.InitFromDef(0, &owner, 11, &shot, &st);
  EXPECT_EQ(a.m_nHitW, 48);
  EXPECT_EQ(a.m_nHitH, 48);
  EXPECT_EQ(a.m_nHitOffX, 0);
  EXPECT_EQ(a.m_nDrawW, 48);
  a.m_pOwner = nullptr;
}
