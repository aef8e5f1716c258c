// Builds small .bmp files in memory for the graphics tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Describes one image for MakeBMP. Plain and bitfield images need width * height entries in
// pixels; for RLE only rle is used as pixel data. Bitfields need exactly three masks, because the
// data offset reserves 12 bytes for them, and they go with the 40-byte header, the only one that
// stores masks.
struct BmpSpec {
  int width = 0, height = 0, bpp = 24;
  bool topDown = false;
  uint32_t compression = 0;            // 0 plain, 1 RLE8, 2 RLE4, 3 bitfields
  std::vector<uint32_t> masks;         // r, g, b for bitfields
  std::vector<uint32_t> palette;       // 0x00RRGGBB
  std::vector<uint32_t> pixels;        // top row first: indices or raw file pixel values
  std::vector<uint8_t> rle;            // the encoded stream for RLE
  bool coreHeader = false;             // the 12-byte header of older tools, three-byte colours
};

// Low byte first, as BMP fields are stored: Put32 of 0x11223344 appends 44 33 22 11.
inline void Put16(std::vector<uint8_t> &v, uint32_t x) {
  v.push_back((uint8_t)x);
  v.push_back((uint8_t)(x >> 8));
}
inline void Put32(std::vector<uint8_t> &v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// Encodes the pixel data first, because the header holds its size and offset, then writes the file
// header, info header, masks, palette and pixels in that order.
inline std::vector<uint8_t> MakeBMP(const BmpSpec &s) {
  std::vector<uint8_t> px;
  if (s.compression == 1 || s.compression == 2) {
    px = s.rle;
  } else {
    // Rows are padded to four bytes: 2 pixels at 24 bits are 48 bits, giving a pitch of 8. The
    // zero fill also matters to the 1- and 4-bit cases, which OR their bits in.
    size_t pitch = (((size_t)s.width * s.bpp + 31) / 32) * 4;
    px.assign(pitch * s.height, 0);
    for (int row = 0; row < s.height; ++row) {
      int fileRow = s.topDown ? row : s.height - 1 - row;
      uint8_t *o = px.data() + pitch * fileRow;
      for (int x = 0; x < s.width; ++x) {
        uint32_t v = s.pixels[(size_t)row * s.width + x];
        switch (s.bpp) {
          // The leftmost pixel takes the highest bit: x = 9 lands in byte 1, bit 6. At 4 bits,
          // even x takes the high nibble.
          case 1: o[x >> 3] |= (uint8_t)((v & 1) << (7 - (x & 7))); break;
          case 4: o[x >> 1] |= (uint8_t)((v & 15) << ((x & 1) ? 0 : 4)); break;
          case 8: o[x] = (uint8_t)v; break;
          case 16: o[x * 2] = (uint8_t)v; o[x * 2 + 1] = (uint8_t)(v >> 8); break;
          case 24: o[x * 3] = (uint8_t)v; o[x * 3 + 1] = (uint8_t)(v >> 8); o[x * 3 + 2] = (uint8_t)(v >> 16); break;
          default: for (int k = 0; k < 4; ++k) o[x * 4 + k] = (uint8_t)(v >> (8 * k));
        }
      }
    }
  }
  std::vector<uint8_t> head;
  // Must match what is written below, since readers find the pixels through off: a 24-bit image
  // without palette starts at 14 + 40 = 54, one with 256 colours at 1078.
  size_t tableBytes = s.palette.size() * (s.coreHeader ? 3 : 4) + (s.compression == 3 ? 12 : 0);
  uint32_t off = (uint32_t)(14 + (s.coreHeader ? 12 : 40) + tableBytes);
  head.push_back('B');
  head.push_back('M');
  Put32(head, off + (uint32_t)px.size());
  Put32(head, 0);
  Put32(head, off);
  // This header has 16-bit sizes and no field for compression or row direction, so it suits plain
  // bottom-up images only.
  if (s.coreHeader) {
    Put32(head, 12);
    Put16(head, (uint32_t)s.width);
    Put16(head, (uint32_t)s.height);
    Put16(head, 1);
    Put16(head, (uint32_t)s.bpp);
    for (uint32_t c : s.palette) {
      head.push_back((uint8_t)c);
      head.push_back((uint8_t)(c >> 8));
      head.push_back((uint8_t)(c >> 16));
    }
    head.insert(head.end(), px.begin(), px.end());
    return head;
  }
  Put32(head, 40);
  Put32(head, (uint32_t)s.width);
  // A negative height marks rows stored top first; the cast keeps its two's complement bits, so -2
  // becomes 0xFFFFFFFE.
  Put32(head, (uint32_t)(s.topDown ? -s.height : s.height));
  Put16(head, 1);
  Put16(head, (uint32_t)s.bpp);
  Put32(head, s.compression);
  Put32(head, (uint32_t)px.size());
  Put32(head, 2835);
  Put32(head, 2835);
  Put32(head, (uint32_t)s.palette.size());
  Put32(head, 0);
  if (s.compression == 3)
    for (uint32_t m : s.masks) Put32(head, m);
  for (uint32_t c : s.palette) Put32(head, c);
  head.insert(head.end(), px.begin(), px.end());
  return head;
}

// Replaces an existing file; gives false when it cannot be opened or takes fewer bytes than asked.
inline bool WriteFileBytes(const std::string &path, const std::vector<uint8_t> &data) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  std::fclose(f);
  return ok;
}
