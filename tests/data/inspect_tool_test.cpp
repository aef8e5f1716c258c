// qv_inspect end to end: the built tool run on files our own writers made,
// checked by the named lines it prints, its exit code and its message.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/system_data.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

RUN RunTool(const char *tool, const fs::path &arg) { return RunProgram(tool, {arg.string()}); }

bool HasLine(const std::string &text, const std::string &line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// A member the tool could not name prints by its position, at any depth.
bool HasUnnamedLine(const std::string &text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    for (const char *tag : {"field[", "string["})
      if (line.rfind(tag, 0) == 0 || line.find(std::string(".") + tag) != std::string::npos) return true;
  return false;
}

// One folder per run: System.dat and the tables from the project writers,
// the demo game (its palette, world map and stages) from the generator.
class InspectTool : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(ToolPath("qv_inspect")));
    ASSERT_EQ(WriteDefaultSystemData("System.dat", "検査の題"), 1);
    ASSERT_TRUE(WriteDefaultDatabaseFiles("."));
    ASSERT_EQ(RunTool("qv_demo", m_Cwd.Dir() / "demo").nExit, 0);
  }
  // A copy of a file cut to half its size.
  fs::path Truncated(const fs::path &rel) {
    const std::string bytes = ReadText(m_Cwd.Dir() / rel);
    const fs::path cut = m_Cwd.Dir() / "cut" / rel.filename();
    m_Cwd.Write(cut.lexically_relative(m_Cwd.Dir()), bytes.substr(0, bytes.size() / 2));
    return cut;
  }
  ScopedTempCwd m_Cwd{"inspect_tool"};
};

struct NAMEDCASE {
  const char *pszFile;
  std::vector<std::string> lines;
};

const NAMEDCASE g_NamedCases[] = {
  {"System.dat", {"version = 782", u8"m_strTitle = \"検査の題\"", "m_nExtraLifeScore = 100",
                  "m_byCarryOver.count = 25", u8"m_StatusItem[4].m_strName = \"人\"", "m_IniKey[3].m_strKey = \"VSync\""}},
  {"database/AnimeSet.dat", {"rows.count = 1", "rows[0].m_nInvincibleCellOffset = 4", "rows[0].m_Action.count = 4",
                             u8"rows[0].m_Action[0].m_strName = \"立ち\"", "rows[0].m_Action[0].m_Frame[0].m_nTime = 1"}},
  {"demo/default/CommonPalette.ccolx", {u8"m_Charas[1].m_strName = \"主人公\"", "m_Charas[1].m_Flows[0].m_KeyCond.count = 1",
                                "m_Charas[1].m_Flows[0].m_Cmd[0].m_Shot.present = 1",
                                "m_Charas[2].m_Flows[0].m_Cmd[0].m_Move.m_dInertia = 1"}},
  {"demo/default/lvlx/stage1.lvlx_782", {"version = 782", u8"m_strName = \"はじまりの面\"", "m_nWidth = 40"}},
};

TEST_F(InspectTool, PrintsNamedLines) {
  for (const NAMEDCASE &c : g_NamedCases) {
    SCOPED_TRACE(c.pszFile);
    RUN r = RunTool("qv_inspect", m_Cwd.Dir() / c.pszFile);
    EXPECT_EQ(r.nExit, 0) << r.err;
    for (const std::string &line : c.lines) EXPECT_TRUE(HasLine(r.out, line)) << line;
  }
}

TEST_F(InspectTool, NamesEveryMemberOfTheDemoFiles) {
  int nFiles = 0;
  for (const fs::directory_entry &e : fs::recursive_directory_iterator(m_Cwd.Dir() / "demo" / "default")) {
    if (!e.is_regular_file()) continue;
    // Record files lie in the project folder, database\ and lvlx\; the media folders hold none.
    std::string folder = e.path().parent_path().filename().string();
    if (folder != "default" && folder != "database" && folder != "lvlx") continue;
    SCOPED_TRACE(e.path().string());
    RUN r = RunTool("qv_inspect", e.path());
    EXPECT_EQ(r.nExit, 0) << r.err;
    EXPECT_FALSE(HasUnnamedLine(r.out));
    ++nFiles;
  }
  // System.dat, the ten tables, the world map, the palette and two stages.
  EXPECT_EQ(nFiles, 15);
}

struct CUTCASE {
  const char *pszFile;
  const char *pszMessage;
};

const CUTCASE g_CutCases[] = {
  {"System.dat", u8"System.dat の読み込みに失敗…"},
  {"database/Effect.dat", u8"Effect.dat のロードに失敗！"},
  {"demo/default/CommonPalette.ccolx", u8"CommonPalette.ccolx のロードに失敗！"},
  {"demo/default/WorldMap.dat", u8"WorldMap.dat の読み込みに失敗…"},
  {"demo/default/lvlx/stage2.lvlx_782", u8"ステージファイル stage2.lvlx_782 が破損しています！"},
};

TEST_F(InspectTool, TruncatedFileIsRefusedWithTheLoadersMessage) {
  for (const CUTCASE &c : g_CutCases) {
    SCOPED_TRACE(c.pszFile);
    RUN r = RunTool("qv_inspect", Truncated(c.pszFile));
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.err, std::string(c.pszMessage) + "\n");
  }
}

}  // namespace
