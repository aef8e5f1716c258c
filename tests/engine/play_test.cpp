#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "data/stage_fixture.h"
#include "engine/engine_world.h"
#include "engine/shot_emit.h"

// The item's command list: clear the stage (item command 2).
static void ClearStageWhenTaken(cEdItem &item) {
  cEdFlowCmd clear;
  clear.m_byList = 1;
  clear.m_byKind = 2;
  clear.m_nParam.resize((size_t)clear.ParamCount());
  item.m_Cmds.push_back(clear);
}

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

TEST(SetStage, SummonsLiveByTheShotsDistancePairNotItsLifePair) {
  // A summoned chara or item lives time x 6 x k sub-steps when the distance switch is
  // on, counted down once per sub-step and erased below 0: time t (1/10 s) is gone
  // in frame 6t + 1 at every frame factor. The shot's own life pair changes nothing.
  const struct {
    int bChara, bRange, sRange, bLife, sLife, nLevel, nCount, nGoneFrame;  // 0: stays
  } rows[] = {
      {1, 1, 1, 0, 0, 1, 6, 7},      {1, 1, 1, 0, 0, 10, 60, 7},   {1, 1, 2, 1, 50, 10, 120, 13},
      {1, 0, 0, 1, 1, 10, INT_MAX, 0}, {0, 1, 1, 0, 0, 1, 6, 7},   {0, 1, 2, 0, 0, 10, 120, 13},
      {0, 0, 5, 1, 1, 1, INT_MAX, 0},
  };
  for (const auto &r : rows) {
    EngineWorld w(30, 15);
    w.Hero(2, 5);
    w.Start(r.nLevel);
    cEdShot shot;
    shot.m_bRangeLimit = (uint8_t)r.bRange, shot.m_sRange = (int16_t)r.sRange;
    shot.m_bLifeLimit = (uint8_t)r.bLife, shot.m_sLife = (int16_t)r.sLife;
    auto count = [&] { return r.bChara ? g_CharaList.size() : g_ItemList.size(); };
    if (r.bChara) {
      cEdChara def;
      def.m_byControl = 1;
      def.m_sGraphic = 2;
      def.m_byFly = 1;
      w.scene->SpawnChara(g_CharaList, 20 * 32, 15 * 32, 1, 0, shot, def, w.scene->m_nNextCharaId, &w.hero());
      ASSERT_EQ(count(), 1u);
      EXPECT_EQ(w.chara().m_nLifeCount, r.nCount) << r.nLevel << " " << r.sRange;
    } else {
      cEdItem def;
      def.m_sGraphic = 1;
      w.scene->SpawnItem(g_ItemList, 20 * 32, 15 * 32, shot, def, w.scene->m_nNextItemId);
      ASSERT_EQ(count(), 1u);
      EXPECT_EQ(g_ItemList.front().m_nLifeCount, r.nCount) << r.nLevel << " " << r.sRange;
    }
    const int last = r.nGoneFrame ? r.nGoneFrame : 20;
    for (int f = 1; f <= last; ++f) {
      w.Frame();
      const bool gone = r.nGoneFrame && f >= r.nGoneFrame;
      ASSERT_EQ(count(), gone ? 0u : 1u) << "chara " << r.bChara << " frame " << f << " level " << r.nLevel;
    }
  }
}

TEST(SetStage, AStageWhoseDoublesAreNotFiniteIsRefusedAtLoad) {
  // Gravity and the layers' rates and offsets scale movement and drawing: NaN or an
  // infinity in any of them makes the file damaged.
  const double nan = std::nan(""), inf = HUGE_VAL;
  const struct {
    const char *what;
    std::function<void(cStageData &)> set;
    bool bLoads;
  } rows[] = {
      {"finite", [](cStageData &) {}, true},
      {"gravity NaN", [&](cStageData &s) { s.m_dGravity = nan; }, false},
      {"gravity -inf", [&](cStageData &s) { s.m_dGravity = -inf; }, false},
      {"gravity inf", [&](cStageData &s) { s.m_dGravity = inf; }, false},
      {"layer rate NaN", [&](cStageData &s) { s.m_Backs.At(0).m_dRateX = nan; }, false},
      {"layer offset inf", [&](cStageData &s) { s.m_Backs.At(0).m_dPosY = inf; }, false},
  };
  for (const auto &r : rows) {
    ScopedDataVersion v;
    cStageData s;
    MakeFloorStage(s);
    s.m_Backs.resize(1);
    r.set(s);
    cStageData back;
    EXPECT_EQ(LoadBytes(back, StageFileBytes(s)), r.bLoads) << r.what;
  }
}

