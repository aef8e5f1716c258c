// Dialogs over the main window: the dialog manager, controls, hook and input method.
// The drawing (Dear ImGui) is in ui_draw.cpp, the file browser in ui_files.cpp.
#include "platform/ui.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/input.h"
#include "platform/thread.h"
#include "platform/ui_internal.h"
#include "platform/window_internal.h"

namespace ui {

std::map<int, DLGTEMPLATEDEF> &Templates() {
  static auto *s = new std::map<int, DLGTEMPLATEDEF>;
  return *s;
}

std::vector<Dialog *> &OpenDialogs() {
  static auto *s = new std::vector<Dialog *>;
  return *s;
}

Script &TheScript() {
  static auto *s = new Script;
  return *s;
}

std::string &Composition() {
  static auto *s = new std::string;
  return *s;
}

namespace {

HOOKPROC s_HookProc = nullptr;
int s_nHookToken = 0;
const char kDialogClass[] = "#32770";
const char kCtrlClass[] = "QV_CONTROL";

Dialog *FindDialog(HWND hDlg) {
  for (Dialog *d : OpenDialogs())
    if (d->hwnd == hDlg) return d;
  return nullptr;
}

Ctrl *FindCtrlByHwnd(HWND hCtrl, Dialog **pDlg = nullptr) {
  for (Dialog *d : OpenDialogs())
    for (Ctrl &c : d->ctrls)
      if (c.hwnd == hCtrl) {
        if (pDlg) *pDlg = d;
        return &c;
      }
  return nullptr;
}

bool IsKeyMessage(UINT msg) { return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP; }

LRESULT CtrlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Dialog *d = nullptr;
  Ctrl *c = FindCtrlByHwnd(hWnd, &d);
  if (!c) return 0;
  switch (msg) {
    case BM_GETCHECK: return c->checked;
    case BM_SETCHECK: c->checked = (int)wParam; return 0;
    case EM_GETSEL: {
      LineEdit e{"", c->caret, c->anchor};
      return (LRESULT)((SelFrom(e) & 0xFFFF) | ((SelTo(e) & 0xFFFF) << 16));
    }
    case EM_SETSEL: {
      // (start, end) in bytes, the caret at the end; an end of -1 reaches the end of
      // the text, a start of -1 takes the selection away and leaves the caret where it was.
      int len = (int)ui::CtrlText(d, c->id).size();
      int a = (int)(intptr_t)wParam, b = (int)lParam;
      if (a < 0) {
        c->anchor = c->caret;
        return 0;
      }
      if (b < 0) b = len;
      c->anchor = std::clamp(a, 0, len);
      c->caret = std::clamp(b, 0, len);
      return 0;
    }
    default: return 0;
  }
}

LRESULT DialogWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Dialog *d = FindDialog(hWnd);
  if (!d || !d->proc) return 0;
  INT_PTR r = d->proc(hWnd, msg, wParam, lParam);
  if (r) return r;
  // What the dialog procedure leaves: closing the box asks for Cancel.
  if (msg == WM_CLOSE) PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  return 0;
}

void RegisterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSEXA dlg = {sizeof(WNDCLASSEXA), 0, DialogWndProc, kDialogClass};
  WNDCLASSEXA ctl = {sizeof(WNDCLASSEXA), 0, CtrlProc, kCtrlClass};
  RegisterClassExA(&dlg);
  RegisterClassExA(&ctl);
  RegisterScrollBarClass();
}

CtrlKind KindOf(const DLGITEM &it) {
  std::string cls = it.className ? it.className : "";
  DWORD type = it.style & 0xF;
  if (cls == "EDIT") return CtrlKind::Edit;
  if (cls == "STATIC") return CtrlKind::Static;
  if (type == BS_GROUPBOX) return CtrlKind::Group;
  if (type == BS_AUTOCHECKBOX) return CtrlKind::Check;
  if (type == BS_AUTORADIOBUTTON) return CtrlKind::Radio;
  return CtrlKind::Button;
}

bool TakesFocus(const Ctrl &c) {
  return c.enabled && (c.kind == CtrlKind::Button || c.kind == CtrlKind::Check || c.kind == CtrlKind::Radio ||
                       c.kind == CtrlKind::Edit);
}

void FocusNext(Dialog *d, int step) {
  int n = (int)d->ctrls.size();
  if (!n) return;
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (d->ctrls[(size_t)i].hwnd == d->focus) at = i;
  for (int k = 1; k <= n; ++k) {
    Ctrl &c = d->ctrls[(size_t)((at + k * step + n * n) % n)];
    if (TakesFocus(c)) {
      SetFocus(c.hwnd);
      return;
    }
  }
}

