// Option.dat: defaults, any version, whole writes and refused damage.
#include <filesystem>

#include "app/scenes/option_data.h"
#include "core/report.h"
#include "platform/window.h"
#include "record_bytes.h"

namespace {

// An Option.dat of any version from our own rows.
std::vector<uint8_t> OptionFile(uint32_t v, int32_t scheme, int32_t bgm, int32_t volume, int32_t mode,
                                const std::string &name) {
  // The name comes last, after seven fixed 32-bit fields, so dropping bytes from the end damages
  // the name first.
  cBytes b;
  b.U32(v).I32(4).I32(scheme).I32(bgm).I32(volume).I32(mode).I32(1).Str(name);
  return b.b;
}

// The temporary working folder is a member, so it exists before SetUp makes user_data inside it;
// every relative path in these tests depends on that order.
struct OptionFiles : ::testing::Test {
  ScopedDataVersion v;
  ScopedTempCwd cwd{"option_files"};
  void SetUp() override { std::filesystem::create_directories("user_data"); }
  void Put(const std::vector<uint8_t> &bytes) {
    cwd.Write("user_data/Option.dat", std::string(bytes.begin(), bytes.end()));
    // The file was written without going through the program's own file layer, so cached lookups
    // are dropped before a load looks for it.
    FlushPathCache();
  }
};

void ExpectOptions(const cOptionData &o, int scheme, int bgm, int volume, int mode, const char *name) {
  EXPECT_EQ(o.m_nColorScheme, scheme);
  EXPECT_EQ(o.m_bBgm, bgm);
  EXPECT_EQ(o.m_nVolume, volume);
  EXPECT_EQ(o.m_nRankEntryMode, mode);
  EXPECT_EQ(o.m_strRankName, name);
}

TEST_F(OptionFiles, AMissingFileKeepsTheDefaults) {
  cOptionData o;
  EXPECT_EQ(LoadOptionFile(o, "user_data\\Option.dat"), 0);
  ExpectOptions(o, 0, 1, 7, 0, "aaa");
}

TEST_F(OptionFiles, EveryVersionReadsTheSameFields) {
  // The values stand on both sides of 782, the version a save writes, and at both ends of the
  // 32-bit range.
  for (uint32_t version : {0u, 100u, 500u, 782u, 783u, 1000u, 0xFFFFFFFFu}) {
    Put(OptionFile(version, 5, 0, 10, 3, "xyz"));
    cOptionData o;
    ASSERT_EQ(LoadOptionFile(o, "user_data\\Option.dat"), 1) << version;
    ExpectOptions(o, 5, 0, 10, 3, "xyz");
  }
}

TEST_F(OptionFiles, SavedOptionsReadBack) {
  cOptionData o;
  // Only three fields are changed; the scheme and entry mode stay 0, which the expected bytes
  // below rely on.
  o.m_nVolume = 3;
  o.m_bBgm = 0;
  o.m_strRankName = "ＡＢＣ";
  ASSERT_TRUE(SaveOptionFile(o, "user_data\\Option.dat"));
  EXPECT_EQ(ReadText("user_data/Option.dat"),
            std::string((const char *)OptionFile(782, 0, 0, 3, 0, "ＡＢＣ").data(), OptionFile(782, 0, 0, 3, 0, "ＡＢＣ").size()));
  cOptionData back;
  ASSERT_EQ(LoadOptionFile(back, "user_data\\Option.dat"), 1);
  ExpectOptions(back, 0, 0, 3, 0, "ＡＢＣ");
  // The folder "none" was never made, so the save has to report failure.
  EXPECT_FALSE(SaveOptionFile(o, "user_data\\none\\Option.dat"));
}

TEST_F(OptionFiles, DamagedFilesChangeNothingAndWildValuesTakeDefaults) {
  const std::vector<uint8_t> good = OptionFile(782, 2, 1, 4, 1, "abc");
  cOptionData o;
  o.m_nVolume = 9;
  // Every proper prefix is tried on the same object, from empty to one byte short, so a field
  // changed by any of them would still show in the check below.
  for (size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_EQ(ReadOptionBytes(o, std::vector<uint8_t>(good.begin(), good.begin() + (long)cut)), 0) << cut;
  Put(std::vector<uint8_t>(good.begin(), good.end() - 1));
  EXPECT_EQ(LoadOptionFile(o, "user_data\\Option.dat"), 0);
  // Volume 9 rather than the default 7 shows that a refused file leaves the object alone instead
  // of resetting it.
  ExpectOptions(o, 0, 1, 9, 0, "aaa");
  // Each number is just out of range and falls back by itself: 24 to 0, 2 to 1, 11 to 7 and -1 to
  // 0, while the valid name "abc" is still taken.
  Put(OptionFile(782, 24, 2, 11, -1, "abc"));
  ASSERT_EQ(LoadOptionFile(o, "user_data\\Option.dat"), 1);
  ExpectOptions(o, 0, 1, 7, 0, "abc");
}

// A newer program's Option.dat is never written over: a readable one is read
// and told so, an unreadable one keeps the defaults; leaving the options
// unchanged writes nothing, a change is refused with a box.
TEST_F(OptionFiles, ANewerFileIsKeptAndTheReportSaysWhatHappens) {
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
    int nRead;
    int nVolume;
    const char *told;
  } rows[] = {
      {"the version word alone", cBytes(783).b, 0, 7, "it was not read and is kept as it is"},
      {"a readable file", OptionFile(783, 5, 0, 10, 3, "xyz"), 1, 10, "its options were read, and the file is kept"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
    ScopedMessageBoxScript boxes;
    Put(row.bytes);
    cOptionData o;
    EXPECT_EQ(LoadOptionFile(o, "user_data\\Option.dat"), row.nRead);
    EXPECT_EQ(o.m_nVolume, row.nVolume);
    // The last argument says whether the options changed; with false the call succeeds without a
    // box.
    EXPECT_TRUE(SaveOptionFile(o, "user_data\\Option.dat", false));  // nothing changed
    EXPECT_TRUE(GetMessageBoxLog().empty());
    o.m_nVolume = 2;
    EXPECT_FALSE(SaveOptionFile(o, "user_data\\Option.dat", true));
    EXPECT_EQ(GetMessageBoxLog().size(), 1u);
    // Compared after both saves, so neither may have touched the file.
    EXPECT_EQ(ReadText("user_data/Option.dat"), std::string(row.bytes.begin(), row.bytes.end()));
    const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
    // The report path is global and outlives the row, so it is cleared once the log has been read.
    g_ReportPath.clear();
    EXPECT_NE(log.find(row.told), std::string::npos) << log;
    EXPECT_NE(log.find("it is kept, and the options changed are used until the program ends"), std::string::npos) << log;
  }
}

}  // namespace
