// Dialogs driven by the scripted driver: the launcher, the name entry over the
// edit control and the input method, the open and save dialogs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/shell/boot_data.h"
#include "app/shell/system_ini.h"
#include "app/ui/dialog.h"
#include "app/ui/file_dialog.h"
#include "core/tables.h"
#include "media/gfx/gfx_fixture.h"
#include "platform/input.h"
#include "platform/present.h"
#include "platform/text.h"
#include "platform/ui_internal.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "test_support.h"

namespace {

using namespace ui;

struct BootGuard {
  cBootData saved = g_BootData;
  SYSTEMINI ini = g_SystemIni;
  ~BootGuard() {
    g_BootData.m_bUseDirect3D = saved.m_bUseDirect3D;
    g_BootData.m_bDoNotShow = saved.m_bDoNotShow;
    g_SystemIni = ini;
  }
};

std::string TextOf(const DialogSeen &s, int id) {
  for (const auto &t : s.texts)
    if (t.first == id) return SJISToUTF8(t.second);
  return "?";
}

int CheckOf(const DialogSeen &s, int id) {
  for (const auto &c : s.checks)
    if (c.first == id) return c.second;
  return -1;
}

TEST(Launcher, FirstStartShowsDirect3DAndStartWritesBootDat) {
  ScopedTempCwd cwd("launcher");
  std::filesystem::create_directories(cwd.Dir() / "user_data");
  BootGuard guard;
  g_BootData.m_bUseDirect3D = 1;
  g_BootData.m_bDoNotShow = 0;
  ScopedDialogScript script({"click 1000"});
  ASSERT_TRUE(RunLauncher());
  std::vector<DialogSeen> log = GetDialogLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].id, 103);
  EXPECT_EQ(CheckOf(log[0], 1002), 1);
  EXPECT_EQ(CheckOf(log[0], 1003), 0);
  EXPECT_EQ(CheckOf(log[0], 1004), 0);
  EXPECT_EQ(TextOf(log[0], 1000), u8"ゲーム開始");
  cBootData read;
  ASSERT_EQ(read.LoadFile(g_PathTable[46]), 1);
  EXPECT_EQ(read.m_bUseDirect3D, 1);
  EXPECT_EQ(read.m_bDoNotShow, 0);
}

TEST(Launcher, DirectDrawAndDoNotAskAreKeptAndTheNextStartAsksNothing) {
  ScopedTempCwd cwd("launcher_dd");
  std::filesystem::create_directories(cwd.Dir() / "user_data");
  BootGuard guard;
  {
    ScopedDialogScript script({"click 1003", "check 1004", "click 1000"});
    ASSERT_TRUE(RunLauncher());
  }
  cBootData read;
  ASSERT_EQ(read.LoadFile(g_PathTable[46]), 1);
  EXPECT_EQ(read.m_bUseDirect3D, 0);
  EXPECT_EQ(read.m_bDoNotShow, 1);
  g_BootData.m_bUseDirect3D = 1;
  g_BootData.m_bDoNotShow = 0;
  ScopedDialogScript script({});
  ASSERT_TRUE(RunLauncher());
  EXPECT_TRUE(GetDialogLog().empty());  // no dialog this time
  EXPECT_EQ(g_BootData.m_bUseDirect3D, 0);
}

TEST(Launcher, CancelAndCloseWriteNothing) {
  for (const char *step : {"click 1001", "close"}) {
    ScopedTempCwd cwd("launcher_cancel");
    std::filesystem::create_directories(cwd.Dir() / "user_data");
    BootGuard guard;
    g_BootData.m_bDoNotShow = 0;
    ScopedDialogScript script({step});
    EXPECT_FALSE(RunLauncher()) << step;
    EXPECT_EQ(GetFileAttributesA(g_PathTable[46]), INVALID_FILE_ATTRIBUTES) << step;
  }
}

TEST(Launcher, EnglishTextsReplaceTheFive) {
  ScopedTempCwd cwd("launcher_en");
  BootGuard guard;
  g_BootData.m_bDoNotShow = 0;
  g_SystemIni.English = 1;
  ScopedDialogScript script({"click 1001"});
  RunLauncher();
  std::vector<DialogSeen> log = GetDialogLog();
  ASSERT_EQ(log.size(), 1u);
  // The first look is taken once the dialog is set up.
  EXPECT_EQ(TextOf(log[0], 1000), "Start");
  EXPECT_EQ(TextOf(log[0], 1001), "Cancel");
  EXPECT_EQ(TextOf(log[0], 1006), "Drawing mode");
  EXPECT_EQ(TextOf(log[0], 1004), "Do not ask this dialog again");
  EXPECT_EQ(TextOf(log[0], 1005), "Configure the detail settings at \"System.ini\".");
  EXPECT_EQ(TextOf(log[0], 1002), "Direct3D");
}

// A name dialog as the ranking uses it: one edit, three double-width characters.
std::string s_Name;
class cTestNameDlg;
cTestNameDlg *s_pDlg = nullptr;
std::vector<std::pair<UINT, WPARAM>> s_Keys;
int s_nSelEnd = 0;  // the end of the selection the dialog opens with (-1: the whole name)
int s_nOkSelFrom = -1, s_nOkSelTo = -1;  // the edit's selection as OK was clicked

// The dialog opens with the whole name selected, as the name entry does, for the life of
// the object.
struct OpensWithTheNameSelected {
  OpensWithTheNameSelected() { s_nSelEnd = -1; }
  ~OpensWithTheNameSelected() { s_nSelEnd = 0; }
};

class cTestNameDlg : public cDialog {
public:
  cTestNameDlg() {
    Create(102, nullptr, 1, &g_WndGroup);
    m_pfnDlgProc = Proc;
    s_pDlg = this;
  }
  static INT_PTR Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return s_pDlg->WndProc(h, m, w, l); }
  LRESULT WndProc(HWND h, UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_KEYDOWN) s_Keys.push_back({m, w});
    LRESULT r = DlgProc(h, m, w, l);
    if (m == WM_CLOSE) End(0);
    return r;
  }
  LRESULT OnInitDialog(WPARAM w, LPARAM l) override {
    cDialog::OnInitDialog(w, l);
    m_Edit.Attach(this, cEditCtrl::MakeBind(1003, &s_Name, 3, 1));
    m_Ctrls.push_back(&m_Edit);
    SetFocus(GetDlgItem(m_hWnd, 1003));
    SendMessageA(m_Edit.m_hWnd, EM_SETSEL, 0, s_nSelEnd);
    return 1;
  }
  void OnCommand(WPARAM w, LPARAM l) override {
    cDialog::OnCommand(w, l);
    if (LOWORD(w) == 1000) {
      LRESULT sel = SendMessageA(m_Edit.m_hWnd, EM_GETSEL, 0, 0);
      s_nOkSelFrom = LOWORD(sel), s_nOkSelTo = HIWORD(sel);
      CtrlsToData();
      End(IDOK);
    }
  }
  cEditCtrl m_Edit;
};

TEST(NameEntry, ThreeDoubleWidthCharactersComeThroughTheInputMethod) {
  RegisterDialogResources();
  s_Name.clear();
  ScopedDialogScript script({u8"compose ゆう", u8"type 勇", u8"type 者", u8"type 王", u8"type 様", "click 1000"});
  cTestNameDlg dlg;
  EXPECT_EQ(dlg.DoModal(0), IDOK);
  // The fourth character would make the name longer than three: it is undone.
  EXPECT_EQ(SJISToUTF8(s_Name), u8"勇者王");
  UnhookKeyboard();
}

