// The message boxes and the open dialog of the real player on a real X display
// (Xvfb, no window manager, no helper program of the desktop), driven from the
// keyboard with xdotool: the second start's question shows in a window of its own,
// its default button answers Enter and Tab, Esc and the arrows reach the other; a
// start that fails says so in a box; the open dialog opens the first stage on Enter
// and a typed name on Enter.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scripted_run.h"
#include "x_display.h"

namespace fs = std::filesystem;

namespace {

// Waits until the file holds the text; false at the deadline.
bool AwaitFileText(const fs::path &p, const std::string &text, int nDeadlineSeconds) {
  for (int n = 0; n < nDeadlineSeconds * 10; ++n) {
    if (ReadText(p).find(text) != std::string::npos) return true;
    SleepMs(100);
  }
  return false;
}

class XBoxes : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_X.Up()) << m_X.Error(); }

  // A copy of the player of its own (its own output files), on the display.
  pid_t StartCopy(const std::string &tag, const std::vector<std::string> &env = {}) {
    std::vector<std::string> all = m_X.Env();
    all.insert(all.end(), env.begin(), env.end());
    return StartProgram("quorvane", {}, all, m_Game.Dir() / (tag + ".out"), m_Game.Dir() / (tag + ".err"));
  }
  std::string Errors(const std::string &tag) { return ReadText(m_Game.Dir() / (tag + ".err")); }

  XServer m_X;
  ScriptedGame m_Game{"x_boxes"};
};

TEST_F(XBoxes, TheSecondStartAsksInItsOwnBoxAndTheKeyboardAnswers) {
  const fs::path report = m_Game.Dir() / "Report_Game.txt";
  XPlayer first(m_X, {});
  ASSERT_NE(first.Window(), 0u) << first.Errors();
  ASSERT_TRUE(AwaitFileText(report, "Mode : ", 60));
  const std::string firstReport = ReadText(report);
  const struct {
    const char *name;
    std::vector<std::string> keys;
    bool bTakesOver;
  } rows[] = {
      {"Tab to No, Enter", {"Tab", "Return"}, false},
      {"Right to No, Space", {"Right", "space"}, false},
      {"Esc", {"Escape"}, false},
      {"Enter on the default Yes", {"Return"}, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    pid_t second = StartCopy("second");
    unsigned long box = m_X.ShownWindow(second, first.Window());
    ASSERT_NE(box, 0u) << "no box came up: " << Errors("second");
    EXPECT_NE(m_X.Geometry(box).substr(0, 7), "640x480") << "not a box of its own";
    uint64_t shown = m_X.Picture(box);
    // Each key but the last moves the focus: the box shows it.
    for (size_t i = 0; i + 1 < row.keys.size(); ++i) shown = m_X.Step(box, row.keys[i], shown);
    m_X.Press({row.keys.back()});
    if (!row.bTakesOver) {
      EXPECT_EQ(WaitProgram(second, 60), 0) << "the player's own No is a normal end";
      EXPECT_EQ(first.WaitExit(0), -3) << "the first copy did not keep running";
      EXPECT_EQ(ReadText(report), firstReport) << "the second copy touched the first one's report log";
      continue;
    }
    // Yes: the first copy closes, and the second one goes on with its own window.
    EXPECT_EQ(first.WaitExit(60000), 0) << first.Errors();
    unsigned long w = m_X.WaitForWindow(second, "Quorvane", 120);
    EXPECT_NE(w, 0u) << Errors("second");
    ASSERT_TRUE(m_X.SendDeleteWindow(w));
    EXPECT_EQ(WaitProgram(second, 60), 0) << Errors("second");
  }
}

TEST_F(XBoxes, AStartThatFailsSaysSoInABoxAndEndsNonZero) {
  // Neither data\ nor default\: the data folder cannot be made.
  fs::remove_all(m_Game.Dir() / "data");
  fs::remove_all(m_Game.Dir() / "default");
  FlushPathCache();
  pid_t copy = StartCopy("failed");
  unsigned long box = m_X.ShownWindow(copy);
  ASSERT_NE(box, 0u) << "no box came up: " << Errors("failed");
  // Every box it shows is answered with Enter, until it ends.
  int nExit = -3;
  for (int n = 0; n < 10 && nExit == -3; ++n) {
    m_X.Press({"Return"});
    nExit = WaitExited(copy, 5000);
    if (nExit == -3 && !(box = m_X.ShownWindow(copy))) nExit = WaitExited(copy, 5000);
  }
  if (nExit == -3) nExit = WaitExited(copy, 60000);  // the last box answered, it may still be ending
  EXPECT_GT(nExit, 0) << Errors("failed");
  EXPECT_NE(m_Game.Report().find(u8"「data」フォルダの作成に失敗"), std::string::npos) << m_Game.Report();
}

TEST_F(XBoxes, TheOpenDialogOpensTheFirstStageOnEnterAndATypedNameOnEnter) {
  // The stage folder holds the demo's stage and nothing else at first.
  const fs::path lvlx = m_Game.Dir() / "data" / "lvlx";
  const fs::path keep = m_Game.Dir() / "stage1.keep";
  fs::rename(lvlx / "stage1.lvlx_782", keep);
  for (const auto &e : fs::directory_iterator(lvlx)) fs::remove_all(e.path());
  fs::copy_file(keep, lvlx / "stage1.lvlx_782");
  const struct {
    const char *name;
    const char *first;  // the file listed first
    const char *typed;  // empty: Enter on what the dialog starts on
  } rows[] = {
      {"Enter on the first stage", "stage1.lvlx_782", ""},
      // A damaged file comes first: only the typed stage can start play.
      {"a typed name", "aa_damaged.lvlx_782", "zz_typed"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto &e : fs::directory_iterator(lvlx)) fs::remove_all(e.path());
    if (*row.typed) {
      m_Game.Write(fs::path("data/lvlx") / row.first, "not a stage");
      fs::copy_file(keep, lvlx / (std::string(row.typed) + ".lvlx_782"));
    } else {
      fs::copy_file(keep, lvlx / row.first);
    }
    FlushPathCache();
    const fs::path log = m_Game.Dir() / "play_log.txt";
    fs::remove(log);
    XPlayer player(m_X, {"QV_PLAYLOG=" + log.string()});
    unsigned long w = player.Window();
    ASSERT_NE(w, 0u) << player.Errors();
    uint64_t shown = OpenFreePlayDialog(player);
    if (*row.typed) {
      ASSERT_EQ(m_X.Xdotool({"type", "--delay", "150", row.typed}).nExit, 0);
      shown = m_X.AwaitChange(w, shown);
    }
    m_X.Press({"Return"});
    EXPECT_TRUE(AwaitFileText(log, "frame", 60)) << "no stage started: " << player.Errors();
    ASSERT_TRUE(m_X.SendDeleteWindow(w));
    EXPECT_EQ(player.WaitExit(60000), 0) << player.Errors();
  }
}

// The X server going away under a running player (a session that ends) ends it at
// once with a line saying why and a non-zero exit, not a crash while it tears down.
TEST_F(XBoxes, TheServerGoingAwayEndsThePlayerWithALine) {
  auto server = std::make_unique<XServer>();
  ASSERT_TRUE(server->Up()) << server->Error();
  XPlayer player(*server, {});
  ASSERT_NE(player.Window(), 0u) << player.Errors();
  player.Title();
  server.reset();
  EXPECT_EQ(player.WaitExit(30000), 1) << player.Errors();
  EXPECT_NE(player.Errors().find("the connection to the X server was lost"), std::string::npos) << player.Errors();
}

}  // namespace
