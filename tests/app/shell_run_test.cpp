// The real program headless in a demo game: start-up, the System.ini variants, the
// launcher's Boot.dat, closing in each state, a second instance.
#include <signal.h>

#include <filesystem>
#include <thread>

#include "app/shell/main_wnd.h"
#include "platform/base.h"
#include "platform/process.h"
#include "platform/window.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The player started with a deadline for its end: a run that does not end in
// time is killed and counts as a failure (exit -2).
struct Spawned {
  pid_t pid = -1;
};

Spawned StartPlayer(const std::vector<std::string> &env, const char *outName) {
  fs::path out = fs::current_path() / outName;
  return {StartProgram("quorvane", {}, env, out, out.string() + ".err")};
}

int WaitPlayer(Spawned s, int seconds) { return WaitProgram(s.pid, seconds); }

class ShellRun : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(RunProgram("qv_demo", {"."}).nExit, 0);
    fs::create_directories("data");
    ASSERT_EQ(RunProgram("qv_demo", {"data_src"}).nExit, 0);
    fs::remove_all("data");
    fs::rename("data_src/default", "data");  // data\ exists: no question at start
  }
  int Run(const std::vector<std::string> &env, int seconds = kProgramDeadlineSeconds) {
    return WaitPlayer(StartPlayer(env, "player.out"), seconds);
  }
  std::string Report() { return SJISToUTF8(ReadText(m_Cwd.Dir() / "Report_Game.txt")); }
  std::string Err() { return ReadText(m_Cwd.Dir() / "player.out.err"); }
  void WriteIni(const std::string &lines) { m_Cwd.Write("System.ini", lines + "Exit\r\n"); }
  ScopedTempCwd m_Cwd{"shell_run"};
};

TEST_F(ShellRun, StartsUpInOrderAndLeavesTheReportLines) {
  ASSERT_EQ(Run({"QV_DIALOGS=click 1000", "QV_FRAMES=5"}), 0) << Err();
  std::string r = Report();
  size_t at = 0;
  for (const char *line : {"App : ver 782\r\n", "OS : Linux", "\r\nCPU : ", "\r\nHD Free : ", "\r\nMode : Window\r\n",
                           "Bpp : 32\r\n"}) {
    size_t p = r.find(line, at);
    ASSERT_NE(p, std::string::npos) << line << "\n" << r;
    at = p;
  }
  EXPECT_EQ(r.find(u8"System.ini の読み込みに失敗"), std::string::npos);
  EXPECT_TRUE(fs::exists(m_Cwd.Dir() / "user_data" / "Boot.dat"));
  EXPECT_TRUE(fs::exists(m_Cwd.Dir() / "user_data" / "Window.dat"));  // closed in a window
  EXPECT_EQ(r.find("did not stop"), std::string::npos);  // every thread ended when asked
}

TEST_F(ShellRun, EverySystemIniVariantReachesTheTitle) {
  const struct {
    const char *ini, *mode;
  } rows[] = {
      {"Direct3D=1\r\nWindowMode=1\r\nBpp=32\r\n", "Mode : Window\r\nBpp : 32"},
      {"Direct3D=0\r\nWindowMode=1\r\nBpp=0\r\n", "Mode : Window\r\nBpp : 32"},
      {"Direct3D=1\r\nWindowMode=0\r\nBpp=16\r\n", "Mode : Fullscreen\r\nBpp : 16"},
      {"Direct3D=1\r\nWindowMode=0\r\nBpp=32\r\n", "Mode : Fullscreen\r\nBpp : 32"},
      {"Direct3D=0\r\nWindowMode=0\r\nBpp=8\r\n", "Mode : Fullscreen\r\nBpp : 8"},
      {"Direct3D=0\r\nWindowMode=0\r\nBpp=16\r\n", "Mode : Fullscreen\r\nBpp : 16"},
      {"Direct3D=0\r\nWindowMode=0\r\nBpp=32\r\n", "Mode : Fullscreen\r\nBpp : 32"},
      {"Direct3D=1\r\nWindowMode=2\r\nShowFps=2\r\n", "Mode : Window\r\nBpp : 32"},
  };
  for (const auto &row : rows) {
    WriteIni(row.ini);
    // The frames run only with the title up: a run that ends by its frame count got there.
    EXPECT_EQ(Run({"QV_FRAMES=20"}), 0) << row.ini << Err();
    EXPECT_NE(Report().find(row.mode), std::string::npos) << row.ini << Report();
  }
}

