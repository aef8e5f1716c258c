// The play screen's pictures at their bound: 256 pictures of 320 x 320 at 50 to 200 %
// scattered over the screen, shown by the show-picture command and drawn by the rear
// and front picture passes on DirectDraw and on Direct3D at 32 bits. The peer is
// memcpy of the bytes the passes draw: every row of every picture's part on the
// screen copied from that picture's own pixels (as much memory, as cold, as the
// pictures' surfaces), measured in the same run. ReplacedFrame is the frame of a flow
// that shows every picture again by its ID with the same file before the passes draw
// them, against the passes alone. Printed over interleaved repetitions: each ratio, and each
// median frame against the 16.7 ms of a frame at 60 a second; then a hash of the frame
// each back-end draws, to hold beside another build's. PictureLoad times one picture
// loaded by the command and removed (bitmaps of 16 x 16 to 2,048 x 2,048 at 8 and 24
// bits, a file that is not there, a row that names no file, and headless play's load
// without a graphics layer)
// against SDL_LoadBMP and SDL_ConvertSurfaceFormat of the same file; PictureShowAgain
// a picture shown again by its ID, the last of 1, 16 or 256, against a hash map of the
// displays by ID. Each row prints the units it pays the frame's guard and the
// nanoseconds a unit.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/database.h"
#include "data/system_data.h"
#include "engine/play_display.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "flow/ed_flow.h"
#include "flow/flow_cmds.h"
#include "flow/flow_labels.h"
#include "media/gfx/dd.h"
#include "platform/window.h"
#include "ratios.h"

