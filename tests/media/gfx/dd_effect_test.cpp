/*
 * Checks palettes, fades and picture effects against numbers worked out by hand or by a formula in
 * the test. Most GfxEffectTest cases draw a source whose colour tells its column, so one pixel
 * read back shows which part of the source arrived there; the circle and lens use plain fills. The
 * fade and palette functions lean on globals such as g_Bpp, g_Palette and the back buffer, and a
 * fade keeps its progress between calls, so the order of calls matters.
 */
#include <cmath>

#include "gfx_fixture.h"

TEST_F(GfxTest, PaletteNumbersAsDeviceColours) {
  ASSERT_TRUE(Start({1, 32, 1}));
  EXPECT_EQ(PalNumToRGB(0), 0u);
  EXPECT_EQ(PalNumToRGB(5) >> 24, 255u);
  EXPECT_EQ(PalNumToRGB(5) & 0xFFFFFF, TestPaletteRGB(5));
  EXPECT_EQ(PalNumToRGB(300), 0u);
  DDUnInit();
  ASSERT_TRUE(Start({0, 32, 1}));
  DDSetTransmit(255, 0, 0);
  EXPECT_EQ(g_ColorKey, 0x00FF0000u);
}

TEST_F(GfxTest, SixteenBitDirect3DPaletteIsWidenedFromTheGrid) {
  ASSERT_TRUE(Start({1, 16, 1}));
  for (int n : {1, 17, 130, 255}) {
    const uint32_t rgb = TestPaletteRGB(n);
    // The top five bits of each channel are kept and stretched back to 0..255, so a channel of 200
    // becomes 25 and then 25 * 255 / 31 = 205, not 200 again.
    const int r5 = (rgb >> 19) & 31, g5 = (rgb >> 11) & 31, b5 = (rgb >> 3) & 31;
    EXPECT_EQ(g_Palette[n].peRed, r5 * 255 / 31) << n;
    EXPECT_EQ(g_Palette[n].peGreen, g5 * 255 / 31) << n;
    EXPECT_EQ(g_Palette[n].peBlue, b5 * 255 / 31) << n;
  }
  EXPECT_EQ(31 * 255 / 31, 255);
  EXPECT_EQ(16 * 255 / 31, 131);
  // The transparent entry keeps the colour table's value.
  EXPECT_EQ(g_Palette[0].peRed, 255);
  EXPECT_EQ(g_Palette[0].peGreen, 0);
}

TEST_F(GfxTest, FadeToAColourAt16BitsPassesThroughExpandAndReduce) {
  ASSERT_TRUE(Start({0, 16, 1}));
  DDSURFACEDATA src{}, dst{};
  ASSERT_TRUE(DDCreateSurface(&src, 3, 1, 0, 1));
  ASSERT_TRUE(DDCreateSurface(&dst, 3, 1, 0, 1));
  const PIXELFORMATINFO &f = g_PixelFormat;
  {
    // The inner block ends the lock's life before the fade works on the surface.
    cSurfaceLock lock;
    ASSERT_TRUE(lock.Lock(&src));
    const int reds[3] = {1, 16, 31};
    for (int x = 0; x < 3; ++x) ((WORD *)lock.Row(0))[x] = (WORD)(reds[x] << f.nRShift);
  }
  ASSERT_EQ(DDFade_UnPal(&dst, 256, 0, 0, 0, &src), 1);
  // At ratio 256 the source is kept apart from rounding: red 16 widens to 16 * 255 / 31 = 131 and
  // returns as 131 * 31 / 255 = 15, while 1 becomes 8 and then 0.
  const int want[3] = {0, 15, 31};
  for (int x = 0; x < 3; ++x) EXPECT_EQ((int)(Pixel(&dst, x, 0) >> f.nRShift) & f.nRMax, want[x]) << x;
  ASSERT_EQ(DDFade_UnPal(&dst, 0, 255, 0, 0, &src), 1);
  EXPECT_EQ((int)(Pixel(&dst, 0, 0) >> f.nRShift) & f.nRMax, 31);
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
}

