// The main window over SDL: its events become window messages on the UI thread.
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/input.h"
#include "platform/present.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "platform/thread_state.h"
#include "platform/window_internal.h"

namespace {

struct WindowInfo {
  DWORD style = 0;
  HWND parent = nullptr;
  std::string title;  // Shift-JIS
  // The place on the screen; for the main window its place as a window, which it
  // keeps while it covers the screen.
  int x = 0, y = 0, w = 0, h = 0;
  bool visible = false;
  bool enabled = true;
};

struct Windows {
  std::mutex lock;
  std::map<std::string, WNDPROC> classes;
  std::map<HWND, WindowInfo> info;
  HWND main = nullptr;
  std::vector<HWND> activeStack;  // dialogs over the main window, innermost last
  int cursorCount = 0;
  bool iconic = false, zoomed = false, fullScreen = false, altEnterFull = false;
  bool selfCover = false;  // the window covers the desktop itself (no window manager does)
  SDL_Rect windowed{0, 0, 0, 0};  // its place before
  bool (*filter)(const SDL_Event &) = nullptr;
  POINT mouse{0, 0};  // client coordinates of the main window
  bool focused = false;
  // The point of the picture the pointer stood on over a dialog as the window changed
  // its mode, to be put back there once the window shows the picture at its new size.
  bool keepPointer = false;
  POINT keptPointer{0, 0};
};

Windows &Wn() {
  static Windows *s = new Windows;
  return *s;
}

WindowInfo *Info(HWND hWnd) {
  auto it = Wn().info.find(hWnd);
  return it == Wn().info.end() ? nullptr : &it->second;
}

// The main window covers the screen: the game's full screen or the player's Alt+Enter.
bool CoversScreenLocked() { return Wn().fullScreen || Wn().altEnterFull; }

// Where a window stands on the screen as the program sees it. While the main window
// covers the screen, the screen is the picture, as a display mode of the picture's size
// would make it: the main window stands at its corner, whatever SDL last told of the
// window. (SDL tells of a move only when the place it hears of differs from the one it
// last knew: a run that had taken the window's first events before going to full
// screen, as the question of a first start does while it waits, heard of no move to
// the corner and kept the centred place.) The places of the dialogs and of the pointer
// are all taken from this, so they go by the window's present state.
POINT PlaceLocked(HWND hWnd, const WindowInfo &i) {
  if (hWnd == Wn().main && CoversScreenLocked()) return {0, 0};
  return {i.x, i.y};
}

// The main window's place on the screen as the program sees it.
POINT MainPlaceLocked() {
  WindowInfo *i = Info(Wn().main);
  return i ? PlaceLocked(Wn().main, *i) : POINT{0, 0};
}

// The dialogs over the main window are drawn in it, at their place in its picture:
// when the window's place on the screen changes (it covers the screen or comes back
// from it, or is moved) they move with it, as far as it moved. Called after the
// change, with the place before it.
void MoveDialogsWithMainLocked(POINT before) {
  const POINT after = MainPlaceLocked();
  const LONG dx = after.x - before.x, dy = after.y - before.y;
  if (!dx && !dy) return;
  for (HWND h : Wn().activeStack)
    if (WindowInfo *i = Info(h)) i->x += dx, i->y += dy;
}

// The size of the screen the program sees: the picture's while the main window covers
// the screen (nothing of the desktop around it can be seen or reached), else none.
bool PictureScreenLocked(SIZE *pSize) {
  WindowInfo *i = Info(Wn().main);
  if (!i || !CoversScreenLocked()) return false;
  *pSize = {i->w, i->h};
  return true;
}

// The desktop's usable size; a fixed VGA-sized desktop when there is no display mode.
SDL_Rect DesktopBounds(bool bUsable) {
  SDL_Rect r{0, 0, 1024, 768};
  if (SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) {
    SDL_Rect got;
    if ((bUsable ? SDL_GetDisplayUsableBounds(0, &got) : SDL_GetDisplayBounds(0, &got)) == 0 && got.w > 0 &&
        got.h > 0)
      r = got;
  }
  return r;
}

LPARAM KeyLParam(int scancode, bool bDown, bool bRepeat) {
  LPARAM l = 1 | ((LPARAM)(scancode & 0xFF) << 16) | kFromKeyboardBit;
  if (bRepeat || !bDown) l |= (LPARAM)1 << 30;
  if (!bDown) l |= (LPARAM)1 << 31;
  return l;
}

void PostKey(int vk, int scancode, bool bDown, bool bRepeat, bool bAlt) {
  HWND target = GetActiveWindow();
  if (!target || !vk) return;
  UINT msg = bAlt || vk == VK_MENU ? (bDown ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (bDown ? WM_KEYDOWN : WM_KEYUP);
  PostMessageA(target, msg, (WPARAM)vk, KeyLParam(scancode, bDown, bRepeat));
}

// The main window's client area is the picture, however large the window shows it:
// in full screen (or a window of another size) the picture is scaled onto its place
// between black bands, and the dialogs go with it. Points of the client area are the
// picture's pixels, taken to and from the window's here by the picture's own fit: the
// pixel under the pointer, and the first window pixel that shows a picture pixel.
POINT WindowToPicture(int x, int y) {
  int px = 0, py = 0;
  HostPictureMap().ToPicture(x, y, &px, &py);
  return {(LONG)px, (LONG)py};
}

POINT PictureToWindow(POINT p) {
  int x = 0, y = 0;
  HostPictureMap().ToOutput((int)p.x, (int)p.y, &x, &y);
  return {(LONG)x, (LONG)y};
}

// A change of mode with a dialog or a box up (a dialog, a file dialog, the question over
// it, a message box): the point of the picture under the pointer now, to be put back
// under it once the window shows the picture at its new size. The change would leave
// the pointer elsewhere: where it stood on the screen where no window manager runs, at
// its old coordinates in the window where one does (SDL puts them back).
void KeepPointerOverChange(SDL_Window *w) {
  int x = 0, y = 0;
  const bool bOver = SDL_GetMouseFocus() == w;
  SDL_GetMouseState(&x, &y);
  const bool bUp = UiShownOverPicture();
  std::lock_guard<std::mutex> g(Wn().lock);
  Wn().keepPointer = bOver && bUp;
  if (Wn().keepPointer) Wn().keptPointer = WindowToPicture(x, y);
}

// The window shows the picture at its new size: the pointer back on its point.
void PutBackKeptPointer() {
  POINT p;
  const bool bUp = UiShownOverPicture();
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    if (!Wn().keepPointer) return;
    Wn().keepPointer = false;
    if (!bUp) return;
    p = Wn().keptPointer;
  }
  SDL_Window *w = HostSDLWindow();
  if (!w || SDL_GetKeyboardFocus() != w) return;
  Wn().mouse = p;
  const POINT at = PictureToWindow(p);
  SDL_WarpMouseInWindow(w, (int)at.x, (int)at.y);
}

LPARAM PointLParam(POINT p) { return (LPARAM)((p.x & 0xFFFF) | ((p.y & 0xFFFF) << 16)); }

void PostMain(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND main = GetMainWindow();
  if (main) PostMessageA(main, msg, wParam, lParam);
}

void Activate(bool bActive) {
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    if (Wn().focused == bActive) return;
    Wn().focused = bActive;
  }
  // No key-up comes for keys held while the focus goes elsewhere.
  if (!bActive) InputFocusLost();
  PostMain(WM_ACTIVATEAPP, bActive ? 1 : 0, 0);
}

