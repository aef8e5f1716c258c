#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "engine/chara.h"
#include "flow/ed_flow.h"
#include "flow/flow_display.h"
#include "flow/flow_world.h"
#include "media/input/input.h"

namespace {

constexpr int kRight = 2, kButton1 = 10 + 1;

// Player 1's input, driven frame by frame; put back afterwards.
struct InputGuard {
  cInput saved = g_Inputs.At(0);
  InputGuard() { g_Inputs.At(0) = cInput(); }
  ~InputGuard() { g_Inputs.At(0) = saved; }
  void Frame(uint16_t dir, uint16_t buttons) {
    cInput &in = g_Inputs.At(0);
    in.m_wDir = dir;
    in.m_wButton = buttons;
    in.UpdateKeyLogs();
  }
};

cKeyCond Key(std::initializer_list<std::pair<int, int>> states, int mode = 0, int holdMin = 0, int holdMax = 0) {
  cKeyCond k;
  k.SetDefault();
  for (auto [key, state] : states) k.m_byKeyState.At(key) = (uint8_t)state;
  k.m_byMode = (uint8_t)mode;
  k.m_bHoldAny = holdMax == 0;
  k.m_sHoldMin = (int16_t)holdMin;
  k.m_sHoldMax = (int16_t)holdMax;
  return k;
}

cEdFlowCmd Code(const char *text) {
  cEdFlowCmd c;
  c.m_byKind = FLOWCMD_RUNCODE;
  c.m_strText = text;
  return c;
}

struct KeyRunner {
  FlowWorld w;
  InputGuard input;
  cChara chara;
  KeyRunner(std::initializer_list<cKeyCond> keys, int mode, int gap, std::initializer_list<cEdFlowCmd> cmds) {
    cEdFlow f;
    f.m_byTrigger = FLOWTRIGGER_ALWAYS;
    f.m_byKeyMode = (uint8_t)mode;
    f.m_byKeyGap = (uint8_t)gap;
    for (const cKeyCond &k : keys) f.m_KeyCond.push_back(k);
    for (const cEdFlowCmd &c : cmds) f.m_Cmd.push_back(c);
    chara.cCharaBase::InitFromDef(&w.def, 0, 0, 0);
    chara.m_nCtrl = 1;
    chara.m_EdChara.m_Flows.push_back(f);
    chara.BuildFlows(chara.m_EdChara.m_Flows, 0, -1);
  }
  // One displayed frame with these keys held.
  void Frame(uint16_t dir, uint16_t buttons) {
    input.Frame(dir, buttons);
    chara.ClearFlowFrameFlags();
    chara.FireFlows(FLOWTRIGGER_ALWAYS);
    chara.RunFlows(0);
  }
};

TEST(KeyCond, EdgeModeFiresOncePerPress) {
  KeyRunner r({Key({{kButton1, 1}})}, 0, 3, {Code("C1 = C1 + 1")});
  const uint16_t frames[][2] = {{0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 1}, {0, 1}};
  const int expect[] = {0, 1, 1, 1, 1, 2, 2};
  for (int i = 0; i < 7; ++i) {
    r.Frame(frames[i][0], frames[i][1]);
    EXPECT_EQ(g_CommonVars.At(1), expect[i]) << "frame " << i;
  }
}

TEST(KeyCond, ContinuousModeFiresEveryFrameTheKeysMatch) {
  KeyRunner r({Key({{kButton1, 1}})}, 1, 3, {Code("C1 = C1 + 1")});
  for (int i = 0; i < 4; ++i) r.Frame(0, 1);
  r.Frame(0, 0);
  EXPECT_EQ(g_CommonVars.At(1), 4);
}

TEST(KeyCond, SequencesWithinTheGap) {
  struct Case {
    int gapFrames;  // neutral frames between the right press and button 1
    int gap;
    int fires;
  };
  const Case cases[] = {{0, 3, 1}, {2, 3, 1}, {3, 3, 1}, {5, 3, 0}, {1, 0, 0}, {0, 0, 1}};
  for (const Case &c : cases) {
    KeyRunner r({Key({{kRight, 1}}), Key({{kButton1, 1}})}, 0, c.gap, {Code("C1 = C1 + 1")});
    for (int i = 0; i < 3; ++i) r.Frame(2, 0);
    for (int i = 0; i < c.gapFrames; ++i) r.Frame(0, 0);
    r.Frame(0, 1);
    EXPECT_EQ(g_CommonVars.At(1), c.fires) << "gap frames " << c.gapFrames << " gap " << c.gap;
  }
}

TEST(KeyCond, HoldTimesAndModes) {
  // Button 1 held 3..5 frames.
  KeyRunner r({Key({{kButton1, 1}}, 0, 3, 5)}, 1, 3, {Code("C1 = C1 + 1")});
  for (int i = 0; i < 7; ++i) r.Frame(0, 1);
  EXPECT_EQ(g_CommonVars.At(1), 3);  // frames 3, 4 and 5 of the hold

  FlowWorld w;
  InputGuard in;
  in.Frame(2, 0);
  const cInput &cur = g_Inputs.At(0);
  EXPECT_TRUE(CheckCurKeyCond(cur, Key({{kRight, 1}, {kButton1, 2}})));
  EXPECT_FALSE(CheckCurKeyCond(cur, Key({{kRight, 1}, {kButton1, 1}})));
  EXPECT_TRUE(CheckCurKeyCond(cur, Key({{kRight, 1}, {kButton1, 1}}, 1)));
  EXPECT_FALSE(CheckCurKeyCond(cur, Key({{kRight, 1}, {kButton1, 2}}, 2)));  // two keys true: not exactly one
  EXPECT_EQ(GetInputDirCode(cur), 2);
  in.Frame(0, 0);
  EXPECT_EQ(GetInputDirCode(cur), 0);
}

TEST(KeyCond, TheHistoryShiftStopsAtTheEndsOfTheLog) {
  // The gap reaches far past the few frames the logs hold: the search stops
  // at their ends, and at the present when it steps forward again.
  KeyRunner r({Key({{kButton1, 1}}), Key({{kRight, 1}})}, 0, 250, {Code("C1 = 1")});
  for (int i = 0; i < 40; ++i) r.Frame(0, 0);
  r.Frame(2, 0);
  EXPECT_EQ(g_CommonVars.At(1), 0);
  KeyRunner alt({}, 0, 250, {Code("C1 = 1")});
  for (int i = 0; i < 40; ++i) alt.chara.m_EdChara.m_Flows.At(0).m_KeyCond.push_back(Key({{kButton1, i % 2 ? 1 : 2}}));
  alt.chara.BuildFlows(alt.chara.m_EdChara.m_Flows, 0, -1);
  for (int i = 0; i < 80; ++i) alt.Frame(0, (uint16_t)(i % 2));  // bounded, whatever it finds
}

// A key sequence starts a flow whose message holds the game until the advance key.
TEST(KeyCond, ASequenceShowsAHeldMessageWithTheLockout) {
  struct Seen {
    int nHolds = 0, nKind = -1, bKey = 0, nLockout = -1;
  };
  static Seen seen;
  seen = Seen();
  struct DisplayGuard {
    ~DisplayGuard() { ResetFlowDisplay(); }
  } guard;
  g_FlowDisplay.pfnHold = [](int) {
    ++seen.nHolds;
    seen.nKind = g_PlayScene->m_Wait.m_nKind;
    seen.bKey = g_PlayScene->m_Wait.m_bKey;
    seen.nLockout = g_PlayScene->m_Wait.m_nLockout;
  };
  cEdFlowCmd msg;
  msg.m_byKind = FLOWCMD_MESSAGE;
  msg.m_nParam.assign(18, 0);
  msg.m_nParam[8] = 1;  // hold the game, until the advance key (duration 0)
  msg.m_strText = "Hello";
  KeyRunner r({Key({{kRight, 1}}), Key({{kButton1, 1}})}, 0, 3, {msg});
  r.Frame(2, 0);
  r.Frame(0, 1);
  EXPECT_EQ(seen.nHolds, 1);
  EXPECT_EQ(seen.nKind, 1);
  EXPECT_EQ(seen.bKey, 1);
  EXPECT_EQ(seen.nLockout, 10);
}

}  // namespace
