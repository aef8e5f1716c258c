#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <deque>

#include "platform/thread.h"
#include "platform/thread_state.h"
#include "platform/window.h"

namespace {

struct Script {
  std::mutex lock;
  bool active = false;
  bool onUIThread = false;
  std::deque<int> answers;
  std::vector<MessageBoxRecord> log;
};

std::atomic<MessageBoxDrawer> s_Drawer{nullptr};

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
  S().log.push_back(r);
  if (S().answers.empty()) return FirstButton(type);
  int answer = S().answers.front();
  S().answers.pop_front();
  return answer;
}

// A headless run (SDL's dummy video) has nobody to press a button: no box is shown
// there, even when some other display would take one.
bool Headless() {
  const char *driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return driver && std::strcmp(driver, "dummy") == 0;
}

int ShowSDLBox(const char *text, const char *caption, UINT type) {
  if (Headless()) {
    PlatformLog("message box not shown (headless): %s: %s", caption ? caption : "", text ? text : "");
    return 0;
  }
  std::string utf8Text = SJISToUTF8(text ? text : "");
  std::string utf8Caption = SJISToUTF8(caption ? caption : "");
  SDL_MessageBoxButtonData buttons[2] = {};
  int count = 1;
  int closed = IDOK;
  switch (Buttons(type)) {
    case MB_OKCANCEL:
      buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
      buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, u8"キャンセル"};
      count = 2;
      closed = IDCANCEL;
      break;
    case MB_YESNO:
      buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, u8"はい"};
      buttons[1] = {0, IDNO, u8"いいえ"};
      count = 2;
      closed = IDNO;
      break;
    default:
      buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
      break;
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
  if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
  SDL_MessageBoxData data = {};
  data.flags = flags | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.title = utf8Caption.c_str();
  data.message = utf8Text.c_str();
  data.numbuttons = count;
  data.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) < 0) {
    // The text must not be lost when no box can be shown (no display).
    PlatformLog("message box not shown (%s): %s: %s", SDL_GetError(), caption ? caption : "", text ? text : "");
    return 0;
  }
  return pressed < 0 ? closed : pressed;
}

int ShowHere(const char *text, const char *caption, UINT type) {
  bool scripted;
  {
    std::lock_guard<std::mutex> lock(S().lock);
    scripted = S().active;
  }
  if (scripted) return AnswerFromScript(text, caption, type);
  MessageBoxDrawer drawer = s_Drawer;
  if (drawer && !Headless()) {
    int r = drawer(nullptr, text, caption, type);
    if (r) return r;
  }
  return ShowSDLBox(text, caption, type);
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

void SetMessageBoxDrawer(MessageBoxDrawer drawer) { s_Drawer = drawer; }
