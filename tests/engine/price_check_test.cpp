// The price check: a play frame that takes far more time than it pays for, or
// that reaches the guard in far less time than the guard stands for, is
// flagged with both figures; a frame that pays about what it costs is not.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_world.h"
#include "engine/headless_play.h"
#include "engine/price_check.h"
#include "flow/flow_run.h"
#include "test_support.h"

namespace {

struct JUDGED {
  double dMs;          // thread time measured
  int64_t nUnits;      // paid
  double dLow, dHigh;  // this build's ns for a release ns, from the calibration's kinds of work
  int64_t nGuard;
  PRICEVERDICT v;
};

}  // namespace

// Release time is the measured time over the factor. Underpaid: over 20 ms of
// it at the highest factor, and the units below an eighth of its ns.
// Overpaid: the units at the guard or past it, in under a third of the
// guard's ns at the lowest factor.
TEST(PriceCheck, JudgesAFrameByItsReleaseTimeAndItsUnits) {
  const JUDGED cases[] = {
      // 30 ms buys 30,000,000 units; an eighth of it is 3,750,000.
      {30, 3000000, 1, 1, 90000000, PRICE_UNDERPAID},
      {30, 3750000, 1, 1, 90000000, PRICE_FAIR},
      {30, 3749999, 1, 1, 90000000, PRICE_UNDERPAID},
      // Nothing paid, but no more than 20 ms: noise could make it.
      {19.9, 0, 1, 1, 90000000, PRICE_FAIR},
      // 60 ms of a build three times slower is 20 ms of release, not over it.
      {60, 0, 3, 3, 90000000, PRICE_FAIR},
      // 66 ms of it is 22 ms, which buys 2,750,000 units an eighth.
      {66, 2700000, 3, 3, 90000000, PRICE_UNDERPAID},
      {66, 2800000, 3, 3, 90000000, PRICE_FAIR},
      // Between 2 and 6 times: underpaid only at 6. 180 ms is then 30 ms
      // (3,750,000 units an eighth); 100 ms is 16.7 ms, not over 20.
      {180, 3700000, 2, 6, 90000000, PRICE_UNDERPAID},
      {180, 3800000, 2, 6, 90000000, PRICE_FAIR},
      {100, 0, 2, 6, 90000000, PRICE_FAIR},
      // The guard of 90,000,000 units stands for 90 ms; a third of it is 30 ms.
      {25, 90000000, 1, 1, 90000000, PRICE_OVERPAID},
      {29.9, 90000010, 1, 1, 90000000, PRICE_OVERPAID},
      {30.1, 90000000, 1, 1, 90000000, PRICE_FAIR},
      // 75 ms at three times release is 25 ms: overpaid; at 2.0, 37.5 ms: fair.
      {75, 90000000, 3, 3, 90000000, PRICE_OVERPAID},
      {75, 90000000, 2, 2, 90000000, PRICE_FAIR},
      // Between 2 and 6 times: overpaid only at 2; 50 ms is then 25 ms, 70 ms 35 ms.
      {50, 90000000, 2, 6, 90000000, PRICE_OVERPAID},
      {70, 90000000, 2, 6, 90000000, PRICE_FAIR},
      // Short of the guard by a unit, however quickly: not the guard reached.
      {1, 89999999, 1, 1, 90000000, PRICE_FAIR},
      // The play fuzzer's guard of 5,625,000 units stands for 5.625 ms: a third is 1.875 ms.
      {1.8, 5625000, 1, 1, 5625000, PRICE_OVERPAID},
      {1.9, 5625000, 1, 1, 5625000, PRICE_FAIR},
      // A frame over the guard that took seconds: underpaid first.
      {2000, 95000000, 1, 1, 90000000, PRICE_UNDERPAID},
  };
  for (const JUDGED &c : cases)
    EXPECT_EQ(JudgeFramePrice((int64_t)(c.dMs * 1e6), c.nUnits, c.dLow, c.dHigh, c.nGuard), c.v)
        << c.dMs << " ms, " << c.nUnits << " units, factors " << c.dLow << "-" << c.dHigh << ", guard " << c.nGuard;
}

