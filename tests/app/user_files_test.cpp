// The player's own files as a person meets them: one written by a newer
// program is told as such and kept, one larger than its format can hold is
// refused unread, and every kind is read at the largest size its format takes.
// Files are written here from our own rows.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "app/scenes/option_data.h"
#include "app/scenes/rankings.h"
#include "app/scenes/replay.h"
#include "app/scenes/save_data.h"
#include "app/scenes/story_slots.h"
#include "app/shell/boot_data.h"
#include "app/shell/init_game.h"
#include "app/shell/main_wnd.h"
#include "app/shell/system_ini.h"
#include "core/report.h"
#include "core/user_file.h"
#include "data/stage_data.h"
#include "data/stage_fixture.h"
#include "data/system_data.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "record_bytes.h"
#include "user_file_rows.h"

namespace {

namespace fs = std::filesystem;

std::string Text(const std::vector<uint8_t> &b) { return std::string(b.begin(), b.end()); }

// Our own rows of the small settings files.
std::vector<uint8_t> OptionRows(uint32_t v, const std::string &name) {
  cBytes b(v);
  b.I32(4).I32(2).I32(0).I32(5).I32(1).I32(1).Str(name);
  return b.b;
}
std::vector<uint8_t> BootRows(uint32_t v) { return cBytes(v).I32(2).I32(0).I32(1).I32(0).b; }
std::vector<uint8_t> WindowRows(uint32_t v) { return cBytes(v).I32(5).I32(10).I32(20).I32(300).I32(200).I32(0).I32(0).b; }

// A replay of a stage with its hero and nothing else, from our own rows after
// the stage image.
std::vector<uint8_t> ReplayRows(uint32_t v) {
  cStageData stage;
  stage.SetDefault();
  stage.m_nWidth = 20;
  stage.m_nHeight = 15;
  cEdChara hero;
  hero.m_sGraphic = 1;
  hero.m_byControl = 0;  // the player's
  stage.m_PlacedCharas.push_back(hero);
  cBytes b;
  b.Append(WriteStageParts(stage, 782, true).bytes);
  b.I32(1).I32(5).I32(0).I32(1).I16(1).I32(1).I16(0).I32(1).I32(4).I32(1).I32(4);
  const std::vector<uint8_t> progress = OldSave(782);
  b.Append(std::vector<uint8_t>(progress.begin() + 4, progress.end()));
  return WithVersion(b.b, v);
}

// One kind of user file: where it lives, a sound file of it from our rows,
// how the program reads it (the reason, FILEREAD_OK when read) and writes it.
struct USERKIND {
  const char *name;
  const char *path;  // program form
  const char *file;  // below the working folder
  uint64_t nMax;
  std::function<std::vector<uint8_t>(uint32_t)> rows;
  std::function<FILEREAD()> load;
  std::function<bool()> save;  // null: the kind is never written over a newer file on its own
};

FILEREAD LoadSlot(const char *path) {
  cSaveData sd;
  FILEREAD state = FILEREAD_OK;
  LoadSaveFile(sd, path, &state);
  return state;
}

std::vector<USERKIND> Kinds() {
  return {
      {"Option", "user_data\\Option.dat", "user_data/Option.dat", kMaxOptionFileBytes,
       [](uint32_t v) { return OptionRows(v, "abc"); },
       [] {
         cOptionData o;
         return LoadUserRecord(o, "user_data\\Option.dat", kMaxOptionFileBytes, "test");
       },
       nullptr},
      {"Slot", "user_data\\story\\Story01.dat", "user_data/story/Story01.dat", kMaxSaveFileBytes,
       [](uint32_t v) { return WithVersion(OldSave(782), v); }, [] { return LoadSlot("user_data\\story\\Story01.dat"); },
       [] {
         cSaveData sd;
         return sd.SaveSlot(0);
       }},
      {"Challenge", "user_data\\challenge\\Challenge.dat", "user_data/challenge/Challenge.dat", kMaxSaveFileBytes,
       [](uint32_t v) { return WithVersion(OldSave(782), v); },
       [] { return LoadSlot("user_data\\challenge\\Challenge.dat"); },
       [] {
         cSaveData sd;
         return sd.SaveChallenge();
       }},
      {"Ranking", "user_data\\story\\abc.rkg", "user_data/story/abc.rkg", kMaxRankingFileBytes,
       [](uint32_t v) { return RankingFile(v, std::vector<RKGLIST>(5, RKGLIST{1, {30, 20}, 18})); },
       [] {
         cRanking r;
         return LoadUserRecord(r, "user_data\\story\\abc.rkg", kMaxRankingFileBytes, "test");
       },
       [] {
         cRanking r;
         r.m_List.At(0).AddEntry("new", 1);
         return SaveRankingFile(r, 0, "data\\lvlx\\abc.", 0, 0, 0);
       }},
      {"Replay", "user_data\\rcdx\\a.rcdx_782", "user_data/rcdx/a.rcdx_782", kMaxReplayFileBytes, ReplayRows,
       [] {
         cReplay rec;
         cStageData stage, snapshot;
         cSaveData progress;
         FILEREAD state = FILEREAD_OK;
         rec.LoadReplayFile("user_data\\rcdx\\a.rcdx_782", stage, snapshot, progress, &state);
         return state;
       },
       nullptr},
      {"Boot", "user_data\\Boot.dat", "user_data/Boot.dat", kMaxBootFileBytes, BootRows,
       [] {
         cBootData b;
         return LoadUserRecord(b, "user_data\\Boot.dat", kMaxBootFileBytes, "test");
       },
       [] {
         cBootData b;
         return b.SaveFile("user_data\\Boot.dat") != 0;
       }},
      {"Window", "user_data\\Window.dat", "user_data/Window.dat", kMaxWindowFileBytes, WindowRows,
       [] {
         cWindowPos w;
         return LoadUserRecord(w, "user_data\\Window.dat", kMaxWindowFileBytes, "test");
       },
       [] {
         cWindowPos w;
         return w.SaveFile("user_data\\Window.dat") != 0;
       }},
  };
}

class UserFiles : public ::testing::TestWithParam<int> {
protected:
  ScopedDataVersion m_Version;
  ScopedTempCwd m_Cwd{"user_files"};
  ScopedMessageBoxScript m_Boxes{{IDOK, IDOK, IDOK, IDOK}};
  std::vector<USERKIND> m_Kinds = Kinds();
  const USERKIND &K() const { return m_Kinds[(size_t)GetParam()]; }

