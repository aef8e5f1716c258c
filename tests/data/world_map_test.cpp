/*
 * Checks the world map record: its defaults, its cell grid, its look-ups and its saved form. The
 * grid is one flat list whose rows are a power of two wide, so cell (x, y) sits at (y << shift) +
 * x and the row may be wider than the map. Most tests build a map by hand, while the load tests
 * turn it into bytes, change or cut them, and read them into a fresh record. The tests that build
 * a map hold a ScopedDataVersion first.
 */
#include <gtest/gtest.h>

#include "data/world_map.h"
#include "media/input/menu_cursor.h"
#include "record_bytes.h"

namespace {

// Gives the save, normalise and damage tests one shared map with a marked cell, a back file and
// two points that differ in name, cell and number of stage entries.
cWorldMap MakeMap() {
  cWorldMap m;
  m.m_nMap.At(3) = 7;
  m.m_strBackFile = "bmp\\Back.bmp";
  m.m_Point.resize(2);
  m.m_Point.At(0).m_nX = 4;
  m.m_Point.At(0).m_nY = 5;
  m.m_Point.At(0).m_strName = "はじまり";
  // A point starts with a stage entry already in it, so entry 0 can be filled without a resize;
  // the second point below needs one for its entry 1.
  m.m_Point.At(0).m_Stage.At(0).m_strFile = "lvlx\\stage-1.lvlx";
  m.m_Point.At(0).m_Stage.At(0).m_nNeedScore = 300;
  m.m_Point.At(1).m_nX = -1;
  m.m_Point.At(1).m_nY = 3;
  m.m_Point.At(1).m_Stage.resize(2);
  m.m_Point.At(1).m_Stage.At(1).m_nKind = 2;
  return m;
}

TEST(WorldMap, NewMapHasTheDefaults) {
  ScopedDataVersion v;
  cWorldMap m;
  EXPECT_EQ(m.m_nWidth, 20);
  EXPECT_EQ(m.m_nHeight, 15);
  EXPECT_EQ(m.m_nPitch, 32);
  EXPECT_EQ(m.m_nPitchShift, 5);
  // The grid is sized by pitch, not width: 32 * 15 = 480 cells, of which 20 * 15 = 300 are on the
  // map.
  EXPECT_EQ(m.m_nMap.size(), 480u);
  ASSERT_EQ(m.m_ChipAttr.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(m.m_ChipAttr.At(i).m_nCell, i);
    EXPECT_EQ(m.m_ChipAttr.At(i).m_bBlock, i < 5 ? 1 : 0);
    EXPECT_EQ(m.m_ChipAttr.At(i).m_strName, i < 5 ? "通行不可" : "通行可");
  }
  EXPECT_EQ(m.m_nCursorX, 9);
  EXPECT_EQ(m.m_nCursorY, 7);
  EXPECT_EQ(m.m_nBackColor, 16);
  EXPECT_TRUE(m.m_Point.empty());
  ASSERT_EQ(m.m_PointSet.size(), 1u);
  EXPECT_EQ(m.m_PointSet.At(0).m_strName, "デフォルト");
  ASSERT_EQ(m.m_PointSet.At(0).m_Stage.size(), 1u);
  EXPECT_EQ(m.m_PointSet.At(0).m_Stage.At(0).m_nPartX, 1);
}

TEST(WorldMap, CalcPitchIsTheNextPowerOfTwo) {
  // An exact power of two is its own pitch, so 16 stays 16 while 17 goes up to 32.
  const int cases[][2] = {{1, 1}, {2, 2}, {16, 16}, {17, 32}, {20, 32}};
  for (auto &c : cases) {
    int pitch = 0, shift = 0;
    cWorldMap::CalcPitch(&pitch, &shift, c[0]);
    EXPECT_EQ(pitch, c[1]) << "width " << c[0];
    EXPECT_EQ(1 << shift, pitch);
  }
}

TEST(WorldMap, SetSizeKeepsTheOverlappingCells) {
  ScopedDataVersion v;
  cWorldMap m;
  // Each cell gets a different nonzero value, so a moved cell shows and 0 can only mean a new one.
  // Cell (3, 1) holds 24 at index 35.
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) m.m_nMap.At((y << 5) + x) = 1 + x + y * 20;
  cWorldMap wide = m;
  // Width 33 needs pitch 64, so row 1 has to move from index 32 to 64; a plain resize of the list
  // would leave it in the wrong place. Rows 2 to 14 are dropped.
  ASSERT_EQ(wide.SetSize(33, 2), 1);
  EXPECT_EQ(wide.m_nPitch, 64);
  EXPECT_EQ(wide.m_nPitchShift, 6);
  ASSERT_EQ(wide.m_nMap.size(), 128u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 64; ++x) EXPECT_EQ(wide.m_nMap.At((y << 6) + x), x < 20 ? 1 + x + y * 20 : 0);
  cWorldMap tall = m;
  // Narrowing to 10 leaves columns 10 to 15 inside the pitch of 16. They must read 0, though the
  // old map had values there, and so must the new rows 15 to 19.
  ASSERT_EQ(tall.SetSize(10, 20), 1);
  EXPECT_EQ(tall.m_nPitch, 16);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(tall.m_nMap.At((y << 4) + x), (y < 15 && x < 10) ? 1 + x + y * 20 : 0);
}

