// The dialog layer over a picture shown on a larger screen: it is drawn on the picture
// at the picture's own size and scaled with it, so that the screen shows, at every
// pixel, what a screen of the picture's size shows at the picture pixel under it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_pixels.h"

namespace {

// What the window shows with the save dialog over a picture of 640 x 480 whose every
// pixel is its own colour.
std::vector<uint32_t> SaveDialogOverPicture(int *pW, int *pH) {
  ShowNumberedPicture();
  ui::FileBrowser b;
  b.save = true;
  b.name.text = "a_b";
  b.name.caret = b.name.anchor = 1;
  b.focus = ui::kFocusName;
  ui::DrawBrowserOverPicture(b, 3);
  std::vector<uint32_t> px;
  EXPECT_TRUE(HostReadOutput(&px, pW, pH));
  return px;
}

// The screens, and the picture's scale and corner on each, worked out from its size:
// the largest whole multiple that fits, centred.
TEST(DialogsOnTheFit, EachScreenPixelShowsWhatThePicturesOwnSizeShowsUnderIt) {
  int w = 0, h = 0;
  std::vector<uint32_t> own;
  {
    ScopedUiWindow window;
    ASSERT_TRUE(window.bOpen);
    own = SaveDialogOverPicture(&w, &h);
  }
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  // The dialog stands in the middle of the picture, over it.
  ASSERT_NE(own[(size_t)240 * 640 + 320], NumberedPixel(320, 240));
  const struct {
    int w, h, k, x0, y0;
  } screens[] = {{1280, 1024, 2, 0, 32}, {1680, 1050, 2, 200, 45}, {2560, 1440, 3, 320, 0}};
  for (const auto &s : screens) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    ScopedUiWindow window(s.w, s.h);
    ASSERT_TRUE(window.bOpen);
    const std::vector<uint32_t> shown = SaveDialogOverPicture(&w, &h);
    ASSERT_EQ(w, s.w);
    ASSERT_EQ(h, s.h);
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j) {
        const int x = j - s.x0, y = i - s.y0;
        const bool on = x >= 0 && y >= 0 && x < 640 * s.k && y < 480 * s.k;
        const uint32_t want = on ? own[(size_t)(y / s.k) * 640 + (size_t)(x / s.k)] : 0u;
        ASSERT_EQ(shown[(size_t)i * w + j], want) << "at " << j << "," << i;
      }
  }
}

}  // namespace
