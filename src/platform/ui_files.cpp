// The open and save dialogs: our own browser over the game's folders, drawn over the
// main window and worked with the keyboard as a person expects of an open dialog.
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/fs.h"
#include "platform/input.h"
#include "platform/thread.h"
#include "platform/ui_internal.h"
#include "platform/window_internal.h"

namespace ui {

namespace {

FileBrowser *s_Browser = nullptr;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// '*' and '?' over Shift-JIS bytes, letters without regard to case, as the system's
// dialogs match.
bool Match(const char *pat, const char *name) {
  if (!*pat) return !*name;
  if (*pat == '*') {
    for (const char *n = name;; ++n) {
      if (Match(pat + 1, n)) return true;
      if (!*n) return false;
    }
  }
  if (!*name) return false;
  if (*pat != '?' && Lower(*pat) != Lower(*name)) return false;
  return Match(pat + 1, name + 1);
}

bool MatchAny(const std::string &patterns, const std::string &name) {
  size_t start = 0;
  for (;;) {
    size_t end = patterns.find(';', start);
    std::string one = patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!one.empty() && Match(one.c_str(), name.c_str())) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

bool IsFolder(const std::string &entry) { return !entry.empty() && entry.back() == '\\'; }

// The folder's listing. The open dialog starts on the first file, which Enter opens
// (on the first entry when there is no file); the save dialog keeps its proposed name.
void Refresh(FileBrowser &b) {
  b.entries = ListFolderForFilter(b.folder.c_str(), b.pattern.c_str());
  if (!b.folder.empty()) b.entries.insert(b.entries.begin(), "..\\");
  b.selected = b.current = -1;
  b.problem.clear();
  // A list that has the keys keeps a current row in the folder it enters.
  if (b.focus == kFocusList && !b.entries.empty()) b.current = 0;
  if (b.save) return;
  EditSetText(b.name, "");
  b.nameFromList = false;
  BrowserSelectName(b);
  if (b.entries.empty()) return;
  auto file = std::find_if(b.entries.begin(), b.entries.end(), [](const std::string &e) { return !IsFolder(e); });
  BrowserSelect(b, file == b.entries.end() ? 0 : (int)(file - b.entries.begin()));
}

// Where the file-name part of a typed name starts: after its last backslash (one that
// is the second byte of a Shift-JIS character does not count).
size_t FileNamePartAt(const std::string &name) {
  size_t start = 0;
  for (int i = 0; i < (int)name.size(); i = NextChar(name, i))
    if (name[(size_t)i] == '\\') start = (size_t)i + 1;
  return start;
}

// A name typed without an extension gets the default one, as the system's save dialog
// gives it; a name that ends in a point takes it after that point. A name with an
// extension keeps it.
std::string WithDefaultExtension(const std::string &name, const std::string &defExt) {
  if (defExt.empty() || name.empty()) return name;
  size_t dot = name.rfind('.');
  bool hasDot = dot != std::string::npos && dot >= FileNamePartAt(name);
  if (hasDot && dot + 1 < name.size()) return name;
  return name + (hasDot ? "" : ".") + defExt;
}

// The name as typed: what Enter saves or opens is no longer the list's entry.
void NameTyped(FileBrowser &b) {
  b.nameFromList = false;
  b.problem.clear();
}

// The keys of the name field; false for a key it leaves to the dialog.
bool NameFieldKey(FileBrowser &b, int vk, bool bShift, bool bCtrl) {
  // A paste is cut to the room the chosen path has.
  auto fits = [&b](const LineEdit &t) { return b.folder.size() + t.text.size() + 2 <= b.maxPath; };
  EditKeyResult r = EditKey(b.name, vk, bShift, bCtrl, fits);
  if (r == EditKeyResult::Changed) NameTyped(b);
  return r != EditKeyResult::NotMine;
}

// A message box of the dialog's own over it.
void ShowBox(FileBrowser &b, FileBrowser::Box box, const std::string &text, UINT type) {
  BoxInit(b.question, text.c_str(), b.title.c_str(), type);
  b.box = box;
  ScriptRecordQuestion(b, text);
}

// The name given is there already: the dialog asks whether to replace that file, named
// as it would be saved.
void AskOverwrite(FileBrowser &b) {
  ShowBox(b, FileBrowser::Box::Overwrite, "「" + b.name.text + "」は既にあります。\n上書きしますか？", MB_YESNO);
}

// The name cannot be taken: the box says why, and the dialog stays with the name.
void TellProblem(FileBrowser &b, const std::string &text) {
  ShowBox(b, FileBrowser::Box::Problem, text, MB_OK | MB_ICONWARNING);
}

// The box answered: Yes to the question saves over the file. Otherwise the dialog is
// back at the name, all of it selected, so that another can be typed over it or the
// one given mended.
void TakeBoxAnswer(FileBrowser &b) {
  if (!b.question.answer) return;
  const FileBrowser::Box was = b.box;
  b.box = FileBrowser::Box::None;
  if (was == FileBrowser::Box::Overwrite && b.question.answer == IDYES) {
    b.ok = b.done = true;
    return;
  }
  b.focus = kFocusName;
  BrowserSelectName(b);
}

// Characters that a file name on the kit's home system cannot hold, so that a game
// folder holding such a file could no longer be copied back there. '*' and '?' are not
// among them: typed, they are a pattern for the list.
bool IsForbiddenInName(const std::string &name, int at) {
  const unsigned char c = (unsigned char)name[(size_t)at];
  return c < 0x20 || std::strchr("\"<>|:", c) != nullptr;
}

// The names of devices there, which no file can have, with any extension.
bool IsDeviceName(const std::string &fileName) {
  std::string stem = fileName.substr(0, fileName.find('.'));
  for (char &c : stem) c = Lower(c);
  static const char *const kDevices[] = {"con", "prn", "aux", "nul"};
  for (const char *d : kDevices)
    if (stem == d) return true;
  return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) && stem[3] >= '1' &&
         stem[3] <= '9';
}

// A name with '*' or '?' in its file-name part filters the list, in the folder its
// folder part names, as the system's dialogs take such a name; the name stays, selected.
void TakeAsPattern(FileBrowser &b, size_t fileAt) {
  b.folder += b.name.text.substr(0, fileAt);
  b.pattern = b.name.text.substr(fileAt);
  const std::string pattern = b.pattern;
  Refresh(b);
  b.selected = b.current = -1;
  EditSetText(b.name, pattern);
  b.nameFromList = false;
  BrowserSelectName(b);
}

// A name is looked at before anything is opened or saved: '/' is a folder's end as '\'
// is; a name that cannot be a file's is answered in a box, and one that is a pattern
// filters the list. False when the dialog stays.
bool NameCanBeTaken(FileBrowser &b) {
  std::string &name = b.name.text;
  // A character typed or pasted that has no Shift-JIS form is not in the name: the
  // '?' in its place would make the name a pattern, or save under another name.
  if (EditHasLost(b.name)) {
    TellProblem(b, "「" + name + "」はファイル名に使えません。\n「?」になった文字は Shift-JIS にないため、使えません。");
    return false;
  }
  std::replace(name.begin(), name.end(), '/', '\\');
  bool wild = false;
  for (int i = 0; i < (int)name.size(); i = NextChar(name, i)) {
    if (IsForbiddenInName(name, i)) {
      TellProblem(b, "「" + name + "」はファイル名に使えません。\n次の文字は使えません: : * ? \" < > |");
      return false;
    }
    wild = wild || name[(size_t)i] == '*' || name[(size_t)i] == '?';
  }
  const size_t fileAt = FileNamePartAt(name);
  const std::string folderPart = name.substr(0, fileAt);
  if (folderPart.find_first_of("*?") != std::string::npos) {
    TellProblem(b, "「" + name + "」はファイル名に使えません。\nフォルダー名に * と ? は使えません。");
    return false;
  }
  if (!folderPart.empty()) {
    DWORD attr = GetFileAttributesA((b.folder + folderPart).c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
      TellProblem(b, "フォルダー「" + folderPart.substr(0, folderPart.size() - 1) +
                         "」が見つかりません。\nフォルダー名を確かめてください。");
      return false;
    }
  }
  if (wild) {
    TakeAsPattern(b, fileAt);
    return false;
  }
  if (IsDeviceName(name.substr(fileAt))) {
    TellProblem(b, "「" + name + "」は装置の名前なので、ファイル名に使えません。");
    return false;
  }
  return true;
}

// A name that nothing could be opened or saved under, answered in a box: a path longer
// than the program carries (259 bytes, Shift-JIS), or a name longer than the disk
// holds (its file system counts the UTF-8 bytes, which are more). False when it fits.
bool TellIfTooLong(FileBrowser &b) {
  const std::string path = b.folder + b.name.text;
  if (path.size() + 2 <= b.maxPath && !PathTooLongForFileSystem(path.c_str())) return false;
  TellProblem(b, "「" + b.name.text + "」は長すぎます。\nもっと短い名前にしてください。");
  return true;
}

// A name typed without its extension in the open dialog opens the one file of the
// list's kind that it names, in the folder its folder part names ("replays\run" opens
// replays\run.rcdx_782), as the system's dialog gives such a name the default
// extension. False when there is no such file, or more than one.
bool TakeListedFileOfName(FileBrowser &b) {
  const size_t fileAt = FileNamePartAt(b.name.text);
  const std::string folderPart = b.name.text.substr(0, fileAt), stem = b.name.text.substr(fileAt);
  const std::vector<std::string> entries =
      folderPart.empty() ? b.entries : ListFolderForFilter((b.folder + folderPart).c_str(), b.pattern.c_str());
  std::string found;
  int matches = 0;
  for (const std::string &e : entries)
    if (!IsFolder(e) && e.size() > stem.size() + 1 && e.compare(0, stem.size(), stem) == 0 && e[stem.size()] == '.' &&
        e.find('.', stem.size() + 1) == std::string::npos)
      found = e, ++matches;
  if (matches != 1) return false;
  EditSetText(b.name, folderPart + found);
  BrowserSelectName(b);
  return true;
}

const char *const kCancel = u8"キャンセル";

// The frame around the item just drawn that has the keyboard focus.
void FocusFrame() {
  ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddRect(ImVec2(lo.x - 2, lo.y - 2), ImVec2(hi.x + 2, hi.y + 2), IM_COL32(0, 90, 200, 255),
                                      0, 0, 2.0f);
}

// A button of the dialog: the one Enter presses stands out, the one with the keyboard
// focus is framed.
bool FocusButton(const char *label, bool bDefault, bool bFocused) {
  PushButtonColours(bDefault);
  bool pressed = ImGui::Button(label, ImVec2(90, 0));
  ImGui::PopStyleColor(3);
  if (bFocused) FocusFrame();
  return pressed;
}

// The folder one up, never above the game folder.
std::string Parent(const std::string &folder) {
  std::vector<std::string> parts = SplitProgramPath(folder);
  if (!parts.empty()) parts.pop_back();
  std::string out;
  for (const std::string &p : parts) out += p + "\\";
  return out;
}

// The first pattern of the filter list, a double-NUL list of description and pattern.
std::string FirstPattern(const char *filter) {
  if (!filter || !*filter) return "*.*";
  const char *pattern = filter + std::strlen(filter) + 1;
  return *pattern ? pattern : "*.*";
}

BOOL RunBrowser(OPENFILENAMEA *ofn, bool bSave) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0 || !IsUIThread() || s_Browser) return FALSE;
  FileBrowser b;
  b.save = bSave;
  b.title = ofn->lpstrTitle ? ofn->lpstrTitle : (bSave ? "名前を付けて保存" : "開く");
  b.folder = WithSlash(ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "");
  if (ResolvePath(b.folder.c_str()).empty()) b.folder.clear();
  b.pattern = FirstPattern(ofn->lpstrFilter);
  // The path goes back with two NULs after it, and no path there is longer than 259.
  b.maxPath = std::min<size_t>(ofn->nMaxFile, MAX_PATH + 1);
  if (ofn->lpstrDefExt) b.defExt = ofn->lpstrDefExt[0] == '.' ? ofn->lpstrDefExt + 1 : ofn->lpstrDefExt;
  if (bSave) {
    // The proposed name, selected: what is typed replaces it.
    EditSetText(b.name, ofn->lpstrFile);
    BrowserSelectName(b);
  }
  Refresh(b);
  s_Browser = &b;
  ScriptRecordBrowser(b);
  RequestRedraw();
  HWND prevActive = GetActiveWindow();
  bool bEnded = false;
  if (!DialogScriptActive() && !WindowHasDisplay()) {
    PlatformLog("file dialog not shown (no display): cancelled");
    b.done = true;
  }
  while (!b.done && !bEnded) {
    MSG m;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage((int)m.wParam);
        break;
      }
      bool key = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
      if ((key || m.message == WM_KEYUP || m.message == WM_SYSKEYUP) && (m.lParam & kFromKeyboardBit)) {
        BrowserKeyEvent(b, (int)m.wParam, key, key && (m.lParam & ((LPARAM)1 << 30)), GetAsyncKeyState(VK_SHIFT) < 0,
                        GetAsyncKeyState(VK_CONTROL) < 0);
        RequestRedraw();
        continue;
      }
      if (m.message == WM_CLOSE && m.hwnd == GetMainWindow()) {
        // Closing the window cancels the dialog and goes on closing.
        PostMessageA(m.hwnd, WM_CLOSE, 0, 0);
        break;
      }
      DispatchMessageA(&m);
      continue;
    }
    if (ScriptBrowserTurn(b)) continue;
    RedrawNow();
    IdleWait();
  }
  s_Browser = nullptr;
  if (prevActive && IsWindow(prevActive)) SetActiveWindow(prevActive);
  HostRedraw();
  if (!b.ok) {
    if (!bSave) ofn->lpstrFile[0] = '\0';
    return FALSE;
  }
  std::string path = b.folder + b.name.text;
  if (path.size() + 2 > ofn->nMaxFile) return FALSE;
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  ofn->lpstrFile[path.size() + 1] = '\0';  // the list's end
  ofn->nFileOffset = (WORD)b.folder.size();
  size_t dot = b.name.text.rfind('.');
  ofn->nFileExtension = (WORD)(dot == std::string::npos ? 0 : b.folder.size() + dot + 1);
  return TRUE;
}

}  // namespace

