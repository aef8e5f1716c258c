// The price check: a pass of a play frame that takes far more time than it
// pays for, or that pays a large share of the guard in far less time than its
// units stand for, is flagged with both figures and named; a pass that pays
// about what it costs is not.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/engine_world.h"
#include "engine/headless_play.h"
#include "engine/price_check.h"
#include "flow/flow_run.h"
#include "test_support.h"

namespace {

struct JUDGED {
  double dMs;      // thread time measured
  int64_t nUnits;  // paid
  double dFactor;  // this build's ns for a release ns of the pass's kind of work
  int64_t nGuard;
  PRICEVERDICT v;
  double dOverFactor = 0;  // the overpaid verdict's factor (0: dFactor)
  double dMargin = kPriceMargin;
};

}  // namespace

// Release time is the measured time over the factor. Underpaid: over 10 ms of
// it, and the units below a quarter of its ns. Overpaid: a third of the guard
// paid or more, in under a quarter of the ns those units stand for.
TEST(PriceCheck, JudgesAPassByItsReleaseTimeAndItsUnits) {
  const JUDGED cases[] = {
      // 12 ms buys 12,000,000 units; a quarter of it is 3,000,000.
      {12, 3000000, 1, 90000000, PRICE_FAIR},
      {12, 2999999, 1, 90000000, PRICE_UNDERPAID},
      {12, 0, 1, 90000000, PRICE_UNDERPAID},
      // Nothing paid, but no more than 10 ms: noise could make it.
      {10, 0, 1, 90000000, PRICE_FAIR},
      {10.1, 0, 1, 90000000, PRICE_UNDERPAID},
      // 30 ms of a kind three times slower in this build is 10 ms of release, not over it.
      {30, 0, 3, 90000000, PRICE_FAIR},
      // 36 ms of it is 12 ms, which needs 3,000,000 units.
      {36, 2900000, 3, 90000000, PRICE_UNDERPAID},
      {36, 3100000, 3, 90000000, PRICE_FAIR},
      // A kind faster here than on the reference core: 8 ms at half a ns is 16 ms (4,000,000 units).
      {8, 3900000, 0.5, 90000000, PRICE_UNDERPAID},
      {8, 4100000, 0.5, 90000000, PRICE_FAIR},
      // A third of the guard of 90,000,000 is 30,000,000 units; they stand for
      // 30 ms, a quarter of which is 7.5 ms.
      {7.4, 30000000, 1, 90000000, PRICE_OVERPAID},
      {7.6, 30000000, 1, 90000000, PRICE_FAIR},
      // Short of a third by a unit, however quickly: not judged overpaid.
      {0.1, 29999999, 1, 90000000, PRICE_FAIR},
      // 60,000,000 units stand for 60 ms: under 15 ms is overpaid.
      {14.9, 60000000, 1, 90000000, PRICE_OVERPAID},
      {15.1, 60000000, 1, 90000000, PRICE_FAIR},
      // Twice as slow a kind here: 14 ms is 7 ms of release, 16 ms is 8 ms.
      {14, 30000000, 2, 90000000, PRICE_OVERPAID},
      {16, 30000000, 2, 90000000, PRICE_FAIR},
      // One charge of 3.3 guards in 20 ms: its units stand for 299 ms.
      {20, 299000000, 1, 90000000, PRICE_OVERPAID},
      // The play fuzzer's guard of 5,625,000 units: a third is 1,875,000,
      // whose quarter of the time is 0.46875 ms.
      {0.46, 1875000, 1, 5625000, PRICE_OVERPAID},
      {0.48, 1875000, 1, 5625000, PRICE_FAIR},
      // No guard: never overpaid.
      {0.1, 30000000, 1, 0, PRICE_FAIR},
      // A pass over the guard that took seconds: underpaid first.
      {2000, 95000000, 1, 90000000, PRICE_UNDERPAID},
      // A sanitizer build judges overpaid at its own time (factor 1): 14 ms
      // for 60,000,000 units is overpaid whatever its kind's factor; 16 ms is
      // not, although at a factor of 5 it would stand for 3.2 ms.
      {14, 60000000, 5, 90000000, PRICE_OVERPAID, 1},
      {16, 60000000, 5, 90000000, PRICE_FAIR, 1},
      // Underpaid still at its kind's factor: 60 ms at 5 is 12 ms of release.
      {60, 2000000, 5, 90000000, PRICE_UNDERPAID, 1},
      // Near a verdict, at half the margin: 12 ms needs 6,000,000 units; the
      // floor stays 10 ms; 30,000,000 units in under 15 ms.
      {12, 5999999, 1, 90000000, PRICE_UNDERPAID, 0, kPriceNearMargin},
      {12, 6000000, 1, 90000000, PRICE_FAIR, 0, kPriceNearMargin},
      {10, 0, 1, 90000000, PRICE_FAIR, 0, kPriceNearMargin},
      {14.9, 30000000, 1, 90000000, PRICE_OVERPAID, 0, kPriceNearMargin},
      {15.1, 30000000, 1, 90000000, PRICE_FAIR, 0, kPriceNearMargin},
  };
  for (const JUDGED &c : cases)
    EXPECT_EQ(JudgePassPrice((int64_t)(c.dMs * 1e6), c.nUnits, c.dFactor, c.dOverFactor > 0 ? c.dOverFactor : c.dFactor,
                             c.nGuard, c.dMargin),
              c.v)
        << c.dMs << " ms, " << c.nUnits << " units, factor " << c.dFactor << ", guard " << c.nGuard << ", margin "
        << c.dMargin;
}

