// Inside the platform layer only: what every thread carries for its message
// queue, its suspend gate and its stop request. One lock guards all of it, so
// that messages, waits and stops never need a lock order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/msg.h"

struct ThreadState;

// A message sent to another thread; the sender waits until done is set.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::function<LRESULT()> call;  // set for internal requests (message boxes) instead of a window
  LRESULT result = 0;
  bool done = false;
};

struct ThreadState {
  DWORD id = 0;
  bool hasQueue = false;       // a thread gets its queue with its first message call
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quitPosted = false;
  int quitCode = 0;
  int suspendCount = 0;
  bool stopRequested = false;
  // Another thread asked this one to end: a WM_QUIT waits in posted, or it was
  // told to stop. Kept under the lock, read without it (IsQuitAsked).
  std::atomic<bool> quitAsked{false};
  bool parked = false;  // waiting in its suspend gate
  bool leftRunning = false;  // told to stop, did not end in time, still runs
  bool ended = false;
};

std::mutex &PlatformLock();
// Woken for every post, send, reply, resume, stop and thread end; waiters re-check.
std::condition_variable &PlatformCv();
// The calling thread's state, made on first use (also for threads we did not start).
std::shared_ptr<ThreadState> CurrentThreadState();
std::shared_ptr<ThreadState> FindThreadState(DWORD id);
// With the lock held: waits while the thread is suspended (a stopped thread passes).
void PassGateLocked(std::unique_lock<std::mutex> &lock, ThreadState &self);
// With the lock held: runs every message sent to this thread (unlocking around each call).
// True when at least one ran.
bool HandleSentLocked(std::unique_lock<std::mutex> &lock, ThreadState &self);
// Sends a request to the target thread and waits for its reply, handling messages sent
// to the caller meanwhile. Returns 0 when the target ends or the caller is told to stop
// (asked to stop, or a WM_QUIT waits in its queue).
LRESULT SendToThreadLocked(std::unique_lock<std::mutex> &lock, ThreadState &self,
                           const std::shared_ptr<ThreadState> &target, std::shared_ptr<SentMessage> sm);
// With the lock held, after posted or stopRequested changed: quitAsked anew.
void NoteQuitAskedLocked(ThreadState &self);
// Called once when a thread ends: its pending senders are released and its windows go.
void EndThreadMessagesLocked(ThreadState &self);
DWORD GetUIThreadId();
