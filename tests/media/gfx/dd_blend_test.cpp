/*
 * Checks the software blends and the rotation pixel by pixel. A test starts a display mode, fills
 * small surfaces with one palette index or loads a tiny bitmap, calls one drawing function, and
 * compares the result with the same integer or float steps worked out here. The steps differ
 * between modes and truncate at different points, so the expected values follow the mode under
 * test and allow no tolerance.
 */
#include <cmath>

#include "gfx_fixture.h"

namespace {

// On the 32-bit surfaces k is 0 for blue, 1 for green, 2 for red and 3 for alpha.
int Byte(DWORD px, int k) { return (int)((px >> (8 * k)) & 255); }

}  // namespace

// The lock path of Direct3D at 32 bits (a system-memory destination).
TEST_F(GfxTest, TintLevelsOnTheDirect3DLockPath) {
  ASSERT_TRUE(Start({1, 32, 1}));
  DDSURFACEDATA src{}, dst{};
  MakeFilled(&src, 2, 2, 40, 1, 1, 1);
  MakeFilled(&dst, 2, 2, 9, 1, 1, 1);
  const DWORD s = Pixel(&src, 0, 0);
  const PALETTEENTRY P = g_ScreenPalette[77];
  // In the order of Byte's k, not red first.
  const int colour[3] = {P.peBlue, P.peGreen, P.peRed};
  // f is the source's weight out of 255, halving with the level. At level 2 the source counts
  // 64/255, about a quarter, and the colour the rest.
  const struct {
    int nLevel, f;
  } cases[] = {{1, 128}, {2, 64}, {3, 32}, {4, 16}, {5, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(c.nLevel);
    // Refilled so that a level that draws nothing cannot pass on the result of the one before.
    DDFill(&dst, 9);
    DDTintBlt(&dst, 0, 0, 2, 2, &src, 0, 0, 1, g_ScreenPalette, g_BlendTable, 77, c.nLevel);
    const DWORD out = Pixel(&dst, 1, 1);
    EXPECT_EQ(Byte(out, 3), 255);
    const float a = (float)(c.f * (1.0 / 255.0));
    for (int k = 0; k < 3; ++k) {
      // Level 1 is an integer average and not 128/255. The others keep these float casts and
      // truncate only at the end; other rounding could be off by one.
      const int want = c.nLevel == 1 ? (Byte(s, k) + colour[k]) >> 1
                                     : (int)((float)Byte(s, k) * a + (float)((1.0f - a) * (float)colour[k]));
      EXPECT_EQ(Byte(out, k), want) << k;
    }
  }
  // Level 5 is the colour itself; levels below 1 draw nothing.
  EXPECT_EQ(Pixel(&dst, 0, 0) & 0xFFFFFF, (DWORD)(P.peRed << 16 | P.peGreen << 8 | P.peBlue));
  DDFill(&dst, 9);
  const DWORD before = Pixel(&dst, 0, 0);
  DDTintBlt(&dst, 0, 0, 2, 2, &src, 0, 0, 1, g_ScreenPalette, g_BlendTable, 77, 0);
  DDTintBlt(&dst, 0, 0, 2, 2, &src, 0, 0, 1, g_ScreenPalette, g_BlendTable, 77, -1);
  EXPECT_EQ(Pixel(&dst, 0, 0), before);
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
}

TEST_F(GfxTest, TintUnderDirectDrawAt16BitsHalvesPerLevel) {
  ASSERT_TRUE(Start({0, 16, 1}));
  DDSURFACEDATA src{}, dst{};
  MakeFilled(&src, 2, 2, 40, 1, 1);
  MakeFilled(&dst, 2, 2, 9, 1, 1);
  const DWORD s = Pixel(&src, 0, 0);
  const PIXELFORMATINFO &f = g_PixelFormat;
  const PALETTEENTRY P = g_Palette[77];
  DDTintBlt(&dst, 0, 0, 2, 2, &src, 0, 0, 1, g_Palette, g_BlendTable, 77, 2);
  const DWORD out = Pixel(&dst, 0, 0);
  const int shifts[3] = {f.nRShift, f.nGShift, f.nBShift}, maxes[3] = {f.nRMax, f.nGMax, f.nBMax};
  const int pal[3] = {P.peRed, P.peGreen, P.peBlue};
  for (int k = 0; k < 3; ++k) {
    const int m = maxes[k];
    // Channels are widened from 0..m to 0..255, mixed, and narrowed again. Level 2 halves toward
    // the colour twice, so the source keeps a quarter: with v = 100 and c = 200 it goes to 150,
    // then 175, which at m = 31 becomes 175 * 31 / 255 = 21.
    int v = (int)((s >> shifts[k]) & m) * 255 / m;
    const int c = pal[k] * 255 / m;
    v = ((v + c) >> 1);
    v = ((v + c) >> 1);
    EXPECT_EQ((int)((out >> shifts[k]) & m), v * m / 255) << k;
  }
  // A negative level copies the source unchanged; level 0 draws nothing.
  DDTintBlt(&dst, 0, 0, 2, 2, &src, 0, 0, 1, g_Palette, g_BlendTable, 77, -3);
  EXPECT_EQ(Pixel(&dst, 0, 0), s);
  DDFill(&dst, 9);
  DDTintBlt(&dst, 0, 0, 2, 2, &src, 0, 0, 1, g_Palette, g_BlendTable, 77, 0);
  EXPECT_EQ(Pixel(&dst, 0, 0), Dev(9));
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
}

class GfxHalfTest : public GfxTest, public ::testing::WithParamInterface<GfxMode> {};

TEST_P(GfxHalfTest, HalfBlendsMixAndOverhangsClip) {
  ASSERT_TRUE(Start(GetParam()));
  DDSURFACEDATA src{}, dst{};
  MakeFilled(&src, 4, 4, 40, 1, 1, 1);
  MakeFilled(&dst, 4, 4, 9, 1, 1, 1);
  const DWORD s = Pixel(&src, 0, 0), t = Pixel(&dst, 0, 0);
  // The 4 x 4 block covers x 2 to 5 and y -2 to 1, which clips to x 2 to 3 and y 0 to 1. So (3, 1)
  // is blended, while (1, 1) and (3, 2) are not.
  DDHalfBlt(&dst, 2, -2, 4, 4, &src, 0, 0, 1, g_BlendTable);  // hangs over the top and the right
  const DWORD out = Pixel(&dst, 3, 1);
  if (g_Bpp == 32) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Byte(out, k), (Byte(s, k) + Byte(t, k)) >> 1) << k;
  } else {
    const PIXELFORMATINFO &f = g_PixelFormat;
    const int shifts[3] = {f.nRShift, f.nGShift, f.nBShift}, maxes[3] = {f.nRMax, f.nGMax, f.nBMax};
    for (int k = 0; k < 3; ++k) {
      const int m = maxes[k], a = (int)((s >> shifts[k]) & m), b = (int)((t >> shifts[k]) & m);
      // With lpDTCon set the channels are averaged at their own width; otherwise they are widened
      // to 8 bits first, which can lose a step. For a = b = 1 and m = 31 the first gives 1, the
      // second 8 * 31 / 255 = 0.
      const int want = lpDTCon ? (a + b) >> 1 : ((a * 255 / m + b * 255 / m) >> 1) * m / 255;
      EXPECT_EQ((int)((out >> shifts[k]) & m), want) << k;
    }
  }
  EXPECT_EQ(Pixel(&dst, 1, 1), t);  // left of the blend
  EXPECT_EQ(Pixel(&dst, 3, 2), t);  // below it
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxHalfTest, ::testing::ValuesIn(kColourModes),
                         [](const auto &info) { return info.param.Name(); });

