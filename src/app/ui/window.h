// The program's window classes: the window base with placement, frame metrics,
// message dispatch to virtual handlers and the mouse state, and the window group.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/window.h"

class cWindow;
class cCtrl;

// Windows and controls that a modal dialog may hide or disable while it runs. The
// group only lists them: their owners create and destroy them.
class cWndGroup {
public:
  std::vector<cWindow *> m_Windows;
  std::vector<cCtrl *> m_Ctrls;

  void ShowAll(int bShow);
  void EnableAll(int bEnable);
};
extern cWndGroup g_WndGroup;

// Two off-screen drawing surfaces of a window or picture control, each a memory DC
// with its bitmap and the object the DC held before, and one further GDI object.
// Nothing in the program draws into one yet; whatever is there is given back.
class cCanvas {
public:
  HDC m_hDC[2] = {nullptr, nullptr};
  HBITMAP m_hBitmap[2] = {nullptr, nullptr};
  HGDIOBJ m_hOld[2] = {nullptr, nullptr};
  SIZE m_Size{};
  HGDIOBJ m_hExtra = nullptr;

  // Selects the old objects back, deletes the bitmaps and the DCs.
  void Release();
  void ReleaseExtra();
};

// The message log names messages by the table of the system's WM_ identifiers.
struct WMNAME {
  UINT nMsg;
  const char *pName;
};
// The table, ended by an entry with a null name.
const WMNAME *GetWmNameTable();
// The first name of the table with that number, else null.
const char *FindWmName(UINT msg);
// The first name of the table with that number, else the number in decimal (a buffer
// that the next unknown number overwrites).
const char *GetWmName(UINT msg);
// The message log's line for one message of a window with that title.
std::string FormatMsgLogLine(const std::string &title, UINT msg, WPARAM wParam, LPARAM lParam);

struct MOUSESTATE {
  int x = 0, y = 0;             // client coordinates relative to the view origin
  int nScreenX = 0, nScreenY = 0;
  int bLeft = 0, bRight = 0;    // down
  int bLeftPush = 0, bRightPush = 0;
  int bLeftRelease = 0, bRightRelease = 0;
};

class cWindow {
public:
  cWindow() = default;
  virtual ~cWindow();
  cWindow(const cWindow &) = delete;
  cWindow &operator=(const cWindow &) = delete;

  virtual void Reserved1() {}
  virtual void OnCommand(WPARAM, LPARAM) {}
  virtual void OnMouseMove(WPARAM, LPARAM) {}
  virtual void OnLButtonDown(WPARAM, LPARAM) {}
  virtual void OnRButtonDown(WPARAM, LPARAM) {}
  virtual void OnLButtonDblClk(WPARAM, LPARAM) {}
  virtual void OnRButtonDblClk(WPARAM, LPARAM) {}
  virtual void OnLButtonUp(WPARAM, LPARAM) {}
  virtual void OnRButtonUp(WPARAM, LPARAM) {}
  virtual LRESULT WndProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
  virtual LRESULT MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void Reserved2() {}
  virtual void OnPaint() {}

  void Create(int nResID, HWND hOwner, cWndGroup *pGroup);
  void SetLayout(int nClientW, int nClientH, int nMinW, int nMinH, int nMaxW, int nMaxH, DWORD dwStyle, int bMenu,
                 int nToolBars, int nStatusBar, int nExtra1, int nExtra2);
  void UpdateFrame();
  void SetMinMaxInfo(MINMAXINFO *pInfo);
  void GetWindowPos(int pos[2]);
  void Move(int x, int y);
  void GetClientSize(RECT *pRect);
  void SetClientSize(int nWidth, int nHeight);
  void AddStyle(DWORD dwBits);
  void RemoveStyle(DWORD dwBits);
  void CenterOnDesktop();
  void PlaceNearOwner();
  int GetMousePos(int bAlways, int nButtons);

  int m_nParam = 0;  // the dialog's creation parameter
  HWND m_hWnd = nullptr;
  HINSTANCE m_hInstance = nullptr;
  unsigned short m_nResID = 0;
  HWND m_hOwner = nullptr;
  WNDPROC m_pfnProc = nullptr;
  cWndGroup *m_pGroup = nullptr;
  cCanvas m_Canvas[2];
  int m_nPosX = 0, m_nPosY = 0;  // remembered window position
  RECT m_rcView{};
  MOUSESTATE m_Mouse, m_MouseCopy;
  // Layout.
  RECT m_rcWantClient{}, m_rcClient{};
  SIZE m_MinClient{}, m_MaxClient{};
  int m_nOuterX = 0, m_nOuterY = 0, m_nOuterW = 0, m_nOuterH = 0;
  DWORD m_dwStyle = 0;
  int m_bMenu = 0, m_nToolBars = 0, m_nStatusBar = 0, m_nExtra1 = 0, m_nExtra2 = 0;
  RECT m_Frame{};  // the parts of the outer size beyond the client area
  std::vector<cWindow *> m_Children;
  int m_bCreated = 0;
  int m_bInCommand = 0;
  std::string m_strTitle;
  int m_bMsgLog = 0;  // one EC log line per message; nothing turns it on
  int m_nPlaceX = -1000, m_nPlaceY = -1000;  // stored position for placement; -1000 none
  cCtrl *m_pOwnerCtrl = nullptr;
  cWindow *m_pOwnerWnd = nullptr;
  int m_bCenterOnOwner = 0;

  // The scroll bars the layout asks for (flags of its last value): they take room
  // inside the client area, beside the view.
  bool HasHScrollBar() const { return (m_nExtra2 & 1) != 0; }
  bool HasVScrollBar() const { return (m_nExtra2 & 2) != 0; }

protected:
  void ComputeFrame();
};
