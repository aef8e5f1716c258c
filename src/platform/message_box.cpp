// Message boxes: answered from a script in tests, otherwise drawn by the dialog layer
// on the UI thread, whichever thread asks.
#include <cstring>
#include <deque>

#include "platform/thread.h"
#include "platform/thread_state.h"
#include "platform/ui_internal.h"
#include "platform/window.h"

namespace {

struct Script {
  std::mutex lock;
  bool active = false;
  bool onUIThread = false;
  std::deque<int> answers;
  std::vector<MessageBoxRecord> log;
  size_t nAnswered = 0;
};

// A headless run may answer a box every step for hours: the record keeps the first
// boxes only, and counts the rest.
constexpr size_t kMaxBoxRecords = 1024;

Script &S() {
  static Script *s = new Script;
  return *s;
}

UINT Buttons(UINT type) { return type & 0x0F; }

int FirstButton(UINT type) { return Buttons(type) == MB_YESNO ? IDYES : IDOK; }

int AnswerFromScript(const char *text, const char *caption, UINT type) {
  std::lock_guard<std::mutex> lock(S().lock);
  MessageBoxRecord r;
  r.text = text ? text : "";
  r.caption = caption ? caption : "";
  r.type = type;
  r.threadId = GetCurrentThreadId();
  ++S().nAnswered;
  if (S().log.size() < kMaxBoxRecords) S().log.push_back(r);
  if (S().answers.empty()) return FirstButton(type);
  int answer = S().answers.front();
  S().answers.pop_front();
  return answer;
}

int ShowHere(const char *text, const char *caption, UINT type) {
  bool scripted;
  {
    std::lock_guard<std::mutex> lock(S().lock);
    scripted = S().active;
  }
  if (scripted) return AnswerFromScript(text, caption, type);
  return ui::ShowOurBox(text, caption, type);
}

}  // namespace

int MessageBoxA(HWND, const char *text, const char *caption, UINT type) {
  bool marshal;
  {
    std::lock_guard<std::mutex> lock(S().lock);
    marshal = !S().active || S().onUIThread;
  }
  if (!marshal || IsUIThread()) return ShowHere(text, caption, type);
  // SDL's video functions belong to the UI thread: the box is shown there.
  std::string t = text ? text : "", c = caption ? caption : "";
  auto self = CurrentThreadState();
  std::unique_lock<std::mutex> lock(PlatformLock());
  auto ui = FindThreadState(GetUIThreadId());
  if (!ui) return 0;
  auto sm = std::make_shared<SentMessage>();
  sm->call = [t, c, type] { return (LRESULT)ShowHere(t.c_str(), c.c_str(), type); };
  return (int)SendToThreadLocked(lock, *self, ui, sm);
}

void SetMessageBoxScript(const std::vector<int> &answers, bool bAnswerOnUIThread) {
  std::lock_guard<std::mutex> lock(S().lock);
  S().active = true;
  S().onUIThread = bAnswerOnUIThread;
  S().answers.assign(answers.begin(), answers.end());
  S().log.clear();
  S().nAnswered = 0;
}

void EndMessageBoxScript() {
  std::lock_guard<std::mutex> lock(S().lock);
  S().active = false;
  S().onUIThread = false;
  S().answers.clear();
}

std::vector<MessageBoxRecord> GetMessageBoxLog() {
  std::lock_guard<std::mutex> lock(S().lock);
  return S().log;
}

size_t GetMessageBoxCount() {
  std::lock_guard<std::mutex> lock(S().lock);
  return S().nAnswered;
}

