/*
 * Describes the machine for the report log and answers small system queries. ReportSystemInfo and
 * ReportDisplayInfo each gather their values, build one text block in memory and append it with a
 * single call, or skip it whole when there is no report path. Video memory, monitor rate and
 * Direct3D data come through the function pointers in g_DisplayReportHooks, which are tested
 * before use because they may be null. The clock measurement behind GetCPUName spins for a second,
 * so the system block takes about that long.
 */
#include "core/system_info.h"

#include <cstdio>
#include <cstring>

#include "core/display_hooks.h"
#include "core/report.h"
#include "core/text.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace {

const double kMB = 1.0 / 1048576.0;

// The names of the known systems by platform, major and minor version.
const char *WindowsName(DWORD platform, DWORD major, DWORD minor) {
  if (platform == VER_PLATFORM_WIN32s) return "Windows 3.1";
  if (platform == VER_PLATFORM_WIN32_WINDOWS) {
    if (minor == 0) return "Windows 95";
    if (minor == 10) return "Windows 98";
    if (minor == 90) return "Windows Me";
    return "";
  }
  if (major == 3) return "Windows NT 3.51";
  if (major == 4) return "Windows NT 4.0";
  if (major == 5 && minor == 0) return "Windows 2000";
  if (major == 5 && minor == 1) return "Windows XP";
  if (major == 5 && minor == 2) return "Windows XP Professional x64 Edition ?";
  if (major == 6 && minor == 0) return "Windows Vista";
  if (major == 6 && minor == 1) return "Windows 7";
  return "";
}

// The numbers in order pick which register goes to each 4-byte slot of dst. No terminator is
// written, so dst must already be zero behind the copied bytes.
void CopyRegs(char *dst, const unsigned *regs, const int *order, int count) {
  for (int i = 0; i < count; ++i) std::memcpy(dst + 4 * i, &regs[order[i]], 4);
}

bool AppendBlock(const std::string &block) {
  if (g_ReportPath.empty()) return false;
  return AppendLogText(g_ReportPath, block, false);
}

}  // namespace

int GetOSName(char *name, int *pnMajor, int *pnMinor) {
  OSVERSIONINFOA vi;
  std::memset(&vi, 0, sizeof vi);
  // Five 4-byte numbers and the 128-byte service pack text: 5 * 4 + 128 = 148.
  vi.dwOSVersionInfoSize = 148;
  // A failed query gets a platform number that matches no case below, so version 5.1 stands and
  // the text shows PID -1.
  if (!GetVersionExA(&vi)) vi.dwPlatformId = 0xFFFFFFFFu;
  int major = 5, minor = 1;
  const char *osName = "";
  switch (vi.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      osName = WindowsName(vi.dwPlatformId, 0, 0);
      major = 1;
      minor = 0;
      break;
    case VER_PLATFORM_WIN32_WINDOWS:
      osName = WindowsName(vi.dwPlatformId, 0, vi.dwMinorVersion);
      // Major 1 ranks this family below the NT versions in IsOSVersionAtLeast: Windows 98 becomes
      // 1.10, which is less than 4.0.
      major = 1;
      minor = (int)vi.dwMinorVersion;
      break;
    case VER_PLATFORM_WIN32_NT:
      osName = WindowsName(vi.dwPlatformId, vi.dwMajorVersion, vi.dwMinorVersion);
      major = (int)vi.dwMajorVersion;
      minor = (int)vi.dwMinorVersion;
      break;
    case VER_PLATFORM_LINUX:
      // The kernel: its name, its release where the service pack goes, its own numbers.
      osName = GetSystemName();
      major = (int)vi.dwMajorVersion;
      minor = (int)vi.dwMinorVersion;
      break;
    default:
      break;
  }
  if (name) {
    vi.szCSDVersion[sizeof vi.szCSDVersion - 1] = '\0';
    std::snprintf(name, 256, "%s %s PID %d Build %d", osName, vi.szCSDVersion, (int)vi.dwPlatformId,
                  (int)vi.dwBuildNumber);
  }
  if (pnMajor) *pnMajor = major;
  if (pnMinor) *pnMinor = minor;
  return 1;
}

int IsOSVersionAtLeast(int nMajor, int nMinor) {
  int major = 0, minor = 0;
  GetOSName(nullptr, &major, &minor);
  // A different major number settles it alone: 6.0 is at least 5.2 although its minor number is
  // smaller.
  if (major != nMajor) return major > nMajor ? 1 : 0;
  return minor >= nMinor ? 1 : 0;
}

void GetCPUName(CPUINFO *pInfo) {
  if (!pInfo) return;
  // The zero fill also terminates both strings, since at most 12 of 13 and 48 of 49 bytes are
  // written later.
  std::memset(pInfo, 0, sizeof *pInfo);
  unsigned regs[4];
  if (CpuidAvailable()) {
    Cpuid(0, regs);
    if (regs[0] >= 1) {
      static const int kVendorOrder[3] = {1, 3, 2};  // EBX, EDX, ECX
      CopyRegs(pInfo->szVendor, regs, kVendorOrder, 3);
    }
    Cpuid(0x80000000u, regs);
    if (regs[0] >= 0x80000004u) {
      static const int kBrandOrder[4] = {0, 1, 2, 3};
      for (unsigned i = 0; i < 3; ++i) {
        Cpuid(0x80000002u + i, regs);
        CopyRegs(pInfo->szBrand + 16 * i, regs, kBrandOrder, 4);
      }
    }
  }
  pInfo->dClock = GetCPUClock();
}

