/*
 * Gives each thread a Win32-style message queue and keeps the table of windows. Posted messages
 * wait in the owner thread's `posted` list until Peek or Get takes them; sent ones go to its
 * `sent` list, and the sender waits until the owner runs the window procedure from inside one of
 * its own message calls. Table and queues are guarded by PlatformLock(), and changes are announced
 * through PlatformCv(). Functions ending in Locked expect that lock to be held, and window
 * procedures are called with it released.
 */
#include "platform/msg.h"

#include <algorithm>
#include <map>
#include <string>
#include <thread>

#include "platform/thread.h"
#include "platform/thread_state.h"
#include "platform/window_internal.h"

namespace {

// `owner` is the id of the creating thread, the one on which sent and dispatched messages run
// `proc`. Properties and item texts vanish with the entry.
struct Window {
  DWORD owner = 0;
  WNDPROC proc = nullptr;
  std::map<std::string, HANDLE> props;
  std::map<int, std::string> texts;
};

// Handles are numbers that are never given out twice, so a stale handle is only unknown.
struct WindowTable {
  std::map<uintptr_t, Window> windows;
  uintptr_t next = 0x10000;
};

// Never freed, so threads still running while the program exits can go on using it.
WindowTable &W() {
  static WindowTable *s = new WindowTable;
  return *s;
}

// The pointer is good only while the lock is held, since another thread may erase its entry
// afterwards. Code that unlocks must copy what it needs first.
Window *FindWindowLocked(HWND hWnd) {
  auto it = W().windows.find((uintptr_t)hWnd);
  return it == W().windows.end() ? nullptr : &it->second;
}

// A null window accepts every message, and a filter of 0 to 0 accepts every number. Otherwise both
// ends of the range are included.
bool Matches(const MSG &m, HWND hWnd, UINT filterMin, UINT filterMax) {
  if (hWnd && m.hwnd != hWnd) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return m.message >= filterMin && m.message <= filterMax;
}

MSG MakeMsg(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hWnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = timeGetTime();
  return m;
}

// Takes the next message for the caller of Peek or Get; false when there is none.
// A thread told to stop is handed WM_QUIT before anything else.
bool TakeMessageLocked(ThreadState &self, MSG *pMsg, HWND hWnd, UINT filterMin, UINT filterMax, bool remove) {
  // The flag is not cleared here, so every further call gets WM_QUIT again, whatever window or
  // filter it asks for.
  if (self.stopRequested) {
    *pMsg = MakeMsg(nullptr, WM_QUIT, 0, 0);
    return true;
  }
  for (auto it = self.posted.begin(); it != self.posted.end(); ++it) {
    if (!Matches(*it, hWnd, filterMin, filterMax)) continue;
    *pMsg = *it;
    if (remove) {
      self.posted.erase(it);
      // The message just taken may have been the last WM_QUIT in the queue, so the flag has to be
      // worked out afresh.
      if (pMsg->message == WM_QUIT) NoteQuitAskedLocked(self);
    }
    return true;
  }
  // The quit from PostQuitMessage() comes only when no posted message matches, so waiting work is
  // handled first. It ignores the filter, and a peek without removal leaves it in place.
  if (self.quitPosted) {
    *pMsg = MakeMsg(nullptr, WM_QUIT, (WPARAM)self.quitCode, 0);
    if (remove) self.quitPosted = false;
    return true;
  }
  return false;
}

// The UI thread also waits for the window's events, which come with no signal:
// it reads them every few milliseconds.
void WaitForWork(std::unique_lock<std::mutex> &lock, bool bUIThread) {
  // Other threads sleep until something is announced. Waking up proves nothing, so callers loop
  // and test their condition again.
  if (!bUIThread) {
    PlatformCv().wait(lock);
    return;
  }
  PlatformCv().wait_for(lock, std::chrono::milliseconds(4));
  // The queues may change while the lock is released here, which is one more reason for callers to
  // look again.
  lock.unlock();
  PumpWindowEvents();
  lock.lock();
}

// Returns the longest length up to nMax that does not split a two-byte Shift-JIS character. For a
// single byte followed by a pair, a limit of 2 gives 1, because the pair would end at 3. A lead
// byte without a valid trail byte counts as one.
size_t SJISCut(const std::string &text, size_t nMax) {
  size_t i = 0;
  while (i < text.size()) {
    bool pair = i + 1 < text.size() && IsSJISLeadByte((unsigned char)text[i]) &&
                IsSJISTrailByte((unsigned char)text[i + 1]);
    size_t step = pair ? 2 : 1;
    if (i + step > nMax) break;
    i += step;
  }
  return i;
}

}  // namespace

