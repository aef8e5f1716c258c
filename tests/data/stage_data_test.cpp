/*
 * Exercises the stage record: saving and loading it, migrating older files, refusing damaged ones,
 * and deriving its speed and range fields. Most tests fill a stage with MakeFloorStage, turn it
 * into bytes and load those into a second cStageData. StageFileBytes gives the bytes of a normal
 * save, while WriteStageParts lets the test pick the version and trailer and also returns the
 * offsets of the parts, which Patched and StageWithMinimalEntries use to alter one chosen word.
 * Tests that handle bytes create a ScopedDataVersion first, because the data version and CR
 * stripping are globals. StageFileBytes normalizes the stage it saves, so a test comparing it with
 * WriteStageParts calls Normalize beforehand.
 */
#include <gtest/gtest.h>

#include "data/stage_fixture.h"

namespace {

// Works on its own copy, so one set of good bytes can serve many damaged variants. The offset is
// not checked: at + 4 must not pass the end.
std::vector<uint8_t> Patched(std::vector<uint8_t> b, size_t at, uint32_t value) {
  std::memcpy(b.data() + at, &value, 4);
  return b;
}

TEST(StageFile, SavesAndLoadsBackByteIdentical) {
  ScopedDataVersion v;
  cStageData s;
  MakeFloorStage(s);
  std::vector<uint8_t> bytes = StageFileBytes(s);
  cStageData back;
  ASSERT_TRUE(LoadBytes(back, bytes));
  EXPECT_EQ(back.m_strName, "テスト面");
  EXPECT_EQ(back.m_PlacedBlocks.size(), 30u);
  EXPECT_EQ(back.m_PlacedBlocks.At(29).m_sX, 29);
  EXPECT_EQ(back.FindHero(), 0);
  EXPECT_EQ(back.m_ValInfos.size(), 3u);
  EXPECT_EQ(back.m_ValInfos.At(0).m_strName, "鍵");
  // Saving the loaded stage again covers the fields that have no check of their own above.
  EXPECT_EQ(StageFileBytes(back), bytes);
}

TEST(StageFile, EndsInTheTrailerBytes) {
  ScopedDataVersion v;
  cStageData s;
  MakeFloorStage(s);
  std::vector<uint8_t> bytes = StageFileBytes(s);
  ASSERT_GE(bytes.size(), 4u);
  // Read as a little-endian int32 these four bytes are 123456789; TrailerByVersion patches in a
  // value one lower to get a refusal.
  std::vector<uint8_t> tail(bytes.end() - 4, bytes.end());
  EXPECT_EQ(tail, (std::vector<uint8_t>{0x15, 0xCD, 0x5B, 0x07}));
}

TEST(StageFile, LayoutIsThePartsInOrder) {
  ScopedDataVersion v;
  cStageData s;
  MakeFloorStage(s);
  s.Normalize();
  STAGELAYOUT layout = WriteStageParts(s, kDataVersion, true);
  EXPECT_EQ(StageFileBytes(s), layout.bytes);
  // 98 fields at 782: 83 int32 and the gravity and five derived doubles... counted by size.
  int32_t nFields = 0;
  // The version word takes bytes 0 to 3 and the field count bytes 4 to 7, so the first field
  // starts at offset 8.
  std::memcpy(&nFields, layout.bytes.data() + 4, 4);
  EXPECT_EQ(nFields, 98);
}

TEST(StageFile, FieldCountsPerVersion) {
  ScopedDataVersion v;
  // Pairs of version and expected field count. Neighbouring versions pin the exact step: 154 to
  // 155 adds 8 fields, 199 to 200 adds 14.
  const int cases[][2] = {{154, 71}, {155, 79}, {166, 80}, {183, 81}, {184, 82}, {199, 83}, {200, 97}, {225, 98}, {782, 98}};
  for (auto &c : cases) {
    cStageData s;
    s.BuildFieldTable(c[0]);
    EXPECT_EQ((int)s.m_Fields.size(), c[1]) << c[0];
    // Strings sit in a table of their own and are not part of the field count.
    EXPECT_EQ(s.m_Strings.size(), 1u);
  }
}

TEST(StageFile, PlacedObjectWordIsIgnored) {
  ScopedDataVersion v;
  cStageData s;
  MakeFloorStage(s);
  s.Normalize();
  STAGELAYOUT layout = WriteStageParts(s, kDataVersion, true);
  // nPlaced[1] is the offset of the placed character count, so 4 bytes further lies the word that
  // leads the first entry. Saving must give back the original word, not the patched one.
  std::vector<uint8_t> b = Patched(layout.bytes, layout.nPlaced[1] + 4, 0xDEADBEEF);
  cStageData back;
  ASSERT_TRUE(LoadBytes(back, b));
  EXPECT_EQ(StageFileBytes(back), layout.bytes);
}

// In each row maxStep is maxSpeed divided by k. Levels 15 and 19 use k = level - 10 with a top
// speed of 60, so 15 gives k 5 and a step of 60 / 5 = 12. The other positive levels use k = level
// with a speed of 6 * k, so 20 gives 120 and a step of 6.
TEST(StageFile, SpeedLevels) {
  struct Case {
    int level, stored, k;
    double maxSpeed, maxStep;
  } cases[] = {
      {15, 15, 5, 60.0, 12.0}, {10, 10, 10, 60.0, 6.0}, {5, 5, 5, 30.0, 6.0},
      {20, 20, 20, 120.0, 6.0}, {1, 1, 1, 6.0, 6.0},   {19, 19, 9, 60.0, 60.0 / 9},
      {0, 0, 2, 12.0, 6.0},     {-4, -4, 2, 12.0, 6.0},  // no level below 1: played as level 2
  };
  for (const Case &c : cases) {
    cStageData s;
    s.SetSpeedLevel(c.level);
    // The level is kept as given even when play uses another factor: -4 stays -4 while k becomes
    // 2.
    EXPECT_EQ(s.m_nSpeedLevel, c.stored);
    EXPECT_EQ(s.m_nFrameFactor, c.k) << c.level;
    EXPECT_EQ(s.m_dFrameFactor, c.k);
    EXPECT_EQ(s.m_nUseTimeFactor, 6 * c.k);
    EXPECT_EQ(s.m_nAirborneLimit, 8 * c.k);
    EXPECT_DOUBLE_EQ(s.m_dMaxSpeed, c.maxSpeed) << c.level;
    EXPECT_DOUBLE_EQ(s.m_dMaxStep, c.maxStep) << c.level;
  }
  cStageData s;
  s.SetSpeedLevel(10);
  EXPECT_DOUBLE_EQ(s.m_dGravityStep, 0.004);
  s.SetSpeedLevel(2000000000);  // the tick factors saturate instead of wrapping
  // Six times 2000000000 is far above INT32_MAX (2147483647), so a plain int32 product would
  // overflow.
  EXPECT_EQ(s.m_nUseTimeFactor, INT32_MAX);
  EXPECT_EQ(s.m_nAirborneLimit, INT32_MAX);
}

TEST(StageFile, NormalizeActsOnItsOwnRecord) {
  ScopedDataVersion v;
  cStageData s;
  MakeFloorStage(s);
  // The stage is 30 columns wide, so the end 40 is pulled back to 29. The start then moves from 25
  // to 10, which leaves a range of 20 columns; the rows likewise end up as the 15 from 0 to 14.
  s.m_nRangeStartX = 25;
  s.m_nRangeEndX = 40;
  s.m_nRangeStartY = 3;
  s.m_nRangeEndY = 20;
  s.SetSpeedLevel(15);
  // Spoils the derived factor after SetSpeedLevel, so the 5 expected below can only come from the
  // save deriving it again from level 15.
  s.m_nFrameFactor = 0;
  int nGlobalFactor = g_StageData.m_nFrameFactor;
  StageFileBytes(s);
  EXPECT_EQ(s.m_nRangeStartX, 10);
  EXPECT_EQ(s.m_nRangeEndX, 29);
  EXPECT_EQ(s.m_nRangeStartY, 0);
  EXPECT_EQ(s.m_nRangeEndY, 14);
  EXPECT_EQ(s.m_nFrameFactor, 5);
  // The save must work on the record it was given and leave the global stage alone.
  EXPECT_EQ(g_StageData.m_nFrameFactor, nGlobalFactor);
  EXPECT_EQ(s.m_PaletteCharas.size(), 2u);  // palettes are filled up to two entries
}

// A hero needs both m_byControl 0 and a graphic. The first character has only the graphic and the
// second only the control value, so the search goes on to index 2; with no match it returns -1.
TEST(StageFile, FindHeroSkipsPlayersWithoutGraphic) {
  cStageData s;
  cEdChara computer, blank, player;
  computer.m_sGraphic = 3;
  blank.m_byControl = 0;
  player.m_byControl = 0;
  player.m_sGraphic = 4;
  s.m_PlacedCharas = {computer, blank, player};
  EXPECT_EQ(s.FindHero(), 2);
  s.m_PlacedCharas = {computer, blank};
  EXPECT_EQ(s.FindHero(), -1);
  EXPECT_FALSE(s.HasHero());
}

// Only the constructor has run here, with no load and no Normalize, so these are the raw starting
// values.
TEST(StageFile, DefaultsOfANewStage) {
  cStageData s;
  EXPECT_EQ(s.m_RankGenres, (cVector<int32_t>{1, 1, 1, 1, 1}));
  ASSERT_EQ(s.m_Backs.size(), 1u);
  EXPECT_EQ(s.m_Backs.At(0).m_bFill, 1);
  EXPECT_EQ(s.m_Areas[3].m_bBottom, 1);
  EXPECT_EQ(s.m_Areas[4].m_nTop, 10);
  EXPECT_EQ(s.m_anHitParam[38], 28);
  EXPECT_EQ(s.m_anHitParam[48], 1);
  EXPECT_EQ(s.m_PaletteBlocks.size(), 1u);
  EXPECT_EQ(s.m_nFrameFactor, 0);  // derived fields wait for SetSpeedLevel
}

// ---- older files ----

struct OldCase {
  const char *name;
  // Handed to WriteStageParts as the version to write, and so decides which migrations the load
  // has to run.
  uint32_t version;
  // May be null when the floor stage already suits the case; check is called without such a test
  // and must be set.
  std::function<void(cStageData &)> write;  // changes to the stage before it is written
  std::function<void(cStageData &)> check;
};

TEST(StageFile, OlderVersionsLoadWithTheirMigrations) {
  ScopedDataVersion v;
  const OldCase cases[] = {
      {"154: box 1 flying sizes take the non-flying ones", 154,
       [](cStageData &s) { s.m_anHitParam[4] = 20, s.m_anHitParam[5] = 22, s.m_anHitParam[28] = 9; },
       [](cStageData &s) {
         // The values written at 4, 5 and 28 must turn up at 6, 7 and 30 as well: 20, 22 and 9.
         EXPECT_EQ(s.m_anHitParam[6], 20);
         EXPECT_EQ(s.m_anHitParam[7], 22);
         EXPECT_EQ(s.m_anHitParam[30], 9);
         EXPECT_EQ(s.m_anHitParam[14], 0);
         EXPECT_EQ(s.m_anHitParam[36], 0);
       }},
      {"165: music argument 1", 165, nullptr, [](cStageData &s) { EXPECT_EQ(s.m_nBgmArg, 1); }},
      {"180: two genres become five", 180, [](cStageData &s) { s.m_RankGenres = {1, 1}; },
       [](cStageData &s) { EXPECT_EQ(s.m_RankGenres, (cVector<int32_t>{1, 1, 0, 0, 0})); }},
      {"180: HP and SP genres off", 180, nullptr,
       [](cStageData &s) { EXPECT_EQ(s.m_RankGenres, (cVector<int32_t>{1, 1, 1, 0, 0})); }},
      {"182: status window on", 182, nullptr, [](cStageData &s) { EXPECT_EQ(s.m_bStatusWindow, 1); }},
      {"199: old hit boxes", 199, [](cStageData &s) { s.m_anHitParam[25] = 77; },
       [](cStageData &s) {
         // The 77 put into the file must be replaced by the fixed value 30, not carried over.
         EXPECT_EQ(s.m_anHitParam[25], 30);
         EXPECT_EQ(s.m_anHitParam[27], 30);
         EXPECT_EQ(s.m_anHitParam[20], 5);
         EXPECT_EQ(s.m_anHitParam[35], 1);
         EXPECT_EQ(s.m_bContinueBgm, 0);
       }},
      {"224: no second sign", 224, nullptr, [](cStageData &s) { EXPECT_EQ(s.m_bSecondSign, 0); }},
      {"753: variable names filled up to 1000", 753, nullptr,
       [](cStageData &s) {
         // The three stored names keep their places and 997 empty ones follow. From version 754 on
         // the list stays at three, as the next case shows.
         ASSERT_EQ(s.m_ValInfos.size(), 1000u);
         EXPECT_EQ(s.m_ValInfos.At(0).m_strName, "鍵");
         EXPECT_EQ(s.m_ValInfos.At(999).m_strName, "");
       }},
      {"754: variable names as stored", 754, nullptr, [](cStageData &s) { EXPECT_EQ(s.m_ValInfos.size(), 3u); }},
  };
  for (const OldCase &c : cases) {
    SCOPED_TRACE(c.name);
    cStageData s;
    MakeFloorStage(s);
    if (c.write) c.write(s);
    // The trailer is written from version 173 on; the 174 rows of TrailerByVersion show that a
    // later file without one is refused.
    STAGELAYOUT layout = WriteStageParts(s, c.version, c.version >= 173);
    cStageData back;
    back.m_nBgmArg = 5;  // stale values of the record must not survive a migration
    // The 182 case expects 1, so starting from 0 shows that the load itself sets the field. The 5
    // above does the same for the 165 case, which also expects 1.
    back.m_bStatusWindow = 0;
    ASSERT_TRUE(LoadBytes(back, layout.bytes));
    EXPECT_EQ(back.m_nWidth, 30);
    c.check(back);
  }
}

// Version 172 loads without a trailer, 173 loads with or without it, and from 174 on it is
// required.
TEST(StageFile, TrailerByVersion) {
  ScopedDataVersion v;
  struct Case {
    uint32_t version;
    bool bTrailer;
    bool bLoads;
  } cases[] = {{172, false, true}, {173, true, true}, {173, false, true}, {174, true, true}, {174, false, false},
               {782, false, false}};
  for (const Case &c : cases) {
    cStageData s;
    MakeFloorStage(s);
    STAGELAYOUT layout = WriteStageParts(s, c.version, c.bTrailer);
    cStageData back;
    EXPECT_EQ(LoadBytes(back, layout.bytes), c.bLoads) << c.version << " " << c.bTrailer;
  }
  cStageData s;
  MakeFloorStage(s);
  STAGELAYOUT layout = WriteStageParts(s, 782, true);
  cStageData back;
  // The trailer's value is checked as well as its presence: one lower than the right number is
  // refused.
  EXPECT_FALSE(LoadBytes(back, Patched(layout.bytes, layout.nTrailer, 123456788)));
}

TEST(StageParts, OlderAreasAndLayers) {
  ScopedDataVersion v;
  cBytes area;
  // Written as version, field count, five fields and a string count of 0. The first field, 1,
  // comes out as the left flag alone, and the 2 to 5 after it as the edges, with left 2 and bottom
  // 5.
  area.U32(124).I32(5).I32(1).I32(2).I32(3).I32(4).I32(5).I32(0);
  cEdArea a;
  ASSERT_TRUE(LoadBytes(a, area.b));
  EXPECT_EQ(a.m_bLeft, 1);
  EXPECT_EQ(a.m_bRight + a.m_bTop + a.m_bBottom, 0);
  EXPECT_EQ(a.m_nLeft, 2);
  EXPECT_EQ(a.m_nBottom, 5);

  cBytes back60;
  // Five int fields, then one string. The file holds no scroll rates, so the 0.1 checked below is
  // supplied by the load, and the 111 must not end up as the X position.
  back60.U32(60).I32(5).I32(1).I32(33).I32(1).I32(111).I32(222).I32(1).Str("bmp\\sky.bmp");
  cEdBack b;
  ASSERT_TRUE(LoadBytes(b, back60.b));
  EXPECT_EQ(b.m_bShow, 1);
  EXPECT_EQ(b.m_bFill, 1);
  EXPECT_EQ(b.m_nFillColor, 33);
  EXPECT_EQ(b.m_nLayer, 1);
  EXPECT_DOUBLE_EQ(b.m_dRateX, 0.1);
  EXPECT_DOUBLE_EQ(b.m_dPosX, 0.0);
  EXPECT_EQ(b.m_strFile, "bmp\\sky.bmp");

  cBytes back61;
  // The 9 counts ints and doubles alike: three ints, two doubles and four ints. The rates now come
  // from the file, but the 8 is still not taken as the Y position.
  back61.U32(61).I32(9).I32(0).I32(16).I32(0).F64(0.5).F64(0.25).I32(1).I32(0).I32(7).I32(8).I32(1).Str("");
  cEdBack b61;
  ASSERT_TRUE(LoadBytes(b61, back61.b));
  EXPECT_EQ(b61.m_bShow, 1);
  EXPECT_DOUBLE_EQ(b61.m_dRateX, 0.5);
  EXPECT_EQ(b61.m_bAutoX, 1);
  EXPECT_DOUBLE_EQ(b61.m_dPosY, 0.0);

  cEdBack now;
  now.m_dPosX = 3.5;
  std::vector<uint8_t> bytes = SaveBytes(now);
  cEdBack again;
  ASSERT_TRUE(LoadBytes(again, bytes));
  EXPECT_EQ(SaveBytes(again), bytes);
}

// ---- damaged files ----

TEST(StageFile, EveryTruncationIsRefused) {
  ScopedDataVersion v;
  cStageData s;
  MakeFloorStage(s, 20, 15);
  std::vector<uint8_t> bytes = StageFileBytes(s);
  // Tries each length in the first 200 bytes and near the last 200, and each seventh between.
  // Writing n + 200 > size rather than n > size - 200 avoids unsigned wrap-around on a file
  // shorter than 200 bytes.
  for (size_t n = 0; n < bytes.size(); n += (n < 200 || n + 200 > bytes.size()) ? 1 : 7) {
    cStageData back;
    EXPECT_FALSE(LoadBytes(back, std::vector<uint8_t>(bytes.begin(), bytes.begin() + (long)n))) << n;
  }
}

TEST(StageFile, ImpossibleCountsAndSizesAreRefused) {
  ScopedDataVersion v;
  cStageData s;
  MakeFloorStage(s);
  s.Normalize();
  STAGELAYOUT l = WriteStageParts(s, kDataVersion, true);
  const size_t counts[] = {l.nGenres, l.nPalette[0], l.nPalette[1], l.nPalette[2], l.nPlaced[0],
                           l.nPlaced[1], l.nPlaced[2], l.nBacks,      l.nValInfos};
  for (size_t at : counts) {
    // As int32 the first is -1 and the second the largest value. The third, 2^28, wraps to 0 in 32
    // bits when multiplied by an entry size of 16.
    for (uint32_t bad : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000000u}) {
      cStageData back;
      EXPECT_FALSE(LoadBytes(back, Patched(l.bytes, at, bad))) << at << " " << bad;
    }
  }
  // Width at field offset 8, height at 20.
  const struct {
    size_t at;
    int32_t value;
  } sizes[] = {{8, 0}, {8, -1}, {20, 0}, {20, -30}, {8, 70000}};
  for (auto &c : sizes) {
    cStageData back;
    EXPECT_FALSE(LoadBytes(back, Patched(l.bytes, c.at, (uint32_t)c.value))) << c.at << " " << c.value;
  }
  cStageData back;
  // Control case: a changed width is not refused in itself, as 1000 still loads.
  EXPECT_TRUE(LoadBytes(back, Patched(l.bytes, 8, 1000)));
}

