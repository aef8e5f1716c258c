// Flows that add to themselves: an item whose flow change brings flows that
// take the item again doubles the hero's flows step by step. The hero's flows
// and its queue of waiting changes stop at their bounds, the report says so
// once, and play goes on frame after frame.
#include <gtest/gtest.h>

#include <string>

#include "core/report.h"
#include "engine/engine_world.h"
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

int Count(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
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
  EXPECT_EQ(Count(log, "\r\n"), 2) << log;
  EXPECT_EQ(Count(log, "キャラのフローが 1024 を超えるので"), 1) << log;
  EXPECT_EQ(Count(log, "待つ変更が 1024 を超えるので"), 1) << log;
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
  EXPECT_EQ(Count(log, "\r\n"), 1) << log;
  EXPECT_EQ(Count(log, "待つ変更が 1024 を超えるので"), 1) << log;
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
  EXPECT_EQ(Count(log, "\r\n"), 2) << log;
  EXPECT_EQ(Count(log, "アレンジが 1024 を超えるので"), 1) << log;
  EXPECT_EQ(Count(log, "キャラのアニメが 1024 を超えるので"), 1) << log;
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

}  // namespace
