// Dialogs: templates made in code, the modal loop of DialogBoxParamA, the controls
// (static, group box, push button, check box, radio button, edit), the keyboard hook,
// IME composition, and the open and save dialogs as our own file browser. Dialogs
// are drawn over the main window's picture (Dear ImGui over the SDL renderer) with
// the game's own Japanese faces, in a window and in full screen alike.
//
// Everything runs on the UI thread. A modal loop keeps handling the messages sent
// and posted to the thread, the main window's included.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

typedef intptr_t INT_PTR;
typedef INT_PTR (*DLGPROC)(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
#define MAKEINTRESOURCEA(i) ((const char *)(uintptr_t)(WORD)(i))
#define MAKEWPARAM(lo, hi) ((WPARAM)(((WORD)(lo)) | ((DWORD)(WORD)(hi) << 16)))
#define LOWORD(v) ((WORD)((uintptr_t)(v) & 0xFFFF))
#define HIWORD(v) ((WORD)(((uintptr_t)(v) >> 16) & 0xFFFF))

// Dialog and control styles.
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define WS_CHILD 0x40000000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define BS_PUSHBUTTON 0x0L
#define BS_DEFPUSHBUTTON 0x1L
#define BS_AUTOCHECKBOX 0x3L
#define BS_GROUPBOX 0x7L
#define BS_AUTORADIOBUTTON 0x9L
#define SS_LEFT 0x0L
#define SS_BITMAP 0xEL
#define ES_AUTOHSCROLL 0x80L

// Messages of dialogs and controls.
#define WM_SETTEXT 0x000C
#define WM_NOTIFY 0x004E
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define BN_CLICKED 0
#define EN_UPDATE 0x0400
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F8 0x77
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define WM_GETTEXT 0x000D

// Scroll bars: a control of the class "SCROLLBAR" (bar SB_CTL) or a window's own
// bars (SB_HORZ, SB_VERT). Only their range, page and position are kept: no dialog
// of the program shows one.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
// The position after the change (kept within the range less the page).
int SetScrollInfo(HWND hWnd, int nBar, const SCROLLINFO *psi, BOOL bRedraw);
BOOL GetScrollInfo(HWND hWnd, int nBar, SCROLLINFO *psi);

// A dialog resource: sizes and places in dialog units, texts in Shift-JIS.
struct DLGITEM {
  int id;
  const char *className;  // "BUTTON", "STATIC", "EDIT"
  DWORD style;
  short x, y, cx, cy;
  const char *text;
};
struct DLGTEMPLATEDEF {
  int id;
  DWORD style;
  short cx, cy;
  const char *caption;
  const char *face;  // the dialog's font face (Shift-JIS) and size
  int pointSize;
  std::vector<DLGITEM> items;
};
void RegisterDialogTemplate(const DLGTEMPLATEDEF &dlg);
// Dialogs are drawn in the face and size of the program's dialog resources,
// ＭＳ Ｐゴシック 9 pt (IPA P Gothic at 12 pixels). Their units are a quarter of the
// face's average letter width across and an eighth of its height down, as the
// system makes them for such a font.
int DialogUnitsX(int du);
int DialogUnitsY(int du);
// The face's average letter width and its height in pixels.
void DialogBaseUnits(int *pX, int *pY);

// How the dialog drawing lays a control's text out, in pixels of the dialog's client
// area: the control's box, where its text lines are drawn, and the focus frame.
struct CtrlLayout {
  int id = 0;
  RECT box{};
  RECT text{};   // all lines; empty for a control without text
  RECT focus{};  // empty for a control that draws none
  std::vector<std::string> lines;  // Shift-JIS, as drawn
};
// Breaks Shift-JIS text into lines no wider than width, as a static text control
// does: between two double-byte characters or at spaces, never inside a run of
// single-byte letters, digits and marks, no line starting with a closing mark or
// ending with an opening one; a unit wider than a line alone is broken by
// characters. measure gives the width of a piece of text.
std::vector<std::string> WrapDialogText(const std::string &sjis, float width,
                                        float (*measure)(const std::string &sjis));
// The width of Shift-JIS text in the dialogs' font.
float DialogTextWidth(const std::string &sjis);

// Runs the dialog: WM_INITDIALOG with param, then its messages until EndDialog; the
// result given to EndDialog, or -1 when the template is unknown.
INT_PTR DialogBoxParamA(HINSTANCE hInstance, const char *templateName, HWND hOwner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND hDlg, INT_PTR result);
HWND GetDlgItem(HWND hDlg, int id);
int GetDlgCtrlID(HWND hCtrl);
LRESULT SendDlgItemMessageA(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetFocus();
HWND SetFocus(HWND hCtrl);

// The keyboard hook: the procedure sees every key event of the thread's dialogs
// before the focused control does.
typedef void *HHOOK;
typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
#define WH_KEYBOARD 2
#define HC_ACTION 0
#define HC_NOREMOVE 3
HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE hMod, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hHook);
LRESULT CallNextHookEx(HHOOK hHook, int code, WPARAM wParam, LPARAM lParam);

// The input method: the composition in progress, from SDL's text editing.
typedef void *HIMC;
#define GCS_COMPSTR 0x0008
HIMC ImmGetContext(HWND hWnd);
BOOL ImmReleaseContext(HWND hWnd, HIMC hIMC);
// The composition string (Shift-JIS) in bytes; with a buffer it is copied too.
LONG ImmGetCompositionStringA(HIMC hIMC, DWORD dwIndex, void *lpBuf, DWORD dwBufLen);

// The open and save dialogs: our own browser over the folder, with the filter's
// patterns (';'-separated, '*' and '?'), Shift-JIS names shown in the game's faces.
typedef uintptr_t UINT_PTR;
struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const char *lpstrFilter;  // pairs of description and pattern, ended by an empty one
  char *lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  char *lpstrFile;  // in: the proposed name (save); out: the chosen path(s)
  DWORD nMaxFile;
  char *lpstrFileTitle;
  DWORD nMaxFileTitle;
  const char *lpstrInitialDir;
  const char *lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  const char *lpstrDefExt;
  LPARAM lCustData;
  UINT_PTR (*lpfnHook)(HWND, UINT, WPARAM, LPARAM);
  const char *lpTemplateName;
};
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_ENABLEHOOK 0x00000020
#define OFN_NONETWORKBUTTON 0x00020000
#define OFN_EXPLORER 0x00080000
BOOL GetOpenFileNameA(OPENFILENAMEA *ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA *ofn);
// The names a browser over folder would list for the filter (Shift-JIS, sorted;
// folders first with a trailing backslash).
std::vector<std::string> ListFolderForFilter(const char *folder, const char *pattern);