class GfxFadeTest : public GfxTest, public ::testing::WithParamInterface<GfxMode> {};

TEST_P(GfxFadeTest, FadeOutTakesFourCallsAtSpeedThirty) {
  ASSERT_TRUE(Start(GetParam()));
  PALETTEENTRY out[256];
  DDFill(&g_BackBuffer, 40);
  ASSERT_TRUE(DDFadeOut(out, 0, 255, 0, 0, 0, 30, g_Palette, 1));  // ends a fade an earlier screen left
  DDFill(&g_BackBuffer, 40);
  // The fourth call reports the end and the fifth is false again, so a finished fade starts over
  // by itself.
  const bool results[5] = {false, false, false, true, false};
  for (int call = 0; call < 5; ++call) {
    SCOPED_TRACE(call);
    EXPECT_EQ(DDFadeOut(out, 0, 255, 0, 0, 0, 30, g_Palette, 0), results[call]);
    // At 8 bits the result is read from the palette written to out, in the other modes from the
    // pixels of the back buffer.
    if (call == 3) {
      // The last step is fully black.
      if (g_Bpp == 8)
        EXPECT_EQ(out[40].peRed + out[40].peGreen + out[40].peBlue, 0);
      else
        EXPECT_EQ(Pixel(&g_BackBuffer, 5, 5) & 0xFFFFFF, 0u);
    }
  }
  EXPECT_TRUE(DDFadeIn(out, 0, 255, 0, 0, 0, 10, g_Palette, 1));
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxFadeTest,
                         ::testing::Values(GfxMode{0, 8, 0}, GfxMode{0, 16, 1}, GfxMode{0, 32, 1}, GfxMode{1, 32, 1}),
                         [](const auto &info) { return info.param.Name(); });

TEST(DDPalette, BlendAndRotate) {
  PALETTEENTRY src[256], out[256];
  for (int i = 0; i < 256; ++i) src[i] = {(BYTE)i, (BYTE)(255 - i), 7, 0};
  // Ratio 256 gives the source entry and 0 the given colour. The source's red equals its own
  // index, so it tells where an entry came from.
  DDBlendPalette(out, 10, 12, 256, 200, 100, 50, src);
  EXPECT_EQ(out[11].peRed, 11);
  EXPECT_EQ(out[11].peFlags, PC_RESERVED);
  DDBlendPalette(out, 10, 12, 0, 200, 100, 50, src);
  EXPECT_EQ(out[11].peRed, 200);
  EXPECT_EQ(out[11].peBlue, 50);
  // No layer is started here, so the colour depth is set by hand and put back to 0 at the end for
  // the tests that follow.
  g_Bpp = 8;
  // Entries 16 to 31 form a ring of 16. Down by two, out[16] takes source 18 and out[31] takes
  // source 17; up by two, out[16] takes source 30.
  DDRotatePalette(out, 16, 31, 2, 1, src);  // down: the first two wrap to the end
  EXPECT_EQ(out[16].peRed, 18);
  EXPECT_EQ(out[31].peRed, 17);
  DDRotatePalette(out, 16, 31, 2, 0, src);  // up: the last two wrap to the start
  EXPECT_EQ(out[16].peRed, 30);
  EXPECT_EQ(out[18].peRed, 16);
  g_Bpp = 0;
}

// ---------------------------------------------------------------- screen and pixel effects

