// The real player on a real X display (Xvfb), driven as a person would with
// xdotool: keys reach the screens, Alt+Enter gives full screen and back, closing
// the window ends the program; the name entry takes double-width characters typed
// on the keyboard; the open dialog lists a Shift-JIS stage by its filter and the
// save dialog proposes its name. No input method runs on the server: the typed
// characters reach the dialog as the X server's text input, as SDL hands them on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scripted_run.h"
#include "x_display.h"

namespace fs = std::filesystem;

namespace {

// Waits until the file exists and holds the bytes (empty: any); false at the deadline.
bool WaitForFile(const fs::path &p, const std::string &bytes, int nDeadlineSeconds) {
  for (int n = 0; n < nDeadlineSeconds * 10; ++n) {
    std::error_code ec;
    if (fs::exists(p, ec) && (bytes.empty() || ReadText(p).find(bytes) != std::string::npos)) return true;
    SleepMs(100);
  }
  return false;
}

// Whether the window is gone after a close, within the deadline.
bool GoneWithin(const XServer &x, unsigned long w, int nDeadlineSeconds) {
  for (int n = 0; n < nDeadlineSeconds * 10; ++n) {
    if (!x.WindowExists(w)) return true;
    SleepMs(100);
  }
  return false;
}

class XSession : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_X.Up()) << m_X.Error(); }
  XServer m_X;
  ScriptedGame m_Game{"x_session"};
};

TEST_F(XSession, KeysReachTheGameAltEnterGivesFullScreenAndClosingEndsTheProgram) {
  const fs::path option = m_Game.Dir() / "user_data" / "Option.dat";
  fs::remove(option);
  XPlayer player(m_X, {});
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  EXPECT_EQ(m_X.Geometry(w).substr(0, 7), "640x480");
  uint64_t shown = player.Title();
  // Title: down to the options (the sixth row), decide; the options: back at once,
  // which keeps them in Option.dat.
  shown = player.Step("Down", 5, shown);
  shown = player.ScreenStep("z", shown);
  player.Step("x", shown);
  EXPECT_TRUE(WaitForFile(option, "", 120)) << "the keys did not reach the title and the options";

  // Alt+Enter: the whole desktop, and back to the window's own place and size.
  const std::string windowed = m_X.Geometry(w);
  m_X.Tap("alt+Return");
  EXPECT_EQ(m_X.WaitForGeometry(w, "1024x768+0+0", 60), "1024x768+0+0");
  // 640 x 480 fits once into 1024 x 768: the picture in the middle, pixel for pixel, black around it.
  EXPECT_TRUE(m_X.AwaitDrawnAt(w, 192 + 639, 144 + 479, 60)) << "the still title is not shown in the middle of the desktop";
  EXPECT_FALSE(m_X.AwaitDrawnAt(w, 1000, 740, 1)) << "the band around the picture is not black";
  m_X.Tap("alt+Return");
  EXPECT_EQ(m_X.WaitForGeometry(w, windowed, 60), windowed);

  // Closing the window (taken away as a session's end does it) ends the program.
  ASSERT_EQ(m_X.Xdotool({"windowclose", std::to_string(w)}).nExit, 0);
  EXPECT_TRUE(GoneWithin(m_X, w, 60));
  EXPECT_EQ(player.WaitExit(60000), 0) << player.Errors();
}

