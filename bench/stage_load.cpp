// Loading a large stage (1,000 x 200 blocks, 2,000 placed objects) through the
// stage loader, against a plain read of the same file, per megabyte.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "data/stage_data.h"

namespace {

const char *kPath = "bench_stage.lvlx_782";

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
  s.SaveFile(kPath);
  return (size_t)std::filesystem::file_size(kPath);
}

size_t FileBytes() {
  static size_t s_nBytes = WriteLargeStage();
  return s_nBytes;
}

void BM_StageLoad(benchmark::State &state) {
  size_t n = FileBytes();
  for (auto _ : state) {
    int ok = g_StageData.LoadFile(kPath);
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("the stage did not load");
  }
  state.SetBytesProcessed((int64_t)(n * state.iterations()));
  state.counters["s_per_MB"] =
      benchmark::Counter((double)n / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlainRead(benchmark::State &state) {
  size_t n = FileBytes();
  std::vector<char> buf(n);
  for (auto _ : state) {
    FILE *fp = std::fopen(kPath, "rb");
    size_t got = fp ? std::fread(buf.data(), 1, n, fp) : 0;
    if (fp) std::fclose(fp);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed((int64_t)(n * state.iterations()));
  state.counters["s_per_MB"] =
      benchmark::Counter((double)n / 1e6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_StageLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