// A dialog opening with its name selected: what is typed replaces it, and a
// deleted selection goes as a whole.
TEST(NameEntry, TypingReplacesTheSelectedName) {
  RegisterDialogResources();
  OpensWithTheNameSelected selected;
  const struct {
    const char *before;
    std::vector<std::string> steps;
    const char *after;
  } rows[] = {
      {"aaa", {u8"type 勇", u8"type 者", "click 1000"}, u8"勇者"},
      {"abc", {"key 8", u8"type 王", "click 1000"}, u8"王"},
  };
  for (const auto &row : rows) {
    s_Name = row.before;
    ScopedDialogScript script(row.steps);
    cTestNameDlg dlg;
    EXPECT_EQ(dlg.DoModal(0), IDOK);
    EXPECT_EQ(SJISToUTF8(s_Name), row.after) << row.before;
  }
  UnhookKeyboard();
}

// A full name box: a character typed anywhere in it would make the name longer
// than three, so the key is undone and the name stays as it was, double-width
// characters and all.
TEST(NameEntry, ACharacterTypedIntoAFullNameIsUndoneWhereverTheCaretIs) {
  RegisterDialogResources();
  const struct {
    const char *name;
    const char *before;
    std::vector<std::string> steps;
  } rows[] = {
      {"at the start", "abc", {"key 36", "type x", "click 1000"}},
      {"after the first", "abc", {"key 36", "key 39", "type x", "click 1000"}},
      {"at the end", "abc", {"key 35", "type x", "click 1000"}},
      {"a double-width one in the middle", "abc", {"key 36", "key 39", "key 39", u8"type 王", "click 1000"}},
      {"before three double-width ones", u8"勇者王", {"key 36", "type x", "click 1000"}},
      {"a double-width one before them", u8"勇者王", {"key 36", u8"type 様", "click 1000"}},
      {"between them", u8"勇者王", {"key 36", "key 39", "type x", "click 1000"}},
  };
  for (const auto &row : rows) {
    s_Name = UTF8ToSJIS(row.before);
    ScopedDialogScript script(row.steps);
    cTestNameDlg dlg;
    EXPECT_EQ(dlg.DoModal(0), IDOK);
    EXPECT_EQ(SJISToUTF8(s_Name), row.before) << row.name;
  }
  UnhookKeyboard();
}

// The name box holding before (UTF-8), worked by the steps and then OK: the name it
// gave and its selection as OK was clicked (bytes).
void ExpectNameBox(const char *before, std::vector<std::string> steps, const char *after, int selFrom, int selTo) {
  s_Name = UTF8ToSJIS(before);
  s_nOkSelFrom = s_nOkSelTo = -1;
  steps.push_back("click 1000");
  ScopedDialogScript script(steps);
  cTestNameDlg dlg;
  EXPECT_EQ(dlg.DoModal(0), IDOK);
  EXPECT_EQ(SJISToUTF8(s_Name), after);
  EXPECT_EQ(s_nOkSelFrom, selFrom);
  EXPECT_EQ(s_nOkSelTo, selTo);
}

// The name box opened as the name entry opens it, the whole name selected, and worked
// from the keyboard (a negative key: with Shift, '^': with Ctrl): the caret moves by
// characters, Shift stretches the selection, Ctrl+A selects all, typing, Backspace and
// Delete replace the selection; a key that would make the name longer than three
// characters changes nothing, the caret and selection included.
TEST(NameEntry, TheNameBoxHasTheCaretAndSelectionOfATextField) {
  RegisterDialogResources();
  OpensWithTheNameSelected selected;
  const struct {
    const char *name;
    const char *before;
    std::vector<std::string> steps;
    const char *after;
    int selFrom, selTo;  // bytes
  } rows[] = {
      {"Ctrl+A, Backspace empties it", "abc", {"key 35", "key ^65", "key 8"}, "", 0, 0},
      {"Home, Shift+Right, typing replaces the first", "abc", {"key 36", "key -39", "type x"}, "xbc", 1, 1},
      {"Shift+Home from the end, Delete", "abc", {"key 35", "key -36", "key 46"}, "", 0, 0},
      {"Shift+End from after the first, Backspace", "abc", {"key 36", "key 39", "key -35", "key 8"}, "a", 1, 1},
      {"Shift+Left twice, a double-width character", "abc", {"key 35", "key -37", "key -37", u8"type 王"}, u8"a王", 3, 3},
      {"Shift+Left over a double-width character", u8"勇者王", {"key 35", "key -37", "key 8"}, u8"勇者", 4, 4},
      {"Left ends a selection at its start", "abc", {"key 35", "key -37", "key -37", "key 37", "key 46"}, "ac", 1, 1},
      {"Right ends the opening selection at its end", "ab", {"key 39", "type x"}, "abx", 3, 3},
      {"a refused character leaves the caret", "abc", {"key 36", "key 39", "key 39", "type x"}, "abc", 2, 2},
      {"and a selection it would have replaced", "abc", {"key 35", "key -37", u8"type 王者"}, "abc", 2, 3},
      {"a refused character before a double-width one", u8"ab王", {"key 36", "key 39", "type x"}, u8"ab王", 1, 1},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ExpectNameBox(row.before, row.steps, row.after, row.selFrom, row.selTo);
  }
  UnhookKeyboard();
}

// The system's clipboard (SDL's own under its dummy driver, which keeps it in the
// process), for the life of the object; it starts holding the text given (UTF-8).
struct ScopedClipboard {
  bool bOpen = HostOpenWindow("clipboard", 64, 48, false, false);
  explicit ScopedClipboard(const char *utf8 = "") { SetClipboardTextUTF8(utf8); }
  ~ScopedClipboard() {
    SetClipboardTextUTF8("");
    HostCloseWindow();
  }
  std::string Utf8() const { return ClipboardTextUTF8(); }
};

