// qv_trace: plays one stage headless as a test play and prints every frame,
// so that a stage's play can be read (and compared) without a screen.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/default_data.h"
#include "core/report.h"
#include "core/record.h"
#include "core/tables.h"
#include "data/common_palette.h"
#include "data/database.h"
#include "data/run_tables.h"
#include "data/stage_data.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "engine/headless_play.h"
#include "engine/message.h"
#include "engine/item_obj.h"
#include "engine/play_display.h"
#include "engine/play_draw.h"
#include "engine/play_passes.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "engine/price_check.h"
#include "flow/expr.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/input/input.h"
#include "platform/present.h"
#include "platform/window.h"
#include "png_writer.h"

namespace {

// Printed to stdout for --help, and to stderr for an unknown option or a wrong number of
// arguments. The option names here are matched by hand in main's parse loop, so a new option has
// to be added in both places.
const char kUsage[] =
    "usage: qv_trace [--frames N] [--keys FILE] [--level L] [--check-index] [--check-flows] [--check-price]\n"
    "                [--report FILE] [--frame-times FILE]\n"
    "                [--work-guard UNITS] [--directdraw] [--shots DIR [--every N]]\n"
    "                <game folder> <stage file>\n"
    "  plays the stage as a test play without a screen and prints each frame's state.\n"
    "  --frames N   frames to play at most (default 600)\n"
    "  --keys FILE  input, one line per run of frames: <count> <keys>, keys joined by + from\n"
    "               left right up down b1..b8, - for none\n"
    "  --level L    play at speed level L (1 to 100) instead of the stage's own\n"
    "  --check-index check every answer of the block-chara index, of the nearest-chara index, of the\n"
    "               charas' invincibility sets, of the hero's touched items and of the death pass's watch\n"
    "               against a walk of the list, and every item's shared command list against a list of\n"
    "               its own, and stop with both answers at the first that differs\n"
    "  --check-flows check after every change of a chara's flows that each runtime flow is bound as a\n"
    "               walk of all the flows would bind it, every code text with parentheses evaluated\n"
    "               the old way (rebuilding its text at each group) against the new, every message\n"
    "               text's codes expanded the old way (code by code) against the new, and every key\n"
    "               sequence matched the old way (frame by frame over every key's log) against the\n"
    "               new, and stop at the first that differs\n"
    "  --check-price time each pass of every play frame (the sub-step's passes, each command kind,\n"
    "               message set-up and refresh, picture loads, the drawing: thread CPU time, sampled, made\n"
    "               release time by the factor of its kind of work, which fixed kernels of each kind measure\n"
    "               at start and again right after a frame near a verdict) against the units it paid, and\n"
    "               stop at the first frame with a pass that took over 10 ms for less than a quarter of a\n"
    "               unit a nanosecond, or that paid a third of the guard in less than a quarter of the time\n"
    "               its units stand for, naming the pass with both figures and the factors (exit code 3)\n"
    "  --work-guard UNITS stop a frame's work at UNITS (about a nanosecond of release time each)\n"
    "               instead of the player's 90000000, to play runaway stages quickly under the sanitizers\n"
    "  --report FILE append the report log's lines (as the player's Report_Game.txt) to FILE\n"
    "  --frame-times FILE write a line for each play frame to FILE: the frame, its thread CPU ns, its\n"
    "               wall ns and the units of work it paid\n"
    "  --directdraw draw with the DirectDraw back-end instead of Direct3D (with --shots)\n"
    "  --shots DIR  draw the play screen and write every drawn frame to DIR as frame-NNNNNN.png\n"
    "  --every N    with --shots, write only every N-th drawn frame (default 1)\n";

// Returns 1 in every case, so main can report and leave with one return statement. The detail is
// appended with no separator, which is why the texts that take one end in a space or a colon and a
// space.
int Fail(const char *what, const std::string &detail = "") {
  std::fprintf(stderr, "qv_trace: %s%s\n", what, detail.c_str());
  return 1;
}

// One keys word: names joined by '+'; false for an unknown name.
bool ParseKeys(const std::string &word, uint16_t &dir, uint16_t &buttons) {
  // Both outputs are cleared first, so "-" means a run with nothing held. "left+b3" gives dir 1
  // and buttons 1 << 2 = 4; a name given twice only sets the same bit again.
  dir = buttons = 0;
  if (word == "-") return true;
  std::stringstream ss(word);
  std::string k;
  // "-" counts only as the whole word: joined to other names, as in "-+left", it reaches the last
  // branch and is refused, as is an empty name between two plus signs.
  while (std::getline(ss, k, '+')) {
    if (k == "left") dir |= 1;
    else if (k == "right") dir |= 2;
    else if (k == "up") dir |= 4;
    else if (k == "down") dir |= 8;
    else if (k.size() == 2 && k[0] == 'b' && k[1] >= '1' && k[1] <= '8') buttons |= (uint16_t)(1 << (k[1] - '1'));
    else return false;
  }
  return true;
}

// Appends one run for each line that holds text, in file order. On failure the error names the
// file and line, and the runs read so far stay in the vector, so a caller must not play them after
// false.
bool ReadKeys(const char *path, std::vector<HEADLESSKEYS> &runs, std::string &error) {
  std::ifstream in(path);
  if (!in) return error = std::string("cannot read the keys file ") + path, false;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Counted before blank lines are skipped, so the number in an error is the line's true place
    // in the file.
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::stringstream ss(line);
    long count = -1;
    std::string keys, rest;
    HEADLESSKEYS r;
    // The line must be exactly two words: a third one read into rest is an error, so there is no
    // room for trailing remarks. The upper bound on count keeps the later cast to int exact, and a
    // count of 0 is accepted.
    if (!(ss >> count >> keys) || (ss >> rest) || count < 0 || count > 100000000 || !ParseKeys(keys, r.wDir, r.wButton))
      return error = std::string(path) + ":" + std::to_string(n) + ": expected <count> <keys>", false;
    r.nFrames = (int)count;
    runs.push_back(r);
  }
  return true;
}