class GfxEffectTest : public GfxTest, public ::testing::WithParamInterface<GfxMode> {
protected:
  DDSURFACEDATA m_Src{}, m_Dst{};
  void SetUp() override {
    GfxTest::SetUp();
    ASSERT_TRUE(Start(GetParam()));
  }
  void TearDown() override {
    DDReleaseSurface(&m_Src);
    DDReleaseSurface(&m_Dst);
    GfxTest::TearDown();
  }
  // A source whose column x (of each row) has palette index 1 + x % 200.
  void Columns(int w, int h) {
    std::vector<uint32_t> px((size_t)w * h);
    // The tests use at most 100 columns, so index 1 + x names exactly one column; index 0 is
    // avoided because it is transparent.
    for (int i = 0; i < w * h; ++i) px[i] = (uint32_t)(1 + (i % w) % 200);
    WriteIndexed("bmp/columns.bmp", w, h, px);
    ASSERT_EQ(DDCreateSurfaceFromFile(&m_Src, "bmp\\columns.bmp", 1, g_Bpp, 0), 0);
  }
};

TEST_P(GfxEffectTest, NumbersStartRightOfTheirPlace) {
  Columns(100, 2);  // digit d is the cell at x = 10 d
  MakeFilled(&m_Dst, 120, 2, 9);
  const DWORD background = Pixel(&m_Dst, 0, 0);
  // Five places of 10 pixels make a field 50 wide. The two digits of 42 fill its right end, from
  // 30; with the last argument 1 they sit in the middle, from (50 - 20) / 2 = 15.
  DDDrawNumber(&m_Dst, 0, 0, 10, 2, &m_Src, 0, 0, 1, 42, 5, 0);
  EXPECT_EQ(Pixel(&m_Dst, 29, 0), background);
  EXPECT_EQ(Pixel(&m_Dst, 30, 0), Dev(1 + 40));  // "4"
  EXPECT_EQ(Pixel(&m_Dst, 40, 0), Dev(1 + 20));  // "2"
  EXPECT_EQ(Pixel(&m_Dst, 50, 0), background);
  DDFill(&m_Dst, 9);
  DDDrawNumber(&m_Dst, 0, 0, 10, 2, &m_Src, 0, 0, 1, 42, 5, 1);
  EXPECT_EQ(Pixel(&m_Dst, 14, 0), background);
  EXPECT_EQ(Pixel(&m_Dst, 15, 0), Dev(1 + 40));
}

TEST_P(GfxEffectTest, SplitDrawsWholeBandsOnly) {
  Columns(100, 8);
  MakeFilled(&m_Dst, 120, 16, 9);
  const DWORD background = Pixel(&m_Dst, 0, 0);
  // Three bands of 30 fit into 100 columns and shift by 2 in turn, down to rows 6..13 or up to
  // 2..9. Row 8 lies in both ranges, so background at (95, 8) shows that the rest was drawn in
  // neither direction.
  DDSplit(&m_Dst, 0, 4, 100, 8, 30, 2, &m_Src, 0, 0, 1, 1);
  EXPECT_EQ(Pixel(&m_Dst, 5, 6), Dev(1 + 5));      // band 0 moved down
  EXPECT_EQ(Pixel(&m_Dst, 5, 5), background);
  EXPECT_EQ(Pixel(&m_Dst, 35, 2), Dev(1 + 35));    // band 1 moved up
  EXPECT_EQ(Pixel(&m_Dst, 65, 6), Dev(1 + 65));    // band 2 down
  EXPECT_EQ(Pixel(&m_Dst, 95, 8), background);     // the last 10 columns are left out
}

TEST_P(GfxEffectTest, TurnShowsThePicturesInTurn) {
  Columns(64, 4);
  DDSURFACEDATA other{};
  MakeFilled(&other, 64, 4, 50);
  MakeFilled(&m_Dst, 64, 4, 9);
  const struct {
    int counter;
    bool second;
  } cases[] = {{0, false}, {31, false}, {32, true}, {95, true}, {96, false}};
  for (auto c : cases) {
    SCOPED_TRACE(c.counter);
    DDFill(&m_Dst, 9);
    DDTurn(&m_Dst, 0, 0, 64, 4, &m_Src, 0, 0, &other, 0, 0, 64, 4, 1, c.counter, 0);
    EXPECT_EQ(Pixel(&m_Dst, 32, 1) == Dev(50), c.second);
  }
  // TearDown releases only m_Src and m_Dst, so this surface is released here.
  DDReleaseSurface(&other);
}

