#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "engine/chara.h"
#include "flow/ed_flow.h"
#include "flow/flow_display.h"
#include "flow/flow_run.h"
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

// Every match of the tests is also made the plain way, frame by frame and
// entry by entry, and a difference ends the test; the frame's guard is put back.
struct CheckedMatch {
  int saved = g_bCheckFlowLinks;
  int64_t savedGuard = g_nFrameWorkGuard;
  CheckedMatch() { g_bCheckFlowLinks = 1; }
  ~CheckedMatch() {
    g_bCheckFlowLinks = saved;
    g_nFrameWorkGuard = savedGuard;
  }
};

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
    w.scene.m_Budget = FRAMEBUDGET();
    chara.ClearFlowFrameFlags();
    chara.FireFlows(FLOWTRIGGER_ALWAYS);
    chara.RunFlows(0);
  }
  // The frame's work of firing the flows once more, with the keys as they are.
  int64_t FireWork() {
    w.scene.m_Budget = FRAMEBUDGET();
    chara.ClearFlowFrameFlags();
    chara.FireFlows(FLOWTRIGGER_ALWAYS);
    return w.scene.m_Budget.nWork;
  }
  int Checked() const {
    int n = 0;
    for (const cFlowRun &run : chara.m_vecFlowRun) n += run.m_bCheckedThisFrame;
    return n;
  }
};

