// The window's presenter: a still frame is not handed to the window again, a changed one is.
#include <gtest/gtest.h>

#include "platform/draw.h"
#include "platform/gfx_internal.h"
#include "platform/present.h"
#include "platform/window_internal.h"

namespace {

struct ScopedHostWindow {
  bool bOpen = HostOpenWindow("present", 64, 48, false, false);
  ~ScopedHostWindow() { HostCloseWindow(); }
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
    // Uncovered: the same frame goes to the window again.
    HostRedraw();
    gfx::PresentCanvas(img.canvas);
    EXPECT_TRUE(HostShowPendingFrame());
  }
}

}  // namespace
