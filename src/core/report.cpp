#include "core/report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include <unistd.h>

#include "core/err_box.h"
#include "core/globals.h"
#include "core/system_info.h"
#include "core/text.h"
#include "platform/fs.h"
#include "platform/msg.h"

std::string g_ReportPath;
int g_bECLogEnable = 0;
std::string g_ECLogPath;
unsigned char g_bECLogCreated = 0;

static std::mutex s_LogLock;

// Lines of the report log that did not reach it (a full disk), the system's reason
// for the newest of them, and the newest error text among them; under s_LogLock.
static int s_nLostLines = 0;
static int s_nLostErrno = 0;
static std::string s_LostError;

static std::string WithCrLf(const std::string &text) {
  std::string crlf;
  crlf.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  return crlf;
}

// With s_LogLock held. *pOpened (when given) tells whether the file could be opened.
static bool AppendLocked(const std::string &path, const std::string &crlf, bool bCreate, bool *pOpened = nullptr) {
  FILE *fp = OpenFile(path.c_str(), bCreate ? "wb" : "r+b");
  if (pOpened) *pOpened = fp != nullptr;
  if (!fp) return false;
  bool ok = std::fseek(fp, 0, SEEK_END) == 0 && std::fwrite(crlf.data(), 1, crlf.size(), fp) == crlf.size();
  return (std::fclose(fp) == 0) && ok;
}

bool AppendLogText(const std::string &path, const std::string &text, bool bCreate) {
  std::string crlf = WithCrLf(text);
  std::lock_guard<std::mutex> lock(s_LogLock);
  return AppendLocked(path, crlf, bCreate);
}

namespace {

// The kinds of repeated lines of the current stretch, under their own lock (a
// line that passes is written under s_LogLock, after this one is let go).
struct REPEATS {
  struct KIND {
    int nPassed = 0;
    int64_t nLeftOut = 0;
  };
  std::mutex lock;
  // By the kind's own text, so that asking costs no look at its characters.
  std::unordered_map<const char *, KIND> kinds;
};
REPEATS &Repeats() {
  static REPEATS *p = new REPEATS;  // lines may still come while the program ends
  return *p;
}

}  // namespace

bool PassRepeated(const char *kind, int nAllowed) {
  REPEATS &r = Repeats();
  std::lock_guard<std::mutex> lock(r.lock);
  REPEATS::KIND &k = r.kinds[kind ? kind : ""];
  if (k.nPassed < nAllowed) {
    ++k.nPassed;
    return true;
  }
  ++k.nLeftOut;
  return false;
}

void CountRepeated(const char *kind) {
  REPEATS &r = Repeats();
  std::lock_guard<std::mutex> lock(r.lock);
  ++r.kinds[kind ? kind : ""].nLeftOut;
}

void EndRepeatStretch() {
  // By the kinds' names (two copies of one name count together), in their
  // order, so that a log reads the same every run.
  std::map<std::string, int64_t> said;
  {
    REPEATS &r = Repeats();
    std::lock_guard<std::mutex> lock(r.lock);
    for (auto &[kind, k] : r.kinds)
      if (k.nLeftOut > 0) said[kind] += k.nLeftOut;
    r.kinds.clear();
  }
  for (auto &[kind, n] : said) Report("%s : この後さらに %lld 回ありましたが、省きました", kind.c_str(), (long long)n);
}

int ReportRepeated(const char *kind, const char *format, ...) {
  if (!PassRepeated(kind)) return 0;
  va_list ap;
  va_start(ap, format);
  std::string s = StrFormatV(5120, format, ap);
  va_end(ap);
  return ReportText(s.c_str());
}

int ReportInit(const char *path) {
  // The path is kept in a MAX_PATH buffer: a longer one is refused, not cut.
  if (!path || !*path || std::strlen(path) >= MAX_PATH) return 0;
  if (!AppendLogText(path, "", true)) return 0;
  g_ReportPath = path;
  {
    // A new log starts a new stretch: nothing of the old one is said in it.
    REPEATS &r = Repeats();
    std::lock_guard<std::mutex> lock(r.lock);
    r.kinds.clear();
  }
  std::lock_guard<std::mutex> lock(s_LogLock);
  s_nLostLines = s_nLostErrno = 0;
  s_LostError.clear();
  return 1;
}

