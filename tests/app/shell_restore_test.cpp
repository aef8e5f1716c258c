// The Direct3D device brought back through the main window: on reactivation in
// full screen, and after a failed present in a window. The window procedure is
// the program's own; a wrapper counts the restore requests it is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scenes/game.h"
#include "app/shell/main_wnd.h"
#include "media/gfx/gfx_fixture.h"
#include "platform/msg.h"
#include "test_support.h"

namespace {

int s_nRestoreRequests = 0;
std::vector<int> s_ShowCommands;

LRESULT CountingProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_RESTORE_DEVICE) ++s_nRestoreRequests;
  return MainWndProc(hWnd, msg, wParam, lParam);
}

void RecordShow(HWND, int nCmdShow) { s_ShowCommands.push_back(nCmdShow); }

std::vector<DWORD> Picture(DDSURFACEDATA *lpSD) {
  std::vector<DWORD> out;
  cSurfaceLock lock;
  if (!lock.Lock(lpSD)) return out;
  for (int y = 0; y < lpSD->nHeight; ++y)
    for (int x = 0; x < lpSD->nWidth; ++x) {
      DWORD v = 0;
      std::memcpy(&v, lock.Row(y) + x * lock.m_nBytesPerPixel, (size_t)lock.m_nBytesPerPixel);
      out.push_back(v);
    }
  return out;
}

class DeviceRestore : public GfxTest {
protected:
  void SetUp() override {
    GfxTest::SetUp();
    g_GfxNeighbours.ShowWindow = RecordShow;
    s_nRestoreRequests = 0;
    s_ShowCommands.clear();
  }
  void TearDown() override {
    if (g_hMainWnd) DestroyWindow(g_hMainWnd);
    // The window's end posts WM_QUIT to this thread: it is not for the next test.
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    g_hMainWnd = nullptr;
    g_MainWnd.m_hWnd = nullptr;
    g_AppActive = m_nWasActive;
    GfxTest::TearDown();
  }

  // The layer as start-up leaves it: a bitmap sheet, an off-screen surface drawn
  // by its owner, the three fonts and their digit sheets; the main window up.
  void StartLayer(int bD3D, int bWindow) {
    SetGlyphSource(&m_Glyphs);
    ASSERT_TRUE(Start({bD3D, 32, bWindow}));
    std::vector<uint32_t> px(64 * 32);
    for (int i = 0; i < 64 * 32; ++i) px[(size_t)i] = (uint32_t)(1 + (i % 64 + i / 64) % 50);
    WriteIndexed("bmp/Block.bmp", 64, 32, px);
    const int rows[] = {2, 67};
    ASSERT_TRUE(DDCreateSurfaces(g_Surfaces, rows, 2));
    DDFill(&g_Surfaces[67], 30);
    ASSERT_EQ(DDCreateFonts(g_Fonts, g_FontDescs, 3), 1);
    ASSERT_NE(DDCreateDigitSheets(g_DigitSheets, g_DigitSheetDefs, 3, g_Fonts, g_FontDescs), 0);
    m_Sheet = Picture(&g_Surfaces[2]);
    m_Digits = Picture(&g_DigitSheets[1]);
    ASSERT_FALSE(m_Sheet.empty());
    ASSERT_FALSE(m_Digits.empty());
    g_hMainWnd = CreateWindowHandle(CountingProc);
    g_MainWnd.m_hWnd = g_hMainWnd;
  }

  // The device lost (and, when asked, ready to be reset again).
  void LoseDevice(bool bResettable) {
    GfxInjectDeviceLoss();
    EXPECT_FALSE(DDPresent(60, 0, nullptr));
    if (bResettable) GfxAllowDeviceReset();
  }

  // What a restore gives back: every surface with its bitmap, the owner's surface
  // flagged for redrawing, the digits redrawn, and frames presented again.
  void ExpectRestored(const std::string &why) {
    EXPECT_EQ(lpDevice->TestCooperativeLevel(), D3D_OK) << why;
    EXPECT_EQ(Picture(&g_Surfaces[2]), m_Sheet) << why;
    EXPECT_EQ(g_Surfaces[2].bLost, 0) << why;
    EXPECT_EQ(g_Surfaces[67].bLost, 1) << why;
    EXPECT_EQ(Picture(&g_DigitSheets[1]), m_Digits) << why;
    EXPECT_EQ(g_DigitSheets[1].bLost, 0) << why;
    EXPECT_TRUE(DDPresent(60, 0, nullptr)) << why;
  }
  void ExpectStillLost(const std::string &why) {
    EXPECT_EQ(lpDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET) << why;
    EXPECT_EQ(g_Surfaces[67].bLost, 0) << why;
    EXPECT_NE(g_Surfaces[2].lpDT->lpTexture, nullptr) << why;  // nothing given up
  }

