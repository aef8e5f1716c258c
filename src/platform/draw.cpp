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

// ---- Row kernels ----
//
// The release build's -O2 does not vectorise loops of unknown length by itself, so the
// bulk of each row is written with SSE2 (every x86-64 has it), or with AVX2 where the
// processor has that. The per-pixel path (ReadRaw and WriteRaw for every pixel) is the
// plain form every kernel must equal; tests select it to check them against it.

#ifdef __SSE2__
static const bool g_bHasAVX2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
static Kernels g_Kernels = g_bHasAVX2 ? Kernels::AVX2 : Kernels::SSE2;
#else
static Kernels g_Kernels = Kernels::PerPixel;
#endif

Kernels UseKernels(Kernels k) {
  Kernels was = g_Kernels;
#ifdef __SSE2__
  if (k == Kernels::AVX2 && !g_bHasAVX2) k = Kernels::SSE2;
#else
  k = Kernels::PerPixel;
#endif
  g_Kernels = k;
  return was;
}

void UseWideRowKernels(bool enable) { UseKernels(enable ? Kernels::AVX2 : Kernels::SSE2); }

static inline bool PerPixel() { return g_Kernels == Kernels::PerPixel; }

// Copies n pixels of type T, leaving the target where the source holds the key. Source
// and target do not overlap (the callers copy overlapping sources aside first), so a
// last partial group is done as a whole group ending at the row's end: pixels done
// twice come out the same.
template <typename T>
static void KeyedRowScalar(T *__restrict d, const T *__restrict s, int n, T key) {
  for (int i = 0; i < n; ++i)
    if (s[i] != key) d[i] = s[i];
}

#ifdef __SSE2__
template <typename T>
static inline __m128i Splat128(T v) {
  if constexpr (sizeof(T) == 1) return _mm_set1_epi8((char)v);
  else if constexpr (sizeof(T) == 2) return _mm_set1_epi16((short)v);
  else return _mm_set1_epi32((int)v);
}
template <typename T>
static inline __m128i Equal128(__m128i a, __m128i b) {
  if constexpr (sizeof(T) == 1) return _mm_cmpeq_epi8(a, b);
  else if constexpr (sizeof(T) == 2) return _mm_cmpeq_epi16(a, b);
  else return _mm_cmpeq_epi32(a, b);
}

// One group of 16 bytes: untouched when all of it is key, stored whole when none is.
// (The AVX2 group below is stored always, the target's own pixels kept where the key
// is: a branch that pictures' outlines and holes leave to chance costs more.)
template <typename T>
static inline void KeyedGroupSSE2(T *d, const T *s, __m128i key) {
  __m128i v = _mm_loadu_si128((const __m128i *)s), eq = Equal128<T>(v, key);
  int m = _mm_movemask_epi8(eq);
  if (m == 0xFFFF) return;
  if (m) v = _mm_or_si128(_mm_and_si128(eq, _mm_loadu_si128((const __m128i *)d)), _mm_andnot_si128(eq, v));
  _mm_storeu_si128((__m128i *)d, v);
}

template <typename T>
static void KeyedRowSSE2(T *__restrict d, const T *__restrict s, int n, T key) {
  constexpr int L = 16 / sizeof(T);
  if (n < L) return KeyedRowScalar(d, s, n, key);
  const __m128i k = Splat128<T>(key);
  int i = 0;
  for (; i + L <= n; i += L) KeyedGroupSSE2(d + i, s + i, k);
  if (i < n) KeyedGroupSSE2(d + n - L, s + n - L, k);
}

template <typename T>
__attribute__((target("avx2"))) static inline __m256i Splat256(T v) {
  if constexpr (sizeof(T) == 1) return _mm256_set1_epi8((char)v);
  else if constexpr (sizeof(T) == 2) return _mm256_set1_epi16((short)v);
  else return _mm256_set1_epi32((int)v);
}
template <typename T>
__attribute__((target("avx2"))) static inline __m256i Equal256(__m256i a, __m256i b) {
  if constexpr (sizeof(T) == 1) return _mm256_cmpeq_epi8(a, b);
  else if constexpr (sizeof(T) == 2) return _mm256_cmpeq_epi16(a, b);
  else return _mm256_cmpeq_epi32(a, b);
}

template <typename T>
__attribute__((target("avx2"))) static inline void KeyedGroupAVX2(T *d, const T *s, __m256i key) {
  __m256i v = _mm256_loadu_si256((const __m256i *)s), eq = Equal256<T>(v, key);
  v = _mm256_blendv_epi8(v, _mm256_loadu_si256((const __m256i *)d), eq);
  _mm256_storeu_si256((__m256i *)d, v);
}

template <typename T>
__attribute__((target("avx2"))) static void KeyedRowAVX2(T *__restrict d, const T *__restrict s, int n, T key) {
  constexpr int L = 32 / sizeof(T);
  if (n < L) return KeyedRowSSE2(d, s, n, key);
  const __m256i k = Splat256<T>(key);
  int i = 0;
  for (; i + L <= n; i += L) KeyedGroupAVX2(d + i, s + i, k);
  if (i < n) KeyedGroupAVX2(d + n - L, s + n - L, k);
}

// Fills n pixels of type T.
template <typename T>
__attribute__((target("avx2"))) static int FillBulkAVX2(T *d, int n, T v) {
  constexpr int L = 32 / sizeof(T);
  const __m256i x = Splat256<T>(v);
  int i = 0;
  for (; i + L <= n; i += L) _mm256_storeu_si256((__m256i *)(d + i), x);
  return i;
}
template <typename T>
static int FillBulkSSE2(T *d, int n, T v) {
  constexpr int L = 16 / sizeof(T);
  const __m128i x = Splat128<T>(v);
  int i = 0;
  for (; i + L <= n; i += L) _mm_storeu_si128((__m128i *)(d + i), x);
  return i;
}
#endif

template <typename T>
static void KeyedRow(T *__restrict d, const T *__restrict s, int n, T key) {
#ifdef __SSE2__
  if (g_Kernels == Kernels::AVX2) return KeyedRowAVX2(d, s, n, key);
  return KeyedRowSSE2(d, s, n, key);
#else
  KeyedRowScalar(d, s, n, key);
#endif
}

template <typename T>
static void FillRow(T *d, int n, T v) {
  int i = 0;
#ifdef __SSE2__
  i = g_Kernels == Kernels::AVX2 ? FillBulkAVX2(d, n, v) : FillBulkSSE2(d, n, v);
#endif
  for (; i < n; ++i) d[i] = v;
}

// Three-byte pixels: sixteen of them are 48 bytes, stored as one pattern.
static void FillRow24(uint8_t *d, int n, uint32_t v) {
  uint8_t pattern[48];
  for (int i = 0; i < 16; ++i) {
    pattern[3 * i] = (uint8_t)v;
    pattern[3 * i + 1] = (uint8_t)(v >> 8);
    pattern[3 * i + 2] = (uint8_t)(v >> 16);
  }
  int i = 0;
  for (; i + 16 <= n; i += 16) memcpy(d + 3 * i, pattern, 48);
  memcpy(d + 3 * i, pattern, 3 * (size_t)(n - i));
}

