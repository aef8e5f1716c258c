// The window's presenter: a still frame is not handed to the window again, a changed one is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/gfx_internal.h"
#include "platform/present.h"
#include "platform/window_internal.h"

namespace {

struct ScopedHostWindow {
  bool bOpen = HostOpenWindow("present", 64, 48, false, false);
  ~ScopedHostWindow() { HostCloseWindow(); }
};

// A window of the output's size, showing pictures of 640 x 480.
struct ScopedHostWindowSized {
  bool bOpen;
  ScopedHostWindowSized(int w, int h) : bOpen(HostOpenWindow("present", w, h, false, false)) {}
  ~ScopedHostWindowSized() { HostCloseWindow(); }
};

TEST(HostPresenter, AStillFrameIsHandedOverOnceAndAChangedOneAgain) {
  ScopedHostWindow host;
  ASSERT_TRUE(host.bOpen);
  for (draw::Format format : {draw::Format::X8R8G8B8, draw::Format::A8R8G8B8, draw::Format::R5G6B5}) {
    SCOPED_TRACE((int)format);
    draw::Image img;
    ASSERT_TRUE(img.Create(format, 64, 48));
    for (size_t i = 0; i < img.storage.size(); ++i) img.storage[i] = (uint8_t)(i * 7 + 3);
    HostRedraw();  // the last format's frame is forgotten
    gfx::PresentCanvas(img.canvas);
    EXPECT_TRUE(HostShowPendingFrame());
    gfx::PresentCanvas(img.canvas);
    EXPECT_FALSE(HostShowPendingFrame());
    if (format != draw::Format::R5G6B5) {
      // The unused byte is not part of the picture.
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) img.canvas.Row(y)[x * 4 + 3] ^= 0x5A;
      gfx::PresentCanvas(img.canvas);
      EXPECT_FALSE(HostShowPendingFrame());
    }
    // One pixel in the last row, past the wide compare, then one in the first.
    img.canvas.Row(47)[63 * (format == draw::Format::R5G6B5 ? 2 : 4)] ^= 0x10;
    gfx::PresentCanvas(img.canvas);
    EXPECT_TRUE(HostShowPendingFrame());
    img.canvas.Row(0)[0] ^= 0x10;
    gfx::PresentCanvas(img.canvas);
    EXPECT_TRUE(HostShowPendingFrame());
    // Two frames before the window looks: it shows the second, which is then the last.
    img.canvas.Row(5)[0] ^= 0x10;
    gfx::PresentCanvas(img.canvas);
    img.canvas.Row(6)[0] ^= 0x10;
    gfx::PresentCanvas(img.canvas);
    EXPECT_TRUE(HostShowPendingFrame());
    std::vector<uint32_t> out;
    int w = 0, h = 0;
    ASSERT_TRUE(HostReadOutput(&out, &w, &h));
    ASSERT_EQ(w, 64);
    EXPECT_EQ(out[6 * 64], draw::RawToARGB(format, draw::ReadRaw(img.canvas, 0, 6), nullptr) & 0xFFFFFF);
    gfx::PresentCanvas(img.canvas);
    EXPECT_FALSE(HostShowPendingFrame());
    // Uncovered: the same frame goes to the window again.
    HostRedraw();
    gfx::PresentCanvas(img.canvas);
    EXPECT_TRUE(HostShowPendingFrame());
  }
}

// The window's thread takes frames when it gets to them: a frame drawn is not on the
// window until it was taken, and a frame that drew the picture already shown is.
TEST(HostPresenter, TheShownFrameIsTheNewestOnTheWindow) {
  ScopedHostWindow host;
  ASSERT_TRUE(host.bOpen);
  draw::Image img;
  ASSERT_TRUE(img.Create(draw::Format::X8R8G8B8, 64, 48));
  for (size_t i = 0; i < img.storage.size(); ++i) img.storage[i] = (uint8_t)(i * 5 + 1);
  HostRedraw();  // an earlier test's frame is forgotten
  const long before = HostShownFrame();
  struct STEP {
    const char *what;
    bool bChange, bShow;
    long nShown;  // after the frame (and its show)
  };
  // Frames 101 to 106 in turn.
  const STEP steps[] = {
      {"a new picture, not yet taken", true, false, before},
      {"another, the first still waiting", true, false, before},
      {"the same again, the second still waiting", false, false, before},
      {"the same, then the window takes it", false, true, 104},
      {"the same as shown", false, false, 105},
      {"a new one, then the window takes it", true, true, 106},
  };
  long frame = 100;
  for (const STEP &s : steps) {
    SCOPED_TRACE(s.what);
    HostTagFrame(++frame);
    if (s.bChange) img.canvas.Row(0)[0] ^= 0x10;
    gfx::PresentCanvas(img.canvas);
    if (s.bShow) {
      EXPECT_TRUE(HostShowPendingFrame());
    }
    EXPECT_EQ(HostShownFrame(), s.nShown);
  }
}

}  // namespace

