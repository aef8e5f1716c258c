/*
 * Checks how move and shot records are laid out at each data version, saved, loaded and brought up
 * to date from older files. Records are filled through their own field table, written either by
 * the record itself or row by row from the tests' separate layout tables, then loaded and
 * compared. The tests that save or load hold a ScopedDataVersion, since the working version is
 * global and must be put back afterwards. The last tests leave files aside and look at mirrored
 * offsets and copying.
 */
#include <gtest/gtest.h>

#include "data/project_links.h"
#include "flow/ed_move.h"
#include "flow/ed_shot.h"
#include "flow_rows.h"
#include "record_bytes.h"
#include "test_support.h"

namespace {

// Fills every registered field with a distinct pattern.
void FillPattern(cRecord &r, uint8_t seed) {
  // The table must be built first, because the loop writes through its pointers and a field
  // missing from it would stay unfilled. A shot's 97 bytes are fewer than 256, so no byte value
  // repeats within one record.
  r.BuildFieldTable((int)kDataVersion);
  uint8_t k = seed;
  for (auto &fd : r.m_Fields) {
    uint8_t *p = (uint8_t *)fd.lpData;
    for (int i = 0; i < fd.nCount * fd.cbSize; ++i) p[i] = k++;
  }
}

// The versions come in pairs around each change of layout: 157 gives 28 fields and 158 gives 29.
// Bytes are counted too, so a field registered with the wrong width fails even when the number of
// fields is right.
TEST(EdMove, FieldCountsPerVersion) {
  struct {
    int nVersion, nFields, nBytes;
  } cases[] = {
      {150, 28, 48}, {157, 28, 48}, {158, 29, 49}, {159, 30, 50}, {161, 30, 50},
      {162, 32, 52}, {766, 32, 52}, {767, 33, 53}, {782, 33, 53},
  };
  for (auto &c : cases) {
    cEdMove m;
    auto shape = FieldShape(m, c.nVersion);
    EXPECT_EQ(shape.first, c.nFields) << c.nVersion;
    EXPECT_EQ(shape.second, c.nBytes) << c.nVersion;
  }
}

TEST(EdShot, FieldCountsPerVersion) {
  struct {
    int nVersion, nFields;
  } cases[] = {
      {157, 52}, {158, 53}, {196, 53}, {197, 54}, {210, 54}, {211, 55}, {212, 55}, {213, 58},
      {635, 58}, {636, 59}, {670, 59}, {671, 60}, {761, 60}, {762, 62}, {766, 62}, {767, 64},
  };
  for (auto &c : cases) {
    cEdShot s;
    EXPECT_EQ(FieldShape(s, c.nVersion).first, c.nFields) << c.nVersion;
  }
  cEdShot s;
  EXPECT_EQ(FieldShape(s, 782), std::make_pair(64, 97));
}

// The record's own table agrees with the test's at every version, and a file of
// the current version written by the test's rows is what the record saves.
TEST(EdMoveShot, OwnTablesAgreeWithTheLayouts) {
  ScopedDataVersion v;
  for (int nVersion : {100, 157, 158, 159, 161, 162, 196, 197, 210, 211, 212, 213, 635, 636, 670, 671, 761, 762,
                       766, 767, 782}) {
    SCOPED_TRACE(nVersion);
    cEdMove m;
    cEdShot s;
    EXPECT_EQ(FieldShape(m, nVersion), LayoutShape(g_MoveRows, (uint32_t)nVersion));
    EXPECT_EQ(FieldShape(s, nVersion), LayoutShape(g_ShotRows, (uint32_t)nVersion));
  }
  // The shapes above compare only counts and sizes. With patterned bytes, two fields of equal
  // width in swapped order would also show up as a difference.
  cEdMove m;
  FillPattern(m, 5);
  EXPECT_EQ(SaveBytes(m), OldFile(g_MoveRows, m, 782));
  cEdShot s;
  FillPattern(s, 7);
  EXPECT_EQ(SaveBytes(s), OldFile(g_ShotRows, s, 782));
}

TEST(EdMove, RoundTripsAt782) {
  ScopedDataVersion v;
  cEdMove m;
  FillPattern(m, 1);
  std::vector<uint8_t> bytes = SaveBytes(m);
  // The version word, the field count, 53 bytes of fields and a string count make 65 bytes; the
  // record has no strings to add.
  EXPECT_EQ(bytes.size(), 4u + 4 + 53 + 4);
  cEdMove back;
  ASSERT_TRUE(LoadBytes(back, bytes));
  EXPECT_EQ(SaveBytes(back), bytes);
  ExpectEveryTruncationRefused<cEdMove>(bytes);
}

TEST(EdShot, RoundTripsAt782) {
  ScopedDataVersion v;
  cEdShot s;
  FillPattern(s, 3);
  // Loading replaces a size outside its range, as it does 0 and 200, so a pattern byte left here
  // could make the second save differ from the first.
  s.m_bySize = 2;
  std::vector<uint8_t> bytes = SaveBytes(s);
  EXPECT_EQ(bytes.size(), 4u + 4 + 97 + 4);
  cEdShot back;
  ASSERT_TRUE(LoadBytes(back, bytes));
  EXPECT_EQ(SaveBytes(back), bytes);
  ExpectEveryTruncationRefused<cEdShot>(bytes);
}

// Between 150 and 782 the move grows by five fields of one byte each, from 48 to 53 bytes. The
// pattern puts other values in the source, so the zeros show that nothing of them reaches the
// loaded record.
TEST(EdMove, Version150KeepsTheNewerFieldsAtZero) {
  ScopedDataVersion v;
  cEdMove src;
  FillPattern(src, 10);
  const std::vector<uint8_t> file = OldFile(g_MoveRows, src, 150);
  EXPECT_EQ(file.size(), 4u + 4 + 48 + 4);
  cEdMove m;
  ASSERT_TRUE(LoadBytes(m, file));
  EXPECT_EQ(m.m_bAngleMirror, 0);
  EXPECT_EQ(m.m_byDistUnit, 0);
  EXPECT_EQ(m.m_bKeepFacing, 0);
  EXPECT_EQ(m.m_bNoMoveAnime, 0);
  EXPECT_EQ(m.m_byTargetSlot, 0);
  EXPECT_EQ(m.m_byPosMode, src.m_byPosMode);
  EXPECT_EQ(m.m_sSpeed, src.m_sSpeed);
  EXPECT_EQ(m.m_dInertia, src.m_dInertia);
}

TEST(EdMove, Version767EndsWithTheTargetSlot) {
  ScopedDataVersion v;
  cEdMove src;
  src.m_byTargetSlot = 3;
  cEdMove m;
  ASSERT_TRUE(LoadBytes(m, OldFile(g_MoveRows, src, 767)));
  EXPECT_EQ(m.m_byTargetSlot, 3);
  cEdMove older;
  ASSERT_TRUE(LoadBytes(older, OldFile(g_MoveRows, src, 766)));
  EXPECT_EQ(older.m_byTargetSlot, 0);
  EXPECT_EQ(OldFile(g_MoveRows, src, 766).size(), 4u + 4 + 52 + 4);
}

// Only the fields that exist at nVersion are written from the stored record; whatever else it
// holds is lost, and loading has to supply it.
cEdShot LoadOldShot(int nVersion, const cEdShot &stored) {
  cEdShot s;
  EXPECT_TRUE(LoadBytes(s, OldFile(g_ShotRows, stored, (uint32_t)nVersion)));
  return s;
}

TEST(EdShot, MigrationsOfOlderVersions) {
  ScopedDataVersion v;
  cEdShot src;
  src.m_byOptG = 9;
  src.m_byOptH = 2;
  src.m_byMotion = 5;
  src.m_bFollowScroll = 0;
  src.m_bAccel = 1;
  src.m_sAccel = 4;
  src.m_bPierce = 1;
  src.m_bPierce2 = 0;
  src.m_byOptA = 7;
  cEdShot s = LoadOldShot(157, src);
  EXPECT_EQ(s.m_bAngleMirror, 0);
  // OptH comes back as the 9 held in OptG, not as its own 2.
  s = LoadOldShot(196, src);
  EXPECT_EQ(s.m_byOptH, 9);
  s = LoadOldShot(211, src);  // stored, yet still set from the motion
  EXPECT_EQ(s.m_bFollowScroll, 1);
  // Motion 1 with a stored 1 is the reverse of the case before: version 211 turns the flag to 0,
  // while 212 keeps what was stored.
  src.m_byMotion = 1;
  src.m_bFollowScroll = 1;
  s = LoadOldShot(211, src);
  EXPECT_EQ(s.m_bFollowScroll, 0);
  EXPECT_EQ(s.m_bAccel, 0);
  s = LoadOldShot(212, src);
  EXPECT_EQ(s.m_bFollowScroll, 1);
  // Up to 635 m_bPierce2 is taken from m_bPierce, so the source's 0 becomes 1.
  s = LoadOldShot(635, src);
  EXPECT_EQ(s.m_bPierce2, 1);
  EXPECT_EQ(s.m_sAccel, 4);
  // OptA is cleared up to 670 and kept from 671 on, so the 7 survives only the second load.
  s = LoadOldShot(670, src);
  EXPECT_EQ(s.m_byOptA, 0);
  s = LoadOldShot(671, src);
  EXPECT_EQ(s.m_byOptA, 7);
}

int FiveEntries(int) { return 5; }

TEST(EdShot, SizeAndHitEffectAreBroughtIntoRange) {
  ScopedDataVersion v;
  ScopedValue<DBLINK> link(g_DbLink);
  // With five entries the valid effects are 0 to 4: 4 stays, while 5, 7 and -2 become 0. A size of
  // 200 falls back to 1 and is not cut to the nearest bound.
  g_DbLink.pfnCount = FiveEntries;
  struct {
    uint8_t size;
    int16_t effect;
    uint8_t wantSize;
    int16_t wantEffect;
  } cases[] = {{0, 4, 1, 4}, {200, 5, 1, 0}, {3, 7, 3, 0}, {1, -2, 1, 0}};
  for (auto &c : cases) {
    cEdShot src;
    src.m_bySize = c.size;
    src.m_sHitEffect = c.effect;
    cEdShot s = LoadOldShot(782, src);
    EXPECT_EQ(s.m_bySize, c.wantSize);
    EXPECT_EQ(s.m_sHitEffect, c.wantEffect);
  }
}

TEST(EdShot, OffsetsMirrorForAnOwnerFacingRight) {
  cEdShot s;
  s.m_sOffsetX = 10;
  s.m_sOffsetXAdd = 3;
  s.m_sOffsetY = 10;
  s.m_sOffsetYAdd = 3;
  s.m_bMirrorOffsetX = 1;
  s.m_bMirrorOffsetY = 0;
  // The offset is 10 + 2 * 3 = 16, and its sign turns only when the axis has its mirror flag and
  // the second argument is 1. Y has no flag here, so it stays 16 for the same arguments.
  EXPECT_EQ(s.CalcOffsetX(2, 1), -16.0);
  EXPECT_EQ(s.CalcOffsetX(2, 0), 16.0);
  EXPECT_EQ(s.CalcOffsetY(2, 1), 16.0);
  s.m_bMirrorOffsetX = 0;
  EXPECT_EQ(s.CalcOffsetX(2, 1), 16.0);
}

TEST(EdShot, CopiesAreWholeAndIndependent) {
  ScopedDataVersion v;
  cEdShot a;
  FillPattern(a, 5);
  // Both sides of each comparison are saved without a load between them, so the copy alone is
  // tested.
  a.m_bySize = 4;
  cEdShot b(a);
  EXPECT_EQ(SaveBytes(b), SaveBytes(a));
  b.m_nPower = 1;
  // The pattern bytes run from 5 to 101, so a 1 in the first record could only come from storage
  // shared with its copy.
  EXPECT_NE(a.m_nPower, 1);
  cEdShot c;
  c = a;
  EXPECT_EQ(SaveBytes(c), SaveBytes(a));
}

}  // namespace