TEST_F(ShellRun, AnInvalidScreenModeFailsWithItsMessage) {
  WriteIni("Direct3D=1\r\nWindowMode=0\r\nBpp=8\r\n");
  EXPECT_EQ(Run({"QV_FRAMES=5"}), 1);
  // The box is the only place that says why (the report log has no line of it), so
  // the terminal gives its text rather than pointing at the log.
  EXPECT_NE(Err().find(u8"start-up failed: 画面モードが不正です！\nSystem.iniと画面の設定を見直して下さい！"),
            std::string::npos)
      << Err();
  EXPECT_EQ(Err().find("Report_Game.txt says why"), std::string::npos) << Err();
}

// A file of the player's named data where the first start makes the folder: the
// report names that file, not default\, and the file stays.
TEST_F(ShellRun, AFileNamedDataIsNamedAsTheCause) {
  fs::remove_all("data");
  m_Cwd.Write("data", "the player's own file");
  EXPECT_EQ(Run({"QV_ANSWERS=ok", "QV_FRAMES=5"}), 1);
  EXPECT_NE(Report().find(u8"「data」という名前のファイルがあるため"), std::string::npos) << Report();
  EXPECT_EQ(Report().find(u8"「default」フォルダに問題"), std::string::npos) << Report();
  EXPECT_EQ(ReadText(m_Cwd.Dir() / "data"), "the player's own file");
}

