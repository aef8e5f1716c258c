// Stages whose flows once crashed the player, ran away or overflowed, written
// by the stage record's own writer into the demo game and played by qv_trace,
// as the play fuzz target plays a stage. With QV_WRITE_PLAY_REGRESS set to a
// folder, each stage is also written there under its fault's name (that is how
// fuzz/regress/play/ was made).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/stage_data.h"
#include "data/stage_fixture.h"
#include "engine/play_scene.h"
#include "demo_game.h"
#include "flow/ed_flow.h"
#include "flow/flow_labels.h"
#include "item_cmds.h"
#include "test_support.h"

namespace {

cEdFlowCmd Cmd(int kind, std::initializer_list<std::pair<int, int32_t>> params, int parallel = 1) {
  cEdFlowCmd c;
  c.m_byKind = (uint8_t)kind;
  c.m_byParallel = (uint8_t)parallel;
  c.m_nParam.assign((size_t)c.ParamCount(), 0);
  for (auto [i, v] : params) c.m_nParam.At(i) = v;
  return c;
}
cEdFlowCmd Code(const char *text, int parallel = 1) {
  cEdFlowCmd c = Cmd(FLOWCMD_RUNCODE, {}, parallel);
  c.m_strText = text;
  return c;
}
// フローの操作: op (0 開始, 4 削除), which (0 このフロー, 1 このフロー以外全て, 2 by ID), ID, whose (0 自分, n ターゲットn).
cEdFlowCmd FlowOp(int op, int which, int id = 0, int whose = 0, int parallel = 1) {
  return Cmd(FLOWCMD_FLOWOP, {{0, op}, {1, which}, {2, id}, {3, whose}}, parallel);
}
// ターゲットの設定: the nearest other chara of force list 1 over the whole stage into slot n.
cEdFlowCmd TargetNearest(int slot) { return Cmd(FLOWCMD_SETTARGET, {{0, slot}, {1, 2}, {2, 1}, {4, 1}, {5, 1}}); }

cEdFlow Flow(int trigger, std::initializer_list<cEdFlowCmd> cmds, int id = 0) {
  cEdFlow f;
  f.m_byTrigger = (uint8_t)trigger;
  f.m_byId = (uint8_t)id;
  f.m_Cmd = cmds;
  return f;
}

// The floor stage with its computer chara beside the hero in force list 1.
struct Stage {
  cStageData s;
  Stage() {
    MakeFloorStage(s);
    s.m_PlacedItems.clear();
    s.m_nLimitX = s.m_nWidth * 32;
    s.m_nLimitY = s.m_nHeight * 32;
    s.m_nSpeedLevel = 1;
    chara().m_byControl = 1;
    chara().m_byGroup = 1;
  }
  cEdChara &hero() { return s.m_PlacedCharas.At(0); }
  cEdChara &chara() { return s.m_PlacedCharas.At(1); }
};

// Writes the stage into the demo game (and the regression folder when asked),
// plays it for the frames and expects a clean run to the last frame, and the
// report line it was kept for said once when one is given.
void PlayCleanly(const char *name, Stage &stage, int nFrames = 60, const char *szSaid = nullptr) {
  ScopedDataVersion v;
  DemoGame g;
  const std::string file = std::string(name) + ".lvlx_782";
  const std::string rel = "default/lvlx/" + file;
  ASSERT_EQ(stage.s.SaveFile((g.Dir() + "/" + rel).c_str()), 1) << name;
  if (const char *out = std::getenv("QV_WRITE_PLAY_REGRESS")) {
    std::filesystem::create_directories(out);
    std::filesystem::copy_file(g.Dir() + "/" + rel, std::filesystem::path(out) / file,
                               std::filesystem::copy_options::overwrite_existing);
  }
  const std::string report = g.Dir() + "/report.txt";
  // As the play fuzzer plays its kept stages: every check on, a runaway frame
  // stopped at a sixteenth of the player's guard.
  RUN r = RunProgram("qv_trace", {"--check-index", "--check-flows", "--work-guard", std::to_string(kFrameWork / 16),
                                  "--frames", std::to_string(nFrames), "--report", report, g.Dir(), rel});
  EXPECT_FALSE(r.bTimedOut) << name;
  EXPECT_EQ(r.nExit, 0) << name << "\n" << r.err;
  EXPECT_NE(r.out.find("frame = " + std::to_string(nFrames) + "\n"), std::string::npos) << name;
  if (szSaid) {
    EXPECT_EQ(CountOf(ReadText(report), szSaid), 1) << name << "\n" << ReadText(report);
  }
}

TEST(FlowRegress, BeforeStageFlowsStartingThemselvesAndEachOther) {
  // The chara's flow starts itself; two of its flows start each other.
  Stage one;
  one.chara().m_Flows.push_back(Flow(FLOWTRIGGER_BEFORE_STAGE, {Code("C1 = C1 + 1"), FlowOp(0, 0)}));
  PlayCleanly("flow_start_self_before_stage", one);
  Stage two;
  for (int i = 0; i < 2; ++i)
    two.chara().m_Flows.push_back(Flow(FLOWTRIGGER_BEFORE_STAGE, {Code("C1 = C1 + 1"), FlowOp(0, 1)}));
  PlayCleanly("flow_start_others_before_stage", two);
  // The hero's flow (ID B) names the chara and starts its flow with ID A, which
  // starts the flows with ID B of its target 1, the hero.
  Stage byId;
  byId.hero().m_Flows.push_back(Flow(FLOWTRIGGER_BEFORE_STAGE, {TargetNearest(1), FlowOp(0, 2, 1, 2)}, 2));
  byId.chara().m_Flows.push_back(Flow(FLOWTRIGGER_BEFORE_STAGE, {FlowOp(0, 2, 2, 1)}, 1));
  PlayCleanly("flow_start_by_id_before_stage", byId);
}

TEST(FlowRegress, AFlowDeletedByTheFlowItStartedWhileItSteps) {
  // The hero's 常時 flow (ID A) sets C1 and starts the chara's ステージ開始前
  // flow, which deletes the hero's flows with ID A while the hero's steps. Its
  // gate (C1 = 1) keeps it from acting at stage set-up.
  Stage st;
  st.hero().m_Flows.push_back(Flow(FLOWTRIGGER_BEFORE_STAGE, {TargetNearest(1)}));
  st.hero().m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, {Code("C1 = 1"), FlowOp(0, 2, 2, 2, 0)}, 1));
  cEdFlowCmd del = FlowOp(4, 2, 1, 1);
  MakeCondList(del.m_CondList);
  del.m_CondList->m_bEnabled = 1;
  cCond c;
  c.m_byKind = CONDKIND_COMMONVAR;
  c.m_sIndex = 1;
  c.m_nValue = 1;
  del.m_CondList->m_Cond.push_back(c);
  st.chara().m_Flows.push_back(Flow(FLOWTRIGGER_BEFORE_STAGE, {del}, 2));
  PlayCleanly("flow_deleted_while_stepping", st);
}

