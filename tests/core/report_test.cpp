// GCC 12 warns, wrongly, of an uninitialised std::function inside <regex>'s own
// automaton (-O1 with the sanitizers): a known false alarm of that header.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/err_box.h"
#include "core/display_hooks.h"
#include "core/globals.h"
#include "core/report.h"
#include "core/system_info.h"
#include "core/text.h"
#include "platform/msg.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

// The process id in the name keeps test programs that run at the same time from sharing a file;
// within one process, the same name gives the same path again.
std::string TempPath(const char *name) {
  return ::testing::TempDir() + "qv_" + std::to_string(getpid()) + "_" + name;
}

// Binary mode hands back the bytes as stored, so a check for CR LF sees what was really written.
std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Exists(const std::string &path) { return std::ifstream(path).good(); }

// Lines of a log, each of which must end in CR LF.
std::vector<std::string> CrLfLines(const std::string &bytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "unterminated line";
    // Without this break, npos + 2 would wrap round to 1 and the loop would scan the same bytes
    // for ever.
    if (end == std::string::npos) break;
    std::string line = bytes.substr(pos, end - pos);
    // A line cut at the first CR LF can still hold a lone CR or LF, which would mean that a line
    // feed in the text was not converted or that two writes ran into each other.
    EXPECT_EQ(line.find('\n'), std::string::npos) << "bare line feed in " << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << "bare carriage return in " << line;
    lines.push_back(line);
    pos = end + 2;
  }
  return lines;
}

// The busy-wait of the clock measurement ends at once under a clock that races ahead.
DWORD s_FastClock = 0;
// Each reading is 250 later than the last, so a loop that waits for time to pass ends after a few
// calls without real waiting.
DWORD FastClock() { return s_FastClock += 250; }

// Each test starts its own logs; the EC log is off unless a test turns it on.
class Logs : public ::testing::Test {
protected:
  std::string report = TempPath("Report_Game.txt");
  std::string ec = TempPath("EC_Game.txt");
  // Old files go first, so that no test reads the lines of an earlier one. A failed ReportInit
  // stops the test here, as the others write through the path it sets.
  void SetUp() override {
    std::remove(report.c_str());
    std::remove(ec.c_str());
    ASSERT_EQ(ReportInit(report.c_str()), 1);
    ECLogInit(0, ec.c_str());
    g_bECLogCreated = 0;
    g_hMainWnd = nullptr;
    // Taking the latch also clears it, so a close request left by an earlier test is not counted
    // in this one.
    TakeMainWindowCloseLatch();
  }
  // Puts the shared state back: the message box script, both log paths, the main window handle,
  // the close latch and the platform log hook all outlive a single test.
  void TearDown() override {
    EndMessageBoxScript();
    ECLogInit(0, "");
    g_ReportPath.clear();
    g_hMainWnd = nullptr;
    TakeMainWindowCloseLatch();
    SetPlatformLog(nullptr);
    std::remove(report.c_str());
    std::remove(ec.c_str());
  }
};

TEST_F(Logs, StartWritesVersionThenTheMachineInTheirFormats) {
  SetTestClock(FastClock);
  ASSERT_EQ(StartReportLog(report.c_str()), 1);
  std::vector<std::string> lines = CrLfLines(ReadAll(report));
  ASSERT_EQ(lines.size(), 8u);
  OSVERSIONINFOA vi = {};
  // The structure size has to be set before the call: five 4-byte fields and a 128-byte string
  // make 148.
  vi.dwOSVersionInfoSize = 148;
  GetVersionExA(&vi);
  CPUINFO cpu;
  GetCPUName(&cpu);
  // The processor is asked while the fast clock is still in place, as it was for the log; only
  // then is the test clock taken away.
  SetTestClock(nullptr);
  const std::string os = std::string("OS : ") + GetSystemName() + " " + vi.szCSDVersion + " PID 3 Build " +
                         std::to_string(vi.dwBuildNumber);
  const std::string cpuStart = std::string("CPU : ") + cpu.szVendor + " " + cpu.szBrand + " ";
  EXPECT_EQ(lines[0], "App : ver 782");
  EXPECT_EQ(lines[1], os);
  // Only the text before the number is compared, because the number is measured anew at each call.
  // The first pattern below checks its form and allows a minus sign.
  EXPECT_EQ(lines[2].substr(0, cpuStart.size()), cpuStart);
  const char *patterns[] = {
      "CPU : .* -?[0-9]+",
      "Mem Total : [0-9]+\\.[0-9]{3}MB",
      "Mem Free : *[0-9]+MB",
      "Vir Total : [0-9]+\\.[0-9]{3}MB",
      "Vir Free : *[0-9]+MB",
      "HD Free : *[0-9]+MB",
  };
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(std::regex_match(lines[2 + i], std::regex(patterns[i]))) << lines[2 + i];
}

