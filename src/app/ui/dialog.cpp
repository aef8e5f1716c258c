/*
 * Runs dialogs made from resources and moves values between their controls and the program's data.
 * DoModal blocks inside Windows' own dialog loop while DlgProc gets the messages, handing each to
 * cWindow::MsgProc before its own handling. Keyboard focus usually sits in a child control, so a
 * thread-wide hook posts key messages to the active dialog as well. The controls hang in m_Ctrls
 * as plain pointers: Put writes data into the windows, Get reads it back, and End empties the
 * list, so reading back has to come before End.
 */
#include "app/ui/dialog.h"

#include <algorithm>

#include "core/err_box.h"
#include "core/globals.h"
#include "core/report.h"
#include "core/text.h"
#include "platform/input.h"

// ---------------------------------------------------------------- keyboard hook

namespace {

// One hook serves the dialogs of the thread together; which dialog a key belongs to is found by
// the window property "cHook", not by this handle.
HHOOK s_hHook = nullptr;
int s_bCtrlHeld = 0;

bool IsHookKey(WPARAM vk) {
  return vk == VK_SPACE || vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN || vk == VK_DELETE ||
         (vk >= VK_F1 && vk <= VK_F8);
}

// True while the input method holds text that is not yet confirmed. A missing input context is
// reported through pFailed, so that the caller can tell it from an empty composition.
bool Composing(HWND hWnd, bool *pFailed) {
  HIMC imc = ImmGetContext(hWnd);
  if (!imc) {
    *pFailed = true;
    return false;
  }
  bool composing = ImmGetCompositionStringA(imc, GCS_COMPSTR, nullptr, 0) != 0;
  ImmReleaseContext(hWnd, imc);
  return composing;
}

}  // namespace

// The property leads HookProc from the active window back to this object, so the object has to
// live as long as the window can receive keys. A hook already set is kept, and only the property
// is added; the result is 0 when Windows refuses the hook.
int cHook::Install(HWND hWnd, int bSuppressWithCtrl) {
  m_hWnd = hWnd;
  m_bSuppressWithCtrl = bSuppressWithCtrl;
  SetPropA(hWnd, "cHook", this);
  if (!s_hHook) s_hHook = SetWindowsHookExA(WH_KEYBOARD, HookProc, nullptr, GetCurrentThreadId());
  return s_hHook ? 1 : 0;
}

LRESULT cHook::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  HWND active = GetActiveWindow();
  // A negative code must be passed on unprocessed, and HC_NOREMOVE means the key was only peeked
  // at and will come again; handling it here would post it twice.
  cHook *hook = code < 0 || code == HC_NOREMOVE ? nullptr : (cHook *)GetPropA(active, "cHook");
  if (!hook || hook->m_hWnd != active) return CallNextHookEx(s_hHook, code, wParam, lParam);
  // Worked out before s_bCtrlHeld changes below. With suppression on, the first press of Ctrl is
  // therefore still posted, while its repeats, its release and the other plain keys pressed
  // meanwhile are not.
  bool suppressed = hook->m_bSuppressWithCtrl && s_bCtrlHeld;
  // Bit 31 of a keyboard hook's lParam is set when the key is being released.
  if (lParam & ((LPARAM)1 << 31)) {
    if (wParam == VK_CONTROL) s_bCtrlHeld = 0;
    if (!suppressed) PostMessageA(active, WM_KEYUP, wParam, lParam);
    return CallNextHookEx(s_hHook, code, wParam, lParam);
  }
  if (wParam == VK_TAB) return CallNextHookEx(s_hHook, code, wParam, lParam);
  bool failed = false;
  bool composing = Composing(active, &failed);
  if (failed) ECErrBoxF("Err ImmGetContext");
  // During a composition Enter, the arrows and Space work on the unconfirmed text, so the dialog
  // is not told of them; the input method still gets them through the next hook.
  if (composing && (wParam == VK_RETURN || IsHookKey(wParam))) return CallNextHookEx(s_hHook, code, wParam, lParam);
  if (!failed && IsHookKey(wParam)) {
    // Posted under a message of its own, because the dialog manager would take a queued WM_KEYDOWN
    // of an arrow key as a move between controls. DlgProc turns it back into WM_KEYDOWN by sending
    // it directly. Ctrl suppression does not apply to these keys.
    PostMessageA(active, WM_HOOK_KEY, wParam, lParam);
    return CallNextHookEx(s_hHook, code, wParam, lParam);
  }
  if (wParam == VK_CONTROL) s_bCtrlHeld = 1;
  if (!suppressed) PostMessageA(active, WM_KEYDOWN, wParam, lParam);
  return CallNextHookEx(s_hHook, code, wParam, lParam);
}

