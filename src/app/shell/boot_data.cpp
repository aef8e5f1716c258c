/*
 * Keeps the launcher's two choices, the drawing mode and whether to skip the dialog, and runs the
 * dialog that sets them. RunLauncher registers the dialog templates, reads the stored choices and,
 * unless they say to skip it, shows the dialog. The controls work on g_BootData: its values are
 * put into them when the dialog opens and taken back when Start is pressed, after which they are
 * written to the file.
 */
#include "app/shell/boot_data.h"

#include "app/shell/main_wnd.h"
#include "app/shell/system_ini.h"
#include "core/err_box.h"
#include "core/report.h"
#include "core/tables.h"
#include "core/user_file.h"
#include "data/system_data.h"

cBootData g_BootData;
cLauncherDlg *g_pLauncherDlg = nullptr;

void cBootData::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_bUseDirect3D);
  AddField(&m_bDoNotShow);
}

// ---------------------------------------------------------------- resources

void RegisterDialogResources() {
  // The flag makes repeated calls harmless, so each template is registered once.
  static bool done = false;
  if (done) return;
  done = true;
  DLGTEMPLATEDEF launcher = {
      103, WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT | DS_MODALFRAME, 222, 171, "", "ＭＳ Ｐゴシック", 9,
      {
          {1075, "STATIC", SS_BITMAP, 7, 7, 20, 21, ""},
          {1000, "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 105, 50, 25, "ゲーム開始"},
          {1001, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 80, 140, 50, 18, "ゲーム中止"},
          {1006, "BUTTON", BS_GROUPBOX, 15, 15, 190, 55, "描画モード"},
          {1002, "BUTTON", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 20, 30, 42, 10, "Direct3D"},
          {1003, "BUTTON", BS_AUTORADIOBUTTON, 80, 30, 45, 10, "DirectDraw"},
          {1005, "STATIC", SS_LEFT, 20, 50, 177, 12, "詳細な設定は環境設定ファイル「System.ini」で行って下さい。"},
          {1004, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 50, 85, 120, 10, "次回からこのダイアログを表示しない"},
      }};
  RegisterDialogTemplate(launcher);
  DLGTEMPLATEDEF name = {102, WS_POPUP | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME, 110, 65, "", "ＭＳ Ｐゴシック", 9,
                         {
                             {1075, "STATIC", SS_BITMAP, 7, 7, 20, 21, ""},
                             {1007, "STATIC", SS_LEFT, 15, 15, 56, 16, "登録名(3文字まで)"},
                             {1003, "EDIT", ES_AUTOHSCROLL | WS_TABSTOP, 75, 12, 24, 14, ""},
                             {1000, "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 30, 35, 50, 18, "OK"},
                         }};
  RegisterDialogTemplate(name);
}

// ---------------------------------------------------------------- the launcher

INT_PTR LauncherDlgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A plain function has no object of its own, so messages go through g_pLauncherDlg. Without a
  // dialog the answer is 0, which tells Windows that the message was not handled.
  return g_pLauncherDlg ? g_pLauncherDlg->WndProc(hWnd, msg, wParam, lParam) : 0;
}

cLauncherDlg::cLauncherDlg(int nResID, cWindow *pOwner, int nParam, cWndGroup *pGroup) {
  Create(nResID, pOwner, nParam, pGroup);
  g_pLauncherDlg = this;
  m_pfnDlgProc = LauncherDlgProc;
  SetLayout(0, 0, 100, 100, 640, 480, 0, 0, 0, 0, 0, 0);
  // The dialog's centre near the centre of the picture, the mouse on Start; from where
  // the main window stands now.
  int pos[2];
  g_MainWnd.GetWindowPos(pos);
  // With the main window at (100, 50) the dialog is placed at (233, 154) and the mouse at (414,
  // 352), the fractions being cut off.
  m_nPlaceX = pos[0] + 320 - 187;
  m_nPlaceY = pos[1] + 240 - 136;
  SetCursorPos((int)(m_nPlaceX + 181.9), (int)(m_nPlaceY + 198.9));
  m_Checks.emplace_back(1004, &g_BootData.m_bDoNotShow);
  // Both radio buttons share one field: 1002 stands for the value 1 and 1003 for 0.
  m_Radios.emplace_back(1002, &g_BootData.m_bUseDirect3D, 1);
  m_Radios.emplace_back(1003, &g_BootData.m_bUseDirect3D, 0);
  m_Statics.emplace_back(1005);
}

cLauncherDlg::~cLauncherDlg() {
  // Cleared only if it still points here, so that a dialog created later keeps its messages.
  if (g_pLauncherDlg == this) g_pLauncherDlg = nullptr;
}

LRESULT cLauncherDlg::WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = DlgProc(hWnd, msg, wParam, lParam);
  if (msg == WM_DESTROY) return 1;
  // Closing the window ends with 0 just like the cancel button, so RunLauncher returns false for
  // both.
  if (msg == WM_CLOSE) {
    End(0);
    return 1;
  }
  return r ? 1 : 0;
}