// Full screen over the whole desktop, or back. A window manager does it when SDL asks;
// where none runs (a bare X server) nobody would, and SDL would draw a desktop-sized
// picture into the unchanged window: there the window itself covers the desktop.
void CoverDesktop(SDL_Window *w, bool bOn) {
  Windows &n = Wn();
  if (bOn) {
    n.selfCover = !WindowHasManager(w);
    if (!n.selfCover) {
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    }
    SDL_GetWindowPosition(w, &n.windowed.x, &n.windowed.y);
    SDL_GetWindowSize(w, &n.windowed.w, &n.windowed.h);
    int display = SDL_GetWindowDisplayIndex(w);
    SDL_Rect r = DesktopBounds(false);
    if (display > 0) SDL_GetDisplayBounds(display, &r);
    SDL_SetWindowBordered(w, SDL_FALSE);
    SDL_SetWindowPosition(w, r.x, r.y);
    SDL_SetWindowSize(w, r.w, r.h);
    SDL_RaiseWindow(w);
    return;
  }
  if (!n.selfCover) {
    SDL_SetWindowFullscreen(w, 0);
    return;
  }
  n.selfCover = false;
  SDL_SetWindowBordered(w, SDL_TRUE);
  SDL_SetWindowSize(w, n.windowed.w, n.windowed.h);
  SDL_SetWindowPosition(w, n.windowed.x, n.windowed.y);
}

