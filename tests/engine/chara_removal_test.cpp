// Charas taken out of play while a part of the frame still uses them: the
// chara being stepped asks for the death pass, and a chara that dies there
// vanishes or kills the stepper through its death flow or its item. The
// stepper's turn ends, it leaves the list and every link to it, the walk goes
// on with the chara after it, and play goes on (the dev build's sanitizer
// sees any read of a freed chara).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/globals.h"
#include "engine/engine_world.h"
#include "flow/status_op.h"
#include "test_support.h"

namespace {

// 消滅 of the charas of force list nForce, on screen or not.
cEdFlowCmd VanishForce(int nForce) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_VANISH, 0));
  c.m_nParam.At(0) = 0;
  c.m_nParam.At(1) = nForce;
  c.m_nParam.At(2) = 1;
  return c;
}
// コードの実行 of one text.
cEdFlowCmd Code(const char *szText) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_RUNCODE, 0));
  c.m_strText = szText;
  return c;
}
cEdFlow DeathFlow(std::initializer_list<cEdFlowCmd> cmds) {
  cEdFlow f;
  f.m_byTrigger = FLOWTRIGGER_DIED;
  f.m_Cmd = cmds;
  return f;
}
// The killer's flow: the nearest chara of force nForce into slot 1, then 50 of its HP taken.
cEdFlow KillNearestOf(int nForce) { return TestAlwaysFlow({TargetNearestOf(0, nForce), Code("tg1.hp = tg1.hp - 50")}); }
// A chara that counts its own turns in common variable 1.
cEdFlow CountTurns() { return TestAlwaysFlow({Code("C1 = C1 + 1")}); }

// The stage: a floor, the hero far to the left, then the charas a case places
// in the list's order: the victim first (HP 1), the killer after it, and
// last a chara that counts its turns.
struct REMOVALWORLD {
  EngineWorld w;
  REMOVALWORLD() {
    w.Floor(12);
    w.Hero(1, 11).m_nMhp = 1000;
  }
  // Placed charas 1, 2 and 3 (the hero is 0).
  cEdChara &victim() { return w.stage().m_PlacedCharas.At(1); }
  cEdChara &killer() { return w.stage().m_PlacedCharas.At(2); }
  void Place(int nVictimForce, int nKillerForce) {
    w.Chara(10, 11, nVictimForce).m_nMhp = 1;
    w.Chara(14, 11, nKillerForce).m_nMhp = 100;
    cEdChara &counter = w.Chara(18, 11, 5);
    counter.m_nMhp = 100;
    counter.m_Flows.push_back(CountTurns());
  }
  // The charas in the list by what they are: the three placed ones by their
  // numbers at the start, any other one a summon.
  std::vector<int> placed;
  void NoteNumbers() {
    for (const cChara &c : g_CharaList) placed.push_back(c.m_nId);
  }
  std::string Left() const {
    static const char *const kRoles[] = {"victim", "killer", "counter"};
    std::string s;
    for (const cChara &c : g_CharaList) {
      const char *role = "summon";
      for (size_t i = 0; i < placed.size() && i < 3; ++i)
        if (placed[i] == c.m_nId) role = kRoles[i];
      s += std::string(s.empty() ? "" : " ") + role;
    }
    return s;
  }
};

struct REMOVALCASE {
  const char *name;
  void (*pfnBuild)(REMOVALWORLD &r);
  const char *expected;  // the charas left after the first frame
};

