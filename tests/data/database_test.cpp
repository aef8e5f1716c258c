/*
 * Checks how the database tables are loaded, saved and refused, and how the run-time tables are
 * built from them. The file tests move into a scratch working folder, write a default set of table
 * files, replace some with hand-made bytes and then load them through cDatabase or LoadDbFile. The
 * scope objects put back the folder, the error box hook and the global database, so the tests do
 * not depend on each other's order. The run-time tests fill g_Database directly and restore it
 * afterwards; there the reverse copies must be made before the effect runs that point into them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "data/database.h"
#include "data/run_tables.h"
#include "db_test_util.h"

using namespace dbtest;
namespace fs = std::filesystem;

namespace {

// A fresh working folder for a test; the old one comes back afterwards.
struct ScopedWorkDir {
  // Set before the constructor body runs, so it holds the folder that was current before the
  // switch.
  fs::path old = fs::current_path();
  fs::path dir;
  ScopedWorkDir() {
    // The counter tells apart the folders of one process, and the process id those of several.
    static int s_n = 0;
    dir = fs::temp_directory_path() / ("qv_db_" + std::to_string(getpid()) + "_" + std::to_string(++s_n));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  // The working folder is left before it is deleted, so the process never stands in a folder that
  // is gone.
  ~ScopedWorkDir() {
    fs::current_path(old);
    fs::remove_all(dir);
  }
};

std::vector<uint8_t> ReadAll(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncation matters when a short file replaces a longer one: bytes left at the end would spoil
// the tests on cut files.
void WriteAll(const fs::path &p, const std::vector<uint8_t> &bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

// Collects the error boxes of a failed load.
std::vector<std::string> g_Boxes;
// Takes the place of the error box hook, so a failed load leaves its text in g_Boxes and the test
// can read it.
int RecordBox(const char *text) {
  g_Boxes.push_back(text);
  return 1;
}
struct ScopedBoxes {
  // The old hook is saved by this initialiser, before the constructor body installs RecordBox.
  int (*pfnOld)(const char *) = g_pfnDbErrBox;
  ScopedBoxes() {
    g_Boxes.clear();
    g_pfnDbErrBox = RecordBox;
  }
  ~ScopedBoxes() { g_pfnDbErrBox = pfnOld; }
};

TEST(Database, DefaultContents) {
  ScopedDataVersion v;
  cDatabase db;
  struct Case {
    const char *table;
    size_t rows, want;
  } cases[] = {
      {"AnimeSet", db.m_AnimeSet.size(), 1},   {"Anime", db.m_Anime.size(), 2},
      {"BmpCharaExc", db.m_BmpCharaExc.size(), 2}, {"SwordType", db.m_SwordType.size(), 1},
      {"Effect", db.m_Effect.size(), 2},       {"CharaEffect", db.m_CharaEffect.size(), 2},
      {"ScrEffect", db.m_ScrEffect.size(), 2}, {"Picture", db.m_Picture.size(), 2},
      {"Sound", db.m_Sound.size(), 2},         {"Bgm", db.m_Bgm.size(), 2},
      {"CharaEffectRev", db.m_CharaEffectRev.size(), 0}, {"ScrEffectRev", db.m_ScrEffectRev.size(), 0},
  };
  for (const Case &c : cases) EXPECT_EQ(c.rows, c.want) << c.table;
  EXPECT_EQ(db.m_AnimeSet.At(0).m_Action.size(), 4u);
  EXPECT_EQ(db.m_AnimeSet.At(0).m_Action.At(1).m_strName, "立ち移動");
  EXPECT_EQ(db.m_AnimeSet.At(0).m_nInvincibleCellOffset, 4);
  EXPECT_EQ(db.m_AnimeSet.At(0).m_nFullSizeCellOffset, 8);
  EXPECT_EQ(db.m_Anime.At(0).m_strName, "なし");
  EXPECT_EQ(db.m_Anime.At(1).m_strName, "アクションA");
  EXPECT_EQ(db.m_Anime.At(1).m_byParam, 1);
  ASSERT_EQ(db.m_Anime.At(1).m_Frame.size(), 1u);
  EXPECT_EQ(db.m_Anime.At(1).m_Frame.At(0).m_nTime, 1);
  EXPECT_EQ(db.m_BmpCharaExc.At(1).m_nCellScale, 2);
  ASSERT_EQ(db.m_SwordType.At(0).m_Frame.size(), 1u);
  EXPECT_EQ(db.m_SwordType.At(0).m_Frame.At(0).m_bFlipX, 1);
  EXPECT_EQ(db.m_SwordType.At(0).m_Frame.At(0).m_nTime, 1);
  EXPECT_EQ(db.m_Effect.At(1).m_nWidth, 32);
  EXPECT_TRUE(db.m_Effect.At(1).m_Frame.empty());
  // A freshly built table has kind 1 in row 0. It turns to 0 only when LoadAll runs, as the next
  // test shows.
  EXPECT_EQ(db.m_CharaEffect.At(0).m_nKind, 1);
  EXPECT_EQ(db.m_ScrEffect.At(1).m_nKind, 1);
}

TEST(Database, DefaultFilesLoadAndSaveBackIdentically) {
  ScopedDataVersion v;
  ScopedWorkDir wd;
  ASSERT_TRUE(WriteDefaultDatabaseFiles("data"));
  cDatabase db;
  ASSERT_EQ(db.LoadAll(), 1);
  // Row 0 of the effect tables is the none entry after loading.
  EXPECT_EQ(db.m_CharaEffect.At(0).m_nKind, 0);
  EXPECT_EQ(db.m_ScrEffect.At(0).m_nKind, 0);
  // Loading changed row 0 of both effect tables to kind 0, while the default files hold 1. Without
  // putting the 1 back, the saved bytes would differ from the files they are compared with.
  db.m_CharaEffect.At(0).m_nKind = 1;
  db.m_ScrEffect.At(0).m_nKind = 1;
  ASSERT_EQ(db.SaveAll("again"), 0);  // no folder there yet
  fs::create_directories("again/database");
  ASSERT_EQ(db.SaveAll("again"), 1);
  for (int i = 0; i < kDbTableCount; ++i)
    EXPECT_EQ(ReadAll(fs::path("again/database") / g_DbTableFiles[i]), ReadAll(fs::path("data/database") / g_DbTableFiles[i]))
        << g_DbTableFiles[i];
}

TEST(Database, MissingSoundFileFailsAfterSevenTables) {
  ScopedDataVersion v;
  ScopedWorkDir wd;
  ScopedBoxes boxes;
  ASSERT_TRUE(WriteDefaultDatabaseFiles("data"));
  // A picture table with three rows shows that the tables before Sound loaded.
  cVector<cDbPicture> pictures(3);
  // Three rows differ from the two that a new cDatabase starts with, so a size of 3 can only come
  // from this file.
  ASSERT_EQ(SaveDbFile(pictures, "data\\database\\Picture.dat"), 1);
  fs::remove("data/database/Sound.dat");
  cDatabase db;
  EXPECT_EQ(db.LoadAll(), 0);
  // A failed LoadAll does not roll back: tables read before the missing file keep their new rows.
  EXPECT_EQ(db.m_Picture.size(), 3u);
  ASSERT_EQ(g_Boxes.size(), 1u);
  EXPECT_EQ(g_Boxes[0], "data\\database\\Sound.dat のロードに失敗！");
}

TEST(Database, AnimeRowCountsFromTheFile) {
  ScopedDataVersion v;
  ScopedWorkDir wd;
  ASSERT_TRUE(WriteDefaultDatabaseFiles("data"));
  cDatabase db;
  // Zero rows empty the table.
  WriteAll("data/database/Anime.dat", cBytes().U32(782).U32(0).b);
  ASSERT_EQ(db.LoadAll(), 1);
  EXPECT_TRUE(db.m_Anime.empty());
  // Five rows of an old file with no fields and no strings: the first two are
  // the default rows loaded over, the rest fill rows.
  cBytes rows = cBytes().U32(54).U32(5);
  // The three zeros of each row are its number of fields, its number of strings and its number of
  // frames.
  for (int i = 0; i < 5; ++i) rows.I32(0).I32(0).U32(0);
  WriteAll("data/database/Anime.dat", rows.b);
  cDatabase db2;
  ASSERT_EQ(db2.LoadAll(), 1);
  ASSERT_EQ(db2.m_Anime.size(), 5u);
  // A row without strings leaves the name that was there. Rows 0 and 1 therefore keep the default
  // names, while row 4 is new and has an empty name and the default parameter 1.
  EXPECT_EQ(db2.m_Anime.At(0).m_strName, "なし");
  EXPECT_EQ(db2.m_Anime.At(1).m_strName, "アクションA");
  EXPECT_EQ(db2.m_Anime.At(4).m_strName, "");
  EXPECT_EQ(db2.m_Anime.At(4).m_byParam, 1);
  EXPECT_TRUE(db2.m_Anime.At(4).m_Frame.empty());
}

TEST(Database, FixNoneEntriesAndEmptyEffectTables) {
  ScopedDataVersion v;
  ScopedWorkDir wd;
  ASSERT_TRUE(WriteDefaultDatabaseFiles("data"));
  // A file whose row 0 says kind 3 still loads it as none.
  cVector<cDbCharaEffect> ce(2);
  // The 3 is stored in the file, so the 0 expected later shows that loading overrides what the
  // file says about row 0.
  ce.At(0).m_nKind = 3;
  ASSERT_EQ(SaveDbFile(ce, "data\\database\\CharaEffect.dat"), 1);
  // An empty screen-effect table gets its none row rather than failing later.
  WriteAll("data/database/ScrEffect.dat", cBytes().U32(782).U32(0).b);
  cDatabase db;
  ASSERT_EQ(db.LoadAll(), 1);
  EXPECT_EQ(db.m_CharaEffect.At(0).m_nKind, 0);
  ASSERT_EQ(db.m_ScrEffect.size(), 1u);
  EXPECT_EQ(db.m_ScrEffect.At(0).m_nKind, 0);
}

TEST(Database, StripCROnLoadedRows) {
  ScopedWorkDir wd;
  ASSERT_TRUE(WriteDefaultDatabaseFiles("data"));
  cVector<cDbBgm> bgm(2);
  bgm.At(1).m_strName = "一行目\r\n二行目";
  {
    // Saved with stripping off, so the CR is really in the file and both passes below start from
    // the same bytes.
    ScopedDataVersion v(kDataVersion, 0);
    ASSERT_EQ(SaveDbFile(bgm, "data\\database\\Bgm.dat"), 1);
  }
  // The second argument decides whether a CR is dropped on loading: with 0 the name keeps CR LF,
  // with 1 only the line feed remains.
  for (int strip : {0, 1}) {
    ScopedDataVersion v(kDataVersion, strip);
    cDatabase db;
    ASSERT_EQ(db.LoadAll(), 1);
    EXPECT_EQ(db.m_Bgm.At(1).m_strName, strip ? "一行目\n二行目" : "一行目\r\n二行目");
  }
}

// Every table file cut short, given an impossible count or a newer version
// is refused and the table keeps its rows.
TEST(Database, DamagedFilesAreRefusedWithoutTouchingTheTable) {
  ScopedDataVersion v;
  ScopedWorkDir wd;
  ScopedBoxes boxes;
  cVector<cDbAnimeSet> sets(2);
  sets.At(1).m_strName = "セット";
  cFile w({}, true);
  // The version goes before the rows, the same layout as a table file, so these bytes can be cut
  // and patched as one.
  w.WriteValue(g_DataVersion);
  SaveRecordRows(sets, w);
  const std::vector<uint8_t> good = w.Bytes();

  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  // Takes each length from an empty file up to one byte short of the whole, so the end falls
  // inside every field, string and count at least once.
  for (size_t cut = 0; cut < good.size(); ++cut)
    cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + (long)cut)});
  // Works on a copy, so each case has just one fault. Offset 0 is the version and offset 4 the row
  // count, each four bytes long.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  cases.push_back({"row count 0xFFFFFFFF", patched(4, 0xFFFFFFFFu)});
  // As a signed number this count is still positive, so a test for negative counts alone would let
  // it through.
  cases.push_back({"row count 0x7FFFFFFF", patched(4, 0x7FFFFFFFu)});
  cases.push_back({"version 783", patched(0, 783)});
  // Row 0's action count follows its fields (3 × 4) and its empty name.
  const size_t actionCount = 8 + 4 + 12 + 4 + 4;
  cases.push_back({"action count 0xFFFFFFFF", patched(actionCount, 0xFFFFFFFFu)});
  // Action 0's frame count follows its 5 field bytes and its name "立ち".
  const size_t frameCount = actionCount + 4 + 4 + 5 + 4 + 4 + 5;
  // Guards the offset sums, which come to 32 for the action count and 58 for the frame count. The
  // byte found there must be the low byte of a count of 1; if the layout changes, this fails
  // instead of patching the wrong place.
  ASSERT_EQ(good[frameCount], 1u);
  cases.push_back({"frame count 0xFFFFFFFF", patched(frameCount, 0xFFFFFFFFu)});

  fs::create_directories("data/database");
  for (const auto &c : cases) {
    WriteAll("data/database/AnimeSet.dat", c.second);
    // The table starts with one marked row while the file describes two, so a partial load would
    // show in the size or in the name.
    cVector<cDbAnimeSet> table(1);
    table.At(0).m_strName = "元";
    EXPECT_EQ(LoadDbFile(table, "data\\database\\AnimeSet.dat"), 0) << c.first;
    ASSERT_EQ(table.size(), 1u) << c.first;
    EXPECT_EQ(table.At(0).m_strName, "元") << c.first;
  }
  // LoadAll names the refused file.
  ASSERT_TRUE(WriteDefaultDatabaseFiles("data"));
  WriteAll("data/database/SwordType.dat", patched(4, 0xFFFFFFFFu));
  cDatabase db;
  EXPECT_EQ(db.LoadAll(), 0);
  ASSERT_FALSE(g_Boxes.empty());
  // The recorder has been in place since the start of the test, so the last box is the one that
  // belongs to this LoadAll.
  EXPECT_EQ(g_Boxes.back(), "data\\database\\SwordType.dat のロードに失敗！");
}

// The frame and action lists of every class with lists refuse counts the
// file cannot hold.
TEST(Database, ListCountsBeyondTheFileAreRefused) {
  ScopedDataVersion v;
  const uint32_t huge = 0xFFFFFFFFu;
  // These three hold one row that is well formed up to its list count, with nothing behind the
  // count. The fourth, for sounds, puts the huge number in the row count itself.
  cBytes anime = cBytes().U32(782).U32(1).I32(3).I16(0).I8(1).I16(0).I32(1).I32(1).U32(huge);
  cBytes sword = cBytes().U32(782).U32(1).I32(1).I32(0).I32(3).I32(1).I32(1).I32(1).U32(huge);
  cBytes effect = cBytes().U32(782).U32(1).I32(4).I32(0).I32(32).I32(32).I32(0).I32(2).I32(1).I32(1).U32(huge);
  cBytes rows = cBytes().U32(782).U32(huge);
  cVector<cDbAnime> a;
  cVector<cDbSwordType> s;
  cVector<cDbEffect> e;
  cVector<cDbSound> snd;
  EXPECT_FALSE(LoadTable(a, anime.b));
  EXPECT_FALSE(LoadTable(s, sword.b));
  EXPECT_FALSE(LoadTable(e, effect.b));
  EXPECT_FALSE(LoadTable(snd, rows.b));
}

// ---- copies for the reverse runs and the run-time tables ----

TEST(Database, ReverseCopiesFollowTheTables) {
  ScopedDataVersion v;
  cDatabase db;
  db.m_CharaEffect.resize(4);
  db.m_CharaEffect.At(3).m_nParam[1] = 42;
  // Five rows shrink to the two of the source table, so the copy replaces the old contents rather
  // than adding to them.
  db.m_ScrEffectRev.resize(5);
  db.CopyReverseTables();
  ASSERT_EQ(db.m_CharaEffectRev.size(), 4u);
  EXPECT_EQ(db.m_CharaEffectRev.At(3).m_nParam[1], 42);
  ASSERT_EQ(db.m_ScrEffectRev.size(), 2u);
  // Changing the source afterwards shows that the reverse table has rows of its own.
  db.m_CharaEffect.At(3).m_nParam[1] = 0;
  EXPECT_EQ(db.m_CharaEffectRev.At(3).m_nParam[1], 42);
}

// Keeps a full copy of the global database and writes it back at the end of the scope, also when
// an ASSERT leaves the test early.
struct DbSwap {
  cDatabase saved = g_Database;
  ~DbSwap() { g_Database = saved; }
};

// Builds a row from triples of cell, time and key frame flag. The list is cleared first so that it
// holds the given frames and no others.
cDbAnime AnimeOf(std::vector<std::array<int, 3>> frames) {
  cDbAnime a;
  a.m_Frame.clear();
  for (auto &f : frames) {
    cDbAnimeFrame fr;
    fr.m_nCell = f[0];
    fr.m_nTime = f[1];
    fr.m_bKeyFrame = f[2];
    a.m_Frame.push_back(fr);
  }
  return a;
}

// Flattens a pattern list into triples of value, time and lock flag, so a whole list can be
// compared at once.
std::vector<std::array<int, 3>> Rows(const cPatternList &list) {
  std::vector<std::array<int, 3>> out;
  for (auto &r : list) out.push_back({r.nValue, r.nTime, r.bLock});
  return out;
}

TEST(RunTables, AnimePatterns) {
  ScopedDataVersion v;
  DbSwap swap;
  cDbAnime keyed = AnimeOf({{3, 2, 0}, {4, 1, 1}, {5, 1, 0}});
  g_Database.m_Anime.assign(9, AnimeOf({{1, 1, 0}, {2, 3, 0}}));
  g_Database.m_Anime.At(0) = keyed;
  g_Database.m_Anime.At(7) = keyed;
  g_Database.m_Anime.At(8) = AnimeOf({});
  // 400000000 × 6 is 2400000000, above the largest 32-bit signed value of 2147483647, so this time
  // reaches the limit.
  g_Database.m_Anime.At(2) = AnimeOf({{9, 400000000, 0}});
  // Starts with 20 entries and must come out with 9, one for each row of the Anime table.
  cVector<cPatternList> table(20);
  MakeAnimePatternTable(table);
  ASSERT_EQ(table.size(), 9u);
  using R = std::vector<std::array<int, 3>>;
  // Times are multiplied by 6, so 2 becomes 12. The lock starts at the key frame, cell 4, and
  // stays on for cell 5 although that frame has no flag; the entry with -4 ends the list.
  EXPECT_EQ(Rows(table.At(7)), (R{{3, 12, 0}, {4, 6, 1}, {5, 6, 1}, {-4, 0, 0}}));
  // The same frames in row 0 come out differently: each time is 0, each entry is locked and the
  // list ends with -2.
  EXPECT_EQ(Rows(table.At(0)), (R{{3, 0, 1}, {4, 0, 1}, {5, 0, 1}, {-2, 0, 1}}));
  EXPECT_EQ(Rows(table.At(1)), (R{{1, 6, 0}, {2, 18, 0}, {-4, 0, 0}}));  // no key frame, no lock
  EXPECT_EQ(Rows(table.At(8)), (R{{-4, 0, 0}}));                         // only the terminator
  EXPECT_EQ(Rows(table.At(2)), (R{{9, INT32_MAX, 0}, {-4, 0, 0}}));      // saturated, not wrapped
}

TEST(RunTables, EffectPatterns) {
  ScopedDataVersion v;
  DbSwap swap;
  g_Database.m_Effect.assign(3, cDbEffect());
  g_Database.m_Effect.At(0).m_Frame.resize(2);
  g_Database.m_Effect.At(1).m_Frame.resize(2);
  g_Database.m_Effect.At(1).m_Frame.At(1).m_nCell = 6;
  g_Database.m_Effect.At(1).m_Frame.At(1).m_nTime = 3;
  cVector<cPatternList> table;
  MakeEffectPatternTable(table);
  using R = std::vector<std::array<int, 3>>;
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(Rows(table.At(0)), (R{{0, 0, 1}, {0, 0, 1}, {-2, 0, 1}}));
  // The first frame was left at its defaults, cell 0 and time 1, and gives {0, 6, 0}; the second
  // has time 3 and gives 18.
  EXPECT_EQ(Rows(table.At(1)), (R{{0, 6, 0}, {6, 18, 0}, {-4, 0, 0}}));
  EXPECT_EQ(Rows(table.At(2)), (R{{-4, 0, 0}}));
}

std::vector<std::pair<int, int>> g_Setups;
// Stands in for the setup hook: it logs the row and direction in the order of the calls and points
// the run at the table for that direction.
void RecordCharaSetup(cCharaEffectRun &run, int16_t n, int bReverse) {
  g_Setups.push_back({n, bReverse});
  run.m_sEffect = n;
  run.m_pDef = &(bReverse ? g_Database.m_CharaEffectRev : g_Database.m_CharaEffect).At(n);
  run.m_bReverse = bReverse;
}
// Leaves g_Setups alone, so that list holds the character effect calls only.
void RecordScrSetup(cScrEffectRun &run, int16_t n, int bReverse) {
  run.m_sEffect = n;
  run.m_pDef = &(bReverse ? g_Database.m_ScrEffectRev : g_Database.m_ScrEffect).At(n);
}

TEST(RunTables, EffectRunsOnePerRowInBothDirections) {
  ScopedDataVersion v;
  DbSwap swap;
  g_Database.m_CharaEffect.resize(3);
  g_Database.m_ScrEffect.resize(4);
  // Row 0 is made the none entry before the copy, so the reverse tables receive it as well.
  g_Database.FixNoneEntries();
  g_Database.CopyReverseTables();
  g_pfnSetupCharaEffectRun = RecordCharaSetup;
  g_pfnSetupScrEffectRun = RecordScrSetup;
  g_Setups.clear();
  // The tables start with sizes that fit nothing, 7 and 0 here, and both must end with one run per
  // row.
  cVector<cCharaEffectRun> normal(7), reverse;
  cVector<cScrEffectRun> sNormal, sReverse(1);
  MakeCharaEffectRunTables(normal, reverse);
  MakeScrEffectRunTables(sNormal, sReverse);
  g_pfnSetupCharaEffectRun = nullptr;
  g_pfnSetupScrEffectRun = nullptr;
  ASSERT_EQ(normal.size(), 3u);
  ASSERT_EQ(reverse.size(), 3u);
  // Each row is set up forward and then in reverse before the next row is begun.
  EXPECT_EQ(g_Setups, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
  EXPECT_EQ(normal.At(0).m_pDef->m_nKind, 0);
  // A run points into the global table and holds no copy, so it stays valid only as long as that
  // table is not resized.
  EXPECT_EQ(reverse.At(2).m_pDef, &g_Database.m_CharaEffectRev.At(2));
  ASSERT_EQ(sNormal.size(), 4u);
  ASSERT_EQ(sReverse.size(), 4u);
  EXPECT_EQ(sNormal.At(0).m_pDef->m_nKind, 0);
  EXPECT_EQ(sReverse.At(3).m_sEffect, 3);
  // Without the effect players the entries stay zero.
  MakeCharaEffectRunTables(normal, reverse);
  // The first call had set this entry to 2, so the 0 shows that the old contents are cleared even
  // when no hook is there to fill them.
  EXPECT_EQ(normal.At(2).m_sEffect, 0);
  EXPECT_EQ(normal.At(2).m_pDef, nullptr);
}

}  // namespace
