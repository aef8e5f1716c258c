// Glyphs from FreeType, faces found through fontconfig.
#include "platform/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "platform/base.h"

namespace {

// Guards the code point cache in PairCodepoint; the FreeType source has a mutex of its own.
std::mutex g_TextMutex;

// Decodes the first character only. E3 81 82 gives 0x3000 | 0x40 | 0x02 = U+3042. Empty or cut-off
// text and a stray continuation byte give '?'.
uint32_t DecodeUTF8(const std::string &s) {
  if (s.empty()) return '?';
  const unsigned char *p = (const unsigned char *)s.data();
  if (p[0] < 0x80) return p[0];
  if ((p[0] & 0xE0) == 0xC0 && s.size() >= 2) return (p[0] & 0x1F) << 6 | (p[1] & 0x3F);
  if ((p[0] & 0xF0) == 0xE0 && s.size() >= 3) return (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
  if ((p[0] & 0xF8) == 0xF0 && s.size() >= 4)
    return (p[0] & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
  return '?';
}

// Converts one two-byte character and remembers the result, '?' included. The key is the byte pair
// itself, 0x82 0xA0 becoming 0x82A0, so the cache cannot outgrow 65536 entries.
uint32_t PairCodepoint(unsigned char lead, unsigned char trail) {
  static std::unordered_map<uint32_t, uint32_t> cache;
  uint32_t key = (uint32_t)lead << 8 | trail;
  std::lock_guard<std::mutex> lock(g_TextMutex);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  char two[3] = {(char)lead, (char)trail, 0};
  uint32_t cp = DecodeUTF8(SJISToUTF8(std::string(two, 2)));
  cache[key] = cp;
  return cp;
}

// Renders glyphs on demand and keeps them. Glyph takes m_Mutex for its whole run, and Render and
// Face rely on that; Match touches no member and can be called without it.
class FreeTypeSource : public GlyphSource {
public:
  ~FreeTypeSource() override {
    // Faces go before the library, because FT_Done_FreeType frees the faces still open and would
    // leave these pointers dangling.
    for (auto &f : m_Faces)
      if (f.second) FT_Done_Face(f.second);
    if (m_Library) FT_Done_FreeType(m_Library);
  }

  bool Glyph(const std::string &face, int cellHeight, int width, uint32_t cp, bool mono, GlyphImage *out) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Text is drawn again every frame: each glyph is rendered once and kept.
    GlyphKey key{face, cellHeight, width, cp, mono};
    // Failures are kept too, so a glyph that cannot be rendered is not tried again on every draw.
    auto hit = m_Rendered.find(key);
    if (hit != m_Rendered.end()) {
      *out = hit->second.image;
      return hit->second.ok;
    }
    // A full cache is emptied whole. This has to come before the new entry is made, since r refers
    // into the map.
    if (m_Rendered.size() >= 8192) m_Rendered.clear();
    Rendered &r = m_Rendered[key];
    r.ok = Render(face, cellHeight, width, cp, mono, &r.image);
    *out = r.image;
    return r.ok;
  }

private:
  struct GlyphKey {
    std::string face;
    int cellHeight, width;
    uint32_t cp;
    bool mono;
    // Every argument that changes the picture takes part in the order; one left out would make
    // different glyphs share an entry. The face name comes last, so strings are compared only when
    // the numbers tie.
    bool operator<(const GlyphKey &o) const {
      return std::tie(cp, cellHeight, width, mono, face) < std::tie(o.cp, o.cellHeight, o.width, o.mono, o.face);
    }
  };
  struct Rendered {
    bool ok = false;
    GlyphImage image;
  };
  std::map<GlyphKey, Rendered> m_Rendered;

  bool Render(const std::string &face, int cellHeight, int width, uint32_t cp, bool mono, GlyphImage *out) {
    *out = GlyphImage();
    if (cellHeight <= 0 || cellHeight > 1024) return false;
    FT_Face f = Face(FontFamilyFor(face));
    if (!f) return false;
    // The cell height is the face's Windows ascent plus descent, as the Windows faces are sized.
    int asc = f->ascender, desc = -f->descender;
    // Without this table, or with zeros in it, the face's own ascender and descender stand.
    if (TT_OS2 *os2 = (TT_OS2 *)FT_Get_Sfnt_Table(f, FT_SFNT_OS2)) {
      if (os2->usWinAscent + os2->usWinDescent > 0) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
      }
    }
    if (asc + desc <= 0) return false;
    // Turns the cell height into an em size. With 1000 units per em, ascent 880 and descent 320, a
    // 24-pixel cell gives 24 × 1000 / 1200 = 20, and the baseline below rounds 17.6 to 18.
    int ppem = std::max(1, (int)((int64_t)cellHeight * f->units_per_EM / (asc + desc)));
    // The width asked for is that of a half-em character: 8 gives a 16-pixel em. With 0, FreeType
    // uses the vertical size for both directions.
    int ppemX = width > 0 ? std::max(1, width * 2) : 0;
    if (FT_Set_Pixel_Sizes(f, ppemX, ppem)) return false;
    int baseline = (int)(((int64_t)asc * ppem + f->units_per_EM / 2) / f->units_per_EM);
    FT_Int32 flags = FT_LOAD_RENDER | (mono ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Char(f, cp, flags)) return false;
    FT_GlyphSlot g = f->glyph;
    // Advances are in 1/64 pixel, rounded to nearest: 680 becomes 712 >> 6 = 11.
    out->advance = (int)((g->advance.x + 32) >> 6);
    out->left = g->bitmap_left;
    // FreeType measures bitmap_top upward from the baseline, while the cell counts down: baseline
    // 18 and top 15 put the first row at 3.
    out->top = baseline - g->bitmap_top;
    out->width = (int)g->bitmap.width;
    out->height = (int)g->bitmap.rows;
    out->coverage.assign((size_t)out->width * out->height, 0);
    for (int y = 0; y < out->height; ++y) {
      const unsigned char *row = g->bitmap.buffer + (ptrdiff_t)y * g->bitmap.pitch;
      for (int x = 0; x < out->width; ++x) {
        // One-bit rows hold the leftmost pixel in the highest bit: x = 10 is bit 5 of byte 1. The
        // bitmap's own mode decides, not the mono flag, since a face's embedded bitmaps may be
        // one-bit in either case.
        uint8_t v = g->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0)
                                                                : row[x];
        out->coverage[(size_t)y * out->width + x] = v;
      }
    }
    return true;
  }

