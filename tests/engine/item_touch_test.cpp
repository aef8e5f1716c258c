// The items the hero touches: an item taken again after letting go acts once a
// touch, until the hero's item box leaves it or the item goes. The hero keeps
// their numbers in a set; with the index check on, a plain list of them is
// walked beside it for every question and a difference stops the program.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "engine/engine_world.h"
#include "engine/hero.h"
#include "engine/id_set.h"
#include "engine/item_obj.h"
#include "engine/play_shell.h"
#include "flow/flow_labels.h"
#include "test_support.h"

namespace {

// An item taken again after letting go whose command adds 1 to stage variable n.
cEdItem &CountingTouchItem(EngineWorld &w, int x, int y, int n) {
  cEdItem &item = w.Item(x, y);
  item.m_byTakeKind = 1;
  cEdFlowCmd code;
  code.m_byList = 1;
  code.m_byKind = (uint8_t)(FLOWCMD_RUNCODE - kItemCmdKindOffset);
  code.m_strText = "S" + std::to_string(n) + " = S" + std::to_string(n) + " + 1";
  item.m_Cmds.push_back(code);
  return item;
}

HITRECT BoxOf(const cItemObj &it) { return {it.m_dX, it.m_dY, it.m_dRight, it.m_dBottom}; }

}  // namespace

// Every test runs with the index check on from before the hero is set up.
class ItemTouch : public ::testing::Test {
protected:
  // The stage set up at speed level 1, its variables all 0.
  void Start() {
    w.Start(1);
    w.scene->m_vecStageVar.assign(1001, 0);
  }
  const ScopedValue<int> check{g_bCheckBlockIndex, 1};
  EngineWorld w;
};
using ItemTouchDeathTest = ItemTouch;

// Two touch items side by side (A, then B two blocks to its right) and a third,
// C, that the hero's item box never reaches. The box is put over A, over both
// (the span between them), over B, or nowhere, and the pick-up runs once each
// time: an item acts when the box comes onto it, not while it stays, and again
// once it has left and comes back.
TEST_F(ItemTouch, AnItemActsOnceATouch) {
  w.Floor(14);
  w.Hero(2, 13);
  CountingTouchItem(w, 8, 12, 1);
  CountingTouchItem(w, 10, 12, 2);
  CountingTouchItem(w, 20, 12, 3);
  Start();
  ASSERT_EQ(g_ItemList.size(), 3u);
  const HITRECT a = BoxOf(g_ItemList.front()), b = BoxOf(*std::next(g_ItemList.begin()));
  const HITRECT both = {a.left, a.top, b.right, b.bottom}, none = {a.left - 200, a.top, a.left - 190, a.bottom};
  const struct {
    const char *what;
    HITRECT box;
    int nA, nB;       // the times each has acted so far
    size_t nTouched;  // the items the hero touches after the pick-up
  } steps[] = {
      {"onto A", a, 1, 0, 1},        {"A stays, onto B", both, 1, 1, 2}, {"off A, B stays", b, 1, 1, 1},
      {"back onto A", both, 2, 1, 2}, {"off both", none, 2, 1, 0},         {"onto B again", b, 2, 2, 1},
  };
  for (const auto &s : steps) {
    w.hero().m_rcHit3 = s.box;
    EXPECT_EQ(w.scene->PickUpItems(w.hero()), 0) << s.what;
    EXPECT_EQ(w.scene->m_vecStageVar.At(1), s.nA) << s.what;
    EXPECT_EQ(w.scene->m_vecStageVar.At(2), s.nB) << s.what;
    EXPECT_EQ(w.scene->m_vecStageVar.At(3), 0) << s.what;
    EXPECT_EQ(w.hero().TouchedItemCount(), s.nTouched) << s.what;
  }
  EXPECT_EQ(g_ItemList.size(), 3u);  // none is used up
}

// An item that goes while the hero stands on it (its life ends) leaves the
// hero's touched items; one the hero stands on that stays is still touched.
TEST_F(ItemTouch, AnItemThatGoesIsTouchedNoMore) {
  w.Floor(12);
  w.Hero(3, 11);
  CountingTouchItem(w, 3, 11, 1);
  CountingTouchItem(w, 3, 11, 2);
  Start();
  ASSERT_EQ(g_ItemList.size(), 2u);
  const int nGoing = g_ItemList.front().m_nId, nStaying = g_ItemList.back().m_nId;
  w.hero().m_rcHit3 = BoxOf(g_ItemList.front());
  w.scene->PickUpItems(w.hero());
  ASSERT_EQ(w.hero().TouchedItemCount(), 2u);
  g_ItemList.front().m_nLifeCount = 0;  // its life ends in the next sub-step
  w.Frame();
  ASSERT_EQ(g_ItemList.size(), 1u);
  EXPECT_TRUE(w.hero().IsItemUntouched(nGoing));
  EXPECT_FALSE(w.hero().IsItemUntouched(nStaying));
  EXPECT_EQ(w.hero().TouchedItemCount(), 1u);
  EXPECT_EQ(w.scene->m_vecStageVar.At(2), 1);  // touched since the first pick-up: not again
}