const REMOVALCASE kCases[] = {
    // The killer (force 3) kills the victim (force 2), whose death vanishes force 3.
    {"DeathVanishesTheKillersForce",
     [](REMOVALWORLD &r) {
       r.Place(2, 3);
       r.killer().m_Flows.push_back(KillNearestOf(2));
       r.victim().m_Flows.push_back(DeathFlow({VanishForce(3)}));
     },
     "counter"},
    // Both in force 3: the death vanishes its own force, the killer with it.
    {"DeathVanishesItsOwnForce",
     [](REMOVALWORLD &r) {
       r.Place(3, 3);
       r.killer().m_Flows.push_back(KillNearestOf(3));
       r.victim().m_Flows.push_back(DeathFlow({VanishForce(3)}));
     },
     "counter"},
    // The death flow takes the killer into a slot and sets its HP to 0: the
    // death pass kills the killer in the same walk.
    {"DeathFlowKillsTheKiller",
     [](REMOVALWORLD &r) {
       r.Place(2, 3);
       r.killer().m_Flows.push_back(KillNearestOf(2));
       r.victim().m_Flows.push_back(DeathFlow({TargetNearestOf(0, 3), Code("tg1.hp = 0")}));
     },
     "counter"},
    // Killed charas stay for their death display: the death pass keeps the
    // victim (its display, with no death effect, ends in the frame's drawing)
    // and its death vanishes the killer all the same.
    {"KeptDeadVictimVanishesTheKiller",
     [](REMOVALWORLD &r) {
       r.Place(2, 3);
       g_SystemData.m_bKeepDeadChara = 1;
       r.killer().m_Flows.push_back(KillNearestOf(2));
       r.victim().m_Flows.push_back(DeathFlow({VanishForce(3)}));
     },
     "counter"},
    // The killer is a block chara, stepped before the hero.
    {"BlockCharaKiller",
     [](REMOVALWORLD &r) {
       r.Place(2, 3);
       r.killer().m_byBlockChara = 1;
       r.killer().m_Flows.push_back(KillNearestOf(2));
       r.victim().m_Flows.push_back(DeathFlow({VanishForce(3)}));
     },
     "counter"},
    // Killed by the death flow, the killer vanishes itself in its own death
    // (ステータス操作2, state 0).
    {"KillerVanishesItselfInItsDeath",
     [](REMOVALWORLD &r) {
       r.Place(2, 3);
       r.killer().m_Flows.push_back(KillNearestOf(2));
       r.killer().m_Flows.push_back(DeathFlow({StatusOp2(0, 1)}));
       r.victim().m_Flows.push_back(DeathFlow({TargetNearestOf(0, 3), Code("tg1.hp = 0")}));
     },
     "counter"},
    // The death summons a chara, then vanishes the killer: the summon joins
    // the list behind the others and stays.
    {"DeathSummonsAndVanishesTheKiller",
     [](REMOVALWORLD &r) {
       r.Place(2, 3);
       r.killer().m_Flows.push_back(KillNearestOf(2));
       r.victim().m_Flows.push_back(DeathFlow({Parallel(SummonFromPalette(1)), VanishForce(3)}));
       cEdChara summoned = r.w.Chara(0, 0, 6);
       r.w.stage().m_PlacedCharas.pop_back();
       summoned.m_byFly = 1;
       summoned.m_nMhp = 100;
       r.w.stage().m_PaletteCharas.At(1) = summoned;
     },
     "counter summon"},
    // The hero's turn kills the victim, whose death vanishes force 3.
    {"HerosTurnKillsAndTheDeathVanishesOthers",
     [](REMOVALWORLD &r) {
       r.Place(2, 3);
       r.w.stage().m_PlacedCharas.At(0).m_Flows.push_back(KillNearestOf(2));
       r.victim().m_Flows.push_back(DeathFlow({VanishForce(3)}));
     },
     "counter"},
    // The victim carries an item whose command vanishes force 3.
    {"CarriedItemVanishesTheKiller",
     [](REMOVALWORLD &r) {
       r.Place(2, 3);
       r.killer().m_Flows.push_back(KillNearestOf(2));
       cEdFlowCmd vanish;
       vanish.m_byList = 1;
       vanish.m_byKind = FLOWCMD_VANISH - kItemCmdKindOffset;
       vanish.m_nParam = {0, 3, 1};
       r.w.Item(0, 0).m_Cmds.push_back(vanish);
       r.victim().m_nItemLink = 0;
     },
     "counter"},
};

class CharaRemoval : public ::testing::TestWithParam<REMOVALCASE> {};

