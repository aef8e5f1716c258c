/*
 * Checks the error and question boxes, the sound requests made to the main window, and two text
 * helpers. Boxes are answered from a script and read back from a log, so nothing waits for a
 * player. The main window is the global g_hMainWnd: a test that needs one creates it, stores it
 * there and sets the global back to null, since the close latch is used only while there is none.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "core/err_box.h"
#include "core/display_hooks.h"
#include "core/globals.h"
#include "core/report.h"
#include "core/text.h"
#include "core/thread.h"
#include "platform/msg.h"
#include "platform/window.h"
#include "test_support.h"

namespace {

// Text handed in is not read as a format: ErrBox shows x%d%s as it stands, and ErrBoxF puts a%b in
// for %s without acting on its percent sign.
TEST(ErrorBoxes, TextsCaptionsAndTypes) {
  struct Case {
    const char *name;
    std::function<int()> show;
    int result;
    const char *text;  // null: no box
    std::vector<int> answers;
  } cases[] = {
      {"ErrBox keeps percent signs", [] { return ErrBox("x%d%s"); }, IDOK, "x%d%s", {}},
      {"ErrBoxF formats once", [] { return ErrBoxF("%s!", "a%b"); }, IDOK, "a%b!", {}},
      {"ECErrBoxF with the log off", [] { return ECErrBoxF("%d", 1); }, 0, nullptr, {}},
      {"MesBox answers with the button", [] { return MesBox("q", "c", MB_YESNO); }, IDNO, "q", {IDNO}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedMessageBoxScript script(c.answers);
    EXPECT_EQ(c.show(), c.result);
    auto boxes = GetMessageBoxLog();
    if (!c.text) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
  }
  ScopedMessageBoxScript script;
  ErrBox("t");
  EXPECT_EQ(GetMessageBoxLog()[0].caption, "エラー");
  EXPECT_EQ(GetMessageBoxLog()[0].type, (UINT)MB_OK);
}

// In full screen with the layer started the box is the layer's, and so is the result.
TEST(ErrorBoxes, FullScreenBoxGoesThroughTheGraphicsLayer) {
  ScopedValue<decltype(g_bDDReady)> ready(g_bDDReady, 1);
  ScopedValue<decltype(g_bWindow)> window(g_bWindow, 0);
  ScopedMessageBoxScript script({IDNO});
  const int layer = DDMesBox("full", "c", MB_YESNO);
  const size_t layerBoxes = GetMessageBoxLog().size();
  // The script is set again so that both calls start with the same answer waiting. The expected
  // result is what DDMesBox itself gave, not a fixed button.
  SetMessageBoxScript({IDNO});
  EXPECT_EQ(MesBox("full", "c", MB_YESNO), layer);
  EXPECT_EQ(GetMessageBoxLog().size(), layerBoxes);
  g_bWindow = 1;
  SetMessageBoxScript({IDNO});
  EXPECT_EQ(MesBox("window", "c", MB_YESNO), IDNO);
}

TEST(ErrorBoxes, NoMemoryShowsItsTextAndClosesTheMainWindow) {
  ScopedMessageBoxScript script;
  HWND hWnd = CreateWindowHandle(DefWindowProcA);
  g_hMainWnd = hWnd;
  ErrBoxNoMemory();
  g_hMainWnd = nullptr;
  EXPECT_EQ(GetMessageBoxLog()[0].text, "メモリが不足しています！");
  MSG msg;
  // The close waits in the window's queue: sent directly, it would have made DefWindowProcA
  // destroy the window, with no message left to find.
  EXPECT_TRUE(PeekMessageA(&msg, hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  DestroyWindow(hWnd);
  // Without a main window the close is kept until there is one.
  ErrBoxNoMemory();
  EXPECT_EQ(TakeMainWindowCloseLatch(), 1);
}

std::vector<WPARAM> s_Played;
DWORD s_PlayedOn = 0;

LRESULT SoundProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PLAY_SE || lParam != 0) return -1;
  s_Played.push_back(wParam);
  s_PlayedOn = GetCurrentThreadId();
  return 1;
}

unsigned PlayFromGameThread(void *) {
  PlaySE(2);
  PlaySystemSE(4);
  PlaySE(3);
  return 0;
}

// PlaySE turns its number into a bank entry (0 gives 17, 1 gives 15) and drops -1, while
// PlaySystemSE passes 3 on as it is and returns SoundProc's answer.
TEST(SoundRequests, BankEntriesAskedOfTheWindowThread) {
  s_Played.clear();
  g_hMainWnd = CreateWindowHandle(SoundProc);
  PlaySE(0);
  PlaySE(1);
  PlaySE(-1);
  EXPECT_EQ(PlaySystemSE(3), 1);
  const std::vector<WPARAM> expect = {17, 15, 3};
  EXPECT_EQ(s_Played, expect);
  // Another thread leaves its requests and goes on: it ends before this thread
  // has taken a message, and this thread then plays them in their order.
  cThread th;
  ASSERT_EQ(th.Create(PlayFromGameThread, nullptr), 1);
  // This thread takes no messages while it waits, so a request that waited for the window's answer
  // would run into the ten-second limit here.
  ASSERT_EQ(WaitForSingleObject(th.m_hThread, 10000), (DWORD)WAIT_OBJECT_0);
  th.Wait();
  EXPECT_EQ(s_Played.size(), 3u);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  const std::vector<WPARAM> after = {17, 15, 3, 18, 4, 19};
  EXPECT_EQ(s_Played, after);
  EXPECT_EQ(s_PlayedOn, GetCurrentThreadId());
  DestroyWindow(g_hMainWnd);
  g_hMainWnd = nullptr;
}

// The limit counts bytes, with the NUL. 名 takes two in Shift-JIS, so the whole text needs 6; at 5
// only half of 名 would fit, and it is left out.
TEST(DialogTexts, GetAndSetThroughStrings) {
  HWND hDlg = CreateWindowHandle(DefWindowProcA);
  ASSERT_TRUE(SetDlgItemStr(hDlg, 1003, "ABC名"));
  struct Case {
    int cchMax;
    const char *expect;
  } cases[] = {{4, "ABC"}, {5, "ABC"}, {6, "ABC名"}, {99999, "ABC名"}, {0, ""}};
  for (const Case &c : cases) {
    std::string out = "old";
    GetDlgItemStr(hDlg, 1003, out, c.cchMax);
    EXPECT_EQ(out, c.expect) << c.cchMax;
  }
  SetDlgItemStr(hDlg, 1003, "");
  std::string out = "old";
  GetDlgItemStr(hDlg, 1003, out, 10);
  EXPECT_EQ(out, "");
  DestroyWindow(hDlg);
}

TEST(Text, CharacterCountSkipsLineFeeds) {
  EXPECT_EQ(GetCharCount("あい\nA"), 3);
  EXPECT_EQ(GetCharCount(""), 0);
}

}  // namespace