// The stage file in the program's path form, relative to the game folder when it lies inside it.
std::string StagePath(const std::string &game, std::string stage) {
  for (char &c : stage)
    if (c == '/') c = '\\';
  // Only a rooted stage path can be cut down to the game folder; a relative one is returned with
  // just its slashes turned. With game "/g/demo" and stage "/g/demo/s/a.lvlx", the root becomes
  // "\g\demo\" and the result is "s\a.lvlx".
  if (!stage.empty() && stage[0] == '\\') {
    std::string root = game;
    for (char &c : root)
      if (c == '/') c = '\\';
    // The closing backslash makes the match end at a folder boundary: without it, a stage in
    // "/g/demo2" would pass as lying inside "/g/demo". The comparison is of text alone, so a game
    // folder given in relative form matches no rooted stage path.
    if (!root.empty() && root.back() != '\\') root += '\\';
    if (stage.compare(0, root.size(), root) == 0) return stage.substr(root.size());
  }
  return stage;
}

bool EndsWith(const std::string &s, const char *tail) {
  size_t n = std::strlen(tail);
  // The length test comes first because s.size() - n is unsigned and would wrap for a string
  // shorter than the tail.
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The monotonic clock is not moved by changes to the system's date, so differences between two
// readings hold; a single reading has no meaning as a time of day.
int64_t WallNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// 17 significant digits are enough to bring back the exact double, so two traces differ in text
// whenever the values differ. Callers cast integers to long long because a plain int would be
// ambiguous between the two overloads.
void Print(const char *name, double v) { std::printf("%s = %.17g\n", name, v); }
void Print(const char *name, long long v) { std::printf("%s = %lld\n", name, v); }

// Prints one block per frame, closed by an empty line. The hero lines are left out while the hero
// list is empty, so a reader of the trace must go by names and not by position in the block.
void PrintFrame(long frame, cPlayScene &s) {
  Print("frame", (long long)frame);
  Print("state", (long long)s.m_nState);
  if (!g_HeroList.empty()) {
    cHero &h = g_HeroList.At(0);
    Print("hero.x", h.m_dX);
    Print("hero.y", h.m_dY);
    Print("hero.vx", h.m_dVX);
    Print("hero.vy", h.m_dVY);
    Print("hero.hp", (long long)h.m_nHp);
    Print("hero.sp", (long long)h.m_nSp);
    Print("hero.dead", (long long)h.m_bDead);
  }
  PLAYSAVE *save = g_PlayShell.pfnSave();
  Print("score", (long long)save->nStageScore);
  Print("time", (long long)s.m_nTime);
  Print("lives", (long long)save->nLives);
  Print("charas", (long long)g_CharaList.size());
  Print("items", (long long)g_ItemList.size());
  Print("attacks", (long long)s.m_lstAttack.size());
  Print("rand", (long long)GetRandState());
  std::printf("\n");
}

// The drawing for --shots: the graphics layer on the software back-ends at 32
// bits, frames handed to a presenter that keeps the last one.
struct SHOTS {
  // Holds a full path, because the process has moved into the game folder by the time frames are
  // written.
  std::string dir;
  long nEvery = 1;
  // Counts drawn frames and not play frames, including those that nEvery leaves unwritten.
  long nDrawn = 0;
  // Set by MarkDrawn while a frame is drawn, and cleared by ShootFrame once it has taken note of
  // it.
  int bDrawn = 0;
  NullPresenter presenter;
};
SHOTS *s_pShots = nullptr;
// The drawing hook that MarkDrawn stands in front of; StartDrawing saves it, and MarkDrawn passes
// every call on to it.
void (*s_pfnBackLayers)(int, int) = nullptr;

// Every drawn frame starts with the rear layers: that marks the frame as drawn.
void MarkDrawn(int bFront, int bFrozen) {
  // Only a call with bFront at 0 marks the frame. s_pShots is used without a test, so main sets it
  // before StartDrawing puts this hook in place.
  if (!bFront) s_pShots->bDrawn = 1;
  s_pfnBackLayers(bFront, bFrozen);
}

// Returns null on success, or the name of the thing that could not be set up, which main adds to
// its message. A failure leaves the earlier steps in place, so the caller runs StopDrawing then
// too.
const char *StartDrawing(int bD3D) {
  if (!DDInit(bD3D, nullptr, 640, 480, 32, 1, 0, 1, 60, 0, g_Surfaces, g_SurfaceDefs, SURFACE_COUNT))
    return "the graphics layer";
  if (lpDTCon) SetAltSurfaces();
  if (!DDLoadPaletteFromFile(g_Palette, g_SurfaceDefs[0].szFileName)) return g_SurfaceDefs[0].szFileName;
  std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
  if (!DDSetTransmitFromFile(g_SurfaceDefs[0].szFileName)) return g_SurfaceDefs[0].szFileName;
  if (!DDCreateFonts(g_Fonts, g_FontDescs, 3)) return "the fonts";
  DDCreateDigitSheets(g_DigitSheets, g_DigitSheetDefs, 3, g_Fonts, g_FontDescs);
  InstallPlayDraw();
  // The hook is saved and replaced after InstallPlayDraw, so that what is wrapped is the hook as
  // that call leaves it. Running this twice without a reset between would save MarkDrawn as its
  // own target and recurse without end.
  s_pfnBackLayers = g_PlayDraw.pfnBackLayers;
  g_PlayDraw.pfnBackLayers = MarkDrawn;
  return nullptr;
}

// Fonts and digit sheets are released while the graphics layer is still up, and DDUnInit follows.
// The presenter is unset because it lives inside main's SHOTS, and the draw hooks are reset so
// that MarkDrawn is no longer called.
void StopDrawing() {
  for (Font &f : g_Fonts) f.Release();
  for (DDSURFACEDATA &sd : g_DigitSheets) DDReleaseSurface(&sd);
  DDUnInit();
  SetPresenter(nullptr);
  ResetPlayDraw();
}

// The back buffer handed to the presenter, then written when it is a frame to keep.
bool ShootFrame(SHOTS &shots) {
  // A frame that drew nothing is no failure: it returns true and uses up no number. False comes
  // only from a PNG that could not be written.
  if (!shots.bDrawn) return true;
  shots.bDrawn = 0;
  // Done for each drawn frame, even one that is not kept, so the presenter's last frame is always
  // the current one when the test below lets it through.
  if (lpDTCon)
    DDPresent(60, 0, nullptr);
  else
    DDBlt(&g_PrimarySD, 0, 0, 640, 480, &g_BackBuffer, 0, 0, 0);
  // The count is tested before it is raised, so the first drawn frame is always written, and the
  // file name uses the raised count. With nEvery 3 the files are frame-000001, frame-000004,
  // frame-000007.
  if (shots.nDrawn++ % shots.nEvery != 0) return true;
  PresentedFrame f = shots.presenter.Last();
  if (f.width <= 0 || f.pixels.empty()) return true;
  char name[40];
  std::snprintf(name, sizeof name, "/frame-%06ld.png", shots.nDrawn);
  return WritePNG(shots.dir + name, f.pixels.data(), f.width, f.height);
}

}  // namespace

