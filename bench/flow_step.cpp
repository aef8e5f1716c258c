// One displayed frame of flows at speed level 10 (ten sub-steps): 800 charas,
// each running a flow whose straight move, status operation and run-code
// expression all step every sub-step; against the same work written straight
// in C++, per frame, over interleaved repetitions. The aim is under 1 ms a
// frame: the median frame is printed against it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "core/globals.h"
#include "core/record.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/headless_play.h"
#include "engine/play_display.h"
#include "engine/play_draw.h"
#include "engine/play_shell.h"
#include "flow/ed_move.h"
#include "flow/ed_shot.h"
#include "flow/flow_labels.h"
#include "flow/flow_run.h"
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


// ---- every command kind against its price ----

// The demo game's records, once, as the player loads them at start (for the
// effects, animations, pictures and sounds the commands name).
bool LoadDemoGame() {
  static int loaded = -1;
  if (loaded >= 0) return loaded == 1;
  loaded = 0;
  if (chdir(QV_DEMO_GAME) != 0) return false;
  g_DataVersion = 782;
  g_bStripCR = 1;
  LinkPlayDisplay();
  if (LoadHeadlessProject()) return false;
  loaded = 1;
  return true;
}

cEdFlowCmd KindCmd(int nKind, int nTime) {
  cEdFlowCmd c;
  c.m_byKind = (uint8_t)nKind;
  c.m_sTime = (int16_t)nTime;
  c.m_byParallel = 1;
  c.m_nParam.assign((size_t)c.ParamCount(), 0);
  return c;
}

// One row of the table: a command kind with its parameters; nTime 9999 for
// the kinds that go on stepping (a move), 0 for those that end in their step.
struct KINDROW {
  const char *name;
  int nKind;
  int nTime;
  void (*shape)(cEdFlowCmd &);
  void (*stage)() = nullptr;  // what the row's stage has besides
};

void NoShape(cEdFlowCmd &) {}
void MoveShape(cEdFlowCmd &c) {
  MakeEdMove(c.m_Move);
  c.m_Move->m_byDir = 3;
  c.m_Move->m_sSpeed = 1;
}
void ShotShape(cEdFlowCmd &c) {
  MakeEdShot(c.m_Shot);
  c.m_Shot->m_byCount = 1;
  c.m_Shot->m_sSpeed = 1;
  c.m_Shot->m_bInvisible = 1;
  c.m_Shot->m_bLifeLimit = 1;
  c.m_Shot->m_sLife = 1;
}
void SummonShape(cEdFlowCmd &c) {
  ShotShape(c);
  c.m_Shot->m_bySummonPalette = 1;
  c.m_Shot->m_sSummonIndex = 1;
  c.m_Shot->m_bRangeLimit = 1;
  c.m_Shot->m_sRange = 1;
}
void TargetShape(cEdFlowCmd &c) {
  c.m_nParam.At(1) = 2;  // the nearest of force 1
  c.m_nParam.At(2) = 1;
}
void StatusShape(cEdFlowCmd &c) {
  c.m_nParam.At(0) = 1;  // common variable 5 += 1
  c.m_nParam.At(2) = 5;
  c.m_nParam.At(5) = 1;
  c.m_nParam.At(7) = 1;
}
void StateShape(cEdFlowCmd &c) { c.m_nParam.At(1) = 1; }  // transparent off
void VanishShape(cEdFlowCmd &c) { c.m_nParam.At(0) = 3; }  // its own shots
void GetItemShape(cEdFlowCmd &c) {
  c.m_nParam.At(0) = 1;
  c.m_nParam.At(1) = 1;
}
void AnimeShape(cEdFlowCmd &c) { c.m_nParam.At(0) = 1; }
void EffectShape(cEdFlowCmd &c) { c.m_nParam.At(0) = 1; }
void SoundShape(cEdFlowCmd &c) { c.m_nParam.At(0) = 1; }
void CodeShape(cEdFlowCmd &c) { c.m_strText = "my.v1 = my.v1 + 1"; }
void WarpShape(cEdFlowCmd &c) { MakeEdMove(c.m_Move); }
void FlowOpShape(cEdFlowCmd &c) {
  c.m_nParam.At(0) = 3;  // resume the flows of ID 2
  c.m_nParam.At(1) = 2;
  c.m_nParam.At(2) = 2;
}

