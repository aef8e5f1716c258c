#include "core/thread.h"

#include "core/report.h"
#include "platform/msg.h"

cThread thGame;
cThread thPause;
cThread thRanking;
cThread thLoadStage;

std::atomic<int> g_nThreadTerminations{0};

cThread::~cThread() { Exit(); }

int cThread::Create(THREADBODY body, void *arg) {
  // Starting over a thread that is still held would lose it: end it first.
  if (m_hThread.load()) Exit();
  unsigned id = 0;
  uintptr_t h = _beginthreadex(nullptr, 0, body, arg, 0, &id);
  if (!h) return 0;
  m_dwThreadID = id;
  m_hThread = (HANDLE)h;
  return 1;
}

// The caller itself asked to quit (WM_QUIT waits for it, or it was told to stop).
static bool QuitAsked() {
  MSG m;
  return PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

// Closes the handle once: a waiter and the thread stopping it may both get here.
static void Collect(std::atomic<HANDLE> &slot, HANDLE h) {
  if (slot.compare_exchange_strong(h, nullptr)) CloseHandle(h);
}

void cThread::Wait() {
  HANDLE h = m_hThread;
  if (!h) return;
  // WAIT_FAILED: someone else collected the thread meanwhile.
  while (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) {
    if (QuitAsked()) return;
    Sleep(1);
  }
  Collect(m_hThread, h);
}

bool cThread::IsRunning() {
  HANDLE h = m_hThread;
  return h && WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
}

int cThread::Suspend() {
  HANDLE h = m_hThread;
  if (!h) return 1;
  return SuspendThread(h) != (DWORD)-1 ? 1 : 0;
}

int cThread::Resume() {
  HANDLE h = m_hThread;
  if (!h) return 1;
  return ResumeThread(h) != (DWORD)-1 ? 1 : 0;
}

void cThread::Exit() {
  HANDLE h = m_hThread;
  if (!h) return;
  // Resume fails only for a handle that is no thread, which trying again does not mend.
  ResumeThread(h);
  ECLogF("Exit A");
  PostThreadMessageA(m_dwThreadID, WM_QUIT, 0, 0);
  ECLogF("Exit B");
  ECLogF("Exit C");
  int nPolls = 0;
  // WAIT_FAILED: a waiter collected the thread meanwhile.
  while (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) {
    Sleep(1);
    PostThreadMessageA(m_dwThreadID, WM_QUIT, 0, 0);
    if (++nPolls >= 200) {
      TerminateThread(h, 0);
      ++g_nThreadTerminations;
    }
  }
  ECLogF("Exit D");
  Collect(m_hThread, h);
  ECLogF("Exit E");
}
