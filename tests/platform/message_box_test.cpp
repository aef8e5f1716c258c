#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/msg.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "test_support.h"

namespace {


TEST(MessageBoxes, ScriptAnswersInOrderThenWithTheFirstButton) {
  ScopedMessageBoxScript script({IDNO, IDCANCEL});
  struct Case {
    UINT type;
    int expect;
  } cases[] = {
      {MB_YESNO | MB_ICONQUESTION, IDNO},
      {MB_OKCANCEL, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_OK | MB_ICONERROR, IDOK},
  };
  for (const Case &c : cases) EXPECT_EQ(MessageBoxA(nullptr, "本文", "エラー", c.type), c.expect);
  auto log = GetMessageBoxLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].text, "本文");
  EXPECT_EQ(log[0].caption, "エラー");
  EXPECT_EQ(log[3].type, (UINT)(MB_OK | MB_ICONERROR));
  EXPECT_EQ(log[0].threadId, GetCurrentThreadId());
}

struct BoxJob {
  std::atomic<int> answer{-1};
};

unsigned BoxBody(void *arg) {
  static_cast<BoxJob *>(arg)->answer = MessageBoxA(nullptr, "100%", "cap", MB_YESNO);
  return 0;
}

TEST(MessageBoxes, BoxFromAnotherThreadIsShownByTheUIThread) {
  ASSERT_TRUE(IsUIThread());
  ScopedMessageBoxScript script({IDNO}, true);
  BoxJob job;
  HANDLE h = (HANDLE)_beginthreadex(nullptr, 0, BoxBody, &job, 0, nullptr);
  while (GetMessageBoxLog().empty()) WaitMessage();
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  CloseHandle(h);
  EXPECT_EQ(job.answer, IDNO);
  auto log = GetMessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].threadId, GetCurrentThreadId());
  EXPECT_EQ(log[0].text, "100%");
}

std::string s_Logged;
void CaptureLog(const char *text) { s_Logged = text; }

// The tests run on SDL's dummy video: an unscripted box is logged, never left waiting.
TEST(MessageBoxes, HeadlessBoxIsLoggedNotShown) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SetPlatformLog(CaptureLog);
  struct Restore {
    ~Restore() { SetPlatformLog(nullptr); }
  } restore;
  EXPECT_EQ(MessageBoxA(nullptr, "本文", "cap", MB_OK), 0);
  EXPECT_NE(s_Logged.find("本文"), std::string::npos);
}

}  // namespace