// Ends key forwarding for all dialogs of the thread at once; clearing the handle lets the next
// Install set the hook again.
void UnhookKeyboard() {
  if (s_hHook) UnhookWindowsHookEx(s_hHook);
  s_hHook = nullptr;
}

// ---------------------------------------------------------------- controls

void ReportMissingCtrl(int nID) {
  ECErrBoxF("コントロールID 【%u】 が見つかりません！", (unsigned)nID);
  RequestMainWindowClose();
}

// The first control with the number wins and null entries are skipped. A missing number also asks
// the main window to close, and the caller still gets nullptr back and must expect it.
cCtrl *FindCtrlInList(std::vector<cCtrl *> &ctrls, int nID) {
  for (cCtrl *c : ctrls)
    if (c && c->m_nID == nID) return c;
  ReportMissingCtrl(nID);
  return nullptr;
}

void cCtrl::Attach(cDialog *pOwner, int nID) {
  m_pOwner = pOwner;
  m_hOwner = pOwner ? pOwner->m_hWnd : nullptr;
  // Kept to 16 bits, since OnCommand compares it with the low word of wParam.
  m_nID = (unsigned short)nID;
  m_strTip.clear();
  m_hWnd = GetDlgItem(m_hOwner, nID);
  UpdatePos();
}

void cCtrl::UpdatePos() {
  RECT rc{};
  if (!m_hWnd || !GetWindowRect(m_hWnd, &rc)) return;
  m_nScreenX = rc.left;
  m_nScreenY = rc.top;
  // Controls keep their place inside the dialog's client area.
  m_nX = rc.left;
  m_nY = rc.top;
}

void cCtrl::Resize(int nWidth, int nHeight) {
  SetWindowPos(m_hWnd, nullptr, m_nX, m_nY, nWidth, nHeight, SWP_NOZORDER);
}

cPictureCtrl::~cPictureCtrl() {
  for (cCanvas &c : m_Canvas) {
    c.Release();
    c.ReleaseExtra();
  }
}

// ---------------------------------------------------------------- scroll controls

LRESULT ScrollCtrlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The object is reached through the property set in cScrollCtrl::Attach, so it must outlive the
  // window; DestroyScrollCtrls destroys the window first for that reason.
  cScrollCtrl *s = (cScrollCtrl *)GetPropA(hWnd, "CTRL_SCROLL_CLASS");
  if (!s) return 0;
  WNDPROC old = s->m_pfnOldProc;
  // Swallowed, because the default handling leads to WM_CONTEXTMENU, on which a scroll bar opens
  // its own menu.
  if (msg == WM_RBUTTONUP) return 0;
  if (msg == WM_DESTROY) {
    // The subclassing is undone on the last useful message; the copy in old still carries this
    // WM_DESTROY to the original procedure below.
    SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (intptr_t)old);
    RemovePropA(hWnd, "CTRL_SCROLL_CLASS");
  }
  return old ? CallWindowProcA(old, hWnd, msg, wParam, lParam) : 0;
}

void cScrollCtrl::Attach(cDialog *pOwner, const SCROLLDESC &desc) {
  m_nKind = 7;
  m_pOwner = pOwner;
  m_hOwner = pOwner ? pOwner->m_hWnd : nullptr;
  m_nID = (unsigned short)desc.nID;
  m_strTip.clear();
  m_hTarget = desc.hTarget;
  m_nBar = desc.nBar;
  m_nMin = desc.nMin, m_nMax = desc.nMax, m_nPage = desc.nPage;
  m_bRedraw = desc.bRedraw;
  // A bar control is a window of its own; a window's bar belongs to that window.
  m_hWnd = m_nBar == SB_CTL ? m_hTarget : nullptr;
  UpdatePos();
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, m_nMin, m_nMax, (UINT)m_nPage, 0, 0};
  SetScrollInfo(m_hTarget, m_nBar, &si, m_bRedraw);
  // Only a bar control is subclassed, and only once: a second pass would store ScrollCtrlProc as
  // its own old procedure, and each message would then call itself without end.
  if (m_nBar == SB_CTL && m_hWnd && !GetPropA(m_hWnd, "CTRL_SCROLL_CLASS")) {
    SetPropA(m_hWnd, "CTRL_SCROLL_CLASS", this);
    m_pfnOldProc = (WNDPROC)GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC);
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (intptr_t)ScrollCtrlProc);
  }
}

