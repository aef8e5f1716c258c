#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "data/database.h"
#include "engine/engine_world.h"
#include "engine/shot_emit.h"
#include "engine/work_pass.h"
#include "flow/flow_run.h"
#include "test_support.h"

namespace {

// The shot record of an attack of group g for the tests.
cEdShot TestAttackShot(int g, int clash, int strength, int power) {
  cEdShot shot;
  shot.m_bOwnerForce = 0;
  shot.m_byForce = (uint8_t)g;
  shot.m_bHitAttacks = (uint8_t)clash;
  shot.m_byVanish = (uint8_t)strength;
  shot.m_nPower = power;
  return shot;
}

// An attack added to the scene as a shot is, from its record and launch state.
cAttackObj &LaunchAttack(EngineWorld &w, cCharaBase *owner, cEdShot &shot, SHOTSTATE &st) {
  cAttackObj temp;
  temp.InitFromDef(w.scene->m_nNextAttackId++, owner, 11, &shot, &st);
  AddAttackObj(w.scene->m_lstAttack, temp);
  temp.m_pOwner = temp.m_pTarget = nullptr;
  w.scene->m_lstAttack.back().Register();
  return w.scene->m_lstAttack.back();
}

// An attack of group g at stage dot (x, y), standing still.
cAttackObj &AddAttack(EngineWorld &w, cCharaBase *owner, int g, int x, int y, int clash, int strength, int power = 0) {
  cEdShot shot = TestAttackShot(g, clash, strength, power);
  SHOTSTATE st;
  st.nX = x;
  st.nY = y;
  return LaunchAttack(w, owner, shot, st);
}

std::vector<int> Ids(EngineWorld &w) {
  std::vector<int> ids;
  for (cAttackObj &a : w.scene->m_lstAttack) ids.push_back(a.m_nId);
  return ids;
}

}  // namespace

TEST(ContactPass, ClashTable) {
  struct CASE {
    int rClash, rStrength, sClash, sStrength;
    std::vector<int> left;  // R is id 0, S id 1
  } cases[] = {
      {1, 5, 1, 3, {0}},  // S weaker: S goes
      {1, 3, 1, 5, {1}},  // R weaker: R goes
      {1, 4, 1, 4, {}},   // equal: both
      {1, 0, 0, 9, {1}},  // only R clashes: R goes
      {0, 9, 1, 0, {0}},  // only S clashes: S goes
      {0, 0, 0, 0, {0, 1}},
  };
  for (const CASE &c : cases) {
    EngineWorld w;
    w.Hero(2, 5);
    w.Start(1);
    AddAttack(w, &w.hero(), 1, 900, 500, c.rClash, c.rStrength);
    AddAttack(w, &w.hero(), 2, 905, 505, c.sClash, c.sStrength);
    w.scene->m_nSubIndex = 1;
    EXPECT_EQ(w.scene->ResolveHits(g_CharaList), 0);
    EXPECT_EQ(Ids(w), c.left) << c.rClash << c.rStrength << c.sClash << c.sStrength;
    EXPECT_EQ(w.scene->m_bInHitPass, 0);
  }
}

TEST(ContactPass, AHitPassThatEndsInAMissIsNoLongerRunning) {
  // An attack of the charas' group on the hero with more power than its HP: the
  // pass ends the frame with the hero's miss and is over, as after a quiet pass.
  for (int power : {0, 1000}) {
    EngineWorld w;
    w.Floor(14);
    w.Hero(2, 13);
    cEdChara &c = w.Chara(20, 13);
    c.m_byFly = 1;
    w.Start(1);
    w.hero().m_nHp = 1;
    AddAttack(w, &w.chara(), 1, (int)w.hero().m_dX, (int)w.hero().m_dY, 0, 0, power);
    cVector<HITLOGENTRY> log;
    w.scene->m_pHitLog = &log;
    w.Frame();
    w.scene->m_pHitLog = nullptr;
    EXPECT_EQ(log.size(), 1u) << power;
    EXPECT_EQ(w.hero().m_bDead, power ? 1 : 0) << power;
    EXPECT_EQ(w.scene->m_bInHitPass, 0) << power;
  }
}