// The name box's clipboard keys (a negative key: with Shift, '^': with Ctrl), the box
// opened with the whole name selected: Ctrl+V (Shift+Insert) pastes the clipboard's
// first line over the selection, as much of it as the three characters leave room for,
// never half a double-byte character; Ctrl+C (Ctrl+Insert) copies the selection, Ctrl+X
// (Shift+Delete) cuts it; with nothing selected neither touches the clipboard.
TEST(NameEntry, TheNameBoxCopiesAndPastesThroughTheClipboard) {
  RegisterDialogResources();
  OpensWithTheNameSelected selected;
  const struct {
    const char *name;
    const char *before, *clipboard;
    std::vector<std::string> steps;
    const char *after;
    int selFrom, selTo;  // bytes
    const char *clipboardAfter;
  } rows[] = {
      {"a paste past the limit is cut to it", "", "ABCDE", {"key ^86"}, "ABC", 3, 3, "ABCDE"},
      {"a paste over the selection", "abc", "x", {"key ^86"}, "x", 1, 1, "x"},
      {"cut between double-byte characters", "a", u8"王者様", {"key 35", "key ^86"}, u8"a王者", 5, 5, u8"王者様"},
      {"and a single-byte one after them", u8"王", u8"者a様", {"key 35", "key ^86"}, u8"王者a", 5, 5, u8"者a様"},
      {"the first line only", "", "ab\r\ncd", {"key ^86"}, "ab", 2, 2, "ab\r\ncd"},
      {"a character with no Shift-JIS form is one ?", "", u8"😀b", {"key ^86"}, "?b", 2, 2, u8"😀b"},
      {"nothing fits: the box stays", "abc", "x", {"key 35", "key ^86"}, "abc", 3, 3, "x"},
      {"Shift+Insert pastes", "abc", "yz", {"key -45"}, "yz", 2, 2, "yz"},
      {"Ctrl+C copies, the name stays", u8"勇者", "old", {"key ^67"}, u8"勇者", 0, 4, u8"勇者"},
      {"Ctrl+Insert copies", "abc", "old", {"key 36", "key -39", "key ^45"}, "abc", 0, 1, "a"},
      {"Ctrl+X cuts, Ctrl+V puts it back at the end", "abc", "old", {"key 36", "key -39", "key ^88", "key 35", "key ^86"},
       "bca", 3, 3, "a"},
      {"Shift+Delete cuts", "abc", "old", {"key 35", "key -37", "key -46"}, "ab", 2, 2, "c"},
      {"nothing selected: Ctrl+C keeps the clipboard", "abc", "old", {"key 35", "key ^67"}, "abc", 3, 3, "old"},
      {"and so does Ctrl+X", "abc", "old", {"key 35", "key ^88"}, "abc", 3, 3, "old"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScopedClipboard clipboard(row.clipboard);
    ASSERT_TRUE(clipboard.bOpen);
    ExpectNameBox(row.before, row.steps, row.after, row.selFrom, row.selTo);
    EXPECT_EQ(clipboard.Utf8(), row.clipboardAfter);
  }
  UnhookKeyboard();
}

// A paste goes in at the caret, over the selection, as much of the clipboard's text as
// the three characters leave room for, in whole characters; the name's other characters
// stay where they were, and the caret stands after what went in. Into a full name
// nothing goes, and the caret stays.
TEST(NameEntry, APasteGoesInAtTheCaretAndKeepsTheRestOfTheName) {
  RegisterDialogResources();
  OpensWithTheNameSelected selected;
  const struct {
    const char *name;
    const char *before, *clipboard;
    std::vector<std::string> steps;
    const char *after;
    int caret;  // bytes; nothing is selected after a paste
  } rows[] = {
      {"double-byte at the start of two letters", "ab", u8"あいうえお", {"key 36", "key ^86"}, u8"あab", 2},
      {"at the start of one letter", "a", u8"あいうえお", {"key 36", "key ^86"}, u8"あいa", 4},
      {"single-byte at the start", "ab", "XYZ", {"key 36", "key ^86"}, "Xab", 1},
      {"single-byte in the middle", "ab", "XYZ", {"key 36", "key 39", "key ^86"}, "aXb", 2},
      {"double-byte in the middle", "ab", u8"勇者", {"key 36", "key 39", "key ^86"}, u8"a勇b", 3},
      {"single-byte between double-byte ones", u8"王者", "xyz", {"key 36", "key 39", "key ^86"}, u8"王x者", 3},
      {"double-byte after a double-byte one", u8"王", u8"勇者様", {"key 35", "key ^86"}, u8"王勇者", 6},
      {"single-byte at the end", "a", "XYZ", {"key 35", "key ^86"}, "aXY", 3},
      {"over a selected letter in the middle", "abc", u8"勇者様", {"key 36", "key 39", "key -39", "key ^86"}, u8"a勇c", 3},
      {"over two selected double-byte ones", u8"王者様", "xyz", {"key 36", "key -39", "key -39", "key ^86"}, u8"xy様", 2},
      {"over all of it", u8"王者様", "xyzw", {"key ^65", "key ^86"}, "xyz", 3},
      {"a full name, at the start", u8"勇者王", "x", {"key 36", "key ^86"}, u8"勇者王", 0},
      {"a full name, in the middle", u8"勇者王", u8"様", {"key 36", "key 39", "key ^86"}, u8"勇者王", 2},
      {"a full name, at the end", u8"勇者王", "x", {"key 35", "key ^86"}, u8"勇者王", 6},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScopedClipboard clipboard(row.clipboard);
    ASSERT_TRUE(clipboard.bOpen);
    ExpectNameBox(row.before, row.steps, row.after, row.caret, row.caret);
  }
  UnhookKeyboard();
}

TEST(NameEntry, HookKeysReachTheDialogExceptDuringAComposition) {
  RegisterDialogResources();
  s_Name = "aaa";
  s_Keys.clear();
  ScopedDialogScript script({"key 37", u8"compose か", "key 39", u8"type か", "click 1000"});
  cTestNameDlg dlg;
  EXPECT_EQ(dlg.DoModal(0), IDOK);
  int lefts = 0, rights = 0;
  for (const auto &k : s_Keys) {
    lefts += k.second == VK_LEFT;
    rights += k.second == VK_RIGHT;
  }
  EXPECT_EQ(lefts, 1);   // relayed through the hook as WM_HOOK_KEY
  EXPECT_EQ(rights, 0);  // a composition was in progress
  UnhookKeyboard();
}

TEST(FileDialogs, OpenListsShiftJISNamesByTheFilterAndGivesThePath) {
  ScopedTempCwd cwd("open");
  cwd.Write(u8"data/lvlx/ステージ１.lvlx_782", "x");
  cwd.Write("data/lvlx/b.rcdx_782", "x");
  cwd.Write("data/lvlx/notes.txt", "x");
  cwd.Write("data/lvlx/old_ver/x.lvlx_100", "x");
  FlushPathCache();
  ScopedDialogScript script({u8"file ステージ１.lvlx_782"});
  char path[MAX_PATH];
  std::vector<std::string> results;
  ASSERT_EQ(OpenFileDialog(nullptr, path, MAX_PATH, "data\\lvlx\\", "ステージファイルの読み込み",
                           "StageFile ( *.lvlx_*;*.rcdx_* )\0*.lvlx_*;*.rcdx_*\0", "lvlx_*;rcdx_*", 0, &results),
            1);
  EXPECT_EQ(SJISToUTF8(path), u8"data\\lvlx\\ステージ１.lvlx_782");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], path);
  std::vector<DialogSeen> log = GetDialogLog();
  ASSERT_EQ(log.size(), 1u);
  std::vector<std::string> files;
  for (const std::string &f : log[0].files) files.push_back(SJISToUTF8(f));
  EXPECT_EQ(files, (std::vector<std::string>{"..\\", "old_ver\\", "b.rcdx_782", u8"ステージ１.lvlx_782"}));
}

TEST(FileDialogs, CancelledOpenLeavesTheBufferEmpty) {
  ScopedTempCwd cwd("open_cancel");
  ScopedDialogScript script({"cancel"});
  char path[MAX_PATH] = "left over";
  EXPECT_EQ(OpenFileDialog(nullptr, path, MAX_PATH, "", "t", "All\0*.*\0", "", 0, nullptr), 0);
  EXPECT_STREQ(path, "");
}

TEST(FileDialogs, SaveProposesTheNameItIsGiven) {
  ScopedTempCwd cwd("save");
  cwd.Write("user_data/rcdx/old.rcdx_782", "x");
  FlushPathCache();
  ScopedDialogScript script({"file new.rcdx_782"});
  char path[MAX_PATH] = "stage1.rcdx_782";
  ASSERT_EQ(SaveFileDialog(nullptr, path, "user_data\\rcdx", "save", "ReplayFile ( *.rcdx_* )\0*.rcdx_*\0",
                           "rcdx_782", 1),
            1);
  EXPECT_STREQ(path, "user_data\\rcdx\\new.rcdx_782");
  std::vector<DialogSeen> log = GetDialogLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].proposed, "stage1.rcdx_782");
}

// A file dialog worked by a script: the steps, and the path it gives (null: nothing
// chosen).
struct FileDialogRow {
  const char *name;
  std::vector<std::string> steps;
  const char *chosen;
};

