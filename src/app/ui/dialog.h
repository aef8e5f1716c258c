// Modal dialogs with bound controls, the keyboard hook that relays keys to the active
// dialog, and the control wrappers.
#pragma once

#include <string>
#include <vector>

#include "app/ui/window.h"
#include "platform/ui.h"

class cDialog;

// The keys the hook relays reach the active dialog as this message.
#define WM_HOOK_KEY (WM_USER + 1000)

// Relays the keys of the active dialog to it (arrow keys and the like even while an
// edit control has the focus), except while an input-method composition runs.
class cHook {
public:
  HWND m_hWnd = nullptr;
  int m_bSuppressWithCtrl = 0;

  int Install(HWND hWnd, int bSuppressWithCtrl);
  static LRESULT HookProc(int code, WPARAM wParam, LPARAM lParam);
};
void UnhookKeyboard();

class cCtrl {
public:
  cCtrl() = default;
  virtual ~cCtrl() = default;
  virtual void Enable(int bEnable) { EnableWindow(m_hWnd, bEnable); }
  virtual void Put() {}
  virtual void Get() {}
  virtual void OnChange() {}
  virtual LRESULT OnNotify(WPARAM, LPARAM) { return 0; }
  virtual LRESULT OnScroll(WPARAM, LPARAM) { return 0; }
  virtual void Reserved() {}
  virtual void OnRedraw() {}
  virtual void OnKillFocus() {}
  virtual void OnCommandDone() {}
  virtual void OnKey(WPARAM, LPARAM, int) {}

  void Attach(cDialog *pOwner, int nID);
  void UpdatePos();
  void Resize(int nWidth, int nHeight);

  HWND m_hWnd = nullptr;
  cDialog *m_pOwner = nullptr;
  HWND m_hOwner = nullptr;
  int m_nKind = 11;
  unsigned short m_nID = 0;
  int m_nX = 0, m_nY = 0, m_nScreenX = 0, m_nScreenY = 0;
  std::string m_strTip;
  int m_nPlain[2] = {0, 0};
};

class cStaticCtrl : public cCtrl {
public:
  cStaticCtrl() { m_nKind = 0; }
  explicit cStaticCtrl(int nID) : cStaticCtrl() { m_nID = (unsigned short)nID; }
};

class cPictureCtrl : public cCtrl {
public:
  cPictureCtrl() { m_nKind = 4; }
  ~cPictureCtrl() override;
  cCanvas m_Canvas[2];
};

// What a scroll control is bound to: a bar control (SB_CTL, the bar's own window) or
// a bar of a window (SB_HORZ, SB_VERT), its range and page.
struct SCROLLDESC {
  int nID;
  HWND hTarget;
  int nBar;
  int nMin, nMax;
  int nPage;
  int bRedraw;
};

class cScrollCtrl : public cCtrl {
public:
  cScrollCtrl() { m_nKind = 7; }
  void Attach(cDialog *pOwner, const SCROLLDESC &desc);
  // Moves the position as a scroll request asks (SB_LINE..., SB_PAGE..., SB_THUMB...,
  // the thumb's place in thumbPos): 1 when it changed.
  int Scroll(int nRequest, int nThumbPos);
  int GetPos();

  HWND m_hTarget = nullptr;
  int m_nBar = SB_CTL;
  int m_nMin = 0, m_nMax = 0, m_nPage = 0;
  int m_bRedraw = 0;
  WNDPROC m_pfnOldProc = nullptr;
};
LRESULT ScrollCtrlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

class cCheckCtrl : public cCtrl {
public:
  cCheckCtrl() { m_nKind = 5; }
  cCheckCtrl(int nID, int *pValue) : cCheckCtrl() {
    m_nID = (unsigned short)nID;
    m_pValue = pValue;
  }
  void Put() override;
  void Get() override;
  int *m_pValue = nullptr;
};

class cRadioCtrl : public cCtrl {
public:
  cRadioCtrl() { m_nKind = 6; }
  cRadioCtrl(int nID, int *pValue, int nOwnValue) : cRadioCtrl() {
    m_nID = (unsigned short)nID;
    m_pValue = pValue;
    m_nOwnValue = nOwnValue;
  }
  void Put() override;
  void Get() override;
  int *m_pValue = nullptr;
  int m_nOwnValue = 0;
};

struct EDITBIND {
  int nID;
  std::string *pText;
  int nMaxLength;   // bytes, with the terminator
  int nLineLimit;   // characters (double-width) or bytes per line
  int nLines;
  int bDoubleWidth;
  int nExtra[4];
};

class cEditCtrl : public cCtrl {
public:
  cEditCtrl() { m_nKind = 3; }
  static EDITBIND MakeBind(int nID, std::string *pText, int nLength, int bDoubleWidth);
  void Attach(cDialog *pOwner, const EDITBIND &bind);
  void Put() override;
  void Get() override;
  void OnChange() override;

  EDITBIND m_Bind{};
  std::string m_strPrev;
  int m_nPrevSelStart = 0, m_nPrevSelEnd = 0;
  int m_bInChange = 0;
  int m_bInitialising = 0;

private:
  // What Get takes: at most the maximum length (in double-width mode 2 x maximum - 1).
  std::string ReadText();
  // The whole text, as far as a text of the program goes.
  std::string ReadWholeText();
  int LineLength(const std::string &line) const;
};

class cDialog : public cWindow {
public:
  ~cDialog() override;
  void OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override { return DlgProc(hWnd, msg, wParam, lParam); }
  void Reserved2() override;
  virtual LRESULT OnInitDialog(WPARAM wParam, LPARAM lParam);

  void Create(int nResID, cWindow *pOwner, int nParam, cWndGroup *pGroup);
  int DoModal(int nFlags);
  void End(int nResult);
  void DataToCtrls();
  void CtrlsToData();
  LRESULT DlgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

  cHook m_Hook;
  cCtrl *m_pDefaultFocus = nullptr;
  // Made only when the layout asks for scroll bars (flag 1 horizontal, 2 vertical of
  // the last layout value); no dialog of the program does.
  cScrollCtrl *m_pHScroll = nullptr;
  cScrollCtrl *m_pVScroll = nullptr;
  std::vector<cCtrl *> m_Ctrls;
  int m_bModeless = 0;
  int m_nModalFlags = 0;
  WNDPROC m_pfnOldProc = nullptr;
  int m_nResult = 0;
  cWindow *m_pOwnerObject = nullptr;
  DLGPROC m_pfnDlgProc = nullptr;  // what DialogBoxParamA is handed

private:
  void CreateScrollCtrls();
  void PlaceScrollCtrls();
  void DestroyScrollCtrls();
  bool IsOwnScrollCtrl(cScrollCtrl *p, LPARAM lParam) const;
};

LRESULT DlgSubclassProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The first control of the list with that id; none: the (EC-only) box, WM_CLOSE to the
// main window, and null.
template <class T>
T *FindCtrl(std::vector<T> &ctrls, int nID);
cCtrl *FindCtrlInList(std::vector<cCtrl *> &ctrls, int nID);
void ReportMissingCtrl(int nID);

template <class T>
T *FindCtrl(std::vector<T> &ctrls, int nID) {
  for (T &c : ctrls)
    if (c.m_nID == nID) return &c;
  ReportMissingCtrl(nID);
  return nullptr;
}
