// The nearest chara of a force list, as ターゲットの設定 asks for it: the least
// distance (the two axes' distances between the centres added), of those the
// first in the list, among the charas the mode and the filters let in. A list
// of many charas is asked of the scene's index, which must give what the walk
// of the list gives: every world here is played with the index checking itself
// against the walk, and again with the walk alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/report.h"
#include "engine/engine_world.h"
#include "engine/near_index.h"
#include "engine/shot_emit.h"
#include "flow/flow_run.h"
#include "flow/ed_shot.h"
#include "flow/status_op.h"
#include "test_support.h"

namespace {

constexpr int kSeekerForce = 2, kSoughtForce = 3;

// ターゲットの設定 of the nearest chara into slot 0: of the sought force's
// list, or of every list, by mode (0 on-screen ones first, 1 any, 2 on-screen
// only), leaving itself out; with nCid >= 0 only charas of that chara number.
cEdFlowCmd SeekNearest(int nMode, bool bAllLists = false, int nCid = -1) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_SETTARGET, 0));
  c.m_nParam.At(1) = 2;
  c.m_nParam.At(2) = kSoughtForce;
  c.m_nParam.At(3) = bAllLists;
  c.m_nParam.At(4) = nMode;
  c.m_nParam.At(5) = 1;
  c.m_nParam.At(9) = nCid >= 0;
  c.m_nParam.At(10) = nCid;
  return c;
}

// A chara that stays where it is put (it flies) and lives through the test.
cEdChara &Still(EngineWorld &w, int x, int y, int nForce, int nCid = 0) {
  cEdChara &c = w.Chara(x, y, nForce);
  c.m_byFly = 1;
  c.m_nMhp = 1000;
  c.m_byCid = (uint8_t)nCid;
  return c;
}

// The chara of the list with the number, or null.
cChara *Numbered(int nId) {
  for (cChara &c : g_CharaList)
    if (c.m_nId == nId) return &c;
  return nullptr;
}

struct PICK {
  const char *name;
  int nMode;
  bool bAllLists;
  int nCid;
  // The sought charas, in the order they are placed: block column, row, chara
  // number, force (0: the sought force); column -1 for none.
  struct AT {
    int x, y, cid, force;
  } sought[3];
  int nExpected;  // which of them is the target (its place in sought[])
};

class NearestPick : public ::testing::TestWithParam<PICK> {};

// The seeker stands at column 12, row 6 of a 30 x 15 stage whose screen shows
// columns 0 to 19; a block is 32 dots, so the distances below are in blocks.
// Behind the sought ones, 70 more charas of the sought force stand on one point
// far off the screen (column 28, row 1: 16 + 5 = 21 blocks away), so that the
// list is long; the hero stands at column 1, row 13 (11 + 7 = 18 blocks).
TEST_P(NearestPick, TheTargetIsTheNearestAndOfEqualOnesTheFirstInTheLists) {
  const PICK &pick = GetParam();
  for (int bWalk : {0, 1}) {
    SCOPED_TRACE(bWalk ? "walking the list" : "asking the index");
    const ScopedValue<int> check{g_bCheckNearIndex, 1};
    EngineWorld w(30, 15);
    w.Floor(14);
    w.Hero(1, 13).m_nMhp = 1000;
    Still(w, 12, 6, kSeekerForce).m_Flows.push_back(TestAlwaysFlow({SeekNearest(pick.nMode, pick.bAllLists, pick.nCid)}));
    for (const PICK::AT &a : pick.sought)
      if (a.x >= 0) Still(w, a.x, a.y, a.force ? a.force : kSoughtForce, a.cid);
    for (int i = 0; i < 70; ++i) Still(w, 28, 1, kSoughtForce);
    w.Start(1);
    w.scene->m_bPlainHitPass = bWalk;
    const int nSeeker = w.chara(0).m_nId, nExpected = w.chara(1 + pick.nExpected).m_nId;
    w.Frame();
    cChara *seeker = Numbered(nSeeker);
    ASSERT_NE(seeker, nullptr);
    ASSERT_NE(seeker->m_vecTarget.At(0), nullptr);
    EXPECT_EQ(seeker->m_vecTarget.At(0)->m_nId, nExpected);
  }
}

