// The play frame's cost: StatePlay without drawing at speed level 10 on a
// 200 x 30 stage with C computer charas in four groups and A attacks in two
// groups (a quarter clashing, a tenth homing), the hit pass alone, and
// SetStage on a 1,000 x 100 stage. There is no outside library that plays
// these stages; the peer of the play frame is the contact pass that tests
// every pair (the order the grids keep), measured in the same run. Printed over
// interleaved repetitions: each frame against that peer, and each median frame
// against its budget (1 ms for C = 200 and A = 500, the 16.7 ms frame for the
// largest). The drawing case runs the same frame with every drawing pass on the
// software DirectDraw back-end at 32 bits (budget 2 ms for C = 300 and A = 200),
// beside SDL_BlitSurface doing the frame's picture work: a full-screen layer and
// as many colour-keyed 32 x 32 cells as the frame drew; DrawAlone times the
// passes without the play step. CrowdFrame plays and draws a stage of about
// 3,000 walking charas kept up by summon flows (budget 16.7 ms), on either
// back-end, against the same frame with the plain pair loop. CrowdBlockFrame
// plays and draws crowds with block charas, a few among the walkers or half of
// the crowd as platforms the others walk on, of 1,000 to 16,000 charas, against
// the same frames with the block-chara rules walking the chara list and the
// plain pair loop (budget 16.7 ms at 3,000), and prints the cost a chara.
// FlowGrowthFrame plays a hero whose flows multiply through an item's flow
// change, held at the bounds on a chara's flows and waiting changes, against
// the same 1,024 flows taking an item that changes nothing (budget 16.7 ms).
// BoundFrame plays and draws the worst frame of each bound a stage's commands
// run into (swords past the attack objects, effects past theirs, a loop past
// its expansion, seekers of the nearest chara past the charas), against the
// same frame that asks no more than the bound holds (budget 16.7 ms), and the
// seekers also against the walk of the lists that the index answers for.
// CostFrame plays and draws steps that cost more than a plain step: a sight
// set 4,000 times a frame against the frame that sets it not at all, and a
// crowd on one spot asking its invincibility sets against the plain walk.
// FlowCrowdFrame plays crowds of 1,000 to 12,000 charas of 1 or 20 flows each and
// gives the units a nanosecond of the frame, of its turns and of its walks.
// CrowdHitsFrame plays crowds of 4,000 and 16,000 charas of 1 or 20 flows each,
// placed or summoned in play, under shots, and gives the units a nanosecond of
// the hit pass and of the contact pass.
// MessageSetUp times the set-up of one text message (its surface made or kept,
// its text drawn) on both back-ends, with the units it pays the frame's guard.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/play_draw.h"
#include "engine/play_passes.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "engine/price_check.h"
#include "engine/play_display.h"
#include "engine/message.h"
#include "engine/stage_bitmaps.h"
#include "flow/flow_display.h"
#include "data/database.h"
#include "data/run_tables.h"
#include "engine/anime_pattern.h"
#include "flow/cond.h"
#include "engine/shot_emit.h"
#include "flow/ed_flow.h"
#include "flow/ed_move.h"
#include "flow/ed_shot.h"
#include "flow/flow_labels.h"
#include "flow/flow_run.h"
#include "flow/status_op.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/input/input.h"
#include "ratios.h"