TEST_P(GfxEffectTest, WaveShiftsEachColumn) {
  Columns(36, 4);
  MakeFilled(&m_Dst, 36, 40, 9);
  DDWave(&m_Dst, 0, 18, 36, 4, 1, 10.0, 0, 1, &m_Src, 0, 0, 1, 1);
  for (int i = 0; i < 36; i += 5) {
    // Column i stands at (i + 1) * 10 degrees and its shift is cut towards zero: column 5 gives
    // 8.66, so 8 and row 26; column 25 gives -9.85, so -9 and row 9.
    const double s = (i + 1) * 360.0 / 36;
    const int shift = (int)(10.0 * std::sin(3.14159265358979323846 / 180.0 * s));
    EXPECT_EQ(Pixel(&m_Dst, i, 18 + shift), Dev(1 + i)) << i;
  }
}

TEST_P(GfxEffectTest, BurstMovesTheQuadrantsApart) {
  Columns(8, 8);
  MakeFilled(&m_Dst, 16, 16, 9);
  // The 4 x 4 quarters move 2 pixels outwards: the upper left from (4, 4) to (2, 2), the lower
  // right from (8, 8) to (10, 10), still starting with source column 4.
  DDBurst(&m_Dst, 4, 4, 8, 8, &m_Src, 0, 0, 2, 1);
  EXPECT_EQ(Pixel(&m_Dst, 2, 2), Dev(1 + 0));
  EXPECT_EQ(Pixel(&m_Dst, 10, 2), Dev(1 + 4));
  EXPECT_EQ(Pixel(&m_Dst, 10, 10), Dev(1 + 4));
}

TEST_P(GfxEffectTest, MosaicCellsAndBlurBlocks) {
  Columns(10, 10);
  MakeFilled(&m_Dst, 10, 10, 9, 1, 1, 1);
  ASSERT_TRUE(DDMosaic(&m_Dst, 0, 0, 10, 10, 4, &m_Src, 0, 0, 0));
  if (lpDTCon) {
    // Each cell takes its top-left pixel: cells of 4, 4 and 2 columns.
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Pixel(&m_Dst, x, 9), Dev(1 + (x / 4) * 4)) << x;
  } else {
    EXPECT_EQ(Pixel(&m_Dst, 0, 0), Pixel(&m_Dst, 3, 3));
    EXPECT_NE(Pixel(&m_Dst, 3, 0), Pixel(&m_Dst, 4, 0));
    EXPECT_EQ(Pixel(&m_Dst, 8, 0), Pixel(&m_Dst, 9, 9));
  }
  if (g_Bpp == 32) {
    ASSERT_TRUE(DDBlur(&m_Dst, 0, 0, 10, 10, 1, 1, &m_Src, 0, 0, 0));
    // Radius 1 averages the 2 x 2 block above and left of the pixel, itself included.
    const DWORD a = Pixel(&m_Src, 4, 4), b = Pixel(&m_Src, 5, 4);
    const DWORD out = Pixel(&m_Dst, 5, 5);
    // All rows of the source are alike, so the block holds a twice and b twice; each colour byte
    // is averaged by itself, with the fraction dropped.
    for (int k = 0; k < 24; k += 8) EXPECT_EQ((out >> k) & 255, (((a >> k) & 255) * 2 + ((b >> k) & 255) * 2) / 4) << k;
    EXPECT_EQ(Pixel(&m_Dst, 0, 0) & 0xFFFFFF, Pixel(&m_Src, 0, 0) & 0xFFFFFF);  // only itself inside
  }
  EXPECT_TRUE(DDMosaic(&m_Dst, 0, 0, 10, 10, -2, &m_Src, 0, 0, 0));  // odd sizes draw nothing
  EXPECT_TRUE(DDBlur(&m_Dst, 0, 0, -5, 10, 1, 1, &m_Src, 0, 0, 0));
}

