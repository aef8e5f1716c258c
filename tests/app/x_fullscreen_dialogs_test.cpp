// The dialogs of the real player on a real X display (Xvfb at the row's screen size, no
// window manager) in a run that began with a question before the main window: the
// first start's question whether to make the default data, or the launcher. Covering
// the screen (full screen from System.ini, or a window by Alt+Enter) the picture fills
// it at the largest whole multiple that fits, centred between black bands, which on
// some screens are not a whole number of the picture's pixels; in a window it is the
// window. Every dialog the player draws over it, the ranking name's dialog of the
// options, the replay's save dialog and its overwrite question, shows its whole frame
// inside the picture, on both back-ends, and the name dialog stands on the screen
// pixels that show its place on the picture, the pointer on its point of it. With
// QV_SHOTS naming a folder, the screens looked at are kept there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/boot_data.h"
#include "x_dialogs_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 past the last
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  int Area() const { return Empty() ? 0 : (x1 - x0) * (y1 - y0); }
};

std::ostream &operator<<(std::ostream &o, const Rect &r) {
  return o << "(" << r.x0 << ", " << r.y0 << ")-(" << r.x1 << ", " << r.y1 << ")";
}

// How the first start goes before the main window comes.
enum class Before { Question, Launcher };
// How the picture is shown: full screen from System.ini, a window, or a window that the
// player's Alt+Enter made cover the screen.
enum class Shown { FullScreen, Window, AltEnter };

// A screen, and where a 640 x 480 picture covering it stands, worked out from its size:
// the scale, the largest whole multiple that fits, and the corner, half the rest.
struct ScreenRow {
  int w, h;
  int nScale, x0, y0;
  std::string Spec() const { return std::to_string(w) + "x" + std::to_string(h) + "x24"; }
  std::string Covering() const { return std::to_string(w) + "x" + std::to_string(h) + "+0+0"; }
};
// Twice, 1280 x 960, with bands of 32 rows above and below.
const ScreenRow kScreen1280x1024{1280, 1024, 2, 0, 32};
// Twice, between bands of (1680 - 1280) / 2 = 200 columns and (1050 - 960) / 2 = 45 rows:
// 22 and a half of the picture's rows.
const ScreenRow kScreen1680x1050{1680, 1050, 2, 200, 45};
// Three times, 1920 x 1440, between bands of (2560 - 1920) / 2 = 320 columns: 106 and
// two thirds of the picture's columns.
const ScreenRow kScreen2560x1440{2560, 1440, 3, 320, 0};

struct StartRow {
  const char *name;
  const char *ini;
  Before before;
  int bUseDirect3D;  // the launcher's choice
  Shown shown;
  const ScreenRow &screen;
};

std::ostream &operator<<(std::ostream &o, const StartRow &r) { return o << r.name; }

const StartRow kRows[] = {
    {"Direct3D after the data question", "Direct3D=1\r\nWindowMode=0\r\n", Before::Question, 1, Shown::FullScreen,
     kScreen1280x1024},
    {"DirectDraw after the data question", "Direct3D=0\r\nWindowMode=0\r\nBpp=32\r\n", Before::Question, 0,
     Shown::FullScreen, kScreen1280x1024},
    {"Direct3D after the launcher", "Direct3D=2\r\nWindowMode=0\r\n", Before::Launcher, 1, Shown::FullScreen,
     kScreen1280x1024},
    {"DirectDraw after the launcher", "Direct3D=2\r\nWindowMode=0\r\nBpp=32\r\n", Before::Launcher, 0,
     Shown::FullScreen, kScreen1280x1024},
    {"DirectDraw in a window after the launcher", "Direct3D=2\r\nWindowMode=1\r\n", Before::Launcher, 0,
     Shown::Window, kScreen1280x1024},
    {"Direct3D by Alt+Enter after the data question", "Direct3D=1\r\nWindowMode=1\r\n", Before::Question, 1,
     Shown::AltEnter, kScreen1280x1024},
    {"Direct3D at 1680 x 1050 after the data question", "Direct3D=1\r\nWindowMode=0\r\n", Before::Question, 1,
     Shown::FullScreen, kScreen1680x1050},
    {"DirectDraw at 2560 x 1440 after the launcher", "Direct3D=2\r\nWindowMode=0\r\nBpp=32\r\n", Before::Launcher,
     0, Shown::FullScreen, kScreen2560x1440},
};