static void KeyedRow24(uint8_t *__restrict d, const uint8_t *__restrict s, int n, uint32_t key) {
  for (int i = 0; i < n; ++i, d += 3, s += 3)
    if (((uint32_t)s[0] | (uint32_t)s[1] << 8 | (uint32_t)s[2] << 16) != key) memcpy(d, s, 3);
}

// A row of n pixels of bpp bytes in one format, as it is or keyed.
static void SameFormatRow(uint8_t *d, const uint8_t *s, int n, int bpp, const uint32_t *key) {
  if (key && (bpp == 2 || bpp == 4) && ((uintptr_t)d % bpp || (uintptr_t)s % bpp)) {
    for (int i = 0; i < n; ++i, d += bpp, s += bpp) {
      uint32_t v = 0;
      memcpy(&v, s, bpp);
      if (v != *key) memcpy(d, s, bpp);
    }
    return;
  }
  if (!key) {
    memcpy(d, s, (size_t)n * bpp);
    return;
  }
  switch (bpp) {
    case 1: KeyedRow<uint8_t>(d, s, n, (uint8_t)*key); break;
    case 2: KeyedRow<uint16_t>((uint16_t *)(void *)d, (const uint16_t *)(const void *)s, n, (uint16_t)*key); break;
    case 3: KeyedRow24(d, s, n, *key & 0xFFFFFF); break;
    default: KeyedRow<uint32_t>((uint32_t *)(void *)d, (const uint32_t *)(const void *)s, n, *key); break;
  }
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
  int x1 = (int)std::min((int64_t)x + w, (int64_t)dst.width), y1 = (int)std::min((int64_t)y + h, (int64_t)dst.height);
  if (x0 >= x1 || y0 >= y1 || !dst.bits) return;
  int bpp = BytesPerPixel(dst.format), n = x1 - x0;
  for (int yy = y0; yy < y1; ++yy) {
    uint8_t *p = dst.Row(yy) + x0 * bpp;
    if (PerPixel() || ((bpp == 2 || bpp == 4) && (uintptr_t)p % bpp)) {
      for (int i = x0; i < x1; ++i) WriteRaw(dst, i, yy, raw);
      continue;
    }
    switch (bpp) {
      case 1: memset(p, (int)(raw & 0xFF), n); break;
      case 2: FillRow<uint16_t>((uint16_t *)(void *)p, n, (uint16_t)raw); break;
      case 3: FillRow24(p, n, raw); break;
      default: FillRow<uint32_t>((uint32_t *)(void *)p, n, raw); break;
    }
  }
}

// A copy whose source is the target's own pixels reads the source as it was before the
// copy: the rows it reads are taken aside first.
struct SourceAside {
  std::vector<uint8_t> rows;
  Canvas view;
  SourceAside(const Canvas &dst, const Canvas &src, int sy, int n) : view(src) {
    if (dst.bits != src.bits) return;
    rows.resize((size_t)src.pitch * (sy + n));  // the rows keep their numbers
    memcpy(rows.data() + (size_t)src.pitch * sy, src.Row(sy), (size_t)src.pitch * n);
    view.bits = rows.data();
  }
};

void Copy(const Canvas &dst, int dx, int dy, const Canvas &srcIn, int sx, int sy, int w, int h, const uint32_t *key) {
  if (!ClipCopy(dst, dx, dy, srcIn, sx, sy, w, h)) return;
  SourceAside aside(dst, srcIn, sy, h);
  const Canvas &src = aside.view;
  if (dst.format != src.format) {
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j) {
        uint32_t v = ReadRaw(src, sx + j, sy + i);
        if (key && v == *key) continue;
        WriteRaw(dst, dx + j, dy + i, ARGBToRaw(dst.format, RawToARGB(src.format, v, src.palette)));
      }
    return;
  }
  if (PerPixel()) {
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j) {
        uint32_t v = ReadRaw(src, sx + j, sy + i);
        if (!key || v != *key) WriteRaw(dst, dx + j, dy + i, v);
      }
    return;
  }
  int bpp = BytesPerPixel(src.format);
  size_t rowBytes = (size_t)w * bpp;
  // Whole rows of two canvases of one pitch are one block.
  if (!key && dst.pitch == src.pitch && rowBytes == (size_t)dst.pitch) {
    memcpy(dst.Row(dy), src.Row(sy), rowBytes * h);
    return;
  }
  for (int i = 0; i < h; ++i) SameFormatRow(dst.Row(dy + i) + dx * bpp, src.Row(sy + i) + sx * bpp, w, bpp, key);
}

static inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Rows of these formats are read and written as whole 16- or 32-bit pixels.
static bool Aligned(const Canvas &c) {
  const int bpp = BytesPerPixel(c.format);
  return (uintptr_t)c.bits % bpp == 0 && c.pitch % bpp == 0;
}

// Gathers the source pixels of one stretched row.
template <typename T>
static void GatherRow(T *__restrict out, const T *__restrict row, const int *cols, int n) {
  for (int j = 0; j < n; ++j) out[j] = row[cols[j]];
}

// Source rows of pictures far apart in memory each start where the processor's own
// prefetcher has stopped: the next row a stretch reads is asked for while this one is
// drawn, from its first column to its last (either way round). Rows of sprites are too
// short to be worth it.
static void PrefetchColumns(const uint8_t *row, int first, int last, int bpp) {
  const uint8_t *p = row + (ptrdiff_t)std::min(first, last) * bpp, *end = row + (ptrdiff_t)(std::max(first, last) + 1) * bpp;
  for (; p < end; p += 64) __builtin_prefetch(p);
}

// The columns of a stretched rectangle are the same for every row: they are looked at
// once, in groups of eight, so that with AVX2 a group whose columns lie within eight
// (or sixteen) of its first one is read as one (or two) loads of eight pixels from there
// and put in order by a permute, instead of eight loads. Nearest scaling from 50 % up
// keeps every group so. A group that reaches past the row's width, the last pixels and
// other columns are read one by one as GatherRow reads them. The groups of one kind
// come in runs (all but the last few of a row, mostly), each drawn by a loop of its own.
struct GatherPlan {
  enum : uint8_t { ONE_BY_ONE, WITHIN_8, WITHIN_16 };
  struct Run {
    int g0, g1;  // groups g0 to g1 − 1
    uint8_t kind;
  };
  std::vector<int> rel;   // each column less the first column of its group
  std::vector<Run> runs;  // the whole groups, in runs of one kind
  void Make(const int *cols, int n, int width) {
    rel.resize((size_t)n);
    runs.clear();
    for (int g = 0; g < n / 8; ++g) {
      const int *c = cols + 8 * g;
      int lo = 0, hi = 0;
      for (int k = 0; k < 8; ++k) {
        rel[(size_t)(8 * g + k)] = c[k] - c[0];
        lo = std::min(lo, c[k] - c[0]);
        hi = std::max(hi, c[k] - c[0]);
      }
      uint8_t kind = ONE_BY_ONE;
      if (lo >= 0 && c[0] >= 0 && hi < 8 && c[0] <= width - 8) kind = WITHIN_8;
      else if (lo >= 0 && c[0] >= 0 && hi < 16 && c[0] <= width - 16) kind = WITHIN_16;
      if (runs.empty() || runs.back().kind != kind) runs.push_back({g, g, kind});
      runs.back().g1 = g + 1;
    }
  }
};

