// Starts the graphics layer headless on either back-end, with a test palette
// and small bitmaps written into a scratch game folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/gfx/gfx_hooks.h"
#include "platform/bmp_writer.h"
#include "platform/gfx_faults.h"
#include "platform/present.h"
#include "platform/text.h"

// One back-end at one depth, in a window or full screen.
struct GfxMode {
  int bD3D, nBpp, bWindow;
  std::string Name() const {
    return std::string(bD3D ? "D3D" : "DD") + std::to_string(nBpp) + (bWindow ? "Window" : "Full");
  }
};
// Test output names the mode, not its bytes.
inline void PrintTo(const GfxMode &m, std::ostream *os) { *os << m.Name(); }

// Palette entry n of the test palette; entry 0 is the transparent magenta.
inline uint32_t TestPaletteRGB(int n) {
  if (n == 0) return 0xFF00FF;
  return (uint32_t)((n * 5) & 255) << 16 | (uint32_t)((255 - n) & 255) << 8 | (uint32_t)((n * 7 + 16) & 255);
}

class GfxTest : public ::testing::Test {
protected:
  NullPresenter m_Presenter;
  std::string m_OldDir;
  std::vector<std::string> m_Boxes;
  static GfxTest *s_Current;

  // Each suite works in its own scratch game folder, removed afterwards.
  static std::string &ScratchDir() {
    static std::string dir;
    return dir;
  }
  static std::string &HomeDir() {
    static std::string dir;
    return dir;
  }
  static void SetUpTestSuite() {
    HomeDir() = std::filesystem::current_path();
    ScratchDir() = std::filesystem::temp_directory_path() / ("qv_gfx_" + std::to_string(getpid()));
    std::filesystem::create_directories(ScratchDir() + "/bmp/plt");
    std::filesystem::create_directories(ScratchDir() + "/bmp/hbt");
    ASSERT_EQ(chdir(ScratchDir().c_str()), 0);
    WritePaletteBitmap();
  }
  static void TearDownTestSuite() {
    if (chdir(HomeDir().c_str()) != 0) return;
    std::error_code ec;
    std::filesystem::remove_all(ScratchDir(), ec);
  }

  void SetUp() override {
    s_Current = this;
    GfxResetFaults();
    SetPresenter(&m_Presenter);
    g_GfxNeighbours.ErrBox = [](const char *text) { s_Current->m_Boxes.push_back(text); };
  }

  void TearDown() override {
    for (Font &f : g_Fonts) f.Release();
    for (DDSURFACEDATA &sd : g_DigitSheets) DDReleaseSurface(&sd);
    DDUnInit();
    for (DDSURFACEDATA &sd : g_Surfaces) std::memset(&sd, 0, sizeof sd);
    SetPresenter(nullptr);
    SetGlyphSource(nullptr);
    GfxResetFaults();
  }

  static void WritePaletteBitmap() {
    BmpSpec s;
    s.width = 16, s.height = 24, s.bpp = 8;
    for (int n = 0; n < 256; ++n) s.palette.push_back(TestPaletteRGB(n));
    s.pixels.assign(16 * 24, 0);
    for (int n = 0; n < 256; ++n) s.pixels[(8 + n / 16) * 16 + n % 16] = (uint32_t)n;
    WriteFileBytes("bmp/plt/Palette.bmp", MakeBMP(s));
  }

  // An 8-bit bitmap on the test palette, indices given top row first.
  static void WriteIndexed(const char *path, int w, int h, const std::vector<uint32_t> &indices) {
    BmpSpec s;
    s.width = w, s.height = h, s.bpp = 8;
    for (int n = 0; n < 256; ++n) s.palette.push_back(TestPaletteRGB(n));
    s.pixels = indices;
    WriteFileBytes(path, MakeBMP(s));
  }

  // Starts the layer as game initialisation does: DDInit, then the palette and
  // the transparent colour from the palette bitmap.
  bool Start(const GfxMode &m) {
    GfxSetDesktopBpp(m.nBpp);
    if (!DDInit(m.bD3D, nullptr, 640, 480, m.nBpp, 0, m.bWindow, 1, 60, 0, g_Surfaces, g_SurfaceDefs, SURFACE_COUNT))
      return false;
    if (m.bD3D) SetAltSurfaces();
    if (!DDLoadPaletteFromFile(g_Palette, "bmp\\plt\\Palette.bmp")) return false;
    std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
    if (!m.bD3D && m.nBpp == 8 && g_DDPalette) g_DDPalette->SetEntries(0, 0, 256, g_ScreenPalette);
    return DDSetTransmitFromFile("bmp\\plt\\Palette.bmp");
  }

  static DWORD Pixel(DDSURFACEDATA *lpSD, int x, int y) {
    cSurfaceLock lock;
    if (!lock.Lock(lpSD)) return 0xDEADBEEF;
    DWORD v = 0;
    std::memcpy(&v, lock.Row(y) + x * lock.m_nBytesPerPixel, (size_t)lock.m_nBytesPerPixel);
    return v;
  }

  // The device colour of a palette number as the surfaces hold it.
  static DWORD Dev(int n) {
    DWORD c = PalNumToRGB((DWORD)n);
    if (lpDTCon && g_Bpp == 16) {
      // Textures keep A1R5G5B5.
      const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
      return (n == 0 ? 0u : 0x8000u) | (DWORD)(r >> 3) << 10 | (DWORD)(g >> 3) << 5 | (DWORD)(b >> 3);
    }
    if (lpDTCon && n == 0) return 0;
    return c;
  }

  // An off-screen surface filled with one palette colour.
  static void MakeFilled(DDSURFACEDATA *lpSD, int w, int h, int color, int bColorKey = 1, int nMemory = 0,
                         int nMemType = 0) {
    ASSERT_TRUE(DDCreateSurface(lpSD, w, h, bColorKey, nMemory, nMemType));
    DDFillRect(lpSD, 0, 0, w, h, (DWORD)color);
  }
};

inline GfxTest *GfxTest::s_Current;

inline const GfxMode kAllModes[] = {
    {0, 8, 1}, {0, 8, 0}, {0, 16, 1}, {0, 16, 0}, {0, 32, 1}, {0, 32, 0},
    {1, 16, 1}, {1, 16, 0}, {1, 32, 1}, {1, 32, 0},
};
inline const GfxMode kColourModes[] = {{0, 16, 1}, {0, 32, 1}, {1, 16, 1}, {1, 32, 1}, {1, 16, 0}};
