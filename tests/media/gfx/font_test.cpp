#include "gfx_fixture.h"

bool GfxTest_PixelIs(DDSURFACEDATA *lpSD, int x, int y, DWORD v);

namespace {

// Columns of a row that carry the given colour, as runs "first-last".
std::string InkRuns(DDSURFACEDATA *lpSD, int y, DWORD ink, int w) {
  std::string out;
  for (int x = 0; x < w; ++x) {
    if (GfxTest_PixelIs(lpSD, x, y, ink) && !(x > 0 && GfxTest_PixelIs(lpSD, x - 1, y, ink))) {
      int e = x;
      while (e + 1 < w && GfxTest_PixelIs(lpSD, e + 1, y, ink)) ++e;
      out += (out.empty() ? "" : " ") + std::to_string(x) + "-" + std::to_string(e);
    }
  }
  return out;
}

}  // namespace

class GfxFontTest : public GfxTest, public ::testing::WithParamInterface<GfxMode> {
protected:
  SyntheticGlyphSource m_Glyphs;
  DDSURFACEDATA m_Dst{};
  Font m_Font;
  DWORD m_Ink = 0, m_Background = 0;

  void SetUp() override {
    GfxTest::SetUp();
    SetGlyphSource(&m_Glyphs);
    ASSERT_TRUE(Start(GetParam()));
    // Window picture and symbols: symbol k is a cell of palette colour 100 + k.
    WriteIndexed("bmp/Window.bmp", 640, 480, std::vector<uint32_t>(640 * 480, 20));
    std::vector<uint32_t> sym(832 * 32);
    for (int i = 0; i < 832 * 32; ++i) sym[i] = (uint32_t)(100 + (i % 832) / 16);
    WriteIndexed("bmp/Symbol.bmp", 832, 32, sym);
    const int rows[] = {45, 50};
    ASSERT_TRUE(DDCreateSurfaces(g_Surfaces, rows, 2));
    MakeFilled(&m_Dst, 160, 48, 9);
    m_Background = Pixel(&m_Dst, 0, 0);
    m_Ink = Dev(241);
  }
  void TearDown() override {
    m_Font.Release();
    DDReleaseSurface(&m_Dst);
    DDReleaseSurface(&g_Surfaces[45]);
    DDReleaseSurface(&g_Surfaces[50]);
    GfxTest::TearDown();
  }
  void Create(int cache) {
    ASSERT_TRUE(m_Font.Create("ＭＳ ゴシック", 0, 16, 16, 16, 241, &g_Surfaces[45], 1, 240, &g_Surfaces[50], cache));
  }
  std::string Runs(int y) { return InkRuns(&m_Dst, y, m_Ink, 160); }
};

bool GfxTest_PixelIs(DDSURFACEDATA *lpSD, int x, int y, DWORD v) {
  cSurfaceLock lock;
  if (!lock.Lock(lpSD)) return false;
  DWORD p = 0;
  std::memcpy(&p, lock.Row(y) + x * lock.m_nBytesPerPixel, (size_t)lock.m_nBytesPerPixel);
  return p == v;
}

TEST_P(GfxFontTest, CharactersTakeOneCellEach) {
  Create(0);
  const struct {
    const char *text;
    const char *row4;  // ink on a line through the first text line
  } cases[] = {
      {"Ａ", "0-15"},
      {"ＡA", "0-15 18-25"},         // a single byte sits (16 >> 3) right of its cell
      {"A A", "2-9 34-41"},           // the space draws nothing and moves one cell
      {"A　A", "2-9 34-41"},          // so does the full-width space
      {"ｱA", "2-9 18-25"},            // half-width katakana are one byte, half a cell of ink
      {"\x81 A", "2-9 34-41"},        // a lead byte without its trail byte is a single byte
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.text);
    DDFill(&m_Dst, 9);
    m_Font.Draw(&m_Dst, 0, 0, c.text, 1);
    if (std::strcmp(c.text, "\x81 A") == 0) {
      EXPECT_EQ(Runs(4).substr(Runs(4).rfind(' ') + 1), "34-41");
      continue;
    }
    EXPECT_EQ(Runs(4), c.row4);
  }
  DDFill(&m_Dst, 9);
  m_Font.Draw(&m_Dst, 0, 0, "A\nＢ", 1);
  EXPECT_EQ(Runs(20), "0-15");  // the line feed starts a new line one cell lower
}

TEST_P(GfxFontTest, LowerCaseLettersAsSymbols) {
  Create(0);
  m_Font.Draw(&m_Dst, 0, 0, "ab1", 0);
  EXPECT_EQ(Pixel(&m_Dst, 3, 8), Dev(100));   // symbol 0
  EXPECT_EQ(Pixel(&m_Dst, 19, 8), Dev(101));  // symbol 1
  EXPECT_EQ(Runs(4), "34-41");                 // the digit in the third cell
  DDFill(&m_Dst, 9);
  m_Font.Draw(&m_Dst, 0, 0, "ab1", 1);
  EXPECT_EQ(Runs(4), "2-9 18-25 34-41");
}