void ToggleAltEnterFullScreen() {
  SDL_Window *w = HostSDLWindow();
  if (!w) return;
  bool full;
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    if (Wn().fullScreen) return;  // the game's own full screen stays as it is
  }
  KeepPointerOverChange(w);
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    const POINT before = MainPlaceLocked();
    full = Wn().altEnterFull = !Wn().altEnterFull;
    MoveDialogsWithMainLocked(before);
  }
  CoverDesktop(w, full);
}

void HandleWindowEvent(const SDL_WindowEvent &e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: PostMain(WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: Activate(true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: Activate(false); break;
    case SDL_WINDOWEVENT_MOVED: {
      // Moves to and from the screen's corner as the window covers the screen are not
      // its place as a window.
      std::lock_guard<std::mutex> g(Wn().lock);
      const POINT before = MainPlaceLocked();
      if (WindowInfo *i = Info(Wn().main); i && !CoversScreenLocked()) i->x = e.data1, i->y = e.data2;
      MoveDialogsWithMainLocked(before);
    }
      PostMain(WM_MOVE, 0, (LPARAM)((e.data1 & 0xFFFF) | ((e.data2 & 0xFFFF) << 16)));
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // A screen that stands still sends no new frame: the last one is shown at the new size.
      HostRedraw();
      PutBackKeptPointer();
      PostMain(WM_SIZE, 0, (LPARAM)((e.data1 & 0xFFFF) | ((e.data2 & 0xFFFF) << 16)));
      break;
    case SDL_WINDOWEVENT_MINIMIZED: Wn().iconic = true; break;
    case SDL_WINDOWEVENT_MAXIMIZED: Wn().zoomed = true; Wn().iconic = false; break;
    case SDL_WINDOWEVENT_RESTORED: Wn().zoomed = false; Wn().iconic = false; break;
    case SDL_WINDOWEVENT_EXPOSED:
      HostRedraw();
      PostMain(WM_PAINT, 0, 0);
      break;
    default: break;
  }
}

void HandleEvent(const SDL_Event &e) {
  switch (e.type) {
    case SDL_QUIT: PostMain(WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT: HandleWindowEvent(e.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      bool down = e.type == SDL_KEYDOWN;
      bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      if (down && alt && e.key.keysym.scancode == SDL_SCANCODE_RETURN && !e.key.repeat) {
        ToggleAltEnterFullScreen();
        break;
      }
      InputKeyEvent(e.key.keysym.scancode, down);
      PostKey(VKFromScancode(e.key.keysym.scancode), e.key.keysym.scancode, down, e.key.repeat != 0, alt);
      break;
    }
    case SDL_MOUSEMOTION:
      Wn().mouse = WindowToPicture(e.motion.x, e.motion.y);
      PostMain(WM_MOUSEMOVE, 0, PointLParam(Wn().mouse));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      bool left = e.button.button == SDL_BUTTON_LEFT;
      if (!left && e.button.button != SDL_BUTTON_RIGHT) break;
      InputInjectKey(left ? VK_LBUTTON : VK_RBUTTON, down);
      UINT msg = left ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
      PostMain(msg, 0, PointLParam(WindowToPicture(e.button.x, e.button.y)));
      break;
    }
    default: break;
  }
}

// A window that no longer exists leaves the stack of key receivers.
void ForgetWindowLocked(HWND hWnd) {
  auto &s = Wn().activeStack;
  s.erase(std::remove(s.begin(), s.end(), hWnd), s.end());
  Wn().info.erase(hWnd);
  if (Wn().main == hWnd) {
    // A main window made later starts as a window.
    Wn().main = nullptr;
    Wn().fullScreen = Wn().altEnterFull = Wn().selfCover = false;
  }
}

}  // namespace