Ctrl *Focused(Dialog *d) {
  for (Ctrl &c : d->ctrls)
    if (c.hwnd == d->focus) return &c;
  return nullptr;
}

void SendUpdate(Dialog *d, const Ctrl &c) {
  SendMessageA(d->hwnd, WM_COMMAND, MAKEWPARAM(c.id, EN_UPDATE), (LPARAM)c.hwnd);
}

LineEdit EditOf(Dialog *d, const Ctrl &c) { return LineEdit{CtrlText(d, c.id), c.caret, c.anchor}; }

// The edit's field as a key or typing left it: a changed text goes to the control, and
// its owner hears of it (EN_UPDATE). An owner may refuse the change and put the text
// back (a name at its length): then the key did nothing, and the caret and the
// selection stay where they were.
void TakeEdit(Dialog *d, Ctrl &c, const LineEdit &was, const LineEdit &now) {
  c.caret = now.caret;
  c.anchor = now.anchor;
  if (now.text == was.text) return;
  SetDlgItemTextA(d->hwnd, c.id, now.text.c_str());
  SendUpdate(d, c);
  if (CtrlText(d, c.id) != was.text) return;
  c.caret = was.caret;
  c.anchor = was.anchor;
}

// The text goes into the control and the owner hears of it (EN_UPDATE), as a key's
// change would: true when the owner leaves it as it is.
bool OfferText(Dialog *d, const Ctrl &c, const std::string &text) {
  SetDlgItemTextA(d->hwnd, c.id, text.c_str());
  SendUpdate(d, c);
  return CtrlText(d, c.id) == text;
}

// Whether the edit's owner keeps a text as it is. An owner that changes it in any way
// (puts back the text it had, cuts it to its limit) does not keep it: a paste then
// tries a shorter part, so that what stood around the selection stays. The text the
// control had goes back after a refusal.
EditFits OwnerKeeps(Dialog *d, const Ctrl &c) {
  return [d, &c](const LineEdit &t) {
    const std::string before = CtrlText(d, c.id);
    if (OfferText(d, c, t.text)) return true;
    if (CtrlText(d, c.id) != before) OfferText(d, c, before);
    return false;
  };
}

// What the focused control does with a key itself.
void ControlKey(Dialog *d, int vk) {
  Ctrl *c = Focused(d);
  if (vk == VK_TAB) {
    FocusNext(d, GetAsyncKeyState(VK_SHIFT) < 0 ? -1 : 1);
    return;
  }
  if (vk == VK_ESCAPE) {
    PostMessageA(d->hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return;
  }
  if (c && c->kind == CtrlKind::Edit) {
    const LineEdit was = EditOf(d, *c);
    LineEdit now = was;
    if (EditKey(now, vk, GetAsyncKeyState(VK_SHIFT) < 0, GetAsyncKeyState(VK_CONTROL) < 0, OwnerKeeps(d, *c)) !=
        EditKeyResult::NotMine)
      TakeEdit(d, *c, was, now);
    if (vk != VK_RETURN) return;
  }
  if (c && c->kind == CtrlKind::Radio && (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN)) {
    int step = vk == VK_LEFT || vk == VK_UP ? -1 : 1;
    int n = (int)d->ctrls.size();
    int at = (int)(c - d->ctrls.data());
    for (int k = 1; k < n; ++k) {
      Ctrl &o = d->ctrls[(size_t)((at + k * step + n) % n)];
      if (o.kind == CtrlKind::Radio && o.enabled) {
        SetFocus(o.hwnd);
        Click(d, o);
        return;
      }
    }
    return;
  }
  if (vk == VK_SPACE && c && c->kind != CtrlKind::Edit) {
    Click(d, *c);
    return;
  }
  if (vk == VK_RETURN) {
    if (c && c->kind == CtrlKind::Button) {
      Click(d, *c);
      return;
    }
    for (Ctrl &o : d->ctrls)
      if (o.kind == CtrlKind::Button && (o.style & 0xF) == BS_DEFPUSHBUTTON && o.enabled) {
        Click(d, o);
        return;
      }
    PostMessageA(d->hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
}

void DestroyDialog(Dialog *d) {
  for (Ctrl &c : d->ctrls)
    if (c.hwnd) DestroyWindow(c.hwnd);
  d->ctrls.clear();
  auto &open = OpenDialogs();
  open.erase(std::remove(open.begin(), open.end(), d), open.end());
  if (d->hwnd) DestroyWindow(d->hwnd);
  d->hwnd = nullptr;
}

}  // namespace

int PrevChar(const std::string &s, int pos) {
  int i = 0, last = 0;
  while (i < pos) {
    last = i;
    i += (i + 1 < (int)s.size() && IsSJISLeadByte((unsigned char)s[(size_t)i])) ? 2 : 1;
  }
  return last;
}

int NextChar(const std::string &s, int pos) {
  if (pos >= (int)s.size()) return (int)s.size();
  return pos + ((pos + 1 < (int)s.size() && IsSJISLeadByte((unsigned char)s[(size_t)pos])) ? 2 : 1);
}

std::string CtrlText(Dialog *d, int id) {
  char buf[8192];
  GetDlgItemTextA(d->hwnd, id, buf, sizeof buf);
  return buf;
}

void Click(Dialog *d, Ctrl &c) {
  if (!c.enabled) return;
  if (c.kind == CtrlKind::Check) c.checked = !c.checked;
  if (c.kind == CtrlKind::Radio) {
    for (Ctrl &o : d->ctrls)
      if (o.kind == CtrlKind::Radio) o.checked = 0;
    c.checked = 1;
  }
  if (c.kind == CtrlKind::Static || c.kind == CtrlKind::Group) return;
  PostMessageA(d->hwnd, WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), (LPARAM)c.hwnd);
}

void CommitText(Dialog *d, const std::string &sjis) {
  Ctrl *c = d ? Focused(d) : nullptr;
  if (!c || c->kind != CtrlKind::Edit || sjis.empty()) return;
  const LineEdit was = EditOf(d, *c);
  LineEdit now = was;
  EditReplace(now, sjis);
  TakeEdit(d, *c, was, now);
}

void DialogKeyboardKey(Dialog *d, UINT msg, int vk, LPARAM lParam) {
  lParam &= ~kFromKeyboardBit;
  if (s_HookProc) s_HookProc(HC_ACTION, (WPARAM)vk, lParam);
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) ControlKey(d, vk);
}

