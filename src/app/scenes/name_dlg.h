// The ranking-name dialog: one edit of three double-width characters, bound to
// the options' fixed ranking name when the options screen asks, else to the
// name being registered at the end of a stage.
#pragma once

#include <string>

#include "app/ui/dialog.h"

class cNameDlg : public cDialog {
public:
  cNameDlg(int nResID, cWindow *pOwner, int nParam, cWndGroup *pGroup);
  ~cNameDlg() override;
  LRESULT WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnInitDialog(WPARAM wParam, LPARAM lParam) override;
  void OnCommand(WPARAM wParam, LPARAM lParam) override;

  cEditCtrl m_Edit;
  std::string *m_pName;  // the bound name
  std::string m_strUnbound;  // taken when nothing asks for a name
};
extern cNameDlg *g_pNameDlg;
INT_PTR NameDlgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The name the play scene registers: it points this at its name buffer before it
// asks for the name entry, and clears it when it goes.
extern std::string *g_pRankingName;

// The name entry on the UI thread (the main window's WM_NAME_ENTRY): the dialog,
// modal, placed over the picture.
void RunNameDialog();