// Keys held for so many frames, one after another: {frames, direction, buttons}.
struct HELD {
  int nFrames;
  uint16_t dir, buttons;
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

// A sequence of right, then button 1 within the gap: the search goes back from
// the frame before button 1 over the frames between, into the run of right,
// and there the hold range is tested frame by frame as the frames go back (r
// counts the run's frames at or before the search's frame). Facing left, a
// mirrored condition's right is left. With button 2 before right, the search
// for it starts where right's hold range was first met, that many frames of
// right's run further back.
TEST(KeyCond, TheGapSearchFindsWhatTheFramesBackHold) {
  constexpr uint16_t kL = 1, kR = 2;
  struct Case {
    const char *what;
    std::vector<HELD> keys;  // before the press of button 1
    int gap, holdMin, holdMax, bMirror, bFacesLeft, fires, bButton2First = 0;
  } cases[] = {
      {"200 frames back", {{100, kR, 0}, {200, 0, 0}}, 255, 0, 0, 0, 0, 1},
      {"300 frames back, past the gap", {{100, kR, 0}, {300, 0, 0}}, 255, 0, 0, 0, 0, 0},
      {"255 frames back, the gap's last", {{100, kR, 0}, {255, 0, 0}}, 255, 0, 0, 0, 0, 1},
      {"256 frames back", {{100, kR, 0}, {256, 0, 0}}, 255, 0, 0, 0, 0, 0},
      {"held 10, 3 to 5 wanted", {{10, kR, 0}, {2, 0, 0}}, 20, 3, 5, 0, 0, 1},
      {"held 10, 3 to 5 wanted, the gap too short", {{10, kR, 0}, {2, 0, 0}}, 6, 3, 5, 0, 0, 0},
      {"held 10, 3 to 5 wanted, the gap just long enough", {{10, kR, 0}, {2, 0, 0}}, 7, 3, 5, 0, 0, 1},
      {"button 2 7 frames before", {{1, 0, 2}, {7, 0, 0}, {10, kR, 0}, {2, 0, 0}}, 7, 3, 5, 0, 0, 1, 1},
      {"button 2 8 frames before", {{1, 0, 2}, {8, 0, 0}, {10, kR, 0}, {2, 0, 0}}, 7, 3, 5, 0, 0, 0, 1},
      {"held 10, 11 to 20 wanted", {{10, kR, 0}, {2, 0, 0}}, 250, 11, 20, 0, 0, 0},
      {"held 10 before shorter runs, 3 to 5", {{10, kR, 0}, {1, 0, 0}, {1, kR, 0}, {2, 0, 0}}, 20, 3, 5, 0, 0, 1},
      {"left for right, facing left", {{50, kL, 0}, {100, 0, 0}}, 255, 0, 0, 1, 1, 1},
      {"left for right, facing right", {{50, kL, 0}, {100, 0, 0}}, 255, 0, 0, 1, 0, 0},
      {"right, not mirrored, facing left", {{50, kR, 0}, {100, 0, 0}}, 255, 0, 0, 0, 1, 1},
  };
  for (const Case &c : cases) {
    CheckedMatch checked;
    cKeyCond right = Key({{kRight, 1}}, 0, c.holdMin, c.holdMax);
    right.m_bRelativeDir = (uint8_t)c.bMirror;
    KeyRunner r({right, Key({{kButton1, 1}})}, 0, c.gap, {Code("C1 = C1 + 1")});
    if (c.bButton2First) {
      cVector<cKeyCond> &keys = r.chara.m_EdChara.m_Flows.At(0).m_KeyCond;
      keys.insert(keys.begin(), Key({{kButton1 + 1, 1}}));
      r.chara.BuildFlows(r.chara.m_EdChara.m_Flows, 0, -1);
    }
    r.chara.m_bRight = !c.bFacesLeft;
    for (const HELD &h : c.keys)
      for (int i = 0; i < h.nFrames; ++i) r.Frame(h.dir, h.buttons);
    EXPECT_EQ(g_CommonVars.At(1), 0) << c.what;
    r.Frame(0, 1);
    EXPECT_EQ(g_CommonVars.At(1), c.fires) << c.what;
  }
}

// The search skips the frames where no key it tests can change: over a key
// held for long, a gap of 255 frames costs what a gap of 3 costs, and the
// answer is the plain one's.
TEST(KeyCond, AGapCostsTheRunsItCrossesNotItsFrames) {
  CheckedMatch checked;
  int64_t work[3];
  const int gaps[3] = {3, 255, -1};  // -1: the flow without its key conditions
  for (int i = 0; i < 3; ++i) {
    // Button 2 before button 1: button 2 is never pressed, and neutral is held.
    KeyRunner r({Key({{kButton1 + 1, 1}}), Key({{kButton1, 1}})}, 1, std::max(gaps[i], 0), {Code("C1 = 1")});
    if (gaps[i] < 0) {
      r.chara.m_EdChara.m_Flows.At(0).m_KeyCond.clear();
      r.chara.BuildFlows(r.chara.m_EdChara.m_Flows, 0, -1);
    }
    for (int f = 0; f < 400; ++f) r.Frame(0, 0);
    r.Frame(0, 1);
    work[i] = r.FireWork();
    EXPECT_EQ(g_CommonVars.At(1), gaps[i] < 0 ? 1 : 0);
    g_CommonVars.At(1) = 0;
  }
  EXPECT_EQ(work[1], work[0]);
  EXPECT_GT(work[0], work[2]);  // the match pays for what it reads
}

// A match pays 5 units a log entry, key or key state it reads and 30 a step it
// reaches, beside the flow's look (3) and check (5): a one-step sequence whose
// key is not held reads the key's newest entry to start its cursor and then
// the step and its key, 3 reads (53 units in all); the same step of three keys
// that must all be held starts three cursors and reads the step and its three
// keys, 7 reads (73 units).
TEST(KeyCond, AMatchPaysForWhatItReads) {
  CheckedMatch checked;
  const struct {
    cKeyCond step;
    int64_t nWork;
  } cases[] = {{Key({{kButton1, 1}}), 53}, {Key({{kButton1, 1}, {kButton1 + 1, 1}, {kRight, 1}}), 73}};
  for (const auto &c : cases) {
    KeyRunner r({c.step}, 0, 3, {Code("C1 = 1")});
    r.Frame(0, 0);
    EXPECT_EQ(r.FireWork(), c.nWork);
    EXPECT_EQ(g_CommonVars.At(1), 0);
  }
}

// 60 waiting flows whose newest key matches and whose older never does. Past
// the frame's guard the flows not yet looked at are not checked in that frame;
// below it every one is, as before.
TEST(KeyCond, WaitingFlowsAreCheckedUntilTheFramesGuard) {
  CheckedMatch checked;
  KeyRunner r({}, 0, 255, {Code("C1 = 1")});
  cEdFlow &f = r.chara.m_EdChara.m_Flows.At(0);
  f.m_KeyCond.push_back(Key({{kButton1 + 1, 1}}));
  f.m_KeyCond.push_back(Key({{0, 1}}));
  r.chara.m_EdChara.m_Flows.assign(60, f);
  r.chara.BuildFlows(r.chara.m_EdChara.m_Flows, 0, -1);
  for (int i = 0; i < 4; ++i) r.Frame(0, 0);
  ASSERT_EQ(r.Checked(), 60);
  const int64_t nAll = r.FireWork();
  EXPECT_EQ(r.Checked(), 60);
  g_nFrameWorkGuard = nAll / 3;
  const int64_t nCut = r.FireWork();
  // Every flow's check costs the same: the guard at a third of them stops the walk after a third.
  EXPECT_EQ(nCut, nAll / 3);
  EXPECT_EQ(r.Checked(), 20);
  EXPECT_EQ(g_CommonVars.At(1), 0);
}

// An edge flow fires once for a held sequence. A check that the guard cuts
// in the middle of the sequence decides nothing: the flow keeps its latch, so
// it does not fire again while the sequence is still held.
TEST(KeyCond, ACheckTheGuardCutsLeavesTheLatch) {
  CheckedMatch checked;
  KeyRunner r({Key({{kRight, 1}}), Key({{kButton1, 1}})}, 0, 3, {Code("C1 = C1 + 1")});
  r.Frame(2, 0);
  r.Frame(0, 1);
  ASSERT_EQ(g_CommonVars.At(1), 1);
  g_nFrameWorkGuard = 1;  // spent by the flow's first look
  r.Frame(0, 1);
  g_nFrameWorkGuard = checked.savedGuard;
  r.Frame(0, 1);
  EXPECT_EQ(g_CommonVars.At(1), 1);
  r.Frame(0, 0);
  r.Frame(2, 0);
  r.Frame(0, 1);
  EXPECT_EQ(g_CommonVars.At(1), 2);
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