TEST_F(XSession, FullScreenFromSystemIniCoversTheDesktop) {
  const struct {
    const char *ini;
  } rows[] = {
      {"Direct3D=1\r\nWindowMode=0\r\n"},
      {"Direct3D=0\r\nWindowMode=0\r\nBpp=32\r\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.ini);
    m_Game.WriteIni(row.ini);
    XPlayer player(m_X, {});
    unsigned long w = player.Window();
    ASSERT_NE(w, 0u) << player.Errors();
    EXPECT_EQ(m_X.WaitForGeometry(w, "1024x768+0+0", 60), "1024x768+0+0");
    uint64_t shown = player.Title();
    EXPECT_TRUE(m_X.AwaitDrawnAt(w, 192 + 639, 144 + 479, 60)) << "the picture is not in the middle of the desktop";
    EXPECT_FALSE(m_X.AwaitDrawnAt(w, 1000, 740, 1)) << "the band around the picture is not black";
    player.Hold("Escape", shown);
    EXPECT_EQ(player.WaitExit(60000), 0) << player.Errors();
  }
}

TEST_F(XSession, TheNameEntryTakesThreeDoubleWidthCharactersTypedOnTheKeyboard) {
  const fs::path option = m_Game.Dir() / "user_data" / "Option.dat";
  XPlayer player(m_X, {});
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  // The three characters have keys of their own on the server before anything is typed.
  ASSERT_TRUE(m_X.BindCharacters(u8"勇者王"));
  // The name dialog of the options, emptied, and three full-width characters typed, each
  // shown before the next.
  uint64_t shown = OpenEmptyNameDialog(player);
  for (const std::string &key : XServer::KeyNames(u8"勇者王")) shown = player.TapStep(key, 1, shown);
  shown = player.TapStep("Return", 1, shown);
  player.Step("x", shown);
  // Option.dat keeps the name in Shift-JIS (the literal is Shift-JIS in this program).
  EXPECT_TRUE(WaitForFile(option, "勇者王", 120))
      << "Option.dat does not hold the typed name: " << SJISToUTF8(ReadText(option));

  // The close a window manager sends ends the program too.
  ASSERT_TRUE(m_X.SendDeleteWindow(w));
  EXPECT_TRUE(GoneWithin(m_X, w, 60));
  EXPECT_EQ(player.WaitExit(60000), 0) << player.Errors();
}

TEST_F(XSession, TheOpenDialogListsAShiftJISStageByItsFilterAndTheSaveDialogProposesItsName) {
  // The stage folder holds one stage with a Japanese name and a file the filter leaves
  // out, which would come first if it were listed.
  const fs::path lvlx = m_Game.Dir() / "data" / "lvlx";
  const fs::path stage = lvlx / u8"ステージ１.lvlx_782";
  fs::rename(lvlx / "stage1.lvlx_782", m_Game.Dir() / "stage1.keep");
  for (const auto &e : fs::directory_iterator(lvlx)) fs::remove_all(e.path());
  fs::rename(m_Game.Dir() / "stage1.keep", stage);
  m_Game.Write("data/lvlx/aaa.txt", "not a stage");
  const fs::path log = m_Game.Dir() / "play_log.txt";
  XPlayer player(m_X, {"QV_PLAYLOG=" + log.string()});
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  // Title: free play (the fourth row): the open dialog. Its list: "..\", "old_ver\",
  // then the stage, which it starts on.
  uint64_t shown = OpenFreePlayDialog(player);
  m_X.Tap("Return");
  ASSERT_TRUE(WaitForFile(log, "frame", 120)) << "the listed stage did not start";

  // During play F1 saves the replay: the dialog proposes the stage's own name.
  shown = m_X.Picture(w);
  player.Hold("F1", shown);
  player.Settled(shown);  // the dialog over play, which stands still under it
  m_X.Tap("Return");
  fs::path saved;
  for (int n = 0; n < 1200 && saved.empty(); ++n) {
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(m_Game.Dir() / "user_data" / "rcdx", ec))
      if (e.path().filename().string().rfind(u8"ステージ１", 0) == 0) saved = e.path();
    if (saved.empty()) SleepMs(100);
  }
  EXPECT_FALSE(saved.empty()) << "no replay under the proposed name";
  EXPECT_EQ(saved.extension().string(), ".rcdx_782");

  ASSERT_TRUE(m_X.SendDeleteWindow(w));
  EXPECT_EQ(player.WaitExit(60000), 0) << player.Errors();
}

}  // namespace
