// The player end to end, headless, in a game folder the demo generator made.
#include <filesystem>

#include "platform/base.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class Player : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(RunProgram("qv_demo", {"."}).nExit, 0); }
  RUN Play(const char *answers) {
    return RunProgram("quorvane", {}, {std::string("QV_ANSWERS=") + answers, "QV_DIALOGS=click 1000", "QV_FRAMES=3"});
  }
  std::string Report() { return SJISToUTF8(ReadText(m_Cwd.Dir() / "Report_Game.txt")); }
  ScopedTempCwd m_Cwd{"player"};
};

TEST_F(Player, MakesTheDataFolderFromDefaultAfterAsking) {
  RUN r = Play("yes");
  EXPECT_EQ(r.nExit, 0) << r.err;
  EXPECT_TRUE(fs::exists(m_Cwd.Dir() / "data" / "System.dat"));
  EXPECT_TRUE(fs::exists(m_Cwd.Dir() / "data" / "database" / "Bgm.dat"));
  std::string raw = ReadText(m_Cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(raw.rfind("App : ver 782\r\nOS : Linux ", 0), 0u) << raw.substr(0, 80);
  std::string report = Report();
  for (const char *line : {"\r\nCPU : ", "\r\nMem Total : ", "\r\nMem Free : ", "\r\nVir Total : ", "\r\nVir Free : ",
                           "\r\nHD Free : ", "\r\nMode : Window\r\nBpp : 32\r\n"})
    EXPECT_NE(report.find(line), std::string::npos) << line;
  // A second start finds data\ and asks nothing, so a "no" changes nothing.
  r = Play("no");
  EXPECT_EQ(r.nExit, 0) << r.err;
}

TEST_F(Player, DecliningTheDefaultDataEndsWithItsMessage) {
  RUN r = Play("no");
  EXPECT_EQ(r.nExit, 1);
  EXPECT_FALSE(fs::exists(m_Cwd.Dir() / "data"));
  EXPECT_NE(Report().find(u8"「data」フォルダの作成に失敗…\r\n「default」フォルダに問題がある可能性があります。"),
            std::string::npos)
      << Report();
}

}  // namespace
