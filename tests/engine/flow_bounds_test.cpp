// Flows that add to themselves: an item whose flow change brings flows that
// take the item again doubles the hero's flows step by step. The hero's flows
// and its queue of waiting changes stop at their bounds, the report says so
// once, and play goes on frame after frame. So do commands that ask every step
// for more than a stage holds: swords, effects, and a long loop expanded again
// each time a flow change brings it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/report.h"
#include "data/database.h"
#include "engine/engine_world.h"
#include "engine/play_display.h"
#include "engine/shot_emit.h"
#include "flow/ed_shot.h"
#include "flow/flow_display.h"
#include "engine/hero.h"
#include "engine/item_obj.h"
#include "data/run_tables.h"
#include "flow/flow_cmds.h"
#include "flow/flow_run.h"
#include "test_support.h"

namespace {

// アイテムの取得 of stage-palette item n, side by side with the flow's other
// commands: a flow's takes all run in one step.
cEdFlowCmd TakeItem(int n) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_GETITEM, 0));
  c.m_nParam.At(0) = 1;
  c.m_nParam.At(1) = n;
  return c;
}

cEdFlow WithId(cEdFlow f, int nId) {
  f.m_byId = (uint8_t)nId;
  return f;
}

// The item command フローの変更 (mode 0 add, 1 replace) of the flows of ID nId.
cEdFlowCmd ChangeFlows(int nMode, int nId, std::initializer_list<cEdFlow> flows) {
  cEdFlowCmd c;
  c.m_byList = 1;
  c.m_byKind = ITEMCMD_CHANGEFLOW;
  c.m_nParam = {nMode, nId};
  c.m_Flow = flows;
  return c;
}

struct GROWTH {
  const char *name;
  int nMode;
  size_t nFlowsAtBound;
};

class FlowGrowth : public ::testing::TestWithParam<GROWTH> {};

// The hero starts with one flow of ID 3 that takes item 1 each frame. Item 1's
// change brings a flow of ID 3 that takes it once and one of ID 4 that takes it
// twice: by replacing (the ID-3 flow goes, two come: one more flow a change) or
// by adding (both come: two more a change). Either way the changes a step
// queues grow with the flows (one a take, and a flow takes once or twice a
// step), without end but for the bounds. A change that
// would pass 1,024 flows is not made: replacing ends at 1,024, adding (1, 3,
// 5, ... flows) at 1,023. There a step takes the item about 2,047 times, but
// at most 1,024 changes wait, and each bound's line is written once.
TEST_P(FlowGrowth, TheHerosFlowsAndWaitingChangesStopAtTheirBounds) {
  const GROWTH g = GetParam();
  ScopedTempCwd cwd{"flow-growth"};
  const ScopedValue<std::string> report{g_ReportPath};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  const ScopedValue<int> check{g_bCheckFlowLinks, 1};
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11).m_Flows.push_back(WithId(TestAlwaysFlow({TakeItem(1)}), 3));
  w.stage().m_PaletteItems.At(1).m_Cmds.push_back(ChangeFlows(
      g.nMode, 3, {WithId(TestAlwaysFlow({TakeItem(1)}), 3), WithId(TestAlwaysFlow({TakeItem(1), TakeItem(1)}), 4)}));
  w.Start(1);
  for (int f = 0; f < 300; ++f) {
    w.Frame();
    ASSERT_EQ(w.scene->m_nState, 2) << "frame " << f;
    ASSERT_LE(w.hero().m_vecFlowRun.size(), 1024u) << "frame " << f;
  }
  EXPECT_EQ(w.hero().m_vecFlowRun.size(), g.nFlowsAtBound);
  EXPECT_EQ(w.hero().m_EdChara.m_Flows.size(), g.nFlowsAtBound);
  // Replacing keeps one flow of ID 3 however many changes ran.
  if (g.nMode == 1) {
    int nId3 = 0;
    for (const cEdFlow &f : w.hero().m_EdChara.m_Flows) nId3 += f.m_byId == 3;
    EXPECT_EQ(nId3, 1);
  }
  const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(CountOf(log, "\r\n"), 2) << log;
  EXPECT_EQ(CountOf(log, "キャラのフローが 1024 を超えるので"), 1) << log;
  EXPECT_EQ(CountOf(log, "待つ変更が 1024 を超えるので"), 1) << log;
}

INSTANTIATE_TEST_SUITE_P(Modes, FlowGrowth, ::testing::Values(GROWTH{"Replacing", 1, 1024}, GROWTH{"Adding", 0, 1023}),
                         [](const auto &info) { return std::string(info.param.name); });