// Tests and end-to-end runs answer the dialogs from a script instead of a person.
// Each step is taken by the dialog that is open when its turn comes, one step per
// turn of the modal loop:
//   click ID | check ID | uncheck ID | text ID UTF8 | type UTF8 (committed through the
//   IME path into the focused edit) | compose UTF8 (a composition in progress) |
//   key VK (a key through the hook; -VK with Shift held, ^VK with Ctrl held) | close |
//   file NAME (a file dialog takes NAME in its folder, as typed over its name, and
//   replaces a file of that name without asking) | cancel
// A file dialog takes key and type steps as the keyboard's keys and typed text, and so
// does its question whether to replace a file, as a message box does. A
// message box that is shown while the next step is a key step takes the key steps as
// keys (and is answered with its close answer when they end without an answer).
// A dialog that runs out of steps ends: a dialog by WM_CLOSE, a file dialog cancelled.
void SetDialogScript(const std::vector<std::string> &steps);
void EndDialogScript();
bool DialogScriptActive();
// What each dialog showed when it opened (file dialogs: id 0, their listing as the
// item texts in order and the proposed name as the text of id 1).
struct DialogSeen {
  int id = 0;
  std::string caption;  // Shift-JIS
  bool captionBar = false;         // drawn with a caption bar (WS_CAPTION)
  std::vector<CtrlLayout> layout;  // dialogs: each control as it is drawn
  std::vector<std::pair<int, std::string>> texts;
  std::vector<std::pair<int, int>> checks;
  std::vector<std::string> files;  // file dialogs
  std::string proposed;            // save dialog
};
std::vector<DialogSeen> GetDialogLog();
// True while a dialog or box of ours is open (the game waits meanwhile).
bool IsDialogOpen();