// ---------------------------------------------------------------- circle and lens

TEST_P(GfxEffectTest, CircleStripsAndLensDisc) {
  MakeFilled(&m_Src, 64, 64, 40);
  MakeFilled(&m_Dst, 64, 64, 9);
  const DWORD inside = Pixel(&m_Src, 0, 0), background = Pixel(&m_Dst, 0, 0);
  EXPECT_EQ(DDCircleBlt(&m_Dst, 32, 32, 32, 32, 0, 1, &m_Src, 32, 32, 1), 0);
  ASSERT_NE(DDCircleBlt(&m_Dst, 32, 32, 32, 32, 10, 1, &m_Src, 32, 32, 1), 0);
  auto width = [&](int row) {
    int n = 0;
    for (int x = 0; x < 64; ++x) n += Pixel(&m_Dst, x, row) == inside;
    return n;
  };
  EXPECT_EQ(width(32), 18);  // the middle row is 2r - 2 wide
  EXPECT_EQ(width(32 + 9), 2 * 4);
  EXPECT_EQ(width(32 - 10), 0);
  EXPECT_EQ(width(32 + 10), 0);
  int rows = 0;
  for (int y = 0; y < 64; ++y) rows += width(y) > 0;
  EXPECT_EQ(rows, 19);  // offsets 9 down to -9 carry pixels; -10 is empty
  DDFill(&m_Dst, 9);
  DDCircleBlt(&m_Dst, 32, 32, 32, 32, 10, 4, &m_Src, 32, 32, 1);
  EXPECT_EQ(width(32), 18);  // the strip over offsets -2..1 takes its width at offset 0
  // Strips of 4 rows span the offsets -10..-7, -6..-3, -2..1, 2..5 and 6..9; offsets 6 and 9 share
  // one strip, as do -10 and -7, so their widths are equal.
  EXPECT_EQ(width(32 + 6), width(32 + 9));
  EXPECT_EQ(width(32 - 10), width(32 - 7));

  DDFill(&m_Dst, 9);
  EXPECT_FALSE(DDLens(&m_Dst, 32, 32, 0, 0, &m_Src, 32, 32, 0, 0));
  EXPECT_FALSE(DDLens(&m_Dst, 32, 32, 10, -1, &m_Src, 32, 32, 0, 0));
  DDReleaseSurface(&m_Src);
  MakeFilled(&m_Src, 64, 64, 40, 1, 1, 1);  // the lens reads pixels
  DDReleaseSurface(&m_Dst);
  MakeFilled(&m_Dst, 64, 64, 9, 1, 1, 1);
  ASSERT_TRUE(DDLens(&m_Dst, 32, 32, 10, 1, &m_Src, 32, 32, 0, lpDTCon ? 1 : 0));
  EXPECT_EQ(Pixel(&m_Dst, 32, 32), Pixel(&m_Src, 32, 32));
  EXPECT_EQ(Pixel(&m_Dst, 42, 32), Pixel(&m_Src, 42, 32));  // the rim maps to itself
  // (22, 22) is about 14 pixels from the centre, outside the radius of 10. The value in background
  // still fits the new target, which was filled with the same index 9.
  if (lpDTCon && g_Bpp == 32) {
    EXPECT_EQ(Pixel(&m_Dst, 22, 22), 0u);  // the square's corners are cleared
  } else {
    EXPECT_EQ(Pixel(&m_Dst, 22, 22), background);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxEffectTest, ::testing::Values(GfxMode{0, 32, 1}, GfxMode{1, 32, 1}, GfxMode{0, 16, 1}),
                         [](const auto &info) { return info.param.Name(); });