TEST(ContactPass, AttacksFollowTheScheduleCharasTouchEverySubStep) {
  EngineWorld w;
  w.Floor(14);
  w.Hero(2, 13);
  cEdChara &c = w.Chara(4, 13);
  c.m_byFly = 1;  // stays where it is put
  w.stage().m_nHitCheckRate = 3;
  w.Start(4);  // four sub-steps a frame; the pass runs in the first three
  g_SystemData.m_bHarmlessTouchOnly = 1;
  cChara &ch = w.chara();
  AddAttack(w, &w.hero(), 0, (int)ch.m_dX, (int)ch.m_dY, 0, 0);
  cVector<HITLOGENTRY> log;
  w.scene->m_pHitLog = &log;
  w.Frame();
  w.Frame();
  w.scene->m_pHitLog = nullptr;
  std::vector<int> attackSubs;
  for (const HITLOGENTRY &e : log)
    if (e.nKind == 0) attackSubs.push_back(e.nSubCount);
  EXPECT_EQ(attackSubs, (std::vector<int>{1, 2, 3, 5, 6, 7}));
}

TEST(ContactPass, FiringOrderOfACrowdedStageIsThePlainOrder) {
  // The firing order of a crowded stage stays the plain order: groups, then lists, then charas.
  EngineWorld w(60, 15);
  w.Floor(14);
  w.Hero(2, 13);
  for (int i = 0; i < 12; ++i) w.Chara(5 + i % 4, 13, 1 + i % 3).m_byFly = 1;
  w.Start(1);
  g_SystemData.m_bHarmlessTouchOnly = 1;
  for (int i = 0; i < 6; ++i) AddAttack(w, &w.hero(), i % 2 ? 0 : 4, (5 + 10) * 32 + i * 20, (13 + 10) * 32, 0, 0);
  cVector<HITLOGENTRY> log;
  w.scene->m_pHitLog = &log;
  w.Frame();
  w.scene->m_pHitLog = nullptr;
  // Reference: the same pairs in the order the pass walks them.
  std::vector<std::pair<int, int>> expect, got;
  for (int q = 0; q < 8; ++q)
    for (int d = 0; d < 8; ++d) {
      if (d == q) continue;
      for (cAttackObj *a : w.scene->m_vecGroupAttack.At(q))
        for (cCharaBase *n : w.scene->m_vecGroupList.At(d))
          if (n->m_rcHitPair.Overlaps({a->m_dHitL, a->m_dHitT, a->m_dHitR, a->m_dHitB}) && n->m_bActive && a->m_bActive)
            expect.push_back({a->m_nId, n->m_nId});
    }
  for (const HITLOGENTRY &e : log)
    if (e.nKind == 0) got.push_back({e.nAttackId, e.nCharaId});
  EXPECT_FALSE(expect.empty());
  EXPECT_EQ(got, expect);
}

TEST(ContactPass, HitBlocksCorners) {
  EngineWorld w;
  w.Hero(2, 5);
  w.Block(20, 5);
  w.Start(1);
  struct CASE {
    int size, dx, dy, hit;
  } cases[] = {
      {1, -15, 0, 1},   // right corners just in the block
      {1, -16, 0, 0},   // one dot short
      {3, -70, 0, 0},   // 48 wide, ending short of the block
      {3, -47, -40, 1}, // bottom-right corner in the block
      {6, -40, -20, 1}, // 96 wide: its corners miss, the sample 64 dots in meets the block
  };
  for (const CASE &c : cases) {
    cEdShot shot;
    shot.m_bySize = (uint8_t)c.size;
    SHOTSTATE st;
    st.nX = (20 + 10) * 32 + c.dx;
    st.nY = (5 + 10) * 32 + c.dy;
    cAttackObj a;
    a.InitFromDef(0, &w.hero(), 11, &shot, &st);
    EXPECT_EQ(a.HitBlocks(), c.hit) << c.size << " " << c.dx << " " << c.dy;
    a.m_pOwner = nullptr;
  }
}