WindowEventFilter SetWindowEventFilter(WindowEventFilter filter) {
  WindowEventFilter old = Wn().filter;
  Wn().filter = filter;
  return old;
}

void PumpWindowEvents() {
  if (!IsUIThread()) return;
  if (TakeInstanceCloseRequest()) PostMain(WM_CLOSE, 0, 0);
  if (WindowTakeX11Gone()) PostMain(WM_CLOSE, 0, 0);
  // Before the main window exists only a box of start-up can have a window.
  if (!HostSDLWindow() && !Wn().filter) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (Wn().filter && Wn().filter(e)) {
      // The dialog layer took it; the window still learns of closing and focus.
      if (e.type == SDL_QUIT || e.type == SDL_WINDOWEVENT) HandleEvent(e);
      continue;
    }
    HandleEvent(e);
  }
  HostShowPendingFrame();
}

ATOM RegisterClassExA(const WNDCLASSEXA *wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbSize != sizeof(WNDCLASSEXA)) return 0;
  std::lock_guard<std::mutex> g(Wn().lock);
  Wn().classes[wc->lpszClassName] = wc->lpfnWndProc;
  return (ATOM)Wn().classes.size();
}

HWND CreateWindowExA(DWORD, const char *className, const char *title, DWORD style, int x, int y, int w, int h,
                     HWND parent, void *, HINSTANCE, void *) {
  if (!IsUIThread() || !className) return nullptr;
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    auto it = Wn().classes.find(className);
    if (it == Wn().classes.end()) return nullptr;
    proc = it->second;
    if (!parent && Wn().main) return nullptr;  // one main window per process
  }
  if (!parent) {
    if (!HostOpenWindow(title ? title : "", w, h, false, true)) return nullptr;
    SDL_SetWindowPosition(HostSDLWindow(), x, y);
    WindowWatchX11(HostSDLWindow());
    UiAttach(HostSDLWindow(), HostSDLRenderer());
  }
  HWND hWnd = CreateWindowHandle(proc);
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    WindowInfo &i = Wn().info[hWnd];
    i.style = style;
    i.parent = parent;
    i.title = title ? title : "";
    i.x = x, i.y = y, i.w = w, i.h = h;
    i.visible = (style & WS_VISIBLE) != 0;
    if (!parent) Wn().main = hWnd;
  }
  SendMessageA(hWnd, WM_CREATE, 0, 0);
  return hWnd;
}

HWND GetMainWindow() {
  std::lock_guard<std::mutex> g(Wn().lock);
  return Wn().main;
}