// Each pass is turned into release time by the factor of its kind of work:
// the walks of the lists and the contact pass by the compute kernel's, the
// charas' turns and their flows built by the objects kernel's, charas summoned
// by the records', messages set up by the allocations'.
TEST(PriceCheck, EachPassTakesItsKindsFactor) {
  EXPECT_EQ(PassKernel(WORKPASS_WALKS), PRICEKERNEL_COMPUTE);
  EXPECT_EQ(PassKernel(WORKPASS_CONTACT), PRICEKERNEL_COMPUTE);
  EXPECT_EQ(PassKernel(WORKPASS_TURNS), PRICEKERNEL_OBJECTS);
  EXPECT_EQ(PassKernel(WORKPASS_FLOWSBUILT), PRICEKERNEL_OBJECTS);
  EXPECT_EQ(PassKernel(CmdWorkPass(FLOWCMD_WAIT)), PRICEKERNEL_OBJECTS);
  EXPECT_EQ(PassKernel(CmdWorkPass(FLOWCMD_SUMMONCHARA)), PRICEKERNEL_RECORDS);
  EXPECT_EQ(PassKernel(WORKPASS_MSGSETUP), PRICEKERNEL_ALLOC);
  EXPECT_EQ(PassKernel(CmdWorkPass(FLOWCMD_MESSAGE)), PRICEKERNEL_ALLOC);
  PRICEFACTORS f;
  f.dFactor[PRICEKERNEL_COMPUTE] = 2;
  f.dFactor[PRICEKERNEL_OBJECTS] = 5;
  f.dFactor[PRICEKERNEL_RECORDS] = 7;
  f.dFactor[PRICEKERNEL_ALLOC] = 11;
  EXPECT_EQ(f.Of(WORKPASS_CONTACT), 2);
  EXPECT_EQ(f.Of(WORKPASS_TURNS), 5);
  EXPECT_EQ(f.Of(CmdWorkPass(FLOWCMD_SHOT)), 7);
  EXPECT_EQ(f.Of(WORKPASS_MSGSETUP), 11);
  // Every pass has a name of its own for the check's line.
  std::set<std::string> names;
  for (int p = 0; p < WORKPASS_COUNT; ++p) names.insert(WorkPassName(p));
  EXPECT_EQ(names.size(), (size_t)WORKPASS_COUNT);
  EXPECT_EQ(std::string(WorkPassName(CmdWorkPass(FLOWCMD_RUNCODE))), "command 37 (run code)");
}

