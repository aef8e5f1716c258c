#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine_world.h"

// ---- set-up ----

TEST(SetStage, PlacesHeroCharasAndItems) {
  EngineWorld w;
  w.Floor(14);
  w.Hero(2, 13);
  cEdChara &c = w.Chara(10, 13);
  c.m_cCloneCount = 2;
  c.m_sCloneXStep = 32;
  w.Chara(12, 13).m_nItemLink = 0;
  w.Item(5, 12);
  w.Item(6, 12);
  w.Start();
  EXPECT_EQ(w.hero().m_nId, 0);
  ASSERT_EQ(g_CharaList.size(), 4u);
  int ids[4], i = 0;
  for (cChara &x : g_CharaList) ids[i++] = x.m_nId;
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[3], 4);
  // The linked item is carried, the other placed.
  EXPECT_EQ(g_ItemList.size(), 1u);
  EXPECT_EQ(w.chara(3).m_Item.m_bCarried, 1);
  EXPECT_EQ(w.scene->m_nTime, 999);
  EXPECT_EQ(w.scene->m_vecStageVar.size(), 1001u);
  EXPECT_EQ(w.scene->m_vecGroupList.At(0).size(), 1u);
  EXPECT_EQ(w.scene->m_vecGroupList.At(1).size(), 4u);
}

TEST(SetStage, CloneOutsideTheStageTakesNoNumber) {
  EngineWorld w(20, 15);
  w.Hero(2, 5);
  cEdChara &c = w.Chara(1, 5);
  c.m_cCloneCount = 2;
  c.m_sCloneXStep = -32 * 20;  // the second clone lies far beyond the grid's left edge
  w.Chara(6, 5);
  w.Start();
  ASSERT_EQ(g_CharaList.size(), 2u);
  EXPECT_EQ(w.chara(0).m_nId, 1);
  EXPECT_EQ(w.chara(1).m_nId, 2);
}

TEST(SetStage, ClonePlacementOffsets) {
  // Clone k lies (k x step + base) dots from where a single chara of the cell
  // would, on each axis, negated on a mirrored axis while the chara faces right;
  // its start position moves with it unless System.dat fixes the clones' origin.
  struct CASE {
    int facing, mirrorX, mirrorY, originFixed;
  } cases[] = {
      {0, 1, 1, 0},  // facing left: no mirroring
      {1, 1, 0, 0},  // facing right: x mirrored only
      {1, 0, 1, 0},  // facing right: y mirrored only
      {1, 1, 1, 1},  // both mirrored, the start positions stay on the cell
  };
  for (const CASE &t : cases) {
    EngineWorld w(30, 15);
    w.Hero(2, 5);
    g_SystemData.m_bCloneOriginFixed = t.originFixed;
    cEdChara &single = w.Chara(12, 8);
    single.m_byFly = 1;
    single.m_byFacing = (uint8_t)t.facing;
    cEdChara &c = w.Chara(12, 8);
    c.m_byFly = 1;
    c.m_byFacing = (uint8_t)t.facing;
    c.m_cCloneCount = 2;
    c.m_sCloneXBase = 10, c.m_sCloneXStep = 40;
    c.m_sCloneYBase = -4, c.m_sCloneYStep = 24;
    c.m_byCloneXMirror = (uint8_t)t.mirrorX, c.m_byCloneYMirror = (uint8_t)t.mirrorY;
    w.Start();
    ASSERT_EQ(g_CharaList.size(), 4u);
    const cChara &ref = w.chara(0);
    for (int k = 0; k <= 2; ++k) {
      const cChara &e = w.chara(k + 1);
      double dx = 10 + 40 * k, dy = -4 + 24 * k;
      if (t.facing == 1 && t.mirrorX) dx = -dx;
      if (t.facing == 1 && t.mirrorY) dy = -dy;
      EXPECT_EQ(e.m_nId, k + 2);
      EXPECT_EQ(e.m_dX - ref.m_dX, dx) << "clone " << k << " facing " << t.facing;
      EXPECT_EQ(e.m_dY - ref.m_dY, dy) << "clone " << k << " facing " << t.facing;
      EXPECT_EQ(e.m_dRight - e.m_dX, ref.m_dRight - ref.m_dX);
      EXPECT_EQ(e.m_dStartX - ref.m_dStartX, t.originFixed ? 0 : dx);
      EXPECT_EQ(e.m_dStartY - ref.m_dStartY, t.originFixed ? 0 : dy);
    }
  }
}

