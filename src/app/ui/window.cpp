/*
 * Turns a requested client size and style into frame widths, outer size and view rectangle, and
 * keeps these in step with the live window. SetLayout stores the request and ComputeFrame derives
 * the rest; moving, resizing and style changes end in UpdateFrame, which reads style and client
 * size back from the system. MsgProc refreshes the mouse state and then hands the message to a
 * virtual handler. The group functions show, hide or disable listed windows and controls without
 * owning them.
 */
#include "app/ui/window.h"

#include "app/ui/dialog.h"
#include "core/globals.h"
#include "core/report.h"
#include "core/text.h"
#include "platform/input.h"

cWndGroup g_WndGroup;

void cWndGroup::ShowAll(int bShow) {
  int cmd = bShow ? SW_SHOW : SW_HIDE;
  for (cWindow *w : m_Windows)
    if (w && w->m_hWnd) ShowWindow(w->m_hWnd, cmd);
  for (cCtrl *c : m_Ctrls)
    if (c && c->m_hWnd) ShowWindow(c->m_hWnd, cmd);
}

// Windows go through AddStyle and RemoveStyle so that their stored style and frame follow the
// change.
void cWndGroup::EnableAll(int bEnable) {
  for (cWindow *w : m_Windows) {
    if (!w) continue;
    if (bEnable)
      w->RemoveStyle(WS_DISABLED);
    else
      w->AddStyle(WS_DISABLED);
  }
  // Controls have no frame to recompute: their style word is changed directly.
  for (cCtrl *c : m_Ctrls) {
    if (!c || !c->m_hWnd) continue;
    DWORD style = (DWORD)GetWindowLongA(c->m_hWnd, GWL_STYLE);
    style = bEnable ? style & ~(DWORD)WS_DISABLED : style | (DWORD)WS_DISABLED;
    SetWindowLongA(c->m_hWnd, GWL_STYLE, (LONG)style);
  }
}

// Every handle is nulled once given back, so a second call does nothing. m_hExtra stays until
// ReleaseExtra.
void cCanvas::Release() {
  for (int i = 0; i < 2; ++i) {
    if (m_hDC[i] && m_hOld[i]) SelectObject(m_hDC[i], m_hOld[i]);
    m_hOld[i] = nullptr;
    // The DC goes first: a bitmap still selected into one cannot be deleted.
    if (m_hDC[i]) DeleteDC(m_hDC[i]);
    m_hDC[i] = nullptr;
    if (m_hBitmap[i]) DeleteObject(m_hBitmap[i]);
    m_hBitmap[i] = nullptr;
  }
  m_Size = {0, 0};
}

void cCanvas::ReleaseExtra() {
  if (m_hExtra) DeleteObject(m_hExtra);
  m_hExtra = nullptr;
}

// cCanvas has no destructor of its own, so its GDI objects are freed here.
cWindow::~cWindow() {
  for (cCanvas &c : m_Canvas) {
    c.Release();
    c.ReleaseExtra();
  }
}

// Both parameters are cut to 32 bits and shown whole, then as high and low word: an lParam of
// 0x00050003 gives "lp:327683(5,3)".
std::string FormatMsgLogLine(const std::string &title, UINT msg, WPARAM wParam, LPARAM lParam) {
  unsigned wp = (unsigned)wParam;
  int lp = (int)lParam;
  const char *name = FindWmName(msg);
  std::string line;
  if (name)
    StrFormat(line, "%s | msg:%s | wp:%u(%u,%u) | lp:%d(%d,%d)", title.c_str(), name, wp, (unsigned)HIWORD(wp),
              (unsigned)LOWORD(wp), lp, (int)HIWORD(lp), (int)LOWORD(lp));
  else
    StrFormat(line, "%s | msg:0x%4x | wp:%u(%u,%u) | lp:%d(%d,%d)", title.c_str(), msg, wp, (unsigned)HIWORD(wp),
              (unsigned)LOWORD(wp), lp, (int)HIWORD(lp), (int)LOWORD(lp));
  return line;
}