#ifdef __SSE2__
// Group g of a row, of kind K.
template <int K>
__attribute__((target("avx2"))) static inline __m256i GatherGroupAVX2(const uint32_t *row, const int *cols,
                                                                      const int *rel, int g) {
  const int j = 8 * g, base = cols[j];
  if constexpr (K == GatherPlan::WITHIN_8) {
    const __m256i idx = _mm256_loadu_si256((const __m256i *)(rel + j));
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256((const __m256i *)(row + base)), idx);
  } else if constexpr (K == GatherPlan::WITHIN_16) {
    // The permute reads the low three bits of each offset: the first eight give the
    // offsets below 8, the next eight those from 8.
    const __m256i idx = _mm256_loadu_si256((const __m256i *)(rel + j));
    const __m256i lo = _mm256_permutevar8x32_epi32(_mm256_loadu_si256((const __m256i *)(row + base)), idx);
    const __m256i hi = _mm256_permutevar8x32_epi32(_mm256_loadu_si256((const __m256i *)(row + base + 8)), idx);
    return _mm256_blendv_epi8(lo, hi, _mm256_cmpgt_epi32(idx, _mm256_set1_epi32(7)));
  } else {
    const int *c = cols + j;
    return _mm256_setr_epi32((int)row[c[0]], (int)row[c[1]], (int)row[c[2]], (int)row[c[3]], (int)row[c[4]],
                             (int)row[c[5]], (int)row[c[6]], (int)row[c[7]]);
  }
}

template <int K, class Draw>
__attribute__((target("avx2"))) static inline void GroupsOfKindAVX2(const uint32_t *row, const int *cols,
                                                                    const int *rel, int g0, int g1, Draw &draw) {
  for (int g = g0; g < g1; ++g) draw(g, GatherGroupAVX2<K>(row, cols, rel, g));
}

// draw (g, pixels) for every whole group g of a row, run by run.
template <class Draw>
__attribute__((target("avx2"))) static inline void ForEachGroupAVX2(const uint32_t *row, const int *cols,
                                                                    const GatherPlan &plan, Draw &draw) {
  for (const GatherPlan::Run &r : plan.runs) switch (r.kind) {
      case GatherPlan::WITHIN_8: GroupsOfKindAVX2<GatherPlan::WITHIN_8>(row, cols, plan.rel.data(), r.g0, r.g1, draw); break;
      case GatherPlan::WITHIN_16: GroupsOfKindAVX2<GatherPlan::WITHIN_16>(row, cols, plan.rel.data(), r.g0, r.g1, draw); break;
      default: GroupsOfKindAVX2<GatherPlan::ONE_BY_ONE>(row, cols, plan.rel.data(), r.g0, r.g1, draw); break;
    }
}

// The group stored as it is.
struct StoreGroup {
  uint32_t *out;
  __attribute__((target("avx2"))) void operator()(int g, __m256i v) const { _mm256_storeu_si256((__m256i *)(out + 8 * g), v); }
};

// The group stored where it is not the key; the target kept where it is.
struct StoreKeyedGroup {
  uint32_t *out;
  uint32_t key;
  __attribute__((target("avx2"))) void operator()(int g, __m256i v) const {
    __m256i *p = (__m256i *)(out + 8 * g);
    _mm256_storeu_si256(p, _mm256_blendv_epi8(v, _mm256_loadu_si256(p), _mm256_cmpeq_epi32(v, _mm256_set1_epi32((int)key))));
  }
};

__attribute__((target("avx2"))) static void GatherRowAVX2(uint32_t *__restrict out, const uint32_t *__restrict row,
                                                          const int *cols, const GatherPlan &plan, int n) {
  StoreGroup store{out};
  ForEachGroupAVX2(row, cols, plan, store);
  const int done = n / 8 * 8;
  GatherRow(out + done, row, cols + done, n - done);
}

// A stretched row of 32-bit pixels drawn onto the target as it is gathered: with a key
// the target stays where the source holds it, as KeyedRow leaves it.
__attribute__((target("avx2"))) static void StretchRowAVX2(uint32_t *__restrict d, const uint32_t *__restrict row,
                                                           const int *cols, const GatherPlan &plan, int n,
                                                           const uint32_t *key) {
  if (!key) return GatherRowAVX2(d, row, cols, plan, n);
  StoreKeyedGroup store{d, *key};
  ForEachGroupAVX2(row, cols, plan, store);
  for (int j = n / 8 * 8; j < n; ++j)
    if (row[cols[j]] != *key) d[j] = row[cols[j]];
}
#endif

// One row of 32-bit pixels of a stretch by the plan made from its columns.
static void GatherRow32(uint32_t *__restrict out, const uint32_t *__restrict row, const int *cols,
                        const GatherPlan &plan, int n) {
#ifdef __SSE2__
  if (g_Kernels == Kernels::AVX2) return GatherRowAVX2(out, row, cols, plan, n);
#endif
  (void)plan;
  GatherRow(out, row, cols, n);
}

