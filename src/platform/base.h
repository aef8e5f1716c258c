// Windows-style base types, constants and clocks the program is written against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef int32_t HRESULT;
typedef void *HANDLE;

struct HWND__;
typedef HWND__ *HWND;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define MAX_PATH 260

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ACTIVATEAPP 0x001C
#define WM_COPYDATA 0x004A
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_USER 0x0400
#define WM_APP 0x8000

// Message boxes.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNO 0x00000004L
#define MB_ICONERROR 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONWARNING 0x00000030L
#define MB_ICONINFORMATION 0x00000040L
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

// Shift-JIS (code page 932) text, as the program and its data hold it.
bool IsSJISLeadByte(unsigned char c);
bool IsSJISTrailByte(unsigned char c);
// Conversions for the edges where text leaves the program (SDL, fontconfig, file names).
// Bytes that do not convert become '?'.
std::string SJISToUTF8(const std::string &sjis);
std::string UTF8ToSJIS(const std::string &utf8);
// The same, telling where a character had no Shift-JIS form (or the bytes were not
// UTF-8): *pLost gets one byte for each byte of the result, 1 at each '?' put for such
// a character, 0 elsewhere.
std::string UTF8ToSJIS(const std::string &utf8, std::string *pLost);

// Waits on handles.
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

// The millisecond clock (32-bit, wrapping) and the performance counter.
DWORD timeGetTime();
// Sleep is also where a suspended thread stops and a stopped one wakes (platform/thread).
void Sleep(DWORD ms);
BOOL QueryPerformanceCounter(int64_t *pCount);
BOOL QueryPerformanceFrequency(int64_t *pFreq);
UINT timeBeginPeriod(UINT ms);
UINT timeEndPeriod(UINT ms);

// The local date and time, as the save slots keep it.
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
void GetLocalTime(SYSTEMTIME *pTime);

// Tests replace the millisecond clock; a null function restores the real one.
typedef DWORD (*ClockFn)();
void SetTestClock(ClockFn fn);
// False while a test clock stands in: timeGetTime's milliseconds are then not the ones
// Sleep waits.
bool ClockIsReal();

// Where the platform layer tells of trouble it cannot report otherwise (a thread that
// would not stop, a message box that could not be shown). The program points it at its
// report log; until then it goes to stderr. The text is Shift-JIS, one line.
typedef void (*PlatformLogFn)(const char *text);
void SetPlatformLog(PlatformLogFn fn);
void PlatformLog(const char *format, ...) __attribute__((format(printf, 1, 2)));
