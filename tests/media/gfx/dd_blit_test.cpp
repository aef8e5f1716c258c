/*
 * Checks the clipping arithmetic and the blits by reading pixels back and comparing them with
 * colours worked out from palette indices. Pictures are written as indexed bitmaps, loaded into
 * surfaces and drawn onto targets mostly filled with index 9; Dev() turns an index into the colour
 * expected in the running mode. GfxBlitTest repeats its cases in the modes of kColourModes, while
 * the last two tests run on Direct3D at 32 bits. A layer is started before surfaces are made, and
 * a target used for several drawings is refilled between them.
 */
#include "gfx_fixture.h"
#include "platform/draw.h"

namespace {

// An 8 x 8 picture: index 1 + x + 8y, with a transparent pixel at (2, 3).
std::vector<uint32_t> Pattern() {
  std::vector<uint32_t> px(64);
  for (int i = 0; i < 64; ++i) px[i] = (uint32_t)(1 + i);
  px[3 * 8 + 2] = 0;
  return px;
}

}  // namespace

TEST(DDClipRect, ClipsAsTheBlitsNeed) {
  // Without a started layer the DirectDraw rules apply.
  DDSURFACEDATA dst{}, src{};
  // The source is wider than the target, so the first case is cut by the target alone: 10 columns
  // go on the left, and of the remaining 690 only 640 fit.
  dst.nWidth = 640, dst.nHeight = 480, src.nWidth = 700, src.nHeight = 480;
  const struct {
    int x, y, w, h, sx, sy, sw, sh;
    bool ok;
    int ex, ey, ew, eh, esx, esy, esw, esh;
  } cases[] = {
      // unscaled, left edge: source columns 10..649 land on 0..639
      {-10, 0, 700, 10, 0, 0, 700, 10, true, 0, 0, 640, 10, 10, 0, 640, 10},
      // unscaled, bottom edge
      {0, 475, 8, 8, 0, 0, 8, 8, true, 0, 475, 8, 5, 0, 0, 8, 5},
      // nothing to draw
      {0, 0, 0, 8, 0, 0, 0, 8, false, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 8, 8, 0, 0, 0, 8, false, 0, 0, 0, 0, 0, 0, 0, 0},
      // scaled: a source half outside keeps half the destination (multiplied first)
      {0, 0, 100, 100, 650, 0, 100, 100, true, 0, 0, 50, 100, 650, 0, 50, 100},
      // scaled, left edge of the destination moves the source proportionally
      {-50, 0, 200, 20, 0, 0, 100, 10, true, 0, 0, 150, 20, 25, 0, 75, 10},
  };
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " from " << c.sx);
    int x = c.x, y = c.y, w = c.w, h = c.h, sx = c.sx, sy = c.sy, sw = c.sw, sh = c.sh;
    ASSERT_EQ(DDClipRect(&dst, &x, &y, &w, &h, &src, &sx, &sy, &sw, &sh), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ((std::vector<int>{x, y, w, h, sx, sy, sw, sh}),
              (std::vector<int>{c.ex, c.ey, c.ew, c.eh, c.esx, c.esy, c.esw, c.esh}));
  }
}

class GfxBlitTest : public GfxTest, public ::testing::WithParamInterface<GfxMode> {
protected:
  // Zeroed so that TearDown can release both even when SetUp stopped early. ClipsAtEveryEdge
  // releases m_Dst itself as well, so DDReleaseSurface has to accept a surface already released.
  DDSURFACEDATA m_Src{}, m_Dst{};
  void SetUp() override {
    GfxTest::SetUp();
    ASSERT_TRUE(Start(GetParam()));
    WriteIndexed("bmp/pattern.bmp", 8, 8, Pattern());
    ASSERT_EQ(DDCreateSurfaceFromFile(&m_Src, "bmp\\pattern.bmp", 1, g_Bpp, 0), 0);
  }
  void TearDown() override {
    DDReleaseSurface(&m_Src);
    DDReleaseSurface(&m_Dst);
    GfxTest::TearDown();
  }
  // Every destination pixel against what the source puts there (or the background).
  void ExpectPicture(DDSURFACEDATA *lpDst, int w, int h, DWORD background, int (*srcIndexAt)(int x, int y)) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int idx = srcIndexAt(x, y);
        const DWORD want = idx < 0 ? background : Dev(idx);
        ASSERT_EQ(Pixel(lpDst, x, y), want) << "at " << x << "," << y;
      }
  }
};