void Stretch(const Canvas &dst, int dx, int dy, int dw, int dh, const Canvas &srcIn, int sx, int sy, int sw, int sh,
             const uint32_t *key) {
  if (dw <= 0 || dh <= 0 || sw == 0 || sh == 0 || !dst.bits || !srcIn.bits) return;
  if (sw == dw && sh == dh) {
    Copy(dst, dx, dy, srcIn, sx, sy, dw, dh, key);
    return;
  }
  int j0 = std::max(0, -dx), j1 = (int)std::min<int64_t>(dw, (int64_t)dst.width - dx);
  int i0 = std::max(0, -dy), i1 = (int)std::min<int64_t>(dh, (int64_t)dst.height - dy);
  if (j0 >= j1 || i0 >= i1) return;
  SourceAside aside(dst, srcIn, 0, srcIn.height);
  const Canvas &src = aside.view;
  thread_local std::vector<int> cols;
  cols.resize((size_t)(j1 - j0));
  for (int j = j0; j < j1; ++j) cols[j - j0] = sx + (int)FloorDiv((int64_t)(2 * j + 1) * sw, 2 * (int64_t)dw);
  bool same = dst.format == src.format;
  if (!same || PerPixel()) {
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
    return;
  }
  // The columns run one way, so those inside the source are one span [ja, jb).
  int ja = j0, jb = j1;
  while (ja < jb && (cols[ja - j0] < 0 || cols[ja - j0] >= src.width)) ++ja;
  while (jb > ja && (cols[jb - 1 - j0] < 0 || cols[jb - 1 - j0] >= src.width)) --jb;
  if (ja >= jb) return;
  const int *c = cols.data() + (ja - j0);
  int n = jb - ja, bpp = BytesPerPixel(src.format);
  thread_local std::vector<uint8_t> gathered;
  gathered.resize((size_t)n * bpp + 4);
  thread_local GatherPlan plan;
  if (bpp == 4) plan.Make(c, n, src.width);
  auto rowOf = [&](int i) { return sy + (int)FloorDiv((int64_t)(2 * i + 1) * sh, 2 * (int64_t)dh); };
  int last = -1;  // the source row gathered last: a row stretched down is gathered once
  for (int i = i0; i < i1; ++i) {
    int srow = rowOf(i);
    if (srow < 0 || srow >= src.height) continue;
    if (srow != last) {
      int next = i + 1, nextRow = srow;
      while (next < i1 && (nextRow = rowOf(next)) == srow) ++next;
      if (nextRow != srow && nextRow >= 0 && nextRow < src.height && n >= 64)
        PrefetchColumns(src.Row(nextRow), c[0], c[n - 1], bpp);
    }
#ifdef __SSE2__
    if (bpp == 4 && g_Kernels == Kernels::AVX2 && Aligned(dst) && Aligned(src)) {
      StretchRowAVX2((uint32_t *)(void *)(dst.Row(dy + i) + (dx + ja) * bpp), (const uint32_t *)(const void *)src.Row(srow),
                     c, plan, n, key);
      last = srow;
      continue;
    }
#endif
    if (srow != last) {
      const uint8_t *row = src.Row(srow);
      switch (bpp) {
        case 1: GatherRow<uint8_t>(gathered.data(), row, c, n); break;
        case 2: GatherRow<uint16_t>((uint16_t *)(void *)gathered.data(), (const uint16_t *)(const void *)row, c, n); break;
        case 3:
          for (int j = 0; j < n; ++j) memcpy(gathered.data() + 3 * j, row + 3 * c[j], 3);
          break;
        default: GatherRow32((uint32_t *)(void *)gathered.data(), (const uint32_t *)(const void *)row, c, plan, n); break;
      }
      last = srow;
    }
    SameFormatRow(dst.Row(dy + i) + (dx + ja) * bpp, gathered.data(), n, bpp, key);
  }
}

void SettleUnusedByte(const Canvas &c) {
  if (!c.unusedByteLoose || !*c.unusedByteLoose) return;
  *c.unusedByteLoose = false;
  if (c.format != Format::X8R8G8B8 || !c.bits) return;
  for (int y = 0; y < c.height; ++y) {
    uint32_t *row = (uint32_t *)(void *)c.Row(y);
    for (int x = 0; x < c.width; ++x) row[x] |= 0xFF000000u;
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

// Row kernels of the rectangle path. Source and destination never overlap: a texture is
// never its own render target here.

#ifdef __SSE2__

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
    int mc = _mm256_movemask_epi8(clear);
    if (mc == -1) continue;  // all see-through
    if (_mm256_movemask_epi8(_mm256_or_si256(clear, _mm256_cmpeq_epi32(a, full))) != -1) break;
    if (mc) v = _mm256_blendv_epi8(v, _mm256_loadu_si256((const __m256i *)(d + i)), clear);
    _mm256_storeu_si256((__m256i *)(d + i), v);
  }
  return i;
}

static int KeyBulkSSE2(uint32_t *d, const uint32_t *s, int n) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i v = _mm_loadu_si128((const __m128i *)(s + i)), a = _mm_srli_epi32(v, 24);
    __m128i clear = _mm_cmpeq_epi32(a, zero);
    int mc = _mm_movemask_epi8(clear);
    if (mc == 0xFFFF) continue;  // all see-through
    if (_mm_movemask_epi8(_mm_or_si128(clear, _mm_cmpeq_epi32(a, full))) != 0xFFFF) break;
    if (mc) v = _mm_or_si128(_mm_and_si128(clear, _mm_loadu_si128((const __m128i *)(d + i))), _mm_andnot_si128(clear, v));
    _mm_storeu_si128((__m128i *)(d + i), v);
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
  i = g_Kernels == Kernels::AVX2 ? CopyBulkAVX2(d, s, n, m) : CopyBulkSSE2(d, s, n, m);
#endif
  for (; i < n; ++i) d[i] = s[i] | m;
}

// Source-alpha blending of unmodified texels: alpha 0 (the colour key) leaves the target,
// 255 replaces it, anything between blends. xrgb: the target's unused byte reads as opaque.
static inline void BlendTexels(uint32_t *__restrict d, const uint32_t *__restrict s, int n, uint32_t m, bool xrgb,
                               const Shading &sh) {
  for (int i = 0; i < n; ++i) {
    uint32_t v = s[i], a = v >> 24;
    if (a == 0) continue;
    if (a == 255) d[i] = v | m;
    else d[i] = BlendPixel(sh, v, xrgb ? d[i] | 0xFF000000u : d[i]) | m;
  }
}

static void RowBlend(uint32_t *__restrict d, const uint32_t *__restrict s, int n, uint32_t m, bool xrgb,
                     const Shading &sh) {
  int i = 0;
  while (i < n) {
#ifdef __SSE2__
    i += g_Kernels == Kernels::AVX2 ? KeyBulkAVX2(d + i, s + i, n - i) : KeyBulkSSE2(d + i, s + i, n - i);
#endif
    // Pixel by pixel up to the next group of four, or to the end.
    const int end = std::min(n, i + 4);
    BlendTexels(d + i, s + i, end - i, m, xrgb, sh);
    i = end;
  }
}

#ifdef __SSE2__
// A group of texels blended as RowBlend blends them: a group of alpha 0 and 255 only
// chooses between target and texel, any other goes pixel by pixel.
struct BlendGroup {
  uint32_t *out;
  uint32_t m;
  bool xrgb;
  const Shading &sh;
  __attribute__((target("avx2"))) void operator()(int g, __m256i v) const {
    const __m256i a = _mm256_srli_epi32(v, 24), clear = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
    __m256i *p = (__m256i *)(out + 8 * g);
    if (_mm256_movemask_epi8(_mm256_or_si256(clear, _mm256_cmpeq_epi32(a, _mm256_set1_epi32(255)))) != -1) {
      alignas(32) uint32_t texels[8];
      _mm256_store_si256((__m256i *)texels, v);
      BlendTexels(out + 8 * g, texels, 8, m, xrgb, sh);
      return;
    }
    _mm256_storeu_si256(p, _mm256_blendv_epi8(v, _mm256_loadu_si256(p), clear));
  }
};

// RowBlend on a stretched row of texels, blended as it is gathered.
__attribute__((target("avx2"))) static void StretchBlendRowAVX2(uint32_t *__restrict d, const uint32_t *__restrict row,
                                                                const int *cols, const GatherPlan &plan, int n,
                                                                uint32_t m, bool xrgb, const Shading &sh) {
  BlendGroup blend{d, m, xrgb, sh};
  ForEachGroupAVX2(row, cols, plan, blend);
  const int done = n / 8 * 8;
  uint32_t texels[8];
  GatherRow(texels, row, cols + done, n - done);
  BlendTexels(d + done, texels, n - done, m, xrgb, sh);
}
#endif