FileBrowser *CurrentBrowser() { return s_Browser; }

void DrawBrowserOverPicture(FileBrowser &b, int nTimes) {
  FileBrowser *was = s_Browser;
  s_Browser = &b;
  for (int i = 0; i < nTimes; ++i) HostRedraw();
  s_Browser = was;
}

ListLook BrowserListLook(const FileBrowser &b) {
  // With the keys in the list, its current row is what Enter takes.
  if (b.focus == kFocusList && b.box == FileBrowser::Box::None) return {true, b.current, true};
  return {false, b.selected, b.nameFromList};
}

void BrowserSelect(FileBrowser &b, int index) {
  if (index < 0 || index >= (int)b.entries.size()) return;
  b.selected = b.current = index;
  b.scrollToSelected = true;
  b.problem.clear();
  const std::string &e = b.entries[(size_t)index];
  // A file becomes the name, ready to be opened or typed over; in the open dialog a
  // folder leaves the name empty, so that Enter opens the folder.
  if (!IsFolder(e)) {
    EditSetText(b.name, e);
    b.nameFromList = true;
  } else if (!b.save) {
    EditSetText(b.name, "");
    b.nameFromList = true;
  }
  BrowserSelectName(b);
}

void BrowserSelectName(FileBrowser &b) { EditSelectAll(b.name); }

