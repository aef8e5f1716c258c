// The main window on the test's own thread, which plays the UI thread, while
// play runs on thGame as in the program: the shell's start-up counted as done,
// the sound banks the window's requests reach, and a window mode that writes no
// Window.dat. Everything is put back when it goes.
#pragma once

#include "app/shell/main_wnd.h"
#include "app/shell/system_ini.h"
#include "core/thread.h"
#include "flow/flow_display.h"
#include "media/sound/sound_effects.h"
#include "platform/msg.h"
#include "test_support.h"

class TestMainWindow {
public:
  explicit TestMainWindow(WNDPROC proc) {
    g_SEBanks.assign(32, SEBANK{});
    g_InitDone = 1;
    g_hMainWnd = CreateWindowHandle(proc);
  }
  ~TestMainWindow() {
    if (g_hMainWnd) DestroyWindow(g_hMainWnd);
    g_hMainWnd = nullptr;
    g_MainWnd.m_hWnd = nullptr;
    g_InitDone = 0;
    ResetFlowDisplay();
  }
  TestMainWindow(const TestMainWindow &) = delete;
  TestMainWindow &operator=(const TestMainWindow &) = delete;

  // Handles the window's messages until the window has gone (true) or the deadline
  // passed (false), closing it once pLoop runs (null: something else closes it);
  // *pClosed tells whether that close was posted.
  static bool PumpUntilGone(cThread *pLoop, bool *pClosed = nullptr) {
    bool bClosed = false;
    for (int n = 0; n < 20000; ++n) {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          if (pClosed) *pClosed = bClosed;
          return true;
        }
        DispatchMessageA(&m);
      }
      if (!bClosed && pLoop && pLoop->IsRunning()) bClosed = PostMessageA(g_hMainWnd, WM_CLOSE, 0, 0);
      Sleep(1);
    }
    if (pClosed) *pClosed = bClosed;
    return false;
  }

private:
  ScopedValue<cVector<SEBANK>> m_Banks{g_SEBanks};
  ScopedValue<int> m_WindowMode{g_SystemIni.WindowMode, 0};
};
