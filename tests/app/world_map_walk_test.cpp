// The hero's walk on the world map: steps clamped to the map, refused on
// impassable chips and blocking entries, the view and the stage under him.
#include <gtest/gtest.h>

#include "app/scenes/play_state.h"
#include "app/scenes/save_data.h"
#include "app/scenes/world_map_walk.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "media/input/menu_cursor.h"
#include "record_bytes.h"

namespace {

// Walks the hero over a small map built by the fixture and checks where he stands, which way he
// faces, how the view follows and which stage he reaches. The map, save data, menu cursor and
// settings are globals, so the fixture rewrites them before a test and puts back what it saved
// afterwards. Each test calls Place, which fills the save data before StartWalk, then gives
// StepHero direction bits that can be combined.
enum { L = 1, R = 2, U = 4, D = 8 };

// A 30 x 20 map of passable chips with a wall chip at (5, 3), a stage point
// at (6, 3) and a blocking entry at (4, 4); restored afterwards.
class MapWalk : public ::testing::Test {
protected:
  void SetUp() override {
    m_Map.m_Point = g_WorldMap.m_Point;
    g_WorldMap.SetSize(30, 20);
    for (int32_t &c : g_WorldMap.m_nMap) c = 6;  // chips 5.. are passable
    // Rows lie a power of two apart, so the shift finds the row, not the width of 30; a shift of 5
    // would give 3 * 32 + 5 = 101.
    g_WorldMap.m_nMap.At((3 << g_WorldMap.m_nPitchShift) + 5) = 0;
    g_WorldMap.m_Point.resize(2);
    cWorldPoint &stage = g_WorldMap.m_Point.At(0);
    stage.m_nX = 6;
    stage.m_nY = 3;
    stage.m_Stage.resize(1);
    stage.m_Stage.At(0).m_nClearNo = 2;
    stage.m_Stage.At(0).m_strFile = "data\\lvlx\\s-1.lvlx_782";
    cWorldPoint &gate = g_WorldMap.m_Point.At(1);
    gate.m_nX = 4;
    gate.m_nY = 4;
    gate.m_Stage.resize(1);
    gate.m_Stage.At(0).m_nKind = 2;
    g_SaveData.Reset();
    g_MenuCursor.Reset();
  }
  void TearDown() override {
    g_WorldMap.SetSize(m_nW, m_nH);
    g_WorldMap.m_Point = m_Map.m_Point;
    g_SaveData = m_Save;
    g_MenuCursor.Reset();
    g_PlayStateLink = m_Link;
    g_SystemData.m_bStoryLifeCarry = m_bCarry;
    g_SystemData.m_bInfiniteLife = m_Infinite;
    g_nLastViewX = m_nLastX;
    g_nLastViewY = m_nLastY;
    g_StageData.m_strPath = m_strStagePath;
  }
  void Place(int x, int y, int dir = 0) {
    g_SaveData.m_nMapX = x;
    g_SaveData.m_nMapY = y;
    g_SaveData.m_nMapDir = dir;
    StartWalk(m_Walk);
  }
  const MENUCURSOR &Hero() { return *g_MenuCursor.m_pTop; }