// The picture's place in the window, and its scale: covering the screen, the screen's
// own; in a window, the window itself.
struct PictureRow {
  int x0, y0, nScale;
  Rect Place() const { return {x0, y0, x0 + 640 * nScale, y0 + 480 * nScale}; }
  // A point of the picture in the window.
  int X(int x) const { return x0 + x * nScale; }
  int Y(int y) const { return y0 + y * nScale; }
  // Whether a rectangle of the window is one of the picture's, on whole pixels of it.
  bool OnPixels(const Rect &r) const {
    auto whole = [&](int v, int from) { return (v - from) % nScale == 0; };
    return whole(r.x0, x0) && whole(r.x1, x0) && whole(r.y0, y0) && whole(r.y1, y0);
  }
};
PictureRow PictureOf(const StartRow &row) {
  if (row.shown == Shown::Window) return {0, 0, 1};
  return {row.screen.x0, row.screen.y0, row.screen.nScale};
}

// The frames of the dialogs and boxes on a screen: rectangles whose four sides are
// whole lines of the frame's grey, the border the overlay draws around each of them (a
// shade of black over whatever lies under it: the face, a caption bar, a field). A
// dialog cut by the screen's edge, or drawn past the picture into a band, shows no
// whole frame.
bool FrameGrey(uint32_t rgb) {
  const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  return rgb != 0xFFFFFFFFu && r == g && g == b && r >= 0x80 && r <= 0xB8;
}

std::vector<Rect> FramesIn(const Shot &s) {
  auto frame = [&](int x, int y) { return FrameGrey(s.At(x, y)); };
  auto rowWhole = [&](int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x)
      if (!frame(x, y)) return false;
    return true;
  };
  std::vector<Rect> found;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      // A top-left corner: frame here, none above or to the left.
      if (!frame(x, y) || frame(x - 1, y) || frame(x, y - 1)) continue;
      int x1 = x;
      while (frame(x1, y)) ++x1;
      if (x1 - x < 16) continue;
      // Down both sides as far as they go; the lowest whole row that closes them.
      int bottom = -1;
      for (int yy = y + 1; frame(x, yy) && frame(x1 - 1, yy); ++yy)
        if (rowWhole(yy, x, x1) && !frame(x, yy + 1)) bottom = yy;
      if (bottom - y < 16) continue;
      found.push_back({x, y, x1, bottom + 1});
    }
  return found;
}

// The largest of the frames (the dialog's own, around the frames of its fields).
Rect Largest(const std::vector<Rect> &frames) {
  Rect best;
  for (const Rect &r : frames)
    if (r.Area() > best.Area()) best = r;
  return best;
}

bool Inside(const Rect &r, const Rect &place) {
  return !r.Empty() && r.x0 >= place.x0 && r.y0 >= place.y0 && r.x1 <= place.x1 && r.y1 <= place.y1;
}

// The name dialog's OK button under the pointer.
constexpr uint32_t kButtonUnderPointer = 0x4296FA;