TEST(ContactPass, EndRequestTimingByWhoseFlowsSetIt) {
  struct CASE {
    int who;  // 0 the hero, 1 a block chara, 2 a chara
    int frames;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}};
  for (const CASE &c : cases) {
    EngineWorld w;
    w.Floor(14);
    cEdChara &h = w.Hero(2, 13);
    cEdFlowCmd clear = TestCmd(FLOWCMD_STAGECLEAR, 0);
    clear.m_nParam.At(0) = 3;
    cEdFlow f = TestAlwaysFlow({clear});
    if (c.who == 0) h.m_Flows.push_back(f);
    if (c.who > 0) {
      cEdChara &x = w.Chara(8, 13);
      x.m_byBlockChara = c.who == 1;
      x.m_Flows.push_back(f);
    }
    w.Start(1);
    int n = 0;
    while (w.scene->m_nState == 2 && n < 10) w.Frame(), ++n;
    EXPECT_EQ(w.scene->m_nState, 4) << c.who;
    EXPECT_EQ(n, c.frames) << c.who;
  }
}

// Sword type 1 with nFrames frames of w x h, each 0.1 s; then a sword of the hero
// at (400, 400) updated until it ends (at most 100 updates), with perUpdate run
// on every update that did not end it. Gives the number of updates.
template <class F>
static int SwordUpdates(EngineWorld &w, int nFrames, int width, int height, F perUpdate) {
  g_Database.m_SwordType.resize(2);
  cDbSwordType &t = g_Database.m_SwordType.At(1);
  t.m_Frame.resize((size_t)nFrames);
  for (cDbSwordFrame &f : t.m_Frame) f.m_nWidth = width, f.m_nHeight = height, f.m_nTime = 1;
  cEdShot shot;
  shot.m_byMotion = 1;
  SHOTSTATE st;
  st.nX = 400;
  st.nY = 400;
  cAttackObj a;
  a.InitFromDef(0, &w.hero(), 12, &shot, &st);
  int updates = 1;
  while (!a.UpdateSword() && updates < 100) {
    perUpdate(a);
    ++updates;
  }
  a.m_pOwner = nullptr;
  return updates;
}

TEST(ContactPass, SwordLastsItsFramesAndEnds) {
  EngineWorld w;
  w.Hero(2, 5);
  w.Start(1);
  cVector<cDbSwordType> keep = g_Database.m_SwordType;
  EXPECT_EQ(SwordUpdates(w, 3, 20, 10, [](cAttackObj &) {}), 21);  // three frames of 0.1 s at k = 1: 3 x (6 + 1)
  g_Database.m_SwordType = keep;
}

TEST(ContactPass, SwordFramesWithoutWidthAndWavesWithoutSpeedStayFinite) {
  // Damaged tables: a sword frame 0 or less wide still lasts its frames, and a wave
  // whose speed parameter is 0 flies straight on from phase 0.
  EngineWorld w;
  w.Hero(2, 5);
  w.Start(1);
  cVector<cDbSwordType> keep = g_Database.m_SwordType;
  for (int width : {0, -8}) {
    const int updates = SwordUpdates(w, 2, width, width, [&](cAttackObj &a) { EXPECT_EQ(a.HitBlocks(), 0) << width; });
    EXPECT_EQ(updates, 14) << width;  // two frames of 0.1 s at k = 1: 2 x (6 + 1)
  }
  g_Database.m_SwordType = keep;
  cEdShot wave;
  wave.m_byMotion = 8;
  wave.m_sSpeed = 20;
  wave.m_sMotionParam[0] = 2;  // amplitude, speed 0
  SHOTSTATE st;
  st.dSpeed = 2;
  st.dVX = 2;
  st.nX = 400;
  st.nY = 400;
  cAttackObj a;
  a.InitFromDef(0, &w.hero(), 11, &wave, &st);
  for (int i = 0; i < 20; ++i) {
    a.Update();
    a.StepX();
    a.StepY();
    EXPECT_TRUE(std::isfinite(a.m_dX) && std::isfinite(a.m_dY)) << i;
  }
  a.m_pOwner = nullptr;
}

