/*
 * Checks the helpers that edit Windows-style paths in char buffers and strings, the search for a
 * numbered file version, and some entries of the font, path and extension tables. The path helpers
 * answer 1 or 0, and the tests also look at what a 0 leaves in the output. Tests that need files
 * run in a temporary working directory, which is also the base for full and relative paths.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/paths.h"
#include "core/tables.h"
#include "platform/fs.h"
#include "test_support.h"

namespace {

// The functions edit their argument in place, so the literal is first copied into a buffer; it
// must be shorter than MAX_PATH.
std::string Apply(void (*fn)(char *), const char *in) {
  char buf[MAX_PATH];
  std::strcpy(buf, in);
  fn(buf);
  return buf;
}

TEST(Paths, StripDirectory) {
  EXPECT_EQ(Apply(StripDirectory, "data\\stage.lvlx"), "stage.lvlx");
  EXPECT_EQ(Apply(StripDirectory, "stage.lvlx"), "stage.lvlx");
  EXPECT_EQ(Apply(StripDirectory, "\\root.txt"), "root.txt");
  // "ソ" is 83 5C in Shift-JIS: its second byte is not a separator.
  EXPECT_EQ(Apply(StripDirectory, "ソ"), "ソ");
  EXPECT_EQ(Apply(StripDirectory, "aソb\\c.txt"), "c.txt");
  EXPECT_EQ(Apply(StripDirectory, "dir\\ソ.txt"), "ソ.txt");
}

// A 0 from ChangeExtension here says that there was no extension to change; out still receives the
// path as it was. A null extension removes the old one with its dot.
TEST(Paths, ExtensionsCountOnlyTheFileName) {
  struct Case {
    const char *path, *ext, *want;
    int result;
  } cases[] = {
      {"a\\b.dat", "bmp", "a\\b.bmp", 1},
      {"a\\b.dat", nullptr, "a\\b", 1},
      {"a.b\\c", "bmp", "a.b\\c", 0},  // the dot belongs to a folder
      {"noext", "bmp", "noext", 0},
  };
  for (const Case &c : cases) {
    char out[MAX_PATH] = "";
    EXPECT_EQ(ChangeExtension(out, c.path, c.ext), c.result) << c.path;
    EXPECT_STREQ(out, c.want) << c.path;
  }
  char buf[MAX_PATH] = "x.tar.gz";
  EXPECT_EQ(StripExtension(buf), 1);
  EXPECT_STREQ(buf, "x.tar");
  std::strcpy(buf, "a.b\\c");
  EXPECT_EQ(StripExtension(buf), 0);
  EXPECT_STREQ(buf, "a.b\\c");

  char ext[MAX_PATH] = "untouched";
  // A dot at the end counts as an extension, an empty one; with no dot in the file name, ext keeps
  // what it held.
  EXPECT_EQ(GetExtension(ext, "dir\\name."), 1);
  EXPECT_STREQ(ext, "");
  std::strcpy(ext, "untouched");
  EXPECT_EQ(GetExtension(ext, "d.x\\name"), 0);
  EXPECT_STREQ(ext, "untouched");
  EXPECT_EQ(GetExtension(ext, "a\\b.Lvlx_782"), 1);
  EXPECT_STREQ(ext, "Lvlx_782");
}

TEST(Paths, AddNumberSuffix) {
  char out[MAX_PATH];
  EXPECT_EQ(AddNumberSuffix(out, "rank.rkg", 0, 1), 1);
  EXPECT_STREQ(out, "rank_01.rkg");
  EXPECT_EQ(AddNumberSuffix(out, "rank", 0, 1), 0);
}

TEST(Paths, OverlongPathsAreRefused) {
  std::string longName(300, 'a');
  char out[MAX_PATH] = "kept";
  // The path given has 257 characters, but with .longer it would have 262, over MAX_PATH (260 with
  // the NUL), so out is not touched.
  EXPECT_EQ(ChangeExtension(out, (std::string(255, 'a') + ".x").c_str(), "longer"), 0);
  EXPECT_STREQ(out, "kept");
  std::string s = longName;
  EXPECT_EQ(StripExtensionStr(s), 0);
  EXPECT_EQ(s, longName);
}

class PathsOnDisk : public ::testing::Test {
protected:
  void SetUp() override { std::filesystem::create_directories(cwd_.Dir() / "sub"); }
  void Touch(const std::string &name) { cwd_.Write(name, "x"); }
  ScopedTempCwd cwd_{"paths"};
};

TEST_F(PathsOnDisk, FindLatestVersionFile) {
  Touch("sub/base.lvlx_005");
  Touch("sub/base.lvlx_120");
  char out[MAX_PATH];
  // The extension of the path given plays no part: base.dat leads to base.lvlx_120.
  ASSERT_EQ(FindLatestVersionFile(out, "sub\\base.dat", "lvlx"), 1);
  EXPECT_STREQ(out, "sub\\base.lvlx_120");
  // The output may be the input buffer.
  char same[MAX_PATH] = "sub\\base.lvlx";
  ASSERT_EQ(FindLatestVersionFile(same, same, "lvlx"), 1);
  EXPECT_STREQ(same, "sub\\base.lvlx_120");
  std::string found = "unchanged";
  EXPECT_EQ(FindLatestVersionFileStr(found, "sub\\none.lvlx", "lvlx"), 0);
  EXPECT_EQ(found, "unchanged");
}

TEST_F(PathsOnDisk, FullAndRelativePaths) {
  char path[MAX_PATH] = "sub\\file.txt";
  ASSERT_EQ(MakeFullPath(path), 1);
  EXPECT_EQ(PathIsRelativeA(path), FALSE);
  std::string full = path;
  EXPECT_EQ(MakeFullPath(path), 1);  // absolute: unchanged
  EXPECT_EQ(full, path);
  ASSERT_EQ(MakeRelativePath(path), 1);
  EXPECT_STREQ(path, ".\\sub\\file.txt");

  Touch("top.txt");
  char top[MAX_PATH] = "top.txt";
  MakeFullPath(top);
  ASSERT_EQ(MakeRelativePath(top), 1);
  EXPECT_STREQ(top, ".\\top.txt");

  // Moving into sub changes the base, so the file one level up now comes back with "..", and the
  // forward slash given comes back as a backslash.
  std::filesystem::current_path(cwd_.Dir() / "sub");
  char up[MAX_PATH] = "../top.txt";
  MakeFullPath(up);
  ASSERT_EQ(MakeRelativePath(up), 1);
  EXPECT_STREQ(up, "..\\top.txt");
}

TEST(Tables, FontNamesAndBadIndex) {
  EXPECT_STREQ(GetFontName(122), "");
  EXPECT_STREQ(GetFontName(0), "System");
  EXPECT_STREQ(GetFontName(59), "ＭＳ ゴシック");
  EXPECT_STREQ(GetFontName(123), GetFontName(60));
  // A negative index still gives a usable font name, not null.
  EXPECT_STREQ(GetFontName(-1), "ＭＳ Ｐゴシック");
  EXPECT_STREQ(g_PathTable[35], "data\\System.dat");
  EXPECT_STREQ(g_PathTable[47], "user_data\\Window.dat");
  EXPECT_STREQ(g_ExtTable[3], "rkg");
}

}  // namespace