// The replay's save dialog over user_data\rcdx\ with the proposal "stage1_00.rcdx_782"
// and the replay's extension as its default, worked by the row's steps.
void ExpectSaved(const FileDialogRow &row) {
  SCOPED_TRACE(row.name);
  ScopedDialogScript script(row.steps);
  char path[MAX_PATH] = "stage1_00.rcdx_782";
  int chosen = SaveFileDialog(nullptr, path, "user_data\\rcdx\\", "save", "ReplayFile ( *.rcdx_782 )\0*.rcdx_782\0",
                              "rcdx_782", 1);
  EXPECT_EQ(chosen, row.chosen ? 1 : 0);
  if (row.chosen) {
    EXPECT_EQ(SJISToUTF8(path), row.chosen);
  }
}

// The open dialog as a person works it from the keyboard, over a folder listed as
// "..\", "old_ver\", "a.lvlx_782", "b.lvlx_782": it starts on the first file, Enter
// opens the selection or the typed name, Tab reaches the buttons and the list, Esc
// cancels.
TEST(FileDialogs, TheOpenDialogOpensWhatTheKeyboardChose) {
  ScopedTempCwd cwd("open_keys");
  cwd.Write("data/lvlx/a.lvlx_782", "x");
  cwd.Write("data/lvlx/b.lvlx_782", "x");
  cwd.Write("data/lvlx/notes.txt", "x");
  cwd.Write("data/lvlx/old_ver/x.lvlx_100", "x");
  FlushPathCache();
  const FileDialogRow rows[] = {
      {"Enter opens the first file", {"key 13"}, "data\\lvlx\\a.lvlx_782"},
      {"Down then Enter", {"key 40", "key 13"}, "data\\lvlx\\b.lvlx_782"},
      {"End in the name field leaves the list", {"key 35", "key 13"}, "data\\lvlx\\a.lvlx_782"},
      {"Shift+Tab to the list, End, Enter", {"key -9", "key 35", "key 13"}, "data\\lvlx\\b.lvlx_782"},
      {"a typed name replaces the selected one", {"type b.lvlx_782", "key 13"}, "data\\lvlx\\b.lvlx_782"},
      {"a typed name without its extension", {"type b", "key 13"}, "data\\lvlx\\b.lvlx_782"},
      {"Backspace takes back a typed character", {"type bx", "key 8", "key 13"}, "data\\lvlx\\b.lvlx_782"},
      {"a name that is not there opens nothing", {"type zzz", "key 13"}, nullptr},
      {"Up to a folder, Enter opens it, Enter its first file",
       {"key 38", "key 13", "key 13"},
       "data\\lvlx\\old_ver\\x.lvlx_100"},
      {"Tab to the open button", {"key 9", "key 13"}, "data\\lvlx\\a.lvlx_782"},
      {"Tab twice to cancel", {"key 9", "key 9", "key 13"}, nullptr},
      {"Shift+Tab twice to cancel", {"key -9", "key -9", "key 13"}, nullptr},
      {"Esc cancels", {"key 27", "key 13"}, nullptr},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScopedDialogScript script(row.steps);
    char path[MAX_PATH];
    int chosen = OpenFileDialog(nullptr, path, MAX_PATH, "data\\lvlx\\", "t",
                                "StageFile ( *.lvlx_*;*.rcdx_* )\0*.lvlx_*;*.rcdx_*\0", "lvlx_*;rcdx_*", 0, nullptr);
    EXPECT_EQ(chosen, row.chosen ? 1 : 0);
    EXPECT_STREQ(path, row.chosen ? row.chosen : "");
  }
}

// The save dialog of a replay, given the replay's extension as its default: a name
// without an extension gets it, one with an extension keeps it, and the name with the
// extension is the one asked about when it is there already.
TEST(FileDialogs, ASavedNameWithoutAnExtensionGetsTheDefaultOne) {
  ScopedTempCwd cwd("save_ext");
  cwd.Write("user_data/rcdx/old.rcdx_782", "x");
  cwd.Write("user_data/rcdx/sub.d/keep.txt", "x");
  FlushPathCache();
  const FileDialogRow rows[] = {
      {"no extension", {"file myrun"}, "user_data\\rcdx\\myrun.rcdx_782"},
      {"ending in a point", {"file myrun."}, "user_data\\rcdx\\myrun.rcdx_782"},
      {"an extension of its own", {"file myrun.txt"}, "user_data\\rcdx\\myrun.txt"},
      {"the replay's extension", {"file myrun.rcdx_782"}, "user_data\\rcdx\\myrun.rcdx_782"},
      {"a point in a folder's name only", {"file sub.d\\myrun"}, "user_data\\rcdx\\sub.d\\myrun.rcdx_782"},
      {"a slash ends a folder's name too", {"file sub.d/myrun"}, "user_data\\rcdx\\sub.d\\myrun.rcdx_782"},
      {"typed, Enter", {"type myrun", "key 13"}, "user_data\\rcdx\\myrun.rcdx_782"},
      {"an existing file's name asks first", {"type old", "key 13"}, nullptr},
      {"and Enter replaces it", {"type old", "key 13", "key 13"}, "user_data\\rcdx\\old.rcdx_782"},
  };
  for (const auto &row : rows) ExpectSaved(row);
}

// The question whether to replace old.rcdx_782 takes the keys of a message box: Yes has
// the focus first, Tab, Shift+Tab and the arrows move it between Yes and No, Enter and
// Space press the focused one, Esc answers No. No goes back to the dialog with the name
// selected, so that the name typed next is saved instead.
TEST(FileDialogs, TheOverwriteQuestionTakesTheKeysOfAMessageBox) {
  ScopedTempCwd cwd("save_overwrite");
  cwd.Write("user_data/rcdx/old.rcdx_782", "x");
  FlushPathCache();
  const char *kOld = "user_data\\rcdx\\old.rcdx_782", *kNew = "user_data\\rcdx\\new.rcdx_782";
  const FileDialogRow rows[] = {
      {"Enter alone is Yes", {"type old", "key 13", "key 13"}, kOld},
      {"Tab, Enter is No", {"type old", "key 13", "key 9", "key 13", "type new", "key 13"}, kNew},
      {"Tab goes round to Yes", {"type old", "key 13", "key 9", "key 9", "key 13"}, kOld},
      {"Shift+Tab, Enter is No", {"type old", "key 13", "key -9", "key 13", "type new", "key 13"}, kNew},
      {"Right, Enter is No", {"type old", "key 13", "key 39", "key 13", "type new", "key 13"}, kNew},
      {"Down, Enter is No", {"type old", "key 13", "key 40", "key 13", "type new", "key 13"}, kNew},
      {"Left, Enter is No", {"type old", "key 13", "key 37", "key 13", "type new", "key 13"}, kNew},
      {"Up, Enter is No", {"type old", "key 13", "key 38", "key 13", "type new", "key 13"}, kNew},
      {"Right then Left, Enter is Yes", {"type old", "key 13", "key 39", "key 37", "key 13"}, kOld},
      {"Tab, Space is No", {"type old", "key 13", "key 9", "key 32", "type new", "key 13"}, kNew},
      {"Esc is No", {"type old", "key 13", "key 27", "type new", "key 13"}, kNew},
      {"typing while it asks changes nothing", {"type old", "key 13", "type new", "key 13"}, kOld},
      {"after No, Enter asks again", {"type old", "key 13", "key 9", "key 13", "key 13", "key 13"}, kOld},
  };
  for (const auto &row : rows) ExpectSaved(row);
}

