// Chara-effect and screen-effect runs: set-up from the rows, starting in the
// three modes, looping, and the number of drawn frames a run lasts.
#include <gtest/gtest.h>

#include "effect_rows.h"
#include "engine/effect_kinds.h"

namespace {

// The two effect tables built from rows, with their run entries.
class EffectRuns : public ::testing::Test {
protected:
  EffectTables m_Tables;
  static void Chara(std::initializer_list<ROWSPEC> rows) { EffectTables::Build(rows, {}); }
  static void Screen(std::initializer_list<ROWSPEC> rows) { EffectTables::Build({}, rows); }
  // Steps until the run reports its end; the number of the step that did, or 0 past the limit.
  template <class StepFn>
  static int Count(StepFn step) {
    for (int k = 1; k <= 2000; ++k)
      if (step()) return k;
    return 0;
  }
  static int Frames(cCharaEffectRun &run) {
    return Count([&] { return run.Step(); });
  }
  // The screen routines pass 0 and the run time for a time run, else the row's start and end.
  static int Frames(cScrEffectRun &run) {
    return Count([&] {
      const int32_t *p = run.m_pDef->m_nParam;
      return run.m_bTimeRun ? run.Step(0, p[0], run.m_dStep) : run.Step(p[1], p[2], run.m_dStep);
    });
  }
};

TEST_F(EffectRuns, CharaRunFrames) {
  Chara({
      {11, 10, 32, 64, 0, 0},  // 1: v by 32 / 60 a frame, ends past 64
      {11, 5, 20, 20, 0, 0},   // 2: start equals end: counts time
      {11, 7, 20, 20, 0, 0},   // 3
      {6, 7, 2, 0, 0, 0},      // 4: blink counts 0..P0 in sixths
      {14, 1, 9999, 0, 0, 0},  // 5
      {11, 0, 0, 6, 0, 0},     // 6: a run time of 0 runs as 1
      {11, -3, 0, 6, 0, 0},    // 7
      {2, 10, 0, 32, 4, 0},    // 8
  });
  const struct {
    int n, mode, loop, frames;
  } cases[] = {
      {1, 0, 0, 61}, {1, 1, 0, 61}, {1, 2, 0, 122}, {1, 2, 1, 0}, {1, 1, 1, 0}, {1, 0, 1, 0},
      {2, 0, 0, 31}, {3, 0, 0, 42},  // sixths add up past 7 on the 42nd step
      {4, 0, 0, 42}, {4, 1, 0, 42}, {5, 0, 0, 7},
      {6, 0, 0, 7}, {7, 0, 0, 7}, {8, 0, 0, 60},  // from 0 the sixtieths reach past 32 one step sooner
  };
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.n << " mode " << c.mode << " loop " << c.loop);
    cCharaEffectRun run;
    run.Start((int16_t)c.n, c.mode, c.loop);
    EXPECT_EQ(run.m_sEffect, c.n);
    EXPECT_EQ(Frames(run), c.frames);
  }
}

TEST_F(EffectRuns, CharaRunValues) {
  Chara({{11, 10, 32, 64, 0, 0}, {6, 7, 2, 0, 0, 0}});
  cCharaEffectRun run;
  run.Start(1, 0, 0);
  EXPECT_EQ(run.m_dValue, 32);
  EXPECT_DOUBLE_EQ(run.m_dStep, 32.0 / 60);
  run.Step();
  EXPECT_DOUBLE_EQ(run.m_dValue, 32 + 32.0 / 60);
  // Reverse: the reverse copy of the row holds P1 and P2 exchanged.
  run.Start(1, 1, 0);
  EXPECT_EQ(run.m_nStart, 64);
  EXPECT_EQ(run.m_nEnd, 32);
  EXPECT_EQ(run.m_pDef, &g_Database.m_CharaEffectRev.At(1));
  EXPECT_EQ(g_Database.m_CharaEffectRev.At(1).m_nParam[1], 64);
  EXPECT_EQ(g_Database.m_CharaEffect.At(1).m_nParam[1], 32);
  // There and back: up, then down from the reverse entry, then the end.
  run.Start(1, 2, 0);
  for (int k = 0; k < 61; ++k) run.Step();
  EXPECT_EQ(run.m_bReverse, 1);
  EXPECT_EQ(run.m_dValue, 64);
  // The blink kind is the same both ways.
  run.Start(2, 1, 0);
  EXPECT_EQ(run.m_nStart, 0);
  EXPECT_EQ(run.m_nEnd, 7);
  EXPECT_EQ(run.m_nCounter, 0);
}

TEST_F(EffectRuns, NoneAndUnknownKindsSetNothing) {
  Chara({{0, 10, 1, 2, 0, 0}, {17, 10, 1, 2, 0, 0}});
  for (int n : {1, 2}) {
    const cCharaEffectRun &e = g_CharaEffectRuns.At(n);
    EXPECT_EQ(e.m_sEffect, n);
    EXPECT_EQ(e.m_nStart, 0);
    EXPECT_EQ(e.m_dStep, 0);
  }
}