TEST_F(GfxTest, HalfBlendOntoTheTransparentColourTakesTheSource) {
  ASSERT_TRUE(Start({0, 32, 1}));
  DDSURFACEDATA src{}, dst{};
  MakeFilled(&src, 2, 2, 40, 1, 1);
  // Index 0 is the transparent colour. Averaging with it would tint the result, so the source is
  // copied instead.
  MakeFilled(&dst, 2, 2, 0, 1, 1);
  DDHalfBlt(&dst, 0, 0, 2, 2, &src, 0, 0, 1, g_BlendTable);
  EXPECT_EQ(Pixel(&dst, 0, 0), Pixel(&src, 0, 0));
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
}

TEST_F(GfxTest, AlphaOnTheTexturePathWeighsTheSource) {
  ASSERT_TRUE(Start({1, 32, 1}));
  DDSURFACEDATA src{}, dst{};
  MakeFilled(&src, 2, 2, 40);
  MakeFilled(&dst, 2, 2, 9);
  const DWORD s = Pixel(&src, 0, 0), t = Pixel(&dst, 0, 0);
  // The last argument is the destination's weight: 255 keeps the destination and 0 gives the plain
  // source.
  DDAlphaBlt(&dst, 0, 0, 2, 2, &src, 0, 0, 1, g_BlendTable, 255);
  EXPECT_EQ(Pixel(&dst, 0, 0), t);
  DDAlphaBlt(&dst, 0, 0, 2, 2, &src, 0, 0, 1, g_BlendTable, 0);
  EXPECT_EQ(Pixel(&dst, 0, 0), s);
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
}

