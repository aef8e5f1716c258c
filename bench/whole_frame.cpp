// The whole frame as the player runs it: the demo game's stages played through the
// play scene with every drawing pass, on Direct3D and DirectDraw at 32 bits, the
// picture presented to the window's presenter and shown in the window, scaled onto a
// 640 x 480 window or a 1280 x 1024 full screen (SDL's dummy video driver). The peer
// draws the same picture with SDL's renderer: every rectangle our rasteriser drew
// on those frames (recorded once, from the same textures, with the same blending)
// by SDL_RenderCopy or SDL_RenderFillRect into a 640 x 480 target, which is then
// shown scaled onto its window by SDL_RenderCopy. Ratios ours / peer are printed as
// min / median / max over interleaved repetitions; the aim is at most 1.5.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/default_data.h"
#include "core/record.h"
#include "core/tables.h"
#include "data/common_palette.h"
#include "data/database.h"
#include "data/run_tables.h"
#include "data/stage_data.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "engine/play_display.h"
#include "engine/play_draw.h"
#include "engine/play_passes.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "platform/draw.h"
#include "platform/present.h"
#include "platform/window.h"
#include "ratios.h"

namespace {

const char *const kStages[] = {"stage1", "stage2", "course-1"};
const int kOutputs[][2] = {{640, 480}, {1280, 1024}};
// Frames played before the measured ones: the fade-in and the ready sign are over.
const int kWarmFrames = 150;
// Frames recorded for the peer, replayed in turn.
const int kRecordedFrames = 120;

int CmdLineStage() { return 1; }

// The demo game's records, once, as the player loads them at start.
bool LoadGame() {
  static int loaded = -1;
  if (loaded >= 0) return loaded == 1;
  loaded = 0;
  if (chdir(QV_DEMO_GAME) != 0) return false;
  g_DataVersion = 782;
  g_bStripCR = 1;
  LinkPlayDisplay();
  SetMessageBoxScript({IDYES});
  if (!CreateDefaultData(nullptr) || !g_Database.LoadAll()) return false;
  g_Database.CopyReverseTables();
  MakeAnimePatternTable(g_AnimePatterns);
  MakeEffectPatternTable(g_EffectPatterns);
  MakeCharaEffectRunTables(g_CharaEffectRuns, g_CharaEffectRunsRev);
  MakeScrEffectRunTables(g_ScrEffectRuns, g_ScrEffectRunsRev);
  if (!g_SystemData.LoadFile(g_PathTable[35]) || !g_CommonPalette.LoadFile(g_PathTable[7])) return false;
  g_PlayShell.pfnCmdLineStage = CmdLineStage;
  loaded = 1;
  return true;
}

// The graphics layer at 32 bits in a window, the stage loaded and played past its start.
struct PLAYING {
  cPlayScene *scene = nullptr;
  bool ok = false;
  std::string stage;

