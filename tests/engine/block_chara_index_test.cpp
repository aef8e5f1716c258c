// Block charas moved by flows in the middle of the other charas' turns: a
// flow that starts another chara's before-stage flow runs that flow's
// commands at once, so a block chara can be warped, scaled or removed between
// two questions of the block-chara rules. Every question after the change
// sees the block chara where it is now, as a walk of the chara list does: the
// index's self-check is on for all of these, and each world is also played
// with the rules walking the list.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_math.h"
#include "engine/engine_world.h"
#include "flow/ed_move.h"
#include "test_support.h"

namespace {

// A block chara that flies and meets blocks and block charas (so that its
// warps are refused where they are taken), in a force list of its own.
cEdChara &BlockChara(EngineWorld &w, int x, int y, int nGroup) {
  cEdChara &c = w.Chara(x, y, nGroup);
  c.m_byBlockChara = 1;
  c.m_byFly = 2;
  c.m_nMhp = 1000;
  return c;
}
// The chara of the list numbered nId, or null.
cChara *CharaNumbered(int nId) {
  for (cChara &c : g_CharaList)
    if (c.m_nId == nId) return &c;
  return nullptr;
}
int Row(const cStageObj &o) { return TruncInt(o.m_dY) >> 5; }
int Col(const cStageObj &o) { return TruncInt(o.m_dX) >> 5; }

// The index checks itself, and the world may be played with the walk.
struct Played {
  ScopedValue<int> check{g_bCheckBlockIndex, 1};
};

constexpr int kMargin = 10;  // the play grid's margin of cells around the stage

}  // namespace

// A block chara that another chara's flow warps down onto a walker covers the
// walker whole: the walker dies in that very step, as a chara wedged in block
// charas does, and the list has one chara fewer at the end of that frame.
TEST(BlockCharaIndex, ABlockCharaWarpedOntoACharaCrushesItInThatStep) {
  for (int bPlain : {0, 1})
    for (int nLevel : {1, 10}) {
      SCOPED_TRACE("walk " + std::to_string(bPlain) + ", speed level " + std::to_string(nLevel));
      Played played;
      EngineWorld w(30, 15);
      w.Floor(14);
      w.Hero(2, 13).m_nMhp = 1000;
      // The starter first: the walker's turn comes after its own.
      cEdChara &starter = w.Chara(25, 13, 2);
      starter.m_nMhp = 1000;
      starter.m_Flows.push_back(TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 3), TargetNearestOf(1, 3), StartFlowsOf(1, 5)}));
      w.Chara(15, 13, 1).m_nMhp = 1000;  // the walker, standing on the floor
      // Row 2; the stage's set-up runs the before-stage flow once (row 7.5),
      // the starter's start a second time (row 13, the walker's).
      BlockChara(w, 15, 2, 3).m_Flows.push_back(BeforeStageFlow(5, {WarpBy(7, 11)}));
      w.Start(nLevel);
      w.scene->m_bPlainHitPass = bPlain;
      const int walker = w.chara(1).m_nId, block = w.chara(2).m_nId;
      ASSERT_EQ(CharaNumbered(block)->m_dY, (2 + kMargin) * 32 + 176);
      int f = 0;
      while (f < 120 && CharaNumbered(block)->m_dY < (13 + kMargin) * 32) w.Frame(), ++f;

      ASSERT_EQ(Row(*CharaNumbered(block)), 13 + kMargin) << "frame " << f;
      EXPECT_EQ(CharaNumbered(walker), nullptr) << "frame " << f;
      EXPECT_EQ(g_CharaList.size(), 2u);
    }
}

// The hero's flow starts two block charas' before-stage flows: the first
// warp's place test is the step's first question of the block-chara rules;
// the second warps a block chara onto the hero, who is then crushed in the
// same step.
TEST(BlockCharaIndex, TheHeroIsCrushedByABlockCharaWarpedOntoItAfterTheRulesWereAsked) {
  for (int bPlain : {0, 1}) {
    SCOPED_TRACE("walk " + std::to_string(bPlain));
    Played played;
    EngineWorld w(30, 15);
    w.Floor(14);
    cEdChara &hero = w.Hero(4, 13);
    hero.m_nMhp = 1000;
    hero.m_Flows.push_back(TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 3), TargetNearestOf(1, 3), StartFlowsOf(1, 5),
                                           TargetNearestOf(1, 4), StartFlowsOf(1, 5)}));
    BlockChara(w, 20, 2, 3).m_Flows.push_back(BeforeStageFlow(5, {WarpBy(7, 11)}));
    BlockChara(w, 4, 2, 4).m_Flows.push_back(BeforeStageFlow(5, {WarpBy(7, 11)}));
    w.Start(1);
    w.scene->m_bPlainHitPass = bPlain;
    int f = 0;
    while (f < 120 && Row(w.chara(1)) != 13 + kMargin) w.Frame(), ++f;
    ASSERT_EQ(Row(w.chara(1)), 13 + kMargin) << "frame " << f;
    EXPECT_EQ(w.hero().m_bDead, 1) << "frame " << f;
  }
}

// A chara's flow starts two block charas' before-stage flows that warp them
// to the same place, one after the other: the second warp is refused there,
// for the first block chara stands in the way.
TEST(BlockCharaIndex, ASecondWarpOntoABlockCharaJustWarpedThereIsRefused) {
  for (int bPlain : {0, 1}) {
    SCOPED_TRACE("walk " + std::to_string(bPlain));
    Played played;
    EngineWorld w(30, 15);
    w.Floor(14);
    w.Hero(2, 13).m_nMhp = 1000;
    // Column 4 and 16 in row 5: the set-up's warps bring them to 7 and 13,
    // the starter's to 10 and (refused) 10.
    BlockChara(w, 4, 5, 3).m_Flows.push_back(BeforeStageFlow(5, {WarpBy(3, 6)}));
    BlockChara(w, 16, 5, 4).m_Flows.push_back(BeforeStageFlow(5, {WarpBy(2, 6)}));
    cEdChara &starter = w.Chara(25, 13, 2);
    starter.m_nMhp = 1000;
    starter.m_Flows.push_back(TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 3), TargetNearestOf(1, 3), StartFlowsOf(1, 5),
                                              TargetNearestOf(1, 4), StartFlowsOf(1, 5)}));
    w.Start(1);
    w.scene->m_bPlainHitPass = bPlain;
    ASSERT_EQ(Col(w.chara(0)), 7 + kMargin);
    ASSERT_EQ(Col(w.chara(1)), 13 + kMargin);
    int f = 0;
    while (f < 120 && Col(w.chara(0)) != 10 + kMargin) w.Frame(), ++f;
    ASSERT_EQ(Col(w.chara(0)), 10 + kMargin) << "frame " << f;
    EXPECT_EQ(Col(w.chara(1)), 13 + kMargin) << "frame " << f;
  }
}
