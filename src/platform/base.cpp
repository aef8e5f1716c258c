/*
 * Converts text between Shift-JIS and UTF-8 with iconv, reads the clocks, and passes on log lines.
 * The public conversions are thin wrappers around Convert, which can also record where it put a
 * substitute. A test clock changes timeGetTime alone; the performance counter and the local time
 * still come from the system.
 */
#include "platform/base.h"

#include <iconv.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
// <chrono> itself holds a literal that has no Shift-JIS form; <thread> brings the clocks.
#include <thread>
#include <vector>

bool IsSJISLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Trail bytes overlap ASCII and the lead bytes (0x5C, the backslash, is one), so a byte can be
// judged only by scanning from the start of the text.
bool IsSJISTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// pReplaced, when given, gets the offset in the output of every '?' put for a
// character that did not convert.
static std::string Convert(const std::string &in, const char *to, const char *from,
                           std::vector<size_t> *pReplaced = nullptr) {
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return in;
  const bool bFromUTF8 = std::strcmp(from, "UTF-8") == 0;
  std::string out;
  out.resize(in.size() * 4 + 4);
  char *src = const_cast<char *>(in.data());
  size_t srcLeft = in.size();
  char *dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != (size_t)-1) break;
    if (dstLeft == 0) break;
    if (pReplaced) pReplaced->push_back((size_t)(dst - out.data()));
    // An unconvertible or cut character becomes one '?', and the rest goes on: the
    // bytes of a UTF-8 character that has no Shift-JIS form (an emoji) go with its first.
    *dst++ = '?';
    --dstLeft;
    // From UTF-8, "A", F0 9F 98 80, "B" gives "A?B": F0 is skipped here and its three continuation
    // bytes below. From CP932 only one byte goes, since 80 to BF may start the next character
    // there.
    ++src;
    --srcLeft;
    while (bFromUTF8 && srcLeft > 0 && ((unsigned char)*src & 0xC0) == 0x80) ++src, --srcLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(out.size() - dstLeft);
  iconv_close(cd);
  return out;
}

std::string SJISToUTF8(const std::string &sjis) { return Convert(sjis, "UTF-8", "CP932"); }

std::string UTF8ToSJIS(const std::string &utf8) { return Convert(utf8, "CP932", "UTF-8"); }

std::string UTF8ToSJIS(const std::string &utf8, std::string *pLost) {
  std::vector<size_t> replaced;
  std::string sjis = Convert(utf8, "CP932", "UTF-8", &replaced);
  if (pLost) {
    // A '?' already in the input keeps its 0, which tells it from a substitute.
    pLost->assign(sjis.size(), '\0');
    for (size_t at : replaced) (*pLost)[at] = 1;
  }
  return sjis;
}

static ClockFn s_TestClock = nullptr;

void SetTestClock(ClockFn fn) { s_TestClock = fn; }

bool ClockIsReal() { return s_TestClock == nullptr; }

DWORD timeGetTime() {
  if (s_TestClock) return s_TestClock();
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the value wraps after about 49.7 days.
  return (DWORD)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void GetLocalTime(SYSTEMTIME *pTime) {
  if (!pTime) return;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t;
  localtime_r(&ts.tv_sec, &t);
  pTime->wYear = (WORD)(t.tm_year + 1900);
  pTime->wMonth = (WORD)(t.tm_mon + 1);
  pTime->wDayOfWeek = (WORD)t.tm_wday;
  pTime->wDay = (WORD)t.tm_mday;
  pTime->wHour = (WORD)t.tm_hour;
  pTime->wMinute = (WORD)t.tm_min;
  pTime->wSecond = (WORD)t.tm_sec;
  pTime->wMilliseconds = (WORD)(ts.tv_nsec / 1000000);
}

BOOL QueryPerformanceCounter(int64_t *pCount) {
  if (!pCount) return FALSE;
  using namespace std::chrono;
  *pCount = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  return TRUE;
}

// Must match the counter's nanoseconds: a difference of 1,500,000,000 ticks is 1.5 seconds.
BOOL QueryPerformanceFrequency(int64_t *pFreq) {
  if (!pFreq) return FALSE;
  *pFreq = 1000000000LL;
  return TRUE;
}

UINT timeBeginPeriod(UINT) { return 0; }
UINT timeEndPeriod(UINT) { return 0; }

static std::atomic<PlatformLogFn> s_PlatformLog{nullptr};

void SetPlatformLog(PlatformLogFn fn) { s_PlatformLog = fn; }

void PlatformLog(const char *format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  // Longer messages are cut to 1023 bytes and the terminator.
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  // Loaded once, so the test and the call see the same function even if another thread swaps it.
  PlatformLogFn fn = s_PlatformLog;
  if (fn)
    fn(buf);
  else
    std::fprintf(stderr, "%s\n", SJISToUTF8(buf).c_str());
}