TEST(FlowRegress, AnItemThatFetchesItselfThreeTimes) {
  Stage st;
  cEdItem item;
  cEdFlowCmd fetch;
  fetch.m_byList = 1;
  fetch.m_byKind = FLOWCMD_GETITEM - kItemCmdKindOffset;
  fetch.m_nParam.assign(2, 0);
  fetch.m_nParam.At(0) = 1;  // the stage palette's item 1: itself
  fetch.m_nParam.At(1) = 1;
  item.m_Cmds.assign(3, fetch);
  st.s.m_PaletteItems.assign(2, cEdItem());
  st.s.m_PaletteItems.At(1) = item;
  st.chara().m_Flows.push_back(Flow(FLOWTRIGGER_BEFORE_STAGE, {Cmd(FLOWCMD_GETITEM, {{0, 1}, {1, 1}})}));
  PlayCleanly("get_item_fetches_itself", st);
}

TEST(FlowRegress, FlowChangesWhoseFlowsTakeTheirItemAgain) {
  // Item 1 replaces (mode 1) or adds to (mode 0) the hero's flows of ID C with
  // one that takes it once and one that takes it twice: the hero's flows and
  // its waiting changes doubled every step until play stopped.
  for (int nMode : {1, 0}) {
    Stage st;
    auto takes = [](int n, int id) {
      std::initializer_list<cEdFlowCmd> one = {Cmd(FLOWCMD_GETITEM, {{0, 1}, {1, 1}})};
      std::initializer_list<cEdFlowCmd> two = {Cmd(FLOWCMD_GETITEM, {{0, 1}, {1, 1}}),
                                               Cmd(FLOWCMD_GETITEM, {{0, 1}, {1, 1}})};
      return Flow(FLOWTRIGGER_ALWAYS, n == 1 ? one : two, id);
    };
    cEdItem item;
    item.m_Cmds.push_back(ChangeFlows(nMode, 3, {takes(1, 3), takes(2, 4)}));
    st.s.m_PaletteItems.assign(2, cEdItem());
    st.s.m_PaletteItems.At(1) = item;
    st.hero().m_Flows.push_back(takes(1, 3));
    // The bounds are met in the first ten frames; the time limit of a second
    // ends the play at about frame 60, so that the fuzzer's run of the stage
    // stays short.
    st.s.m_bTimeLimit = 1;
    st.s.m_nTimeLimit = 1;
    PlayCleanly(nMode == 1 ? "flow_change_takes_its_item" : "flow_add_takes_its_item", st, 50);
  }
}

