/*
 * Checks that DDInit starts each mode with the right globals, refuses modes it cannot serve and
 * can be followed by a new start after DDUnInit. Further tests read the fixed surface table,
 * create surfaces from its rows, and see that surface lists and the global texture list stay in
 * step as surfaces come and go. Device limits, refresh rate and forced failures are set through
 * Gfx hooks before the start they are meant for.
 */
#include "gfx_fixture.h"

class GfxStartTest : public GfxTest, public ::testing::WithParamInterface<GfxMode> {};

TEST_P(GfxStartTest, StartsHeadlessAndDrawsTheBackBuffer) {
  const GfxMode m = GetParam();
  ASSERT_TRUE(Start(m));
  EXPECT_EQ(g_bDDReady, 1);
  EXPECT_EQ(lpDTCon != nullptr, m.bD3D != 0);
  EXPECT_EQ(g_DDContext != nullptr, m.bD3D == 0);
  EXPECT_EQ(g_BackBuffer.nWidth, 640);
  EXPECT_EQ(g_BackBuffer.nHeight, 480);
  if (m.bD3D) {
    EXPECT_EQ(g_PixelFormat.nAMax, m.nBpp == 16 ? 1 : 255);
    // 31 means five bits of green and 63 means six, so the back buffer's format differs between
    // window and full screen.
    if (m.nBpp == 16) {
      EXPECT_EQ(g_BackPixelFormat.nGMax, m.bWindow ? 31 : 63);
    }
  }
  if (!m.bD3D && m.nBpp == 8) {
    ASSERT_NE(g_DDPalette, nullptr);
    EXPECT_EQ(g_ColorKey, 0u);  // index of the palette bitmap's first pixel
  }
  // A filled rectangle lands on the back buffer in the device colour.
  DDFillRect(&g_BackBuffer, 10, 20, 5, 5, 7);
  EXPECT_EQ(Pixel(&g_BackBuffer, 12, 22), Pixel(&g_BackBuffer, 10, 20));
  EXPECT_NE(Pixel(&g_BackBuffer, 12, 22), Pixel(&g_BackBuffer, 9, 20));
  // Row 1 of the fixed table is what game initialisation creates first.
  WriteIndexed("bmp/Debug.bmp", 128, 256, std::vector<uint32_t>(128 * 256, 3));
  const int rows[] = {1};
  EXPECT_TRUE(DDCreateSurfaces(g_Surfaces, rows, 1));
  EXPECT_EQ(g_Surfaces[1].nWidth, 128);
  EXPECT_EQ(Pixel(&g_Surfaces[1], 5, 5), Dev(3));
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxStartTest, ::testing::ValuesIn(kAllModes),
                         [](const auto &info) { return info.param.Name(); });

TEST_F(GfxTest, RefusedStartUps) {
  const struct {
    int bD3D, nBpp, nWindowMode;
  } cases[] = {
      {0, 32, 2},  // only a window or full screen
      {0, 32, -1},
      {1, 24, 1},  // Direct3D has no 24-bit formats
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.nBpp * 10 + c.nWindowMode);
    EXPECT_FALSE(DDInit(c.bD3D, nullptr, 640, 480, c.nBpp, 0, c.nWindowMode, 1, 60, 0, g_Surfaces, g_SurfaceDefs,
                        SURFACE_COUNT));
    // DDUnInit is called after a refused start too and has to cope with whatever was set up by
    // then.
    DDUnInit();
    EXPECT_EQ(g_bDDReady, 0);
  }
}

TEST_F(GfxTest, FailedDirect3DStartFallsBackToDirectDraw) {
  GfxFailDeviceCreation(true);
  EXPECT_FALSE(DDInit(1, nullptr, 640, 480, 32, 0, 1, 1, 60, 0, g_Surfaces, g_SurfaceDefs, SURFACE_COUNT));
  // Clears away what the failed start left; the failure switch is then taken back, and only after
  // both does the DirectDraw start follow.
  DDUnInit();
  GfxFailDeviceCreation(false);
  ASSERT_TRUE(Start({0, 32, 1}));
  EXPECT_EQ(lpDTCon, nullptr);
  EXPECT_NE(g_DirectDraw, nullptr);
}

TEST_F(GfxTest, WindowedVSyncOffWhenTheDisplayIsNot60Hz) {
  GfxSetRefreshRate(75);
  ASSERT_TRUE(DDInit(1, nullptr, 640, 480, 32, 1, 1, 1, 60, 1, g_Surfaces, g_SurfaceDefs, SURFACE_COUNT));
  // The start still succeeds at 75 Hz; only the vertical sync is switched off.
  EXPECT_EQ(g_bVSync, 0);
}

