#include "platform/draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace draw {

int BytesPerPixel(Format f) {
  switch (f) {
    case Format::P8: return 1;
    case Format::R5G6B5:
    case Format::A1R5G5B5:
    case Format::X1R5G5B5: return 2;
    case Format::R8G8B8: return 3;
    case Format::X8R8G8B8:
    case Format::A8R8G8B8: return 4;
  }
  return 4;
}

int PitchFor(Format f, int width) { return (width * BytesPerPixel(f) + 3) & ~3; }

bool Image::Create(Format f, int width, int height) {
  if (width < 0 || height < 0 || width > 16384 || height > 16384) return false;
  canvas = Canvas();
  canvas.format = f;
  canvas.width = width;
  canvas.height = height;
  canvas.pitch = PitchFor(f, width);
  storage.assign((size_t)canvas.pitch * height + 4, 0);
  canvas.bits = storage.data();
  return true;
}

uint32_t ReadRaw(const Canvas &c, int x, int y) {
  const uint8_t *p = c.Row(y) + x * BytesPerPixel(c.format);
  switch (BytesPerPixel(c.format)) {
    case 1: return p[0];
    case 2: return (uint32_t)p[0] | (uint32_t)p[1] << 8;
    case 3: return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
    default: {
      uint32_t v;
      memcpy(&v, p, 4);
      return v;
    }
  }
}

void WriteRaw(const Canvas &c, int x, int y, uint32_t raw) {
  uint8_t *p = c.Row(y) + x * BytesPerPixel(c.format);
  switch (BytesPerPixel(c.format)) {
    case 1: p[0] = (uint8_t)raw; break;
    case 2: p[0] = (uint8_t)raw; p[1] = (uint8_t)(raw >> 8); break;
    case 3: p[0] = (uint8_t)raw; p[1] = (uint8_t)(raw >> 8); p[2] = (uint8_t)(raw >> 16); break;
    default: memcpy(p, &raw, 4); break;
  }
}

static inline uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
static inline uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }

uint32_t RawToARGB(Format f, uint32_t raw, const uint32_t *palette) {
  switch (f) {
    case Format::P8: return palette ? palette[raw & 0xFF] : 0xFF000000u;
    case Format::R5G6B5:
      return 0xFF000000u | Widen5((raw >> 11) & 31) << 16 | Widen6((raw >> 5) & 63) << 8 | Widen5(raw & 31);
    case Format::A1R5G5B5:
    case Format::X1R5G5B5: {
      uint32_t a = (f == Format::X1R5G5B5 || (raw & 0x8000)) ? 0xFF000000u : 0;
      return a | Widen5((raw >> 10) & 31) << 16 | Widen5((raw >> 5) & 31) << 8 | Widen5(raw & 31);
    }
    case Format::R8G8B8:
    case Format::X8R8G8B8: return 0xFF000000u | (raw & 0xFFFFFF);
    case Format::A8R8G8B8: return raw;
  }
  return raw;
}

uint32_t ARGBToRaw(Format f, uint32_t argb) {
  uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  switch (f) {
    case Format::P8: return argb & 0xFF;
    case Format::R5G6B5: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case Format::A1R5G5B5: return (a >= 128 ? 0x8000u : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case Format::X1R5G5B5: return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case Format::R8G8B8: return argb & 0xFFFFFF;
    case Format::X8R8G8B8: return argb & 0xFFFFFF;
    case Format::A8R8G8B8: return argb;
  }
  return argb;
}

// Clips a w × h copy at (dx, dy) from (sx, sy) to both canvases.
static bool ClipCopy(const Canvas &dst, int &dx, int &dy, const Canvas &src, int &sx, int &sy, int &w, int &h) {
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  w = std::min({w, dst.width - dx, src.width - sx});
  h = std::min({h, dst.height - dy, src.height - sy});
  return w > 0 && h > 0 && dst.bits && src.bits;
}

void Fill(const Canvas &dst, int x, int y, int w, int h, uint32_t raw) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min((int64_t)x + w, (int64_t)dst.width), y1 = std::min((int64_t)y + h, (int64_t)dst.height);
  if (x0 >= x1 || y0 >= y1 || !dst.bits) return;
  int bpp = BytesPerPixel(dst.format);
  for (int yy = y0; yy < y1; ++yy) {
    uint8_t *p = dst.Row(yy) + x0 * bpp;
    int n = x1 - x0;
    if (bpp == 4) {
      uint32_t *q = (uint32_t *)(void *)p;
      if ((uintptr_t)q % 4 == 0) { std::fill(q, q + n, raw); continue; }
    }
    if (bpp == 1) { memset(p, (int)(raw & 0xFF), n); continue; }
    for (int i = x0; i < x1; ++i) WriteRaw(dst, i, yy, raw);
  }
}