namespace {

struct PASSFIGURES {
  int nPass;
  double dMs;
  int64_t nUnits;
};

// The frame's passes: the others took nothing and paid nothing.
void SetPasses(PRICECHECK &c, std::initializer_list<PASSFIGURES> passes) {
  for (int p = 0; p < WORKPASS_COUNT; ++p) c.nPassUnits[p] = 0, c.nPassNs[p] = 0;
  for (const PASSFIGURES &p : passes) {
    c.nPassUnits[p.nPass] = p.nUnits;
    c.nPassNs[p.nPass] = (int64_t)(p.dMs * 1e6);
  }
}

// Factors of 2 (compute), 1 (objects), 3 (records) and 1 (allocations), which
// a measurement after a frame finds again.
PRICECHECK &CheckWith(PRICECHECK &c, std::initializer_list<PASSFIGURES> passes) {
  PRICEFACTORS f;
  f.dFactor[PRICEKERNEL_COMPUTE] = 2;
  f.dFactor[PRICEKERNEL_OBJECTS] = 1;
  f.dFactor[PRICEKERNEL_RECORDS] = 3;
  f.dFactor[PRICEKERNEL_ALLOC] = 1;
  c.measure = [f] { return f; };
  c.clock = [] { return int64_t{0}; };
  c.SetFactors(f);
  SetPasses(c, passes);
  return c;
}

}  // namespace

// A frame is flagged by its passes, not by its sum: the line names the pass
// with its figures and gives the frame's.
TEST(PriceCheck, AFrameIsFlaggedByThePassPricedWrong) {
  {
    // The turns (objects, factor 1): 30 ms for 40,000,000 units, fair. The
    // contact pass (compute, factor 2): 24 ms measured, 12 ms of release, for
    // 1,000,000 units, under the 3,000,000 a quarter of it needs. Picture loads
    // (records, factor 3): 30 ms measured is 10 ms, not over it. The frame as
    // a whole, 52 ms for 41,000,000, would be fair.
    PRICECHECK c;
    CheckWith(c, {{WORKPASS_TURNS, 30, 40000000}, {WORKPASS_CONTACT, 24, 1000000}, {WORKPASS_PICTURELOAD, 30, 0}});
    EXPECT_FALSE(c.Frame(7, 90000000));
    ASSERT_EQ(c.flagged.size(), 1u);
    const PRICEFRAME &f = c.flagged.front();
    EXPECT_EQ(f.nVerdict, PRICE_UNDERPAID);
    EXPECT_EQ(f.nPass, WORKPASS_CONTACT);
    EXPECT_EQ(f.nPassUnits, 1000000);
    EXPECT_DOUBLE_EQ(f.dPassReleaseNs, 12e6);
    EXPECT_DOUBLE_EQ(f.dReleaseNs, 52e6);
    EXPECT_EQ(f.nUnits, 41000000);
    EXPECT_EQ(DescribePriceFrame(f),
              "price check: frame 7 underpaid: pass contact, 12.0 ms of release time (24.0 ms "
              "measured, 2.00 times release) for 1000000 units; the frame 52.0 ms of release time for 41000000 "
              "units (guard 90000000): more than 10 ms paid with less than a quarter of its time; judged with 2.00 "
              "(compute), 1.00 (objects), 3.00 (records), 1.00 (allocation), measured after frame 7 in 0.0 ms");
  }
  {
    // Two passes underpaid: the one with the fewest units a release ns is
    // named, not the longer (contact: 30 ms measured, 15 ms of release, for
    // nothing; the turns: 40 ms for 1,000,000, 0.025 a ns). When both paid
    // nothing, the longer: the turns.
    PRICECHECK c;
    CheckWith(c, {{WORKPASS_CONTACT, 30, 0}, {WORKPASS_TURNS, 40, 1000000}});
    EXPECT_FALSE(c.Frame(3, 90000000));
    ASSERT_EQ(c.flagged.size(), 1u);
    EXPECT_EQ(c.flagged.front().nPass, WORKPASS_CONTACT);
    CheckWith(c, {{WORKPASS_CONTACT, 30, 0}, {WORKPASS_TURNS, 40, 0}});
    EXPECT_FALSE(c.Frame(4, 90000000));
    ASSERT_EQ(c.flagged.size(), 2u);
    EXPECT_EQ(c.flagged.back().nPass, WORKPASS_TURNS);
  }
  {
    // Charas summoned (records, factor 3) paid 45,000,000 units (standing for
    // 45 ms) in 9 ms measured, 3 ms of release: under 11.25 ms (so is the 9 ms
    // a sanitizer build judges by), overpaid, although the frame with its
    // turns (100 ms for 50,000,000 units) is not.
    const int nSummon = CmdWorkPass(FLOWCMD_SUMMONCHARA);
    PRICECHECK c;
    c.bStopAtFirst = 0;
    CheckWith(c, {{nSummon, 9, 45000000}, {WORKPASS_TURNS, 100, 50000000}});
    EXPECT_TRUE(c.Frame(9, 90000000));
    ASSERT_EQ(c.flagged.size(), 1u);
    EXPECT_EQ(c.flagged.front().nVerdict, PRICE_OVERPAID);
    EXPECT_EQ(c.flagged.front().nPass, nSummon);
    // Each pass within its margins: fair, and the longest pass kept for the end's line.
    CheckWith(c, {{nSummon, 36, 45000000}, {WORKPASS_TURNS, 100, 50000000}});
    EXPECT_TRUE(c.Frame(10, 90000000));
    EXPECT_EQ(c.flagged.size(), 1u);
    EXPECT_EQ(c.nFrames, 2);
    EXPECT_EQ(c.longest.nFrame, 10);
    EXPECT_EQ(c.longest.nPass, WORKPASS_TURNS);
  }
}