constexpr PICK::AT kNone = {-1, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, NearestPick,
    ::testing::Values(
        // 2 blocks left and 2 right: equal, the first placed wins, either way round.
        PICK{"EqualOnesTheFirstPlacedLeft", 1, false, -1, {{10, 6, 0, 0}, {14, 6, 0, 0}, kNone}, 0},
        PICK{"EqualOnesTheFirstPlacedRight", 1, false, -1, {{14, 6, 0, 0}, {10, 6, 0, 0}, kNone}, 0},
        // 2 straight down against 1 + 1 diagonally: equal again, the first wins.
        PICK{"EqualAlongDifferentAxes", 1, false, -1, {{12, 8, 0, 0}, {13, 7, 0, 0}, kNone}, 0},
        // 3, 2 and 1 blocks away in the order placed: the nearest wins, placed last.
        PICK{"TheNearestOverTheFirst", 1, false, -1, {{15, 6, 0, 0}, {12, 4, 0, 0}, {12, 7, 0, 0}}, 2},
        // Chara number 2 only: the nearest (1 block) is number 1, then 3 and 4 blocks.
        PICK{"AFilterLeavesTheNearestOut", 1, false, 2, {{12, 7, 1, 0}, {9, 6, 2, 0}, {12, 10, 2, 0}}, 1},
        // Column 21 is off the screen, 9 blocks away; column 2 on it, 10 blocks away.
        PICK{"AnyModeTakesTheOneOffTheScreen", 1, false, -1, {{21, 6, 0, 0}, {2, 6, 0, 0}, kNone}, 0},
        PICK{"OnScreenOnlyLeavesItOut", 2, false, -1, {{21, 6, 0, 0}, {2, 6, 0, 0}, kNone}, 1},
        PICK{"OnScreenFirstPrefersTheScreen", 0, false, -1, {{21, 6, 0, 0}, {2, 6, 0, 0}, kNone}, 1},
        // Chara number 1 only: none on the screen, so the nearest off it.
        PICK{"OnScreenFirstElseOffIt", 0, false, 1, {{21, 6, 1, 0}, {2, 6, 0, 0}, {25, 6, 1, 0}}, 0},
        // Force 1 holds a chara 1 block away, the sought force one 3 blocks away.
        PICK{"OneListOnlyItsOwn", 1, false, -1, {{12, 9, 0, 0}, {11, 6, 0, 1}, kNone}, 0},
        PICK{"EveryListTheNearestOfThem", 1, true, -1, {{12, 9, 0, 0}, {11, 6, 0, 1}, kNone}, 1},
        // 2 blocks each, in force 3 placed first and in force 1: the first list wins.
        PICK{"EqualOnesOfEveryListTheFirstList", 1, true, -1, {{12, 8, 0, 0}, {12, 4, 0, 1}, kNone}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// A summon of n charas of palette entry 1 of the summoner's force, side by side with the flow's other commands.
cEdFlowCmd SummonOwnKind(int n) {
  cEdFlowCmd c = Parallel(SummonFromPalette(n));
  c.m_sTime = 0;
  c.m_Shot->m_bOwnerForce = 1;
  return c;
}

// Every chara and what its target slots hold, by number.
std::string Crowd() {
  std::string s;
  for (const cChara &c : g_CharaList) {
    s += std::to_string(c.m_nId) + "@" + std::to_string(c.CenterX()) + "," + std::to_string(c.CenterY()) + ">";
    for (const cCharaBase *t : c.m_vecTarget) s += (t ? std::to_string(t->m_nId) : "-") + " ";
    s += "\n";
  }
  return s;
}

// 150 seekers of two forces (75 each) pace up and down or left and right, each step set
// a target slot to the nearest chara by a mode and a filter of their own,
// warp onto it or grow; summoners bring more that live half a second; the
// hero walks right, so that the screen passes over them. The index checks
// every answer against the walk, and the whole crowd ends as it does when the
// walk answers.
TEST(NearestIndex, ACrowdThatMovesAndChangesFindsWhatTheWalkFinds) {
  auto play = [](int bWalk) {
    const ScopedValue<int> check{g_bCheckNearIndex, 1};
    EngineWorld w(60, 15);
    w.Floor(14);
    w.Hero(1, 13).m_nMhp = 100000;
    for (int i = 0; i < 150; ++i) {
      const int nMode = i % 3, nSlot = i % 4;
      cEdChara &c = w.Chara(3 + (i * 7) % 55, 2 + (i * 5) % 11, i % 2 ? 1 : kSoughtForce);
      c.m_nMhp = 100000;
      c.m_byFly = (uint8_t)(i % 2);
      c.m_byCid = (uint8_t)(i % 3);
      cEdFlowCmd seek = SeekNearest(nMode, i % 5 == 0, i % 7 == 0 ? 1 : -1);
      seek.m_nParam.At(0) = nSlot;
      seek.m_nParam.At(2) = i % 3 ? kSoughtForce : 1;
      cEdFlowCmd then = i % 4 == 1 ? WarpBy(2 + 4 * (i % 2), 1, nSlot + 1) : i % 4 == 2 ? StatusOp2(5, 1 + i % 2)
                                                                                        : TestCmd(FLOWCMD_WAIT, 1);
      c.m_Flows.push_back(TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 1 + i % 3), seek, then}));
      c.m_Flows.push_back(TestAlwaysFlow({TestMove(i % 2 ? 2 + i % 2 : 6 + i % 2, 5 + i % 9, 10 + i % 20),
                                          TestMove(i % 2 ? 3 - i % 2 : 7 - i % 2, 5 + i % 9, 10 + i % 20)}));
    }
    cEdChara kind = w.Chara(0, 0, kSoughtForce);
    w.stage().m_PlacedCharas.pop_back();
    kind.m_nMhp = 100000;
    kind.m_byFly = 1;
    kind.m_Flows.push_back(TestAlwaysFlow({SeekNearest(1)}));
    w.stage().m_PaletteCharas.At(1) = kind;
    for (int x : {10, 30, 50}) {
      cEdFlowCmd summon = SummonOwnKind(2);
      summon.m_sTime = 20;
      summon.m_Shot->m_bRangeLimit = 1;
      summon.m_Shot->m_sRange = 5;
      Still(w, x, 3, kSoughtForce).m_Flows.push_back(TestAlwaysFlow({summon}));
    }
    w.Start(1);
    w.scene->m_bPlainHitPass = bWalk;
    w.Keys(2, 0);
    std::string log;
    for (int f = 0; f < 240; ++f) {
      w.Frame();
      if (f % 40 == 39) log += Crowd();
    }
    EXPECT_EQ(w.scene->m_nState, 2);
    EXPECT_GT(g_CharaList.size(), 150u);
    return log;
  };
  const std::string indexed = play(0), walked = play(1);
  EXPECT_TRUE(indexed == walked);
}

