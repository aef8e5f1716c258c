// Items made from one palette entry share its expanded command list: a summon
// of thousands holds the list once, each take runs it as a list of its own
// would run, and nothing an item command does changes it. A summon pays the
// frame's work for each item it builds. The block grid of a wide, nearly
// empty stage makes only the cells play asks for, and reads the rest as empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "core/record.h"
#include "engine/engine_world.h"
#include "engine/item_obj.h"
#include "flow/ed_shot.h"
#include "flow/flow_labels.h"
#include "flow/flow_run.h"
#include "item_cmds.h"
#include "test_support.h"

namespace {

// The item command ステータスの操作: the stage score plus one.
cEdFlowCmd ItemScorePlusOne() {
  cEdFlowCmd c = ScorePlusOne();
  c.m_byList = 1;
  c.m_byKind = 7;
  return c;
}

// アイテム召喚 of n items of stage-palette entry 1 on the summoner, side by
// side with the flow's other commands: a line in front of it whose items are
// spaced by minus their height (all on one spot), moved one block back onto it
// (it faces left).
cEdFlowCmd SummonItems(int n) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_SUMMONITEM, 0));
  MakeEdShot(c.m_Shot);
  c.m_Shot->m_byCount = (uint8_t)n;
  c.m_Shot->m_sFormParam[0] = -2;
  c.m_Shot->m_sOffsetX = 32;
  c.m_Shot->m_bySummonPalette = 1;
  c.m_Shot->m_sSummonIndex = 1;
  return c;
}

int64_t Score() { return g_PlayShell.pfnSave()->nStageScore; }

std::vector<uint8_t> SavedBytes(const cVector<cEdFlowCmd> &cmds) {
  cFile f(std::vector<uint8_t>(), true);
  for (const cEdFlowCmd &c : cmds) const_cast<cEdFlowCmd &>(c).Save(f);
  return f.Bytes();
}

}  // namespace

// The hero's flow summons 4 × 50 items where it stands each frame. The item
// (taken by touch, so it stays) runs a loop of three score-plus-ones:
// expanded, three commands. Every item holds that one list. An item takes part
// from the frame after it is made: then the hero touches it, once, and the take
// adds 3, 600 a frame. The old way (a list copied into each item and each take)
// is run beside it and must give the same lists.
TEST(ItemShare, ItemsOfOneEntryShareItsExpandedListAndEachTakeRunsIt) {
  ScopedValue<int> check{g_bCheckItemCmds, 1};
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11).m_Flows.push_back(TestAlwaysFlow({Loop(4, 1), SummonItems(50)}));
  cEdItem &def = w.stage().m_PaletteItems.At(1);
  def.m_sGraphic = 1;
  def.m_byTakeKind = 1;
  def.m_Cmds = {ItemCmd(ITEMCMD_LOOP, {3, 1}), ItemScorePlusOne()};
  w.Start(1);
  for (int f = 1; f <= 3; ++f) {
    w.Frame();
    ASSERT_EQ(g_ItemList.size(), 200u * f);
    EXPECT_EQ(Score(), 600 * (f - 1));
  }
  std::set<const cVector<cEdFlowCmd> *> lists;
  for (const cItemObj &item : g_ItemList) lists.insert(item.SharedCmds().get());
  ASSERT_EQ(lists.size(), 1u);
  int nScoreCmds = 0;
  for (const cEdFlowCmd &c : g_ItemList.front().Cmds()) nScoreCmds += c.m_byKind == 7;
  EXPECT_EQ(nScoreCmds, 3);
  EXPECT_TRUE(g_ItemList.front().m_EdItem.m_Cmds.empty()) << "the definition's copy holds no commands";
}