void BrowserPick(FileBrowser &b, int index) {
  if (index < 0 || index >= (int)b.entries.size()) return;
  const std::string e = b.entries[(size_t)index];
  if (!IsFolder(e)) {
    BrowserSelect(b, index);
    return;
  }
  b.folder = e == "..\\" ? Parent(b.folder) : b.folder + e;
  Refresh(b);
}

void BrowserAccept(FileBrowser &b) {
  b.problem.clear();
  if (b.name.text.empty()) {
    if (b.selected >= 0 && b.selected < (int)b.entries.size() && IsFolder(b.entries[(size_t)b.selected]))
      BrowserPick(b, b.selected);
    return;
  }
  if (!NameCanBeTaken(b)) return;
  std::string path = b.folder + b.name.text;
  DWORD attr = GetFileAttributesA(path.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) {
    b.folder = WithSlash(path);
    Refresh(b);
    if (b.save) {
      EditSetText(b.name, "");
      BrowserSelectName(b);
    }
    return;
  }
  if (b.save) {
    EditSetText(b.name, WithDefaultExtension(b.name.text, b.defExt));
    BrowserSelectName(b);
    attr = GetFileAttributesA((b.folder + b.name.text).c_str());
  }
  if (TellIfTooLong(b)) return;
  if (!b.save && attr == INVALID_FILE_ATTRIBUTES) {
    if (!TakeListedFileOfName(b)) {
      // The file must exist: the dialog stays, saying so.
      b.problem = "「" + b.name.text + "」が見つかりません。";
      return;
    }
    // The extension found may take the path past the program's bound.
    if (TellIfTooLong(b)) return;
  }
  if (b.save && attr != INVALID_FILE_ATTRIBUTES) {
    AskOverwrite(b);
    return;
  }
  b.ok = b.done = true;
}

