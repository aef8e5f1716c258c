// What the program learns about the machine: processor, memory, system version.
// (Free disk space is asked through platform/fs.)
#pragma once

#include "platform/base.h"

// The processor identification instruction: false when the processor has none.
// Otherwise regs gets EAX, EBX, ECX, EDX of the leaf.
bool CpuidAvailable();
void Cpuid(unsigned leaf, unsigned regs[4]);
// The processor's time-stamp counter; 0 where there is none.
uint64_t ReadTimeStampCounter();

// Memory in bytes, each clamped to 0xFFFFFFFF as a 32-bit count holds it.
// Physical memory from /proc/meminfo (sysinfo when that cannot be read); the virtual
// space is the process's address-space limit and what of it is not mapped yet.
struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwTotalPhys;
  DWORD dwAvailPhys;
  DWORD dwTotalVirtual;
  DWORD dwAvailVirtual;
};
void GlobalMemoryStatus(MEMORYSTATUS *pStatus);

// The running system, from uname: the kernel's release numbers as major.minor, the
// number of its build ("#N" of the version text) as the build number, and its release
// text where a service-pack name would go. The platform id is VER_PLATFORM_LINUX.
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_PLATFORM_LINUX 3
struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;  // 148, set by the caller
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
// FALSE when the size field is not 148.
BOOL GetVersionExA(OSVERSIONINFOA *pInfo);
// The kernel's name ("Linux"), for the system's description.
const char *GetSystemName();

// One instance per game folder: a named lock held by a file in the working folder
// that holds the owner's process id. CreateMutexA always gives a handle; when another
// process holds the lock, GetLastError() is ERROR_ALREADY_EXISTS and the handle owns
// nothing. ReleaseMutex gives the lock up and ends the handle.
#define ERROR_ALREADY_EXISTS 183
HANDLE CreateMutexA(void *security, BOOL bInitialOwner, const char *name);
DWORD GetLastError();
BOOL ReleaseMutex(HANDLE hMutex);
// Asks the process holding the lock to close through its own window-close path (the
// request reaches its main window as WM_CLOSE) and waits up to msTimeout for the lock,
// which the handle then holds. Nothing is killed. FALSE when the lock stays held.
BOOL AskInstanceToClose(HANDLE hMutex, DWORD msTimeout);
// The owner's side: true once after another instance asked this one to close.
bool TakeInstanceCloseRequest();

// The editor's notices (a started test play, its end) go to a local socket named after
// the editor's window class; nothing happens when the editor is not listening.
// Tests record them instead.
void NotifyEditor(const char *editorClass, uint32_t dwData, int32_t value);
typedef void (*EditorNotifier)(const char *editorClass, uint32_t dwData, int32_t value);
void SetEditorNotifier(EditorNotifier notifier);

// A line for the person who started the program from a terminal: written to
// stderr (the Shift-JIS text turned into UTF-8) only when stderr is a terminal,
// so runs from a launcher or a script stay quiet. Tests record the lines instead.
void TellTerminal(const char *sjisLine);
typedef void (*TerminalSink)(const char *sjisLine);
void SetTerminalSink(TerminalSink sink);