template <typename T>
static void CopyKeyed(uint8_t *d, const uint8_t *s, int n, T key) {
  T *__restrict dp = (T *)(void *)d;
  const T *__restrict sp = (const T *)(const void *)s;
  // Written without a branch so that the loop vectorises.
  for (int i = 0; i < n; ++i) {
    T v = sp[i], d = dp[i];
    dp[i] = v == key ? d : v;
  }
}

void Copy(const Canvas &dst, int dx, int dy, const Canvas &src, int sx, int sy, int w, int h, const uint32_t *key) {
  if (!ClipCopy(dst, dx, dy, src, sx, sy, w, h)) return;
  int bpp = BytesPerPixel(src.format);
  if (dst.format == src.format) {
    bool overlap = dst.bits == src.bits;
    int y0 = 0, y1 = h, step = 1;
    if (overlap && dy > sy) { y0 = h - 1; y1 = -1; step = -1; }
    for (int i = y0; i != y1; i += step) {
      uint8_t *d = dst.Row(dy + i) + dx * bpp;
      const uint8_t *s = src.Row(sy + i) + sx * bpp;
      if (!key) { memmove(d, s, (size_t)w * bpp); continue; }
      if (bpp == 4 && (uintptr_t)d % 4 == 0 && (uintptr_t)s % 4 == 0) CopyKeyed<uint32_t>(d, s, w, *key);
      else if (bpp == 2 && (uintptr_t)d % 2 == 0 && (uintptr_t)s % 2 == 0) CopyKeyed<uint16_t>(d, s, w, (uint16_t)*key);
      else if (bpp == 1) CopyKeyed<uint8_t>(d, s, w, (uint8_t)*key);
      else
        for (int j = 0; j < w; ++j) {
          uint32_t v = ReadRaw(src, sx + j, sy + i);
          if (v != *key) WriteRaw(dst, dx + j, dy + i, v);
        }
    }
    return;
  }
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      uint32_t v = ReadRaw(src, sx + j, sy + i);
      if (key && v == *key) continue;
      WriteRaw(dst, dx + j, dy + i, ARGBToRaw(dst.format, RawToARGB(src.format, v, src.palette)));
    }
}

static inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

void Stretch(const Canvas &dst, int dx, int dy, int dw, int dh, const Canvas &src, int sx, int sy, int sw, int sh,
             const uint32_t *key) {
  if (dw <= 0 || dh <= 0 || sw == 0 || sh == 0 || !dst.bits || !src.bits) return;
  if (sw == dw && sh == dh) {
    Copy(dst, dx, dy, src, sx, sy, dw, dh, key);
    return;
  }
  int j0 = std::max(0, -dx), j1 = (int)std::min<int64_t>(dw, (int64_t)dst.width - dx);
  int i0 = std::max(0, -dy), i1 = (int)std::min<int64_t>(dh, (int64_t)dst.height - dy);
  if (j0 >= j1 || i0 >= i1) return;
  std::vector<int> cols(j1 - j0);
  for (int j = j0; j < j1; ++j) cols[j - j0] = sx + (int)FloorDiv((int64_t)(2 * j + 1) * sw, 2 * (int64_t)dw);
  bool same = dst.format == src.format;
  for (int i = i0; i < i1; ++i) {
    int srow = sy + (int)FloorDiv((int64_t)(2 * i + 1) * sh, 2 * (int64_t)dh);
    if (srow < 0 || srow >= src.height) continue;
    for (int j = j0; j < j1; ++j) {
      int scol = cols[j - j0];
      if (scol < 0 || scol >= src.width) continue;
      uint32_t v = ReadRaw(src, scol, srow);
      if (key && v == *key) continue;
      WriteRaw(dst, dx + j, dy + i, same ? v : ARGBToRaw(dst.format, RawToARGB(src.format, v, src.palette)));
    }
  }
}

