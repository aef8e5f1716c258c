// The main window's place as the program sees it: while it covers the screen it stands
// at the screen's corner and the screen is the picture's size, however SDL last told of
// its place, and it keeps its place as a window for the way back.
#include <gtest/gtest.h>

#include "platform/msg.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace {

LRESULT PlainProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcA(hWnd, msg, wParam, lParam); }

// A main window of the picture's size, shown at (320, 272), its events all taken (as a
// question's modal loop takes them before the game goes to full screen); destroyed at
// the end.
struct ScopedMainWindow {
  HWND hWnd = nullptr;
  ScopedMainWindow() {
    WNDCLASSEXA wc{sizeof(WNDCLASSEXA), 0, PlainProc, "PlaceTest"};
    RegisterClassExA(&wc);
    hWnd = CreateWindowExA(0, "PlaceTest", "", WS_POPUP, 100, 100, 640, 480, nullptr, nullptr, nullptr, nullptr);
    if (!hWnd) return;
    SetWindowPos(hWnd, nullptr, 320, 272, 640, 480, SWP_NOZORDER);
    ShowWindow(hWnd, SW_SHOWNORMAL);
    PumpWindowEvents();
  }
  ~ScopedMainWindow() {
    if (hWnd) DestroyWindow(hWnd);
  }
};

bool Same(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(MainWindowPlace, CoveringTheScreenItStandsAtTheCornerOfAScreenOfThePicturesSize) {
  ScopedMainWindow main;
  ASSERT_NE(main.hWnd, nullptr);
  RECT r{}, work{};
  ASSERT_TRUE(GetWindowRect(main.hWnd, &r));
  EXPECT_TRUE(Same(r, RECT{320, 272, 960, 752}));
  const int desktopW = GetSystemMetrics(SM_CXSCREEN), desktopH = GetSystemMetrics(SM_CYSCREEN);

  SetMainWindowFullScreen(main.hWnd, true);
  PumpWindowEvents();
  ASSERT_TRUE(GetWindowRect(main.hWnd, &r));
  EXPECT_TRUE(Same(r, RECT{0, 0, 640, 480})) << r.left << ", " << r.top;
  // A point of the picture is the same point of the screen, both ways.
  POINT p{240, 220};
  ClientToScreen(main.hWnd, &p);
  EXPECT_EQ(p.x, 240);
  EXPECT_EQ(p.y, 220);
  ScreenToClient(main.hWnd, &p);
  EXPECT_EQ(p.x, 240);
  EXPECT_EQ(p.y, 220);
  SetCursorPos(320, 285);
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 320);
  EXPECT_EQ(p.y, 285);
  // Nothing of the desktop around the picture can be reached: a dialog kept inside the
  // work area is kept on the picture.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 480);
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_TRUE(Same(work, RECT{0, 0, 640, 480}));
  // A move meanwhile is its place for the way back.
  SetWindowPos(main.hWnd, nullptr, 50, 60, 640, 480, SWP_NOZORDER);
  ASSERT_TRUE(GetWindowRect(main.hWnd, &r));
  EXPECT_TRUE(Same(r, RECT{0, 0, 640, 480}));

  SetMainWindowFullScreen(main.hWnd, false);
  ASSERT_TRUE(GetWindowRect(main.hWnd, &r));
  EXPECT_TRUE(Same(r, RECT{50, 60, 690, 540})) << r.left << ", " << r.top;
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktopW);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), desktopH);
}

// A dialog over the main window is drawn in it, at its place in the picture: as the
// window covers the screen and comes back, and as it is moved, the dialog goes with it.
// A dialog at the window's (320, 272) + (240, 220) stands at the screen's (240, 220)
// while the window covers the screen, at (560, 492) again once it is back, and at
// (50, 60) + (240, 220) once the window is moved there.
TEST(MainWindowPlace, ADialogOverTheWindowGoesWithItThroughEveryChange) {
  ScopedMainWindow main;
  ASSERT_NE(main.hWnd, nullptr);
  HWND dialog = CreateWindowExA(0, "PlaceTest", "", WS_POPUP, 560, 492, 200, 100, main.hWnd, nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  SetActiveWindow(dialog);
  auto corner = [&] {
    RECT r{};
    GetWindowRect(dialog, &r);
    return POINT{r.left, r.top};
  };
  const struct {
    const char *name;
    void (*change)(HWND);
    LONG x, y;
  } steps[] = {
      {"covering the screen", [](HWND h) { SetMainWindowFullScreen(h, true); }, 240, 220},
      {"back as a window", [](HWND h) { SetMainWindowFullScreen(h, false); }, 560, 492},
      {"moved as a window", [](HWND h) { SetWindowPos(h, nullptr, 50, 60, 640, 480, SWP_NOZORDER); }, 290, 280},
  };
  for (const auto &step : steps) {
    step.change(main.hWnd);
    PumpWindowEvents();
    const POINT at = corner();
    EXPECT_EQ(at.x, step.x) << step.name;
    EXPECT_EQ(at.y, step.y) << step.name;
  }
  DestroyWindow(dialog);
}

}  // namespace