// ステータスの操作 setting the chara's own chara number to n.
cEdFlowCmd SetOwnCid(int n) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_STATUSOP, 0));
  c.m_nParam.assign((size_t)c.ParamCount(), 0);
  c.m_nParam.At(4) = 5;  // the chara number
  c.m_nParam.At(5) = STATUSOP_SET;
  c.m_nParam.At(7) = n;
  return c;
}

// 90 charas of the sought force stand on three points, their chara numbers
// going between 1 and 2 each at a pace of its own, and some of them vanish
// in turn; 24 seekers on four points ask each step for the nearest of chara
// number 1 or 2, or of any, by every mode. The same questions come again and
// again while the list stands still, but the charas that answer them keep
// changing: every answer, however it was found, is the walk's.
TEST(NearestIndex, AStandingCrowdWhoseCharasChangeFindsWhatTheWalkFinds) {
  auto play = [](int bWalk, int bCheck) {
    const ScopedValue<int> check{g_bCheckNearIndex, bCheck};
    EngineWorld w(30, 15);
    w.Floor(14);
    w.Hero(1, 13).m_nMhp = 100000;
    const int points[3][2] = {{8, 4}, {15, 9}, {22, 4}};
    for (int i = 0; i < 90; ++i) {
      cEdChara &c = Still(w, points[i % 3][0], points[i % 3][1], kSoughtForce, 1 + i % 2);
      c.m_Flows.push_back(TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 1 + i % 5), SetOwnCid(1 + (i + 1) % 2),
                                          TestCmd(FLOWCMD_WAIT, 2 + i % 3), SetOwnCid(1 + i % 2)}));
      if (i % 9 == 4) c.m_Flows.push_back(TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 5 + i), StatusOp2(0, 0)}));
    }
    // Seekers on one point with one mode ask the same question, unless
    // they leave themselves out (one in six).
    for (int i = 0; i < 24; ++i) {
      const int nPoint = i % 4;
      cEdFlowCmd seek = SeekNearest((i / 4) % 3, nPoint == 3, nPoint == 0 ? -1 : 1 + nPoint % 2);
      seek.m_nParam.At(0) = i % 4;
      seek.m_nParam.At(5) = i % 6 == 5;
      Still(w, 5 + 6 * nPoint, 2 + 3 * nPoint, kSeekerForce).m_Flows.push_back(TestAlwaysFlow({seek}));
    }
    w.Start(1);
    w.scene->m_bPlainHitPass = bWalk;
    std::string log;
    for (int f = 0; f < 150; ++f) {
      w.Frame();
      log += Crowd();
    }
    EXPECT_EQ(w.scene->m_nState, 2);
    EXPECT_LT(g_CharaList.size(), 114u);  // some vanished
    return log;
  };
  const std::string walked = play(1, 0);
  EXPECT_TRUE(play(0, 0) == walked);  // the kept answers as they are used
  EXPECT_TRUE(play(0, 1) == walked);  // each kept answer also held to a search
}

