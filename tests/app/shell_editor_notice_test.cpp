// The notices to the editor that started a test play: {1, 1} before the game is
// initialised, {0, 1} at the end of a run, {0, 0} when initialisation fails, and
// nothing for a program the editor did not start. In the process through the
// notifier seam, and end to end with the real program and a listening socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/main_wnd.h"
#include "core/globals.h"
#include "platform/msg.h"
#include "platform/process.h"
#include "platform/window.h"
#include "scripted_run.h"
#include "test_support.h"

namespace {

struct NOTICE {
  uint32_t dwData;
  int32_t value;
  bool operator==(const NOTICE &o) const { return dwData == o.dwData && value == o.value; }
};
std::ostream &operator<<(std::ostream &os, const NOTICE &n) { return os << "{" << n.dwData << ", " << n.value << "}"; }

std::vector<NOTICE> s_Notices;
std::vector<int> s_InitDoneAtNotice;
std::string s_Class;

void RecordNotice(const char *editorClass, uint32_t dwData, int32_t value) {
  s_Notices.push_back({dwData, value});
  s_InitDoneAtNotice.push_back(g_InitDone.load());
  s_Class = editorClass ? editorClass : "";
}

struct ScopedNotifier {
  ScopedNotifier() {
    s_Notices.clear();
    s_InitDoneAtNotice.clear();
    s_Class.clear();
    SetEditorNotifier(RecordNotice);
  }
  ~ScopedNotifier() { SetEditorNotifier(nullptr); }
};

// The window's end posts WM_QUIT to this thread; it belongs to no later test.
void DropQuit() {
  MSG m;
  while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// WinMain in a folder with neither data\ nor default\: initialisation fails at its
// first step, after the window exists. The boxes it shows are answered.
TEST(EditorNotice, AFailedStartTellsTheEditorOnceAndOnlyWhenItStartedTheProgram) {
  const struct {
    int nCmdShow;
    std::vector<NOTICE> notices;
  } rows[] = {
      {SW_SHOW, {{1, 1}, {0, 0}}},
      {SW_SHOWNORMAL, {}},
  };
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  std::string why;
  ASSERT_TRUE(WindowStartVideo(&why)) << why;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.nCmdShow);
    ScopedTempCwd cwd("notice_fail");
    ScopedNotifier notifier;
    ScopedMessageBoxScript boxes({IDOK, IDOK, IDOK});
    ScopedValue<int> fromEditor(g_FromEditor);
    // A close that an earlier test of this process asked for with no window to
    // take it would make this start a cancelled one.
    g_bCloseLatched = 0;
    EXPECT_NE(WinMain("", row.nCmdShow), 0);
    DropQuit();
    EXPECT_EQ(s_Notices, row.notices);
    if (!row.notices.empty()) {
      EXPECT_EQ(s_InitDoneAtNotice, (std::vector<int>{0, 0}));
      EXPECT_EQ(s_Class, "Quorvane_Editor");
    }
    EXPECT_EQ(GetMainWindow(), nullptr);
  }
  WindowEndVideo();
}

// The end of a normal run: the window's destruction sends {0, 1}, once.
TEST(EditorNotice, TheWindowsEndTellsTheEditorOfANormalEnd) {
  const struct {
    int bFromEditor;
    std::vector<NOTICE> notices;
  } rows[] = {
      {1, {{0, 1}}},
      {0, {}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.bFromEditor);
    ScopedNotifier notifier;
    ScopedValue<int> fromEditor(g_FromEditor, row.bFromEditor);
    ScopedValue<HWND> mainWnd(g_hMainWnd, CreateWindowHandle(MainWndProc));
    g_MainWnd.m_hWnd = g_hMainWnd;
    ScopedValue<int> endNoticed(g_MainWnd.m_bEndNoticed, 0);
    ASSERT_TRUE(DestroyWindow(g_hMainWnd));
    DropQuit();
    EXPECT_EQ(g_hMainWnd, nullptr);
    EXPECT_EQ(s_Notices, row.notices);
    // A second end notice never follows the first.
    if (row.bFromEditor) g_MainWnd.NotifyEditorEnd(0);
    EXPECT_EQ(s_Notices, row.notices);
  }
}

