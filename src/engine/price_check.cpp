#include "engine/price_check.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/message.h"
#include "engine/play_scene.h"
#include "flow/flow_run.h"

PRICECHECK *g_pPriceCheck = nullptr;

PRICEVERDICT JudgePassPrice(int64_t nNs, int64_t nUnits, double dFactor, double dOverFactor, int64_t nGuard,
                            double dMargin) {
  const double release = (double)nNs / (dFactor > 0 ? dFactor : 1);
  if (release > kPriceMinReleaseNs && (double)nUnits < release / dMargin) return PRICE_UNDERPAID;
  const double atLeast = (double)nNs / (dOverFactor > 0 ? dOverFactor : 1);
  if (nGuard > 0 && (double)nUnits >= (double)nGuard * kPriceOverShare && atLeast < (double)nUnits / dMargin)
    return PRICE_OVERPAID;
  return PRICE_FAIR;
}

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
}  // namespace

double PriceOverFactor(double dFactor) { return kSanitized ? std::min(dFactor, 1.0) : dFactor; }

int64_t ThreadCpuNs() {
  timespec ts;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// ---- the kinds of work ----

int PassKernel(int nPass) {
  constexpr int kFirstCmd = WORKPASS_FIRSTCMD;
  switch (nPass) {
    // Walks of the lists and arithmetic on what they find.
    case WORKPASS_FRAME:
    case WORKPASS_WALKS:
    case WORKPASS_ATTACKSTEP:
    case WORKPASS_CONTACT:
    case WORKPASS_CLASHES:
    case WORKPASS_ITEMS:
    case WORKPASS_DRAW:
    case kFirstCmd + FLOWCMD_SUMMONBLOCK:
    case kFirstCmd + FLOWCMD_SETTARGET:
    case kFirstCmd + FLOWCMD_PLAYSOUND: return PRICEKERNEL_COMPUTE;
    // Records copied and made: charas summoned, shots and swords, pictures.
    case WORKPASS_PICTURELOAD:
    case kFirstCmd + FLOWCMD_SHOT:
    case kFirstCmd + FLOWCMD_SWORD:
    case kFirstCmd + FLOWCMD_SUMMONCHARA:
    case kFirstCmd + FLOWCMD_SHOWPICTURE: return PRICEKERNEL_RECORDS;
    // Texts measured and drawn, their glyphs copied out.
    case WORKPASS_MSGSETUP:
    case kFirstCmd + FLOWCMD_MESSAGE: return PRICEKERNEL_ALLOC;
    // The charas' and items' own members: their turns, conditions, hits,
    // deaths, flows fired and built, and the other commands' steps.
    default: return PRICEKERNEL_OBJECTS;
  }
}

const char *PriceKernelName(int nKernel) {
  switch (nKernel) {
    case PRICEKERNEL_COMPUTE: return "compute";
    case PRICEKERNEL_ALLOC: return "allocation";
    case PRICEKERNEL_OBJECTS: return "objects";
    case PRICEKERNEL_RECORDS: return "records";
    default: return "?";
  }
}

// Measured with the release build on a quiet core of the reference machine,
// the least of many runs.
const double kPriceKernelReleaseNs[PRICEKERNEL_COUNT] = {0.559e6, 0.447e6, 0.258e6, 0.555e6};

namespace {

volatile int64_t s_nKernelSink = 0;

// The play's objects, as the walks, turns and commands use them: calls of
// their virtual members and reads and writes of their fields (the sanitizers
// check each), with doubles, on objects that stay in the caches.
struct KOBJECT {
  double dX = 0, dY = 0, dVX = 1, dVY = 0;
  int32_t nCount = 0, nFlags = 0;
  virtual ~KOBJECT() = default;
  virtual int Step(int32_t v) = 0;
};
struct KWALKER final : KOBJECT {
  int Step(int32_t v) override {
    dX += dVX;
    if (dX > 640 || dX < 0) dVX = -dVX;
    nCount = (nCount + v) & 1023;
    return nCount > 512 ? 1 : 0;
  }
};
struct KJUMPER final : KOBJECT {
  int Step(int32_t v) override {
    dVY += 0.5;
    dY += dVY;
    if (dY > 480) dY = 480, dVY = -(double)(v & 15);
    nFlags ^= v & 3;
    return nFlags & 1;
  }
};
constexpr int kObjectSteps = 150000;
int64_t ObjectKernel() {
  std::vector<std::unique_ptr<KOBJECT>> objs;
  for (int i = 0; i < 512; ++i) {
    if (i % 3 == 0)
      objs.push_back(std::make_unique<KJUMPER>());
    else
      objs.push_back(std::make_unique<KWALKER>());
    objs.back()->dX = i;
  }
  uint32_t x = 12345;
  int64_t sum = 0;
  const int64_t t0 = ThreadCpuNs();
  for (int i = 0; i < kObjectSteps; ++i) {
    x = x * 1103515245u + 12345u;
    KOBJECT &o = *objs[(size_t)(i & 511)];
    sum += o.Step((int32_t)((x >> 16) & 1023));
  }
  const int64_t ns = ThreadCpuNs() - t0;
  s_nKernelSink = s_nKernelSink + sum;
  return ns;
}

constexpr int kComputeSteps = 150000;
int64_t ComputeKernel() {
  struct K {
    int32_t a, b, c, d;
  };
  std::vector<K> ks(256, K{3, 5, 7, 0});
  uint32_t x = 12345;
  int32_t sum = 0;
  const int64_t t0 = ThreadCpuNs();
  for (int i = 0; i < kComputeSteps; ++i) {
    K &k = ks[(size_t)(i & 255)];
    x = x * 1103515245u + 12345u;
    const int32_t v = (int32_t)((x >> 16) & 1023);
    if (v < k.a)
      k.b = (k.b + v) & 0xFFFF;
    else
      k.c = (k.c + (v >> 2)) & 0xFFFF;
    k.a = (k.a + 7) & 1023;
    k.d = std::max(k.d, k.b - k.c);
    sum += k.d & 15;
  }
  const int64_t ns = ThreadCpuNs() - t0;
  s_nKernelSink = s_nKernelSink + sum;
  return ns;
}

constexpr int kAllocRounds = 150;
int64_t AllocKernel() {
  const std::string base = "C1 = C1 + 1 C2 = C1 * 3 - C2 of a command";
  int64_t sum = 0;
  const int64_t t0 = ThreadCpuNs();
  for (int r = 0; r < kAllocRounds; ++r) {
    std::vector<std::string> a;
    for (int i = 0; i < 48; ++i) {
      a.push_back(base);
      a.back()[(size_t)(i % 40)] = (char)('a' + r % 26);
    }
    std::vector<std::string> b = a;
    std::vector<int> c;
    for (int i = 0; i < 256; ++i) c.push_back(i ^ r);
    sum += (int64_t)b.size() + c.back() + (unsigned char)b[(size_t)(r % 48)][0];
  }
  const int64_t ns = ThreadCpuNs() - t0;
  s_nKernelSink = s_nKernelSink + sum;
  return ns;
}

// Records of a few fields, a short vector and a text each, as flows'
// commands and conditions are: copied into a list and freed.
struct KRECORD {
  int32_t nKind = 0;
  std::vector<int32_t> params;
  std::string text;
  double d = 0;
};
constexpr int kRecordRounds = 60;
int64_t RecordKernel() {
  std::vector<KRECORD> base(64);
  for (size_t i = 0; i < base.size(); ++i) {
    base[i].nKind = (int32_t)i;
    base[i].params.assign(12, (int32_t)i);
    base[i].text = "C1 = C1 + 1 C2 = C1 * 3 - C2 text";
  }
  int64_t sum = 0;
  const int64_t t0 = ThreadCpuNs();
  for (int r = 0; r < kRecordRounds; ++r) {
    std::vector<KRECORD> copy = base;
    for (KRECORD &k : copy) k.d += k.params[(size_t)(r % 12)];
    sum += copy[(size_t)(r % 64)].nKind + (int64_t)copy.back().text.size();
  }
  const int64_t ns = ThreadCpuNs() - t0;
  s_nKernelSink = s_nKernelSink + sum;
  return ns;
}

// The play allocates deep in its calls, and a sanitizer's allocator records
// the calls of each block: the allocation kernel runs as deep as the messages'
// set-up does.
constexpr int kAllocDepth = 20;
__attribute__((noinline)) int64_t AtDepth(int n, int64_t (*pfnKernel)()) {
  if (n <= 0) return pfnKernel();
  volatile int nFrame = n;
  const int64_t r = AtDepth(nFrame - 1, pfnKernel);
  return r + (nFrame & 0);
}

// At least this many rounds, and at start rounds until this much thread time
// has gone (in release some 45 rounds; a sanitizer build's rounds are longer
// than it): the least of rounds spread over a tenth of a second is the kernel
// on a quiet moment of the machine, where one busy stretch of it can fill a
// few. After a frame, the least rounds only: the factors of that moment.
constexpr int kKernelRepeats = 9;
constexpr int kKernelMostRepeats = 64;
constexpr int64_t kKernelSpanNs = 80000000;

// The least of at least nRounds rounds, and of rounds until nSpanNs of thread
// time has gone, interleaved, so that a busy moment of the machine falls on a
// repetition of each kind rather than on every repetition of one. (A core
// that was idle runs its first round slow, but the least of the rounds leaves
// it out; the slow stretches of the machine last seconds, not rounds, so that
// rounds run first until two agree change nothing.)
PRICEFACTORS MeasureRounds(int nRounds, int64_t nSpanNs) {
  PRICEFACTORS f;
  const int64_t t0 = ThreadCpuNs();
  for (double &ns : f.dNs) ns = 0;
  for (int r = 0; r < kKernelMostRepeats && (r < nRounds || ThreadCpuNs() - t0 < nSpanNs); ++r)
    for (int k = 0; k < PRICEKERNEL_COUNT; ++k) {
      const double ns = (double)RunPriceKernel(k);
      if (ns > 0 && (f.dNs[k] == 0 || ns < f.dNs[k])) f.dNs[k] = ns;
    }
  for (int k = 0; k < PRICEKERNEL_COUNT; ++k) f.dFactor[k] = f.dNs[k] > 0 ? f.dNs[k] / kPriceKernelReleaseNs[k] : 1;
  f.nTookNs = ThreadCpuNs() - t0;
  return f;
}

}  // namespace

int64_t RunPriceKernel(int nKernel) {
  switch (nKernel) {
    case PRICEKERNEL_COMPUTE: return ComputeKernel();
    case PRICEKERNEL_ALLOC: return AtDepth(kAllocDepth, AllocKernel);
    case PRICEKERNEL_OBJECTS: return ObjectKernel();
    case PRICEKERNEL_RECORDS: return RecordKernel();
    default: return 0;
  }
}

PRICEFACTORS MeasurePriceFactors() { return MeasureRounds(kKernelRepeats, kKernelSpanNs); }

PRICEFACTORS MeasurePriceFactorsAgain() { return MeasureRounds(kKernelRepeats, 0); }

double PRICEFACTORS::Of(int nPass) const {
#if defined(QV_COVERAGE_BUILD)
  (void)nPass;
  return *std::max_element(std::begin(dFactor), std::end(dFactor));
#else
  return dFactor[PassKernel(nPass)];
#endif
}

std::string DescribePriceFactors(const PRICEFACTORS &f) {
  std::string out;
  char part[64];
  for (int k = 0; k < PRICEKERNEL_COUNT; ++k) {
    std::snprintf(part, sizeof part, "%.2f (%s), ", f.dFactor[k], PriceKernelName(k));
    out += part;
  }
  if (f.nAfterFrame)
    std::snprintf(part, sizeof part, "measured after frame %ld in %.1f ms", f.nAfterFrame, (double)f.nTookNs / 1e6);
  else
    std::snprintf(part, sizeof part, "measured at start in %.1f ms", (double)f.nTookNs / 1e6);
  return out + part;
}

void WarmPriceCheck() {
  int w = 0, h = 0;
  GetMsgTextSize(&w, &h, "A");
}

// ---- the passes' time ----

namespace {

// The playing thread's CPU time is sampled every kSampleNs of wall time by a
// timer signal to that thread: each sample credits the thread time since the
// last one to the pass then under way. Reading the clock at every change of
// pass would cost more than many commands do; a sample costs a few
// microseconds. The timer runs on wall time so that it fires at its period,
// not at the scheduler's tick, and the credit is the thread's own time, so
// that a busy process beside it on the core adds nothing.
constexpr long kSampleNs = 100000;
std::atomic<std::atomic<int64_t> *> s_pSampleNs{nullptr};
std::atomic<int64_t> s_nSampleLast{0};
timer_t s_Timer;
pid_t s_nTimerTid = 0;

int SampleSignal() { return SIGRTMIN + 5; }

void OnSample(int) {
  const int saved = errno;
  std::atomic<int64_t> *p = s_pSampleNs.load(std::memory_order_relaxed);
  if (p) {
    const int64_t now = ThreadCpuNs();
    std::atomic<int64_t> &slot = p[g_nWorkPass.load(std::memory_order_relaxed)];
    slot.store(slot.load(std::memory_order_relaxed) + now - s_nSampleLast.load(std::memory_order_relaxed),
               std::memory_order_relaxed);
    s_nSampleLast.store(now, std::memory_order_relaxed);
  }
  errno = saved;
}

// The timer of the calling thread, made once for it; false when it cannot be.
bool SamplerTimer() {
  const pid_t tid = (pid_t)syscall(SYS_gettid);
  if (s_nTimerTid == tid) return true;
  static const bool bHandler = [] {
    struct sigaction sa {};
    sa.sa_handler = OnSample;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    return sigaction(SampleSignal(), &sa, nullptr) == 0;
  }();
  if (!bHandler) return false;
  if (s_nTimerTid) timer_delete(s_Timer);
  s_nTimerTid = 0;
  sigevent sev{};
  sev.sigev_notify = SIGEV_THREAD_ID;
  sev.sigev_signo = SampleSignal();
  sev._sigev_un._tid = tid;
  if (timer_create(CLOCK_MONOTONIC, &sev, &s_Timer) != 0) return false;
  s_nTimerTid = tid;
  return true;
}

void ArmSampler(bool bOn) {
  itimerspec its{};
  if (bOn) its.it_value.tv_nsec = its.it_interval.tv_nsec = kSampleNs;
  timer_settime(s_Timer, 0, &its, nullptr);
}

}  // namespace

void PRICECHECK::BeginFrame(long nFrame) {
  for (int p = 0; p < WORKPASS_COUNT; ++p) {
    nPassUnits[p] = 0;
    nPassNs[p].store(0, std::memory_order_relaxed);
  }
  g_nWorkPass.store(WORKPASS_FRAME, std::memory_order_relaxed);
  g_pPassUnits = nPassUnits;
  const bool bTimer = SamplerTimer();
  const int64_t now = ThreadCpuNs();
  s_nSampleLast.store(now, std::memory_order_relaxed);
  s_pSampleNs.store(nPassNs, std::memory_order_relaxed);
  nWatchStart.store(now, std::memory_order_relaxed);
  nWatchFrame.store(nFrame, std::memory_order_release);
  if (bTimer) ArmSampler(true);
}

void PRICECHECK::EndFrame() {
  nWatchFrame.store(0, std::memory_order_release);
  if (s_pSampleNs.load(std::memory_order_relaxed) != nPassNs) return;
  if (s_nTimerTid) ArmSampler(false);
  // A sample still pending has been taken on the way back from the timer's
  // call: what is left since the last one is the pass's under way.
  OnSample(0);
  s_pSampleNs.store(nullptr, std::memory_order_relaxed);
  g_pPassUnits = nullptr;
}

void PRICECHECK::SetFactors(const PRICEFACTORS &f) {
  factors = f;
  for (int k = 0; k < PRICEKERNEL_COUNT; ++k) dWatchFactor[k].store(f.dFactor[k], std::memory_order_relaxed);
  nWatchFactorsFrame.store(f.nAfterFrame, std::memory_order_relaxed);
  nWatchFactorsNs.store(f.nTookNs, std::memory_order_relaxed);
  nMeasuredAt = clock ? clock() : 0;
}

PRICEFRAME PRICECHECK::Judge(long nFrame, int64_t nGuard, double dMargin) const {
  PRICEFRAME f;
  f.nFrame = nFrame;
  f.nGuard = nGuard;
  f.factors = factors;
  int nUnder = -1, nOver = -1, nMost = 0;
  double release[WORKPASS_COUNT];
  for (int p = 0; p < WORKPASS_COUNT; ++p) {
    const int64_t ns = nPassNs[p].load(std::memory_order_relaxed);
    const double factor = factors.Of(p);
    release[p] = (double)ns / (factor > 0 ? factor : 1);
    f.nNs += ns;
    f.dReleaseNs += release[p];
    f.nUnits += nPassUnits[p];
    const PRICEVERDICT v = JudgePassPrice(ns, nPassUnits[p], factor, PriceOverFactor(factor), nGuard, dMargin);
    // Of the passes underpaid, the one priced furthest below its time is
    // named (fewest units a release ns; of those that paid nothing, the
    // longest): a pass far off stays the one named from run to run where
    // another near the line comes and goes. Of the passes overpaid (a third
    // of the guard each, so three at most), the one that paid most, as the
    // units are the same every run.
    const double paid = (double)nPassUnits[p];
    if (v == PRICE_UNDERPAID &&
        (nUnder < 0 || paid * release[nUnder] < (double)nPassUnits[nUnder] * release[p] ||
         (paid * release[nUnder] == (double)nPassUnits[nUnder] * release[p] && release[p] > release[nUnder])))
      nUnder = p;
    if (v == PRICE_OVERPAID && (nOver < 0 || nPassUnits[p] > nPassUnits[nOver])) nOver = p;
    if (release[p] > release[nMost]) nMost = p;
  }
  f.nVerdict = nUnder >= 0 ? PRICE_UNDERPAID : nOver >= 0 ? PRICE_OVERPAID : PRICE_FAIR;
  f.nPass = nUnder >= 0 ? nUnder : nOver >= 0 ? nOver : nMost;
  f.nPassNs = nPassNs[f.nPass].load(std::memory_order_relaxed);
  f.dPassReleaseNs = release[f.nPass];
  f.dFactor = factors.Of(f.nPass);
  f.nPassUnits = nPassUnits[f.nPass];
  return f;
}

bool PRICECHECK::Frame(long nFrame, int64_t nGuard) {
  PRICEFRAME f = Judge(nFrame, nGuard, kPriceMargin);
  // Near a verdict: the factors in force may be of a faster or slower moment
  // of the machine than this frame had. A flag is given only with factors
  // measured right after its frame; a frame that is only near one has them
  // measured when the last measurement after a frame is far enough behind,
  // or when those of the start are in force (a start in a slow stretch of the
  // machine would judge the first frames, often the ones that matter, by it).
  if (f.nVerdict != PRICE_FAIR || Judge(nFrame, nGuard, kPriceNearMargin).nVerdict != PRICE_FAIR) {
    const int64_t nGap = std::max(kPriceMeasureGapNs, kPriceMeasureGapTimes * factors.nTookNs);
    if (f.nVerdict != PRICE_FAIR || !factors.nAfterFrame || (clock ? clock() : 0) - nMeasuredAt >= nGap) {
      PRICEFACTORS fresh = measure ? measure() : factors;
      fresh.nAfterFrame = nFrame;
      ++nMeasuredAgain;
      nMeasuredAgainNs += fresh.nTookNs;
      SetFactors(fresh);
      f = Judge(nFrame, nGuard, kPriceMargin);
    }
  }
  ++nFrames;
  if (nFrames == 1 || f.dReleaseNs > longest.dReleaseNs) longest = f;
  if (f.nVerdict == PRICE_FAIR) return true;
  flagged.push_back(f);
  return !bStopAtFirst;
}

std::string DescribePriceFrame(const PRICEFRAME &f) {
  char line[1024];
  std::snprintf(line, sizeof line,
                "price check: frame %ld %s: pass %s, %.1f ms of release time (%.1f ms measured, %.2f times release) "
                "for %lld units; the frame %.1f ms of release time for %lld units (guard %lld): %s; judged with "
                "%s",
                f.nFrame, f.nVerdict == PRICE_UNDERPAID ? "underpaid" : f.nVerdict == PRICE_OVERPAID ? "overpaid" : "fair",
                WorkPassName(f.nPass), f.dPassReleaseNs / 1e6, (double)f.nPassNs / 1e6, f.dFactor,
                (long long)f.nPassUnits, f.dReleaseNs / 1e6, (long long)f.nUnits, (long long)f.nGuard,
                f.nVerdict == PRICE_UNDERPAID  ? "more than 10 ms paid with less than a quarter of its time"
                : f.nVerdict == PRICE_OVERPAID ? "a third of the guard paid in less than a quarter of its time"
                                               : "paid about what it costs",
                DescribePriceFactors(f.factors).c_str());
  return line;
}

void StartPriceWatch(PRICECHECK &check) {
  clockid_t clock;
  if (pthread_getcpuclockid(pthread_self(), &clock) != 0) return;
  std::thread([&check, clock] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const long nFrame = check.nWatchFrame.load(std::memory_order_acquire);
      if (!nFrame) continue;
      timespec ts;
      if (clock_gettime(clock, &ts) != 0) return;
      const int64_t ns = (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec - check.nWatchStart.load(std::memory_order_relaxed);
      // The factors in force, read once: the playing thread sets them between frames.
      PRICEFACTORS factors;
      for (int k = 0; k < PRICEKERNEL_COUNT; ++k) factors.dFactor[k] = check.dWatchFactor[k].load(std::memory_order_relaxed);
      factors.nAfterFrame = check.nWatchFactorsFrame.load(std::memory_order_relaxed);
      factors.nTookNs = check.nWatchFactorsNs.load(std::memory_order_relaxed);
      double factor = 0;
      for (double d : factors.dFactor) factor = std::max(factor, d);
      if (factor <= 0) factor = 1;
      const double release = (double)ns / factor;
      cPlayScene *scene = g_PlayScene;
      // Read while the frame pays: counts that only grow, read as they are now.
      const int64_t units = scene ? __atomic_load_n(&scene->m_Budget.nWork, __ATOMIC_RELAXED) : 0;
      if (release <= 8 * (double)g_nFrameWorkGuard || (double)units >= release / 8 ||
          nFrame != check.nWatchFrame.load(std::memory_order_acquire))
        continue;
      PRICEFRAME f;
      f.nFrame = nFrame;
      f.nVerdict = PRICE_UNDERPAID;
      f.nPass = g_nWorkPass.load(std::memory_order_relaxed);
      if (f.nPass < 0 || f.nPass >= WORKPASS_COUNT) f.nPass = WORKPASS_FRAME;
      f.nPassNs = check.nPassNs[f.nPass].load(std::memory_order_relaxed);
      f.dFactor = factors.Of(f.nPass);
      f.factors = factors;
      f.dPassReleaseNs = (double)f.nPassNs / (f.dFactor > 0 ? f.dFactor : 1);
      f.nPassUnits = __atomic_load_n(&check.nPassUnits[f.nPass], __ATOMIC_RELAXED);
      f.nNs = ns;
      f.dReleaseNs = release;
      f.nUnits = units;
      f.nGuard = g_nFrameWorkGuard;
      std::fflush(stdout);
      std::fprintf(stderr, "%s (the frame not yet ended)\n", DescribePriceFrame(f).c_str());
      std::fflush(stderr);
      _exit(3);
    }
  }).detach();
}