// The question names the file it would replace as it would be saved: the typed name
// with the default extension it was given.
TEST(FileDialogs, TheOverwriteQuestionNamesTheFileWithItsExtension) {
  ScopedTempCwd cwd("save_overwrite_name");
  cwd.Write("user_data/rcdx/old.rcdx_782", "x");
  FlushPathCache();
  ExpectSaved({"asked, then cancelled", {"type old", "key 13", "key 27", "key 27"}, nullptr});
  std::vector<DialogSeen> log = GetDialogLog();
  ASSERT_EQ(log.size(), 2u);  // the dialog, then the question
  EXPECT_EQ(log[1].caption, "save");
  ASSERT_EQ(log[1].texts.size(), 1u);
  const std::string text = SJISToUTF8(log[1].texts[0].second);
  EXPECT_NE(text.find(u8"「old.rcdx_782」"), std::string::npos) << text;
  EXPECT_NE(text.find(u8"上書きしますか？"), std::string::npos) << text;
}

// The save dialog's name field from the keyboard, starting on the proposed name
// "stage1_00.rcdx_782", all of it selected: the caret moves by characters, Shift
// stretches the selection, typing, Backspace and Delete replace it; Home and End stay
// in the field while the list ("..\", "old.rcdx_782") stays as it was.
TEST(FileDialogs, TheNameFieldHasACaretAndASelection) {
  ScopedTempCwd cwd("save_keys");
  cwd.Write("user_data/rcdx/old.rcdx_782", "x");
  FlushPathCache();
  const FileDialogRow rows[] = {
      {"typing replaces the proposal", {"type new", "key 13"}, "user_data\\rcdx\\new.rcdx_782"},
      {"Home, then typing goes in front", {"key 36", "type x", "key 13"}, "user_data\\rcdx\\xstage1_00.rcdx_782"},
      {"Left takes the caret to the selection's start", {"key 37", "type x", "key 13"}, "user_data\\rcdx\\xstage1_00.rcdx_782"},
      {"Right takes it to the end", {"key 39", "type x", "key 13"}, "user_data\\rcdx\\stage1_00.rcdx_782x"},
      {"End, Left twice", {"key 35", "key 37", "key 37", "type Z", "key 13"}, "user_data\\rcdx\\stage1_00.rcdx_7Z82"},
      {"Shift+Left twice selects two", {"key 35", "key -37", "key -37", "type 99", "key 13"}, "user_data\\rcdx\\stage1_00.rcdx_799"},
      {"Shift+Right from Home", {"key 36", "key -39", "key -39", "type S", "key 13"}, "user_data\\rcdx\\Sage1_00.rcdx_782"},
      {"Shift+Home selects back to the start", {"key 35", "key 37", "key -36", "type ab", "key 13"}, "user_data\\rcdx\\ab2.rcdx_782"},
      {"Shift+End selects to the end", {"key 36", "key 39", "key -35", "key 8", "key 13"}, "user_data\\rcdx\\s.rcdx_782"},
      {"Ctrl+A selects the whole name", {"key 36", "key ^65", "type new", "key 13"}, "user_data\\rcdx\\new.rcdx_782"},
      {"Backspace takes the selection", {"key 35", "key -37", "key -37", "key 8", "key 13"}, "user_data\\rcdx\\stage1_00.rcdx_7"},
      {"Backspace at the caret", {"key 35", "key 37", "key 8", "key 13"}, "user_data\\rcdx\\stage1_00.rcdx_72"},
      {"Delete at the caret", {"key 36", "key 46", "key 13"}, "user_data\\rcdx\\tage1_00.rcdx_782"},
      {"Home and End leave the list", {"key 36", "key 35", "key 13"}, "user_data\\rcdx\\stage1_00.rcdx_782"},
      {"double-width characters", {u8"type 王者", "key 37", "type x", "key 13"}, u8"user_data\\rcdx\\王x者.rcdx_782"},
  };
  for (const auto &row : rows) ExpectSaved(row);
}

// The save dialog's name field under Ctrl+V, over "data\\" with room for a path of 20
// bytes and its two NULs: 13 bytes for the name. The proposal "new" is selected, and
// the paste replaces it with as much of the clipboard as fits, in whole characters.
TEST(FileDialogs, APasteIntoTheNameFieldIsCutToThePathsRoom) {
  const struct {
    const char *name;
    const char *clipboard;
    const char *after;
  } rows[] = {
      {"thirteen bytes fit", u8"abcdefghijk王", u8"abcdefghijk王"},
      {"fourteen do not: the last character goes", u8"abcdefghij王王", u8"abcdefghij王"},
      {"nor half of it", u8"abcdefghijkl王", "abcdefghijkl"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScopedClipboard clipboard(row.clipboard);
    ASSERT_TRUE(clipboard.bOpen);
    FileBrowser b;
    b.save = true;
    b.folder = "data\\";
    b.maxPath = 20;
    b.name.text = "new";
    BrowserSelectName(b);
    BrowserKey(b, 'V', false, true);
    EXPECT_EQ(SJISToUTF8(b.name.text), row.after);
    EXPECT_EQ(b.name.caret, (int)b.name.text.size());
    EXPECT_EQ(b.name.anchor, b.name.caret);
    EXPECT_FALSE(b.done);
  }
}

// A paste cut to a field's room finds the longest start of the text that the field keeps
// by halving; walking back from the whole text a character at a time finds the same, for
// random texts of single- and double-byte characters, fields of random room counted in
// bytes or in characters, and random selections.
TEST(FileDialogs, APasteCutByHalvingFindsWhatAWalkBackFinds) {
  TESTRAND rand{20261217};
  const char *const kChars[] = {"a", "Z", "_", u8"王", u8"者", u8"ア"};
  for (int n = 0; n < 300; ++n) {
    std::string field, paste;
    for (int i = rand.Next(8); i > 0; --i) field += UTF8ToSJIS(kChars[rand.Next(6)]);
    for (int i = rand.Next(12); i > 0; --i) paste += UTF8ToSJIS(kChars[rand.Next(6)]);
    const bool bChars = rand.Next(2) == 1;
    const int room = rand.Next(16);
    auto fits = [&](const LineEdit &t) {
      return (bChars ? (int)SJISCodepoints(t.text.c_str(), (int)t.text.size()).size() : (int)t.text.size()) <= room;
    };
    // The caret and the selection's other end on boundaries between characters.
    std::vector<int> ends{0};
    for (int i = 0; i < (int)field.size();) ends.push_back(i = NextChar(field, i));
    LineEdit e{field, ends[(size_t)rand.Next((int)ends.size())], ends[(size_t)rand.Next((int)ends.size())]};
    LineEdit walked = e;
    for (std::string part = paste;; part = part.substr(0, (size_t)PrevChar(part, (int)part.size()))) {
      LineEdit t = e;
      EditReplace(t, part);
      if (fits(t) || part.empty()) {
        if (!part.empty() || paste.empty()) walked = t;
        break;
      }
    }
    LineEdit halved = e;
    EditPaste(halved, paste, fits);
    ASSERT_EQ(halved.text, walked.text) << "case " << n;
    ASSERT_EQ(halved.caret, walked.caret) << "case " << n;
    ASSERT_EQ(halved.anchor, walked.anchor) << "case " << n;
  }
}

// Text measured as the synthetic glyph source draws it in a 12-pixel cell: a single-byte
// character 6 pixels wide, a double-byte one 12.
float SyntheticWidth(const std::string &sjis) {
  SyntheticGlyphSource glyphs;
  float w = 0;
  for (uint32_t cp : SJISCodepoints(sjis.c_str(), (int)sjis.size())) {
    GlyphImage g;
    glyphs.Glyph("", 12, 0, cp, true, &g);
    w += (float)g.advance;
  }
  return w;
}

// A field 61 pixels wide: the caret may stand in its columns 0 to 60, so ten single-byte
// characters fill it. Each row is one step on the field as the last row left it, then the
// field drawn again: the caret's place (pixels from the text's start) and how much of the
// text is hidden at the left.
TEST(FileDialogs, TheNameFieldScrollsToKeepTheCaretInView) {
  const struct {
    const char *name;
    const char *typed;  // or a key, pressed times times (negative: with Shift)
    int vk, times;
    const char *comp;
    int caretX, scroll;
  } rows[] = {
      {"ten characters fill the field", "abcdefghij", 0, 0, "", 60, 0},
      {"the eleventh pushes the start out", "k", 0, 0, "", 66, 6},
      {"and three more", "lmn", 0, 0, "", 84, 24},
      {"a composition at the end goes in view too", nullptr, 0, 0, u8"かな", 108, 48},
      {"Home shows the start", nullptr, VK_HOME, 1, "", 0, 0},
      {"Right to the field's last column", nullptr, VK_RIGHT, 10, "", 60, 0},
      {"and one past it", nullptr, VK_RIGHT, 1, "", 66, 6},
      {"End shows the end", nullptr, VK_END, 1, "", 84, 24},
      {"Left inside the field leaves it", nullptr, VK_LEFT, 3, "", 66, 24},
      {"Left past its start brings the text in", nullptr, VK_LEFT, 8, "", 18, 18},
      {"Shift+End selects to the end and shows it", nullptr, -VK_END, 1, "", 84, 24},
      {"Shift+Home selects to the start and shows it", nullptr, -VK_HOME, 1, "", 0, 0},
      {"End", nullptr, VK_END, 1, "", 84, 24},
      {"Backspace at the end: the text slides back", nullptr, VK_BACK, 1, "", 78, 18},
      {"Shift+Home", nullptr, -VK_HOME, 1, "", 0, 0},
      {"Backspace takes it all", nullptr, VK_BACK, 1, "", 0, 0},
      {"double-width characters", u8"王者王者王者", 0, 0, "", 72, 12},
      {"Left among them", nullptr, VK_LEFT, 1, "", 60, 12},
      {"Backspace: the text fits again and slides back", nullptr, VK_BACK, 1, "", 48, 0},
  };
  LineEdit e;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    if (row.typed) EditReplace(e, UTF8ToSJIS(row.typed));
    for (int i = 0; i < row.times; ++i) EditKey(e, std::abs(row.vk), row.vk < 0, false);
    const std::string comp = UTF8ToSJIS(row.comp);
    EditScrollToCaret(e, 61, comp, SyntheticWidth);
    EXPECT_EQ(SyntheticWidth(e.text.substr(0, (size_t)e.caret)) + SyntheticWidth(comp), (float)row.caretX);
    EXPECT_EQ(e.scroll, (float)row.scroll);
  }
}