int cScrollCtrl::GetPos() {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(m_hTarget, m_nBar, &si) ? si.nPos : 0;
}

// Moves the bar by one scroll request and returns 1 only if the position really changed. The range
// is left to SetScrollInfo, which clamps and returns the resulting position: at 0 with a minimum
// of 0, SB_LINEUP asks for -1, gets 0 back and the result is 0. A page size of 0 still moves by 1.
int cScrollCtrl::Scroll(int nRequest, int nThumbPos) {
  int before = GetPos(), pos = before;
  switch (nRequest) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= std::max(m_nPage, 1); break;
    case SB_PAGEDOWN: pos += std::max(m_nPage, 1); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = nThumbPos; break;
    default: return 0;
  }
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
  return SetScrollInfo(m_hTarget, m_nBar, &si, m_bRedraw) != before ? 1 : 0;
}

void cCheckCtrl::Put() {
  if (m_pValue) SendMessageA(m_hWnd, BM_SETCHECK, *m_pValue ? BST_CHECKED : BST_UNCHECKED, 0);
}
void cCheckCtrl::Get() {
  if (m_pValue) *m_pValue = (int)SendMessageA(m_hWnd, BM_GETCHECK, 0, 0);
}

void cRadioCtrl::Put() {
  if (m_pValue) SendMessageA(m_hWnd, BM_SETCHECK, *m_pValue == m_nOwnValue ? BST_CHECKED : BST_UNCHECKED, 0);
}
void cRadioCtrl::Get() {
  // Only the checked button writes, so several buttons can share one value whatever the order of
  // the calls; with none checked the value stays as it was.
  if (m_pValue && SendMessageA(m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED) *m_pValue = m_nOwnValue;
}

// Binds a one-line box. nMaxLength counts the closing NUL: a length of 20 gives 21. A double-width
// box is limited by nLineLimit in characters, and ReadText then asks for 2 * 21 - 1 = 41 bytes,
// enough for 20 two-byte characters and the NUL. Otherwise nLineLimit stays 0 and Attach replaces
// it.
EDITBIND cEditCtrl::MakeBind(int nID, std::string *pText, int nLength, int bDoubleWidth) {
  EDITBIND b{};
  b.nID = nID;
  b.pText = pText;
  b.nMaxLength = nLength + 1;
  b.nLineLimit = bDoubleWidth ? nLength : 0;
  b.nLines = 1;
  b.bDoubleWidth = bDoubleWidth;
  return b;
}

void cEditCtrl::Attach(cDialog *pOwner, const EDITBIND &bind) {
  m_nKind = 3;
  cCtrl::Attach(pOwner, bind.nID);
  m_Bind = bind;
  if (!m_Bind.nMaxLength) m_Bind.nMaxLength = 4096;
  if (!m_Bind.nLineLimit) m_Bind.nLineLimit = 1024;
  if (!m_Bind.nLines) m_Bind.nLines = 32;
  if (m_Bind.pText) SetDlgItemTextA(m_hOwner, m_nID, m_Bind.pText->c_str());
  // Set before OnChange runs, because that call falls back on m_strPrev when the bound text breaks
  // the limits.
  m_strPrev = m_Bind.pText ? *m_Bind.pText : std::string();
  m_bInitialising = 1;
  OnChange();
  m_bInitialising = 0;
}

std::string cEditCtrl::ReadText() {
  int n = m_Bind.bDoubleWidth ? 2 * m_Bind.nMaxLength - 1 : m_Bind.nMaxLength;
  std::string out;
  GetDlgItemStr(m_hOwner, m_nID, out, std::min(n, 5120));
  return out;
}

std::string cEditCtrl::ReadWholeText() {
  std::string out;
  GetDlgItemStr(m_hOwner, m_nID, out, 5120);
  return out;
}

void cEditCtrl::Put() {
  if (m_Bind.pText) SetDlgItemTextA(m_hOwner, m_nID, m_Bind.pText->c_str());
}

void cEditCtrl::Get() {
  if (m_Bind.pText) *m_Bind.pText = ReadText();
}

int cEditCtrl::LineLength(const std::string &line) const {
  return m_Bind.bDoubleWidth ? GetCharCount(line.c_str()) : (int)line.size();
}

namespace {

// Counts line breaks plus one, so an empty text is one line and a text ending in a break has an
// empty last line.
int CountLines(const std::string &s) { return (int)std::count(s.begin(), s.end(), '\n') + 1; }

// Drops bytes from the end, a whole Shift-JIS character at a time, until it fits.
std::string CutToLimit(std::string line, int nLimit, bool bDoubleWidth, int (*len)(const std::string &, bool)) {
  int tries = bDoubleWidth ? 2 * nLimit : nLimit;
  while (len(line, bDoubleWidth) > nLimit && !line.empty() && tries-- >= 0) {
    size_t i = 0, last = 0;
    // The start of the last character is found by walking from the front, since a Shift-JIS trail
    // byte can look like a lead byte or a plain letter when met from the back. In 82 A0 41 the
    // starts are 0 and 2, so 41 goes first and 82 A0 go together afterwards.
    while (i < line.size()) {
      last = i;
      i += IsSJISLeadByte((unsigned char)line[i]) && i + 1 < line.size() ? 2 : 1;
    }
    line.erase(last);
  }
  return line;
}

int Len(const std::string &s, bool bDoubleWidth) { return bDoubleWidth ? GetCharCount(s.c_str()) : (int)s.size(); }

}  // namespace

void cEditCtrl::OnChange() {
  if (m_bInChange) return;
  // SetDlgItemTextA below can raise EN_UPDATE, which OnCommand turns into another OnChange; the
  // flag stops that nested call.
  m_bInChange = 1;
  // The whole text is judged: read as Get reads it, a text too long for the box would
  // lose its end (what stood after the caret) instead of being undone.
  std::string text = ReadWholeText();
  LRESULT sel = SendMessageA(m_hWnd, EM_GETSEL, 0, 0);
  int selStart = LOWORD(sel), selEnd = HIWORD(sel);
  bool db = m_Bind.bDoubleWidth != 0;
  bool restorePrev = false;
  // Backspace over a line break joins two lines: refused when the first is full.
  if (GetAsyncKeyState(VK_BACK) < 0 && selStart == selEnd && text.size() + 2 == m_strPrev.size() &&
      CountLines(text) < CountLines(m_strPrev)) {
    // The joined break shows as a text two bytes (CR LF) shorter with fewer lines. The caret now
    // stands where the break was, so the old text up to it ends with the first of the two lines.
    std::string before = m_strPrev.substr(0, std::min((size_t)selStart, m_strPrev.size()));
    size_t cr = before.rfind('\r');
    std::string line = cr == std::string::npos ? before : before.substr(cr);
    if (LineLength(line) >= m_Bind.nLineLimit) restorePrev = true;
  }
  if (!restorePrev) {
    // Lines too long flow on into the next one; past the last line that is one
    // line too many, so the key that made the text too long is undone below.
    std::string out;
    size_t start = 0;
    for (int n = 0; start <= text.size() && n < m_Bind.nLines; ++n) {
      size_t end = text.find("\r\n", start);
      std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      std::string fit = CutToLimit(line, m_Bind.nLineLimit, db, Len);
      // With a limit of 10, a line of 12 letters leaves 10 in out, followed by CR LF, and the
      // other 2 are put in front of the next line. start becomes 12, so the next round judges them
      // together with that line.
      if (fit.size() < line.size()) {
        out += fit + "\r\n";
        std::string rest = line.substr(fit.size());
        text = out + rest + (end == std::string::npos ? "" : text.substr(end + 2));
        start = out.size();
        // A caret behind the cut moves with its text over the inserted CR LF: in that example 12
        // is above 12 - 2, so it becomes 14, again the end of the two letters.
        if (selStart > (int)out.size() - 2) selStart += 2, selEnd += 2;
        continue;
      }
      out += fit;
      if (end == std::string::npos) break;
      out += "\r\n";
      start = end + 2;
    }
    // When the loop stops at nLines with text left, out ends in CR LF and so counts one line too
    // many; the test below catches that, and the shortened copy is not accepted as it is.
    text = out;
    if (CountLines(text) > m_Bind.nLines || Len(text, db) > (db ? m_Bind.nLineLimit * m_Bind.nLines : m_Bind.nMaxLength - 1)) {
      if (m_bInitialising) {
        // While Attach runs there is no earlier accepted text to return to, as m_strPrev is the
        // bound text itself, so that is cut instead.
        text = CutToLimit(m_strPrev, m_Bind.nLineLimit, db, Len);
      } else {
        restorePrev = true;
      }
    }
  }
  if (restorePrev) {
    text = m_strPrev;
    selStart = m_nPrevSelStart;
    selEnd = m_nPrevSelEnd;
  }
  // A position on the line feed lies between CR and LF; it is moved on so that the caret does not
  // split the pair.
  if (selStart < (int)text.size() && text[(size_t)selStart] == '\n') ++selStart;
  if (selEnd < (int)text.size() && text[(size_t)selEnd] == '\n') ++selEnd;
  selStart = std::min(selStart, (int)text.size());
  selEnd = std::min(selEnd, (int)text.size());
  SetDlgItemTextA(m_hOwner, m_nID, text.c_str());
  // Setting the text resets the caret, so the selection is put back afterwards.
  if (!m_bInitialising) SendMessageA(m_hWnd, EM_SETSEL, (WPARAM)selStart, selEnd);
  // The accepted text and caret become the state that the next refused edit returns to.
  m_strPrev = text;
  m_nPrevSelStart = selStart;
  m_nPrevSelEnd = selEnd;
  m_bInChange = 0;
}

// ---------------------------------------------------------------- dialogs

LRESULT DlgSubclassProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  cDialog *d = (cDialog *)GetPropA(hWnd, "DLG_CLASS");
  return d ? CallWindowProcA(d->m_pfnOldProc, hWnd, msg, wParam, lParam) : 0;
}