// The calibration plays its stages in children: the factors are a
// measurement of this build, the units those of the stages' fixed stretches of
// frames.
TEST(PriceCheck, TheCalibrationMeasuresThisBuildOnItsOwnStage) {
  const ScopedValue<int64_t> guard{g_nFrameWorkGuard, kFrameWork};
  const PRICECALIBRATION a = CalibratePrices();
  const PRICECALIBRATION b = CalibratePrices();
  ASSERT_TRUE(a.bMeasured && b.bMeasured);
  EXPECT_GT(a.dFactor, 0);
  EXPECT_GE(a.dFactorHigh, a.dFactor);
  // Each stretch takes more than a plain frame's walks: the flows built pay
  // at least 50 units for each of their 4,000 commands.
  EXPECT_GE(a.nUnits[1], 4000 * 50);
  EXPECT_GT(a.nUnits[0], 0);
  // 1,200 charas, four frames of five sub-steps: their walks and turns alone
  // pay 1,200 x 4 x (100 + 5 x (150 + 150)) = 7,680,000 units.
  EXPECT_GE(a.nUnits[0], 7680000);
  EXPECT_LT(a.nUnits[0], 7680000 * 2);
  EXPECT_LT(b.nUnits[0], 7680000 * 2);
}

namespace {

struct SEAM {
  const char *name;
  int64_t nScale;  // every unit of work paid this many times
  PRICEVERDICT v;  // the first play frame's verdict
};

class PriceSeam : public ::testing::TestWithParam<SEAM> {};

}  // namespace

// 4,000 charas walk along a floor at speed level 100: each play frame is a
// hundred sub-steps of 4,000 walks and turns, about 150 ms of release time.
// Priced as play prices it, no frame is flagged; with every walk paying
// nothing the first play frame is underpaid, and with every price a thousand
// times its worth it reaches the guard at once and is overpaid.
TEST_P(PriceSeam, TheCheckCatchesAWalkPricedWrongOnPurpose) {
  const SEAM c = GetParam();
  const ScopedValue<int64_t> guard{g_nFrameWorkGuard, kFrameWork};
  PRICECHECK check;
  const PRICECALIBRATION cal = CalibratePrices();
  ASSERT_TRUE(cal.bMeasured);
  check.dFactor = cal.dFactor;
  check.dFactorHigh = cal.dFactorHigh;
  EngineWorld w(64, 15);
  w.Floor(12);
  w.Hero(1, 11);
  cEdFlow walk = TestAlwaysFlow({TestMove(2, 10, 20), TestMove(3, 10, 20)});
  for (int i = 0; i < 4000; ++i) w.Chara(4 + i % 56, 11).m_Flows.push_back(walk);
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
  if (c.v == PRICE_UNDERPAID) {
    EXPECT_EQ(f.nUnits, 0);
    EXPECT_GT(f.dReleaseNs, kPriceMinReleaseNs);
  } else {
    // The frame's own walks of 4,000 charas at 100,000 units each pass the guard at once.
    EXPECT_GE(f.nUnits, kFrameWork);
    EXPECT_LT(f.dReleaseNs, kFrameWork / 3.0);
  }
  const std::string line = DescribePriceFrame(f);
  EXPECT_NE(line.find("frame " + std::to_string(nFirstPlay) + (c.v == PRICE_UNDERPAID ? " underpaid" : " overpaid")),
            std::string::npos)
      << line;
  EXPECT_NE(line.find(" for " + std::to_string(f.nUnits) + " units"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Prices, PriceSeam,
                         ::testing::Values(SEAM{"AsPlayPricesIt", 1, PRICE_FAIR},
                                           SEAM{"NothingPaid", 0, PRICE_UNDERPAID},
                                           SEAM{"AThousandTimesItsWorth", 1000, PRICE_OVERPAID}),
                         [](const ::testing::TestParamInfo<SEAM> &i) { return std::string(i.param.name); });
