// The price check: each pass of every play frame (see WORKPASS) keeps the
// units of work it paid (see kFrameWork) and the thread CPU time it took, so
// that a walk priced too low (many milliseconds of work for few units) or too
// high (a third of the guard paid in a moment) is found by playing, not by a
// hunt, and named. This build's time is turned into release time on the
// reference core by factors measured on fixed kernels of the kinds of work the
// passes do, at start and again right after a frame that comes near a verdict,
// so that a sanitizer build, a busy machine and a quiet release build give the
// same verdicts, and a frame is judged at the speed the machine had for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "core/containers.h"
#include "engine/work_pass.h"

enum PRICEVERDICT {
  PRICE_FAIR = 0,
  // The pass took more than kPriceMinReleaseNs of release time and paid less
  // than a quarter of a unit for each of its nanoseconds.
  PRICE_UNDERPAID = 1,
  // The pass paid a third of the guard or more (one charge past the guard
  // counts) in less than a quarter of the nanoseconds those units stand for.
  PRICE_OVERPAID = 2,
};

// Below this release time a pass is never called underpaid: noise, a page
// fault storm or a cold cache cannot make a light pass look like a runaway.
constexpr double kPriceMinReleaseNs = 10e6;
// The margin both ways: units below release ns / 4, or release ns below units / 4.
constexpr double kPriceMargin = 4;
// A frame with a pass the factors in force would flag at this margin is near
// a verdict: the kernels are measured again right after it, and it is judged
// with those factors (at kPriceMargin).
constexpr double kPriceNearMargin = 2;
// A pass is judged overpaid only once it paid this share of the guard.
constexpr double kPriceOverShare = 1.0 / 3;

// The verdict on one pass of a frame: nNs of this build's thread CPU time,
// nUnits paid, dFactor this build's ns for a release ns of the pass's kind of
// work (1 for the release build on the reference core), nGuard the guard in
// force. dOverFactor is the factor the overpaid verdict takes (see
// PriceOverFactor); dMargin the margin both ways.
PRICEVERDICT JudgePassPrice(int64_t nNs, int64_t nUnits, double dFactor, double dOverFactor, int64_t nGuard,
                            double dMargin = kPriceMargin);
// The factor an overpaid verdict takes for a pass of factor dFactor: the same
// in a plain build; in a sanitizer build at most 1. A sanitizer slows some work
// far less than its kind's kernel (records copied as blocks, which it checks
// once a block: flows built run at twice their release time in the fuzz build
// while its kernels run at 10 to 36 times), so that a pass would look paid in
// a moment; but it never makes work faster than release, so a pass that paid
// its units in a quarter of their time here did so in release too.
double PriceOverFactor(double dFactor);

// The thread CPU time of the calling thread, in ns.
int64_t ThreadCpuNs();

// The kinds of fixed work measured at start, and the kind of each pass. The
// sanitizers slow each kind differently (in the dev build about 3, 5, 8 and
// 16 times; the passes measured 2 to 19 times): each kernel is a small piece
// of work of its kind, which a sanitizer build instruments as it does the
// play's, and each pass takes the kernel whose slowing is nearest its own.
enum PRICEKERNEL {
  // Arithmetic and branches on data in the first caches: the walks of the
  // lists, the attacks' motion, the contact pass, the drawing.
  PRICEKERNEL_COMPUTE,
  // Objects' virtual members called and their fields read and written: the
  // charas' turns, conditions, hits, deaths, flows, and most commands.
  PRICEKERNEL_OBJECTS,
  // Records of a few fields, a vector and a text copied and freed: charas
  // summoned, shots and swords made, pictures.
  PRICEKERNEL_RECORDS,
  // Small blocks allocated deep in calls, filled, copied and freed: messages'
  // texts measured and drawn glyph by glyph.
  PRICEKERNEL_ALLOC,
  PRICEKERNEL_COUNT
};
int PassKernel(int nPass);
const char *PriceKernelName(int nKernel);
// What one repetition of each kernel takes in release on the reference core
// (a quiet core of the machine the prices were measured on), ns.
extern const double kPriceKernelReleaseNs[PRICEKERNEL_COUNT];

struct PRICEFACTORS {
  // This build's ns for a release ns of each kind of work: the least of the
  // kernel's repetitions over its release ns.
  double dFactor[PRICEKERNEL_COUNT] = {1, 1, 1, 1};
  double dNs[PRICEKERNEL_COUNT] = {};  // each kernel's least repetition, ns
  int64_t nTookNs = 0;                 // the measurement's own thread time, ns
  long nAfterFrame = 0;                // measured right after this frame; 0: at start
  // The factor of a pass: its kind's. In the fuzz build, whose coverage
  // counters slow each kind of the play's work by its own measure (a sound's
  // request 30 times, records copied twice), the largest of the kernels': a
  // pass is underpaid there only if it is so at the most this build slows any
  // kind of work measured.
  double Of(int nPass) const;
};
// "1.02 (compute), ..., measured at start in 80.4 ms" (or "after frame 17"):
// the factors for the check's lines.
std::string DescribePriceFactors(const PRICEFACTORS &f);
// One repetition of a kernel in this process: its thread ns.
int64_t RunPriceKernel(int nKernel);
// The factors at start: rounds of every kernel, interleaved, over some 80 ms
// of thread time; the least repetition of each.
PRICEFACTORS MeasurePriceFactors();
// The factors right after a frame: nine rounds, some 16 ms in release.
PRICEFACTORS MeasurePriceFactorsAgain();

