// Names that the game's own files give stay inside the game folder; only regular
// files are read; a bitmap is read no further than its headers say.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/bmp_writer.h"
#include "platform/draw.h"
#include "platform/fs.h"
#include "platform/gdi.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> s_Logged;
void CaptureLog(const char *text) { s_Logged.push_back(text); }

// A small picture that loads, so that a name refused is told from a file not found.
std::vector<uint8_t> Picture() {
  BmpSpec s;
  s.width = 2, s.height = 2, s.bpp = 24;
  s.pixels = {0x112233, 0x445566, 0x778899, 0xAABBCC};
  return MakeBMP(s);
}

// Program form of a Linux path: the same bytes with '\' between the names.
std::string Backslashed(const std::string &linux) {
  std::string s = linux;
  for (char &c : s)
    if (c == '/') c = '\\';
  return s;
}

// The game folder is game\ of a scratch folder; the scratch folder beside it holds
// the picture "secret.bmp" that no name a game gives may reach.
class GamePath : public ::testing::Test {
protected:
  void SetUp() override {
    WriteFileBytes((root_.Dir() / "secret.bmp").string(), Picture());
    fs::create_directories(root_.Dir() / "game" / "bmp");
    fs::current_path(root_.Dir() / "game");
    FlushPathCache();
    WriteFileBytes("inside.bmp", Picture());
    fs::create_directory("folder.bmp");
    ASSERT_EQ(::mkfifo("pipe.bmp", 0600), 0);
    fs::create_symlink("/dev/zero", "zero.bmp");
    fs::create_symlink(root_.Dir() / "secret.bmp", "linked.bmp");
    SetPlatformLog(CaptureLog);
    ForgetRefusedNames();
    s_Logged.clear();
  }
  void TearDown() override {
    SetPlatformLog(nullptr);
    ForgetRefusedNames();
  }
  // The lines told while f ran, each refused name told afresh.
  template <class F>
  std::vector<std::string> Told(F f) {
    ForgetRefusedNames();
    s_Logged.clear();
    f();
    return s_Logged;
  }

  ScopedTempCwd root_{"game_path"};  // left (and removed) after the game folder
  const std::string game_ = Backslashed((root_.Dir() / "game").string());
  const std::string secret_ = Backslashed((root_.Dir() / "secret.bmp").string());
};

const char kOutside[] = " : outside the game folder; not read";
const char kNotRegular[] = " : not a regular file; not read";

TEST_F(GamePath, NamesThatLeaveTheFolderOrAreNoRegularFileAreRefusedAndTold) {
  std::string slashed = secret_;
  for (char &c : slashed)
    if (c == '\\') c = '/';
  struct Case {
    std::string name;
    const char *told;  // nullptr: the picture loads
  } cases[] = {
      {secret_, kOutside},                                 // from the root, with '\'
      {slashed, kOutside},                                 // from the root, with '/'
      {"\\tmp\\..\\" + secret_.substr(1), kOutside},       // a '..' that ends outside
      {game_ + "\\..\\secret.bmp", kOutside},              // the game folder, then above it
      {"..\\secret.bmp", kOutside},                        // a '..' that leaves
      {"bmp\\..\\..\\secret.bmp", kOutside},
      {"C:\\secret.bmp", kOutside},                        // a drive letter
      {"\\\\server\\share\\secret.bmp", kOutside},         // a UNC name
      {"zero.bmp", kNotRegular},                           // a device, through a link
      {"pipe.bmp", kNotRegular},                           // a named pipe: not waited on
      {"folder.bmp", kNotRegular},                         // a folder
      {"bmp\\..\\inside.bmp", nullptr},                    // a '..' that stays inside
      {game_ + "\\bmp\\..\\inside.bmp", nullptr},          // the game folder's own full path
      {"linked.bmp", nullptr},                             // a link the player made leads where it leads
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> want = c.told ? std::vector<std::string>{c.name + c.told}
                                                 : std::vector<std::string>{};
    FILE *fp = nullptr;
    EXPECT_EQ(Told([&] { fp = OpenGameFile(c.name.c_str()); }), want);
    EXPECT_EQ(fp != nullptr, c.told == nullptr);
    if (fp) std::fclose(fp);
    // The system bitmap loader and the sound files' reader go the same way.
    HANDLE h = nullptr;
    EXPECT_EQ(Told([&] { h = LoadImageA(nullptr, c.name.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE); }), want);
    EXPECT_EQ(h != nullptr, c.told == nullptr);
    if (h) DeleteObject((HGDIOBJ)h);
    HMMIO m = nullptr;
    EXPECT_EQ(Told([&] { m = mmioOpenA(c.name.c_str(), nullptr, MMIO_READ); }), want);
    EXPECT_EQ(m != nullptr, c.told == nullptr);
    if (m) mmioClose(m, 0);
    // Only the names that leave the folder are refused by the resolver itself.
    EXPECT_EQ(ResolveGamePath(c.name.c_str()).empty(), c.told == kOutside);
  }
}