// One line to the report log; a line that does not reach it is counted, and kept
// when it tells of an error. *pOpened (when given): the log could be opened.
static int ReportLine(const char *text, bool bError, bool *pOpened = nullptr) {
  if (pOpened) *pOpened = false;
  if (g_ReportPath.empty()) return 0;
  std::string crlf = WithCrLf(std::string(text ? text : "") + "\n");
  std::lock_guard<std::mutex> lock(s_LogLock);
  errno = 0;
  if (AppendLocked(g_ReportPath, crlf, false, pOpened)) return 1;
  ++s_nLostLines;
  s_nLostErrno = errno;
  if (bError) s_LostError = text ? text : "";
  return 0;
}

int ReportText(const char *text) { return ReportLine(text, false); }

int ReportLinesLost(int *pErrno, std::string *pLostError) {
  std::lock_guard<std::mutex> lock(s_LogLock);
  if (pErrno) *pErrno = s_nLostErrno;
  if (pLostError) *pLostError = s_LostError;
  return s_nLostLines;
}

int Report(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string s = StrFormatV(5120, format, ap);
  va_end(ap);
  return ReportText(s.c_str());
}

int ReportEC(const char *format, ...) {
  if (g_ReportPath.empty()) return 0;
  va_list ap;
  va_start(ap, format);
  std::string s = StrFormatV(1024, format, ap);
  va_end(ap);
  if (!ReportLine(s.c_str(), true)) return 0;
  ECLog(s.c_str());
  return 1;
}

int ReportErrBox(const char *format, ...) {
  if (g_ReportPath.empty()) return 0;
  va_list ap;
  va_start(ap, format);
  std::string s = StrFormatV(1024, format, ap);
  va_end(ap);
  // A log that opens but cannot take the line (a full disk) still shows the box:
  // the player must learn why the game stops even when the log could not keep it.
  bool bOpened = false;
  const int nWritten = ReportLine(s.c_str(), true, &bOpened);
  if (!bOpened) return 0;
  if (nWritten) ECLog(s.c_str());
  ErrBox(s.c_str());
  return nWritten;
}

void ECLogInit(int bEnable, const char *path) {
  g_bECLogEnable = bEnable;
  g_ECLogPath = path && std::strlen(path) < MAX_PATH ? path : "";
}

int ECLog(const char *text) {
  if (!g_bECLogEnable) return 0;
  std::string crlf = WithCrLf(std::string(text ? text : "") + "\n");
  // The first line of a run empties the file: deciding that and writing go together.
  std::lock_guard<std::mutex> lock(s_LogLock);
  bool create = !g_bECLogCreated;
  g_bECLogCreated = 1;
  return AppendLocked(g_ECLogPath, crlf, create) ? 1 : 0;
}

void ECLogMsg(const char *text) { ECLog(text); }

int ECLogF(const char *format, ...) {
  if (!g_bECLogEnable) return 0;
  va_list ap;
  va_start(ap, format);
  std::string s = StrFormatV(5120, format, ap);
  va_end(ap);
  return ECLog(s.c_str());
}

void ECLogFClose(HWND hWnd, const char *format, ...) {
  if (g_bECLogEnable) {
    va_list ap;
    va_start(ap, format);
    std::string s = StrFormatV(5120, format, ap);
    va_end(ap);
    ECLog(s.c_str());
  }
  if (!hWnd || hWnd == g_hMainWnd)
    RequestMainWindowClose();
  else
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
}

static void LogPlatformTrouble(const char *text) { ReportText(text); }

int StartReportLog(const char *path) {
  ECLogInit(0, "EC_Game.txt");
  if (!ReportInit(path)) return 0;
  SetPlatformLog(LogPlatformTrouble);
  Report("App : ver %s", "782");
  ReportSystemInfo();
  return 1;
}

void ReportAndEndProcess(const char *text, int nExit) {
  std::string crlf = WithCrLf(std::string(text ? text : "") + "\n");
  s_LogLock.lock();
  if (!g_ReportPath.empty()) AppendLocked(g_ReportPath, crlf, false);
  std::fflush(nullptr);
  _exit(nExit);
}