TEST_F(EffectRuns, ScreenRunFrames) {
  Screen({
      {1, 7, 0, 0, 640, 0},      // 1: move, a time run
      {2, 10, 4, 4, 0, 0},       // 2: shake
      {8, 5, 10, 0, 0, 0},       // 3: blink
      {9, 10, 0, 1440, 0, 0},    // 4: rotate, compared truncated
      {4, 10, 0, 640, 15, 0},    // 5: split
      {13, 10, 1, 60, 0, 0},     // 6: mosaic
      {6, 10, 50, 50, 4, 8},     // 7: start equals end: a time run
      {11, 0, 640, 1280, 0, 0},  // 8: run time 0 runs as 1
      {1, 0, 0, 0, 640, 0},      // 9
  });
  const struct {
    int n, mode, loop, frames;
  } cases[] = {
      {1, 0, 0, 42}, {1, 1, 0, 42}, {1, 2, 0, 84}, {1, 2, 1, 0},
      {2, 0, 0, 61}, {3, 0, 0, 31},
      {4, 0, 0, 61}, {4, 1, 0, 61}, {4, 2, 0, 122},
      {5, 0, 0, 61}, {6, 0, 0, 62}, {7, 0, 0, 61},
      {8, 0, 0, 7}, {9, 0, 0, 7},
  };
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << c.n << " mode " << c.mode << " loop " << c.loop);
    cScrEffectRun run;
    run.Start((int16_t)c.n, c.mode, c.loop);
    EXPECT_EQ(Frames(run), c.frames);
  }
}

TEST_F(EffectRuns, ScreenMoveReverseSwapsThePairs) {
  Screen({{1, 10, 1, 2, 3, 4}, {9, 10, 0, 1440, 0, 0}});
  cScrEffectRun run;
  run.Start(1, 0, 0);
  EXPECT_EQ(run.m_nA, 1);
  EXPECT_EQ(run.m_nB, 2);
  EXPECT_EQ(run.m_bTimeRun, 1);
  run.Start(1, 1, 0);
  EXPECT_EQ(run.m_nA, 3);
  EXPECT_EQ(run.m_nB, 4);
  const int32_t *p = run.m_pDef->m_nParam;
  EXPECT_EQ(p[1], 3);
  EXPECT_EQ(p[3], 1);
  run.Start(2, 1, 0);
  EXPECT_EQ(run.m_dValue, 1440);
  EXPECT_EQ(run.m_bTimeRun, 0);
}

TEST_F(EffectRuns, StartWithoutTablesKeepsTheNumber) {
  g_CharaEffectRuns.clear();
  g_CharaEffectRunsRev.clear();
  cCharaEffectRun run;
  run.Start(3, 0, 0);
  EXPECT_EQ(run.m_sEffect, 3);
  EXPECT_EQ(run.m_pDef, nullptr);
}

}  // namespace

namespace {

// Every kind runs for its first parameter; named slots hold their defaults within their ranges.
TEST(EffectKinds, TablesHoldEveryKind) {
  const struct {
    const char *const *labels;
    const char *const *notes;
    const cParamSlot *params;
    int kinds;
  } tables[] = {{g_CharaEffectKindLabels, g_CharaEffectKindNotes, g_CharaEffectKindParams, kCharaEffectKindCount},
                {g_ScrEffectKindLabels, g_ScrEffectKindNotes, g_ScrEffectKindParams, kScrEffectKindCount}};
  for (auto t : tables) {
    EXPECT_STREQ(t.labels[t.kinds - 1], "");
    // The notes follow the labels' layout; the player shows none of them.
    for (int k = 0; k < t.kinds; ++k) EXPECT_STREQ(t.notes[k], "") << k;
    for (int p = 0; p < 5; ++p) EXPECT_STREQ(t.params[p].lpName, "");
    for (int k = 1; k < t.kinds; ++k) {
      SCOPED_TRACE(k);
      EXPECT_STRNE(t.labels[k - 1], "");
      EXPECT_STREQ(t.params[k * 5].lpName, "実行時間(1/10s)");
      EXPECT_EQ(t.params[k * 5].sMin, 1);
      EXPECT_EQ(t.params[k * 5].sMax, 9999);
      for (int p = 0; p < 5; ++p) {
        const cParamSlot &s = t.params[k * 5 + p];
        EXPECT_LE(s.sMin, s.sDefault);
        EXPECT_LE(s.sDefault, s.sMax);
      }
    }
  }
  EXPECT_STREQ(g_CharaEffectKindLabels[10], "拡大");
  EXPECT_EQ(g_CharaEffectKindParams[11 * 5 + 2].sDefault, 64);
  EXPECT_STREQ(g_ScrEffectKindLabels[0], "移動");
  EXPECT_EQ(g_ScrEffectKindParams[12 * 5 + 3].sMin, -320);
}

}  // namespace