LRESULT cLauncherDlg::OnInitDialog(WPARAM wParam, LPARAM lParam) {
  cDialog::OnInitDialog(wParam, lParam);
  SetWindowTextA(m_hWnd, g_SystemData.m_strTitle.c_str());
  // m_Ctrls receives pointers to the elements of these lists, so the elements must stay where they
  // are while the dialog is in use.
  for (cRadioCtrl &c : m_Radios) {
    c.Attach(this, c.m_nID);
    m_Ctrls.push_back(&c);
  }
  for (cCheckCtrl &c : m_Checks) {
    c.Attach(this, c.m_nID);
    m_Ctrls.push_back(&c);
  }
  for (cStaticCtrl &c : m_Statics) {
    c.Attach(this, c.m_nID);
    m_Ctrls.push_back(&c);
  }
  // Comes after the loops above, since the values can only be shown in controls that are already
  // attached.
  DataToCtrls();
  // The templates carry Japanese texts, which are replaced here once the controls exist.
  if (g_SystemIni.English) {
    SetDlgItemTextA(m_hWnd, 1006, "Drawing mode");
    SetDlgItemTextA(m_hWnd, 1000, "Start");
    SetDlgItemTextA(m_hWnd, 1001, "Cancel");
    if (cStaticCtrl *note = FindCtrl(m_Statics, 1005))
      SetDlgItemTextA(m_hWnd, note->m_nID, "Configure the detail settings at \"System.ini\".");
    SetDlgItemTextA(m_hWnd, 1004, "Do not ask this dialog again");
  }
  m_bCreated = 1;
  return 1;
}

void cLauncherDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  cDialog::OnCommand(wParam, lParam);
  switch (LOWORD(wParam)) {
    case 1000:
      // The choices must be in g_BootData before it is saved. The dialog ends with IDOK even when
      // the write fails, so the game still starts with them.
      CtrlsToData();
      // A Boot.dat that cannot be written keeps the choice for this run only.
      if (int nErrno = 0; !g_BootData.SaveFile(g_PathTable[46], false, &nErrno))
        ReportUnwrittenFile(g_PathTable[46], nErrno, "the choice holds for this run only");
      End(IDOK);
      break;
    case 1001: End(0); break;
    default: break;
  }
}

// A damaged file leaves the values as they were, not half of its own.
static int ReadBootStream(cBootData &boot, cFile *f) {
  if (!f) return 0;
  // Read into a separate object, so boot is changed only after the whole stream proved undamaged.
  cBootData loaded;
  loaded.Load(*f);
  // Asked before CloseFile, because the file may not be used after it.
  bool ok = !f->Damaged();
  CloseFile(f);
  if (!ok) return 0;
  boot.m_bUseDirect3D = loaded.m_bUseDirect3D;
  boot.m_bDoNotShow = loaded.m_bDoNotShow;
  return 1;
}

int LoadBootDataFile(cBootData &boot, const char *path) {
  cBootData loaded;
  if (LoadUserRecord(loaded, path, kMaxBootFileBytes, "the launcher keeps its choices") != FILEREAD_OK) return 0;
  boot.m_bUseDirect3D = loaded.m_bUseDirect3D;
  boot.m_bDoNotShow = loaded.m_bDoNotShow;
  return 1;
}

int ReadBootDataBytes(cBootData &boot, const std::vector<uint8_t> &bytes) {
  return ReadBootStream(boot, OpenLoadBytes(bytes));
}

bool RunLauncher() {
  RegisterDialogResources();
  // The result is not needed: if the file cannot be read, g_BootData keeps the values it has and
  // the dialog shows those.
  LoadBootDataFile(g_BootData, g_PathTable[46]);
  // Skipping the dialog counts as pressing Start.
  if (g_BootData.m_bDoNotShow) return true;
  cLauncherDlg dlg(103, &g_MainWnd, 1, &g_WndGroup);
  return dlg.DoModal(0) == IDOK;
}