TEST_F(GfxTest, SurfaceTableRows) {
  // Spot checks of the fixed table against its definition.
  EXPECT_STREQ(g_SurfaceDefs[0].szFileName, "bmp\\plt\\Palette.bmp");
  EXPECT_EQ(g_SurfaceDefs[0].nMemory, 1);
  EXPECT_EQ(g_SurfaceDefs[5].nMirrorWidth, 32);
  EXPECT_EQ(g_SurfaceDefs[6].bMissingOk, 1);
  EXPECT_EQ(g_SurfaceDefs[21].nMirrorWidth, 16);
  EXPECT_STREQ(g_SurfaceDefs[55].szFileName, "背景その1.bmp");
  EXPECT_STREQ(g_SurfaceDefs[69].szFileName, "E");
  EXPECT_EQ(g_SurfaceDefs[69].nOffWidth, 1024);
  EXPECT_EQ(g_SurfaceDefs[69].nMemType, 2);
  EXPECT_EQ(g_SurfaceDefs[70].nMemType, 1);
  SetAltSurfaces();
  EXPECT_EQ(g_Surfaces[5].lpAltSD, &g_Surfaces[4]);
  EXPECT_EQ(g_Surfaces[68].lpAltSD, &g_Surfaces[67]);
  EXPECT_EQ(g_Surfaces[4].lpAltSD, nullptr);
  // g_Surfaces is global, so the links are cleared again for later tests.
  for (DDSURFACEDATA &sd : g_Surfaces) sd.lpAltSD = nullptr;
}

TEST_F(GfxTest, MissingFilesAreFatalOnlyOnRowsThatNeedThem) {
  ASSERT_TRUE(Start({0, 32, 1}));
  // Removed first, so that a file left in the folder cannot satisfy the load. Row 6 is marked
  // bMissingOk and stays silent; row 2 must fail with one message box.
  std::filesystem::remove("bmp/Character2.bmp");
  std::filesystem::remove("bmp/Block.bmp");
  const int optional[] = {6};
  EXPECT_TRUE(DDCreateSurfaces(g_Surfaces, optional, 1));
  EXPECT_TRUE(m_Boxes.empty());
  const int needed[] = {2};
  EXPECT_FALSE(DDCreateSurfaces(g_Surfaces, needed, 1));
  ASSERT_EQ(m_Boxes.size(), 1u);
  EXPECT_EQ(m_Boxes[0], "bmp\\Block.bmp の読み込みに失敗！");
}

TEST_F(GfxTest, PowerOfTwoTexturesKeepTheDrawableSize) {
  D3DCAPS9 caps{};
  // With this flag texture sides must be powers of two, so 640 x 480 needs 1024 x 512, while
  // nWidth keeps the size asked for.
  caps.TextureCaps = D3DPTEXTURECAPS_POW2;
  caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
  caps.Caps2 = D3DCAPS2_DYNAMICTEXTURES;
  caps.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  GfxSetCaps(&caps);
  ASSERT_TRUE(Start({1, 32, 1}));
  DDSURFACEDATA sd{};
  ASSERT_TRUE(DDCreateSurface(&sd, 640, 480, 1, 0));
  EXPECT_EQ(sd.nWidth, 640);
  EXPECT_EQ(sd.nTexWidth, 1024);
  EXPECT_EQ(sd.nTexHeight, 512);
  DDReleaseSurface(&sd);
}

TEST_F(GfxTest, ListInsertBeyondTheEndAppends) {
  ASSERT_TRUE(Start({0, 32, 1}));
  cList<DDSURFACEDATA> surfaces;
  cList<DDSURFACEDEF> defs;
  ASSERT_TRUE(DDListAddSurface(surfaces, defs, 8, 8, 1, 1));
  // Only one surface is in the list, so position 5 is past the end and the new one becomes the
  // last.
  ASSERT_TRUE(DDListInsertSurface(surfaces, defs, 5, 16, 4, 1, 1));
  ASSERT_EQ(surfaces.size(), 2u);
  EXPECT_EQ(surfaces.back().nWidth, 16);
  // An entry is found by its address, and its row in defs goes with it; a surface outside the list
  // is refused.
  EXPECT_TRUE(DDListRemoveSurface(surfaces, defs, &surfaces.front()));
  EXPECT_EQ(defs.size(), 1u);
  DDSURFACEDATA stranger{};
  EXPECT_FALSE(DDListRemoveSurface(surfaces, defs, &stranger));
  DDReleaseSurfaceList(surfaces);
}

TEST_F(GfxTest, GrowingASurfaceVectorKeepsTheTextureListValid) {
  ASSERT_TRUE(Start({1, 32, 1}));
  cVector<DDSURFACEDATA> surfaces;
  cVector<DDSURFACEDEF> defs;
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(DDAddSurface(surfaces, defs, 8, 8, 1, 0));
  int found = 0;
  // The list holds pointers to the elements, which a growing vector may move. A pointer left at an
  // old place would fall outside the current range, and the count would be below 9.
  for (DDSURFACEDATA *p : g_TextureList)
    if (p >= surfaces.data() && p < surfaces.data() + surfaces.size()) ++found;
  EXPECT_EQ(found, 9);
  DDReleaseSurfaceVector(surfaces);
}
