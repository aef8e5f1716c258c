#include <gtest/gtest.h>

#include <cstring>

#include "core/globals.h"
#include "core/record.h"
#include "record_bytes.h"
#include "test_support.h"

namespace {

class cEmpty : public cRecord {};

// One 32-bit field, from version 100 on a 16-bit one and a double, and a string.
class cSample : public cRecord {
public:
  int32_t m_nValue = 0;
  int16_t m_sLater = 77;
  double m_dLater = 1.5;
  std::string m_str;
  void BuildFieldTable(int nVersion) override {
    ClearTables();
    AddField(&m_nValue);
    AddField(&m_sLater, 1, (uint32_t)nVersion >= 100);
    AddField(&m_dLater, 1, (uint32_t)nVersion >= 100);
    AddString(&m_str);
  }
};

class cSmall : public cRecord {
public:
  int32_t m_n = 0;
  std::string m_s;
  void BuildFieldTable(int) override {
    ClearTables();
    AddField(&m_n);
    AddString(&m_s);
  }
};

TEST(Record, WorkedExampleIsExactly23Bytes) {
  ScopedDataVersion v(782, 1);
  cSmall r;
  r.m_n = 5;
  r.m_s = "ab";
  std::vector<uint8_t> want = {0x0E, 0x03, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0x61, 0x62, 0};
  EXPECT_EQ(SaveBytes(r), want);
}

TEST(Record, NoFieldsNoStringsIsEightBytesAfterVersion) {
  ScopedDataVersion v(782, 1);
  cEmpty r;
  std::vector<uint8_t> want = {0x0E, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(SaveBytes(r), want);
}

TEST(Record, RoundTripAndOlderVersionKeepsDefaults) {
  ScopedDataVersion v(782, 1);
  cSample a;
  a.m_nValue = -9;
  a.m_sLater = 12;
  a.m_dLater = 2.25;
  a.m_str = "x\r\ny";
  std::vector<uint8_t> bytes = SaveBytes(a);
  cSample b;
  ASSERT_TRUE(LoadBytes(b, bytes));
  EXPECT_EQ(b.m_nValue, -9);
  EXPECT_EQ(b.m_sLater, 12);
  EXPECT_EQ(b.m_dLater, 2.25);
  EXPECT_EQ(b.m_str, "x\ny");  // carriage returns stripped
  EXPECT_EQ(b.m_Fields.size(), 3u);

  // A version-99 file has only the first field: the later ones keep their defaults.
  g_DataVersion = 99;
  std::vector<uint8_t> old = SaveBytes(a);
  g_DataVersion = 782;
  cSample c;
  ASSERT_TRUE(LoadBytes(c, old));
  EXPECT_EQ(c.m_nValue, -9);
  EXPECT_EQ(c.m_sLater, 77);
  EXPECT_EQ(c.m_dLater, 1.5);
  EXPECT_EQ(c.m_Fields.size(), 3u);  // the table is the working version's again
}

TEST(Record, CarriageReturnsKeptWithoutStripSwitch) {
  ScopedDataVersion v(782, 0);
  cSmall a;
  a.m_s = "a\r\nb";
  cSmall b;
  ASSERT_TRUE(LoadBytes(b, SaveBytes(a)));
  EXPECT_EQ(b.m_s, "a\r\nb");
}

TEST(Record, DamagedFilesAreRefused) {
  ScopedDataVersion v(782, 1);
  cSmall a;
  a.m_n = 5;
  a.m_s = "ab";
  std::vector<uint8_t> good = SaveBytes(a);
  // Every truncation fails, including the empty file.
  for (size_t n = 0; n < good.size(); ++n) {
    cSmall b;
    EXPECT_FALSE(LoadBytes(b, std::vector<uint8_t>(good.begin(), good.begin() + n))) << n;
  }
  struct Case {
    const char *name;
    size_t at;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"field count -1", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"field count above table", 4, {2, 0, 0, 0}},
      {"string count -1", 12, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"string length 0", 16, {0, 0, 0, 0}},
      {"string length -1", 16, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"string length beyond file", 16, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"version 783", 0, {0x0F, 0x03, 0, 0}},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> bad = good;
    std::memcpy(bad.data() + c.at, c.bytes.data(), c.bytes.size());
    cSmall b;
    EXPECT_FALSE(LoadBytes(b, bad)) << c.name;
  }
}

TEST(Record, StringWithoutNulTakesOnlyItsLength) {
  ScopedDataVersion v(782, 1);
  // Length 3 and the bytes "abc" with no NUL: the string is "abc", nothing beyond.
  std::vector<uint8_t> bytes = {0x0E, 3, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
  cSmall b;
  ASSERT_TRUE(LoadBytes(b, bytes));
  EXPECT_EQ(b.m_s, "abc");
}

TEST(Record, AssignmentRebasesTablesIntoTarget) {
  ScopedDataVersion v(782, 1);
  cSmall a;
  a.m_n = 3;
  a.BuildFieldTable(782);
  cSmall copy(a);  // tables still address a
  cSmall t;
  t = copy;
  ASSERT_EQ(t.m_Fields.size(), 1u);
  EXPECT_EQ(t.m_Fields[0].lpOwner, &t);
  EXPECT_EQ(t.m_Fields[0].lpData, (void *)&t.m_n);
  EXPECT_EQ(t.m_Strings[0].lpStr, &t.m_s);
}

TEST(Record, ClearAndCopyData) {
  ScopedDataVersion v(782, 1);
  cSample a;
  a.m_nValue = 4;
  a.m_str = "q";
  cSample b;
  b.CopyData(a);
  EXPECT_EQ(b.m_nValue, 4);
  EXPECT_EQ(b.m_str, "q");
  b.Clear();
  EXPECT_EQ(b.m_nValue, 0);
  EXPECT_EQ(b.m_sLater, 0);
  EXPECT_EQ(b.m_dLater, 0.0);
  EXPECT_EQ(b.m_str, "");
}

TEST(Record, SavedStringsAreCutAtNulAndLength) {
  ScopedDataVersion v(782, 1);
  cSmall a;
  a.m_s = std::string("ab\0cd", 5);
  cSmall b;
  ASSERT_TRUE(LoadBytes(b, SaveBytes(a)));
  EXPECT_EQ(b.m_s, "ab");
  // A two-byte character straddling the limit is dropped whole.
  a.m_s = std::string(5118, 'x') + "\x82\xA0";
  ASSERT_TRUE(LoadBytes(b, SaveBytes(a)));
  EXPECT_EQ(b.m_s.size(), 5118u);
}

TEST(Record, FileRoundTripAndMissingFile) {
  ScopedDataVersion v(782, 1);
  cSmall a;
  a.m_n = 11;
  a.m_s = "file";
  std::string path = ::testing::TempDir() + "qv_record_test.dat";
  ASSERT_EQ(a.SaveFile(path.c_str()), 1);
  cSmall b;
  ASSERT_EQ(b.LoadFile(path.c_str()), 1);
  EXPECT_EQ(g_FileVersion, 782u);
  EXPECT_EQ(b.m_n, 11);
  EXPECT_EQ(b.m_s, "file");
  EXPECT_EQ(b.LoadFile((path + ".missing").c_str()), 0);
  EXPECT_EQ(b.m_n, 11);
  EXPECT_EQ(a.SaveFile(std::string(300, 'a').c_str()), 0);
}

}  // namespace

namespace {
// An empty string is only its length word, so a file may end right after it.
TEST(Record, EmptyStringAtTheEndOfTheFileLoads) {
  ScopedDataVersion v(782, 1);
  cSmall r;
  r.m_n = 3;
  std::vector<uint8_t> bytes = SaveBytes(r);
  cSmall back;
  back.m_s = "old";
  EXPECT_TRUE(LoadBytes(back, bytes));
  EXPECT_EQ(back.m_s, "");
}
}  // namespace