TEST_F(GfxTest, EightBitBlendsUseTheBlendTable) {
  ASSERT_TRUE(Start({0, 8, 0}));
  std::vector<uint8_t> table(65536);
  // The first colour is the high byte of the index and the second the low byte. Xor makes an entry
  // easy to foretell: 3 and 5 give 6.
  for (int i = 0; i < 65536; ++i) table[i] = (uint8_t)((i >> 8) ^ (i & 255));
  WriteFileBytes("bmp/hbt/hbt00.dat", table);
  ASSERT_TRUE(DDLoadBlendTable(g_BlendTable, "bmp\\hbt\\hbt00.dat"));
  // Anything but exactly 65,536 bytes is refused and leaves the table alone.
  WriteFileBytes("bmp/hbt/short.dat", std::vector<uint8_t>(1000, 7));
  WriteFileBytes("bmp/hbt/long.dat", std::vector<uint8_t>(65537, 7));
  EXPECT_FALSE(DDLoadBlendTable(g_BlendTable, "bmp\\hbt\\short.dat"));
  EXPECT_FALSE(DDLoadBlendTable(g_BlendTable, "bmp\\hbt\\long.dat"));
  EXPECT_FALSE(DDLoadBlendTable(g_BlendTable, "bmp\\hbt\\none.dat"));
  EXPECT_EQ(g_BlendTable[3 * 256 + 5], 3 ^ 5);
  DDSURFACEDATA src{}, dst{};
  MakeFilled(&src, 2, 2, 40, 1, 1);
  MakeFilled(&dst, 2, 2, 9, 1, 1);
  DDHalfBlt(&dst, 0, 0, 2, 2, &src, 0, 0, 1, g_BlendTable);
  EXPECT_EQ(Pixel(&dst, 0, 0), (DWORD)(9 ^ 40));
  // Level 2 goes through the table twice with colour 3: 40 becomes 43, then 40 again. A single
  // pass would leave 43.
  DDTintBlt(&dst, 0, 0, 2, 2, &src, 0, 0, 1, g_ScreenPalette, g_BlendTable, 3, 2);
  EXPECT_EQ(Pixel(&dst, 0, 0), (DWORD)((40 ^ 3) ^ 3));
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
}

// ---------------------------------------------------------------- rotation

class GfxRotateTest : public GfxTest, public ::testing::WithParamInterface<GfxMode> {};

