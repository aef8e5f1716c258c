/*
 * Injects device and surface loss, restores, and compares pixels read before and after: pictures
 * from bitmaps and drawn text must match, while a video off-screen surface comes back marked bLost
 * for its owner to redraw. The remaining tests cover locking a surface that has an alternate, the
 * transparent key taken from a true-colour bitmap, and debug text with line feeds. Pixels are read
 * through cSurfaceLock, which works on both back-ends.
 */
#include "gfx_fixture.h"

DWORD GfxTest_Pixel(DDSURFACEDATA *lpSD, int x, int y);

namespace {

// Row by row, so pixel (x, y) is entry y * nWidth + x. Each pixel takes its own lock; a failed one
// leaves 0xDEADBEEF in its place and the size stays the same.
std::vector<DWORD> Picture(DDSURFACEDATA *lpSD) {
  std::vector<DWORD> out;
  for (int y = 0; y < lpSD->nHeight; ++y)
    for (int x = 0; x < lpSD->nWidth; ++x) out.push_back(GfxTest_Pixel(lpSD, x, y));
  return out;
}

std::vector<uint32_t> Stripes(int w, int h) {
  std::vector<uint32_t> px((size_t)w * h);
  // Diagonal stripes of palette numbers 1 to 50, which stay clear of the transparent entry 0. With
  // w = 64, i = 65 is pixel (1, 1) and gets 1 + (1 + 1) % 50 = 3.
  for (int i = 0; i < w * h; ++i) px[i] = (uint32_t)(1 + (i % w + i / w) % 50);
  return px;
}

}  // namespace

DWORD GfxTest_Pixel(DDSURFACEDATA *lpSD, int x, int y) {
  cSurfaceLock lock;
  if (!lock.Lock(lpSD)) return 0xDEADBEEF;
  // Zeroed first because a 16-bit surface fills just two of the four bytes.
  DWORD v = 0;
  std::memcpy(&v, lock.Row(y) + x * lock.m_nBytesPerPixel, (size_t)lock.m_nBytesPerPixel);
  return v;
}

TEST_F(GfxTest, Direct3DDeviceLossIsRestored) {
  SyntheticGlyphSource glyphs;
  SetGlyphSource(&glyphs);
  ASSERT_TRUE(Start({1, 32, 1}));
  WriteIndexed("bmp/Block.bmp", 64, 32, Stripes(64, 32));
  const int rows[] = {2, 67};
  ASSERT_TRUE(DDCreateSurfaces(g_Surfaces, rows, 2));
  // A colour other than the clear colour, so that the check after the restore can tell a re-made
  // surface from one that kept its pixels.
  DDFill(&g_Surfaces[67], 30);
  ASSERT_EQ(DDCreateFonts(g_Fonts, g_FontDescs, 2), 1);
  DDSURFACEDATA text{};
  MakeFilled(&text, 96, 16, 9);
  g_Fonts[1].Draw(&text, 0, 0, "Aあ漢", 1);
  const std::vector<DWORD> sheet = Picture(&g_Surfaces[2]), before = Picture(&text);
  DDSURFACEDESC2 desc{};
  void *bits = nullptr;
  EXPECT_FALSE(DDLock(&g_Surfaces[2], &desc, &bits, 32));  // Direct3D surfaces lock through cSurfaceLock

  GfxInjectDeviceLoss();
  EXPECT_FALSE(DDPresent(60, 0, nullptr));
  EXPECT_FALSE(DDRestoreSurface());  // not resettable yet: nothing is given up
  EXPECT_NE(g_Surfaces[2].lpDT->lpTexture, nullptr);
  GfxAllowDeviceReset();
  ASSERT_TRUE(DDRestoreSurface());
  EXPECT_EQ(Picture(&g_Surfaces[2]), sheet);  // reloaded from its bitmap
  EXPECT_EQ(g_Surfaces[2].bLost, 0);
  EXPECT_EQ(g_Surfaces[67].bLost, 1);  // re-made empty: its owner draws it again
  EXPECT_EQ(GfxTest_Pixel(&g_Surfaces[67], 3, 3), lpDTCon->dwClearColor);  // cleared to the transparent colour
  // The background is laid down afresh, so the comparison depends on the glyphs and not on what
  // the reset left in this surface.
  DDFill(&text, 9);
  g_Fonts[1].Draw(&text, 0, 0, "Aあ漢", 1);
  EXPECT_EQ(Picture(&text), before);  // the glyph atlases came back too
  EXPECT_TRUE(DDPresent(60, 0, nullptr));
  DDReleaseSurface(&text);
  DDReleaseSurface(&g_Surfaces[2]);
  DDReleaseSurface(&g_Surfaces[67]);
}