// Every item command run from a shared list (after an arrangement, which runs
// on a copy of the command it changes) leaves the list as it was made.
TEST(ItemShare, NoItemCommandChangesTheSharedList) {
  EngineWorld w;
  w.Floor(12);
  w.Hero(3, 11);
  w.Start(1);
  for (int k = 1; k < ITEMCMD_LOOP; ++k) {
    cEdItem &def = w.stage().m_PaletteItems.At(1);
    cEdFlowCmd cmd = ItemCmd(k, {});
    cmd.m_nParam.assign((size_t)std::max(cmd.ParamCount(), 0), 0);
    cEdFlowCmd arrange = ItemCmd(23, {});
    arrange.m_nParam.assign((size_t)std::max(arrange.ParamCount(), 0), 0);
    arrange.m_nParam.At(0) = cmd.CharaKind() >= 0 ? cmd.CharaKind() : 0;
    def.m_Cmds = {arrange, cmd, cmd};
    cItemObj item;
    item.InitFromDef(1, &def, 0);
    const std::vector<uint8_t> before = SavedBytes(item.Cmds());
    for (int take = 0; take < 2; ++take) RunItemObjCmds(item, w.hero());
    EXPECT_EQ(SavedBytes(item.Cmds()), before) << "item command kind " << k;
    w.scene->m_nEndRequest = 0;
  }
}

// Each item a summon builds pays the frame's work, and a summon makes no more
// of its pattern once the frame has spent its guard. With the guard at one
// and a half summon steps of 50 items (75,037 units: 50 × kItemBuiltWork and
// the step's own 25, times 1.5), the first step makes its 50; the second
// begins at 50,058 units (the flow looked at and checked, 8, and the two
// steps) and makes 25 items, the 26th finding 75,058 units spent; the third
// step waits for the next frame. There the 75 items' walk (35 each, 2,625),
// the flow looked at (3) and the third step bring 52,653 units after its 50
// items, and the fourth step makes 23 more (its 24th would start at 75,678):
// 148 after two frames. Without the guard the first frame makes all 200.
TEST(ItemShare, ASummonPaysTheFramesWorkForTheItemsItBuilds) {
  const int64_t step = 50 * kItemBuiltWork + kCmdStepWork;
  for (int64_t guard : {step * 3 / 2, INT64_MAX}) {
    ScopedValue<int64_t> g{g_nFrameWorkGuard, guard};
    EngineWorld w;
    w.Floor(12);
    w.Hero(3, 11).m_Flows.push_back(TestAlwaysFlow({Loop(4, 1), SummonItems(50)}));
    w.stage().m_PaletteItems.At(1).m_sGraphic = 1;
    w.stage().m_PaletteItems.At(1).m_byTakeKind = 2;  // never taken
    w.Start(1);
    w.Frame();
    EXPECT_EQ(g_ItemList.size(), guard == INT64_MAX ? 200u : 75u) << guard;
    w.Frame();
    if (guard != INT64_MAX) {
      EXPECT_EQ(g_ItemList.size(), 148u) << guard;
    }
  }
}

// A stage of 65,535 × 64 blocks (rows of 131,072 cells, 84 rows) with a floor
// of 30 blocks: only the floor's cells and those play hands out are made, and
// the hero walks and lands as on a stage 30 blocks wide. A cell not made reads
// as the empty cell; a cell handed out is made once and keeps its address.
TEST(BlockGrid, AWideEmptyStageMakesOnlyTheCellsPlayAsksFor) {
  std::vector<double> walked;
  for (int width : {30, 65535}) {
    EngineWorld w(width, 64);
    w.Floor(12, 0, 29);
    w.Block(8, 11);
    w.Hero(3, 8);
    w.Start(1);
    w.Keys(2, 0);  // right
    for (int i = 0; i < 60; ++i) w.Frame();
    walked.push_back(w.hero().m_dX);
    walked.push_back(w.hero().m_dY);
    if (width == 30) continue;
    ASSERT_EQ(g_BlockGrid.size(), (size_t)131072 * 84);
    EXPECT_LE(g_BlockGrid.Made(), 40u);
    const cBlockCell *empty = w.scene->PeekCellAt(100, 5);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_sGraphic, 0);
    EXPECT_EQ(empty->m_byHitMode, 0);
    EXPECT_EQ(empty->m_byProtected, 0);
    EXPECT_EQ(empty->m_cExemptGroup, -1);
    const size_t made = g_BlockGrid.Made();
    cBlockCell *cell = w.scene->CellAt(100, 5);
    EXPECT_EQ(g_BlockGrid.Made(), made + 1);
    EXPECT_EQ(w.scene->CellAt(100, 5), cell);
    EXPECT_TRUE(g_BlockGrid.Holds(cell));
    cEdBlock other;
    EXPECT_FALSE(g_BlockGrid.Holds(&other));
  }
  EXPECT_EQ(walked[0], walked[2]);
  EXPECT_EQ(walked[1], walked[3]);
}