// The file dialog's name field and the name box both place the caret where the pointer
// goes down and select by dragging, over "ab王c": its character boundaries lie at 0, 6,
// 12, 24 and 30 pixels (bytes 0, 1, 2, 4, 5), and the pointer goes to the nearest.
TEST(NameEntry, AClickPlacesTheCaretAtTheNearestCharacterAndADragSelects) {
  const struct {
    const char *name;
    float scroll;
    float x;
    bool press, shift;
    int caret, anchor;
  } rows[] = {
      {"left of the text", 0, -5, true, false, 0, 0},
      {"nearer the start of a", 0, 2, true, false, 0, 0},
      {"nearer its end", 0, 4, true, false, 1, 1},
      {"before the double-width character", 0, 17, true, false, 2, 2},
      {"after it", 0, 19, true, false, 4, 4},
      {"past the end", 0, 100, true, false, 5, 5},
      {"a field scrolled by 6 pixels", 6, 1, true, false, 1, 1},
      {"dragged onto the double-width character's end", 0, 19, false, false, 4, 1},
      {"and on past the end", 0, 40, false, false, 5, 1},
      {"and back before where it went down", 0, 1, false, false, 0, 1},
      {"Shift and a click stretch the selection", 0, 28, true, true, 5, 1},
      {"a click alone ends it", 0, 13, true, false, 2, 2},
  };
  LineEdit e{UTF8ToSJIS(u8"ab王c"), 5, 0};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    e.scroll = row.scroll;
    EditPointer(e, row.x, row.press, row.shift, SyntheticWidth);
    EXPECT_EQ(e.caret, row.caret);
    EXPECT_EQ(e.anchor, row.anchor);
  }
}

