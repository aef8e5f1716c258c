#include "platform/thread.h"

#include <atomic>
#include <map>
#include <thread>

#include "platform/thread_state.h"

namespace {

// The layer's state is made once and never destroyed: the program's global objects
// (the thread wrappers among them) still stop their threads while the process ends.
struct Registry {
  std::mutex lock;
  std::condition_variable cv;
  std::map<DWORD, std::weak_ptr<ThreadState>> threads;
  struct Handle {
    std::shared_ptr<ThreadState> state;
    std::thread thread;
    bool abandoned = false;  // asked to stop, never did, left running
  };
  std::map<uintptr_t, Handle> handles;
  std::atomic<int> leftRunning{0};  // threads left running that have not ended since
  DWORD nextThreadId = 1;
  uintptr_t nextHandle = 0x1000;
};

Registry &R() {
  static Registry *s = new Registry;
  return *s;
}

void EndThreadLocked(ThreadState &self) {
  if (self.ended) return;
  self.ended = true;
  if (self.leftRunning) --R().leftRunning;
  EndThreadMessagesLocked(self);
  R().threads.erase(self.id);
  R().cv.notify_all();
}

std::shared_ptr<ThreadState> NewStateLocked() {
  auto state = std::make_shared<ThreadState>();
  state->id = R().nextThreadId++;
  R().threads[state->id] = state;
  return state;
}

// Ends the bookkeeping of a thread the layer did not start (the first thread, test threads).
struct ThreadHolder {
  std::shared_ptr<ThreadState> state;
  ~ThreadHolder() {
    if (!state) return;
    std::lock_guard<std::mutex> lock(R().lock);
    EndThreadLocked(*state);
  }
};
thread_local ThreadHolder t_Holder;

Registry::Handle *FindHandleLocked(HANDLE h) {
  auto it = R().handles.find((uintptr_t)h);
  return it == R().handles.end() ? nullptr : &it->second;
}

bool SignalledLocked(const Registry::Handle &h) { return h.abandoned || h.state->ended; }

// Static start-up runs on the process's first thread: that makes it the UI thread.
[[maybe_unused]] const DWORD s_UIThreadAtStart = GetUIThreadId();

}  // namespace

std::mutex &PlatformLock() { return R().lock; }

std::condition_variable &PlatformCv() { return R().cv; }

std::shared_ptr<ThreadState> CurrentThreadState() {
  if (!t_Holder.state) {
    std::lock_guard<std::mutex> lock(R().lock);
    t_Holder.state = NewStateLocked();
  }
  return t_Holder.state;
}

std::shared_ptr<ThreadState> FindThreadState(DWORD id) {
  auto it = R().threads.find(id);
  return it == R().threads.end() ? nullptr : it->second.lock();
}

DWORD GetUIThreadId() {
  static const DWORD s_Id = CurrentThreadState()->id;
  return s_Id;
}

bool IsUIThread() { return GetCurrentThreadId() == GetUIThreadId(); }

DWORD GetCurrentThreadId() { return CurrentThreadState()->id; }

void PassGateLocked(std::unique_lock<std::mutex> &lock, ThreadState &self) {
  auto open = [&] { return self.suspendCount <= 0 || self.stopRequested; };
  if (open()) return;
  self.parked = true;
  R().cv.wait(lock, open);
  self.parked = false;
}

BOOL IsQuitAsked() {
  const ThreadState *self = t_Holder.state.get();
  return self && self->quitAsked.load(std::memory_order_relaxed) ? TRUE : FALSE;
}

int ThreadsLeftRunning() { return R().leftRunning; }

BOOL IsThreadParked(HANDLE hThread) {
  std::lock_guard<std::mutex> lock(R().lock);
  Registry::Handle *h = FindHandleLocked(hThread);
  return h && h->state->parked ? TRUE : FALSE;
}

void Sleep(DWORD ms) {
  auto self = CurrentThreadState();
  std::unique_lock<std::mutex> lock(R().lock);
  PassGateLocked(lock, *self);
  if (self->stopRequested) {
    // A stopped thread that still loops must not spin.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms ? 1 : 0));
    return;
  }
  if (ms == 0) {
    lock.unlock();
    std::this_thread::yield();
    lock.lock();
  } else {
    R().cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return self->stopRequested; });
  }
  PassGateLocked(lock, *self);
}