void WindowForget(HWND hWnd) {
  bool wasMain;
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    wasMain = Wn().main == hWnd;
    ForgetWindowLocked(hWnd);
  }
  if (wasMain && IsUIThread()) {
    UiDetach();
    HostCloseWindow();
  }
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  bool isMain, wasVisible;
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    WindowInfo *i = Info(hWnd);
    if (!i) return FALSE;
    isMain = hWnd == Wn().main;
    wasVisible = i->visible;
    i->visible = nCmdShow != SW_HIDE;
  }
  if (isMain && IsUIThread() && HostSDLWindow()) {
    SDL_Window *w = HostSDLWindow();
    switch (nCmdShow) {
      case SW_HIDE: SDL_HideWindow(w); break;
      case SW_SHOWMAXIMIZED: SDL_ShowWindow(w); SDL_MaximizeWindow(w); Wn().zoomed = true; break;
      case SW_MINIMIZE:
      case SW_SHOWMINNOACTIVE: SDL_MinimizeWindow(w); Wn().iconic = true; break;
      default: SDL_ShowWindow(w); Wn().iconic = false; break;
    }
    // The first showing activates the program, as it would on the desktop, whether
    // or not the window manager reports the focus.
    if (!wasVisible && nCmdShow != SW_HIDE && nCmdShow != SW_SHOWMINNOACTIVE && nCmdShow != SW_MINIMIZE)
      Activate(true);
  }
  return wasVisible ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND hWnd, const char *text) {
  bool isMain;
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    WindowInfo *i = Info(hWnd);
    if (!i) return FALSE;
    i->title = text ? text : "";
    isMain = hWnd == Wn().main;
  }
  if (isMain && IsUIThread() && HostSDLWindow()) SDL_SetWindowTitle(HostSDLWindow(), SJISToUTF8(text ? text : "").c_str());
  return TRUE;
}

std::string GetWindowTitle(HWND hWnd) {
  std::lock_guard<std::mutex> g(Wn().lock);
  WindowInfo *i = Info(hWnd);
  return i ? i->title : std::string();
}

BOOL GetWindowRect(HWND hWnd, RECT *lpRect) {
  if (!lpRect) return FALSE;
  std::lock_guard<std::mutex> g(Wn().lock);
  WindowInfo *i = Info(hWnd);
  if (!i) return FALSE;
  const POINT at = PlaceLocked(hWnd, *i);
  *lpRect = {at.x, at.y, at.x + i->w, at.y + i->h};
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT *lpRect) {
  if (!lpRect) return FALSE;
  std::lock_guard<std::mutex> g(Wn().lock);
  WindowInfo *i = Info(hWnd);
  if (!i) return FALSE;
  *lpRect = {0, 0, i->w, i->h};
  return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT *lpPoint) {
  if (!lpPoint) return FALSE;
  std::lock_guard<std::mutex> g(Wn().lock);
  WindowInfo *i = Info(hWnd);
  if (!i) return FALSE;
  const POINT at = PlaceLocked(hWnd, *i);
  lpPoint->x += at.x;
  lpPoint->y += at.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hWnd, POINT *lpPoint) {
  if (!lpPoint) return FALSE;
  std::lock_guard<std::mutex> g(Wn().lock);
  WindowInfo *i = Info(hWnd);
  if (!i) return FALSE;
  const POINT at = PlaceLocked(hWnd, *i);
  lpPoint->x -= at.x;
  lpPoint->y -= at.y;
  return TRUE;
}

BOOL SetWindowPos(HWND hWnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  bool isMain, covers;
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    WindowInfo *i = Info(hWnd);
    if (!i) return FALSE;
    isMain = hWnd == Wn().main;
    const POINT before = MainPlaceLocked();
    if (!(flags & SWP_NOMOVE)) i->x = x, i->y = y;
    if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0) i->w = cx, i->h = cy;
    if (isMain) MoveDialogsWithMainLocked(before);
    covers = CoversScreenLocked();
    x = i->x, y = i->y, cx = i->w, cy = i->h;
  }
  // Covering the screen, the window keeps the new place for its way back.
  if (isMain && IsUIThread() && HostSDLWindow() && !covers) {
    if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(HostSDLWindow(), x, y);
    if (!(flags & SWP_NOSIZE)) SDL_SetWindowSize(HostSDLWindow(), cx, cy);
  }
  return TRUE;
}

BOOL IsIconic(HWND hWnd) { return hWnd == GetMainWindow() && Wn().iconic ? TRUE : FALSE; }
BOOL IsZoomed(HWND hWnd) { return hWnd == GetMainWindow() && Wn().zoomed ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hWnd) {
  std::lock_guard<std::mutex> g(Wn().lock);
  WindowInfo *i = Info(hWnd);
  return i && i->visible ? TRUE : FALSE;
}

