#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/report.h"
#include "core/thread.h"
#include "platform/msg.h"

namespace {

std::mutex s_LogLock;
std::vector<std::string> s_PlatformLines;

void CapturePlatformLog(const char *text) {
  std::lock_guard<std::mutex> lock(s_LogLock);
  s_PlatformLines.push_back(text);
}

// Watches what stopping a thread did: terminations asked for and platform log lines.
struct StopWatch {
  int terminations = g_nThreadTerminations;
  StopWatch() {
    std::lock_guard<std::mutex> lock(s_LogLock);
    s_PlatformLines.clear();
    SetPlatformLog(CapturePlatformLog);
  }
  ~StopWatch() { SetPlatformLog(nullptr); }
  int Terminations() const { return g_nThreadTerminations - terminations; }
  size_t LogLines() {
    std::lock_guard<std::mutex> lock(s_LogLock);
    return s_PlatformLines.size();
  }
};

struct Body {
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  std::atomic<int> ticks{0};
};

// Ends at the first WM_QUIT.
unsigned QuitAwareBody(void *arg) {
  auto *b = static_cast<Body *>(arg);
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  b->started = true;
  while (GetMessageA(&msg, nullptr, 0, 0)) ++b->ticks;
  b->finished = true;
  return 0;
}

// Never looks at its messages.
unsigned DeafBody(void *arg) {
  auto *b = static_cast<Body *>(arg);
  b->started = true;
  while (!b->release) {
    ++b->ticks;
    Sleep(1);
  }
  b->finished = true;
  return 0;
}

unsigned QuickBody(void *arg) {
  static_cast<Body *>(arg)->finished = true;
  return 7;
}

HWND s_UIWnd = nullptr;
std::atomic<int> s_UIHandled{0};

LRESULT UIProc(HWND, UINT, WPARAM, LPARAM) {
  ++s_UIHandled;
  return 1;
}

// Asks the UI thread for something, as the game thread does for its requests.
unsigned RequestBody(void *arg) {
  auto *b = static_cast<Body *>(arg);
  b->started = true;
  SendMessageA(s_UIWnd, WM_USER, 0, 0);
  b->finished = true;
  return 0;
}

TEST(ThreadWrapper, ExitOrWaitWithoutAThreadDoesNothing) {
  std::string ec = ::testing::TempDir() + "qv_" + std::to_string(getpid()) + "_thread_ec.txt";
  std::remove(ec.c_str());
  ECLogInit(1, ec.c_str());
  g_bECLogCreated = 0;
  cThread th;
  th.Exit();
  th.Wait();
  EXPECT_EQ(th.Suspend(), 1);
  EXPECT_EQ(th.Resume(), 1);
  EXPECT_FALSE(std::ifstream(ec).good());
  // A started and collected thread leaves nothing to stop either.
  Body b;
  ASSERT_EQ(th.Create(QuickBody, &b), 1);
  EXPECT_NE(th.m_dwThreadID.load(), 0u);
  th.Wait();
  EXPECT_EQ(th.m_hThread.load(), nullptr);
  EXPECT_TRUE(b.finished);
  th.Exit();
  EXPECT_FALSE(std::ifstream(ec).good());
  ECLogInit(0, "");
}

TEST(ThreadWrapper, ExitWritesItsECLogLinesAroundTheStop) {
  std::string ec = ::testing::TempDir() + "qv_" + std::to_string(getpid()) + "_thread_ec2.txt";
  ECLogInit(1, ec.c_str());
  g_bECLogCreated = 0;
  Body b;
  cThread th;
  th.Create(QuitAwareBody, &b);
  th.Exit();
  ECLogInit(0, "");
  std::ifstream in(ec, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "Exit A\r\nExit B\r\nExit C\r\nExit D\r\nExit E\r\n");
  std::remove(ec.c_str());
}

TEST(ThreadWrapper, BodyThatHeedsQuitEndsWithoutTermination) {
  StopWatch watch;
  Body b;
  cThread th;
  ASSERT_EQ(th.Create(QuitAwareBody, &b), 1);
  th.Exit();
  EXPECT_TRUE(b.finished);
  EXPECT_EQ(th.m_hThread.load(), nullptr);
  EXPECT_EQ(watch.Terminations(), 0);
}

TEST(ThreadWrapper, BodyThatNeverReturnsIsTerminatedAfter200Polls) {
  StopWatch watch;
  Body b;
  cThread th;
  ASSERT_EQ(th.Create(DeafBody, &b), 1);
  th.Exit();
  EXPECT_EQ(th.m_hThread.load(), nullptr);
  EXPECT_GE(watch.Terminations(), 1);
  EXPECT_FALSE(b.finished);
  EXPECT_EQ(watch.LogLines(), 1u);  // it could not be stopped: logged and left running
  b.release = true;
  while (!b.finished) Sleep(1);
}

TEST(ThreadWrapper, SuspendAndResumeHoldTheThreadAtItsNextCall) {
  Body b;
  cThread th;
  ASSERT_EQ(th.Create(DeafBody, &b), 1);
  EXPECT_EQ(th.Suspend(), 1);
  while (!IsThreadParked(th.m_hThread)) Sleep(1);
  int held = b.ticks;
  Sleep(5);
  EXPECT_EQ(b.ticks, held);
  EXPECT_EQ(th.Resume(), 1);
  while (b.ticks == held) Sleep(1);
  b.release = true;
  th.Wait();
  EXPECT_TRUE(b.finished);
}

// Suspended twice, Exit resumes only once: the thread is still held when the polls run
// out, and the stop lets it out to end normally.
TEST(ThreadWrapper, TwiceSuspendedThreadIsStoppedAfterThePolls) {
  StopWatch watch;
  Body b;
  cThread th;
  ASSERT_EQ(th.Create(QuitAwareBody, &b), 1);
  while (!b.started) Sleep(1);
  th.Suspend();
  th.Suspend();
  while (!IsThreadParked(th.m_hThread)) Sleep(1);
  th.Exit();
  EXPECT_GE(watch.Terminations(), 1);
  EXPECT_TRUE(b.finished);
  EXPECT_EQ(watch.LogLines(), 0u);
}

// The UI thread closing the window stops a game thread that waits for it in SendMessage:
// the request gives up at the WM_QUIT that Exit posts, the body ends, nothing is killed.
TEST(ThreadWrapper, ThreadBlockedInSendToTheUIThreadIsStopped) {
  StopWatch watch;
  s_UIWnd = CreateWindowHandle(UIProc);
  s_UIHandled = 0;
  Body b;
  cThread th;
  ASSERT_EQ(th.Create(RequestBody, &b), 1);
  while (!b.started) Sleep(1);
  th.Exit();  // this thread does not pump meanwhile
  EXPECT_TRUE(b.finished);
  EXPECT_EQ(watch.Terminations(), 0);
  EXPECT_EQ(watch.LogLines(), 0u);
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
  EXPECT_EQ(s_UIHandled, 0);
  DestroyWindow(s_UIWnd);
}

TEST(ThreadWrapper, CreateOverARunningThreadEndsTheOldOne) {
  StopWatch watch;
  Body first, second;
  cThread th;
  ASSERT_EQ(th.Create(QuitAwareBody, &first), 1);
  DWORD firstId = th.m_dwThreadID;
  ASSERT_EQ(th.Create(QuitAwareBody, &second), 1);
  EXPECT_TRUE(first.finished);
  EXPECT_NE(th.m_dwThreadID.load(), firstId);
  th.Exit();
  EXPECT_TRUE(second.finished);
  EXPECT_EQ(watch.Terminations(), 0);
}

TEST(ThreadWrapper, TheFourThreadsOfTheProgramStartEmpty) {
  for (cThread *th : {&thGame, &thPause, &thRanking, &thLoadStage}) {
    EXPECT_EQ(th->m_hThread.load(), nullptr);
    EXPECT_EQ(th->m_dwThreadID.load(), 0u);
  }
}

// A new thread takes posts from its creation, before its body has made any
// message call; once it has ended it takes none, so a retrying poster stops.
unsigned WaitForReleaseBody(void *arg) {
  auto *b = static_cast<Body *>(arg);
  while (!b->release) Sleep(1);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ++b->ticks;
  b->finished = true;
  return 0;
}

TEST(ThreadWrapper, ANewThreadHasItsQueueAndAnEndedOneTakesNoPost) {
  Body b;
  cThread th;
  ASSERT_EQ(th.Create(WaitForReleaseBody, &b), 1);
  EXPECT_TRUE(PostThreadMessageA(th.m_dwThreadID, WM_APP, 0, 0));
  EXPECT_TRUE(th.IsRunning());
  b.release = true;
  for (int n = 0; n < 5000 && th.IsRunning(); ++n) Sleep(1);
  EXPECT_FALSE(th.IsRunning());
  EXPECT_EQ(b.ticks, 1);  // the WM_APP posted before it looked
  EXPECT_FALSE(PostThreadMessageA(th.m_dwThreadID, WM_APP, 0, 0));
  th.Wait();
  EXPECT_FALSE(th.IsRunning());
}

// The thread that waits for a loop and the window thread that stops it may
// both collect it: each returns, the thread is joined once, nothing is killed.
unsigned WaitOnPause(void *arg) {
  auto *th = static_cast<cThread *>(arg);
  th->Wait();
  return 0;
}

TEST(ThreadWrapper, WaitAndExitFromTwoThreadsCollectOnce) {
  StopWatch watch;
  for (int i = 0; i < 20; ++i) {
    Body b;
    cThread loop, waiter;
    ASSERT_EQ(loop.Create(QuitAwareBody, &b), 1);
    ASSERT_EQ(waiter.Create(WaitOnPause, &loop), 1);
    while (!b.started) Sleep(1);
    loop.Exit();
    waiter.Exit();
    EXPECT_TRUE(b.finished);
    EXPECT_EQ(loop.m_hThread.load(), nullptr);
    EXPECT_EQ(waiter.m_hThread.load(), nullptr);
  }
  EXPECT_EQ(watch.Terminations(), 0);
}

// A waiter asked to quit stops waiting and leaves the thread to whoever stops it.
TEST(ThreadWrapper, WaitGivesUpWhenTheWaiterIsAskedToQuit) {
  StopWatch watch;
  Body b;
  cThread loop;
  ASSERT_EQ(loop.Create(DeafBody, &b), 1);
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0));
  loop.Wait();
  EXPECT_NE(loop.m_hThread.load(), nullptr);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  b.release = true;
  loop.Wait();
  EXPECT_EQ(loop.m_hThread.load(), nullptr);
  EXPECT_TRUE(b.finished);
  EXPECT_EQ(watch.Terminations(), 0);
}

}  // namespace
