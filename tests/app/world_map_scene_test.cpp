// The world map screen driven frame by frame: the hero's steps, the wall and
// the gate a common variable opens, the stage box and entering a stage, the
// way back off a stage, the replay flag, the menu, the entry after a new game.
#include <unistd.h>

#include <filesystem>

#include "app/scenes/world_map_scene.h"
#include "core/report.h"
#include "data/stage_fixture.h"
#include "screen_fixture.h"

namespace {

// A 30 x 20 map of passable chips (5) with a wall chip (0) at (5, 3); a stage
// at (6, 3), a gate at (4, 4) closed while C10 is not 1, a stage at (8, 3)
// that may not be played again once cleared.
enum { STAGE_CLEAR_NO = 2, ONCE_CLEAR_NO = 3, GATE_VAR = 10, GATE_ICON = 2 };

class WorldMapScreen : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    cStageData s;
    MakeFloorStage(s);
    std::filesystem::create_directories("data/lvlx");
    ASSERT_EQ(s.SaveFile("data\\lvlx\\s.lvlx_782"), 1);
    cWorldMap &m = g_WorldMap;
    m.SetDefault();
    m.SetSize(30, 20);
    for (int32_t &c : m.m_nMap) c = 5;
    m.m_nMap.At((3 << m.m_nPitchShift) + 5) = 0;
    m.m_Point.resize(3);
    Stage(m.m_Point.At(0), 6, 3, STAGE_CLEAR_NO, 1);
    Stage(m.m_Point.At(2), 8, 3, ONCE_CLEAR_NO, 0);
    cWorldPoint &gate = m.m_Point.At(1);
    gate.m_nX = 4;
    gate.m_nY = 4;
    gate.m_Stage.resize(1);
    cWorldStage &g = gate.m_Stage.At(0);
    g.m_nKind = 2;
    g.m_nIcon = GATE_ICON;
    g.m_nVarNo = GATE_VAR;
    g.m_nVarValue = 1;
    g.m_nVarCmp = 1;
    g_Game.m_nPrevScene = SCENE_MAPMENU;
  }
  void TearDown() override {
    ScreenTest::TearDown();
    g_WorldMap.SetDefault();
    g_nLastViewX = g_nLastViewY = -1;
  }
  static void Stage(cWorldPoint &p, int x, int y, int nClearNo, int bReplayable) {
    p.m_nX = x;
    p.m_nY = y;
    p.m_Stage.resize(1);
    cWorldStage &st = p.m_Stage.At(0);
    st.m_nClearNo = nClearNo;
    st.m_bReplayable = bReplayable;
    st.m_strTitle = "テスト";
    st.m_strFile = "data\\lvlx\\s.lvlx";
  }
  void Open(int x, int y) {
    g_SaveData.m_nMapX = x;
    g_SaveData.m_nMapY = y;
    m_pScene = NewWorldMapScene();
    m_nOwnScene = g_Game.m_nScene = SCENE_WORLDMAP;
    FadeIn();
  }
  cWorldMapScene &Map() { return *static_cast<cWorldMapScene *>(m_pScene); }
  void ExpectHeroAt(int x, int y) {
    EXPECT_EQ(Top().nX, x);
    EXPECT_EQ(Top().nY, y);
    EXPECT_EQ(Top().nPosX, 288);
    EXPECT_EQ(Top().nPosY, 224);
  }
  // The colour at the middle of map cell (x, y) in the composed map picture.
  DWORD MapCell(int x, int y) {
    return Pixel(&g_Surfaces[67], (x - Map().m_Walk.nViewX) * 32 + 16, (y - Map().m_Walk.nViewY) * 32 + 16);
  }
};

TEST_F(WorldMapScreen, StepsMoveOneCellAndTheWallAndTheClosedGateStopHim) {
  Open(5, 4);
  ASSERT_EQ(m_pScene->m_nState, 1);
  const struct {
    uint16_t wDir;
    int x, y, nDir;
  } steps[] = {
      {IN_UP, 5, 4, 1},     // the wall chip: refused, but he turns
      {IN_LEFT, 5, 4, 2},   // the closed gate
      {IN_DOWN, 5, 5, 0},
      {IN_RIGHT, 6, 5, 3},
      {IN_UP, 6, 4, 1},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(s.wDir);
    Tap(s.wDir);
    ExpectHeroAt(s.x, s.y);
    EXPECT_EQ(Map().m_Walk.nDir, s.nDir);
    EXPECT_EQ(Map().m_Walk.nViewX, s.x - 9);
    EXPECT_EQ(Map().m_Walk.nViewY, s.y - 7);
    EXPECT_EQ(m_pScene->m_nState, 1);
  }
  EXPECT_EQ(g_SaveData.m_nMapDir, 1);  // the last step taken
  // The closed gate shows its picture on the map.
  EXPECT_EQ(MapCell(4, 4), Dev(140 + GATE_ICON));
}