// A stage whose one list (by its count's offset in a stage of empty lists)
// holds nCount entries, of which the file has nWritten minimal ones (zero
// bytes), followed by nJunk bytes of 0xFF where the next entry would be.
std::vector<uint8_t> StageWithMinimalEntries(const std::vector<uint8_t> &empty, size_t at, size_t nEntryBytes,
                                             uint32_t nCount, size_t nWritten, size_t nJunk = 0) {
  // Keeps everything before the count. The list in the source stage must be empty, since only its
  // 4 count bytes are replaced and entries behind them would stay in the file.
  std::vector<uint8_t> b(empty.begin(), empty.begin() + (long)at);
  b.insert(b.end(), (const uint8_t *)&nCount, (const uint8_t *)&nCount + 4);
  b.resize(b.size() + nWritten * nEntryBytes, 0);
  b.resize(b.size() + nJunk, 0xFF);
  // Resumes just after the old count, so the later parts of the stage follow the new entries
  // unchanged.
  b.insert(b.end(), empty.begin() + (long)at + 4, empty.end());
  return b;
}

TEST(StageFile, ListCountsAreBoundedByTheSmallestEntryTheFileCanHold) {
  ScopedDataVersion v;
  cStageData s;
  MakeFloorStage(s);
  s.Normalize();
  // The last argument leaves the lists empty, as StageWithMinimalEntries needs.
  STAGELAYOUT l = WriteStageParts(s, kDataVersion, true, false);
  // Each list, the smallest entry it can hold, and the bound the loader once took.
  struct Case {
    const char *name;
    // Placed entries carry a leading 4-byte word, so 4 is added to both of their sizes.
    size_t at, nEntryBytes, nLooseBytes;
    std::function<size_t(cStageData &)> capacity;
  } cases[] = {
      {"palette blocks", l.nPalette[0], cEdBlock::kMinBytes, kMinRecordBytes, [](cStageData &d) { return d.m_PaletteBlocks.capacity(); }},
      {"palette charas", l.nPalette[1], cEdChara::kMinBytes, kMinRecordBytes, [](cStageData &d) { return d.m_PaletteCharas.capacity(); }},
      {"palette items", l.nPalette[2], cEdItem::kMinBytes, kMinRecordBytes, [](cStageData &d) { return d.m_PaletteItems.capacity(); }},
      {"placed blocks", l.nPlaced[0], 4 + cEdBlock::kMinBytes, 4 + kMinRecordBytes, [](cStageData &d) { return d.m_PlacedBlocks.capacity(); }},
      {"placed charas", l.nPlaced[1], 4 + cEdChara::kMinBytes, 4 + kMinRecordBytes, [](cStageData &d) { return d.m_PlacedCharas.capacity(); }},
      {"placed items", l.nPlaced[2], 4 + cEdItem::kMinBytes, 4 + kMinRecordBytes, [](cStageData &d) { return d.m_PlacedItems.capacity(); }},
  };
  for (const Case &c : cases) {
    // Entries of the smallest size load: the bound refuses no real file.
    cStageData back;
    ASSERT_TRUE(LoadBytes(back, StageWithMinimalEntries(l.bytes, c.at, c.nEntryBytes, 40, 40))) << c.name;
    // A count that only entries smaller than any real one could fill is refused
    // before an entry is made: a file of 64 KB cannot make the loader hold more.
    size_t nFill = 65536 / c.nEntryBytes;
    // Bytes that follow the count: the rest of the empty stage, without the 4 count bytes, plus
    // the filled entries.
    size_t nRest = l.bytes.size() - c.at - 4 + nFill * c.nEntryBytes;
    // The largest count the looser bound would let through. It is more than the file can hold at
    // the real smallest entry size.
    uint32_t nLoose = (uint32_t)(nRest / c.nLooseBytes);
    cStageData hostile;
    EXPECT_FALSE(LoadBytes(hostile, StageWithMinimalEntries(l.bytes, c.at, c.nEntryBytes, nLoose, nFill))) << c.name;
    // Capacity is checked rather than size, because memory reserved for a refused count would not
    // show in the size.
    EXPECT_LE(c.capacity(hostile), 2u) << c.name;
  }
}