  PLAYING(int bD3D, const char *name, int outW, int outH) : stage(std::string("data\\lvlx\\") + name + ".lvlx_782") {
    if (!LoadGame()) return;
    if (!HostOpenWindow("whole frame", outW, outH, false, false)) return;
    SetPresenter(nullptr);  // the window's own presenter
    if (!DDInit(bD3D, nullptr, 640, 480, 32, 1, 0, 1, 60, 0, g_Surfaces, g_SurfaceDefs, SURFACE_COUNT)) return;
    if (lpDTCon) SetAltSurfaces();
    if (!DDLoadPaletteFromFile(g_Palette, g_SurfaceDefs[0].szFileName)) return;
    std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
    if (!DDSetTransmitFromFile(g_SurfaceDefs[0].szFileName)) return;
    if (!DDCreateFonts(g_Fonts, g_FontDescs, 3)) return;
    DDCreateDigitSheets(g_DigitSheets, g_DigitSheetDefs, 3, g_Fonts, g_FontDescs);
    InstallPlayDraw();
    ok = Restart();
  }
  ~PLAYING() {
    delete scene;
    g_PlayScene = nullptr;
    for (Font &f : g_Fonts) f.Release();
    for (DDSURFACEDATA &sd : g_DigitSheets) DDReleaseSurface(&sd);
    DDUnInit();
    ResetPlayDraw();
    HostCloseWindow();
  }
  bool Restart() {
    delete scene;
    g_PlayScene = nullptr;
    if (!LoadStageFile(stage.c_str(), 0, &g_StageSnapshot)) return false;
    scene = new cPlayScene;
    g_PlayScene = scene;
    for (int f = 0; f < kWarmFrames; ++f) Frame();
    return true;
  }
  bool Over() const {
    return scene->m_bInert || scene->m_nState == 4 || (!g_HeroList.empty() && g_HeroList.At(0).m_bDead);
  }
  // One frame: the scene with its drawing, the present, the window showing it.
  void Frame() {
    scene->Main();
    if (lpDTCon)
      DDPresent(60, 0, nullptr);
    else
      DDBlt(&g_PrimarySD, 0, 0, 640, 480, &g_BackBuffer, 0, 0, 0);
    HostShowPendingFrame();
  }
};

std::string CaseName(int bD3D, int stage, int output) {
  return std::string(bD3D ? "D3D" : "DD") + "/" + kStages[stage] + "/" + std::to_string(kOutputs[output][0]);
}

void Ours(benchmark::State &state) {
  const int bD3D = (int)state.range(0), stage = (int)state.range(1), output = (int)state.range(2);
  state.SetLabel(CaseName(bD3D, stage, output));
  PLAYING p(bD3D, kStages[stage], kOutputs[output][0], kOutputs[output][1]);
  if (!p.ok) return state.SkipWithError("the demo game's stage did not start");
  size_t charas = 0, attacks = 0, frames = 0;
  for (auto _ : state) {
    p.Frame();
    charas += g_CharaList.size();
    attacks += p.scene->m_lstAttack.size();
    ++frames;
    if (p.Over()) {
      state.PauseTiming();
      p.Restart();
      state.ResumeTiming();
    }
  }
  state.counters["charas"] = frames ? (double)charas / frames : 0;
  state.counters["attacks"] = frames ? (double)attacks / frames : 0;
}

// The rectangles of kRecordedFrames frames of the stage on Direct3D, with the textures
// they came from copied out (the device's textures go when the recording ends).
struct RECORDING {
  std::vector<std::vector<draw::DrawnRect>> frames;
  std::map<const draw::Canvas *, std::vector<uint32_t>> texels;
  std::map<const draw::Canvas *, std::pair<int, int>> sizes;
};

const RECORDING &Recording(int stage) {
  static std::map<int, RECORDING> cache;
  auto it = cache.find(stage);
  if (it != cache.end()) return it->second;
  RECORDING &r = cache[stage];
  PLAYING p(1, kStages[stage], 640, 480);
  if (!p.ok) return r;
  std::vector<draw::DrawnRect> rects;
  for (int f = 0; f < kRecordedFrames; ++f) {
    rects.clear();
    draw::RecordRects(&rects);
    p.scene->Main();
    draw::RecordRects(nullptr);
    DDPresent(60, 0, nullptr);
    for (const draw::DrawnRect &d : rects)
      if (d.texture && !r.texels.count(d.texture)) {
        const draw::Canvas &c = *d.texture;
        std::vector<uint32_t> px((size_t)c.width * c.height);
        for (int y = 0; y < c.height; ++y) std::memcpy(&px[(size_t)y * c.width], c.Row(y), (size_t)c.width * 4);
        r.texels[d.texture] = std::move(px);
        r.sizes[d.texture] = {c.width, c.height};
      }
    r.frames.push_back(rects);
    if (p.Over()) p.Restart();
  }
  return r;
}

void Peer(benchmark::State &state) {
  const int stage = (int)state.range(0), output = (int)state.range(1);
  state.SetLabel(std::string("SDL/") + kStages[stage] + "/" + std::to_string(kOutputs[output][0]));
  const RECORDING &rec = Recording(stage);
  if (rec.frames.empty()) return state.SkipWithError("nothing recorded");
  const int ow = kOutputs[output][0], oh = kOutputs[output][1];
  SDL_Window *window = SDL_CreateWindow("peer", 0, 0, ow, oh, SDL_WINDOW_HIDDEN);
  SDL_Renderer *r = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE) : nullptr;
  if (!r) return state.SkipWithError("no SDL renderer");
  SDL_Texture *picture = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, 640, 480);
  std::map<const draw::Canvas *, SDL_Texture *> textures;
  for (const auto &[canvas, px] : rec.texels) {
    auto [w, h] = rec.sizes.at(canvas);
    SDL_Texture *t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
    textures[canvas] = t;
  }
  SDL_RenderSetLogicalSize(r, 640, 480);
  SDL_RenderSetIntegerScale(r, SDL_TRUE);
  size_t f = 0;
  for (auto _ : state) {
    SDL_SetRenderTarget(r, picture);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const draw::DrawnRect &d : rec.frames[f++ % rec.frames.size()]) {
      SDL_Rect dst{d.x, d.y, d.w, d.h};
      const uint8_t a = (uint8_t)(d.diffuse >> 24), cr = (uint8_t)(d.diffuse >> 16), cg = (uint8_t)(d.diffuse >> 8),
                    cb = (uint8_t)d.diffuse;
      if (!d.texture) {
        SDL_SetRenderDrawBlendMode(r, d.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, cr, cg, cb, a);
        SDL_RenderFillRect(r, &dst);
        continue;
      }
      SDL_Texture *t = textures[d.texture];
      SDL_SetTextureBlendMode(t, d.keyed ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      SDL_SetTextureColorMod(t, cr, cg, cb);
      SDL_SetTextureAlphaMod(t, a);
      SDL_Rect src{d.sw < 0 ? d.sx + d.sw : d.sx, d.sh < 0 ? d.sy + d.sh : d.sy, std::abs(d.sw), std::abs(d.sh)};
      SDL_RenderCopyEx(r, t, &src, &dst, 0, nullptr,
                       (SDL_RendererFlip)((d.sw < 0 ? SDL_FLIP_HORIZONTAL : 0) | (d.sh < 0 ? SDL_FLIP_VERTICAL : 0)));
    }
    SDL_SetRenderTarget(r, nullptr);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, picture, nullptr, nullptr);
    SDL_RenderPresent(r);
  }
  for (auto &[c, t] : textures) SDL_DestroyTexture(t);
  SDL_DestroyTexture(picture);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
}