// Only records the values; no system window is made here.
void cWindow::Create(int nResID, HWND hOwner, cWndGroup *pGroup) {
  m_nResID = (unsigned short)nResID;
  m_hOwner = hOwner;
  m_pGroup = pGroup;
  m_hInstance = nullptr;  // one module: nothing to tell apart
}

void cWindow::SetLayout(int nClientW, int nClientH, int nMinW, int nMinH, int nMaxW, int nMaxH, DWORD dwStyle,
                        int bMenu, int nToolBars, int nStatusBar, int nExtra1, int nExtra2) {
  // The scroll bar tests below read m_nExtra2, so the fields are stored first.
  m_dwStyle = dwStyle;
  m_bMenu = bMenu;
  m_nToolBars = nToolBars;
  m_nStatusBar = nStatusBar;
  m_nExtra1 = nExtra1;
  m_nExtra2 = nExtra2;
  // The bars take room inside the client area.
  int extraW = HasVScrollBar() ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  int extraH = HasHScrollBar() ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  extraH += 28 * nToolBars + (nStatusBar == 1 || nStatusBar == 2 ? 20 : 0);
  // A zero width or height stays zero whatever the bars would add. A height of 480 with one tool
  // bar and status bar 1 becomes 480 + 28 + 20 = 528.
  m_rcWantClient = {0, 0, nClientW ? nClientW + extraW : 0, nClientH ? nClientH + extraH : 0};
  m_MinClient = {nMinW + extraW, nMinH + extraH};
  m_MaxClient = {nMaxW + extraW, nMaxH + extraH};
  // ComputeFrame measures m_rcClient, so the wanted size stands in for it until a window exists.
  m_rcClient = m_rcWantClient;
  ComputeFrame();
}