// A report log that takes no line (the disk is full: it stands for /dev/full) is not
// pointed at; the terminal is told why instead.
TEST_F(ShellRun, AStartThatFailsOnAFullDiskSaysWhyOnTheTerminal) {
  fs::remove_all("data");
  m_Cwd.Write("data", "the player's own file");
  fs::create_symlink("/dev/full", m_Cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(Run({"QV_ANSWERS=ok", "QV_FRAMES=5"}), 1);
  EXPECT_EQ(Err().find("Report_Game.txt says why"), std::string::npos) << Err();
  EXPECT_NE(Err().find(u8"start-up failed: 「data」フォルダの作成に失敗…\n「data」という名前のファイル"), std::string::npos)
      << Err();
  EXPECT_NE(Err().find("Report_Game.txt could not be written (No space left on device)"), std::string::npos) << Err();
}

TEST_F(ShellRun, TheLauncherWritesBootDatAndTheNextStartReadsIt) {
  ASSERT_EQ(Run({"QV_DIALOGS=click 1003;check 1004;click 1000", "QV_FRAMES=5"}), 0) << Err();
  std::string bytes = ReadText(m_Cwd.Dir() / "user_data" / "Boot.dat");
  EXPECT_EQ(bytes, std::string("\x0e\x03\0\0\x02\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0", 20));
  EXPECT_EQ(Report().find(u8"---デバイス0"), std::string::npos);  // DirectDraw
  // No dialog now (none could be answered headless): DirectDraw again.
  ASSERT_EQ(Run({"QV_FRAMES=5"}), 0) << Err();
  EXPECT_NE(Report().find("Mode : Window"), std::string::npos);
  EXPECT_EQ(Report().find(u8"---デバイス0"), std::string::npos);
}

TEST_F(ShellRun, ClosingInEachStateEndsWithZero) {
  m_Cwd.Write("keys_esc.txt", "10 -\n2 esc\n");
  m_Cwd.Write("keys_play.txt", "12 -\n2 z\n30 -\n2 esc\n");
  const struct {
    const char *name;
    std::vector<std::string> env;
  } rows[] = {
      {"launcher closed", {"QV_DIALOGS=close", "QV_FRAMES=5"}},
      {"launcher cancelled", {"QV_DIALOGS=click 1001"}},
      {"title by frames", {"QV_DIALOGS=click 1000", "QV_FRAMES=3"}},
      {"title by Esc", {"QV_DIALOGS=click 1000", "QV_KEYS=keys_esc.txt"}},
      {"during play", {"QV_DIALOGS=click 1000", "QV_KEYS=keys_play.txt"}},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(Run(row.env), 0) << row.name << "\n" << Err();
    EXPECT_EQ(Report().find("did not stop"), std::string::npos) << row.name;
  }
}

TEST_F(ShellRun, ASecondInstanceMakesTheFirstCloseCleanly) {
  WriteIni("Direct3D=0\r\nWindowMode=1\r\n");
  Spawned first = StartPlayer({}, "first.out");
  // The first is up once its report shows the screen mode.
  for (int i = 0; i < kProgramDeadlineSeconds * 100 && Report().find("Mode : ") == std::string::npos; ++i) usleep(10000);
  ASSERT_NE(Report().find("Mode : "), std::string::npos);
  Spawned second = StartPlayer({"QV_ANSWERS=yes", "QV_FRAMES=5"}, "second.out");
  EXPECT_EQ(WaitPlayer(first, kProgramDeadlineSeconds), 0) << ReadText(m_Cwd.Dir() / "first.out.err");
  EXPECT_EQ(WaitPlayer(second, kProgramDeadlineSeconds), 0) << ReadText(m_Cwd.Dir() / "second.out.err");
}

TEST_F(ShellRun, ASecondInstanceToldNoLeavesTheFirstAlone) {
  WriteIni("Direct3D=0\r\nWindowMode=1\r\n");
  Spawned first = StartPlayer({}, "first.out");
  for (int i = 0; i < kProgramDeadlineSeconds * 100 && Report().find("Mode : ") == std::string::npos; ++i) usleep(10000);
  const std::string firstReport = Report();
  // The player's own No is a normal end; a copy that could not ask is not. Either way
  // the first one's report log stays its own.
  const struct {
    const char *name;
    std::vector<std::string> env;
    int nExit;
    const char *told;
  } rows[] = {
      {"told No", {"QV_ANSWERS=no"}, 0, "this one ends, as asked"},
      {"no box could ask (no display)", {}, 1, "no box could ask"},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(WaitPlayer(StartPlayer(row.env, "second.out"), kProgramDeadlineSeconds), row.nExit) << row.name;
    EXPECT_EQ(Report(), firstReport) << row.name;
    EXPECT_NE(ReadText(m_Cwd.Dir() / "second.out.err").find(row.told), std::string::npos) << row.name;
  }
  int status = 0;
  EXPECT_EQ(waitpid(first.pid, &status, WNOHANG), 0);  // still running
  kill(first.pid, SIGUSR1);                            // asked to close, as a newer one would
  EXPECT_EQ(WaitPlayer(first, kProgramDeadlineSeconds), 0);
}

// The second start's exit status by the answer to its question, in one process: the
// older copy is a second lock on the same file, released before the question when it
// is to close when asked.
TEST(SecondStart, TheExitStatusFollowsTheAnswer) {
  const struct {
    const char *name;
    int nAnswer;       // 0: no box could be shown
    bool bOlderCloses; // the older copy gives the lock up when asked
    bool bGoesOn;
    int nExit;
    size_t nBoxes;
  } rows[] = {
      {"Yes, and the older copy closes", IDYES, true, true, 0, 1},
      {"No", IDNO, false, false, 0, 1},
      {"no box can be shown", 0, false, false, 1, 1},
      {"Yes, but the older copy does not close", IDYES, false, false, 1, 2},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScopedTempCwd cwd("second_start");
    HANDLE older = CreateMutexA(nullptr, FALSE, "ゲーム");
    ASSERT_EQ(GetLastError(), 0u);
    HANDLE mine = CreateMutexA(nullptr, FALSE, "ゲーム");
    ASSERT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    if (row.bOlderCloses) {
      ReleaseMutex(older);
      older = nullptr;
    }
    ScopedMessageBoxScript script({row.nAnswer, IDOK});
    int nExit = -1;
    EXPECT_EQ(TakeInstance(mine, 0, &nExit), row.bGoesOn);
    EXPECT_EQ(nExit, row.nExit);
    std::vector<MessageBoxRecord> boxes = GetMessageBoxLog();
    ASSERT_EQ(boxes.size(), row.nBoxes);
    EXPECT_EQ(boxes[0].type, (UINT)MB_YESNO);
    if (row.nBoxes > 1) {
      EXPECT_EQ(boxes[1].text, "プログラムの終了に失敗しました。");
    }
    ReleaseMutex(mine);
    if (older) ReleaseMutex(older);
  }
}

TEST_F(ShellRun, CommandLineAndEnvironmentAreChecked) {
  const struct {
    std::vector<std::string> args, env;
    int nExit;
    const char *text;
  } rows[] = {
      {{"--help"}, {}, 0, "usage: quorvane"},
      {{"--fast"}, {}, 1, "unknown option --fast"},
      {{}, {"QV_FRAMES=abc"}, 1, "QV_FRAMES"},
      {{}, {"QV_ANSWERS=YES,maybe"}, 1, "maybe"},
  };
  for (const auto &row : rows) {
    RUN r = RunProgram("quorvane", row.args, row.env);
    EXPECT_EQ(r.nExit, row.nExit);
    EXPECT_NE((r.out + r.err).find(row.text), std::string::npos) << r.out << r.err;
  }
}

TEST_F(ShellRun, NoDisplayIsRefusedUnlessADriverWasAskedFor) {
  RUN r = RunProgram("/usr/bin/env", {"-u", "SDL_VIDEODRIVER", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                      ToolPath("quorvane").string()});
  EXPECT_EQ(r.nExit, 1);
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
}

TEST_F(ShellRun, AReportLogThatCannotBeMadeSaysWhy) {
  fs::create_directories(m_Cwd.Dir() / "Report_Game.txt");  // a folder in its way
  RUN r = RunProgram("quorvane", {}, {"QV_FRAMES=3"});
  EXPECT_EQ(r.nExit, 1);
  EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;
}

}  // namespace