cDialog::~cDialog() { DestroyScrollCtrls(); }

void cDialog::Create(int nResID, cWindow *pOwner, int nParam, cWndGroup *pGroup) {
  m_pOwnerObject = pOwner;
  m_nParam = nParam;
  cWindow::Create(nResID, pOwner ? pOwner->m_hWnd : nullptr, pGroup);
}

// Shows the dialog and returns the value given to End. It returns 0 at once if the window is
// already open, and also when Windows cannot create it, so 0 is not proof of an answer. Flag 2
// hides the window group meanwhile, flag 4 disables it.
int cDialog::DoModal(int nFlags) {
  if (m_hWnd) return 0;
  // With no window yet this only resets the result and empties the control list left from an
  // earlier run.
  End(0);
  m_bModeless = 0;
  m_nModalFlags = nFlags;
  if (m_pGroup && (nFlags & 2)) m_pGroup->ShowAll(0);
  if (m_pGroup && (nFlags & 4)) m_pGroup->EnableAll(0);
  INT_PTR r = DialogBoxParamA(m_hInstance, MAKEINTRESOURCEA(m_nResID), m_hOwner, m_pfnDlgProc, 0);
  // The scroll bars are children of the dialog window and end with it.
  DestroyScrollCtrls();
  m_hWnd = nullptr;
  // WM_DESTROY normally has brought the group back already; if the dialog could not be created
  // that message may not have come, and the group would stay hidden or disabled.
  if (m_pGroup && (nFlags & 2)) m_pGroup->ShowAll(1);
  if (m_pGroup && (nFlags & 4)) m_pGroup->EnableAll(1);
  return r < 0 ? 0 : (int)r;
}