TEST_F(GamePath, PathsThePlayerChoseMayLeadAnywhereButOnlyToRegularFiles) {
  const std::string secret = (root_.Dir() / "secret.bmp").string();
  EXPECT_EQ(ResolvePath(secret_.c_str()), secret);
  EXPECT_EQ(ResolvePath(("\\tmp\\..\\" + secret_.substr(1)).c_str()), secret);
  FILE *fp = OpenRegularFile(secret_.c_str());
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(std::fgetc(fp), 'B');
  std::fclose(fp);
  EXPECT_EQ(Told([&] { fp = OpenRegularFile("pipe.bmp"); }), std::vector<std::string>{std::string("pipe.bmp") + kNotRegular});
  EXPECT_EQ(fp, nullptr);
  EXPECT_EQ(OpenRegularFile("\\dev\\zero"), nullptr);
}

TEST_F(GamePath, EachRefusedNameIsToldOnce) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(OpenGameFile("..\\secret.bmp"), nullptr);
  EXPECT_EQ(OpenGameFile("pipe.bmp"), nullptr);
  EXPECT_EQ(s_Logged, (std::vector<std::string>{std::string("..\\secret.bmp") + kOutside,
                                                 std::string("pipe.bmp") + kNotRegular}));
}

// The bytes a picture takes, worked out from its headers: the 14-byte file header,
// the 40-byte info header, 4 bytes a colour, then the rows padded to 4 bytes (or the
// compressed stream's size as the header gives it).
TEST_F(GamePath, ABitmapIsReadNoFurtherThanItsHeadersSay) {
  BmpSpec indexed;  // 8 × 8 of 8 bits, 256 colours: 14 + 40 + 1024 + 8 × 8 = 1142
  indexed.width = 8, indexed.height = 8, indexed.bpp = 8;
  indexed.palette.assign(256, 0x102030);
  indexed.pixels.assign(64, 7);
  BmpSpec rgb;  // 3 × 2 of 24 bits: rows of 9 bytes padded to 12: 54 + 24 = 78
  rgb.width = 3, rgb.height = 2, rgb.bpp = 24;
  rgb.pixels.assign(6, 0x445566);
  BmpSpec rle;  // 4 × 2 RLE8, 2 colours, a stream of 8 bytes: 14 + 40 + 8 + 8 = 70
  rle.width = 4, rle.height = 2, rle.bpp = 8, rle.compression = 1;
  rle.palette = {0, 0xFFFFFF};
  rle.rle = {4, 1, 0, 0, 4, 0, 0, 1};
  struct Case {
    const char *name;
    BmpSpec spec;
    size_t extent;
  } cases[] = {{"indexed", indexed, 1142}, {"rgb", rgb, 78}, {"rle", rle, 70}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = MakeBMP(c.spec);
    ASSERT_EQ(file.size(), c.extent);
    EXPECT_EQ(draw::BmpExtent(file.data(), file.size()), c.extent);
    // A megabyte more than the picture: none of it is read.
    file.resize(file.size() + (1 << 20), 0xEE);
    ASSERT_TRUE(WriteFileBytes("bmp/long.bmp", file));
    draw::Bitmap b;
    size_t nRead = 0;
    EXPECT_TRUE(draw::LoadBMPFile("bmp\\long.bmp", &b, &nRead));
    EXPECT_EQ(nRead, c.extent);
    EXPECT_EQ(b.width, c.spec.width);
    // A file cut short of what its headers say is read to its end; rows it cannot
    // hold refuse it, while a compressed stream gives what it holds.
    file.resize(c.extent - 2);
    ASSERT_TRUE(WriteFileBytes("bmp/short.bmp", file));
    EXPECT_EQ(draw::LoadBMPFile("bmp\\short.bmp", &b, &nRead), c.spec.compression == 1);
    EXPECT_EQ(nRead, c.extent - 2);
  }
}

}  // namespace
