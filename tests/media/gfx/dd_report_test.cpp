/*
 * Starts the graphics layer in a given mode, writes the display report to a file in the scratch
 * folder and searches the text read back, first under DirectDraw and then under Direct3D.
 */
#include <fstream>
#include <sstream>

#include "core/report.h"
#include "core/system_info.h"
#include "gfx_fixture.h"

namespace {

class DisplayReport : public GfxTest {
protected:
  std::string ReportOf(const GfxMode &m) {
    std::string path = ScratchDir() + "/Report_Game.txt";
    EXPECT_EQ(ReportInit(path.c_str()), 1);
    EXPECT_TRUE(Start(m));
    EXPECT_EQ(ReportDisplayInfo(1), 1);
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    g_ReportPath.clear();
    return ss.str();
  }
};

TEST_F(DisplayReport, DescribesTheRunningBackEnd) {
  std::string dd = ReportOf({0, 16, 1});
  EXPECT_NE(dd.find("Mode : Window\r\nBpp : 16\r\nVRAM Total : 256.000MB\r\n"), std::string::npos) << dd;
  EXPECT_NE(dd.find("RR : 60\r\n"), std::string::npos) << dd;
  EXPECT_EQ(dd.find("TextureMaxSize"), std::string::npos);
  // DDInit is about to run again within the same test, so the fixture is cycled by hand: TearDown
  // shuts the first back-end down and zeroes the surface table.
  TearDown();
  SetUp();
  std::string d3d = ReportOf({1, 32, 0});
  EXPECT_NE(d3d.find("Mode : Fullscreen\r\nBpp : 32\r\n"), std::string::npos) << d3d;
  EXPECT_NE(d3d.find("TextureMaxSize : (4096,4096)\r\nTextureMaxBlend : (8,8)\r\n"), std::string::npos) << d3d;
  EXPECT_EQ(d3d.find("VRAM"), std::string::npos);
}

}  // namespace