// ---- Rasteriser ----

static inline uint32_t Mul8(uint32_t a, uint32_t b) { return (a * b + 127) / 255; }

static inline uint32_t ArgValue(int arg, uint32_t texel, uint32_t diffuse, uint32_t factor) {
  switch (arg & 0xF) {
    case ARG_TEXTURE: return texel;
    case ARG_TFACTOR: return factor;
    default: return diffuse;  // diffuse and current are the same at stage 0
  }
}

static inline uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

static uint32_t ApplyOp(int op, uint32_t a1, uint32_t a2, uint32_t current, uint32_t factorAlpha, int shift) {
  uint32_t x = Channel(a1, shift), y = Channel(a2, shift);
  switch (op) {
    case OP_DISABLE: return Channel(current, shift);
    case OP_SELECTARG1: return x;
    case OP_SELECTARG2: return y;
    case OP_MODULATE: return Mul8(x, y);
    case OP_BLENDFACTORALPHA: return (x * factorAlpha + y * (255 - factorAlpha) + 127) / 255;
    default: return x;
  }
}

uint32_t Combine(const Shading &s, uint32_t texel, uint32_t diffuse) {
  uint32_t fa = s.textureFactor >> 24;
  uint32_t out = 0;
  if (s.colorOp == OP_DISABLE) {
    out = diffuse & 0xFFFFFF;
  } else {
    uint32_t c1 = ArgValue(s.colorArg1, texel, diffuse, s.textureFactor);
    uint32_t c2 = ArgValue(s.colorArg2, texel, diffuse, s.textureFactor);
    for (int shift = 0; shift <= 16; shift += 8) out |= ApplyOp(s.colorOp, c1, c2, diffuse, fa, shift) << shift;
  }
  uint32_t a;
  if (s.alphaOp == OP_DISABLE || s.colorOp == OP_DISABLE) {
    a = diffuse >> 24;
  } else {
    uint32_t a1 = ArgValue(s.alphaArg1, texel, diffuse, s.textureFactor);
    uint32_t a2 = ArgValue(s.alphaArg2, texel, diffuse, s.textureFactor);
    a = ApplyOp(s.alphaOp, a1, a2, diffuse, fa, 24);
  }
  return out | a << 24;
}

uint32_t BlendPixel(const Shading &s, uint32_t src, uint32_t dst) {
  if (!s.blend) return src;
  uint32_t a = src >> 24;
  if (s.srcBlend != BLEND_SRCALPHA || s.destBlend != BLEND_INVSRCALPHA) return src;
  if (a == 255) return src;
  if (a == 0) return dst;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    out |= ((Channel(src, shift) * a + Channel(dst, shift) * (255 - a) + 127) / 255) << shift;
  out |= ((a * a + (dst >> 24) * (255 - a) + 127) / 255) << 24;
  return out;
}

static inline int64_t Floor(double v) {
  if (!(v > -1e15 && v < 1e15)) return 0;  // NaN and absurd coordinates sample the origin
  int64_t f = (int64_t)v;
  return (double)f > v ? f - 1 : f;
}

static inline int Wrap(int64_t i, int n) {
  if (i >= 0 && i < n) return (int)i;
  int64_t m = i % n;
  return (int)(m < 0 ? m + n : m);
}

static inline uint32_t Sample(const Canvas *t, double U, double V) {
  if (!t || !t->bits || t->width <= 0 || t->height <= 0) return 0xFFFFFFFFu;
  int x = Wrap(Floor(U), t->width), y = Wrap(Floor(V), t->height);
  return RawToARGB(t->format, ReadRaw(*t, x, y), t->palette);
}

static inline void Shade(const Canvas &rt, int x, int y, uint32_t texel, uint32_t diffuse, const Shading &s) {
  uint32_t c = Combine(s, texel, diffuse);
  if (s.blend) {
    if ((c >> 24) == 0 && s.srcBlend == BLEND_SRCALPHA && s.destBlend == BLEND_INVSRCALPHA) return;
    c = BlendPixel(s, c, RawToARGB(rt.format, ReadRaw(rt, x, y), rt.palette));
  }
  // The device writes its unused byte of 32-bit targets as opaque.
  WriteRaw(rt, x, y, ARGBToRaw(rt.format, c) | (rt.format == Format::X8R8G8B8 ? 0xFF000000u : 0));
}

