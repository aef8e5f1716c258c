// Loading a large stage (1,000 x 200 blocks, 2,000 placed objects) through the
// stage loader, and a common palette of 8 MB of minimal charas, each against a
// plain read of the same file; and the heap each load holds at its peak, per
// byte of the file.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <vector>

#include "data/common_palette.h"
#include "data/stage_data.h"
#include "ratios.h"

// ---- heap accounting: while switched on, every operator new and delete of the
// program is counted (off, they cost the timed loads nothing) ----

namespace {
bool s_bCounting = false;
int64_t s_nLive = 0, s_nPeak = 0;  // the loads run on this thread alone

void *Counted(size_t n) {
  void *p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  if (s_bCounting) {
    s_nLive += (int64_t)malloc_usable_size(p);
    if (s_nLive > s_nPeak) s_nPeak = s_nLive;
  }
  return p;
}

void Uncounted(void *p) {
  if (!p) return;
  if (s_bCounting) s_nLive -= (int64_t)malloc_usable_size(p);
  std::free(p);
}
}  // namespace

void *operator new(size_t n) { return Counted(n); }
void *operator new[](size_t n) { return Counted(n); }
void operator delete(void *p) noexcept { Uncounted(p); }
void operator delete[](void *p) noexcept { Uncounted(p); }
void operator delete(void *p, size_t) noexcept { Uncounted(p); }
void operator delete[](void *p, size_t) noexcept { Uncounted(p); }

namespace {

const char *kStagePath = "bench_stage.lvlx_782";
const char *kPalettePath = "bench_palette.ccolx";

size_t WriteLargeStage() {
  g_DataVersion = kDataVersion;
  g_bStripCR = 1;
  cStageData s;
  s.m_nWidth = 1000;
  s.m_nHeight = 200;
  s.m_PaletteBlocks.resize(2);
  s.m_PaletteBlocks.At(1).m_sGraphic = 1;
  s.m_PlacedBlocks.reserve(200000);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 1000; ++x) {
      cEdBlock b;
      b.m_sX = (int16_t)x;
      b.m_sY = (int16_t)y;
      b.m_sGraphic = (int16_t)(1 + (x + y) % 7);
      s.m_PlacedBlocks.push_back(b);
    }
  cEdChara hero;
  hero.m_sGraphic = 1;
  hero.m_byControl = 0;
  s.m_PlacedCharas.push_back(hero);
  for (int i = 1; i < 1000; ++i) {
    cEdChara c;
    c.m_sX = (int16_t)(i % 1000);
    c.m_sY = (int16_t)(i % 200);
    c.m_sGraphic = 2;
    s.m_PlacedCharas.push_back(c);
  }
  for (int i = 0; i < 1000; ++i) {
    cEdItem it;
    it.m_sX = (int16_t)i;
    it.m_sY = 5;
    it.m_sGraphic = 1;
    s.m_PlacedItems.push_back(it);
  }
  s.SaveFile(kStagePath);
  return (size_t)std::filesystem::file_size(kStagePath);
}

// A palette file of 8 MB: its charas all zero bytes, the smallest body a chara
// can have (no fields, no strings, position, item link and no flags,
// conditions or flows); two blocks and two items.
size_t WriteZeroCharaPalette() {
  constexpr size_t kCharaBytes = 28;
  constexpr size_t kCharas = (8u << 20) / kCharaBytes;
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) { out.insert(out.end(), (uint8_t *)&v, (uint8_t *)&v + 4); };
  u32(kDataVersion);
  u32(0);  // the palette's own fields
  u32(0);  // and strings
  u32(0);  // no blocks
  u32((uint32_t)kCharas);
  out.resize(out.size() + kCharas * kCharaBytes, 0);
  u32(0);  // no items
  FILE *fp = std::fopen(kPalettePath, "wb");
  if (fp) {
    std::fwrite(out.data(), 1, out.size(), fp);
    std::fclose(fp);
  }
  return (size_t)std::filesystem::file_size(kPalettePath);
}

size_t StageBytes() {
  static size_t s_nBytes = WriteLargeStage();
  return s_nBytes;
}

size_t PaletteBytes() {
  static size_t s_nBytes = WriteZeroCharaPalette();
  return s_nBytes;
}

template <class T>
void Release(cVector<T> &list) {
  cVector<T>().swap(list);
}

// The loaded stage and palette give their heap back, so a load starts from nothing.
void ReleaseLoaded() {
  Release(g_StageData.m_PlacedBlocks);
  Release(g_StageData.m_PlacedCharas);
  Release(g_StageData.m_PlacedItems);
  Release(g_CommonPalette.m_Blocks);
  Release(g_CommonPalette.m_Charas);
  Release(g_CommonPalette.m_Items);
}

// Heap held at the load's peak beyond what was held before it, per byte of the
// file. What was loaded before is given back first, so nothing older is freed
// (and subtracted) while the load is counted.
template <class Fn>
double PeakHeapPerFileByte(size_t nFileBytes, Fn load) {
  ReleaseLoaded();
  s_nLive = s_nPeak = 0;
  s_bCounting = true;
  load();
  s_bCounting = false;
  double ratio = (double)s_nPeak / (double)nFileBytes;
  ReleaseLoaded();
  return ratio;
}

void SetPerMegabyte(benchmark::State &state, size_t n) {
  state.SetBytesProcessed((int64_t)(n * state.iterations()));
  state.counters["s_per_MB"] =
      benchmark::Counter((double)n / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void LoadEach(benchmark::State &state, cRecord &rec, const char *path, size_t n) {
  for (auto _ : state) {
    int ok = rec.LoadFile(path);
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("the file did not load");
  }
  SetPerMegabyte(state, n);
}

void BM_StageLoad(benchmark::State &state) { LoadEach(state, g_StageData, kStagePath, StageBytes()); }
void BM_PaletteLoad(benchmark::State &state) { LoadEach(state, g_CommonPalette, kPalettePath, PaletteBytes()); }

void PlainRead(benchmark::State &state, const char *path, size_t n) {
  std::vector<char> buf(n);
  for (auto _ : state) {
    FILE *fp = std::fopen(path, "rb");
    size_t got = fp ? std::fread(buf.data(), 1, n, fp) : 0;
    if (fp) std::fclose(fp);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(buf.data());
  }
  SetPerMegabyte(state, n);
}

void BM_StageFread(benchmark::State &state) { PlainRead(state, kStagePath, StageBytes()); }
void BM_PaletteFread(benchmark::State &state) { PlainRead(state, kPalettePath, PaletteBytes()); }

}  // namespace

BENCHMARK(BM_StageLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteFread)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  qv_bench::Times times = qv_bench::Run(argc, argv);
  std::printf("\nTime against fread of the same file:\n");
  qv_bench::PrintRatio(times, "BM_StageLoad", "BM_StageFread", 20.0);
  qv_bench::PrintRatio(times, "BM_PaletteLoad", "BM_PaletteFread", 0);
  size_t nStage = StageBytes(), nPalette = PaletteBytes();
  double stage = PeakHeapPerFileByte(nStage, [] { g_StageData.LoadFile(kStagePath); });
  double palette = PeakHeapPerFileByte(nPalette, [] { g_CommonPalette.LoadFile(kPalettePath); });
  std::printf("\nPeak heap of one load against the file's size:\n");
  std::printf("%-22s %6.2f x %zu bytes  aim: at most 4.00 %s\n", "stage", stage, nStage, stage <= 4.0 ? "met" : "MISSED");
  std::printf("%-22s %6.2f x %zu bytes\n", "palette of zero charas", palette, nPalette);
  return 0;
}