void BrowserKey(FileBrowser &b, int vk, bool bShift, bool bCtrl) {
  if (b.box != FileBrowser::Box::None) {
    BoxKey(b.question, vk, bShift);
    TakeBoxAnswer(b);
    return;
  }
  int n = (int)b.entries.size();
  int page = 10;
  switch (vk) {
    case VK_ESCAPE: b.done = true; return;
    case VK_TAB: {
      static const int kOrder[4] = {kFocusList, kFocusName, kFocusOk, kFocusCancel};
      int at = (int)(std::find(kOrder, kOrder + 4, b.focus) - kOrder);
      b.focus = kOrder[(at + (bShift ? 3 : 1)) % 4];
      // The list comes to the keys on its selection, or on its first row when nothing
      // is selected: that row is marked, not taken, so the name stays as it was.
      if (b.focus == kFocusList && b.current < 0 && n) {
        b.current = b.selected >= 0 ? b.selected : 0;
        b.scrollToSelected = true;
      }
      return;
    }
    case VK_RETURN:
      if (b.focus == kFocusCancel) {
        b.done = true;
        return;
      }
      if (b.focus == kFocusList && b.current >= 0 && b.current < n) {
        // The current row: a folder is entered, a file is taken as the name.
        if (IsFolder(b.entries[(size_t)b.current])) {
          BrowserPick(b, b.current);
          return;
        }
        if (b.current != b.selected) BrowserSelect(b, b.current);
      }
      BrowserAccept(b);
      return;
    default: break;
  }
  // The name field's own keys, Backspace wherever the focus is.
  if ((b.focus == kFocusName || vk == VK_BACK) && NameFieldKey(b, vk, bShift, bCtrl)) {
    b.focus = kFocusName;
    return;
  }
  int to = -1;
  const int from = b.focus == kFocusList ? b.current : b.selected;
  if (vk == VK_DOWN) to = std::min(from + 1, n - 1);
  if (vk == VK_UP) to = std::max(from - 1, 0);
  if (vk == VK_NEXT) to = std::min(from + page, n - 1);
  if (vk == VK_PRIOR) to = std::max(from - page, 0);
  if (vk == VK_HOME && b.focus == kFocusList) to = 0;
  if (vk == VK_END && b.focus == kFocusList) to = n - 1;
  if (to < 0 || !n) return;
  if (b.focus != kFocusList) b.focus = kFocusName;
  BrowserSelect(b, to);
}

