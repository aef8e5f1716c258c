// A small PNG writer for the frames qv_trace captures: 8-bit RGB, every row
// filtered with Sub, compressed by a greedy LZ77 with the fixed Huffman codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// xrgb: 0x00RRGGBB pixels, top row first. The bytes of the whole file.
std::vector<uint8_t> EncodePNG(const uint32_t *xrgb, int width, int height);
// Written to a temporary file and renamed over path; false when it cannot be written.
bool WritePNG(const std::string &path, const uint32_t *xrgb, int width, int height);
