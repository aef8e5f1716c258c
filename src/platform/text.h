// Glyphs for Shift-JIS text. The FreeType source finds faces through fontconfig (the
// Japanese Windows faces map to IPA Gothic); tests use the synthetic source, whose
// glyphs do not depend on the installed fonts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GlyphImage {
  int left = 0, top = 0;  // offset of the bitmap from the pen's cell top-left
  int width = 0, height = 0;
  int advance = 0;               // pen advance in pixels
  std::vector<uint8_t> coverage;  // width × height, 0..255 (0 or 255 when monochrome)
};

class GlyphSource {
public:
  virtual ~GlyphSource() = default;
  // face: Shift-JIS face name; cellHeight: the character cell height in pixels;
  // width: the character width asked for (0 = the face's own aspect).
  virtual bool Glyph(const std::string &face, int cellHeight, int width, uint32_t codepoint, bool mono,
                     GlyphImage *out) = 0;
  // How far a line of glyphs reaches above its baseline (ascent) and below it (descent),
  // in pixels from the cell's top: a source that says nothing keeps every glyph inside
  // the cell asked for, its baseline at the cell's bottom.
  virtual void Cell(const std::string &face, int cellHeight, int *ascent, int *descent) {
    (void)face;
    *ascent = cellHeight;
    *descent = 0;
  }
};

// Null restores the FreeType source.
void SetGlyphSource(GlyphSource *source);
GlyphSource *GetGlyphSource();
// A source set by SetGlyphSource stands in for the installed fonts.
bool GlyphSourceReplaced();

// A glyph is a solid block from the cell's top-left: cellHeight / 2 wide for code points
// below U+0100 and half-width katakana, cellHeight wide for the rest, cellHeight − 1
// high; the space and the ideographic space are empty. The advance is the block width.
class SyntheticGlyphSource : public GlyphSource {
public:
  bool Glyph(const std::string &face, int cellHeight, int width, uint32_t codepoint, bool mono,
             GlyphImage *out) override;
};

// The fontconfig family that stands in for a Windows face name (Shift-JIS).
std::string FontFamilyFor(const std::string &face);
// The code points of Shift-JIS text, one per character; a lead byte without a trail
// byte counts as a single byte.
std::vector<uint32_t> SJISCodepoints(const char *text, int len);
// The font file fontconfig gives for a Windows face name (Shift-JIS), IPA Gothic when
// it has no such face; false when not even that is installed.
bool FontFileFor(const std::string &face, std::string *file, int *index);