// ---------------------------------------------------------------- end to end

// The editor's side: the socket named after its window class, each notice with
// the process that sent it. Other players on the machine may be told of their own
// runs meanwhile; only the notices of our own child count.
class EditorSocket {
public:
  EditorSocket() {
    m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const char name[] = "Quorvane_Editor";
    std::memcpy(addr.sun_path + 1, name, sizeof name - 1);
    socklen_t len = (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + sizeof name - 1);
    // Another test run on the machine may be the editor just now: wait for its turn.
    for (int n = 0; n < 120 * 20; ++n) {
      if (bind(m_fd, (sockaddr *)&addr, len) == 0) {
        m_bBound = true;
        return;
      }
      usleep(50 * 1000);
    }
  }
  ~EditorSocket() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Bound() const { return m_bBound; }

  // Every notice already received from the process pid.
  std::vector<NOTICE> From(pid_t pid) {
    std::vector<NOTICE> out;
    for (;;) {
      uint8_t buf[64];
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
      iovec iov = {buf, sizeof buf};
      msghdr msg = {};
      msg.msg_iov = &iov;
      msg.msg_iovlen = 1;
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      ssize_t n = recvmsg(m_fd, &msg, MSG_DONTWAIT);
      if (n < 0) return out;
      pid_t sender = 0;
      for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
          ucred cred;
          std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
          sender = cred.pid;
        }
      if (sender != pid) continue;
      NOTICE notice{};
      if (n == 8) {
        std::memcpy(&notice.dwData, buf, 4);
        std::memcpy(&notice.value, buf + 4, 4);
      } else {
        notice = {0xFFFFFFFF, (int32_t)n};  // a notice of a wrong size shows as such
      }
      out.push_back(notice);
    }
  }

private:
  int m_fd = -1;
  bool m_bBound = false;
};

struct NoticeRun {
  int nExit;
  std::vector<NOTICE> notices;
  std::string err;
};

// The real program in the working folder; the notices are all queued by the time it
// has ended.
NoticeRun RunUnderEditor(EditorSocket &editor, const std::vector<std::string> &env) {
  const std::filesystem::path out = std::filesystem::current_path() / "notice.out";
  const std::filesystem::path err = std::filesystem::current_path() / "notice.err";
  pid_t pid = StartProgram("quorvane", {}, env, out, err);
  NoticeRun r;
  r.nExit = WaitProgram(pid, kProgramDeadlineSeconds);
  r.notices = editor.From(pid);
  r.err = ReadText(err);
  return r;
}

TEST(EditorNoticeRun, TheEditorHearsOfTheStartAndTheEndOfItsTestPlay) {
  EditorSocket editor;
  ASSERT_TRUE(editor.Bound()) << "the editor's socket stayed taken";
  ScriptedGame game("notice_run");
  const struct {
    const char *name;
    std::vector<std::string> env;
    int nExit;
    std::vector<NOTICE> notices;
  } rows[] = {
      {"started by the editor", {"QUORVANE_SHOW=5", "QV_FRAMES=20"}, 0, {{1, 1}, {0, 1}}},
      {"started otherwise", {"QUORVANE_SHOW=1", "QV_FRAMES=20"}, 0, {}},
      {"started without a show command", {"QV_FRAMES=20"}, 0, {}},
  };
  for (const auto &row : rows) {
    NoticeRun r = RunUnderEditor(editor, row.env);
    EXPECT_EQ(r.nExit, row.nExit) << row.name << "\n" << r.err;
    EXPECT_EQ(r.notices, row.notices) << row.name;
  }
  // Initialisation fails: the project's folders are gone.
  std::filesystem::remove_all(game.Dir() / "data");
  std::filesystem::remove_all(game.Dir() / "default");
  NoticeRun r = RunUnderEditor(editor, {"QUORVANE_SHOW=5", "QV_ANSWERS=ok,ok,ok"});
  EXPECT_EQ(r.nExit, 1) << r.err;
  EXPECT_EQ(r.notices, (std::vector<NOTICE>{{1, 1}, {0, 0}}));
}

}  // namespace