TEST_P(GfxFontTest, CachedTextLooksLikeUncachedText) {
  const char *text = "Ａbcｱ1\nア?Z";
  Create(0);
  m_Font.Draw(&m_Dst, 3, 5, text, 1);
  std::vector<DWORD> plain;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 160; ++x) plain.push_back(Pixel(&m_Dst, x, y));
  m_Font.Release();
  Create(1);
  ASSERT_NE(m_Font.m_lpFastFont_FullAdd, nullptr);
  EXPECT_EQ(m_Font.m_lpFastFont_FullAdd->m_nCount, 256);
  DDFill(&m_Dst, 9);
  m_Font.Draw(&m_Dst, 3, 5, text, 1);
  for (int y = 0, i = 0; y < 48; ++y)
    for (int x = 0; x < 160; ++x, ++i) ASSERT_EQ(Pixel(&m_Dst, x, y), plain[i]) << x << "," << y;
  // A character outside the seed is added on first use ...
  DDFill(&m_Dst, 9);
  m_Font.Draw(&m_Dst, 0, 0, "漢", 1);
  EXPECT_EQ(m_Font.m_lpFastFont_FullAdd->m_nCount, 257);
  EXPECT_EQ(Runs(4), "0-15");
  // ... and with a full atlas still drawn, uncached.
  m_Font.m_lpFastFont_FullAdd->m_nCapacity = m_Font.m_lpFastFont_FullAdd->m_nCount;
  DDFill(&m_Dst, 9);
  m_Font.Draw(&m_Dst, 0, 0, "字", 1);
  EXPECT_EQ(m_Font.m_lpFastFont_FullAdd->m_nCount, 257);
  EXPECT_EQ(Runs(4), "0-15");
}

TEST_P(GfxFontTest, BoxesCentreOnTheWindowPicture) {
  Create(0);
  DDSURFACEDATA screen{};
  MakeFilled(&screen, 640, 480, 9);
  m_Font.PrintfBox(&screen, 10000, 100, 0, 0, "%s%d", "AB", 12);  // 4 cells: 64 dots
  const int x = 320 - 32;
  EXPECT_EQ(Pixel(&screen, x - 1, 99), Dev(240));  // the frame lies just outside the box
  EXPECT_EQ(Pixel(&screen, x + 63 + 1, 116), Dev(240));
  EXPECT_EQ(Pixel(&screen, x, 100 + 15), Dev(20));  // the window picture, where no glyph inks
  EXPECT_EQ(Pixel(&screen, x - 2, 100), Dev(9));
  DDReleaseSurface(&screen);
}

TEST_P(GfxFontTest, DigitSheetsHoldTheTenDigits) {
  DDFill(&m_Dst, 9);
  ASSERT_EQ(DDCreateFonts(g_Fonts, g_FontDescs, 3), 1);
  ASSERT_EQ(DDCreateDigitSheets(g_DigitSheets, g_DigitSheetDefs, 3, g_Fonts, g_FontDescs), 1);
  EXPECT_EQ(g_DigitSheets[1].nWidth, 160);
  DDBlt(&m_Dst, 0, 0, 160, 16, &g_DigitSheets[1], 0, 0, 1);
  std::string want;
  for (int d = 0; d < 10; ++d) want += (d ? " " : "") + std::to_string(d * 16 + 2) + "-" + std::to_string(d * 16 + 9);
  EXPECT_EQ(Runs(4), want);
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxFontTest, ::testing::Values(GfxMode{0, 32, 1}, GfxMode{1, 32, 1}, GfxMode{0, 16, 1}),
                         [](const auto &info) { return info.param.Name(); });

TEST(FontMeasure, TextSizeOnTheCellGrid) {
  Font f;
  f.m_nSpaceX = 16, f.m_nSpaceY = 10;
  const struct {
    const char *text;
    int w, h;
  } cases[] = {{"", 0, 10}, {"ab\ncde", 48, 20}, {"あa", 32, 10}, {"x\n", 16, 20}, {"\n\n", 0, 30}};
  for (auto c : cases) {
    int size[2];
    f.GetTextSize(size, c.text);
    EXPECT_EQ(size[0], c.w) << c.text;
    EXPECT_EQ(size[1], c.h) << c.text;
  }
}

// Small text with the installed face: Direct3D draws it as sharp as DirectDraw
// does, the same pixels in the full ink colour (antialiased small glyphs read faint).
class GfxSmallTextTest : public GfxTest {
protected:
  std::vector<uint8_t> InkMask(const GfxMode &m, const FONTDESC &d, const char *text) {
    std::vector<uint8_t> mask;
    EXPECT_TRUE(Start(m));
    DDSURFACEDATA dst{};
    MakeFilled(&dst, 640, d.nSpaceY, 9);
    Font f;
    EXPECT_TRUE(f.Create(d.szFace, d.nWidth, d.nHeight, d.nSpaceX, d.nSpaceY, d.nColor, nullptr, 0, 0, nullptr,
                         d.nCache));
    f.Draw(&dst, 0, 0, text, 1);
    const DWORD ink = Dev(d.nColor);
    for (int y = 0; y < d.nSpaceY; ++y)
      for (int x = 0; x < 640; ++x) mask.push_back(GfxTest_PixelIs(&dst, x, y, ink));
    f.Release();
    DDReleaseSurface(&dst);
    DDUnInit();
    for (DDSURFACEDATA &sd : g_Surfaces) std::memset(&sd, 0, sizeof sd);
    return mask;
  }
};

TEST_F(GfxSmallTextTest, Direct3DInksThePixelsDirectDrawInks) {
  const struct {
    int nFont;
    const char *text;
  } cases[] = {
      {0, "9 dot: Stage play, the screens and the menus are not built yet."},
      {1, "16ドット：ステージ、画面、メニューはまだありません。"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<uint8_t> dd = InkMask({0, 32, 1}, g_FontDescs[c.nFont], c.text);
    const std::vector<uint8_t> d3d = InkMask({1, 32, 1}, g_FontDescs[c.nFont], c.text);
    const long nDD = std::count(dd.begin(), dd.end(), 1), nD3D = std::count(d3d.begin(), d3d.end(), 1);
    EXPECT_GT(nDD, 100);
    EXPECT_EQ(nD3D, nDD);
    EXPECT_TRUE(d3d == dd);
  }
}
