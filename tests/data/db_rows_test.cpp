/*
 * Checks the exact byte form of the database tables, in both directions. The sample builders fill
 * tables, SaveTable turns them into bytes and LoadTable reads them back, which proves that saving
 * and loading agree. A mistake shared by both sides would pass that test, so Layout782 also
 * compares with bytes put together by hand. The later tests start from hand-made row bodies of
 * older versions; FileOf puts the version and row count in front, and the loaded members show the
 * defaults and conversions. Tests that save or load hold a ScopedDataVersion, because the version
 * word comes from the global g_DataVersion.
 */
#include <gtest/gtest.h>

#include "data/database.h"
#include "db_test_util.h"

using namespace dbtest;

namespace {

// ---- tables with something in every member, for the round trips ----

cDbAnime SampleAnime(int seed) {
  cDbAnime a;
  a.m_strName = "歩き" + std::to_string(seed);
  a.m_sParam1 = (int16_t)(-seed);
  a.m_byParam = (int8_t)(seed + 2);
  a.m_sParam2 = (int16_t)(300 + seed);
  // A default row already holds one frame, which Layout782 relies on. Without the clear it would
  // come first and the row would have seed + 2 frames.
  a.m_Frame.clear();
  for (int i = 0; i < seed + 1; ++i) {
    cDbAnimeFrame fr;
    // Seed 2 gives three frames with cells 2, 5 and 8 and times 2, 3 and 4, the middle one being
    // the key frame. Seed 0 gives one frame with cell 0, time 2 and no key frame.
    fr.m_nCell = i * 3 + seed;
    fr.m_nTime = i + 2;
    fr.m_bKeyFrame = i == 1;
    a.m_Frame.push_back(fr);
  }
  return a;
}

cVector<cDbAnimeSet> SampleAnimeSets() {
  // Row 0 keeps its defaults and row 1 is filled, so one table covers an untouched row and a
  // changed one.
  cVector<cDbAnimeSet> t(2);
  t.At(1).m_strName = "主人公";
  t.At(1).m_nInvincibleCellOffset = 11;
  t.At(1).m_nFullSizeCellOffset = -12;
  t.At(1).m_nFlyCellOffset = 13;
  t.At(1).m_Action.clear();
  // Seeds 0 to 4 give actions of one to five frames, so the nested lists differ in length.
  for (int i = 0; i < 5; ++i) t.At(1).m_Action.push_back(SampleAnime(i));
  return t;
}

cVector<cDbAnime> SampleAnimes() {
  cVector<cDbAnime> t;
  for (int i = 0; i < 3; ++i) t.push_back(SampleAnime(i));
  t.At(2).m_Frame.clear();  // an animation without frames
  return t;
}

cVector<cDbBmpCharaExc> SampleBmps() {
  cVector<cDbBmpCharaExc> t(2);
  t.At(1).m_strName = "ボス";
  t.At(1).m_nReserved = 9;
  t.At(1).m_strFile = "boss.bmp";
  t.At(1).m_bBigCell = 1;
  t.At(1).m_nCellScale = 4;
  return t;
}

cVector<cDbSwordType> SampleSwords() {
  cVector<cDbSwordType> t(2);
  cDbSwordType &s = t.At(1);
  s.m_strName = "剣";
  s.m_nReserved = 3;
  s.m_strBmpLeft = "L.bmp";
  s.m_strBmpRight = "R.bmp";
  // Frame 0 keeps its defaults and frame 1 holds the values 100 to 109. Layout782 spells out both,
  // so a change here must be made there too.
  s.m_Frame.resize(2);
  int32_t *p = &s.m_Frame.At(1).m_nX;
  for (int i = 0; i < 10; ++i) p[i] = 100 + i;
  return t;
}

cVector<cDbEffect> SampleEffects() {
  cVector<cDbEffect> t(2);
  cDbEffect &e = t.At(1);
  e.m_strName = "爆発";
  e.m_nReserved = 5;
  e.m_strFile = "bomb.bmp";
  e.m_nWidth = 48;
  e.m_nHeight = 24;
  e.m_bScale = 1;
  e.m_Frame.resize(3);
  e.m_Frame.At(2).m_nCell = 7;
  e.m_Frame.At(2).m_nTime = 9;
  return t;
}

template <class Row>
cVector<Row> SampleKindRows() {
  cVector<Row> t(3);
  t.At(2).m_strName = "波";
  t.At(2).m_nKind = 7;
  // The parameters become 1, -9, -19, -29 and -39: distinct and mostly negative, so an element
  // swapped or a sign lost on one side changes the bytes.
  for (int i = 0; i < 5; ++i) t.At(2).m_nParam[i] = -i * 10 + 1;
  return t;
}

template <class Row>
cVector<Row> SampleFileRows() {
  cVector<Row> t(2);
  t.At(1).m_strName = "曲";
  t.At(1).m_strFile = "bgm\\title.mid";
  // A reserved value survives the trip at 782; in a file below 153 it would be loaded as 0.
  t.At(1).m_nReserved = 77;
  return t;
}

// Saving at 782, loading into an empty table and saving again gives the same bytes.
template <class Row>
void ExpectRoundTrip(cVector<Row> table, const char *what) {
  // Bytes are compared instead of members, which reaches the nested lists without a comparison for
  // each row type.
  std::vector<uint8_t> first = SaveTable(table);
  cVector<Row> loaded;
  // A failed ASSERT leaves this helper but not the calling test, so the remaining tables are still
  // tried; the name in the message tells which one failed.
  ASSERT_TRUE(LoadTable(loaded, first)) << what;
  EXPECT_EQ(loaded.size(), table.size()) << what;
  EXPECT_EQ(SaveTable(loaded), first) << what;
}

TEST(DbRows, EveryTableSavesAndLoadsBackByteForByte) {
  ScopedDataVersion v;
  ExpectRoundTrip(SampleAnimeSets(), "AnimeSet");
  ExpectRoundTrip(SampleAnimes(), "Anime");
  ExpectRoundTrip(SampleBmps(), "Bmp_CharaExc");
  ExpectRoundTrip(SampleSwords(), "SwordType");
  ExpectRoundTrip(SampleEffects(), "Effect");
  ExpectRoundTrip(SampleKindRows<cDbCharaEffect>(), "CharaEffect");
  ExpectRoundTrip(SampleKindRows<cDbScrEffect>(), "ScrEffect");
  ExpectRoundTrip(SampleFileRows<cDbPicture>(), "Picture");
  ExpectRoundTrip(SampleFileRows<cDbSound>(), "Sound");
  ExpectRoundTrip(SampleFileRows<cDbBgm>(), "Bgm");
}

TEST(DbRows, CopiesAreIndependentValues) {
  ScopedDataVersion v;
  cVector<cDbAnimeSet> t = SampleAnimeSets();
  // The copy is taken before the original changes, at the top level and two lists further down.
  cDbAnimeSet copy = t.At(1);
  t.At(1).m_Action.At(0).m_Frame.At(0).m_nCell = 999;
  t.At(1).m_nFlyCellOffset = 0;
  EXPECT_EQ(copy.m_nFlyCellOffset, 13);
  // The first action comes from seed 0, so its first frame has cell 0 * 3 + 0 = 0. A 999 here
  // would mean that the copy shares its lists with the original.
  EXPECT_EQ(copy.m_Action.At(0).m_Frame.At(0).m_nCell, 0);
  // The copy's tables address the copy's own members, for the working version.
  ASSERT_EQ(copy.m_Fields.size(), 3u);
  // A plain copy of the pointer would still lead into t's row, and work done through the copy's
  // field table would then touch the original.
  EXPECT_EQ(copy.m_Fields.At(2).lpData, (void *)&copy.m_nFlyCellOffset);
  EXPECT_EQ(copy.m_Strings.At(0).lpStr, &copy.m_strName);
}

// ---- exact bodies at 782 ----

std::vector<uint8_t> FileOf(const cBytes &rows, uint32_t count, uint32_t version = 782) {
  // A table file is the version, the row count and then the row bodies without a gap. The count is
  // taken as given and not checked against the rows.
  return cBytes().U32(version).U32(count).Append(rows.b).b;
}

TEST(DbRows, Layout782) {
  ScopedDataVersion v;
  cVector<cDbAnime> anime(1);
  anime.At(0).m_strName = "A";
  // Different small values in neighbouring fields make a wrong order or width show in the
  // comparison.
  anime.At(0).m_sParam1 = 1;
  anime.At(0).m_byParam = 2;
  anime.At(0).m_sParam2 = 3;
  anime.At(0).m_Frame.At(0).m_nCell = 4;
  anime.At(0).m_Frame.At(0).m_nTime = 5;
  anime.At(0).m_Frame.At(0).m_bKeyFrame = 1;
  // Five bytes of fields with no padding, the name, then the frames.
  cBytes a = cBytes().I32(3).I16(1).I8(2).I16(3).I32(1).Str("A").U32(1).I32(3).I32(4).I32(5).I32(1).I32(0);
  EXPECT_EQ(SaveTable(anime), FileOf(a, 1));

  // The name is left unset, so this row also covers an empty string.
  cVector<cDbCharaEffect> ce(1);
  ce.At(0).m_nKind = 3;
  for (int i = 0; i < 5; ++i) ce.At(0).m_nParam[i] = i + 1;
  // The parameters are one field of five elements.
  cBytes c = cBytes().I32(2).I32(3).I32(1).I32(2).I32(3).I32(4).I32(5).I32(1).I32(1);
  EXPECT_EQ(SaveTable(ce), FileOf(c, 1));

  cVector<cDbSound> snd(1);
  snd.At(0).m_strName = "n";
  snd.At(0).m_strFile = "f.wav";
  snd.At(0).m_nReserved = 6;
  EXPECT_EQ(SaveTable(snd), FileOf(cBytes().I32(1).I32(6).I32(2).Str("n").Str("f.wav"), 1));

  cVector<cDbSwordType> sw = SampleSwords();
  // The default row goes, so that the expected bytes cover just the filled row and the count in
  // the file is 1.
  sw.erase(sw.begin());
  cBytes s = cBytes().I32(1).I32(3).I32(3).Str("剣").Str("L.bmp").Str("R.bmp").U32(2);
  s.I32(10).I32(0).I32(0).I32(1).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(1).I32(0);  // the default frame
  s.I32(10);
  for (int i = 0; i < 10; ++i) s.I32(100 + i);
  s.I32(0);
  EXPECT_EQ(SaveTable(sw), FileOf(s, 1));
}

// ---- older files, field by field ----

cBytes AnimeBody(int nFields, const char *name, std::vector<int> cells) {
  // A row is its field count and fields, its string count and strings, then the frame count and
  // the frames, which are built the same way.
  cBytes b;
  b.I32(nFields);
  // Other counts than 0 write the same three fields, five bytes in total; nFields itself is just
  // the number stored in front of them.
  if (nFields) b.I16(-1).I8(5).I16(-2);
  b.I32(1).Str(name).U32((uint32_t)cells.size());
  for (int c : cells) b.I32(3).I32(c).I32(2).I32(0).I32(0);
  return b;
}

cBytes AnimeSetBody(uint32_t version, int nActions, int inv = 40, int full = 80) {
  cBytes b;
  // The fly offset joined the block at 119, so a set of version 118 says 2 fields and leaves the 9
  // out.
  b.I32(version >= 119 ? 3 : 2).I32(inv).I32(full);
  if (version >= 119) b.I32(9);
  b.I32(1).Str("セット").U32((uint32_t)nActions);
  // The actions follow the version of the file as well: from 55 on they carry their three fields.
  // Action i is named act0, act1 and so on, and has one frame whose cell is i, so the checks can
  // tell which stored action ended up where.
  for (int i = 0; i < nActions; ++i) b.Append(AnimeBody(version >= 55 ? 3 : 0, ("act" + std::to_string(i)).c_str(), {i}).b);
  return b;
}

// Below 128 a set is brought to four actions. The two stored ones stay in front, and the two added
// ones get the flying names and a single frame with cell 0 and time 1.
TEST(DbRows, AnimeSetOfVersion118WithTwoActionsGetsFour) {
  ScopedDataVersion v;
  cVector<cDbAnimeSet> t;
  ASSERT_TRUE(LoadTable(t, FileOf(AnimeSetBody(118, 2), 1, 118)));
  const cDbAnimeSet &s = t.At(0);
  EXPECT_EQ(s.m_nInvincibleCellOffset, 40);
  EXPECT_EQ(s.m_nFullSizeCellOffset, 80);
  EXPECT_EQ(s.m_nFlyCellOffset, 0);
  ASSERT_EQ(s.m_Action.size(), 4u);
  EXPECT_EQ(s.m_Action.At(0).m_strName, "act0");
  EXPECT_EQ(s.m_Action.At(1).m_Frame.At(0).m_nCell, 1);
  EXPECT_EQ(s.m_Action.At(2).m_strName, "飛行");
  EXPECT_EQ(s.m_Action.At(3).m_strName, "飛行移動");
  for (int i = 2; i < 4; ++i) {
    ASSERT_EQ(s.m_Action.At(i).m_Frame.size(), 1u);
    EXPECT_EQ(s.m_Action.At(i).m_Frame.At(0).m_nCell, 0);
    EXPECT_EQ(s.m_Action.At(i).m_Frame.At(0).m_nTime, 1);
  }
}

// Below 128 the result is four actions whatever was stored: six are cut, one is filled up, and
// indexes 2 and 3 take the flying names even where act2 and act3 were stored. From 128 on the
// stored list is kept, even when empty.
TEST(DbRows, AnimeSetActionCountsByVersion) {
  ScopedDataVersion v;
  struct Case {
    uint32_t version;
    int stored, loaded;
    bool renamed;
  } cases[] = {
      {120, 6, 4, true},   // cut to four, the flying pair renamed
      {127, 1, 4, true},
      {128, 0, 0, false},  // kept as stored from 128 on
      {128, 7, 7, false},
      {782, 2, 2, false},
  };
  for (const Case &c : cases) {
    cVector<cDbAnimeSet> t;
    ASSERT_TRUE(LoadTable(t, FileOf(AnimeSetBody(c.version, c.stored), 1, c.version))) << c.version;
    const cDbAnimeSet &s = t.At(0);
    EXPECT_EQ((int)s.m_Action.size(), c.loaded) << c.version;
    EXPECT_EQ(s.m_nFlyCellOffset, 9) << c.version;
    if (c.renamed) {
      EXPECT_EQ(s.m_Action.At(2).m_strName, "飛行");
      EXPECT_EQ(s.m_Action.At(3).m_strName, "飛行移動");
    } else if (c.loaded > 3) {
      // Reached by the 128 case with seven actions, where the stored name must still be there.
      EXPECT_EQ(s.m_Action.At(3).m_strName, "act3");
    }
  }
}

TEST(DbRows, AnimeBelowVersion55HasNoFields) {
  ScopedDataVersion v;
  cVector<cDbAnime> t;
  ASSERT_TRUE(LoadTable(t, FileOf(AnimeBody(0, "古い", {4, 5}), 1, 54)));
  // With no fields in the file the members come out as 0, 1 and 0; m_byParam is the one whose
  // default is not zero.
  EXPECT_EQ(t.At(0).m_sParam1, 0);
  EXPECT_EQ(t.At(0).m_byParam, 1);
  EXPECT_EQ(t.At(0).m_sParam2, 0);
  EXPECT_EQ(t.At(0).m_Frame.size(), 2u);
  EXPECT_EQ(t.At(0).m_Frame.At(1).m_nCell, 5);
  // A 54 row that claims fields is damage: that version had none.
  EXPECT_FALSE(LoadTable(t, FileOf(AnimeBody(3, "x", {}), 1, 54)));
}

// The reserved field has three stages. It is absent at 150, present but dropped to 0 at 151 and
// 152, and kept from 153 on. The stored 7 tells a dropped value from a kept one.
TEST(DbRows, ReservedMembersOfOldFilesBecomeZero) {
  ScopedDataVersion v;
  // {version, fields in the block, reserved expected after loading}
  struct Case {
    uint32_t version;
    bool hasReserved;
    int32_t expect;
  } cases[] = {{150, false, 0}, {151, true, 0}, {152, true, 0}, {153, true, 7}, {782, true, 7}};
  for (const Case &c : cases) {
    // Picture, Bgm and Sound rows share this layout, so one body serves the three loads.
    cBytes pic = cBytes().I32(c.hasReserved ? 1 : 0);
    if (c.hasReserved) pic.I32(7);
    pic.I32(2).Str("p").Str("p.bmp");
    cVector<cDbPicture> p;
    cVector<cDbBgm> b;
    cVector<cDbSound> s;
    ASSERT_TRUE(LoadTable(p, FileOf(pic, 1, c.version))) << c.version;
    ASSERT_TRUE(LoadTable(b, FileOf(pic, 1, c.version))) << c.version;
    ASSERT_TRUE(LoadTable(s, FileOf(pic, 1, c.version))) << c.version;
    EXPECT_EQ(p.At(0).m_nReserved, c.expect) << c.version;
    EXPECT_EQ(b.At(0).m_nReserved, c.expect) << c.version;
    EXPECT_EQ(s.At(0).m_nReserved, c.expect) << c.version;
    EXPECT_EQ(p.At(0).m_strFile, "p.bmp");

    cBytes sw = cBytes().I32(c.hasReserved ? 1 : 0);
    if (c.hasReserved) sw.I32(7);
    sw.I32(3).Str("s").Str("l").Str("r").U32(0);
    cVector<cDbSwordType> st;
    ASSERT_TRUE(LoadTable(st, FileOf(sw, 1, c.version))) << c.version;
    EXPECT_EQ(st.At(0).m_nReserved, c.expect) << c.version;

    // The reserved field stands before the width. A loader that took it for an old three-field
    // block would put 7 into m_nWidth, which the width check below would show.
    cBytes ef = cBytes().I32(c.hasReserved ? 4 : 3);
    if (c.hasReserved) ef.I32(7);
    ef.I32(16).I32(8).I32(1).I32(2).Str("e").Str("e.bmp").U32(0);
    cVector<cDbEffect> e;
    ASSERT_TRUE(LoadTable(e, FileOf(ef, 1, c.version))) << c.version;
    EXPECT_EQ(e.At(0).m_nReserved, c.expect) << c.version;
    EXPECT_EQ(e.At(0).m_nWidth, 16);
    EXPECT_EQ(e.At(0).m_nHeight, 8);
    EXPECT_EQ(e.At(0).m_bScale, 1);
  }
}

// The block grows from no fields to one at 152 and to three at 172. Where the file has no scale,
// the loaded value is 2, not 0.
TEST(DbRows, BmpCharaExcFieldsByVersion) {
  ScopedDataVersion v;
  struct Case {
    uint32_t version;
    int nFields;
    int32_t reserved, bigCell, scale;
  } cases[] = {
      {151, 0, 0, 0, 2},
      {152, 1, 0, 0, 2},  // reserved read, then forced to 0
      {171, 1, 7, 0, 2},
      {172, 3, 7, 1, 3},
  };
  for (const Case &c : cases) {
    cBytes b = cBytes().I32(c.nFields);
    if (c.nFields >= 1) b.I32(7);
    if (c.nFields >= 3) b.I32(1).I32(3);
    b.I32(2).Str("b").Str("b.bmp");
    cVector<cDbBmpCharaExc> t;
    ASSERT_TRUE(LoadTable(t, FileOf(b, 1, c.version))) << c.version;
    EXPECT_EQ(t.At(0).m_nReserved, c.reserved) << c.version;
    EXPECT_EQ(t.At(0).m_bBigCell, c.bigCell) << c.version;
    EXPECT_EQ(t.At(0).m_nCellScale, c.scale) << c.version;
  }
}

TEST(DbRows, CellScaleThatCannotDivideTheSheetCountsAsTwo) {
  struct Case {
    int32_t stored, used;
  } cases[] = {{0, 2}, {-3, 2}, {1, 1}, {4, 4}, {16, 16}, {17, 2}};
  for (const Case &c : cases) {
    cDbBmpCharaExc b;
    b.m_nCellScale = c.stored;
    EXPECT_EQ(b.GetCellScale(), c.used) << c.stored;
    // GetCellScale corrects its result and leaves the member alone, so a stored 17 is used as 2
    // but remains 17 in the row.
    EXPECT_EQ(b.m_nCellScale, c.stored);
  }
}

// At 137 a frame has eight fields where 782 has ten, because the two flips are not stored. The
// third value must therefore land in m_nPlace, while the flips take 1 and 0.
TEST(DbRows, SwordFramesBelowVersion138) {
  ScopedDataVersion v;
  cBytes b = cBytes().I32(0).I32(3).Str("s").Str("l").Str("r").U32(1);  // no reserved field before 151
  b.I32(8);
  for (int i = 0; i < 8; ++i) b.I32(i + 1);  // x, y, place, srcX, srcY, width, height, time
  b.I32(0);
  cVector<cDbSwordType> t;
  ASSERT_TRUE(LoadTable(t, FileOf(b, 1, 137)));
  const cDbSwordFrame &f = t.At(0).m_Frame.At(0);
  EXPECT_EQ(f.m_nX, 1);
  EXPECT_EQ(f.m_nY, 2);
  EXPECT_EQ(f.m_bFlipX, 1);
  EXPECT_EQ(f.m_bFlipY, 0);
  EXPECT_EQ(f.m_nPlace, 3);
  EXPECT_EQ(f.m_nSrcX, 4);
  EXPECT_EQ(f.m_nSrcY, 5);
  EXPECT_EQ(f.m_nWidth, 6);
  EXPECT_EQ(f.m_nHeight, 7);
  EXPECT_EQ(f.m_nTime, 8);
}

cBytes KindRow(int32_t kind, std::vector<int32_t> p) {
  // Two fields are announced although six numbers follow: the kind, and the parameters as one
  // field of five elements. Callers must pass exactly five values.
  cBytes b = cBytes().I32(2).I32(kind);
  for (int32_t x : p) b.I32(x);
  return b.I32(1).Str("k");
}

// Old files have one parameter replaced, depending on the kind. Character kinds 4 and 5 get 2 in
// the last place and kind 10 gets 2 in the fourth; screen kinds 6 and 7 get 8 and 10 in the last
// and kind 10 gets 8 in the fourth. Kinds without a rule, and files of 511, keep the stored 7.
TEST(DbRows, EffectParametersOfVersion510AndOlderTakeTheKindDefault) {
  ScopedDataVersion v;
  // {version, kind, stored params, params after loading}
  struct Case {
    bool screen;
    uint32_t version;
    int32_t kind;
    std::vector<int32_t> after;
  } cases[] = {
      {false, 510, 5, {1, 2, 3, 4, 2}},
      {false, 511, 5, {1, 2, 3, 4, 7}},
      {false, 510, 4, {1, 2, 3, 4, 2}},
      {false, 510, 10, {1, 2, 3, 2, 7}},
      {false, 510, 6, {1, 2, 3, 4, 7}},
      {true, 400, 6, {1, 2, 3, 4, 8}},
      {true, 400, 7, {1, 2, 3, 4, 10}},
      {true, 400, 10, {1, 2, 3, 8, 7}},
      {true, 400, 3, {1, 2, 3, 4, 7}},
      {true, 511, 6, {1, 2, 3, 4, 7}},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> file = FileOf(KindRow(c.kind, {1, 2, 3, 4, 7}), 1, c.version);
    std::vector<int32_t> got;
    if (c.screen) {
      cVector<cDbScrEffect> t;
      ASSERT_TRUE(LoadTable(t, file));
      // The values are copied out because the table ends with this block, while the comparison
      // after it serves both row types.
      got.assign(t.At(0).m_nParam, t.At(0).m_nParam + 5);
    } else {
      cVector<cDbCharaEffect> t;
      ASSERT_TRUE(LoadTable(t, file));
      got.assign(t.At(0).m_nParam, t.At(0).m_nParam + 5);
    }
    EXPECT_EQ(got, c.after) << (c.screen ? "screen " : "chara ") << c.version << " kind " << c.kind;
  }
}

}  // namespace
