// qv_trace's PNG writer: what it writes reads back through libpng pixel for pixel.
#include "../../tools/trace/png_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "png_read.h"

namespace {

TEST(TracePng, WrittenPixelsReadBackThroughLibpng) {
  // Every channel value in some pixel, the top byte of each pixel ignored.
  const int w = 37, h = 11;
  std::vector<uint32_t> xrgb((size_t)w * h);
  for (size_t i = 0; i < xrgb.size(); ++i)
    xrgb[i] = 0xAB000000u | (uint32_t)(i * 7 % 256) << 16 | (uint32_t)(255 - i % 256) << 8 | (uint32_t)(i * 13 % 256);
  const std::string path = ::testing::TempDir() + "/trace_png_test.png";
  ASSERT_TRUE(WritePNG(path, xrgb.data(), w, h));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  int type = -1, depth = -1;
  ASSERT_TRUE(PNGHeader(path, &type, &depth));
  EXPECT_EQ(type, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(depth, 8);
  PNG_PICTURE pic = ReadPNG(path);
  ASSERT_EQ(pic.error, "");
  ASSERT_EQ(pic.width, w);
  ASSERT_EQ(pic.height, h);
  for (size_t i = 0; i < xrgb.size(); ++i) ASSERT_EQ(pic.xrgb[i], xrgb[i] & 0xFFFFFF) << "pixel " << i;
  std::filesystem::remove(path);
}

TEST(TracePng, AnUnwritableFolderFailsAndLeavesNothing) {
  const uint32_t px[4] = {0, 1, 2, 3};
  EXPECT_FALSE(WritePNG(::testing::TempDir() + "/no_such_folder/x.png", px, 2, 2));
  EXPECT_FALSE(WritePNG(::testing::TempDir() + "/empty.png", px, 0, 2));
  EXPECT_FALSE(std::filesystem::exists(::testing::TempDir() + "/empty.png"));
}

}  // namespace
