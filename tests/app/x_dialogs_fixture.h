// The fixture of the tests of the player's dialogs on a real X display (Xvfb at
// 1280 x 1024, no window manager): the demo game with its first stage alone, the
// player started in a mode, the way to its replay save dialog, and the test's own look
// at the window's picture (the dialogs' colours found in it, kept as PNG files when
// QV_SHOTS names a folder).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "../../tools/trace/png_writer.h"
#include "scripted_run.h"
#include "x_display.h"

// Waits until the file exists (and holds the text); false at the deadline.
inline bool AwaitFile(const std::filesystem::path &p, int nDeadlineSeconds, const std::string &text = "") {
  for (int n = 0; n < nDeadlineSeconds * 10; ++n) {
    std::error_code ec;
    if (std::filesystem::exists(p, ec) && ReadText(p).find(text) != std::string::npos) return true;
    SleepMs(100);
  }
  return false;
}

// The pixels of a colour in a picture: their bounding box (empty when there are none).
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 past the last
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  int MidY() const { return (y0 + y1) / 2; }
};
inline std::ostream &operator<<(std::ostream &o, const Box &b) {
  return o << "(" << b.x0 << ", " << b.y0 << ")-(" << b.x1 << ", " << b.y1 << ")";
}

// The window's picture as the server shows it: 0x00RRGGBB, top row first.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  // A pixel; past the picture's edge, a value no pixel has.
  uint32_t At(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0xFFFFFFFFu : px[(size_t)y * w + x]; }
  Box Find(uint32_t rgb) const {
    Box b{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px[(size_t)y * w + x] == rgb) {
          b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
          b.x1 = std::max(b.x1, x + 1), b.y1 = std::max(b.y1, y + 1);
        }
    return b;
  }
};

inline Shot GrabShot(Display *d, unsigned long w) {
  Shot s;
  GrabWindowPixels(d, w, &s.w, &s.h, &s.px);
  return s;
}

// The window's picture once it shows what the test looks for (seen(shot) true), grabbed
// again until then or the deadline: the last grabbed, for the test to judge. The window
// shows a dialog, a box or a key's change some frames after the player made it, and a
// busy machine some frames later still, while a dialog holds the game's frames so that
// there are none to count.
template <class F>
Shot AwaitShot(Display *d, unsigned long w, F seen, int nDeadlineSeconds = 120) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(nDeadlineSeconds);
  for (;;) {
    Shot s = GrabShot(d, w);
    if (seen(s) || std::chrono::steady_clock::now() >= end) return s;
    SleepMs(50);
  }
}

// The dialogs' own colours, which the game's picture does not hold: the save button
// that Enter presses (lighter while the pointer is over it), and the marked selection
// of the name field.
constexpr uint32_t kDefaultButton = 0xCCE4F7, kDefaultButtonLit = 0xE5F1FB, kSelection = 0x005AC8;
// The face of a dialog of the program (the name dialog's).
constexpr uint32_t kDialogFace = 0xF0F0F0;

// Whether a picture shows the colour (for AwaitShot).
inline auto Showing(uint32_t rgb) {
  return [rgb](const Shot &s) { return !s.Find(rgb).Empty(); };
}

// A mode the player starts in: its System.ini lines, and whether they give full screen
// (on the 1280 x 1024 screen of these tests).
struct ModeRow {
  const char *name;
  const char *ini;
  bool bFullScreen;
};
inline void PrintTo(const ModeRow &row, std::ostream *os) { *os << row.name; }

class XDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_X.Up()) << m_X.Error();
    // The stage folder holds the demo's first stage alone, so the save dialog proposes
    // "stage1_00.rcdx_782"; the replay folder is empty.
    const std::filesystem::path lvlx = m_Game.Dir() / "data" / "lvlx";
    std::filesystem::rename(lvlx / "stage1.lvlx_782", m_Game.Dir() / "stage1.keep");
    for (const auto &e : std::filesystem::directory_iterator(lvlx)) std::filesystem::remove_all(e.path());
    std::filesystem::rename(m_Game.Dir() / "stage1.keep", lvlx / "stage1.lvlx_782");
    std::filesystem::remove_all(Replays());
    std::filesystem::create_directories(Replays());
    FlushPathCache();
    m_pDisplay = XOpenDisplay(m_X.Name().c_str());
    ASSERT_NE(m_pDisplay, nullptr);
  }
  void TearDown() override {
    if (m_pDisplay) XCloseDisplay(m_pDisplay);
  }

  std::filesystem::path Replays() const { return m_Game.Dir() / "user_data" / "rcdx"; }
  std::filesystem::path PlayLog() const { return m_Game.Dir() / "play_log.txt"; }

  Shot Grab(unsigned long w) { return GrabShot(m_pDisplay, w); }
  // The window's picture once seen(shot) holds (AwaitShot), or the last at the deadline.
  template <class F>
  Shot AwaitShot(unsigned long w, F seen, int nDeadlineSeconds = 120) {
    return ::AwaitShot(m_pDisplay, w, seen, nDeadlineSeconds);
  }
  // What the window shows, kept under the name when QV_SHOTS names a folder.
  void Keep(unsigned long w, const char *name) {
    const char *dir = std::getenv("QV_SHOTS");
    if (!dir || !*dir) return;
    Shot s = Grab(w);
    EXPECT_TRUE(WritePNG((std::filesystem::path(dir) / name).string(), s.px.data(), s.w, s.h)) << name;
  }
  // The pointer to x, y of the screen and a click there.
  void Click(int x, int y) {
    ASSERT_EQ(m_X.Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}).nExit, 0);
  }
  // The close a window manager sends, and the player's clean end after it.
  void Close(XPlayer &player, unsigned long w) {
    ASSERT_TRUE(m_X.SendDeleteWindow(w));
    EXPECT_EQ(player.WaitExit(60000), 0) << player.Errors();
  }
  // Keys pressed and let go in turn, by one xdotool; the player takes them in order.
  void Type(const std::vector<std::string> &keys) {
    std::vector<std::string> args;
    for (const std::string &k : keys) args.insert(args.end(), {"key", k});
    ASSERT_EQ(m_X.Xdotool(args).nExit, 0);
  }

  // A player on the display, with a play log of its own (which it opens as it starts).
  std::unique_ptr<XPlayer> Start() {
    std::filesystem::remove(PlayLog());
    return std::make_unique<XPlayer>(m_X, std::vector<std::string>{"QV_PLAYLOG=" + PlayLog().string()});
  }
  // A player started in the row's mode, and its window once it shows (covering the
  // screen in full screen): 0 when it did not come.
  unsigned long StartIn(const ModeRow &row, std::unique_ptr<XPlayer> *pPlayer) {
    m_Game.WriteIni(row.ini);
    *pPlayer = Start();
    const unsigned long w = (*pPlayer)->Window();
    if (w && row.bFullScreen && m_X.WaitForGeometry(w, "1280x1024+0+0", 60) != "1280x1024+0+0") return 0;
    return w;
  }
  // From the title as it first stands still: free play, Enter on the stage it lists,
  // play under way.
  void StartPlay(XPlayer &player) {
    OpenFreePlayDialog(player);
    m_X.Tap("Return");
    EXPECT_TRUE(AwaitFile(PlayLog(), 120, "frame")) << "the stage did not start: " << player.Errors();
  }
  // F1 during play: the replay's save dialog, shown with its proposal selected and
  // standing still over the play.
  uint64_t OpenSaveDialog(XPlayer &player, unsigned long w) {
    const uint64_t before = m_X.Picture(w);
    OpenWith(player, w, "F1", kSelection);
    return player.Settled(before);
  }
  // From the title: the options' name dialog (OpenNameDialog), shown and standing still.
  uint64_t NameDialog(XPlayer &player, unsigned long w) {
    const uint64_t before = OnTheNameRow(player);
    OpenWith(player, w, "z", kDialogFace);
    return player.Settled(before);
  }
  // From the title: play under way, the pointer away from the dialog's place, and the
  // replay's save dialog over the play.
  uint64_t SaveDialogInPlay(XPlayer &player, unsigned long w) {
    StartPlay(player);
    EXPECT_EQ(m_X.Xdotool({"mousemove", "0", "0"}).nExit, 0);
    return OpenSaveDialog(player, w);
  }
  bool Shows(unsigned long w, uint32_t rgb) { return !Grab(w).Find(rgb).Empty(); }
  // Waits until the window shows the colour, or no longer shows it (bShown false);
  // false at the deadline.
  bool AwaitShown(unsigned long w, uint32_t rgb, bool bShown, int nDeadlineSeconds = 120) {
    auto seen = [&](const Shot &s) { return s.Find(rgb).Empty() != bShown; };
    return seen(AwaitShot(w, seen, nDeadlineSeconds));
  }
  // A game key that brings up a dialog or a box: held until the window shows the
  // colour, which only the dialog has, then let go (the game runs no frames while the
  // dialog is up, so that none can be counted for it); the window's picture then, or the
  // last seen at the deadline.
  Shot OpenWith(XPlayer &player, unsigned long w, const std::string &chord, uint32_t rgb) {
    m_X.KeysDown(chord);
    Shot s = AwaitShot(w, [&](const Shot &shot) { return !shot.Find(rgb).Empty() || player.WaitExit(0) != -3; });
    m_X.KeysUp(chord);
    return s;
  }
  // Whether the game runs frames again (nothing holds it: no dialog, no box), within
  // two minutes.
  static bool GameGoesOn(XPlayer &player) {
    const long frames = player.Frames();
    for (int n = 0; n < 1200; ++n) {
      if (player.Frames() > frames + 5) return true;
      SleepMs(100);
    }
    return false;
  }
  // Whether a message box stands over the file dialog: the box's OK button stands out as
  // the dialog's save button does, below it, so that the two together are far taller
  // than one button.
  static bool BoxOverTheDialog(const Shot &s) {
    Box buttons = s.Find(kDefaultButton);
    return buttons.y1 - buttons.y0 > 40;
  }
  // The window once it shows a box over the file dialog or, bBox false, the dialog
  // alone with its name selected (the box answered, or none asked for); the last seen
  // at the deadline.
  Shot AwaitBoxOverTheDialog(unsigned long w, bool bBox) {
    return AwaitShot(w, [&](const Shot &s) {
      return BoxOverTheDialog(s) == bBox && (bBox || !s.Find(kSelection).Empty());
    });
  }

  XServer m_X{"1280x1024x24"};
  ScriptedGame m_Game{"x_dialogs"};
  Display *m_pDisplay = nullptr;
};
