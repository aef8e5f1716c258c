// One displayed frame of flows at speed level 10 (ten sub-steps): 800 charas,
// each running a flow whose straight move, status operation and run-code
// expression all step every sub-step; against the same work written straight
// in C++, per frame, over interleaved repetitions. The aim is under 1 ms a
// frame: the median frame is printed against it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "data/stage_data.h"
#include "engine/chara.h"
#include "engine/play_scene.h"
#include "flow/ed_flow.h"
#include "flow/status_op.h"
#include "ratios.h"

namespace {

constexpr int kCharas = 800;
constexpr int kLevel = 10;

cEdFlowCmd Cmd(int kind, const char *text = "") {
  cEdFlowCmd c;
  c.m_byKind = (uint8_t)kind;
  c.m_sTime = 9999;  // lasts for the whole run
  c.m_byParallel = 1;
  c.m_nParam.assign(g_FlowCmdKinds[kind].nParams, 0);
  c.m_strText = text;
  return c;
}

struct World {
  cPlayScene *scene;
  cEdChara def;
  std::vector<std::unique_ptr<cChara>> charas;
  explicit World(bool bCode) {
    g_StageData.SetDefault();
    g_StageData.SetSpeedLevel(kLevel);
    g_CommonVars.assign(1001, 0);
    scene = new cPlayScene;
    g_PlayScene = scene;
    scene->m_vecStageVar.assign(1001, 0);
    cEdFlowCmd move = Cmd(FLOWCMD_STRAIGHTMOVE);
    MakeEdMove(move.m_Move);
    move.m_Move->m_byDir = 3;
    cEdFlowCmd op = Cmd(FLOWCMD_STATUSOP);
    op.m_nParam.At(0) = 1;  // common variable 5 += 1
    op.m_nParam.At(2) = 5;
    op.m_nParam.At(5) = 1;
    op.m_nParam.At(7) = 1;
    cEdFlow f;
    f.m_byTrigger = FLOWTRIGGER_ALWAYS;
    f.m_Cmd.push_back(move);
    f.m_Cmd.push_back(op);
    if (bCode) f.m_Cmd.push_back(Cmd(FLOWCMD_RUNCODE, "my.v1 = my.v1 + 3 * 2 - 1"));
    def.m_Flows.push_back(f);
    def.m_byFly = 1;
    for (int i = 0; i < kCharas; ++i) {
      charas.push_back(std::make_unique<cChara>());
      cChara &c = *charas.back();
      c.cCharaBase::InitFromDef(&def, 0, 0, 0);
      c.m_nCtrl = 1;
      c.BuildFlows(c.m_EdChara.m_Flows, 0, -1);
    }
  }
  ~World() {
    charas.clear();
    delete scene;
  }
};

// state.range(0): 1 with the run-code command, 0 without it (the share of the expression).
void BM_FlowStep(benchmark::State &state) {
  World w(state.range(0) != 0);
  for (auto _ : state) {
    for (auto &c : w.charas) c->ClearFlowFrameFlags();
    for (int s = 0; s < g_StageData.m_nFrameFactor; ++s)
      for (auto &c : w.charas) {
        c->FireFlows(FLOWTRIGGER_ALWAYS);
        c->RunFlows(0);
      }
  }
  benchmark::DoNotOptimize(g_CommonVars.At(5));
}

// The same effect without flows: a velocity, a clamped variable and the expression's arithmetic.
void BM_NativeStep(benchmark::State &state) {
  struct Plain {
    double x = 0, vx = 0;
    int v1 = 0;
  };
  std::vector<Plain> charas(kCharas);
  int common = 0;
  const double speed = 10 * 0.1 / kLevel;
  for (auto _ : state) {
    for (int s = 0; s < kLevel; ++s)
      for (Plain &c : charas) {
        c.vx = speed;
        c.x += c.vx;
        common = common + 1 > 999999 ? 999999 : common + 1;
        const int v = c.v1 + 3 * 2 - 1;
        c.v1 = v > 999999 ? 999999 : v;
      }
    benchmark::DoNotOptimize(charas.data());
  }
  benchmark::DoNotOptimize(common);
}

}  // namespace

BENCHMARK(BM_FlowStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeStep)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  qv_bench::Times t = qv_bench::Run(argc, argv);
  qv_bench::PrintRatio(t, "BM_FlowStep/1", "BM_NativeStep", 0);
  qv_bench::PrintRatio(t, "BM_FlowStep/1", "BM_FlowStep/0", 0);
  auto it = t.find("BM_FlowStep/1");
  if (it != t.end() && !it->second.empty()) {
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    // Times are kept in the benchmark's unit, milliseconds here.
    std::printf("BM_FlowStep/1 frame: min %.3f ms  median %.3f ms  max %.3f ms  aim: median under 1 ms %s\n", v.front(),
                median, v.back(), median < 1.0 ? "met" : "MISSED");
  }
  return 0;
}