TEST_F(GfxTest, DirectDrawSurfaceLossIsRestored) {
  SyntheticGlyphSource glyphs;
  SetGlyphSource(&glyphs);
  ASSERT_TRUE(Start({0, 32, 0}));
  WriteIndexed("bmp/Block.bmp", 64, 32, Stripes(64, 32));
  WriteIndexed("bmp/WorldEvent.bmp", 32, 32, Stripes(32, 32));
  const int rows[] = {2, 53, 63, 67};  // video file, system file, system off-screen, video off-screen
  ASSERT_TRUE(DDCreateSurfaces(g_Surfaces, rows, 4));
  // Both off-screen surfaces get the same fill; after the loss the system memory one must still
  // hold it, while the video memory one is marked for redrawing.
  DDFill(&g_Surfaces[63], 30);
  DDFill(&g_Surfaces[67], 30);
  ASSERT_EQ(DDCreateFonts(g_Fonts, g_FontDescs, 2), 1);
  const std::vector<DWORD> sheet = Picture(&g_Surfaces[2]), events = Picture(&g_Surfaces[53]);
  const DWORD kept = GfxTest_Pixel(&g_Surfaces[63], 1, 1);

  GfxInjectSurfaceLoss();
  ASSERT_TRUE(DDRestore());
  EXPECT_EQ(Picture(&g_Surfaces[2]), sheet);
  EXPECT_EQ(Picture(&g_Surfaces[53]), events);
  EXPECT_EQ(GfxTest_Pixel(&g_Surfaces[63], 1, 1), kept);
  EXPECT_EQ(g_Surfaces[63].bLost, 0);
  EXPECT_EQ(g_Surfaces[67].bLost, 1);
  EXPECT_TRUE(DDRestore());  // nothing lost any more
  for (int n : rows) DDReleaseSurface(&g_Surfaces[n]);
}

// A surface with an alternate is a surface of its own under DirectDraw: its pixels
// are read and written there, never in the alternate that Direct3D draws instead.
TEST_F(GfxTest, UnderDirectDrawALockReachesTheSurfaceNotItsAlternate) {
  ASSERT_TRUE(Start({0, 32, 0}));
  DDSURFACEDATA first{}, variant{};
  MakeFilled(&first, 8, 8, 30);
  MakeFilled(&variant, 8, 8, 40);
  variant.lpAltSD = &first;
  EXPECT_EQ(Pixel(&variant, 3, 3), Dev(40));
  {
    // The inner scope ends this lock object before Pixel locks a surface again.
    cSurfaceLock lock;
    ASSERT_TRUE(lock.Lock(&variant));
    EXPECT_EQ(lock.m_lpSD, &variant);
  }
  EXPECT_EQ(Pixel(&first, 3, 3), Dev(30));
  variant.lpAltSD = nullptr;
  DDReleaseSurface(&variant);
  DDReleaseSurface(&first);
}

TEST_F(GfxTest, SixteenBitDirect3DKeyOfATrueColourPaletteBitmapIsItsFirstPixel) {
  ASSERT_TRUE(Start({1, 16, 1}));
  BmpSpec s;
  s.width = 2, s.height = 1, s.bpp = 24;
  // Two different colours show which pixel was taken: the first splits into 0x10, 0xF0, 0x20, the
  // second would give 0x20, 0x30, 0x40.
  s.pixels = {0x10F020, 0x203040};
  WriteFileBytes("bmp/plt/True.bmp", MakeBMP(s));
  ASSERT_TRUE(DDSetTransmitFromFile("bmp\\plt\\True.bmp"));
  EXPECT_EQ(lpDTCon->rgbTransmitExact.rgbtRed, 0x10);
  EXPECT_EQ(lpDTCon->rgbTransmitExact.rgbtGreen, 0xF0);
  EXPECT_EQ(lpDTCon->rgbTransmitExact.rgbtBlue, 0x20);
}

TEST_F(GfxTest, FrameRateTextGoesLineByLine) {
  ASSERT_TRUE(Start({1, 32, 1}));
  std::vector<uint32_t> sheet(16 * 16);
  // Each one-pixel cell holds its own index, so a character is drawn as the palette colour of its
  // code: 'F' becomes one dot of colour 70.
  for (int i = 0; i < 256; ++i) sheet[i] = (uint32_t)i;
  WriteIndexed("bmp/Debug.bmp", 16, 16, sheet);
  const int rows[] = {1};
  ASSERT_TRUE(DDCreateSurfaces(g_Surfaces, rows, 1));
  DDSURFACEDATA dst{};
  MakeFilled(&dst, 32, 8, 9);
  // Cells are 1 by 1 and the text starts at (0, 1), so the column is the position in the line and
  // each line feed adds one to y. "FPS-Ave " is 8 characters long, which puts the '6' of 60 at x =
  // 8.
  DDDebugPrintf(&dst, 0, 1, 1, 1, &g_Surfaces[1], "FPS-Ave %u(%u)\ndwTime_OneSec %u\nnFrameCt_OneSec %u", 60u, 59u, 1000u, 60u);
  EXPECT_EQ(GfxTest_Pixel(&dst, 0, 1), Dev('F'));
  EXPECT_EQ(GfxTest_Pixel(&dst, 8, 1), Dev('6'));
  EXPECT_EQ(GfxTest_Pixel(&dst, 0, 2), Dev('d'));
  EXPECT_EQ(GfxTest_Pixel(&dst, 14, 2), Dev('1'));
  EXPECT_EQ(GfxTest_Pixel(&dst, 0, 3), Dev('n'));
  DDReleaseSurface(&dst);
}