// At level 1 (one sub-step a frame) the first frame kills the victim and takes
// the killer out in its own turn; the counter behind them still has its turn in
// that sub-step, and so has every frame after.
TEST_P(CharaRemoval, TheStepperLeavesAndTheWalkGoesOn) {
  const ScopedValue<int> checkFlows{g_bCheckFlowLinks, 1};
  const ScopedValue<int> checkIndex{g_bCheckBlockIndex, 1};
  const ScopedValue<int> checkDeaths{g_bCheckDeathWatch, 1};
  const ScopedValue<int> checkNear{g_bCheckNearIndex, 1};
  g_CommonVars.assign(1001, 0);
  REMOVALWORLD r;
  GetParam().pfnBuild(r);
  r.w.Start(1);
  r.NoteNumbers();
  ASSERT_EQ(r.Left(), "victim killer counter");
  r.w.Frame();
  EXPECT_EQ(r.Left(), GetParam().expected);
  EXPECT_EQ(r.w.scene->m_nState, 2);
  EXPECT_EQ(g_CommonVars.At(1), 1);
  for (int f = 2; f <= 10; ++f) r.w.Frame();
  EXPECT_EQ(r.w.scene->m_nState, 2);
  EXPECT_EQ(g_CommonVars.At(1), 10);
  EXPECT_TRUE(r.w.scene->m_lstLeftCharas.empty());
  g_CommonVars.assign(1001, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CharaRemoval, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A homing shot of a watcher that holds the killer in its slot 1, the
// killer's own shot and sword: when the killer leaves in its turn, the slot
// is empty, the shots aim at and belong to nobody, and they fly on.
TEST(CharaRemoval, LinksToTheStepperGoWithIt) {
  const ScopedValue<int> checkFlows{g_bCheckFlowLinks, 1};
  REMOVALWORLD r;
  cEdChara &watcher = r.w.Chara(6, 11, 5);
  watcher.m_nMhp = 100;
  cEdFlowCmd homing = Parallel(TestShot(0, 0, 0));
  homing.m_Shot->m_byMotion = 3;
  homing.m_Shot->m_byTargetSlot2 = 0;
  watcher.m_Flows.push_back(TestAlwaysFlow({TargetNearestOf(0, 3), homing, TestCmd(FLOWCMD_WAIT, 100)}));
  r.w.Chara(10, 11, 2).m_nMhp = 1;
  cEdChara &killer = r.w.Chara(14, 11, 3);
  killer.m_nMhp = 100;
  cEdFlowCmd sword = Parallel(TestCmd(FLOWCMD_SWORD, 0));
  MakeEdShot(sword.m_Shot);
  sword.m_Shot->m_byMotion = 1;
  killer.m_Flows.push_back(TestAlwaysFlow({Parallel(TestShot(0, 0, 0)), sword, TargetNearestOf(0, 2),
                                           Code("tg1.hp = tg1.hp - 50")}));
  r.w.stage().m_PlacedCharas.At(2).m_Flows.push_back(DeathFlow({VanishForce(3)}));
  r.w.Start(1);
  ASSERT_EQ(g_CharaList.size(), 3u);
  cChara &w = g_CharaList.front();
  const cCharaBase *pKiller = &*std::next(g_CharaList.begin(), 2);
  r.w.Frame();
  ASSERT_EQ(g_CharaList.size(), 1u);
  EXPECT_EQ(&g_CharaList.front(), &w);
  EXPECT_EQ(w.m_vecTarget.At(0), nullptr);
  int nWatchers = 0, nOrphans = 0;
  for (const cAttackObj &a : r.w.scene->m_lstAttack) {
    EXPECT_NE(a.m_pOwner, pKiller);
    EXPECT_NE(a.m_pTarget, pKiller);
    if (a.m_pOwner == &w) ++nWatchers;
    if (!a.m_pOwner) ++nOrphans;
  }
  EXPECT_EQ(nWatchers, 1);
  EXPECT_GE(nOrphans, 1);
  for (int f = 2; f <= 10; ++f) r.w.Frame();
  EXPECT_EQ(r.w.scene->m_nState, 2);
}

// The counter stands on the killer, a block chara that waits half a second
// before it kills: the victim's death takes the killer out in its turn, and
// the counter, whose ride is gone, has its turn in the same sub-step and falls
// to the floor.
TEST(CharaRemoval, ARiderOfTheStepperGoesOnWithoutIt) {
  g_CommonVars.assign(1001, 0);
  REMOVALWORLD r;
  r.Place(2, 3);
  r.killer().m_byBlockChara = 1;
  r.killer().m_Flows.push_back(TestAlwaysFlow(
      {TestCmd(FLOWCMD_WAIT, 5), TargetNearestOf(0, 2), Code("tg1.hp = tg1.hp - 50")}));
  r.victim().m_Flows.push_back(DeathFlow({VanishForce(3)}));
  cEdChara &rider = r.w.stage().m_PlacedCharas.At(3);
  rider.m_sX = 14;
  rider.m_sY = 10;
  r.w.Start(1);
  r.NoteNumbers();
  const cChara &counter = *std::next(g_CharaList.begin(), 2);
  int nFrames = 0;
  bool bRode = false;
  double dBottomOnKiller = 0;
  while (g_CharaList.size() == 3 && nFrames < 60) {
    bRode = counter.m_bRiding && counter.m_nRideId == r.placed[1];
    dBottomOnKiller = counter.m_dBottom;
    r.w.Frame();
    ++nFrames;
  }
  ASSERT_TRUE(bRode);
  EXPECT_EQ(r.Left(), "counter");
  EXPECT_EQ(g_CommonVars.At(1), nFrames);
  for (int f = 0; f < 30; ++f) r.w.Frame();
  EXPECT_EQ(r.w.scene->m_nState, 2);
  EXPECT_EQ(g_CommonVars.At(1), nFrames + 30);
  // On the floor now, a block lower than on the killer.
  EXPECT_NEAR(counter.m_dBottom, dBottomOnKiller + 32, 1e-9);
  g_CommonVars.assign(1001, 0);
}

}  // namespace