TEST(ContactPass, ASwordHitsTheCharaInFrontOfItsOwner) {
  EngineWorld w;
  w.Floor(14);
  cEdChara &h = w.Hero(2, 13);
  h.m_byFacing = 1;
  cEdFlowCmd sword = TestCmd(FLOWCMD_SWORD, 5);
  MakeEdShot(sword.m_Shot);
  sword.m_Shot->m_byMotion = 1;
  sword.m_Shot->m_nPower = 3;
  h.m_Flows.push_back(TestAlwaysFlow({sword}));
  cEdChara &c = w.Chara(3, 13);
  c.m_nMhp = 10;
  ScopedValue<cVector<cDbSwordType>> keep(g_Database.m_SwordType);
  g_Database.m_SwordType.resize(2);
  cDbSwordType &t = g_Database.m_SwordType.At(1);
  t.m_Frame.resize(1);
  t.m_Frame.At(0).m_nWidth = 32, t.m_Frame.At(0).m_nHeight = 32, t.m_Frame.At(0).m_nTime = 5;
  w.Start(1);
  cVector<HITLOGENTRY> log;
  w.scene->m_pHitLog = &log;
  for (int f = 0; f < 5; ++f) w.Frame();
  w.scene->m_pHitLog = nullptr;
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.At(0).nKind, 0);
  EXPECT_EQ(log.At(0).nCharaId, w.chara().m_nId);
  EXPECT_EQ(w.chara().m_nHp, 7);  // hit once: the sword keeps the chara in its hit list
}