// The usual state: the texel is drawn as it is, or the texture factor ignored.
static bool PassThrough(const Shading &s, uint32_t diffuse) {
  bool colour = (s.colorOp == OP_SELECTARG1 && s.colorArg1 == ARG_TEXTURE) ||
                (s.colorOp == OP_MODULATE && (diffuse & 0xFFFFFF) == 0xFFFFFF &&
                 ((s.colorArg1 == ARG_TEXTURE && (s.colorArg2 == ARG_DIFFUSE || s.colorArg2 == ARG_CURRENT)) ||
                  (s.colorArg2 == ARG_TEXTURE && (s.colorArg1 == ARG_DIFFUSE || s.colorArg1 == ARG_CURRENT))));
  bool alpha = (s.alphaOp == OP_SELECTARG1 && s.alphaArg1 == ARG_TEXTURE) ||
               (s.alphaOp == OP_MODULATE && (diffuse >> 24) == 0xFF &&
                ((s.alphaArg1 == ARG_TEXTURE && (s.alphaArg2 == ARG_DIFFUSE || s.alphaArg2 == ARG_CURRENT)) ||
                 (s.alphaArg2 == ARG_TEXTURE && (s.alphaArg1 == ARG_DIFFUSE || s.alphaArg1 == ARG_CURRENT))));
  return colour && alpha;
}

// Row kernels of the rectangle path. The release build's -O2 does not vectorise loops of
// unknown length by itself, so the bulk of each row is written with SSE2 (every x86-64
// has it), or with AVX2 where the processor has that. Source and destination never
// overlap: a texture is never its own render target here.

#ifdef __SSE2__
static const bool g_bHasAVX2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
static bool g_bAVX2 = g_bHasAVX2;

// Each returns how many leading pixels it did; the caller finishes the row.
__attribute__((target("avx2"))) static int CopyBulkAVX2(uint32_t *d, const uint32_t *s, int n, uint32_t m) {
  const __m256i vm = _mm256_set1_epi32((int)m);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i a = _mm256_loadu_si256((const __m256i *)(s + i)), b = _mm256_loadu_si256((const __m256i *)(s + i + 8));
    _mm256_storeu_si256((__m256i *)(d + i), _mm256_or_si256(a, vm));
    _mm256_storeu_si256((__m256i *)(d + i + 8), _mm256_or_si256(b, vm));
  }
  return i;
}

static int CopyBulkSSE2(uint32_t *d, const uint32_t *s, int n, uint32_t m) {
  const __m128i vm = _mm_set1_epi32((int)m);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i a = _mm_loadu_si128((const __m128i *)(s + i)), b = _mm_loadu_si128((const __m128i *)(s + i + 4));
    _mm_storeu_si128((__m128i *)(d + i), _mm_or_si128(a, vm));
    _mm_storeu_si128((__m128i *)(d + i + 4), _mm_or_si128(b, vm));
  }
  return i;
}

// Texels of alpha 0 or 255 only, as colour-keyed textures hold, choose per pixel between
// target and texel; the bulk stops at the first group holding any other alpha. The texels
// it writes are opaque already, so they need no alpha byte set.
__attribute__((target("avx2"))) static int KeyBulkAVX2(uint32_t *d, const uint32_t *s, int n) {
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi32(255);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i v = _mm256_loadu_si256((const __m256i *)(s + i)), a = _mm256_srli_epi32(v, 24);
    __m256i clear = _mm256_cmpeq_epi32(a, zero);
    if (_mm256_movemask_epi8(_mm256_or_si256(clear, _mm256_cmpeq_epi32(a, full))) != -1) break;
    __m256i o = _mm256_loadu_si256((const __m256i *)(d + i));
    _mm256_storeu_si256((__m256i *)(d + i), _mm256_blendv_epi8(v, o, clear));
  }
  return i;
}