// Texels faded by the diffuse alpha da: a texel of alpha 255 blends with alpha da (each
// channel as in BlendColourRow32, the texel's own in place of one colour), one of alpha 0
// leaves the target; any other alpha is combined and blended pixel by pixel.
static void RowFaded32(uint32_t *__restrict d, const uint32_t *__restrict s, int n, uint32_t m, bool xrgb,
                       uint32_t diffuse, const Shading &sh) {
  const uint32_t da = diffuse >> 24;
  auto one = [&](int i) {
    const uint32_t c = Combine(sh, s[i], diffuse);
    if ((c >> 24) == 0) return;
    d[i] = BlendPixel(sh, c, xrgb ? d[i] | 0xFF000000u : d[i]) | m;
  };
  int i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(255), vda = _mm_set1_epi16((short)da),
                inv = _mm_set1_epi16((short)(255 - da)), k = _mm_set1_epi16(127), one16 = _mm_set1_epi16(1),
                alphaOf = _mm_set1_epi32((int)(da << 24)), rgb = _mm_set1_epi32(0xFFFFFF),
                readOpaque = _mm_set1_epi32(xrgb ? (int)0xFF000000u : 0), vm = _mm_set1_epi32((int)m);
  auto lanes = [&](__m128i sv, __m128i dv) {
    __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(sv, vda), _mm_mullo_epi16(dv, inv)), k);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one16), _mm_srli_epi16(t, 8)), 8);
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128((const __m128i *)(s + i)), a = _mm_srli_epi32(v, 24);
    const __m128i clear = _mm_cmpeq_epi32(a, zero);
    if (_mm_movemask_epi8(_mm_or_si128(clear, _mm_cmpeq_epi32(a, full))) != 0xFFFF) {
      for (int j = i; j < i + 4; ++j) one(j);
      continue;
    }
    const __m128i src = _mm_or_si128(_mm_and_si128(v, rgb), alphaOf);
    const __m128i old = _mm_loadu_si128((const __m128i *)(d + i)), dst = _mm_or_si128(old, readOpaque);
    __m128i out = _mm_packus_epi16(lanes(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero)),
                                   lanes(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero)));
    out = _mm_or_si128(out, vm);
    out = _mm_or_si128(_mm_and_si128(clear, old), _mm_andnot_si128(clear, out));
    _mm_storeu_si128((__m128i *)(d + i), out);
  }
#endif
  for (; i < n; ++i) one(i);
}

// Pixel centres lie on integer coordinates: an edge from a to b covers the centres on
// or inside it; the top-left rule keeps centres exactly on a left or top edge.
static inline int FirstCovered(double edge) { return (int)std::ceil(edge); }

// One texel a pixel from coordinates on a grid of 1/256 below 2^20: every sum of the
// texel coordinates is exact, so the columns (rows) are first, first + 1, ... without
// computing each.
static inline bool OnGrid(double v) { return v > -1048576 && v < 1048576 && v * 256 == std::floor(v * 256); }

// The texture column of each of the n pixels from px0; true when they are consecutive
// columns, so that rows are read straight from the texture (only cols[0] is then set).
static bool BuildColumns(int *cols, int n, int px0, double U0, double dUdx, double xU, int width, bool all) {
  int first = Wrap(Floor(U0 + (px0 - xU) * dUdx), width);
  if (!all && dUdx == 1.0 && OnGrid(U0) && OnGrid(xU) && first + n <= width) {
    cols[0] = first;
    return true;
  }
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
// Faded: the texel blended with the diffuse colour's alpha as well (its colour white), as
// a translucent copy draws it.
enum class RectKind { General, Copy, Blend, Faded };

static bool TexelTimesDiffuse(int op, int arg1, int arg2) {
  return op == OP_MODULATE && ((arg1 == ARG_TEXTURE && (arg2 == ARG_DIFFUSE || arg2 == ARG_CURRENT)) ||
                               (arg2 == ARG_TEXTURE && (arg1 == ARG_DIFFUSE || arg1 == ARG_CURRENT)));
}

static bool FadedByDiffuse(const Shading &s, uint32_t diffuse) {
  const bool colour = (s.colorOp == OP_SELECTARG1 && s.colorArg1 == ARG_TEXTURE) ||
                      ((diffuse & 0xFFFFFF) == 0xFFFFFF && TexelTimesDiffuse(s.colorOp, s.colorArg1, s.colorArg2));
  return s.blend && colour && TexelTimesDiffuse(s.alphaOp, s.alphaArg1, s.alphaArg2);
}

// The textures the devices make, at 32 bits (A8R8G8B8) and at 16 (A1R5G5B5, whose alpha
// bit is its colour key), onto render targets of the same depth.
static bool KernelPair(const Canvas &rt, const Canvas &t) {
  if (!Aligned(rt) || !Aligned(t)) return false;
  if (t.format == Format::A8R8G8B8) return rt.format == Format::A8R8G8B8 || rt.format == Format::X8R8G8B8;
  if (t.format == Format::A1R5G5B5) return rt.format == Format::A1R5G5B5 || rt.format == Format::R5G6B5;
  return false;
}

static RectKind ChooseRectKind(const Canvas &rt, const Canvas *t, uint32_t diffuse, const Shading &s) {
  if (PerPixel() || !t || !KernelPair(rt, *t)) return RectKind::General;
  if (s.blend && (s.srcBlend != BLEND_SRCALPHA || s.destBlend != BLEND_INVSRCALPHA)) return RectKind::General;
  // Alpha disabled with an opaque diffuse colour draws the texel opaque.
  bool opaque = s.alphaOp == OP_DISABLE && (diffuse >> 24) == 0xFF && s.colorOp != OP_DISABLE &&
                ((s.colorOp == OP_SELECTARG1 && s.colorArg1 == ARG_TEXTURE) ||
                 (s.colorOp == OP_MODULATE && (diffuse & 0xFFFFFF) == 0xFFFFFF &&
                  ((s.colorArg1 == ARG_TEXTURE && (s.colorArg2 == ARG_DIFFUSE || s.colorArg2 == ARG_CURRENT)) ||
                   (s.colorArg2 == ARG_TEXTURE && (s.colorArg1 == ARG_DIFFUSE || s.colorArg1 == ARG_CURRENT)))));
  if (opaque) return RectKind::Copy;
  if (PassThrough(s, diffuse)) return s.blend ? RectKind::Blend : RectKind::Copy;
  return FadedByDiffuse(s, diffuse) ? RectKind::Faded : RectKind::General;
}

// One colour c of alpha a (0 < a < 255) blended over 32-bit pixels: each channel d becomes
// (c × a + d × (255 − a) + 127) / 255, the alpha byte (a × a + d × (255 − a) + 127) / 255, in
// 16-bit lanes. t / 255 for t below 65279 is (t + 1 + (t >> 8)) >> 8, and t stays below
// 255 × 255 + 127. m: the unused byte of X8R8G8B8 written as opaque.
static void BlendColourRow32(uint32_t *d, int n, uint32_t c, uint32_t m, const Shading &s) {
  const uint32_t a = c >> 24;
  int i = 0;
#ifdef __SSE2__
  const __m128i inv = _mm_set1_epi16((short)(255 - a)), one = _mm_set1_epi16(1), zero = _mm_setzero_si128();
  const __m128i k = _mm_setr_epi16((short)((c & 255) * a + 127), (short)(((c >> 8) & 255) * a + 127),
                                   (short)(((c >> 16) & 255) * a + 127), (short)(a * a + 127),
                                   (short)((c & 255) * a + 127), (short)(((c >> 8) & 255) * a + 127),
                                   (short)(((c >> 16) & 255) * a + 127), (short)(a * a + 127));
  const __m128i vm = _mm_set1_epi32((int)m);
  auto lanes = [&](__m128i v) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, inv), k);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
  };
  for (; i + 4 <= n; i += 4) {
    __m128i v = _mm_loadu_si128((const __m128i *)(d + i));
    __m128i out = _mm_packus_epi16(lanes(_mm_unpacklo_epi8(v, zero)), lanes(_mm_unpackhi_epi8(v, zero)));
    _mm_storeu_si128((__m128i *)(d + i), _mm_or_si128(out, vm));
  }