  void SetUp() override {
    for (const char *d : {"user_data/story", "user_data/challenge", "user_data/rcdx"}) fs::create_directories(d);
    ASSERT_EQ(ReportInit((m_Cwd.Dir() / "Report_Game.txt").c_str()), 1);
  }
  void TearDown() override { g_ReportPath.clear(); }
  void Put(const std::vector<uint8_t> &b) {
    m_Cwd.Write(K().file, Text(b));
    FlushPathCache();
  }
  std::string Log() { return ReadText(m_Cwd.Dir() / "Report_Game.txt"); }
};

TEST_P(UserFiles, ASoundFileOfOurVersionIsRead) {
  Put(K().rows(782));
  EXPECT_EQ(K().load(), FILEREAD_OK) << Log();
}

TEST_P(UserFiles, ANewerFileIsToldAsNewerAndKept) {
  const std::vector<uint8_t> newer = K().rows(783);
  Put(newer);
  const FILEREAD state = K().load();
  if (std::string(K().name) == "Option") {
    // Every version of the options holds the same fields: it is read.
    EXPECT_EQ(state, FILEREAD_OK);
    return;
  }
  EXPECT_EQ(state, FILEREAD_NEWER);
  EXPECT_NE(Log().find("comes from a newer version"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("damaged"), std::string::npos) << Log();
  if (K().save) {
    EXPECT_FALSE(K().save());
    EXPECT_EQ(ReadText(K().file), Text(newer));
  }
}

// A first word far beyond any version (random bytes, another kind of file) is
// damage, not a newer program's file, for every kind and whoever reads it; only
// the options, which read any version as ours, take the rows behind it.
TEST_P(UserFiles, AVersionWordNoProgramWroteIsDamage) {
  const std::vector<uint8_t> bytes = WithVersion(K().rows(782), 0xa8d307a0);
  Put(bytes);
  const bool bOption = std::string(K().name) == "Option";
  EXPECT_EQ(K().load(), bOption ? FILEREAD_OK : FILEREAD_DAMAGED) << Log();
  EXPECT_FALSE(FileFromNewerVersion(K().path));
  EXPECT_EQ(Log().find("newer"), std::string::npos) << Log();
  if (!bOption) {
    EXPECT_NE(Log().find(std::string(K().path) + " is damaged; "), std::string::npos) << Log();
  }
  EXPECT_EQ(ReadText(K().file), Text(bytes));
}

TEST_P(UserFiles, AFileLargerThanItsFormatIsRefusedUnread) {
  Put(K().rows(782));
  fs::resize_file(K().file, K().nMax + 1);  // sparse: nothing is written
  FlushPathCache();
  EXPECT_EQ(K().load(), FILEREAD_TOO_LARGE);
  EXPECT_NE(Log().find("more than such a file can hold"), std::string::npos) << Log();
  // At the largest size the format takes, the file is read (and found damaged
  // here); the bounds of saves and replays are too large to read in a test.
  if (K().nMax > (1u << 20)) return;
  fs::resize_file(K().file, K().nMax);
  FlushPathCache();
  EXPECT_NE(K().load(), FILEREAD_TOO_LARGE);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UserFiles, ::testing::Range(0, 7), [](const ::testing::TestParamInfo<int> &info) {
  return std::string(Kinds()[(size_t)info.param].name);
});

// The largest files the formats hold, built from our rows, are still read.
TEST(UserFileSizes, TheLongestNamesFitTheBounds) {
  ScopedDataVersion v;
  const std::string longest(kMaxSavedString, 'a');
  EXPECT_EQ(OptionRows(782, longest).size(), kMaxOptionFileBytes);
  EXPECT_EQ(BootRows(782).size(), kMaxBootFileBytes);
  EXPECT_EQ(WindowRows(782).size(), kMaxWindowFileBytes);
  cRanking r;
  for (int g = 0; g < 5; ++g)
    for (int i = 0; i < 20; ++i) r.m_List.At(g).AddEntry(longest, 100 - i);
  EXPECT_EQ(SaveBytes(r).size(), kMaxRankingFileBytes);
  cOptionData o;
  EXPECT_EQ(ReadOptionBytes(o, OptionRows(782, longest)), 1);
  EXPECT_EQ(o.m_strRankName, longest);
}

// A 900 MB Option.dat (sparse, so the test writes nothing) is refused from its size.
TEST(UserFileSizes, AHugeOptionFileIsRefusedAndTheDefaultsStay) {
  ScopedDataVersion v;
  ScopedTempCwd cwd("huge_option");
  cwd.Write("user_data/Option.dat", Text(OptionRows(782, "xyz")));
  fs::resize_file("user_data/Option.dat", 900ull << 20);
  FlushPathCache();
  cOptionData o;
  EXPECT_EQ(LoadOptionFile(o, "user_data\\Option.dat"), 0);
  EXPECT_EQ(o.m_strRankName, "aaa");
}

// A version word is ours (or older), a newer program's when at most a
// thousand above ours (782 + 1000 = 1782), and damage beyond: so reading a
// slot finds and its report line says, and the file stays as it is.
TEST(UserFileVersions, AVersionWordIsOursNewerOrDamage) {
  ScopedDataVersion v;
  ScopedTempCwd cwd("version_words");
  fs::create_directories("user_data/story");
  ScopedValue<std::string> report(g_ReportPath);
  ScopedMessageBoxScript boxes;
  const struct {
    uint32_t nWord;
    FILEREAD state;
  } rows[] = {
      {782, FILEREAD_OK},
      {165, FILEREAD_OK},
      {783, FILEREAD_NEWER},
      {900, FILEREAD_NEWER},
      {1782, FILEREAD_NEWER},
      {1783, FILEREAD_DAMAGED},
      {0xa8d307a0, FILEREAD_DAMAGED},
      {0x7fffffff, FILEREAD_DAMAGED},
      {0x80000000, FILEREAD_DAMAGED},
      {0xffffffff, FILEREAD_DAMAGED},
  };
  const char *path = "user_data\\story\\Story01.dat";
  for (const auto &row : rows) {
    SCOPED_TRACE(row.nWord);
    const std::vector<uint8_t> bytes = row.nWord <= 782 ? OldSave((int)row.nWord) : WithVersion(OldSave(782), row.nWord);
    cwd.Write("user_data/story/Story01.dat", Text(bytes));
    FlushPathCache();
    ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);  // emptied
    uint32_t nNewer = 0;
    EXPECT_EQ(FileFromNewerVersion(path, &nNewer), row.state == FILEREAD_NEWER);
    EXPECT_EQ(nNewer, row.state == FILEREAD_NEWER ? row.nWord : 0u);
    cSaveData sd;
    FILEREAD state = FILEREAD_MISSING;
    LoadSaveFile(sd, path, &state);
    EXPECT_EQ(state, row.state);
    const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
    const std::string newer = "comes from a newer version of the program (file version " + std::to_string(row.nWord) +
                              ", ours 782); it was not read and is kept as it is, it was not loaded";
    EXPECT_EQ(log.find(newer) != std::string::npos, row.state == FILEREAD_NEWER) << log;
    EXPECT_EQ(log.find("Story01.dat is damaged; it was not loaded") != std::string::npos,
              row.state == FILEREAD_DAMAGED)
        << log;
    EXPECT_EQ(ReadText(cwd.Dir() / "user_data/story/Story01.dat"), Text(bytes));
  }
}

// A write the system refuses (a full disk, a read-only file system, a folder
// the player may not write in) leaves the file as it was, and its report line
// gives the system's reason as the call that failed gave it.
TEST(UserFileWrites, AFailedWriteSaysWhyInItsReportLine) {
  ScopedDataVersion v;
  ScopedTempCwd cwd("failed_writes");
  for (const char *d : {"user_data/story", "user_data/challenge", "user_data/rcdx"}) fs::create_directories(d);
  ScopedValue<std::string> report(g_ReportPath);
  ScopedMessageBoxScript boxes;
  const struct {
    const char *file;  // below the working folder
    std::function<bool()> save;
    const char *line;  // %s: the reason
  } writers[] = {
      {"user_data/Option.dat",
       [] {
         cOptionData o;
         return SaveOptionFile(o, "user_data\\Option.dat", true);
       },
       "user_data\\Option.dat could not be written (%s); it keeps what it held"},
      {"user_data/story/Story01.dat",
       [] {
         cSaveData sd;
         return sd.SaveSlot(0);
       },
       "user_data\\story\\Story01.dat could not be written (%s); the slot keeps what it held"},
      {"user_data/challenge/Challenge.dat",
       [] {
         cSaveData sd;
         return sd.SaveChallenge();
       },
       "user_data\\challenge\\Challenge.dat could not be written (%s); it keeps what it held"},
      {"user_data/story/abc.rkg",
       [] {
         cRanking r;
         return SaveRankingFile(r, 0, "data\\lvlx\\abc.", 0, 0, 0);
       },
       "user_data\\story\\abc.rkg could not be written (%s); it keeps what it held"},
      {"user_data/rcdx/a.rcdx_782",
       [] {
         cReplay rec;
         cStageData stage, snapshot;
         cSaveData progress;
         return rec.SaveReplayFile("user_data\\rcdx\\a.rcdx_782", stage, snapshot, progress);
       },
       "the replay file user_data\\rcdx\\a.rcdx_782 could not be written (%s)"},
  };
  const struct {
    int nErrno;
    const char *reason;
  } faults[] = {
      {ENOSPC, "No space left on device"},
      {EROFS, "Read-only file system"},
      {EACCES, "Permission denied"},
  };
  const std::string held = Text(cBytes(782).I32(0).I32(0).b);
  auto expectLine = [&](const char *format, const char *reason) {
    char line[256];
    std::snprintf(line, sizeof line, format, reason);
    const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
    EXPECT_NE(("\n" + log).find("\n" + std::string(line) + "\r\n"), std::string::npos) << line << "\n" << log;
  };
  for (const auto &w : writers) {
    for (const auto &f : faults) {
      SCOPED_TRACE(std::string(w.file) + ": " + f.reason);
      cwd.Write(w.file, held);
      FlushPathCache();
      ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);  // emptied
      FsFaults fault;
      fault.beforeCommit = [](const char *) { return false; };
      fault.commitErrno = f.nErrno;
      SetFsFaults(fault);
      const bool bSaved = w.save();
      ResetFsFaults();
      EXPECT_FALSE(bSaved);
      expectLine(w.line, f.reason);
      EXPECT_EQ(ReadText(cwd.Dir() / w.file), held);
    }
  }
  // A real refusal: the slots' folder is gone, so the write fails at its first step.
  fs::remove_all("user_data/story");
  FlushPathCache();
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  cSaveData sd;
  EXPECT_FALSE(sd.SaveSlot(0));
  expectLine(writers[1].line, "No such file or directory");
}