// A change asked for while the hero's flows step waits for the end of the
// step; the 1,025th waiting one is not kept, and the report says so once.
TEST(FlowChanges, TheHeroKeepsAtMost1024WaitingChanges) {
  ScopedTempCwd cwd{"flow-queue"};
  const ScopedValue<std::string> report{g_ReportPath};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11);
  w.Start(1);
  cEdFlowCmd add = ChangeFlows(0, 0, {TestAlwaysFlow({})});
  w.scene->m_pCurChara = &w.hero();
  for (int i = 0; i < 1100; ++i) CmdChangeFlow(&w.hero(), &add, 0);
  w.scene->m_pCurChara = nullptr;
  EXPECT_EQ(w.hero().m_vecFlowChange.size(), 1024u);
  EXPECT_EQ(w.hero().m_vecFlowRun.size(), 0u);
  w.Frame();
  EXPECT_EQ(w.hero().m_vecFlowChange.size(), 0u);
  EXPECT_EQ(w.hero().m_vecFlowRun.size(), 1024u);
  const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(CountOf(log, "\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, "待つ変更が 1024 を超えるので"), 1) << log;
}

// Below the bounds a change is made whole, in place: replacing the flows of an
// ID puts the new ones where the first of them stood, adding puts them last.
TEST(FlowChanges, BelowTheBoundsTheyTakeThePlaceTheirModeGives) {
  const ScopedValue<int> check{g_bCheckFlowLinks, 1};
  EngineWorld w;
  w.Floor(12);
  cEdChara &h = w.Hero(3, 11);
  for (int id : {1, 3, 2, 3, 5}) h.m_Flows.push_back(WithId(TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 1)}), id));
  w.Start(1);
  cHero &hero = w.hero();
  auto ids = [&] {
    std::string s;
    for (const cFlowRun &r : hero.m_vecFlowRun) s += (char)('0' + r.m_pEdFlow->m_byId);
    return s;
  };
  ASSERT_EQ(ids(), "13235");
  cEdFlowCmd replace = ChangeFlows(1, 3, {WithId(TestAlwaysFlow({}), 7), WithId(TestAlwaysFlow({}), 8)});
  CmdChangeFlow(&hero, &replace, 1);
  EXPECT_EQ(ids(), "17825");
  cEdFlowCmd add = ChangeFlows(0, 0, {WithId(TestAlwaysFlow({}), 9)});
  CmdChangeFlow(&hero, &add, 1);
  EXPECT_EQ(ids(), "178259");
  cEdFlowCmd none = ChangeFlows(1, 4, {WithId(TestAlwaysFlow({}), 6)});
  CmdChangeFlow(&hero, &none, 1);
  EXPECT_EQ(ids(), "1782596");
  for (int i = 0; i < (int)hero.m_vecFlowRun.size(); ++i) EXPECT_EQ(hero.m_vecFlowRun[i].m_nIndex, i);
}

// Arrangements waiting for the hero's next item command and the animations
// commands run on a chara stop at 1,024 each, with one report line each.
TEST(FlowChanges, WaitingArrangementsAndRunAnimationsStopAtTheirBounds) {
  ScopedTempCwd cwd{"list-bounds"};
  const ScopedValue<std::string> report{g_ReportPath};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  const ScopedValue<cVector<cPatternList>> patterns{g_AnimePatterns, cVector<cPatternList>(1)};
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11);
  w.Start(1);
  cEdFlowCmd arrange;
  arrange.m_byList = 1;
  arrange.m_byKind = 23;  // the item command アレンジ
  arrange.m_nParam.assign(5, 0);
  cEdFlowCmd anime = TestCmd(FLOWCMD_RUNANIME, 0);
  for (int i = 0; i < 1100; ++i) {
    CmdArrange(&w.hero(), &arrange);
    CmdRunAnime(&w.hero(), &anime);
  }
  EXPECT_EQ(w.hero().m_lstArrange.size(), 1024u);
  EXPECT_EQ(w.hero().m_lstAnime.size(), 1024u);
  const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(CountOf(log, "\r\n"), 2) << log;
  EXPECT_EQ(CountOf(log, "アレンジが 1024 を超えるので"), 1) << log;
  EXPECT_EQ(CountOf(log, "キャラのアニメが 1024 を超えるので"), 1) << log;
}

// Item numbers are not given again in a stage: an item that goes while the
// hero touches it leaves the hero's touched items with it.
TEST(FlowChanges, AnItemThatGoesLeavesTheHerosTouchedItems) {
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11);
  w.Item(20, 11);
  w.Item(22, 11);
  w.Start(1);
  ASSERT_EQ(g_ItemList.size(), 2u);
  cItemObj &first = g_ItemList.front();
  const int nGoing = first.m_nId, nStaying = g_ItemList.back().m_nId;
  w.hero().m_lstTouching = {nGoing, nStaying};
  first.m_nLifeCount = 0;  // its life ends in the next step
  w.Frame();
  ASSERT_EQ(g_ItemList.size(), 1u);
  EXPECT_EQ(w.hero().m_lstTouching, cList<int>{nStaying});
}

// ループ over the next command: n of it in one step, all side by side.
cEdFlowCmd LoopOfNext(int n) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_LOOP, 0));
  c.m_nParam.At(0) = n;
  c.m_nParam.At(1) = 1;
  return c;
}

