#include "engine/price_check.h"

#include <pthread.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/report.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/play_draw.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "flow/ed_move.h"
#include "flow/flow_labels.h"
#include "flow/flow_run.h"
#include "media/input/input.h"
#include "platform/window.h"

PRICECHECK *g_pPriceCheck = nullptr;

namespace {

// The sanitizers slow some kinds of work far more than any of the calibration
// stages: the stages give 3.5 to 13 times release in the dev build, and the
// erasing of a chara's flows one by one (their records copied down the
// vector) takes 30 to 35 times its release time there. A sanitizer build's
// verdicts allow for that much more on either side, so that they are the
// release build's for every frame priced within the margins.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kSanitizerSpread = 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kSanitizerSpread = 3;
#else
constexpr double kSanitizerSpread = 1;
#endif
#else
constexpr double kSanitizerSpread = 1;
#endif

}  // namespace

PRICEVERDICT JudgeFramePrice(int64_t nThreadNs, int64_t nUnits, double dFactorLow, double dFactorHigh, int64_t nGuard) {
  const double least = (double)nThreadNs / (dFactorHigh > 0 ? dFactorHigh : 1);
  const double most = (double)nThreadNs / (dFactorLow > 0 ? dFactorLow : 1);
  if (least > kPriceMinReleaseNs && (double)nUnits < least / kPriceUnderMargin) return PRICE_UNDERPAID;
  if (nGuard > 0 && nUnits >= nGuard && most < (double)nGuard / kPriceOverMargin) return PRICE_OVERPAID;
  return PRICE_FAIR;
}

int64_t ThreadCpuNs() {
  timespec ts;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

std::string DescribePriceFrame(const PRICEFRAME &f) {
  char line[512];
  std::snprintf(line, sizeof line,
                "price check: frame %ld %s: %.1f ms of release time (%.1f ms measured, %.2f times release) for %lld "
                "units (guard %lld): %s",
                f.nFrame, f.nVerdict == PRICE_UNDERPAID ? "underpaid" : f.nVerdict == PRICE_OVERPAID ? "overpaid" : "fair",
                f.dReleaseNs / 1e6, (double)f.nThreadNs / 1e6, f.dFactor, (long long)f.nUnits, (long long)f.nGuard,
                f.nVerdict == PRICE_UNDERPAID  ? "more than 20 ms paid with less than an eighth of its time"
                : f.nVerdict == PRICE_OVERPAID ? "the guard reached in less than a third of its time"
                                               : "paid about what it costs");
  return line;
}

bool PRICECHECK::Frame(long nFrame, int64_t nThreadNs, int64_t nUnits, int64_t nGuard) {
  PRICEFRAME f;
  f.nFrame = nFrame;
  f.nVerdict = JudgeFramePrice(nThreadNs, nUnits, dFactor, dFactorHigh, nGuard);
  f.nThreadNs = nThreadNs;
  // Told at the factor that gave the verdict; a fair frame at the higher one.
  f.dFactor = f.nVerdict == PRICE_OVERPAID ? dFactor : dFactorHigh;
  if (f.dFactor <= 0) f.dFactor = 1;
  f.dReleaseNs = (double)nThreadNs / f.dFactor;
  f.nUnits = nUnits;
  f.nGuard = nGuard;
  ++nFrames;
  if (nFrames == 1 || f.nThreadNs > longest.nThreadNs) longest = f;
  if (f.nVerdict == PRICE_FAIR) return true;
  flagged.push_back(f);
  return !bStopAtFirst;
}

void PRICECHECK::BeginFrame(long nFrame) {
  nWatchStart.store(ThreadCpuNs(), std::memory_order_relaxed);
  nWatchFrame.store(nFrame, std::memory_order_release);
}

void PRICECHECK::EndFrame() { nWatchFrame.store(0, std::memory_order_release); }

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
      const double factor = check.dFactorHigh > 0 ? check.dFactorHigh : 1;
      const double release = (double)ns / factor;
      cPlayScene *scene = g_PlayScene;
      // Read while the frame pays: a count that only grows, read as it is now.
      const int64_t units = scene ? __atomic_load_n(&scene->m_Budget.nWork, __ATOMIC_RELAXED) : 0;
      if (release <= kPriceUnderMargin * (double)g_nFrameWorkGuard || (double)units >= release / kPriceUnderMargin ||
          nFrame != check.nWatchFrame.load(std::memory_order_acquire))
        continue;
      PRICEFRAME f;
      f.nFrame = nFrame;
      f.nVerdict = PRICE_UNDERPAID;
      f.nThreadNs = ns;
      f.dReleaseNs = release;
      f.dFactor = factor;
      f.nUnits = units;
      f.nGuard = g_nFrameWorkGuard;
      std::fflush(stdout);
      std::fprintf(stderr, "%s (the frame not yet ended)\n", DescribePriceFrame(f).c_str());
      std::fflush(stderr);
      _exit(3);
    }
  }).detach();
}

