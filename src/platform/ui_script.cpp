// The scripted driver: tests and end-to-end runs answer dialogs without a person.
#include <cstdlib>
#include <cstring>

#include "platform/input.h"
#include "platform/ui_internal.h"
#include "platform/window_internal.h"

namespace ui {

namespace {

// The step's word and the rest after one space.
void SplitStep(const std::string &step, std::string *word, std::string *rest) {
  // With no space, find gives npos and substr takes the whole step, so "close" yields that word
  // and an empty rest.
  size_t sp = step.find(' ');
  *word = step.substr(0, sp);
  *rest = sp == std::string::npos ? std::string() : step.substr(sp + 1);
}

// Null is an ordinary result: ScriptTurn looks the control up before it knows the word, and the
// steps that act on a control test for it.
Ctrl *CtrlById(Dialog *d, int id) {
  for (Ctrl &c : d->ctrls)
    if (c.id == id) return &c;
  return nullptr;
}

// The key of a "key" step: its code, with Shift held for a negative one and Ctrl for
// a '^' before it.
struct KeyStep {
  int vk = 0;
  bool shift = false, ctrl = false;
};
// For "^-67" the '^' sets ctrl, atoi reads -67 from the second character, and the result is vk 67
// with shift. Text that is no number gives vk 0.
KeyStep ParseKeyStep(const std::string &rest) {
  KeyStep k;
  k.ctrl = !rest.empty() && rest[0] == '^';
  int code = std::atoi(rest.c_str() + (k.ctrl ? 1 : 0));
  k.shift = code < 0;
  k.vk = code < 0 ? -code : code;
  return k;
}

// A key as the keyboard gives it: down and up, through the hook, with its Shift and
// Ctrl held while the dialog takes it.
void PressKey(Dialog *d, const KeyStep &k) {
  // The key-up value adds bits 30 and 31 (key was down, key is being released) to the repeat count
  // of 1.
  LPARAM down = 1 | kFromKeyboardBit, up = down | ((LPARAM)3 << 30);
  // The modifiers go down before the key and come up after both messages, so a handler that reads
  // the key state sees them held.
  if (k.shift) InputInjectKey(VK_SHIFT, true);
  if (k.ctrl) InputInjectKey(VK_CONTROL, true);
  InputInjectKey(k.vk, true);
  DialogKeyboardKey(d, WM_KEYDOWN, k.vk, down);
  InputInjectKey(k.vk, false);
  DialogKeyboardKey(d, WM_KEYUP, k.vk, up);
  RequestRedraw();
  if (k.ctrl) InputInjectKey(VK_CONTROL, false);
  if (k.shift) InputInjectKey(VK_SHIFT, false);
}

// False covers both an inactive and a used-up script and leaves *step alone; callers that must
// tell the two apart test active first.
bool TakeStep(std::string *step) {
  Script &s = TheScript();
  if (!s.active) return false;
  if (s.steps.empty()) return false;
  *step = s.steps.front();
  s.steps.pop_front();
  return true;
}

}  // namespace

void ScriptRecordDialog(Dialog *d) {
  Script &s = TheScript();
  if (!s.active || d->recorded) return;
  // Set only while a script is active, so repeated calls log a dialog once, as it stood at the
  // first of them.
  d->recorded = true;
  DialogSeen seen;
  seen.id = d->resId;
  seen.caption = GetWindowTitle(d->hwnd);
  seen.captionBar = DialogHasCaption(d->hwnd);
  for (Ctrl &c : d->ctrls) {
    seen.layout.push_back(LayoutCtrl(d, c));
    seen.texts.push_back({c.id, CtrlText(d, c.id)});
    if (c.kind == CtrlKind::Check || c.kind == CtrlKind::Radio) seen.checks.push_back({c.id, c.checked});
  }
  s.log.push_back(seen);
}

bool ScriptTurn(Dialog *d) {
  Script &s = TheScript();
  if (!s.active) return false;
  std::string step, word, rest;
  if (!TakeStep(&step)) {
    // Nothing left to answer with: the dialog is closed as its close box would.
    if (!d->ended && !d->closeAsked) PostMessageA(d->hwnd, WM_CLOSE, 0, 0);
    // Later turns find this set and post no second WM_CLOSE.
    d->closeAsked = true;
    return false;
  }
  SplitStep(step, &word, &rest);
  int id = std::atoi(rest.c_str());
  Ctrl *c = CtrlById(d, id);
  if (word == "click" && c) {
    SetFocus(c->hwnd);
    Click(d, *c);
  } else if ((word == "check" || word == "uncheck") && c) {
    // The click comes only when the state differs: "check 5" on a box already checked uses up the
    // step and changes nothing.
    if ((word == "check") != (c->checked != 0)) Click(d, *c);
  } else if (word == "text" && c) {
    // The rest still begins with the id, so "5 a b" gives the text "a b", and "5" alone gives an
    // empty text.
    size_t sp = rest.find(' ');
    std::string text = sp == std::string::npos ? std::string() : UTF8ToSJIS(rest.substr(sp + 1));
    SetDlgItemTextA(d->hwnd, id, text.c_str());
    c->caret = c->anchor = (int)text.size();
    // Sent, not posted, so the dialog has handled the change before the next step is taken.
    SendMessageA(d->hwnd, WM_COMMAND, MAKEWPARAM(id, EN_UPDATE), (LPARAM)c->hwnd);
  } else if (word == "type") {
    Composition().clear();
    CommitText(d, UTF8ToSJIS(rest));
  } else if (word == "compose") {
    Composition() = UTF8ToSJIS(rest);
  } else if (word == "key") {
    PressKey(d, ParseKeyStep(rest));
  } else if (word == "close") {
    PostMessageA(d->hwnd, WM_CLOSE, 0, 0);
  } else {
    // The step is already off the queue, so a misfit is logged and skipped, and the script goes
    // on.
    PlatformLog("dialog script: step \"%s\" does not fit dialog %d", step.c_str(), d->resId);
  }
  return true;
}

void ScriptRecordBrowser(const FileBrowser &b) {
  Script &s = TheScript();
  if (!s.active) return;
  DialogSeen seen;
  seen.caption = b.title;
  seen.files = b.entries;
  seen.proposed = b.name.text;
  s.log.push_back(seen);
}

void ScriptRecordQuestion(const FileBrowser &b, const std::string &text) {
  Script &s = TheScript();
  if (!s.active) return;
  DialogSeen seen;
  seen.caption = b.title;
  seen.texts.push_back({0, text});
  s.log.push_back(seen);
}

bool ScriptBrowserTurn(FileBrowser &b) {
  Script &s = TheScript();
  if (!s.active) return false;
  std::string step, word, rest;
  if (!TakeStep(&step)) {
    // Unlike ScriptTurn, a used-up script ends the browser at once and reports the turn as taken.
    b.done = true;
    return true;
  }
  SplitStep(step, &word, &rest);
  if (word == "key") {
    KeyStep k = ParseKeyStep(rest);
    BrowserKey(b, k.vk, k.shift, k.ctrl);
  } else if (word == "type") {
    std::string lost;
    const std::string sjis = UTF8ToSJIS(rest, &lost);
    BrowserType(b, sjis, lost);
  } else if (word == "file") {
    EditSetText(b.name, UTF8ToSJIS(rest));
    BrowserSelectName(b);
    BrowserAccept(b);
    // The script answers the overwrite question with yes by itself; no step is needed for it.
    if (b.box == FileBrowser::Box::Overwrite) b.ok = b.done = true;
    if (!b.done) b.done = true;  // a name that cannot be taken cancels
  } else {
    b.done = true;  // "cancel", or a step meant for another dialog
  }
  return true;
}

bool ScriptHasKeyStep() {
  Script &s = TheScript();
  // The step is only looked at, not taken, and must start with "key" and a space.
  return s.active && !s.steps.empty() && s.steps.front().rfind("key ", 0) == 0;
}

bool ScriptBoxTurn(BoxModel &b) {
  // Other steps stay queued for the dialog or browser that takes the next turn.
  if (!ScriptHasKeyStep()) return false;
  std::string step, word, rest;
  TakeStep(&step);
  SplitStep(step, &word, &rest);
  KeyStep k = ParseKeyStep(rest);
  BoxKey(b, k.vk, k.shift);
  return true;
}

}  // namespace ui

void SetDialogScript(const std::vector<std::string> &steps) {
  ui::Script &s = ui::TheScript();
  s.active = true;
  s.steps.assign(steps.begin(), steps.end());
  s.log.clear();
}

void EndDialogScript() {
  ui::Script &s = ui::TheScript();
  // The log is kept, so it can still be read after the script ends; SetDialogScript clears it.
  s.active = false;
  s.steps.clear();
}

bool DialogScriptActive() { return ui::TheScript().active; }

std::vector<DialogSeen> GetDialogLog() { return ui::TheScript().log; }
