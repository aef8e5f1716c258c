// The window class library: the message names and the message log, the canvases,
// the window group's two lists, and the dialog's scroll controls with the keys that
// scroll them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "app/ui/dialog.h"
#include "app/ui/window.h"
#include "core/report.h"
#include "platform/bmp_writer.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "test_support.h"

namespace {

TEST(WmNames, TheTableHoldsTheSystemNamesThenAppAndUser) {
  const WMNAME *t = GetWmNameTable();
  int n = 0;
  while (t[n].pName) ++n;
  ASSERT_EQ(n, 192);
  EXPECT_STREQ(t[0].pName, "WM_NULL");
  EXPECT_EQ(t[0].nMsg, 0u);
  EXPECT_STREQ(t[189].pName, "WM_PENWINLAST");
  EXPECT_EQ(t[189].nMsg, 911u);
  EXPECT_STREQ(t[190].pName, "WM_APP");
  EXPECT_EQ(t[190].nMsg, 32768u);
  EXPECT_STREQ(t[191].pName, "WM_USER");
  EXPECT_EQ(t[191].nMsg, 1024u);
}

TEST(WmNames, TheFirstNameOfANumberIsFoundAndOthersAreTheirDigits) {
  const struct {
    UINT msg;
    const char *name;
  } rows[] = {
      {0, "WM_NULL"},
      {256, "WM_KEYFIRST"},          // before WM_KEYDOWN
      {0x10F, "WM_IME_COMPOSITION"},  // before WM_IME_KEYLAST
      {0x200, "WM_MOUSEFIRST"},      // before WM_MOUSEMOVE
      {0x111, "WM_COMMAND"},
      {911, "WM_PENWINLAST"},
      {32768, "WM_APP"},
      {1024, "WM_USER"},
      {32767, "32767"},
      {1025, "1025"},
  };
  for (const auto &r : rows) EXPECT_STREQ(GetWmName(r.msg), r.name) << r.msg;
}

// The EC log written to a file of the test's own while the object lives.
struct EcLogToFile {
  ScopedValue<int> on{g_bECLogEnable, 1};
  ScopedValue<std::string> path{g_ECLogPath};
  ScopedValue<unsigned char> created{g_bECLogCreated, 0};
  std::string file;
  explicit EcLogToFile(const std::string &dir) {
    file = dir + "/ec.txt";
    g_ECLogPath = file;
  }
  std::vector<std::string> Lines() const {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(line);
    }
    return out;
  }
};

TEST(MessageLog, EachMessageButGetTextIsOneLineWithItsNameAndWords) {
  ScopedTempCwd cwd("msglog");
  EcLogToFile ec(cwd.Dir().string());
  cWindow w;
  w.m_strTitle = "Main";
  w.m_bMsgLog = 1;
  w.MsgProc(nullptr, WM_MOVE, 0x00020001, 0x00050003);
  w.MsgProc(nullptr, WM_GETTEXT, 0, 0);
  w.MsgProc(nullptr, 0x0401, 7, -1);
  w.m_bMsgLog = 0;
  w.MsgProc(nullptr, WM_SIZE, 0, 0);
  std::vector<std::string> lines = ec.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Main | msg:WM_MOVE | wp:131073(2,1) | lp:327683(5,3)");
  // A number without a name: four hexadecimal places; lParam -1 has both words 65535.
  EXPECT_EQ(lines[1], "Main | msg:0x 401 | wp:7(0,7) | lp:-1(65535,65535)");
}

TEST(Canvas, ReleaseGivesBackTheDCsBitmapsAndExtraObject) {
  ScopedTempCwd cwd("canvas");
  BmpSpec spec;
  spec.width = spec.height = 2;
  spec.pixels = {0, 0, 0, 0};
  cwd.Write("a.bmp", std::string((const char *)MakeBMP(spec).data(), MakeBMP(spec).size()));
  auto fill = [](cCanvas &c) {
    for (int i = 0; i < 2; ++i) {
      c.m_hDC[i] = CreateCompatibleDC(nullptr);
      c.m_hBitmap[i] = (HBITMAP)LoadImageA(nullptr, "a.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
      ASSERT_NE(c.m_hBitmap[i], nullptr);
      c.m_hOld[i] = SelectObject(c.m_hDC[i], c.m_hBitmap[i]);
    }
    c.m_Size = {2, 2};
    c.m_hExtra = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, 0, 0, "");
  };
  cCanvas c;
  fill(c);
  c.Release();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(c.m_hDC[i], nullptr);
    EXPECT_EQ(c.m_hBitmap[i], nullptr);
    EXPECT_EQ(c.m_hOld[i], nullptr);
  }
  EXPECT_NE(c.m_hExtra, nullptr);  // the extra object has a release of its own
  c.ReleaseExtra();
  EXPECT_EQ(c.m_hExtra, nullptr);
  // A window and a picture control give back what their canvases hold when they go
  // (the leak checker sees anything left).
  auto *w = new cWindow;
  fill(w->m_Canvas[0]);
  fill(w->m_Canvas[1]);
  delete w;
  auto *p = new cPictureCtrl;
  fill(p->m_Canvas[1]);
  delete p;
}