TEST_P(GfxRotateTest, QuarterTurnsAreExactAndFortyFiveUsesSevenTwoFour) {
  ASSERT_TRUE(Start(GetParam()));
  std::vector<uint32_t> px(8 * 8);
  // Texels run from 1 to 64, so their position can be told from the value and none is the
  // transparent 0.
  for (int i = 0; i < 64; ++i) px[i] = (uint32_t)(1 + i);
  WriteIndexed("bmp/rot.bmp", 8, 8, px);
  DDSURFACEDATA src{}, dst{};
  ASSERT_EQ(DDCreateSurfaceFromFile(&src, "bmp\\rot.bmp", 1, g_Bpp, 1, 1), 0);  // system memory: the lock path
  MakeFilled(&dst, 32, 32, 9, 1, 1, 1);
  const DWORD background = Pixel(&dst, 0, 0);
  // 90 degrees: the rectangle's top row becomes its right-hand column.
  DDRotateBlt(&dst, 16, 16, 8, 8, 4, 4, 90, &src, 0, 0, 1);
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      // Destination (16 + a, 16 + b) shows the source point rotated back by 90 degrees.
      const int a = u - 4, b = v - 4;
      // For u = 4, v = 0 the offset is (0, -4), so destination (16, 12) shows source (0, 4), which
      // is index 33.
      const int su = b + 4, sv = -a + 4;
      if (su < 0 || su >= 8 || sv < 0 || sv >= 8) continue;
      ASSERT_EQ(Pixel(&dst, 16 + a, 16 + b), Dev(1 + su + 8 * sv)) << u << "," << v;
    }
  // 45 degrees in 1024ths: ci = si = 724, and back again ci' = 724, si' = -724.
  DDFill(&dst, 9);
  DDRotateBlt(&dst, 16, 16, 8, 8, 4, 4, 45, &src, 0, 0, 1);
  for (int v = -8; v < 12; ++v)
    for (int u = -8; u < 12; ++u) {
      // The shift rounds toward minus infinity, also for negative products, and has to come before
      // the pivot is added. For u = 4, v = 8 both sums are 2896, which shifts to 2, so destination
      // (16, 20) shows source (6, 6), index 55.
      const int su = (((u - 4) * 724 - (v - 4) * -724) >> 10) + 4, sv = (((u - 4) * -724 + (v - 4) * 724) >> 10) + 4;
      const int dx = 16 + u - 4, dy = 16 + v - 4;
      if (su < 0 || su >= 8 || sv < 0 || sv >= 8) continue;
      ASSERT_EQ(Pixel(&dst, dx, dy), Dev(1 + su + 8 * sv)) << u << "," << v;
    }
  EXPECT_EQ(Pixel(&dst, 0, 0), background);
  // A turn hanging over the destination's edge draws only what is inside.
  DDRotateBlt(&dst, 1, 1, 8, 8, 4, 4, 30, &src, 0, 0, 1);
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxRotateTest, ::testing::ValuesIn(kColourModes),
                         [](const auto &info) { return info.param.Name(); });

TEST_F(GfxTest, SixteenBitDirect3DRotationSkipsTransparentTexels) {
  ASSERT_TRUE(Start({1, 16, 1}));
  std::vector<uint32_t> px(4 * 4, 0);
  // Element 5 is texel (1, 1). With the pivot (2, 2) placed at (4, 4) and no turn it lands on (3,
  // 3), and the transparent texel (0, 0) on (2, 2).
  px[5] = 7;
  WriteIndexed("bmp/rot.bmp", 4, 4, px);
  DDSURFACEDATA src{}, dst{};
  ASSERT_EQ(DDCreateSurfaceFromFile(&src, "bmp\\rot.bmp", 1, 16, 1, 1), 0);
  MakeFilled(&dst, 8, 8, 9, 1, 1, 1);
  const DWORD background = Pixel(&dst, 0, 0);
  DDRotateBlt(&dst, 4, 4, 4, 4, 2, 2, 0, &src, 0, 0, 1);
  EXPECT_EQ(Pixel(&dst, 2, 2), background);  // a transparent texel leaves the destination
  EXPECT_EQ(Pixel(&dst, 3, 3), Dev(7));
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
}