// Runs everything other threads have sent to this one and tells whether there was anything. The
// lock is released around each call, so the caller must treat shared state as changed.
bool HandleSentLocked(std::unique_lock<std::mutex> &lock, ThreadState &self) {
  bool any = false;
  while (!self.sent.empty()) {
    std::shared_ptr<SentMessage> sm = self.sent.front();
    self.sent.pop_front();
    WNDPROC proc = nullptr;
    if (!sm->call) {
      Window *w = FindWindowLocked(sm->hwnd);
      // The window is looked up now, not when the message was sent. If it has gone, the result is
      // 0, but the message is still marked done so that its sender wakes.
      if (w && w->owner == self.id) proc = w->proc;
    }
    lock.unlock();
    LRESULT r = 0;
    if (sm->call)
      r = sm->call();
    else if (proc)
      r = proc(sm->hwnd, sm->message, sm->wParam, sm->lParam);
    lock.lock();
    sm->result = r;
    sm->done = true;
    PlatformCv().notify_all();
    any = true;
  }
  return any;
}

// Works out quitAsked again from the stop request and the posted queue. Needed after posted
// messages were removed; a quit from PostQuitMessage() is not counted.
void NoteQuitAskedLocked(ThreadState &self) {
  bool asked = self.stopRequested;
  for (auto it = self.posted.begin(); !asked && it != self.posted.end(); ++it) asked = it->message == WM_QUIT;
  self.quitAsked.store(asked, std::memory_order_relaxed);
}

static bool QuitWaitingLocked(const ThreadState &self) {
  if (self.quitPosted) return true;
  for (const MSG &m : self.posted)
    if (m.message == WM_QUIT) return true;
  return false;
}

// Queues the message for the target and waits for its result. Gives 0 when the target has ended or
// this thread is itself being told to quit.
LRESULT SendToThreadLocked(std::unique_lock<std::mutex> &lock, ThreadState &self,
                           const std::shared_ptr<ThreadState> &target, std::shared_ptr<SentMessage> sm) {
  self.hasQueue = true;
  target->sent.push_back(sm);
  PlatformCv().notify_all();
  for (;;) {
    PassGateLocked(lock, self);
    if (sm->done) return sm->result;
    // A sender asked to quit (WM_QUIT waiting in its queue) gives up too: the
    // thread that stops it may be the very one it waits for.
    if (self.stopRequested || target->ended || QuitWaitingLocked(self)) {
      // Taken back so that a target which has not started on it never will. If it is already
      // running, the target holds its own reference and the result is simply dropped.
      auto &q = target->sent;
      q.erase(std::remove(q.begin(), q.end(), sm), q.end());
      return 0;
    }
    // Whoever we wait for may itself be sending to us.
    if (HandleSentLocked(lock, self)) continue;
    PlatformCv().wait(lock);
  }
}

// Drops the thread's queues and its windows, without sending WM_DESTROY. Dropped sends are not
// marked done: their senders wake from the final notify and leave through the test of
// target->ended.
void EndThreadMessagesLocked(ThreadState &self) {
  self.sent.clear();
  self.posted.clear();
  NoteQuitAskedLocked(self);
  for (auto it = W().windows.begin(); it != W().windows.end();) {
    if (it->second.owner == self.id)
      it = W().windows.erase(it);
    else
      ++it;
  }
  PlatformCv().notify_all();
}

// Fails for an unknown window, and for a null one too, as no table entry has handle 0. Messages
// without a window go through PostThreadMessageA().
BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(PlatformLock());
  Window *w = FindWindowLocked(hWnd);
  if (!w) return FALSE;
  auto owner = FindThreadState(w->owner);
  if (!owner) return FALSE;
  owner->posted.push_back(MakeMsg(hWnd, msg, wParam, lParam));
  if (msg == WM_QUIT) owner->quitAsked = true;
  PlatformCv().notify_all();
  return TRUE;
}

LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto self = CurrentThreadState();
  std::unique_lock<std::mutex> lock(PlatformLock());
  Window *w = FindWindowLocked(hWnd);
  if (!w) return 0;
  self->hasQueue = true;
  // A window of the calling thread gets its message at once, with no queue. The lock must be
  // released first, because the procedure may call back into these functions and the mutex is not
  // recursive.
  if (w->owner == self->id) {
    WNDPROC proc = w->proc;
    lock.unlock();
    return proc ? proc(hWnd, msg, wParam, lParam) : 0;
  }
  auto target = FindThreadState(w->owner);
  if (!target) return 0;
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hWnd;
  sm->message = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  return SendToThreadLocked(lock, *self, target, sm);
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(PlatformLock());
  auto target = FindThreadState(threadId);
  // A thread counts as having a queue only after one of its own calls here, such as GetMessageA(),
  // has set hasQueue. Posting to a thread that has just started can therefore fail.
  if (!target || !target->hasQueue) return FALSE;
  target->posted.push_back(MakeMsg(nullptr, msg, wParam, lParam));
  if (msg == WM_QUIT) target->quitAsked = true;
  PlatformCv().notify_all();
  return TRUE;
}

// The UI thread reads the main window's events whenever it asks for messages, so
// every loop of it (the main loop, a modal dialog's, a box's) keeps the window alive.
BOOL PeekMessageA(MSG *pMsg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  PumpWindowEvents();
  auto self = CurrentThreadState();
  std::unique_lock<std::mutex> lock(PlatformLock());
  self->hasQueue = true;
  PassGateLocked(lock, *self);
  HandleSentLocked(lock, *self);
  // Even without a place for a message, the call has pumped window events and answered sent
  // messages.
  if (!pMsg) return FALSE;
  return TakeMessageLocked(*self, pMsg, hWnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Takes all of this thread's messages with exactly this window and number in one go. The partition
// is stable, so those taken and those left both keep their order.
size_t TakePostedMessages(HWND hWnd, UINT msg, std::vector<MSG> &out) {
  out.clear();
  auto self = CurrentThreadState();
  std::lock_guard<std::mutex> lock(PlatformLock());
  auto &q = self->posted;
  auto keep = std::stable_partition(q.begin(), q.end(), [&](const MSG &m) { return m.hwnd != hWnd || m.message != msg; });
  out.assign(keep, q.end());
  q.erase(keep, q.end());
  return out.size();
}

// Blocks until a message matches. Returns 0 for WM_QUIT, 1 for others and -1 for a null pMsg, so a
// loop that tests only for nonzero would treat -1 as a message.
BOOL GetMessageA(MSG *pMsg, HWND hWnd, UINT filterMin, UINT filterMax) {
  if (!pMsg) return -1;
  auto self = CurrentThreadState();
  std::unique_lock<std::mutex> lock(PlatformLock());
  self->hasQueue = true;
  bool ui = IsUIThread();
  for (;;) {
    PassGateLocked(lock, *self);
    HandleSentLocked(lock, *self);
    if (TakeMessageLocked(*self, pMsg, hWnd, filterMin, filterMax, true)) return pMsg->message == WM_QUIT ? 0 : 1;
    WaitForWork(lock, ui);
  }
}

// Returns as soon as a sent message was handled or anything is queued, taking nothing from the
// queue itself.
BOOL WaitMessage() {
  auto self = CurrentThreadState();
  std::unique_lock<std::mutex> lock(PlatformLock());
  self->hasQueue = true;
  bool ui = IsUIThread();
  for (;;) {
    PassGateLocked(lock, *self);
    if (HandleSentLocked(lock, *self)) return TRUE;
    if (!self->posted.empty() || self->quitPosted || self->stopRequested) return TRUE;
    WaitForWork(lock, ui);
  }
}

void PostQuitMessage(int exitCode) {
  auto self = CurrentThreadState();
  std::lock_guard<std::mutex> lock(PlatformLock());
  self->hasQueue = true;
  // A flag rather than a queued message: calling twice still gives one WM_QUIT, with the later
  // code.
  self->quitPosted = true;
  self->quitCode = exitCode;
  PlatformCv().notify_all();
}

HWND CreateWindowHandle(WNDPROC proc) {
  auto self = CurrentThreadState();
  std::lock_guard<std::mutex> lock(PlatformLock());
  self->hasQueue = true;
  uintptr_t h = W().next;
  W().next += 4;
  Window &w = W().windows[h];
  w.owner = self->id;
  w.proc = proc;
  return (HWND)h;
}

// Only the owning thread may destroy a window. The entry stays in the table while WM_DESTROY runs,
// so the procedure can still use the handle.
BOOL DestroyWindow(HWND hWnd) {
  auto self = CurrentThreadState();
  std::unique_lock<std::mutex> lock(PlatformLock());
  Window *w = FindWindowLocked(hWnd);
  if (!w || w->owner != self->id) return FALSE;
  WNDPROC proc = w->proc;
  lock.unlock();
  if (proc) proc(hWnd, WM_DESTROY, 0, 0);
  lock.lock();
  // Erased by handle, as the pointer found earlier may have gone stale while the lock was
  // released.
  W().windows.erase((uintptr_t)hWnd);
  auto &q = self->posted;
  // Messages still waiting for the window go with it. A WM_QUIT may be among them, hence the
  // recount that follows.
  q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG &m) { return m.hwnd == hWnd; }), q.end());
  NoteQuitAskedLocked(*self);
  lock.unlock();
  WindowForget(hWnd);
  return TRUE;
}