TEST(WorldMap, SetSizeRefusesEmptyAndImpossibleSides) {
  ScopedDataVersion v;
  const int cases[][2] = {{0, 5}, {5, 0}, {-3, 5}, {5, -1}, {kMaxWorldMapSide + 1, 1}};
  for (auto &c : cases) {
    cWorldMap m;
    // The marked cell shows that a refused size leaves the old grid as it was, not cleared or
    // rebuilt.
    m.m_nMap.At(1) = 9;
    EXPECT_EQ(m.SetSize(c[0], c[1]), 0);
    EXPECT_EQ(m.m_nWidth, 20);
    EXPECT_EQ(m.m_nMap.size(), 480u);
    EXPECT_EQ(m.m_nMap.At(1), 9);
  }
}

TEST(WorldMap, SavesAndLoadsBackByteIdentical) {
  ScopedDataVersion v;
  cWorldMap m = MakeMap();
  std::vector<uint8_t> bytes = SaveBytes(m);
  cWorldMap back;
  back.m_Point.clear();
  ASSERT_TRUE(LoadBytes(back, bytes));
  EXPECT_EQ(back.m_nMap.At(3), 7);
  ASSERT_EQ(back.m_Point.size(), 2u);
  EXPECT_EQ(back.m_Point.At(0).m_strName, "はじまり");
  EXPECT_EQ(back.m_Point.At(0).m_Stage.At(0).m_nNeedScore, 300);
  EXPECT_EQ(back.m_Point.At(1).m_Stage.size(), 2u);
  // Saving again and comparing the bytes also covers the saved fields not checked one by one
  // above.
  EXPECT_EQ(SaveBytes(back), bytes);
}