static int KeyBulkSSE2(uint32_t *d, const uint32_t *s, int n) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i v = _mm_loadu_si128((const __m128i *)(s + i)), a = _mm_srli_epi32(v, 24);
    __m128i clear = _mm_cmpeq_epi32(a, zero);
    if (_mm_movemask_epi8(_mm_or_si128(clear, _mm_cmpeq_epi32(a, full))) != 0xFFFF) break;
    __m128i o = _mm_loadu_si128((const __m128i *)(d + i));
    _mm_storeu_si128((__m128i *)(d + i), _mm_or_si128(_mm_and_si128(clear, o), _mm_andnot_si128(clear, v)));
  }
  return i;
}
#endif

// Opaque texels: copied, the unused or alpha byte set by m.
static void RowCopy(uint32_t *__restrict d, const uint32_t *__restrict s, int n, uint32_t m) {
  if (!m) {
    memcpy(d, s, (size_t)n * 4);
    return;
  }
  int i = 0;
#ifdef __SSE2__
  i = g_bAVX2 ? CopyBulkAVX2(d, s, n, m) : CopyBulkSSE2(d, s, n, m);
#endif
  for (; i < n; ++i) d[i] = s[i] | m;
}

// Source-alpha blending of unmodified texels: alpha 0 (the colour key) leaves the target,
// 255 replaces it, anything between blends. xrgb: the target's unused byte reads as opaque.
static void RowBlend(uint32_t *__restrict d, const uint32_t *__restrict s, int n, uint32_t m, bool xrgb,
                     const Shading &sh) {
  int i = 0;
  while (i < n) {
#ifdef __SSE2__
    i += g_bAVX2 ? KeyBulkAVX2(d + i, s + i, n - i) : KeyBulkSSE2(d + i, s + i, n - i);
#endif
    // Pixel by pixel up to the next group of four, or to the end.
    for (int end = std::min(n, i + 4); i < end; ++i) {
      uint32_t v = s[i], a = v >> 24;
      if (a == 0) continue;
      if (a == 255) d[i] = v | m;
      else d[i] = BlendPixel(sh, v, xrgb ? d[i] | 0xFF000000u : d[i]) | m;
    }
  }
}

void UseWideRowKernels(bool enable) {
#ifdef __SSE2__
  g_bAVX2 = enable && g_bHasAVX2;
#else
  (void)enable;
#endif
}

// Pixel centres lie on integer coordinates: an edge from a to b covers the centres on
// or inside it; the top-left rule keeps centres exactly on a left or top edge.
static inline int FirstCovered(double edge) { return (int)std::ceil(edge); }

// The texture column of each of the n pixels from px0; true when they are consecutive
// columns, so that rows are read straight from the texture.
static bool BuildColumns(int *cols, int n, int px0, double U0, double dUdx, double xU, int width) {
  int first = Wrap(Floor(U0 + (px0 - xU) * dUdx), width);
  bool contiguous = true;
  for (int i = 0; i < n; ++i) {
    int c = Wrap(Floor(U0 + (px0 + i - xU) * dUdx), width);
    cols[i] = c;
    contiguous &= c == first + i;
  }
  return contiguous;
}

// The texel as it is, or made opaque, drawn onto a 32-bit target: rows go through the
// kernels above.
enum class RectKind { General, Copy, Blend };

static RectKind ChooseRectKind(const Canvas &rt, const Canvas *t, uint32_t diffuse, const Shading &s) {
  if (!t || t->format != Format::A8R8G8B8 || (rt.format != Format::A8R8G8B8 && rt.format != Format::X8R8G8B8))
    return RectKind::General;
  if (s.blend && (s.srcBlend != BLEND_SRCALPHA || s.destBlend != BLEND_INVSRCALPHA)) return RectKind::General;
  // Alpha disabled with an opaque diffuse colour draws the texel opaque.
  bool opaque = s.alphaOp == OP_DISABLE && (diffuse >> 24) == 0xFF && s.colorOp != OP_DISABLE &&
                ((s.colorOp == OP_SELECTARG1 && s.colorArg1 == ARG_TEXTURE) ||
                 (s.colorOp == OP_MODULATE && (diffuse & 0xFFFFFF) == 0xFFFFFF &&
                  ((s.colorArg1 == ARG_TEXTURE && (s.colorArg2 == ARG_DIFFUSE || s.colorArg2 == ARG_CURRENT)) ||
                   (s.colorArg2 == ARG_TEXTURE && (s.colorArg1 == ARG_DIFFUSE || s.colorArg1 == ARG_CURRENT)))));
  if (opaque) return RectKind::Copy;
  if (!PassThrough(s, diffuse)) return RectKind::General;
  return s.blend ? RectKind::Blend : RectKind::Copy;
}