BOOL IsWindow(HWND hWnd) {
  std::lock_guard<std::mutex> lock(PlatformLock());
  return FindWindowLocked(hWnd) ? TRUE : FALSE;
}

// Calls the procedure only on the thread that owns the window; messages without a window are
// ignored and give 0.
LRESULT DispatchMessageA(const MSG *pMsg) {
  if (!pMsg || !pMsg->hwnd) return 0;
  auto self = CurrentThreadState();
  std::unique_lock<std::mutex> lock(PlatformLock());
  Window *w = FindWindowLocked(pMsg->hwnd);
  if (!w || w->owner != self->id || !w->proc) return 0;
  WNDPROC proc = w->proc;
  lock.unlock();
  return proc(pMsg->hwnd, pMsg->message, pMsg->wParam, pMsg->lParam);
}

BOOL TranslateMessage(const MSG *) { return FALSE; }

// Closing destroys the window by default; a procedure that wants to stay open must handle WM_CLOSE
// itself.
LRESULT DefWindowProcA(HWND hWnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE) DestroyWindow(hWnd);
  return 0;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hWnd, msg, wParam, lParam) : 0;
}

intptr_t GetWindowLongPtrA(HWND hWnd, int index) {
  std::lock_guard<std::mutex> lock(PlatformLock());
  Window *w = FindWindowLocked(hWnd);
  if (!w || index != GWLP_WNDPROC) return 0;
  return (intptr_t)w->proc;
}

// Swaps the window procedure and returns the former one, which the new procedure can pass to
// CallWindowProcA() for what it does not handle. Any other index changes nothing and gives 0.
intptr_t SetWindowLongPtrA(HWND hWnd, int index, intptr_t value) {
  std::lock_guard<std::mutex> lock(PlatformLock());
  Window *w = FindWindowLocked(hWnd);
  if (!w || index != GWLP_WNDPROC) return 0;
  intptr_t old = (intptr_t)w->proc;
  w->proc = (WNDPROC)value;
  return old;
}

BOOL SetPropA(HWND hWnd, const char *name, HANDLE data) {
  if (!name) return FALSE;
  std::lock_guard<std::mutex> lock(PlatformLock());
  Window *w = FindWindowLocked(hWnd);
  if (!w) return FALSE;
  // Replaces a value already stored under this name. The table never frees the handles it holds.
  w->props[name] = data;
  return TRUE;
}

HANDLE GetPropA(HWND hWnd, const char *name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lock(PlatformLock());
  Window *w = FindWindowLocked(hWnd);
  if (!w) return nullptr;
  auto it = w->props.find(name);
  return it == w->props.end() ? nullptr : it->second;
}

// Forgets the property and hands its value back, so the caller can release what it refers to.
HANDLE RemovePropA(HWND hWnd, const char *name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lock(PlatformLock());
  Window *w = FindWindowLocked(hWnd);
  if (!w) return nullptr;
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

// cchMax counts the terminating zero: with 1 the result is an empty string. An unknown window or
// item also leaves buf empty, and text too long is cut between characters, not inside one.
int GetDlgItemTextA(HWND hDlg, int id, char *buf, int cchMax) {
  if (!buf || cchMax <= 0) return 0;
  std::lock_guard<std::mutex> lock(PlatformLock());
  buf[0] = '\0';
  Window *w = FindWindowLocked(hDlg);
  if (!w) return 0;
  auto it = w->texts.find(id);
  if (it == w->texts.end()) return 0;
  size_t n = SJISCut(it->second, (size_t)cchMax - 1);
  it->second.copy(buf, n);
  buf[n] = '\0';
  return (int)n;
}

// Any id is accepted and gets its entry on first use. A null text is stored as an empty one.
BOOL SetDlgItemTextA(HWND hDlg, int id, const char *text) {
  std::lock_guard<std::mutex> lock(PlatformLock());
  Window *w = FindWindowLocked(hDlg);
  if (!w) return FALSE;
  w->texts[id] = text ? text : "";
  return TRUE;
}