TEST(WorldMap, NormalizeBringsTheCursorInAndDropsPointsOutside) {
  ScopedDataVersion v;
  cWorldMap m = MakeMap();
  m.m_nCursorX = 25;
  m.m_Point.resize(3);
  // Column 20 is one past the last column, 19, so this point is off the map by the smallest step.
  m.m_Point.At(2).m_nX = 20;
  m.m_Point.At(2).m_nY = 3;
  // Saving normalises the record itself, so check a raw file with the point as well.
  cWorldMap raw = m;
  std::vector<uint8_t> bytes = SaveBytes(m);
  EXPECT_EQ(m.m_nCursorX, 19);
  ASSERT_EQ(m.m_Point.size(), 2u);
  EXPECT_EQ(m.m_Point.At(1).m_nX, -1);  // a negative cell stays

  // Writes the parts in the order the loader reads them: version, fields, chip attributes, cell
  // count and cells, points, point sets. The qualified call to the base Save writes the fields
  // alone, with the cursor still at 25.
  cFile f({}, true);
  f.WriteValue(g_DataVersion);
  raw.cRecord::Save(f);
  SaveRecordList(f, raw.m_ChipAttr);
  f.WriteInt32((int32_t)raw.m_nMap.size());
  f.Write(raw.m_nMap.data(), raw.m_nMap.size() * 4);
  SaveRecordList(f, raw.m_Point);
  SaveRecordList(f, raw.m_PointSet);
  cWorldMap back;
  ASSERT_TRUE(LoadBytes(back, f.Bytes()));
  EXPECT_EQ(back.m_nCursorX, 19);
  EXPECT_EQ(back.m_Point.size(), 2u);
  EXPECT_EQ(SaveBytes(back), bytes);
}

// A stage entry body written by an older editor: ten ints, then the gated ones.
std::vector<uint8_t> OldStageEntry(int nFields) {
  cBytes b;
  b.I32(nFields);
  // The 555 goes in the eleventh int, so an entry of ten ints never holds it.
  for (int i = 0; i < nFields; ++i) b.I32(i == 10 ? 555 : 0);
  b.I32(2).Str("面").Str("lvlx\\a.lvlx");
  return b.b;
}

TEST(WorldMap, OlderStageEntriesKeepTheirDefaults) {
  ScopedDataVersion v;
  struct Case {
    uint32_t version;
    int nFields;
    int needScore;
  } cases[] = {{208, 10, 0}, {209, 11, 555}, {757, 11, 555}, {758, 14, 555}};
  // The versions stand on both sides of each change of layout: 209 brings the eleventh int and 758
  // three more.
  for (const Case &c : cases) {
    cBytes file;
    file.U32(c.version).Append(OldStageEntry(c.nFields));
    cWorldStage st;
    st.m_nNeedScore = 99;  // a stale value the old file must not leave behind
    ASSERT_TRUE(LoadBytes(st, file.b)) << c.version;
    EXPECT_EQ(st.m_nNeedScore, c.needScore) << c.version;
    EXPECT_EQ(st.m_strTitle, "面");
    // From 758 on the three ints are in the file, here as zeros, so the defaults can only be seen
    // below that version.
    if (c.version < 758) {
      EXPECT_EQ(st.m_bPart, 0);
      EXPECT_EQ(st.m_nPartX, 1);
      EXPECT_EQ(st.m_nPartY, 0);
    }
  }
}

TEST(WorldMap, FindPointTakesTheFirstOnTheCell) {
  ScopedDataVersion v;
  cWorldMap m;
  m.m_Point.resize(3);
  m.m_Point.At(0).m_nX = 1;
  m.m_Point.At(1).m_nX = 2;
  m.m_Point.At(1).m_strName = "first";
  m.m_Point.At(2).m_nX = 2;
  // Points 1 and 2 share cell (2, 0), and the lower index wins.
  EXPECT_EQ(m.FindPoint(2, 0), &m.m_Point.At(1));
  EXPECT_EQ(m.FindPoint(3, 0), nullptr);
  MENUCURSOR top = {2, 0, 100, 200};
  cMenuCursor cursor;
  // A cursor with no top entry gives no point.
  EXPECT_EQ(m.FindPointAt(cursor), nullptr);
  cursor.m_pTop = &top;
  EXPECT_EQ(m.FindPointAt(cursor), &m.m_Point.At(1));
}

