// The screen effects drawn: each kind's routine over a finished play picture of
// 640 x 480 at 32 bits, on DirectDraw and on Direct3D, at its kind's default
// parameters and at the parameters that make it draw the most (the most slices,
// waves of the finest grain, the finest circle and mosaic), with the units the
// drawing pays the frame's guard: units a ns, fair near 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "data/database.h"
#include "data/run_tables.h"
#include "data/system_data.h"
#include "engine/effect_kinds.h"
#include "engine/play_display.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "flow/flow_run.h"
#include "media/gfx/dd.h"
#include "ratios.h"

namespace {

// A row: the kind and the parameters it changes from its kind's defaults
// (index, value; index -1 ends).
struct EFFECTROW {
  const char *name;
  int nKind;
  int nParams[3][2];
};

const EFFECTROW kRows[] = {
    {"move", 1, {{-1, 0}}},
    {"shake x", 2, {{-1, 0}}},
    {"shake y", 3, {{-1, 0}}},
    {"split x", 4, {{-1, 0}}},
    {"split x, 240 slices", 4, {{3, 240}, {-1, 0}}},
    {"split y", 5, {{-1, 0}}},
    {"split y, 320 slices", 5, {{3, 320}, {-1, 0}}},
    {"wave x", 6, {{-1, 0}}},
    {"wave x, grain 1", 6, {{3, 240}, {4, 1}, {-1, 0}}},
    {"wave y", 7, {{-1, 0}}},
    {"wave y, grain 1", 7, {{3, 320}, {4, 1}, {-1, 0}}},
    {"blink", 8, {{1, 1}, {-1, 0}}},
    {"rotate", 9, {{-1, 0}}},
    {"circle", 10, {{-1, 0}}},
    {"circle, grain 1", 10, {{3, 1}, {-1, 0}}},
    {"zoom", 11, {{-1, 0}}},
    {"zoom out", 11, {{1, 64}, {2, 320}, {-1, 0}}},
    {"lens", 12, {{-1, 0}}},
    {"mosaic", 13, {{-1, 0}}},
    {"mosaic, strength 1", 13, {{1, 1}, {2, 1}, {-1, 0}}},
};
constexpr int kRowCount = (int)(sizeof kRows / sizeof kRows[0]);

const int kWorkSurfaces[] = {67, 68, 70};

// The graphics layer without a window, a play scene and row 1 of the screen
// effects set to the row's kind, started looping.
struct EFFECTFRAME {
  cPlayScene *scene = nullptr;
  bool ok = false;
  EFFECTFRAME(const EFFECTROW &row, int bD3D) {
    ResetPlayShell();
    g_SystemData.SetDefault();
    if (!DDInit(bD3D, nullptr, 640, 480, 32, 0, 0, 1, 60, 0, g_Surfaces, g_SurfaceDefs, SURFACE_COUNT)) return;
    DDSetTransmit(255, 0, 255);
    if (!DDCreateSurfaces(g_Surfaces, kWorkSurfaces, 3)) return;
    g_Database.m_ScrEffect.assign(2, cDbScrEffect());
    g_Database.m_ScrEffect.At(0).m_nKind = 0;
    cDbScrEffect &e = g_Database.m_ScrEffect.At(1);
    e.m_nKind = row.nKind;
    for (int i = 0; i < 5; ++i) e.m_nParam[i] = g_ScrEffectKindParams[row.nKind * 5 + i].sDefault;
    for (const auto &p : row.nParams) {
      if (p[0] < 0) break;
      e.m_nParam[p[0]] = p[1];
    }
    g_Database.CopyReverseTables();
    LinkPlayDisplay();
    MakeScrEffectRunTables(g_ScrEffectRuns, g_ScrEffectRunsRev);
    scene = new cPlayScene;
    g_PlayScene = scene;
    scene->m_ScrEffect.Start(1, 0, 1);
    ok = scene->m_ScrEffect.m_pDef != nullptr;
  }
  // One drawn frame as the play passes draw it: the picture drawn where a
  // running effect has it drawn (the virtual back buffer of Direct3D), in bands
  // of colour, and the effect drawn over it.
  void Frame() {
    DDSetVirBackBuffer(1);
    for (int y = 0; y < 480; y += 60) DDFillRect(&g_BackBuffer, 0, y, 640, 60, 16 + y / 60);
    RunScreenEffect(0);
  }
  ~EFFECTFRAME() {
    delete scene;
    g_PlayScene = nullptr;
    g_Database.m_ScrEffect.clear();
    g_Database.CopyReverseTables();
    for (int n : kWorkSurfaces) DDReleaseSurface(&g_Surfaces[n]);
    DDUnInit();
    ResetPlayShell();
  }
};

// The units a frame of each row paid, by row and back-end.
std::map<std::string, double> g_Units;

// range(0): the row; range(1): 1 draws through Direct3D, 0 through DirectDraw.
void EffectFrame(benchmark::State &state) {
  const EFFECTROW &row = kRows[state.range(0)];
  EFFECTFRAME f(row, (int)state.range(1));
  if (!f.ok) {
    state.SkipWithError("the screen effect did not start");
    return;
  }
  const int64_t nGuard = g_nFrameWorkGuard;
  g_nFrameWorkGuard = INT64_MAX;
  int64_t nUnits = 0, nFrames = 0;
  for (auto _ : state) {
    f.scene->m_Budget = FRAMEBUDGET();
    f.Frame();
    nUnits += f.scene->m_Budget.nWork;
    ++nFrames;
  }
  g_nFrameWorkGuard = nGuard;
  if (f.scene->m_ScrEffect.m_sEffect == 0) state.SkipWithError("the screen effect ended");
  if (nFrames)
    g_Units["EffectFrame/" + std::to_string(state.range(0)) + "/" + std::to_string(state.range(1))] =
        (double)nUnits / (double)nFrames;
}
BENCHMARK(EffectFrame)->ArgsProduct({benchmark::CreateDenseRange(0, kRowCount - 1, 1), {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  qv_bench::Times t = qv_bench::Run(argc, argv);
  for (int k = 0; k < kRowCount; ++k)
    for (int d = 0; d < 2; ++d) {
      const std::string name = "EffectFrame/" + std::to_string(k) + "/" + std::to_string(d);
      auto it = t.find(name);
      if (it == t.end() || it->second.empty() || !g_Units.count(name)) continue;
      const double ms = *std::min_element(it->second.begin(), it->second.end());
      const double units = g_Units[name];
      std::printf("screen effect %-22s %-10s frame %7.3f ms (least) for %9.0f units: %.2f units a ns\n", kRows[k].name,
                  d ? "Direct3D" : "DirectDraw", ms, units, units / (ms * 1e6));
    }
  return 0;
}
