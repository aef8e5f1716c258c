// The background layers and the screen colour drawn with the row kernels leave exactly
// the back buffer the per-pixel path leaves: every scroll rate, offset and loop mode, on
// both back-ends at every depth.
#include <cstring>
#include <string>
#include <vector>

#include "data/stage_data.h"
#include "engine/play_draw_world.h"
#include "platform/draw.h"

namespace {

struct LayerCase {
  const char *name;
  int w, h;            // the pictures' size
  double rateX, rateY;
  int autoX, autoY;
  double posX, posY;   // auto-scroll offsets
  double viewX, viewY; // the view's scroll position
  int twoLayers;       // a keyed second layer over the first
};

const LayerCase kLayerCases[] = {
    {"StillSmallPicture", 64, 48, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {"TenthRate", 100, 37, 0.1, 0.1, 0, 0, 0, 0, 777.5, 130.25, 1},
    {"HalfRateOddSizes", 97, 61, 0.5, 0.5, 0, 0, 0, 0, 1234.75, 321.5, 1},
    {"FullRate", 64, 48, 1, 1, 0, 0, 0, 0, 333, 91, 1},
    {"FasterThanTheView", 128, 96, 2.5, 1.5, 0, 0, 0, 0, 517.25, 45, 0},
    {"BackwardRate", 80, 60, -0.3, -0.7, 0, 0, 0, 0, 900, 400, 1},
    {"ScreenSizedPicture", 640, 480, 0.25, 0.25, 0, 0, 0, 0, 2000, 700, 1},
    {"WiderThanTheScreen", 700, 500, 0.6, 0.2, 0, 0, 0, 0, 1500.5, 611, 1},
    {"AutoScrollAcross", 100, 37, 1.5, 0, 1, 0, 37.25, 0, 640, 0, 1},
    {"AutoScrollDown", 64, 48, 0, 0.75, 0, 1, 0, 11.5, 0, 200, 1},
    {"AutoScrollBothAtAnEdge", 97, 61, 3, 2, 1, 1, 96.95, 60.5, 0.5, 0.5, 1},
    {"AutoAcrossRateDown", 128, 96, -1, 0.5, 1, 0, 5.05, 0, 64, 96, 0},
};

struct LayerParam {
  GfxMode mode;
  LayerCase c;
};

// Test output names the case and its mode, not the parameter's bytes.
std::string ParamName(const LayerParam &p) { return p.mode.Name() + "_" + p.c.name; }
void PrintTo(const LayerParam &p, std::ostream *os) { *os << ParamName(p); }

TEST(PlayLayersParam, PrintsAsItsName) {
  EXPECT_EQ(::testing::PrintToString(LayerParam{{1, 16, 0}, kLayerCases[2]}), "D3D16Full_HalfRateOddSizes");
}

std::vector<LayerParam> AllLayerParams() {
  const GfxMode modes[] = {{0, 8, 1}, {0, 16, 1}, {0, 32, 1}, {1, 16, 1}, {1, 16, 0}, {1, 32, 1}};
  std::vector<LayerParam> out;
  for (const GfxMode &m : modes)
    for (const LayerCase &c : kLayerCases) out.push_back({m, c});
  return out;
}

class PlayLayersTest : public PlayDrawTest, public ::testing::WithParamInterface<LayerParam> {
protected:
  GfxMode Mode() const override { return GetParam().mode; }
  void TearDown() override {
    draw::UseKernels(kernelsBefore);
    PlayDrawTest::TearDown();
  }
  draw::Kernels kernelsBefore = draw::UseKernels(draw::Kernels::AVX2);

  // A picture of 8 x 8 squares in changing colours, one in five of them transparent.
  static void Picture(int n, int w, int h, int seed) {
    MakeFilled(&g_Surfaces[n], w, h, 3 + seed);
    for (int y = 0; y < h; y += 8)
      for (int x = 0; x < w; x += 8) {
        int k = (x / 8 * 7 + y / 8 * 13 + seed) % 45;
        DDFillRect(&g_Surfaces[n], x, y, 8, 8, k % 5 == 0 ? 0 : (DWORD)(10 + k));
      }
  }

  // The back buffer's bytes, row by row.
  static std::vector<uint8_t> BackBytes() {
    cSurfaceLock lock;
    EXPECT_TRUE(lock.Lock(&g_BackBuffer));
    std::vector<uint8_t> out;
    const int row = g_BackBuffer.nWidth * lock.m_nBytesPerPixel;
    for (int y = 0; y < g_BackBuffer.nHeight; ++y) out.insert(out.end(), lock.Row(y), lock.Row(y) + row);
    return out;
  }

  static std::string FirstDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int bpp) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (a[i] != b[i]) {
        size_t px = i / (size_t)bpp;
        return "pixel (" + std::to_string(px % 640) + ", " + std::to_string(px / 640) + ")";
      }
    return a.size() == b.size() ? "" : "sizes";
  }

