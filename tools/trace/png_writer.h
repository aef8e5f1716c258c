// The frames qv_trace captures, written as PNG files (8-bit RGB) through libpng.
#pragma once

#include <cstdint>
#include <string>

// xrgb: 0x00RRGGBB pixels, top row first. Written to a temporary file and renamed
// over path, so no half file is left; false when it cannot be written.
bool WritePNG(const std::string &path, const uint32_t *xrgb, int width, int height);
