// The window's presenter: a still frame is not handed to the window again, a changed one is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/gfx_internal.h"
#include "platform/present.h"
#include "platform/window_internal.h"
#include "ui_pixels.h"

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
  ASSERT_NO_FATAL_FAILURE(ShowNumberedPicture());
  std::vector<uint32_t> out;
  int w = 0, h = 0;
  ASSERT_TRUE(HostReadOutput(&out, &w, &h));
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 1024);
  for (int i = 0; i < 1024; ++i)
    for (int j = 0; j < 1280; ++j) {
      uint32_t want = i < 32 || i >= 992 ? 0 : NumberedPixel(j / 2, (i - 32) / 2);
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

// A 640 x 480 picture on screens whose bands are not whole picture pixels too: the scale
// and the corner worked out from the screen (1680 x 1050: twice, ((1680 - 1280) / 2,
// (1050 - 960) / 2); 2560 x 1440: three times, ((2560 - 1920) / 2, 0)).
struct MapRow {
  int outW, outH, nScale, x, y;
};
const MapRow kMapRows[] = {{1280, 1024, 2, 0, 32}, {1680, 1050, 2, 200, 45}, {2560, 1440, 3, 320, 0}};

// Screen to picture: the pixel the screen point shows, one picture pixel k screen
// pixels wide from the corner; the bands run on past the picture's edges. Picture to
// screen: the top-left screen pixel of the picture pixel.
TEST(PictureMap, ScreenPointsAndPicturePointsGoByTheFit) {
  for (const MapRow &r : kMapRows) {
    SCOPED_TRACE(std::to_string(r.outW) + "x" + std::to_string(r.outH));
    const gfx::PictureMap m = gfx::MapPicture(640, 480, r.outW, r.outH);
    const int k = r.nScale;
    int px = 0, py = 0, ox = 0, oy = 0;
    m.ToPicture(r.x, r.y, &px, &py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    m.ToPicture(r.x + k - 1, r.y + k - 1, &px, &py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    m.ToPicture(r.x + k, r.y + k, &px, &py);
    EXPECT_EQ(px, 1);
    EXPECT_EQ(py, 1);
    m.ToPicture(r.x - 1, r.y - 1, &px, &py);
    EXPECT_EQ(px, -1);
    EXPECT_EQ(py, -1);
    m.ToPicture(r.x + 640 * k - 1, r.y + 480 * k - 1, &px, &py);
    EXPECT_EQ(px, 639);
    EXPECT_EQ(py, 479);
    m.ToPicture(r.x + 640 * k, r.y + 480 * k, &px, &py);
    EXPECT_EQ(px, 640);
    EXPECT_EQ(py, 480);
    // The name dialog's corner and the point it puts the pointer on.
    m.ToOutput(240, 220, &ox, &oy);
    EXPECT_EQ(ox, r.x + 240 * k);
    EXPECT_EQ(oy, r.y + 220 * k);
    m.ToOutput(320, 285, &ox, &oy);
    EXPECT_EQ(ox, r.x + 320 * k);
    EXPECT_EQ(oy, r.y + 285 * k);
    // Every screen pixel of the picture's columns and rows.
    for (int j = -2 * k; j < 642 * k; ++j) {
      m.ToPicture(r.x + j, r.y, &px, &py);
      ASSERT_EQ(px, j >= 0 ? j / k : -((-j + k - 1) / k)) << "column " << r.x + j;
    }
    for (int p = -1; p <= 640; ++p) {
      m.ToOutput(p, p, &ox, &oy);
      ASSERT_EQ(ox, r.x + p * k) << p;
      ASSERT_EQ(oy, r.y + p * k) << p;
    }
    // With fractions (the pointer): the last screen pixel of a picture pixel is still
    // within it.
    float fx = 0, fy = 0;
    m.ToPicture((float)(r.x + 241 * k - 1), (float)(r.y + 221 * k - 1), &fx, &fy);
    EXPECT_GT(fx, 240.0f);
    EXPECT_LT(fx, 241.0f);
    EXPECT_GT(fy, 220.0f);
    EXPECT_LT(fy, 221.0f);
  }
}

// The map says of each screen pixel what the window shows there: the picture pixel it
// names, or black on the bands; on screens of whole multiples and on a smaller one.
TEST(PictureMap, EachScreenPixelShowsThePicturePixelTheMapNames) {
  struct Size {
    int w, h;
  } sizes[] = {{1680, 1050}, {2560, 1440}, {500, 400}};
  for (const Size &sz : sizes) {
    SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
    ScopedHostWindowSized host(sz.w, sz.h);
    ASSERT_TRUE(host.bOpen);
    ASSERT_NO_FATAL_FAILURE(ShowNumberedPicture());
    std::vector<uint32_t> out;
    int w = 0, h = 0;
    ASSERT_TRUE(HostReadOutput(&out, &w, &h));
    ASSERT_EQ(w, sz.w);
    ASSERT_EQ(h, sz.h);
    const gfx::PictureMap m = HostPictureMap();
    ASSERT_EQ(m.srcW, 640);
    ASSERT_EQ(m.srcH, 480);
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j) {
        int px = 0, py = 0;
        m.ToPicture(j, i, &px, &py);
        const bool on = px >= 0 && py >= 0 && px < 640 && py < 480;
        ASSERT_EQ(out[(size_t)i * w + j], on ? NumberedPixel(px, py) : 0u) << "at " << j << "," << i;
      }
    // A picture pixel goes to the first screen pixel that shows it or, shrunk, where
    // it is left out, the one after it: the screen pixel before shows the pixels before.
    for (int p = 0; p < 480; ++p) {
      int ox = 0, oy = 0, px = 0, py = 0;
      m.ToOutput(p, p, &ox, &oy);
      m.ToPicture(ox, oy, &px, &py);
      ASSERT_GE(px, p);
      ASSERT_GE(py, p);
      ASSERT_LE(px, p + 1);
      ASSERT_LE(py, p + 1);
      m.ToPicture(ox - 1, oy - 1, &px, &py);
      ASSERT_LT(px, p);
      ASSERT_LT(py, p);
    }
  }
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
