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
  if (m_hThread) Exit();
  unsigned id = 0;
  uintptr_t h = _beginthreadex(nullptr, 0, body, arg, 0, &id);
  if (!h) return 0;
  m_dwThreadID = id;
  m_hThread = (HANDLE)h;
  return 1;
}

void cThread::Wait() {
  if (!m_hThread) return;
  while (WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT) Sleep(1);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

int cThread::Suspend() {
  if (!m_hThread) return 1;
  return SuspendThread(m_hThread) != (DWORD)-1 ? 1 : 0;
}

int cThread::Resume() {
  if (!m_hThread) return 1;
  return ResumeThread(m_hThread) != (DWORD)-1 ? 1 : 0;
}

void cThread::Exit() {
  if (!m_hThread) return;
  // Resume fails only for a handle that is no thread, which trying again does not mend.
  Resume();
  ECLogF("Exit A");
  PostThreadMessageA(m_dwThreadID, WM_QUIT, 0, 0);
  ECLogF("Exit B");
  ECLogF("Exit C");
  int nPolls = 0;
  while (WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT) {
    Sleep(1);
    PostThreadMessageA(m_dwThreadID, WM_QUIT, 0, 0);
    if (++nPolls >= 200) {
      TerminateThread(m_hThread, 0);
      ++g_nThreadTerminations;
    }
  }
  ECLogF("Exit D");
  CloseHandle(m_hThread);
  m_hThread = nullptr;
  ECLogF("Exit E");
}
