/*
 * Drives the thread functions with real threads: starting, waiting, counted suspension, stopping,
 * and asking whether a quit is wanted. A test and its thread share a Ticker on the test's stack,
 * so the thread has to end before the test returns. The bodies count ticks, which shows from
 * outside whether a thread moves or stands still. Log lines gather in one locked list, and an
 * empty list shows that a stop needed no complaint.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/msg.h"
#include "platform/thread.h"

namespace {

std::mutex s_LogLock;
std::vector<std::string> s_Log;

void CaptureLog(const char *text) {
  std::lock_guard<std::mutex> lock(s_LogLock);
  s_Log.push_back(text);
}

struct ScopedLogCapture {
  ScopedLogCapture() {
    std::lock_guard<std::mutex> lock(s_LogLock);
    // The list outlives each test, so lines left by an earlier one would spoil the count.
    s_Log.clear();
    SetPlatformLog(CaptureLog);
  }
  ~ScopedLogCapture() { SetPlatformLog(nullptr); }
  size_t Count() {
    std::lock_guard<std::mutex> lock(s_LogLock);
    return s_Log.size();
  }
};

HANDLE Start(THREADBODY body, void *arg) { return (HANDLE)_beginthreadex(nullptr, 0, body, arg, 0, nullptr); }

struct Ticker {
  std::atomic<int> ticks{0};
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
};

// Counts and sleeps until released; never looks at its messages.
unsigned TickBody(void *arg) {
  auto *t = static_cast<Ticker *>(arg);
  while (!t->release) {
    ++t->ticks;
    Sleep(1);
  }
  // Set last, so true shows that the body left its loop by itself.
  t->finished = true;
  return 0;
}

// Counts and sleeps until WM_QUIT comes.
unsigned TickUntilQuitBody(void *arg) {
  auto *t = static_cast<Ticker *>(arg);
  MSG msg;
  for (;;) {
    // The peek does not wait: with nothing queued the body ticks on. Messages other than WM_QUIT
    // are taken out and dropped.
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT) break;
    ++t->ticks;
    Sleep(1);
  }
  t->finished = true;
  return 0;
}

// SuspendThread can return before the thread has halted, so ticks read without this wait could
// still change. It has no time limit.
void WaitParked(HANDLE h) {
  while (!IsThreadParked(h)) Sleep(1);
}

TEST(Threads, StartAndWait) {
  Ticker t;
  // Released before the start, so the body skips its loop and ends at once.
  t.release = true;
  unsigned id = 0;
  HANDLE h = (HANDLE)_beginthreadex(nullptr, 0, TickBody, &t, 0, &id);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(t.finished);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
}

TEST(Threads, SuspendIsACountedGate) {
  Ticker t;
  HANDLE h = Start(TickBody, &t);
  // Each call returns the count from before it: the suspends give 0 and 1, the resumes 2, 1 and 0.
  EXPECT_EQ(SuspendThread(h), 0u);
  EXPECT_EQ(SuspendThread(h), 1u);
  WaitParked(h);
  int parkedAt = t.ticks;
  Sleep(5);
  EXPECT_EQ(t.ticks, parkedAt);
  EXPECT_EQ(ResumeThread(h), 2u);
  // One suspend is still outstanding here, so time passes without a tick.
  Sleep(5);
  EXPECT_TRUE(IsThreadParked(h));
  EXPECT_EQ(t.ticks, parkedAt);
  EXPECT_EQ(ResumeThread(h), 1u);
  while (t.ticks == parkedAt) Sleep(1);
  EXPECT_EQ(ResumeThread(h), 0u);
  t.release = true;
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  CloseHandle(h);
}

TEST(Threads, BadHandlesAreRefused) {
  HANDLE bad = (HANDLE)0x5;
  // 0 is a valid earlier count, so failure is told by (DWORD)-1.
  EXPECT_EQ(SuspendThread(bad), (DWORD)-1);
  EXPECT_EQ(ResumeThread(bad), (DWORD)-1);
  EXPECT_FALSE(TerminateThread(bad, 0));
  EXPECT_FALSE(CloseHandle(bad));
  EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
}

// A stop reaches a thread that passes its message calls, even while it is suspended.
TEST(Threads, StopEndsASuspendedThreadWithoutKillingIt) {
  ScopedLogCapture log;
  Ticker t;
  HANDLE h = Start(TickUntilQuitBody, &t);
  SuspendThread(h);
  WaitParked(h);
  EXPECT_TRUE(TerminateThread(h, 0));
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(t.finished);
  EXPECT_EQ(log.Count(), 0u);
  CloseHandle(h);
}

// A thread that ignores every stop is logged and left running; its handle counts as
// ended, and it is counted among the threads left running until it does end.
TEST(Threads, ThreadThatWillNotStopIsLoggedAndLeftRunning) {
  ScopedLogCapture log;
  // Compared as a difference, so threads left by other tests do not matter.
  const int nLeft = ThreadsLeftRunning();
  Ticker t;
  HANDLE h = Start(TickBody, &t);
  EXPECT_TRUE(TerminateThread(h, 0));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_FALSE(t.finished);
  EXPECT_EQ(log.Count(), 1u);
  EXPECT_EQ(ThreadsLeftRunning(), nLeft + 1);
  EXPECT_TRUE(CloseHandle(h));
  t.release = true;
  // The thread still uses t after its handle is closed, so the test stays until the count falls
  // back.
  for (int n = 0; n < 10000 && ThreadsLeftRunning() != nLeft; ++n) Sleep(1);
  EXPECT_TRUE(t.finished);
  EXPECT_EQ(ThreadsLeftRunning(), nLeft);
}

// Steps of work that make no message call: they end once another thread asks.
unsigned StepUntilAskedBody(void *arg) {
  auto *t = static_cast<Ticker *>(arg);
  while (!IsQuitAsked()) ++t->ticks;
  t->finished = true;
  return 0;
}
void PostQuitTo(HANDLE, DWORD id) { PostThreadMessageA(id, WM_QUIT, 0, 0); }
void StopIt(HANDLE h, DWORD) { TerminateThread(h, 0); }

TEST(Threads, AThreadAskedToQuitSeesItBetweenItsSteps) {
  const struct {
    const char *name;
    void (*ask)(HANDLE h, DWORD id);
  } rows[] = {
      {"WM_QUIT posted to it", PostQuitTo},
      {"told to stop", StopIt},
  };
  for (const auto &row : rows) {
    ScopedLogCapture log;
    Ticker t;
    unsigned id = 0;
    HANDLE h = (HANDLE)_beginthreadex(nullptr, 0, StepUntilAskedBody, &t, 0, &id);
    while (t.ticks == 0) Sleep(0);
    row.ask(h, id);
    // The limit turns a request that goes unseen into a failed row instead of an endless wait.
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0) << row.name;
    EXPECT_TRUE(t.finished) << row.name;
    EXPECT_EQ(log.Count(), 0u) << row.name;
    CloseHandle(h);
  }
}

// Only a WM_QUIT from outside counts, for as long as it waits in the queue: the
// thread's own PostQuitMessage is its own way out.
TEST(Threads, AQuitAskedLastsWhileItsWMQuitWaits) {
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue
  EXPECT_FALSE(IsQuitAsked());
  PostQuitMessage(3);
  EXPECT_FALSE(IsQuitAsked());
  // Takes the thread's own WM_QUIT out, so that only the posted one can give the true below.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  // Queued ahead of WM_QUIT, so the first removal takes this one and the quit still waits.
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0));
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0));
  EXPECT_TRUE(IsQuitAsked());
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_APP);
  EXPECT_TRUE(IsQuitAsked());
  // Looking without removing leaves the WM_QUIT queued; only the removal after it ends the
  // request.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(IsQuitAsked());
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_FALSE(IsQuitAsked());
}

}  // namespace
