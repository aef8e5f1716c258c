// The demo game's record files, loaded by the player's records and saved
// again, come out byte for byte as the generator wrote them.
#include <filesystem>

#include "core/record.h"
#include "data/common_palette.h"
#include "data/database.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

template <class T>
void ExpectSavedAgainSame(const char *path) {
  SCOPED_TRACE(path);
  T rec;
  ASSERT_EQ(rec.LoadFile(path), 1);
  std::string again = std::string(path) + ".again";
  ASSERT_EQ(rec.SaveFile(again.c_str()), 1);
  EXPECT_EQ(ReadText(again), ReadText(path));
}

TEST(DemoGame, RecordsSaveBackToTheSameBytes) {
  ScopedTempCwd cwd("demo_round_trip");
  ASSERT_EQ(RunProgram("qv_demo", {"."}).nExit, 0);
  fs::rename("default", "data");
  ScopedValue<uint32_t> version(g_DataVersion, kDataVersion);
  ExpectSavedAgainSame<cSystemData>("data/System.dat");
  ExpectSavedAgainSame<cWorldMap>("data/WorldMap.dat");
  ExpectSavedAgainSame<cCommonPalette>("data/CommonPalette.ccolx");
  ExpectSavedAgainSame<cStageData>("data/lvlx/stage1.lvlx_782");
  ExpectSavedAgainSame<cStageData>("data/lvlx/stage2.lvlx_782");
  // The tables, loaded as the game loads them and saved into another folder.
  cDatabase db;
  ASSERT_EQ(db.LoadAll(), 1);
  fs::create_directories("again/database");
  ASSERT_EQ(db.SaveAll("again"), 1);
  int nTables = 0;
  for (const fs::directory_entry &e : fs::directory_iterator("data/database")) {
    SCOPED_TRACE(e.path().string());
    EXPECT_EQ(ReadText(fs::path("again/database") / e.path().filename()), ReadText(e.path()));
    ++nTables;
  }
  EXPECT_EQ(nTables, 10);
}

}  // namespace