// How wide a frame's sides are at its middle row, and how tall its top and bottom at its
// middle column: the frame's grey counted in from each edge.
struct Sides {
  int left = 0, right = 0, top = 0, bottom = 0;
};
Sides SidesOf(const Shot &s, const Rect &r) {
  Sides d;
  const int my = (r.y0 + r.y1) / 2, mx = (r.x0 + r.x1) / 2;
  while (d.left < r.x1 - r.x0 && FrameGrey(s.At(r.x0 + d.left, my))) ++d.left;
  while (d.right < r.x1 - r.x0 && FrameGrey(s.At(r.x1 - 1 - d.right, my))) ++d.right;
  while (d.top < r.y1 - r.y0 && FrameGrey(s.At(mx, r.y0 + d.top))) ++d.top;
  while (d.bottom < r.y1 - r.y0 && FrameGrey(s.At(mx, r.y1 - 1 - d.bottom))) ++d.bottom;
  return d;
}

class XFullScreenDialogs : public ::testing::TestWithParam<StartRow> {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_X.Up()) << m_X.Error();
    m_pDisplay = XOpenDisplay(m_X.Name().c_str());
    ASSERT_NE(m_pDisplay, nullptr);
    // The stages of the demo's first alone, so that free play opens it on Enter.
    for (const char *folder : {"default", "data"}) {
      const fs::path lvlx = m_Game.Dir() / folder / "lvlx";
      fs::rename(lvlx / "stage1.lvlx_782", m_Game.Dir() / "stage1.keep");
      for (const auto &e : fs::directory_iterator(lvlx)) fs::remove_all(e.path());
      fs::rename(m_Game.Dir() / "stage1.keep", lvlx / "stage1.lvlx_782");
    }
    fs::remove_all(Replays());
    fs::create_directories(Replays());
    m_Game.Write("user_data/rcdx/old.rcdx_782", "an older replay");
    FlushPathCache();
  }
  void TearDown() override {
    if (m_pDisplay) XCloseDisplay(m_pDisplay);
  }

  fs::path Replays() const { return m_Game.Dir() / "user_data" / "rcdx"; }
  fs::path PlayLog() const { return m_Game.Dir() / "play_log.txt"; }

  // What the window shows once seen(shot) holds (AwaitShot), kept under the row's name
  // and the dialog's when QV_SHOTS names a folder.
  template <class F>
  Shot Look(unsigned long w, const char *what, F seen) {
    Shot s = AwaitShot(m_pDisplay, w, seen);
    const char *dir = std::getenv("QV_SHOTS");
    if (dir && *dir) {
      const std::string name = std::string("shot_full_screen_") + what + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->value_param() + ".png";
      std::string file;
      for (char c : name) file += std::isalnum((unsigned char)c) || c == '.' || c == '_' ? c : '_';
      EXPECT_TRUE(WritePNG((fs::path(dir) / file).string(), s.px.data(), s.w, s.h)) << file;
    }
    return s;
  }

  // The row's first start: its question before the main window answered with Enter
  // (the default data made; the launcher's Start), and the main window once it shows as
  // the row has it (covering the screen, by Alt+Enter once the title stands): 0 when it
  // did not come.
  unsigned long StartAfterTheQuestion(const StartRow &row, std::unique_ptr<XPlayer> *pPlayer) {
    m_Game.WriteIni(row.ini);
    if (row.before == Before::Question) {
      fs::remove_all(m_Game.Dir() / "data");
    } else {
      // The launcher asks while Boot.dat does not say to stop asking; it starts on the
      // choice the file holds.
      cBootData boot;
      boot.m_bUseDirect3D = row.bUseDirect3D;
      boot.m_bDoNotShow = 0;
      EXPECT_EQ(boot.SaveFile("user_data\\Boot.dat"), 1);
    }
    FlushPathCache();
    *pPlayer = std::make_unique<XPlayer>(m_X, std::vector<std::string>{"QV_PLAYLOG=" + PlayLog().string()});
    XPlayer &player = **pPlayer;
    if (!m_X.ShownWindow(player.Pid())) {
      ADD_FAILURE() << "nothing asked: " << player.Errors();
      return 0;
    }
    m_X.Tap("Return");
    const unsigned long w = player.Window();
    if (!w || row.shown == Shown::Window) return w;
    if (row.shown == Shown::AltEnter) {
      player.Title();
      m_X.Tap("alt+Return");
    }
    const std::string covering = row.screen.Covering();
    if (m_X.WaitForGeometry(w, covering, 60) != covering) return 0;
    return w;
  }

  XServer m_X{GetParam().screen.Spec()};
  ScriptedGame m_Game{"x_fullscreen_dialogs"};
  Display *m_pDisplay = nullptr;
};

