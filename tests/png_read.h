// A PNG file read back through libpng, for the tests of what our programs write.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PNG_PICTURE {
  int width = 0, height = 0;
  std::vector<uint32_t> xrgb;  // 0x00RRGGBB, top row first
  std::string error;           // empty when it was read
};

// Any 8-bit PNG turned into RGB pixels (an alpha channel, if any, is dropped).
inline PNG_PICTURE ReadPNG(const std::string &path) {
  PNG_PICTURE pic;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    pic.error = path + ": " + image.message;
    return pic;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    pic.error = path + ": " + image.message;
    png_image_free(&image);
    return pic;
  }
  pic.width = (int)image.width;
  pic.height = (int)image.height;
  pic.xrgb.resize((size_t)pic.width * (size_t)pic.height);
  for (size_t i = 0; i < pic.xrgb.size(); ++i)
    pic.xrgb[i] = (uint32_t)rgb[i * 3] << 16 | (uint32_t)rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
  return pic;
}

// The colour type and bit depth of the file's header (IHDR), as written.
inline bool PNGHeader(const std::string &path, int *pColourType, int *pBitDepth) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char head[26] = {};
  bool ok = std::fread(head, 1, sizeof head, f) == sizeof head;
  std::fclose(f);
  if (!ok || png_sig_cmp(head, 0, 8) != 0) return false;
  *pBitDepth = head[24];
  *pColourType = head[25];
  return true;
}