TEST_P(GfxBlitTest, ClipsAtEveryEdge) {
  // Left, top, right and bottom edge, then two corners. At (-6, -6) only the source's last 2 x 2
  // pixels remain, so target pixel (0, 0) must show source (6, 6), index 1 + 6 + 48 = 55.
  const struct {
    int x, y;
  } places[] = {{-3, 2}, {5, -4}, {12, 3}, {2, 13}, {-6, -6}, {11, 11}};
  for (int memType : {0, 1}) {
    MakeFilled(&m_Dst, 16, 16, 9, 1, memType, memType);
    for (auto p : places) {
      SCOPED_TRACE(testing::Message() << p.x << "," << p.y << " type " << memType);
      DDFill(&m_Dst, 9);
      // Read before the blit, since at (-6, -6) the picture covers pixel (0, 0).
      const DWORD background = Pixel(&m_Dst, 0, 0);
      DDBlt(&m_Dst, p.x, p.y, 8, 8, &m_Src, 0, 0, 1);
      // srcIndexAt is a plain function pointer, so the lambda cannot capture anything; static
      // variables carry the place into it.
      static int px, py;
      px = p.x, py = p.y;
      ExpectPicture(&m_Dst, 16, 16, background, [](int x, int y) {
        const int sx = x - px, sy = y - py;
        if (sx < 0 || sy < 0 || sx >= 8 || sy >= 8 || (sx == 2 && sy == 3)) return -1;
        return 1 + sx + 8 * sy;
      });
    }
    DDReleaseSurface(&m_Dst);
  }
}

TEST_P(GfxBlitTest, OpaqueCopyCarriesTheTransparentColour) {
  MakeFilled(&m_Dst, 8, 8, 9);
  DDBlt(&m_Dst, 0, 0, 8, 8, &m_Src, 0, 0, 0);
  // DirectDraw copies the key colour; Direct3D clears to transparent black first.
  EXPECT_EQ(Pixel(&m_Dst, 2, 3), Dev(0));
  EXPECT_EQ(Pixel(&m_Dst, 3, 3), Dev(1 + 3 + 24));
  DDBlt(&g_BackBuffer, 0, 0, 8, 8, &m_Src, 0, 0, 0);
  if (lpDTCon && g_Bpp == 32) {
    EXPECT_EQ(Pixel(&g_BackBuffer, 2, 3) & 0xFFFFFF, lpDTCon->dwClearColor & 0xFFFFFF);
  }
}

TEST_P(GfxBlitTest, StretchesByWholeFactors) {
  MakeFilled(&m_Dst, 16, 16, 9);
  DDStretchBlt(&m_Dst, 0, 0, 16, 16, &m_Src, 0, 0, 8, 8, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Halving with the fraction dropped maps target columns 4 and 5 to source column 2. The blit
      // is opaque, so the 2 x 2 block at (4, 6) made from the transparent pixel has to show index
      // 0, not the background.
      const int sx = x / 2, sy = y / 2;
      const int idx = sx == 2 && sy == 3 ? 0 : 1 + sx + 8 * sy;
      ASSERT_EQ(Pixel(&m_Dst, x, y), Dev(idx)) << x << "," << y;
    }
}

TEST_P(GfxBlitTest, MirroredSheetDrawsTheCellReversed) {
  // A chara sheet of two 32-wide cells; row 5 is its mirrored copy.
  std::vector<uint32_t> sheet(64 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x) sheet[y * 64 + x] = (uint32_t)(1 + x);
  WriteIndexed("bmp/Character1.bmp", 64, 4, sheet);
  const int rows[] = {4, 5};
  ASSERT_TRUE(DDCreateSurfaces(g_Surfaces, rows, 2));
  MakeFilled(&m_Dst, 32, 4, 9);
  DDBlt(&m_Dst, 0, 0, 32, 4, &g_Surfaces[5], 32, 0, 1);  // the second cell, facing the other way
  // Source column 32 + c has index 33 + c, so target column 0 expects 64 and column 31 expects 33.
  // The mirroring works inside each 32-wide cell; a sheet turned round as a whole would put the
  // first cell's indices 32 to 1 here.
  for (int x = 0; x < 32; ++x) ASSERT_EQ(Pixel(&m_Dst, x, 1), Dev(1 + 32 + 31 - x)) << x;
  DDReleaseSurface(&g_Surfaces[4]);
  DDReleaseSurface(&g_Surfaces[5]);
}