TEST(SetStage, AnErasedCharaLeavesNoGroupListHoldingIt) {
  // A chara's force may change after it was listed: erasing it still clears it.
  EngineWorld w;
  w.Floor(14);
  w.Hero(2, 13);
  w.Chara(10, 13, 1);
  w.Chara(12, 13, 2);
  w.Start(1);
  cChara &c = w.chara(0);
  c.m_nGroup = 5;
  const cCharaBase *p = &c;
  w.scene->EraseChara(g_CharaList.begin());
  for (const cList<cCharaBase *> &g : w.scene->m_vecGroupList)
    for (const cCharaBase *q : g) EXPECT_NE(q, p);
  EXPECT_EQ(w.scene->m_vecGroupList.At(2).size(), 1u);
}

TEST(SetStage, AKillThatClearsTheStageDuringSetUpEndsPlayInTheFirstFrame) {
  // A chara without HP is killed by the set-up; the item it carries clears the
  // stage. Set-up only asks for the end; the first play frame ends play.
  EngineWorld w;
  w.Floor(14);
  w.Hero(2, 13);
  cEdItem &item = w.Item(5, 12);
  ClearStageWhenTaken(item);
  cEdChara &c = w.Chara(12, 13);
  c.m_nItemLink = 0;
  c.m_nMhp = 0;
  w.stage().SetSpeedLevel(1);
  g_StageSnapshot.CopySettingsFrom(w.stage());
  w.scene->m_nState = 2;
  w.scene->SetStage(0, 1);
  EXPECT_EQ(w.scene->m_nState, 2);
  EXPECT_EQ(w.scene->m_nEndRequest, 1);
  EXPECT_TRUE(g_CharaList.empty());
  w.Frame();
  EXPECT_EQ(w.scene->m_nState, 4);
}

TEST(SetStage, SubStepsOfAFrameAreAtLeastOneAndAtMostAHundred) {
  // Levels no editor writes: below 1 plays as level 2, far above plays 100 sub-steps.
  const struct {
    int nLevel, k;
  } rows[] = {{-4, 2}, {0, 2}, {1, 1}, {10, 10}, {19, 9}, {20, 20}, {100, 100}, {101, 100}, {2000000000, 100}};
  for (const auto &r : rows) {
    EngineWorld w;
    w.Floor(14);
    w.Hero(2, 13);
    w.Start(r.nLevel);
    EXPECT_EQ(w.stage().m_nFrameFactor, r.k) << r.nLevel;
    EXPECT_EQ(w.stage().m_nSpeedLevel, r.nLevel);
    w.Frame();
    EXPECT_EQ(w.scene->m_nSubCount, r.k) << r.nLevel;
  }
}