Dialog *TopDialog() { return OpenDialogs().empty() ? nullptr : OpenDialogs().back(); }

bool ModalTurn(bool *pEnded) {
  MSG m;
  if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // The program is ending: the quit goes on to the outer loop.
      PostQuitMessage((int)m.wParam);
      *pEnded = true;
      return true;
    }
    Dialog *d = FindDialog(m.hwnd);
    // What a dialog is told may change how it looks.
    if (d) RequestRedraw();
    if (d && IsKeyMessage(m.message) && (m.lParam & kFromKeyboardBit)) {
      DialogKeyboardKey(d, m.message, (int)m.wParam, m.lParam);
      return true;
    }
    if (IsKeyMessage(m.message)) m.lParam &= ~kFromKeyboardBit;
    DispatchMessageA(&m);
    return true;
  }
  return false;
}

void ShowMainWindowForDialog() {
  HWND main = GetMainWindow();
  if (main && !IsWindowVisible(main)) ShowWindow(main, SW_SHOWNORMAL);
}

namespace {
int s_nRedraws = 0;  // idle turns that still draw
}  // namespace

void RequestRedraw() { s_nRedraws = 3; }

void RedrawNow() {
  static DWORD last = 0;
  if (s_nRedraws <= 0) return;
  DWORD now = timeGetTime();
  if (now - last < 15) return;
  last = now;
  --s_nRedraws;
  HostRedraw();
}

void IdleWait(SDL_Window *window) {
  // A loop that looked for the window's events every millisecond would cost a good
  // part of a core while nothing happens (SDL's own wait for events looks every
  // millisecond too, once joysticks are open). On an X server the wait ends as the
  // server's next event comes (the window's events were all read before); the
  // messages of the other threads are seen within 20 ms.
  int fd = WindowX11Fd(window ? window : HostSDLWindow());
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 20);
    return;
  }
  Sleep(WindowHasDisplay() ? 8 : 1);
}

}  // namespace ui

using namespace ui;

void RegisterDialogTemplate(const DLGTEMPLATEDEF &dlg) { Templates()[dlg.id] = dlg; }

