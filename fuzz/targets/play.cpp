// A stage played: read as a test play reads it, then played headless for a
// bounded number of frames with keys, through the same play as qv_trace, on
// the demo game's project (its database, System.dat and common palette), with
// the checks of qv_trace's --check-index, --check-flows and --check-price.
//
// The input is the stage file followed by the keys: n runs of three bytes
// (frames, direction bits 1 left 2 right 4 up 8 down, button bits) and the
// byte n last. An input that ends with the stage file's own trailer is a stage
// alone, played with a fixed walk. The demo generator writes seed inputs of
// this form (game/fuzz/play/).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/stage_data.h"
#include "data/stage_loader.h"
#include "engine/headless_play.h"
#include "engine/message.h"
#include "engine/item_obj.h"
#include "engine/play_display.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "engine/price_check.h"
#include "flow/expr.h"
#include "flow/flow_run.h"
#include "flow/status_op.h"
#include "fuzz_target.h"
#include "media/input/input.h"
#include "platform/window.h"

namespace {

// Two and a half seconds of play at 60 frames a second.
constexpr long kFrames = 150;
constexpr uint8_t kTrailer[4] = {0x15, 0xCD, 0x5B, 0x07};  // 123456789, little-endian

const std::vector<HEADLESSKEYS> kWalk = {{40, 2, 0}, {8, 2, 1}, {30, 2, 2}, {20, 1, 0}, {10, 0, 1}, {60, 2, 3}};

// Every play frame's passes' time against the units they paid: play stops at
// the first frame the check flags, the input is played again up to its first
// flagged frame without the structural checks below (their time is paid by no
// price), and only a pass flagged the same way twice is a failure.
PRICECHECK s_Price;

// The structural checks below, on or off: they cost time that no price pays,
// so the run that confirms a price verdict plays without them.
void StructuralChecks(int bOn) {
  g_bCheckBlockIndex = bOn;
  g_bCheckNearIndex = bOn;
  g_bCheckInvFrom = bOn;
  g_bCheckDeathWatch = bOn;
  g_bCheckItemCmds = bOn;
  g_bCheckFlowLinks = bOn;
  g_bCheckExprRebuild = bOn;
  g_bCheckMsgCodes = bOn;
}

// The demo game the run names (the one its seeds come from), else the sanitizer
// build's beside the fuzz build, which makes no game of its own.
std::filesystem::path GameFolder() {
  if (const char *g = std::getenv("QV_FUZZ_GAME"); g && *g) return std::filesystem::path(g);
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return exe.parent_path().parent_path().parent_path() / "dev" / "game";
}

void LoadProjectOnce() {
  static bool s_bLoaded = false;
  if (s_bLoaded) return;
  s_bLoaded = true;
  std::error_code ec;
  const std::filesystem::path game = GameFolder() / "default";
  std::filesystem::create_directory_symlink(game, "default", ec);
  LinkPlayDisplay();
  // Whatever the fuzzer finds that makes the block-chara index, the
  // nearest-chara index, a chara's invincibility set or the hero's touched
  // items answer other than the walk of the list is a failure. So is an item's shared command list that
  // differs from a list of its own, a chara's runtime flow that a change left
  // bound otherwise than a walk of all its flows would bind it, a code text
  // whose groups the old way of replacing them evaluates otherwise, and a
  // message text whose codes the old way of replacing them one by one expands
  // otherwise.
  StructuralChecks(1);
  // The fuzzer looks for faults, not for frames' times: a runaway frame stops
  // at a sixteenth of the player's guard, so that the checks above keep each
  // input short.
  g_nFrameWorkGuard = kFrameWork / 16;
  if (const char *what = LoadHeadlessProject()) {
    std::fprintf(stderr, "fuzz_play: cannot load %s of the demo game in %s\n", what, game.c_str());
    std::exit(1);
  }
  s_Price.SetFactors(MeasurePriceFactors());
  WarmPriceCheck();
  std::fprintf(stderr, "fuzz_play: the price check's ns for a release ns: %s\n",
               DescribePriceFactors(s_Price.factors).c_str());
  // The check's own test under this build: every unit of work paid this many
  // times (0: nothing paid), so that an input of a crowd shows the check
  // catches walks priced wrong both ways (fuzz/run.sh runs it).
  if (const char *scale = std::getenv("QV_FUZZ_WORK_SCALE"); scale && *scale) g_nTestWorkScale = std::atoll(scale);
}

// One play of the stage file at path with the keys, from the same player every time.
void PlayInput(const char *path, const std::vector<HEADLESSKEYS> &keys) {
  // Every input starts from the same player: no answers, variables or save values of the last one.
  SetMessageBoxScript({});
  ResetPlayShell();
  for (int32_t &v : g_CommonVars) v = 0;
  for (cInput &in : g_Inputs) {
    in.m_wDir = in.m_wButton = 0;
    in.ClearHistory();
  }
  if (!CheckStageTrailer(path) || !LoadStageFile(path, 0, &g_StageSnapshot)) return;
  PlayHeadless(keys, kFrames, nullptr);
}

// The first run's flagged pass flagged the same way by the second: a failure.
void ConfirmPrices(const char *path, const std::vector<HEADLESSKEYS> &keys) {
  const cVector<PRICEFRAME> first = s_Price.flagged;
  PRICECHECK again;
  again.SetFactors(s_Price.factors);
  StructuralChecks(0);
  g_pPriceCheck = &again;
  PlayInput(path, keys);
  g_pPriceCheck = nullptr;
  StructuralChecks(1);
  for (const PRICEFRAME &a : first)
    for (const PRICEFRAME &b : again.flagged)
      if (a.nVerdict == b.nVerdict && a.nPass == b.nPass) {
        std::fprintf(stderr, "fuzz_play: a pass priced wrong twice:\n  %s\n  %s\n", DescribePriceFrame(a).c_str(),
                     DescribePriceFrame(b).c_str());
        std::abort();
      }
}

bool EndsWithTrailer(const uint8_t *data, size_t size) {
  return size >= 4 && data[size - 4] == kTrailer[0] && data[size - 3] == kTrailer[1] &&
         data[size - 2] == kTrailer[2] && data[size - 1] == kTrailer[3];
}

}  // namespace

QV_FUZZ_BYTES() {
  LoadProjectOnce();
  size_t nStage = size;
  std::vector<HEADLESSKEYS> keys = kWalk;
  if (!EndsWithTrailer(data, size)) {
    if (size == 0) return;
    const size_t nRuns = data[size - 1];
    if (nRuns * 3 + 1 > size) return;
    nStage = size - 1 - nRuns * 3;
    keys.clear();
    for (size_t i = 0; i < nRuns; ++i) {
      const uint8_t *r = data + nStage + 3 * i;
      keys.push_back({r[0], (uint16_t)(r[1] & 15), r[2]});
    }
  }
  const char *path = FuzzInputFile("play.lvlx_782", data, nStage);
  s_Price.flagged.clear();
  g_pPriceCheck = &s_Price;
  PlayInput(path, keys);
  g_pPriceCheck = nullptr;
  if (!s_Price.flagged.empty()) ConfirmPrices(path, keys);
}