namespace {

void BuildStage(int w, int h, int nCharas) {
  g_SystemData.SetDefault();
  g_StageData.SetDefault();
  g_StageData.m_nWidth = w;
  g_StageData.m_nHeight = h;
  g_StageData.m_nLimitX = w * 32;
  g_StageData.m_nLimitY = h * 32;
  // Every object takes part on or off the screen.
  g_StageData.m_bPreferOnScreen = 0;
  for (int x = 0; x < w; ++x) {
    cEdBlock b;
    b.m_sX = (int16_t)x;
    b.m_sY = (int16_t)(h - 1);
    b.m_sGraphic = 1;
    g_StageData.m_PlacedBlocks.push_back(b);
  }
  cEdChara hero;
  hero.m_sX = 2;
  hero.m_sY = (int16_t)(h - 2);
  hero.m_sGraphic = 1;
  hero.m_byControl = 0;
  hero.m_byGroup = 0;
  hero.m_nMhp = 1000000;
  g_StageData.m_PlacedCharas.push_back(hero);
  for (int i = 0; i < nCharas; ++i) {
    cEdChara c;
    c.m_sX = (int16_t)(4 + (i * 7) % (w - 8));
    c.m_sY = (int16_t)(2 + (i * 3) % (h - 4));
    c.m_sGraphic = 2;
    c.m_byControl = 1;
    c.m_byGroup = (uint8_t)(1 + i % 4);
    c.m_byActiveArea = 3;
    c.m_nItemLink = -1;
    c.m_nMhp = 1000000;
    g_StageData.m_PlacedCharas.push_back(c);
  }
  g_StageData.SetSpeedLevel(10);
  g_StageSnapshot.CopySettingsFrom(g_StageData);
}

// Where and which attacks a world gets: a fixed-seed generator of its own (the
// play's random generator is left alone) spreads them over the stage above the
// floor, and a running count gives the mix of kinds. Attacks put back after a
// frame removed some come from the same sequence, so a long run keeps the spread
// of a fresh world instead of piling the newcomers up in one place.
struct ATTACKSOURCE {
  uint32_t state = 12345;
  int count = 0;
  int Draw(int n) {
    state = state * 1664525u + 1013904223u;
    return (int)((state >> 8) % (uint32_t)n);
  }
};

void AddAttacks(cPlayScene &s, ATTACKSOURCE &src, int nAttacks) {
  cHero &hero = g_HeroList.At(0);
  for (int k = 0; k < nAttacks; ++k) {
    int i = src.count++;
    cEdShot shot;
    shot.m_bOwnerForce = 0;
    shot.m_byForce = (uint8_t)(5 + i % 2);
    shot.m_bHitAttacks = (uint8_t)(i % 4 == 0);
    shot.m_byMotion = (uint8_t)(i % 10 == 0 ? 4 : 0);
    shot.m_sSpeed = 20;
    shot.m_sMotionParam[1] = 999;
    shot.m_byBlockHit = 1;
    SHOTSTATE st;
    st.nX = src.Draw(g_StageData.m_nWidth * 32 - 32);
    st.nY = src.Draw((g_StageData.m_nHeight - 1) * 32 - 32);
    st.dSpeed = 2;
    st.dVX = (i % 2) ? 0.5 : -0.5;
    cAttackObj temp;
    temp.InitFromDef(s.m_nNextAttackId++, &hero, 11, &shot, &st);
    AddAttackObj(s.m_lstAttack, temp);
    temp.m_pOwner = temp.m_pTarget = nullptr;
    s.m_lstAttack.back().Register();
  }
}

// A scene on the stage, attacks topped up to A before each timed frame.
struct WORLD {
  cPlayScene *scene;
  ATTACKSOURCE attacks;
  WORLD(int nCharas) {
    ResetPlayShell();
    ResetPlayDraw();
    BuildStage(200, 30, nCharas);
    scene = new cPlayScene;
    g_PlayScene = scene;
    scene->SetStage(0, 1);
    scene->m_nState = 2;
  }
  ~WORLD() {
    delete scene;
    g_PlayScene = nullptr;
  }
  void TopUp(int nAttacks) {
    int missing = nAttacks - (int)scene->m_lstAttack.size();
    if (missing > 0) AddAttacks(*scene, attacks, missing);
  }
};

// Play frames with the attacks topped up to A before each, timed, and the share of the budget.
void PlayFrames(benchmark::State &state, WORLD &w, double budget) {
  int nAttacks = (int)state.range(1);
  for (auto _ : state) {
    state.PauseTiming();
    w.TopUp(nAttacks);
    w.scene->m_nState = 2;
    state.ResumeTiming();
    w.scene->StatePlay();
  }
  state.counters["share_of_budget"] =
      benchmark::Counter(budget, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// range(2): 1 tests every pair in the contact pass (the peer).
void StatePlayFrame(benchmark::State &state) {
  WORLD w((int)state.range(0));
  w.scene->m_bPlainHitPass = (int)state.range(2);
  PlayFrames(state, w, state.range(0) >= 800 ? 16.7e-3 : 1e-3);
}
BENCHMARK(StatePlayFrame)->ArgsProduct({{50, 200, 800}, {100, 500, 2000}, {0, 1}})->Unit(benchmark::kMillisecond);

void ResolveHitsAlone(benchmark::State &state) {
  WORLD w((int)state.range(0));
  w.scene->m_bPlainHitPass = (int)state.range(2);
  w.TopUp((int)state.range(1));
  w.scene->UpdateActivation();
  w.scene->m_nSubIndex = 1;
  for (auto _ : state) benchmark::DoNotOptimize(w.scene->ResolveHits(g_CharaList));
}
BENCHMARK(ResolveHitsAlone)->ArgsProduct({{200, 800}, {500, 2000}, {0, 1}})->Unit(benchmark::kMicrosecond);

void SetStageLarge(benchmark::State &state) {
  ResetPlayShell();
  ResetPlayDraw();
  BuildStage(1000, 100, 0);
  for (int y = 0; y < 99; y += 3)
    for (int x = 0; x < 1000; ++x) {
      cEdBlock b;
      b.m_sX = (int16_t)x;
      b.m_sY = (int16_t)y;
      b.m_sGraphic = 1;
      g_StageData.m_PlacedBlocks.push_back(b);
    }
  cPlayScene *scene = new cPlayScene;
  g_PlayScene = scene;
  for (auto _ : state) scene->SetStage(0, 0);
  delete scene;
  g_PlayScene = nullptr;
}
BENCHMARK(SetStageLarge)->Unit(benchmark::kMillisecond);

// Min, median and max of a case's repetitions against a budget in ms.
void PrintBudget(const qv_bench::Times &t, const std::string &name, double budgetMs) {
  auto it = t.find(name);
  if (it == t.end() || it->second.empty()) return;
  std::vector<double> v = it->second;
  std::sort(v.begin(), v.end());
  double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  std::printf("%-30s min %7.3f  median %7.3f  max %7.3f ms  aim: median under %.1f ms %s\n", name.c_str(), v.front(),
              median, v.back(), budgetMs, median < budgetMs ? "met" : "MISSED");
}

// The charas a world of the grid's cases held after its frames, by "kind/size".
std::map<std::string, double> g_CrowdCharas;

// The median frame of the grid's crowd with block charas per chara it held, at
// each size, and how much the largest's exceeds the smallest's (1 is linear).
void PrintPerChara(const qv_bench::Times &t, int nKind, std::initializer_list<int> sizes) {
  double first = 0, last = 0;
  for (int n : sizes) {
    const std::string key = std::to_string(nKind) + "/" + std::to_string(n);
    auto it = t.find("CrowdBlockFrame/0/" + key);
    auto c = g_CrowdCharas.find(key);
    if (it == t.end() || it->second.empty() || c == g_CrowdCharas.end() || c->second <= 0) return;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    const double perChara = median * 1e3 / c->second;  // ms to us
    std::printf("CrowdBlockFrame/0/%-12s %6.0f charas  median %8.3f ms  %6.3f us a chara\n", key.c_str(), c->second,
                median, perChara);
    if (first == 0) first = perChara;
    last = perChara;
  }
  std::printf("CrowdBlockFrame/0/%d per chara, largest / smallest: %.2f\n", nKind, last / first);
}

// ---- the drawn frame ----

// The graphics layer without a window, every sheet the frame draws from made
// in code: a picture layer, the block, chara, shot and item sheets, the
// status bar, the accessory and word bitmaps, and the fonts.
struct DRAWING {
  explicit DRAWING(int bD3D = 0) {
    DDInit(bD3D, nullptr, 640, 480, 32, 0, 0, 1, 60, 0, g_Surfaces, g_SurfaceDefs, SURFACE_COUNT);
    for (int n = 0; n < 256; ++n) g_Palette[n] = {(BYTE)(n * 5), (BYTE)(255 - n), (BYTE)(n * 7 + 16), 0};
    g_Palette[0] = {255, 0, 255, 0};
    std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
    DDSetTransmit(255, 0, 255);
    struct { int n, w, h; } sheets[] = {{2, 256, 480}, {3, 256, 480}, {4, 512, 256}, {5, 512, 256}, {22, 512, 256},
                                        {23, 512, 256}, {20, 256, 128}, {21, 256, 128}, {40, 320, 320}, {41, 320, 320},
                                        {42, 160, 160}, {43, 256, 480}, {44, 256, 480}, {46, 640, 64}, {49, 128, 224},
                                        {51, 320, 192}, {55, 640, 480}, {63, 256, 960}, {64, 256, 960}, {67, 640, 480},
                                        {68, 640, 480}, {69, 1024, 1024}, {70, 1024, 1024}};
    for (auto &s : sheets) {
      DDCreateSurface(&g_Surfaces[s.n], s.w, s.h, 1, 0);
      for (int y = 0; y < s.h; y += 8)
        for (int x = 0; x < s.w; x += 8) DDFillRect(&g_Surfaces[s.n], x, y, 8, 8, (DWORD)(((x ^ y) >> 3) & 1 ? 0 : 20 + (x + y) % 200));
    }
    DDCreateFonts(g_Fonts, g_FontDescs, 3);
    InstallPlayDraw();
    // The sheets are made: the scene's own surface creation has nothing left to do.
    g_PlayDraw.pfnCreateSurfaces = [](int) { return true; };
    g_PlayDraw.pfnReleaseSurfaces = [] {};
  }
  ~DRAWING() {
    for (Font &f : g_Fonts) f.Release();
    for (DDSURFACEDATA &sd : g_Surfaces) DDReleaseSurface(&sd);
    DDUnInit();
    ResetPlayDraw();
  }
};

// The stage's look: one picture layer behind, the status window with its five items.
void DressStage() {
  g_StageData.m_Backs.assign(1, cEdBack());
  g_StageData.m_Backs.At(0).m_dRateX = g_StageData.m_Backs.At(0).m_dRateY = 0.5;
  for (cStatusItem &item : g_SystemData.m_StatusItem) item.m_bShow = 1, item.m_bIcon = 1, item.m_nValueCells = 6;
}

void StatePlayDrawFrame(benchmark::State &state) {
  // The world first: it puts the drawing seam back to its defaults.
  WORLD w((int)state.range(0));
  DRAWING drawing;
  DressStage();
  PlayFrames(state, w, state.range(0) == 300 && state.range(1) == 200 ? 2e-3 : 16.7e-3);
}
BENCHMARK(StatePlayDrawFrame)->ArgsProduct({{50, 200, 800}, {100, 500, 2000}})->Args({300, 200})->Unit(benchmark::kMillisecond);

// The drawing alone: every pass of one play-screen picture, no play step.
void DrawAlone(benchmark::State &state) {
  // The world first: it puts the drawing seam back to its defaults.
  WORLD w((int)state.range(0));
  DRAWING drawing;
  DressStage();
  w.TopUp((int)state.range(1));
  w.scene->UpdateActivation();
  for (auto _ : state) w.scene->Draw(1, 0, 1, 1);
  state.counters["share_of_budget"] =
      benchmark::Counter(2e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(DrawAlone)->Args({300, 200})->Unit(benchmark::kMillisecond);

// ---- the crowd ----

// A stage whose charas all walk by their flows, with summoners whose always
// flow keeps adding charas (five a summon, five a frame, as a stage that grew
// to 2,954 charas in 533 frames) that live 1.2 s: 2,650 placed walkers and the
// summoned ones hold the play at 3,016 charas, most of them on the screen
// beside the hero. One group walks, as one summon flow's charas do;
// the summoners are of a second, so the crowd has contacts to test. The frame
// is played and drawn as the program does.
cEdFlowCmd CrowdCmd(int nKind, int nTime) {
  cEdFlowCmd c;
  c.m_byKind = (uint8_t)nKind;
  c.m_sTime = (int16_t)nTime;
  c.m_nParam.resize((size_t)c.ParamCount());
  return c;
}

cEdFlow CrowdWalk() {
  cEdFlow f;
  f.m_byTrigger = FLOWTRIGGER_ALWAYS;
  for (int dir : {2, 3}) {
    cEdFlowCmd c = CrowdCmd(FLOWCMD_STRAIGHTMOVE, 30);
    MakeEdMove(c.m_Move);
    c.m_Move->m_byDir = (uint8_t)dir;
    c.m_Move->m_sSpeed = 10;
    f.m_Cmd.push_back(c);
  }
  return f;
}

// A computer chara of the crowd at block (x, y), taking part anywhere, that no attack of the stage kills.
cEdChara CrowdChara(int x, int y, int nGroup) {
  cEdChara c;
  c.m_sX = (int16_t)x;
  c.m_sY = (int16_t)y;
  c.m_sGraphic = 2;
  c.m_byControl = 1;
  c.m_byGroup = (uint8_t)nGroup;
  c.m_byActiveArea = 3;
  c.m_nItemLink = -1;
  c.m_nMhp = 1000000;
  return c;
}

cEdChara CrowdWalker() {
  cEdChara walker = CrowdChara(0, 0, 1);
  walker.m_Flows.push_back(CrowdWalk());
  return walker;
}

// A flying chara of group 2 whose always flow summons five walkers of the
// stage's palette every tenth of a second, each living 1.2 s.
cEdChara CrowdSummoner(int x, int y) {
  cEdFlowCmd summon = CrowdCmd(FLOWCMD_SUMMONCHARA, 1);
  MakeEdShot(summon.m_Shot);
  summon.m_Shot->m_byCount = 5;
  summon.m_Shot->m_bySummonPalette = 1;
  summon.m_Shot->m_sSummonIndex = 1;
  summon.m_Shot->m_bRangeLimit = 1;
  summon.m_Shot->m_sRange = 12;
  cEdFlow always;
  always.m_byTrigger = FLOWTRIGGER_ALWAYS;
  always.m_Cmd.push_back(summon);
  cEdChara c = CrowdChara(x, y, 2);
  c.m_byFly = 1;
  c.m_Flows.push_back(always);
  return c;
}

void BuildCrowd(int nPlaced) {
  BuildStage(100, 30, 0);
  cEdChara walker = CrowdWalker();
  g_StageData.m_PaletteCharas.assign(2, cEdChara());
  g_StageData.m_PaletteCharas.At(1) = walker;
  for (int i = 0; i < nPlaced; ++i) {
    cEdChara c = walker;
    c.m_sX = (int16_t)(8 + (i * 7) % 17);
    c.m_sY = (int16_t)(2 + (i * 3) % 26);
    g_StageData.m_PlacedCharas.push_back(c);
  }
  for (int i = 0; i < 6; ++i) g_StageData.m_PlacedCharas.push_back(CrowdSummoner(4 + i * 6, 20 + i % 3));
  g_StageSnapshot.CopySettingsFrom(g_StageData);
}

// The crowd with block charas, of about nCharas charas on a stage as wide as
// a tenth of them in blocks (so that the crowd is as dense at any size), a
// summoner for every 500 charas keeping about 61 walkers each alive.
// BLOCKS_FEW: four block charas of four blocks square stand on the floor among
// the walkers. BLOCKS_HALF: half the charas are block charas standing still in
// mid-air, in five rows of platforms with a gap every fifth place, and the
// walkers start on them, walk along them and fall to the rows below.
enum { BLOCKS_FEW = 1, BLOCKS_HALF = 2 };
constexpr int kRowGap = 5;
void BuildBlockCrowd(int nCharas, int nKind) {
  const int w = std::max(40, nCharas / (nKind == BLOCKS_HALF ? 8 : 10)), h = 30;
  BuildStage(w, h, 0);
  cEdChara walker = CrowdWalker();
  g_StageData.m_PaletteCharas.assign(2, cEdChara());
  g_StageData.m_PaletteCharas.At(1) = walker;
  const int nSummoners = std::max(2, nCharas / 500);
  int nBlocks = 0;
  if (nKind == BLOCKS_FEW) {
    for (int k = 0; k < 4; ++k) {
      cEdChara b = CrowdChara(w * (2 * k + 1) / 8, h - 5, 3);
      b.m_byGiant = 4;
      b.m_byBlockChara = 1;
      g_StageData.m_PlacedCharas.push_back(b);
    }
    nBlocks = 4;
  } else {
    nBlocks = nCharas / 2;
    for (int i = 0, placed = 0; placed < nBlocks; ++i) {
      const int x = 2 + i % (w - 4), row = i / (w - 4) % kRowGap;
      if (x % kRowGap == 0) continue;
      cEdChara b = CrowdChara(x, kRowGap * (row + 1), 3);
      b.m_byFly = 1;
      b.m_byBlockChara = 1;
      g_StageData.m_PlacedCharas.push_back(b);
      ++placed;
    }
  }
  const int nWalkers = std::max(0, nCharas - nBlocks - nSummoners * 62);
  for (int i = 0; i < nWalkers; ++i) {
    cEdChara c = walker;
    c.m_sX = (int16_t)(4 + (i * 7) % (w - 8));
    // On a platform's row, a block above it (at most four walkers a place).
    c.m_sY = (int16_t)(nKind == BLOCKS_HALF ? kRowGap * (1 + i % kRowGap) - 1 : 2 + (i * 3) % (h - 4));
    g_StageData.m_PlacedCharas.push_back(c);
  }
  for (int i = 0; i < nSummoners; ++i) {
    const int x = 4 + (i * (w - 8)) / nSummoners;
    g_StageData.m_PlacedCharas.push_back(
        CrowdSummoner(x, nKind == BLOCKS_HALF ? kRowGap * (1 + i % kRowGap) - 2 : 20 + i % 3));
  }
  g_StageSnapshot.CopySettingsFrom(g_StageData);
}

// A crowd world played until the first summons have lived their time.
// nKind 0 is the crowd without block charas.
struct CROWD {
  cPlayScene *scene;
  DRAWING *drawing;
  explicit CROWD(int bD3D, int nKind = 0, int nCharas = 3000) {
    ResetPlayShell();
    ResetPlayDraw();
    if (nKind == 0)
      BuildCrowd(2650);
    else
      BuildBlockCrowd(nCharas, nKind);
    SeedRand(1);
    drawing = new DRAWING(bD3D);
    DressStage();
    scene = new cPlayScene;
    g_PlayScene = scene;
    scene->SetStage(0, 1);
  }
  ~CROWD() {
    delete scene;
    g_PlayScene = nullptr;
    delete drawing;
  }
  void Play(int nFrames) {
    for (int f = 0; f < nFrames && scene->m_nState == 2; ++f) scene->StatePlay();
  }
};

void CrowdCounters(benchmark::State &state) {
  state.counters["charas"] = (double)g_CharaList.size();
  state.counters["share_of_budget"] =
      benchmark::Counter(16.7e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The crowd played 80 frames with the grids and the block-chara index (the
// plain loops play the very same frames, far slower), then its frames timed
// with them or, bPlain, with the plain loops.
void TimeCrowdFrames(benchmark::State &state, CROWD &w, int bPlain) {
  w.scene->m_nState = 2;
  w.Play(80);
  w.scene->m_bPlainHitPass = bPlain;
  for (auto _ : state) {
    w.scene->m_nState = 2;
    w.scene->StatePlay();
  }
  CrowdCounters(state);
}

// range(0): 1 tests every pair in the contact pass (the peer); range(1): 1
// draws through the Direct3D back-end, 0 through DirectDraw.
void CrowdFrame(benchmark::State &state) {
  CROWD w((int)state.range(1));
  TimeCrowdFrames(state, w, (int)state.range(0));
}
BENCHMARK(CrowdFrame)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// The crowd with block charas, drawn through DirectDraw. range(0): 1 walks the
// chara list for the block-chara rules and tests every pair in the contact
// pass (the peer); range(1): BLOCKS_FEW or BLOCKS_HALF; range(2): about so
// many charas. The peer takes seconds a frame at 16,000 charas: it times a
// frame there, three times.
void CrowdBlockFrame(benchmark::State &state) {
  CROWD w(0, (int)state.range(1), (int)state.range(2));
  TimeCrowdFrames(state, w, (int)state.range(0));
  if (state.range(0) == 0)
    g_CrowdCharas[std::to_string(state.range(1)) + "/" + std::to_string(state.range(2))] = (double)g_CharaList.size();
}
BENCHMARK(CrowdBlockFrame)
    ->ArgsProduct({{0}, {BLOCKS_FEW, BLOCKS_HALF}, {1000, 3000, 4000, 16000}})
    ->ArgsProduct({{1}, {BLOCKS_FEW, BLOCKS_HALF}, {1000, 3000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CrowdBlockFrame)
    ->ArgsProduct({{1}, {BLOCKS_FEW, BLOCKS_HALF}, {16000}})
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// A stage full of flying block charas of the stage's palette, walled in,
// whose flow summons their own kind into the four places beside them every
// tenth of a second: every place is taken (by a block chara or a wall), so
// every summon is refused by the place test.
// range(0): 1 walks the chara list for the place test and the block-chara
// rules (the peer); range(1): the speed level (1: one step a frame, 10: ten).
// 6,992 charas.
void BuildRefusedSummons(int nSpeedLevel) {
  const int w = 100, h = 80;
  BuildStage(w, h, 0);
  g_StageData.m_nSpeedLevel = nSpeedLevel;
  g_StageData.SetSpeedLevel(nSpeedLevel);
  // The walls: columns 3 and w - 4, rows 1 and h - 2; the hero stands outside, left.
  auto wall = [](int x, int y) {
    cEdBlock b;
    b.m_sX = (int16_t)x;
    b.m_sY = (int16_t)y;
    b.m_sGraphic = 1;
    g_StageData.m_PlacedBlocks.push_back(b);
  };
  for (int y = 0; y < h - 1; ++y) wall(3, y), wall(w - 4, y);
  for (int x = 4; x < w - 4; ++x) wall(x, 1), wall(x, h - 2);
  cEdChara block = CrowdChara(0, 0, 3);
  block.m_byBlockChara = 1;
  block.m_byFly = 2;
  cEdFlow always;
  always.m_byTrigger = FLOWTRIGGER_ALWAYS;
  const int kBeside[4][2] = {{32, 0}, {-32, 0}, {0, 32}, {0, -32}};
  for (const auto &d : kBeside) {
    cEdFlowCmd summon = CrowdCmd(FLOWCMD_SUMMONCHARA, 1);
    summon.m_byParallel = 1;
    MakeEdShot(summon.m_Shot);
    summon.m_Shot->m_byCount = 1;
    summon.m_Shot->m_byFormation = 4;
    summon.m_Shot->m_bySummonPalette = 1;
    summon.m_Shot->m_sSummonIndex = 1;
    summon.m_Shot->m_sOffsetX = (int16_t)d[0];
    summon.m_Shot->m_sOffsetY = (int16_t)d[1];
    summon.m_Shot->m_bRangeLimit = 1;
    summon.m_Shot->m_sRange = 30;
    always.m_Cmd.push_back(summon);
  }
  block.m_Flows.push_back(always);
  g_StageData.m_PaletteCharas.assign(2, cEdChara());
  g_StageData.m_PaletteCharas.At(1) = block;
  for (int y = 2; y < h - 2; ++y)
    for (int x = 4; x < w - 4; ++x) {
      cEdChara c = block;
      c.m_sX = (int16_t)x;
      c.m_sY = (int16_t)y;
      g_StageData.m_PlacedCharas.push_back(c);
    }
  g_StageSnapshot.CopySettingsFrom(g_StageData);
}

// A play scene over g_StageData, dressed with a background and the status
// items, set up and in its play state.
cPlayScene *StartDressedStage() {
  DressStage();
  cPlayScene *scene = new cPlayScene;
  g_PlayScene = scene;
  scene->SetStage(0, 1);
  scene->m_nState = 2;
  return scene;
}

void RefusedSummonFrame(benchmark::State &state) {
  ResetPlayShell();
  ResetPlayDraw();
  BuildRefusedSummons((int)state.range(1));
  SeedRand(1);
  DRAWING drawing(0);
  cPlayScene *scene = StartDressedStage();
  for (int f = 0; f < 20 && scene->m_nState == 2; ++f) scene->StatePlay();
  scene->m_bPlainHitPass = (int)state.range(0);
  for (auto _ : state) scene->StatePlay();
  // A frame of a stage that has ended plays no turns.
  if (scene->m_nState != 2 || g_HeroList.empty() || g_HeroList.At(0).m_bDead) state.SkipWithError("the play ended");
  CrowdCounters(state);
  delete scene;
  g_PlayScene = nullptr;
}
BENCHMARK(RefusedSummonFrame)->ArgsProduct({{0}, {1, 10}})->Unit(benchmark::kMillisecond);
BENCHMARK(RefusedSummonFrame)->ArgsProduct({{1}, {1, 10}})->Iterations(1)->Unit(benchmark::kMillisecond);

// A hero whose flows take an item whose flow change brings flows that take it
// again: its flows and the changes its steps queue double until they stop at
// their bounds (1,024 flows, 1,024 waiting changes), where every frame still
// takes the item about 2,047 times and refuses what it would change. range(0): 1
// replaces the flows of ID 3, 0 adds, 2 is the peer: the same 1,024 flows from
// the start, taking an item that changes nothing. range(1): the speed level.
void FlowGrowthFrame(benchmark::State &state) {
  ResetPlayShell();
  ResetPlayDraw();
  const int nMode = (int)state.range(0);
  BuildStage(40, 15, 0);
  g_StageData.m_nSpeedLevel = (int)state.range(1);
  g_StageData.SetSpeedLevel((int)state.range(1));
  auto flow = [](int nId, int nTakes) {
    cEdFlow f;
    f.m_byTrigger = FLOWTRIGGER_ALWAYS;
    f.m_byId = (uint8_t)nId;
    for (int i = 0; i < nTakes; ++i) {
      cEdFlowCmd take = CrowdCmd(FLOWCMD_GETITEM, 0);
      take.m_byParallel = 1;  // a flow's takes run in one step
      take.m_nParam.At(0) = 1;
      take.m_nParam.At(1) = 1;
      f.m_Cmd.push_back(take);
    }
    return f;
  };
  cEdChara &hero = g_StageData.m_PlacedCharas.At(0);
  hero.m_Flows.push_back(flow(3, 1));
  g_StageData.m_PaletteItems.assign(2, cEdItem());
  if (nMode == 2) {
    for (int i = 1; i < kMaxCharaFlows; ++i) hero.m_Flows.push_back(flow(4, 2));
  } else {
    cEdFlowCmd change;
    change.m_byList = 1;
    change.m_byKind = ITEMCMD_CHANGEFLOW;
    change.m_nParam = {nMode, 3};
    change.m_Flow.push_back(flow(3, 1));
    change.m_Flow.push_back(flow(4, 2));
    g_StageData.m_PaletteItems.At(1).m_Cmds.push_back(change);
  }
  g_StageSnapshot.CopySettingsFrom(g_StageData);
  SeedRand(1);
  DRAWING drawing(0);
  cPlayScene *scene = StartDressedStage();
  // Adding two flows a change from one stops at 1,023; replacing adds one a change.
  const int nBound = nMode == 0 ? kMaxCharaFlows - 1 : kMaxCharaFlows;
  for (int f = 0; f < 200 && scene->m_nState == 2 && (int)g_HeroList.At(0).m_vecFlowRun.size() < nBound; ++f)
    scene->StatePlay();
  for (int f = 0; f < 5 && scene->m_nState == 2; ++f) scene->StatePlay();
  for (auto _ : state) scene->StatePlay();
  if (scene->m_nState != 2 || g_HeroList.empty() || g_HeroList.At(0).m_bDead) state.SkipWithError("the play ended");
  else if ((int)g_HeroList.At(0).m_vecFlowRun.size() != nBound) state.SkipWithError("not at the bound");
  state.counters["flows"] = g_HeroList.empty() ? 0 : (double)g_HeroList.At(0).m_vecFlowRun.size();
  delete scene;
  g_PlayScene = nullptr;
}
BENCHMARK(FlowGrowthFrame)->ArgsProduct({{0, 1, 2}, {1, 10}})->Unit(benchmark::kMillisecond);

// The worst frame each budget of a frame lets one stage ask, played with the
// shape that meets it (range(0)): 0 the hero's flow takes an item three times
// a frame and the item takes itself twice (65,536 item commands a frame); 1 two
// flows of 3,000 starts of a ステージ開始前 flow (4,096 starts a frame); 2 33 flows
// of 4,000 side-by-side commands (131,072 steps a frame); 3 each take adds two
// flows whose loop repeats a 5,000-letter text (what the flows hold stops at
// 192 MB); 5 1,024 takes a frame of an item whose change carries 1,100 flows
// (each waits, and is refused, at the end of the step); 4, the peer, the same
// hero with one flow that takes an item of one command. The frame's budget of
// work, met by the costliest texts and builds a stage can ask for: 6 eight flows
// of 4,000 code texts of 5,000 letters of "(1) + " groups; 7 three flows of
// 4,096 flat texts of 5,000 letters ("1 + 1 + ..."); 8 eight flows of 4,000
// texts of parentheses 200 deep; 9 a take every step of an item whose change
// replaces a flow by one whose loop expands to 4,000 commands.
void FrameBudgetFrame(benchmark::State &state) {
  ResetPlayShell();
  ResetPlayDraw();
  const int nShape = (int)state.range(0);
  BuildStage(40, 15, 0);
  g_StageData.m_nSpeedLevel = 1;
  g_StageData.SetSpeedLevel(1);
  auto cmd = [](int nKind, bool bParallel) {
    cEdFlowCmd c = CrowdCmd(nKind, 0);
    c.m_byParallel = bParallel ? 1 : 0;
    return c;
  };
  auto loop = [&](int nCount) {
    cEdFlowCmd c = cmd(FLOWCMD_LOOP, false);
    c.m_nParam.At(0) = nCount;
    c.m_nParam.At(1) = 1;
    return c;
  };
  auto flow = [](int nTrigger, std::initializer_list<cEdFlowCmd> cmds) {
    cEdFlow f;
    f.m_byTrigger = (uint8_t)nTrigger;
    f.m_Cmd = cmds;
    return f;
  };
  cEdFlowCmd take = cmd(FLOWCMD_GETITEM, true);
  take.m_nParam.At(0) = 1;
  take.m_nParam.At(1) = 1;
  cEdFlowCmd itemTake;
  itemTake.m_byList = 1;
  itemTake.m_byKind = FLOWCMD_GETITEM - kItemCmdKindOffset;
  itemTake.m_nParam = {1, 1};
  cEdFlowCmd code = cmd(FLOWCMD_RUNCODE, true);
  code.m_strText = "C1 = C1 + 1";
  cEdChara &hero = g_StageData.m_PlacedCharas.At(0);
  g_StageData.m_PaletteItems.assign(2, cEdItem());
  cVector<cEdFlowCmd> &item = g_StageData.m_PaletteItems.At(1).m_Cmds;
  switch (nShape) {
  case 0:
    hero.m_Flows.push_back(flow(FLOWTRIGGER_ALWAYS, {loop(3), take}));
    item = {itemTake, itemTake};
    break;
  case 1: {
    cEdFlowCmd start = cmd(FLOWCMD_FLOWOP, true);
    start.m_nParam.At(1) = 2;
    start.m_nParam.At(2) = 2;
    cEdFlow instant = flow(FLOWTRIGGER_BEFORE_STAGE, {code});
    instant.m_byId = 2;
    hero.m_Flows = {instant, flow(FLOWTRIGGER_ALWAYS, {loop(3000), start}), flow(FLOWTRIGGER_ALWAYS, {loop(3000), start})};
    break;
  }
  case 2:
    for (int i = 0; i < 33; ++i) hero.m_Flows.push_back(flow(FLOWTRIGGER_ALWAYS, {loop(4000), code}));
    break;
  case 3: {
    hero.m_Flows.push_back(flow(FLOWTRIGGER_ALWAYS, {take}));
    cEdFlowCmd big = cmd(FLOWCMD_RUNCODE, false);
    big.m_strText = "C1 = 1" + std::string(4994, ' ');
    cEdFlowCmd change;
    change.m_byList = 1;
    change.m_byKind = ITEMCMD_CHANGEFLOW;
    change.m_nParam = {0, 0};
    change.m_Flow = {flow(FLOWTRIGGER_ALWAYS, {loop(5000), big}), flow(FLOWTRIGGER_ALWAYS, {loop(5000), big})};
    item = {change};
    break;
  }
  case 6:
  case 7:
  case 8: {
    cEdFlowCmd text = cmd(FLOWCMD_RUNCODE, true);
    text.m_strText = "S1 = ";
    if (nShape == 6)
      while (text.m_strText.size() < 4994) text.m_strText += "(1) + ";
    if (nShape == 7)
      while (text.m_strText.size() < 4996) text.m_strText += "1 + ";
    if (nShape == 8) text.m_strText += std::string(200, '(') + "1" + std::string(200, ')');
    text.m_strText += "1";
    for (int i = 0; i < (nShape == 7 ? 3 : 8); ++i)
      hero.m_Flows.push_back(flow(FLOWTRIGGER_ALWAYS, {loop(nShape == 7 ? 4096 : 4000), text}));
    break;
  }
  case 9: {
    hero.m_Flows.push_back(flow(FLOWTRIGGER_ALWAYS, {take}));
    cEdFlow built = flow(FLOWTRIGGER_ALWAYS, {loop(4000), cmd(FLOWCMD_WAIT, false)});
    built.m_byId = 3;
    cEdFlowCmd change;
    change.m_byList = 1;
    change.m_byKind = ITEMCMD_CHANGEFLOW;
    change.m_nParam = {1, 3};
    change.m_Flow = {built};
    item = {change};
    break;
  }
  case 5: {
    hero.m_Flows.push_back(flow(FLOWTRIGGER_ALWAYS, {loop(1024), take}));
    cEdFlowCmd change;
    change.m_byList = 1;
    change.m_byKind = ITEMCMD_CHANGEFLOW;
    change.m_nParam = {0, 0};
    change.m_Flow.assign(1100, flow(FLOWTRIGGER_ALWAYS, {cmd(FLOWCMD_WAIT, false)}));
    item = {change};
    break;
  }
  default:
    hero.m_Flows.push_back(flow(FLOWTRIGGER_ALWAYS, {take}));
    item = {code};
    item.back().m_byList = 1;
    item.back().m_byKind = FLOWCMD_RUNCODE - kItemCmdKindOffset;
    break;
  }
  g_StageSnapshot.CopySettingsFrom(g_StageData);
  SeedRand(1);
  DRAWING drawing(0);
  cPlayScene *scene = StartDressedStage();
  // The shape of what the flows hold meets its bound in its first ten frames.
  for (int f = 0; f < 20 && scene->m_nState == 2; ++f) scene->StatePlay();
  for (auto _ : state) scene->StatePlay();
  if (scene->m_nState != 2 || g_HeroList.empty() || g_HeroList.At(0).m_bDead) state.SkipWithError("the play ended");
  state.counters["MB held"] = (double)g_nFlowBytesHeld / (1 << 20);
  delete scene;
  g_PlayScene = nullptr;
}
BENCHMARK(FrameBudgetFrame)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
// ---- the bounds of a frame ----

enum BOUNDSHAPE { BOUND_SWORDS, BOUND_EFFECTS, BOUND_LOOP, BOUND_SEEKERS };
enum BOUNDRUN { AT_BOUND, PEER, SEEKERS_WALKED };

// ループ over the next command: n of it in one step, side by side.
cEdFlowCmd LoopOfNext(int n) {
  cEdFlowCmd c = CrowdCmd(FLOWCMD_LOOP, 0);
  c.m_byParallel = 1;
  c.m_nParam.At(0) = n;
  c.m_nParam.At(1) = 1;
  return c;
}
cEdFlowCmd Alongside(int nKind) {
  cEdFlowCmd c = CrowdCmd(nKind, 0);
  c.m_byParallel = 1;
  return c;
}
// A summon, side by side with the flow's next command, of n charas of the
// stage's palette chara 1.
cEdFlowCmd PaletteSummon(int n) {
  cEdFlowCmd summon = Alongside(FLOWCMD_SUMMONCHARA);
  MakeEdShot(summon.m_Shot);
  summon.m_Shot->m_byCount = (uint8_t)n;
  summon.m_Shot->m_bySummonPalette = 1;
  summon.m_Shot->m_sSummonIndex = 1;
  return summon;
}
cEdFlow Always(std::vector<cEdFlowCmd> cmds, int nId = 0) {
  cEdFlow f;
  f.m_byTrigger = FLOWTRIGGER_ALWAYS;
  f.m_byId = (uint8_t)nId;
  for (const cEdFlowCmd &c : cmds) f.m_Cmd.push_back(c);
  return f;
}

// The stage of a shape on a 20 x 15 screen at speed level 1 (a step a frame),
// as the stages that found the bounds: swords of a tenth of a second, 6 flows
// of 4,000 a step (peer: 4 of 4,096); effects of 32 x 32 dots that run 40 s,
// 4,000 a step (peer: the 4,096 once); each frame a flow change that brings a
// loop of 5,000 waits (peer: 4,096); a chara that summons two of its kind a
// step, each seeking the nearest chara of every list, grown to the 16,384
// charas of a stage (peer: the same crowd, none seeking).
void BuildBoundStage(int nShape, int nRun) {
  BuildStage(20, 15, 0);
  g_StageData.m_nSpeedLevel = 1;
  g_StageData.SetSpeedLevel(1);
  cEdChara &hero = g_StageData.m_PlacedCharas.At(0);
  cEdChara c = CrowdChara(10, 6, 1);
  c.m_byFly = 1;
  const bool bWithin = nRun == PEER;  // the peer asks no more than the bound holds
  switch (nShape) {
    case BOUND_SWORDS: {
      cEdFlowCmd sword = Alongside(FLOWCMD_SWORD);
      MakeEdShot(sword.m_Shot);
      for (int i = 0; i < (bWithin ? 4 : 6); ++i) c.m_Flows.push_back(Always({LoopOfNext(bWithin ? 4096 : 4000), sword}));
      g_StageData.m_PlacedCharas.push_back(c);
      break;
    }
    case BOUND_EFFECTS: {
      cEdFlowCmd effect = Alongside(FLOWCMD_RUNEFFECT);
      effect.m_nParam.At(0) = 1;
      effect.m_nParam.At(6) = 100;
      cEdFlowCmd wait = CrowdCmd(FLOWCMD_WAIT, 32767);
      if (bWithin) hero.m_Flows.push_back(Always({LoopOfNext((int)kMaxEffects), effect, wait}));
      else hero.m_Flows.push_back(Always({LoopOfNext(4000), effect}));
      break;
    }
    case BOUND_LOOP: {
      cEdFlowCmd take = Alongside(FLOWCMD_GETITEM);
      take.m_nParam.At(0) = 1;
      take.m_nParam.At(1) = 1;
      hero.m_Flows.push_back(Always({take}, 3));
      cEdFlowCmd change;
      change.m_byList = 1;
      change.m_byKind = ITEMCMD_CHANGEFLOW;
      change.m_nParam = {1, 4};
      change.m_Flow.push_back(Always({LoopOfNext(bWithin ? kMaxExpandedCmds : 5000), CrowdCmd(FLOWCMD_WAIT, 1)}, 4));
      g_StageData.m_PaletteItems.assign(2, cEdItem());
      g_StageData.m_PaletteItems.At(1).m_Cmds.push_back(change);
      break;
    }
    case BOUND_SEEKERS: {
      cEdFlowCmd summon = PaletteSummon(2);
      summon.m_Shot->m_bOwnerForce = 1;
      cEdFlowCmd seek = Alongside(FLOWCMD_SETTARGET);
      seek.m_nParam.At(1) = 2;
      seek.m_nParam.At(3) = 1;
      seek.m_nParam.At(4) = 1;
      if (bWithin) c.m_Flows.push_back(Always({summon}));
      else c.m_Flows.push_back(Always({summon, seek}));
      g_StageData.m_PaletteCharas.assign(2, cEdChara());
      g_StageData.m_PaletteCharas.At(1) = c;
      g_StageData.m_PlacedCharas.push_back(c);
      break;
    }
    default: break;
  }
  g_StageSnapshot.CopySettingsFrom(g_StageData);
}

// Sword type 0 of one frame of a tenth of a second; effect 1 of four cells of
// 32 x 32 dots, 10 s each, and its sheets; the flows' display commands linked
// to the play screen.
struct BOUNDTABLES {
  BOUNDTABLES() {
    LinkPlayDisplay();
    g_Database.m_SwordType.assign(1, cDbSwordType());
    cDbSwordFrame frame;
    frame.m_nWidth = frame.m_nHeight = 16;
    frame.m_nTime = 1;
    g_Database.m_SwordType.At(0).m_Frame.push_back(frame);
    g_Database.m_Effect.assign(2, cDbEffect());
    g_Database.m_Effect.At(1).m_Frame.resize(4);
    for (cDbEffectFrame &f : g_Database.m_Effect.At(1).m_Frame) f.m_nTime = 100;
  }
  // After the stage's set-up, which releases the stage's own sheets; gone before the drawing.
  void MakeSheets() {
    g_EffectBmpSurfaces.resize(2);
    for (DDSURFACEDATA &sd : g_EffectBmpSurfaces) {
      DDCreateSurface(&sd, 128, 32, 1, 0);
      for (int x = 0; x < 128; x += 8) DDFillRect(&sd, x, 0, 8, 32, (DWORD)(x % 16 ? 40 + x : 0));
    }
  }
  void ReleaseSheets() {
    for (DDSURFACEDATA &sd : g_EffectBmpSurfaces) DDReleaseSurface(&sd);
    g_EffectBmpSurfaces.clear();
  }
  ~BOUNDTABLES() {
    g_Database.m_SwordType.clear();
    g_Database.m_Effect.clear();
    ResetFlowDisplay();
  }
};

// range(0): the shape; range(1): at the bound, the peer, or (seekers) with
// every answer of the index also walked, as the lists were walked before;
// range(2): 1 draws with Direct3D instead of DirectDraw.
void BoundFrame(benchmark::State &state) {
  ResetPlayShell();
  ResetPlayDraw();
  const int nShape = (int)state.range(0), nRun = (int)state.range(1);
  BuildBoundStage(nShape, nRun);
  SeedRand(1);
  BOUNDTABLES tables;
  DRAWING drawing((int)state.range(2));
  cPlayScene *scene = StartDressedStage();
  tables.MakeSheets();
  // Up to the bound, and on through the frames that fill it again.
  for (int f = 0; f < 40 && scene->m_nState == 2; ++f) scene->StatePlay();
  const int bCheck = g_bCheckNearIndex;
  g_bCheckNearIndex = nRun == SEEKERS_WALKED;
  for (auto _ : state) scene->StatePlay();
  g_bCheckNearIndex = bCheck;
  if (scene->m_nState != 2 || g_HeroList.empty() || g_HeroList.At(0).m_bDead) state.SkipWithError("the play ended");
  state.counters["attacks"] = (double)scene->m_lstAttack.size();
  state.counters["effects"] = (double)scene->m_lstEffect.size();
  CrowdCounters(state);
  delete scene;
  g_PlayScene = nullptr;
  tables.ReleaseSheets();
}
BENCHMARK(BoundFrame)
    ->ArgsProduct({{BOUND_SWORDS, BOUND_EFFECTS, BOUND_LOOP, BOUND_SEEKERS}, {AT_BOUND, PEER}, {0}})
    ->ArgsProduct({{BOUND_EFFECTS}, {AT_BOUND, PEER}, {1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BoundFrame)->Args({BOUND_SEEKERS, SEEKERS_WALKED, 0})->Iterations(2)->Unit(benchmark::kMillisecond);

// What a user would write with SDL for the same picture: the layer copied, then
// the floor's 21 blocks and one cell per chara and shot on the screen.
void SdlSamePicture(benchmark::State &state) {
  SDL_Surface *screen = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_XRGB8888);
  SDL_Surface *layer = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_XRGB8888);
  SDL_Surface *cell = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_XRGB8888);
  SDL_FillRect(layer, nullptr, 0x00204060);
  SDL_FillRect(cell, nullptr, 0x00FF00FF);
  SDL_Rect inner = {4, 4, 24, 24};
  SDL_FillRect(cell, &inner, 0x00806040);
  SDL_SetColorKey(cell, SDL_TRUE, 0x00FF00FF);
  // On the 20 x 15 blocks of a 200 x 30 stage's view: C and A spread over the stage.
  int nCells = 21 + (int)(state.range(0) * 300 / 6000) + (int)(state.range(1) * 300 / 6000);
  for (auto _ : state) {
    SDL_BlitSurface(layer, nullptr, screen, nullptr);
    for (int i = 0; i < nCells; ++i) {
      SDL_Rect d = {(i * 37) % 608, (i * 53) % 448, 32, 32};
      SDL_BlitSurface(cell, nullptr, screen, &d);
    }
    benchmark::DoNotOptimize(screen->pixels);
  }
  SDL_FreeSurface(cell);
  SDL_FreeSurface(layer);
  SDL_FreeSurface(screen);
}
BENCHMARK(SdlSamePicture)->Args({300, 200})->Unit(benchmark::kMillisecond);

// ---- what a step costs beyond a plain step ----

// COST_SIGHT: the hero's flow sets its sight (40, its own) 4,000 times a frame
// and the frame is drawn with the limited view, against the same hero and
// drawing without the flow. COST_CROWD: 800 charas of two forces with power on
// one spot, each immune to the ones it touched for 30 frames, against the same
// frame with every answer also walked through a plain list of the entries.
// COST_PAIRS: 4,000 charas of two forces on one spot (4,000,000 touching
// pairs, of which the frame's work handles 32,768) against 362 (32,761 pairs,
// every one handled). COST_TURNS: at speed level 5, 4,000 walkers spread over
// the floor (the frame's work takes one sub-step and part of its turns; the
// rest wait) against 400 (every sub-step and turn taken).
enum COSTSHAPE { COST_SIGHT, COST_CROWD, COST_PAIRS, COST_TURNS };

void BuildCostStage(int nShape, int nRun) {
  BuildStage(20, 15, 0);
  g_StageData.m_nSpeedLevel = 1;
  g_StageData.SetSpeedLevel(1);
  cEdChara &hero = g_StageData.m_PlacedCharas.At(0);
  if (nShape == COST_SIGHT) {
    hero.m_bySightShape = 1;
    hero.m_bySight = 40;
    cEdFlowCmd code = Alongside(FLOWCMD_RUNCODE);
    code.m_strText = "my.sight = 40";
    if (nRun == AT_BOUND) hero.m_Flows.push_back(Always({LoopOfNext(4000), code}));
  } else if (nShape == COST_TURNS) {
    g_StageData.m_nSpeedLevel = 5;
    g_StageData.SetSpeedLevel(5);
    for (int i = 0; i < (nRun == AT_BOUND ? 4000 : 400); ++i) {
      cEdChara c = CrowdWalker();
      c.m_sX = (int16_t)(1 + i % 18);
      c.m_sY = 13;
      g_StageData.m_PlacedCharas.push_back(c);
    }
  } else if (nShape == COST_PAIRS) {
    for (int i = 0; i < (nRun == AT_BOUND ? 4000 : 362); ++i) {
      cEdChara c = CrowdChara(10, 6, 1 + i % 2);
      c.m_byFly = 1;
      g_StageData.m_PlacedCharas.push_back(c);
    }
  } else {
    g_StageData.m_nCharaDamageWait = 0;
    g_StageData.m_nCharaSameHitWait = 30;
    for (int i = 0; i < 800; ++i) {
      cEdChara c = CrowdChara(10, 6, 1 + i % 2);
      c.m_byFly = 1;
      c.m_nPower = 1;
      c.m_cImp = 0;
      g_StageData.m_PlacedCharas.push_back(c);
    }
  }
  g_StageSnapshot.CopySettingsFrom(g_StageData);
}

void CostFrame(benchmark::State &state) {
  ResetPlayShell();
  ResetPlayDraw();
  const int nShape = (int)state.range(0), nRun = (int)state.range(1);
  BuildCostStage(nShape, nRun);
  SeedRand(1);
  BOUNDTABLES tables;
  DRAWING drawing(0);
  cPlayScene *scene = StartDressedStage();
  const int bCheck = g_bCheckInvFrom;
  g_bCheckInvFrom = nShape == COST_CROWD && nRun == PEER;
  for (int f = 0; f < 40 && scene->m_nState == 2; ++f) scene->StatePlay();
  for (auto _ : state) scene->StatePlay();
  g_bCheckInvFrom = bCheck;
  if (scene->m_nState != 2 || g_HeroList.empty() || g_HeroList.At(0).m_bDead) state.SkipWithError("the play ended");
  CrowdCounters(state);
  delete scene;
  g_PlayScene = nullptr;
}
BENCHMARK(CostFrame)->ArgsProduct({{COST_SIGHT, COST_CROWD, COST_PAIRS, COST_TURNS}, {AT_BOUND, PEER}})->Unit(benchmark::kMillisecond);

// nWarm frames played, then the timed ones: the units a timed frame paid, on average.
double UnitsOfTimedFrames(benchmark::State &state, cPlayScene &scene, int nWarm = 3) {
  for (int f = 0; f < nWarm && scene.m_nState == 2; ++f) scene.StatePlay();
  int64_t nUnits = 0, nFrames = 0;
  for (auto _ : state) {
    scene.StatePlay();
    nUnits += scene.m_Budget.nWork;
    ++nFrames;
  }
  return nFrames ? (double)nUnits / (double)nFrames : 0;
}

// ---- the touch items ----

// range(1) items taken again after letting go, at speed level 10: half of them
// on the hero's place (it touches them all, and each sub-step asks whether it
// did already), half spread over the floor away from it (each sub-step ends a
// touch it does not hold). range(0): TOUCH_SET, the hero's set of touched items;
// TOUCH_WALK, the peer: the same frame with every answer also walked through a
// plain list of them, as before the set (with the index check, which asks
// nothing else of this stage); TOUCH_NEVER, the same items never taken (their
// walks alone): the touches' own work is the difference. Each row gives the
// units the frame paid a nanosecond of its time (units_a_ns; fair is near 1).
enum TOUCHRUN { TOUCH_SET, TOUCH_WALK, TOUCH_NEVER };

void TouchItemsFrame(benchmark::State &state) {
  ResetPlayShell();
  ResetPlayDraw();
  const int nRun = (int)state.range(0), nItems = (int)state.range(1);
  BuildStage(400, 15, 0);
  for (int i = 0; i < nItems; ++i) {
    cEdItem item;
    item.m_sX = (int16_t)(i % 2 ? 2 : 6 + i / 2 % 390);
    item.m_sY = (int16_t)(i % 2 ? 13 : 1 + i / 2 / 390 % 12);
    item.m_sGraphic = 1;
    item.m_byTakeKind = nRun == TOUCH_NEVER ? 2 : 1;
    g_StageData.m_PlacedItems.push_back(item);
  }
  g_StageSnapshot.CopySettingsFrom(g_StageData);
  SeedRand(1);
  DRAWING drawing(0);
  const int bCheck = g_bCheckBlockIndex;
  g_bCheckBlockIndex = nRun == TOUCH_WALK;
  cPlayScene *scene = StartDressedStage();
  const double units = UnitsOfTimedFrames(state, *scene);
  g_bCheckBlockIndex = bCheck;
  if (scene->m_nState != 2 || g_HeroList.empty() || g_HeroList.At(0).m_bDead) state.SkipWithError("the play ended");
  state.counters["touched"] = g_HeroList.empty() ? 0 : (double)g_HeroList.At(0).TouchedItemCount();
  state.counters["units_a_ns"] = benchmark::Counter(units * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
  delete scene;
  g_PlayScene = nullptr;
}
BENCHMARK(TouchItemsFrame)
    ->ArgsProduct({{TOUCH_SET, TOUCH_NEVER}, {2000, 16000}})
    ->Args({TOUCH_WALK, 2000})
    ->Unit(benchmark::kMillisecond);

// ---- a crowd's flows stepped ----

// No guard while it lives.
struct ScopedGuard {
  int64_t nSaved = g_nFrameWorkGuard;
  ScopedGuard() { g_nFrameWorkGuard = INT64_MAX; }
  ~ScopedGuard() { g_nFrameWorkGuard = nSaved; }
};

// A crowd's stage, a tenth as wide in blocks as it has charas (at least 40)
// and 15 high, at speed level 5, and the chara of the crowd: of group 1,
// flying, taking part anywhere, holding nFlows always flows of one wait that
// lasts the run. Gives the stage's width.
int BuildWaitCrowdStage(int nCharas, int nFlows, cEdChara &member) {
  ResetPlayShell();
  ResetPlayDraw();
  const int w = std::max(40, nCharas / 10);
  BuildStage(w, 15, 0);
  g_StageData.m_nSpeedLevel = 5;
  g_StageData.SetSpeedLevel(5);
  member = CrowdChara(0, 0, 1);
  member.m_byFly = 1;
  for (int i = 0; i < nFlows; ++i) member.m_Flows.push_back(Always({CrowdCmd(FLOWCMD_WAIT, 30000)}));
  return w;
}

// The stage set up in g_StageData started, dressed, in play, with no guard
// while it lives (the whole frame, as far as the guard would have cut it).
struct UNBOUNDEDPLAY {
  DRAWING drawing{0};
  cPlayScene *scene;
  std::optional<ScopedGuard> unbounded;
  UNBOUNDEDPLAY() {
    g_StageSnapshot.CopySettingsFrom(g_StageData);
    SeedRand(1);
    scene = StartDressedStage();
    unbounded.emplace();
  }
  ~UNBOUNDEDPLAY() {
    delete scene;
    g_PlayScene = nullptr;
  }
};

// Each pass's units and thread time over the frames played through Frame, as
// the price check times them (no check outside it while it lives).
struct TIMEDPASSES {
  PRICECHECK check;
  PRICECHECK *const pOuter = g_pPriceCheck;
  int64_t nUnits[WORKPASS_COUNT] = {}, nNs[WORKPASS_COUNT] = {};
  long nFrame = 0;
  TIMEDPASSES() { g_pPriceCheck = &check; }
  ~TIMEDPASSES() {
    g_pPriceCheck = pOuter;
    g_pPassUnits = nullptr;
  }
  void Frame(cPlayScene &scene) {
    check.BeginFrame(++nFrame);
    scene.StatePlay();
    check.EndFrame();
    for (int p = 0; p < WORKPASS_COUNT; ++p) {
      nUnits[p] += check.nPassUnits[p];
      nNs[p] += check.nPassNs[p].load();
    }
  }
  // The units a nanosecond of pass p, or of the whole frames (p < 0).
  double Rate(int p) const {
    int64_t u = 0, ns = 0;
    for (int k = 0; k < WORKPASS_COUNT; ++k)
      if (p < 0 || k == p) u += nUnits[k], ns += nNs[k];
    return ns > 0 ? (double)u / (double)ns : 0;
  }
};

// range(0) charas flying over a stage a tenth as wide in blocks, taking part
// anywhere, each holding range(1) always flows of one wait that lasts the run,
// at speed level 5: each turn steps every flow of its chara. What the flows
// hold grows with the crowd (about 0.6 KB a flow), from what stays in the
// processor's caches (1,000 x 1) to far past them (16,000 x 20, near the
// bound on what the flows hold). Counters: the flows' MB, and the units a
// nanosecond of the frame, of its turns' pass and of its walks' pass, as the
// price check times them (thread time, release build: fair near 1).
void FlowCrowdFrame(benchmark::State &state) {
  const int nCharas = (int)state.range(0);
  cEdChara c;
  const int w = BuildWaitCrowdStage(nCharas, (int)state.range(1), c);
  for (int i = 0; i < nCharas; ++i) {
    c.m_sX = (int16_t)(4 + i % (w - 8));
    c.m_sY = (int16_t)(2 + i / (w - 8) % 10);
    g_StageData.m_PlacedCharas.push_back(c);
  }
  UNBOUNDEDPLAY play;
  cPlayScene *scene = play.scene;
  for (int f = 0; f < 3 && scene->m_nState == 2; ++f) scene->StatePlay();
  {
    TIMEDPASSES timed;
    for (auto _ : state) timed.Frame(*scene);
    state.counters["units_a_ns"] = timed.Rate(-1);
    state.counters["turns_u_ns"] = timed.Rate(WORKPASS_TURNS);
    state.counters["walks_u_ns"] = timed.Rate(WORKPASS_WALKS);
  }
  if (scene->m_nState != 2) state.SkipWithError("the crowd did not play");
  state.counters["charas"] = (double)g_CharaList.size();
  state.counters["flows_MB"] = (double)g_nFlowBytesHeld / (1 << 20);
}
BENCHMARK(FlowCrowdFrame)
    ->ArgsProduct({{1000, 4000, 12000}, {1, 20}})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// ---- a crowd's hits and contacts ----

// A crowd of group 1 flying still in 64 piles over a stage a tenth as wide in
// blocks as it has charas, each chara holding range(2) always flows of one
// wait that lasts the run, beside the hero (group 0) and 8 charas of group 2,
// at speed level 5, with shots topped up to 100 before each frame (as the
// attack frames above): each sub-step's hit pass takes every chara into its
// grid and asks it for every shot, and the contact pass's grid of the crowd
// answers the hero while every chara of the crowd asks group 2's.
// range(0) 0: the crowd is placed, made when the stage starts; 1: 64
// summoners of the piles make it in play (the summons then stop). Each chara
// is made amid the flows built for it, so with 20 flows a chara the charas lie
// far apart in memory, a summoned crowd's furthest. Counters: the charas, the flows' MB,
// and the units a nanosecond of the hit pass and of the contact pass, as the
// price check times them (thread time, release build: fair near 1).
constexpr int kCrowdPiles = 64;
void CrowdHitsFrame(benchmark::State &state) {
  const bool bSummoned = state.range(0) != 0;
  const int nCharas = (int)state.range(1), nFlows = (int)state.range(2);
  cEdChara member;
  const int w = BuildWaitCrowdStage(nCharas, nFlows, member);
  g_StageData.m_PaletteCharas.assign(2, cEdChara());
  g_StageData.m_PaletteCharas.At(1) = member;
  // Each pile's summoner makes the rest of its pile at once.
  const int nEach = std::min(nCharas / kCrowdPiles, 256), nCrowd = nEach * kCrowdPiles;
  cEdFlowCmd summon = CrowdCmd(FLOWCMD_SUMMONCHARA, 1);
  MakeEdShot(summon.m_Shot);
  summon.m_Shot->m_byCount = (uint8_t)(nEach - 1);
  summon.m_Shot->m_bySummonPalette = 1;
  summon.m_Shot->m_sSummonIndex = 1;
  for (int k = 0; k < kCrowdPiles; ++k) {
    const int x = 4 + k * (w - 8) / kCrowdPiles, y = 2 + k % 10;
    cEdChara summoner = member;
    summoner.m_sX = (int16_t)x;
    summoner.m_sY = (int16_t)y;
    if (bSummoned) summoner.m_Flows.push_back(Always({summon}));
    g_StageData.m_PlacedCharas.push_back(summoner);
    for (int i = 0; !bSummoned && i < nEach - 1; ++i) g_StageData.m_PlacedCharas.push_back(summoner);
  }
  for (int i = 0; i < 8; ++i) {
    cEdChara c = CrowdChara(4 + i * (w - 8) / 8, 12, 2);
    c.m_byFly = 1;
    g_StageData.m_PlacedCharas.push_back(c);
  }
  UNBOUNDEDPLAY play;
  cPlayScene *scene = play.scene;
  ATTACKSOURCE shots;
  auto frame = [&] {
    const int missing = 100 - (int)scene->m_lstAttack.size();
    if (missing > 0) AddAttacks(*scene, shots, missing);
    scene->m_nState = 2;
    scene->StatePlay();
  };
  // The crowd grows, and the summoners stop once it is whole.
  for (int f = 0; f < 40 && scene->m_nState == 2 && (int)g_CharaList.size() < nCrowd + 8; ++f) frame();
  for (cChara &c : g_CharaList)
    if ((int)c.m_vecFlowRun.size() > nFlows) c.m_vecFlowRun.back().Pause();
  for (int f = 0; f < 3 && scene->m_nState == 2; ++f) frame();
  {
    TIMEDPASSES timed;
    for (auto _ : state) {
      state.PauseTiming();
      const int missing = 100 - (int)scene->m_lstAttack.size();
      if (missing > 0) AddAttacks(*scene, shots, missing);
      scene->m_nState = 2;
      state.ResumeTiming();
      timed.Frame(*scene);
    }
    state.counters["hits_u_ns"] = timed.Rate(WORKPASS_HITS);
    state.counters["contact_u_ns"] = timed.Rate(WORKPASS_CONTACT);
  }
  if (scene->m_nState != 2) state.SkipWithError("the crowd did not play");
  if ((int)g_CharaList.size() != nCrowd + 8) state.SkipWithError("the crowd did not grow as it should");
  state.counters["charas"] = (double)g_CharaList.size();
  state.counters["flows_MB"] = (double)g_nFlowBytesHeld / (1 << 20);
}
BENCHMARK(CrowdHitsFrame)
    ->ArgsProduct({{0, 1}, {4000, 16000}, {1, 20}})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// ---- the set-up of a message ----

// One text message set up, on range(0) 1 Direct3D or 0 DirectDraw, range(1) the
// text font's glyph cache on or off, range(2) the text, range(3) 0 a new message
// each time (its surface made and given back), 1 the same message set up again
// with a text of its size (its surface kept, the text drawn into it anew). The
// texts: 40 x 20 blanks (a surface of 642 x 322 = 206,724 dots and one glyph), the
// same of letters (800 glyphs), 20 x 20 full-width letters (400 glyphs, 322 x 322),
// the letters in a window, 700 codes of seven bytes in lines of 20 (#C12_9Z: 4,900
// bytes expanded into 6,300, cut at 5,119, of 28 lines of 180 digits: 2,882 x 450
// dots), "Hello!" (98 x 18) and a blank text in lines of 250 letters, cut at 5,119
// bytes into 21 lines (4,002 x 338 dots).
// Counters: the units it pays, its surface's dots and the nanoseconds a unit.
enum MSGTEXT {
  MSGTEXT_BLANKS, MSGTEXT_LETTERS, MSGTEXT_WIDE, MSGTEXT_WINDOW, MSGTEXT_CODES, MSGTEXT_SHORT, MSGTEXT_LARGE,
  MSGTEXT_KINDS
};

std::string MessageBenchText(int nText) {
  std::string text;
  auto lines = [&](const std::string &line, int n) {
    for (int i = 0; i < n; ++i) text += line + (i + 1 < n ? "\n" : "");
  };
  switch (nText) {
    case MSGTEXT_BLANKS: lines(std::string(39, ' ') + "A", 20); break;
    case MSGTEXT_LETTERS:
    case MSGTEXT_WINDOW: lines(std::string(40, 'A'), 20); break;
    case MSGTEXT_WIDE: {
      std::string line;
      for (int i = 0; i < 20; ++i) line += "\x8a\xbf";  // a kanji of Shift-JIS
      lines(line, 20);
      break;
    }
    case MSGTEXT_CODES:
      for (int i = 0; i < 700; ++i) text += i % 20 == 19 ? "#C12_9Z\n" : "#C12_9Z";
      break;
    case MSGTEXT_SHORT: text = "Hello!"; break;
    case MSGTEXT_LARGE: lines(std::string(249, ' ') + "A", 200); break;
    default: break;
  }
  return text;
}

void MessageSetUp(benchmark::State &state) {
  ResetPlayShell();
  ResetPlayDraw();
  const int nText = (int)state.range(2), bSame = (int)state.range(3);
  const FONTDESC font = g_FontDescs[1];
  g_FontDescs[1].nCache = (int)state.range(1);
  const cVector<int32_t> common = g_CommonVars;
  g_CommonVars.assign(1001, 0);
  g_CommonVars.At(12) = 7;
  {
    DRAWING drawing((int)state.range(0));
    const std::string text = MessageBenchText(nText);
    const int bWindow = nText == MSGTEXT_WINDOW ? 1 : 0, bCodes = nText == MSGTEXT_CODES ? 1 : 0;
    auto init = [&](cMessage &m, int bKeep) {
      return m.Init(1, &text, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0, 0, bCodes, 0, 0, bWindow, 0, 0, bKeep);
    };
    cMessage kept;
    if (bSame) init(kept, 0);
    int64_t nUnits = 0, nDots = 0;
    for (auto _ : state) {
      if (bSame) {
        nUnits += init(kept, 1);
        nDots += kept.m_nSurfaceDots;
        continue;
      }
      cMessage m;
      nUnits += init(m, 0);
      nDots += m.m_nSurfaceDots;
      nUnits += m.ReleaseSurface() * kMsgListWork;
    }
    kept.ReleaseSurface();
    const double n = (double)state.iterations();
    state.counters["units"] = (double)nUnits / n;
    state.counters["dots"] = (double)nDots / n;
    state.counters["ns_a_unit"] = benchmark::Counter((double)nUnits * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
  g_FontDescs[1] = font;
  g_CommonVars = common;
}
BENCHMARK(MessageSetUp)
    ->ArgsProduct({{0, 1}, {0, 1}, benchmark::CreateDenseRange(0, MSGTEXT_KINDS - 1, 1), {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// ---- the guard against a runaway frame ----

// A frame of one kind of work that the guard counts, grown far past the
// guard: range(0) the kind, range(1) 1 with the guard, 0 without it (the
// frame's whole work, its units and its nanoseconds a unit). The row with
// the guard is what a runaway stage of that kind costs a frame.
// At speed level 10: GUARD_STEPS, 100 flows of 4,000 side-by-side facing
// changes on the hero and on 15 charas beside it; GUARD_CODE, of 4,000 short
// code texts, on the hero and 4 charas; GUARD_ITEMS, 300 flows of 4,000 takes of
// an item of a short code text and a facing change; GUARD_INSTANT, 100 flows of
// 30,000 starts of a ステージ開始前 flow; GUARD_SOUNDS, 100 flows of 4,000 sound
// requests on the hero and 8 charas. At speed level 1:
// GUARD_GROUPS, GUARD_FLAT, GUARD_DEEP, 24 flows of 4,000 texts of 5,000 letters
// of "(1) + " groups, of "1 + 1 ...", of parentheses 200 deep; GUARD_BUILT,
// 2,000 takes a step of an item whose change replaces a flow by one whose loop
// expands to 4,000 commands. GUARD_PAIRS: 6,000 charas of two forces on one spot;
// GUARD_TURNS: 16,000 walkers spread over the floor at speed level 10;
// GUARD_WALKS: 16,000 charas with no flows at speed level 10 (a stage holds at
// most 16,384 charas: their walks and turns alone never reach the guard).
// GUARD_MSG_NEW and GUARD_MSG_SAME, drawn on DirectDraw with the glyph cache
// (the player's way there), GUARD_MSG_NEW_D3D and GUARD_MSG_SAME_D3D on Direct3D
// without it (the player's way there), at speed level 1: a loop of 8,000 messages
// of 40 x 20 letters under one ID, the size changing at each (a new surface each)
// or never (the same surface drawn anew).
// GUARD_COND_*: 10,000 items, each with 400 appear conditions of one kind that
// hold (a common variable; the hero's HP; a flag of its definition; its being
// there; the hero within 0 dots of itself), at speed level 10. GUARD_ITEM_WALKS:
// 16,000 items with no conditions at speed level 100 (their walks alone never
// reach the guard). GUARD_FLOWOPS: at speed level 1, the hero's 200 flows each
// run 5 animations that never end, and a flow resumes the other flows 4,000
// times a step; GUARD_RESTARTS, the same flows of 1,000 commands started
// again by the other 4,000 times a step.
// The attacks': GUARD_SWORDS, at speed level 100, the last of 1,000 charas of
// one force swings 16,000 swords of its force (they hit no one), each finding
// its owner every sub-step; GUARD_CANDIDATES, at speed level 1, 16,000 still
// shots of size 20 over 14,400 charas on one spot that shots cannot hit;
// GUARD_PIERCING, the same over charas they can hit, the shots piercing and
// harmless; GUARD_HOMING, at speed level 10, 16,000 shots homing on the
// nearest of 4,000 charas spread over the floor.
// GUARD_CHASE and GUARD_CHASE_FLY:
// 16,000 charas of two forces at speed level 10, walking or flying, each of
// whose flows sets its target to the nearest chara of the other force and homes
// on it for a fifth of a second, so that they close in and touch.
// GUARD_HOMING_INV and GUARD_HOMING_INV_CROWD: at speed level 1, a crowd of
// 2,050 or 16,000 charas invincible to shots, each firing two homing shots at
// its own force every tenth of a second: no shot ever finds a chara to home on,
// so that every search reads the whole crowd.
// GUARD_SUMMON_CONDS: at speed level 1, a chara summons 200 charas a step, each
// living a tenth of a second, whose 20 flows wait on 4 conditions of their
// status that never hold (the crowds whose flows are built as they come);
// GUARD_SUMMON_PLAIN, the same with 20 flows of one wait and no conditions.
// GUARD_STILL_SHOTS: at speed level 100, 5,000 still shots over the screen with
// no chara near them (so few that the processor's caches hold them all).
// GUARD_ITEM_COND_STATUS, _FLAG, _DISTANCE: at speed level 100, 16,000 items each
// with 2 appear conditions of one kind that hold (the hero's HP; a flag of its
// definition; the hero within 0 dots of itself): short lists, whose reading
// from memory is most of what they cost.
// GUARD_KEY_GAPS: at speed level 1, 2,000 charas of 100 flows each waiting on a
// key sequence whose newest step holds (no direction key) and whose older step,
// any button within 255 frames, never comes: every frame matches 200,000
// sequences back through the gap. GUARD_SUMMON_STAY: at speed level 1, a chara
// summons 2,000 charas a step that stay, in memory the process takes anew.
enum GUARDKIND {
  GUARD_STEPS, GUARD_CODE, GUARD_GROUPS, GUARD_FLAT, GUARD_DEEP, GUARD_BUILT, GUARD_ITEMS,
  GUARD_INSTANT, GUARD_SOUNDS, GUARD_PAIRS, GUARD_TURNS, GUARD_WALKS, GUARD_MSG_NEW, GUARD_MSG_SAME,
  GUARD_MSG_NEW_D3D, GUARD_MSG_SAME_D3D, GUARD_COND_VAR, GUARD_COND_STATUS, GUARD_COND_FLAG,
  GUARD_COND_STATE, GUARD_COND_DISTANCE, GUARD_ITEM_WALKS, GUARD_FLOWOPS, GUARD_RESTARTS, GUARD_SWORDS,
  GUARD_CANDIDATES, GUARD_PIERCING, GUARD_HOMING, GUARD_CHASE, GUARD_CHASE_FLY, GUARD_HOMING_INV,
  GUARD_HOMING_INV_CROWD, GUARD_SUMMON_CONDS, GUARD_SUMMON_PLAIN, GUARD_STILL_SHOTS,
  GUARD_ITEM_COND_STATUS, GUARD_ITEM_COND_FLAG, GUARD_ITEM_COND_DISTANCE, GUARD_KEY_GAPS, GUARD_SUMMON_STAY,
  GUARD_KINDS
};
const char *const kGuardKindNames[GUARD_KINDS] = {
    "command steps", "short code texts", "code texts of groups", "flat code texts", "deep code texts",
    "flows built", "item takes", "ステージ開始前 starts", "sound requests", "touching pairs",
    "crowd turns (walkers)", "crowd walks (no flows)", "new message surfaces", "messages drawn again",
    "new message surfaces D3D", "messages drawn again D3D", "conditions: variable", "conditions: status",
    "conditions: definition flag", "conditions: state", "conditions: distance", "item walks (no conds)",
    "flow ops on animations", "flow ops restarting flows", "sword owners",
    "shot candidates", "piercing hits", "homing searches", "crowd chasing (walkers)",
    "crowd chasing (flyers)", "homing, none to find 2,050", "homing, none to find 16,000",
    "summons: flows of conditions", "summons: flows of a wait", "still shots, 5,000",
    "item conditions: 2 status", "item conditions: 2 flags", "item conditions: 2 distance",
    "key sequences with a gap", "summons that stay (new memory)"};

bool GuardOfMessages(int nKind) { return nKind >= GUARD_MSG_NEW && nKind <= GUARD_MSG_SAME_D3D; }
bool GuardOfItemConds(int nKind) { return nKind >= GUARD_ITEM_COND_STATUS && nKind <= GUARD_ITEM_COND_DISTANCE; }
bool GuardOnD3D(int nKind) { return nKind == GUARD_MSG_NEW_D3D || nKind == GUARD_MSG_SAME_D3D; }

// A message command of a block of letters under ID 1 that stays to the stage's end.
cEdFlowCmd BlockMessage(int nColumns) {
  cEdFlowCmd c = Alongside(FLOWCMD_MESSAGE);
  for (int i = 0; i < 20; ++i) c.m_strText += std::string((size_t)nColumns, 'A') + (i < 19 ? "\n" : "");
  c.m_nParam.At(6) = 1;
  c.m_nParam.At(12) = 1;
  c.m_nParam.At(13) = 1;
  return c;
}

// An appear condition of each kind that holds for the hero.
cCond HoldingCond(int nKind) {
  cCond c;
  c.m_byKind = (uint8_t)nKind;
  switch (nKind) {
    case 1: c.m_sIndex = 999; break;  // C999 == 0 (no bench sets it)
    case 4: c.m_byCompare = 2; break;  // its HP >= 0
    case 5: c.m_byStatus = 1; break;  // not transparent
    case 6: c.m_byStatus = 4; break;  // it is there
    case 7: c.m_byShape = 6; break;  // within 0 dots of itself
    default: break;
  }
  return c;
}

void BuildGuardStage(int nKind) {
  BuildStage(nKind >= GUARD_TURNS ? 400 : 40, 15, 0);
  const int nLevel = nKind == GUARD_SWORDS || nKind == GUARD_STILL_SHOTS ? 100
                     : nKind == GUARD_GROUPS || nKind == GUARD_FLAT || nKind == GUARD_DEEP || nKind == GUARD_BUILT ||
                             nKind == GUARD_FLOWOPS || nKind == GUARD_RESTARTS || GuardOfMessages(nKind) ||
                             nKind == GUARD_CANDIDATES || nKind == GUARD_PIERCING || nKind == GUARD_HOMING_INV ||
                             nKind == GUARD_HOMING_INV_CROWD || nKind == GUARD_SUMMON_CONDS || nKind == GUARD_SUMMON_PLAIN ||
                             nKind == GUARD_KEY_GAPS || nKind == GUARD_SUMMON_STAY
                         ? 1
                     : nKind == GUARD_ITEM_WALKS || GuardOfItemConds(nKind) ? 100
                                                 : 10;
  g_StageData.m_nSpeedLevel = nLevel;
  g_StageData.SetSpeedLevel(nLevel);
  cEdChara &hero = g_StageData.m_PlacedCharas.At(0);
  g_StageData.m_PaletteItems.assign(2, cEdItem());
  cVector<cEdFlowCmd> &item = g_StageData.m_PaletteItems.At(1).m_Cmds;
  cEdFlowCmd take = Alongside(FLOWCMD_GETITEM);
  take.m_nParam.At(0) = 1;
  take.m_nParam.At(1) = 1;
  auto text = [](const std::string &s) {
    cEdFlowCmd c = Alongside(FLOWCMD_RUNCODE);
    c.m_strText = s;
    return c;
  };
  // Charas beside the hero that carry the same flows.
  auto carriers = [](int n, const cEdChara &from) {
    const cVector<cEdFlow> flows = from.m_Flows;  // the hero's place moves as the list grows
    for (int i = 0; i < n; ++i) {
      cEdChara c = CrowdChara(6 + i, 6, 1);
      c.m_byFly = 1;
      c.m_Flows = flows;
      g_StageData.m_PlacedCharas.push_back(c);
    }
  };
  switch (nKind) {
    case GUARD_STEPS:
      for (int i = 0; i < 100; ++i) hero.m_Flows.push_back(Always({LoopOfNext(4000), Alongside(FLOWCMD_CHANGEFACING)}));
      carriers(15, hero);
      break;
    case GUARD_CODE:
      for (int i = 0; i < 100; ++i) hero.m_Flows.push_back(Always({LoopOfNext(4000), text("C1 = C1 + 1")}));
      carriers(4, hero);
      break;
    case GUARD_GROUPS:
    case GUARD_FLAT:
    case GUARD_DEEP: {
      std::string s = "S1 = ";
      if (nKind == GUARD_GROUPS)
        while (s.size() < 4994) s += "(1) + ";
      if (nKind == GUARD_FLAT)
        while (s.size() < 4996) s += "1 + ";
      if (nKind == GUARD_DEEP) s += std::string(200, '(') + "1" + std::string(200, ')');
      s += "1";
      for (int i = 0; i < 24; ++i) hero.m_Flows.push_back(Always({LoopOfNext(4000), text(s)}));
      break;
    }
    case GUARD_BUILT: {
      hero.m_Flows.push_back(Always({LoopOfNext(2000), take}));
      cEdFlowCmd change;
      change.m_byList = 1;
      change.m_byKind = ITEMCMD_CHANGEFLOW;
      change.m_nParam = {1, 3};
      change.m_Flow.push_back(Always({LoopOfNext(4000), CrowdCmd(FLOWCMD_WAIT, 0)}, 3));
      item = {change};
      break;
    }
    case GUARD_ITEMS: {
      cEdFlowCmd itemTake;
      itemTake.m_byList = 1;
      itemTake.m_byKind = FLOWCMD_GETITEM - kItemCmdKindOffset;
      itemTake.m_nParam = {1, 1};
      for (int i = 0; i < 300; ++i) hero.m_Flows.push_back(Always({LoopOfNext(4000), take}));
      item = {text("C1 = C1 + 1"), Alongside(FLOWCMD_CHANGEFACING)};
      for (cEdFlowCmd &c : item) c.m_byList = 1, c.m_byKind = (uint8_t)(c.m_byKind - kItemCmdKindOffset);
      break;
    }
    case GUARD_INSTANT: {
      cEdFlowCmd start = Alongside(FLOWCMD_FLOWOP);
      start.m_nParam.At(1) = 2;
      start.m_nParam.At(2) = 2;
      cEdFlow instant;
      instant.m_byTrigger = FLOWTRIGGER_BEFORE_STAGE;
      instant.m_byId = 2;
      instant.m_Cmd.push_back(text("C1 = C1 + 1"));
      hero.m_Flows = {instant};
      for (int i = 0; i < 100; ++i) hero.m_Flows.push_back(Always({LoopOfNext(30000), start}));
      break;
    }
    case GUARD_SOUNDS: {
      cEdFlowCmd sound = Alongside(FLOWCMD_PLAYSOUND);
      sound.m_nParam.At(0) = 2;
      for (int i = 0; i < 100; ++i) hero.m_Flows.push_back(Always({LoopOfNext(4000), sound}));
      carriers(8, hero);
      break;
    }
    case GUARD_PAIRS:
      for (int i = 0; i < 6000; ++i) {
        cEdChara c = CrowdChara(10, 6, 1 + i % 2);
        c.m_byFly = 1;
        g_StageData.m_PlacedCharas.push_back(c);
      }
      break;
    case GUARD_COND_VAR:
    case GUARD_COND_STATUS:
    case GUARD_COND_FLAG:
    case GUARD_COND_STATE:
    case GUARD_COND_DISTANCE:
    case GUARD_ITEM_WALKS:
    case GUARD_ITEM_COND_STATUS:
    case GUARD_ITEM_COND_FLAG:
    case GUARD_ITEM_COND_DISTANCE: {
      const int nCondKinds[] = {1, 4, 5, 6, 7};
      const bool bShort = GuardOfItemConds(nKind);
      const int nItems = nKind == GUARD_ITEM_WALKS || bShort ? 16000 : 10000;
      for (int i = 0; i < nItems; ++i) {
        cEdItem item;
        item.m_sX = (int16_t)(i % 40);
        item.m_sY = (int16_t)(i / 40 % 13);
        item.m_sGraphic = 1;
        item.m_byTakeKind = 2;
        const int nShortKind = nKind == GUARD_ITEM_COND_STATUS ? 4 : nKind == GUARD_ITEM_COND_FLAG ? 5 : 7;
        if (bShort) item.m_Conds.assign(2, HoldingCond(nShortKind));
        else if (nKind != GUARD_ITEM_WALKS) item.m_Conds.assign(400, HoldingCond(nCondKinds[nKind - GUARD_COND_VAR]));
        g_StageData.m_PlacedItems.push_back(item);
      }
      break;
    }
    case GUARD_FLOWOPS:
    case GUARD_RESTARTS: {
      cEdFlowCmd op = Alongside(FLOWCMD_FLOWOP);
      op.m_nParam.At(0) = nKind == GUARD_FLOWOPS ? 3 : 0;  // resume, start
      op.m_nParam.At(1) = 1;                               // the other flows
      cEdFlowCmd anime = Alongside(FLOWCMD_RUNANIME);
      for (int i = 0; i < 200; ++i) {
        if (nKind == GUARD_FLOWOPS)
          hero.m_Flows.push_back(Always({anime, anime, anime, anime, anime, CrowdCmd(FLOWCMD_WAIT, 32767)}));
        else
          hero.m_Flows.push_back(Always({LoopOfNext(1000), CrowdCmd(FLOWCMD_WAIT, 32767)}));
      }
      hero.m_Flows.push_back(Always({LoopOfNext(4000), op}));
      break;
    }
    case GUARD_SWORDS: {
      for (int i = 0; i < 1000; ++i) {
        cEdChara c = CrowdChara(20 + i % 300, 1 + (i / 300) % 12, 1);
        c.m_byFly = 1;
        g_StageData.m_PlacedCharas.push_back(c);
      }
      cEdFlowCmd sword = Alongside(FLOWCMD_SWORD);
      MakeEdShot(sword.m_Shot);
      sword.m_Shot->m_bInvisible = 1;  // drawing them is not the guard's
      cEdChara owner = CrowdChara(30, 6, 1);
      owner.m_byFly = 1;
      for (int i = 0; i < 4; ++i)
        owner.m_Flows.push_back(Always({LoopOfNext(4000), sword, CrowdCmd(FLOWCMD_WAIT, 32767)}));
      g_StageData.m_PlacedCharas.push_back(owner);
      break;
    }
    case GUARD_CANDIDATES:
    case GUARD_PIERCING:
      for (int i = 0; i < 14400; ++i) {
        cEdChara c = CrowdChara(8, 6, 1);
        c.m_byFly = 1;
        if (nKind == GUARD_CANDIDATES) c.m_byInvincible = 2;
        g_StageData.m_PlacedCharas.push_back(c);
      }
      break;
    case GUARD_HOMING:
      for (int i = 0; i < 4000; ++i) {
        cEdChara c = CrowdChara(4 + i % 392, 1 + (i / 392) % 13, 1);
        c.m_byFly = 1;
        g_StageData.m_PlacedCharas.push_back(c);
      }
      break;
    case GUARD_TURNS:
    case GUARD_WALKS:
      for (int i = 0; i < 16000; ++i) {
        cEdChara c = nKind == GUARD_TURNS ? CrowdWalker() : CrowdChara(0, 0, 1);
        c.m_sX = (int16_t)(4 + i % 392);
        c.m_sY = (int16_t)(1 + (i / 392) % 13);
        g_StageData.m_PlacedCharas.push_back(c);
      }
      break;
    case GUARD_CHASE:
    case GUARD_CHASE_FLY:
      for (int i = 0; i < 16000; ++i) {
        const int nForce = 1 + i % 2;
        cEdChara c = CrowdChara(0, 0, nForce);
        c.m_byFly = nKind == GUARD_CHASE_FLY;
        cEdFlowCmd seek = Alongside(FLOWCMD_SETTARGET);
        seek.m_nParam.At(1) = 2;
        seek.m_nParam.At(2) = 3 - nForce;
        seek.m_nParam.At(4) = 1;
        seek.m_nParam.At(5) = 1;
        cEdFlowCmd home = CrowdCmd(FLOWCMD_HOMINGMOVE, 2);
        MakeEdMove(home.m_Move);
        home.m_Move->m_sSpeed = 10;
        c.m_Flows.push_back(Always({seek, home}));
        const int n = i / 2;
        c.m_sX = (int16_t)(2 + n % 396);
        c.m_sY = (int16_t)(2 + (n / 396) % 12);
        if (nForce == 2) c.m_sX = (int16_t)(399 - c.m_sX);
        g_StageData.m_PlacedCharas.push_back(c);
      }
      break;
    case GUARD_HOMING_INV:
    case GUARD_HOMING_INV_CROWD: {
      cEdFlowCmd shot = CrowdCmd(FLOWCMD_SHOT, 0);
      shot.m_byParallel = 1;
      MakeEdShot(shot.m_Shot);
      shot.m_Shot->m_byCount = 2;
      shot.m_Shot->m_byMotion = 7;
      shot.m_Shot->m_sMotionParam[1] = 999;
      shot.m_Shot->m_sMotionParam[2] = 1;
      shot.m_Shot->m_sSpeed = 10;
      shot.m_Shot->m_bLifeLimit = 1;
      shot.m_Shot->m_sLife = 30;
      shot.m_Shot->m_bPierce = 1;
      const int n = nKind == GUARD_HOMING_INV ? 2050 : 16000;
      for (int i = 0; i < n; ++i) {
        // On the screen, where charas run their flows.
        cEdChara c = CrowdChara(4 + i % 15, 1 + (i / 15) % 12, 1);
        c.m_byFly = 1;
        c.m_byInvincible = 2;
        c.m_Flows.push_back(Always({CrowdCmd(FLOWCMD_WAIT, 5), shot}));
        g_StageData.m_PlacedCharas.push_back(c);
      }
      break;
    }
    case GUARD_KEY_GAPS: {
      // Two steps: the direction keys let go (which holds with no input), and
      // before it, within 255 frames, any button (which never comes).
      cKeyCond buttons, none;
      buttons.m_byKeyState.assign(kKeyCondKeys, 0);
      none.m_byKeyState.assign(kKeyCondKeys, 0);
      for (int k = INPUT_DIR_LOGS; k < kKeyCondKeys; ++k) buttons.m_byKeyState.At(k) = 1;
      none.m_byKeyState.At(0) = 1;
      for (cKeyCond *k : {&buttons, &none}) k->m_bHoldAny = 1, k->m_byMode = 1, k->m_sHoldMax = 60;
      cEdFlow f = Always({CrowdCmd(FLOWCMD_WAIT, 1)});
      f.m_byKeyGap = 255;
      f.m_KeyCond = {buttons, none};
      for (int i = 0; i < 2000; ++i) {
        cEdChara c = CrowdChara(4 + i % 392, 1 + (i / 392) % 13, 1);
        c.m_byFly = 1;
        c.m_Flows.assign(100, f);
        g_StageData.m_PlacedCharas.push_back(c);
      }
      break;
    }
    case GUARD_SUMMON_CONDS:
    case GUARD_SUMMON_PLAIN: {
      cCond never;
      never.m_byKind = 4;
      never.m_byCompare = 5;  // its HP < 0
      cEdChara summoned = CrowdChara(0, 0, 1);
      summoned.m_byFly = 1;
      for (int i = 0; i < 20; ++i) {
        cEdFlow f = Always({CrowdCmd(FLOWCMD_WAIT, 32767)});
        if (nKind == GUARD_SUMMON_CONDS) f.m_Cond.assign(4, never);
        summoned.m_Flows.push_back(f);
      }
      g_StageData.m_PaletteCharas.assign(2, cEdChara());
      g_StageData.m_PaletteCharas.At(1) = summoned;
      cEdFlowCmd summon = PaletteSummon(1);
      summon.m_Shot->m_bRangeLimit = 1;
      summon.m_Shot->m_sRange = 1;
      cEdChara summoner = CrowdChara(10, 6, 2);
      summoner.m_byFly = 1;
      summoner.m_Flows.push_back(Always({LoopOfNext(200), summon}));
      g_StageData.m_PlacedCharas.push_back(summoner);
      break;
    }
    case GUARD_SUMMON_STAY: {
      cEdChara summoned = CrowdChara(0, 0, 1);
      summoned.m_byFly = 1;
      g_StageData.m_PaletteCharas.assign(2, cEdChara());
      g_StageData.m_PaletteCharas.At(1) = summoned;
      cEdChara summoner = CrowdChara(10, 6, 2);
      summoner.m_byFly = 1;
      summoner.m_Flows.push_back(Always({LoopOfNext(2000), PaletteSummon(1)}));
      g_StageData.m_PlacedCharas.push_back(summoner);
      break;
    }
    case GUARD_MSG_NEW:
    case GUARD_MSG_NEW_D3D: {
      cEdFlowCmd loop = LoopOfNext(4000);
      loop.m_nParam.At(1) = 2;
      hero.m_Flows.push_back(Always({loop, BlockMessage(40), BlockMessage(39)}));
      break;
    }
    case GUARD_MSG_SAME:
    case GUARD_MSG_SAME_D3D: hero.m_Flows.push_back(Always({LoopOfNext(8000), BlockMessage(40)})); break;
    default: break;
  }
  g_StageSnapshot.CopySettingsFrom(g_StageData);
}

// The units a frame of each kind spent without the guard, by kind.
std::map<int, double> g_GuardUnits;

// The shots of the attacks' kinds, launched by the hero once the stage is set
// up: 16,000 of force 2 standing still over the crowd on one spot (of size
// 20, that is 320 dots square; piercing and harmless for GUARD_PIERCING), or
// flying over the spread crowd and homing on the nearest of force 1. The large
// shots and the swords are hidden: their drawing is no part of the guard's
// work (16,000 shots of 320 dots square would take some 300 ms to draw).
void AddGuardShots(cPlayScene &s, int nKind) {
  if (nKind != GUARD_CANDIDATES && nKind != GUARD_PIERCING && nKind != GUARD_HOMING && nKind != GUARD_STILL_SHOTS) return;
  cHero &hero = g_HeroList.At(0);
  ATTACKSOURCE src;
  for (int i = 0; i < (nKind == GUARD_STILL_SHOTS ? 5000 : 16000); ++i) {
    cEdShot shot;
    shot.m_bOwnerForce = 0;
    shot.m_byForce = 2;
    shot.m_byBlockHit = 1;
    SHOTSTATE st;
    if (nKind == GUARD_HOMING) {
      shot.m_byMotion = 5;
      shot.m_sSpeed = 20;
      shot.m_sMotionParam[1] = 999;
      shot.m_sMotionParam[2] = 1;
      st.nX = src.Draw(g_StageData.m_nWidth * 32 - 32);
      st.nY = src.Draw((g_StageData.m_nHeight - 1) * 32 - 32);
      st.dSpeed = 2;
      st.dVX = (i % 2) ? 2 : -2;
    } else if (nKind == GUARD_STILL_SHOTS) {
      shot.m_bInvisible = 1;
      st.nX = 320 + i % 100 * 3;
      st.nY = 320 + i / 100 % 3 * 32;
    } else {
      const cChara &first = g_CharaList.front();
      shot.m_bySize = 20;
      shot.m_bInvisible = 1;  // drawing them is not the guard's
      shot.m_bPierce = nKind == GUARD_PIERCING;
      st.nX = std::max(0, (int)first.m_dX - 144);
      st.nY = std::max(0, (int)first.m_dY - 144);
    }
    cAttackObj temp;
    temp.InitFromDef(s.m_nNextAttackId++, &hero, 11, &shot, &st);
    AddAttackObj(s.m_lstAttack, temp);
    temp.m_pOwner = temp.m_pTarget = nullptr;
    s.m_lstAttack.back().Register();
  }
}

void GuardFrame(benchmark::State &state) {
  // What earlier cases freed goes back to the system: the charas that stay
  // take their memory anew, as in a process that plays one stage.
  if (state.range(0) == GUARD_SUMMON_STAY) malloc_trim(0);
  ResetPlayShell();
  ResetPlayDraw();
  const int nKind = (int)state.range(0);
  BuildGuardStage(nKind);
  // Animations of two frames that loop: they never end.
  cPatternList loop(3);
  loop[0] = {1, 5, 0}, loop[1] = {2, 5, 0}, loop[2] = {ANIME_LOOP, 0, 0};
  const cVector<cPatternList> patterns = g_AnimePatterns;
  g_AnimePatterns.assign(1, loop);
  SeedRand(1);
  const FONTDESC font = g_FontDescs[1];
  g_FontDescs[1].nCache = GuardOnD3D(nKind) ? 0 : 1;
  DRAWING drawing(GuardOnD3D(nKind) ? 1 : 0);
  g_FontDescs[1] = font;
  LinkPlayDisplay();
  cPlayScene *scene = StartDressedStage();
  AddGuardShots(*scene, nKind);
  const int64_t nGuard = g_nFrameWorkGuard;
  g_nFrameWorkGuard = state.range(1) ? kFrameWork : INT64_MAX;
  // The homing crowds' shots live 30 steps, the summoned charas six: their frames
  // are timed once as many are there as ever will be.
  const int nWarm = nKind == GUARD_HOMING_INV || nKind == GUARD_HOMING_INV_CROWD ? 36
                    : nKind == GUARD_SUMMON_CONDS || nKind == GUARD_SUMMON_PLAIN ? 20
                    : nKind == GUARD_SUMMON_STAY                                 ? 1
                                                                                 : 3;
  const double units = UnitsOfTimedFrames(state, *scene, nWarm);
  g_nFrameWorkGuard = nGuard;
  g_AnimePatterns = patterns;
  if (scene->m_nState != 2 || g_HeroList.empty() || g_HeroList.At(0).m_bDead) state.SkipWithError("the play ended");
  state.counters["units"] = units;
  state.counters["attacks"] = (double)scene->m_lstAttack.size();
  if (!state.range(1) && units > 0) g_GuardUnits[nKind] = units;
  state.counters["ns_a_unit"] =
      benchmark::Counter(units * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  CrowdCounters(state);
  delete scene;
  g_PlayScene = nullptr;
  ClearMessageSurfaces();
  ResetFlowDisplay();
}
BENCHMARK(GuardFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(0, GUARD_KINDS - 1, 1), {1, 0}})
    ->Iterations(2)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// The median frame at the guard of each kind, against the aim: between 40 ms
// (no frame below it is changed) and 150 ms (a runaway still plays several
// frames a second). A kind whose frame stops at another bound before the guard
// (what the flows hold, the charas of a stage) is shown at the guard as its
// whole frame's time a unit times the guard's units.
void PrintGuardRows(const qv_bench::Times &t) {
  for (int k = 0; k < GUARD_KINDS; ++k) {
    const std::string at = "GuardFrame/" + std::to_string(k) + "/1", whole = "GuardFrame/" + std::to_string(k) + "/0";
    auto it = t.find(at), jt = t.find(whole);
    if (it == t.end() || it->second.empty()) continue;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const double ms = v[v.size() / 2];
    double wholeMs = 0;
    if (jt != t.end() && !jt->second.empty()) {
      std::vector<double> w = jt->second;
      std::sort(w.begin(), w.end());
      wholeMs = w[w.size() / 2];
    }
    const double units = g_GuardUnits.count(k) ? g_GuardUnits[k] : 0;
    const bool bReached = units >= (double)kFrameWork;
    const double atGuard = bReached || units <= 0 ? ms : wholeMs * (double)kFrameWork / units;
    std::printf("guard row %-26s at the guard %7.1f ms (%s; guarded frame %.1f ms, min %.1f, max %.1f), whole frame %8.1f ms "
                "of %.0f M units: aim 40-150 ms %s\n",
                kGuardKindNames[k], atGuard, bReached ? "reached" : "not reached: by the time a unit", ms, v.front(),
                v.back(), wholeMs, units / 1e6, atGuard >= 40 && atGuard <= 150 ? "met" : "MISSED");
  }
}

}  // namespace

int main(int argc, char **argv) {
  qv_bench::Times t = qv_bench::Run(argc, argv);
  for (const char *ca : {"50/100", "200/500", "800/2000"}) {
    std::string grid = std::string("StatePlayFrame/") + ca + "/0", plain = std::string("StatePlayFrame/") + ca + "/1";
    qv_bench::PrintRatio(t, grid.c_str(), plain.c_str(), 0);
  }
  qv_bench::PrintRatio(t, "ResolveHitsAlone/200/500/0", "ResolveHitsAlone/200/500/1", 0);
  qv_bench::PrintRatio(t, "ResolveHitsAlone/800/2000/0", "ResolveHitsAlone/800/2000/1", 0);
  PrintBudget(t, "StatePlayFrame/200/500/0", 1.0);
  PrintBudget(t, "StatePlayFrame/800/2000/0", 16.7);
  qv_bench::PrintRatio(t, "StatePlayDrawFrame/300/200", "SdlSamePicture/300/200", 0);
  qv_bench::PrintRatio(t, "DrawAlone/300/200", "SdlSamePicture/300/200", 0);
  PrintBudget(t, "StatePlayDrawFrame/300/200", 2.0);
  qv_bench::PrintRatio(t, "CrowdFrame/0/0", "CrowdFrame/1/0", 0);
  qv_bench::PrintRatio(t, "CrowdFrame/0/1", "CrowdFrame/1/1", 0);
  PrintBudget(t, "CrowdFrame/0/0", 16.7);
  PrintBudget(t, "CrowdFrame/0/1", 16.7);
  for (int kind : {BLOCKS_FEW, BLOCKS_HALF}) {
    for (int n : {1000, 3000, 16000}) {
      std::string args = "/" + std::to_string(kind) + "/" + std::to_string(n);
      qv_bench::PrintRatio(t, ("CrowdBlockFrame/0" + args).c_str(), ("CrowdBlockFrame/1" + args).c_str(), 0);
    }
    PrintBudget(t, "CrowdBlockFrame/0/" + std::to_string(kind) + "/3000", 16.7);
    PrintPerChara(t, kind, {1000, 4000, 16000});
  }
  for (const char *level : {"/1", "/10"})
    qv_bench::PrintRatio(t, (std::string("RefusedSummonFrame/0") + level).c_str(),
                         (std::string("RefusedSummonFrame/1") + level).c_str(), 0);
  PrintBudget(t, "RefusedSummonFrame/0/1", 16.7);
  for (const char *level : {"/1", "/10"})
    for (const char *mode : {"0", "1"})
      qv_bench::PrintRatio(t, (std::string("FlowGrowthFrame/") + mode + level).c_str(),
                           (std::string("FlowGrowthFrame/2") + level).c_str(), 0);
  PrintBudget(t, "FlowGrowthFrame/0/1", 16.7);
  PrintBudget(t, "FlowGrowthFrame/1/1", 16.7);
  for (const char *shape : {"0", "1", "2", "3", "5", "6", "7", "8", "9"}) {
    qv_bench::PrintRatio(t, (std::string("FrameBudgetFrame/") + shape).c_str(), "FrameBudgetFrame/4", 0);
    PrintBudget(t, std::string("FrameBudgetFrame/") + shape, 16.7);
  }
  for (const char *shape : {"0", "1", "2", "3"}) {
    for (const char *d3d : {"/0", "/1"}) {
      const std::string at = std::string("BoundFrame/") + shape + "/0" + d3d;
      if (!t.count(at)) continue;
      qv_bench::PrintRatio(t, at.c_str(), (std::string("BoundFrame/") + shape + "/1" + d3d).c_str(), 0);
      PrintBudget(t, at, 16.7);
    }
  }
  qv_bench::PrintRatio(t, "BoundFrame/3/0/0", "BoundFrame/3/2/0", 0);
  for (const char *shape : {"0", "1", "2", "3"}) {
    const std::string at = std::string("CostFrame/") + shape + "/0";
    qv_bench::PrintRatio(t, at.c_str(), (std::string("CostFrame/") + shape + "/1").c_str(), 0);
    PrintBudget(t, at, 16.7);
  }
  PrintGuardRows(t);
  qv_bench::PrintRatio(t, "TouchItemsFrame/0/2000", "TouchItemsFrame/1/2000", 0);
  for (const char *n : {"/2000", "/16000"}) {
    qv_bench::PrintRatio(t, (std::string("TouchItemsFrame/0") + n).c_str(), (std::string("TouchItemsFrame/2") + n).c_str(), 0);
    PrintBudget(t, std::string("TouchItemsFrame/0") + n, 16.7);
  }
  return 0;
}