static void DrawRect(const Canvas &rt, double x0, double y0, double x1, double y1, double U0, double dUdx,
                     double V0, double dVdy, double xU, double yV, uint32_t diffuse, const Shading &s) {
  int px0 = std::max(FirstCovered(x0), 0), px1 = std::min(FirstCovered(x1), rt.width);
  int py0 = std::max(FirstCovered(y0), 0), py1 = std::min(FirstCovered(y1), rt.height);
  if (px0 >= px1 || py0 >= py1) return;
  const Canvas *t = s.texture && s.texture->bits && s.texture->width > 0 && s.texture->height > 0 ? s.texture : nullptr;
  int n = px1 - px0;
  thread_local std::vector<int> cols;
  if (cols.size() < (size_t)n) cols.resize((size_t)n);
  bool contiguous = t && BuildColumns(cols.data(), n, px0, U0, dUdx, xU, t->width);
  RectKind kind = ChooseRectKind(rt, t, diffuse, s);
  if (kind == RectKind::General) {
    for (int py = py0; py < py1; ++py) {
      int row = t ? Wrap(Floor(V0 + (py - yV) * dVdy), t->height) : 0;
      for (int px = px0; px < px1; ++px) {
        uint32_t texel = t ? RawToARGB(t->format, ReadRaw(*t, cols[px - px0], row), t->palette) : 0xFFFFFFFFu;
        Shade(rt, px, py, texel, diffuse, s);
      }
    }
    return;
  }
  bool xrgb = rt.format == Format::X8R8G8B8;
  // The unused byte of the target and the alpha of a copy with alpha disabled are opaque.
  uint32_t orMask = xrgb || s.alphaOp == OP_DISABLE ? 0xFF000000u : 0;
  thread_local std::vector<uint32_t> gathered;
  if (!contiguous && gathered.size() < (size_t)n) gathered.resize((size_t)n);
  for (int py = py0; py < py1; ++py) {
    int row = Wrap(Floor(V0 + (py - yV) * dVdy), t->height);
    const uint32_t *src = (const uint32_t *)(const void *)t->Row(row);
    uint32_t *dst = (uint32_t *)(void *)(rt.Row(py)) + px0;
    if (contiguous) {
      src += cols[0];
    } else {  // scaled or wrapped: the row's texels first, then the same kernels
      for (int i = 0; i < n; ++i) gathered[i] = src[cols[i]];
      src = gathered.data();
    }
    if (kind == RectKind::Copy) RowCopy(dst, src, n, orMask);
    else RowBlend(dst, src, n, orMask, xrgb, s);
  }
}

static bool TryRect(const Canvas &rt, const Vertex *v, const Shading &s) {
  float minX = std::min({v[0].x, v[1].x, v[2].x, v[3].x}), maxX = std::max({v[0].x, v[1].x, v[2].x, v[3].x});
  float minY = std::min({v[0].y, v[1].y, v[2].y, v[3].y}), maxY = std::max({v[0].y, v[1].y, v[2].y, v[3].y});
  int corners = 0;
  float uAtMin = 0, uAtMax = 0, vAtMin = 0, vAtMax = 0;
  for (int i = 0; i < 4; ++i) {
    if ((v[i].x != minX && v[i].x != maxX) || (v[i].y != minY && v[i].y != maxY)) return false;
    if (v[i].diffuse != v[0].diffuse) return false;
    corners |= 1 << ((v[i].x == maxX ? 1 : 0) + (v[i].y == maxY ? 2 : 0));
  }
  if (corners != 15 || minX == maxX || minY == maxY) return false;
  // u must follow x alone and v follow y alone.
  for (int i = 0; i < 4; ++i) {
    (v[i].x == minX ? uAtMin : uAtMax) = v[i].u;
    (v[i].y == minY ? vAtMin : vAtMax) = v[i].v;
  }
  for (int i = 0; i < 4; ++i)
    if (v[i].u != (v[i].x == minX ? uAtMin : uAtMax) || v[i].v != (v[i].y == minY ? vAtMin : vAtMax)) return false;
  // The strip's two triangles must cover the rectangle: the first and last vertex are
  // opposite corners.
  if ((v[0].x == v[3].x) || (v[0].y == v[3].y)) return false;
  double tw = s.texture ? s.texture->width : 1, th = s.texture ? s.texture->height : 1;
  double U0 = (double)uAtMin * tw, U1 = (double)uAtMax * tw;
  double V0 = (double)vAtMin * th, V1 = (double)vAtMax * th;
  DrawRect(rt, minX, minY, maxX, maxY, U0, (U1 - U0) / ((double)maxX - minX), V0, (V1 - V0) / ((double)maxY - minY),
           minX, minY, v[0].diffuse, s);
  return true;
}