TEST_P(GfxBlitTest, PointsFramesAndCircles) {
  MakeFilled(&m_Dst, 16, 16, 9);
  DDCircle(&m_Dst, 8, 8, 1, 5);
  int count = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) count += Pixel(&m_Dst, x, y) == Dev(5);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(Pixel(&m_Dst, 7, 8), Dev(5));
  EXPECT_EQ(Pixel(&m_Dst, 8, 9), Dev(5));
  DDFill(&m_Dst, 9);
  DDDrawFrame(&m_Dst, 2, 2, 10, 8, 2, 6);
  EXPECT_EQ(Pixel(&m_Dst, 2, 2), Dev(6));
  EXPECT_EQ(Pixel(&m_Dst, 11, 9), Dev(6));
  EXPECT_EQ(Pixel(&m_Dst, 4, 4), Dev(9));
  EXPECT_EQ(Pixel(&m_Dst, 3, 4), Dev(6));
  DDSetPixel(&m_Dst, -1, 0, 5);  // outside: nothing
  DDSetPixel(&m_Dst, 15, 15, 5);
  EXPECT_EQ(Pixel(&m_Dst, 15, 15), Dev(5));
}

TEST_P(GfxBlitTest, DebugTextCellsAndLineFeeds) {
  // A debug sheet whose cell (column c, row r) is filled with index 16 + c + 16r.
  std::vector<uint32_t> sheet(16 * 16);
  // The value is i itself, so with 1 x 1 cells the index drawn for a character equals its cell
  // number: 'A', 0x41, comes from column 1, row 4.
  for (int i = 0; i < 256; ++i) sheet[i] = (uint32_t)(((i % 16) + 16 * (i / 16)) & 255);
  WriteIndexed("bmp/Debug.bmp", 16, 16, sheet);  // 1 x 1 cells keep the test small
  const int rows[] = {1};
  ASSERT_TRUE(DDCreateSurfaces(g_Surfaces, rows, 1));
  MakeFilled(&m_Dst, 8, 4, 9);
  DDDebugText(&m_Dst, 1, 1, 1, 1, &g_Surfaces[1], "AB\nC\xB1");
  EXPECT_EQ(Pixel(&m_Dst, 1, 1), Dev(0x41));
  EXPECT_EQ(Pixel(&m_Dst, 2, 1), Dev(0x42));
  EXPECT_EQ(Pixel(&m_Dst, 1, 2), Dev(0x43));
  EXPECT_EQ(Pixel(&m_Dst, 2, 2), Dev(0xB1 - 0xA0));  // half-width katakana rows sit 10 higher
}