void Cases(benchmark::internal::Benchmark *b) {
  for (int bD3D : {1, 0})
    for (int s = 0; s < (int)std::size(kStages); ++s)
      for (int o = 0; o < (int)std::size(kOutputs); ++o) b->Args({bD3D, s, o});
}
BENCHMARK(Ours)->Apply(Cases)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void PeerCases(benchmark::internal::Benchmark *b) {
  for (int s = 0; s < (int)std::size(kStages); ++s)
    for (int o = 0; o < (int)std::size(kOutputs); ++o) b->Args({s, o});
}
BENCHMARK(Peer)->Apply(PeerCases)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char **argv) {
  // No display and no sound: SDL's dummy drivers, unless the caller chose others.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::fprintf(stderr, "bench_whole_frame: %s\n", SDL_GetError()), 1;
  qv_bench::Times t = qv_bench::Run(argc, argv);
  for (int s = 0; s < (int)std::size(kStages); ++s)
    for (int o = 0; o < (int)std::size(kOutputs); ++o) {
      const std::string peer = "Peer/" + std::to_string(s) + "/" + std::to_string(o);
      for (int bD3D : {1, 0}) {
        const std::string ours = "Ours/" + std::to_string(bD3D) + "/" + std::to_string(s) + "/" + std::to_string(o);
        std::printf("%-24s ", CaseName(bD3D, s, o).c_str());
        if (!qv_bench::PrintRatio(t, ours.c_str(), peer.c_str(), 1.5)) std::printf("(not measured)\n");
      }
    }
  SDL_Quit();
  return 0;
}