  FT_Face Face(const std::string &family) {
    auto it = m_Faces.find(family);
    if (it != m_Faces.end()) return it->second;
    FT_Face face = nullptr;
    if (!m_Library && FT_Init_FreeType(&m_Library)) m_Library = nullptr;
    std::string file;
    int index = 0;
    if (m_Library && Match(family, &file, &index)) FT_New_Face(m_Library, file.c_str(), index, &face);
    // A null face is stored as well, so a family that failed to open is not searched for again.
    m_Faces[family] = face;
    return face;
  }

public:
  // A family that fontconfig does not really have falls back to IPA Gothic.
  static bool Match(const std::string &family, std::string *file, int *index) {
    for (const std::string &name : {family, std::string("IPAGothic")}) {
      FcPattern *pat = FcNameParse((const FcChar8 *)name.c_str());
      if (!pat) continue;
      FcConfigSubstitute(nullptr, pat, FcMatchPattern);
      FcDefaultSubstitute(pat);
      FcResult res;
      FcPattern *m = FcFontMatch(nullptr, pat, &res);
      FcPatternDestroy(pat);
      if (!m) continue;
      FcChar8 *fam = nullptr, *path = nullptr;
      int idx = 0;
      // Fontconfig answers with its nearest font even when the family is not installed, so the
      // name it returns has to be compared with the one asked for.
      bool same = FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch && fam && name == (const char *)fam;
      // The family may be listed under another of its names.
      for (int k = 1; !same && FcPatternGetString(m, FC_FAMILY, k, &fam) == FcResultMatch; ++k)
        same = fam && name == (const char *)fam;
      bool ok = FcPatternGetString(m, FC_FILE, 0, &path) == FcResultMatch && path;
      FcPatternGetInteger(m, FC_INDEX, 0, &idx);
      // In the fallback round the name need not agree; the font found is taken as long as it has a
      // file. The path belongs to the pattern and is copied before that is destroyed.
      if (ok && (same || name == "IPAGothic")) {
        *file = (const char *)path;
        *index = idx;
        FcPatternDestroy(m);
        return true;
      }
      FcPatternDestroy(m);
    }
    return false;
  }

private:
  std::mutex m_Mutex;
  FT_Library m_Library = nullptr;
  std::map<std::string, FT_Face> m_Faces;
};

// Not owned here: whoever sets a source keeps it alive while it is in use.
GlyphSource *g_Source = nullptr;

}  // namespace

void SetGlyphSource(GlyphSource *source) { g_Source = source; }

bool GlyphSourceReplaced() { return g_Source != nullptr; }

GlyphSource *GetGlyphSource() {
  if (g_Source) return g_Source;
  // Made on first use and kept, so its cached glyphs survive a switch to another source and back.
  static FreeTypeSource freetype;
  return &freetype;
}

bool SyntheticGlyphSource::Glyph(const std::string &, int cellHeight, int, uint32_t cp, bool, GlyphImage *out) {
  *out = GlyphImage();
  if (cellHeight <= 0 || cellHeight > 1024) return false;
  // A height of 16 gives an 8 × 15 block for 'A' and 16 × 15 for U+3042.
  bool half = cp < 0x100 || (cp >= 0xFF61 && cp <= 0xFF9F);
  out->advance = half ? cellHeight / 2 : cellHeight;
  if (cp == 0x20 || cp == 0x3000) return true;
  out->width = out->advance;
  out->height = cellHeight - 1;
  out->coverage.assign((size_t)out->width * out->height, 255);
  return true;
}

std::string FontFamilyFor(const std::string &face) {
  std::string utf8 = SJISToUTF8(face);
  auto is = [&](const char *name) { return utf8 == name; };
  if (utf8.empty() || is(u8"ＭＳ ゴシック")) return "IPAGothic";
  if (is(u8"ＭＳ Ｐゴシック")) return "IPAPGothic";
  return utf8;
}

bool FontFileFor(const std::string &face, std::string *file, int *index) {
  return FreeTypeSource::Match(FontFamilyFor(face), file, index);
}

// Bytes 82 A0 41 B1 give U+3042, U+0041 and U+FF71. The length alone ends the text; a zero byte
// inside it is a character like the others.
std::vector<uint32_t> SJISCodepoints(const char *text, int len) {
  std::vector<uint32_t> out;
  if (!text) return out;
  for (int i = 0; i < len;) {
    unsigned char c = (unsigned char)text[i];
    if (IsSJISLeadByte(c) && i + 1 < len && IsSJISTrailByte((unsigned char)text[i + 1])) {
      out.push_back(PairCodepoint(c, (unsigned char)text[i + 1]));
      i += 2;
      continue;
    }
    // Single bytes A1 to DF map in order onto the half-width block from U+FF61. A lead byte at the
    // very end becomes '?'.
    if (c >= 0xA1 && c <= 0xDF) out.push_back(0xFF61 + (c - 0xA1));
    else if (c < 0x80) out.push_back(c);
    else out.push_back('?');
    ++i;
  }
  return out;
}