  SyntheticGlyphSource m_Glyphs;
  std::vector<DWORD> m_Sheet, m_Digits;
  int m_nWasActive = g_AppActive;
  ScopedValue<GfxNeighbours> m_Neighbours{g_GfxNeighbours};
  ScopedValue<int> m_Fps{g_Game.m_nFps, 60};
  ScopedValue<int> m_Still{g_Game.m_bStillFrame, 0};
  ScopedValue<int> m_FromEditor{g_FromEditor, 0};
};

struct ActivationCase {
  const char *name;
  int bD3D, bWindow;
  int bWasActive;
  WPARAM wParam;
  int nRequests;  // restore requests the window sends itself
};

const ActivationCase kActivations[] = {
    {"Direct3D in full screen, activated", 1, 0, 0, 1, 1},
    {"Direct3D in a window, activated", 1, 1, 0, 1, 0},
    {"DirectDraw in full screen, activated", 0, 0, 0, 1, 0},
    {"Direct3D in full screen, already active", 1, 0, 1, 1, 0},
    {"Direct3D in full screen, deactivated", 1, 0, 1, 0, 0},
    {"Direct3D in full screen, inactive and staying so", 1, 0, 0, 0, 0},
};

TEST_F(DeviceRestore, ActivationRestoresOnlyALostFullScreenDirect3DDevice) {
  for (const ActivationCase &c : kActivations) {
    SCOPED_TRACE(c.name);
    StartLayer(c.bD3D, c.bWindow);
    if (c.bD3D) LoseDevice(true);
    s_nRestoreRequests = 0;
    g_AppActive = c.bWasActive;
    EXPECT_EQ(SendMessageA(g_hMainWnd, WM_ACTIVATEAPP, c.wParam, 0), 0);
    EXPECT_EQ(s_nRestoreRequests, c.nRequests);
    EXPECT_EQ(g_AppActive, (int)c.wParam);
    if (c.bD3D && c.nRequests)
      ExpectRestored(c.name);
    else if (c.bD3D)
      ExpectStillLost(c.name);
    TearDown();
    SetUp();
  }
}

TEST_F(DeviceRestore, AFailedPresentInAWindowRestoresTheDeviceOnceItCanBeReset) {
  StartLayer(1, 1);
  LoseDevice(false);
  g_Game.Present();  // still lost: the request finds the device not ready
  EXPECT_EQ(s_nRestoreRequests, 1);
  EXPECT_EQ(lpDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_NE(g_Surfaces[2].lpDT->lpTexture, nullptr);
  GfxAllowDeviceReset();
  g_Game.Present();  // the next frame asks again, and the device comes back
  EXPECT_EQ(s_nRestoreRequests, 2);
  ExpectRestored("second present");
  g_Game.Present();  // a working device asks for nothing
  EXPECT_EQ(s_nRestoreRequests, 2);
  EXPECT_TRUE(s_ShowCommands.empty());  // a window is never minimised for it
}

TEST_F(DeviceRestore, AFailedPresentInFullScreenWaitsForTheReactivation) {
  StartLayer(1, 0);
  g_AppActive = 1;
  GfxInjectDeviceLoss();
  g_Game.Present();
  EXPECT_EQ(s_nRestoreRequests, 0);
  EXPECT_EQ(s_ShowCommands, std::vector<int>{SW_SHOWMINNOACTIVE});  // out of the way, as the display was taken
  GfxAllowDeviceReset();
  ExpectStillLost("before the reactivation");
  SendMessageA(g_hMainWnd, WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(s_nRestoreRequests, 0);
  SendMessageA(g_hMainWnd, WM_ACTIVATEAPP, 1, 0);
  EXPECT_EQ(s_nRestoreRequests, 1);
  ExpectRestored("after the reactivation");
  EXPECT_EQ(s_ShowCommands, (std::vector<int>{SW_SHOWMINNOACTIVE, SW_SHOWNORMAL}));
}

}  // namespace