TEST(SetStage, SummonedCharaKillScoreFlag) {
  // A summon with the kill-score flag makes charas worth nothing when defeated.
  for (int flag : {0, 1}) {
    EngineWorld w(30, 15);
    w.Hero(2, 5);
    w.Start();
    cEdChara def;
    def.m_byControl = 1;
    def.m_sGraphic = 2;
    def.m_byFly = 1;
    def.m_nGetsc = 500;
    cEdShot shot;
    shot.m_byOptI = (uint8_t)flag;
    w.scene->SpawnChara(g_CharaList, 20 * 32, 15 * 32, 1, 0, shot, def, w.scene->m_nNextCharaId, &w.hero());
    ASSERT_EQ(g_CharaList.size(), 1u);
    EXPECT_EQ(w.chara().m_EdChara.m_nGetsc, flag ? 0 : 500);
  }
}

TEST(SetStage, WithoutAHeroTheSceneIsInert) {
  EngineWorld w;
  w.Floor(14);
  w.Start();
  EXPECT_TRUE(g_HeroList.empty());
  for (int i = 0; i < 3; ++i) w.Frame();
  EXPECT_EQ(w.scene->m_nFrame, 0);
}

// ---- contact ----

class ContactTest : public ::testing::Test {
protected:
  void SetUp() override { w.Hero(2, 5); }
  EngineWorld w{30, 15};
};

TEST_F(ContactTest, PickLineCellTakesTheHighestModeTopmostOnTies) {
  w.Block(8, 5, 1);
  w.Block(8, 6, 1);
  w.Block(9, 6, 2);
  w.Start();
  cStageObj o;
  o.m_nBaseHeight = o.m_nBaseWidth = 32;
  cPlayScene &s = *w.scene;
  int x = (8 + 10) * 32;
  int y = (5 + 10) * 32;
  EXPECT_EQ(s.PickLineCell(o, x, y, x, y + 40), s.CellIndex(18, 15));   // tie: the topmost
  // Samples 31 dots apart from the middle of column 18 reach column 19, whose mode 2 wins.
  int yy = (6 + 10) * 32;
  EXPECT_EQ(s.PickLineCell(o, x + 16, yy, x + 56, yy), s.CellIndex(19, 16));
  EXPECT_EQ(s.PickLineCell(o, x, y, x + 1, y + 1), 0);
}

TEST_F(ContactTest, WallsWithoutVelocityTestTheLeftFirst) {
  w.Block(5, 5);
  w.Block(7, 5);
  w.Start();
  cChara c;
  c.m_nWidth = c.m_nBaseWidth = 40;
  c.m_nHeight = c.m_nBaseHeight = 16;
  c.m_nCtrl = 1;
  c.m_nGroup = 1;
  c.m_EdChara.m_byGiant = 1;
  c.m_dX = (5 + 10) * 32 + 20;
  c.m_dY = (5 + 10) * 32 + 4;
  c.ClampX(2);
  c.ClampY(2);
  c.m_dVX = 0;
  EXPECT_EQ(w.scene->CheckBlockX(c), 0);
  EXPECT_EQ(c.m_bHitL, 1);
  EXPECT_EQ(c.m_nWallSide, 1);  // the right wall came second
  EXPECT_EQ(c.m_bHitR, 1);
}

