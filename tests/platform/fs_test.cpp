#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/fs.h"
#include "test_support.h"

namespace {

class Resolver : public ::testing::Test {
protected:
  void SetUp() override {
    cwd_.Write("bmp/chara.bmp", "c");
    cwd_.Write(u8"データ/ソフト.txt", "s");
  }
  ScopedTempCwd cwd_{"fs"};
  const std::filesystem::path &dir_ = cwd_.Dir();
};

TEST_F(Resolver, FindsNamesInAnyCaseAndShiftJIS) {
  EXPECT_EQ(ResolvePath("BMP\\Chara.BMP"), "bmp/chara.bmp");
  EXPECT_EQ(ResolvePath("bmp/chara.bmp"), "bmp/chara.bmp");
  // "データ\ソフト.txt" in Shift-JIS: "ソ" ends in the byte 0x5C.
  std::string sjis = UTF8ToSJIS(u8"データ\\ソフト.txt");
  EXPECT_EQ(ResolvePath(sjis.c_str()), std::string(u8"データ/ソフト.txt"));
  FILE *fp = OpenFile(sjis.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(std::fgetc(fp), 's');
  std::fclose(fp);
  // A file created after the folder was listed is still found in any case.
  std::ofstream(dir_ / "bmp" / "Late.bmp") << "l";
  EXPECT_EQ(ResolvePath("bmp\\late.BMP"), "bmp/Late.bmp");
  // A name that does not exist keeps its own spelling (a file about to be created).
  EXPECT_EQ(ResolvePath("bmp\\New.bmp"), "bmp/New.bmp");
}

TEST_F(Resolver, RefusesDrivesUNCAndClimbingOut) {
  for (const char *p : {"C:\\x.dat", "\\\\server\\share\\x", "..\\x", "bmp\\..\\..\\x", ""})
    EXPECT_EQ(ResolvePath(p), "") << p;
  EXPECT_EQ(ResolvePath("bmp\\..\\bmp\\chara.bmp"), "bmp/chara.bmp");
  EXPECT_EQ(GetFileAttributesA("bmp"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA("bmp\\CHARA.bmp"), (DWORD)FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesA("nothing"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Resolver, FolderTreeCopyAndDelete) {
  ASSERT_TRUE(CopyFolderTree("bmp", "copy"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "copy" / "chara.bmp"));
  EXPECT_FALSE(CopyFolderTree("missing", "copy2"));
  ASSERT_TRUE(DeleteFolderTree("copy"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "copy"));
  uint64_t freeBytes = 0;
  EXPECT_TRUE(GetDiskFreeSpaceExA(nullptr, &freeBytes, nullptr, nullptr));
  EXPECT_GT(freeBytes, 0u);
}

TEST_F(Resolver, FolderTreeCopyNeverReplacesWhatStandsThere) {
  std::filesystem::create_directory(dir_ / "empty");
  cwd_.Write("file", "f");
  EXPECT_FALSE(CopyFolderTree("bmp", "empty"));
  EXPECT_FALSE(CopyFolderTree("bmp", "file"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "empty"));
  EXPECT_EQ(ReadText(dir_ / "file"), "f");
  // Nothing of the refused copies is left beside them.
  int entries = 0;
  for (auto &e : std::filesystem::directory_iterator(dir_)) entries += e.path().filename().string()[0] == '.';
  EXPECT_EQ(entries, 0);
}

// The game folder's own path is the system's: Shift-JIS need not hold it. Files
// below it are still found by their full program paths.
// The umask for the life of the object, so that modes can be worked out by hand.
struct ScopedUmask {
  mode_t old;
  explicit ScopedUmask(mode_t m) : old(::umask(m)) {}
  ~ScopedUmask() { ::umask(old); }
};

mode_t ModeOf(const std::filesystem::path &p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::vector<std::string> Names(const std::filesystem::path &dir) {
  std::vector<std::string> out;
  for (const auto &e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// A kill just before the rename: the temporary file stays, the target does not change.
bool KilledBeforeRename(const char *) { return false; }

TEST_F(Resolver, WritesReplaceWholeAndLeaveNoOtherName) {
  ScopedUmask mask(022);
  std::filesystem::create_directories(dir_ / "rcdx");
  std::string temp = BeginFileWrite("rcdx\\clear.rcdx_782");
  ASSERT_FALSE(temp.empty());
  const std::string name = std::filesystem::path(temp).filename();
  EXPECT_TRUE(IsTempFileName(name));
  // Neither filter of the open dialogs takes it, nor does it look like a game file.
  EXPECT_EQ(name.find(".rcdx_"), std::string::npos);
  EXPECT_EQ(name.find(".lvlx_"), std::string::npos);
  EXPECT_EQ(name[0], '.');
  ASSERT_TRUE(CommitFileWrite(temp, "rcdx\\clear.rcdx_782", "new", 3));
  EXPECT_EQ(ReadText(dir_ / "rcdx" / "clear.rcdx_782"), "new");
  EXPECT_EQ(ModeOf(dir_ / "rcdx" / "clear.rcdx_782"), 0644u);  // a new file: what the umask gives
  EXPECT_EQ(Names(dir_ / "rcdx"), std::vector<std::string>{"clear.rcdx_782"});
  // A file the player made private stays private.
  ::chmod((dir_ / "rcdx" / "clear.rcdx_782").c_str(), 0600);
  ASSERT_TRUE(CommitFileWrite(BeginFileWrite("rcdx\\clear.rcdx_782"), "rcdx\\clear.rcdx_782", "again", 5));
  EXPECT_EQ(ModeOf(dir_ / "rcdx" / "clear.rcdx_782"), 0600u);

  FsFaults faults;
  faults.beforeCommit = KilledBeforeRename;
  faults.keepTemp = true;
  SetFsFaults(faults);
  EXPECT_FALSE(CommitFileWrite(BeginFileWrite("rcdx\\clear.rcdx_782"), "rcdx\\clear.rcdx_782", "lost", 4));
  ResetFsFaults();
  EXPECT_EQ(ReadText(dir_ / "rcdx" / "clear.rcdx_782"), "again");
  EXPECT_EQ(Names(dir_ / "rcdx").size(), 2u);
}

// A user file that is a symbolic link stays one: the file it names takes the new
// contents, written whole beside that file, and the link is not replaced.
TEST_F(Resolver, AWriteGoesThroughASymbolicLink) {
  namespace sfs = std::filesystem;
  const struct {
    const char *name;
    const char *link;  // what u/Option.dat points at, given as the link holds it
  } rows[] = {
      {"relative link", "../saves/Option.dat"},
      {"absolute link", nullptr},
      {"link to a link", "../saves/Option.lnk"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    sfs::remove_all(dir_ / "u");
    sfs::remove_all(dir_ / "saves");
    cwd_.Write("saves/Option.dat", "old");
    sfs::create_symlink("Option.dat", dir_ / "saves" / "Option.lnk");
    sfs::create_directories(dir_ / "u");
    sfs::create_symlink(row.link ? sfs::path(row.link) : dir_ / "saves" / "Option.dat", dir_ / "u" / "Option.dat");
    FlushPathCache();
    ASSERT_TRUE(CommitFileWrite(BeginFileWrite("u\\Option.dat"), "u\\Option.dat", "new", 3));
    EXPECT_TRUE(sfs::is_symlink(dir_ / "u" / "Option.dat"));
    EXPECT_EQ(ReadText(dir_ / "saves" / "Option.dat"), "new");
    EXPECT_TRUE(sfs::is_symlink(dir_ / "saves" / "Option.lnk"));
    EXPECT_EQ(Names(dir_ / "u"), std::vector<std::string>{"Option.dat"});  // no temporary file left
    EXPECT_EQ(Names(dir_ / "saves"), (std::vector<std::string>{"Option.dat", "Option.lnk"}));
  }
  // A loop of links names no file: the write fails and changes nothing.
  sfs::remove(dir_ / "saves" / "Option.dat");
  sfs::create_symlink("Option.lnk", dir_ / "saves" / "Option.dat");
  FlushPathCache();
  EXPECT_EQ(BeginFileWrite("saves\\Option.dat"), "");
  EXPECT_EQ(Names(dir_ / "saves"), (std::vector<std::string>{"Option.dat", "Option.lnk"}));
}

TEST_F(Resolver, StaleTemporaryFilesGoAtStartAndNothingElse) {
  std::filesystem::create_directories(dir_ / "u" / ".data.copy-Ab12Cd" / "database");
  std::filesystem::create_directories(dir_ / "u" / ".qv-tmp-folder");
  for (const char *n : {"clear.rcdx_782.tmp", "Option.dat.tmp", "a.rkg.tmp", ".qv-tmp-abc123", "clear.rcdx_782",
                        "Option.dat", "notes.tmp", "x.txt", "backup.dat.tmp"})
    cwd_.Write(std::filesystem::path("u") / n, "x");
  // The older names are only those the caller gives, in any letter case.
  EXPECT_EQ(RemoveStaleTempFiles("u", {".data.copy-??????", "OPTION.dat.tmp", "*.rkg.tmp", "*.rcdx_782.tmp"}), 6);
  const std::vector<std::string> kept{"Option.dat", "backup.dat.tmp", "clear.rcdx_782", "notes.tmp", "x.txt"};
  EXPECT_EQ(Names(dir_ / "u"), kept);
  EXPECT_EQ(RemoveStaleTempFiles("u"), 0);
  EXPECT_EQ(RemoveStaleTempFiles("missing"), 0);
}

// A save through a link that was killed left its temporary file beside the
// file the link names; the next start takes it there too once a minute has
// passed since it was touched (a newer one may be another program's write).
TEST_F(Resolver, AKilledWriteThroughALinkLeavesNoTemporaryFileBesideItsTarget) {
  cwd_.Write("u/keep.dat", "k");
  cwd_.Write("elsewhere/Option.dat", "o");
  std::filesystem::create_symlink(dir_ / "elsewhere" / "Option.dat", dir_ / "u" / "Option.dat");
  for (const char *n : {".qv-tmp-killedwrite", ".qv-tmp-underway00", "notes.txt"}) cwd_.Write(std::filesystem::path("elsewhere") / n, "x");
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(61);
  std::filesystem::last_write_time(dir_ / "elsewhere" / ".qv-tmp-killedwrite", old);
  EXPECT_EQ(RemoveStaleTempFiles("u"), 1);
  const std::vector<std::string> kept{".qv-tmp-underway00", "Option.dat", "notes.txt"};
  EXPECT_EQ(Names(dir_ / "elsewhere"), kept);
  EXPECT_EQ(ReadText(dir_ / "u" / "Option.dat"), "o");
}

TEST_F(Resolver, ACopiedFolderHasTheUsualModeAndAFullDiskIsNamed) {
  ScopedUmask mask(022);
  cwd_.Write("def/sub/a.dat", "a");
  ASSERT_TRUE(CopyFolderTree("def", "data"));
  EXPECT_EQ(ModeOf(dir_ / "data"), 0755u);
  EXPECT_EQ(ModeOf(dir_ / "data" / "sub"), 0755u);
  EXPECT_EQ(ReadText(dir_ / "data" / "sub" / "a.dat"), "a");
  FsFaults faults;
  faults.beforeCopyEntry = [](const char *) { return false; };
  faults.copyEntryErrno = ENOSPC;
  SetFsFaults(faults);
  int nErrno = -1;
  EXPECT_FALSE(CopyFolderTree("def", "data2", &nErrno));
  ResetFsFaults();
  EXPECT_EQ(nErrno, ENOSPC);
  for (const std::string &n : Names(dir_)) EXPECT_FALSE(IsTempFileName(n)) << n;
}

// A Shift-JIS name within the program's 259 bytes can still be longer than the disk
// holds: there it is UTF-8, three bytes for each "あ" where Shift-JIS has two, and a
// component holds at most 255 bytes on the usual Linux file systems. A folder that is
// not there yet is held to the limit of the one above it; the whole path to PATH_MAX.
TEST_F(Resolver, ANameLongerInUTF8ThanTheDiskHoldsIsTooLong) {
  ASSERT_EQ(::pathconf(".", _PC_NAME_MAX), 255) << "the cases count on names of at most 255 bytes";
  auto a = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += u8"あ";
    return s;
  };
  std::string deep;
  for (int i = 0; i < 17; ++i) deep += std::string(250, 'd') + "\\";  // 17 x 251 bytes: past 4,096
  const struct {
    const char *name;
    std::string path;  // UTF-8
    bool bTooLong;
  } rows[] = {
      {"85 x 3 bytes: 255", a(85), false},
      {"85 x 3 bytes and one more", a(85) + "x", true},
      {"255 ASCII bytes", std::string(255, 'x'), false},
      {"256 ASCII bytes", std::string(256, 'x'), true},
      {"in a folder that is there", "bmp\\" + a(85) + "x", true},
      {"in a folder not made yet", "new\\" + a(85) + "x", true},
      {"fitting, in a folder not made yet", "new\\" + a(85), false},
      {"a folder's name too long", a(86) + "\\x.dat", true},
      {"the whole path past PATH_MAX", deep + "x.dat", true},
      {"refused: not this question", "..\\" + a(86), false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string sjis = UTF8ToSJIS(row.path);
    EXPECT_EQ(PathTooLongForFileSystem(sjis.c_str()), row.bTooLong);
  }
}

TEST(GameFolderPath, NamesOutsideShiftJISStillReachTheGameFiles) {
  for (const char *folder : {u8"café", u8"한국", u8"emoji_😀", u8"wave〜dash"}) {
    SCOPED_TRACE(folder);
    ScopedTempCwd cwd(folder);
    cwd.Write(u8"default/データ.dat", "d");
    char full[MAX_PATH];
    ASSERT_GT(GetFullPathNameA(UTF8ToSJIS(u8"default\\データ.dat").c_str(), MAX_PATH, full, nullptr), 0u);
    EXPECT_EQ(ResolvePath(full), (cwd.Dir() / u8"default/データ.dat").string());
    EXPECT_EQ(GetFileAttributesA(full), (DWORD)FILE_ATTRIBUTE_NORMAL);
    FILE *fp = OpenFile(full, "rb");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(std::fgetc(fp), 'd');
    std::fclose(fp);
    // A folder copy between full paths, as data\ is made from default\.
    char from[MAX_PATH], to[MAX_PATH];
    ASSERT_GT(GetFullPathNameA("default", MAX_PATH, from, nullptr), 0u);
    ASSERT_GT(GetFullPathNameA("data", MAX_PATH, to, nullptr), 0u);
    EXPECT_TRUE(CopyFolderTree(from, to));
    EXPECT_TRUE(std::filesystem::exists(cwd.Dir() / u8"data/データ.dat"));
  }
}

}  // namespace
