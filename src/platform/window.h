// The window layer: the main window (an SDL window whose events become window
// messages), window placement and metrics, the cursor, and message boxes.
//
// Only the UI thread (the process's first thread) makes windows and talks to SDL.
// The main window's events are read whenever the UI thread asks for messages
// (PeekMessage, GetMessage, WaitMessage), so a modal loop keeps the window alive.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/msg.h"

// A modal box with the buttons of type (MB_OK, MB_OKCANCEL, MB_YESNO) and its icon;
// returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO) or 0 when no box could be
// shown. Any thread may call it: the box is shown by the UI thread, which handles the
// request inside its message calls while the caller waits.
int MessageBoxA(HWND hWnd, const char *text, const char *caption, UINT type);

// Tests answer the boxes from a script instead of showing them. Boxes take the answers
// in order; once they run out each box answers with its first button (IDOK or IDYES).
// Normally the calling thread answers at once; bAnswerOnUIThread sends the box to the
// UI thread first, as a shown box would go.
struct MessageBoxRecord {
  std::string text;     // Shift-JIS, as given
  std::string caption;  // Shift-JIS, as given
  UINT type = 0;
  DWORD threadId = 0;   // the thread that answered
};
void SetMessageBoxScript(const std::vector<int> &answers, bool bAnswerOnUIThread = false);
void EndMessageBoxScript();
// The boxes since SetMessageBoxScript, in order: the first 1,024 of them (a long
// headless run keeps no growing record); GetMessageBoxCount counts them all.
std::vector<MessageBoxRecord> GetMessageBoxLog();
size_t GetMessageBoxCount();
// A shown box is drawn by the dialog layer in the program's own fonts: over the main
// window while it is shown, otherwise in a small window of its own.

// Window styles, show commands, metrics.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_EX_TOPMOST 0x00000008L

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMAXIMIZED 3
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7

#define GWL_STYLE (-16)

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYMENU 15
#define SM_CXFRAME 32
#define SM_CYFRAME 33

#define SPI_GETWORKAREA 0x0030

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004

#define WM_GETMINMAXINFO 0x0024
#define WM_PALETTECHANGED 0x0311
#define WM_QUERYNEWPALETTE 0x030F
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDBLCLK 0x0206

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02

struct MINMAXINFO {
  POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
};

// Window classes: the procedure every window of the class starts with.
struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  const char *lpszClassName;
};
typedef unsigned short ATOM;
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_OWNDC 0x0020
ATOM RegisterClassExA(const WNDCLASSEXA *wc);

// A window without a parent is the main window: the SDL window, hidden until
// ShowWindow, its client area (w × h) the picture's size. A window with a parent is
// a dialog or control that the dialog layer draws inside the main window. The size
// and position are the outer ones; this layer has no frame of its own (the desktop's
// window manager draws it), so outer and client sizes are equal. WM_CREATE is sent
// before it returns. Null when the class is unknown or the window cannot be opened.
HWND CreateWindowExA(DWORD exStyle, const char *className, const char *title, DWORD style, int x, int y, int w,
                     int h, HWND parent, void *menu, HINSTANCE hInstance, void *param);
HWND GetMainWindow();
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL SetWindowTextA(HWND hWnd, const char *text);
std::string GetWindowTitle(HWND hWnd);
BOOL GetWindowRect(HWND hWnd, RECT *lpRect);
BOOL GetClientRect(HWND hWnd, RECT *lpRect);
BOOL ClientToScreen(HWND hWnd, POINT *lpPoint);
BOOL ScreenToClient(HWND hWnd, POINT *lpPoint);
BOOL SetWindowPos(HWND hWnd, HWND hAfter, int x, int y, int cx, int cy, UINT flags);
BOOL IsIconic(HWND hWnd);
BOOL IsZoomed(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
LONG GetWindowLongA(HWND hWnd, int index);
LONG SetWindowLongA(HWND hWnd, int index, LONG value);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
int GetSystemMetrics(int index);
BOOL SystemParametersInfoA(UINT action, UINT param, void *pv, UINT winIni);
BOOL GetCursorPos(POINT *lpPoint);
BOOL SetCursorPos(int x, int y);
// The display counter: the cursor shows while it is 0 or more.
int ShowCursor(BOOL bShow);
// The window that gets the keys: the innermost dialog, else the main window.
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hWnd);
// The desktop's colour depth (what a window must match).
int GetDesktopBpp();

// Full screen for the main window: the display's 640 × 480 mode at 60 Hz where it has
// one (the closest mode otherwise), or the desktop scaled when no mode can be set.
void SetMainWindowFullScreen(HWND hWnd, bool bFullScreen);
bool IsMainWindowFullScreen();

// From any thread: the window's events that have come so far are taken (keys, focus,
// closes), on the UI thread, before this returns; at once when it is the UI thread.
// A thread told to stop returns without waiting.
void WindowTakeEvents();

// Tests: a key, focus or close event as the window would receive it from SDL.
void WindowInjectKey(int vk, bool bDown);
void WindowInjectFocus(bool bGained);
void WindowInjectClose();

// Starts SDL's video. Where no display can be opened SDL would fall back to its
// off-screen driver and run unseen: unless a driver was asked for by name
// (SDL_VIDEODRIVER), that is refused. False with the reason.
bool WindowStartVideo(std::string *pWhy);
void WindowEndVideo();
// True when a person can see a window (not SDL's dummy or off-screen drivers).
bool WindowHasDisplay();