uintptr_t _beginthreadex(void *, unsigned, THREADBODY body, void *arg, unsigned, unsigned *pThreadId) {
  if (!body) return 0;
  std::unique_lock<std::mutex> lock(R().lock);
  auto state = NewStateLocked();
  // The queue exists from the start: a post made before the body's first message
  // call is kept, and one made after the thread ended fails.
  state->hasQueue = true;
  uintptr_t h = R().nextHandle;
  R().nextHandle += 4;
  Registry::Handle &entry = R().handles[h];
  entry.state = state;
  try {
    entry.thread = std::thread([state, body, arg] {
      t_Holder.state = state;
      body(arg);
      std::lock_guard<std::mutex> guard(R().lock);
      EndThreadLocked(*state);
    });
  } catch (const std::system_error &) {
    R().handles.erase(h);
    R().threads.erase(state->id);
    return 0;
  }
  if (pThreadId) *pThreadId = state->id;
  return h;
}

DWORD WaitForSingleObject(HANDLE hThread, DWORD ms) {
  auto self = CurrentThreadState();
  std::unique_lock<std::mutex> lock(R().lock);
  PassGateLocked(lock, *self);
  Registry::Handle *h = FindHandleLocked(hThread);
  if (!h) return WAIT_FAILED;
  auto done = [&] {
    Registry::Handle *e = FindHandleLocked(hThread);
    return !e || SignalledLocked(*e) || self->stopRequested;
  };
  if (ms == INFINITE)
    R().cv.wait(lock, done);
  else if (ms > 0)
    R().cv.wait_for(lock, std::chrono::milliseconds(ms), done);
  h = FindHandleLocked(hThread);
  if (!h) return WAIT_FAILED;
  return SignalledLocked(*h) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE hThread) {
  // Two threads may close one handle (a waiter and the one stopping it): one of
  // them takes it and joins, under a lock of its own so that the other returns
  // only once that join is over; the registry's lock is not held meanwhile,
  // since the ending thread still needs it.
  static std::mutex *s_JoinLock = new std::mutex;
  std::lock_guard<std::mutex> join(*s_JoinLock);
  std::thread t;
  bool ended;
  {
    std::lock_guard<std::mutex> lock(R().lock);
    Registry::Handle *h = FindHandleLocked(hThread);
    if (!h) return FALSE;
    t = std::move(h->thread);
    ended = h->state->ended;
    R().handles.erase((uintptr_t)hThread);
  }
  if (t.joinable()) {
    if (ended)
      t.join();
    else
      t.detach();
  }
  return TRUE;
}

DWORD SuspendThread(HANDLE hThread) {
  std::unique_lock<std::mutex> lock(R().lock);
  Registry::Handle *h = FindHandleLocked(hThread);
  if (!h) return (DWORD)-1;
  auto state = h->state;
  DWORD before = (DWORD)state->suspendCount++;
  // A thread waiting for messages goes round to its gate and stops there.
  R().cv.notify_all();
  // A thread that suspends itself stops right here.
  if (state == t_Holder.state) PassGateLocked(lock, *state);
  return before;
}

DWORD ResumeThread(HANDLE hThread) {
  std::lock_guard<std::mutex> lock(R().lock);
  Registry::Handle *h = FindHandleLocked(hThread);
  if (!h) return (DWORD)-1;
  DWORD before = (DWORD)h->state->suspendCount;
  if (h->state->suspendCount > 0) --h->state->suspendCount;
  R().cv.notify_all();
  return before;
}

BOOL TerminateThread(HANDLE hThread, DWORD) {
  std::unique_lock<std::mutex> lock(R().lock);
  Registry::Handle *h = FindHandleLocked(hThread);
  if (!h) return FALSE;
  if (SignalledLocked(*h)) return TRUE;
  auto state = h->state;
  state->stopRequested = true;
  NoteQuitAskedLocked(*state);
  R().cv.notify_all();
  // A thread that passes a Sleep, wait or message call, or looks at IsQuitAsked
  // between its steps, ends well within this.
  R().cv.wait_for(lock, std::chrono::milliseconds(kStopGraceMs), [&] { return state->ended; });
  h = FindHandleLocked(hThread);
  if (!h || state->ended) return TRUE;
  h->abandoned = true;
  state->leftRunning = true;
  ++R().leftRunning;
  if (h->thread.joinable()) h->thread.detach();
  R().cv.notify_all();
  DWORD id = state->id;
  lock.unlock();
  PlatformLog("thread %u did not stop when asked; it is left running", (unsigned)id);
  return TRUE;
}