  ScopedDataVersion m_Version;
  cWorldMap m_Map;
  // These initializers run as the fixture is constructed, before SetUp resizes the map, so they
  // hold the values from outside the test.
  int32_t m_nW = g_WorldMap.m_nWidth, m_nH = g_WorldMap.m_nHeight;
  cSaveData m_Save = g_SaveData;
  PLAYSTATELINK m_Link = g_PlayStateLink;
  int32_t m_bCarry = g_SystemData.m_bStoryLifeCarry;
  cVector<int32_t> m_Infinite = g_SystemData.m_bInfiniteLife;
  int m_nLastX = g_nLastViewX, m_nLastY = g_nLastViewY;
  std::string m_strStagePath = g_StageData.m_strPath;
  WORLDWALK m_Walk;
};

TEST_F(MapWalk, StepsMoveOneCellAndTheView) {
  Place(10, 10);
  g_nLastViewX = g_nLastViewY = -1;
  EXPECT_EQ(StepHero(m_Walk, R), 1);
  EXPECT_EQ(Hero().nX, 11);
  // With him at column 11 the view starts at column 2, nine columns to his left.
  EXPECT_EQ(m_Walk.nViewX, 2);
  EXPECT_EQ(m_Walk.nDir, 3);
  EXPECT_EQ(g_SaveData.m_nMapDir, 3);
  EXPECT_EQ(g_SaveData.m_nMapReturnX, 10);
  EXPECT_EQ(Hero().nPosX, kMapHeroX);
  EXPECT_EQ(StepHero(m_Walk, L | U), 1);  // left wins
  EXPECT_EQ(Hero().nX, 10);
  EXPECT_EQ(Hero().nY, 10);
  EXPECT_EQ(StepHero(m_Walk, 0), 0);
}

TEST_F(MapWalk, StepsStayOnTheMap) {
  // The bottom left corner: rows run from 0 to 19, so both steps would leave the map.
  Place(0, 19);
  StepHero(m_Walk, L);
  EXPECT_EQ(Hero().nX, 0);
  EXPECT_EQ(m_Walk.nDir, 2);
  StepHero(m_Walk, D);
  EXPECT_EQ(Hero().nY, 19);
}

TEST_F(MapWalk, ImpassableChipsAndBlockingEntriesRefuseTheStep) {
  // The wall is to his right and the gate below him; a refused step leaves him here, so one
  // placement serves both.
  Place(4, 3, 0);
  StepHero(m_Walk, R);  // the wall chip at (5, 3)
  EXPECT_EQ(Hero().nX, 4);
  EXPECT_EQ(m_Walk.nDir, 3);                 // he still turns
  EXPECT_EQ(g_SaveData.m_nMapDir, 0);        // but the stored facing stays
  EXPECT_EQ(g_SaveData.m_nMapReturnX, 4);    // and the return cell is taken
  StepHero(m_Walk, D);  // the gate at (4, 4)
  EXPECT_EQ(Hero().nY, 3);
  EXPECT_EQ(m_Walk.pStage, nullptr);
}

TEST_F(MapWalk, TheStageUnderTheHeroIsPreparedAndEntered) {
  Place(6, 2);
  StepHero(m_Walk, D);
  ASSERT_NE(m_Walk.pStage, nullptr);
  // The record is stored under the entry's file name without part number and extension, the dot
  // kept: PrepareStage must arrive at the same key to find the 420.
  g_SaveData.AddClearedStage(STAGEPATH("data\\lvlx\\s."), STAGENAME("data\\lvlx\\s."), 0, 0, 0, 420);
  PrepareStage(m_Walk);
  EXPECT_EQ(g_SaveData.m_strStagePath, "data\\lvlx\\s.");
  EXPECT_EQ(m_Walk.nBestScore, 420);
  g_StageData.m_strPath = "data\\lvlx\\s-1.lvlx_782";
  g_SystemData.m_bStoryLifeCarry = 1;
  g_SystemData.m_bInfiniteLife = cVector<int32_t>{0, 0, 0, 0};
  // With life carry on and infinite life off, a stored 2 must give a start life of 3.
  g_SaveData.m_nLife = 2;
  EnterStage(m_Walk);
  EXPECT_EQ(g_SaveData.m_pWorldStage, m_Walk.pStage);
  EXPECT_EQ(g_SaveData.m_nStageNo, 2);
  EXPECT_EQ(g_SaveData.m_nPart, 1);
  EXPECT_EQ(g_SaveData.m_nStartLife, 3);
  EXPECT_EQ(g_SaveData.m_bMultiPart, 1);
}

}  // namespace
