// The shell's settings readers over whole files in memory: System.ini read as its
// file is, Window.dat and Boot.dat taken whole or not at all.
#include <gtest/gtest.h>

#include "app/shell/boot_data.h"
#include "app/shell/main_wnd.h"
#include "app/shell/system_ini.h"
#include "data/system_data.h"
#include "platform/window.h"
#include "record_bytes.h"
#include "test_support.h"

namespace {

// The key table comes from a local object set to its defaults, so the result does not depend on
// what another test left in the global system data.
cVector<cIniKey> DefaultKeys() {
  cSystemData s;
  s.SetDefault();
  return s.m_IniKey;
}

// The bytes give what the file of the same bytes gives, end mark or not.
TEST(SettingsBytes, SystemIniBytesReadAsTheFile) {
  // The text with a zero byte needs its explicit length: 7 bytes up to the line feed, the zero and
  // 4 more make 12. Without it the string would end at the zero.
  const std::string cases[] = {
      "",
      "Bpp=16\r\nWindowMode=1\r\nExit\r\n",
      "Bpp=16\r\nWindowMode=1\r\n",
      std::string("Bpp=32\n\0rest", 12),
      "FreeStage=ab\nShowFps=2 /two\nExit\n",
      "Bpp=16",
      std::string(3000, 'k') + "=" + std::string(3000, '7') + "\nExit\n",
  };
  const cVector<cIniKey> keys = DefaultKeys();
  ScopedTempCwd cwd("ini_bytes");
  for (const std::string &text : cases) {
    cwd.Write("System.ini", text);
    SYSTEMINI fromFile, fromBytes;
    // Both structs start from the same defaults because the memcmp below also covers the fields a
    // text never sets.
    SetDefaultSystemIni(&fromFile, keys);
    SetDefaultSystemIni(&fromBytes, keys);
    int nFile = LoadSystemIni("System.ini", &fromFile, keys);
    int nBytes = ReadSystemIniBytes(std::vector<uint8_t>(text.begin(), text.end()), &fromBytes, keys);
    EXPECT_EQ(nBytes, nFile) << text.substr(0, 40);
    EXPECT_EQ(std::memcmp(&fromBytes, &fromFile, sizeof fromFile), 0) << text.substr(0, 40);
  }
}

// Files written value by value: the version word, the field block, no strings.
std::vector<uint8_t> IntsFile(uint32_t nVersion, std::initializer_list<int32_t> values) {
  cBytes b(nVersion);
  // The count goes ahead of the values: {0, 1} is written as 2, 0, 1, and the closing 0 stands for
  // the empty string block.
  b.I32((int32_t)values.size());
  for (int32_t v : values) b.I32(v);
  return b.I32(0).Get();
}

TEST(SettingsBytes, BootDatIsTakenWholeOrNotAtAll) {
  ScopedDataVersion v;
  // The values 0 and 1 are the reverse of the defaults 1 and 0 expected below, so a field taken
  // from a refused file would show.
  std::vector<uint8_t> file = IntsFile(782, {0, 1});
  cBootData boot;
  ASSERT_EQ(ReadBootDataBytes(boot, file), 1);
  EXPECT_EQ(boot.m_bUseDirect3D, 0);
  EXPECT_EQ(boot.m_bDoNotShow, 1);
  // Each proper prefix is tried, from no bytes at all to the file short of its last byte.
  for (size_t n = 0; n < file.size(); ++n) {
    cBootData cut;
    EXPECT_EQ(ReadBootDataBytes(cut, std::vector<uint8_t>(file.begin(), file.begin() + (ptrdiff_t)n)), 0) << n;
    EXPECT_EQ(cut.m_bUseDirect3D, 1) << n;
    EXPECT_EQ(cut.m_bDoNotShow, 0) << n;
  }
  cBootData newer;
  // One version above the accepted 782 is refused although the fields are well formed.
  EXPECT_EQ(ReadBootDataBytes(newer, IntsFile(783, {0, 1})), 0);
  EXPECT_EQ(newer.m_bUseDirect3D, 1);
}

TEST(SettingsBytes, WindowDatIsTakenWholeAndKeptOnTheDesktop) {
  ScopedDataVersion v;
  // The expected limits are read from the system, as the desktop size differs between machines.
  const int cx = GetSystemMetrics(SM_CXFULLSCREEN), cy = GetSystemMetrics(SM_CYFULLSCREEN);
  std::vector<uint8_t> file = IntsFile(782, {-50, 20, 640, 480, 1});
  cWindowPos pos;
  ASSERT_EQ(ReadWindowPosBytes(pos, file), 1);
  EXPECT_EQ(pos.m_nX, 0);
  EXPECT_EQ(pos.m_nY, std::min(20, cy));
  EXPECT_EQ(pos.m_nWidth, std::min(640, cx));
  EXPECT_EQ(pos.m_bMaximised, 1);
  cWindowPos far;
  // 1 << 30 lies beyond the desktop, so x comes back as cx, while the height of -5 is raised to 0.
  ASSERT_EQ(ReadWindowPosBytes(far, IntsFile(782, {1 << 30, 1 << 30, 1 << 30, -5, 0})), 1);
  EXPECT_EQ(far.m_nX, cx);
  EXPECT_EQ(far.m_nHeight, 0);
  for (size_t n = 0; n < file.size(); ++n) {
    cWindowPos cut;
    // None of these values occur in the file, so a partly applied read would be noticed.
    cut.Set(7, 8, 9, 10, 0);
    EXPECT_EQ(ReadWindowPosBytes(cut, std::vector<uint8_t>(file.begin(), file.begin() + (ptrdiff_t)n)), 0) << n;
    EXPECT_EQ(cut.m_nX, 7) << n;
    EXPECT_EQ(cut.m_nHeight, 10) << n;
  }
}

}  // namespace