TEST_F(Logs, LinesFromEightThreadsNeverMix) {
  const int kThreads = 8, kLines = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // The filler letter follows from the thread number, 'a' for thread 0 up to 'h' for thread 7,
      // so a piece of another thread's line shows up as a wrong letter.
      for (int i = 0; i < kLines; ++i) Report("thread %d line %03d %s", t, i, std::string(200, 'a' + t).c_str());
    });
  for (auto &th : threads) th.join();
  std::vector<std::string> lines = CrLfLines(ReadAll(report));
  ASSERT_EQ(lines.size(), (size_t)(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const std::string &line : lines) {
    // The text "thread " is seven characters long, so index 7 holds the digit of the thread.
    int t = line[7] - '0';
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    char expect[64];
    // Each thread has its own counter: lines of different threads may come in any order, but those
    // of one thread must run 000, 001, 002 without a gap.
    std::snprintf(expect, sizeof expect, "thread %d line %03d ", t, next[t]++);
    EXPECT_EQ(line, expect + std::string(200, 'a' + t));
  }
}

TEST_F(Logs, ShiftJISBytesReachTheFileUnchanged) {
  Report("%s", "読み込み失敗！\n次の行");
  // Only the line feed inside the text changes, to CR LF; a further CR LF ends the entry.
  EXPECT_EQ(ReadAll(report), std::string("読み込み失敗！\r\n次の行\r\n"));
}

TEST_F(Logs, FormattedTextWithPercentIsWrittenAndShownVerbatim) {
  SetMessageBoxScript({});
  ECLogInit(1, ec.c_str());
  const char *name = "bmp\\50%_%d%s.bmp";
  // The name is full of conversion marks. It passes once through "%s" and once as plain text, and
  // a second round of formatting on either way would change it or read arguments that do not
  // exist.
  ASSERT_EQ(ReportErrBox("%s", name), 1);
  ReportText(name);
  EXPECT_EQ(ReadAll(report), std::string(name) + "\r\n" + name + "\r\n");
  EXPECT_EQ(ReadAll(ec), std::string(name) + "\r\n");
  auto boxes = GetMessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, name);
  EXPECT_EQ(boxes[0].caption, "エラー");
}

TEST_F(Logs, FixedBuffersCutAtACharacterBoundary) {
  const std::string longText = "a" + std::string() + [] {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "あ";
    return s;
  }();
  // The EC log is off here, yet this line is expected in the report file, where it comes first.
  ReportEC("%s", longText.c_str());
  Report("%s", longText.c_str());
  std::vector<std::string> lines = CrLfLines(ReadAll(report));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], longText.substr(0, 1023));  // 'a' and 511 whole characters
  EXPECT_EQ(lines[1], longText.substr(0, 5119));
  std::string cut;
  StrFormat(cut, "%s", ("b" + longText).c_str());
  // Two single bytes come first, so whole two-byte characters end at even lengths: 2 + 2 × 2558 =
  // 5118. Byte 5119 would be half a character and is dropped.
  EXPECT_EQ(cut.size(), 5118u);
}

TEST_F(Logs, ReportFailsWithoutItsFile) {
  EXPECT_EQ(ReportInit(std::string(300, 'a').c_str()), 0);
  EXPECT_EQ(ReportInit(""), 0);
  std::remove(report.c_str());
  // With its file gone, Report gives 0 and does not create the file again.
  EXPECT_EQ(Report("lost"), 0);
  EXPECT_FALSE(Exists(report));
  SetMessageBoxScript({});
  EXPECT_EQ(ReportErrBox("lost"), 0);
  EXPECT_TRUE(GetMessageBoxLog().empty());
  g_ReportPath.clear();
  EXPECT_EQ(ReportEC("x"), 0);
  EXPECT_EQ(ReportSystemInfo(), 0);
  EXPECT_EQ(ReportDisplayInfo(1), 0);
}

// A log that opens but takes no line (a full disk: /dev/full stands for it) still
// shows the error's box; the line is counted as lost, with its text.
TEST_F(Logs, AnErrorBoxIsShownWhenItsLineIsLost) {
  // The file made by SetUp has to go first, as symlink fails on a name that exists.
  std::remove(report.c_str());
  ASSERT_EQ(symlink("/dev/full", report.c_str()), 0);
  SetMessageBoxScript({});
  EXPECT_EQ(ReportErrBox("disk %d", 1), 0);
  auto boxes = GetMessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "disk 1");
  int nErrno = 0;
  std::string lost;
  // The lost text is the formatted one, "disk 1", not the format string.
  EXPECT_EQ(ReportLinesLost(&nErrno, &lost), 1);
  EXPECT_EQ(nErrno, ENOSPC);
  EXPECT_EQ(lost, "disk 1");
}

TEST_F(Logs, ECLogFirstLineEmptiesTheFileLaterLinesAppend) {
  {
    std::ofstream old(ec, std::ios::binary);
    old << "old run\r\n";
  }
  ECLogInit(1, ec.c_str());
  // SetUp left g_bECLogCreated at 0, which marks this as the first line: it replaces "old run" and
  // sets the flag, and the next line is added behind it.
  EXPECT_EQ(ECLogF("first %d", 1), 1);
  ECLogMsg("second");
  EXPECT_EQ(ReadAll(ec), "first 1\r\nsecond\r\n");
  EXPECT_EQ(g_bECLogCreated, 1);
}