// The save dialog over data\lvlx\ ("..\", "sub\", "a.lvlx_782", "b.lvlx_782"), opening on
// the proposed name "new" with nothing selected in the list and the keys in the name field,
// worked by keys (negative: with Shift): the list is framed while it has the keys, and its
// current row marked, the one that Enter takes; the arrows move that row.
TEST(FileDialogs, TheFocusedListIsFramedAndItsRowMarked) {
  ScopedTempCwd cwd("list_focus");
  cwd.Write("data/lvlx/a.lvlx_782", "x");
  cwd.Write("data/lvlx/b.lvlx_782", "x");
  cwd.Write("data/lvlx/sub/c.lvlx_782", "x");
  FlushPathCache();
  const struct {
    const char *name;
    std::vector<int> keys;
    bool framed;
    int marked;
    bool strong;
    const char *nameText, *folder;
  } rows[] = {
      {"opening: the name field has the keys", {}, false, -1, false, "new", "data\\lvlx\\"},
      {"Shift+Tab: the first row marked, not taken", {-VK_TAB}, true, 0, true, "new", "data\\lvlx\\"},
      {"Down to the folder", {-VK_TAB, VK_DOWN}, true, 1, true, "new", "data\\lvlx\\"},
      {"Down to the first file, which is the name", {-VK_TAB, VK_DOWN, VK_DOWN}, true, 2, true, "a.lvlx_782", "data\\lvlx\\"},
      {"End", {-VK_TAB, VK_END}, true, 3, true, "b.lvlx_782", "data\\lvlx\\"},
      {"Up from the end", {-VK_TAB, VK_END, VK_UP}, true, 2, true, "a.lvlx_782", "data\\lvlx\\"},
      {"Tab on: the selection stays marked", {-VK_TAB, VK_END, VK_TAB}, false, 3, true, "b.lvlx_782", "data\\lvlx\\"},
      {"Tab round the dialog to the list", {VK_TAB, VK_TAB, VK_TAB}, true, 0, true, "new", "data\\lvlx\\"},
      {"Enter on the folder enters it", {-VK_TAB, VK_DOWN, VK_RETURN}, true, 0, true, "new", "data\\lvlx\\sub\\"},
      {"and its first row is the way back", {-VK_TAB, VK_DOWN, VK_RETURN, VK_RETURN}, true, 0, true, "new", "data\\lvlx\\"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    FileBrowser b;
    b.save = true;
    b.folder = "data\\lvlx\\";
    b.pattern = "*.lvlx_782";
    b.entries = {"..\\", "sub\\", "a.lvlx_782", "b.lvlx_782"};
    b.name.text = "new";
    BrowserSelectName(b);
    for (int vk : row.keys) BrowserKey(b, std::abs(vk), vk < 0);
    const ListLook look = BrowserListLook(b);
    EXPECT_EQ(look.framed, row.framed);
    EXPECT_EQ(look.marked, row.marked);
    if (look.marked >= 0) {
      EXPECT_EQ(look.strong, row.strong);
    }
    EXPECT_EQ(b.name.text, row.nameText);
    EXPECT_EQ(b.folder, row.folder);
    EXPECT_FALSE(b.done);
  }
}

// Enter in the list takes the file of its current row: the dialog asks whether to replace
// it, and Enter again chooses it.
TEST(FileDialogs, EnterInTheListTakesTheFileOfItsRow) {
  ScopedTempCwd cwd("list_enter");
  cwd.Write("user_data/rcdx/a.rcdx_782", "x");
  cwd.Write("user_data/rcdx/b.rcdx_782", "x");
  FlushPathCache();
  ExpectSaved({"Shift+Tab, Down twice, Enter, Enter", {"key -9", "key 40", "key 40", "key 13", "key 13"},
               "user_data\\rcdx\\b.rcdx_782"});
  std::vector<DialogSeen> log = GetDialogLog();
  ASSERT_EQ(log.size(), 2u);  // the dialog, then the question about b.rcdx_782
  EXPECT_NE(SJISToUTF8(log[1].texts[0].second).find(u8"「b.rcdx_782」"), std::string::npos);
}

// n of "あ", in UTF-8: three bytes each, where the program's Shift-JIS has two.
std::string Wide(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += u8"あ";
  return s;
}

// A name that cannot be a file's name, typed into the replay's save dialog and given by
// Enter: the dialog answers in a box of its own (or, for '*' and '?', filters its list by
// the name) and stays with the name; mended, it is saved. The dialog gives back only the
// mended name, and the folder holds what it held.
TEST(FileDialogs, ANameThatCannotBeAFileNameIsAnsweredInTheDialog) {
  ScopedTempCwd cwd("save_bad_names");
  cwd.Write("user_data/rcdx/old.rcdx_782", "x");
  FlushPathCache();
  const std::vector<std::string> kMend = {"key 35", "key 37", "key 8"};  // End, Left, Backspace: the middle goes
  const std::string kLong(240, 'x');
  // On the disk a name is UTF-8, three bytes for each "あ" (two in the program), and at
  // most 255 bytes: 80 of them with the extension and 20 letters more are 269 bytes
  // (189 in the program); 83 are 249 bytes, and the extension they get makes 258; 82
  // with it are 255, which fits.
  ASSERT_EQ(::pathconf(".", _PC_NAME_MAX), 255) << "the rows count on names of at most 255 bytes";
  const std::string kWide = Wide(80) + ".rcdx_782" + std::string(20, 'b'), kWide83 = Wide(83), kWide82 = Wide(82);
  const std::string kWide82Saved = "user_data\\rcdx\\" + kWide82 + ".rcdx_782";
  const struct {
    const char *typed;
    const char *box;  // a part of the box's text; null: no box
    std::vector<std::string> mend;
    const char *saved;
  } rows[] = {
      {"a*b", nullptr, kMend, "user_data\\rcdx\\ab.rcdx_782"},
      {"a?b", nullptr, kMend, "user_data\\rcdx\\ab.rcdx_782"},
      {"a\"b", u8"「a\"b」はファイル名に使えません。", kMend, "user_data\\rcdx\\ab.rcdx_782"},
      {"a<b", u8"「a<b」はファイル名に使えません。", kMend, "user_data\\rcdx\\ab.rcdx_782"},
      {"a>b", u8"「a>b」はファイル名に使えません。", kMend, "user_data\\rcdx\\ab.rcdx_782"},
      {"a|b", u8"「a|b」はファイル名に使えません。", kMend, "user_data\\rcdx\\ab.rcdx_782"},
      {"a:b", u8"「a:b」はファイル名に使えません。", kMend, "user_data\\rcdx\\ab.rcdx_782"},
      {"p/q", u8"フォルダー「p」が見つかりません。", kMend, "user_data\\rcdx\\pq.rcdx_782"},
      {"p\\q", u8"フォルダー「p」が見つかりません。", kMend, "user_data\\rcdx\\pq.rcdx_782"},
      {"con", u8"「con」は装置の名前なので", {"key 35", "type x"}, "user_data\\rcdx\\conx.rcdx_782"},
      {kLong.c_str(), u8"は長すぎます。", {"type short"}, "user_data\\rcdx\\short.rcdx_782"},
      {kWide.c_str(), u8"は長すぎます。", {"type short"}, "user_data\\rcdx\\short.rcdx_782"},
      {kWide83.c_str(), u8"は長すぎます。", {"type short"}, "user_data\\rcdx\\short.rcdx_782"},
      {kWide82.c_str(), nullptr, {}, kWide82Saved.c_str()},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.typed);
    std::vector<std::string> steps = {std::string("type ") + row.typed, "key 13", "key 13"};
    steps.insert(steps.end(), row.mend.begin(), row.mend.end());
    steps.push_back("key 13");
    ExpectSaved({row.typed, steps, row.saved});
    std::vector<DialogSeen> log = GetDialogLog();
    ASSERT_EQ(log.size(), row.box ? 2u : 1u);
    if (row.box) {
      const std::string text = SJISToUTF8(log[1].texts[0].second);
      EXPECT_NE(text.find(row.box), std::string::npos) << text;
    }
    std::vector<std::string> files;
    for (const auto &f : std::filesystem::directory_iterator(cwd.Dir() / "user_data" / "rcdx"))
      files.push_back(f.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"old.rcdx_782"});
  }
}

// The replay list's open dialog over user_data\rcdx\: a name typed without its
// extension opens the one replay of that name, also in a folder that a folder part names;
// a name longer than the disk holds (269 bytes in UTF-8, 189 in the program) is answered
// in a box over the dialog, which stays.
TEST(FileDialogs, TheOpenDialogFindsATypedNamesReplayInTheFolderItNames) {
  ScopedTempCwd cwd("open_folder_part");
  const std::string wide = Wide(80);
  cwd.Write("user_data/rcdx/myrun.rcdx_782", "x");
  cwd.Write(std::filesystem::path("user_data/rcdx") / (wide + ".rcdx_782"), "x");
  cwd.Write("user_data/rcdx/my replays/in space.rcdx_782", "x");
  cwd.Write("user_data/rcdx/my replays/twice.rcdx_782", "x");
  cwd.Write("user_data/rcdx/my replays/twice.rcdx_700", "x");
  FlushPathCache();
  const std::string kWide = wide + ".rcdx_782" + std::string(20, 'b');
  const char *kInSpace = "user_data\\rcdx\\my replays\\in space.rcdx_782";
  const struct {
    const char *typed;
    const char *box;  // a part of the box's text; null: no box
    const char *chosen;
  } rows[] = {
      {"myrun", nullptr, "user_data\\rcdx\\myrun.rcdx_782"},
      {"my replays/in space", nullptr, kInSpace},
      {"my replays\\in space", nullptr, kInSpace},
      {"my replays/in space.rcdx_782", nullptr, kInSpace},
      {"my replays/twice", nullptr, nullptr},
      {"my replays/nothing", nullptr, nullptr},
      {kWide.c_str(), u8"は長すぎます。", nullptr},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.typed);
    // Enter, and Enter again for the box; then the dialog is closed.
    ScopedDialogScript script({std::string("type ") + row.typed, "key 13", "key 13"});
    char path[MAX_PATH];
    int chosen = OpenFileDialog(nullptr, path, MAX_PATH, "user_data\\rcdx", "t", "ReplayFile ( *.rcdx_* )\0*.rcdx_*\0",
                                "rcdx_*", 0, nullptr);
    EXPECT_EQ(chosen, row.chosen ? 1 : 0);
    EXPECT_EQ(SJISToUTF8(path), row.chosen ? row.chosen : "");
    std::vector<DialogSeen> log = GetDialogLog();
    ASSERT_EQ(log.size(), row.box ? 2u : 1u);
    if (row.box) {
      const std::string text = SJISToUTF8(log[1].texts[0].second);
      EXPECT_NE(text.find(row.box), std::string::npos) << text;
    }
  }
}

