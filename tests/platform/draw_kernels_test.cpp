// The row kernels of fills, copies and stretches against the per-pixel path: every
// kernel must leave exactly the bytes the per-pixel path leaves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/draw.h"

using namespace draw;

namespace {

// Puts the kernels back as they were when a test leaves.
struct KernelsGuard {
  Kernels was = UseKernels(Kernels::AVX2);
  ~KernelsGuard() { UseKernels(was); }
};

struct Rng {
  uint32_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  int Below(int n) { return (int)(Next() % (uint32_t)n); }
};

const Format kFormats[] = {Format::P8,     Format::R5G6B5,   Format::A1R5G5B5, Format::X1R5G5B5,
                           Format::R8G8B8, Format::X8R8G8B8, Format::A8R8G8B8};
const char *kFormatNames[] = {"P8", "R5G6B5", "A1R5G5B5", "X1R5G5B5", "R8G8B8", "X8R8G8B8", "A8R8G8B8"};

uint32_t RawMask(Format f) {
  int bpp = BytesPerPixel(f);
  return bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1;
}

// A source of runs of the key and of other values, so that groups are all key, none, or
// mixed, wherever they start.
void Paint(const Canvas &c, Rng &rng, uint32_t key) {
  uint32_t mask = RawMask(c.format);
  for (int y = 0; y < c.height; ++y) {
    int x = 0;
    while (x < c.width) {
      int run = 1 + rng.Below(12);
      bool keyed = rng.Below(2) == 0;
      for (int i = 0; i < run && x < c.width; ++i, ++x) {
        uint32_t v = rng.Next() & mask;
        if (v == key) v ^= 1;
        WriteRaw(c, x, y, keyed ? key : v);
      }
    }
  }
}

// Where two images' bytes first differ, as "row r, byte b" ("" when they are the same).
std::string FirstDifference(const Image &a, const Image &b) {
  for (size_t i = 0; i < a.storage.size() && i < b.storage.size(); ++i)
    if (a.storage[i] != b.storage[i])
      return "row " + std::to_string(i / a.canvas.pitch) + ", byte " + std::to_string(i % a.canvas.pitch);
  return a.storage.size() == b.storage.size() ? "" : "sizes";
}

// Runs draw with the per-pixel path and with each kernel onto copies of one target;
// every kernel must leave the same bytes.
void ExpectKernelsEqualPerPixel(const Image &target, const std::function<void(const Canvas &)> &draw) {
  Image want = target;
  want.canvas.bits = want.storage.data();
  UseKernels(Kernels::PerPixel);
  draw(want.canvas);
  for (Kernels k : {Kernels::SSE2, Kernels::AVX2}) {
    SCOPED_TRACE(k == Kernels::SSE2 ? "SSE2" : "AVX2");
    Image got = target;
    got.canvas.bits = got.storage.data();
    UseKernels(k);
    draw(got.canvas);
    ASSERT_EQ(FirstDifference(got, want), "");
  }
}

TEST(DrawKernels, FillsCopiesAndStretchesEqualThePerPixelPath) {
  KernelsGuard guard;
  Rng rng{12345};
  for (size_t fi = 0; fi < std::size(kFormats); ++fi) {
    Format f = kFormats[fi];
    SCOPED_TRACE(kFormatNames[fi]);
    uint32_t key = rng.Next() & RawMask(f);
    Image src, target;
    src.Create(f, 72, 6);
    target.Create(f, 80, 7);
    Paint(src.canvas, rng, key);
    Paint(target.canvas, rng, key ^ 2);
    for (int w = 0; w <= 67; ++w) {
      SCOPED_TRACE("width " + std::to_string(w));
      int h = 1 + w % 5;
      int dx = 1 + rng.Below(80 - std::max(w, 2)), dy = rng.Below(3);
      int sx = std::min(rng.Below(72 - w + 1) | 1, 72 - w);  // mostly odd
      uint32_t fill = rng.Next() & RawMask(f);
      uint32_t absent = key ^ 0x5A;  // a key the source may or may not hold: Paint avoided only key
      ExpectKernelsEqualPerPixel(target, [&](const Canvas &c) { Fill(c, dx, dy, w, h, fill); });
      for (const uint32_t *k : std::initializer_list<const uint32_t *>{nullptr, &key, &absent}) {
        SCOPED_TRACE(k == nullptr ? "no key" : k == &key ? "key present" : "other key");
        ExpectKernelsEqualPerPixel(target, [&](const Canvas &c) { Copy(c, dx, dy, src.canvas, sx, 0, w, h, k); });
        // Clipped on the left and right of the target.
        ExpectKernelsEqualPerPixel(target, [&](const Canvas &c) { Copy(c, -3, dy, src.canvas, sx, 1, w, h, k); });
        ExpectKernelsEqualPerPixel(target, [&](const Canvas &c) { Copy(c, 80 - w / 2, dy, src.canvas, sx, 0, w, h, k); });
        if (w == 0) continue;
        // Stretched up and down, mirrored (a negative source width runs back from sx),
        // mirrored at the same size, and turned upside down.
        int sw = std::max(1, w / 2);
        ExpectKernelsEqualPerPixel(target, [&](const Canvas &c) { Stretch(c, dx, dy, w, h, src.canvas, sx, 0, sw, 3, k); });
        ExpectKernelsEqualPerPixel(target, [&](const Canvas &c) { Stretch(c, 1, 0, 67, 7, src.canvas, sx, 1, w, 5, k); });
        ExpectKernelsEqualPerPixel(target, [&](const Canvas &c) { Stretch(c, dx, dy, w, h, src.canvas, sx + w, 0, -w, h, k); });
        ExpectKernelsEqualPerPixel(target, [&](const Canvas &c) { Stretch(c, dx - 2, dy, w + 5, h, src.canvas, sx + sw, 0, -sw, h, k); });
        ExpectKernelsEqualPerPixel(target, [&](const Canvas &c) { Stretch(c, dx, dy, w, h, src.canvas, sx, 6, w, -h, k); });
        // Columns outside the source are left alone.
        ExpectKernelsEqualPerPixel(target, [&](const Canvas &c) { Stretch(c, dx, dy, w, h, src.canvas, 0, 0, -w, h, k); });
      }
    }
  }
}

TEST(DrawKernels, ACopyOntoItsOwnSourceReadsTheSourceAsItWas) {
  KernelsGuard guard;
  Rng rng{777};
  for (Format f : {Format::P8, Format::R5G6B5, Format::R8G8B8, Format::X8R8G8B8}) {
    uint32_t key = rng.Next() & RawMask(f);
    Image im;
    im.Create(f, 40, 12);
    Paint(im.canvas, rng, key);
    struct Move {
      int dx, dy, sx, sy, w, h, dw, dh;
    } moves[] = {
        {3, 0, 0, 0, 33, 12, 33, 12},  // right along the same rows
        {0, 0, 5, 0, 35, 12, 35, 12},  // left along the same rows
        {2, 3, 0, 0, 30, 9, 30, 9},    // down and right
        {0, 0, 1, 2, 30, 9, 30, 9},    // up and left
        {4, 1, 0, 0, 17, 6, 34, 11},   // stretched onto itself
    };
    for (const Move &m : moves)
      for (const uint32_t *k : std::initializer_list<const uint32_t *>{nullptr, &key})
        for (Kernels kernels : {Kernels::PerPixel, Kernels::SSE2, Kernels::AVX2}) {
          UseKernels(kernels);
          Image apart = im, self = im;
          apart.canvas.bits = apart.storage.data();
          self.canvas.bits = self.storage.data();
          Image before = im;
          before.canvas.bits = before.storage.data();
          if (m.w == m.dw) {
            Copy(apart.canvas, m.dx, m.dy, before.canvas, m.sx, m.sy, m.w, m.h, k);
            Copy(self.canvas, m.dx, m.dy, self.canvas, m.sx, m.sy, m.w, m.h, k);
          } else {
            Stretch(apart.canvas, m.dx, m.dy, m.dw, m.dh, before.canvas, m.sx, m.sy, m.w, m.h, k);
            Stretch(self.canvas, m.dx, m.dy, m.dw, m.dh, self.canvas, m.sx, m.sy, m.w, m.h, k);
          }
          EXPECT_EQ(FirstDifference(self, apart), "") << (int)f << " " << m.dx << "," << m.dy << " kernels " << (int)kernels;
        }
  }
}

}  // namespace