  // The layers of the case drawn over one starting picture with the given kernels.
  std::vector<uint8_t> DrawWith(draw::Kernels k, const LayerCase &c) {
    draw::UseKernels(k);
    DDFillRect(&g_BackBuffer, 0, 0, 640, 480, 7);
    world->scene->m_ScrollX.m_dPos = c.viewX;
    world->scene->m_ScrollY.m_dPos = c.viewY;
    for (int pass = 0; pass < 2; ++pass) world->scene->DrawBackLayers(&g_BackBuffer, pass);
    return BackBytes();
  }
};

TEST_P(PlayLayersTest, KernelsDrawTheLayersAsThePerPixelPathDoes) {
  const LayerCase &c = GetParam().c;
  world->Floor(10);
  world->Hero(1, 9);
  world->Start();
  Picture(55, c.w, c.h, 1);
  Picture(56, c.w + 3, c.h + 5, 4);
  g_StageData.m_Backs.assign(c.twoLayers ? 3 : 1, cEdBack());
  for (int i = 0; i < (int)g_StageData.m_Backs.size(); ++i) {
    cEdBack &b = g_StageData.m_Backs.At(i);
    b.m_dRateX = c.rateX * (i + 1), b.m_dRateY = c.rateY * (i + 1);
    b.m_bAutoX = c.autoX, b.m_bAutoY = c.autoY;
    b.m_dPosX = c.posX, b.m_dPosY = c.posY;
    b.m_nLayer = i == 2 ? 1 : 0;  // the third is drawn in front, from the second's picture
  }
  if (c.twoLayers) Picture(57, c.w + 3, c.h + 5, 4);
  const int bpp = Mode().nBpp / 8;
  const std::vector<uint8_t> plain = DrawWith(draw::Kernels::PerPixel, c);
  for (draw::Kernels k : {draw::Kernels::SSE2, draw::Kernels::AVX2}) {
    SCOPED_TRACE(k == draw::Kernels::SSE2 ? "SSE2" : "AVX2");
    EXPECT_EQ(FirstDifference(DrawWith(k, c), plain, bpp), "");
  }
  // A frame later the auto-scrolling layers have moved on, and still agree.
  world->scene->ScrollBackLayers();
  const std::vector<uint8_t> next = DrawWith(draw::Kernels::PerPixel, c);
  EXPECT_EQ(FirstDifference(DrawWith(draw::Kernels::AVX2, c), next, bpp), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayLayersTest, ::testing::ValuesIn(AllLayerParams()),
                         [](const ::testing::TestParamInfo<LayerParam> &i) { return ParamName(i.param); });

// The screen colour laid over a drawn screen at every strength of its ramp.
class PlayScreenColourKernelsTest : public PlayLayersTest {};

TEST_P(PlayScreenColourKernelsTest, KernelsLayTheColourAsThePerPixelPathDoes) {
  world->Floor(10);
  world->Hero(1, 9);
  world->Start();
  Picture(55, 97, 61, 2);
  g_StageData.m_Backs.assign(1, cEdBack());
  for (int a : {1, 51, 128, 200, 254}) {
    SCOPED_TRACE("alpha " + std::to_string(a));
    auto lay = [&](draw::Kernels k) {
      draw::UseKernels(k);
      DDFillRect(&g_BackBuffer, 0, 0, 640, 480, 7);
      world->scene->DrawBackLayers(&g_BackBuffer, 0);
      DDChangeColor(&g_BackBuffer, 0, 0, 640, 480, a, 0x40, 0xC0, 0x22);
      return BackBytes();
    };
    const std::vector<uint8_t> plain = lay(draw::Kernels::PerPixel);
    for (draw::Kernels k : {draw::Kernels::SSE2, draw::Kernels::AVX2})
      EXPECT_EQ(FirstDifference(lay(k), plain, Mode().nBpp / 8), "");
  }
}

std::vector<LayerParam> ColourParams() {
  return {{{1, 16, 1}, kLayerCases[0]}, {{1, 16, 0}, kLayerCases[0]}, {{1, 32, 1}, kLayerCases[0]}};
}

INSTANTIATE_TEST_SUITE_P(Modes, PlayScreenColourKernelsTest, ::testing::ValuesIn(ColourParams()),
                         [](const ::testing::TestParamInfo<LayerParam> &i) { return i.param.mode.Name(); });

}  // namespace
