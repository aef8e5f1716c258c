/*
 * Exercises the window message calls: posts and their order, sends between threads, quitting,
 * window properties, replaced procedures and dialog item texts. The test thread owns the main
 * windows, and where a sender must block, a worker sends to one of them through a SendJob kept on
 * the test's stack. What RecordingProc handled stays in static atomics that outlive a test, so a
 * test that judges by them calls ResetRecording before it starts its worker, and reads the job's
 * result only after Join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "platform/msg.h"
#include "platform/thread.h"

namespace {

// The window procedure of the tests: records where and what it handled.
std::atomic<DWORD> s_HandledOn{0};
std::atomic<UINT> s_HandledMsg{0};
std::atomic<int> s_HandledCount{0};
std::atomic<bool> s_SenderReturned{false};
std::atomic<bool> s_SenderReturnedWhenHandled{true};

LRESULT RecordingProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  s_HandledOn = GetCurrentThreadId();
  s_HandledMsg = msg;
  s_SenderReturnedWhenHandled = s_SenderReturned.load();
  ++s_HandledCount;
  // Twice wParam, so that a sender can tell a real answer from a default one: 21 comes back as 42.
  return (LRESULT)(wParam * 2);
}

void ResetRecording() {
  s_HandledOn = 0;
  s_HandledMsg = 0;
  s_HandledCount = 0;
  s_SenderReturned = false;
  // Starts as true so that only a call of RecordingProc made while the sender is still blocked can
  // turn it false.
  s_SenderReturnedWhenHandled = true;
}

HANDLE Start(THREADBODY body, void *arg, unsigned *pId = nullptr) {
  unsigned id = 0;
  HANDLE h = (HANDLE)_beginthreadex(nullptr, 0, body, arg, 0, &id);
  if (pId) *pId = id;
  return h;
}

// Waits without limit and then closes the handle, so the handle must not be used afterwards. Once
// it returns, the thread no longer touches its job.
void Join(HANDLE h) {
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(h));
}

struct SendJob {
  HWND hWnd;
  UINT msg;
  WPARAM wParam;
  // -1 is a result no test expects, so a send that never came back cannot pass for one that
  // returned 0.
  std::atomic<LRESULT> result{-1};
  bool postAfter = false;  // posts a message afterwards, so that GetMessage returns
};

unsigned SendBody(void *arg) {
  auto *job = static_cast<SendJob *>(arg);
  job->result = SendMessageA(job->hWnd, job->msg, job->wParam, 0);
  // Set only after SendMessageA has come back; RecordingProc samples it to learn whether the
  // sender was still waiting.
  s_SenderReturned = true;
  if (job->postAfter) PostMessageA(job->hWnd, WM_USER + 99, 0, 0);
  return 0;
}

TEST(Messages, PostedMessagesArePeekedInOrderAndDispatched) {
  ResetRecording();
  HWND hWnd = CreateWindowHandle(RecordingProc);
  ASSERT_TRUE(PostMessageA(hWnd, WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostMessageA(hWnd, WM_USER + 2, 2, 0));
  MSG msg;
  // The filter reaches past the first message to the second, and PM_NOREMOVE leaves it queued for
  // the GetMessageA below.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  ASSERT_TRUE(PeekMessageA(&msg, hWnd, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_USER + 1);
  // Dispatching hands back the procedure's own result, here 1 * 2.
  EXPECT_EQ(DispatchMessageA(&msg), 2);
  EXPECT_EQ(s_HandledMsg, (UINT)WM_USER + 1);
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, (UINT)WM_USER + 2);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(DestroyWindow(hWnd));
}

TEST(Messages, TakingPostedMessagesOfOneNumberLeavesTheRestInOrder) {
  HWND hWnd = CreateWindowHandle(RecordingProc), other = CreateWindowHandle(RecordingProc);
  const struct {
    HWND h;
    UINT msg;
    WPARAM w;
  } posts[] = {{hWnd, WM_USER + 5, 1}, {hWnd, WM_USER + 6, 2}, {other, WM_USER + 5, 3}, {hWnd, WM_USER + 5, 4}, {hWnd, WM_USER + 7, 5}};
  for (const auto &p : posts) ASSERT_TRUE(PostMessageA(p.h, p.msg, p.w, 0));
  std::vector<MSG> taken(2);
  // The two blank entries already in the vector are replaced, not added to. Of the five posts only
  // 1 and 4 match both window and number; 3 has the number but belongs to the other window.
  EXPECT_EQ(TakePostedMessages(hWnd, WM_USER + 5, taken), 2u);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].wParam, 1u);
  EXPECT_EQ(taken[1].wParam, 4u);
  std::vector<WPARAM> left;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) left.push_back(msg.wParam);
  EXPECT_EQ(left, (std::vector<WPARAM>{2, 3, 5}));
  EXPECT_EQ(TakePostedMessages(hWnd, WM_USER + 5, taken), 0u);
  EXPECT_TRUE(taken.empty());
  DestroyWindow(hWnd);
  DestroyWindow(other);
}

TEST(Messages, PostToNullUnknownOrDestroyedWindowFails) {
  HWND gone = CreateWindowHandle(RecordingProc);
  DestroyWindow(gone);
  const HWND cases[] = {nullptr, (HWND)0x7777, gone};
  for (HWND h : cases) {
    EXPECT_FALSE(PostMessageA(h, WM_CLOSE, 0, 0));
    EXPECT_EQ(SendMessageA(h, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(h));
  }
}

TEST(Messages, QuitEndsGetMessageWithItsCode) {
  PostQuitMessage(7);
  MSG msg;
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, (UINT)WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  // The quit is reported once: taking it leaves nothing behind in the queue.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// The sender blocks until the owner thread handles the message inside one of its
// own message calls; the procedure runs on the owner thread.
TEST(Messages, SendAcrossThreadsIsHandledInsideEachReceivingCall) {
  enum Call { Peek, Get, Wait };
  for (Call call : {Peek, Get, Wait}) {
    SCOPED_TRACE(call);
    ResetRecording();
    HWND hWnd = CreateWindowHandle(RecordingProc);
    SendJob job{hWnd, WM_USER + 5, 21};
    // GetMessageA handles a sent message without returning for it, so this case needs a posted one
    // to come back. As it is posted after the send has returned, the sent one has been handled by
    // then.
    job.postAfter = call == Get;
    HANDLE h = Start(SendBody, &job);
    MSG msg;
    if (call == Peek) {
      while (s_HandledCount == 0) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    } else if (call == Get) {
      EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
      EXPECT_EQ(msg.message, (UINT)WM_USER + 99);
    } else {
      while (s_HandledCount == 0) WaitMessage();
    }
    Join(h);
    EXPECT_EQ(s_HandledOn, GetCurrentThreadId());
    EXPECT_FALSE(s_SenderReturnedWhenHandled);
    EXPECT_EQ(job.result, 42);
    DestroyWindow(hWnd);
  }
}

// A thread waiting in SendMessage still handles what is sent to it, so two threads
// sending to each other do not lock up.
HWND s_WorkerWnd = nullptr;
std::atomic<bool> s_WorkerWndReady{false};

// Runs on the test thread while the worker is itself blocked in SendMessageA, so the inner send
// can only be answered from within that wait. With 5 the worker's procedure gives 10, and this one
// returns 11.
LRESULT ForwardingProc(HWND, UINT, WPARAM wParam, LPARAM) { return SendMessageA(s_WorkerWnd, WM_USER, wParam, 0) + 1; }

unsigned MakeWindowThenSend(void *arg) {
  // Made on the worker so that the worker owns it, and before the send, because ForwardingProc
  // reads the handle while handling that send.
  s_WorkerWnd = CreateWindowHandle(RecordingProc);
  s_WorkerWndReady = true;
  auto *job = static_cast<SendJob *>(arg);
  job->result = SendMessageA(job->hWnd, job->msg, job->wParam, 0);
  return 0;
}

TEST(Messages, SenderHandlesMessagesSentToItWhileItWaits) {
  ResetRecording();
  HWND hWnd = CreateWindowHandle(ForwardingProc);
  SendJob job{hWnd, WM_USER, 5};
  unsigned workerId = 0;
  HANDLE h = Start(MakeWindowThenSend, &job, &workerId);
  MSG msg;
  while (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
  Join(h);
  EXPECT_EQ(job.result, 11);
  // The inner message ran on the worker, the owner of its window, although the test thread sent
  // it.
  EXPECT_EQ(s_HandledOn, (DWORD)workerId);
  DestroyWindow(hWnd);
}

TEST(Messages, StoppedSenderReturnsWithoutTheMessageBeingHandled) {
  ResetRecording();
  HWND hWnd = CreateWindowHandle(RecordingProc);
  SendJob job{hWnd, WM_USER + 5, 1};
  HANDLE h = Start(SendBody, &job);
  // This thread does not pump: the sender stays blocked until it is told to stop.
  while (!s_SenderReturned) {
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    // The loop ends only when SendBody gets past its send, so the stop request has to make the
    // blocked SendMessageA return 0 and let the body run on to set the flag.
    TerminateThread(h, 0);
  }
  Join(h);
  EXPECT_EQ(job.result, 0);
  MSG msg;
  // A message call would handle a send still pending, so the count staying 0 shows that the
  // stopped one was withdrawn.
  PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
  EXPECT_EQ(s_HandledCount, 0);
  DestroyWindow(hWnd);
}

// Holds the worker back from its first message call until the test has posted to it.
std::atomic<bool> s_QueueMade{false};

unsigned QueueLaterBody(void *) {
  while (!s_QueueMade) Sleep(1);
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the first message call makes the queue
  while (GetMessageA(&msg, nullptr, 0, 0)) {
  }
  return 0;
}

// A thread started here takes posts from its creation, before its first message
// call, and none once it has ended; a thread the layer did not start gets its
// queue with its first message call.
TEST(Messages, ThreadMessagesNeedTheTargetsQueue) {
  s_QueueMade = false;
  unsigned id = 0;
  HANDLE h = Start(QueueLaterBody, nullptr, &id);
  EXPECT_TRUE(PostThreadMessageA(id, WM_APP, 0, 0));
  EXPECT_FALSE(PostThreadMessageA(0, WM_APP, 0, 0));
  s_QueueMade = true;
  // WM_QUIT makes the worker's GetMessageA return false, which ends its loop; without it Join
  // would wait for ever.
  EXPECT_TRUE(PostThreadMessageA(id, WM_QUIT, 0, 0));
  Join(h);
  EXPECT_FALSE(PostThreadMessageA(id, WM_APP, 0, 0));

  std::atomic<DWORD> other{0};
  std::atomic<bool> go{false}, made{false};
  std::thread t([&] {
    // The id doubles as the signal that the thread is running, since it is not 0.
    other = GetCurrentThreadId();
    while (!go) std::this_thread::yield();
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    made = true;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
    }
  });
  while (!other) std::this_thread::yield();
  // The thread is held at the go flag, so it has made no message call yet.
  EXPECT_FALSE(PostThreadMessageA(other, WM_APP, 0, 0));
  go = true;
  while (!made) std::this_thread::yield();
  EXPECT_TRUE(PostThreadMessageA(other, WM_QUIT, 0, 0));
  t.join();
}

LRESULT OtherProc(HWND, UINT, WPARAM, LPARAM) { return 5; }

TEST(Messages, PropertiesAndSubclassedProcedures) {
  HWND hWnd = CreateWindowHandle(RecordingProc);
  int object = 0;
  EXPECT_TRUE(SetPropA(hWnd, "DLG_CLASS", &object));
  EXPECT_EQ(GetPropA(hWnd, "DLG_CLASS"), &object);
  EXPECT_EQ(GetPropA(hWnd, "other"), nullptr);
  intptr_t old = SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (intptr_t)OtherProc);
  EXPECT_EQ(old, (intptr_t)RecordingProc);
  EXPECT_EQ(SendMessageA(hWnd, WM_USER, 4, 0), 5);
  // The replaced procedure can still be called through the old value: 4 * 2 from RecordingProc,
  // where the send above got OtherProc's 5.
  EXPECT_EQ(CallWindowProcA((WNDPROC)old, hWnd, WM_USER, 4, 0), 8);
  EXPECT_EQ(RemovePropA(hWnd, "DLG_CLASS"), &object);
  EXPECT_EQ(GetPropA(hWnd, "DLG_CLASS"), nullptr);
  DestroyWindow(hWnd);
  EXPECT_FALSE(SetPropA(hWnd, "DLG_CLASS", &object));
}

TEST(Messages, ControlTextsAreCutBeforeASplitCharacter) {
  HWND hDlg = CreateWindowHandle(DefWindowProcA);
  ASSERT_TRUE(SetDlgItemTextA(hDlg, 1003, "AB名前"));  // 2 + 2 + 2 bytes
  struct Case {
    // Counts the terminating zero: 7 takes all 6 bytes, and 4 leaves room for 3, of which the
    // third would be half of 名, so only AB is copied.
    int cchMax;
    const char *expect;
  } cases[] = {
      {100, "AB名前"},
      {7, "AB名前"},
      {6, "AB名"},  // 5 bytes may be copied: the lead byte of 前 alone is left out
      {4, "AB"},
      {1, ""},
  };
  for (const Case &c : cases) {
    char buf[100];
    // With no zero bytes beforehand, the string can only end where the call put its terminator.
    std::memset(buf, 'x', sizeof buf);
    int n = GetDlgItemTextA(hDlg, 1003, buf, c.cchMax);
    EXPECT_STREQ(buf, c.expect) << c.cchMax;
    EXPECT_EQ(n, (int)std::strlen(c.expect));
  }
  char buf[8] = "x";
  // An item that was never given a text reads as empty, and the buffer's old content is cleared.
  EXPECT_EQ(GetDlgItemTextA(hDlg, 1004, buf, 8), 0);
  EXPECT_STREQ(buf, "");
  SendMessageA(hDlg, WM_CLOSE, 0, 0);  // the default procedure destroys it
  EXPECT_FALSE(IsWindow(hDlg));
  EXPECT_FALSE(SetDlgItemTextA(hDlg, 1003, "x"));
}

}  // namespace
