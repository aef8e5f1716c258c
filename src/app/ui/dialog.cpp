#include "app/ui/dialog.h"

#include <algorithm>

#include "core/err_box.h"
#include "core/globals.h"
#include "core/report.h"
#include "core/text.h"
#include "platform/input.h"

// ---------------------------------------------------------------- keyboard hook

namespace {

HHOOK s_hHook = nullptr;
int s_bCtrlHeld = 0;

bool IsHookKey(WPARAM vk) {
  return vk == VK_SPACE || vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN || vk == VK_DELETE ||
         (vk >= VK_F1 && vk <= VK_F8);
}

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

int cHook::Install(HWND hWnd, int bSuppressWithCtrl) {
  m_hWnd = hWnd;
  m_bSuppressWithCtrl = bSuppressWithCtrl;
  SetPropA(hWnd, "cHook", this);
  if (!s_hHook) s_hHook = SetWindowsHookExA(WH_KEYBOARD, HookProc, nullptr, GetCurrentThreadId());
  return s_hHook ? 1 : 0;
}

LRESULT cHook::HookProc(int code, WPARAM wParam, LPARAM lParam) {
  HWND active = GetActiveWindow();
  cHook *hook = code < 0 || code == HC_NOREMOVE ? nullptr : (cHook *)GetPropA(active, "cHook");
  if (!hook || hook->m_hWnd != active) return CallNextHookEx(s_hHook, code, wParam, lParam);
  bool suppressed = hook->m_bSuppressWithCtrl && s_bCtrlHeld;
  if (lParam & ((LPARAM)1 << 31)) {
    if (wParam == VK_CONTROL) s_bCtrlHeld = 0;
    if (!suppressed) PostMessageA(active, WM_KEYUP, wParam, lParam);
    return CallNextHookEx(s_hHook, code, wParam, lParam);
  }
  if (wParam == VK_TAB) return CallNextHookEx(s_hHook, code, wParam, lParam);
  bool failed = false;
  bool composing = Composing(active, &failed);
  if (failed) ECErrBoxF("Err ImmGetContext");
  if (composing && (wParam == VK_RETURN || IsHookKey(wParam))) return CallNextHookEx(s_hHook, code, wParam, lParam);
  if (!failed && IsHookKey(wParam)) {
    PostMessageA(active, WM_HOOK_KEY, wParam, lParam);
    return CallNextHookEx(s_hHook, code, wParam, lParam);
  }
  if (wParam == VK_CONTROL) s_bCtrlHeld = 1;
  if (!suppressed) PostMessageA(active, WM_KEYDOWN, wParam, lParam);
  return CallNextHookEx(s_hHook, code, wParam, lParam);
}

void UnhookKeyboard() {
  if (s_hHook) UnhookWindowsHookEx(s_hHook);
  s_hHook = nullptr;
}

// ---------------------------------------------------------------- controls

void ReportMissingCtrl(int nID) {
  ECErrBoxF("コントロールID 【%u】 が見つかりません！", (unsigned)nID);
  RequestMainWindowClose();
}

cCtrl *FindCtrlInList(std::vector<cCtrl *> &ctrls, int nID) {
  for (cCtrl *c : ctrls)
    if (c && c->m_nID == nID) return c;
  ReportMissingCtrl(nID);
  return nullptr;
}

void cCtrl::Attach(cDialog *pOwner, int nID) {
  m_pOwner = pOwner;
  m_hOwner = pOwner ? pOwner->m_hWnd : nullptr;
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
  if (m_pValue && SendMessageA(m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED) *m_pValue = m_nOwnValue;
}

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

int CountLines(const std::string &s) { return (int)std::count(s.begin(), s.end(), '\n') + 1; }

// Drops bytes from the end, a whole Shift-JIS character at a time, until it fits.
std::string CutToLimit(std::string line, int nLimit, bool bDoubleWidth, int (*len)(const std::string &, bool)) {
  int tries = bDoubleWidth ? 2 * nLimit : nLimit;
  while (len(line, bDoubleWidth) > nLimit && !line.empty() && tries-- >= 0) {
    size_t i = 0, last = 0;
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
  m_bInChange = 1;
  std::string text = ReadText();
  LRESULT sel = SendMessageA(m_hWnd, EM_GETSEL, 0, 0);
  int selStart = LOWORD(sel), selEnd = HIWORD(sel);
  bool db = m_Bind.bDoubleWidth != 0;
  bool restorePrev = false;
  // Backspace over a line break joins two lines: refused when the first is full.
  if (GetAsyncKeyState(VK_BACK) < 0 && selStart == selEnd && text.size() + 2 == m_strPrev.size() &&
      CountLines(text) < CountLines(m_strPrev)) {
    std::string before = m_strPrev.substr(0, std::min((size_t)selStart, m_strPrev.size()));
    size_t cr = before.rfind('\r');
    std::string line = cr == std::string::npos ? before : before.substr(cr);
    if (LineLength(line) >= m_Bind.nLineLimit) restorePrev = true;
  }
  if (!restorePrev) {
    // Lines too long flow on into the next one.
    std::string out;
    size_t start = 0;
    for (int n = 0; start <= text.size() && n < m_Bind.nLines; ++n) {
      size_t end = text.find("\r\n", start);
      std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      std::string fit = CutToLimit(line, m_Bind.nLineLimit, db, Len);
      if (fit.size() < line.size() && n + 1 < m_Bind.nLines) {
        out += fit + "\r\n";
        std::string rest = line.substr(fit.size());
        text = out + rest + (end == std::string::npos ? "" : text.substr(end + 2));
        start = out.size();
        if (selStart > (int)out.size() - 2) selStart += 2, selEnd += 2;
        continue;
      }
      out += fit;
      if (end == std::string::npos) break;
      out += "\r\n";
      start = end + 2;
    }
    text = out;
    if (CountLines(text) > m_Bind.nLines || Len(text, db) > (db ? m_Bind.nLineLimit * m_Bind.nLines : m_Bind.nMaxLength - 1)) {
      if (m_bInitialising) {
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
  if (selStart < (int)text.size() && text[(size_t)selStart] == '\n') ++selStart;
  if (selEnd < (int)text.size() && text[(size_t)selEnd] == '\n') ++selEnd;
  selStart = std::min(selStart, (int)text.size());
  selEnd = std::min(selEnd, (int)text.size());
  SetDlgItemTextA(m_hOwner, m_nID, text.c_str());
  if (!m_bInitialising) SendMessageA(m_hWnd, EM_SETSEL, (WPARAM)selStart, selEnd);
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

cDialog::~cDialog() = default;

void cDialog::Create(int nResID, cWindow *pOwner, int nParam, cWndGroup *pGroup) {
  m_pOwnerObject = pOwner;
  m_nParam = nParam;
  cWindow::Create(nResID, pOwner ? pOwner->m_hWnd : nullptr, pGroup);
}

int cDialog::DoModal(int nFlags) {
  if (m_hWnd) return 0;
  End(0);
  m_bModeless = 0;
  m_nModalFlags = nFlags;
  if (m_pGroup && (nFlags & 2)) m_pGroup->ShowAll(0);
  if (m_pGroup && (nFlags & 4)) m_pGroup->EnableAll(0);
  INT_PTR r = DialogBoxParamA(m_hInstance, MAKEINTRESOURCEA(m_nResID), m_hOwner, m_pfnDlgProc, 0);
  m_hWnd = nullptr;
  if (m_pGroup && (nFlags & 2)) m_pGroup->ShowAll(1);
  if (m_pGroup && (nFlags & 4)) m_pGroup->EnableAll(1);
  return r < 0 ? 0 : (int)r;
}

void cDialog::End(int nResult) {
  m_nResult = nResult;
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
  if (!GetPropA(m_hWnd, "DLG_CLASS")) {
    SetPropA(m_hWnd, "DLG_CLASS", this);
    m_pfnOldProc = (WNDPROC)GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC);
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (intptr_t)DlgSubclassProc);
  }
  UpdateFrame();
  if (m_rcWantClient.right > 0 && m_rcWantClient.bottom > 0) SetClientSize(m_rcWantClient.right, m_rcWantClient.bottom);
  PlaceNearOwner();
  if (!m_Hook.Install(m_hWnd, m_bModeless)) ErrBoxF("KeyboardHookに失敗!");
  GetMousePos(0, 7);
  m_MouseCopy = m_Mouse;
  return 1;
}

void cDialog::OnCommand(WPARAM wParam, LPARAM) {
  WORD id = LOWORD(wParam), code = HIWORD(wParam);
  for (cCtrl *c : m_Ctrls) {
    if (c->m_nID != id || (c->m_nKind != 2 && c->m_nKind != 3)) continue;
    if (code == EN_UPDATE) c->OnChange();
    if (code == EN_KILLFOCUS) c->OnKillFocus();
  }
}

LRESULT cDialog::DlgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = cWindow::MsgProc(hWnd, msg, wParam, lParam);
  switch (msg) {
    case WM_DESTROY:
      if (m_pGroup && (m_nModalFlags & 2)) m_pGroup->ShowAll(1);
      if (m_pGroup && (m_nModalFlags & 4)) m_pGroup->EnableAll(1);
      break;
    case WM_NOTIFY:
      for (cCtrl *c : m_Ctrls)
        if (c->OnNotify(wParam, lParam)) break;
      break;
    case WM_INITDIALOG: result = OnInitDialog(wParam, lParam); break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      for (cCtrl *c : m_Ctrls) c->OnScroll(wParam, lParam);
      break;
    case WM_KEYDOWN:
      // This system's dialogs have no scroll controls of their own: the keys go to
      // the controls only.
      if (!m_bModeless) {
        int ctrl = GetAsyncKeyState(VK_CONTROL) < 0;
        for (cCtrl *c : std::vector<cCtrl *>(m_Ctrls)) c->OnKey(wParam, lParam, ctrl);
      }
      break;
    case WM_HOOK_KEY: SendMessageA(hWnd, WM_KEYDOWN, wParam, lParam); break;
    default: break;
  }
  return result;
}
