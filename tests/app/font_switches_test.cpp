// The 16-dot font's switches as start-up sets them from System.dat, and the
// ranking list, whose names are always letters.
#include <cstring>

#include "app/scenes/rankings.h"
#include "app/shell/init_game.h"
#include "app/shell/system_ini.h"
#include "data/system_data.h"
#include "media/gfx/gfx_fixture.h"
#include "test_support.h"

namespace {

class FontSwitches : public GfxTest {
protected:
  SyntheticGlyphSource m_Glyphs;
  FONTDESC m_Descs[3];
  ScopedValue<int32_t> m_Digit{g_SystemData.m_bDigitPicture};
  ScopedValue<int32_t> m_Centre{g_SystemData.m_bFontCentre};
  DDSURFACEDATA m_Dst{};

  void SetUp() override {
    GfxTest::SetUp();
    std::memcpy(m_Descs, g_FontDescs, sizeof m_Descs);
    SetGlyphSource(&m_Glyphs);
    ASSERT_TRUE(Start({1, 32, 1}));
    // Symbol k is a cell of palette colour 100 + k.
    WriteIndexed("bmp/Window.bmp", 640, 480, std::vector<uint32_t>(640 * 480, 20));
    std::vector<uint32_t> sym(832 * 32);
    for (int i = 0; i < 832 * 32; ++i) sym[(size_t)i] = (uint32_t)(100 + (i % 832) / 16);
    WriteIndexed("bmp/Symbol.bmp", 832, 32, sym);
    WriteIndexed("bmp/Accessory.bmp", 256, 256, std::vector<uint32_t>(256 * 256, 30));
    const int rows[] = {45, 49, 50};
    ASSERT_TRUE(DDCreateSurfaces(g_Surfaces, rows, 3));
    MakeFilled(&m_Dst, 640, 480, 9);
  }
  void TearDown() override {
    DDReleaseSurface(&m_Dst);
    for (int i : {45, 49, 50}) DDReleaseSurface(&g_Surfaces[i]);
    GfxTest::TearDown();
    std::memcpy(g_FontDescs, m_Descs, sizeof m_Descs);
  }
  void Restart() {
    for (Font &f : g_Fonts) f.Release();
    for (DDSURFACEDATA &sd : g_DigitSheets) DDReleaseSurface(&sd);
    std::memcpy(g_FontDescs, m_Descs, sizeof m_Descs);
    ASSERT_TRUE(CreateFonts());
  }
};

TEST_F(FontSwitches, TheSixteenDotFontShowsSymbolsOnlyWhenTheProjectAsks) {
  for (int bSwitch : {0, 1}) {
    SCOPED_TRACE(bSwitch);
    g_SystemData.m_bDigitPicture = bSwitch;
    g_SystemData.m_bFontCentre = 1 - bSwitch;
    Restart();
    EXPECT_EQ(g_Fonts[1].m_bSymbol, bSwitch);
    EXPECT_EQ(g_Fonts[1].m_bCenter, 1 - bSwitch);
    EXPECT_EQ(g_Fonts[0].m_bSymbol, 1);  // the others always name the symbol picture
    EXPECT_EQ(g_Fonts[2].m_bSymbol, 1);
    DDFill(&m_Dst, 9);
    g_Fonts[1].Printf(&m_Dst, 0, 0, "%s", "ab");
    EXPECT_EQ(Pixel(&m_Dst, 3, 8) == Dev(100), bSwitch == 1);
    EXPECT_EQ(Pixel(&m_Dst, 19, 8) == Dev(101), bSwitch == 1);
  }
}

TEST_F(FontSwitches, RankingNamesAreLettersEvenWithSymbolsOn) {
  g_SystemData.m_bDigitPicture = 1;
  Restart();
  cRanking r;
  r.m_List.At(0).AddEntry("aaa", 500);
  r.Draw(&m_Dst, 0, 0, 0, -1);
  // The name's three cells start at x 64 on the first place's row.
  for (int cell = 0; cell < 3; ++cell) EXPECT_NE(Pixel(&m_Dst, 64 + 16 * cell + 3, 16 + 8), Dev(100)) << cell;
  EXPECT_EQ(g_Fonts[1].m_bSymbol, 1);  // and the font keeps its switch
}

}  // namespace
