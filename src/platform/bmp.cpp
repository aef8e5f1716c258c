// The .bmp reader: every count and offset is checked against the file before use.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/draw.h"
#include "platform/fs.h"

namespace draw {

Canvas Bitmap::View() {
  Canvas c;
  c.bits = bits.data();
  c.width = width;
  c.height = height;
  c.pitch = pitch;
  c.format = bitCount == 8 ? Format::P8 : bitCount == 24 ? Format::R8G8B8 : Format::X8R8G8B8;
  return c;
}

static uint32_t U16(const uint8_t *p) { return p[0] | p[1] << 8; }
static uint32_t U32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Shift and width of a channel mask.
static void MaskInfo(uint32_t mask, int &shift, int &bits) {
  shift = 0;
  bits = 0;
  if (!mask) return;
  while (!(mask & 1)) { mask >>= 1; ++shift; }
  while (mask & 1) { mask >>= 1; ++bits; }
}

// A channel of fewer than 8 bits is widened by repeating its bits, as the surfaces
// widen 16-bit pixels, so a colour reads the same whichever way it is loaded.
static uint32_t Scale(uint32_t v, int bits) {
  if (bits == 0) return 0;
  if (bits >= 8) return v >> (bits - 8);
  uint32_t wide = 0;
  int have = 0;
  for (; have < 8; have += bits) wide = wide << bits | v;
  return (wide >> (have - 8)) & 255;
}

enum { kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitfields = 3 };

// RLE rows run bottom-up; delta moves and end-of-line codes are bounded by the picture.
static bool DecodeRLE(const uint8_t *p, size_t n, bool four, Bitmap *out) {
  int x = 0, y = 0;  // y counts rows from the bottom
  size_t i = 0;
  auto put = [&](int idx) {
    if (x < out->width && y < out->height) out->bits[(size_t)y * out->pitch + x] = (uint8_t)idx;
    ++x;
  };
  while (i + 1 < n) {
    int count = p[i], value = p[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k) put(four ? ((k & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) { x = 0; ++y; continue; }
    if (value == 1) return true;
    if (value == 2) {
      if (i + 1 >= n) return false;
      x += p[i];
      y += p[i + 1];
      i += 2;
      continue;
    }
    size_t bytes = four ? (value + 1) / 2 : value;
    if (i + bytes > n) return false;
    for (int k = 0; k < value; ++k) put(four ? ((k & 1) ? p[i + k / 2] & 15 : p[i + k / 2] >> 4) : p[i + k]);
    i += (bytes + 1) & ~(size_t)1;
    if (y >= out->height) return true;
  }
  return true;
}

// An RLE picture can describe far more pixels than its bytes hold (a run, a
// line end or a move covers many pixels in two bytes), so its size is bounded
// outright: 64 MiB of 8-bit pixels is well beyond any game bitmap.
static constexpr size_t kMaxRlePixelBytes = (size_t)64 << 20;

// The header a picture starts with: the 12-byte core header of older tools
// (16-bit sizes, bottom-up only, no compression, three-byte colour entries), or
// the 40-byte header and its longer successors.
struct BmpHeader {
  int32_t width = 0, height = 0;
  int planes = 0, bpp = 0;
  uint32_t comp = 0, clrUsed = 0;
  int entryBytes = 4;
};

static bool ReadHeader(const uint8_t *d, size_t n, BmpHeader &hd) {
  uint32_t hdr = U32(d + 14);
  const uint8_t *h = d + 14;
  if (hdr == 12) {
    if (n < 14 + 12) return false;
    hd.width = (int32_t)U16(h + 4);
    hd.height = (int32_t)U16(h + 6);
    hd.planes = U16(h + 8);
    hd.bpp = U16(h + 10);
    hd.entryBytes = 3;
    return hd.bpp == 1 || hd.bpp == 4 || hd.bpp == 8 || hd.bpp == 24;
  }
  if (hdr < 40 || hdr > n - 14) return false;
  hd.width = (int32_t)U32(h + 4);
  hd.height = (int32_t)U32(h + 8);
  hd.planes = U16(h + 12);
  hd.bpp = U16(h + 14);
  hd.comp = U32(h + 16);
  hd.clrUsed = U32(h + 32);
  return true;
}

// Decodes into out; the caller keeps the result only when this succeeds.
static bool Decode(const uint8_t *d, size_t n, Bitmap *out) {
  if (n < 14 + 4 || d[0] != 'B' || d[1] != 'M') return false;
  uint32_t offBits = U32(d + 10);
  uint32_t hdr = U32(d + 14);
  BmpHeader hd;
  if (!ReadHeader(d, n, hd)) return false;
  const uint8_t *h = d + 14;
  int32_t width = hd.width, height = hd.height;
  int bpp = hd.bpp;
  uint32_t comp = hd.comp;
  bool topDown = height < 0;
  if (hd.planes != 1 || width <= 0 || height == 0 || width > 16384 || height < -16384 || height > 16384) return false;
  if (topDown) height = -height;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if ((comp == kRLE8 && bpp != 8) || (comp == kRLE4 && bpp != 4) || (comp == kBitfields && bpp != 16 && bpp != 32) ||
      comp > kBitfields || ((comp == kRLE8 || comp == kRLE4) && topDown))
    return false;

  uint32_t rMask = 0, gMask = 0, bMask = 0;
  size_t tableAt = 14 + hdr;
  if (comp == kBitfields) {
    const uint8_t *m = hdr >= 52 ? h + 40 : d + 14 + hdr;
    if (hdr < 52) {
      if (tableAt + 12 > n) return false;
      tableAt += 12;
    }
    rMask = U32(m);
    gMask = U32(m + 4);
    bMask = U32(m + 8);
  } else if (bpp == 16) {
    rMask = 0x7C00; gMask = 0x03E0; bMask = 0x001F;
  } else if (bpp == 32) {
    rMask = 0xFF0000; gMask = 0xFF00; bMask = 0xFF;
  }

  out->colors.clear();
  if (bpp <= 8) {
    uint32_t count = hd.clrUsed ? hd.clrUsed : 1u << bpp;
    if (count > 256) return false;
    // A core-header table may stop short where the pixels begin.
    if (hd.entryBytes == 3 && offBits > tableAt && (offBits - tableAt) / 3 < count) count = (offBits - tableAt) / 3;
    if (tableAt + (size_t)count * hd.entryBytes > n) return false;
    // Indices beyond a short colour table read as black.
    out->colors.assign(256, 0);
    for (uint32_t k = 0; k < count; ++k) {
      const uint8_t *q = d + tableAt + k * hd.entryBytes;
      out->colors[k] = (uint32_t)q[2] << 16 | (uint32_t)q[1] << 8 | q[0];
    }
  }

  if (offBits >= n) return false;
  const uint8_t *px = d + offBits;
  size_t avail = n - offBits;
  bool rle = comp == kRLE8 || comp == kRLE4;
  size_t srcPitch = (((size_t)width * bpp + 31) / 32) * 4;
  Format format = bpp <= 8 ? Format::P8 : bpp == 24 ? Format::R8G8B8 : Format::X8R8G8B8;
  size_t pixelBytes = (size_t)PitchFor(format, width) * height;
  // Nothing is allocated for pixels the file cannot hold.
  if (rle ? pixelBytes > kMaxRlePixelBytes : srcPitch * height > avail) return false;

  out->width = width;
  out->height = height;
  out->fileBitCount = bpp;
  out->bitCount = bpp <= 8 ? 8 : bpp == 24 ? 24 : 32;
  out->pitch = PitchFor(format, width);
  out->bits.assign(pixelBytes, 0);

  if (rle) return DecodeRLE(px, avail, comp == kRLE4, out);

  int rs, rb, gs, gb, bs, bb;
  MaskInfo(rMask, rs, rb);
  MaskInfo(gMask, gs, gb);
  MaskInfo(bMask, bs, bb);
  for (int row = 0; row < height; ++row) {
    const uint8_t *s = px + srcPitch * row;
    int dstRow = topDown ? height - 1 - row : row;  // kept bottom row first
    uint8_t *o = out->bits.data() + (size_t)dstRow * out->pitch;
    for (int x = 0; x < width; ++x) {
      switch (bpp) {
        case 1: o[x] = (s[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 4: o[x] = (x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4; break;
        case 8: o[x] = s[x]; break;
        case 24: memcpy(o + x * 3, s + x * 3, 3); break;
        default: {
          uint32_t v = bpp == 16 ? U16(s + x * 2) : U32(s + x * 4);
          uint32_t r = Scale((v & rMask) >> rs, rb), g = Scale((v & gMask) >> gs, gb), b = Scale((v & bMask) >> bs, bb);
          o[x * 4] = (uint8_t)b;
          o[x * 4 + 1] = (uint8_t)g;
          o[x * 4 + 2] = (uint8_t)r;
          o[x * 4 + 3] = 0;
        }
      }
    }
  }
  return true;
}

bool DecodeBMP(const uint8_t *d, size_t n, Bitmap *out) {
  if (!d || !out) return false;
  Bitmap decoded;
  if (!Decode(d, n, &decoded)) {
    *out = Bitmap();  // a refused file keeps no pixels
    return false;
  }
  *out = std::move(decoded);
  return true;
}

// Bytes of the file that its headers say the picture occupies: the headers, the
// colour masks, the colour table and the pixels from their offset, whichever ends
// last. Compressed pixels end where the header's image size says, or, when it gives
// none, where the longest stream a picture of that size needs would end (two bytes a
// pixel, a line end a row and the picture's end). A header that cannot be read, or
// one that describes no picture, gives no more than it was given, for the decoder
// to refuse.
size_t BmpExtent(const uint8_t *d, size_t n) {
  if (!d || n < 14 + 4 || d[0] != 'B' || d[1] != 'M') return n;
  const uint32_t hdr = U32(d + 14);
  if ((hdr == 12 && n < 14 + 12) || (hdr != 12 && (hdr < 40 || n < 14 + 40))) return n;
  BmpHeader hd;
  // The fields read lie in the header's first 40 bytes, which n holds; a longer
  // header need not be read yet.
  if (!ReadHeader(d, std::max<size_t>(n, 14 + (size_t)hdr), hd)) return n;
  const uint64_t width = hd.width > 0 ? (uint64_t)hd.width : 0;
  const uint64_t height = hd.height < 0 ? (uint64_t)(-(int64_t)hd.height) : (uint64_t)hd.height;
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return n;
  uint64_t end = 14 + (uint64_t)hdr;
  if (hd.comp == kBitfields && hdr < 52) end += 12;
  if (hd.bpp <= 8) {
    uint64_t count = hd.clrUsed ? hd.clrUsed : 1u << hd.bpp;
    if (count > 256) return n;
    end += count * (uint64_t)hd.entryBytes;
  }
  const uint64_t offBits = U32(d + 10);
  uint64_t pixels;
  if (hd.comp == kRLE8 || hd.comp == kRLE4) {
    const uint32_t sizeImage = U32(d + 14 + 20);
    pixels = sizeImage ? sizeImage : height * (2 * width + 2) + 2;
  } else {
    pixels = ((width * (uint64_t)hd.bpp + 31) / 32) * 4 * height;
  }
  end = std::max<uint64_t>(end, offBits + pixels);
  return end > (uint64_t)SIZE_MAX ? SIZE_MAX : (size_t)end;
}

bool LoadBMPFile(const char *path, Bitmap *out, size_t *pBytesRead) {
  if (pBytesRead) *pBytesRead = 0;
  FILE *f = OpenGameFile(path);
  if (!f) return false;
  // The headers first, then only as much as they say the picture takes: bytes after
  // it are never read, however many the file holds.
  std::vector<uint8_t> data(14 + 40);
  data.resize(fread(data.data(), 1, data.size(), f));
  const size_t extent = BmpExtent(data.data(), data.size());
  if (extent > data.size()) {
    // A file shorter than its headers say gives what it holds, for the decoder to refuse.
    struct stat st;
    size_t want = extent;
    if (fstat(fileno(f), &st) == 0 && (uint64_t)st.st_size < (uint64_t)want) want = (size_t)st.st_size;
    if (want > data.size()) {
      const size_t have = data.size();
      data.resize(want);
      data.resize(have + fread(data.data() + have, 1, want - have, f));
    }
  }
  fclose(f);
  if (pBytesRead) *pBytesRead = data.size();
  return DecodeBMP(data.data(), data.size(), out);
}

}  // namespace draw
