// Inside the platform layer only: the dialog manager's state, shared by the modal
// loops (ui.cpp), the drawing (ui_draw.cpp), the file browser (ui_files.cpp) and
// the scripted driver (ui_script.cpp).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui.h"

struct ImDrawList;
typedef unsigned int ImU32;
struct SDL_Window;
struct SDL_Rect;
struct ImVec2;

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
  int caret = 0, anchor = 0;  // an edit's caret and the other end of its selection (bytes)
  float scroll = 0;           // an edit's text hidden at its left (pixels)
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
// A key message from the keyboard on the dialog: the hook sees it first, then the
// focused control.
void DialogKeyboardKey(Dialog *d, UINT msg, int vk, LPARAM lParam);
// One turn of a modal loop: a message handled (true) or none waiting.
bool ModalTurn(bool *pEnded);
// Something shown changed (input came, a dialog opened, a step was taken): the next
// few idle turns draw the picture again, so that the drawing settles (hover, scroll).
void RequestRedraw();
// Shows the picture with the dialogs over it when a redraw was asked for, at most about
// 60 times a second. A dialog that stands still is not drawn again.
void RedrawNow();
// An idle turn of a modal loop: waits a moment for the next event of the window
// (the main window when none is named).
void IdleWait(SDL_Window *window = nullptr);

// The scripted driver: the dialog's first look goes to the log; a turn takes one step
// (true when one was taken, or the dialog was ended for want of steps).
void ScriptRecordDialog(Dialog *d);
bool ScriptTurn(Dialog *d);

void ScriptRecordBrowser(const FileBrowser &b);
bool ScriptBrowserTurn(FileBrowser &b);
// A box over a file dialog (the question whether to replace a file, what is wrong with
// a name) goes to the log as a box seen: the dialog's title, and the text (Shift-JIS)
// as its one text.
void ScriptRecordQuestion(const FileBrowser &b, const std::string &text);

// A box or dialog is drawn in the main window: a window still hidden (during start-up)
// is shown for it.
void ShowMainWindowForDialog();

// The message box drawn in our fonts is open over the main window.
bool BoxOpen();
// Draws that box (inside the overlay's frame).
void DrawOpenBox();

// Shift-JIS aware: the byte offset of the character before / after pos.
int PrevChar(const std::string &s, int pos);
int NextChar(const std::string &s, int pos);