void BrowserKeyEvent(FileBrowser &b, int vk, bool bDown, bool bRepeat, bool bShift, bool bCtrl) {
  if (b.box != FileBrowser::Box::None) {
    BoxKeyEvent(b.question, vk, bDown, bRepeat, bShift);
    TakeBoxAnswer(b);
    return;
  }
  if (bDown) BrowserKey(b, vk, bShift, bCtrl);
}

void BrowserType(FileBrowser &b, const std::string &sjis, const std::string &lost) {
  if (sjis.empty() || b.box != FileBrowser::Box::None) return;
  EditReplace(b.name, sjis, lost);
  NameTyped(b);
  b.focus = kFocusName;
}

namespace {

const ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar;

std::string U8(const std::string &sjis) { return SJISToUTF8(sjis); }

// The name field, a LineEdit: a click puts the caret at the character boundary nearest
// to it, a drag selects.
void DrawNameField(FileBrowser &b) {
  ImGui::TextUnformatted(u8"ファイル名:");
  ImGui::SameLine();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  ImVec2 tl = ImGui::GetCursorScreenPos();
  // The field holds its text's whole cell inside its frame.
  float w = ImGui::GetContentRegionAvail().x, h = std::max(ImGui::GetFrameHeight(), LineEditCell() + 4);
  const float inset = 4;
  if (LineEditPointer(b.name, "##name", ImVec2(w, h), inset)) b.focus = kFocusName;
  // While a box is up over the dialog, the keys are the box's.
  const bool focused = b.focus == kFocusName && b.box == FileBrowser::Box::None;
  DrawFieldFrame(dl, tl, ImVec2(w, h), focused ? IM_COL32(0, 90, 200, 255) : ImGui::GetColorU32(ImGuiCol_Border));
  DrawLineEdit(dl, ImVec2(tl.x + inset, tl.y), w - 2 * inset, h, b.name, focused);
  SDL_Rect r{(int)tl.x, (int)tl.y, (int)w, (int)h};
  SetTextInputRect(r);
}

}  // namespace