namespace {

// The calibration stage: a floor, the hero, and 1,200 charas of one force that
// walk left and right and run a code text between, at speed level 5: the
// charas' walks and turns, command steps, moves and a code text, work that
// every stage has, in about the share a crowd stage has it.
constexpr int kCalCharas = 1200;
constexpr int kCalLevel = 5;
constexpr int kCalWarmFrames = 4;
constexpr int kCalStretchFrames = 4;
constexpr int kCalStretches = 9;

cEdFlowCmd CalCmd(int nKind, int nTime) {
  cEdFlowCmd c;
  c.m_byKind = (uint8_t)nKind;
  c.m_sTime = (int16_t)nTime;
  c.m_nParam.resize((size_t)c.ParamCount());
  return c;
}

cEdFlowCmd CalMove(int nDir, int nTime) {
  cEdFlowCmd c = CalCmd(FLOWCMD_STRAIGHTMOVE, nTime);
  MakeEdMove(c.m_Move);
  c.m_Move->m_byDir = (uint8_t)nDir;
  c.m_Move->m_sSpeed = 10;
  return c;
}

void BuildCalibrationStage() {
  cStageData &s = g_StageData;
  s.SetDefault();
  g_StageSnapshot.SetDefault();
  s.m_nWidth = 64;
  s.m_nHeight = 15;
  s.m_nLimitX = 64 * 32;
  s.m_nLimitY = 15 * 32;
  s.m_PaletteBlocks.resize(2);
  s.m_PaletteCharas.resize(2);
  s.m_PaletteItems.resize(2);
  for (int x = 0; x < 64; ++x) {
    cEdBlock b;
    b.m_sX = (int16_t)x;
    b.m_sY = 12;
    b.m_sGraphic = 1;
    b.m_byHitMode = 1;
    s.m_PlacedBlocks.push_back(b);
  }
  cEdChara h;
  h.m_sX = 1;
  h.m_sY = 11;
  h.m_sGraphic = 1;
  h.m_byControl = 0;
  h.m_byGroup = 0;
  s.m_PlacedCharas.push_back(h);
  cEdFlow walk;
  walk.m_byTrigger = FLOWTRIGGER_ALWAYS;
  cEdFlowCmd code = CalCmd(FLOWCMD_RUNCODE, 0);
  code.m_byParallel = 1;
  code.m_strText = "C1 = C1 + 1 C2 = C1 * 3 - C2";
  walk.m_Cmd.push_back(CalMove(2, 10));
  walk.m_Cmd.push_back(code);
  walk.m_Cmd.push_back(CalMove(3, 10));
  for (int i = 0; i < kCalCharas; ++i) {
    cEdChara c;
    c.m_sX = (int16_t)(4 + i % 56);
    c.m_sY = 11;
    c.m_sGraphic = 2;
    c.m_byControl = 1;
    c.m_byGroup = 1;
    c.m_byActiveArea = 3;
    c.m_nItemLink = -1;
    c.m_Flows.push_back(walk);
    s.m_PlacedCharas.push_back(c);
  }
  s.m_nSpeedLevel = kCalLevel;
  s.SetSpeedLevel(kCalLevel);
  g_StageSnapshot.CopySettingsFrom(s);
}

// The second calibration stage: the hero takes an item every step whose
// flow change replaces one of its flows by a flow of 4,000 commands (code texts
// and waits): flows built, copied and freed, work that allocates, which the
// sanitizers slow far more than the walks of the first.
void BuildFlowCalibrationStage() {
  BuildCalibrationStage();
  cStageData &s = g_StageData;
  s.m_PlacedCharas.resize(1);
  cEdFlowCmd take = CalCmd(FLOWCMD_GETITEM, 0);
  take.m_byParallel = 1;
  take.m_nParam.At(0) = 1;
  take.m_nParam.At(1) = 1;
  cEdFlow taker;
  taker.m_byTrigger = FLOWTRIGGER_ALWAYS;
  taker.m_byId = 3;
  taker.m_Cmd.push_back(take);
  s.m_PlacedCharas.At(0).m_Flows.push_back(taker);
  cEdFlow built;
  built.m_byTrigger = FLOWTRIGGER_ALWAYS;
  built.m_byId = 4;
  for (int i = 0; i < 2000; ++i) {
    cEdFlowCmd code = CalCmd(FLOWCMD_RUNCODE, 0);
    code.m_strText = "C1 = C1 + 1 C2 = C1 * 3 - C2";
    built.m_Cmd.push_back(code);
    built.m_Cmd.push_back(CalCmd(FLOWCMD_WAIT, 10));
  }
  cEdFlowCmd change;
  change.m_byList = 1;
  change.m_byKind = ITEMCMD_CHANGEFLOW;
  change.m_nParam = {1, 4};
  change.m_Flow.push_back(built);
  s.m_PaletteItems.At(1).m_Cmds.push_back(change);
  g_StageSnapshot.CopySettingsFrom(s);
}

// The third: the same change of a flow of 10 commands, eight times a step, made
// in front of 1,000 flows of a wait each, whose records move up and back as it
// leaves and comes: records moved, work of memory alone.
void BuildShiftCalibrationStage() {
  BuildFlowCalibrationStage();
  cStageData &s = g_StageData;
  cVector<cEdFlowCmd> &takes = s.m_PlacedCharas.At(0).m_Flows.At(0).m_Cmd;
  takes.resize(8, takes.At(0));
  cEdFlow &built = s.m_PaletteItems.At(1).m_Cmds.At(0).m_Flow.At(0);
  built.m_Cmd.resize(10);
  cEdFlow wait;
  wait.m_byTrigger = FLOWTRIGGER_ALWAYS;
  wait.m_byId = 5;
  wait.m_Cmd.push_back(CalCmd(FLOWCMD_WAIT, 10));
  cVector<cEdFlow> &flows = s.m_PlacedCharas.At(0).m_Flows;
  built.m_byId = 4;
  flows.insert(flows.begin(), built);
  for (int i = 0; i < 1000; ++i) flows.push_back(wait);
  g_StageSnapshot.CopySettingsFrom(s);
}

// In the child: the median stretch's ns and units on calibration stage n, written to fd.
void MeasureInChild(int fd, int nStage) {
  g_ReportPath.clear();
  SetMessageBoxScript({});
  ResetPlayShell();
  ResetPlayDraw();
  g_nFrameWorkGuard = INT64_MAX;
  for (cInput &in : g_Inputs) in.m_wDir = in.m_wButton = 0;
  if (nStage == 0)
    BuildCalibrationStage();
  else if (nStage == 1)
    BuildFlowCalibrationStage();
  else
    BuildShiftCalibrationStage();
  cPlayScene *scene = new cPlayScene;
  g_PlayScene = scene;
  scene->SetStage(0, 1);
  scene->m_nState = 2;
  for (int f = 0; f < kCalWarmFrames; ++f) scene->Main();
  std::vector<std::pair<int64_t, int64_t>> stretches;
  for (int k = 0; k < kCalStretches; ++k) {
    int64_t ns = 0, units = 0;
    for (int f = 0; f < kCalStretchFrames; ++f) {
      const int64_t t0 = ThreadCpuNs();
      scene->Main();
      ns += ThreadCpuNs() - t0;
      units += scene->m_Budget.nWork;
    }
    stretches.push_back({ns, units});
  }
  std::sort(stretches.begin(), stretches.end());
  const std::pair<int64_t, int64_t> mid = stretches[stretches.size() / 2];
  const int64_t out[2] = {mid.first, scene->m_nState == 2 ? mid.second : -1};
  if (write(fd, out, sizeof out) != (ssize_t)sizeof out) _exit(1);
  _exit(0);
}

}  // namespace