// Blocks all around the 8 charas, and a summoned chara that walks: every
// summon is refused by the place test at the blocks.
void BlockedSummons() {
  for (int y = 1; y < 10; ++y)
    for (int x = 2; x < 38; ++x) {
      cEdBlock b;
      b.m_sX = (int16_t)x;
      b.m_sY = (int16_t)y;
      b.m_sGraphic = 1;
      g_StageData.m_PlacedBlocks.push_back(b);
    }
  g_StageData.m_PaletteCharas.At(1).m_byFly = 0;
}

// The summoned charas have no HP: each dies in its first turn.
void DyingSummons() { g_StageData.m_PaletteCharas.At(1).m_nMhp = 0; }
// The summoned charas are of force 2, and the hero vanishes force 2 in each of
// its turns: the death pass takes every chara the summons made since.
void VanishedSummons() {
  g_StageData.m_PaletteCharas.At(1).m_byGroup = 2;
  cEdFlowCmd vanish = KindCmd(FLOWCMD_VANISH, 0);
  vanish.m_nParam.At(1) = 2;
  vanish.m_nParam.At(2) = 1;
  cEdFlow f;
  f.m_byTrigger = FLOWTRIGGER_ALWAYS;
  f.m_Cmd.push_back(vanish);
  g_StageData.m_PlacedCharas.At(0).m_Flows = {f};
}

// Homing shots over an invincible crowd: the 8 charas' shots home on the
// nearest chara of force 2 (4,000 of them spread over the stage, whom no shot
// can hit) and fly on through them for three tenths of a second.
void HomingShape(cEdFlowCmd &c) {
  ShotShape(c);
  c.m_Shot->m_byMotion = 5;
  c.m_Shot->m_sSpeed = 20;
  c.m_Shot->m_sMotionParam[1] = 999;
  c.m_Shot->m_sMotionParam[2] = 2;
  c.m_Shot->m_byBlockHit = 1;
  c.m_Shot->m_sLife = 3;
}
void InvincibleCrowd() {
  for (int i = 0; i < 4000; ++i) {
    cEdChara c = g_StageData.m_PaletteCharas.At(1);
    c.m_sX = (int16_t)(1 + i % 38);
    c.m_sY = (int16_t)(1 + (i / 38) % 12);
    c.m_byGroup = 2;
    c.m_byInvincible = 2;
    g_StageData.m_PlacedCharas.push_back(c);
  }
}

const KINDROW kKindRows[] = {
    {"wait", FLOWCMD_WAIT, 0, NoShape},
    {"straight move", FLOWCMD_STRAIGHTMOVE, 9999, MoveShape},
    {"ground turn move", FLOWCMD_GROUNDTURNMOVE, 9999, MoveShape},
    {"circle move", FLOWCMD_CIRCLEMOVE, 9999, MoveShape},
    {"charge move", FLOWCMD_CHARGEMOVE, 9999, MoveShape},
    {"homing move", FLOWCMD_HOMINGMOVE, 9999, MoveShape},
    {"avoid off-screen move", FLOWCMD_AVOIDOFFSCREENMOVE, 9999, MoveShape},
    {"cancel move", FLOWCMD_CANCELMOVE, 0, NoShape},
    {"change facing", FLOWCMD_CHANGEFACING, 0, NoShape},
    {"jump", FLOWCMD_JUMP, 0, MoveShape},
    {"shot", FLOWCMD_SHOT, 0, ShotShape},
    {"sword", FLOWCMD_SWORD, 0, ShotShape},
    {"homing shot over an invincible crowd", FLOWCMD_SHOT, 0, HomingShape, InvincibleCrowd},
    {"summon block", FLOWCMD_SUMMONBLOCK, 0, SummonShape},
    {"summon chara", FLOWCMD_SUMMONCHARA, 0, SummonShape},
    {"summon chara refused", FLOWCMD_SUMMONCHARA, 0, SummonShape, BlockedSummons},
    {"summon chara, dies", FLOWCMD_SUMMONCHARA, 0, SummonShape, DyingSummons},
    {"summon chara, vanished", FLOWCMD_SUMMONCHARA, 0, SummonShape, VanishedSummons},
    {"summon item", FLOWCMD_SUMMONITEM, 0, SummonShape},
    {"flow op", FLOWCMD_FLOWOP, 0, FlowOpShape},
    {"warp", FLOWCMD_WARP, 0, WarpShape},
    {"set target", FLOWCMD_SETTARGET, 0, TargetShape},
    {"status op", FLOWCMD_STATUSOP, 0, StatusShape},
    {"state op", FLOWCMD_STATUSOP2, 0, StateShape},
    {"vanish", FLOWCMD_VANISH, 0, VanishShape},
    {"get item", FLOWCMD_GETITEM, 0, GetItemShape},
    {"change graphic", FLOWCMD_CHANGEGRAPHIC, 0, NoShape},
    {"change anime set", FLOWCMD_CHANGEANIMESET, 0, NoShape},
    {"run anime", FLOWCMD_RUNANIME, 0, AnimeShape},
    {"run effect", FLOWCMD_RUNEFFECT, 0, EffectShape},
    {"run chara effect", FLOWCMD_RUNCHARAEFFECT, 0, EffectShape},
    {"run screen effect", FLOWCMD_RUNSCREFFECT, 0, EffectShape},
    {"change screen colour", FLOWCMD_CHANGESCREENCOLOR, 0, NoShape},
    {"change back", FLOWCMD_CHANGEBACK, 0, NoShape},
    {"play sound", FLOWCMD_PLAYSOUND, 0, SoundShape},
    {"play bgm", FLOWCMD_PLAYBGM, 0, NoShape},
    {"run code", FLOWCMD_RUNCODE, 0, CodeShape},
    {"arrange", FLOWCMD_ARRANGE, 0, NoShape},
};
constexpr int kKindRowCount = (int)(sizeof kKindRows / sizeof kKindRows[0]);