TEST_F(ContactTest, HitModeTwoIsSolidForCharasAndDeadlyForTheHero) {
  w.Floor(14);
  w.Block(8, 13, 2);
  w.Start();
  cChara c;
  c.m_nWidth = c.m_nBaseWidth = 16;
  c.m_nHeight = c.m_nBaseHeight = 16;
  c.m_EdChara.m_byGiant = 1;
  c.m_nGroup = 1;
  c.m_dX = (8 + 10) * 32 + 8;
  c.m_dY = (13 + 10) * 32 - 10;
  c.m_dVY = 1;
  c.ClampX(2);
  c.ClampY(2);
  c.m_nCtrl = 1;
  EXPECT_EQ(w.scene->CheckFloor(c), 0);
  EXPECT_EQ(c.m_bHitD, 1);
  c.m_nCtrl = 0;
  c.m_dY = (13 + 10) * 32 - 10;
  c.ClampY(2);
  EXPECT_EQ(w.scene->CheckFloor(c), 2);
}

TEST_F(ContactTest, PutBlockTogglesOncePerCommand) {
  w.Block(8, 8);
  w.Start();
  cEdShot shot;
  shot.m_byBlockMode = 2;
  cEdBlock def;
  def.m_sGraphic = 5;
  def.m_byHitMode = 1;
  double x = (8 + 10) * 32, y = (8 + 10) * 32;
  cBlockCell *cell = w.scene->CellAt(18, 18);
  ASSERT_TRUE(cell);
  EXPECT_EQ(w.scene->PutBlock(x, y, shot, def), 0);
  EXPECT_EQ(cell->m_sGraphic, 0);
  EXPECT_NE(w.scene->PutBlock(x, y, shot, def), 0);
  EXPECT_EQ(cell->m_sGraphic, 0);
  w.scene->m_vecSummonBlock.clear();
  EXPECT_EQ(w.scene->PutBlock(x, y, shot, def), 0);
  EXPECT_EQ(cell->m_sGraphic, 5);
  // Left of the grid nothing changes.
  EXPECT_NE(w.scene->PutBlock(-100, y, shot, def), 0);
}

TEST_F(ContactTest, PutBlockOverTheHero) {
  w.Start();
  cHero &h = w.hero();
  cEdShot shot;
  cEdBlock def;
  def.m_sGraphic = 5;
  def.m_byHitMode = 1;
  double x = h.m_dX - 8, y = h.m_dY - 8;
  EXPECT_EQ(w.scene->PutBlock(x, y, shot, def), 0);
  EXPECT_EQ(h.m_nCrushGrace, 2);
  cBlockCell *cell = w.scene->CellAtDot((int)(x + 16.5), (int)(y + 16.5));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->m_sGraphic, 5);
  cell->m_sGraphic = 0;
  cell->m_byHitMode = 0;
  shot.m_byOptG = 1;
  EXPECT_NE(w.scene->PutBlock(x, y, shot, def), 0);
  EXPECT_EQ(cell->m_sGraphic, 0);
}

// ---- whole stages, frame by frame ----

TEST(Play, ACharaFallsFreely) {
  EngineWorld w;
  w.Floor(14);
  w.Hero(2, 13);
  w.Chara(20, 1);
  w.Start(10);
  const double k = 10, g = 0.4 / (k * k);
  const double y0 = (1 + 10) * 32 + (32 - 24);
  ASSERT_EQ(w.chara().m_dY, y0);
  for (int f = 1; f <= 20; ++f) {
    w.Frame();
    double n = f * k;
    EXPECT_NEAR(w.chara().m_dVY, n * g, 1e-9) << f;
    EXPECT_NEAR(w.chara().m_dY, y0 + g * n * (n + 1) / 2, 1e-9) << f;
  }
}

TEST(Play, HeroStandsUntilTheTimeRunsOut) {
  EngineWorld w;
  w.Floor(14);
  w.Hero(2, 13);
  w.stage().m_bTimeLimit = 3;
  w.stage().m_nTimeLimit = 3;
  w.Start(10);
  // Standing, the feet rest in the last dot row above the floor cell (dot 768).
  for (int f = 1; f <= 180; ++f) {
    w.Frame();
    ASSERT_EQ(w.scene->m_nState, 2) << f;
    EXPECT_EQ(w.scene->m_nTime, 3 - f / 60) << f;
    if (f < 180) {
      EXPECT_GE(w.hero().m_dBottom, 767) << f;
      EXPECT_LT(w.hero().m_dBottom, 768) << f;
      EXPECT_EQ(w.hero().m_bDead, 0) << f;
    }
  }
  EXPECT_EQ(w.hero().m_bDead, 1);
  int lives = g_PlayShell.pfnSave()->nLives;
  w.Frame();  // the death display ends: a life is taken and the stage starts again
  EXPECT_EQ(w.scene->m_nState, 1);
  EXPECT_EQ(g_PlayShell.pfnSave()->nLives, lives - 1);
  EXPECT_EQ(w.scene->m_nTime, 3);
}