namespace {

// A moving attack of group g at dot (x, y), launched as a shot is.
void AddMovingAttack(EngineWorld &w, int g, int x, int y, double vx, double vy, int power, int clash, int strength,
                     int pierce, int item) {
  cEdShot shot = TestAttackShot(g, clash, strength, power);
  shot.m_bPierce = (uint8_t)pierce;
  shot.m_bySize = (uint8_t)(1 + (x + y) % 3);
  if (item) {
    shot.m_byItemPalette = 2;
    shot.m_sItem = 1;
  }
  SHOTSTATE st;
  st.nX = x;
  st.nY = y;
  st.dSpeed = 1;
  st.dVX = vx;
  st.dVY = vy;
  LaunchAttack(w, &w.hero(), shot, st);
}

// One crowded world from the seed, played for some frames: every hit the
// contact pass made, in order, and where everything ended.
std::string PlayCrowd(uint32_t seed, int bPlain) {
  TESTRAND rnd{seed};
  EngineWorld w(40, 15);
  w.Floor(14);
  cEdChara &h = w.Hero(2, 13);
  h.m_nMhp = 1000;
  // A summoned chara for the death flows, and an item whose command warps the hero.
  cEdChara &summoned = w.stage().m_PaletteCharas.At(1);
  summoned.m_byControl = 1;
  summoned.m_sGraphic = 2;
  summoned.m_byGroup = 2;
  summoned.m_byFly = 1;
  summoned.m_nMhp = 2;
  summoned.m_nPower = 1;
  cEdItem &item = w.stage().m_PaletteItems.At(1);
  item.m_sGraphic = 1;
  cEdFlowCmd warp = TestCmd(5, 0);
  MakeEdMove(warp.m_Move);
  warp.m_Move->m_byDir = 3;
  warp.m_Move->m_sDistance = 2;
  item.m_Cmds.push_back(warp);
  const cEdFlowCmd summon = SummonFromPalette(1);
  cEdFlow died;
  died.m_byTrigger = FLOWTRIGGER_DIED;
  died.m_Cmd.push_back(summon);
  for (int i = 0; i < 30; ++i) {
    cEdChara &c = w.Chara(3 + rnd.Next(34), 4 + rnd.Next(10), 1 + rnd.Next(4));
    c.m_byFly = (uint8_t)(rnd.Next(3) != 0);
    c.m_nMhp = 1 + rnd.Next(4);
    c.m_nPower = rnd.Next(2);
    c.m_cImp = (int8_t)rnd.Next(2);
    if (rnd.Next(4) == 0) c.m_Flows.push_back(died);
    if (rnd.Next(5) == 0) c.m_Flows.push_back(TestAlwaysFlow({TestMove(rnd.Next(2) ? 2 : 3, 10, 5)}));
  }
  w.Start(3);
  w.scene->m_bPlainHitPass = bPlain;
  for (int i = 0; i < 60; ++i)
    AddMovingAttack(w, rnd.Next(5), 330 + rnd.Next(40 * 32), 330 + rnd.Next(13 * 32), (rnd.Next(9) - 4) * 0.5,
                    (rnd.Next(9) - 4) * 0.25, rnd.Next(3), rnd.Next(4) == 0, rnd.Next(4), rnd.Next(3) == 0,
                    rnd.Next(10) == 0);
  cVector<HITLOGENTRY> log;
  w.scene->m_pHitLog = &log;
  for (int f = 0; f < 40 && w.scene->m_nState == 2; ++f) w.Frame();
  w.scene->m_pHitLog = nullptr;
  std::string out;
  for (const HITLOGENTRY &e : log)
    out += std::to_string(e.nSubCount) + ":" + std::to_string(e.nKind) + ":" + std::to_string(e.nAttackId) + "-" +
           std::to_string(e.nCharaId) + " ";
  out += "| hero " + std::to_string(w.hero().m_dX) + "," + std::to_string(w.hero().m_nHp);
  for (cChara &c : g_CharaList)
    out += " c" + std::to_string(c.m_nId) + "@" + std::to_string(c.m_dX) + "," + std::to_string(c.m_dY) + "/" +
           std::to_string(c.m_nHp) + (c.m_bDead ? "d" : "");
  for (cAttackObj &a : w.scene->m_lstAttack) out += " a" + std::to_string(a.m_nId);
  return out + " state " + std::to_string(w.scene->m_nState);
}

}  // namespace

TEST(ContactPass, GridsGiveThePairLoopsHitsOnRandomWorlds) {
  // The same hits, deaths, summons and item warps in the same order as
  // testing every pair, and the same world after them.
  // The grids' copies of the group lists are held to the lists as they go.
  const ScopedValue<int> check{g_bCheckBlockIndex, 1};
  for (uint32_t seed : {1u, 7u, 42u, 1234u, 99991u, 31337u}) {
    std::string grid = PlayCrowd(seed, 0), plain = PlayCrowd(seed, 1);
    EXPECT_NE(grid.find(':'), std::string::npos) << "seed " << seed << " made no hit";
    EXPECT_EQ(grid, plain) << "seed " << seed;
  }
}