void cWindow::ComputeFrame() {
  m_Frame = {0, 0, 0, 0};
  // WS_CAPTION is two bits, one of them WS_DLGFRAME, so both must be present to count as a
  // caption.
  if ((m_dwStyle & WS_CAPTION) == WS_CAPTION) m_Frame.top += GetSystemMetrics(SM_CYCAPTION);
  if (m_dwStyle & WS_THICKFRAME) {
    m_Frame.left = m_Frame.right = GetSystemMetrics(SM_CXFRAME);
    m_Frame.top += GetSystemMetrics(SM_CYFRAME);
    m_Frame.bottom = GetSystemMetrics(SM_CYFRAME);
  } else if (m_dwStyle & WS_DLGFRAME) {
    m_Frame.left = m_Frame.right = GetSystemMetrics(SM_CXDLGFRAME);
    m_Frame.top += GetSystemMetrics(SM_CYDLGFRAME);
    m_Frame.bottom = GetSystemMetrics(SM_CYDLGFRAME);
  }
  if (m_dwStyle & WS_HSCROLL) m_Frame.bottom += GetSystemMetrics(SM_CYHSCROLL);
  if (m_dwStyle & WS_VSCROLL) m_Frame.right += GetSystemMetrics(SM_CXVSCROLL);
  if (m_bMenu) m_Frame.top += GetSystemMetrics(SM_CYMENU);
  int cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
  // With a 23-pixel caption and a 3-pixel dialog frame, a 640 x 480 client area gives 646 x 509
  // outside.
  m_nOuterW = cw + m_Frame.left + m_Frame.right;
  m_nOuterH = ch + m_Frame.top + m_Frame.bottom;
  int top = 28 * m_nToolBars;
  int bottom = ch - (m_nStatusBar == 1 ? 20 : 0) - (HasHScrollBar() ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  int right = cw - (HasVScrollBar() ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  // The view is what the bars leave of the client area; the limits keep its width and height from
  // going negative in a small window.
  m_rcView = {0, top, right < 0 ? 0 : right, bottom < top ? top : bottom};
}

// Before the window exists, the style and client size given by the layout are used as they stand.
void cWindow::UpdateFrame() {
  if (m_hWnd) {
    m_dwStyle = (DWORD)GetWindowLongA(m_hWnd, GWL_STYLE);
    GetClientRect(m_hWnd, &m_rcClient);
  }
  ComputeFrame();
}

// The system expects outer sizes here, so the frame is added to the client limits.
void cWindow::SetMinMaxInfo(MINMAXINFO *pInfo) {
  if (!pInfo) return;
  int fw = m_Frame.left + m_Frame.right, fh = m_Frame.top + m_Frame.bottom;
  pInfo->ptMinTrackSize = {m_MinClient.cx + fw, m_MinClient.cy + fh};
  pInfo->ptMaxTrackSize = {m_MaxClient.cx + fw, m_MaxClient.cy + fh};
}

void cWindow::GetWindowPos(int pos[2]) {
  RECT rc{};
  GetWindowRect(m_hWnd, &rc);
  pos[0] = rc.left;
  pos[1] = rc.top;
}

// Also sets the size, to the outer size last computed, so that must be current before the call.
void cWindow::Move(int x, int y) {
  SetWindowPos(m_hWnd, nullptr, x, y, m_nOuterW, m_nOuterH, SWP_NOZORDER);
  m_nPosX = x;
  m_nPosY = y;
  UpdateFrame();
}

void cWindow::GetClientSize(RECT *pRect) {
  if (m_hWnd && pRect) GetClientRect(m_hWnd, pRect);
}

void cWindow::SetClientSize(int nWidth, int nHeight) {
  SetWindowPos(m_hWnd, nullptr, 0, 0, nWidth + m_Frame.left + m_Frame.right, nHeight + m_Frame.top + m_Frame.bottom,
               SWP_NOMOVE | SWP_NOZORDER);
  UpdateFrame();
}

void cWindow::AddStyle(DWORD dwBits) {
  SetWindowLongA(m_hWnd, GWL_STYLE, (LONG)((DWORD)GetWindowLongA(m_hWnd, GWL_STYLE) | dwBits));
  UpdateFrame();
}

void cWindow::RemoveStyle(DWORD dwBits) {
  SetWindowLongA(m_hWnd, GWL_STYLE, (LONG)((DWORD)GetWindowLongA(m_hWnd, GWL_STYLE) & ~dwBits));
  UpdateFrame();
}

void cWindow::CenterOnDesktop() {
  RECT rc{};
  GetWindowRect(m_hWnd, &rc);
  Move((GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2,
       (GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 2);
}

// Starts from the owner's corner or else the stored position, then keeps the window within the
// work area. With neither, the window stays where it is.
void cWindow::PlaceNearOwner() {
  int x, y;
  RECT mine{};
  GetClientSize(&mine);
  if (m_pOwnerWnd) {
    int pos[2];
    m_pOwnerWnd->GetWindowPos(pos);
    x = pos[0], y = pos[1];
    if (m_bCenterOnOwner) {
      RECT rc{};
      m_pOwnerWnd->GetClientSize(&rc);
      // An owner at x 100 with an 800-pixel client width and a window of 400 give 100 + 400 - 200
      // = 300.
      x += rc.right / 2 - mine.right / 2;
      y += rc.bottom / 2 - mine.bottom / 2;
    }
  } else if (m_nPlaceX == -1000) {
    return;
  } else {
    x = m_nPlaceX, y = m_nPlaceY;
  }
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x + m_nOuterW >= work.right) x = work.right - m_nOuterW;
  if (y + m_nOuterH >= work.bottom) y = work.bottom - m_nOuterH;
  Move(x, y);
}

namespace {
// The pressed latches and the previous states exist once for the whole program.
int s_bLeftLatch = 0, s_bRightLatch = 0, s_bPrevLeft = 0, s_bPrevRight = 0;
}  // namespace

// nButtons selects what is updated: 1 the held state, 2 pushes, 4 releases. Returns 0 with m_Mouse
// and the latches untouched when the cursor is outside the view, unless bAlways is set.
int cWindow::GetMousePos(int bAlways, int nButtons) {
  POINT p{};
  if (!GetCursorPos(&p)) {
    ECLog("GetCursorPos失敗！");
    return 0;
  }
  POINT screen = p;
  ScreenToClient(m_hWnd, &p);
  p.x -= m_rcView.left;
  p.y -= m_rcView.top;
  if (!bAlways && (p.x < 0 || p.y < 0 || p.x >= m_rcView.right - m_rcView.left || p.y >= m_rcView.bottom - m_rcView.top))
    return 0;
  m_Mouse.x = p.x;
  m_Mouse.y = p.y;
  m_Mouse.nScreenX = screen.x;
  m_Mouse.nScreenY = screen.y;
  // Must be taken before bLeft and bRight are overwritten, or a release could not be detected.
  s_bPrevLeft = m_Mouse.bLeft;
  s_bPrevRight = m_Mouse.bRight;
  int left = GetAsyncKeyState(VK_LBUTTON) < 0, right = GetAsyncKeyState(VK_RBUTTON) < 0;
  if (nButtons & 1) {
    m_Mouse.bLeft = left;
    m_Mouse.bRight = right;
  }
  if (nButtons & 2) {
    // A push is reported only by the first poll that finds the button down; the next one clears it
    // while the button is held.
    m_Mouse.bLeftPush = left && !s_bLeftLatch;
    m_Mouse.bRightPush = right && !s_bRightLatch;
    s_bLeftLatch = left;
    s_bRightLatch = right;
  }
  if (nButtons & 4) {
    m_Mouse.bLeftRelease = s_bPrevLeft && !left;
    m_Mouse.bRightRelease = s_bPrevRight && !right;
  }
  return 1;
}

// Returns 1 for a message handled here and 0 for others, including a WM_COMMAND refused during
// another.
LRESULT cWindow::MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  m_hWnd = hWnd;
  if (msg == WM_COMMAND) {
    // A handler may cause further WM_COMMAND messages, for instance by changing a control; these
    // are dropped until it returns.
    if (m_bInCommand) return 0;
    m_bInCommand = 1;
  }
  if (m_bMsgLog && msg != WM_GETTEXT) ECLog(FormatMsgLogLine(m_strTitle, msg, wParam, lParam).c_str());
  // Polled before the dispatch so that handlers find the current position and buttons in m_Mouse.
  GetMousePos(0, 7);
  switch (msg) {
    case WM_DESTROY: m_hWnd = nullptr; return 1;
    case WM_MOVE: {
      int pos[2];
      // The position in lParam is that of the client area, so the outer corner, which Move works
      // with, is queried instead.
      GetWindowPos(pos);
      m_nPosX = pos[0], m_nPosY = pos[1];
      return 1;
    }
    case WM_SIZE: UpdateFrame(); return 1;
    case WM_ACTIVATEAPP: return 1;
    case WM_PAINT: OnPaint(); return 1;
    case WM_GETMINMAXINFO: SetMinMaxInfo((MINMAXINFO *)lParam); return 1;
    case WM_COMMAND:
      OnCommand(wParam, lParam);
      m_bInCommand = 0;
      return 1;
    case WM_MOUSEMOVE: OnMouseMove(wParam, lParam); return 1;
    case WM_LBUTTONDOWN: OnLButtonDown(wParam, lParam); return 1;
    case WM_LBUTTONUP: OnLButtonUp(wParam, lParam); return 1;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(wParam, lParam); return 1;
    case WM_RBUTTONDOWN: OnRButtonDown(wParam, lParam); return 1;
    case WM_RBUTTONUP: OnRButtonUp(wParam, lParam); return 1;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(wParam, lParam); return 1;
    default: return 0;
  }
}