// A dialog of the test's own: a check box (id 10) on a plain page; what it does at
// set-up and what its procedure sees are the test's.
const int kTestDlg = 901;

void RegisterTestDialog() {
  DLGTEMPLATEDEF t = {kTestDlg, WS_POPUP | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME, 100, 60, "", "ＭＳ Ｐゴシック", 9,
                      {{10, "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 5, 60, 10, "check"}}};
  RegisterDialogTemplate(t);
}

class cTestDlg;
cTestDlg *s_pTestDlg = nullptr;

// Records the scroll requests a control is offered.
class cScrollWatch : public cCtrl {
public:
  LRESULT OnScroll(WPARAM w, LPARAM l) override {
    seen.push_back({LOWORD(w), l});
    return 0;
  }
  std::vector<std::pair<int, LPARAM>> seen;
};

class cTestDlg : public cDialog {
public:
  explicit cTestDlg(int nBars) {
    Create(kTestDlg, nullptr, 1, &g_WndGroup);
    SetLayout(0, 0, 100, 100, 640, 480, 0, 0, 0, 0, 0, nBars);
    m_pfnDlgProc = Proc;
    s_pTestDlg = this;
  }
  ~cTestDlg() override { s_pTestDlg = nullptr; }
  static INT_PTR Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return s_pTestDlg->WndProc(h, m, w, l); }
  LRESULT WndProc(HWND h, UINT m, WPARAM w, LPARAM l) override {
    LRESULT r = DlgProc(h, m, w, l);
    if (m == WM_CLOSE) End(0);
    return r;
  }
  LRESULT OnInitDialog(WPARAM w, LPARAM l) override {
    cDialog::OnInitDialog(w, l);
    m_Ctrls.push_back(&m_Watch);
    if (onInit) onInit(*this);
    m_bCreated = 1;
    return 1;
  }
  void OnPaint() override {
    paints.push_back({m_pHScroll ? m_pHScroll->GetPos() : -1, m_pVScroll ? m_pVScroll->GetPos() : -1});
  }
  std::function<void(cTestDlg &)> onInit;
  cScrollWatch m_Watch;
  std::vector<std::pair<int, int>> paints;  // (horizontal, vertical) positions at each repaint
};

TEST(WndGroup, ShowAllAndEnableAllReachItsWindowsAndItsControls) {
  RegisterTestDialog();
  ScopedDialogScript script({});
  cTestDlg dlg(0);
  bool ran = false;
  dlg.onInit = [&](cTestDlg &d) {
    cWindow win;
    win.m_hWnd = CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, d.m_hWnd, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(win.m_hWnd, nullptr);
    cCtrl ctrl;
    ctrl.Attach(&d, 10);
    ASSERT_NE(ctrl.m_hWnd, nullptr);
    cWndGroup group;
    group.m_Windows.push_back(&win);
    group.m_Ctrls.push_back(&ctrl);
    group.ShowAll(0);
    EXPECT_FALSE(IsWindowVisible(win.m_hWnd));
    EXPECT_FALSE(IsWindowVisible(ctrl.m_hWnd));
    group.ShowAll(1);
    EXPECT_TRUE(IsWindowVisible(win.m_hWnd));
    EXPECT_TRUE(IsWindowVisible(ctrl.m_hWnd));
    group.EnableAll(0);
    EXPECT_TRUE(GetWindowLongA(win.m_hWnd, GWL_STYLE) & WS_DISABLED);
    EXPECT_TRUE(GetWindowLongA(ctrl.m_hWnd, GWL_STYLE) & WS_DISABLED);
    group.EnableAll(1);
    EXPECT_FALSE(GetWindowLongA(win.m_hWnd, GWL_STYLE) & WS_DISABLED);
    EXPECT_FALSE(GetWindowLongA(ctrl.m_hWnd, GWL_STYLE) & WS_DISABLED);
    DestroyWindow(win.m_hWnd);
    ran = true;
  };
  dlg.DoModal(0);
  EXPECT_TRUE(ran);
  UnhookKeyboard();
}

TEST(ScrollCtrls, MadeOnlyWhenTheLayoutAsksAndListedWithTheControls) {
  RegisterTestDialog();
  const struct {
    int nBars;
    bool h, v;
  } rows[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  for (const auto &r : rows) {
    ScopedDialogScript script({});
    cTestDlg dlg(r.nBars);
    bool h = false, v = false, listed = true;
    dlg.onInit = [&](cTestDlg &d) {
      h = d.m_pHScroll != nullptr;
      v = d.m_pVScroll != nullptr;
      for (cScrollCtrl *s : {d.m_pHScroll, d.m_pVScroll})
        if (s) listed = listed && std::count(d.m_Ctrls.begin(), d.m_Ctrls.end(), s) == 1 && s->m_hWnd;
    };
    dlg.DoModal(0);
    EXPECT_EQ(h, r.h) << r.nBars;
    EXPECT_EQ(v, r.v) << r.nBars;
    EXPECT_TRUE(listed) << r.nBars;
    EXPECT_EQ(dlg.m_pHScroll, nullptr);  // gone with the dialog's window
  }
  UnhookKeyboard();
}

// The paging and arrow keys become scroll requests on the dialog's own bars, which
// move and repaint; every request is offered to the controls too.
TEST(ScrollCtrls, PagingAndArrowKeysScrollTheDialogsOwnBars) {
  RegisterTestDialog();
  ScopedDialogScript script({"key 34", "key 40", "key 33", "key 38", "key 38", "key 35", "key 39", "key 36", "key 37"});
  cTestDlg dlg(3);
  HWND hBar = nullptr, vBar = nullptr;
  dlg.onInit = [&](cTestDlg &d) {
    // Ranges of the test's own: 0..20 with a page of 5 down, 0..20 with a page of 4 across.
    d.m_pVScroll->Attach(&d, SCROLLDESC{0, d.m_pVScroll->m_hWnd, SB_CTL, 0, 20, 5, 1});
    d.m_pHScroll->Attach(&d, SCROLLDESC{0, d.m_pHScroll->m_hWnd, SB_CTL, 0, 20, 4, 1});
    hBar = d.m_pHScroll->m_hWnd;
    vBar = d.m_pVScroll->m_hWnd;
  };
  dlg.DoModal(0);
  // Page Down +5, Down +1, Page Up -5, Up -1, Up at 0 (no change, no repaint), End +4,
  // Right +1, Home -4, Left -1.
  std::vector<std::pair<int, int>> want = {{0, 5}, {0, 6}, {0, 1}, {0, 0}, {4, 0}, {5, 0}, {1, 0}, {0, 0}};
  EXPECT_EQ(dlg.paints, want);
  std::vector<std::pair<int, LPARAM>> offered = {
      {SB_PAGEDOWN, (LPARAM)vBar}, {SB_LINEDOWN, (LPARAM)vBar}, {SB_PAGEUP, (LPARAM)vBar}, {SB_LINEUP, (LPARAM)vBar},
      {SB_LINEUP, (LPARAM)vBar},   {SB_PAGEDOWN, (LPARAM)hBar}, {SB_LINEDOWN, (LPARAM)hBar}, {SB_PAGEUP, (LPARAM)hBar},
      {SB_LINEUP, (LPARAM)hBar}};
  EXPECT_EQ(dlg.m_Watch.seen, offered);
  UnhookKeyboard();
}

TEST(ScrollCtrls, TheBarSwallowsTheRightButtonAndForgetsItsObjectWhenDestroyed) {
  RegisterTestDialog();
  ScopedDialogScript script({});
  cTestDlg dlg(2);
  bool ran = false;
  dlg.onInit = [&](cTestDlg &d) {
    HWND bar = d.m_pVScroll->m_hWnd;
    EXPECT_EQ(GetPropA(bar, "CTRL_SCROLL_CLASS"), (HANDLE)d.m_pVScroll);
    EXPECT_EQ((WNDPROC)GetWindowLongPtrA(bar, GWLP_WNDPROC), ScrollCtrlProc);
    EXPECT_EQ(SendMessageA(bar, WM_RBUTTONUP, 0, 0), 0);
    WNDPROC old = d.m_pVScroll->m_pfnOldProc;
    ScrollCtrlProc(bar, WM_DESTROY, 0, 0);
    EXPECT_EQ(GetPropA(bar, "CTRL_SCROLL_CLASS"), nullptr);
    EXPECT_EQ((WNDPROC)GetWindowLongPtrA(bar, GWLP_WNDPROC), old);
    ran = true;
  };
  dlg.DoModal(0);
  EXPECT_TRUE(ran);
  UnhookKeyboard();
}

}  // namespace