namespace {

// One world of block charas from the seed: platforms standing and moving in the
// air, block charas walking the floor, some of them large, and walkers and
// flyers that land on them, ride them, bump into them and are wedged between
// them, with a summoner adding walkers and block charas that live a second.
// Starters among them start the before-stage flows of the charas nearest to
// them, which warp a block chara (by some blocks, or onto a walker), scale it
// or make it vanish at once, in the middle of the others' turns; walkers carry
// an item that warps the hero when they die, and the hero walks into it all.
// Every chara as it stands after each frame, played for 90 frames.
std::string PlayBlockCrowd(uint32_t seed, int bPlain) {
  TESTRAND rnd{seed};
  EngineWorld w(40, 15);
  w.Floor(14);
  w.Hero(2, 13).m_nMhp = 1000;
  cEdChara &walker = w.stage().m_PaletteCharas.At(1);
  walker = w.Chara(0, 0);
  w.stage().m_PlacedCharas.pop_back();
  walker.m_nMhp = 1000;
  walker.m_Flows.push_back(TestAlwaysFlow({TestMove(2, 10, 20), TestMove(3, 10, 20)}));
  cEdChara block = walker;
  block.m_byBlockChara = 1;
  block.m_byGroup = 3;
  w.stage().m_PaletteCharas.push_back(block);
  for (int i = 0; i < 24; ++i) {
    cEdChara &c = w.Chara(2 + rnd.Next(36), 2 + rnd.Next(11), 1 + rnd.Next(3));
    c.m_nMhp = 1000;
    c.m_byBlockChara = (uint8_t)(rnd.Next(2) == 0);
    c.m_byFly = (uint8_t)rnd.Next(3);
    if (rnd.Next(4) == 0) c.m_byGiant = 2;
    // Back and forth, left and right (2, 3) or up and down (6, 7).
    const int there = (rnd.Next(2) ? 2 : 6) + rnd.Next(2), back = there ^ 1, speed = 5 + rnd.Next(15);
    const int time = 5 + rnd.Next(30);
    if (rnd.Next(3) != 0) c.m_Flows.push_back(TestAlwaysFlow({TestMove(there, speed, time), TestMove(back, speed, time)}));
  }
  TESTRAND more{seed ^ 0x5bd1e995u};
  // What a started before-stage flow does to its block chara, at once.
  auto suddenly = [&]() -> cEdFlow {
    switch (more.Next(8)) {
      case 0: return BeforeStageFlow(5, {TargetNearestOf(1, 1), WarpBy(7, 0, 2)});
      case 1: return BeforeStageFlow(5, {StatusOp2(5, 1 + more.Next(3))});
      case 2: return BeforeStageFlow(5, {StatusOp2(0, 0)});
      default: return BeforeStageFlow(5, {WarpBy(2 + more.Next(2) + 4 * more.Next(2), 1 + more.Next(8))});
    }
  };
  for (cEdChara &c : w.stage().m_PlacedCharas)
    if (c.m_byBlockChara && more.Next(3) != 0) c.m_Flows.push_back(suddenly());
  w.stage().m_PaletteCharas.At(2).m_Flows.push_back(suddenly());
  cEdItem &carried = w.Item(0, 0);
  cEdFlowCmd warp = TestCmd(5, 0);
  MakeEdMove(warp.m_Move);
  warp.m_Move->m_byDir = (uint8_t)(2 + more.Next(2));
  warp.m_Move->m_sDistance = 3;
  carried.m_Cmds.push_back(warp);
  for (cEdChara &c : w.stage().m_PlacedCharas)
    if (c.m_byControl == 1 && !c.m_byBlockChara && more.Next(3) == 0) c.m_nItemLink = 0;
  for (int k = 0; k < 4; ++k) {
    cEdChara &s = w.Chara(3 + more.Next(34), 2 + more.Next(11), 2);
    s.m_byFly = 1;
    s.m_nMhp = 1000;
    s.m_Flows.push_back(TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 1 + more.Next(4)), TargetNearestOf(1, 1 + more.Next(3)),
                                        StartFlowsOf(1, 5)}));
  }
  for (int k = 0; k < 2; ++k) {
    cEdFlowCmd summon = SummonFromPalette(2);
    summon.m_Shot->m_sSummonIndex = (int16_t)(1 + k);
    summon.m_Shot->m_bRangeLimit = 1;
    summon.m_Shot->m_sRange = 10;
    cEdChara &s = w.Chara(8 + 20 * k, 3, 2);
    s.m_byFly = 1;
    s.m_nMhp = 1000;
    s.m_Flows.push_back(TestAlwaysFlow({summon}));
  }
  w.Start(3);
  w.scene->m_bPlainHitPass = bPlain;
  std::string out;
  for (int f = 0; f < 90 && w.scene->m_nState == 2; ++f) {
    w.Keys(f < 45 ? 2 : 0, 0);
    w.Frame();
    out += "f" + std::to_string(f);
    for (cChara &c : g_CharaList)
      out += " c" + std::to_string(c.m_nId) + "@" + std::to_string(c.m_dX) + "," + std::to_string(c.m_dY) + "/" +
             std::to_string(c.m_nHp) + (c.m_bDead ? "d" : "") + (c.m_bRiding ? "^" + std::to_string(c.m_nRideId) : "") +
             std::to_string(c.m_bHitL) + std::to_string(c.m_bHitR) + std::to_string(c.m_bHitU) + std::to_string(c.m_bHitD);
    out += " hero " + std::to_string(w.hero().m_dX) + "," + std::to_string(w.hero().m_dY) + "\n";
  }
  return out + "state " + std::to_string(w.scene->m_nState);
}

}  // namespace