// The name dialog stands with its corner at (240, 220) of the picture, whatever was
// asked before: its frame starts on the screen pixel that shows that point (covering
// 1280 x 1024, (0 + 2 x 240, 32 + 2 x 220); 1680 x 1050, (200 + 2 x 240, 45 + 2 x 220);
// 2560 x 1440, (320 + 3 x 240, 0 + 3 x 220)) and runs on whole pixels of the picture,
// as wide on either side. It puts the pointer on its corner + (80, 65), the picture's
// (320, 285), where its OK button stands, lit under it; a click on the last screen pixel
// of that button presses it. In the same run the replay's save dialog over the play and
// the question whether to replace an older replay show their whole frames on the
// picture too.
TEST_P(XFullScreenDialogs, EveryDialogShowsItsWholeFrameOnThePicture) {
  const StartRow &row = GetParam();
  std::unique_ptr<XPlayer> started;
  const unsigned long w = StartAfterTheQuestion(row, &started);
  ASSERT_NE(w, 0u) << started->Errors();
  XPlayer &player = *started;
  const PictureRow picture = PictureOf(row);
  ASSERT_EQ(m_X.Xdotool({"mousemove", "0", "0"}).nExit, 0);

  OpenNameDialog(player);
  uint64_t shown = 0;
  {
    const Shot seen = Look(w, "name_dialog", [](const Shot &s) {
      return Showing(kDialogFace)(s) && Showing(kButtonUnderPointer)(s);
    });
    const Rect name = Largest(FramesIn(seen));
    ASSERT_FALSE(name.Empty()) << "no whole frame of the name dialog is on the screen";
    EXPECT_TRUE(Inside(name, picture.Place())) << "the name dialog's frame " << name << " leaves the picture";
    EXPECT_EQ(name.x0, picture.X(240)) << name;
    EXPECT_EQ(name.y0, picture.Y(220)) << name;
    EXPECT_TRUE(picture.OnPixels(name)) << "the name dialog's frame " << name << " is off the picture's pixels";
    // The frame as wide on the right as on the left, as tall at the bottom as at the
    // top, in whole pixels of the picture.
    const Sides sides = SidesOf(seen, name);
    EXPECT_GT(sides.left, 0) << name;
    EXPECT_EQ(sides.left % picture.nScale, 0) << name;
    EXPECT_EQ(sides.right, sides.left) << name;
    EXPECT_GT(sides.top, 0) << name;
    EXPECT_EQ(sides.top % picture.nScale, 0) << name;
    EXPECT_EQ(sides.bottom, sides.top) << name;
    // The pointer, in the window's pixels.
    XRUN where = m_X.Xdotool({"getwindowgeometry", "--shell", std::to_string(w)});
    XRUN pointer = m_X.Xdotool({"getmouselocation", "--shell"});
    ASSERT_EQ(pointer.nExit, 0);
    const int px = std::atoi(ShellValue(pointer.out, "X").c_str()) - std::atoi(ShellValue(where.out, "X").c_str());
    const int py = std::atoi(ShellValue(pointer.out, "Y").c_str()) - std::atoi(ShellValue(where.out, "Y").c_str());
    EXPECT_EQ(px, picture.X(320));
    EXPECT_EQ(py, picture.Y(285));
    EXPECT_TRUE(px >= name.x0 && px < name.x1 && py >= name.y0 && py < name.y1)
        << "the pointer at (" << px << ", " << py << ") of the window is off the dialog " << name;
    const Box lit = seen.Find(kButtonUnderPointer);
    const Rect button{lit.x0, lit.y0, lit.x1, lit.y1};
    EXPECT_TRUE(Inside(button, name)) << "the OK button " << button << " is off the dialog " << name;
    EXPECT_TRUE(picture.OnPixels(button)) << "the OK button " << button << " is off the picture's pixels";
    EXPECT_TRUE(px >= button.x0 && px < button.x1 && py >= button.y0 && py < button.y1)
        << "the pointer at (" << px << ", " << py << ") of the window is off the OK button " << button;
    // The dialog waits for its keys and its clicks: what the window shows of it stands.
    const uint64_t before = m_X.Picture(w);
    ASSERT_EQ(m_X.Xdotool({"mousemove", "--window", std::to_string(w), std::to_string(button.x1 - 1),
                           std::to_string(button.y1 - 1), "click", "1"})
                  .nExit,
              0);
    const Shot after = AwaitShot(m_pDisplay, w, [](const Shot &s) { return !Showing(kDialogFace)(s); }, 30);
    ASSERT_FALSE(Showing(kDialogFace)(after)) << "a click on the OK button's last pixel left the dialog open";
    shown = player.Settled(before);
  }

  // Back at the title, on the options' row: free play is two rows up.
  shown = player.ScreenStep("x", shown);
  shown = player.Step("Up", 2, shown);
  shown = player.Step("z", shown);
  m_X.Tap("Return");
  ASSERT_TRUE(AwaitFile(PlayLog(), 120, "frame")) << "the stage did not start: " << player.Errors();
  shown = m_X.Picture(w);
  player.Hold("F1", shown);
  shown = player.Settled(shown);
  const std::vector<Rect> saveFrames = FramesIn(Look(w, "replay_save", Showing(kSelection)));
  const Rect save = Largest(saveFrames);
  ASSERT_FALSE(save.Empty()) << "the save dialog's frame is not on the screen";
  EXPECT_TRUE(Inside(save, picture.Place())) << "the save dialog's frame " << save << " leaves the picture";
  shown = m_X.Picture(w);

  // The older replay's name: the question whether to replace it, over the dialog. Its
  // frame is one the dialog alone did not show, taller than the dialog's one-line name
  // field (whose frame turns grey as the question takes the keys from it).
  for (const char *key : {"o", "l", "d", "Return"}) shown = player.TapStep(key, 1, shown);
  auto shownBefore = [&](const Rect &r) {
    for (const Rect &f : saveFrames)
      if (f.x0 == r.x0 && f.y0 == r.y0 && f.x1 == r.x1 && f.y1 == r.y1) return true;
    return false;
  };
  auto asked = [&](const Shot &s) {
    std::vector<Rect> frames;
    for (const Rect &r : FramesIn(s))
      if (r.y1 - r.y0 >= 40 * picture.nScale && !shownBefore(r)) frames.push_back(r);
    return frames;
  };
  const Rect question = Largest(asked(Look(w, "overwrite_question", [&](const Shot &s) { return !asked(s).empty(); })));
  ASSERT_FALSE(question.Empty()) << "the question's frame is not on the screen";
  EXPECT_TRUE(Inside(question, picture.Place())) << "the question's frame " << question << " leaves the picture";

  // No, and the dialog cancelled: the older replay stays as it was.
  m_X.Tap("Escape");
  shown = player.Settled(shown);
  m_X.Tap("Escape");
  ASSERT_TRUE(m_X.SendDeleteWindow(w));
  EXPECT_EQ(player.WaitExit(60000), 0) << player.Errors();
  EXPECT_EQ(ReadText(Replays() / "old.rcdx_782"), "an older replay");
}

INSTANTIATE_TEST_SUITE_P(Starts, XFullScreenDialogs, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<StartRow> &i) {
                           std::string n;
                           for (const char *c = i.param.name; *c; ++c)
                             if (std::isalnum((unsigned char)*c)) n += *c;
                           return n;
                         });

}  // namespace