TEST(WorldMap, HasStageEntryMatchesStageKeys) {
  ScopedDataVersion v;
  cWorldMap m;
  EXPECT_EQ(m.HasStageEntry("lvlx\\a.", 0, 1, 0), 0);  // no placed points
  m.m_Point.resize(1);
  cVector<cWorldStage> &st = m.m_Point.At(0).m_Stage;
  st.resize(4);
  st.At(0).m_strFile = "lvlx\\a-1.lvlx";
  st.At(1).m_strFile = "lvlx\\b.lvlx";
  st.At(1).m_bPart = 1;
  st.At(1).m_nPartX = 2;
  st.At(1).m_nPartY = 3;
  st.At(2).m_strFile = "lvlx\\c.lvlx";
  st.At(2).m_nKind = 2;
  st.At(3).m_strFile = "lvlx\\d-10.lvlx";
  struct Case {
    const char *name;
    int bPart, x, y, want;
  } cases[] = {
      {"lvlx\\a.", 0, 1, 0, 1},  // "-1" before the extension is the first part
      {"lvlx\\a.", 1, 1, 0, 0},  // the entry is not a part
      {"lvlx\\b.", 1, 2, 3, 1},  {"lvlx\\b.", 1, 2, 4, 0}, {"lvlx\\b.", 0, 1, 0, 0},
      {"lvlx\\c.", 0, 1, 0, 0},  // only stage entries count
      {"lvlx\\d.", 0, 1, 0, 1},  // "-10" is cut at its "-1"
      {"lvlx\\b", 0, 1, 0, 0},   {"", 0, 1, 0, 0},
  };
  // The part flag and both part numbers must agree with the entry, so part (2, 4) misses the entry
  // at (2, 3). The key carries the dot before the extension; without it nothing matches.
  for (const Case &c : cases) EXPECT_EQ(m.HasStageEntry(c.name, c.bPart, c.x, c.y), c.want) << c.name;
}

TEST(WorldMap, DamagedFilesAreRefused) {
  ScopedDataVersion v;
  cWorldMap good = MakeMap();
  std::vector<uint8_t> bytes = SaveBytes(good);
  // Tries every length short of the whole file, so losing even the last byte must make the load
  // fail.
  for (size_t n = 0; n < bytes.size(); ++n) {
    cWorldMap m;
    EXPECT_FALSE(LoadBytes(m, std::vector<uint8_t>(bytes.begin(), bytes.begin() + (long)n))) << n;
  }
  // Field block: 8 ints at offset 8; each list count found by its position.
  auto patch = [&](size_t at, int32_t value) {
    std::vector<uint8_t> b = bytes;
    std::memcpy(b.data() + at, &value, 4);
    cWorldMap m;
    return LoadBytes(m, b);
  };
  EXPECT_FALSE(patch(8, 0));            // width 0
  EXPECT_FALSE(patch(8, -5));           // negative width
  EXPECT_FALSE(patch(12, 1 << 20));     // absurd height
  EXPECT_FALSE(patch(20, 31));          // shift 31
  EXPECT_FALSE(patch(20, -1));          // negative shift
  // The version, the count of ints and the 8 ints take 40 bytes. After them come a 4-byte count
  // and, for each string, a 4-byte length, its bytes and one more, which puts the chip list at 74.
  size_t strings = 4 + 4 + 32;
  // The string block holds "ワールド" (8 bytes) and the back file.
  size_t chips = strings + 4 + 4 + 9 + 4 + good.m_strBackFile.size() + 1;
  // The chip list is saved alone only to learn its length, which gives the place of the cell count
  // after it.
  cFile chipList({}, true);
  SaveRecordList(chipList, good.m_ChipAttr);
  size_t grid = chips + chipList.Bytes().size();
  size_t points = grid + 4 + good.m_nMap.size() * 4;
  for (size_t at : {chips, grid, points}) {
    EXPECT_FALSE(patch(at, -1)) << at;  // a count of 0xFFFFFFFF
    EXPECT_FALSE(patch(at, 0x7FFFFFFF)) << at;
  }
  // Writing the true cell count back must still load, which shows that the refusals come from the
  // values and not from the patching.
  EXPECT_TRUE(patch(grid, (int32_t)good.m_nMap.size()));
}

}  // namespace