TEST(ContactPass, BlockCharaIndexGivesTheWalksAnswersOnRandomWorlds) {
  // Frame by frame, every chara where the walks of the list put it, riding
  // what they found, with the contacts they saw.
  // Every answer of the index is checked against the walk as it is given.
  ScopedValue<int> check(g_bCheckBlockIndex, 1);
  for (uint32_t seed : {3u, 11u, 57u, 2025u, 9u, 77u, 404u, 31u}) {
    std::string grid = PlayBlockCrowd(seed, 0), plain = PlayBlockCrowd(seed, 1);
    EXPECT_NE(grid.find('^'), std::string::npos) << "seed " << seed << " had no rider";
    EXPECT_EQ(grid, plain) << "seed " << seed;
  }
}

// A summon flow that keeps adding charas is not held back by a crowd of a
// couple of thousand: each summon of five brings five more. At speed level 10
// such a crowd takes two of a frame's ten sub-steps within the frame's work,
// so 150 frames play what 30 frames played without the crowd.
TEST(ContactPass, ASummonFlowGoesOnAddingCharasToALargeCrowd) {
  EngineWorld w(40, 15);
  w.Floor(14);
  w.Hero(2, 13);
  w.stage().m_PaletteCharas.At(1) = w.Chara(0, 0);
  w.stage().m_PlacedCharas.pop_back();
  w.stage().m_PaletteCharas.At(1).m_byFly = 1;
  const cEdFlowCmd summon = SummonFromPalette(5);
  for (int i = 0; i < 2000; ++i) w.Chara(3 + i % 30, 2 + i % 10).m_byFly = 1;
  w.Chara(10, 5, 2).m_Flows.push_back(TestAlwaysFlow({summon}));
  w.Start(10);
  const size_t nStart = g_CharaList.size();
  ASSERT_EQ(nStart, 2001u);
  for (int f = 0; f < 150; ++f) w.Frame();
  EXPECT_GE(g_CharaList.size(), nStart + 10);
}

