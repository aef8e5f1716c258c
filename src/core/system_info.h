// The machine description of the report log and the small system queries.
#pragma once

#include <string>

// The processor as the identification instruction names it.
struct CPUINFO {
  char szVendor[13];  // 12 characters of leaf 0, empty when absent
  char szBrand[49];   // 48 characters of the extended leaves, empty when absent
  double dClock;      // Hz, measured
};

// The system block: OS, CPU, memory, virtual space and free disk lines.
int ReportSystemInfo();
// The display block: mode, colour depth, then what the running back-end tells.
int ReportDisplayInfo(int bDetail);
// Appends the Direct3D block to out; 0 when that back-end is not in use.
int ReportD3DCaps(std::string &out, int bDetail);

// name (when given) gets at least 256 bytes.
int GetOSName(char *name, int *pnMajor, int *pnMinor);
int IsOSVersionAtLeast(int nMajor, int nMinor);
void GetCPUName(CPUINFO *pInfo);
// Spends one second measuring.
double GetCPUClock();
// Free bytes for the caller on the volume of path (null: the working folder), at most
// 2147483647; 0 when it cannot be asked.
int GetDiskFree(const char *path);
void GetVideoMemory(int *pnFreeMB, int *pnTotalMB);
int GetDDIVersion();
