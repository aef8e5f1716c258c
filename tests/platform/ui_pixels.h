// What the dialogs and boxes draw, read back as pixels: glyphs that stand in for the
// installed fonts, and the main window with the dialog layer over it.
#pragma once

#include <gtest/gtest.h>

#include "platform/draw.h"
#include "platform/gfx_internal.h"
#include "platform/present.h"
#include "platform/text.h"
#include "platform/ui_internal.h"
#include "platform/window_internal.h"

// Glyphs whose line reaches past the height asked for, as the dialogs' faces do at
// their sizes (13 asked: 12 rows above the baseline, 2 below, a cell of 14). A glyph is
// a block from the cell's second row down to the baseline (rows 1 to 11); the underscore
// is the cell's last row (13), as the face draws it.
class BaselineGlyphs : public SyntheticGlyphSource {
public:
  bool Glyph(const std::string &face, int cellHeight, int width, uint32_t cp, bool mono, GlyphImage *out) override {
    if (!SyntheticGlyphSource::Glyph(face, cellHeight, width, cp, mono, out)) return false;
    if (out->width == 0) return true;
    out->top = cp == '_' ? cellHeight : 1;
    out->height = cp == '_' ? 1 : cellHeight - 2;
    out->coverage.assign((size_t)out->width * out->height, 255);
    return true;
  }
  void Cell(const std::string &, int cellHeight, int *ascent, int *descent) override {
    *ascent = cellHeight - 1;
    *descent = 2;
  }
};

// A picture of 640 x 480 whose every pixel is its own colour (x in the low bits, y
// above), handed to the open window and shown there.
inline uint32_t NumberedPixel(int x, int y) { return (uint32_t)(y << 12 | x) ^ 0x800000u; }
inline void ShowNumberedPicture() {
  draw::Image img;
  ASSERT_TRUE(img.Create(draw::Format::X8R8G8B8, 640, 480));
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) draw::WriteRaw(img.canvas, x, y, NumberedPixel(x, y));
  gfx::PresentCanvas(img.canvas);
  ASSERT_TRUE(HostShowPendingFrame());
}

// The main window, 640 x 480 (or the size given, which the picture is fitted to), with
// the dialog layer over it drawing in those glyphs, for the life of the object.
struct ScopedUiWindow {
  BaselineGlyphs glyphs;
  bool bOpen = false;
  explicit ScopedUiWindow(int w = 640, int h = 480) {
    SetGlyphSource(&glyphs);
    bOpen = HostOpenWindow("ui", w, h, false, false);
    if (bOpen) UiAttach(HostSDLWindow(), HostSDLRenderer());
  }
  ~ScopedUiWindow() {
    UiDetach();
    HostCloseWindow();
    SetGlyphSource(nullptr);
  }
  ScopedUiWindow(const ScopedUiWindow &) = delete;
  ScopedUiWindow &operator=(const ScopedUiWindow &) = delete;
};