// Two forces standing on one spot touch pair by pair, 60 units of the frame's
// work a pair; the walk to them pays too: 40 units a chara of each list a grid
// is built over, and 60 for each chara that asks a grid with 12 for each chara
// it is answered that it does not touch. With a hero (force 0) apart and n1, n2
// charas of forces 1 and 2: the hero asks the grid of force 1 (built, n1 x 40),
// which answers all its charas as the hero alone asks it (60 + n1 x 12), and the
// grid of force 2 (built, n2 x 40), which force 1 asks too and so answers by the
// cells: none for the hero (60); then each chara of force 1 asks it (60) and
// touches its n2 charas. Past the guard the rest of the askers and pairs of the
// frame are not handled, and below it every pair is.
TEST(ContactPass, TouchingPairsStopAtTheGuard) {
  const int64_t G = kFrameWork;
  struct CASE {
    int nForce1, nForce2;
    int64_t nWorkBefore;  // spent by the frame before the pass
    int nPairs;
  } cases[] = {
      {10, 10, 0, 100},              // 100 pairs, 6,000 units and 1,640 for the walk: all
      {200, 200, 0, 40000},          // 40,000 pairs, 2,400,000 units and 30,520 for the walk: all
      // 18,520 units before force 1 asks, then 60 an asker and 12,000 for its
      // pairs: three askers whole reach G - 5,300, the fourth pays up to G - 5,240
      // and has room for the 88 pairs that start at G - 5,240, ..., G - 20.
      {200, 200, G - 60000, 688},
      {10, 10, G - 1160, 1},         // 1,040 + 60 before the first pair, which starts at G - 60
      {10, 10, G - 1080, 0},         // the first asker of force 1 asks at G - 40 and pays past the guard
      {10, 10, G, 0},                // the frame's work was spent before the pass
  };
  for (const CASE &c : cases) {
    EngineWorld w;
    w.Hero(2, 13);
    for (int i = 0; i < c.nForce1 + c.nForce2; ++i) {
      cEdChara &x = w.Chara(8, 5, i < c.nForce1 ? 1 : 2);
      x.m_byFly = 1;
      x.m_nMhp = 1000;
    }
    w.Start(1);
    w.Frame();  // the charas' boxes are where they stand
    w.scene->m_Budget.nWork = c.nWorkBefore;
    cVector<HITLOGENTRY> log;
    w.scene->m_pHitLog = &log;
    EXPECT_EQ(w.scene->ResolveHits(g_CharaList), 0);
    w.scene->m_pHitLog = nullptr;
    int nPairs = 0;
    for (const HITLOGENTRY &e : log) nPairs += e.nKind == 1;
    EXPECT_EQ(nPairs, c.nPairs) << c.nForce1 << "x" << c.nForce2 << " after " << c.nWorkBefore;
    EXPECT_EQ(w.scene->m_bInHitPass, 0);
  }
}

// The grids and the contact pass take their copies of a group's list from one
// walk of it for each change of the group lists, 20 units a chara walked; that
// walk and the read of each chara's box a grid takes (10 of its 40) grow with
// what the flows hold as a flow stepped does: g = (32 MB + held) / 32 MB, held
// counted up to 128 MB. With the hero apart and 10 charas each of forces 1 and
// 2 on one spot: the two grids, 300 + 100 g each; the hero's questions, 60 and
// 120 for the 10 charas it is answered and 60; the 10 askers of force 1, 60
// each; their 100 pairs, 60 each: 7,440 + 200 g while the lists stay as they
// were walked. After a chara leaves force 2 and joins it again the pass walks
// the lists of forces 0, 1 and 2 once each: 420 g more.
TEST(ContactPass, AGroupListIsWalkedOnceForEachChange) {
  EngineWorld w;
  w.Hero(2, 13);
  for (int i = 0; i < 20; ++i) {
    cEdChara &x = w.Chara(8, 5, i < 10 ? 1 : 2);
    x.m_byFly = 1;
    x.m_nMhp = 1000;
  }
  w.Start(1);
  w.Frame();
  const ScopedValue<int> check{g_bCheckBlockIndex, 1};
  const ScopedValue<int64_t> held{g_nFlowBytesHeld};
  const struct {
    int64_t nHeld, g;
  } cases[] = {{0, 1}, {int64_t(64) << 20, 3}, {int64_t(512) << 20, 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nHeld);
    g_nFlowBytesHeld = c.nHeld;
    for (const bool bChanged : {false, true}) {
      if (bChanged) {
        cChara &last = g_CharaList.back();
        w.scene->RemoveFromGroup(last);
        w.scene->AddToGroup(last);
      }
      int64_t units[WORKPASS_COUNT] = {};
      const ScopedValue<int64_t *> counted{g_pPassUnits, units};
      EXPECT_EQ(w.scene->ResolveHits(g_CharaList), 0);
      EXPECT_EQ(units[WORKPASS_CONTACT], 7440 + 200 * c.g + (bChanged ? 420 * c.g : 0)) << bChanged;
    }
  }
}