TEST(FlowRegress, SeveralFlowChangesOfOneStepOfTheHero) {
  // The hero's flows: ID 1 and ID 2 (group a) wait long, ID 4 takes item 1 in
  // its first step. The item's changes run together when that step ends, each
  // after another has moved the flows: deleting one before a change of all,
  // adding more than the flows' room holds before deleting all, replacing one
  // before adding. The last change brings a flow of group a (ID 5).
  cEdFlowCmd wait = Cmd(FLOWCMD_WAIT, {}, 0);
  wait.m_sTime = 300;
  cEdFlow grouped = Flow(FLOWTRIGGER_ALWAYS, {wait}, 2);
  grouped.m_byGroup = 1;
  cEdFlow added = Flow(FLOWTRIGGER_ALWAYS, {Code("C1 = C1 + 1")}, 5);
  added.m_byGroup = 1;
  cEdFlowCmd many = ChangeFlows(0, 0, {});
  many.m_Flow.assign(40, Flow(FLOWTRIGGER_ALWAYS, {wait}, 7));
  struct KEPT {
    const char *name;
    std::vector<cEdFlowCmd> changes;
  };
  const KEPT kept[] = {
      {"batch_delete_then_delete_all", {ChangeFlows(2, 1, {}), ChangeFlows(2, 0, {}), ChangeFlows(0, 0, {added})}},
      {"batch_delete_then_replace_all", {ChangeFlows(2, 1, {}), ChangeFlows(1, 0, {added})}},
      {"batch_grow_then_delete_all", {many, ChangeFlows(2, 0, {}), ChangeFlows(0, 0, {added})}},
      {"batch_replace_then_add", {ChangeFlows(1, 1, {Flow(FLOWTRIGGER_ALWAYS, {wait}, 6)}), ChangeFlows(0, 0, {added})}},
  };
  for (const KEPT &k : kept) {
    Stage st;
    st.hero().m_Flows = {Flow(FLOWTRIGGER_ALWAYS, {wait}, 1), grouped,
                         Flow(FLOWTRIGGER_ALWAYS, {Cmd(FLOWCMD_GETITEM, {{0, 1}, {1, 1}})}, 4)};
    cEdItem item;
    for (const cEdFlowCmd &c : k.changes) item.m_Cmds.push_back(c);
    st.s.m_PaletteItems.assign(2, cEdItem());
    st.s.m_PaletteItems.At(1) = item;
    PlayCleanly(k.name, st);
  }
}

