#include <gtest/gtest.h>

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