namespace {

// Opaque copies onto a target whose unused byte is left loose move the texels' rows as
// they are; once settled, the target holds exactly what the strict copy writes.
TEST(DrawKernels, AnOpaqueCopyWithALooseUnusedByteSettlesToTheStrictCopy) {
  KernelsGuard guard;
  Rng rng{99};
  Image tex;
  tex.Create(Format::A8R8G8B8, 64, 16);
  Paint(tex.canvas, rng, 0);  // every alpha byte, 0 included
  for (Kernels k : {Kernels::SSE2, Kernels::AVX2}) {
    UseKernels(k);
    for (int w : {1, 7, 31, 64}) {
      Image strict, loose;
      for (Image *im : {&strict, &loose}) {
        im->Create(Format::X8R8G8B8, 70, 18);
        Paint(im->canvas, rng, 0);
        SettleUnusedByte(im->canvas);
      }
      Fill(strict.canvas, 0, 0, 70, 18, 0xFF102030);
      Fill(loose.canvas, 0, 0, 70, 18, 0xFF102030);
      bool flag = false;
      loose.canvas.unusedByteLoose = &flag;
      Shading s;
      s.texture = &tex.canvas;
      s.alphaOp = OP_DISABLE;
      Vertex q[4] = {{2.5f, 1.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                     {2.5f, 17.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                     {2.5f + w, 1.5f, 0, 1, 0xFFFFFFFF, w / 64.0f, 0},
                     {2.5f + w, 17.5f, 0, 1, 0xFFFFFFFF, w / 64.0f, 1}};
      DrawStrip(strict.canvas, q, 4, s);
      DrawStrip(loose.canvas, q, 4, s);
      EXPECT_TRUE(flag);
      SettleUnusedByte(loose.canvas);
      EXPECT_FALSE(flag);
      EXPECT_EQ(FirstDifference(loose, strict), "") << "width " << w;
    }
  }
}

}  // namespace

namespace {

// Rectangles without a texture combine one colour: filled where blending leaves it as it
// is, blended pixel by pixel otherwise, exactly as the per-pixel path draws them.
TEST(DrawKernels, UntexturedRectanglesEqualThePerPixelPath) {
  KernelsGuard guard;
  Rng rng{5};
  struct Case {
    uint32_t diffuse;
    bool blend;
    int srcBlend;
  } cases[] = {
      {0xFF336699, false, BLEND_SRCALPHA}, {0xFF336699, true, BLEND_SRCALPHA}, {0x00336699, true, BLEND_SRCALPHA},
      {0x80336699, true, BLEND_SRCALPHA},  {0x80336699, false, BLEND_SRCALPHA}, {0x80336699, true, 2},
      {0x01FFFFFF, true, BLEND_SRCALPHA},  {0x33000040, true, BLEND_SRCALPHA},  {0xFE00FF00, true, BLEND_SRCALPHA},
      {0x7F102030, true, BLEND_SRCALPHA},
  };
  for (Format f : {Format::R5G6B5, Format::A1R5G5B5, Format::X1R5G5B5, Format::R8G8B8, Format::X8R8G8B8,
                   Format::A8R8G8B8})
    for (const Case &c : cases) {
      Image target;
      target.Create(f, 50, 9);
      Paint(target.canvas, rng, 0);
      Shading s;
      s.blend = c.blend;
      s.srcBlend = c.srcBlend;
      Vertex q[4] = {{1.5f, 0.5f, 0, 1, c.diffuse, 0, 0},
                     {1.5f, 8.5f, 0, 1, c.diffuse, 0, 1},
                     {44.5f, 0.5f, 0, 1, c.diffuse, 1, 0},
                     {44.5f, 8.5f, 0, 1, c.diffuse, 1, 1}};
      ExpectKernelsEqualPerPixel(target, [&](const Canvas &cv) { DrawStrip(cv, q, 4, s); });
    }
}

}  // namespace

namespace {

// The devices' two texture formats (A8R8G8B8 at 32 bits, A1R5G5B5 at 16) onto targets of
// the same depth, and the states they draw in: copies, keyed blends, opaque copies, and
// texels modulated or faded by the diffuse colour.
struct TexturePair {
  Format texture, target;
};
const TexturePair kTexturePairs[] = {{Format::A8R8G8B8, Format::X8R8G8B8}, {Format::A8R8G8B8, Format::A8R8G8B8},
                                     {Format::A1R5G5B5, Format::A1R5G5B5}, {Format::A1R5G5B5, Format::R5G6B5}};
struct TextureState {
  const char *name;
  bool blend;
  int alphaOp;
  uint32_t diffuse;
};
const TextureState kTextureStates[] = {{"copy", false, OP_SELECTARG1, 0xFFFFFFFF},
                                       {"keyed blend", true, OP_SELECTARG1, 0xFFFFFFFF},
                                       {"opaque", true, OP_DISABLE, 0xFFFFFFFF},
                                       {"modulated", true, OP_MODULATE, 0x80FF8040},
                                       {"faded by half", true, OP_MODULATE, 0x80FFFFFF},
                                       {"faded nearly away", true, OP_MODULATE, 0x01FFFFFF},
                                       {"faded a little", true, OP_MODULATE, 0xFEFFFFFF}};

// A texture as the devices load a colour-keyed picture: at 32 bits its texels have alpha
// 0 or 255 only, but for one in nTranslucent (0: none) of alpha 128.
void PaintTexture(Image &tex, Rng &rng, int nTranslucent) {
  Paint(tex.canvas, rng, 0);
  if (tex.canvas.format != Format::A8R8G8B8) return;
  for (int y = 0; y < tex.canvas.height; ++y)
    for (int x = 0; x < tex.canvas.width; ++x) {
      uint32_t v = ReadRaw(tex.canvas, x, y), a = v & 0x1000000 ? 0xFF000000u : 0;
      if (nTranslucent && rng.Below(nTranslucent) == 0) a = 0x80000000u;
      WriteRaw(tex.canvas, x, y, (v & 0xFFFFFF) | a);
    }
}

// Where a rectangle lands (x, y, w, h) and the texture coordinates of its corners.
struct Place {
  float x, y, w, h, u0, v0, u1, v1;
};

void DrawTexturedRect(const Canvas &target, const Canvas &tex, const TextureState &st, const Place &pl) {
  Shading s;
  s.texture = &tex;
  s.blend = st.blend;
  s.alphaOp = st.alphaOp;
  s.colorArg2 = ARG_DIFFUSE;
  s.alphaArg2 = ARG_DIFFUSE;
  Vertex q[4] = {{pl.x, pl.y, 0, 1, st.diffuse, pl.u0, pl.v0},
                 {pl.x, pl.y + pl.h, 0, 1, st.diffuse, pl.u0, pl.v1},
                 {pl.x + pl.w, pl.y, 0, 1, st.diffuse, pl.u1, pl.v0},
                 {pl.x + pl.w, pl.y + pl.h, 0, 1, st.diffuse, pl.u1, pl.v1}};
  DrawStrip(target, q, 4, s);
}

// Placed on whole and half pixels, wrapped past the texture's edge, scaled and mirrored.
TEST(DrawKernels, TexturedRectanglesEqualThePerPixelPath) {
  KernelsGuard guard;
  Rng rng{31};
  const Place places[] = {
      {3.5f, 1.5f, 40, 6, 0, 0, 40 / 64.0f, 6 / 16.0f},                   // on whole pixels
      {3.0f, 1.0f, 40, 6, 0.5f / 64, 0, 40.5f / 64, 6 / 16.0f},           // half a pixel off
      {-4.5f, 0.5f, 70, 9, 50 / 64.0f, 10 / 16.0f, 120 / 64.0f, 19 / 16.0f},  // wrapped both ways
      {2.5f, 0.5f, 60, 9, 0, 0, 30 / 64.0f, 3 / 16.0f},                   // scaled up
      {2.5f, 0.5f, 30, 9, 30 / 64.0f, 0, 0, 9 / 16.0f},                   // mirrored
  };
  for (const TexturePair &p : kTexturePairs) {
    Image tex, target;
    tex.Create(p.texture, 64, 16);
    target.Create(p.target, 72, 11);
    PaintTexture(tex, rng, 0);
    Paint(target.canvas, rng, 0);
    for (const TextureState &st : kTextureStates)
      for (const Place &pl : places) {
        SCOPED_TRACE(std::string(kFormatNames[(int)p.texture]) + " onto " + kFormatNames[(int)p.target] + ", " +
                     st.name + ", at " + std::to_string(pl.x));
        ExpectKernelsEqualPerPixel(target, [&](const Canvas &cv) { DrawTexturedRect(cv, tex.canvas, st, pl); });
      }
  }
}

}  // namespace

namespace {

// Stretches of random sizes, places and clips at every scale from a third up to three
// times (either way round), keyed or not: every kernel leaves the bytes of the per-pixel
// path. Sources and targets are wide enough for many whole groups of eight and sixteen
// pixels, and their columns run up to and past the source's right edge.
TEST(DrawKernels, RandomStretchesEqualThePerPixelPath) {
  KernelsGuard guard;
  Rng rng{2718};
  for (size_t fi = 0; fi < std::size(kFormats); ++fi) {
    Format f = kFormats[fi];
    SCOPED_TRACE(kFormatNames[fi]);
    uint32_t key = rng.Next() & RawMask(f);
    for (int nScale = 33; nScale <= 300; ++nScale) {
      Image src, target;
      const int srcW = 1 + rng.Below(120), srcH = 1 + rng.Below(6);
      src.Create(f, srcW, srcH);
      target.Create(f, 1 + rng.Below(160), 1 + rng.Below(8));
      Paint(src.canvas, rng, key);
      Paint(target.canvas, rng, key ^ 2);
      const int sw = 1 + rng.Below(srcW + 4), sh = 1 + rng.Below(srcH + 1);
      const int dw = std::max(1, sw * nScale / 100), dh = std::max(1, sh * (33 + rng.Below(268)) / 100);
      const int dx = rng.Below(target.canvas.width + dw) - dw / 2 - 4, dy = rng.Below(target.canvas.height + dh) - dh / 2;
      const int sx = rng.Below(srcW + 4) - 2, sy = rng.Below(srcH + 2) - 1;
      const bool mirrored = rng.Below(4) == 0;
      const uint32_t *k = rng.Below(3) ? &key : nullptr;
      SCOPED_TRACE(std::to_string(sw) + "x" + std::to_string(sh) + " from " + std::to_string(sx) + "," +
                   std::to_string(sy) + " onto " + std::to_string(dw) + "x" + std::to_string(dh) + " at " +
                   std::to_string(dx) + "," + std::to_string(dy) + (mirrored ? " mirrored" : "") + (k ? " keyed" : ""));
      ExpectKernelsEqualPerPixel(target, [&](const Canvas &c) {
        Stretch(c, dx, dy, dw, dh, src.canvas, mirrored ? sx + sw : sx, sy, mirrored ? -sw : sw, sh, k);
      });
    }
  }
}

// Textured rectangles at every scale from a third up to three times, placed on whole
// and half pixels partly off the target, some wrapped past the texture's edge or
// mirrored, in every state.
TEST(DrawKernels, RandomScaledRectanglesEqualThePerPixelPath) {
  KernelsGuard guard;
  Rng rng{1618};
  for (const TexturePair &p : kTexturePairs) {
    Image tex;
    tex.Create(p.texture, 128, 16);
    PaintTexture(tex, rng, 50);
    for (const TextureState &st : kTextureStates)
      for (int nScale = 33; nScale <= 300; nScale += 1 + rng.Below(3)) {
        Image target;
        target.Create(p.target, 1 + rng.Below(160), 1 + rng.Below(8));
        Paint(target.canvas, rng, 0);
        const float tw = 1 + (float)rng.Below(120), th = 1 + (float)rng.Below(14);
        Place pl;
        pl.w = std::max(1.0f, tw * (float)nScale / 100);
        pl.h = std::max(1.0f, th * (float)(33 + rng.Below(268)) / 100);
        pl.x = (float)(rng.Below(target.canvas.width + (int)pl.w) - (int)pl.w / 2) - (rng.Below(2) ? 0.5f : 0.0f);
        pl.y = (float)(rng.Below(target.canvas.height + (int)pl.h) - (int)pl.h / 2) - (rng.Below(2) ? 0.5f : 0.0f);
        pl.u0 = (float)rng.Below(rng.Below(4) ? 128 - (int)tw + 1 : 128) / 128;
        pl.u1 = pl.u0 + tw / 128;
        pl.v0 = (float)rng.Below(16) / 16;
        pl.v1 = pl.v0 + th / 16;
        if (rng.Below(5) == 0) std::swap(pl.u0, pl.u1);
        SCOPED_TRACE(std::string(kFormatNames[(int)p.texture]) + " onto " + kFormatNames[(int)p.target] + ", " +
                     st.name + ": " + std::to_string(tw) + " texels onto " + std::to_string(pl.w) + " at " +
                     std::to_string(pl.x) + "," + std::to_string(pl.y) + " from " + std::to_string(pl.u0 * 128));
        ExpectKernelsEqualPerPixel(target, [&](const Canvas &cv) { DrawTexturedRect(cv, tex.canvas, st, pl); });
      }
  }
}

}  // namespace