std::vector<std::string> s_TerminalLines;

// A stage path that names no file: the title comes up, the report log says
// why, and so does the terminal the program was started from.
TEST(StartUp, AMissingStageIsToldInTheLogAndOnTheTerminal) {
  ScopedTempCwd cwd("free_stage");
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  s_TerminalLines.clear();
  SetTerminalSink([](const char *line) { s_TerminalLines.push_back(line); });
  ScopedValue<SYSTEMINI> ini(g_SystemIni);
  ScopedValue<int> test(g_bTestPlay, 0);
  std::snprintf(g_SystemIni.FreeStage, sizeof g_SystemIni.FreeStage, "%s", "data\\lvlx\\stage");  // no extension
  EXPECT_TRUE(StartFreeStage());
  SetTerminalSink(nullptr);
  g_ReportPath.clear();
  EXPECT_EQ(g_SystemIni.FreeStage[0], '\0');
  EXPECT_EQ(g_bTestPlay, 0);
  const std::string told = "「data\\lvlx\\stage」の読み込みに失敗しました！";
  EXPECT_NE(ReadText(cwd.Dir() / "Report_Game.txt").find(told), std::string::npos);
  ASSERT_EQ(s_TerminalLines.size(), 1u);
  EXPECT_EQ(s_TerminalLines[0].find(told), 0u);
}

