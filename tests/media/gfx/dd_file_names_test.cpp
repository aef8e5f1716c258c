// Layers and pictures that the game's files name outside the game folder are never
// read: the picture there would load, so a surface made from it shows that it was.
#include "gfx_fixture.h"

#include "platform/fs.h"

namespace {

std::vector<std::string> s_Lines;
void Capture(const char *text) { s_Lines.push_back(text); }

class GfxFileNameTest : public GfxTest, public ::testing::WithParamInterface<GfxMode> {
protected:
  void TearDown() override {
    SetPlatformLog(nullptr);
    ForgetRefusedNames();
    std::error_code ec;
    std::filesystem::remove(outside_, ec);
    g_SurfaceDefs[55] = layerDef_;
    GfxTest::TearDown();
  }
  const std::string outside_ = ScratchDir() + "_outside.bmp";  // beside the game folder, not in it
  const DDSURFACEDEF layerDef_ = g_SurfaceDefs[55];
};

TEST_P(GfxFileNameTest, LayersAndPicturesNamedOutsideTheGameFolderAreNotRead) {
  ASSERT_TRUE(Start(GetParam()));
  WriteIndexed(outside_.c_str(), 4, 4, std::vector<uint32_t>(16, 5));
  WriteIndexed("bmp/inside.bmp", 4, 4, std::vector<uint32_t>(16, 5));
  const std::string leaf = std::filesystem::path(outside_).filename().string();
  std::string absolute = outside_;
  for (char &c : absolute)
    if (c == '/') c = '\\';
  const struct {
    std::string name;
    bool bRead;
  } cases[] = {
      {absolute, false},
      {"\\tmp\\.." + absolute, false},
      {"..\\" + leaf, false},
      {"bmp\\..\\..\\" + leaf, false},
      {"bmp\\..\\bmp\\inside.bmp", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetPlatformLog(Capture);
    ForgetRefusedNames();
    s_Lines.clear();
    // A picture of the picture table.
    DDSURFACEDATA picture{};
    EXPECT_EQ(DDCreateSurfaceFromFile(&picture, c.name.c_str(), 1, g_Bpp, 0), c.bRead ? 0 : LOADIMAGE_ERR);
    EXPECT_EQ(picture.nWidth, c.bRead ? 4 : 0);
    DDReleaseSurface(&picture);
    // A background layer: its size is asked for first, then its row is made.
    std::snprintf(g_SurfaceDefs[55].szFileName, sizeof g_SurfaceDefs[55].szFileName, "%s", c.name.c_str());
    int bLarger = 7;
    EXPECT_EQ(DDCheckBitmapSize(&bLarger, c.name.c_str(), 640, 480), c.bRead || GetParam().bD3D);
    const int rows[] = {55};
    EXPECT_TRUE(DDCreateSurfaces(g_Surfaces, rows, 1));  // a layer's picture may be missing
    EXPECT_EQ(g_Surfaces[55].nWidth, c.bRead ? 4 : 0);
    DDReleaseSurface(&g_Surfaces[55]);
    std::memset(&g_Surfaces[55], 0, sizeof g_Surfaces[55]);
    SetPlatformLog(nullptr);
    // Told once, however often the name was asked for.
    EXPECT_EQ(s_Lines, c.bRead ? std::vector<std::string>{}
                               : std::vector<std::string>{c.name + " : outside the game folder; not read"});
  }
  EXPECT_TRUE(m_Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxFileNameTest, ::testing::Values(GfxMode{0, 32, 1}, GfxMode{1, 32, 1}),
                         [](const auto &info) { return info.param.Name(); });

}  // namespace
