// Threads: start, wait, close, suspend, resume and stop.
//
// Suspension is cooperative: a suspended thread stops at its next Sleep, wait or
// message call and stays there until its count is back to 0. Terminating is a stop
// request: the thread's waits, sleeps and message calls return at once (GetMessage and
// PeekMessage hand it WM_QUIT, a SendMessage in progress gives up); when the thread has
// not ended 200 ms later it is logged and left running, detached, since a thread cannot
// be killed safely here. Its handle counts as ended from then on.
#pragma once

#include "platform/base.h"

typedef unsigned (*THREADBODY)(void *arg);

// Starts body(arg) at once with the default stack; the id goes to *pThreadId.
// Returns the handle, or 0 when the thread cannot be started.
uintptr_t _beginthreadex(void *security, unsigned stackSize, THREADBODY body, void *arg, unsigned initFlag,
                         unsigned *pThreadId);
// WAIT_OBJECT_0 once the thread has ended, WAIT_TIMEOUT, or WAIT_FAILED for a bad handle.
DWORD WaitForSingleObject(HANDLE hThread, DWORD ms);
// Forgets the handle; a thread still running goes on, detached.
BOOL CloseHandle(HANDLE hThread);
// The suspend count before the call, or (DWORD)-1 for a bad handle.
DWORD SuspendThread(HANDLE hThread);
DWORD ResumeThread(HANDLE hThread);
BOOL TerminateThread(HANDLE hThread, DWORD exitCode);
// Tests: TRUE while the thread waits in its suspend gate.
BOOL IsThreadParked(HANDLE hThread);

// The process's first thread: it alone talks to SDL's video and event functions.
bool IsUIThread();
