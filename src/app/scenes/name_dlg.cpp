/*
 * Runs the modal name entry. RunNameDialog builds the dialog, whose constructor picks the string
 * to edit; OnInitDialog then binds the edit control to it, and command 1000 copies the text back
 * before closing. Window messages find the object through g_pNameDlg, so that pointer serves one
 * dialog at a time.
 */
#include "app/scenes/name_dlg.h"

#include "app/scenes/game.h"
#include "app/scenes/option_data.h"
#include "app/shell/boot_data.h"
#include "app/shell/init_game.h"
#include "app/shell/main_wnd.h"
#include "app/shell/system_ini.h"
#include "core/err_box.h"
#include "platform/window.h"

cNameDlg *g_pNameDlg = nullptr;
std::string *g_pRankingName = nullptr;

// Three characters, each of one or two bytes.
static const int kNameLength = 3;

INT_PTR NameDlgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return g_pNameDlg ? g_pNameDlg->WndProc(hWnd, msg, wParam, lParam) : 0;
}

cNameDlg::cNameDlg(int nResID, cWindow *pOwner, int nParam, cWndGroup *pGroup) {
  Create(nResID, pOwner, nParam, pGroup);
  g_pNameDlg = this;
  m_pfnDlgProc = NameDlgProc;
  m_nPlaceX = 240;
  m_nPlaceY = 220;
  if (g_bWindowMode) {
    // Where the main window stands now: the player may have moved it, or made it cover
    // the screen, since it was last placed.
    int pos[2];
    g_MainWnd.GetWindowPos(pos);
    m_nPlaceX += pos[0];
    m_nPlaceY += pos[1];
  }
  // In window mode with the main window at 100, 50, the dialog goes to 340, 270 and the mouse to
  // 420, 335.
  SetCursorPos(m_nPlaceX + 80, m_nPlaceY + 65);
  // Title choice 5 wins even when g_pRankingName is set. That pointer is read once, here, so it
  // must be set before the dialog is built, and its string must outlive the dialog.
  if (g_Game.m_nTitleChoice == 5)
    m_pName = &g_OptionData.m_strRankName;
  else
    m_pName = g_pRankingName ? g_pRankingName : &m_strUnbound;
}

cNameDlg::~cNameDlg() {
  if (m_hWnd && IsWindow(m_hWnd) && !DestroyWindow(m_hWnd)) ErrBox("ウインドウの破棄に失敗！");
  // Cleared only while it still points here, so a newer dialog keeps its messages.
  if (g_pNameDlg == this) g_pNameDlg = nullptr;
}

LRESULT cNameDlg::WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = DlgProc(hWnd, msg, wParam, lParam);
  if (msg == WM_CLOSE) {
    // Unlike command 1000, this path does not call CtrlsToData.
    End(0);
    return 1;
  }
  return r ? 1 : 0;
}

LRESULT cNameDlg::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  cDialog::OnInitDialog(wParam, lParam);
  m_Edit.Attach(this, cEditCtrl::MakeBind(1003, m_pName, kNameLength, 1));
  m_Ctrls.push_back(&m_Edit);
  HWND edit = GetDlgItem(m_hWnd, 1003);
  SetFocus(edit);
  // Selects the whole name, so typing replaces it.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  if (g_SystemIni.English) SetDlgItemTextA(m_hWnd, 1007, "     Name");
  m_bCreated = 1;
  return 1;
}

void cNameDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  cDialog::OnCommand(wParam, lParam);
  switch (LOWORD(wParam)) {
    case 1000:
      CtrlsToData();
      End(IDOK);
      break;
    case 1001: End(0); break;
    default: break;
  }
}

void RunNameDialog() {
  RegisterDialogResources();
  cNameDlg dlg(102, &g_MainWnd, 1, &g_WndGroup);
  dlg.DoModal(0);
}
