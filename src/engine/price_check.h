// The price check: every play frame's thread CPU time against the units of
// work it paid (see kFrameWork), so that a walk priced too low (seconds of
// work for few units) or too high (the guard reached in a few milliseconds)
// is found by playing, not by a hunt. Times are taken as this build on this
// machine gives them and turned into release time on a quiet reference core by
// factors measured at start on fixed stages, so that the sanitizer builds and
// a busy machine give the verdicts a quiet release build gives.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/containers.h"

enum PRICEVERDICT {
  PRICE_FAIR = 0,
  // The frame took more than kPriceMinReleaseNs of release time and paid
  // less than an eighth of a unit for each of its nanoseconds.
  PRICE_UNDERPAID = 1,
  // The frame reached the guard in less than a third of the nanoseconds the
  // guard's units stand for.
  PRICE_OVERPAID = 2,
};

// Below this release time a frame is never called underpaid: noise, a page
// fault storm or a cold cache cannot make a light frame look like a runaway.
constexpr double kPriceMinReleaseNs = 20e6;
// A frame is underpaid when its units are below its release ns / 8 ...
constexpr double kPriceUnderMargin = 8;
// ... and overpaid when it reached the guard in under guard / 3 release ns.
constexpr double kPriceOverMargin = 3;

// The verdict on one frame: nThreadNs of this build's thread CPU time, nUnits
// paid, and this build's ns for a release ns (1 for the release build on the
// reference core) between dFactorLow and dFactorHigh, as the calibration's
// kinds of work gave it (the sanitizers slow some kinds far more than others):
// a frame is underpaid only if it is so at the highest factor, overpaid only
// if it is so at the lowest; nGuard is the guard in force.
PRICEVERDICT JudgeFramePrice(int64_t nThreadNs, int64_t nUnits, double dFactorLow, double dFactorHigh, int64_t nGuard);

// The thread CPU time of the calling thread, in ns.
int64_t ThreadCpuNs();

// What the calibration stages' measured stretches of frames take in release
// on the reference core (a quiet core of the machine the prices were measured
// on): the walks of a crowd, flows built, and flow records moved.
constexpr int kPriceCalibrationStages = 3;
constexpr double kPriceCalibrationReleaseNs[kPriceCalibrationStages] = {9.2e6, 5.8e6, 1.95e6};
struct PRICECALIBRATION {
  double dFactor = 1;      // this build's ns for a release ns: the lowest of the stages'
  double dFactorHigh = 1;  // and the highest
  double dNs[kPriceCalibrationStages] = {};       // each stage's median stretch's thread time, ns
  int64_t nUnits[kPriceCalibrationStages] = {};   // and the units it paid
  int bMeasured = 0;       // 0: the measurement failed, the factors are 1
};
// Plays the fixed calibration stages in child processes (nothing of this
// process's play, its random numbers or its report changes), each several
// times, and takes the median stretch of each.
PRICECALIBRATION CalibratePrices();

struct PRICEFRAME {
  long nFrame = 0;          // the frame of the run (qv_trace's numbering, from 1)
  PRICEVERDICT nVerdict = PRICE_FAIR;
  int64_t nThreadNs = 0;
  double dReleaseNs = 0;  // at the factor its verdict was given by
  double dFactor = 1;
  int64_t nUnits = 0;
  int64_t nGuard = 0;
};
// The check's line for a frame flagged: the frame, both figures, the verdict.
std::string DescribePriceFrame(const PRICEFRAME &f);

// The check of a headless play (PlayHeadless judges every play frame while
// g_pPriceCheck is set): the frames flagged, and whether play stops at the first.
struct PRICECHECK {
  double dFactor = 1, dFactorHigh = 1;
  int bStopAtFirst = 1;
  cVector<PRICEFRAME> flagged;
  // The play frames judged, and the one of them that took the most time.
  long nFrames = 0;
  PRICEFRAME longest;
  // Judges a play frame; false when play is to stop here.
  bool Frame(long nFrame, int64_t nThreadNs, int64_t nUnits, int64_t nGuard);
  // The frame under way, for the watch (see StartPriceWatch).
  void BeginFrame(long nFrame);
  void EndFrame();
  std::atomic<long> nWatchFrame{0};    // 0: no frame under way
  std::atomic<int64_t> nWatchStart{0};  // its start, thread CPU ns of the playing thread
};

// A frame that never ends cannot be judged at its end: a thread watches the
// playing thread (the caller) and, once a frame has taken more than eight
// times the guard's ns of release time (at the higher factor) while its units
// so far are below an eighth of that time (no fair frame pays much more than
// the guard), writes the verdict to stderr and ends the process with exit
// code 3. The check must live as long as the process.
void StartPriceWatch(PRICECHECK &check);
extern PRICECHECK *g_pPriceCheck;