// A line of text being edited (Shift-JIS): the file dialogs' name and the dialogs' edit
// controls. The caret and the other end of its selection are bytes of the text; the
// text between them is selected, and typing replaces it.
// A field narrower than its text shows the part around the caret: scroll is how much
// of the text (pixels) is hidden at the field's left.
// A character typed or pasted that has no Shift-JIS form stands in the text as '?':
// lost marks where (empty, or one byte for each byte of the text, nonzero at such a '?'),
// so that a name holding one is not taken for a pattern.
struct LineEdit {
  std::string text;
  int caret = 0, anchor = 0;
  float scroll = 0;
  std::string lost = std::string();
};
// The selection's two ends in order.
int SelFrom(const LineEdit &e);
int SelTo(const LineEdit &e);
// The whole text, selected.
void EditSelectAll(LineEdit &e);
// The selection replaced by text (a typed one, or none); the caret after it. lost marks
// the text's characters that had no Shift-JIS form (as UTF8ToSJIS gives it; empty: none).
void EditReplace(LineEdit &e, const std::string &sjis, const std::string &lost = std::string());
// The text replaced whole, by one that holds no such character.
void EditSetText(LineEdit &e, const std::string &sjis);
// Whether the text holds a character that had no Shift-JIS form.
bool EditHasLost(const LineEdit &e);
// Whether the field would keep a text: a field with a limit, or an owner that puts
// back a text it refuses. A field that keeps a text keeps every shorter one.
typedef std::function<bool(const LineEdit &)> EditFits;
// What a paste puts into a one-line field: the text (Shift-JIS) up to its first line end.
std::string PasteLine(const std::string &sjis);
// The selection replaced by as much of the text, from its start and in whole characters,
// as the field keeps (all of it without fits); the caret after it. When not one
// character fits, the field stays as it was.
void EditPaste(LineEdit &e, const std::string &sjis, const EditFits &fits, const std::string &lost = std::string());
enum class EditKeyResult { NotMine, Moved, Changed };
// A key on the field: Left, Right, Home and End move the caret by characters (with
// Shift they stretch the selection; without, Left and Right first end a selection at
// its near end), Ctrl+A selects all, Backspace and Delete take the selection, or the
// character before (after) the caret. The clipboard's keys, as the system's edit
// controls have them: Ctrl+C (Ctrl+Insert) copies the selection to the system's
// clipboard, Ctrl+X (Shift+Delete) cuts it, Ctrl+V (Shift+Insert) pastes the clipboard's
// first line over it, cut to what fits. NotMine for a key the field leaves to its owner.
EditKeyResult EditKey(LineEdit &e, int vk, bool bShift, bool bCtrl, const EditFits &fits = nullptr);
// The width of a piece of Shift-JIS text as a field draws it.
typedef float (*TextMeasure)(const std::string &sjis);
// Keeps the caret in a field that shows width pixels of text: the scroll moves as little
// as brings the caret (after comp, the composition in progress) into view, and once the
// text's end is in view again the text slides back, so that no room is left empty past
// its end while some of its start is hidden.
void EditScrollToCaret(LineEdit &e, float width, const std::string &comp, TextMeasure measure);
// The character boundary nearest to x, in pixels from the field's left where its text
// starts (the scroll added).
int EditCaretAt(const LineEdit &e, float x, TextMeasure measure);
// The pointer at x (as above) on the field: going down it puts the caret there, ending
// the selection (with Shift, the selection stretches to there); dragged, the caret
// follows it and the selection runs from where it went down.
void EditPointer(LineEdit &e, float x, bool bPress, bool bShift, TextMeasure measure);
// The rows a line of the current font takes: its whole cell, from the face's ascent
// above the baseline to its descent below (an underscore or a descender is drawn in
// the lowest), whole pixels.
float LineEditCell();
// A field's box of the given size at tl: white inside a frame one pixel wide.
void DrawFieldFrame(ImDrawList *dl, ImVec2 tl, ImVec2 size, ImU32 frame);
// The field's text drawn from p.x in a box from p.y height pixels high, its cell in the
// middle of the box; cut to width and scrolled to keep the caret in view (the scroll
// kept in e), its selection marked; when it has the keyboard, the composition in
// progress at the caret and the caret after it: a column the cell's height, wherever
// it stands.
void DrawLineEdit(ImDrawList *dl, ImVec2 p, float width, float height, LineEdit &e, bool bFocused);
// The pointer on a field of the given size at the drawing's place, its text starting
// textLeft pixels in: a press places the caret, a drag selects (EditPointer, measured in
// the current font). True when the pointer went down on it (the field takes the focus).
bool LineEditPointer(LineEdit &e, const char *id, ImVec2 size, float textLeft);

// The composition in progress drawn at p (underlined): the x where it ends.
float DrawComposition(ImDrawList *dl, ImVec2 p);
// Where the input method shows its candidates: r in the dialogs' pixels.
void SetTextInputRect(const SDL_Rect &r);
// The face of our dialogs and boxes, added to the current ImGui context's fonts.
void AddUiFont();
// The colours of a push button of a box or file dialog (three pushed): the one with
// the keyboard focus stands out from the others, the pointer over one only lightens it.
void PushButtonColours(bool bFocused);

// A message box: its buttons in order, the one with the keyboard focus, the answer.
struct BoxModel {
  std::string text, caption;  // UTF-8
  UINT type = 0;
  std::vector<int> buttons;   // IDOK, IDCANCEL, IDYES, IDNO
  int focus = 0;              // the default button has it first
  int answer = 0;             // 0 while the box is up
  int pressed = 0;            // an answering key that went down on the box
};
// A box as it comes up, text and caption Shift-JIS: no key of it pressed yet.
void BoxInit(BoxModel &b, const char *text, const char *caption, UINT type);
// A key on the box: Tab, Shift+Tab and the arrows move the focus between the buttons,
// Enter and Space press the focused one, Esc answers as the close box does.
void BoxKey(BoxModel &b, int vk, bool bShift);
// A key going down or up on a shown box: Enter, Space and Esc answer as they are let
// go (after going down on the box), the others as they go down.
void BoxKeyEvent(BoxModel &b, int vk, bool bDown, bool bRepeat, bool bShift);
// What closing the box (its close box, Esc) answers.
int BoxCloseAnswer(UINT type);
// The box when a dialog script runs: its "key VK" steps reach the box as keys.
bool ScriptBoxTurn(BoxModel &b);
bool ScriptHasKeyStep();
// A box drawn over the dialogs (inside the overlay's frame), centred; id tells the
// ImGui windows of two boxes apart. A click on a button answers.
void DrawBoxOver(BoxModel &b, const char *id);
// The box shown over the main window's picture nTimes, as its modal loop shows it (a
// box that fits its contents finds its size in its first frames), then taken down, so
// that a test can read what the window showed.
void DrawBoxOverPicture(BoxModel &b, int nTimes);
// Shows a box on the UI thread as said above; the button pressed, or 0 when it could
// not be shown.
int ShowOurBox(const char *text, const char *caption, UINT type);