// Exit codes: 0 for a finished play or --help, 1 for a bad value or a failure, 2 for an unknown
// option or the wrong number of arguments, 3 for a frame the price check flagged.
int main(int argc, char **argv) {
  long nFrames = 600;
  int nLevel = -1;
  const char *keysFile = nullptr;
  const char *shotsDir = nullptr;
  const char *reportFile = nullptr;
  const char *timesFile = nullptr;
  long nEvery = 1;
  int bDirectDraw = 0;
  int bCheckPrice = 0;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves i past it, so a value such as "-5"
    // is never read as an option. When none is left it prints its own message and gives null.
    auto value = [&](const char *opt) -> const char * {
      if (i + 1 >= argc) return std::fprintf(stderr, "qv_trace: %s needs a value\n", opt), nullptr;
      return argv[++i];
    };
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--frames") {
      const char *v = value("--frames");
      char *end = nullptr;
      // The comma stores the number and then tests the first character strtol left unread: "60x"
      // stops at "x" and is refused. A null value is caught first, before strtol could read it.
      if (!v || (nFrames = std::strtol(v, &end, 10), *end) || nFrames < 0) return Fail("bad --frames");
    } else if (a == "--level") {
      const char *v = value("--level");
      char *end = nullptr;
      if (!v || (nLevel = (int)std::strtol(v, &end, 10), *end) || nLevel < 1 || nLevel > 100) return Fail("bad --level");
    } else if (a == "--keys") {
      if (!(keysFile = value("--keys"))) return 1;
    } else if (a == "--check-index") {
      g_bCheckBlockIndex = 1;
      g_bCheckNearIndex = 1;
      g_bCheckInvFrom = 1;
      g_bCheckDeathWatch = 1;
      g_bCheckItemCmds = 1;
    } else if (a == "--check-flows") {
      g_bCheckFlowLinks = 1;
      g_bCheckExprRebuild = 1;
      g_bCheckMsgCodes = 1;
    } else if (a == "--check-price") {
      bCheckPrice = 1;
    } else if (a == "--work-guard") {
      const char *v = value("--work-guard");
      char *end = nullptr;
      long long n = 0;
      if (!v || (n = std::strtoll(v, &end, 10), *end) || n < 1) return Fail("bad --work-guard");
      g_nFrameWorkGuard = n;
    } else if (a == "--report") {
      if (!(reportFile = value("--report"))) return 1;
    } else if (a == "--frame-times") {
      if (!(timesFile = value("--frame-times"))) return 1;
    } else if (a == "--directdraw") {
      bDirectDraw = 1;
    } else if (a == "--shots") {
      if (!(shotsDir = value("--shots"))) return 1;
    } else if (a == "--every") {
      const char *v = value("--every");
      char *end = nullptr;
      if (!v || (nEvery = std::strtol(v, &end, 10), *end) || nEvery < 1) return Fail("bad --every");
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "qv_trace: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      args.push_back(a);
    }
  }
  if (args.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<HEADLESSKEYS> keys;
  std::string error;
  // Read before the chdir below, so the path counts from where the program was started.
  if (keysFile && !ReadKeys(keysFile, keys, error)) return Fail(error.c_str());
  if (nEvery != 1 && !shotsDir) return Fail("--every needs --shots");
  std::string stage = StagePath(args[0], args[1]);
  SHOTS shots;
  if (shotsDir) {
    char full[4096];
    // realpath also demands that the folder exists; it is not created here. It has to run before
    // the chdir, which would change what a relative path means.
    if (!realpath(shotsDir, full)) return Fail("cannot find the folder for --shots ", shotsDir);
    shots.dir = full;
    shots.nEvery = nEvery;
  }
  // The log is named from where qv_trace was started, not from the game folder.
  const std::string report = reportFile ? std::filesystem::absolute(reportFile).string() : "";
  // Opened before the chdir for the same reason, and before the play, so an unwritable file stops
  // the run early.
  FILE *times = timesFile ? std::fopen(timesFile, "w") : nullptr;
  if (timesFile && !times) return Fail("cannot write the frame times ", timesFile);
  // From here on relative paths count from the game folder, which is what the project and stage
  // loading below rely on.
  if (chdir(args[0].c_str()) != 0) return Fail("cannot enter the game folder ", args[0]);
  if (!report.empty() && !ReportInit(report.c_str())) return Fail("cannot write the report log ", report);
  g_DataVersion = 782;
  g_bStripCR = 1;
  LinkPlayDisplay();
  if (const char *what = LoadHeadlessProject()) return Fail("cannot load ", std::string(what) + " in " + args[0]);
  // The check outlives main: its watch may look at it until the process has ended.
  static PRICECHECK price;
  if (bCheckPrice) {
    price.SetFactors(MeasurePriceFactors());
    std::fprintf(stderr, "price check: this build's ns for a release ns: %s\n",
                 DescribePriceFactors(price.factors).c_str());
    g_pPriceCheck = &price;
    StartPriceWatch(price);
  }
  if (!LoadStageFile(stage.c_str(), EndsWith(stage, ".lvlx") ? 1 : 0, &g_StageSnapshot))
    return Fail("cannot load the stage ", args[1]);
  // -1 means no --level was given, so the stage keeps its own. The level goes into both the live
  // stage data and the snapshot, so the two agree.
  if (nLevel > 0) {
    g_StageData.m_nSpeedLevel = g_StageSnapshot.m_nSpeedLevel = nLevel;
    g_StageData.SetSpeedLevel(nLevel);
  }
  if (shotsDir) {
    // The pointer and the presenter are set before StartDrawing, since its hook uses the first and
    // the graphics layer hands its frames to the second.
    s_pShots = &shots;
    SetPresenter(&shots.presenter);
    if (const char *what = StartDrawing(bDirectDraw ? 0 : 1)) {
      StopDrawing();
      return Fail("cannot start the drawing: ", what);
    }
  }
  // Done before the clocks below are first read, so this work is not charged to the first frame.
  if (bCheckPrice) WarmPriceCheck();
  // A play frame's time runs from the end of the frame before (printed, and
  // written to a PNG file) to the end of its own play and drawing.
  // The check's own measurements after frames are no frame's time.
  int64_t nThreadAt = ThreadCpuNs(), nMeasuringNsAt = price.nMeasuredAgainNs;
  int64_t nWallAt = WallNs();
  int nLastPlayFrame = 0;
  const char *end = PlayHeadless(keys, nFrames, [&](long f, cPlayScene &scene) {
    // A line is written only when the scene's own frame counter has moved, so traced frames in
    // which the play did not advance add none.
    if (times && scene.m_nFrame != nLastPlayFrame) {
      nLastPlayFrame = scene.m_nFrame;
      std::fprintf(times, "%ld %lld %lld %lld\n", f,
                   (long long)(ThreadCpuNs() - nThreadAt - (price.nMeasuredAgainNs - nMeasuringNsAt)),
                   (long long)(WallNs() - nWallAt), (long long)scene.m_Budget.nWork);
    }
    PrintFrame(f, scene);
    const bool ok = !shotsDir || ShootFrame(shots);
    nThreadAt = ThreadCpuNs();
    nMeasuringNsAt = price.nMeasuredAgainNs;
    nWallAt = WallNs();
    return ok;
  });
  // fclose writes out what is still buffered, so a full disk may show up only here.
  if (times && std::fclose(times) != 0) return Fail("cannot write the frame times ", timesFile);
  // The callback gives false when a frame could not be written, and a null end is taken as that
  // failure.
  if (!end) {
    StopDrawing();
    return Fail("cannot write a frame to ", shots.dir);
  }
  std::printf("end = %s\n", end);
  if (shotsDir) StopDrawing();
  EndMessageBoxScript();
  g_pPriceCheck = nullptr;
  if (!price.flagged.empty()) {
    // Sends the buffered trace out first, so that the verdict on stderr comes after the frames it
    // speaks of when both go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", DescribePriceFrame(price.flagged.front()).c_str());
    return 3;
  }
  if (bCheckPrice) {
    const PRICEFRAME &f = price.longest;
    std::fprintf(stderr,
                 "price check: %ld play frames fair; the longest, frame %ld, %.1f ms of release time for %lld units; "
                 "its longest pass %s, %.1f ms of release time for %lld units; judged with %s; factors "
                 "measured after %ld frames in %.1f ms\n",
                 price.nFrames, f.nFrame, f.dReleaseNs / 1e6, (long long)f.nUnits, WorkPassName(f.nPass),
                 f.dPassReleaseNs / 1e6, (long long)f.nPassUnits, DescribePriceFactors(f.factors).c_str(),
                 price.nMeasuredAgain, (double)price.nMeasuredAgainNs / 1e6);
  }
  return 0;
}
