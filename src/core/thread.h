// One thread of the program: started with a body, waited for, suspended, resumed and
// stopped from outside through its message queue.
#pragma once

#include <atomic>

#include "platform/thread.h"

class cThread {
public:
  // Read by the window thread while the thread that starts and waits changes them.
  std::atomic<DWORD> m_dwThreadID{0};
  std::atomic<HANDLE> m_hThread{nullptr};

  cThread() = default;
  ~cThread();
  cThread(const cThread &) = delete;
  cThread &operator=(const cThread &) = delete;

  // A thread still held by this object is ended first. 1 on success, 0 when the thread
  // cannot be started.
  int Create(THREADBODY body, void *arg);
  // Polls every 1 ms until the thread has ended, then closes its handle (unless the
  // one stopping it already did). Gives up, leaving the handle, when the calling
  // thread is asked to quit.
  void Wait();
  // True while the thread runs (started and not yet ended), whoever holds its handle.
  bool IsRunning();
  int Suspend();
  int Resume();
  // WM_QUIT, then polls every 1 ms (posting WM_QUIT again); after 200 polls the thread
  // is terminated: told to stop and waited for a while longer. A game thread leaves its
  // frame at its next command step once WM_QUIT was posted (IsQuitAsked). One that
  // still runs after all that is left running, and ThreadsLeftRunning counts it: the
  // caller must then destroy nothing the thread uses.
  void Exit();
};

extern cThread thGame;
extern cThread thPause;
extern cThread thRanking;
extern cThread thLoadStage;

// How many times Exit had to terminate a thread; tests read it.
extern std::atomic<int> g_nThreadTerminations;