TEST_F(WorldMapScreen, TheGateOpensWhenItsCommonVariableHoldsTheValue) {
  g_SaveData.m_CommonVar.At(GATE_VAR) = 1;
  Open(5, 4);
  EXPECT_EQ(MapCell(4, 4), Dev(121));  // no gate picture: the chip shows
  Tap(IN_LEFT);
  ExpectHeroAt(4, 4);
  EXPECT_EQ(m_pScene->m_nState, 1);
}

TEST_F(WorldMapScreen, SteppingOnAStageOpensItsBoxAndEnteringLeavesForStagePlay) {
  Open(6, 4);
  Frame(IN_UP);
  ASSERT_EQ(m_pScene->m_nState, 2);  // not cleared: the box opens at once
  ASSERT_NE(g_MenuCursor.m_pPrev, nullptr);  // the box's cursor over the hero's
  EXPECT_EQ(g_MenuCursor.m_pPrev->nX, 6);
  EXPECT_EQ(g_MenuCursor.m_pPrev->nY, 3);
  EXPECT_EQ(g_SaveData.m_nMapX, 6);
  EXPECT_EQ(g_SaveData.m_nMapY, 3);
  Frame();  // the stage is loaded
  EXPECT_EQ(g_bStageLoaded, 1);
  EXPECT_EQ(Top().nY, 1);  // the box's cursor starts on "not now"
  Tap(IN_UP);
  EXPECT_EQ(Top().nY, 0);
  Frame(0, IN_DECIDE);
  EXPECT_EQ(m_pScene->m_nState, 3);
  EXPECT_EQ(g_Game.m_nNextScene, SCENE_PLAY);
  EXPECT_EQ(g_SaveData.m_pWorldStage, &g_WorldMap.m_Point.At(0).m_Stage.At(0));
  EXPECT_EQ(g_SaveData.m_nStageNo, STAGE_CLEAR_NO);
  EXPECT_EQ(g_SaveData.m_nPart, 1);
  EXPECT_EQ(g_SaveData.m_nMapDir, 1);
  EXPECT_EQ(g_SaveData.m_strStagePath, "data\\lvlx\\s.");
  EXPECT_EQ(FadeOut(), 10);
  EXPECT_EQ(g_Game.m_nScene, SCENE_PLAY);
  EXPECT_EQ(g_Game.m_nPrevScene, SCENE_WORLDMAP);
}

TEST_F(WorldMapScreen, LeavingTheBoxOfAStageNotPassedStepsHimBack) {
  const struct {
    const char *how;
    uint16_t wButton;
  } ways[] = {{"cancel", IN_CANCEL}, {"not now", IN_DECIDE}};
  for (const auto &w : ways) {
    SCOPED_TRACE(w.how);
    delete m_pScene;
    g_MenuCursor.Reset();
    Open(6, 4);
    Frame(IN_UP);
    Frame();
    Frame(0, w.wButton);
    EXPECT_EQ(m_pScene->m_nState, 1);
    ExpectHeroAt(6, 4);
    EXPECT_EQ(g_MenuCursor.m_Stack.size(), 1u);
    EXPECT_EQ(Map().m_Walk.pStage, nullptr);
  }
}

TEST_F(WorldMapScreen, AClearedStageWithoutItsReplayFlagKeepsItsBoxShut) {
  g_SaveData.m_StageClear.At(ONCE_CLEAR_NO) = 1;
  Open(8, 4);
  Tap(IN_UP);
  ExpectHeroAt(8, 3);  // cleared: he may stand on it
  EXPECT_EQ(m_pScene->m_nState, 1);
  Frame(0, IN_DECIDE);
  EXPECT_EQ(m_pScene->m_nState, 1);
  g_WorldMap.m_Point.At(2).m_Stage.At(0).m_bReplayable = 1;
  Frame();
  Frame(0, IN_DECIDE);
  EXPECT_EQ(m_pScene->m_nState, 2);
}

TEST_F(WorldMapScreen, CancelLeavesForTheMenuFromTheHerosCell) {
  Open(10, 12);
  Frame(0, IN_CANCEL);
  EXPECT_EQ(m_pScene->m_nState, 3);
  EXPECT_EQ(g_Game.m_nNextScene, SCENE_MAPMENU);
  EXPECT_EQ(g_SaveData.m_nMapX, 10);
  EXPECT_EQ(g_SaveData.m_nMapY, 12);
}