void cDialog::End(int nResult) {
  m_nResult = nResult;
  // The list is only emptied; the controls it pointed to are not deleted here.
  m_Ctrls.clear();
  if (m_hWnd) EndDialog(m_hWnd, nResult);
}

void cDialog::DataToCtrls() {
  for (cCtrl *c : m_Ctrls) c->Put();
}

void cDialog::CtrlsToData() {
  for (cCtrl *c : m_Ctrls) c->Get();
}

void cDialog::Reserved2() {
  for (cCtrl *c : m_Ctrls)
    if (c->m_nKind == 8) c->OnRedraw();
}

LRESULT cDialog::OnInitDialog(WPARAM, LPARAM) {
  m_Ctrls.clear();
  // The property marks a window already subclassed, so m_pfnOldProc is not overwritten with
  // DlgSubclassProc.
  if (!GetPropA(m_hWnd, "DLG_CLASS")) {
    SetPropA(m_hWnd, "DLG_CLASS", this);
    m_pfnOldProc = (WNDPROC)GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC);
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (intptr_t)DlgSubclassProc);
  }
  UpdateFrame();
  if (m_rcWantClient.right > 0 && m_rcWantClient.bottom > 0) SetClientSize(m_rcWantClient.right, m_rcWantClient.bottom);
  // Has to follow the clearing of m_Ctrls above, because it adds the new bars to that list.
  CreateScrollCtrls();
  PlaceNearOwner();
  // Passing m_bModeless means that plain keys held with Ctrl are kept from a modeless dialog but
  // reach a modal one.
  if (!m_Hook.Install(m_hWnd, m_bModeless)) ErrBoxF("KeyboardHookに失敗!");
  GetMousePos(0, 7);
  m_MouseCopy = m_Mouse;
  return 1;
}