TEST_F(Logs, ECLogFCloseWithTheLogOffStillClosesAndWritesNothing) {
  HWND hWnd = CreateWindowHandle(DefWindowProcA);
  ECLogFClose(hWnd, "closing %d", 1);
  EXPECT_FALSE(Exists(ec));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, hWnd, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_CLOSE);
  // The default window procedure answers WM_CLOSE by destroying the window, hence the handle is no
  // longer valid afterwards.
  DispatchMessageA(&msg);
  EXPECT_FALSE(IsWindow(hWnd));
  // Before the main window exists the close is kept for the shell.
  ECLogFClose(nullptr, "early");
  EXPECT_EQ(TakeMainWindowCloseLatch(), 1);
  EXPECT_EQ(TakeMainWindowCloseLatch(), 0);
}

TEST_F(Logs, CloseBeforeTheMainWindowExistsIsLatched) {
  HWND gone = CreateWindowHandle(DefWindowProcA);
  DestroyWindow(gone);
  HWND live = CreateWindowHandle(DefWindowProcA);
  struct Case {
    HWND main;
    int latched;
  } cases[] = {{nullptr, 1}, {gone, 1}, {live, 0}};
  // A null handle and one whose window is destroyed both set the latch; a live window gets a
  // posted WM_CLOSE instead, fetched after the loop.
  for (const Case &c : cases) {
    g_hMainWnd = c.main;
    RequestMainWindowClose();
    EXPECT_EQ(TakeMainWindowCloseLatch(), c.latched);
  }
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, live, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  DestroyWindow(live);
}

TEST_F(Logs, OSVersionComparesMajorFirst) {
  int major = 0, minor = 0;
  char name[256];
  ASSERT_EQ(GetOSName(name, &major, &minor), 1);
  EXPECT_NE(std::string(name).find(" PID "), std::string::npos);
  // With version 5.1 running, 4.99 passes although 99 is above 1, and 6.0 fails although 0 is
  // below it.
  struct Case {
    int major, minor, expect;
  } cases[] = {
      {major, minor, 1}, {major, minor + 1, 0}, {major + 1, 0, 0}, {major - 1, 99, 1}, {major, 0, 1},
  };
  for (const Case &c : cases) EXPECT_EQ(IsOSVersionAtLeast(c.major, c.minor), c.expect) << c.major << "." << c.minor;
}

// Free memory is 12 MB plus 512 KB: the report shows it as 12.500MB, while GetVideoMemory gives 12
// whole megabytes.
BOOL FakeVidMem(DWORD *pTotal, DWORD *pFree) {
  *pTotal = 64u << 20;
  *pFree = 12u << 20 | 512u << 10;
  return TRUE;
}
DWORD FakeFrequency() { return 60; }
int FakeD3DCaps(std::string &out, int bDetail) {
  out += bDetail ? "D3D detail\n" : "D3D\n";
  return 1;
}

// Each hook may be null on its own, and the lines it would supply are then left out while Mode and
// Bpp stay.
TEST_F(Logs, DisplayBlockAsksTheRunningBackEnd) {
  struct Case {
    DISPLAYREPORTHOOKS hooks;
    int bWindow, bpp;
    const char *expect;
  } cases[] = {
      {{}, 1, 16, "Mode : Window\r\nBpp : 16\r\n"},
      {{FakeVidMem, FakeFrequency, nullptr}, 0, 8,
       "Mode : Fullscreen\r\nBpp : 8\r\nVRAM Total : 64.000MB\r\nVRAM Free : 12.500MB\r\nRR : 60\r\n"},
      {{nullptr, nullptr, FakeD3DCaps}, 0, 32, "Mode : Fullscreen\r\nBpp : 32\r\nD3D detail\r\n"},
  };
  const int savedWindow = g_bWindow, savedBpp = g_Bpp;
  for (const Case &c : cases) {
    // The whole file is compared below, so each case has to begin with an empty report.
    ASSERT_EQ(ReportInit(report.c_str()), 1);
    g_DisplayReportHooks = c.hooks;
    g_bWindow = c.bWindow;
    g_Bpp = c.bpp;
    EXPECT_EQ(ReportDisplayInfo(1), 1);
    EXPECT_EQ(ReadAll(report), c.expect);
    // Starting at -1 shows that zeros are really written when no memory hook is set.
    int freeMB = -1, totalMB = -1;
    GetVideoMemory(&freeMB, &totalMB);
    EXPECT_EQ(totalMB, c.hooks.GetAvailableVidMem ? 64 : 0);
    EXPECT_EQ(freeMB, c.hooks.GetAvailableVidMem ? 12 : 0);
  }
  g_DisplayReportHooks = {};
  g_bWindow = savedWindow;
  g_Bpp = savedBpp;
  EXPECT_EQ(GetDDIVersion(), 99999);
}

TEST(SystemInfo, DiskFreeIsClampedAndZeroWhenItCannotBeAsked) {
  int free = GetDiskFree(nullptr);
  EXPECT_GE(free, 0);
  EXPECT_LE(free, 2147483647);
  EXPECT_EQ(GetDiskFree("no_such_folder_here\\x"), 0);
}

}  // namespace