TEST(FlowRegress, StagesThatAskMoreOfAFrameThanItsGuard) {
  // The hero's flow takes item 1 three times a frame, and the item takes itself
  // three times; thirty ステージ開始前 flows of one ID that each start all the
  // others, started by a 常時 flow every frame; 64 flows of
  // 4,000 side-by-side commands, then a long wait; each take adds two flows that
  // run a short text and wait long before a loop that repeats a long text (cut
  // at 4,096 commands). Each stage says the line of the guard or bound it
  // meets. A time limit of a second keeps the fuzzer's run of them short.
  auto loop = [](int nCount) { return Cmd(FLOWCMD_LOOP, {{0, nCount}, {1, 1}}, 0); };
  cEdFlowCmd take = Cmd(FLOWCMD_GETITEM, {{0, 1}, {1, 1}});
  cEdFlowCmd itemTake = ChangeFlows(0, 0, {});
  itemTake.m_byKind = FLOWCMD_GETITEM - kItemCmdKindOffset;
  itemTake.m_nParam = {1, 1};
  // The wide flows wait once their commands are done, so that the budget is
  // met in the first frames and the rest of the play is cheap; the added flows
  // wait before theirs.
  cEdFlowCmd rest = Cmd(FLOWCMD_WAIT, {}, 0);
  rest.m_sTime = 32767;
  // The long text is as long as a stage file keeps one (5,119 letters) and has
  // a group near its start, so that its runtime keeps no words of it and what
  // the flows hold is counted without reading the rest of it (the fuzzer checks
  // that count of every flow at every change). A command of it holds its two
  // records (336 bytes) and the text (5,120): a flow of them holds some 21.3 MB,
  // four takes some 179 MB, and the fifth would pass 192 MB.
  cEdFlowCmd longText = Code("C1 = (1)", 0);
  longText.m_strText += std::string(5111, ' ');
  const cEdFlow added = Flow(FLOWTRIGGER_ALWAYS, {Code("C1 = C1 + 1", 0), rest, loop(5000), longText});
  struct KEPT {
    const char *name;
    std::vector<cEdFlow> flows;
    std::vector<cEdFlowCmd> item;
    const char *said;  // the report line it was kept for
  };
  std::vector<cEdFlow> starters(30, Flow(FLOWTRIGGER_BEFORE_STAGE, {Code("C1 = C1 + 1"), FlowOp(0, 1)}, 2));
  starters.push_back(Flow(FLOWTRIGGER_ALWAYS, {FlowOp(0, 2, 2)}));
  std::vector<cEdFlow> wide(64, Flow(FLOWTRIGGER_ALWAYS, {loop(4000), Code("C1 = C1 + 1"), rest}));
  const std::string work = "1 フレームの処理の量が " + std::to_string(kFrameWork / 16) + " を超えた";
  const KEPT kept[] = {
      {"budget_item_takes_itself_thrice", {Flow(FLOWTRIGGER_ALWAYS, {loop(3), take})}, {itemTake, itemTake, itemTake},
       work.c_str()},
      {"budget_instant_starts", starters, {}, work.c_str()},
      {"budget_command_steps", wide, {}, work.c_str()},
      {"bound_flow_bytes", {Flow(FLOWTRIGGER_ALWAYS, {take})}, {ChangeFlows(0, 0, {added, added})}, "192 MB を超える"},
  };
  for (const KEPT &k : kept) {
    Stage st;
    st.hero().m_Flows = cVector<cEdFlow>(k.flows.begin(), k.flows.end());
    st.s.m_PaletteItems.assign(2, cEdItem());
    st.s.m_PaletteItems.At(1).m_Cmds = cVector<cEdFlowCmd>(k.item.begin(), k.item.end());
    st.s.m_bTimeLimit = 1;
    st.s.m_nTimeLimit = 1;
    PlayCleanly(k.name, st, 50, k.said);
  }
}