void cDialog::CreateScrollCtrls() {
  // Bar controls of the dialog's own, along the bottom and the right of the view.
  const struct {
    bool bWanted;
    cScrollCtrl **pp;
    DWORD dwStyle;
  } bars[] = {
      {HasHScrollBar(), &m_pHScroll, SBS_HORZ},
      {HasVScrollBar(), &m_pVScroll, SBS_VERT},
  };
  for (const auto &b : bars) {
    if (!b.bWanted || *b.pp) continue;
    HWND h = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | b.dwStyle, 0, 0, 0, 0, m_hWnd, nullptr,
                             m_hInstance, nullptr);
    // A bar that could not be made leaves its pointer null, which the placing, scrolling and
    // destroying code tests for.
    if (!h) continue;
    *b.pp = new cScrollCtrl;
    (*b.pp)->Attach(this, SCROLLDESC{0, h, SB_CTL, 0, 0, 0, 1});
    m_Ctrls.push_back(*b.pp);
  }
  PlaceScrollCtrls();
}

// The bars lie just outside the view: for a view from 0,0 to 300,200 the horizontal one starts at
// 0,200 and is 300 wide, the vertical one starts at 300,0 and is 200 high.
void cDialog::PlaceScrollCtrls() {
  int cxV = GetSystemMetrics(SM_CXVSCROLL), cyH = GetSystemMetrics(SM_CYHSCROLL);
  int w = m_rcView.right - m_rcView.left, h = m_rcView.bottom - m_rcView.top;
  if (m_pHScroll)
    SetWindowPos(m_pHScroll->m_hWnd, nullptr, m_rcView.left, m_rcView.bottom, w, cyH, SWP_NOZORDER);
  if (m_pVScroll)
    SetWindowPos(m_pVScroll->m_hWnd, nullptr, m_rcView.right, m_rcView.top, cxV, h, SWP_NOZORDER);
}

void cDialog::DestroyScrollCtrls() {
  for (cScrollCtrl **pp : {&m_pHScroll, &m_pVScroll}) {
    if (!*pp) continue;
    // Taken out of the list before the delete, so that m_Ctrls does not keep a pointer to a freed
    // bar.
    m_Ctrls.erase(std::remove(m_Ctrls.begin(), m_Ctrls.end(), *pp), m_Ctrls.end());
    // After DoModal the bar's window has already gone with its parent; when it still exists it
    // goes before the object, which ScrollCtrlProc reads during WM_DESTROY.
    if ((*pp)->m_hWnd && IsWindow((*pp)->m_hWnd)) DestroyWindow((*pp)->m_hWnd);
    delete *pp;
    *pp = nullptr;
  }
}

bool cDialog::IsOwnScrollCtrl(cScrollCtrl *p, LPARAM lParam) const {
  // A window's built-in bar sends 0 as lParam; requiring a real handle keeps that from matching a
  // bar without a window.
  return p && p->m_hWnd && (HWND)lParam == p->m_hWnd;
}

