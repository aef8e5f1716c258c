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
  // System.dat, the ten tables, the world map, the palette and eleven stages.
  EXPECT_EQ(nFiles, 24);
}

struct CUTCASE {
  const char *pszFile;
  const char *pszKind;
};

const CUTCASE g_CutCases[] = {
  {"System.dat", "System.dat"},
  {"database/Effect.dat", "Effect.dat"},
  {"demo/default/CommonPalette.ccolx", "common palette (*.ccolx)"},
  {"demo/default/WorldMap.dat", "world map (WorldMap.dat)"},
  {"demo/default/lvlx/stage2.lvlx_782", "stage (*.lvlx, *.lvlx_NNN)"},
};

TEST_F(InspectTool, TruncatedFileIsReportedDamaged) {
  for (const CUTCASE &c : g_CutCases) {
    SCOPED_TRACE(c.pszFile);
    const fs::path cut = Truncated(c.pszFile);
    RUN r = RunTool("qv_inspect", cut);
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.err, "qv_inspect: " + cut.string() + ": damaged: the player's loader refuses it as " + c.pszKind + "\n");
  }
}

// The tools' own options and messages, in a folder of their own (no demo game needed).
class ToolOptions : public ::testing::Test {
protected:
  ScopedTempCwd m_Cwd{"tool_options"};
};

// What is not a project file is told apart, each in one line prefixed with the tool's name.
TEST_F(ToolOptions, InspectorTellsMissingFolderAndUnknownFilesApart) {
  m_Cwd.Write("notes.txt", "hello");
  m_Cwd.Write("database/Sound.dat", "");
  const struct {
    std::vector<std::string> args;
    int nExit;
    const char *err;
  } cases[] = {
    {{"nothing/System.dat"}, 1, "qv_inspect: nothing/System.dat: missing: no such file\n"},
    {{"database"}, 1, "qv_inspect: database: a folder, not a project file\n"},
    {{"notes.txt"}, 2, "qv_inspect: notes.txt: not a project file this tool knows (qv_inspect --help lists them)\n"},
    {{"--verbose"}, 2, "qv_inspect: unknown option --verbose (qv_inspect --help shows the usage)\n"},
    {{}, 2, "qv_inspect: give one project file (qv_inspect --help shows the usage)\n"},
    {{"System.dat", "Sound.dat"}, 2, "qv_inspect: give one project file (qv_inspect --help shows the usage)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.err);
    RUN r = RunProgram("qv_inspect", c.args);
    EXPECT_EQ(r.nExit, c.nExit);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ToolOptions, InspectorHelpListsTheKindsItKnows) {
  RUN r = RunProgram("qv_inspect", {"--help"});
  EXPECT_EQ(r.nExit, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("usage: qv_inspect <project file>\n", 0), 0u) << r.out;
  for (const char *kind : {"System.dat", "AnimeSet.dat", "Anime.dat", "Bmp_CharaExc.dat", "SwordType.dat", "Effect.dat",
                           "CharaEffect.dat", "ScrEffect.dat", "Picture.dat", "Sound.dat", "Bgm.dat",
                           "common palette (*.ccolx)", "stage (*.lvlx, *.lvlx_NNN)", "world map (WorldMap.dat)"})
    EXPECT_TRUE(HasLine(r.out, std::string("  ") + kind)) << kind;
}

TEST_F(ToolOptions, DemoGeneratorAnswersHelpAndRefusesOptions) {
  RUN r = RunProgram("qv_demo", {"--help"});
  EXPECT_EQ(r.nExit, 0);
  EXPECT_EQ(r.out.rfind("usage: qv_demo <game folder>\n", 0), 0u) << r.out;
  EXPECT_FALSE(fs::exists(m_Cwd.Dir() / "--help"));
  const struct {
    std::vector<std::string> args;
    const char *err;
  } cases[] = {
    {{"-x"}, "qv_demo: unknown option -x (qv_demo --help shows the usage)\n"},
    {{}, "qv_demo: give one game folder (qv_demo --help shows the usage)\n"},
    {{"a", "b"}, "qv_demo: give one game folder (qv_demo --help shows the usage)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.err);
    r = RunProgram("qv_demo", c.args);
    EXPECT_EQ(r.nExit, 2);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_FALSE(fs::exists(m_Cwd.Dir() / "-x"));
  // A folder named like an option is still reachable as a path.
  EXPECT_EQ(RunProgram("qv_demo", {"./-x"}).nExit, 0);
  EXPECT_TRUE(fs::exists(m_Cwd.Dir() / "-x" / "default" / "System.dat"));
}

}  // namespace