namespace {

constexpr int kPictures = 256;
constexpr int kSide = 320;

// The picture: colours that change along both axes, and a see-through border and
// holes, as a drawn picture has.
void PictureRGB(int x, int y, uint8_t rgb[3]) {
  const bool clear = x < 8 || y < 8 || x >= kSide - 8 || y >= kSide - 8 || ((x / 40 + y / 40) % 7 == 3 && (x + y) % 40 < 20);
  if (clear) {
    rgb[0] = 255, rgb[1] = 0, rgb[2] = 255;
    return;
  }
  rgb[0] = (uint8_t)(x * 3 + 1), rgb[1] = (uint8_t)(y * 5 + 2), rgb[2] = (uint8_t)((x ^ y) | 1);
}

void Put16(std::vector<uint8_t> &v, uint32_t x) {
  v.push_back((uint8_t)x);
  v.push_back((uint8_t)(x >> 8));
}
void Put32(std::vector<uint8_t> &v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// A bottom-up .bmp of w x h of the picture's pattern (repeated past kSide) in the
// working folder: 24 bits a pixel, or 8 with a table of 256 colours (index 0 the
// see-through magenta).
bool WriteBitmap(const char *name, int w, int h, int nBpp) {
  const uint32_t pitch = ((uint32_t)w * (uint32_t)nBpp / 8 + 3) & ~3u, bytes = pitch * (uint32_t)h;
  const uint32_t table = nBpp == 8 ? 1024 : 0;
  std::vector<uint8_t> f;
  f.push_back('B'), f.push_back('M');
  Put32(f, 54 + table + bytes), Put32(f, 0), Put32(f, 54 + table);
  Put32(f, 40), Put32(f, (uint32_t)w), Put32(f, (uint32_t)h), Put16(f, 1), Put16(f, (uint32_t)nBpp);
  for (int i = 0; i < 6; ++i) Put32(f, 0);
  if (nBpp == 8) {
    Put32(f, 0xFF00FF);
    for (uint32_t i = 1; i < 256; ++i) Put32(f, (i * 3) << 16 | (255 - i) << 8 | (i * 7 & 255));
  }
  for (int row = h - 1; row >= 0; --row) {
    const size_t at = f.size();
    for (int x = 0; x < w; ++x) {
      uint8_t rgb[3];
      PictureRGB(x % kSide, row % kSide, rgb);
      if (nBpp == 8)
        f.push_back(rgb[0] == 255 && rgb[1] == 0 && rgb[2] == 255 ? 0 : (uint8_t)(1 + (rgb[0] ^ rgb[2]) % 255));
      else
        f.push_back(rgb[2]), f.push_back(rgb[1]), f.push_back(rgb[0]);
    }
    f.resize(at + pitch, 0);
  }
  FILE *fp = std::fopen(name, "wb");
  if (!fp) return false;
  bool ok = std::fwrite(f.data(), 1, f.size(), fp) == f.size();
  return std::fclose(fp) == 0 && ok;
}

// A 24-bit picture of kSide x kSide.
bool WritePicture(const char *name) { return WriteBitmap(name, kSide, kSide, 24); }

// A folder of its own for the picture file; the program's paths are relative to it.
bool EnterScratchFolder() {
  static bool entered = false;
  if (entered) return true;
  char dir[] = "/tmp/qv_bench_pictures_XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0 || !WritePicture("pic.bmp")) return false;
  entered = true;
  return true;
}

// Where picture i goes and how large: a fixed sequence of its own spreads them over
// the screen, each with its centre on it, at scales from 50 to 200 %.
struct PLACE {
  int x, y, nScale, bFront;
};
std::vector<PLACE> Places() {
  std::vector<PLACE> places;
  uint32_t state = 2024;
  auto draw = [&](int n) {
    state = state * 1664525u + 1013904223u;
    return (int)((state >> 8) % (uint32_t)n);
  };
  for (int i = 0; i < kPictures; ++i) {
    PLACE p;
    p.nScale = 50 + draw(151);
    const int w = kSide * p.nScale / 100;
    p.x = draw(640) - w / 2;
    p.y = draw(480) - w / 2;
    p.bFront = i % 2;
    places.push_back(p);
  }
  return places;
}

// The show-picture command of picture i: Picture row 1 with ID i + 1, at screen dots.
cEdFlowCmd ShowCmd(int i, const PLACE &p) {
  cEdFlowCmd c;
  c.m_byKind = FLOWCMD_SHOWPICTURE;
  c.m_nParam.resize((size_t)c.ParamCount());
  c.m_nParam.At(0) = 1;
  c.m_nParam.At(1) = 3;  // screen coordinates: blocks and dots
  c.m_nParam.At(4) = p.x;
  c.m_nParam.At(5) = p.y;
  c.m_nParam.At(6) = p.bFront;
  c.m_nParam.At(7) = p.nScale;
  c.m_nParam.At(12) = 1;
  c.m_nParam.At(13) = i + 1;
  return c;
}

// The back-ends of a row: 0 DirectDraw, 1 Direct3D, 2 none (headless play, where
// no load can make a surface).
enum { BACKEND_DD, BACKEND_D3D, BACKEND_NONE };

// The graphics layer on a back-end (none for BACKEND_NONE), the play display's seam
// and a play scene whose Picture row 1 names the file; the error box of a failed
// load is answered.
struct PLAYSCREEN {
  cPlayScene *scene = nullptr;
  int bGraphics = 0;
  PLAYSCREEN(int nBackEnd, const std::string &file) {
    ResetPlayShell();
    g_SystemData.SetDefault();
    if (nBackEnd != BACKEND_NONE) {
      DDInit(nBackEnd == BACKEND_D3D, nullptr, 640, 480, 32, 0, 0, 1, 60, 0, g_Surfaces, g_SurfaceDefs, SURFACE_COUNT);
      DDSetTransmit(255, 0, 255);
      bGraphics = 1;
    }
    SetMessageBoxScript({IDOK});
    g_Database.m_Picture.assign(2, cDbPicture());
    g_Database.m_Picture.At(1).m_strFile = file;
    LinkPlayDisplay();
    scene = new cPlayScene;
    g_PlayScene = scene;
  }
  ~PLAYSCREEN() {
    ClearPictures();
    delete scene;
    g_PlayScene = nullptr;
    g_Database.m_Picture.clear();
    EndMessageBoxScript();
    if (bGraphics) DDUnInit();
    ResetPlayShell();
  }
  // What the frame's work holds now; it starts again from nothing.
  int64_t TakeUnits() {
    const int64_t n = scene->m_Budget.nWork;
    scene->m_Budget = FRAMEBUDGET();
    return n;
  }
};

// The graphics layer without a window and a play scene showing the 256 pictures.
struct PICTURES {
  std::vector<cEdFlowCmd> cmds;
  bool ok = false;
  PLAYSCREEN screen;
  cPlayScene *scene;
  explicit PICTURES(int bD3D) : ok(EnterScratchFolder()), screen(bD3D ? BACKEND_D3D : BACKEND_DD, "pic.bmp"), scene(screen.scene) {
    if (!ok) return;
    std::vector<PLACE> places = Places();
    for (int i = 0; i < kPictures; ++i) cmds.push_back(ShowCmd(i, places[(size_t)i]));
    // The loads take several frames' work (the guard lets a frame load about 70).
    for (cEdFlowCmd &c : cmds) {
      scene->m_Budget = FRAMEBUDGET();
      CmdShowPicture(nullptr, &c);
    }
    ok = g_PlayScene->m_lstPicture.size() == (size_t)kPictures;
  }
  void ShowAll() {
    for (cEdFlowCmd &c : cmds) CmdShowPicture(nullptr, &c);
  }
  void Draw() {
    DrawPictures(&g_BackBuffer, 0, 0);
    DrawPictures(&g_BackBuffer, 1, 0);
  }
};

// The part of each picture on the screen, as the passes draw it.
struct SHOWN {
  int x, y, w, h;
};
std::vector<SHOWN> ShownParts() {
  std::vector<SHOWN> parts;
  for (const PLACE &p : Places()) {
    const int w = (kSide * p.nScale + 50) / 100;
    const int x0 = std::max(p.x, 0), y0 = std::max(p.y, 0);
    const int x1 = std::min(p.x + w, 640), y1 = std::min(p.y + w, 480);
    if (x1 > x0 && y1 > y0) parts.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  return parts;
}

double DrawnBytes() {
  double n = 0;
  for (const SHOWN &s : ShownParts()) n += (double)s.w * s.h * 4;
  return n;
}

// range(0): 1 draws through Direct3D, 0 through DirectDraw.
void PicturePasses(benchmark::State &state) {
  PICTURES pictures((int)state.range(0));
  if (!pictures.ok) {
    state.SkipWithError("the pictures were not shown");
    return;
  }
  pictures.scene->m_Budget = FRAMEBUDGET();
  for (auto _ : state) pictures.Draw();
  state.counters["MB"] = DrawnBytes() / 1e6;
  qv_bench::CountUnits(state, pictures.scene->m_Budget.nWork);
}
BENCHMARK(PicturePasses)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same frame after every picture was shown again by its ID with the same file.
void ReplacedFrame(benchmark::State &state) {
  PICTURES pictures((int)state.range(0));
  if (!pictures.ok) {
    state.SkipWithError("the pictures were not shown");
    return;
  }
  pictures.scene->m_Budget = FRAMEBUDGET();
  for (auto _ : state) {
    pictures.ShowAll();
    pictures.Draw();
  }
  if (g_PlayScene->m_lstPicture.size() != (size_t)kPictures) state.SkipWithError("pictures were lost");
  qv_bench::CountUnits(state, pictures.scene->m_Budget.nWork);
}
BENCHMARK(ReplacedFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor: each drawn row copied from its picture's own 400 KB of pixels, read on
// from where the last row of that picture stopped.
void PictureMemcpy(benchmark::State &state) {
  const std::vector<SHOWN> parts = ShownParts();
  std::vector<std::vector<uint32_t>> sources(parts.size(), std::vector<uint32_t>((size_t)kSide * kSide));
  for (size_t k = 0; k < parts.size(); ++k)
    for (int i = 0; i < kSide * kSide; ++i) sources[k][(size_t)i] = 0x01010101u * (uint32_t)(k + 1) + (uint32_t)i;
  std::vector<uint32_t> screen(640 * 480);
  for (auto _ : state) {
    for (size_t k = 0; k < parts.size(); ++k) {
      const SHOWN &s = parts[k];
      const uint32_t *src = sources[k].data();
      size_t at = 0;
      for (int y = s.y; y < s.y + s.h; ++y) {
        if (at + (size_t)s.w > sources[k].size()) at = 0;
        std::memcpy(&screen[(size_t)y * 640 + s.x], src + at, (size_t)s.w * 4);
        at += (size_t)s.w;
      }
    }
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.counters["MB"] = DrawnBytes() / 1e6;
}
BENCHMARK(PictureMemcpy)->Unit(benchmark::kMillisecond);

// ---- a picture's load and its show again by ID ----

// The bitmaps a load reads: shape i of kLoadShapes at 8 or 24 bits; the last
// two are loads that fail: the one before the last names a file that is not
// there, the last is a row that names no file.
struct LOADSHAPE {
  int w, h;
};
constexpr LOADSHAPE kLoadShapes[] = {{16, 16}, {64, 64}, {320, 320}, {640, 480}, {1024, 1024}, {2048, 2048}, {0, 0}, {0, 0}};
constexpr int kLoadShapeCount = (int)(sizeof kLoadShapes / sizeof kLoadShapes[0]);
constexpr int kMissingShape = kLoadShapeCount - 2;
constexpr int kNoFileShape = kLoadShapeCount - 1;

std::string LoadFileName(int nShape, int nBpp) {
  const LOADSHAPE &s = kLoadShapes[nShape];
  if (nShape == kNoFileShape) return "";
  if (nShape == kMissingShape) return "missing.bmp";
  std::string name = "load_" + std::to_string(s.w) + "x" + std::to_string(s.h) + "_" + std::to_string(nBpp) + ".bmp";
  if (access(name.c_str(), R_OK) != 0 && !WriteBitmap(name.c_str(), s.w, s.h, nBpp)) return "";
  return name;
}


// One picture loaded by the show-picture command (no ID: a new surface each time)
// and removed again: range(0) the back-end, range(1) the shape, range(2) its bits.
void PictureLoad(benchmark::State &state) {
  if (!EnterScratchFolder()) return state.SkipWithError("no scratch folder");
  const int nShape = (int)state.range(1), nBpp = (int)state.range(2);
  const std::string file = LoadFileName(nShape, nBpp);
  if (file.empty() && nShape != kNoFileShape) return state.SkipWithError("the bitmap was not written");
  PLAYSCREEN screen((int)state.range(0), file);
  cEdFlowCmd show = ShowCmd(0, PLACE{0, 0, 100, 0});
  show.m_nParam.At(12) = 0;
  int64_t nUnits = 0;
  size_t nShown = 0;
  for (auto _ : state) {
    CmdShowPicture(nullptr, &show);
    nShown += g_PlayScene->m_lstPicture.size();
    ClearPictures();
    nUnits += screen.TakeUnits();
  }
  const bool bLoads = state.range(0) != BACKEND_NONE && nShape < kMissingShape;
  if (bLoads != (nShown == (size_t)state.iterations())) state.SkipWithError("the loads did not go as they should");
  qv_bench::CountUnits(state, nUnits);
  state.counters["pixels"] = (double)kLoadShapes[nShape].w * kLoadShapes[nShape].h;
}
BENCHMARK(PictureLoad)
    ->ArgsProduct({{BACKEND_DD, BACKEND_D3D}, benchmark::CreateDenseRange(0, kMissingShape - 1, 1), {8, 24}})
    ->Args({BACKEND_DD, kMissingShape, 8})
    ->Args({BACKEND_D3D, kMissingShape, 8})
    ->Args({BACKEND_DD, kNoFileShape, 8})
    ->Args({BACKEND_D3D, kNoFileShape, 8})
    ->Args({BACKEND_NONE, 3, 8})
    ->Unit(benchmark::kMicrosecond);

// The peer: what a user would write with SDL for the same picture, the bitmap read,
// converted to the screen's 32 bits with its see-through colour, and freed.
void SdlPictureLoad(benchmark::State &state) {
  if (!EnterScratchFolder()) return state.SkipWithError("no scratch folder");
  const int nShape = (int)state.range(0), nBpp = (int)state.range(1);
  const std::string file = LoadFileName(nShape, nBpp);
  for (auto _ : state) {
    SDL_Surface *bmp = SDL_LoadBMP(file.c_str());
    if (!bmp) continue;
    SDL_Surface *converted = SDL_ConvertSurfaceFormat(bmp, SDL_PIXELFORMAT_XRGB8888, 0);
    SDL_FreeSurface(bmp);
    if (converted) SDL_SetColorKey(converted, SDL_TRUE, 0x00FF00FF);
    benchmark::DoNotOptimize(converted);
    SDL_FreeSurface(converted);
  }
  state.counters["pixels"] = (double)kLoadShapes[nShape].w * kLoadShapes[nShape].h;
}
BENCHMARK(SdlPictureLoad)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kMissingShape - 1, 1), {8, 24}})
    ->Args({kMissingShape, 8})
    ->Unit(benchmark::kMicrosecond);

// A picture shown again by its ID with the same file, as an item's list does many
// times a frame: range(0) the back-end, range(1) the pictures on the screen (IDs 1
// to n, 64 x 64 at 8 bits), the one shown again the last of them. With no back-end
// no picture was ever loaded: each show is a load that fails.
void PictureShowAgain(benchmark::State &state) {
  if (!EnterScratchFolder()) return state.SkipWithError("no scratch folder");
  const int nPictures = (int)state.range(1);
  PLAYSCREEN screen((int)state.range(0), LoadFileName(1, 8));
  std::vector<cEdFlowCmd> cmds;
  for (int i = 0; i < nPictures; ++i) cmds.push_back(ShowCmd(i, PLACE{i, i, 100, 0}));
  for (cEdFlowCmd &c : cmds) CmdShowPicture(nullptr, &c);
  screen.TakeUnits();
  cEdFlowCmd &again = cmds.back();
  int64_t nUnits = 0;
  for (auto _ : state) {
    CmdShowPicture(nullptr, &again);
    nUnits += screen.TakeUnits();
  }
  const size_t nExpected = state.range(0) == BACKEND_NONE ? 0 : (size_t)nPictures;
  if (g_PlayScene->m_lstPicture.size() != nExpected) state.SkipWithError("the pictures are not as shown");
  qv_bench::CountUnits(state, nUnits);
}
BENCHMARK(PictureShowAgain)
    ->ArgsProduct({{BACKEND_DD, BACKEND_D3D}, {1, 16, 256}})
    ->Args({BACKEND_NONE, 1})
    ->Unit(benchmark::kNanosecond);

// The peer: the displays kept by ID in a hash map, the picture found and its place
// and size set anew.
void MapShowAgain(benchmark::State &state) {
  struct SHOWN {
    int x, y, w, h, nFile;
  };
  std::unordered_map<int, SHOWN> shown;
  const int nPictures = (int)state.range(0);
  for (int i = 1; i <= nPictures; ++i) shown[i] = SHOWN{i, i, 64, 64, 1};
  int k = 0;
  for (auto _ : state) {
    auto it = shown.find(nPictures);
    if (it != shown.end() && it->second.nFile == 1) it->second = SHOWN{k & 255, k & 127, 64, 64, 1};
    benchmark::DoNotOptimize(it);
    ++k;
  }
}
BENCHMARK(MapShowAgain)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kNanosecond);

// A hash of the frame the passes draw on a cleared screen (FNV-1a of its rows), so that
// two builds' runs show whether they draw the same bytes.
uint64_t DrawnFrameHash(int bD3D) {
  PICTURES pictures(bD3D);
  if (!pictures.ok) return 0;
  DDFillRGB(&g_BackBuffer, 0x204060);
  pictures.Draw();
  cSurfaceLock lock;
  if (!lock.Lock(&g_BackBuffer)) return 0;
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < 480; ++y)
    for (int i = 0; i < 640 * lock.m_nBytesPerPixel; ++i) h = (h ^ lock.Row(y)[i]) * 1099511628211ull;
  return h;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void PrintBudget(const qv_bench::Times &t, const char *name, double ms) {
  auto it = t.find(name);
  if (it == t.end()) return;
  const double m = Median(it->second);
  std::printf("%-22s median %7.3f ms  (budget %.1f ms %s)\n", name, m, ms, m <= ms ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char **argv) {
  qv_bench::Times t = qv_bench::Run(argc, argv);
  std::printf("drawn a frame: %zu pictures on the screen, %.1f MB\n", ShownParts().size(), DrawnBytes() / 1e6);
  std::printf("frame hash: DirectDraw %016llx, Direct3D %016llx\n", (unsigned long long)DrawnFrameHash(0),
              (unsigned long long)DrawnFrameHash(1));
  for (const char *ours : {"PicturePasses/0", "PicturePasses/1"}) qv_bench::PrintRatio(t, ours, "PictureMemcpy", 0);
  qv_bench::PrintRatio(t, "ReplacedFrame/0", "PicturePasses/0", 0);
  qv_bench::PrintRatio(t, "ReplacedFrame/1", "PicturePasses/1", 0);
  for (const char *name : {"PicturePasses/0", "PicturePasses/1", "ReplacedFrame/0", "ReplacedFrame/1"})
    PrintBudget(t, name, 16.7);
  for (int nShape = 0; nShape < kLoadShapeCount; ++nShape)
    for (const char *bits : {"8", "24"}) {
      const std::string peer = "SdlPictureLoad/" + std::to_string(nShape) + "/" + bits;
      for (const char *backEnd : {"0", "1"})
        qv_bench::PrintRatio(t, ("PictureLoad/" + std::string(backEnd) + "/" + std::to_string(nShape) + "/" + bits).c_str(),
                             peer.c_str(), 0);
    }
  for (const char *n : {"1", "16", "256"})
    for (const char *backEnd : {"0", "1", "2"})
      qv_bench::PrintRatio(t, ("PictureShowAgain/" + std::string(backEnd) + "/" + n).c_str(),
                           (std::string("MapShowAgain/") + n).c_str(), 0);
  return 0;
}
