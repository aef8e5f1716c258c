// What a message on the play screen costs after its set-up (bench_engine_frame's
// MessageSetUp rows time that): shown again by its ID with a text of its size, its
// shown values refreshed, and its surface drawn, on DirectDraw and Direct3D at 32
// bits and, for the show again, in headless play (no graphics layer: the text is
// measured, nothing drawn), each with the units it pays the frame's guard and the
// nanoseconds a unit. The peers are what a user would write with SDL for the same
// work in the same binary: a text of the same cells drawn anew into its surface
// (the surface filled, one colour-keyed 16 x 16 cell copied from a sheet for every
// letter), the same surface copied colour-keyed onto the screen, and for headless
// play the displays kept by ID in a hash map, the text copied and its letters
// counted. Printed over interleaved repetitions: each row against its peer.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/globals.h"
#include "data/system_data.h"
#include "engine/message.h"
#include "engine/play_display.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "flow/ed_flow.h"
#include "flow/flow_cmds.h"
#include "flow/flow_labels.h"
#include "flow/status_op.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "ratios.h"

namespace {

enum { BACKEND_DD, BACKEND_D3D, BACKEND_NONE };

// The texts: 8 x "hello world " on one line (96 bytes, 80 letters), "Hello!",
// 40 x 20 letters, and 60 codes of seven bytes (#C12_9Z) in lines of 20.
enum MSGTEXT { MSGTEXT_HELLO8, MSGTEXT_SHORT, MSGTEXT_BLOCK, MSGTEXT_CODES, MSGTEXT_KINDS };

std::string BenchText(int nText) {
  std::string text;
  switch (nText) {
    case MSGTEXT_HELLO8:
      for (int i = 0; i < 8; ++i) text += "hello world ";
      break;
    case MSGTEXT_SHORT: text = "Hello!"; break;
    case MSGTEXT_BLOCK:
      for (int i = 0; i < 20; ++i) text += std::string(40, 'A') + (i < 19 ? "\n" : "");
      break;
    case MSGTEXT_CODES:
      for (int i = 0; i < 60; ++i) text += i % 20 == 19 ? "#C12_9Z\n" : "#C12_9Z";
      break;
    default: break;
  }
  return text;
}

// The letters a text shows (codes expanded into nine digits each), for the peers.
int ShownLetters(int nText) {
  switch (nText) {
    case MSGTEXT_HELLO8: return 80;
    case MSGTEXT_SHORT: return 6;
    case MSGTEXT_BLOCK: return 800;
    case MSGTEXT_CODES: return 60;  // 7 shown, the rest blanks
    default: return 0;
  }
}

// The graphics layer on a back-end with the message font (none for BACKEND_NONE:
// headless play's font cells), the play display's seam and a play scene, and the
// common variable the codes show.
struct MSGSCREEN {
  cPlayScene *scene = nullptr;
  int bGraphics = 0;
  cVector<int32_t> common;
  FONTDESC font{};
  explicit MSGSCREEN(int nBackEnd) {
    ResetPlayShell();
    g_SystemData.SetDefault();
    common = g_CommonVars;
    g_CommonVars.assign(1001, 0);
    g_CommonVars.At(12) = 7;
    font = g_FontDescs[1];
    if (nBackEnd != BACKEND_NONE) {
      DDInit(nBackEnd == BACKEND_D3D, nullptr, 640, 480, 32, 0, 0, 1, 60, 0, g_Surfaces, g_SurfaceDefs, SURFACE_COUNT);
      DDSetTransmit(255, 0, 255);
      // The player's way on each back-end: the glyph cache on DirectDraw, not on Direct3D.
      g_FontDescs[1].nCache = nBackEnd == BACKEND_DD ? 1 : 0;
      DDCreateFonts(g_Fonts, g_FontDescs, 3);
      bGraphics = 1;
    }
    LinkPlayDisplay();
    scene = new cPlayScene;
    g_PlayScene = scene;
  }
  ~MSGSCREEN() {
    scene->m_lstMessage.clear();
    ClearMessageSurfaces();
    delete scene;
    g_PlayScene = nullptr;
    if (bGraphics) {
      for (Font &f : g_Fonts) f.Release();
      DDUnInit();
    }
    g_FontDescs[1] = font;
    g_CommonVars = common;
    ResetPlayShell();
  }
  int64_t TakeUnits() {
    const int64_t n = scene->m_Budget.nWork;
    scene->m_Budget = FRAMEBUDGET();
    return n;
  }
};

// The message command of a text under ID 1 that stays to the stage's end, at the
// screen's centre; codes expanded when the text has them, refreshed every frame
// when bRefresh.
cEdFlowCmd MessageCmd(const std::string &text, int bCodes, int bRefresh) {
  cEdFlowCmd c;
  c.m_byKind = FLOWCMD_MESSAGE;
  c.m_nParam.resize((size_t)c.ParamCount());
  c.m_strText = text;
  c.m_nParam.At(6) = 1;
  c.m_nParam.At(9) = bCodes;
  c.m_nParam.At(11) = bRefresh;
  c.m_nParam.At(12) = 1;
  c.m_nParam.At(13) = 1;
  c.m_nParam.At(16) = bRefresh;
  return c;
}

// Headless play measures as the drawn play's font does (see PlayHeadless).
struct HEADLESSFONT {
  std::unique_ptr<cHeadlessMsgFont> cells;
  explicit HEADLESSFONT(int nBackEnd) {
    if (nBackEnd == BACKEND_NONE) cells = std::make_unique<cHeadlessMsgFont>();
  }
};

// A message shown again by its ID with its own text (the same size: its surface
// kept, the text drawn into it anew; headless, only measured): range(0) the
// back-end, range(1) the text.
void MessageShowAgain(benchmark::State &state) {
  const int nBackEnd = (int)state.range(0), nText = (int)state.range(1);
  MSGSCREEN screen(nBackEnd);
  HEADLESSFONT cells(nBackEnd);
  cEdFlowCmd cmd = MessageCmd(BenchText(nText), nText == MSGTEXT_CODES, 0);
  CmdMessage(nullptr, &cmd, 0);
  screen.TakeUnits();
  int64_t nUnits = 0;
  for (auto _ : state) {
    CmdMessage(nullptr, &cmd, 0);
    nUnits += screen.TakeUnits();
  }
  if (screen.scene->m_lstMessage.size() != 1) state.SkipWithError("the message was not shown again in its place");
  qv_bench::CountUnits(state, nUnits);
}
BENCHMARK(MessageShowAgain)
    ->ArgsProduct({{BACKEND_DD, BACKEND_D3D, BACKEND_NONE}, benchmark::CreateDenseRange(0, MSGTEXT_KINDS - 1, 1)})
    ->Unit(benchmark::kMicrosecond);

// A message's frame on the screen: range(0) the back-end, range(1) the text,
// range(2) 0 its surface drawn, 1 its codes refreshed as well, their value
// changing every frame and the text drawn anew (the same size), 2 refreshed to the
// same value. Every text but the codes has no codes: its refresh is the drawing alone.
void MessageFrame(benchmark::State &state) {
  const int nBackEnd = (int)state.range(0), nText = (int)state.range(1), nRefresh = (int)state.range(2);
  MSGSCREEN screen(nBackEnd);
  cEdFlowCmd cmd = MessageCmd(BenchText(nText), nText == MSGTEXT_CODES, nRefresh != 0);
  CmdMessage(nullptr, &cmd, 0);
  screen.TakeUnits();
  int64_t nUnits = 0;
  for (auto _ : state) {
    ++screen.scene->m_nFrame;
    if (nRefresh == 1) g_CommonVars.At(12) = (int32_t)(screen.scene->m_nFrame % 1000);
    DrawMessages(0);
    nUnits += screen.TakeUnits();
  }
  if (screen.scene->m_lstMessage.size() != 1) state.SkipWithError("the message ended");
  qv_bench::CountUnits(state, nUnits);
}
BENCHMARK(MessageFrame)
    ->ArgsProduct({{BACKEND_DD, BACKEND_D3D}, benchmark::CreateDenseRange(0, MSGTEXT_KINDS - 1, 1), {0}})
    ->ArgsProduct({{BACKEND_DD, BACKEND_D3D}, {MSGTEXT_CODES}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

// The size a text's surface has on the screen (the font's cells of 16 dots, 2 more).
void TextCells(int nText, int &w, int &h) {
  const std::string text = BenchText(nText);
  int nLines = 1, nLine = 0, nWidest = 0;
  for (char c : text) {
    if (c == '\n') {
      ++nLines;
      nLine = 0;
      continue;
    }
    nWidest = std::max(nWidest, ++nLine);
  }
  if (nText == MSGTEXT_CODES) nWidest = 20 * 9;
  w = nWidest * 16 + 2;
  h = nLines * 16 + 2;
}

// The peer of the drawn rows: the text drawn anew into a surface of its size with
// SDL (filled, then a 16 x 16 colour-keyed cell of a glyph sheet copied for each
// letter shown) when range(1) is 1, and the surface copied colour-keyed onto the
// screen: range(0) the text.
void SdlTextFrame(benchmark::State &state) {
  const int nText = (int)state.range(0), bRedraw = (int)state.range(1);
  int w = 0, h = 0;
  TextCells(nText, w, h);
  SDL_Surface *screen = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_XRGB8888);
  SDL_Surface *text = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XRGB8888);
  SDL_Surface *glyphs = SDL_CreateRGBSurfaceWithFormat(0, 16 * 64, 16, 32, SDL_PIXELFORMAT_XRGB8888);
  for (int i = 0; i < 64; ++i) {
    SDL_Rect stroke = {i * 16 + 2, 2, 10, 12};
    SDL_FillRect(glyphs, &stroke, 0x00F0F0F0);
  }
  SDL_SetColorKey(glyphs, SDL_TRUE, 0);
  SDL_SetColorKey(text, SDL_TRUE, 0);
  const int nLetters = ShownLetters(nText);
  const int nColumns = std::max(1, (w - 2) / 16);
  for (auto _ : state) {
    if (bRedraw) {
      SDL_FillRect(text, nullptr, 0);
      for (int i = 0; i < nLetters; ++i) {
        SDL_Rect from = {(i % 64) * 16, 0, 16, 16};
        SDL_Rect to = {1 + (i % nColumns) * 16, 1 + (i / nColumns) * 16, 16, 16};
        SDL_BlitSurface(glyphs, &from, text, &to);
      }
    }
    SDL_Rect at = {320 - w / 2, 240 - h / 2, w, h};
    SDL_BlitSurface(text, nullptr, screen, &at);
    benchmark::DoNotOptimize(screen->pixels);
  }
  SDL_FreeSurface(glyphs);
  SDL_FreeSurface(text);
  SDL_FreeSurface(screen);
}
BENCHMARK(SdlTextFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(0, MSGTEXT_KINDS - 1, 1), {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The peer of headless play's show again: the displays kept by ID in a hash map,
// the text copied into the one found and its letters counted.
void MapTextAgain(benchmark::State &state) {
  const std::string text = BenchText((int)state.range(0));
  std::unordered_map<int, std::string> shown;
  shown[1] = text;
  for (auto _ : state) {
    auto it = shown.find(1);
    it->second = text;
    int n = 0;
    for (char c : it->second) n += c != '\n';
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(MapTextAgain)->DenseRange(0, MSGTEXT_KINDS - 1, 1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  qv_bench::Times t = qv_bench::Run(argc, argv);
  for (int nText = 0; nText < MSGTEXT_KINDS; ++nText) {
    const std::string n = std::to_string(nText);
    for (const char *backEnd : {"0", "1"}) {
      qv_bench::PrintRatio(t, ("MessageShowAgain/" + std::string(backEnd) + "/" + n).c_str(),
                           ("SdlTextFrame/" + n + "/1").c_str(), 0);
      qv_bench::PrintRatio(t, ("MessageFrame/" + std::string(backEnd) + "/" + n + "/0").c_str(),
                           ("SdlTextFrame/" + n + "/0").c_str(), 0);
    }
    qv_bench::PrintRatio(t, ("MessageShowAgain/2/" + n).c_str(), ("MapTextAgain/" + n).c_str(), 0);
  }
  for (const char *backEnd : {"0", "1"})
    for (const char *refresh : {"1", "2"})
      qv_bench::PrintRatio(t, ("MessageFrame/" + std::string(backEnd) + "/3/" + refresh).c_str(), "SdlTextFrame/3/1",
                           0);
  return 0;
}