#endif
  for (; i < n; ++i) d[i] = BlendPixel(s, c, m ? d[i] | 0xFF000000u : d[i]) | m;
}

// The same over 16-bit pixels: every colour field of the result depends on that field of
// the target alone, so each field's results are worked out once per rectangle through the
// per-pixel functions themselves, and a pixel is the sum of its fields' entries.
struct FieldTables {
  int shift[4] = {}, bits[4] = {}, count = 0;
  uint16_t table[4][64] = {};
  uint16_t base = 0;  // bits outside every field

  bool Make(Format f, uint32_t c, const Shading &s) {
    static const int k565[][2] = {{0, 5}, {5, 6}, {11, 5}}, k1555[][2] = {{0, 5}, {5, 5}, {10, 5}, {15, 1}};
    const int(*fields)[2] = f == Format::R5G6B5 ? k565 : k1555;
    count = f == Format::R5G6B5 || f == Format::X1R5G5B5 ? 3 : f == Format::A1R5G5B5 ? 4 : 0;
    if (!count) return false;
    auto result = [&](uint32_t raw) { return ARGBToRaw(f, BlendPixel(s, c, RawToARGB(f, raw, nullptr))); };
    uint32_t all = 0;
    for (int k = 0; k < count; ++k) {
      shift[k] = fields[k][0], bits[k] = fields[k][1];
      const uint32_t mask = ((1u << bits[k]) - 1) << shift[k];
      all |= mask;
      for (uint32_t v = 0; v < (1u << bits[k]); ++v) table[k][v] = (uint16_t)(result(v << shift[k]) & mask);
    }
    base = (uint16_t)(result(0) & ~all & 0xFFFF);
    return true;
  }
  uint16_t Of(uint16_t v) const {
    uint16_t out = base;
    for (int k = 0; k < count; ++k) out |= table[k][(v >> shift[k]) & ((1u << bits[k]) - 1)];
    return out;
  }
};

// A row of 16-bit pixels under one colour of alpha a: eight at a time, each colour field
// widened as RawToARGB widens it, blended as BlendColourRow32 blends a channel and cut
// back as ARGBToRaw cuts it; the alpha bit and the bits outside the fields from the
// tables. The rest through the tables.
static void BlendColourRow16(uint16_t *d, int n, const FieldTables &t, uint32_t c) {
  int i = 0;
#ifdef __SSE2__
  const uint32_t a = c >> 24;
  const __m128i inv = _mm_set1_epi16((short)(255 - a)), one = _mm_set1_epi16(1);
  // The fields in the order the tables hold them: blue, green, red, then alpha.
  const uint32_t channel[3] = {c & 255, (c >> 8) & 255, (c >> 16) & 255};
  __m128i k[3], mask[3];
  for (int f = 0; f < 3; ++f) {
    k[f] = _mm_set1_epi16((short)(channel[f] * a + 127));
    mask[f] = _mm_set1_epi16((short)((1u << t.bits[f]) - 1));
  }
  const bool alphaBit = t.count == 4;
  const __m128i fixed0 = _mm_set1_epi16((short)(t.base | (alphaBit ? t.table[3][0] : 0)));
  const __m128i fixed1 = _mm_set1_epi16((short)(t.base | (alphaBit ? t.table[3][1] : 0)));
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128((const __m128i *)(d + i));
    const __m128i top = _mm_srai_epi16(v, 15);  // the alpha bit over the whole pixel
    __m128i out = alphaBit ? _mm_or_si128(_mm_and_si128(top, fixed1), _mm_andnot_si128(top, fixed0)) : fixed0;
    for (int f = 0; f < 3; ++f) {
      const __m128i sh = _mm_cvtsi32_si128(t.shift[f]);
      const __m128i x = _mm_and_si128(_mm_srl_epi16(v, sh), mask[f]);
      const __m128i w = t.bits[f] == 5 ? _mm_or_si128(_mm_slli_epi16(x, 3), _mm_srli_epi16(x, 2))
                                       : _mm_or_si128(_mm_slli_epi16(x, 2), _mm_srli_epi16(x, 4));
      const __m128i tt = _mm_add_epi16(_mm_mullo_epi16(w, inv), k[f]);
      const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(tt, one), _mm_srli_epi16(tt, 8)), 8);
      out = _mm_or_si128(out, _mm_sll_epi16(_mm_srl_epi16(q, _mm_cvtsi32_si128(8 - t.bits[f])), sh));
    }
    _mm_storeu_si128((__m128i *)(d + i), out);
  }
#endif
  for (; i < n; ++i) d[i] = t.Of(d[i]);
}

// Without a texture every pixel of a rectangle combines the same colour: combined once,
// and written as a fill where blending leaves it as it is, else blended row by row.
static void DrawSolidRect(const Canvas &rt, int px0, int py0, int px1, int py1, uint32_t diffuse, const Shading &s) {
  uint32_t c = Combine(s, 0xFFFFFFFFu, diffuse), a = c >> 24;
  bool usual = s.srcBlend == BLEND_SRCALPHA && s.destBlend == BLEND_INVSRCALPHA;
  if (s.blend && usual && a == 0) return;
  if (!s.blend || !usual || a == 255) {
    Fill(rt, px0, py0, px1 - px0, py1 - py0, ARGBToRaw(rt.format, c) | (rt.format == Format::X8R8G8B8 ? 0xFF000000u : 0));
    return;
  }
  const int n = px1 - px0;
  if (Aligned(rt) && (rt.format == Format::X8R8G8B8 || rt.format == Format::A8R8G8B8)) {
    const uint32_t m = rt.format == Format::X8R8G8B8 ? 0xFF000000u : 0;
    for (int py = py0; py < py1; ++py) BlendColourRow32((uint32_t *)(void *)rt.Row(py) + px0, n, c, m, s);
    return;
  }
  FieldTables tables;
  if (Aligned(rt) && tables.Make(rt.format, c, s)) {
    for (int py = py0; py < py1; ++py) BlendColourRow16((uint16_t *)(void *)rt.Row(py) + px0, n, tables, c);
    return;
  }
  // 8-bit targets (whose colours go through a palette) and 24-bit ones: pixel by pixel.
  for (int py = py0; py < py1; ++py)
    for (int px = px0; px < px1; ++px) Shade(rt, px, py, 0xFFFFFFFFu, diffuse, s);
}