TEST(Play, TimeOutWhileDyingChangesNothing) {
  EngineWorld w;
  w.Floor(14);
  w.Hero(2, 13);
  w.stage().m_bTimeLimit = 1;
  w.stage().m_nTimeLimit = 1;
  w.Start(1);
  w.hero().m_bDead = 1;
  ResetPlayDraw();
  g_PlayDraw.pfnDying = [](cCharaBase &, int) { return 0; };
  for (int f = 1; f <= 70; ++f) w.Frame();
  EXPECT_EQ(w.scene->m_nState, 2);
  EXPECT_EQ(w.scene->m_nTime, 0);
}

TEST(Play, AutoScrollCrushesTheHeroAgainstAWall) {
  EngineWorld w;
  w.Floor(14);
  w.Hero(2, 13);
  w.Block(3, 13);
  w.stage().m_bAutoScrollX = 1;
  w.stage().m_nAutoScrollSpeedX = 7;  // 0.7 dots a frame, 0.07 a sub-step
  w.Start(10);
  // Pushed by the view's left edge, the hero's right edge reaches the wall's
  // cell (dot 416) once the view passes 401: sub-step 1158, in frame 116.
  for (int f = 1; f <= 115; ++f) {
    w.Frame();
    ASSERT_EQ(w.hero().m_bDead, 0) << f;
  }
  w.Frame();
  EXPECT_EQ(w.hero().m_bDead, 1);
}

TEST(Play, ButtonsStaySwallowedUntilReleased) {
  EngineWorld w;
  w.Floor(14);
  w.Hero(2, 13);
  w.Start(1);
  w.scene->m_bSwallowButtons = 1;
  w.Keys(0, 1);
  w.Frame();
  EXPECT_EQ(g_Inputs.At(0).m_wButton, 0);
  w.Keys(0, 1);
  w.Frame();
  EXPECT_EQ(g_Inputs.At(0).m_wButton, 0);
  w.Keys(0, 0);
  w.Frame();
  EXPECT_EQ(w.scene->m_bSwallowButtons, 0);
  w.Keys(0, 1);
  w.Frame();
  EXPECT_EQ(g_Inputs.At(0).m_wButton, 1);
}

TEST(Play, TakeOnceItemThatClearsTheStage) {
  EngineWorld w;
  w.Floor(14);
  w.Hero(2, 13);
  cEdItem &item = w.Item(4, 13);
  cEdFlowCmd clear;
  clear.m_byList = 1;
  clear.m_byKind = 2;
  clear.m_nParam.resize((size_t)clear.ParamCount());
  item.m_Cmds.push_back(clear);
  w.Start(1);
  ASSERT_EQ(g_ItemList.size(), 1u);
  // Walking right at 2 dots a frame, the hero's item box (16 dots centred in
  // its cell) meets the item's 28-dot box after the gap between them closes.
  int frames = 0;
  while (w.scene->m_nState == 2 && frames < 200) {
    w.hero().m_dVX = 0;
    w.hero().m_dX += 2;
    w.hero().AdjustPosX();
    w.Frame();
    ++frames;
  }
  EXPECT_EQ(w.scene->m_nState, 4);
  EXPECT_TRUE(g_ItemList.empty());
  // The hero's item box spans trunc(x) .. trunc(x) + 15 from x = 392.5; the
  // item's box starts at (4 + 10) * 32 + 2 + 0.5 = 450.5: they meet when
  // trunc(392.5 + 2f) + 15 >= 450.5, at f = 22.
  EXPECT_EQ(frames, 22);
}