namespace {

struct NEARFRAME {
  int64_t nAtMs;     // the playing thread's time at the frame's end
  PASSFIGURES pass;  // its one pass that took time
  double dFresh;     // every factor a measurement after it finds
  int64_t nFreshMs;  // what that measurement takes
  bool bMeasured;    // the factors measured after it
  PRICEVERDICT v;
  long nJudgedWith;   // the frame after which the factors it was judged with were measured (0: at start)
  double dReleaseMs;  // its pass's release time
};

}  // namespace

// A frame whose pass the factors in force would flag at half the margin is
// judged with factors measured right after it: at once when those in force
// would flag it or are the start's, else when the last measurement is half a
// second of the thread's time behind (and ten times its own time). The fresh
// factors stay in force; a frame far from a verdict never measures.
TEST(PriceCheck, AFrameNearAVerdictIsJudgedWithFactorsMeasuredRightAfterIt) {
  const int W = WORKPASS_WALKS, T = WORKPASS_TURNS;  // compute and objects: every factor here is the same
  const NEARFRAME frames[] = {
      // At the start's 2, 24 ms is 12 ms of release: 4,000,000 units are
      // over the 3,000,000 a quarter needs, under the 6,000,000 of a half.
      // Near, with the start's factors in force: measured, 2 again, fair.
      {100, {W, 24, 4000000}, 2, 16, true, PRICE_FAIR, 1, 12},
      // The same frame 0.2 s after that measurement: judged as it is.
      {300, {W, 24, 4000000}, 1, 16, false, PRICE_FAIR, 1, 12},
      // Half a second after it: measured again, the machine at 1, 24 ms of
      // release needs 6,000,000: underpaid.
      {600, {W, 24, 4000000}, 1, 16, true, PRICE_UNDERPAID, 3, 24},
      // 11 ms for nothing at 1 is underpaid: measured again at once, though
      // the last was 0.1 s ago; at 1.25 it is 8.8 ms, under the floor: fair.
      {700, {W, 11, 0}, 1.25, 16, true, PRICE_FAIR, 4, 8.8},
      // A third of the guard (30,000,000 units, 30 ms) in 6 ms, 4.8 ms at
      // 1.25, under the 7.5 ms of a quarter: measured again at once; at 1 it
      // is 6 ms, overpaid still.
      {800, {T, 6, 30000000}, 1, 100, true, PRICE_OVERPAID, 5, 6},
      // Far from a verdict (30 ms for 40,000,000 units): not measured.
      {1000, {T, 30, 40000000}, 3, 16, false, PRICE_FAIR, 5, 30},
      // 24 ms at 1 for 8,000,000 units: fair, near (12,000,000 at half).
      // The last measurement took 100 ms: the next waits a second of the
      // thread's time; 0.9 s after it, judged as it is.
      {1700, {W, 24, 8000000}, 2, 16, false, PRICE_FAIR, 5, 24},
      // 1 s after it: measured again; the machine at 2, 12 ms needs 3,000,000: fair.
      {1800, {W, 24, 8000000}, 2, 16, true, PRICE_FAIR, 8, 12},
      // And in force: 24 ms at 2 for 2,000,000 units is underpaid; at a
      // fresh 2 still.
      {1900, {W, 24, 2000000}, 2, 16, true, PRICE_UNDERPAID, 9, 12},
  };
  PRICECHECK c;
  c.bStopAtFirst = 0;
  int64_t now = 0;
  PRICEFACTORS fresh;
  long nMeasures = 0;
  c.clock = [&] { return now; };
  c.measure = [&] {
    ++nMeasures;
    return fresh;
  };
  PRICEFACTORS start;
  for (double &d : start.dFactor) d = 2;
  start.nTookNs = 80000000;
  c.SetFactors(start);
  long nFrame = 0;
  for (const NEARFRAME &r : frames) {
    ++nFrame;
    now = r.nAtMs * 1000000;
    for (double &d : fresh.dFactor) d = r.dFresh;
    fresh.nTookNs = r.nFreshMs * 1000000;
    SetPasses(c, {r.pass});
    const long nBefore = nMeasures;
    const size_t nFlagged = c.flagged.size();
    EXPECT_EQ(c.Frame(nFrame, 90000000), true) << "frame " << nFrame;  // play goes on: bStopAtFirst is off
    EXPECT_EQ(nMeasures - nBefore, r.bMeasured ? 1 : 0) << "frame " << nFrame;
    EXPECT_EQ(c.nMeasuredAgain, nMeasures);
    if (r.v == PRICE_FAIR) {
      EXPECT_EQ(c.flagged.size(), nFlagged) << "frame " << nFrame;
      // The fair frame was judged with the factors now in force.
      EXPECT_EQ(c.factors.nAfterFrame, r.nJudgedWith) << "frame " << nFrame;
      continue;
    }
    ASSERT_EQ(c.flagged.size(), nFlagged + 1) << "frame " << nFrame;
    const PRICEFRAME &f = c.flagged.back();
    EXPECT_EQ(f.nFrame, nFrame);
    EXPECT_EQ(f.nVerdict, r.v) << "frame " << nFrame;
    EXPECT_EQ(f.nPass, r.pass.nPass);
    EXPECT_EQ(f.factors.nAfterFrame, r.nJudgedWith) << "frame " << nFrame;
    EXPECT_DOUBLE_EQ(f.dFactor, r.dFresh);
    EXPECT_NEAR(f.dPassReleaseNs, r.dReleaseMs * 1e6, 1) << "frame " << nFrame;
  }
  // Every frame flagged was judged with factors measured right after it.
  for (const PRICEFRAME &f : c.flagged) EXPECT_EQ(f.factors.nAfterFrame, f.nFrame);
  EXPECT_EQ(c.nMeasuredAgain, 6);
  EXPECT_EQ(c.nMeasuredAgainNs, (16 + 16 + 16 + 100 + 16 + 16) * 1000000);
  EXPECT_NE(DescribePriceFrame(c.flagged.front()).find("; judged with 1.00 (compute), 1.00 (objects), 1.00 (records), "
                                                       "1.00 (allocation), measured after frame 3 in 16.0 ms"),
            std::string::npos)
      << DescribePriceFrame(c.flagged.front());
}