LONG GetWindowLongA(HWND hWnd, int index) {
  std::lock_guard<std::mutex> g(Wn().lock);
  WindowInfo *i = Info(hWnd);
  if (!i || index != GWL_STYLE) return 0;
  return (LONG)i->style;
}

LONG SetWindowLongA(HWND hWnd, int index, LONG value) {
  bool isMain;
  LONG old;
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    WindowInfo *i = Info(hWnd);
    if (!i || index != GWL_STYLE) return 0;
    old = (LONG)i->style;
    i->style = (DWORD)value;
    isMain = hWnd == Wn().main;
  }
  if (isMain && IsUIThread() && HostSDLWindow())
    SDL_SetWindowResizable(HostSDLWindow(), (value & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
  return old;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  std::lock_guard<std::mutex> g(Wn().lock);
  WindowInfo *i = Info(hWnd);
  if (!i) return FALSE;
  bool was = !i->enabled;
  i->enabled = bEnable != 0;
  if (bEnable) i->style &= ~(DWORD)WS_DISABLED; else i->style |= WS_DISABLED;
  return was ? TRUE : FALSE;
}

int GetSystemMetrics(int index) {
  SIZE picture{};
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    if (!PictureScreenLocked(&picture)) picture = {0, 0};
  }
  if (picture.cx > 0) {
    if (index == SM_CXSCREEN || index == SM_CXFULLSCREEN) return picture.cx;
    if (index == SM_CYSCREEN || index == SM_CYFULLSCREEN) return picture.cy;
  }
  switch (index) {
    case SM_CXSCREEN: return DesktopBounds(false).w;
    case SM_CYSCREEN: return DesktopBounds(false).h;
    case SM_CXFULLSCREEN: return DesktopBounds(true).w;
    case SM_CYFULLSCREEN: return DesktopBounds(true).h;
    // The window manager draws the frame outside the client area: no parts of ours.
    default: return 0;
  }
}

BOOL SystemParametersInfoA(UINT action, UINT, void *pv, UINT) {
  if (action != SPI_GETWORKAREA || !pv) return FALSE;
  SIZE picture{};
  bool covers;
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    covers = PictureScreenLocked(&picture);
  }
  if (covers) {
    *(RECT *)pv = {0, 0, picture.cx, picture.cy};
    return TRUE;
  }
  SDL_Rect r = DesktopBounds(true);
  *(RECT *)pv = {r.x, r.y, r.x + r.w, r.y + r.h};
  return TRUE;
}

BOOL GetCursorPos(POINT *lpPoint) {
  if (!lpPoint) return FALSE;
  HWND main = GetMainWindow();
  *lpPoint = Wn().mouse;
  if (main) ClientToScreen(main, lpPoint);
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  HWND main = GetMainWindow();
  POINT p{x, y};
  if (main) ScreenToClient(main, &p);
  Wn().mouse = p;
  if (IsUIThread() && HostSDLWindow() && SDL_GetKeyboardFocus() == HostSDLWindow()) {
    const POINT at = PictureToWindow(p);
    SDL_WarpMouseInWindow(HostSDLWindow(), (int)at.x, (int)at.y);
  }
  return TRUE;
}

int ShowCursor(BOOL bShow) {
  int n;
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    n = bShow ? ++Wn().cursorCount : --Wn().cursorCount;
  }
  if (IsUIThread() && (SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO)) SDL_ShowCursor(n >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return n;
}

HWND GetActiveWindow() {
  std::lock_guard<std::mutex> g(Wn().lock);
  auto &s = Wn().activeStack;
  for (auto it = s.rbegin(); it != s.rend(); ++it)
    if (Wn().info.count(*it)) return *it;
  return Wn().main;
}