void cDialog::OnCommand(WPARAM wParam, LPARAM) {
  WORD id = LOWORD(wParam), code = HIWORD(wParam);
  for (cCtrl *c : m_Ctrls) {
    if (c->m_nID != id || (c->m_nKind != 2 && c->m_nKind != 3)) continue;
    // EN_UPDATE comes before the edit control draws the changed text, so OnChange can correct or
    // undo it first.
    if (code == EN_UPDATE) c->OnChange();
    if (code == EN_KILLFOCUS) c->OnKillFocus();
  }
}

LRESULT cDialog::DlgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = cWindow::MsgProc(hWnd, msg, wParam, lParam);
  if (m_bCreated && m_pDefaultFocus && m_pDefaultFocus->m_hWnd) {
    HWND focus = GetFocus();
    // A click gives a scroll bar the focus; it is handed back to the default control so that
    // typing continues there.
    for (cScrollCtrl *s : {m_pHScroll, m_pVScroll})
      if (s && focus && focus == s->m_hWnd) SetFocus(m_pDefaultFocus->m_hWnd);
  }
  switch (msg) {
    case WM_DESTROY:
      if (m_pGroup && (m_nModalFlags & 2)) m_pGroup->ShowAll(1);
      if (m_pGroup && (m_nModalFlags & 4)) m_pGroup->EnableAll(1);
      break;
    case WM_SIZE: PlaceScrollCtrls(); break;
    case WM_NOTIFY:
      for (cCtrl *c : m_Ctrls)
        if (c->OnNotify(wParam, lParam)) break;
      break;
    case WM_INITDIALOG: result = OnInitDialog(wParam, lParam); break;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      cScrollCtrl *own = msg == WM_HSCROLL ? m_pHScroll : m_pVScroll;
      // The dialog is repainted only if its own bar really moved; the controls hear of the request
      // in either case.
      if (IsOwnScrollCtrl(own, lParam) && own->Scroll(LOWORD(wParam), (short)HIWORD(wParam))) OnPaint();
      // The loop runs over a copy, since a handler that calls End empties m_Ctrls under it.
      for (cCtrl *c : std::vector<cCtrl *>(m_Ctrls)) c->OnScroll(wParam, lParam);
      break;
    }
    case WM_KEYDOWN: {
      // The paging and arrow keys scroll the dialog's own bars (when it has none the
      // requests name no bar and only the controls see them).
      LPARAM hBar = (LPARAM)(m_pHScroll ? m_pHScroll->m_hWnd : nullptr);
      LPARAM vBar = (LPARAM)(m_pVScroll ? m_pVScroll->m_hWnd : nullptr);
      // The keys become the same scroll messages that a click on a bar sends, so both go through
      // the case above. Home and End page sideways.
      switch (wParam) {
        case VK_PRIOR: PostMessageA(hWnd, WM_VSCROLL, SB_PAGEUP, vBar); break;
        case VK_NEXT: PostMessageA(hWnd, WM_VSCROLL, SB_PAGEDOWN, vBar); break;
        case VK_UP: PostMessageA(hWnd, WM_VSCROLL, SB_LINEUP, vBar); break;
        case VK_DOWN: PostMessageA(hWnd, WM_VSCROLL, SB_LINEDOWN, vBar); break;
        case VK_HOME: PostMessageA(hWnd, WM_HSCROLL, SB_PAGEUP, hBar); break;
        case VK_END: PostMessageA(hWnd, WM_HSCROLL, SB_PAGEDOWN, hBar); break;
        case VK_LEFT: PostMessageA(hWnd, WM_HSCROLL, SB_LINEUP, hBar); break;
        case VK_RIGHT: PostMessageA(hWnd, WM_HSCROLL, SB_LINEDOWN, hBar); break;
        default: break;
      }
      if (!m_bModeless) {
        int ctrl = GetAsyncKeyState(VK_CONTROL) < 0;
        // A copy again, for the same reason: a key handler may end the dialog.
        for (cCtrl *c : std::vector<cCtrl *>(m_Ctrls)) c->OnKey(wParam, lParam, ctrl);
      }
      break;
    }
    case WM_HOOK_KEY: SendMessageA(hWnd, WM_KEYDOWN, wParam, lParam); break;
    default: break;
  }
  return result;
}
