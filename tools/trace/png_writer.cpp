/*
 * Turns 32-bit pixels into packed RGB rows, has libpng encode them into a temporary file, and
 * moves that over the target only when encoding, flushing and closing have all succeeded.
 */
#include "png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// libpng reports a fault by a long jump back to the setjmp of the writer; nothing
// with a destructor may live between the two, so the rows are made by the caller.
bool Encode(FILE *f, const std::vector<png_bytep> &rows, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng fault in any call below lands here a second time with a nonzero value, so one branch
  // cleans up for both cases.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePNG(const std::string &path, const uint32_t *xrgb, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t> rgb((size_t)width * (size_t)height * 3);
  std::vector<png_bytep> rows((size_t)height);
  for (int y = 0; y < height; ++y) {
    // Rows point into rgb, which must therefore outlive Encode and never be resized.
    uint8_t *out = rows[(size_t)y] = &rgb[(size_t)y * (size_t)width * 3];
    const uint32_t *row = xrgb + (size_t)y * (size_t)width;
    for (int x = 0; x < width; ++x) {
      *out++ = (uint8_t)(row[x] >> 16);
      *out++ = (uint8_t)(row[x] >> 8);
      *out++ = (uint8_t)row[x];
    }
  }
  const std::string tmp = path + ".tmp";
  FILE *f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = Encode(f, rows, width, height);
  // The call stands before "&& ok" so that flushing and closing still happen after a failed
  // encode.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}