HWND SetActiveWindow(HWND hWnd) {
  HWND old = GetActiveWindow();
  std::lock_guard<std::mutex> g(Wn().lock);
  if (!Info(hWnd)) return nullptr;
  auto &s = Wn().activeStack;
  s.erase(std::remove(s.begin(), s.end(), hWnd), s.end());
  if (hWnd != Wn().main) s.push_back(hWnd);
  return old;
}

int GetDesktopBpp() {
  if (SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) {
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) == 0 && m.format) {
      int bpp = SDL_BITSPERPIXEL(m.format);
      return bpp == 24 ? 32 : bpp;
    }
  }
  return 32;
}

void SetMainWindowFullScreen(HWND hWnd, bool bFullScreen) {
  if (hWnd != GetMainWindow() || !IsUIThread() || !HostSDLWindow()) return;
  SDL_Window *w = HostSDLWindow();
  KeepPointerOverChange(w);
  if (!bFullScreen) {
    if (Wn().selfCover)
      CoverDesktop(w, false);
    else
      SDL_SetWindowFullscreen(w, 0);
    std::lock_guard<std::mutex> g(Wn().lock);
    const POINT before = MainPlaceLocked();
    Wn().fullScreen = false;
    MoveDialogsWithMainLocked(before);
    return;
  }
  {
    std::lock_guard<std::mutex> g(Wn().lock);
    const POINT before = MainPlaceLocked();
    Wn().fullScreen = true;
    MoveDialogsWithMainLocked(before);
  }
  SDL_DisplayMode want{SDL_PIXELFORMAT_RGB888, 640, 480, 60, nullptr}, got;
  int display = SDL_GetWindowDisplayIndex(w);
  if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &want, &got) && got.w == 640 && got.h == 480 &&
      SDL_SetWindowDisplayMode(w, &got) == 0 && SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) == 0)
    return;
  // No 640 × 480 mode: the picture is scaled onto the desktop.
  CoverDesktop(w, true);
}

bool IsMainWindowFullScreen() {
  std::lock_guard<std::mutex> g(Wn().lock);
  return Wn().fullScreen;
}

void WindowTakeEvents() {
  if (IsUIThread()) {
    PumpWindowEvents();
    return;
  }
  auto self = CurrentThreadState();
  std::unique_lock<std::mutex> lock(PlatformLock());
  auto ui = FindThreadState(GetUIThreadId());
  if (!ui) return;
  auto sm = std::make_shared<SentMessage>();
  sm->call = [] {
    PumpWindowEvents();
    return (LRESULT)0;
  };
  SendToThreadLocked(lock, *self, ui, sm);
}

void WindowInjectKey(int vk, bool bDown) {
  InputInjectKey(vk, bDown);
  PostKey(vk, 0, bDown, false, false);
}

void WindowInjectFocus(bool bGained) { Activate(bGained); }
void WindowInjectClose() { PostMain(WM_CLOSE, 0, 0); }

bool WindowStartVideo(std::string *pWhy) {
  const char *asked = SDL_getenv("SDL_VIDEODRIVER");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (pWhy) *pWhy = std::string("no display can be opened (") + SDL_GetError() + ")";
    return false;
  }
  const char *driver = SDL_GetCurrentVideoDriver();
  bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (invisible && !(asked && *asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (pWhy)
      *pWhy = "no display was found (is DISPLAY or WAYLAND_DISPLAY set?); to run without one, ask for "
              "SDL_VIDEODRIVER=dummy";
    return false;
  }
  return true;
}

void WindowEndVideo() {
  WindowEndX11();
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

bool WindowHasDisplay() {
  if (!(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO)) return false;
  const char *driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

std::string ClipboardTextUTF8() {
  if (!IsUIThread() || !(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO)) return "";
  char *text = SDL_GetClipboardText();
  std::string utf8 = text ? text : "";
  SDL_free(text);
  return utf8;
}

bool SetClipboardTextUTF8(const std::string &utf8) {
  if (!IsUIThread() || !(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO)) return false;
  return SDL_SetClipboardText(utf8.c_str()) == 0;
}
