// The open and save dialogs: our own browser over the game's folders.
#include <filesystem>
#include <algorithm>
#include <cstring>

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

void Refresh(FileBrowser &b) {
  b.entries = ListFolderForFilter(b.folder.c_str(), b.pattern.c_str());
  if (!b.folder.empty()) b.entries.insert(b.entries.begin(), "..\\");
  b.selected = -1;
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
  if (bSave) b.name = ofn->lpstrFile;  // the proposed name
  Refresh(b);
  s_Browser = &b;
  ScriptRecordBrowser(b);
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
        if (!key) continue;
        int n = (int)b.entries.size();
        if (m.wParam == VK_ESCAPE) b.done = true;
        if (m.wParam == VK_RETURN) BrowserAccept(b);
        if (m.wParam == VK_DOWN && n) BrowserPick(b, -(std::min(b.selected + 1, n - 1) + 2));
        if (m.wParam == VK_UP && n) BrowserPick(b, -(std::max(b.selected - 1, 0) + 2));
        if (m.wParam == VK_BACK && bSave && !b.name.empty()) b.name.pop_back();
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
    Sleep(1);
  }
  s_Browser = nullptr;
  if (prevActive && IsWindow(prevActive)) SetActiveWindow(prevActive);
  HostRedraw();
  if (!b.ok) {
    if (!bSave) ofn->lpstrFile[0] = '\0';
    return FALSE;
  }
  std::string path = b.folder + b.name;
  if (path.size() + 2 > ofn->nMaxFile) return FALSE;
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  ofn->lpstrFile[path.size() + 1] = '\0';  // the list's end
  ofn->nFileOffset = (WORD)b.folder.size();
  size_t dot = b.name.rfind('.');
  ofn->nFileExtension = (WORD)(dot == std::string::npos ? 0 : b.folder.size() + dot + 1);
  return TRUE;
}

}  // namespace

FileBrowser *CurrentBrowser() { return s_Browser; }

void BrowserPick(FileBrowser &b, int index) {
  // A negative index only moves the selection (the arrow keys).
  bool bMoveOnly = index < -1;
  if (bMoveOnly) index = -index - 2;
  if (index < 0 || index >= (int)b.entries.size()) return;
  b.selected = index;
  const std::string &e = b.entries[(size_t)index];
  bool folder = e.back() == '\\';
  if (!folder) {
    b.name = e;
    return;
  }
  if (bMoveOnly) return;
  b.folder = e == "..\\" ? Parent(b.folder) : b.folder + e;
  Refresh(b);
}

void BrowserAccept(FileBrowser &b) {
  if (b.selected >= 0 && b.selected < (int)b.entries.size() && b.entries[(size_t)b.selected].back() == '\\' &&
      b.name.empty()) {
    BrowserPick(b, b.selected);
    return;
  }
  if (b.name.empty()) return;
  std::string path = b.folder + b.name;
  DWORD attr = GetFileAttributesA(path.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) {
    b.folder = WithSlash(path);
    b.name.clear();
    Refresh(b);
    return;
  }
  if (!b.save && attr == INVALID_FILE_ATTRIBUTES) return;  // the file must exist
  if (b.save && attr != INVALID_FILE_ATTRIBUTES && !b.confirmOverwrite) {
    b.confirmOverwrite = true;
    return;
  }
  b.ok = b.done = true;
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
