// Placeholder until the message queues are built: nothing is delivered.
#include "platform/msg.h"

BOOL PostMessageA(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
LRESULT SendMessageA(HWND, UINT, WPARAM, LPARAM) { return 0; }
BOOL PostThreadMessageA(DWORD, UINT, WPARAM, LPARAM) { return FALSE; }
BOOL PeekMessageA(MSG *, HWND, UINT, UINT, UINT) { return FALSE; }
BOOL GetMessageA(MSG *, HWND, UINT, UINT) { return FALSE; }
BOOL WaitMessage() { return TRUE; }
void PostQuitMessage(int) {}
DWORD GetCurrentThreadId() { return 0; }