// A 20 x 15 stage whose first chara (column 10, row 6) runs the summons of its
// own kind (palette entry 1 is that chara) beside a setting of its target to
// the nearest chara of all the lists, itself among them.
void SelfSummoningWorld(EngineWorld &w, const std::vector<cEdFlowCmd> &summons) {
  w.Floor(14);
  w.Hero(1, 13).m_nMhp = 100000;
  cEdFlowCmd seek = SeekNearest(1, true);
  seek.m_nParam.At(5) = 0;
  cEdChara &first = Still(w, 10, 6, kSoughtForce);
  cEdFlow flow = TestAlwaysFlow({seek});
  flow.m_Cmd.insert(flow.m_Cmd.begin(), summons.begin(), summons.end());
  first.m_Flows.push_back(flow);
  w.stage().m_PaletteCharas.At(1) = first;
}

// A chara that summons two of its own kind every step, each of which does the
// same and sets its target to the nearest chara of all the lists (itself
// among them): 1, 3, 9, ... charas, until the stage's 16,384 charas; there
// every summon is refused, the report says so once, and every chara still
// seeks each step. The frame of 16,384 charas asks far less than the guard.
TEST(NearestIndex, ASelfSummoningCrowdSeeksOnAtTheBoundOfCharas) {
  ScopedTempCwd cwd{"near-bound"};
  const ScopedValue<std::string> report{g_ReportPath};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  EngineWorld w(20, 15);
  SelfSummoningWorld(w, {SummonOwnKind(2)});
  w.Start(1);
  for (int f = 0; f < 14; ++f) {
    w.Frame();
    ASSERT_EQ(w.scene->m_nState, 2) << "frame " << f;
  }
  EXPECT_EQ(g_CharaList.size(), (size_t)kMaxLiveSpawned);
  int nSeeking = 0;
  for (const cChara &c : g_CharaList) nSeeking += c.m_vecTarget.At(0) != nullptr && c.m_vecTarget.At(0) != &w.hero();
  EXPECT_EQ(nSeeking, kMaxLiveSpawned);
  const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(CountOf(log, "\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, "no more objects made in this step"), 1) << log;
}

// A chara whose one step summons 127 charas of a kind with no flows in each
// formation, 50 rows to a thunder, three times over, then its own kind by
// every formation, straight and aimed: the thunders alone (3 x 127 x 50 =
// 19,050) reach the bound of 16,384 charas, each thunder's charas using up a
// frame's work in building: the chara's step is run by itself, each time with
// a frame's work to spend, until they do, and three times more. Every summon
// of those is refused, most without
// working out where their objects would go, which must come to what the
// pattern played out comes to (the flow check plays it out and stops at any
// object made), the report's one line among it.
TEST(NearestIndex, AtTheBoundEverySummonIsRefusedAsThePatternPlayedOutIs) {
  auto play = [](int bCheck) {
    const ScopedValue<int> check{g_bCheckFlowLinks, bCheck};
    ScopedTempCwd cwd{"summon-bound"};
    const ScopedValue<std::string> report{g_ReportPath};
    EXPECT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
    std::vector<cEdFlowCmd> summons;
    for (int nTimes = 0; nTimes < 3; ++nTimes)
      for (int nFormation = 0; nFormation < 6; ++nFormation) {
        cEdFlowCmd mass = SummonOwnKind(127);
        mass.m_Shot->m_sSummonIndex = 2;
        mass.m_Shot->m_byFormation = (uint8_t)nFormation;
        mass.m_Shot->m_sFormParam[1] = 50;
        summons.push_back(mass);
      }
    for (int nFormation = 0; nFormation < 6; ++nFormation)
      for (int bAimed : {0, 1}) {
        cEdFlowCmd summon = SummonOwnKind(1);
        summon.m_Shot->m_byFormation = (uint8_t)nFormation;
        summon.m_Shot->m_byOptB = (uint8_t)bAimed;
        summon.m_Shot->m_sFormParam[1] = 1;  // the rows of a thunder
        summons.push_back(summon);
      }
    EngineWorld w(20, 15);
    SelfSummoningWorld(w, summons);
    w.stage().m_PaletteCharas.resize(3);
    w.stage().m_PaletteCharas.At(2) = w.stage().m_PaletteCharas.At(1);
    w.stage().m_PaletteCharas.At(2).m_Flows.clear();
    w.Start(1);
    w.Frame();
    EXPECT_EQ(w.scene->m_nState, 2);
    cChara &first = w.chara(0);
    auto step = [&]() {
      w.scene->m_Budget = FRAMEBUDGET();
      first.FireFlows(FLOWTRIGGER_ALWAYS);
      first.RunFlows(0);
    };
    for (int i = 0; i < 10 && g_CharaList.size() < (size_t)kMaxLiveSpawned; ++i) step();
    EXPECT_EQ(g_CharaList.size(), (size_t)kMaxLiveSpawned);
    for (int i = 0; i < 3; ++i) step();
    EXPECT_EQ(g_CharaList.size(), (size_t)kMaxLiveSpawned);
    const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
    EXPECT_EQ(CountOf(log, "no more objects made in this step"), 1) << log;
    return Crowd() + log;
  };
  const std::string shortcut = play(0);
  EXPECT_TRUE(play(1) == shortcut);
}

}  // namespace

namespace {

// ターゲットの設定 of the first chara, or the nearest (any mode), of the sought
// force's list with chara ID nCid into slot nSlot; finding none empties it.
cEdFlowCmd SeekCid(int nSlot, bool bNearest, int nCid) {
  cEdFlowCmd c = SeekNearest(1, false, nCid);
  c.m_nParam.At(0) = nSlot;
  c.m_nParam.At(1) = bNearest ? 2 : 3;
  return c;
}

struct CIDCHANGE {
  const char *name;
  // Puts in the world the charas through which the sought force comes to
  // have a chara of ID 7 now and then, and to have none between.
  void (*build)(EngineWorld &w);
};

class CidSearch : public ::testing::TestWithParam<CIDCHANGE> {};

// 100 charas of chara ID 0 of the sought force stand in a row; the case's
// charas take chara ID 7 and lose it, or come and go with it. A seeker asks
// each step for the first chara and the nearest of ID 7. While none of the
// list has it, the count of the list's IDs answers without a search; whenever
// one has it, it is found: every frame's answers are the walk's, with the
// count held to the walk and without.
TEST_P(CidSearch, TheCountOfTheListsIdsAnswersAsTheWalkDoes) {
  auto play = [](void (*build)(EngineWorld &), int bWalk, int bCheck) {
    const ScopedValue<int> check{g_bCheckNearIndex, bCheck};
    EngineWorld w(30, 15);
    w.Floor(14);
    w.Hero(1, 13).m_nMhp = 100000;
    for (int i = 0; i < 100; ++i) Still(w, 3 + i % 25, 2 + i / 25, kSoughtForce);
    build(w);
    Still(w, 15, 10, kSeekerForce).m_Flows.push_back(TestAlwaysFlow({SeekCid(0, false, 7), SeekCid(1, true, 7)}));
    w.Start(1);
    w.scene->m_bPlainHitPass = bWalk;
    std::string log;
    int nFound = 0, nNone = 0;
    for (int f = 0; f < 150; ++f) {
      w.Frame();
      const cChara &seeker = *std::find_if(g_CharaList.begin(), g_CharaList.end(),
                                           [](const cChara &c) { return c.m_nGroup == kSeekerForce; });
      for (const cCharaBase *t : {seeker.m_vecTarget.At(0), seeker.m_vecTarget.At(1)}) {
        log += t ? std::to_string(t->m_nId) + " " : "- ";
        (t ? nFound : nNone) += 1;
      }
      log += "\n";
    }
    EXPECT_EQ(w.scene->m_nState, 2);
    EXPECT_GT(nFound, 20);
    EXPECT_GT(nNone, 20);
    return log;
  };
  const CIDCHANGE &c = GetParam();
  const std::string walked = play(c.build, 1, 0);
  EXPECT_TRUE(play(c.build, 0, 0) == walked);
  EXPECT_TRUE(play(c.build, 0, 1) == walked);
}

void TakesItByStatusOp(EngineWorld &w) {
  Still(w, 20, 8, kSoughtForce)
      .m_Flows.push_back(TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 3), SetOwnCid(7), TestCmd(FLOWCMD_WAIT, 3), SetOwnCid(0)}));
}
void TakesItByCode(EngineWorld &w) {
  Still(w, 20, 8, kSoughtForce)
      .m_Flows.push_back(
          TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 3), TestCode("cid = 7"), TestCmd(FLOWCMD_WAIT, 3), TestCode("cid = 0")}));
}
// A summoner brings one chara of ID 7 every 6 tenths, which lives 3 tenths.
void ComesAndGoes(EngineWorld &w) {
  cEdChara kind = w.Chara(0, 0, kSoughtForce);
  w.stage().m_PlacedCharas.pop_back();
  kind.m_byFly = 1;
  kind.m_byCid = 7;
  w.stage().m_PaletteCharas.At(1) = kind;
  cEdFlowCmd summon = SummonOwnKind(1);
  summon.m_Shot->m_bRangeLimit = 1;
  summon.m_Shot->m_sRange = 3;
  Still(w, 20, 8, kSoughtForce).m_Flows.push_back(TestAlwaysFlow({summon, TestCmd(FLOWCMD_WAIT, 6)}));
}
// Ten charas of ID 7 vanish one after the other.
void VanishOneByOne(EngineWorld &w) {
  for (int i = 0; i < 10; ++i)
    Still(w, 18 + i, 8, kSoughtForce, 7).m_Flows.push_back(TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 2 + 2 * i), StatusOp2(0, 0)}));
}