// An A1R5G5B5 texel on a 16-bit target: as it is (m: the alpha bit set), or in R5G6B5 with
// its green widened as RawToARGB widens it and cut back to six bits.
static inline uint16_t From1555(uint16_t v, Format to, uint16_t m) {
  if (to != Format::R5G6B5) return v | m;
  const uint32_t g = (v >> 5) & 31;
  return (uint16_t)(((v & 0x7C00u) << 1) | ((g << 1 | g >> 4) << 5) | (v & 31u));
}

#ifdef __SSE2__
// From1555 on eight texels (without the alpha bit's m).
static inline __m128i From1555x8(__m128i v, bool same) {
  if (same) return v;
  const __m128i g = _mm_and_si128(_mm_srli_epi16(v, 5), _mm_set1_epi16(31));
  const __m128i g6 = _mm_or_si128(_mm_slli_epi16(g, 1), _mm_srli_epi16(g, 4));
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x7C00)), 1), _mm_slli_epi16(g6, 5)),
                      _mm_and_si128(v, _mm_set1_epi16(31)));
}
#endif

// The 16-bit rows of a copy (texels drawn as they are, made opaque when alpha is off) or
// of a keyed blend (a texel without its alpha bit leaves the target, any other replaces it).
template <class RowOf>
static void DrawRows16(const Canvas &rt, const Canvas &t, int px0, int w, int py0, int py1, const int *cols,
                       bool contiguous, bool copy, bool opaque, RowOf rowOf) {
  const uint16_t m = opaque && rt.format == Format::A1R5G5B5 ? 0x8000 : 0;
  const bool same = rt.format == Format::A1R5G5B5;
  for (int py = py0; py < py1; ++py) {
    const uint16_t *src = (const uint16_t *)(const void *)t.Row(rowOf(py));
    uint16_t *dst = (uint16_t *)(void *)rt.Row(py) + px0;
    if (copy && same && !m && contiguous) {
      memcpy(dst, src + cols[0], (size_t)w * 2);
      continue;
    }
    int i = 0;
#ifdef __SSE2__
    if (contiguous) {
      // Eight texels at a time: the alpha bit spread over its pixel chooses texel or target.
      const uint16_t *sp = src + cols[0];
      const __m128i vm = _mm_set1_epi16((short)m);
      for (; i + 8 <= w; i += 8) {
        __m128i v = _mm_loadu_si128((const __m128i *)(sp + i)), out = From1555x8(v, same);
        if (copy) {
          out = _mm_or_si128(out, vm);
        } else {
          __m128i key = _mm_srai_epi16(v, 15);
          out = _mm_or_si128(_mm_and_si128(key, out), _mm_andnot_si128(key, _mm_loadu_si128((const __m128i *)(dst + i))));
        }
        _mm_storeu_si128((__m128i *)(dst + i), out);
      }
    }
#endif
    for (; i < w; ++i) {
      const uint16_t v = src[contiguous ? cols[0] + i : cols[i]];
      if (copy) dst[i] = From1555(v, rt.format, m);
      else if (v & 0x8000) dst[i] = From1555(v, rt.format, 0);
    }
  }
}

// A1R5G5B5 texels faded by the diffuse alpha da onto a 16-bit target: a texel without its
// alpha bit leaves the target; the others blend field by field, both fields widened as
// RawToARGB widens them and the result cut as ARGBToRaw cuts it. The target's alpha bit
// comes out as BlendPixel makes it from da and the bit it had.
template <class RowOf>
static void FadedRows16(const Canvas &rt, const Canvas &t, int px0, int w, int py0, int py1, const int *cols,
                        bool contiguous, uint32_t diffuse, const Shading &s, RowOf rowOf) {
  const uint32_t da = diffuse >> 24, inv = 255 - da;
  const bool b565 = rt.format == Format::R5G6B5;
  const int dShift[3] = {0, 5, b565 ? 11 : 10}, dBits[3] = {5, b565 ? 6 : 5, 5}, sShift[3] = {0, 5, 10};
  auto widen = [](uint32_t x, int bits) { return bits == 5 ? (x << 3 | x >> 2) : (x << 2 | x >> 4); };
  uint16_t alphaBit[2] = {0, 0};
  if (!b565)
    for (int k = 0; k < 2; ++k)
      alphaBit[k] = (uint16_t)(ARGBToRaw(Format::A1R5G5B5, BlendPixel(s, da << 24, k ? 0xFF000000u : 0)) & 0x8000);
  auto one = [&](uint16_t v, uint16_t d) -> uint16_t {
    uint32_t out = b565 ? 0 : alphaBit[d >> 15];
    for (int f = 0; f < 3; ++f) {
      const uint32_t ws = widen((v >> sShift[f]) & 31, 5), wd = widen((d >> dShift[f]) & ((1u << dBits[f]) - 1), dBits[f]);
      out |= ((ws * da + wd * inv + 127) / 255 >> (8 - dBits[f])) << dShift[f];
    }
    return (uint16_t)out;
  };
  for (int py = py0; py < py1; ++py) {
    const uint16_t *src = (const uint16_t *)(const void *)t.Row(rowOf(py));
    uint16_t *dst = (uint16_t *)(void *)rt.Row(py) + px0;
    int i = 0;
#ifdef __SSE2__
    if (contiguous) {
      const uint16_t *sp = src + cols[0];
      const __m128i vda = _mm_set1_epi16((short)da), vinv = _mm_set1_epi16((short)inv), k = _mm_set1_epi16(127),
                    one16 = _mm_set1_epi16(1), a0 = _mm_set1_epi16((short)alphaBit[0]),
                    a1 = _mm_set1_epi16((short)alphaBit[1]), m5 = _mm_set1_epi16(31);
      for (; i + 8 <= w; i += 8) {
        const __m128i v = _mm_loadu_si128((const __m128i *)(sp + i)), d = _mm_loadu_si128((const __m128i *)(dst + i));
        const __m128i dTop = _mm_srai_epi16(d, 15), key = _mm_srai_epi16(v, 15);
        __m128i out = b565 ? _mm_setzero_si128() : _mm_or_si128(_mm_and_si128(dTop, a1), _mm_andnot_si128(dTop, a0));
        for (int f = 0; f < 3; ++f) {
          const __m128i ds = _mm_cvtsi32_si128(dShift[f]);
          const __m128i xs = _mm_and_si128(_mm_srl_epi16(v, _mm_cvtsi32_si128(sShift[f])), m5);
          const __m128i xd = _mm_and_si128(_mm_srl_epi16(d, ds), _mm_set1_epi16((short)((1 << dBits[f]) - 1)));
          const __m128i ws = _mm_or_si128(_mm_slli_epi16(xs, 3), _mm_srli_epi16(xs, 2));
          const __m128i wd = dBits[f] == 5 ? _mm_or_si128(_mm_slli_epi16(xd, 3), _mm_srli_epi16(xd, 2))
                                           : _mm_or_si128(_mm_slli_epi16(xd, 2), _mm_srli_epi16(xd, 4));
          const __m128i tt = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(ws, vda), _mm_mullo_epi16(wd, vinv)), k);
          const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(tt, one16), _mm_srli_epi16(tt, 8)), 8);
          out = _mm_or_si128(out, _mm_sll_epi16(_mm_srl_epi16(q, _mm_cvtsi32_si128(8 - dBits[f])), ds));
        }
        out = _mm_or_si128(_mm_and_si128(key, out), _mm_andnot_si128(key, d));
        _mm_storeu_si128((__m128i *)(dst + i), out);
      }
    }