// A character typed or pasted into the save dialog's name that has no Shift-JIS form
// stands there as '?', which is not a pattern: Enter is answered in a box that the name
// cannot be used, and the dialog stays with the name selected, so that a name typed
// then replaces it. The mark goes with its character: typed before, it still counts;
// deleted, the name is taken.
TEST(FileDialogs, ANameWithACharacterThatHasNoShiftJISFormIsAnsweredInTheDialog) {
  ScopedTempCwd cwd("save_lost_character");
  cwd.Write("user_data/rcdx/old.rcdx_782", "x");
  FlushPathCache();
  // A name as another program may hold it: an emoji among Japanese letters.
  const char *const kName = u8"日本語ファイル😀end";
  const struct {
    const char *name;
    const char *clipboard;
    std::vector<std::string> steps;
    int nBoxes;         // boxes over the dialog
    const char *shown;  // the name they show
    const char *saved;  // null: nothing saved
  } rows[] = {
      {"typed", "", {std::string("type ") + kName, "key 13", "key 13", "type ok", "key 13"}, 1, u8"日本語ファイル?end",
       "user_data\\rcdx\\ok.rcdx_782"},
      {"pasted", kName, {"key ^86", "key 13", "key 13", "type ok", "key 13"}, 1, u8"日本語ファイル?end",
       "user_data\\rcdx\\ok.rcdx_782"},
      {"and given again", kName, {"key ^86", "key 13", "key 13", "key 13"}, 2, u8"日本語ファイル?end", nullptr},
      {"with letters typed before it", "", {u8"type 😀", "key 36", "type ab", "key 13", "key 13", "key 27"}, 1, "ab?",
       nullptr},
      {"taken away", "", {u8"type a😀b", "key 35", "key 37", "key 8", "key 13"}, 0, "", "user_data\\rcdx\\ab.rcdx_782"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScopedClipboard clipboard(row.clipboard);
    ASSERT_TRUE(clipboard.bOpen);
    ExpectSaved({row.name, row.steps, row.saved});
    // The dialog's first look, then each box.
    std::vector<DialogSeen> log = GetDialogLog();
    ASSERT_EQ(log.size(), 1u + row.nBoxes);
    for (size_t i = 1; i < log.size(); ++i) {
      const std::string text = SJISToUTF8(log[i].texts[0].second);
      EXPECT_EQ(text.find(std::string(u8"「") + row.shown + u8"」はファイル名に使えません。"), 0u) << text;
    }
  }
}

// A name with '*' or '?' filters the list, in the folder its folder part names; the name
// stays in the field as the pattern, and nothing is chosen.
TEST(FileDialogs, ANameWithAStarOrAQuestionMarkFiltersTheList) {
  ScopedTempCwd cwd("save_pattern");
  cwd.Write("user_data/rcdx/old.rcdx_782", "x");
  cwd.Write("user_data/rcdx/notes.txt", "x");
  cwd.Write("user_data/rcdx/sub/more.txt", "x");
  cwd.Write("user_data/rcdx/sub/run.rcdx_782", "x");
  FlushPathCache();
  const struct {
    const char *typed;
    const char *folder, *pattern;
    std::vector<std::string> entries;
  } rows[] = {
      {"*.txt", "user_data\\rcdx\\", "*.txt", {"..\\", "sub\\", "notes.txt"}},
      {"o?d*", "user_data\\rcdx\\", "o?d*", {"..\\", "sub\\", "old.rcdx_782"}},
      {"sub/*.txt", "user_data\\rcdx\\sub\\", "*.txt", {"..\\", "more.txt"}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.typed);
    FileBrowser b;
    b.save = true;
    b.folder = "user_data\\rcdx\\";
    b.pattern = "*.rcdx_782";
    b.defExt = "rcdx_782";
    b.name.text = row.typed;
    BrowserAccept(b);
    EXPECT_FALSE(b.done);
    EXPECT_EQ(b.box, FileBrowser::Box::None);
    EXPECT_EQ(b.folder, row.folder);
    EXPECT_EQ(b.pattern, row.pattern);
    EXPECT_EQ(b.entries, row.entries);
    EXPECT_EQ(b.name.text, row.pattern);
    EXPECT_EQ(SelFrom(b.name), 0);
    EXPECT_EQ(SelTo(b.name), (int)b.name.text.size());
  }
}

// A message box from the keyboard: the first button has the focus, Tab, Shift+Tab and
// the arrows move it, Enter and Space press it, Esc answers as closing the box does.
TEST(MessageBoxKeys, TheFocusedButtonAnswers) {
  const struct {
    const char *name;
    UINT type;
    std::vector<std::string> steps;
    int answer;
  } rows[] = {
      {"Enter on the default Yes", MB_YESNO, {"key 13"}, IDYES},
      {"Tab to No", MB_YESNO, {"key 9", "key 13"}, IDNO},
      {"Tab goes round", MB_YESNO, {"key 9", "key 9", "key 13"}, IDYES},
      {"Shift+Tab to No", MB_YESNO, {"key -9", "key 13"}, IDNO},
      {"Right and Space", MB_YESNO, {"key 39", "key 32"}, IDNO},
      {"Right then Left", MB_YESNO, {"key 39", "key 37", "key 13"}, IDYES},
      {"Esc is No", MB_YESNO, {"key 27"}, IDNO},
      {"keys without an answer close the box", MB_YESNO, {"key 9"}, IDNO},
      {"Down to Cancel", MB_OKCANCEL, {"key 40", "key 13"}, IDCANCEL},
      {"Esc is Cancel", MB_OKCANCEL, {"key 27"}, IDCANCEL},
      {"Enter on OK", MB_OK | MB_ICONERROR, {"key 13"}, IDOK},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScopedDialogScript script(row.steps);
    EXPECT_EQ(MessageBoxA(nullptr, "既に起動しています。", "二重起動", row.type), row.answer);
  }
}

class EightBitDialogs : public GfxTest {};

TEST_F(EightBitDialogs, PaletteEntryZeroComesBackAfterACancelledSave) {
  ASSERT_TRUE(Start({0, 8, 0}));
  g_ScreenPalette[0] = {12, 34, 56, 0};
  g_DDPalette->SetEntries(0, 0, 1, &g_ScreenPalette[0]);
  ScopedDialogScript script({"cancel"});
  char path[MAX_PATH] = "x.rcdx_782";
  EXPECT_EQ(SaveFileDialog(nullptr, path, "", "save", "All\0*.*\0", "", 1), 0);
  // What the screen shows of colour 0 is the palette's entry 0.
  DDFill(&g_BackBuffer, 0);
  g_PrimarySD.lpDDHolder->lpSurface->Flip(nullptr, DDFLIP_WAIT);
  ASSERT_GT(m_Presenter.Count(), 0);
  EXPECT_EQ(m_Presenter.Last().pixels[0], 0x0C2238u);
}

}  // namespace