INT_PTR DialogBoxParamA(HINSTANCE, const char *templateName, HWND hOwner, DLGPROC proc, LPARAM param) {
  int id = (int)(uintptr_t)templateName;
  auto it = Templates().find(id);
  if (it == Templates().end() || !IsUIThread()) return -1;
  RegisterClasses();
  const DLGTEMPLATEDEF &t = it->second;
  auto d = std::make_unique<Dialog>();
  d->resId = id;
  d->proc = proc;
  d->w = DialogUnitsX(t.cx);
  d->h = DialogUnitsY(t.cy);
  RECT owner{};
  if (hOwner) GetWindowRect(hOwner, &owner);
  d->hwnd = CreateWindowExA(0, kDialogClass, t.caption ? t.caption : "", t.style, owner.left + (640 - d->w) / 2,
                            owner.top + (480 - d->h) / 2, d->w, d->h, hOwner ? hOwner : GetMainWindow(), nullptr,
                            nullptr, nullptr);
  if (!d->hwnd) return -1;
  OpenDialogs().push_back(d.get());
  for (const DLGITEM &item : t.items) {
    Ctrl c;
    c.id = item.id;
    c.kind = KindOf(item);
    c.style = item.style;
    c.x = DialogUnitsX(item.x), c.y = DialogUnitsY(item.y);
    c.w = DialogUnitsX(item.cx), c.h = DialogUnitsY(item.cy);
    c.hwnd = CreateWindowExA(0, kCtrlClass, "", item.style, c.x, c.y, c.w, c.h, d->hwnd, nullptr, nullptr, nullptr);
    SetDlgItemTextA(d->hwnd, item.id, item.text ? item.text : "");
    d->ctrls.push_back(c);
  }
  HWND prevActive = GetActiveWindow();
  SetActiveWindow(d->hwnd);
  ShowMainWindowForDialog();
  // The first control that takes the focus has it.
  for (Ctrl &c : d->ctrls)
    if (TakesFocus(c)) {
      d->focus = c.hwnd;
      break;
    }
  SendMessageA(d->hwnd, WM_INITDIALOG, 0, param);
  ScriptRecordDialog(d.get());
  RequestRedraw();
  if (!DialogScriptActive() && !WindowHasDisplay()) {
    // Nobody can answer a dialog that cannot be seen: it is closed as its close box
    // would close it.
    PlatformLog("dialog %d not shown (no display): closed", id);
    PostMessageA(d->hwnd, WM_CLOSE, 0, 0);
  }
  bool bEnded = false;
  while (!d->ended && !bEnded) {
    if (ModalTurn(&bEnded)) continue;
    if (ScriptTurn(d.get())) continue;
    RedrawNow();
    IdleWait();
  }
  INT_PTR result = d->ended ? d->result : 0;
  DestroyDialog(d.get());
  if (prevActive && IsWindow(prevActive)) SetActiveWindow(prevActive);
  HostRedraw();
  return result;
}

BOOL EndDialog(HWND hDlg, INT_PTR result) {
  Dialog *d = FindDialog(hDlg);
  if (!d) return FALSE;
  d->result = result;
  d->ended = true;
  return TRUE;
}

HWND GetDlgItem(HWND hDlg, int id) {
  Dialog *d = FindDialog(hDlg);
  if (!d) return nullptr;
  for (Ctrl &c : d->ctrls)
    if (c.id == id) return c.hwnd;
  return nullptr;
}

int GetDlgCtrlID(HWND hCtrl) {
  Ctrl *c = FindCtrlByHwnd(hCtrl);
  return c ? c->id : 0;
}

LRESULT SendDlgItemMessageA(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = GetDlgItem(hDlg, id);
  return h ? SendMessageA(h, msg, wParam, lParam) : 0;
}

HWND GetFocus() {
  Dialog *d = TopDialog();
  return d ? d->focus : nullptr;
}

HWND SetFocus(HWND hCtrl) {
  Dialog *d = nullptr;
  Ctrl *c = FindCtrlByHwnd(hCtrl, &d);
  if (!c) return nullptr;
  HWND old = d->focus;
  if (old != hCtrl) {
    Ctrl *prev = Focused(d);
    d->focus = hCtrl;
    if (prev && prev->kind == CtrlKind::Edit)
      SendMessageA(d->hwnd, WM_COMMAND, MAKEWPARAM(prev->id, EN_KILLFOCUS), (LPARAM)prev->hwnd);
  }
  return old;
}

HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (idHook != WH_KEYBOARD || !proc || threadId != GetCurrentThreadId() || s_HookProc) return nullptr;
  s_HookProc = proc;
  return &s_nHookToken;
}

BOOL UnhookWindowsHookEx(HHOOK hHook) {
  if (hHook != &s_nHookToken || !s_HookProc) return FALSE;
  s_HookProc = nullptr;
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

HIMC ImmGetContext(HWND hWnd) { return IsWindow(hWnd) ? (HIMC)&Composition() : nullptr; }
BOOL ImmReleaseContext(HWND, HIMC hIMC) { return hIMC ? TRUE : FALSE; }

LONG ImmGetCompositionStringA(HIMC hIMC, DWORD dwIndex, void *lpBuf, DWORD dwBufLen) {
  if (!hIMC || dwIndex != GCS_COMPSTR) return 0;
  const std::string &s = Composition();
  if (lpBuf && dwBufLen) std::memcpy(lpBuf, s.data(), std::min<size_t>(dwBufLen, s.size()));
  return (LONG)s.size();
}

bool IsDialogOpen() { return !OpenDialogs().empty() || BoxOpen(); }