// The stage of a row at speed level 1: the hero on the floor of a 40 x 15
// stage and 8 flying charas of force 1 beside it, each running one flow whose
// loop runs 2,000 of the row's command side by side (a frame of 18,000 of
// them), and a flow of ID 2 for the flow operations to reach.
void BuildKindStage(const KINDROW &row) {
  g_SystemData.SetDefault();
  g_StageData.SetDefault();
  const int w = 40, h = 15;
  g_StageData.m_nWidth = w;
  g_StageData.m_nHeight = h;
  g_StageData.m_nLimitX = w * 32;
  g_StageData.m_nLimitY = h * 32;
  g_StageData.m_bPreferOnScreen = 0;
  g_StageData.m_bTimeLimit = 0;
  for (int x = 0; x < w; ++x) {
    cEdBlock b;
    b.m_sX = (int16_t)x;
    b.m_sY = (int16_t)(h - 1);
    b.m_sGraphic = 1;
    g_StageData.m_PlacedBlocks.push_back(b);
  }
  cEdFlowCmd loop = KindCmd(FLOWCMD_LOOP, 0);
  loop.m_nParam.At(0) = 2000;
  loop.m_nParam.At(1) = 1;
  cEdFlowCmd cmd = KindCmd(row.nKind, row.nTime);
  row.shape(cmd);
  cEdFlow f;
  f.m_byTrigger = FLOWTRIGGER_ALWAYS;
  f.m_Cmd.push_back(loop);
  f.m_Cmd.push_back(cmd);
  cEdFlow other;
  other.m_byTrigger = FLOWTRIGGER_NONE;
  other.m_byId = 2;
  other.m_Cmd.push_back(KindCmd(FLOWCMD_WAIT, 9999));
  auto chara = [&](int x, int y, int nControl) {
    cEdChara c;
    c.m_sX = (int16_t)x;
    c.m_sY = (int16_t)y;
    c.m_sGraphic = 1;
    c.m_byControl = (uint8_t)nControl;
    c.m_byGroup = (uint8_t)(nControl ? 1 : 0);
    c.m_byActiveArea = 3;
    c.m_nItemLink = -1;
    c.m_nMhp = 1000000;
    c.m_byFly = (uint8_t)(nControl ? 1 : 0);
    c.m_Flows = {f, other};
    return c;
  };
  g_StageData.m_PlacedCharas.push_back(chara(2, h - 2, 0));
  for (int i = 0; i < 8; ++i) g_StageData.m_PlacedCharas.push_back(chara(6 + i * 3, 4 + i % 3, 1));
  cEdChara summoned = chara(0, 0, 1);
  summoned.m_Flows.clear();
  g_StageData.m_PaletteCharas.assign(2, summoned);
  g_StageData.m_PaletteBlocks.assign(2, cEdBlock());
  g_StageData.m_PaletteItems.assign(2, cEdItem());
  cEdFlowCmd facing = KindCmd(FLOWCMD_CHANGEFACING - kItemCmdKindOffset, 0);
  facing.m_byList = 1;
  g_StageData.m_PaletteItems.At(1).m_Cmds = {facing};
  if (row.stage) row.stage();
  g_StageData.m_nSpeedLevel = 1;
  g_StageData.SetSpeedLevel(1);
  g_StageSnapshot.CopySettingsFrom(g_StageData);
}