struct Edge {
  double a, b, c;  // a × x + b × y + c ≥ 0 inside (for a counter-clockwise orientation fixed below)
  bool inclusive;
};

void DrawTriangle(const Canvas &rt, const Vertex &va, const Vertex &vb, const Vertex &vc, const Shading &s) {
  if (!rt.bits) return;
  double ax = va.x, ay = va.y, bx = vb.x, by = vb.y, cx = vc.x, cy = vc.y;
  double area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (area == 0 || !std::isfinite(area)) return;
  const Vertex *p[3] = {&va, &vb, &vc};
  if (area < 0) {
    std::swap(p[1], p[2]);
    area = -area;
  }
  // With y growing downward and positive area, the inside lies to the right of each edge.
  Edge e[3];
  for (int i = 0; i < 3; ++i) {
    const Vertex &v0 = *p[(i + 1) % 3], &v1 = *p[(i + 2) % 3];
    double dx = (double)v1.x - v0.x, dy = (double)v1.y - v0.y;
    e[i].a = -dy;
    e[i].b = dx;
    e[i].c = dy * v0.x - dx * v0.y;
    // Top edge: horizontal with the inside below; left edge: going up (dy < 0).
    e[i].inclusive = (dy == 0 && dx > 0) || dy < 0;
  }
  double minX = std::min({ax, bx, cx}), maxX = std::max({ax, bx, cx});
  double minY = std::min({ay, by, cy}), maxY = std::max({ay, by, cy});
  int px0 = std::max((int)std::floor(minX), 0), px1 = std::min((int)std::ceil(maxX) + 1, rt.width);
  int py0 = std::max((int)std::floor(minY), 0), py1 = std::min((int)std::ceil(maxY) + 1, rt.height);
  double tw = s.texture ? s.texture->width : 1, th = s.texture ? s.texture->height : 1;
  for (int py = py0; py < py1; ++py)
    for (int px = px0; px < px1; ++px) {
      double w[3];
      bool inside = true;
      for (int i = 0; i < 3 && inside; ++i) {
        w[i] = e[i].a * px + e[i].b * py + e[i].c;
        inside = w[i] > 0 || (w[i] == 0 && e[i].inclusive);
      }
      if (!inside) continue;
      double l0 = w[0] / area, l1 = w[1] / area, l2 = w[2] / area;
      double U = (l0 * p[0]->u + l1 * p[1]->u + l2 * p[2]->u) * tw;
      double V = (l0 * p[0]->v + l1 * p[1]->v + l2 * p[2]->v) * th;
      uint32_t d = p[0]->diffuse;
      if (p[1]->diffuse != d || p[2]->diffuse != d) {
        d = 0;
        for (int shift = 0; shift <= 24; shift += 8) {
          double ch = l0 * Channel(p[0]->diffuse, shift) + l1 * Channel(p[1]->diffuse, shift) +
                      l2 * Channel(p[2]->diffuse, shift);
          d |= (uint32_t)std::clamp((int)std::lround(ch), 0, 255) << shift;
        }
      }
      Shade(rt, px, py, Sample(s.texture, U, V), d, s);
    }
}

void DrawStrip(const Canvas &rt, const Vertex *v, int count, const Shading &s) {
  if (count == 4 && TryRect(rt, v, s)) return;
  for (int i = 0; i + 2 < count; ++i) DrawTriangle(rt, v[i], v[i + 1], v[i + 2], s);
}

}  // namespace draw
