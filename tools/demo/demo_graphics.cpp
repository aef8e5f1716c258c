// The demo game's pictures: every bitmap of the fixed surface table, the
// palette bitmap, the font sheets and the 24 colour-blend tables. Everything
// is drawn here into 8-bit pictures that share one palette, so the game runs
// the same in palette mode and at 16 and 32 bits.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo.h"

namespace {

struct RGB {
  uint8_t r, g, b;
};

// 256 colours: 0 transparent, 1..15 basic colours, 16..207 twelve ramps of 16
// (the rows the colour schemes rotate), 208..239 eight groups of 4 that the
// palette animation cycles, 240 the window frame, 241 the text, 242..255 greys.
std::vector<RGB> DemoPalette() {
  std::vector<RGB> pal(256);
  pal[0] = {255, 0, 255};
  const RGB basic[15] = {{0, 0, 0},     {255, 255, 255}, {224, 32, 32},  {32, 192, 32}, {32, 64, 224},
                         {240, 224, 32}, {32, 224, 224}, {192, 64, 192}, {128, 128, 128}, {64, 64, 64},
                         {192, 192, 192}, {255, 128, 0},  {128, 64, 0},   {0, 96, 0},     {0, 0, 96}};
  for (int i = 0; i < 15; ++i) pal[1 + i] = basic[i];
  // Row 0 is a blue-grey ramp: entry 16 is the play screen's background.
  for (int k = 0; k < 16; ++k) pal[16 + k] = {(uint8_t)(k * 8), (uint8_t)(k * 10), (uint8_t)(40 + k * 13)};
  for (int row = 1; row < 12; ++row) {
    double hue = row * 30.0 * M_PI / 180.0;
    for (int k = 0; k < 16; ++k) {
      double level = (k + 1) / 16.0;
      auto ch = [&](double phase) {
        double v = (0.5 + 0.5 * std::cos(hue - phase)) * 235.0 * level + 10.0;
        return (uint8_t)std::lround(v);
      };
      pal[16 + row * 16 + k] = {ch(0.0), ch(2.0944), ch(4.18879)};
    }
  }
  for (int gr = 0; gr < 8; ++gr)
    for (int k = 0; k < 4; ++k) {
      uint8_t v = (uint8_t)(96 + k * 48);
      pal[208 + gr * 4 + k] = {(uint8_t)((gr & 1) ? v : 40), (uint8_t)((gr & 2) ? v : 40), (uint8_t)((gr & 4) ? v : 200)};
    }
  pal[240] = {160, 160, 224};
  pal[241] = {255, 255, 255};
  for (int i = 242; i < 256; ++i) pal[i] = {(uint8_t)((i - 242) * 18), (uint8_t)((i - 242) * 18), (uint8_t)((i - 242) * 18)};
  return pal;
}

// The basic colours of the demo palette by name.
enum : uint8_t { C_BLACK = 1, C_WHITE, C_RED, C_GREEN, C_BLUE, C_YELLOW, C_CYAN, C_PURPLE, C_GREY, C_DARKGREY,
                 C_LIGHTGREY, C_ORANGE, C_BROWN, C_DARKGREEN, C_NAVY };
// Entry k (0..15, dark to light) of ramp row r (0..11) of the demo palette.
constexpr uint8_t Ramp(int r, int k) { return (uint8_t)(16 + 16 * r + k); }

// An 8-bit picture on the demo palette.
struct Canvas {
  int w, h;
  std::vector<uint8_t> px;
  Canvas(int width, int height, uint8_t fill = 0) : w(width), h(height), px((size_t)width * height, fill) {}
  void Set(int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = c;
  }
  void Rect(int x, int y, int rw, int rh, uint8_t c) {
    for (int j = y; j < y + rh; ++j)
      for (int i = x; i < x + rw; ++i) Set(i, j, c);
  }
  void Frame(int x, int y, int rw, int rh, uint8_t c) {
    Rect(x, y, rw, 1, c);
    Rect(x, y + rh - 1, rw, 1, c);
    Rect(x, y, 1, rh, c);
    Rect(x + rw - 1, y, 1, rh, c);
  }
  void Disc(int cx, int cy, int r, uint8_t c) {
    for (int j = -r; j <= r; ++j)
      for (int i = -r; i <= r; ++i)
        if (i * i + j * j <= r * r) Set(cx + i, cy + j, c);
  }
};

// A 3 x 5 dot font for the pictures' captions and the debug sheet.
struct Glyph {
  char c;
  const char *rows[5];
};
const Glyph kGlyphs[] = {
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}}, {'3', {"###", "..#", "###", "..#", "###"}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "###", "..#", "###"}},
    {'6', {"###", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", "..#", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#.#", "###", "###", "#.#", "#.#"}}, {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}}, {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "##.", ".##"}}, {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}}, {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}}, {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#.#", "#.#", "###", "###", "#.#"}}, {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}}, {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'-', {"...", "...", "###", "...", "..."}}, {'_', {"...", "...", "...", "...", "###"}},
    {'.', {"...", "...", "...", "...", ".#."}}, {':', {"...", ".#.", "...", ".#.", "..."}},
    {'(', {"..#", ".#.", ".#.", ".#.", "..#"}}, {')', {"#..", ".#.", ".#.", ".#.", "#.."}},
    {'!', {".#.", ".#.", ".#.", "...", ".#."}}, {'?', {"##.", "..#", ".#.", "...", ".#."}},
    {'/', {"..#", "..#", ".#.", "#..", "#.."}}, {'%', {"#.#", "..#", ".#.", "#..", "#.#"}},
    {'+', {"...", ".#.", "###", ".#.", "..."}}, {'=', {"...", "###", "...", "###", "..."}},
    {'<', {"..#", ".#.", "#..", ".#.", "..#"}}, {'>', {"#..", ".#.", "..#", ".#.", "#.."}},
    {'*', {"#.#", ".#.", "###", ".#.", "#.#"}}, {',', {"...", "...", "...", ".#.", "#.."}},
};

const Glyph *FindGlyph(char c) {
  if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  for (const Glyph &g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}

// Draws a text in dots of size scale; returns the width used.
int DrawText(Canvas &cv, int x, int y, const char *text, uint8_t c, int scale = 1) {
  int pen = x;
  for (const char *p = text; *p; ++p) {
    if (const Glyph *g = FindGlyph(*p))
      for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 3; ++k)
          if (g->rows[r][k] == '#') cv.Rect(pen + k * scale, y + r * scale, scale, scale, c);
    pen += 4 * scale;
  }
  return pen - x;
}

// An uncompressed bottom-up 8-bit BMP with the demo palette.
bool WriteBmp(const std::string &path, const Canvas &cv, const std::vector<RGB> &pal) {
  const uint32_t stride = ((uint32_t)cv.w + 3u) & ~3u;
  const uint32_t offBits = 14 + 40 + 256 * 4;
  const uint32_t fileSize = offBits + stride * (uint32_t)cv.h;
  std::vector<uint8_t> out;
  out.reserve(fileSize);
  auto u16 = [&](uint32_t v) { out.push_back((uint8_t)v); out.push_back((uint8_t)(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  out.push_back('B');
  out.push_back('M');
  u32(fileSize); u32(0); u32(offBits);
  u32(40); u32((uint32_t)cv.w); u32((uint32_t)cv.h); u16(1); u16(8); u32(0);
  u32(stride * (uint32_t)cv.h); u32(2835); u32(2835); u32(256); u32(0);
  for (const RGB &e : pal) {
    out.push_back(e.b); out.push_back(e.g); out.push_back(e.r); out.push_back(0);
  }
  for (int y = cv.h - 1; y >= 0; --y) {
    out.insert(out.end(), cv.px.begin() + (ptrdiff_t)y * cv.w, cv.px.begin() + (ptrdiff_t)(y + 1) * cv.w);
    out.insert(out.end(), stride - (uint32_t)cv.w, 0);
  }
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

// The palette bitmap: the top-left pixel is the transparent colour and entry n
// sits at column n % 16 of row 8 + n / 16, matching the colour table.
Canvas PalettePicture() {
  Canvas cv(16, 24, 0);
  for (int n = 0; n < 256; ++n) cv.Set(n % 16, 8 + n / 16, (uint8_t)n);
  return cv;
}

// A sheet of cells, each with a figure that leans to one side so that the
// mirrored copies show which way a chara faces.
Canvas CellSheet(int w, int h, int cell, uint8_t firstRamp) {
  Canvas cv(w, h, 0);
  int n = 0;
  for (int y = 0; y + cell <= h; y += cell)
    for (int x = 0; x + cell <= w; x += cell, ++n) {
      uint8_t body = (uint8_t)(firstRamp + (n % 12) * 16 + 10);
      uint8_t dark = (uint8_t)(body - 6);
      cv.Disc(x + cell / 2, y + cell / 2, cell / 3, body);
      cv.Rect(x + cell / 2, y + cell / 2 - cell / 8, cell / 2 - 1, cell / 4, dark);  // points right
      cv.Set(x + cell / 2 + cell / 6, y + cell / 3, 1);
    }
  return cv;
}

Canvas BlockSheet() {
  Canvas cv(320, 320, 0);
  int n = 0;
  for (int y = 0; y < 320; y += 32)
    for (int x = 0; x < 320; x += 32, ++n) {
      if (n == 0) continue;  // block 0 is empty
      uint8_t base = (uint8_t)(16 + (n % 12) * 16);
      cv.Rect(x, y, 32, 32, (uint8_t)(base + 8));
      cv.Frame(x, y, 32, 32, (uint8_t)(base + 14));
      cv.Frame(x + 1, y + 1, 30, 30, (uint8_t)(base + 4));
    }
  return cv;
}

Canvas Picture(int w, int h, uint8_t ramp, const char *caption, uint8_t bg = 0) {
  Canvas cv(w, h, bg);
  for (int y = 0; y < h; ++y) cv.Rect(0, y, w, 1, (uint8_t)(ramp + (y * 16 / (h > 0 ? h : 1))));
  cv.Frame(0, 0, w, h, 241);
  DrawText(cv, 4, 4, caption, 241, w >= 256 ? 2 : 1);
  return cv;
}

// Debug font: 8 x 16 cells, 16 by 16, the byte's low nibble the column and its
// high nibble the row; half-width katakana sit in the rows ASCII leaves empty.
Canvas DebugSheet() {
  Canvas cv(128, 256, 0);
  for (int code = 0x20; code < 0x7F; ++code) {
    char s[2] = {(char)code, 0};
    DrawText(cv, (code & 15) * 8 + 2, (code >> 4) * 16 + 5, s, 241);
  }
  for (int code = 0xA6; code <= 0xDD; ++code) {
    int row = (code >> 4) - (code <= 0xBF ? 10 : 4);
    cv.Frame((code & 15) * 8 + 2, row * 16 + 5, 4, 6, 241);
  }
  return cv;
}

// Symbols for the lower-case letters, in cells of the 16-dot font (fonts with
// other cell sizes read the same picture at their own pitch).
Canvas SymbolSheet() {
  Canvas cv(832, 32, 0);
  for (int k = 0; k < 26; ++k) {
    int x = k * 16;
    uint8_t c = (uint8_t)(16 + (k % 12) * 16 + 12);
    switch (k % 4) {
      case 0: cv.Disc(x + 8, 8, 6, c); break;
      case 1: cv.Rect(x + 2, 2, 12, 12, c); break;
      case 2: for (int i = 0; i < 12; ++i) cv.Rect(x + 8 - i / 2, 2 + i, i + 1, 1, c); break;
      default: cv.Rect(x + 6, 2, 4, 12, c); cv.Rect(x + 2, 6, 12, 4, c); break;
    }
  }
  return cv;
}

// The word bitmap: the start, clear and game-over signs and digits.
Canvas WordSheet() {
  // Each sign is one 32-dot row, where play takes it: the stage sign 128 wide at
  // (0, 0) with the second sign at (160, 0), the replay, clear and game-over signs
  // at y 32, 64 and 96 (the last 144 wide), then the part number's digits at y 128
  // and the time's at y 160, 32 x 32 each.
  Canvas cv(512, 256, 0);
  DrawText(cv, 4, 3, "STAGE", 5, 5);
  DrawText(cv, 170, 3, "GO!", 5, 5);
  DrawText(cv, 4, 32 + 3, "REPLAY", 4, 5);
  DrawText(cv, 14, 64 + 3, "CLEAR", 3, 5);
  DrawText(cv, 2, 96 + 6, "GAME OVER", 2, 4);
  for (int d = 0; d < 10; ++d) {
    char s[2] = {(char)('0' + d), 0};
    DrawText(cv, d * 32 + 8, 128 + 3, s, 5, 5);
    DrawText(cv, d * 32 + 8, 160 + 3, s, 241, 5);
  }
  return cv;
}

// The accessory sheet's cells: the cursors, the cleared mark, the status icons,
// the life and ranking markers, the hero walking on the world map (two
// pictures per facing) and the gauge rows of the play screen.
void Arrow(Canvas &cv, int x, int y, int size, uint8_t c) {
  for (int i = 0; i < size; ++i) cv.Rect(x + size / 4, y + i, (i < size / 2 ? i : size - 1 - i) + 1, 1, c);
}

void MapHero(Canvas &cv, int x, int y, int nFacing, int nStep) {
  const uint8_t skin = Ramp(1, 13), body = C_RED, legs = C_NAVY, eye = C_BLACK;
  cv.Disc(x + 16, y + 9, 6, skin);
  cv.Rect(x + 10, y + 15, 12, 9, body);
  const int lift = nStep ? 2 : 0;
  cv.Rect(x + 11, y + 24, 4, 6 - lift, legs);
  cv.Rect(x + 17, y + 24, 4, 6 - (2 - lift), legs);
  switch (nFacing) {
    case 0: cv.Set(x + 13, y + 9, eye), cv.Set(x + 19, y + 9, eye); break;  // down
    case 1: cv.Rect(x + 11, y + 4, 10, 3, C_BROWN); break;                       // up: the back of the head
    case 2: cv.Set(x + 12, y + 9, eye); break;                              // left
    default: cv.Set(x + 20, y + 9, eye); break;                             // right
  }
}

Canvas AccessorySheet() {
  Canvas cv(256, 256, 0);
  Arrow(cv, 0, 0, 32, 241);     // menu cursor at (0, 0)
  Arrow(cv, 64, 0, 16, 241);    // box cursor at (64, 0)
  Arrow(cv, 80, 0, 16, C_YELLOW);      // row cursor at (80, 0)
  cv.Disc(112, 16, 12, C_RED);      // cleared mark at (96, 0)
  cv.Rect(106, 15, 5, 3, C_WHITE), cv.Rect(110, 12, 10, 3, C_WHITE);
  const uint8_t icons[5] = {C_YELLOW, C_ORANGE, C_RED, C_BLUE, C_PURPLE};  // total, stage score, HP, SP, lives at (16 i, 32)
  for (int i = 0; i < 5; ++i) cv.Disc(16 * i + 8, 40, 6, icons[i]);
  cv.Disc(8, 56, 6, C_RED);         // extra life / lives on the map at (0, 48)
  cv.Rect(21, 51, 6, 10, C_YELLOW);  // ranking marker at (16, 48)
  const int facing[4][2] = {{0, 64}, {64, 64}, {64, 96}, {0, 96}};  // down, up, left, right
  for (int f = 0; f < 4; ++f)
    for (int step = 0; step < 2; ++step) MapHero(cv, facing[f][0] + 32 * step, facing[f][1], f, step);
  // Gauge rows (background, value, low value, decrease, increase) for HP at x 0 and SP at x 64.
  const uint8_t gauge[5][2] = {{C_DARKGREY, C_DARKGREY}, {C_GREEN, C_BLUE}, {C_RED, C_RED}, {C_ORANGE, C_ORANGE}, {C_CYAN, C_CYAN}};
  for (int r = 0; r < 5; ++r)
    for (int k = 0; k < 2; ++k) cv.Rect(64 * k, 128 + 16 * r, 50, 16, gauge[r][k]);
  return cv;
}

// The title menu's rows in picture mode: row k, 32 dots high, shows entry k.
Canvas GameModeSheet() {
  const char *const rows[7] = {"NEW GAME", "CONTINUE", "CHALLENGE", "FREE PLAY", "REPLAY", "OPTIONS", "QUIT"};
  Canvas cv(256, 224, 0);
  for (int k = 0; k < 7; ++k) {
    cv.Rect(0, 32 * k + 2, 256, 28, Ramp(k + 1, 4));
    DrawText(cv, 8, 32 * k + 6, rows[k], 241, 4);
  }
  return cv;
}

// The world map's chips, five to a row, in the order of the demo map's chip list:
// water, rock wall, tree, mountain, fence, grass, road, bridge, sand, flowers.
Canvas ChipSheet() {
  Canvas cv(160, 64, 0);
  auto cell = [&](int n, int &x, int &y) { x = (n % 5) * 32, y = (n / 5) * 32; };
  int x, y;
  const uint8_t grass = Ramp(4, 7), grassDark = Ramp(4, 4);
  for (int n : {2, 3, 4, 5, 9}) {  // the ones on grass
    cell(n, x, y);
    cv.Rect(x, y, 32, 32, grass);
    for (int k = 0; k < 6; ++k) cv.Set(x + (k * 11) % 29 + 2, y + (k * 7) % 27 + 3, grassDark);
  }
  cell(0, x, y);
  // Water is the sea of the background picture showing through, with a few waves.
  for (int r = 0; r < 4; ++r) cv.Rect(x + 4 + (r % 2) * 8, y + 6 + r * 7, 14, 1, C_LIGHTGREY);
  cell(1, x, y);
  cv.Rect(x, y, 32, 32, C_GREY);
  for (int r = 0; r < 4; ++r) {  // bricks, every other row shifted by half a brick
    cv.Rect(x, y + r * 8, 32, 1, C_DARKGREY);
    for (int c = 0; c < 2; ++c) cv.Rect(x + (c * 16 + (r % 2) * 8) % 32, y + r * 8, 1, 8, C_DARKGREY);
  }
  cell(2, x, y);
  cv.Disc(x + 16, y + 12, 10, C_DARKGREEN), cv.Rect(x + 14, y + 22, 4, 8, C_BROWN);
  cell(3, x, y);
  for (int i = 0; i < 24; ++i) cv.Rect(x + 16 - i / 2 - 2, y + 4 + i, i + 4, 1, i < 6 ? C_WHITE : C_BROWN);
  cell(4, x, y);
  cv.Rect(x, y + 10, 32, 3, C_BROWN), cv.Rect(x, y + 20, 32, 3, C_BROWN);
  for (int p = 0; p < 4; ++p) cv.Rect(x + 3 + p * 8, y + 6, 3, 22, C_BROWN);
  cell(6, x, y);
  cv.Rect(x, y, 32, 32, Ramp(2, 10));
  cell(7, x, y);
  cv.Rect(x, y + 4, 32, 24, C_BROWN);
  for (int p = 0; p < 4; ++p) cv.Rect(x + p * 8, y + 4, 1, 24, C_ORANGE);
  cell(8, x, y);
  cv.Rect(x, y, 32, 32, Ramp(2, 13));
  cell(9, x, y);
  for (int k = 0; k < 4; ++k) cv.Disc(x + 6 + (k % 2) * 18, y + 8 + (k / 2) * 14, 3, k % 2 ? C_YELLOW : C_PURPLE);
  return cv;
}

// The points' pictures, one row per icon: not cleared in column 0, cleared
// (with a mark) in column 1; the gate and the closed way have no cleared look.
Canvas EventSheet() {
  Canvas cv(64, 256, 0);
  const uint8_t colour[8] = {C_RED, C_ORANGE, C_PURPLE, C_YELLOW, C_BROWN, C_CYAN, C_BLUE, C_GREY};
  for (int row = 0; row < 8; ++row) {
    const int y = row * 32;
    for (int col = 0; col < 2; ++col) {
      const int x = col * 32;
      if (row == 4) {  // the gate: two posts and a bar
        cv.Rect(x + 4, y + 4, 6, 26, C_BROWN), cv.Rect(x + 22, y + 4, 6, 26, C_BROWN), cv.Rect(x + 4, y + 12, 24, 5, C_ORANGE);
        continue;
      }
      if (row == 7) {  // a closed way: a cross
        for (int i = 0; i < 24; ++i) cv.Rect(x + 4 + i, y + 4 + i, 3, 2, C_RED), cv.Rect(x + 26 - i, y + 4 + i, 3, 2, C_RED);
        continue;
      }
      cv.Rect(x + 14, y + 4, 3, 24, C_DARKGREY);               // a flag pole
      cv.Rect(x + 17, y + 4, 12, 9, colour[row]);     // its flag
      char digit[2] = {(char)('1' + row), 0};
      DrawText(cv, x + 4, y + 18, digit, C_BLACK, 2);
      if (col == 1) cv.Disc(x + 24, y + 24, 5, C_GREEN), cv.Rect(x + 22, y + 24, 2, 2, C_WHITE), cv.Rect(x + 24, y + 21, 2, 5, C_WHITE);
    }
  }
  return cv;
}

// The title picture: the game's name over an evening sky and a row of hills.
Canvas TitlePicture() {
  Canvas cv(640, 480, 0);
  for (int y = 0; y < 480; ++y) cv.Rect(0, y, 640, 1, Ramp(9, 2 + y * 10 / 480));
  for (int k = 0; k < 8; ++k) cv.Disc(40 + k * 80, 470, 70 + (k % 3) * 15, Ramp(4, 3 + k % 3));
  DrawText(cv, 164, 64, "QUORVANE", C_BLACK, 10);
  DrawText(cv, 160, 60, "QUORVANE", C_YELLOW, 10);
  DrawText(cv, 272, 130, "DEMO", C_WHITE, 6);
  return cv;
}

// Sea around the island: what the world map shows beyond its edges.
Canvas WorldBackPicture() {
  Canvas cv(640, 480, Ramp(7, 10));
  for (int k = 0; k < 60; ++k) cv.Rect((k * 97) % 620, (k * 61) % 470, 14, 1, Ramp(7, 14));
  return cv;
}

Canvas MarkSheet() {
  Canvas cv(256, 480, 0);
  for (int col = 0; col < 8; ++col)
    for (int r = 0; r < 15; ++r) {
      uint8_t c = (uint8_t)(16 + ((col + r) % 12) * 16 + 12);
      cv.Frame(col * 32 + 4, r * 32 + 4, 24, 24, c);
      cv.Disc(col * 32 + 16, r * 32 + 16, 6, c);
    }
  return cv;
}

// Colour-blend tables: entry a * 256 + b is the colour nearest the even mix of
// a and b in the palette of that colour scheme.
std::vector<RGB> SchemePalette(const std::vector<RGB> &base, int scheme) {
  std::vector<RGB> pal = base;
  if (scheme < 12) {
    int n = scheme * 16;
    for (int i = 0; i < 192; ++i) pal[16 + i] = base[16 + ((i + n) % 192)];
  } else {
    for (int row = 0; row < 12; ++row)
      for (int k = 0; k < 16; ++k) pal[16 + row * 16 + k] = base[16 + (scheme - 11) * 16 + k];
  }
  return pal;
}

std::vector<uint8_t> BlendTable(const std::vector<RGB> &pal) {
  std::vector<int> distinct;
  for (int i = 1; i < 256; ++i) {
    bool seen = false;
    for (int j : distinct)
      if (pal[j].r == pal[i].r && pal[j].g == pal[i].g && pal[j].b == pal[i].b) seen = true;
    if (!seen) distinct.push_back(i);
  }
  std::vector<uint8_t> table(65536);
  for (int a = 0; a < 256; ++a)
    for (int b = a; b < 256; ++b) {
      int r = (pal[a].r + pal[b].r) / 2, g = (pal[a].g + pal[b].g) / 2, bl = (pal[a].b + pal[b].b) / 2;
      int best = distinct[0], bestD = 1 << 30;
      for (int i : distinct) {
        int dr = pal[i].r - r, dg = pal[i].g - g, db = pal[i].b - bl;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestD) bestD = d, best = i;
      }
      table[(size_t)a * 256 + b] = table[(size_t)b * 256 + a] = (uint8_t)best;
    }
  return table;
}

bool WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool WriteDemoGraphics(const char *dir) {
  namespace fs = std::filesystem;
  const std::string root = dir;
  std::error_code ec;
  for (const char *sub : {"bmp", "bmp/plt", "bmp/hbt"}) fs::create_directories(root + "/" + sub, ec);
  if (ec) return false;
  const std::vector<RGB> pal = DemoPalette();
  auto bmp = [&](const std::string &name, const Canvas &cv) { return WriteBmp(root + "/" + name, cv, pal); };

  bool ok = bmp("bmp/plt/Palette.bmp", PalettePicture()) && bmp("bmp/Debug.bmp", DebugSheet()) &&
            bmp("bmp/Block.bmp", BlockSheet()) && bmp("bmp/Shot.bmp", CellSheet(256, 128, 16, 16)) &&
            bmp("bmp/Item.bmp", CellSheet(320, 320, 32, 32)) && bmp("bmp/Item_Mini.bmp", CellSheet(160, 160, 16, 48)) &&
            bmp("bmp/Mark.bmp", MarkSheet()) && bmp("bmp/Window.bmp", Picture(640, 480, 16, "", 16)) &&
            bmp("bmp/StatusWindow.bmp", Picture(640, 64, 32, "STATUS")) &&
            bmp("bmp/Title.bmp", TitlePicture()) &&
            bmp("bmp/GameMode.bmp", GameModeSheet()) && bmp("bmp/Accessory.bmp", AccessorySheet()) &&
            bmp("bmp/Symbol.bmp", SymbolSheet()) && bmp("bmp/Word.bmp", WordSheet()) &&
            bmp("bmp/WorldMapChip.bmp", ChipSheet()) &&
            bmp("bmp/WorldEvent.bmp", EventSheet()) &&
            bmp("bmp/WorldBack.bmp", WorldBackPicture());
  for (int i = 1; ok && i <= 8; ++i)
    ok = bmp("bmp/Character" + std::to_string(i) + ".bmp", CellSheet(512, 256, 32, (uint8_t)(16 + 16 * (i % 12))));
  for (int i = 1; ok && i <= 8; ++i) {
    // The first is stage 1's far layer, drawn first and whole: it has no see-through colour.
    // The second is its near layer, drawn over the charas: thin posts in the see-through
    // colour 0, so the hero and the charas stay in sight as they pass.
    Canvas back(640, 480, i == 1 ? C_NAVY : 0);
    const int nStep = i == 2 ? 160 : 80, nWidth = i == 2 ? 4 : 40;
    for (int x = 0; x < 640; x += nStep)
      back.Rect(x + (i * 10) % nStep, 300 - i * 20, nWidth, 180 + i * 20, (uint8_t)(16 + i * 16 + 4));
    // File names on disk are UTF-8; u8 keeps this one out of the Shift-JIS literals.
    ok = bmp(std::string(u8"背景その") + std::to_string(i) + ".bmp", back);
  }
  std::vector<uint8_t> base;
  for (int s = 0; ok && s < 24; ++s) {
    char name[32];
    std::snprintf(name, sizeof name, "bmp/hbt/hbt%02d.dat", s);
    ok = WriteBytes(root + "/" + name, BlendTable(SchemePalette(pal, s)));
  }
  return ok;
}