int TestPlayKinds() { return 1; }

// The units a frame of each row paid, by row.
std::map<int, double> g_KindUnits;

// A frame of a row, played headless as qv_trace plays it, without the guard.
void KindFrame(benchmark::State &state) {
  const KINDROW &row = kKindRows[state.range(0)];
  if (!LoadDemoGame()) {
    state.SkipWithError("the demo game did not load");
    return;
  }
  ResetPlayShell();
  ResetPlayDraw();
  LinkPlayDisplay();
  g_PlayShell.pfnCmdLineStage = TestPlayKinds;
  BuildKindStage(row);
  SeedRand(1);
  const int64_t nGuard = g_nFrameWorkGuard;
  g_nFrameWorkGuard = INT64_MAX;
  cPlayScene *scene = new cPlayScene;
  g_PlayScene = scene;
  for (int f = 0; f < 200 && scene->m_nState != 2; ++f) scene->Main();
  for (int f = 0; f < 20 && scene->m_nState == 2; ++f) scene->Main();
  int64_t nUnits = 0, nFrames = 0;
  for (auto _ : state) {
    scene->Main();
    nUnits += scene->m_Budget.nWork;
    ++nFrames;
  }
  g_nFrameWorkGuard = nGuard;
  if (scene->m_nState != 2) state.SkipWithError("the play ended");
  state.counters["units"] = nFrames ? (double)nUnits / (double)nFrames : 0;
  if (nFrames) g_KindUnits[(int)state.range(0)] = (double)nUnits / (double)nFrames;
  delete scene;
  g_PlayScene = nullptr;
}

// Flows freed: a flow of 1,000 commands of one kind (a wait; a straight move
// with its move record; a shot with its shot record; a code text), copied 20
// times and freed; range(0) the kind, the time of the freeing a command.
void FlowsFreed(benchmark::State &state) {
  const int nVariant = (int)state.range(0);
  const int nKinds[] = {FLOWCMD_WAIT, FLOWCMD_STRAIGHTMOVE, FLOWCMD_SHOT, FLOWCMD_RUNCODE};
  cEdFlowCmd c = KindCmd(nKinds[nVariant], 0);
  if (nVariant == 1) MakeEdMove(c.m_Move);
  if (nVariant == 2) MakeEdShot(c.m_Shot);
  if (nVariant == 3) c.m_strText = "my.v1 = my.v1 + 1 + 2 + 3 + 4 + 5 + 6";
  cEdFlow f;
  for (int i = 0; i < 1000; ++i) f.m_Cmd.push_back(c);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<cEdFlow> v(20, f);
    state.ResumeTiming();
    v.clear();
  }
  state.counters["ns_a_command"] =
      benchmark::Counter(20000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(FlowsFreed)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

BENCHMARK(KindFrame)->DenseRange(0, kKindRowCount - 1)->Unit(benchmark::kMillisecond);

// Each row's least frame time against its units: units a ns, fair near 1.
void PrintKindRows(const qv_bench::Times &t) {
  for (int k = 0; k < kKindRowCount; ++k) {
    auto it = t.find("KindFrame/" + std::to_string(k));
    if (it == t.end() || it->second.empty() || !g_KindUnits.count(k)) continue;
    const double ms = *std::min_element(it->second.begin(), it->second.end());
    const double units = g_KindUnits[k];
    std::printf("kind row %-36s frame %8.3f ms (least) for %10.0f units: %.2f units a ns, %.1f ns a command\n",
                kKindRows[k].name, ms, units, units / (ms * 1e6), ms * 1e6 / 18000);
  }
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
  PrintKindRows(t);
  return 0;
}