namespace {

// The picture on a larger output: the largest whole multiple that fits, centred; on a
// smaller one, the largest size of the same shape.
TEST(PictureFit, WholeMultiplesLetterboxedAndCentred) {
  struct Case {
    int outW, outH, x, y, w, h;
  } cases[] = {
      {640, 480, 0, 0, 640, 480},       // the picture's own size
      {1280, 1024, 0, 32, 1280, 960},   // twice, a band of 32 above and below
      {1920, 1080, 320, 60, 1280, 960}, // twice, bands on all four sides
      {1920, 1440, 0, 0, 1920, 1440},   // three times exactly
      {1279, 1023, 319, 271, 640, 480}, // just short of twice: once, centred
      {2560, 1440, 320, 0, 1920, 1440}, // three times, bands at the sides
      {320, 480, 0, 120, 320, 240},     // smaller: shrunk to the width
      {640, 240, 160, 0, 320, 240},     // smaller: shrunk to the height
  };
  for (const Case &c : cases) {
    gfx::PictureFit f = gfx::FitPicture(640, 480, c.outW, c.outH);
    EXPECT_EQ(std::to_string(f.x) + "," + std::to_string(f.y) + " " + std::to_string(f.w) + "x" + std::to_string(f.h),
              std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" + std::to_string(c.h))
        << "output " << c.outW << "x" << c.outH;
  }
}

// A picture whose every pixel is its own colour (x in the low bits, y above).
std::vector<uint32_t> NumberedPicture(int w, int h) {
  std::vector<uint32_t> px((size_t)w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[(size_t)y * w + x] = (uint32_t)(y << 12 | x);
  return px;
}

// Output pixel (j, i) of the scaled picture is source pixel (floor(j × sw / dw), floor(i × sh / dh)).
TEST(PictureFit, NearestScalingTakesTheSourcePixelUnderEachOutputPixel) {
  const int sw = 10, sh = 6;
  std::vector<uint32_t> src = NumberedPicture(sw, sh);
  struct Case {
    int dw, dh;
  } cases[] = {{10, 6}, {20, 12}, {30, 18}, {5, 3}, {7, 4}, {13, 9}};
  for (const Case &c : cases) {
    const int pitch = c.dw + 3;  // rows wider than the picture keep their padding
    std::vector<uint32_t> out((size_t)pitch * c.dh, 0xABCDEF);
    gfx::ScaleNearest(src.data(), sw, sh, sw, out.data(), c.dw, c.dh, pitch);
    for (int i = 0; i < c.dh; ++i)
      for (int j = 0; j < pitch; ++j) {
        uint32_t want = j < c.dw ? (uint32_t)((i * sh / c.dh) << 12 | (j * sw / c.dw)) : 0xABCDEF;
        ASSERT_EQ(out[(size_t)i * pitch + j], want) << c.dw << "x" << c.dh << " at " << j << "," << i;
      }
  }
}

// Full screen at 1280 x 1024: each picture pixel is a 2 x 2 square of its own colour
// (no filtering mixes neighbours), the picture starts 32 rows down, and the bands above
// and below are black.
void FullScreenOutputShowsWholePixels() {
  ScopedHostWindowSized host(1280, 1024);
  ASSERT_TRUE(host.bOpen);
  draw::Image img;
  ASSERT_TRUE(img.Create(draw::Format::X8R8G8B8, 640, 480));
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) draw::WriteRaw(img.canvas, x, y, (uint32_t)(y << 12 | x) ^ 0x800000u);
  gfx::PresentCanvas(img.canvas);
  ASSERT_TRUE(HostShowPendingFrame());
  std::vector<uint32_t> out;
  int w = 0, h = 0;
  ASSERT_TRUE(HostReadOutput(&out, &w, &h));
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 1024);
  for (int i = 0; i < 1024; ++i)
    for (int j = 0; j < 1280; ++j) {
      uint32_t want = i < 32 || i >= 992 ? 0 : (uint32_t)((i - 32) / 2 << 12 | j / 2) ^ 0x800000u;
      ASSERT_EQ(out[(size_t)i * 1280 + j], want) << "at " << j << "," << i;
    }
}

// Either way to the output: scaled into the window's own image, or through a texture.
TEST(HostPresenter, AFullScreenOutputShowsWholePixelsBetweenBlackBands) {
  for (bool bImage : {true, false}) {
    SCOPED_TRACE(bImage ? "window image" : "texture");
    HostUseWindowImage(bImage);
    FullScreenOutputShowsWholePixels();
  }
  HostUseWindowImage(true);
}

}  // namespace

namespace {

// A 16-bit back buffer reaches the presenter with every pixel as draw::RawToARGB reads it.
TEST(HostPresenter, SixteenBitFramesArriveAsTheirPixelsRead) {
  NullPresenter capture;
  SetPresenter(&capture);
  for (draw::Format format : {draw::Format::R5G6B5, draw::Format::A1R5G5B5, draw::Format::X1R5G5B5}) {
    SCOPED_TRACE((int)format);
    draw::Image img;
    ASSERT_TRUE(img.Create(format, 257, 3));
    for (int i = 0; i < 257 * 3; ++i) draw::WriteRaw(img.canvas, i % 257, i / 257, (uint32_t)(i * 85 + 7) & 0xFFFF);
    gfx::PresentCanvas(img.canvas);
    PresentedFrame f = capture.Last();
    ASSERT_EQ(f.width, 257);
    for (int i = 0; i < 257 * 3; ++i)
      ASSERT_EQ(f.pixels[(size_t)i],
                draw::RawToARGB(format, draw::ReadRaw(img.canvas, i % 257, i / 257), nullptr) & 0xFFFFFF)
          << "pixel " << i;
  }
  SetPresenter(nullptr);
}

}  // namespace