// The class of bar controls, "SCROLLBAR", made with the dialog classes.
void RegisterScrollBarClass();

}  // namespace ui

struct ImFont;
struct ImFontAtlas;

namespace ui {

// The dialogs' font (ui_layout.cpp): added to an atlas (null when the face is not
// installed); the drawing context's copy is the one drawn with.
ImFont *AddDialogFont(ImFontAtlas *atlas);
// The atlas's fonts (built here when they are not yet) take their glyphs and cell from
// a glyph source that a test set, so that what is drawn does not depend on the installed
// fonts; nothing changes while the installed fonts are used.
void UseGlyphSource(ImFontAtlas *atlas);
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

// Where a file dialog's keys go: the name field, the open (save) button, cancel, the
// list. Tab takes them in the order list, name, button, cancel.
enum FocusIn { kFocusName = 0, kFocusOk = 1, kFocusCancel = 2, kFocusList = 3 };

// The open or save dialog in progress.
struct FileBrowser {
  bool save = false;
  std::string title;     // Shift-JIS
  std::string folder;    // program path of the folder shown ("" = the game folder)
  std::string pattern;   // the filter's pattern
  std::vector<std::string> entries;  // folders (with '\') first, then files
  int selected = -1;
  int current = -1;      // the list's row that the keys move and Enter takes
  std::string defExt;    // the extension a saved name typed without one gets
  LineEdit name;         // the file name field
  bool nameFromList = false;  // the name is the selected entry's
  bool scrollToSelected = false;
  int focus = 0;         // a FocusIn: where the keys go
  std::string problem;   // why the last Enter opened nothing (Shift-JIS)
  // A key went down while the dialog was up: text that comes before that belongs to
  // the key that opened the dialog, not to the name.
  bool keyDownSeen = false;
  size_t maxPath = MAX_PATH;  // room for the chosen path and its two NULs
  bool done = false, ok = false;
  // A message box over the dialog: the question whether to replace the named file, or
  // why the name cannot be taken. While it is up, the keys and the pointer are its.
  enum class Box { None, Overwrite, Problem };
  Box box = Box::None;
  BoxModel question;
};
// How the list shows the keyboard: framed while it has the focus; the marked row (-1:
// none), drawn strong when Enter takes it and pale when a typed name goes before it.
struct ListLook {
  bool framed = false;
  int marked = -1;
  bool strong = false;
};
ListLook BrowserListLook(const FileBrowser &b);
FileBrowser *CurrentBrowser();
// Draws the dialog (inside the overlay's frame).
void DrawBrowser(FileBrowser &b);
// The dialog shown over the main window's picture nTimes, as its modal loop shows it,
// then taken down, so that a test can read what the window showed.
void DrawBrowserOverPicture(FileBrowser &b, int nTimes);
// Picks an entry: a folder is entered, a file becomes the name.
void BrowserPick(FileBrowser &b, int index);
// Selects an entry without opening it (the arrow keys, one click).
void BrowserSelect(FileBrowser &b, int index);
// The OK button: a name that names a folder opens it; a name with '*' or '?' becomes
// the list's filter; a name that cannot be a file name (a character no file name holds,
// a folder that is not there, too long, a device's name) is answered in a box over the
// dialog, which stays; otherwise the dialog ends.
void BrowserAccept(FileBrowser &b);
// A key on the dialog: Up, Down and the page keys move the selection (with Home and
// End too while the list has the focus); in the name field the keys of a LineEdit;
// Enter opens the name, or in the list its current row (a folder is entered, a file
// taken), Esc cancels, Tab moves the focus. While a box is up over the dialog, the keys
// are the box's.
void BrowserKey(FileBrowser &b, int vk, bool bShift, bool bCtrl = false);
// A key going down or up on the shown dialog: the dialog's keys act as they go down,
// the question's as a message box takes them (BoxKeyEvent).
void BrowserKeyEvent(FileBrowser &b, int vk, bool bDown, bool bRepeat, bool bShift, bool bCtrl);
// Typed text (Shift-JIS, lost marking what had no Shift-JIS form) replaces the name's
// selection, or goes in at the caret.
void BrowserType(FileBrowser &b, const std::string &sjis, const std::string &lost = std::string());
// The whole name, selected (as the list or the caller put it there).
void BrowserSelectName(FileBrowser &b);

}  // namespace ui