// Pictures stretched from a third up to three times onto random places, partly off the
// target on any side, keyed and opaque: the row kernels draw the bytes the per-pixel
// path draws, through DirectDraw's stretch and through Direct3D's textured rectangles.
TEST_P(GfxBlitTest, RandomStretchesDrawWhatThePerPixelPathDraws) {
  std::vector<uint32_t> px(48 * 40);
  uint32_t r = 99;
  for (uint32_t &p : px) {
    r = r * 1103515245u + 12345u;
    p = (r >> 16) % 7 == 0 ? 0 : 1 + (r >> 8) % 200;  // a seventh transparent
  }
  WriteIndexed("bmp/random.bmp", 48, 40, px);
  DDReleaseSurface(&m_Src);
  ASSERT_EQ(DDCreateSurfaceFromFile(&m_Src, "bmp\\random.bmp", 1, g_Bpp, 0), 0);
  MakeFilled(&m_Dst, 100, 70, 9);
  auto bytes = [&] {
    std::vector<BYTE> v;
    cSurfaceLock lock;
    if (!lock.Lock(&m_Dst)) return v;
    // Copied row by row, 100 pixels each, so bytes between the end of one row and the start of the
    // next never enter the comparison.
    for (int y = 0; y < 70; ++y) v.insert(v.end(), lock.Row(y), lock.Row(y) + 100 * lock.m_nBytesPerPixel);
    return v;
  };
  struct KernelsGuard {
    // UseKernels returns the choice it replaces; the destructor puts it back even when an ASSERT
    // leaves the test early.
    draw::Kernels was = draw::UseKernels(draw::Kernels::PerPixel);
    ~KernelsGuard() { draw::UseKernels(was); }
  } guard;
  for (int trial = 0; trial < 40; ++trial) {
    r = r * 1103515245u + 12345u;
    const int w = 48 * (33 + (int)(r >> 8) % 268) / 100, h = 40 * (33 + (int)(r >> 16) % 268) / 100;
    r = r * 1103515245u + 12345u;
    // Half the size and 5 more are taken off, so a 144-wide picture starts between -77 and 166;
    // some places may miss the 100-wide target altogether.
    const int x = (int)(r >> 8) % (100 + w) - w / 2 - 5, y = (int)(r >> 20) % (70 + h) - h / 2 - 5;
    const DWORD flags = trial % 4 == 3 ? 0 : 1;
    SCOPED_TRACE(testing::Message() << w << "x" << h << " at " << x << "," << y << " flags " << flags);
    std::vector<BYTE> want;
    // PerPixel has to come first, because it fills want for the other two.
    for (draw::Kernels k : {draw::Kernels::PerPixel, draw::Kernels::SSE2, draw::Kernels::AVX2}) {
      draw::UseKernels(k);
      DDFill(&m_Dst, 9);
      DDStretchBlt(&m_Dst, x, y, w, h, &m_Src, 0, 0, 48, 40, flags);
      if (k == draw::Kernels::PerPixel) want = bytes();
      else ASSERT_TRUE(bytes() == want) << (k == draw::Kernels::SSE2 ? "SSE2" : "AVX2");
      // A failed lock gives an empty vector, and two empty vectors would compare equal; the size
      // check rules that out.
      ASSERT_EQ(want.size(), 70u * 100 * (g_Bpp / 8));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxBlitTest, ::testing::ValuesIn(kColourModes),
                         [](const auto &info) { return info.param.Name(); });

TEST_F(GfxTest, FillOfAColourKeyedTargetWithColourZeroIsTransparentBlack) {
  ASSERT_TRUE(Start({1, 32, 1}));
  DDSURFACEDATA sd{};
  MakeFilled(&sd, 4, 4, 7);
  DDFill(&sd, 0);
  EXPECT_EQ(Pixel(&sd, 1, 1), 0u);
  DDReleaseSurface(&sd);
}

TEST_F(GfxTest, BatchedBlitsDrawLikeSingleOnes) {
  ASSERT_TRUE(Start({1, 32, 1}));
  WriteIndexed("bmp/pattern.bmp", 8, 8, Pattern());
  DDSURFACEDATA src{}, a{}, b{};
  ASSERT_EQ(DDCreateSurfaceFromFile(&src, "bmp\\pattern.bmp", 1, 32, 0), 0);
  MakeFilled(&a, 64, 64, 9);
  MakeFilled(&b, 64, 64, 9);
  // Some blits overlap, such as i = 5 at (35, 5) and i = 14 at (38, 2), so the batch has to keep
  // the drawing order; others, such as i = 17 at x = 59, are cut at the right edge.
  for (int i = 0; i < 40; ++i) DDBlt(&a, (i * 7) % 60, (i * 13) % 60, 8, 8, &src, 0, 0, 1);
  DDBeginSprite(1);
  DDSpriteTextureKey(&src);
  for (int i = 0; i < 40; ++i) DDBlt(&b, (i * 7) % 60, (i * 13) % 60, 8, 8, &src, 0, 0, 1);
  DDEndSprite();
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(Pixel(&a, x, y), Pixel(&b, x, y)) << x << "," << y;
  DDReleaseSurface(&src);
  DDReleaseSurface(&a);
  DDReleaseSurface(&b);
}