// Does before play what a process does once, on the first use, in a frame
// the check would judge: the font library and its lists set up, and the
// messages' font found and opened (some 10 ms, for the first message of a
// run). Call it with the fonts the play will use in place.
void WarmPriceCheck();

struct PRICEFRAME {
  long nFrame = 0;  // the frame of the run (qv_trace's numbering, from 1)
  PRICEVERDICT nVerdict = PRICE_FAIR;
  // The pass the verdict names (for a fair frame: the one that took the most time).
  int nPass = WORKPASS_FRAME;
  int64_t nPassNs = 0;
  double dPassReleaseNs = 0;
  double dFactor = 1;  // the pass's
  int64_t nPassUnits = 0;
  // The whole frame: its thread time, release time and units.
  int64_t nNs = 0;
  double dReleaseNs = 0;
  int64_t nUnits = 0;
  int64_t nGuard = 0;
  PRICEFACTORS factors;  // those it was judged with
};
// The check's line for a frame: the frame, the pass with both figures, the
// frame's, the verdict, the factors it was judged with.
std::string DescribePriceFrame(const PRICEFRAME &f);

// The least thread time between two measurements of the factors that no flag
// asked for: half a second, and ten times what the last measurement after a
// frame took (a sanitizer build's take longer), so that a run of frames near a
// verdict costs a few per cent of play.
constexpr int64_t kPriceMeasureGapNs = 500000000;
constexpr int64_t kPriceMeasureGapTimes = 10;

// The check of a headless play (PlayHeadless judges every play frame while
// g_pPriceCheck is set): the frames flagged, and whether play stops at the first.
struct PRICECHECK {
  // The factors in force: set with SetFactors, and measured again after a
  // frame near a verdict. A frame is flagged only with factors measured right
  // after it: one with a pass that those in force would flag at
  // kPriceNearMargin has the kernels measured again at once when they would
  // flag it at kPriceMargin or are the start's, else once the playing
  // thread's time since the last measurement is past the gap
  // (kPriceMeasureGapNs); it is judged with the fresh factors, which stay in
  // force.
  PRICEFACTORS factors;
  // How the factors are measured again and the playing thread's time read: the
  // process's own kernels and clock; a test puts in its own.
  std::function<PRICEFACTORS()> measure = MeasurePriceFactorsAgain;
  std::function<int64_t()> clock = ThreadCpuNs;
  int64_t nMeasuredAt = 0;  // the clock when the factors in force were measured
  long nMeasuredAgain = 0;  // measurements after frames
  int64_t nMeasuredAgainNs = 0;  // their thread time
  // Puts f in force, measured now.
  void SetFactors(const PRICEFACTORS &f);
  int bStopAtFirst = 1;
  cVector<PRICEFRAME> flagged;
  // The play frames judged, and the one of them that took the most release time.
  long nFrames = 0;
  PRICEFRAME longest;
  // The frame under way: its passes' units and sampled thread time.
  int64_t nPassUnits[WORKPASS_COUNT] = {};
  std::atomic<int64_t> nPassNs[WORKPASS_COUNT] = {};
  // Starts counting the passes of a frame (and its watch, see StartPriceWatch).
  void BeginFrame(long nFrame);
  // Stops counting.
  void EndFrame();
  // Judges the frame counted between them; false when play is to stop here.
  bool Frame(long nFrame, int64_t nGuard);
  // The frame counted, judged with the factors in force at margin dMargin.
  PRICEFRAME Judge(long nFrame, int64_t nGuard, double dMargin) const;
  std::atomic<long> nWatchFrame{0};     // 0: no frame under way
  std::atomic<int64_t> nWatchStart{0};  // its start, thread CPU ns of the playing thread
  // The factors in force, as the watch reads them while they may change.
  std::atomic<double> dWatchFactor[PRICEKERNEL_COUNT] = {1, 1, 1, 1};
  std::atomic<long> nWatchFactorsFrame{0};
  std::atomic<int64_t> nWatchFactorsNs{0};
};

// A frame that never ends cannot be judged at its end: a thread watches the
// playing thread (the caller) and, once a frame has taken more than eight
// times the guard's ns of release time (at the highest factor) while its units
// so far are below an eighth of that time (no fair frame pays much more than
// the guard), writes the verdict, with the pass under way, to stderr and ends
// the process with exit code 3. It takes the factors in force: a frame that
// never ends has no moment after it to measure them. The check must live as
// long as the process.
void StartPriceWatch(PRICECHECK &check);
extern PRICECHECK *g_pPriceCheck;