TEST(SetStage, ASummonedCharaIsNotMadeWhereItsPlaceIsBlocked) {
  // Its corner cells must be free for its contact group, and it may not overlap a
  // live block chara; a chara that passes through blocks ignores the cells. The
  // summoner becomes its parent. Stage cell (x, y) lies at grid dots (x + 10) * 32.
  enum { FREE, BLOCK, BLOCKCHARA, DYINGBLOCKCHARA, PLAINCHARA };
  const struct {
    const char *what;
    int nPlace, nFly;
    bool bMade;
  } rows[] = {
      {"free", FREE, 2, true},
      {"on a solid block", BLOCK, 2, false},
      {"on a solid block, flying through blocks", BLOCK, 1, true},
      {"on a block chara", BLOCKCHARA, 2, false},
      {"on a block chara, flying through blocks", BLOCKCHARA, 1, true},
      {"on a dying block chara", DYINGBLOCKCHARA, 2, true},
      {"on a chara that is no block chara", PLAINCHARA, 2, true},
  };
  const int cells[] = {15, 20, 25, 25, 30};
  for (const auto &r : rows) {
    EngineWorld w(40, 15);
    w.Hero(2, 5);
    w.Block(20, 8);
    w.Chara(25, 8).m_byBlockChara = 1;
    w.Chara(30, 8);
    for (cEdChara &c : w.stage().m_PlacedCharas) c.m_byFly = 2;
    w.Start(1);
    ASSERT_EQ(g_CharaList.size(), 2u);
    if (r.nPlace == DYINGBLOCKCHARA) w.chara(0).m_bDead = 1;
    cEdChara def;
    def.m_byControl = 1;
    def.m_sGraphic = 2;
    def.m_byFly = (uint8_t)r.nFly;
    cEdShot shot;
    const double x = (cells[r.nPlace] + 10) * 32, y = (8 + 10) * 32;
    w.scene->SpawnChara(g_CharaList, x, y, 1, 0, shot, def, w.scene->m_nNextCharaId, &w.hero());
    ASSERT_EQ(g_CharaList.size(), r.bMade ? 3u : 2u) << r.what;
    if (r.bMade) {
      EXPECT_EQ(w.chara(2).m_pParent, &w.hero()) << r.what;
    }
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

TEST(SetStage, ASceneWhoseSetUpFailedPlaysAndDrawsNothing) {
  // A grid too large to make (with the memory message), a replay that does not load
  // again, a stage without a hero: no play frame runs and nothing is drawn.
  enum { GRID, REPLAY, NOHERO };
  for (int cause : {GRID, REPLAY, NOHERO}) {
    EngineWorld w;
    w.Floor(14);
    if (cause != NOHERO) w.Hero(2, 13);
    w.Chara(8, 13);
    if (cause == GRID) w.stage().m_nWidth = 65535, w.stage().m_nHeight = 1000;  // 1020 rows of 131072 cells
    if (cause == REPLAY) {
      g_PlayShell.pfnTitleChoice = [] { return (int)TITLECHOICE_REPLAY; };
      g_PlayShell.pfnReloadReplay = [](uint32_t &) { return 0; };
    }
    static int s_nDrawn;
    s_nDrawn = 0;
    g_PlayDraw.pfnHero = [](cHero &, int) { ++s_nDrawn; };
    g_PlayDraw.pfnChara = [](cChara &, int, int) { ++s_nDrawn; };
    w.stage().SetSpeedLevel(1);
    g_StageSnapshot.CopySettingsFrom(w.stage());
    w.scene->SetStage(cause == REPLAY ? 1 : 0, 1);
    w.scene->m_nState = 2;
    for (int i = 0; i < 3; ++i) {
      w.Frame();
      w.scene->Draw(1, 0, 0, 0);
    }
    EXPECT_EQ(w.scene->m_nFrame, 0) << cause;
    EXPECT_EQ(s_nDrawn, 0) << cause;
    bool told = false;
    for (const MessageBoxRecord &m : GetMessageBoxLog()) told |= m.text == "メモリ不足により、ステージの初期設定に失敗しました！";
    EXPECT_EQ(told, cause == GRID) << cause;
    EXPECT_EQ(g_BlockGrid.empty(), cause == GRID) << cause;
  }
}

TEST(SetStage, ASceneWhoseSurfacesFailPlaysNothing) {
  // The play screen's surfaces cannot be made: no stage is set up and the scene
  // waits for the close through every state it reaches.
  for (int prev : {0, 4}) {
    EngineWorld w;
    w.Floor(14);
    w.Hero(2, 13);
    w.stage().SetSpeedLevel(1);
    g_StageSnapshot.CopySettingsFrom(w.stage());
    static int s_nPrev;
    s_nPrev = prev;
    g_PlayShell.pfnPrevScene = [] { return s_nPrev; };
    g_PlayDraw.pfnCreateSurfaces = [](int) { return false; };
    for (int i = 0; i < 40; ++i) w.Frame();
    EXPECT_EQ(w.scene->m_bInert, 1) << prev;
    EXPECT_TRUE(g_HeroList.empty()) << prev;
    EXPECT_EQ(w.scene->m_nFrame, 0) << prev;
    EXPECT_NE(w.scene->m_nState, 2) << prev;
  }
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

TEST_F(ContactTest, TheBlockTestsReadWhatEveryPutLeavesInTheCell) {
  cEdBlock &placed = w.Block(8, 8, 1);
  placed.m_cExemptGroup = 2;
  w.Start();
  const int idx = w.scene->CellIndex(18, 18);
  cBlockCell *cell = w.scene->CellAt(18, 18);
  ASSERT_TRUE(cell);
  // Groups 0..3 against the cell: what the block tests read, and what the cell itself says.
  auto modes = [&] {
    std::string read, own;
    for (int g = 0; g < 4; ++g) {
      read += std::to_string(w.scene->HitModeAt(idx, g));
      own += std::to_string((int)cell->GetHitMode(g));
    }
    EXPECT_EQ(read, own);
    return read;
  };
  EXPECT_EQ(modes(), "1101");
  cEdShot shot;
  cEdBlock deadly;
  deadly.m_sGraphic = 5;
  deadly.m_byHitMode = 2;
  deadly.m_cExemptGroup = 1;
  const double x = 18 * 32, y = 18 * 32;
  EXPECT_EQ(w.scene->PutBlock(x, y, shot, deadly), 0);
  EXPECT_EQ(modes(), "2022");
  shot.m_byBlockMode = 1;
  EXPECT_EQ(w.scene->PutBlock(x, y, shot, deadly), 0);
  modes();
  shot.m_byBlockMode = 2;
  EXPECT_EQ(w.scene->PutBlock(x, y, shot, deadly), 0);
  EXPECT_EQ(modes(), "2022");
  w.scene->m_vecSummonBlock.clear();
  EXPECT_EQ(w.scene->PutBlock(x, y, shot, deadly), 0);
  modes();
  // A put the hero refuses leaves the cell, and what the tests read, as they were.
  cHero &h = w.hero();
  shot.m_byBlockMode = 0;
  shot.m_byOptG = 1;
  cEdBlock solid;
  solid.m_sGraphic = 6;
  EXPECT_NE(w.scene->PutBlock(h.m_dX - 8, h.m_dY - 8, shot, solid), 0);
  const int heroIdx = w.scene->CellIndex((int)std::floor(h.m_dX + 8.5) >> 5, (int)std::floor(h.m_dY + 8.5) >> 5);
  EXPECT_EQ(w.scene->HitModeAt(heroIdx, 0), 0);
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

TEST_F(ContactTest, PointsOutsideTheGridOnEitherAxisReadEmptyAndTakeNoBlock) {
  // A 30 x 15 stage: 50 columns in rows of 64 cells, 35 rows. A put block lands on
  // the cell under its 32-dot centre, floor(p + 16.5) >> 5 on each axis.
  w.Start();
  cEdShot shot;
  cEdBlock def;
  def.m_sGraphic = 5;
  def.m_byHitMode = 1;
  auto blocks = [] {
    int n = 0;
    for (size_t i = 0; i < g_BlockGrid.size(); ++i) n += g_BlockGrid.Peek(i).m_sGraphic != 0;
    return n;
  };
  const struct {
    const char *what;
    double x, y;
    bool inside;
  } rows[] = {
      {"left of column 0", -40, 18 * 32, false},
      {"column 64, the stride: not column 0 of the next row", 64 * 32 - 16, 18 * 32, false},
      {"far right", 5000, 18 * 32, false},
      {"above row 0", 18 * 32, -40, false},
      {"row 35, past the last", 18 * 32, 35 * 32 - 16, false},
      {"column 63, the last of the stride", 63 * 32 - 16, 18 * 32, true},
      {"row 34, the last", 18 * 32, 34 * 32 - 16, true},
  };
  for (const auto &r : rows) {
    const int before = blocks();
    const int cx = (int)std::floor(r.x + 16.5) >> 5, cy = (int)std::floor(r.y + 16.5) >> 5;
    EXPECT_EQ(w.scene->CellAtDot((int)std::floor(r.x + 16.5), (int)std::floor(r.y + 16.5)) != nullptr, r.inside)
        << r.what;
    EXPECT_EQ(w.scene->PutBlock(r.x, r.y, shot, def) == 0, r.inside) << r.what;
    EXPECT_EQ(blocks(), before + (r.inside ? 1 : 0)) << r.what;
    if (r.inside) {
      EXPECT_EQ(w.scene->CellAt(cx, cy)->m_sGraphic, 5) << r.what;
    }
  }
  EXPECT_EQ(w.scene->CellAt(0, 19)->m_sGraphic, 0);
}

TEST(Play, TakeKindsOnceAnyNumberOfTimesAndNever) {
  // Kind 0 is taken once and erased; kind 1 once per touch, again after letting go;
  // kind 2 never. The item's command clears the stage, so each taking answers 1.
  const struct {
    int nKind;
    int r[5];  // touch, still touching, let go, touch again, still touching
    size_t nLeft;
  } rows[] = {
      {0, {1, 0, 0, 0, 0}, 0},
      {1, {1, 0, 0, 1, 0}, 1},
      {2, {0, 0, 0, 0, 0}, 1},
  };
  for (const auto &row : rows) {
    EngineWorld w;
    w.Floor(14);
    w.Hero(2, 13);
    cEdItem &item = w.Item(8, 13);
    item.m_byTakeKind = (uint8_t)row.nKind;
    ClearStageWhenTaken(item);
    w.Start(1);
    ASSERT_EQ(g_ItemList.size(), 1u);
    const cItemObj &it = g_ItemList.front();
    const HITRECT on = {it.m_dX, it.m_dY, it.m_dX + 15, it.m_dY + 15};
    const HITRECT off = {it.m_dX - 100, it.m_dY, it.m_dX - 85, it.m_dY + 15};
    const bool touching[5] = {true, true, false, true, true};
    for (int i = 0; i < 5; ++i) {
      w.hero().m_rcHit3 = touching[i] ? on : off;
      w.scene->m_nEndRequest = 0;
      EXPECT_EQ(w.scene->PickUpItems(w.hero()), row.r[i]) << "kind " << row.nKind << " step " << i;
    }
    EXPECT_EQ(g_ItemList.size(), row.nLeft) << row.nKind;
  }
}

TEST(Play, AFrozenDrawErasesNoCharaAndEndsNoDeath) {
  // Inside a nested loop the picture is drawn frozen: a chara whose death display
  // has ended and the hero's ended death wait for the next unfrozen drawing.
  EngineWorld w;
  w.Floor(14);
  w.Hero(2, 13);
  w.Chara(10, 13);
  w.Start(1);
  ResetPlayDraw();
  g_PlayDraw.pfnDying = [](cCharaBase &, int) { return 1; };
  w.chara().m_bDead = 1;
  for (int i = 0; i < 3; ++i) {
    w.scene->Draw(1, 1, 0, 0);
    EXPECT_EQ(g_CharaList.size(), 1u) << i;
  }
  w.scene->Draw(1, 0, 0, 0);
  EXPECT_TRUE(g_CharaList.empty());
  w.hero().m_bDead = 1;
  const int lives = g_PlayShell.pfnSave()->nLives;
  for (int i = 0; i < 3; ++i) {
    w.scene->Draw(1, 1, 0, 0);
    EXPECT_EQ(w.scene->m_nState, 2) << i;
    EXPECT_EQ(g_PlayShell.pfnSave()->nLives, lives) << i;
  }
  // The next unfrozen drawing ends the death: a life fewer and the stage starts again.
  w.scene->Draw(1, 0, 0, 0);
  EXPECT_EQ(w.scene->m_nState, 1);
  EXPECT_EQ(g_PlayShell.pfnSave()->nLives, lives - 1);
  EXPECT_EQ(w.hero().m_bDead, 0);
}

TEST(Play, UnknownItemCommandsAndShotMotionsDoNothing) {
  // Kinds past the tables' ends come only from damaged data: they are skipped.
  EngineWorld w;
  w.Floor(14);
  w.Hero(2, 13);
  w.Start(1);
  for (int kind : {25, 100, 255}) {
    cVector<cEdFlowCmd> cmds(2);
    cmds.At(0).m_byList = 1;
    cmds.At(0).m_byKind = (uint8_t)kind;
    cEdItem carrier;
    ClearStageWhenTaken(carrier);
    cmds.At(1) = carrier.m_Cmds.At(0);
    w.scene->m_nEndRequest = 0;
    EXPECT_EQ(w.hero().RunItemCommands(cmds), 1) << kind;  // the next command still runs
  }
  for (int motion : {10, 200, 255}) {
    cEdShot shot;
    shot.m_byMotion = (uint8_t)motion;
    SHOTSTATE st;
    st.dSpeed = 2;
    st.dVX = 2;
    st.nX = 500;
    st.nY = 400;
    cAttackObj a;
    a.InitFromDef(0, &w.hero(), 11, &shot, &st);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.Update(), 0) << motion;
    a.m_pOwner = nullptr;
  }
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

TEST(Play, ADeadlyFloorKillsTheHeroAndCarriesComputerCharas) {
  // Hit mode 2 under the feet. Placed on its cell the hero's bottom row is dot 767,
  // one above the floor cell; falling by G / k^2 = 0.004 a sub-step it has fallen
  // 0.002 n (n + 1) after n sub-steps and reaches dot 768 in sub-step 22, in frame 3:
  // there the deadly floor ends it. A computer chara stands on the same floor as on a
  // solid block, and so does the hero on mode 1.
  const struct {
    int nMode, nDeathFrame;  // 0: lives
  } rows[] = {{1, 0}, {2, 3}};
  for (const auto &r : rows) {
    EngineWorld w;
    w.Floor(14);
    w.Block(2, 14, r.nMode);
    w.Block(10, 14, r.nMode);
    w.Hero(2, 13);
    w.Chara(10, 13);
    w.Start(10);
    ASSERT_EQ(w.hero().m_dBottom, 767);
    for (int f = 1; f <= 10; ++f) {
      w.Frame();
      EXPECT_EQ(w.hero().m_bDead, r.nDeathFrame && f >= r.nDeathFrame ? 1 : 0) << r.nMode << " frame " << f;
      if (r.nDeathFrame && f >= r.nDeathFrame) break;
      EXPECT_EQ(w.chara().m_bDead, 0) << r.nMode;
      EXPECT_GE(w.chara().m_dBottom, 767) << r.nMode << " frame " << f;
      EXPECT_LT(w.chara().m_dBottom, 768) << r.nMode << " frame " << f;
    }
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

// Moving the cursor of the pause menu (state 3) or of the retry menu (state 5)
// up or down sounds the cursor sound, sound bank 0 on the up-down axis.
std::vector<int> g_CursorSounds;
int CountCursorSound(const cInput &in, int nAxes, int nSE) {
  const int n = (nAxes & 2) && (in.m_wDir & 12) ? 1 : 0;
  if (n) g_CursorSounds.push_back(nSE);
  return n;
}

TEST(Play, PauseAndRetryMenusSoundTheirCursor) {
  for (int nState : {3, 5}) {
    EngineWorld w;
    w.Floor(14);
    w.Hero(2, 13);
    w.Start(1);
    g_PlayShell.pfnCursorSound = CountCursorSound;
    g_CursorSounds.clear();
    w.scene->m_nSavedState = 2;
    w.scene->m_nState = nState;
    w.scene->m_nSubStep = 0;
    w.Keys(0, 0);
    w.Frame();
    EXPECT_TRUE(g_CursorSounds.empty()) << nState;
    w.Keys(8, 0);
    w.Frame();
    EXPECT_EQ(g_CursorSounds, std::vector<int>{0}) << nState;
    EXPECT_EQ(w.scene->m_nState, nState);
  }
}

TEST(Play, TakeOnceItemThatClearsTheStage) {
  EngineWorld w;
  w.Floor(14);
  w.Hero(2, 13);
  cEdItem &item = w.Item(4, 13);
  ClearStageWhenTaken(item);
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
