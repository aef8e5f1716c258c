/*
 * Answers Win32-style questions about processor, memory and system version from cpuid, /proc and
 * uname, and builds a single-instance rule on a locked file. CreateMutexA opens the file and tries
 * the lock; a loser can call AskInstanceToClose, which reads the owner's process id from that
 * file, signals it and retries the lock. In the owner the signal only sets a flag, which
 * TakeInstanceCloseRequest hands out once. Notices to the editor and lines for the terminal go to
 * a registered callback when there is one, else to a socket or stderr.
 */
#include "platform/process.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>


#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define QV_X86 1
#endif

bool CpuidAvailable() {
#ifdef QV_X86
  return __get_cpuid_max(0, nullptr) != 0;
#else
  return false;
#endif
}

void Cpuid(unsigned leaf, unsigned regs[4]) {
  // Cleared first so that a build without cpuid still gives defined values, all zero.
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
#ifdef QV_X86
  __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
#else
  (void)leaf;
#endif
}

uint64_t ReadTimeStampCounter() {
#ifdef QV_X86
  return __rdtsc();
#else
  return 0;
#endif
}

// Saturates instead of cutting off the high bits: 8 GiB is 0x200000000, which a plain cast would
// turn into 0.
static DWORD Clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)v; }

// A "Name:   value kB" line of a /proc file, in bytes; false when it is not there.
static bool ReadProcKB(const char *file, const char *name, uint64_t *pBytes) {
  FILE *fp = std::fopen(file, "r");
  if (!fp) return false;
  char line[256];
  size_t len = std::strlen(name);
  bool found = false;
  while (std::fgets(line, sizeof line, fp)) {
    // The colon right after the name makes the match exact, so a longer name with the same
    // beginning is passed over.
    if (std::strncmp(line, name, len) == 0 && line[len] == ':') {
      *pBytes = std::strtoull(line + len + 1, nullptr, 10) * 1024;
      found = true;
      break;
    }
  }
  std::fclose(fp);
  return found;
}

void GlobalMemoryStatus(MEMORYSTATUS *pStatus) {
  if (!pStatus) return;
  uint64_t total = 0, avail = 0;
  // If either line is missing, sysinfo replaces both values, so that total and available come from
  // one source.
  if (!ReadProcKB("/proc/meminfo", "MemTotal", &total) || !ReadProcKB("/proc/meminfo", "MemAvailable", &avail)) {
    struct sysinfo si;
    if (sysinfo(&si) == 0) {
      total = (uint64_t)si.totalram * si.mem_unit;
      avail = (uint64_t)si.freeram * si.mem_unit;
    }
  }
  // Without a limit the space stays at the 64-bit maximum, and both virtual counts normally clamp
  // to 0xFFFFFFFF. With a 2 GiB limit and 512 MiB mapped, 1.5 GiB is reported available.
  uint64_t space = UINT64_MAX;
  struct rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) space = rl.rlim_cur;
  uint64_t used = 0;
  ReadProcKB("/proc/self/status", "VmSize", &used);
  pStatus->dwLength = sizeof(MEMORYSTATUS);
  pStatus->dwTotalPhys = Clamp32(total);
  pStatus->dwAvailPhys = Clamp32(avail);
  pStatus->dwTotalVirtual = Clamp32(space);
  pStatus->dwAvailVirtual = Clamp32(space > used ? space - used : 0);
}

BOOL GetVersionExA(OSVERSIONINFOA *pInfo) {
  if (!pInfo || pInfo->dwOSVersionInfoSize != 148) return FALSE;
  // Clears everything after the size field, which stays as the caller set it. If uname then fails,
  // the call still succeeds with zero version numbers and an empty text.
  std::memset(&pInfo->dwMajorVersion, 0, sizeof(OSVERSIONINFOA) - sizeof(DWORD));
  pInfo->dwPlatformId = VER_PLATFORM_LINUX;
  struct utsname u;
  if (uname(&u) != 0) return TRUE;
  unsigned major = 0, minor = 0;
  // A release of "6.8.0-45-generic" gives 6 and 8; numbers that cannot be read stay 0.
  std::sscanf(u.release, "%u.%u", &major, &minor);
  pInfo->dwMajorVersion = major;
  pInfo->dwMinorVersion = minor;
  const char *hash = std::strchr(u.version, '#');
  if (hash) pInfo->dwBuildNumber = (DWORD)std::strtoul(hash + 1, nullptr, 10);
  std::snprintf(pInfo->szCSDVersion, sizeof pInfo->szCSDVersion, "%s", u.release);
  return TRUE;
}

const char *GetSystemName() {
  static const std::string s_Name = [] {
    struct utsname u;
    return std::string(uname(&u) == 0 ? u.sysname : "Linux");
  }();
  return s_Name.c_str();
}