// ソード of sword type 1.
cEdFlowCmd Sword() {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_SWORD, 0));
  MakeEdShot(c.m_Shot);
  c.m_Shot->m_byMotion = 1;
  return c;
}

// エフェクトの実行 of Effect 1 at the chara, full size, not holding the game.
cEdFlowCmd RunEffect() {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_RUNEFFECT, 0));
  c.m_nParam.At(0) = 1;
  c.m_nParam.At(6) = 100;
  return c;
}

// Tables of one sword type (one frame of a tenth of a second) and one effect,
// and the play screen's display linked to the flows, all put back after.
struct BoundTables {
  ScopedValue<cVector<cDbSwordType>> swords{g_Database.m_SwordType, cVector<cDbSwordType>(2)};
  ScopedValue<cVector<cDbEffect>> effects{g_Database.m_Effect, cVector<cDbEffect>(2)};
  BoundTables() {
    cDbSwordFrame frame;
    frame.m_nWidth = frame.m_nHeight = 16;
    frame.m_nTime = 1;
    g_Database.m_SwordType.At(1).m_Frame.push_back(frame);
    g_Database.m_Effect.At(1).m_Frame.resize(4);
    LinkPlayDisplay();
  }
  ~BoundTables() { ResetFlowDisplay(); }
};

struct SHAPE {
  const char *name;
  void (*build)(EngineWorld &w);
  int nFrames;
  const char *line;                      // the report line, said once
  size_t (*count)(EngineWorld &w);      // what the bound holds down
  size_t nFirstFrame, nBound;            // its count after the first frame, and its most
};

size_t Attacks(EngineWorld &w) { return w.scene->m_lstAttack.size(); }
size_t Effects(EngineWorld &w) { return w.scene->m_lstEffect.size(); }
size_t HeroCmds(EngineWorld &w) {
  for (const cEdFlow &f : w.hero().m_EdChara.m_Flows)
    if (f.m_byId == 4) return f.m_Cmd.size();
  return 0;
}

class PlayBounds : public ::testing::TestWithParam<SHAPE> {};

// Each shape asks every step for more than its bound and is played on: the
// count stays at its bound and the report says so once in the stage.
TEST_P(PlayBounds, AShapeThatAsksTooMuchIsHeldAtItsBoundAndSaidOnce) {
  const SHAPE &shape = GetParam();
  ScopedTempCwd cwd{"play-bounds"};
  const ScopedValue<std::string> report{g_ReportPath};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  BoundTables tables;
  EngineWorld w;
  w.Floor(12);
  shape.build(w);
  w.Start(1);
  size_t nMost = 0;
  for (int f = 0; f < shape.nFrames; ++f) {
    w.Frame();
    ASSERT_EQ(w.scene->m_nState, 2) << "frame " << f;
    if (f == 0) {
      EXPECT_EQ(shape.count(w), shape.nFirstFrame);
    }
    nMost = std::max(nMost, shape.count(w));
  }
  EXPECT_EQ(nMost, shape.nBound);
  const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(CountOf(log, "\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, shape.line), 1) << log;
}

// Six flows of 4,000 swords a step ask 24,000 attack objects of the first
// step: 16,384 are made, and the swords of a tenth of a second last seven
// steps, so the stage holds them through the frames played.
void SixFlowsOfSwords(EngineWorld &w) {
  w.Hero(2, 11);
  cEdChara &c = w.Chara(25, 11);
  c.m_nMhp = 1000;
  for (int i = 0; i < 6; ++i) c.m_Flows.push_back(TestAlwaysFlow({LoopOfNext(4000), Sword()}));
}
// 4,000 effects a step that nothing draws, so none ends: 4,000 after the
// first step, and the second stops at 4,096.
void EffectsInALoop(EngineWorld &w) { w.Hero(3, 11).m_Flows.push_back(TestAlwaysFlow({LoopOfNext(4000), RunEffect()})); }
// Each frame the hero takes item 1, whose change puts in the flow of ID 4 a
// loop of 5,000 waits: each expansion stops at 4,096 commands.
void ReplacedByALongLoop(EngineWorld &w) {
  w.Hero(3, 11).m_Flows.push_back(WithId(TestAlwaysFlow({TakeItem(1)}), 3));
  w.stage().m_PaletteItems.At(1).m_Cmds.push_back(
      ChangeFlows(1, 4, {WithId(TestAlwaysFlow({LoopOfNext(5000), TestCmd(FLOWCMD_WAIT, 1)}), 4)}));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PlayBounds,
    ::testing::Values(
        SHAPE{"Swords", SixFlowsOfSwords, 6, "ソード: ステージの攻撃が 16384 を超えるので", Attacks, 16384, 16384},
        SHAPE{"Effects", EffectsInALoop, 30, "エフェクト: 画面のエフェクトが 4096 を超えるので", Effects, 4000, 4096},
        SHAPE{"LoopExpansion", ReplacedByALongLoop, 30, "ループの展開を 4096 コマンドで打ち切りました", HeroCmds,
              4096, 4096}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
