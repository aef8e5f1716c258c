// Stretched copies and textured rectangles drawn by the row kernels against the
// per-pixel path they must equal: the input picks the format, the sizes, the scale, the
// place and the clip, and the pixels; every kernel must leave the same bytes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_target.h"
#include "platform/draw.h"

namespace {

struct Reader {
  const uint8_t *p;
  size_t n;
  int Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int Signed(int range) { return Byte() % (2 * range + 1) - range; }
};

using draw::Format;
using draw::Image;

// The byte of an X8R8G8B8 pixel holds no colour: nothing reads it back, and the
// kernels may leave other values in it than the per-pixel path does.
void ClearUnusedBytes(Image &im) {
  if (im.canvas.format != Format::X8R8G8B8) return;
  for (size_t i = 3; i < im.storage.size(); i += 4) im.storage[i] = 0;
}

// The target drawn by each kernel choice from the same start; they must all agree.
template <class Draw>
void Compare(const Image &target, Draw draw) {
  Image want = target;
  want.canvas.bits = want.storage.data();
  draw::UseKernels(draw::Kernels::PerPixel);
  draw(want.canvas);
  ClearUnusedBytes(want);
  for (draw::Kernels k : {draw::Kernels::SSE2, draw::Kernels::AVX2}) {
    Image got = target;
    got.canvas.bits = got.storage.data();
    draw::UseKernels(k);
    draw(got.canvas);
    ClearUnusedBytes(got);
    if (got.storage != want.storage) std::abort();
  }
}

void Paint(Image &im, Reader &in, bool keyedAlpha) {
  for (uint8_t &b : im.storage) b = (uint8_t)in.Byte();
  if (!keyedAlpha) return;
  // Textures of colour-keyed pictures hold alpha 0 or 255 only.
  for (int y = 0; y < im.canvas.height; ++y)
    for (int x = 0; x < im.canvas.width; ++x) {
      uint32_t v = draw::ReadRaw(im.canvas, x, y);
      draw::WriteRaw(im.canvas, x, y, (v & 0xFFFFFF) | (v & 0x1000000 ? 0xFF000000u : 0));
    }
}

}  // namespace

QV_FUZZ_BYTES() {
  Reader in{data, size};
  const int mode = in.Byte();
  const int srcW = 1 + in.Byte() % 96, srcH = 1 + in.Byte() % 12;
  const int dstW = 1 + in.Byte() % 160, dstH = 1 + in.Byte() % 12;
  if (mode % 2 == 0) {
    // DirectDraw's stretch, any format, mirrored or not, keyed or not.
    static const Format kFormats[] = {Format::P8,       Format::R5G6B5,   Format::A1R5G5B5, Format::X1R5G5B5,
                                      Format::R8G8B8,   Format::X8R8G8B8, Format::A8R8G8B8};
    const Format f = kFormats[(mode / 2) % 7];
    Image src, target;
    src.Create(f, srcW, srcH);
    target.Create(f, dstW, dstH);
    const int dw = 1 + in.Byte() * 2 % 300, dh = 1 + in.Byte() % 40;
    const int dx = in.Signed(120), dy = in.Signed(20), sx = in.Signed(100), sy = in.Signed(14);
    const int sw = in.Signed(100), sh = in.Signed(14);
    const bool keyed = in.Byte() % 2;
    uint32_t key = 0;
    for (int i = 0; i < 4; ++i) key = key << 8 | (uint32_t)in.Byte();
    const int bpp = draw::BytesPerPixel(f);
    if (bpp < 4) key &= (1u << (8 * bpp)) - 1;
    Paint(src, in, false);
    Paint(target, in, false);
    Compare(target, [&](const draw::Canvas &c) { draw::Stretch(c, dx, dy, dw, dh, src.canvas, sx, sy, sw, sh, keyed ? &key : nullptr); });
    return;
  }
  // Direct3D's textured rectangles at 32 and 16 bits, in the states pictures draw with.
  const bool wide = (mode / 2) % 2 == 0;
  Image tex, target;
  tex.Create(wide ? Format::A8R8G8B8 : Format::A1R5G5B5, srcW, srcH);
  target.Create(wide ? ((mode / 4) % 2 ? Format::X8R8G8B8 : Format::A8R8G8B8)
                     : ((mode / 4) % 2 ? Format::R5G6B5 : Format::A1R5G5B5),
                dstW, dstH);
  draw::Shading s;
  s.texture = &tex.canvas;
  s.colorArg2 = draw::ARG_DIFFUSE;
  s.alphaArg2 = draw::ARG_DIFFUSE;
  const int state = (mode / 8) % 4;
  s.blend = state != 0;
  s.alphaOp = state == 2 ? draw::OP_DISABLE : state == 3 ? draw::OP_MODULATE : draw::OP_SELECTARG1;
  const uint32_t diffuse = state == 3 ? (uint32_t)in.Byte() << 24 | 0xFFFFFF : 0xFFFFFFFFu;
  // Corners on a grid of half pixels, texture coordinates on a grid of half texels.
  const float x0 = in.Signed(160) / 2.0f, y0 = in.Signed(24) / 2.0f;
  const float w = (1 + in.Byte() * 2) / 2.0f, h = (1 + in.Byte() % 64) / 2.0f;
  const float u0 = in.Signed(200) / 2.0f / srcW, v0 = in.Signed(24) / 2.0f / srcH;
  const float u1 = u0 + in.Signed(200) / 2.0f / srcW, v1 = v0 + in.Signed(24) / 2.0f / srcH;
  Paint(tex, in, wide);
  Paint(target, in, false);
  const draw::Vertex q[4] = {{x0, y0, 0, 1, diffuse, u0, v0},
                             {x0, y0 + h, 0, 1, diffuse, u0, v1},
                             {x0 + w, y0, 0, 1, diffuse, u1, v0},
                             {x0 + w, y0 + h, 0, 1, diffuse, u1, v1}};
  Compare(target, [&](const draw::Canvas &c) { draw::DrawStrip(c, q, 4, s); });
}