INSTANTIATE_TEST_SUITE_P(Changes, CidSearch,
                         ::testing::Values(CIDCHANGE{"ByAStatusOperation", TakesItByStatusOp},
                                           CIDCHANGE{"ByACodeText", TakesItByCode},
                                           CIDCHANGE{"ByComingAndGoing", ComesAndGoes},
                                           CIDCHANGE{"ByVanishing", VanishOneByOne}),
                         [](const auto &info) { return std::string(info.param.name); });

// A seeker asks 1,000 times a step for the first chara and the nearest of a
// chara ID that none of the 200 charas of the list has. Walked, each search
// reads the 200 charas: the frame pays at least 2 x 1,000 x 200 x
// kCharaSearchWork more than when the count of the list's IDs answers them,
// which takes one walk of the list and is kept while nothing changes (the
// second frame is compared: the count was taken in the first).
TEST(NearestIndex, SearchesForAnIdNoCharaHasAreAnsweredByTheCount) {
  auto work = [](int bWalk) {
    EngineWorld w(30, 15);
    w.Floor(14);
    w.Hero(1, 13).m_nMhp = 100000;
    for (int i = 0; i < 200; ++i) Still(w, 3 + i % 25, 2 + i / 25, kSoughtForce);
    Still(w, 15, 10, kSeekerForce)
        .m_Flows.push_back(TestAlwaysFlow({TestLoop(1000, 2), SeekCid(0, false, 7), SeekCid(1, true, 7)}));
    w.Start(1);
    w.scene->m_bPlainHitPass = bWalk;
    w.Frame();
    w.Frame();
    EXPECT_EQ(w.chara(200).m_vecTarget.At(0), nullptr);
    EXPECT_EQ(w.chara(200).m_vecTarget.At(1), nullptr);
    return w.scene->m_Budget.nWork;
  };
  const int64_t nCounted = work(0), nWalked = work(1);
  EXPECT_GE(nWalked - nCounted, 2 * 1000 * 200 * kCharaSearchWork * 9 / 10);
}

