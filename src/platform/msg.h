// Per-thread message queues and window messages.
//
// A thread started here has its queue from creation; any other thread gets one with
// its first message call. A window belongs to the
// thread that made it; its procedure runs only on that thread. A message sent from
// another thread waits in the owner's queue and is handled inside the owner's
// PeekMessage, GetMessage, WaitMessage or SendMessage calls while the sender blocks;
// the sender gives up (result 0) when it is told to stop, finds WM_QUIT in its own
// queue, or the owner ends.
#pragma once

#include <vector>

#include "platform/base.h"

struct POINT {
  LONG x, y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

typedef LRESULT (*WNDPROC)(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define GWLP_WNDPROC (-4)

// Posting to a null or unknown window fails (FALSE): nothing is queued.
BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// 0 for an unknown window.
LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Fails when the thread is unknown (never started, or ended) or has no queue yet.
BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// hWnd null takes any message of the thread; filterMin = filterMax = 0 takes every number.
BOOL PeekMessageA(MSG *pMsg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Moves every message of that number posted to the window, in order, from the
// calling thread's queue to out (which it empties first), and gives their count.
// Unlike PeekMessage it neither reads the window's events nor handles sent
// messages: a handler uses it to work through a run of its own requests.
size_t TakePostedMessages(HWND hWnd, UINT msg, std::vector<MSG> &out);
// 0 for WM_QUIT, 1 otherwise.
BOOL GetMessageA(MSG *pMsg, HWND hWnd, UINT filterMin, UINT filterMax);
// Returns once a posted message waits, a sent one was handled, or a quit or stop came.
BOOL WaitMessage();
void PostQuitMessage(int exitCode);
DWORD GetCurrentThreadId();

// Windows. The window layer makes the main window and the dialogs over these.
HWND CreateWindowHandle(WNDPROC proc);
// Only the owner thread may destroy a window; its procedure gets WM_DESTROY first.
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
LRESULT DispatchMessageA(const MSG *pMsg);
BOOL TranslateMessage(const MSG *pMsg);
// WM_CLOSE destroys the window; everything else gives 0.
LRESULT DefWindowProcA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Only GWLP_WNDPROC; the old value comes back, 0 for an unknown window or index.
intptr_t GetWindowLongPtrA(HWND hWnd, int index);
intptr_t SetWindowLongPtrA(HWND hWnd, int index, intptr_t value);
BOOL SetPropA(HWND hWnd, const char *name, HANDLE data);
HANDLE GetPropA(HWND hWnd, const char *name);
HANDLE RemovePropA(HWND hWnd, const char *name);

// Control texts of a window, by control id. Get copies at most cchMax - 1 bytes, cut
// before a split Shift-JIS character, and returns the bytes copied.
int GetDlgItemTextA(HWND hDlg, int id, char *buf, int cchMax);
BOOL SetDlgItemTextA(HWND hDlg, int id, const char *text);