TEST(StageFile, PlacedObjectsAreMadeAsTheyAreRead) {
  ScopedDataVersion v;
  cStageData s;
  MakeFloorStage(s);
  s.Normalize();
  STAGELAYOUT l = WriteStageParts(s, kDataVersion, true, false);
  // The count claims as many blocks as the rest of the file could hold, but
  // only ten are there before bytes that cannot be a block.
  size_t nJunk = 60000;
  // The junk counts as remaining bytes, so the claimed count passes the size bound and the refusal
  // has to come from reading the entries.
  size_t nRest = l.bytes.size() - l.nPlaced[0] - 4 + 10 * (4 + cEdBlock::kMinBytes) + nJunk;
  uint32_t nCount = (uint32_t)(nRest / (4 + cEdBlock::kMinBytes));
  cStageData back;
  EXPECT_FALSE(LoadBytes(back, StageWithMinimalEntries(l.bytes, l.nPlaced[0], 4 + cEdBlock::kMinBytes, nCount, 10, nJunk)));
  // Ten good blocks and at most the one being read when the junk is met. Making all objects from
  // the count up front would give far more.
  EXPECT_LE(back.m_PlacedBlocks.size(), 11u);
  // Loading over a loaded stage reuses its objects and leaves none of their old values.
  cStageData stage;
  MakeFloorStage(stage);
  stage.m_PlacedBlocks.At(3).m_strName = "old";
  stage.m_PlacedBlocks.At(3).m_byHidden = 1;
  stage.m_PlacedBlocks.At(3).m_InheritFlags.assign(2, 1);
  std::vector<uint8_t> small = StageWithMinimalEntries(l.bytes, l.nPlaced[0], 4 + cEdBlock::kMinBytes, 5, 5);
  ASSERT_TRUE(LoadBytes(stage, small));
  ASSERT_EQ(stage.m_PlacedBlocks.size(), 5u);
  cStageData fresh;
  ASSERT_TRUE(LoadBytes(fresh, small));
  // Comparing with a load into a fresh stage also finds leftovers in fields that are not checked
  // one by one.
  EXPECT_EQ(StageFileBytes(stage), StageFileBytes(fresh));
  EXPECT_EQ(stage.m_PlacedBlocks.At(3).m_strName, "");
}