// The clean-up at start takes the temporary names of the program and of its older
// versions from the user folders, and leaves every file of the player's own.
TEST(StartUp, TheCleanUpRemovesOnlyTheProgramsOwnTemporaryFiles) {
  ScopedTempCwd cwd("start_clean_up");
  const struct {
    const char *file;
    bool bGoes;
  } rows[] = {
      {"user_data/.qv-tmp-abc123", true},
      {".data.copy-Ab12Cd/System.dat", true},
      {".data.copy-mine/System.dat", false},
      {"user_data/Option.dat.tmp", true},
      {"user_data/Window.dat.tmp", true},
      {"user_data/story/Story07.dat.tmp", true},
      {"user_data/story/stage1.rkg.tmp", true},
      {"user_data/challenge/Challenge.dat.tmp", true},
      {"user_data/free/stage1.rkg.tmp", true},
      {"user_data/rcdx/stage1_00.rcdx_782.tmp", true},
      {"user_data/backup.dat.tmp", false},
      {"user_data/story/backup.dat.tmp", false},
      {"user_data/story/Story100.dat.tmp", false},
      {"user_data/rcdx/notes.dat.tmp", false},
      {"user_data/free/Option.dat.tmp", false},
      {"user_data/Option.dat", false},
      {"backup.dat.tmp", false},
  };
  for (const auto &row : rows) cwd.Write(row.file, "x");
  FlushPathCache();
  RemoveUnfinishedWrites();
  for (const auto &row : rows) EXPECT_EQ(fs::exists(cwd.Dir() / row.file), !row.bGoes) << row.file;
}

// The box of a data folder that could not be made names the cause.
TEST(StartUp, TheDataFolderBoxNamesTheCause) {
  const std::string defaultText = "「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。";
  EXPECT_EQ(DataFolderFailureText(0), defaultText);
  for (int e : {ENOSPC, EDQUOT}) {
    EXPECT_NE(std::string(DataFolderFailureText(e)).find("ディスクの空き容量が足りません"), std::string::npos);
    EXPECT_EQ(std::string(DataFolderFailureText(e)).find("default"), std::string::npos);
  }
  EXPECT_NE(std::string(DataFolderFailureText(EACCES)).find("権限"), std::string::npos);
  EXPECT_NE(std::string(DataFolderFailureText(EEXIST)).find("「data」という名前のファイル"), std::string::npos);
  EXPECT_EQ(std::string(DataFolderFailureText(EEXIST)).find("default"), std::string::npos);
}

}  // namespace