// The kernels measure this build: each factor is its kernel's least
// repetition over the kernel's release time.
TEST(PriceCheck, TheFactorsAreThisBuildsTimeOnTheKernels) {
  for (const PRICEFACTORS &f : {MeasurePriceFactors(), MeasurePriceFactorsAgain()}) {
    for (int k = 0; k < PRICEKERNEL_COUNT; ++k) {
      EXPECT_GT(f.dNs[k], 0) << PriceKernelName(k);
      EXPECT_DOUBLE_EQ(f.dFactor[k], f.dNs[k] / kPriceKernelReleaseNs[k]) << PriceKernelName(k);
    }
    EXPECT_GT(f.nTookNs, 0);
    EXPECT_EQ(f.nAfterFrame, 0);
  }
}

namespace {

struct SEAM {
  const char *name;
  int64_t nScale;  // every unit of work paid this many times
  PRICEVERDICT v;  // the first play frame's verdict
};

class PriceSeam : public ::testing::TestWithParam<SEAM> {};

}  // namespace

// 4,000 charas stand beyond the screen, taking part only on it, at speed
// level 100: each play frame is a hundred sub-steps whose walks of the list
// (activation, lives, the walk past them to the turns) pay 150 units a chara,
// 60,000,000 a frame, for some 50 ms of release time. Priced as play prices
// it, no frame is flagged; with every walk paying nothing the first play
// frame's walks are underpaid; with every price a thousand times its worth
// they pay 4,000 x 150 x 1,000 units in their first charge, past the guard at
// once, and are overpaid.
TEST_P(PriceSeam, TheCheckCatchesAWalkPricedWrongOnPurpose) {
  const SEAM c = GetParam();
  const ScopedValue<int64_t> guard{g_nFrameWorkGuard, kFrameWork};
  PRICECHECK check;
  check.factors = MeasurePriceFactors();
  EngineWorld w(64, 15);
  w.Floor(12);
  w.Hero(1, 11);
  cEdFlow walk = TestAlwaysFlow({TestMove(2, 10, 20), TestMove(3, 10, 20)});
  // Beyond the screen, taking part only on it: the sub-step walks past them, no turns.
  for (int i = 0; i < 4000; ++i) {
    cEdChara &chara = w.Chara(30 + i % 30, 11);
    chara.m_Flows.push_back(walk);
    chara.m_byActiveArea = 0;
  }
  w.stage().m_nSpeedLevel = 100;
  w.stage().SetSpeedLevel(100);
  g_StageSnapshot.CopySettingsFrom(w.stage());
  const char *end = nullptr;
  long nFirstPlay = 0;
  {
    const ScopedValue<int64_t> scale{g_nTestWorkScale, c.nScale};
    const ScopedValue<PRICECHECK *> on{g_pPriceCheck, &check};
    // The play frames from the first: three of them.
    end = PlayHeadless({}, 200, [&](long f, cPlayScene &s) {
      if (s.m_nFrame == 1) nFirstPlay = f;
      return s.m_nFrame < 3;
    });
  }
  ASSERT_GT(nFirstPlay, 0);
  if (c.v == PRICE_FAIR) {
    EXPECT_EQ(end, nullptr);  // stopped by the test after its three play frames
    EXPECT_TRUE(check.flagged.empty()) << DescribePriceFrame(check.flagged.front());
    EXPECT_EQ(check.nFrames, 3);
    return;
  }
  EXPECT_STREQ(end, "price");
  ASSERT_EQ(check.flagged.size(), 1u);
  const PRICEFRAME &f = check.flagged.front();
  EXPECT_EQ(f.nVerdict, c.v) << DescribePriceFrame(f);
  EXPECT_EQ(f.nFrame, nFirstPlay);
  EXPECT_EQ(f.nGuard, kFrameWork);
  EXPECT_EQ(f.nPass, WORKPASS_WALKS) << DescribePriceFrame(f);
  // Judged with this build's factors measured right after the frame.
  EXPECT_EQ(f.factors.nAfterFrame, nFirstPlay) << DescribePriceFrame(f);
  EXPECT_GE(check.nMeasuredAgain, 1);
  if (c.v == PRICE_UNDERPAID) {
    EXPECT_EQ(f.nUnits, 0);
    EXPECT_GT(f.dPassReleaseNs, kPriceMinReleaseNs);
  } else {
    EXPECT_GE(f.nPassUnits, 4000 * kCharaWalkWork * 1000);
    EXPECT_LT(f.dPassReleaseNs, f.nPassUnits / kPriceMargin);
  }
  const std::string line = DescribePriceFrame(f);
  EXPECT_NE(line.find("frame " + std::to_string(nFirstPlay) + (c.v == PRICE_UNDERPAID ? " underpaid" : " overpaid") +
                      ": pass " + WorkPassName(f.nPass) + ", "),
            std::string::npos)
      << line;
  EXPECT_NE(line.find(" for " + std::to_string(f.nPassUnits) + " units; "), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Prices, PriceSeam,
                         ::testing::Values(SEAM{"AsPlayPricesIt", 1, PRICE_FAIR},
                                           SEAM{"NothingPaid", 0, PRICE_UNDERPAID},
                                           SEAM{"AThousandTimesItsWorth", 1000, PRICE_OVERPAID}),
                         [](const ::testing::TestParamInfo<SEAM> &i) { return std::string(i.param.name); });
