// The launcher dialog that asks for the drawing back-end at start, and Boot.dat,
// where the answer is kept.
#pragma once

#include <cstdint>
#include <vector>

#include "app/ui/dialog.h"
#include "core/record.h"

class cBootData : public cRecord {
public:
  int32_t m_bUseDirect3D = 1;
  int32_t m_bDoNotShow = 0;

  void BuildFieldTable(int nVersion) override;
};
extern cBootData g_BootData;

// Reads Boot.dat into boot, whole or not at all: 1 when it was read.
int LoadBootDataFile(cBootData &boot, const char *path);
// The same over a whole file already in memory (version word first).
int ReadBootDataBytes(cBootData &boot, const std::vector<uint8_t> &bytes);

class cLauncherDlg : public cDialog {
public:
  cLauncherDlg(int nResID, cWindow *pOwner, int nParam, cWndGroup *pGroup);
  ~cLauncherDlg() override;
  void OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnInitDialog(WPARAM wParam, LPARAM lParam) override;

  std::vector<cCheckCtrl> m_Checks;
  std::vector<cRadioCtrl> m_Radios;
  std::vector<cStaticCtrl> m_Statics;
};
extern cLauncherDlg *g_pLauncherDlg;
INT_PTR LauncherDlgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The dialog resources of the program, made once.
void RegisterDialogResources();
// Start-up's use of the launcher: Boot.dat read, the dialog run unless it is not to
// be shown; false when the player cancelled.
bool RunLauncher();