// The touched set answers as the walk of a list of the same numbers, under
// the check that walks the list beside it, for any number (the one that marks
// a free slot of the table, 0 and negative ones included), while it grows past
// its first sizes and while numbers leave from the middle of its runs: a
// number is touched when it was noted and its touch has not ended since.
TEST_F(ItemTouch, TheSetAnswersAsTheWalk) {
  w.Floor(12);
  w.Hero(3, 11);
  Start();
  cHero &hero = w.hero();
  std::vector<int> ids = {0, -1, INT_MIN, INT_MAX, INT_MIN + 1, 7};
  for (int i = 0; i < 400; ++i) ids.push_back(1000 + i);       // numbered in turn, as a summon's items are
  for (int i = 0; i < 100; ++i) ids.push_back(64 * 1024 * i);  // far apart, one low bit pattern
  std::set<int> touched;
  auto askAll = [&](const char *when) {
    for (int id : ids) EXPECT_EQ(hero.IsItemUntouched(id), touched.count(id) == 0) << when << " item " << id;
    EXPECT_EQ(hero.TouchedItemCount(), touched.size()) << when;
  };
  for (int id : ids) hero.NoteItemTouch(id), touched.insert(id);
  askAll("all noted");
  // Every third leaves, then every other of the rest, then a number never noted.
  for (size_t i = 0; i < ids.size(); i += 3) hero.EndItemTouch(ids[i]), touched.erase(ids[i]);
  askAll("a third gone");
  for (size_t i = 1; i < ids.size(); i += 2) hero.EndItemTouch(ids[i]), touched.erase(ids[i]);
  hero.EndItemTouch(999);
  askAll("most gone");
  for (size_t i = 0; i < ids.size(); i += 5) hero.NoteItemTouch(ids[i]), touched.insert(ids[i]);
  askAll("some back");
  for (int id : ids) hero.EndItemTouch(id);
  touched.clear();
  askAll("none left");
}

// Ten items taken again after letting go, of one command (the score plus
// one): four away from the hero (left of it, first in the list), six where it
// stands. At speed level 1, with no charas and no flows, the frame's work before
// the pick-up is the items' walk, 10 x 35 = 350 units; each item away pays 10
// for the end of its touch, each one the hero overlaps 25 for its question and,
// when the touch is new, 10 for its command. The pass asks the guard of 500
// before each item. The first frame: 350 + 4 x 10 = 390 before the first of the
// six, asked at 390, 425, 460 and 495 and taken (the score 4, the work 530):
// the fifth waits. The second: 390 again, the four touched already pay 25
// each (490), the fifth is taken (490 < 500; the score 5) and the sixth waits at
// 525. Under the player's guard the last one is taken in the next frame.
TEST_F(ItemTouch, ThePickUpPaysForEachTouchItemAndStopsAtTheGuard) {
  ASSERT_EQ(kItemWalkWork, 35);
  ASSERT_EQ(kItemCmdWork, 10);
  cEdFlowCmd score = ScorePlusOne();
  score.m_byList = 1;
  score.m_byKind = 7;
  w.Floor(12);
  w.Hero(3, 11);
  for (int i = 0; i < 10; ++i) {
    cEdItem &item = w.Item(i < 4 ? 1 : 3, 11);
    item.m_byTakeKind = 1;
    item.m_Cmds = {score};
  }
  Start();
  ASSERT_EQ(g_ItemList.size(), 10u);
  auto score_now = [] { return g_PlayShell.pfnSave()->nStageScore; };
  {
    const ScopedValue<int64_t> guard{g_nFrameWorkGuard, 500};
    w.Frame();
    EXPECT_EQ(score_now(), 4);
    w.Frame();
    EXPECT_EQ(score_now(), 5);
  }
  w.Frame();
  EXPECT_EQ(score_now(), 6);
  EXPECT_EQ(w.hero().TouchedItemCount(), 6u);
  EXPECT_EQ(g_ItemList.size(), 10u);
}

// The check stops the program with both answers when the set and the walk differ.
TEST_F(ItemTouchDeathTest, ADifferenceStopsTheProgram) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  w.Floor(12);
  w.Hero(3, 11);
  Start();
  w.hero().m_lstTouchWalk.push_back(5);
  EXPECT_DEATH(w.hero().IsItemUntouched(5), "item pick-up: hero [0-9]+: the walk of its touched items says item 5 is "
                                            "touched, the set says untouched");
}