// A 常時 flow that waits half a second and erases the chara (ステータスの操作2, 消滅 of itself).
cEdFlow VanishLater() {
  cEdFlowCmd wait = Cmd(FLOWCMD_WAIT, {}, 0);
  wait.m_sTime = 5;
  return Flow(FLOWTRIGGER_ALWAYS, {wait, Cmd(FLOWCMD_STATUSOP2, {{0, 0}, {1, 0}}, 0)});
}

TEST(FlowRegress, TargetSlotsOutsideTheFour) {
  // ターゲットの設定 of the hero into slot 4 and slot -1; then the chara is erased while the play goes on.
  Stage st;
  st.chara().m_Flows.push_back(Flow(FLOWTRIGGER_BEFORE_STAGE, {Cmd(FLOWCMD_SETTARGET, {{0, 4}}),
                                                               Cmd(FLOWCMD_SETTARGET, {{0, -1}})}));
  st.chara().m_Flows.push_back(VanishLater());
  PlayCleanly("target_slot_out_of_range", st);
  // A flow bound to its partner in slot 4, fired as the chara touches the hero.
  Stage touch;
  touch.chara().m_sX = touch.hero().m_sX;
  touch.chara().m_byGroup = 2;  // another force than the hero's: they touch
  cEdFlow bound = Flow(FLOWTRIGGER_HIT_CHARA, {Code("C1 = 1", 0)});
  bound.m_bBindPartner = 1;
  bound.m_byPartnerSlot = 4;
  touch.chara().m_Flows.push_back(bound);
  touch.chara().m_Flows.push_back(VanishLater());
  PlayCleanly("partner_slot_out_of_range", touch);
}

TEST(FlowRegress, ValuesWhoseProductsPassTheIntRange) {
  // A game wait of -2^31 tenths, a distance condition of 2^27 half blocks, and
  // a flow of long waits at frame factor 10 with an animation after them.
  Stage st;
  st.s.m_nSpeedLevel = 10;
  st.chara().m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, {Cmd(FLOWCMD_GAMEWAIT, {{0, INT32_MIN}}, 0)}));
  cEdFlow near = Flow(FLOWTRIGGER_ALWAYS, {Code("C2 = C2 + 1", 0)});
  cCond d;
  d.m_byKind = CONDKIND_DISTANCE;
  d.m_nValue = 134217728;
  near.m_Cond.push_back(d);
  st.chara().m_Flows.push_back(near);
  cEdFlowCmd wait = Cmd(FLOWCMD_WAIT, {}, 0), loop = Cmd(FLOWCMD_LOOP, {{0, 1100}, {1, 1}}, 0);
  wait.m_sTime = 32767;
  cEdFlowCmd animated = Cmd(FLOWCMD_WAIT, {}, 0);
  animated.m_sAnime = 1;
  st.chara().m_Flows.push_back(Flow(FLOWTRIGGER_NONE, {loop, wait, animated}));
  PlayCleanly("int_overflow_wait_distance_anime", st);
}

TEST(FlowRegress, NestedLoopsThatCopyLongFlows) {
  // Loops of loops of a command that carries a long flow: the expansion is
  // bounded by what it carries, not only by its length.
  Stage st;
  cEdFlowCmd heavy = Cmd(FLOWCMD_WAIT, {}, 0);
  cEdFlow carried;
  carried.m_Cmd.assign(2000, Code("C1 = 1", 0));
  heavy.m_Flow.push_back(carried);
  cEdFlow f = Flow(FLOWTRIGGER_NONE, {});
  for (int i = 0; i < 6; ++i) f.m_Cmd.push_back(Cmd(FLOWCMD_LOOP, {{0, 8}, {1, 6 - i}}, 0));
  f.m_Cmd.push_back(heavy);
  st.chara().m_Flows.push_back(f);
  PlayCleanly("loop_expansion_long_flows", st);
}

}  // namespace
