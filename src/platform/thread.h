// Threads: start, wait, close, suspend, resume and stop.
//
// Suspension is cooperative: a suspended thread stops at its next Sleep, wait or
// message call and stays there until its count is back to 0. Terminating is a stop
// request: the thread's waits, sleeps and message calls return at once (GetMessage and
// PeekMessage hand it WM_QUIT, a SendMessage in progress gives up) and IsQuitAsked turns
// TRUE for it; when the thread has not ended kStopGraceMs later it is logged and left
// running, detached, since a thread cannot be killed safely here. Its handle counts as
// ended from then on, and ThreadsLeftRunning counts it until it does end: whoever
// stopped it must then not destroy anything the thread may still use.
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
constexpr DWORD kStopGraceMs = 1000;
// TRUE when another thread has asked the calling one to end: a WM_QUIT posted to it
// waits in its queue, or it was told to stop. It takes no lock, so that long work
// can look at it between its steps and give up early.
BOOL IsQuitAsked();
// Threads that TerminateThread left running and that have not ended since.
int ThreadsLeftRunning();
// Tests: TRUE while the thread waits in its suspend gate.
BOOL IsThreadParked(HANDLE hThread);

// The process's first thread: it alone talks to SDL's video and event functions.
bool IsUIThread();
