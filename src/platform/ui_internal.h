// Inside the platform layer only: the dialog manager's state, shared by the modal
// loops (ui.cpp), the drawing (ui_draw.cpp), the file browser (ui_files.cpp) and
// the scripted driver (ui_script.cpp).
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace ui {

struct FileBrowser;

enum class CtrlKind { Static, Group, Button, Check, Radio, Edit };

struct Ctrl {
  int id = 0;
  CtrlKind kind = CtrlKind::Static;
  DWORD style = 0;
  int x = 0, y = 0, w = 0, h = 0;  // pixels inside the dialog's client area
  HWND hwnd = nullptr;
  int checked = 0;
  int selStart = 0, selEnd = 0;  // caret (bytes)
  bool enabled = true;
};

struct Dialog {
  int resId = 0;
  HWND hwnd = nullptr;
  DLGPROC proc = nullptr;
  int w = 0, h = 0;
  std::vector<Ctrl> ctrls;
  HWND focus = nullptr;
  bool ended = false;
  INT_PTR result = 0;
  bool recorded = false;
  bool closeAsked = false;
};

struct Script {
  bool active = false;
  std::deque<std::string> steps;
  std::vector<DialogSeen> log;
};

std::map<int, DLGTEMPLATEDEF> &Templates();
std::vector<Dialog *> &OpenDialogs();
Script &TheScript();
// The input method's composition in progress (Shift-JIS).
std::string &Composition();

Dialog *TopDialog();
std::string CtrlText(Dialog *d, int id);
// A click on the control as the mouse or the space bar gives it.
void Click(Dialog *d, Ctrl &c);
// Text the input method committed goes into the focused edit.
void CommitText(Dialog *d, const std::string &sjis);
// One turn of a modal loop: a message handled (true) or none waiting.
bool ModalTurn(bool *pEnded);
// Shows the picture with the dialogs over it, at most about 60 times a second.
void RedrawNow();

// The scripted driver: the dialog's first look goes to the log; a turn takes one step
// (true when one was taken, or the dialog was ended for want of steps).
void ScriptRecordDialog(Dialog *d);
bool ScriptTurn(Dialog *d);

void ScriptRecordBrowser(const FileBrowser &b);
bool ScriptBrowserTurn(FileBrowser &b);

// A box or dialog is drawn in the main window: a window still hidden (during start-up)
// is shown for it.
void ShowMainWindowForDialog();

// The message box drawn in our fonts is open.
bool BoxOpen();

// The class of bar controls, "SCROLLBAR", made with the dialog classes.
void RegisterScrollBarClass();

}  // namespace ui

struct ImFont;
struct ImFontAtlas;

namespace ui {

// The dialogs' font (ui_layout.cpp): added to an atlas (null when the face is not
// installed); the drawing context's copy is the one drawn with.
ImFont *AddDialogFont(ImFontAtlas *atlas);
void SetDrawDialogFont(ImFont *font);
ImFont *DrawDialogFont();
// A dialog window drawn with a caption bar.
bool DialogHasCaption(HWND hDlg);
// Where the control's text and focus frame are drawn.
CtrlLayout LayoutCtrl(Dialog *d, const Ctrl &c);
// The square of a check box or radio button, the room between it and the label, the
// room inside an edit's border, and how far in a group box's label starts.
int CheckBoxSize();
constexpr int kCheckGap = 3;
constexpr int kEditMargin = 3;
constexpr int kGroupLabelInset = 8;
int DialogLineHeight();

}  // namespace ui

namespace ui {

// The open or save dialog in progress.
struct FileBrowser {
  bool save = false;
  std::string title;     // Shift-JIS
  std::string folder;    // program path of the folder shown ("" = the game folder)
  std::string pattern;   // the filter's pattern
  std::vector<std::string> entries;  // folders (with '\') first, then files
  int selected = -1;
  std::string name;      // the file name field (Shift-JIS)
  bool done = false, ok = false;
  bool confirmOverwrite = false;  // asking whether to replace name
};
FileBrowser *CurrentBrowser();
// Picks an entry: a folder is entered, a file becomes the name.
void BrowserPick(FileBrowser &b, int index);
// The OK button: a name that names a folder opens it; otherwise the dialog ends.
void BrowserAccept(FileBrowser &b);

}  // namespace ui
