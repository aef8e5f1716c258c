/*
 * Checks flows and their commands: round trips at the current version, layouts and migrations of
 * older ones, copying, repair of database numbers, removal of test-play flows, loop expansion and
 * refusal of damaged files. Old files are written by the test's own rows, in WriteEmptyFlow and
 * WriteFlowCmdHead, and then read by the loader under test, so stored numbers are those of the old
 * version. Two tests replace global hooks, g_DbLink and g_pfnKeepTestPlayFlows, and put them back
 * afterwards. The expansion tests work on command lists in memory and touch no files.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/globals.h"
#include "data/project_links.h"
#include "flow/ed_flow.h"
#include "flow/flow_labels.h"
#include "flow_rows.h"
#include "record_bytes.h"

namespace {

// list chooses the numbering that kind belongs to: 0 for chara commands, 1 for item commands.
// Neither the kind nor the number of parameters is checked, so tests can build commands that a
// load has to correct.
cEdFlowCmd Cmd(uint8_t kind, std::initializer_list<int32_t> params = {}, uint8_t list = 0) {
  cEdFlowCmd c;
  c.m_byList = list;
  c.m_byKind = kind;
  c.m_nParam.assign(params.begin(), params.end());
  return c;
}

// CopiesMakeNewParameterRecords relies on the order and values here: the move with speed 25, the
// shot with power 3, then the operation with two conditions. The name stays empty because a load
// drops it, and a flow with a name would not save to the same bytes again.
cEdFlow SampleFlow() {
  cEdFlow f;
  f.m_byId = 3;
  f.m_byGroup = 2;
  f.m_byCondMode = 1;
  f.m_bCondOnce = 1;
  f.m_byTrigger = FLOWTRIGGER_ATTACK_HIT;
  f.m_bBindPartner = 1;
  f.m_byPartnerSlot = 2;
  f.m_byKeyGap = 5;
  f.m_byKeyMode = 1;
  f.m_Cond.resize(1);
  f.m_Cond.At(0).m_byKind = 2;
  f.m_KeyCond.resize(2);
  f.m_KeyCond.At(1).m_byKeyState.At(3) = 1;
  cEdFlowCmd move = Cmd(FLOWCMD_STRAIGHTMOVE);
  MakeEdMove(move.m_Move);
  move.m_Move->m_sSpeed = 25;
  move.m_sTime = 30;
  move.m_strText = "移動";
  f.m_Cmd.push_back(move);
  cEdFlowCmd shot = Cmd(FLOWCMD_SHOT);
  MakeEdShot(shot.m_Shot);
  shot.m_Shot->m_nPower = 3;
  f.m_Cmd.push_back(shot);
  cEdFlowCmd op = Cmd(FLOWCMD_FLOWOP, {1, 2, 3, 0});
  MakeCondList(op.m_CondList);
  op.m_CondList->m_bEnabled = 1;
  op.m_CondList->m_Cond.resize(2);
  f.m_Cmd.push_back(op);
  // Each of the 18 parameters holds its own index, so a shifted one shows. The count must be the
  // one the kind takes, or the load would resize the list and break the round trip.
  f.m_Cmd.push_back(Cmd(FLOWCMD_MESSAGE, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
  return f;
}

TEST(EdFlow, FlowAndCommandRoundTripAt782) {
  ScopedDataVersion v;
  cEdFlow f = SampleFlow();
  std::vector<uint8_t> bytes = SaveBytes(f);
  cEdFlow back;
  size_t remaining = 1;
  ASSERT_TRUE(LoadBytes(back, bytes, &remaining));
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(SaveBytes(back), bytes);

  // A flow inside a command covers the other direction of nesting, with the flow's own commands
  // one level further down.
  cEdFlowCmd item = Cmd(ITEMCMD_CHANGEFLOW, {0, 2}, 1);
  item.m_Flow.push_back(SampleFlow());
  std::vector<uint8_t> cmdBytes = SaveBytes(item);
  cEdFlowCmd cmdBack;
  ASSERT_TRUE(LoadBytes(cmdBack, cmdBytes));
  EXPECT_EQ(SaveBytes(cmdBack), cmdBytes);
}

TEST(EdFlow, FieldCountsPerVersion) {
  struct {
    int nVersion, nFields, nStrings;
  } cases[] = {{675, 8, 0}, {676, 8, 1}, {761, 8, 1}, {762, 9, 1}, {766, 9, 1}, {767, 10, 1}, {782, 10, 1}};
  for (auto &c : cases) {
    cEdFlow f;
    // The table is built straight for a version, without a load. Strings are counted apart from
    // fields, so the name that comes at 676 leaves the field count at 8.
    f.BuildFieldTable(c.nVersion);
    EXPECT_EQ((int)f.m_Fields.size(), c.nFields) << c.nVersion;
    EXPECT_EQ((int)f.m_Strings.size(), c.nStrings) << c.nVersion;
  }
  cEdFlowCmd c;
  EXPECT_EQ(FieldShape(c, 100), std::make_pair(8, 12));
}

// A flow of an older version, written by the test's rows with empty lists.
std::vector<uint8_t> OldFlowBytes(int nVersion, const cEdFlow &src) {
  cBytes b((uint32_t)nVersion);
  WriteEmptyFlow(b, src, (uint32_t)nVersion);
  return b.Get();
}

// The records' own tables agree with the test's rows at every version: a field
// moved, resized or gated otherwise fails here.
TEST(EdFlow, OwnTablesAgreeWithTheLayouts) {
  ScopedDataVersion v;
  // The versions come mostly in pairs around a change, such as 675 and 676 or 761 and 762, so a
  // gate that is off by one fails.
  ExpectTableMatchesRows(g_FlowRows, {100, 131, 163, 675, 676, 761, 762, 766, 767, 782});
  ExpectTableMatchesRows(g_FlowCmdRows, {100, 513, 733, 763, 764, 782});
  // The strings: the name from 676 on, the command's text always.
  cEdFlow f;
  f.m_strName = "name";
  cBytes fb(782);
  WriteEmptyFlow(fb, f, 782);
  EXPECT_EQ(SaveBytes(f), fb.Get());
  cEdFlowCmd c = Cmd(FLOWCMD_WAIT);
  c.m_strText = "text";
  cBytes cb(782);
  // The five zero words are the three record flags, the flow count and the parameter count, all
  // empty.
  WriteFlowCmdHead(cb, c, 782).I32(0).I32(0).I32(0).I32(0).I32(0);
  EXPECT_EQ(SaveBytes(c), cb.Get());
  cEdFlowCmd back;
  ASSERT_TRUE(LoadBytes(back, cb.Get()));
  EXPECT_EQ(back.m_strText, "text");
}

TEST(EdFlow, Version675HasNoNameAndEveryLoadedFlowHasNone) {
  ScopedDataVersion v;
  cEdFlow src;
  src.m_byId = 1;
  cEdFlow f;
  ASSERT_TRUE(LoadBytes(f, OldFlowBytes(675, src)));
  EXPECT_EQ(f.m_byId, 1);
  // The file of 782 does hold the name. The load has to read past it and still leave m_strName
  // empty.
  src.m_strName = "名前";
  ASSERT_TRUE(LoadBytes(f, OldFlowBytes(782, src)));
  EXPECT_EQ(f.m_strName, "");
}

// Up to 162 a flow with a trigger other than 0 loses its group, while trigger 0 keeps it: {131,
// 16, 5} gives 22 and 0, {131, 0, 5} gives 0 and 5. From 163 the group stays and only the trigger
// is renumbered, as 5 to 7. The unknown trigger 200 passes through unchanged.
TEST(EdFlow, TriggersOfOlderVersionsMigrate) {
  ScopedDataVersion v;
  struct {
    int nVersion;
    uint8_t trigger, group, wantTrigger, wantGroup;
  } cases[] = {
      {131, 16, 5, 22, 0}, {131, 12, 5, 15, 0}, {131, 0, 5, 0, 5},   {131, 200, 5, 200, 0},
      {162, 11, 4, 13, 0}, {163, 4, 4, 4, 4},   {163, 5, 4, 7, 4},   {761, 18, 1, 21, 1},
      {762, 18, 1, 18, 1}, {782, 22, 1, 22, 1},
  };
  for (auto &c : cases) {
    cEdFlow src;
    src.m_byTrigger = c.trigger;
    src.m_byGroup = c.group;
    cEdFlow f;
    ASSERT_TRUE(LoadBytes(f, OldFlowBytes(c.nVersion, src)));
    EXPECT_EQ(f.m_byTrigger, c.wantTrigger) << c.nVersion << " " << (int)c.trigger;
    EXPECT_EQ(f.m_byGroup, c.wantGroup) << c.nVersion << " " << (int)c.trigger;
  }
}

// A command of an older version: its field block, no records, no flows, the parameters.
std::vector<uint8_t> OldCmdBytes(int nVersion, const cEdFlowCmd &stored, bool bMove = false) {
  cBytes b((uint32_t)nVersion);
  WriteFlowCmdHead(b, stored, (uint32_t)nVersion);
  // With bMove set, stored must own a move record, because it is written from the pointer.
  b.I32(bMove ? 1 : 0);
  if (bMove) WriteEdMove(b, *stored.m_Move, (uint32_t)nVersion);
  b.I32(0);
  // Files before 764 have no word for the condition list. Writing one there would shift the flow
  // and parameter counts behind it.
  if (nVersion >= 764) b.I32(0);
  b.I32(0).I32((int32_t)stored.m_nParam.size());
  for (int32_t p : stored.m_nParam) b.I32(p);
  return b.Get();
}

// All bytes must be used up, even where the load then drops parameters that the kind does not
// take.
cEdFlowCmd LoadOldCmd(int nVersion, const cEdFlowCmd &stored, bool bMove = false) {
  cEdFlowCmd c;
  size_t remaining = 1;
  EXPECT_TRUE(LoadBytes(c, OldCmdBytes(nVersion, stored, bMove), &remaining));
  EXPECT_EQ(remaining, 0u);
  return c;
}

TEST(EdFlowCmd, Version763HasNoConditionListFlag) {
  ScopedDataVersion v;
  cEdFlowCmd op = LoadOldCmd(763, Cmd(FLOWCMD_FLOWOP, {1, 0, 0, 0}));
  ASSERT_TRUE(op.m_CondList);  // an older flow operation gets a disabled list
  EXPECT_EQ(op.m_CondList->m_bEnabled, 0);
  // From 764 the file itself says whether there is a list, so a flag of 0 stays a command without
  // one.
  cEdFlowCmd newer = LoadOldCmd(764, Cmd(FLOWCMD_FLOWOP, {1, 0, 0, 0}));
  EXPECT_FALSE(newer.m_CondList);
}

// The parameter list is cut or filled with zeros to the length its kind takes: three for a wait
// become none, none for a jump become five zeros. A kind outside the table, such as 77, keeps
// none.
TEST(EdFlowCmd, ParameterCountsFollowTheKind) {
  ScopedDataVersion v;
  cEdFlowCmd wait = LoadOldCmd(782, Cmd(FLOWCMD_WAIT, {1, 2, 3}));
  EXPECT_TRUE(wait.m_nParam.empty());
  cEdFlowCmd jump = LoadOldCmd(782, Cmd(FLOWCMD_JUMP));
  EXPECT_EQ(jump.m_nParam, cVector<int32_t>(5, 0));
  cEdFlowCmd odd = LoadOldCmd(782, Cmd(77, {1, 2}));
  EXPECT_TRUE(odd.m_nParam.empty());
  // A single stored parameter makes kinds without parameters shrink and those with several grow,
  // over both tables.
  for (int k = 0; k < FLOWCMD_COUNT; ++k)
    EXPECT_EQ((int)LoadOldCmd(782, Cmd((uint8_t)k, {9})).m_nParam.size(), g_FlowCmdKinds[k].nParams) << k;
  for (int k = 0; k < ITEMCMD_COUNT; ++k)
    EXPECT_EQ((int)LoadOldCmd(782, Cmd((uint8_t)k, {9}, 1)).m_nParam.size(), g_ItemCmdKinds[k].nParams) << k;
}

// Chara kinds from 24 and item kinds from 9 move up by one; 23 and 8, just below, stay. The two
// limits are the same command, as item kinds lie 15 below chara kinds.
TEST(EdFlowCmd, RenumberingOfVersion734) {
  ScopedDataVersion v;
  struct {
    uint8_t list, kind, wantKind;
  } cases[] = {{1, 9, 10}, {1, 8, 8}, {0, 24, 25}, {0, 23, 23}, {1, 23, 24}};
  for (auto &c : cases) EXPECT_EQ(LoadOldCmd(733, Cmd(c.kind, {}, c.list)).m_byKind, c.wantKind) << (int)c.kind;
  // An arrange target past 消滅 moves with it.
  cEdFlowCmd arrange = LoadOldCmd(733, Cmd(37, {24, 0, 0, 0, 0}));
  EXPECT_EQ(arrange.m_byKind, FLOWCMD_ARRANGE);
  EXPECT_EQ(arrange.m_nParam.At(0), 25);
}

// Kinds are plain numbers here because files before 734 used the older numbering. The target row
// runs through several steps: {7, 8, 9} becomes {7, 8, 0, 9} at 189 and {0, 7, 8, 0, 9} at 767,
// and is filled up to 16 parameters with a 1 at index 12.
TEST(EdFlowCmd, ParameterMigrations) {
  ScopedDataVersion v;
  struct {
    int nVersion;
    uint8_t list, kind;
    std::vector<int32_t> params, want;
  } cases[] = {
      // ステージクリア: nine parameters from 145, the modes after "by number" moved at 722
      {144, 0, 17, {2}, {3, 0, 0, 0, 0, 0, 0, 0, 0}},
      // BGMの再生 (then kind 35): a loop flag came at 166
      {165, 0, 35, {4}, {4, 1}},
      // ターゲットの設定: inserts at 2 (189) and at 0 (767), and the 747 defaults
      {188, 0, 21, {7, 8, 9}, {0, 7, 8, 0, 9, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
      // ステータスの操作2 (then kind 23): the state numbers moved at 210 and 767
      {209, 0, 23, {0, 6, 0}, {0, 7, 0}},
      {766, 0, 23, {2, 0, 0}, {5, 0, 0}},
      // 向き変更: the target facings came in at 767
      {766, 0, 9, {4}, {10}},
      // item メッセージ of version 544: parameters to 18 and their new defaults
      {544, 1, 4, {7}, {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0}},
      // アレンジ before 726 becomes the arrange of a formation parameter (11), shifted at 727
      {725, 0, 37, {}, {11, 0, 0, 0, 0}},
      {726, 0, 37, {11, 14, 0, 0, 0}, {11, 21, 0, 0, 0}},
      {726, 0, 37, {11, 2, 0, 0, 0}, {11, 5, 0, 0, 0}},
      // a short ステータスの操作 of an old file skips what it does not hold
      {167, 0, 22, {}, cVector<int32_t>(18, 0)},
  };
  for (auto &c : cases) {
    cEdFlowCmd stored = Cmd(c.kind, {}, c.list);
    // Assigned separately because Cmd takes an initializer list, which cannot be made from a
    // vector.
    stored.m_nParam.assign(c.params.begin(), c.params.end());
    cEdFlowCmd got = LoadOldCmd(c.nVersion, stored);
    EXPECT_EQ(std::vector<int32_t>(got.m_nParam.begin(), got.m_nParam.end()), c.want)
        << c.nVersion << " kind " << (int)c.kind;
  }
}

// An old charge move loses its stored angles, 45 and 5, and gets the mirror flag instead. The
// warp's position mode follows the same move by 3 as the condition subjects: 2 becomes 5 and 1
// stays.
TEST(EdFlowCmd, RecordMigrationsOfOlderVersions) {
  ScopedDataVersion v;
  cEdFlowCmd charge = Cmd(FLOWCMD_CHARGEMOVE);
  MakeEdMove(charge.m_Move);
  charge.m_Move->m_sAngle = 45;
  charge.m_Move->m_sAngleAdd = 5;
  cEdFlowCmd got = LoadOldCmd(513, charge, true);
  ASSERT_TRUE(got.m_Move);
  EXPECT_EQ(got.m_Move->m_sAngle, 0);
  EXPECT_EQ(got.m_Move->m_sAngleAdd, 0);
  EXPECT_EQ(got.m_Move->m_bAngleMirror, 1);

  cEdFlowCmd warp = Cmd(FLOWCMD_WARP);
  MakeEdMove(warp.m_Move);
  warp.m_Move->m_byPosMode = 2;
  EXPECT_EQ(LoadOldCmd(766, warp, true).m_Move->m_byPosMode, 5);
  warp.m_Move->m_byPosMode = 1;
  EXPECT_EQ(LoadOldCmd(766, warp, true).m_Move->m_byPosMode, 1);
  // A warp of an old file without its record is loaded as it stands.
  EXPECT_FALSE(LoadOldCmd(766, Cmd(FLOWCMD_WARP)).m_Move);
}

// Each command owns its records alone. A copy must have equal contents at other addresses, or the
// change of power to 99 would reach the original flow.
TEST(EdFlowCmd, CopiesMakeNewParameterRecords) {
  ScopedDataVersion v;
  cEdFlow f = SampleFlow();
  cEdFlow g(f);
  EXPECT_NE(g.m_Cmd.At(0).m_Move.get(), f.m_Cmd.At(0).m_Move.get());
  EXPECT_NE(g.m_Cmd.At(1).m_Shot.get(), f.m_Cmd.At(1).m_Shot.get());
  EXPECT_NE(g.m_Cmd.At(2).m_CondList.get(), f.m_Cmd.At(2).m_CondList.get());
  EXPECT_EQ(g.m_Cmd.At(0).m_Move->m_sSpeed, 25);
  EXPECT_EQ(g.m_Cmd.At(2).m_CondList->m_Cond.size(), 2u);
  EXPECT_EQ(SaveBytes(g), SaveBytes(f));
  g.m_Cmd.At(1).m_Shot->m_nPower = 99;
  EXPECT_EQ(f.m_Cmd.At(1).m_Shot->m_nPower, 3);
  cEdFlowCmd c;
  c = f.m_Cmd.At(2);
  EXPECT_NE(c.m_CondList.get(), f.m_Cmd.At(2).m_CondList.get());
  // Assigning a command without a condition list must also remove the one the target held.
  c = Cmd(FLOWCMD_WAIT);
  EXPECT_FALSE(c.m_CondList);
}

// A database of six entries per table whose sword type 2 lasts 6000 and 5000.
int SixEntries(int) { return 6; }
int SwordFrames(int nEntry) { return nEntry == 2 ? 2 : 1; }
// The second frame's value has a bit set above its low 16 bits, which hold 5000. With or without
// that bit the two frames add up to more than 9999.
int32_t SwordTime(int nEntry, int nFrame) { return nEntry == 2 ? (nFrame == 0 ? 6000 : 0x10000 + 5000) : 12; }

// saved is initialised before the constructor body replaces the link, and the destructor puts it
// back however the test ends.
struct ScopedDb {
  DBLINK saved = g_DbLink;
  ScopedDb() { g_DbLink = {SixEntries, SwordFrames, SwordTime}; }
  ~ScopedDb() { g_DbLink = saved; }
};

TEST(EdFlowCmd, DatabaseNumbersAreRepaired) {
  ScopedDataVersion v;
  ScopedDb db;
  cEdFlowCmd sword = Cmd(FLOWCMD_SWORD);
  MakeEdShot(sword.m_Shot);
  // 6000 + 5000 = 11000 frames are capped at 9999. Motion 6 is one past the last of six entries,
  // so it falls back to 0, and the time is taken again from entry 0, whose single frame lasts 12.
  sword.m_Shot->m_byMotion = 2;
  sword.CheckDbIndex();
  EXPECT_EQ(sword.m_sTime, 9999);
  sword.m_Shot->m_byMotion = 6;
  sword.CheckDbIndex();
  EXPECT_EQ(sword.m_Shot->m_byMotion, 0);
  EXPECT_EQ(sword.m_sTime, 12);

  // Valid numbers run from 0 to 5, so 5 stays and 6 is replaced. The replacement depends on the
  // command: 0 for the anime set, 1 for the other kinds repaired here.
  struct {
    uint8_t list, kind;
    int32_t p0, want;
  } cases[] = {
      {0, FLOWCMD_CHANGEANIMESET, 6, 0}, {0, FLOWCMD_RUNANIME, -1, 1}, {0, FLOWCMD_RUNEFFECT, 5, 5},
      {0, FLOWCMD_RUNEFFECT, -3, 1},     {1, 14, 9, 1},                {0, FLOWCMD_PLAYBGM, 6, 1},
      {1, 21, 7, 1},                     {0, FLOWCMD_SHOWPICTURE, 0, 0},
  };
  for (auto &c : cases) {
    cEdFlowCmd cmd = Cmd(c.kind, {c.p0}, c.list);
    cmd.m_sAnime = -1;
    cmd.m_sSound = 6;
    cmd.CheckDbIndex();
    EXPECT_EQ(cmd.m_nParam.At(0), c.want) << (int)c.list << " " << (int)c.kind;
    EXPECT_EQ(cmd.m_sAnime, 0);
    EXPECT_EQ(cmd.m_sSound, 0);
  }
}

int KeepFlows() { return 1; }

TEST(EdFlowCmd, TestPlayFlowsAreRemovedUnlessKept) {
  ScopedDataVersion v;
  cEdFlowCmd item = Cmd(ITEMCMD_CHANGEFLOW, {0, 0}, 1);
  for (int i = 0; i < 5; ++i) {
    cEdFlow f;
    f.m_byId = (uint8_t)(i + 1);
    // Flows 2, 3 and 5 are marked. The neighbours 2 and 3 catch a removal that skips the element
    // after an erased one, and 5 tests the end of the list.
    f.m_bTestPlayOnly = (i == 1 || i == 2 || i == 4) ? 1 : 0;
    item.m_Flow.push_back(f);
  }
  std::vector<uint8_t> bytes = SaveBytes(item);
  cEdFlowCmd got;
  ASSERT_TRUE(LoadBytes(got, bytes));
  ASSERT_EQ(got.m_Flow.size(), 2u);
  EXPECT_EQ(got.m_Flow.At(0).m_byId, 1);
  EXPECT_EQ(got.m_Flow.At(1).m_byId, 4);
  // The same bytes now give all five flows, so the removal happens on load and not on save. Five
  // rather than seven also shows that a load replaces the flows got already held.
  g_pfnKeepTestPlayFlows = KeepFlows;
  ASSERT_TRUE(LoadBytes(got, bytes));
  g_pfnKeepTestPlayFlows = nullptr;
  EXPECT_EQ(got.m_Flow.size(), 5u);
}

// Repeats the len commands that follow it, count times in all.
cEdFlowCmd Loop(int32_t count, int32_t len) { return Cmd(FLOWCMD_LOOP, {count, len}); }
cEdFlowCmd Named(uint8_t kind) { return Cmd(kind, {}); }

std::vector<int> Kinds(const cVector<cEdFlowCmd> &v) {
  std::vector<int> k;
  for (auto &c : v) k.push_back(c.m_byKind);
  return k;
}

// Counts below 2 and negative lengths leave the following commands once, and a length past the end
// is cut to what is left. In the last row the outer block is P and the inner loop without its Q:
// the first pass gives P, L, P, L, Q, R, then the first L repeats P and the second repeats Q,
// which makes P, P, P, Q, Q, R.
TEST(ExpandLoopCmds, ExpandsInPlace) {
  const uint8_t P = 1, Q = 2, R = 3, S = 4, X = 5;
  struct {
    std::vector<cEdFlowCmd> in;
    std::vector<int> want;
  } cases[] = {
      {{Named(P), Loop(3, 2), Named(Q), Named(R), Named(S)}, {P, Q, R, Q, R, Q, R, S}},
      {{Named(P), Loop(3, 10), Named(Q), Named(R), Named(S)}, {P, Q, R, S, Q, R, S, Q, R, S}},
      {{Named(P), Loop(0, 2), Named(Q), Named(R)}, {P, Q, R}},
      {{Named(P), Loop(1, 2), Named(Q), Named(R)}, {P, Q, R}},
      {{Loop(2, 2), Loop(2, 1), Named(X)}, {X, X, X, X}},
      {{Named(P), Loop(-5, 1), Named(Q)}, {P, Q}},
      {{Named(P), Loop(3, -2), Named(Q)}, {P, Q}},
      {{Named(P), Loop(4, 1)}, {P}},
      // Nested: the outer block [L(3,1), P, Q] twice, then each inner loop in turn.
      {{Loop(2, 3), Loop(3, 1), Named(P), Named(Q)}, {P, P, P, Q, P, P, P, Q}},
      {{Loop(2, 2), Named(P), Loop(2, 1), Named(Q), Named(R)}, {P, P, P, Q, Q, R}},
  };
  for (auto &c : cases) {
    cVector<cEdFlowCmd> v(c.in.begin(), c.in.end());
    ExpandLoopCmds(v);
    EXPECT_EQ(Kinds(v), c.want);
  }
  // Loops among item commands have their own kind number and are recognised through the list.
  cVector<cEdFlowCmd> items = {Cmd(ITEMCMD_LOOP, {2, 1}, 1), Cmd(3, {}, 1)};
  ExpandLoopCmds(items);
  EXPECT_EQ(Kinds(items), (std::vector<int>{3, 3}));
}

TEST(ExpandLoopCmds, GivesWhatExpandingLoopByLoopGives) {
  // Random lists of loops nested as a flow's editor nests them (each loop
  // repeats the commands of its own block), expanded at once and by
  // ExpandLoopCmd pass by pass, come out alike (generator as RandRange's).
  uint32_t seed = 1;
  auto rand = [&](int n) {
    seed = seed * 214013 + 2531011;
    return (int)((seed >> 16) & 0x7FFF) % n;
  };
  // A std::function because the lambda calls itself. Loops nest at most three deep, since blocks
  // at depth 3 hold none.
  std::function<void(cVector<cEdFlowCmd> &, int)> block = [&](cVector<cEdFlowCmd> &out, int depth) {
    const int n = 1 + rand(4);
    for (int i = 0; i < n; ++i) {
      if (depth < 3 && rand(3) == 0) {
        cVector<cEdFlowCmd> inner;
        block(inner, depth + 1);
        // Counts run from -1 to 3, which includes loops that repeat nothing. The length counts the
        // unexpanded commands of the block, inner loop commands included.
        out.push_back(Loop(rand(5) - 1, (int32_t)inner.size()));
        out.insert(out.end(), inner.begin(), inner.end());
      } else {
        out.push_back(Named((uint8_t)(1 + rand(9))));
      }
    }
  };
  for (int round = 0; round < 300; ++round) {
    cVector<cEdFlowCmd> v;
    block(v, 0);
    cVector<cEdFlowCmd> byPass = v;
    for (int pass = 0; pass < kMaxExpandedCmds && ExpandLoopCmd(byPass); ++pass) {
    }
    ExpandLoopCmds(v);
    EXPECT_EQ(Kinds(v), Kinds(byPass)) << "round " << round;
  }
}

TEST(ExpandLoopCmds, HugeAndSelfCopyingLoopsAreBounded) {
  cVector<cEdFlowCmd> v = {Loop(0x7FFFFFFF, 1), Named(1)};
  ExpandLoopCmds(v);
  EXPECT_EQ((int)v.size(), kMaxExpandedCmds);
  // A loop whose block is only another loop would copy itself for ever.
  cVector<cEdFlowCmd> w = {Loop(2, 1), Loop(2, 1), Named(5)};
  // Expanding the first loop puts two copies of the second in its place, which is the list it
  // started from, so only the limit ends the work. No loop command may be left in the result even
  // then.
  ExpandLoopCmds(w);
  EXPECT_LE((int)w.size(), kMaxExpandedCmds);
  for (auto &c : w) EXPECT_NE(c.m_byKind, FLOWCMD_LOOP);
  // A command carrying a flow of 100 commands weighs 101: repeated 4000 times
  // it would carry 404000. Everything a list carries stays within 65536: with
  // the loop (1) and the command (101), 65434 / 101 = 647 copies more.
  cEdFlowCmd heavy = Named(1);
  cEdFlow carried;
  carried.m_Cmd.assign(100, Named(2));
  heavy.m_Flow.push_back(carried);
  cVector<cEdFlowCmd> x = {Loop(4000, 1), heavy};
  ExpandLoopCmds(x);
  // 1 + 101 + 647 x 101 = 65449 fits within 65536, and one more copy would make 65550. The
  // original and its 647 copies are 648 commands.
  EXPECT_EQ(x.size(), 648u);
  EXPECT_EQ(x.At(647).m_Flow.At(0).m_Cmd.size(), 100u);
}

TEST(EdFlow, DamagedFilesAreRefused) {
  ScopedDataVersion v;
  cEdFlow f = SampleFlow();
  ExpectEveryTruncationRefused<cEdFlow>(SaveBytes(f));

  // A count of 0xFFFFFFFF in each of the flow's lists.
  for (int list = 0; list < 3; ++list) {
    cBytes b(782);
    WriteFlowHead(b, f, 782);
    // One list at a time gets the bad count while the others are empty, so each of the three
    // counts is checked by itself.
    for (int k = 0; k < 3; ++k) b.I32(k == list ? -1 : 0);
    cEdFlow got;
    EXPECT_FALSE(LoadBytes(got, b.Get())) << list;
  }
  cEdFlowCmd c = Cmd(FLOWCMD_JUMP);
  cBytes p(782);
  WriteFlowCmdHead(p, c, 782).I32(0).I32(0).I32(0).I32(0).I32(-1);
  EXPECT_FALSE(LoadBytes(c, p.Get()));
  cBytes q(782);
  // Unlike -1 this count is positive, but at 4 bytes each it comes to 2^32 bytes, which would wrap
  // to 0 in 32-bit arithmetic and pass a size check.
  WriteFlowCmdHead(q, c, 782).I32(0).I32(0).I32(0).I32(0).I32(0x40000000);
  EXPECT_FALSE(LoadBytes(c, q.Get()));
}

TEST(EdFlow, NestingDeeperThanAFileMayIsRefused) {
  ScopedDataVersion v;
  // command -> flow -> command ..., one level more than allowed.
  cEdFlowCmd inner = Cmd(ITEMCMD_CHANGEFLOW, {0, 0}, 1);
  // Starts from one command and wraps it kMaxFlowNesting - 1 times, which makes exactly the
  // allowed number of command levels. That must still load; deeper adds one level, which saves
  // normally and is refused on load.
  for (int depth = 1; depth < kMaxFlowNesting; ++depth) {
    cEdFlow f;
    f.m_byId = 1;
    f.m_Cmd.push_back(inner);
    cEdFlowCmd outer = Cmd(ITEMCMD_CHANGEFLOW, {0, 0}, 1);
    outer.m_Flow.push_back(f);
    inner = outer;
  }
  cEdFlowCmd got;
  EXPECT_TRUE(LoadBytes(got, SaveBytes(inner)));
  cEdFlow f;
  f.m_Cmd.push_back(inner);
  cEdFlowCmd deeper = Cmd(ITEMCMD_CHANGEFLOW, {0, 0}, 1);
  deeper.m_Flow.push_back(f);
  EXPECT_FALSE(LoadBytes(got, SaveBytes(deeper)));
}

}  // namespace