// ---------------------------------------------------------------- single instance

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace {

struct InstanceLock {
  int fd = -1;
  bool owned = false;
};

std::atomic<int> s_CloseAsked{0};
thread_local DWORD s_LastError = 0;
std::atomic<EditorNotifier> s_Notifier{nullptr};

// Runs in signal context, so it does no more than set the atomic flag.
void OnCloseSignal(int) { s_CloseAsked = 1; }

// The signal by which a newer instance asks this one to close.
void ListenForCloseRequests() {
  // SIGUSR1 ends a process that has no handler for it, so this must be in place for a close
  // request to be a request. SA_RESTART lets interrupted system calls that can be restarted carry
  // on.
  struct sigaction sa = {};
  sa.sa_handler = OnCloseSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, nullptr);
}

bool TakeLock(InstanceLock *lk) {
  // Does not wait. The kernel drops the lock when its holder exits, even by a crash, so a lock
  // file left on disk blocks nobody.
  if (flock(lk->fd, LOCK_EX | LOCK_NB) != 0) return false;
  lk->owned = true;
  // The owner's id is what a newer instance asks to close.
  if (ftruncate(lk->fd, 0) == 0) {
    std::string pid = std::to_string((long)getpid()) + "\n";
    if (pwrite(lk->fd, pid.data(), pid.size(), 0) < 0) PlatformLog("the instance lock cannot be written");
  }
  return true;
}

}  // namespace

HANDLE CreateMutexA(void *, BOOL, const char *name) {
  // A lock file beside the game, named after the mutex (the name is Shift-JIS, as
  // the platform log's lines are; the file system's name is UTF-8).
  const std::string sjisPath = std::string(".") + (name ? name : "") + ".lock";
  auto *lk = new InstanceLock;
  lk->fd = open(SJISToUTF8(sjisPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  s_LastError = 0;
  if (lk->fd < 0) {
    // A folder where no lock can be made runs without the single-instance rule.
    PlatformLog("the instance lock %s cannot be made (%s)", sjisPath.c_str(), std::strerror(errno));
    return (HANDLE)lk;
  }
  // Losing the lock still yields a usable handle: its open descriptor is what AskInstanceToClose
  // reads and retries on.
  if (!TakeLock(lk)) s_LastError = ERROR_ALREADY_EXISTS;
  ListenForCloseRequests();
  return (HANDLE)lk;
}

DWORD GetLastError() { return s_LastError; }

BOOL ReleaseMutex(HANDLE hMutex) {
  auto *lk = (InstanceLock *)hMutex;
  if (!lk) return FALSE;
  if (lk->fd >= 0) {
    if (lk->owned) flock(lk->fd, LOCK_UN);
    close(lk->fd);
  }
  delete lk;
  return TRUE;
}

BOOL AskInstanceToClose(HANDLE hMutex, DWORD msTimeout) {
  auto *lk = (InstanceLock *)hMutex;
  if (!lk || lk->fd < 0) return FALSE;
  if (lk->owned) return TRUE;
  char buf[32] = {};
  long pid = pread(lk->fd, buf, sizeof buf - 1, 0) > 0 ? std::strtol(buf, nullptr, 10) : 0;
  // Only a positive id may be signalled: kill with 0 would reach the whole process group.
  if (pid > 0 && pid != (long)getpid()) kill((pid_t)pid, SIGUSR1);
  // The lock is tried before the time is checked, so a timeout of 0 still makes one attempt. A
  // timeout of 25 tries at 0, 10, 20 and 30 ms, then gives up.
  for (DWORD waited = 0;; waited += 10) {
    if (TakeLock(lk)) return TRUE;
    if (waited >= msTimeout) return FALSE;
    usleep(10 * 1000);
  }
}

// Reads and clears in one step; requests that arrive between two calls count as one.
bool TakeInstanceCloseRequest() { return s_CloseAsked.exchange(0) != 0; }

void SetEditorNotifier(EditorNotifier notifier) { s_Notifier = notifier; }

void NotifyEditor(const char *editorClass, uint32_t dwData, int32_t value) {
  if (EditorNotifier n = s_Notifier) {
    n(editorClass, dwData, value);
    return;
  }
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  // An abstract socket: nothing on disk.
  std::string name = editorClass ? editorClass : "";
  // The first byte of sun_path stays zero, which marks the name as abstract, and a long name is
  // cut to fit behind it.
  size_t n = std::min(name.size(), sizeof addr.sun_path - 2);
  std::memcpy(addr.sun_path + 1, name.data(), n);
  uint8_t msg[8];
  std::memcpy(msg, &dwData, 4);
  std::memcpy(msg + 4, &value, 4);
  // The address length must end with the name, since trailing zeros would count as part of an
  // abstract name. The send neither waits nor raises SIGPIPE, and its result is ignored.
  sendto(fd, msg, sizeof msg, MSG_DONTWAIT | MSG_NOSIGNAL, (sockaddr *)&addr,
         (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + n));
  close(fd);
}

static TerminalSink s_TerminalSink = nullptr;

void SetTerminalSink(TerminalSink sink) { s_TerminalSink = sink; }

void TellTerminal(const char *sjisLine) {
  if (!sjisLine) return;
  if (s_TerminalSink) {
    s_TerminalSink(sjisLine);
    return;
  }
  if (!::isatty(STDERR_FILENO)) return;
  std::fprintf(stderr, "quorvane: %s\n", SJISToUTF8(sjisLine).c_str());
}
