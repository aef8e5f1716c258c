#include "png_writer.h"

#include <cstdio>
#include <cstring>

namespace {

uint32_t Crc32(const uint8_t *p, size_t n, uint32_t crc = 0) {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    made = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 255] ^ (crc >> 8);
  return ~crc;
}

class BitWriter {
public:
  std::vector<uint8_t> out;
  void Bits(uint32_t v, int n) {  // least significant bit first
    for (int i = 0; i < n; ++i) {
      if (m_nBit == 0) out.push_back(0);
      out.back() |= (uint8_t)(((v >> i) & 1) << m_nBit);
      m_nBit = (m_nBit + 1) & 7;
    }
  }
  void Huffman(uint32_t code, int n) {  // most significant bit first
    for (int i = n - 1; i >= 0; --i) Bits((code >> i) & 1, 1);
  }

private:
  int m_nBit = 0;
};

// The fixed literal/length code of a symbol 0..287.
void FixedSymbol(BitWriter &w, int s) {
  if (s < 144) w.Huffman(0x30 + s, 8);
  else if (s < 256) w.Huffman(0x190 + s - 144, 9);
  else if (s < 280) w.Huffman(s - 256, 7);
  else w.Huffman(0xC0 + s - 280, 8);
}

const int kLenBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                          35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769,
                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void Match(BitWriter &w, int len, int dist) {
  int l = 28;
  while (kLenBase[l] > len) --l;
  FixedSymbol(w, 257 + l);
  w.Bits((uint32_t)(len - kLenBase[l]), kLenExtra[l]);
  int d = 29;
  while (kDistBase[d] > dist) --d;
  w.Huffman((uint32_t)d, 5);
  w.Bits((uint32_t)(dist - kDistBase[d]), kDistExtra[d]);
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t> &in) {
  BitWriter w;
  w.Bits(0x78, 8);
  w.Bits(0x01, 8);
  w.Bits(1, 1);  // the last block
  w.Bits(1, 2);  // fixed codes
  const int kHash = 1 << 15, kWindow = 32768;
  std::vector<int> head(kHash, -1);
  const size_t n = in.size();
  auto hash = [&](size_t i) { return ((in[i] << 10) ^ (in[i + 1] << 5) ^ in[i + 2]) & (kHash - 1); };
  size_t i = 0;
  while (i < n) {
    int best = 0, dist = 0;
    if (i + 3 <= n) {
      int h = hash(i);
      int cand = head[(size_t)h];
      head[(size_t)h] = (int)i;
      if (cand >= 0 && (int)i - cand <= kWindow) {
        int len = 0;
        while (len < 258 && i + (size_t)len < n && in[(size_t)cand + (size_t)len] == in[i + (size_t)len]) ++len;
        if (len >= 3) best = len, dist = (int)i - cand;
      }
    }
    if (best) {
      Match(w, best, dist);
      for (size_t k = 1; k < (size_t)best && i + k + 3 <= n; ++k) head[(size_t)hash(i + k)] = (int)(i + k);
      i += (size_t)best;
    } else {
      FixedSymbol(w, in[i]);
      ++i;
    }
  }
  FixedSymbol(w, 256);
  uint32_t a = 1, b = 0;
  for (uint8_t c : in) a = (a + c) % 65521, b = (b + a) % 65521;
  std::vector<uint8_t> out = std::move(w.out);
  uint32_t adler = b << 16 | a;
  for (int k = 3; k >= 0; --k) out.push_back((uint8_t)(adler >> (8 * k)));
  return out;
}

void Chunk(std::vector<uint8_t> &png, const char *type, const std::vector<uint8_t> &data) {
  uint32_t n = (uint32_t)data.size();
  for (int k = 3; k >= 0; --k) png.push_back((uint8_t)(n >> (8 * k)));
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  uint32_t crc = Crc32(&png[start], png.size() - start);
  for (int k = 3; k >= 0; --k) png.push_back((uint8_t)(crc >> (8 * k)));
}

}  // namespace

std::vector<uint8_t> EncodePNG(const uint32_t *xrgb, int width, int height) {
  std::vector<uint8_t> raw;
  raw.reserve((size_t)height * ((size_t)width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(1);  // Sub: each byte less the one three to its left
    const uint32_t *row = xrgb + (size_t)y * (size_t)width;
    uint8_t prev[3] = {0, 0, 0};
    for (int x = 0; x < width; ++x) {
      uint8_t px[3] = {(uint8_t)(row[x] >> 16), (uint8_t)(row[x] >> 8), (uint8_t)row[x]};
      for (int c = 0; c < 3; ++c) raw.push_back((uint8_t)(px[c] - prev[c])), prev[c] = px[c];
    }
  }
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {(uint32_t)width, (uint32_t)height})
    for (int k = 3; k >= 0; --k) ihdr.push_back((uint8_t)(v >> (8 * k)));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", Deflate(raw));
  Chunk(png, "IEND", {});
  return png;
}

bool WritePNG(const std::string &path, const uint32_t *xrgb, int width, int height) {
  std::vector<uint8_t> png = EncodePNG(xrgb, width, height);
  std::string tmp = path + ".tmp";
  FILE *f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}