TEST_F(WorldMapScreen, AStageUnderTheHeroIsEnteredAfterTheFadeUnlessHeCameFromTheMenu) {
  g_Game.m_nPrevScene = SCENE_TITLE;
  Open(6, 3);
  EXPECT_EQ(m_pScene->m_nState, 3);
  EXPECT_EQ(g_Game.m_nNextScene, SCENE_PLAY);
  EXPECT_EQ(g_SaveData.m_nMapReturnX, 6);
  EXPECT_EQ(g_SaveData.m_nMapReturnY, 3);
  EXPECT_EQ(g_SaveData.m_nStageNo, STAGE_CLEAR_NO);

  delete m_pScene;
  g_MenuCursor.Reset();
  g_Game.m_nPrevScene = SCENE_MAPMENU;
  Open(6, 3);
  EXPECT_EQ(m_pScene->m_nState, 1);
  Frame();
  EXPECT_EQ(m_pScene->m_nState, 2);  // not passed: the box opens from the walk
}

// The same stage outside the game folder, named by the world map from the root or
// through '..': it is not read, so the hero does not enter it.
TEST_F(WorldMapScreen, AStageNamedOutsideTheGameFolderIsNotEntered) {
  // Beside the game folder, named by this process alone: runs side by side share that folder.
  const std::string stem = "qv_outside_stage_" + std::to_string(getpid());
  const std::filesystem::path outside = std::filesystem::current_path().parent_path() / (stem + ".lvlx_782");
  cStageData s;
  MakeFloorStage(s);
  ScopedValue<std::string> report(g_ReportPath);
  ASSERT_EQ(ReportInit("report.txt"), 1);
  std::string absolute = outside.parent_path().string() + "/" + stem + ".lvlx";
  for (char &c : absolute)
    if (c == '/') c = '\\';
  for (const std::string &name : {absolute, "..\\" + stem + ".lvlx"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(s.SaveFile(outside.string().c_str()), 1);
    g_WorldMap.m_Point.At(0).m_Stage.At(0).m_strFile = name;
    ASSERT_EQ(ReportInit("report.txt"), 1);
    g_Game.m_nPrevScene = SCENE_TITLE;
    g_Game.m_nNextScene = 0;
    Open(6, 3);
    EXPECT_NE(g_Game.m_nNextScene, SCENE_PLAY);
    // Each try until the window closes says why.
    const std::string report = ReadText("report.txt");
    EXPECT_GE(CountOf(report, name + " : stage outside the game folder; not read\r\n"), 1);
    EXPECT_EQ(CountOf(report, "\r\n"), CountOf(report, " : stage outside the game folder; not read\r\n"));
    delete m_pScene;
    m_pScene = nullptr;
    g_MenuCursor.Reset();
    std::filesystem::remove(outside);
  }
}

TEST_F(WorldMapScreen, BackFromAStageLeftUnfinishedTheHeroStandsWhereHeCameFrom) {
  g_Game.m_nPrevScene = SCENE_PLAY;
  g_SaveData.m_bMapReturn = 1;
  g_SaveData.m_nMapReturnX = 6;
  g_SaveData.m_nMapReturnY = 4;
  Open(6, 3);
  EXPECT_EQ(m_pScene->m_nState, 1);
  EXPECT_EQ(g_SaveData.m_bMapReturn, 0);
  ExpectHeroAt(6, 4);
  EXPECT_EQ(Map().m_Walk.nViewY, 4 - 7);
}

TEST_F(WorldMapScreen, TheWalkingPictureChangesAfterFortyFramesAndComesBackAfterEighty) {
  // An accessory sheet whose 32-dot columns are colours 60, 61, ...: the hero's two pictures tell apart.
  std::vector<uint32_t> px(256 * 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) px[(size_t)y * 256 + x] = (uint32_t)(60 + x / 32);
  WriteIndexed("bmp/Accessory.bmp", 256, 256, px);
  Open(10, 10);  // facing down: (0, 64), then (32, 64)
  g_nWalkFrame = 0;
  for (int i = 1; i <= 81; ++i) {
    Frame();
    const int want = i > 40 && i < 80 ? 61 : 60;
    ASSERT_EQ(Pixel(&g_BackBuffer, 288 + 16, 224 + 16), Dev(want)) << "frame " << i;
  }
}

}  // namespace
