#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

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

namespace {

// Counts how often its registration runs.
class cCounted : public cRecord {
public:
  static int s_nBuilds;
  int16_t m_s = 0;
  int32_t m_n = 0;
  std::string m_str;
  void BuildFieldTable(int nVersion) override {
    ++s_nBuilds;
    ClearTables();
    AddField(&m_s);
    AddField(&m_n, 1, (uint32_t)nVersion >= 100);
    AddString(&m_str);
  }
};
int cCounted::s_nBuilds = 0;

TEST(RecordLayout, BuiltOncePerClassAndVersionNotPerRecord) {
  ScopedDataVersion v(782, 1);
  cVector<cCounted> list(50);
  for (int i = 0; i < 50; ++i) {
    list.At(i).m_s = (int16_t)i;
    list.At(i).m_n = 1000 + i;
    list.At(i).m_str = "r" + std::to_string(i);
  }
  cFile out({}, true);
  out.WriteValue(g_DataVersion);
  SaveRecordList(out, list);
  int nAfterSave = cCounted::s_nBuilds;
  EXPECT_LE(nAfterSave, 5);  // a first record, and a few that show the layout is shared

  // Copies, resizes and assignments build nothing.
  cVector<cCounted> copy = list;
  copy.resize(500);
  copy.At(3) = list.At(7);
  EXPECT_EQ(cCounted::s_nBuilds, nAfterSave);

  // Loading a list of them builds nothing more, and every record gets its own values.
  cFile *in = OpenLoadBytes(out.Bytes());
  cVector<cCounted> back;
  ASSERT_TRUE(LoadRecordList(*in, back));
  CloseFile(in);
  EXPECT_EQ(cCounted::s_nBuilds, nAfterSave);
  ASSERT_EQ(back.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(back.At(i).m_s, i);
    EXPECT_EQ(back.At(i).m_n, 1000 + i);
    EXPECT_EQ(back.At(i).m_str, "r" + std::to_string(i));
  }

  // Another version is its own layout, built once more.
  g_DataVersion = 99;
  cFile old({}, true);
  old.WriteValue(g_DataVersion);
  SaveRecordList(old, list);
  g_DataVersion = 782;
  EXPECT_LE(cCounted::s_nBuilds, nAfterSave + 5);
  std::vector<uint8_t> want = {99, 0, 0, 0, 50, 0, 0, 0};
  EXPECT_TRUE(std::equal(want.begin(), want.end(), old.Bytes().begin()));
  EXPECT_EQ(old.Bytes().size(), 8u + 50u * (4 + 2 + 4 + 4) + [&] {
    size_t n = 0;
    for (auto &r : list) n += r.m_str.size() + 1;
    return n;
  }());
}

// Registers a buffer on the heap, which is no member of the record: each
// record's own buffer must be the one read and written.
class cHeapField : public cRecord {
public:
  std::vector<int32_t> m_Values = std::vector<int32_t>(2, 0);
  int32_t m_n = 0;
  void BuildFieldTable(int) override {
    ClearTables();
    AddField(&m_n);
    AddField(m_Values.data(), 2);
  }
};

// Registers a field only when the record's own data says so.
class cDataGated : public cRecord {
public:
  int32_t m_bExtra = 0;
  int32_t m_nExtra = 0;
  void BuildFieldTable(int) override {
    ClearTables();
    AddField(&m_bExtra);
    AddField(&m_nExtra, 1, m_bExtra != 0);
  }
};

TEST(RecordLayout, ClassesThatRegisterMoreThanTheirMembersStillReadTheirOwn) {
  ScopedDataVersion v(782, 1);
  cVector<cHeapField> list(4);
  for (int i = 0; i < 4; ++i) {
    list.At(i).m_n = i;
    list.At(i).m_Values = {10 * i, 10 * i + 1};
  }
  cFile out({}, true);
  out.WriteValue(g_DataVersion);
  SaveRecordList(out, list);
  cFile *in = OpenLoadBytes(out.Bytes());
  cVector<cHeapField> back;
  ASSERT_TRUE(LoadRecordList(*in, back));
  CloseFile(in);
  ASSERT_EQ(back.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(back.At(i).m_n, i);
    EXPECT_EQ(back.At(i).m_Values, (std::vector<int32_t>{10 * i, 10 * i + 1})) << i;
  }

  // Records of one class that register different fields each save their own,
  // once the first few records showed the difference.
  cVector<cDataGated> gated(3);
  gated.At(1).m_bExtra = 1;
  for (auto &r : gated) SaveBytes(r);
  cDataGated plain, extra;
  extra.m_bExtra = 1;
  extra.m_nExtra = 5;
  EXPECT_EQ(SaveBytes(plain).size(), 4u + 4 + 4 + 4);
  EXPECT_EQ(SaveBytes(extra).size(), 4u + 4 + 8 + 4);
}

TEST(RecordLayout, OwnEntriesFollowTheRecordAndAreBuiltOnlyWhenRead) {
  ScopedDataVersion v(782, 1);
  cSample a;
  cSample b = a;
  b.m_nValue = 3;
  // The entries read after a copy address the copy; after a load, the working version's.
  ASSERT_EQ(b.m_Fields.size(), 3u);
  EXPECT_EQ(b.m_Fields.At(0).lpData, (void *)&b.m_nValue);
  b.BuildFieldTable(99);
  EXPECT_EQ(b.m_Fields.size(), 1u);
  ASSERT_TRUE(LoadBytes(b, SaveBytes(a)));
  EXPECT_EQ(b.m_Fields.size(), 3u);
  EXPECT_EQ(b.m_Strings.At(0).lpStr, &b.m_str);
  // A class that registers nothing has empty lists.
  cEmpty e;
  EXPECT_TRUE(e.m_Fields.empty());
  EXPECT_TRUE(e.m_Strings.empty());
}

}  // namespace

namespace {
// A stream read from a file gives its bytes as they are on disk, both ways.
TEST(RecordFile, ReadStreamHoldsTheFileBytes) {
  ScopedDataVersion v(782, 1);
  cSmall a;
  a.m_n = 7;
  a.m_s = "disk";
  std::string path = ::testing::TempDir() + "qv_record_bytes.dat";
  ASSERT_EQ(a.SaveFile(path.c_str()), 1);
  std::vector<uint8_t> want = SaveBytes(a);
  cFile *f = OpenLoadFile(path.c_str());
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), f->Data()));
  EXPECT_EQ(f->Bytes(), want);
  EXPECT_EQ(f->Position(), 4u);
  CloseFile(f);
}

// A record file is a regular file: a named pipe, a device or a folder where one is
// looked for is not read (the pipe not even waited on), as a file not there.
TEST(RecordFile, OnlyARegularFileIsRead) {
  ScopedTempCwd cwd("record_regular");
  ASSERT_EQ(::mkfifo("pipe.dat", 0600), 0);
  std::filesystem::create_directory("folder.dat");
  std::filesystem::create_symlink("/dev/zero", "zero.dat");
  for (const char *name : {"pipe.dat", "folder.dat", "zero.dat", "\\dev\\zero"})
    EXPECT_EQ(OpenLoadFile(name), nullptr) << name;
}
}  // namespace
