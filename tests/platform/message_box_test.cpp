#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d9.h"
#include "platform/ddraw.h"
#include "platform/msg.h"
#include "platform/present.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "platform/ui_internal.h"
#include "platform/window.h"
#include "platform/window_internal.h"
#include "test_support.h"
#include "ui_pixels.h"

namespace {


TEST(MessageBoxes, ScriptAnswersInOrderThenWithTheFirstButton) {
  ScopedMessageBoxScript script({IDNO, IDCANCEL});
  struct Case {
    UINT type;
    int expect;
  } cases[] = {
      {MB_YESNO | MB_ICONQUESTION, IDNO},
      {MB_OKCANCEL, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_OK | MB_ICONERROR, IDOK},
  };
  for (const Case &c : cases) EXPECT_EQ(MessageBoxA(nullptr, "本文", "エラー", c.type), c.expect);
  auto log = GetMessageBoxLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].text, "本文");
  EXPECT_EQ(log[0].caption, "エラー");
  EXPECT_EQ(log[3].type, (UINT)(MB_OK | MB_ICONERROR));
  EXPECT_EQ(log[0].threadId, GetCurrentThreadId());
}

// A headless run that answers a box every step keeps no growing record: the
// first 1,024 boxes are kept, the rest only counted.
TEST(MessageBoxes, TheRecordOfAnsweredBoxesStopsGrowing) {
  ScopedMessageBoxScript script;
  for (int i = 0; i < 3000; ++i) MessageBoxA(nullptr, i == 1023 ? "last kept" : "box", "エラー", MB_OK);
  EXPECT_EQ(GetMessageBoxCount(), 3000u);
  auto log = GetMessageBoxLog();
  ASSERT_EQ(log.size(), 1024u);
  EXPECT_EQ(log.back().text, "last kept");
}

struct BoxJob {
  std::atomic<int> answer{-1};
};

unsigned BoxBody(void *arg) {
  static_cast<BoxJob *>(arg)->answer = MessageBoxA(nullptr, "100%", "cap", MB_YESNO);
  return 0;
}

TEST(MessageBoxes, BoxFromAnotherThreadIsShownByTheUIThread) {
  ASSERT_TRUE(IsUIThread());
  ScopedMessageBoxScript script({IDNO}, true);
  BoxJob job;
  HANDLE h = (HANDLE)_beginthreadex(nullptr, 0, BoxBody, &job, 0, nullptr);
  while (GetMessageBoxLog().empty()) WaitMessage();
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  CloseHandle(h);
  EXPECT_EQ(job.answer, IDNO);
  auto log = GetMessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].threadId, GetCurrentThreadId());
  EXPECT_EQ(log[0].text, "100%");
}

std::string s_Logged;
void CaptureLog(const char *text) { s_Logged = text; }

// The tests run on SDL's dummy video: an unscripted box is logged, never left waiting.
TEST(MessageBoxes, HeadlessBoxIsLoggedNotShown) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SetPlatformLog(CaptureLog);
  struct Restore {
    ~Restore() { SetPlatformLog(nullptr); }
  } restore;
  EXPECT_EQ(MessageBoxA(nullptr, "本文", "cap", MB_OK), 0);
  EXPECT_NE(s_Logged.find("本文"), std::string::npos);
}

const uint32_t kFrameColour = 0x204060;

// The game's picture, 640 x 480 of one colour, shown through the DirectDraw-like
// back-end (a flip of the primary) or the Direct3D-like one (a cleared back buffer presented).
void ShowFrameByDirectDraw() {
  IDirectDraw7 *dd = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, (void **)&dd, IID_IDirectDraw7, nullptr), DD_OK);
  dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.dwBackBufferCount = 1;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  IDirectDrawSurface7 *primary = nullptr, *back = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
  DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
  ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = kFrameColour;
  EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  back->Release();
  primary->Release();
  dd->Release();
}

void ShowFrameByDirect3D() {
  IDirect3D9 *d3d = Direct3DCreate9(32);
  ASSERT_TRUE(d3d);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 640;
  pp.BackBufferHeight = 480;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  IDirect3DDevice9 *dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000 | kFrameColour, 1.0f, 0), D3D_OK);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  dev->Release();
  d3d->Release();
}

// The overwrite question of the save dialog, two lines, the first with an underscore.
// Each line has the glyphs' whole cell (14 rows), so the underscore's row is its own:
// with its line's top row t (one above the first inked row, L), the underscore inks
// t + 13, and the second line, a cell further down, inks t + 15 to t + 25, leaving
// t + 14 blank; the box holds the second line's cell to its last row, t + 27.
TEST(MessageBoxes, AnUnderscoreKeepsItsRowsAboveTheNextLineOverEitherBackEnd) {
  const struct {
    const char *name;
    void (*show)();
  } rows[] = {
      {"DirectDraw", ShowFrameByDirectDraw},
      {"Direct3D", ShowFrameByDirect3D},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ScopedUiWindow window;
    ASSERT_TRUE(window.bOpen);
    row.show();
    ASSERT_TRUE(HostShowPendingFrame());
    ui::BoxModel box;
    ui::BoxInit(box, "「myrun.rcdx_782」は既にあります。\n上書きしますか？", "", MB_YESNO);
    ui::DrawBoxOverPicture(box, 3);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(HostReadOutput(&px, &w, &h));
    ASSERT_EQ(w, 640);
    auto at = [&](int x, int y) { return px[(size_t)y * w + x]; };
    // The text is the only black: its first inked row and column are the opening
    // bracket's top-left.
    int L = -1, X0 = -1;
    for (int y = 0; y < h && L < 0; ++y)
      for (int x = 0; x < w && L < 0; ++x)
        if (at(x, y) == 0) L = y, X0 = x;
    ASSERT_GE(L, 0) << "no text drawn";
    EXPECT_EQ(at(X0 - 1, L), 0xF0F0F0u) << "not inside the box";
    // The inked rows of a column, from L for the height of the two lines' cells.
    auto inked = [&](int x) {
      std::vector<int> out;
      for (int y = L; y < L + 27; ++y)
        if (at(x, y) == 0) out.push_back(y - L);
      return out;
    };
    auto span = [](std::vector<int> a, int from, int to) {
      for (int y = from; y <= to; ++y) a.push_back(y);
      return a;
    };
    // The bracket (13 wide) and "myrun.rcdx" (10 × 6) come before the underscore, whose
    // 6 columns start at X0 + 73. Rows from L = t + 1.
    EXPECT_EQ(inked(X0 + 75), span({12}, 14, 24)) << "the underscore's column";
    EXPECT_EQ(inked(X0), span(span({}, 0, 10), 14, 24)) << "the bracket's column";
    EXPECT_EQ(at(X0 + 75, L + 26), 0xF0F0F0u) << "the second line's cell is clipped";
  }
}

}  // namespace
