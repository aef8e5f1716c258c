#include "platform/process.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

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

static DWORD Clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)v; }

// A "Name:   value kB" line of a /proc file, in bytes; false when it is not there.
static bool ReadProcKB(const char *file, const char *name, uint64_t *pBytes) {
  FILE *fp = std::fopen(file, "r");
  if (!fp) return false;
  char line[256];
  size_t len = std::strlen(name);
  bool found = false;
  while (std::fgets(line, sizeof line, fp)) {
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
  if (!ReadProcKB("/proc/meminfo", "MemTotal", &total) || !ReadProcKB("/proc/meminfo", "MemAvailable", &avail)) {
    struct sysinfo si;
    if (sysinfo(&si) == 0) {
      total = (uint64_t)si.totalram * si.mem_unit;
      avail = (uint64_t)si.freeram * si.mem_unit;
    }
  }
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
  std::memset(&pInfo->dwMajorVersion, 0, sizeof(OSVERSIONINFOA) - sizeof(DWORD));
  pInfo->dwPlatformId = VER_PLATFORM_LINUX;
  struct utsname u;
  if (uname(&u) != 0) return TRUE;
  unsigned major = 0, minor = 0;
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