TEST(StageFile, ReplayImageTakesSettingsFromTheSnapshot) {
  ScopedDataVersion v;
  cStageData stage, snapshot;
  MakeFloorStage(stage);
  MakeFloorStage(snapshot);
  snapshot.m_nTimeLimit = 99;
  snapshot.m_RankGenres = {1, 0, 0, 0, 1};
  snapshot.m_Backs.At(0).m_strFile = "bmp\\back.bmp";
  // Leaves the snapshot with settings only, so the 30 blocks and the hero found after loading must
  // come from the stage being played.
  snapshot.ClearPaletteAndPlaced();
  stage.m_nTimeLimit = 5;  // changed during play
  cFile f({}, true);
  // Load expects the version word first, and it is written here ahead of the image.
  f.WriteValue(g_DataVersion);
  stage.SaveReplayImage(f, snapshot);
  f.WriteInt32(42);  // the replay record follows in a replay file
  cFile *in = OpenLoadBytes(f.Bytes());
  cStageData back;
  back.Load(*in);
  EXPECT_FALSE(in->Damaged());
  // Reading 42 next proves that Load stopped exactly at the end of the image and took the bytes
  // behind it neither as damage nor as its own.
  EXPECT_EQ(in->ReadInt32(), 42);
  CloseFile(in);
  EXPECT_EQ(back.m_nTimeLimit, 99);
  EXPECT_EQ(back.m_RankGenres, snapshot.m_RankGenres);
  EXPECT_EQ(back.m_Backs.At(0).m_strFile, "bmp\\back.bmp");
  EXPECT_EQ(back.m_PlacedBlocks.size(), 30u);
  EXPECT_EQ(back.FindHero(), 0);
}

}  // namespace
