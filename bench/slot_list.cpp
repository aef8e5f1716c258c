// Reading the list of the 99 story slots, as the continue list and the
// world-map menu do, when every slot file is as large as a save may be: a
// saved game followed by a long tail (sparse files, so nothing is written).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/scenes/story_slots.h"
#include "platform/fs.h"

namespace {

namespace fs = std::filesystem;

void BM_SlotListOfLargeSlots(benchmark::State &state) {
  const fs::path home = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / "bench_slot_list";
  fs::remove_all(dir);
  fs::create_directories(dir / "user_data" / "story");
  fs::current_path(dir);
  FlushPathCache();
  g_DataVersion = kDataVersion;
  cSaveData sd;
  for (int i = 0; i < kStorySlots; ++i) {
    if (!sd.SaveSlot(i)) state.SkipWithError("a slot could not be written");
    char name[48];
    std::snprintf(name, sizeof name, "user_data/story/Story%02d.dat", i + 1);
    fs::resize_file(name, kMaxSaveFileBytes);
  }
  cVector<cSaveSlot> list(kStorySlots);
  for (auto _ : state) {
    LoadSlotList(list);
    benchmark::DoNotOptimize(list.At(kStorySlots - 1).m_Time.wYear);
  }
  fs::current_path(home);
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_SlotListOfLargeSlots)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