void DrawBrowser(FileBrowser &b) {
  ImGuiIO &io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x / 2, io.DisplaySize.y / 2), 0, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(480, 350));
  std::string caption = U8(b.title) + "###files";
  // While a box is up over the dialog, the box alone takes the pointer.
  const bool boxUp = b.box != FileBrowser::Box::None;
  const ImGuiWindowFlags asking = boxUp ? ImGuiWindowFlags_NoInputs : 0;
  if (ImGui::Begin(caption.c_str(), nullptr, kFlags | asking)) {
    std::string folder = b.folder.empty() ? std::string(".") : U8(b.folder);
    ImGui::TextUnformatted(folder.c_str());
    ImGui::BeginChild("list", ImVec2(0, 230), true);
    // Only the marked row is marked; the row under the pointer is not, so that it never
    // looks selected. A typed name is what Enter opens: the selection then shows pale.
    const ListLook look = BrowserListLook(b);
    ImU32 mark = look.strong ? IM_COL32(0, 90, 200, 255) : IM_COL32(200, 210, 225, 255);
    ImGui::PushStyleColor(ImGuiCol_Header, mark);
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, mark);
    for (int i = 0; i < (int)b.entries.size(); ++i) {
      std::string label = U8(b.entries[(size_t)i]) + "##" + std::to_string(i);
      bool selected = i == look.marked;
      if (selected) {
        // The mark stays under the pointer too: its text is drawn for the mark.
        ImGui::PushStyleColor(ImGuiCol_Text, look.strong ? IM_COL32(255, 255, 255, 255) : IM_COL32(0, 0, 0, 255));
        ImGui::PushStyleColor(ImGuiCol_HeaderHovered, mark);
      }
      bool clicked = ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick);
      if (selected) ImGui::PopStyleColor(2);
      if (selected && b.scrollToSelected) ImGui::SetScrollHereY();
      if (!clicked) continue;
      b.focus = kFocusList;
      if (!ImGui::IsMouseDoubleClicked(0)) {
        BrowserSelect(b, i);
      } else if (IsFolder(b.entries[(size_t)i])) {
        BrowserPick(b, i);
        break;  // the listing changed under the loop
      } else {
        BrowserSelect(b, i);
        BrowserAccept(b);
      }
    }
    b.scrollToSelected = false;
    ImGui::PopStyleColor(3);
    ImGui::EndChild();
    if (look.framed) FocusFrame();
    DrawNameField(b);
    ImGui::TextUnformatted(U8(b.pattern).c_str());
    if (!b.problem.empty()) {
      ImGui::SameLine();
      ImGui::TextColored(ImVec4(0.75f, 0, 0, 1), "%s", U8(b.problem).c_str());
    }
    if (FocusButton(b.save ? u8"保存" : u8"開く", b.focus != kFocusCancel, b.focus == kFocusOk)) BrowserAccept(b);
    ImGui::SameLine();
    if (FocusButton(kCancel, b.focus == kFocusCancel, b.focus == kFocusCancel)) b.done = true;
  }
  ImGui::End();
  if (boxUp) {
    DrawBoxOver(b.question, "###overwrite");
    TakeBoxAnswer(b);
  }
}

}  // namespace ui

std::vector<std::string> ListFolderForFilter(const char *folder, const char *pattern) {
  std::vector<std::string> folders, files;
  std::string dir = ResolvePath(folder && *folder ? folder : ".");
  if (dir.empty()) return folders;
  std::error_code ec;
  for (const auto &e : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = UTF8ToSJIS(e.path().filename().string());
    if (name.empty() || name[0] == '.') continue;
    if (e.is_directory(ec))
      folders.push_back(name + "\\");
    else if (ui::MatchAny(pattern ? pattern : "*", name))
      files.push_back(name);
  }
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  folders.insert(folders.end(), files.begin(), files.end());
  return folders;
}

BOOL GetOpenFileNameA(OPENFILENAMEA *ofn) { return ui::RunBrowser(ofn, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA *ofn) { return ui::RunBrowser(ofn, true); }