double GetCPUClock() {
  int64_t q0 = 0, q1 = 0, q2 = 0, f = 0;
  QueryPerformanceCounter(&q0);
  // Two readings in a row give the cost of one reading, which is taken off the measured span
  // below.
  QueryPerformanceCounter(&q1);
  uint64_t t0 = ReadTimeStampCounter();
  DWORD start = timeGetTime();
  // The unsigned difference survives the timer's wrap: from 0xFFFFFF00 to 0x000002E8 it is 1000.
  while ((int32_t)(timeGetTime() - start) < 1000) {
  }
  QueryPerformanceCounter(&q2);
  uint64_t t1 = ReadTimeStampCounter();
  QueryPerformanceFrequency(&f);
  if (f <= 0) return 0;
  // The real span comes from the performance counter, not from the nominal 1000 ms. With f =
  // 10000000, q1 - q0 = 10 and q2 - q1 = 10000010 it is exactly 1 second.
  double seconds = (double)((q2 - q1) - (q1 - q0)) / (double)f;
  if (seconds <= 0) return 0;
  return (double)(t1 - t0) / seconds;
}

int GetDiskFree(const char *path) {
  uint64_t avail = 0;
  if (!GetDiskFreeSpaceExA(path, &avail, nullptr, nullptr)) return 0;
  // The cap keeps the value from overflowing int, so a volume with 500 GB free shows as 2048MB in
  // the report.
  return avail > 2147483647ull ? 2147483647 : (int)avail;
}

void GetVideoMemory(int *pnFreeMB, int *pnTotalMB) {
  DWORD total = 0, free = 0;
  if (!g_DisplayReportHooks.GetAvailableVidMem || !g_DisplayReportHooks.GetAvailableVidMem(&total, &free))
    total = free = 0;
  if (pnFreeMB) *pnFreeMB = (int)(free / 1048576);
  if (pnTotalMB) *pnTotalMB = (int)(total / 1048576);
}

// There is no display driver to ask here: the Direct3D back-end draws in software, so
// the answer is the one for a driver that cannot be asked, which start-up takes as new
// enough.
int GetDDIVersion() { return 99999; }

int ReportSystemInfo() {
  if (g_ReportPath.empty()) return 0;
  char osName[256];
  GetOSName(osName, nullptr, nullptr);
  CPUINFO cpu;
  GetCPUName(&cpu);
  MEMORYSTATUS ms;
  std::memset(&ms, 0, sizeof ms);
  GlobalMemoryStatus(&ms);
  std::string block;
  StrAppendFormat(block, "OS : %s\n", osName);
  StrAppendFormat(block, "CPU : %s %s %d\n", cpu.szVendor, cpu.szBrand, (int)(cpu.dClock * 0.000001));
  StrAppendFormat(block, "Mem Total : %.3fMB\n", ms.dwTotalPhys * kMB);
  StrAppendFormat(block, "Mem Free : %3.fMB\n", ms.dwAvailPhys * kMB);
  StrAppendFormat(block, "Vir Total : %.3fMB\n", ms.dwTotalVirtual * kMB);
  StrAppendFormat(block, "Vir Free : %3.fMB\n", ms.dwAvailVirtual * kMB);
  StrAppendFormat(block, "HD Free : %3.fMB\n", GetDiskFree(nullptr) * kMB);
  return AppendBlock(block) ? 1 : 0;
}

int ReportD3DCaps(std::string &out, int bDetail) {
  if (!g_DisplayReportHooks.WriteD3DCaps) return 0;
  return g_DisplayReportHooks.WriteD3DCaps(out, bDetail) ? 1 : 0;
}

int ReportDisplayInfo(int bDetail) {
  if (g_ReportPath.empty()) return 0;
  std::string block = g_bWindow ? "Mode : Window\n" : "Mode : Fullscreen\n";
  StrAppendFormat(block, "Bpp : %d\n", g_Bpp);
  // Without this hook the memory and refresh rate lines are left out; with a hook whose call
  // fails, the memory lines show zero.
  if (g_DisplayReportHooks.GetAvailableVidMem) {
    DWORD total = 0, free = 0;
    if (!g_DisplayReportHooks.GetAvailableVidMem(&total, &free)) total = free = 0;
    StrAppendFormat(block, "VRAM Total : %.3fMB\n", total * kMB);
    StrAppendFormat(block, "VRAM Free : %.3fMB\n", free * kMB);
    DWORD rate = g_DisplayReportHooks.GetMonitorFrequency ? g_DisplayReportHooks.GetMonitorFrequency() : 0;
    StrAppendFormat(block, "RR : %u\n", (unsigned)rate);
  }
  ReportD3DCaps(block, bDetail);
  return AppendBlock(block) ? 1 : 0;
}
