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

// A player that would run on (no frame limit) is ended at the helper's deadline. The
// launcher is answered: unanswered, it closes without a display and the player ends
// by itself, before the deadline on a quick machine.
TEST_F(Player, ProgramStillRunningAtItsDeadlineIsEnded) {
  RUN r = RunProgram("quorvane", {}, {"QV_ANSWERS=yes", "QV_DIALOGS=click 1000", "QV_FRAMES=0"}, 2);
  EXPECT_TRUE(r.bTimedOut);
  EXPECT_EQ(r.nExit, -1);
}

TEST_F(Player, AnswersInAnyLetterCase) {
  RUN r = Play("YES");
  EXPECT_EQ(r.nExit, 0) << r.err;
  EXPECT_TRUE(fs::exists(m_Cwd.Dir() / "data" / "System.dat"));
}

TEST_F(Player, RefusesSettingsThatAreNotNumbersOrAnswers) {
  const struct {
    const char *setting, *message;
  } cases[] = {
      {"QV_FRAMES=abc", "quorvane: QV_FRAMES: \"abc\" is not a number of frames (a whole number, 0 for no limit)\n"},
      {"QV_ANSWERS=perhaps", "quorvane: QV_ANSWERS: \"perhaps\" is not an answer (yes, no, ok or cancel, separated by commas)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.setting);
    RUN r = RunProgram("quorvane", {}, {c.setting});
    EXPECT_EQ(r.nExit, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(fs::exists(m_Cwd.Dir() / "data"));
  }
}

// Started by hand, without the sanitizer options that ctest might set, a good run of
// the sanitizer build still ends with 0: leaks inside system libraries are suppressed
// by the program itself.
TEST_F(Player, GoodRunEndsCleanWithoutSanitizerOptions) {
  RUN r = RunProgram("quorvane", {}, {"QV_ANSWERS=yes", "QV_FRAMES=3", "LSAN_OPTIONS=", "ASAN_OPTIONS="});
  EXPECT_EQ(r.nExit, 0) << r.err;
  EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
}

// Without a sound device (as on this kind of machine) the sound library's own
// complaints stay off the terminal: the report log already says there is no sound.
TEST_F(Player, NoSoundDeviceKeepsTheTerminalQuiet) {
  RUN r = RunProgram("quorvane", {}, {"SDL_AUDIODRIVER=", "QV_ANSWERS=yes", "QV_DIALOGS=click 1000", "QV_FRAMES=3"});
  EXPECT_EQ(r.nExit, 0) << r.err;
  EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
}

// The game folder's own name may hold what Shift-JIS cannot (the names below it
// are the game's): the player still finds its files and starts.
TEST(PlayerInFolder, StartsWhereTheFolderNameIsNotShiftJIS) {
  for (const char *name : {u8"café", u8"한국", u8"emoji_😀"}) {
    SCOPED_TRACE(name);
    ScopedTempCwd cwd(name);
    ASSERT_EQ(RunProgram("qv_demo", {"."}).nExit, 0);
    RUN r = RunProgram("quorvane", {}, {"QV_ANSWERS=yes", "QV_FRAMES=3"});
    EXPECT_EQ(r.nExit, 0) << r.err;
    EXPECT_TRUE(fs::exists(cwd.Dir() / "data" / "System.dat"));
    EXPECT_TRUE(fs::exists(cwd.Dir() / "Report_Game.txt"));
  }
}

}  // namespace