#endif
    for (; i < w; ++i) {
      const uint16_t v = src[contiguous ? cols[0] + i : cols[i]];
      if (v & 0x8000) dst[i] = one(v, dst[i]);
    }
  }
}

static std::vector<DrawnRect> *g_pRecorded = nullptr;

void RecordRects(std::vector<DrawnRect> *into) { g_pRecorded = into; }

static void DrawRect(const Canvas &rt, double x0, double y0, double x1, double y1, double U0, double dUdx,
                     double V0, double dVdy, double xU, double yV, uint32_t diffuse, const Shading &s) {
  int px0 = std::max(FirstCovered(x0), 0), px1 = std::min(FirstCovered(x1), rt.width);
  int py0 = std::max(FirstCovered(y0), 0), py1 = std::min(FirstCovered(y1), rt.height);
  if (px0 >= px1 || py0 >= py1) return;
  const Canvas *t = s.texture && s.texture->bits && s.texture->width > 0 && s.texture->height > 0 ? s.texture : nullptr;
  int n = px1 - px0;
  if (g_pRecorded) {
    const double u = U0 + (px0 - xU) * dUdx, v = V0 + (py0 - yV) * dVdy;
    g_pRecorded->push_back({t, px0, py0, n, py1 - py0, (int)Floor(u), (int)Floor(v), (int)std::lround(n * dUdx),
                            (int)std::lround((py1 - py0) * dVdy), diffuse, s.blend,
                            s.blend && s.alphaOp != OP_DISABLE});
  }
  thread_local std::vector<int> cols;
  if (cols.size() < (size_t)n) cols.resize((size_t)n);
  if (!t && !PerPixel()) {
    DrawSolidRect(rt, px0, py0, px1, py1, diffuse, s);
    return;
  }
  RectKind kind = ChooseRectKind(rt, t, diffuse, s);
  bool contiguous = t && BuildColumns(cols.data(), n, px0, U0, dUdx, xU, t->width, kind == RectKind::General);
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
  // Unless the target's owner settles its unused byte before anything reads it: then
  // opaque rows are moved as they are.
  if (kind == RectKind::Copy && xrgb && rt.unusedByteLoose) {
    orMask = 0;
    *rt.unusedByteLoose = true;
  }
  thread_local std::vector<uint32_t> gathered;
  if (!contiguous && gathered.size() < (size_t)n) gathered.resize((size_t)n);
  // One texel row a pixel row, on the same grid as the columns: rows follow each other.
  int rowFirst = Wrap(Floor(V0 + (py0 - yV) * dVdy), t->height);
  bool rowsInOrder = dVdy == 1.0 && OnGrid(V0) && OnGrid(yV) && rowFirst + (py1 - py0) <= t->height;
  if (BytesPerPixel(rt.format) == 2) {
    if (kind == RectKind::Faded) {
      FadedRows16(rt, *t, px0, n, py0, py1, cols.data(), contiguous, diffuse, s,
                  [&](int py) { return rowsInOrder ? rowFirst + (py - py0) : Wrap(Floor(V0 + (py - yV) * dVdy), t->height); });
      return;
    }
    DrawRows16(rt, *t, px0, n, py0, py1, cols.data(), contiguous, kind == RectKind::Copy, s.alphaOp == OP_DISABLE,
               [&](int py) { return rowsInOrder ? rowFirst + (py - py0) : Wrap(Floor(V0 + (py - yV) * dVdy), t->height); });
    return;
  }
  bool plain = kind == RectKind::Copy && !orMask && contiguous;
  thread_local GatherPlan plan;
  if (!contiguous) plan.Make(cols.data(), n, t->width);
  // The texel row gathered last: a row scaled up is gathered once for all the pixel rows
  // that take it (the texture is never the target, so the row stays as it was read).
  int gatheredRow = -1;
  auto rowOf = [&](int py) { return rowsInOrder ? rowFirst + (py - py0) : Wrap(Floor(V0 + (py - yV) * dVdy), t->height); };
  for (int py = py0, row = rowOf(py0), nextRow; py < py1; ++py, row = nextRow) {
    nextRow = py + 1 < py1 ? rowOf(py + 1) : row;
    const uint32_t *src = (const uint32_t *)(const void *)t->Row(row);
    uint32_t *dst = (uint32_t *)(void *)(rt.Row(py)) + px0;
    if (!plain && nextRow != row && n >= 64)
      PrefetchColumns(t->Row(nextRow), cols[0], contiguous ? cols[0] + n - 1 : cols[n - 1], 4);
    if (plain) {
      // Texture rows a page or more apart each start where the processor's prefetcher
      // has stopped: ask for the next row while this one is copied.
      if (rowsInOrder && py + 1 < py1 && n >= 256) {
        const char *ahead = (const char *)(src + cols[0]) + t->pitch;
        for (int b = 0; b < n * 4; b += 64) __builtin_prefetch(ahead + b);
      }
      memcpy(dst, src + cols[0], (size_t)n * 4);
      continue;
    }
    if (contiguous) {
      src += cols[0];
    } else {  // scaled or wrapped: the row's texels first, then the same kernels
#ifdef __SSE2__
      if (kind == RectKind::Blend && g_Kernels == Kernels::AVX2) {
        StretchBlendRowAVX2(dst, src, cols.data(), plan, n, orMask, xrgb, s);
        continue;
      }
#endif
      if (row != gatheredRow || rt.bits == t->bits) GatherRow32(gathered.data(), src, cols.data(), plan, n);
      gatheredRow = row;
      src = gathered.data();
    }
    if (kind == RectKind::Copy) RowCopy(dst, src, n, orMask);
    else if (kind == RectKind::Faded) RowFaded32(dst, src, n, xrgb ? 0xFF000000u : 0, xrgb, diffuse, s);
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
