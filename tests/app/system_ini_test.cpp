// System.ini: the reader's rules, one case per line.
#include <gtest/gtest.h>

#include "app/shell/system_ini.h"
#include "data/system_data.h"
#include "test_support.h"

namespace {

// The project's switches in their places, with a new project's defaults.
cVector<cIniKey> Keys() {
  // The two arrays pair by index, so a name and its default must move together.
  const char *names[10] = {"Direct3D", "WindowMode", "Bpp", "VSync", "D3D_FontCache",
                           "DD_FontCache", "DD_VideoStretch", "ShowFps", "FreeStage", "English"};
  const int values[10] = {2, 0, 0, 2, 0, 1, 0, 1, 0, 0};
  cVector<cIniKey> keys(10);
  for (int i = 0; i < 10; ++i) {
    // Index 8 is FreeStage, the one text key. It starts as empty text, so the 0 at its place in
    // values is not used.
    if (i == 8)
      keys[(size_t)i].SetText(names[i], "");
    else
      keys[(size_t)i].SetInt(names[i], values[i]);
  }
  return keys;
}

// ok is the expected return of LoadSystemIni. The other fields are the settings expected
// afterwards, also when ok is 0.
struct IniCase {
  const char *name;
  // A std::string, so that a case can hold a NUL: NulEndsTheFile passes its length of 12 to keep
  // the NUL and the four characters after it.
  std::string text;
  int ok;
  int bpp, windowMode, direct3D;
  const char *freeStage;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's bytes.
void PrintTo(const IniCase &c, std::ostream *os) { *os << c.name; }

class SystemIni : public ::testing::TestWithParam<IniCase> {};

// A setting the text leaves alone is expected at its default from Keys: Bpp 0, WindowMode 0,
// Direct3D 2. A failed read keeps what it had already set, so NoExitIsUnreadable still expects Bpp
// 16.
const IniCase kCases[] = {
    {"EndsWithExit", "Bpp=16\r\nWindowMode=1\r\nExit\r\n", 1, 16, 1, 2, ""},
    {"NoExitIsUnreadable", "Bpp=16\r\nWindowMode=1\r\n", 0, 16, 1, 2, ""},
    {"NulEndsTheFile", std::string("Bpp=32\n\0rest", 12), 1, 32, 0, 2, ""},
    {"CommentAfterValue", "Bpp=16 /sixteen bits\nExit\n", 1, 16, 0, 2, ""},
    {"CommentLineSetsNothing", "/Bpp=8\nExit\n", 1, 0, 0, 2, ""},
    {"KeysAreCaseSensitive", "bpp=8\nExit\n", 1, 0, 0, 2, ""},
    {"SpacesInKeySkipped", " Di rect3D = 0\nExit\n", 1, 0, 0, 0, ""},
    {"OneCharFreeStageIgnored", "FreeStage=a\nExit\n", 1, 0, 0, 2, ""},
    {"TwoCharFreeStageTaken", "FreeStage=ab\nExit\n", 1, 0, 0, 2, "ab"},
    {"TwoSettingsOnOneLine", "Bpp=8 WindowMode=1\nExit\n", 1, 8, 1, 2, ""},
    {"EndInsideValueFails", "Bpp=16", 0, 16, 0, 2, ""},
    {"ExitWithoutLineFeedFails", "Bpp=16\nExit", 0, 16, 0, 2, ""},
    {"UnknownKeysIgnored", "Colour=3\nExit\n", 1, 0, 0, 2, ""},
};

TEST_P(SystemIni, ReadsAsTheRulesSay) {
  const IniCase &c = GetParam();
  ScopedTempCwd cwd("ini");
  cwd.Write("System.ini", c.text);
  cVector<cIniKey> keys = Keys();
  SYSTEMINI ini;
  // Defaults go in before the load, since the reader changes just the settings it finds.
  SetDefaultSystemIni(&ini, keys);
  // EXPECT and not ASSERT, so the fields are compared after a failed read too.
  EXPECT_EQ(LoadSystemIni("System.ini", &ini, keys), c.ok);
  EXPECT_EQ(ini.Bpp, c.bpp);
  EXPECT_EQ(ini.WindowMode, c.windowMode);
  EXPECT_EQ(ini.Direct3D, c.direct3D);
  EXPECT_STREQ(ini.FreeStage, c.freeStage);
}

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique
// in the suite.
INSTANTIATE_TEST_SUITE_P(Cases, SystemIni, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<IniCase> &i) { return std::string(i.param.name); });

TEST(SystemIniFile, MissingFileFailsAndDefaultsStand) {
  ScopedTempCwd cwd("ini_missing");
  cVector<cIniKey> keys = Keys();
  SYSTEMINI ini;
  SetDefaultSystemIni(&ini, keys);
  EXPECT_EQ(LoadSystemIni("System.ini", &ini, keys), 0);
  EXPECT_EQ(ini.Direct3D, 2);
  EXPECT_EQ(ini.VSync, 2);
  EXPECT_EQ(ini.DD_FontCache, 1);
  EXPECT_EQ(ini.ShowFps, 1);
  EXPECT_EQ(ini.English, 0);
}

TEST(SystemIniFile, OverlongKeysAndValuesAreBounded) {
  ScopedTempCwd cwd("ini_long");
  // The oversized line comes first, so Bpp=16 and the return of 1 show that the reader finds the
  // next line and Exit after it.
  cwd.Write("System.ini", std::string(5000, 'k') + "=" + std::string(5000, '1') + "\nBpp=16\nExit\n");
  cVector<cIniKey> keys = Keys();
  SYSTEMINI ini;
  SetDefaultSystemIni(&ini, keys);
  EXPECT_EQ(LoadSystemIni("System.ini", &ini, keys), 1);
  EXPECT_EQ(ini.Bpp, 16);
}

}  // namespace