// A seeker's loop of 2,000 searches for the first chara of chara ID 7 in a
// list of 301 charas, of which only the last has it: each search reads all
// 301 charas and pays 301 x kCharaSearchWork, with its step 2,207 units.
// Under a guard of 1,000,000 units a frame, a frame makes at most 454 of them
// (the crowd's own turns pay too), the report says once that the frame's work
// ran out, and the loop goes on frame after frame to the same target as a
// frame without the guard, which makes all 2,000 at once.
TEST(NearestIndex, AWalkingSearchStopsTheFrameAtTheGuardAndGoesOnNextFrame) {
  ScopedTempCwd cwd{"search-guard"};
  const ScopedValue<std::string> report{g_ReportPath};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  auto play = [](int64_t nGuard, std::vector<int> &searches) {
    const ScopedValue<int64_t> guard{g_nFrameWorkGuard, nGuard};
    EngineWorld w(30, 15);
    w.Floor(14);
    w.Hero(1, 13).m_nMhp = 100000;
    cEdFlowCmd rest = TestCmd(FLOWCMD_WAIT, 32767);
    Still(w, 15, 10, kSeekerForce).m_Flows.push_back(TestAlwaysFlow({TestLoop(2000, 1), SeekCid(0, false, 7), rest}));
    for (int i = 0; i < 301; ++i) Still(w, 3 + i % 25, 2 + i / 25, kSoughtForce, i == 300 ? 7 : 0);
    w.Start(1);
    const int nLast = w.chara(301).m_nId;
    int nDone = 0;
    for (int f = 0; f < 30 && nDone < 2000; ++f) {
      w.Frame();
      const int nNow = DoneCmds(w.chara(0).m_vecFlowRun.At(0), FLOWCMD_SETTARGET);
      searches.push_back(nNow - nDone);
      nDone = nNow;
    }
    EXPECT_EQ(nDone, 2000);
    EXPECT_NE(w.chara(0).m_vecTarget.At(0), nullptr);
    EXPECT_EQ(w.chara(0).m_vecTarget.At(0)->m_nId, nLast);
  };
  std::vector<int> unguarded, guarded;
  play(INT64_MAX, unguarded);
  EXPECT_EQ(unguarded, std::vector<int>{2000});
  play(1000000, guarded);
  ASSERT_GE(guarded.size(), 5u);
  for (size_t f = 0; f + 1 < guarded.size(); ++f) {
    EXPECT_GE(guarded[f], 1) << "frame " << f;
    EXPECT_LE(guarded[f], 454) << "frame " << f;
  }
  const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(CountOf(log, "1 フレームの処理の量が 1000000 を超えた"), 1) << log;
}

}  // namespace
