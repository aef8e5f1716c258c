/*
 * Builds conditions and flow commands in memory, runs them against a small world and reads back
 * what they changed. Conditions and commands are mostly called directly on w.self; the flow
 * operation tests instead put the command into a flow and drive it through BuildFlows, Start and
 * RunFlows. FlowWorld supplies self, other and the scene, while the stage data, system data, map
 * size and play save are global, so changes there are put back by hand or by ScopedValue.
 * Conditions and status operations name their chara by number: 0 is self, and n is target slot n -
 * 1.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/chara.h"
#include "engine/play_shell.h"
#include "flow/cond.h"
#include "flow/ed_flow.h"
#include "flow/flow_cmds.h"
#include "flow/flow_world.h"
#include "data/world_map.h"
#include "flow/flow_labels.h"
#include "core/record.h"
#include "test_support.h"

namespace {

// The parameter list gets the length the kind's table entry gives, filled with 0, and the pairs
// then overwrite single places. So kind must be an index of g_FlowCmdKinds, and a pair's index
// must lie below that kind's nParams.
cEdFlowCmd Cmd(int kind, std::initializer_list<std::pair<int, int>> params) {
  cEdFlowCmd c;
  c.m_byKind = (uint8_t)kind;
  c.m_nParam.assign(g_FlowCmdKinds[kind].nParams, 0);
  for (auto [i, v] : params) c.m_nParam.At(i) = v;
  return c;
}

// The value lands in both m_sIndex, cut to 16 bits, and m_nValue. A caller that needs the two to
// differ, or needs a shape, sets the field afterwards.
cCond Cond(int kind, int subject, int status, int compare, int value = 0) {
  cCond c;
  c.m_byKind = (uint8_t)kind;
  c.m_bySubject = (uint8_t)subject;
  c.m_byStatus = (uint8_t)status;
  c.m_byCompare = (uint8_t)compare;
  c.m_sIndex = (int16_t)value;
  c.m_nValue = value;
  return c;
}

TEST(FlowConds, StatesFacingAndExistence) {
  FlowWorld w;
  w.self.m_EdChara.m_byInvincible = 2;
  w.self.m_bRight = 1;
  EXPECT_TRUE(w.self.CheckStatusCond2(Cond(5, 0, 4, 0, 2)));
  EXPECT_FALSE(w.self.CheckStatusCond2(Cond(5, 0, 4, 0, 1)));
  EXPECT_FALSE(w.self.CheckStatusCond2(Cond(5, 0, 0, 0, 0)));  // 消滅 is no state
  EXPECT_FALSE(w.self.CheckStatusCond2(Cond(5, 2, 4, 0, 0)));  // empty slot
  g_StageData.m_bAutoScrollX = 1;
  // Subject 5 reads the stage instead of a chara: status 0, which is no state for self above, here
  // means horizontal auto scroll.
  EXPECT_TRUE(w.self.CheckStatusCond2(Cond(5, 5, 0, 0, 1)));
  g_StageData.m_bAutoScrollX = 0;

  // Self faces right, so status 1 (right) holds and status 0 (left) does not.
  EXPECT_TRUE(w.self.CheckStatusCond3(Cond(6, 0, 1, 0)));
  EXPECT_FALSE(w.self.CheckStatusCond3(Cond(6, 0, 0, 0)));
  EXPECT_TRUE(w.self.CheckStatusCond3(Cond(6, 0, 0, 1)));   // code 1 negates
  EXPECT_FALSE(w.self.CheckStatusCond3(Cond(6, 3, 0, 1)));  // empty slot: false, not negated
  EXPECT_FALSE(w.self.CheckStatusCond3(Cond(6, 3, 4, 0)));  // empty slot does not exist
  EXPECT_TRUE(w.self.CheckStatusCond3(Cond(6, 3, 4, 1)));
  // Subject 3 is slot index 2, so filling At(2) turns the same existence condition from false to
  // true.
  w.self.m_vecTarget.At(2) = &w.other;
  EXPECT_TRUE(w.self.CheckStatusCond3(Cond(6, 3, 4, 0)));
  // A dead chara counts as not existing even though the slot still points to it.
  w.other.m_bDead = 1;
  EXPECT_FALSE(w.self.CheckStatusCond3(Cond(6, 3, 4, 0)));
  EXPECT_TRUE(w.self.CheckStatusCond3(Cond(6, 0, 4, 0)));  // self always exists
}

TEST(FlowConds, DistanceShapes) {
  FlowWorld w;
  w.self.m_vecTarget.At(0) = &w.other;
  // Puts a 32 x 32 chara at x with no drawing offset and remakes its rectangle at once, because
  // the distance check below is told not to refresh it.
  auto place = [](cCharaBase &c, int x) {
    c.m_dX = x;
    c.m_dY = 100;
    c.m_nDrawOffX = c.m_nDrawOffY = 0;
    c.m_nDrawW = c.m_nDrawH = 32;
    c.UpdateDrawRect();
  };
  // A half block is 16 dots. With shape 0 and reach 2, self's right edge 132 plus 32 gives 164: a
  // chara starting at 150 is within it, one at 200 is not, and compare 1 turns that answer round.
  // The chara at 60..92 is behind self, so shape 1 misses it and shape 2 finds it.
  struct Case {
    int otherX, shape, hbl, compare;
    bool expect;
  };
  // Self stands at 100..132 facing right; reach in half blocks.
  const Case cases[] = {
      {150, 0, 2, 0, true}, {200, 0, 2, 0, false}, {200, 0, 2, 1, true},
      {150, 1, 2, 0, true}, {60, 1, 2, 0, false}, {60, 2, 2, 0, true},
      {150, 6, 4, 0, true}, {300, 6, 4, 0, false},
      // 2^27 half blocks are 2^31 dots, past the int range: a reach beyond any stage.
      {5000, 0, 134217728, 0, true}, {5000, 6, 134217728, 0, true}, {5000, 0, 134217728, 1, false},
  };
  for (const Case &c : cases) {
    place(w.self, 100);
    place(w.other, c.otherX);
    w.self.m_bRight = 1;
    cCond d = Cond(7, 1, 0, c.compare);
    d.m_nValue = c.hbl;
    d.m_byShape = (uint8_t)c.shape;
    g_SystemData.m_bDistanceNoRefresh = 1;  // keep the rectangles as placed here
    EXPECT_EQ(w.self.CheckDistanceCond(d), c.expect) << "x " << c.otherX << " shape " << c.shape;
    // Cleared again in the same pass because the flag is global; the replay test further down
    // relies on rectangles being refreshed.
    g_SystemData.m_bDistanceNoRefresh = 0;
  }
}

TEST(FlowCmds, SetTargetKeepsOrEmptiesWhenNothingIsFound) {
  FlowWorld w;
  // Filled through SetTargetSlot because a plain write to m_vecTarget could not touch m_vecRef,
  // which is checked once the slot is emptied.
  w.self.SetTargetSlot(1, &w.other, 1);
  // Parameter 0 is the slot's index itself, not index plus one as in conditions. Parameter 15
  // decides what a search without a result does: 1 keeps the old target, 0 empties the slot.
  cEdFlowCmd keep = Cmd(FLOWCMD_SETTARGET, {{0, 1}, {1, 5}, {15, 1}});  // newest child: none
  CmdSetTarget(&w.self, &keep);
  EXPECT_EQ(w.self.m_vecTarget.At(1), &w.other);
  cEdFlowCmd empty = Cmd(FLOWCMD_SETTARGET, {{0, 1}, {1, 5}, {15, 0}});
  CmdSetTarget(&w.self, &empty);
  EXPECT_EQ(w.self.m_vecTarget.At(1), nullptr);
  EXPECT_TRUE(w.other.m_vecRef.empty());
  cEdFlowCmd self = Cmd(FLOWCMD_SETTARGET, {{0, 3}, {1, 1}});
  CmdSetTarget(&w.self, &self);
  EXPECT_EQ(w.self.m_vecTarget.At(3), &w.self);
  // Self now targets itself, so the slot is let go before the world is torn down.
  w.self.SetTargetSlot(3, nullptr, 1);
}

TEST(FlowCmds, StageClearModes) {
  FlowWorld w;
  PLAYSAVE saved = *g_PlayShell.pfnSave();
  g_PlayShell.pfnSave()->nPartNo = 3;
  // Parameter 0 picks how the next stage is named: 0 is the part after the current one (3 + 1 =
  // 4), 1 the number in parameter 1, 2 the path in m_strText.
  cEdFlowCmd next = Cmd(FLOWCMD_STAGECLEAR, {{0, 0}});
  EXPECT_EQ(CmdStageClear(&w.self, &next), 1);
  EXPECT_EQ(w.scene.m_nNextPart, 4);
  EXPECT_TRUE(w.scene.m_strNextStage.empty());
  cEdFlowCmd byNumber = Cmd(FLOWCMD_STAGECLEAR, {{0, 1}, {1, 7}, {5, 1}, {6, 2}, {7, 9}, {8, 1}});
  CmdStageClear(&w.self, &byNumber);
  EXPECT_EQ(w.scene.m_nNextPart, 7);
  EXPECT_EQ(g_PlayShell.pfnSave()->bStartCarry, 1);
  EXPECT_EQ(g_PlayShell.pfnSave()->nStartY, 9);
  cEdFlowCmd byPath = Cmd(FLOWCMD_STAGECLEAR, {{0, 2}});
  byPath.m_strText = "data\\lvlx\\next.lvlx";
  CmdStageClear(&w.self, &byPath);
  // Only the letters after the last dot are cut off; the dot itself stays in the stored path.
  EXPECT_EQ(w.scene.m_strNextStage, "data\\lvlx\\next.");
  byPath.m_strText.clear();
  CmdStageClear(&w.self, &byPath);
  EXPECT_TRUE(w.scene.m_strNextStage.empty());
  // An empty path leaves no next stage and shows a box. The count covers the whole test, so the
  // earlier clears showed none.
  EXPECT_EQ(w.Boxes().size(), 1u);
  cEdFlowCmd bare;  // an item command made without its parameters
  bare.m_byList = 1;
  // With m_byList set the kind is stored less kItemCmdKindOffset. m_nParam stays empty here, so
  // the command has to cope with reading parameters that do not exist.
  bare.m_byKind = FLOWCMD_STAGECLEAR - kItemCmdKindOffset;
  EXPECT_EQ(CmdStageClear(&w.self, &bare), 1);
  *g_PlayShell.pfnSave() = saved;
}

TEST(FlowCmds, StageClearWorldMapCell) {
  // With parameter 2 the hero's map cell after the clear is parameters 3 and 4,
  // each at most the map's last cell (and no cell before the first).
  FlowWorld w;
  ScopedValue<PLAYSAVE> save(*g_PlayShell.pfnSave());
  // A map of 20 x 10 cells has its last cell at 19, 9, so the request for 25, 10 ends there and -3
  // becomes 0.
  ScopedValue<int32_t> width(g_WorldMap.m_nWidth, 20), height(g_WorldMap.m_nHeight, 10);
  struct Case {
    int set, x, y, expectX, expectY, pointSet;
  } cases[] = {
      {1, 5, 6, 5, 6, 0},
      {1, 25, 10, 19, 9, 0},
      {1, -3, 2, 0, 2, 0},
      {0, 5, 6, 1, 1, 7},  // without the flag nothing of the map changes
  };
  for (const Case &c : cases) {
    PLAYSAVE &p = *g_PlayShell.pfnSave();
    // Reset for every row, so that a cell or point set left by the row before cannot pass for this
    // row's result. An applied cell also sets nMapPointSet to 0; an unapplied one leaves the 7.
    p.nMapX = p.nMapY = 1;
    p.nMapPointSet = 7;
    cEdFlowCmd clear = Cmd(FLOWCMD_STAGECLEAR, {{0, 0}, {2, c.set}, {3, c.x}, {4, c.y}});
    CmdStageClear(&w.self, &clear);
    EXPECT_EQ(p.nMapX, c.expectX) << c.x;
    EXPECT_EQ(p.nMapY, c.expectY) << c.y;
    EXPECT_EQ(p.nMapPointSet, c.pointSet);
  }
}

TEST(FlowConds, DistanceInOlderReplaysKeepsTheOtherRectangle) {
  // Replays recorded by version 781 or older did not refresh the other chara's
  // screen rectangle; newer ones (and play) do.
  struct Case {
    int replaying;
    uint32_t version;
    bool expect;  // the other, placed 40 dots away, is in reach of 1 half block only as its old rectangle says
  } cases[] = {{1, 781, true}, {1, 600, true}, {1, 782, false}, {0, 700, false}};
  for (const Case &c : cases) {
    FlowWorld w;
    // The unary plus turns the lambda into a plain function pointer, which the conditional needs
    // to find a common type with nullptr. A null pointer means that no replay is playing, so
    // version 700 alone does not bring the old behaviour back.
    ScopedValue<decltype(g_pfnReplayPlaying)> replay(g_pfnReplayPlaying, c.replaying ? +[] { return 1; } : nullptr);
    ScopedValue<uint32_t> version(g_FileVersion, c.version);
    w.self.m_vecTarget.At(0) = &w.other;
    for (cCharaBase *p : {&w.self, &w.other}) {
      p->m_dX = 100, p->m_dY = 100;
      p->m_nDrawOffX = p->m_nDrawOffY = 0;
      p->m_nDrawW = p->m_nDrawH = 32;
      p->UpdateDrawRect();
    }
    w.other.m_dX = 172;  // moved since its rectangle was last made
    w.self.m_bRight = 1;
    // Self's right edge 132 plus 16 dots reaches 148. The stale rectangle at 100..132 overlaps
    // self and is in reach; the refreshed one starts at 172 and is not.
    cCond d = Cond(7, 1, 0, 0);
    d.m_nValue = 1;
    d.m_byShape = 0;
    EXPECT_EQ(w.self.CheckDistanceCond(d), c.expect) << c.replaying << " " << c.version;
  }
}

TEST(FlowCmds, SecondStatusOperation) {
  FlowWorld w;
  cEdFlowCmd giant = Cmd(FLOWCMD_STATUSOP2, {{0, 0}, {1, 5}, {2, 40}});
  CmdStatusOp2(&w.self, &giant);
  EXPECT_EQ(w.self.m_EdChara.m_byGiant, 10);  // clamped to its range
  cEdFlowCmd inv = Cmd(FLOWCMD_STATUSOP2, {{0, 0}, {1, 4}, {2, 1}});
  CmdStatusOp2(&w.self, &inv);
  EXPECT_EQ(w.self.m_EdChara.m_byInvincible, 1);
  w.self.m_vecTarget.At(0) = &w.other;
  cEdFlowCmd vanish = Cmd(FLOWCMD_STATUSOP2, {{0, 1}, {1, 0}});
  CmdStatusOp2(&w.self, &vanish);
  // Status 0 does not delete the chara on the spot: it marks it for removal and asks the scene for
  // the pass that takes it out.
  EXPECT_EQ(w.other.m_bRemove, 1);
  EXPECT_EQ(w.scene.m_bKillPending, 1);
  // Target 4 is slot index 3, which is empty. The operation must then do nothing rather than fall
  // back to self.
  cEdFlowCmd onEmpty = Cmd(FLOWCMD_STATUSOP2, {{0, 4}, {1, 1}, {2, 1}});
  CmdStatusOp2(&w.self, &onEmpty);
  EXPECT_EQ(w.self.m_EdChara.m_byTransparent, 0);
}

TEST(FlowCmds, VanishReachesAtMostAThousandGenerations) {
  FlowWorld w;
  // The charas are held by pointer, so their addresses in m_vecRef and parent stay valid while the
  // vector grows.
  std::vector<std::unique_ptr<cCharaBase>> line;
  cCharaBase *parent = &w.self;
  for (int i = 0; i < 1005; ++i) {
    line.push_back(std::make_unique<cCharaBase>());
    cCharaBase &c = *line.back();
    c.InitFromDef(&w.def, 0, 0, 0);
    c.m_nCtrl = 1;
    c.m_bExist = 1;
    // Links the new chara below the previous one, which makes one line of descent 1,005 long that
    // CmdVanish has to follow.
    parent->m_vecRef.push_back({&c, 4});
    parent = &c;
  }
  cEdFlowCmd vanish = Cmd(FLOWCMD_VANISH, {{0, 2}});
  CmdVanish(&w.self, &vanish);
  EXPECT_EQ(line[0]->m_bRemove, 1);
  // line[0] is self's own child and line[1000] lies 1,000 steps below it, the last one reached;
  // line[1001] is left alone.
  EXPECT_EQ(line[1000]->m_bRemove, 1);
  EXPECT_EQ(line[1001]->m_bRemove, 0);
  // The lists hold plain pointers, and line is destroyed before w, so they are emptied while all
  // the charas still exist.
  for (auto &c : line) c->m_vecRef.clear();
  w.self.m_vecRef.clear();
}

TEST(FlowCmds, BackgroundLayersAndGraphics) {
  FlowWorld w;
  g_StageData.m_Backs.assign(2, cEdBack());
  // Layers are counted from 1, so 2 means At(1). Parameter 1 hides the layer with 1 and toggles it
  // with 2.
  cEdFlowCmd hide = Cmd(FLOWCMD_CHANGEBACK, {{0, 2}, {1, 1}});
  CmdChangeBack(&w.self, &hide);
  EXPECT_EQ(g_StageData.m_Backs.At(1).m_bShow, 0);
  cEdFlowCmd toggle = Cmd(FLOWCMD_CHANGEBACK, {{0, 2}, {1, 2}});
  CmdChangeBack(&w.self, &toggle);
  EXPECT_EQ(g_StageData.m_Backs.At(1).m_bShow, 1);
  // Number 0 names no layer and 3 lies past the two that exist; both commands must leave the
  // layers as they are.
  cEdFlowCmd none = Cmd(FLOWCMD_CHANGEBACK, {{0, 0}, {1, 1}});
  CmdChangeBack(&w.self, &none);
  cEdFlowCmd past = Cmd(FLOWCMD_CHANGEBACK, {{0, 3}, {1, 1}});
  CmdChangeBack(&w.self, &past);
  EXPECT_EQ(g_StageData.m_Backs.At(0).m_bShow, 1);
  g_StageData.m_Backs.clear();
  cEdFlowCmd gfx = Cmd(FLOWCMD_CHANGEGRAPHIC, {{0, 2}, {1, 17}, {2, 3}});
  CmdChangeGraphic(&w.self, &gfx);
  // The number is kept twice, in the chara's own definition and in its running state, and both
  // must change.
  EXPECT_EQ(w.self.m_EdChara.m_sGraphic, 17);
  EXPECT_EQ(w.self.m_nGraphic, 17);
}

// A chara with two flows: flow 0 holds the one command given, flow 1 (ID C) a wait of 1 s.
void BuildOpAndTarget(FlowWorld &w, cChara &c, const cEdFlowCmd &cmd) {
  // The qualified name runs the base class's version even if cChara overrides it.
  c.cCharaBase::InitFromDef(&w.def, 0, 0, 0);
  cEdFlow op;
  op.m_byTrigger = FLOWTRIGGER_NONE;
  op.m_Cmd.push_back(cmd);
  cEdFlow target;
  target.m_byId = 3;
  target.m_byTrigger = FLOWTRIGGER_NONE;
  cEdFlowCmd wait = Cmd(FLOWCMD_WAIT, {});
  wait.m_sTime = 10;
  target.m_Cmd.push_back(wait);
  c.m_EdChara.m_Flows.push_back(op);
  c.m_EdChara.m_Flows.push_back(target);
  // Run after both flows are added, since m_vecFlowRun is made from them. The runs follow later
  // edits to the commands in m_EdChara.m_Flows, which the next test uses.
  c.BuildFlows(c.m_EdChara.m_Flows, 0, -1);
  w.scene.m_pCurChara = &c;
}

TEST(FlowCmds, PauseAndResumeAnotherFlowById) {
  FlowWorld w;
  cChara c;
  BuildOpAndTarget(w, c, Cmd(FLOWCMD_FLOWOP, {{0, 2}, {1, 2}, {2, 3}}));
  c.m_vecFlowRun.At(1).Start(&c);
  c.m_vecFlowRun.At(0).Start(&c);
  c.RunFlows(0);
  EXPECT_EQ(c.m_vecFlowRun.At(1).m_bPaused, 1);
  // A gate whose conditions fail does nothing; an enabled all-of gate without conditions holds.
  cEdFlowCmd &cmd = c.m_EdChara.m_Flows.At(0).m_Cmd.At(0);
  // Operation 3 resumes where 2 pauses; the selection by ID 3 stays as it was.
  cmd.m_nParam.At(0) = 3;
  MakeCondList(cmd.m_CondList);
  cmd.m_CondList->m_bEnabled = 1;
  c.m_vecFlowRun.At(0).Start(&c);
  c.RunFlows(0);
  EXPECT_EQ(c.m_vecFlowRun.At(1).m_bPaused, 0);
  c.m_vecFlowRun.At(1).Pause();
  cmd.m_CondList->m_Cond.push_back(Cond(CONDKIND_COMMONVAR, 0, 0, 0, 1));
  // Makes the condition C8 == 1. C8 is 0, so the gate fails, the resume is skipped and the flow
  // stays paused.
  cmd.m_CondList->m_Cond.back().m_sIndex = 8;
  c.m_vecFlowRun.At(0).Start(&c);
  c.RunFlows(0);
  EXPECT_EQ(c.m_vecFlowRun.At(1).m_bPaused, 1);
}

TEST(FlowCmds, AFlowOperationsGateDecidesByItsMode) {
  // 一時停止 of the flows with ID C, gated by an enabled list: all-of (mode 0)
  // holds when empty, any-of (1) fails when empty, any other mode fails.
  struct Case {
    const char *name;
    int mode;
    bool withTrueCond;
    bool paused;
  };
  const Case cases[] = {
      {"all-of, empty", 0, false, true},    {"any-of, empty", 1, false, false}, {"mode 2, empty", 2, false, false},
      {"any-of, one true", 1, true, true}, {"mode 2, one true", 2, true, false},
  };
  for (const Case &k : cases) {
    FlowWorld w;
    cEdFlowCmd cmd = Cmd(FLOWCMD_FLOWOP, {{0, 2}, {1, 2}, {2, 3}});
    MakeCondList(cmd.m_CondList);
    cmd.m_CondList->m_bEnabled = 1;
    cmd.m_CondList->m_byMode = (uint8_t)k.mode;
    if (k.withTrueCond) cmd.m_CondList->m_Cond.push_back(Cond(CONDKIND_COMMONVAR, 0, 0, 0, 0));  // C0 == 0
    cChara c;
    BuildOpAndTarget(w, c, cmd);
    // Only flow 0 is started: a pause marks the target even when it is not running.
    c.m_vecFlowRun.At(0).Start(&c);
    c.RunFlows(0);
    EXPECT_EQ(c.m_vecFlowRun.At(1).m_bPaused != 0, k.paused) << k.name;
  }
}

}  // namespace
