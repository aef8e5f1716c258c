/*
 * Checks that conditions, condition lists and key conditions keep their bytes and their meaning
 * when they are saved, loaded and brought up from older data versions. Old files come either from
 * bytes laid out by hand with cBytes or from g_CondRows, a second description of the layout that
 * does not rely on the record's own table. LoadOldCond joins that writer to the loader, so the
 * migration tests state raw stored numbers and compare what the load made of them. The tests that
 * load or save hold a ScopedDataVersion while they run.
 */
#include <gtest/gtest.h>

#include "flow/cond.h"
#include "record_bytes.h"

namespace {

// Gives each of the 17 fields of the current layout a value other than zero, some of them
// negative, so that a field dropped on the way shows in the second save of a round trip.
cCond SampleCond() {
  cCond c;
  c.m_byKind = 4;
  c.m_nValue = -123456;
  c.m_nRandMin = -5;
  c.m_nRandMax = 77;
  c.m_bySubject = 5;
  c.m_byStatus = 9;
  c.m_byLeftKind = 1;
  c.m_byLeftVarKind = 1;
  c.m_sIndex = 999;
  c.m_bySource = 2;
  c.m_byOpSubject = 3;
  c.m_byOpStatus = 11;
  c.m_byOpVarKind = 1;
  c.m_sOpIndex = -8;
  c.m_byCompare = 6;
  c.m_bPercent = 1;
  c.m_byShape = 6;
  return c;
}

// Compares the bytes of two saves instead of the members, so the records need no equality
// operator. remaining starts at 1, which makes a load that leaves it unset fail.
template <class T>
void ExpectRoundTrip(T &r) {
  std::vector<uint8_t> first = SaveBytes(r);
  T back;
  size_t remaining = 1;
  ASSERT_TRUE(LoadBytes(back, first, &remaining));
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(SaveBytes(back), first);
}

TEST(Cond, EveryRecordRoundTripsAt782) {
  ScopedDataVersion v;
  cCond c = SampleCond();
  ExpectRoundTrip(c);
  cCondList l;
  l.m_bEnabled = 1;
  l.m_byMode = 1;
  l.m_Cond.push_back(SampleCond());
  // A second condition with default values makes the load find where the first one ends.
  l.m_Cond.push_back(cCond());
  ExpectRoundTrip(l);
  cKeyCond k;
  k.m_bRelativeDir = 1;
  k.m_sHoldMin = 3;
  k.m_sHoldMax = 40;
  k.m_bHoldAny = 1;
  k.m_byMode = 2;
  k.m_byKeyState.At(4) = 1;
  k.m_byKeyState.At(18) = 2;
  ExpectRoundTrip(k);
}

// The test's own copy of the layout, in file order: member, bytes per element,
// elements, versions. Files before 110 hold two words in place of the operands.
const std::vector<LAYOUTROW<cCond>> g_CondRows = {
    LAYOUT_ROW(cCond, m_byKind, 1, 1, 0),
    LAYOUT_ROW(cCond, m_nValue, 4, 1, 0),
    LAYOUT_DISCARDED(cCond, 2, 0, 109),
    LAYOUT_DISCARDED(cCond, 2, 0, 109),
    LAYOUT_ROW(cCond, m_nRandMin, 4, 1, 110),
    LAYOUT_ROW(cCond, m_nRandMax, 4, 1, 110),
    LAYOUT_ROW(cCond, m_bySubject, 1, 1, 110),
    LAYOUT_ROW(cCond, m_byStatus, 1, 1, 110),
    LAYOUT_ROW(cCond, m_byLeftKind, 1, 1, 110),
    LAYOUT_ROW(cCond, m_byLeftVarKind, 1, 1, 110),
    LAYOUT_ROW(cCond, m_sIndex, 2, 1, 110),
    LAYOUT_ROW(cCond, m_bySource, 1, 1, 110),
    LAYOUT_ROW(cCond, m_byOpSubject, 1, 1, 110),
    LAYOUT_ROW(cCond, m_byOpStatus, 1, 1, 110),
    LAYOUT_ROW(cCond, m_byOpVarKind, 1, 1, 110),
    LAYOUT_ROW(cCond, m_sOpIndex, 2, 1, 110),
    LAYOUT_ROW(cCond, m_byCompare, 1, 1, 0),
    LAYOUT_ROW(cCond, m_bPercent, 1, 1, 43),
    LAYOUT_ROW(cCond, m_byShape, 1, 1, 0),
};

// The record's own table agrees with the test's at every version, and a current
// file written by the test's rows is what the record saves.
TEST(Cond, OwnTableAgreesWithTheLayout) {
  ScopedDataVersion v;
  // The versions stand on both sides of each gate in the rows: 42 and 43 for the percent flag, 109
  // and 110 for the operands that replace the two discarded words.
  for (int nVersion : {40, 42, 43, 100, 109, 110, 782}) {
    cCond r;
    EXPECT_EQ(FieldShape(r, nVersion), LayoutShape(g_CondRows, (uint32_t)nVersion)) << nVersion;
  }
  cCond c;
  c.m_byKind = 4, c.m_nValue = 0x01020304, c.m_nRandMin = -5, c.m_nRandMax = 9, c.m_bySubject = 2, c.m_byStatus = 3;
  c.m_byLeftKind = 1, c.m_byLeftVarKind = 1, c.m_sIndex = 300, c.m_bySource = 2, c.m_byOpSubject = 5;
  c.m_byOpStatus = 6, c.m_byOpVarKind = 1, c.m_sOpIndex = -7, c.m_byCompare = 3, c.m_bPercent = 1, c.m_byShape = 6;
  EXPECT_EQ(SaveBytes(c), OldFile(g_CondRows, c, 782));
}

// At 40 the bytes are 1 + 4 + 2 + 2 + 1 + 1 = 11 in six fields, and 43 adds the percent byte. At
// 110 two fields of 4 bytes together go and twelve fields of 20 bytes come: 7 - 2 + 12 = 17
// fields, 12 - 4 + 20 = 28 bytes.
TEST(Cond, FieldCountsPerVersion) {
  struct {
    int nVersion, nFields, nBytes;
  } cases[] = {
      {40, 6, 11}, {42, 6, 11}, {43, 7, 12}, {100, 7, 12}, {109, 7, 12}, {110, 17, 28}, {782, 17, 28},
  };
  for (auto &c : cases) {
    cCond r;
    auto shape = FieldShape(r, c.nVersion);
    EXPECT_EQ(shape.first, c.nFields) << c.nVersion;
    EXPECT_EQ(shape.second, c.nBytes) << c.nVersion;
  }
}

TEST(Cond, Version100HasSevenFieldsAndKeepsOperandsAtZero) {
  ScopedDataVersion v;
  // kind, value, two discarded words, compare, percent, shape.
  cBytes b(100);
  // The leading 7 is the field count. The discarded words hold 555 and -1 rather than 0, so a
  // loader that put them into an operand would fail the zero checks below.
  b.I32(7).Put<uint8_t>(3).I32(42).Put<int16_t>(555).Put<int16_t>(-1).Put<uint8_t>(2).Put<uint8_t>(1).Put<uint8_t>(4);
  b.I32(0);
  cCond c;
  ASSERT_TRUE(LoadBytes(c, b.Get()));
  EXPECT_EQ(c.m_byKind, 3);
  EXPECT_EQ(c.m_nValue, 42);
  EXPECT_EQ(c.m_byCompare, 2);
  EXPECT_EQ(c.m_bPercent, 1);
  EXPECT_EQ(c.m_byShape, 4);
  EXPECT_EQ(c.m_sIndex, 0);
  EXPECT_EQ(c.m_nRandMin, 0);
  EXPECT_EQ(c.m_byOpStatus, 0);
  EXPECT_EQ(c.m_sOpIndex, 0);
}

// Without the percent byte the shape follows the comparison directly: 5 must land in m_byCompare
// and 2 in m_byShape, with m_bPercent left at 0.
TEST(Cond, Version40HasSixFieldsInElevenBytes) {
  ScopedDataVersion v;
  cBytes b(40);
  b.I32(6).Put<uint8_t>(1).I32(-9).Put<int16_t>(7).Put<int16_t>(8).Put<uint8_t>(5).Put<uint8_t>(2).I32(0);
  cCond c;
  size_t remaining = 1;
  ASSERT_TRUE(LoadBytes(c, b.Get(), &remaining));
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(c.m_byKind, 1);
  EXPECT_EQ(c.m_nValue, -9);
  EXPECT_EQ(c.m_byCompare, 5);
  EXPECT_EQ(c.m_bPercent, 0);
  EXPECT_EQ(c.m_byShape, 2);
}

// A condition written at an older version with the given fields, loaded.
cCond LoadOldCond(int nVersion, const cCond &stored) {
  // EXPECT_TRUE and not ASSERT_TRUE, since the ASSERT macros return without a value and cannot
  // stand in a function that returns a condition.
  cCond c;
  EXPECT_TRUE(LoadBytes(c, OldFile(g_CondRows, stored, (uint32_t)nVersion)));
  return c;
}

// The same stored number can mean different things by version: kind 5 becomes 7 from a file of 159
// but stays 5 from 209. Subjects of 2 and up move by 3 in the rows of 766, so 2 becomes 5 and 3
// becomes 6, while 1 stays and 767 moves nothing.
TEST(Cond, MigrationsOfOlderVersions) {
  ScopedDataVersion v;
  struct {
    int nVersion;
    uint8_t kind, subject, status, compare, leftKind, source, opSubject, opStatus;
    uint8_t wantKind, wantSubject, wantStatus, wantCompare, wantOpSubject, wantOpStatus;
  } cases[] = {
      // v, kind, subj, status, cmp, left, src, opSubj, opStat -> kind, subj, status, cmp, opSubj, opStat
      {159, 5, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 1, 0},       // kind 5 became 距離条件, with its operand
      {159, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0},       // kind 4 stays
      {160, 6, 0, 2, 0, 0, 0, 0, 0, 6, 0, 2, 1, 0, 0},       // on-a-block test inverted
      {161, 6, 0, 2, 0, 0, 0, 0, 0, 6, 0, 2, 0, 0, 0},       // from 161 it stays
      {167, 4, 0, 10, 0, 0, 2, 0, 12, 4, 0, 12, 0, 0, 14},   // shifted at 168 and again at 203
      {167, 4, 2, 10, 0, 0, 2, 2, 12, 4, 5, 10, 0, 5, 12},   // the system's statuses never moved
      {202, 4, 1, 5, 0, 0, 0, 0, 0, 4, 1, 6, 0, 0, 0},       // the 203 shift only
      {209, 5, 0, 6, 0, 0, 0, 0, 0, 5, 0, 7, 0, 0, 0},       // a state came in at 210
      {766, 4, 2, 0, 0, 0, 0, 1, 0, 4, 5, 0, 0, 1, 0},       // the system moved behind targets 2..4
      {766, 5, 1, 0, 0, 0, 0, 3, 0, 5, 1, 0, 0, 6, 0},
      {767, 4, 2, 0, 0, 0, 0, 2, 0, 4, 2, 0, 0, 2, 0},
  };
  for (auto &t : cases) {
    // Fields that the table does not name keep the defaults of a new condition.
    cCond s;
    s.m_byKind = t.kind;
    s.m_bySubject = t.subject;
    s.m_byStatus = t.status;
    s.m_byCompare = t.compare;
    s.m_byLeftKind = t.leftKind;
    s.m_bySource = t.source;
    s.m_byOpSubject = t.opSubject;
    s.m_byOpStatus = t.opStatus;
    cCond c = LoadOldCond(t.nVersion, s);
    EXPECT_EQ(c.m_byKind, t.wantKind) << t.nVersion;
    EXPECT_EQ(c.m_bySubject, t.wantSubject) << t.nVersion;
    EXPECT_EQ(c.m_byStatus, t.wantStatus) << t.nVersion;
    EXPECT_EQ(c.m_byCompare, t.wantCompare) << t.nVersion;
    EXPECT_EQ(c.m_byOpSubject, t.wantOpSubject) << t.nVersion;
    EXPECT_EQ(c.m_byOpStatus, t.wantOpStatus) << t.nVersion;
  }
}

// A kind 7 condition from 656 has its left side reset and its operand set, whatever was stored.
// From 746 the stored values stand, and subject 3 is not moved by 3 as in the rows of 766 above.
TEST(Cond, DistanceConditionsOfOlderFilesGetTheirOperands) {
  ScopedDataVersion v;
  cCond s;
  s.m_byKind = 7;
  s.m_bySubject = 3;
  s.m_byLeftKind = 1;
  cCond c = LoadOldCond(656, s);
  EXPECT_EQ(c.m_bySubject, 0);
  EXPECT_EQ(c.m_byLeftKind, 0);
  EXPECT_EQ(c.m_bySource, 1);
  EXPECT_EQ(c.m_byOpSubject, 1);
  c = LoadOldCond(746, s);
  EXPECT_EQ(c.m_bySubject, 3);
  EXPECT_EQ(c.m_byLeftKind, 1);
}

TEST(CondList, Version765ListReadsNoConditions) {
  ScopedDataVersion v;
  cBytes b(765);
  // Two fields, the enabled flag and the mode, then the zero word that ends the block. The 4 bytes
  // that remain are exactly the 12345, so nothing was taken for a count.
  b.I32(2).Put<uint8_t>(1).Put<uint8_t>(1).I32(0);
  b.I32(12345);  // the next item of the command, not a condition count
  cCondList l;
  size_t remaining = 0;
  ASSERT_TRUE(LoadBytes(l, b.Get(), &remaining));
  EXPECT_EQ(remaining, 4u);
  EXPECT_TRUE(l.m_Cond.empty());
  EXPECT_EQ(l.m_bEnabled, 1);
}

// The list of states keeps the length found in the file and is not filled up: 12 states come back
// as 12 and save to the same bytes. GetKeyState answers 0 for an index past the end, so callers
// may ask for key 18 of a short list.
TEST(KeyCond, StatesAreReadAsStoredAndMissingKeysAreIgnored) {
  ScopedDataVersion v;
  cKeyCond s;
  s.m_byKeyState.assign(12, 1);
  std::vector<uint8_t> bytes = SaveBytes(s);
  cKeyCond k;
  ASSERT_TRUE(LoadBytes(k, bytes));
  EXPECT_EQ(k.m_byKeyState.size(), 12u);
  EXPECT_EQ(k.GetKeyState(11), 1);
  EXPECT_EQ(k.GetKeyState(12), 0);
  EXPECT_EQ(k.GetKeyState(18), 0);
  EXPECT_EQ(SaveBytes(k), bytes);
}

TEST(Cond, DamagedListsAreRefused) {
  ScopedDataVersion v;
  cCondList l;
  l.m_Cond.resize(3, SampleCond());
  ExpectEveryTruncationRefused<cCondList>(SaveBytes(l));
  cKeyCond k;
  ExpectEveryTruncationRefused<cKeyCond>(SaveBytes(k));

  cBytes huge(782);
  // A condition count of -1 must fail the load and leave the list empty.
  huge.I32(2).Put<uint8_t>(1).Put<uint8_t>(0).I32(0).I32(-1);
  cCondList bad;
  EXPECT_FALSE(LoadBytes(bad, huge.Get()));
  EXPECT_TRUE(bad.m_Cond.empty());
  cBytes states(782);
  // The five fields and the zero word are well formed, so only the state count of 0x7FFFFFFF, with
  // no states behind it, can make the load fail.
  states.I32(5).Put<uint8_t>(0).Put<int16_t>(0).Put<int16_t>(0).Put<uint8_t>(0).Put<uint8_t>(0).I32(0).I32(0x7FFFFFFF);
  cKeyCond badKey;
  EXPECT_FALSE(LoadBytes(badKey, states.Get()));
}

}  // namespace