namespace {

// Calibration stage n played in a child: its median stretch's ns and units, or false.
bool MeasureStage(int nStage, int64_t &nNs, int64_t &nUnits) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    MeasureInChild(fds[1], nStage);
  }
  close(fds[1]);
  int64_t in[2] = {0, 0};
  size_t got = 0;
  while (got < sizeof in) {
    const ssize_t n = read(fds[0], (char *)in + got, sizeof in - got);
    if (n <= 0) break;
    got += (size_t)n;
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got != sizeof in || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || in[0] <= 0 || in[1] <= 0) return false;
  nNs = in[0];
  nUnits = in[1];
  return true;
}

}  // namespace

PRICECALIBRATION CalibratePrices() {
  PRICECALIBRATION cal;
  int64_t ns[kPriceCalibrationStages], units[kPriceCalibrationStages];
  for (int n = 0; n < kPriceCalibrationStages; ++n) {
    if (!MeasureStage(n, ns[n], units[n])) return cal;
    cal.dNs[n] = (double)ns[n];
    cal.nUnits[n] = units[n];
    const double f = cal.dNs[n] / kPriceCalibrationReleaseNs[n];
    cal.dFactor = n ? std::min(cal.dFactor, f) : f;
    cal.dFactorHigh = n ? std::max(cal.dFactorHigh, f) : f;
  }
  cal.dFactor /= kSanitizerSpread;
  cal.dFactorHigh *= kSanitizerSpread;
  cal.bMeasured = 1;
  return cal;
}
