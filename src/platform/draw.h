// The software core behind the DirectDraw, Direct3D and GDI stand-ins: pixel formats
// with an explicit byte pitch, rectangle copies with colour key, nearest stretching,
// fills, the BMP decoder, and a triangle rasteriser with Direct3D 9's rules (pixel
// centres on integer coordinates, top-left fill rule, point sampling with wrap, texture
// stage 0, source-alpha blending).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace draw {

enum class Format { P8, R5G6B5, A1R5G5B5, X1R5G5B5, R8G8B8, X8R8G8B8, A8R8G8B8 };

int BytesPerPixel(Format f);
// Rows are padded to 4 bytes.
int PitchFor(Format f, int width);

// A view of pixels owned elsewhere. palette: 256 ARGB entries for P8 (may be null).
struct Canvas {
  uint8_t *bits = nullptr;
  int width = 0, height = 0;
  int pitch = 0;  // bytes
  Format format = Format::X8R8G8B8;
  const uint32_t *palette = nullptr;
  // X8R8G8B8 targets: the rasteriser writes the unused byte as 255. Where the owner
  // points this at a flag of its own, opaque copies may leave the texels' alpha there
  // instead (a plain row copy) and set the flag; the owner calls SettleUnusedByte before
  // anything reads the raw bytes.
  bool *unusedByteLoose = nullptr;

  uint8_t *Row(int y) const { return bits + (ptrdiff_t)y * pitch; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// Pixels owned by the image, zero at creation.
struct Image {
  std::vector<uint8_t> storage;
  Canvas canvas;
  bool Create(Format f, int width, int height);
  void Clear() { std::fill(storage.begin(), storage.end(), 0); }
};

uint32_t ReadRaw(const Canvas &c, int x, int y);
void WriteRaw(const Canvas &c, int x, int y, uint32_t raw);
// 8-bit channels: 5- and 6-bit fields are widened by repeating their top bits; formats
// without alpha read as opaque; P8 reads its palette (black without one).
uint32_t RawToARGB(Format f, uint32_t raw, const uint32_t *palette);
// Channels are cut to the field width; the 1-bit alpha is set from 128 up; the unused
// byte of X8R8G8B8 is 0 (the rasteriser writes it as 255). P8 keeps the low byte.
uint32_t ARGBToRaw(Format f, uint32_t argb);

// Every operation clips to both canvases: pixels outside either are skipped.
void Fill(const Canvas &dst, int x, int y, int w, int h, uint32_t raw);
// key: raw source value that is not copied (null: copy all). Different formats convert
// through ARGB.
void Copy(const Canvas &dst, int dx, int dy, const Canvas &src, int sx, int sy, int w, int h,
          const uint32_t *key);
// Nearest-pixel scaling of the source rectangle (sx, sy, sw, sh) onto (dx, dy, dw, dh).
// A negative sw or sh runs the source backwards from sx or sy: the first destination
// column takes source column sx − 1 (a mirrored draw). Column j takes source column
// sx + floor((2j + 1) × sw / 2dw); rows alike.
void Stretch(const Canvas &dst, int dx, int dy, int dw, int dh, const Canvas &src, int sx, int sy, int sw,
             int sh, const uint32_t *key);

// A decoded .bmp: 8-bit indexed (from 1, 4 and 8 bits, RLE expanded), 24-bit or 32-bit
// (16- and 32-bit files, as blue, green, red, 0) pixels, bottom row first, rows padded
// to 4 bytes.
struct Bitmap {
  int width = 0, height = 0;
  int bitCount = 0;  // 8, 24 or 32
  int pitch = 0;
  int fileBitCount = 0;
  std::vector<uint32_t> colors;  // colour table as 0x00RRGGBB, for 8 bits
  std::vector<uint8_t> bits;
  // The file's top row is row height − 1 of bits.
  Canvas View();
};
bool DecodeBMP(const uint8_t *data, size_t size, Bitmap *out);
// Bytes of a .bmp file that its headers say the picture takes (the headers, colour
// table and pixels), from at least its first 54 bytes; n when they cannot tell.
size_t BmpExtent(const uint8_t *data, size_t n);
// A bitmap named by the game's files (a program path, Shift-JIS, '\'): read through
// OpenGameFile, and no further than its headers say; *pBytesRead the bytes read.
bool LoadBMPFile(const char *path, Bitmap *out, size_t *pBytesRead = nullptr);

// Writes the unused byte of an X8R8G8B8 canvas left loose by opaque copies as 255.
void SettleUnusedByte(const Canvas &c);

// Rasteriser.
struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(Vertex) == 28);

enum Op { OP_DISABLE = 1, OP_SELECTARG1 = 2, OP_SELECTARG2 = 3, OP_MODULATE = 4, OP_BLENDFACTORALPHA = 14 };
enum Arg { ARG_DIFFUSE = 0, ARG_CURRENT = 1, ARG_TEXTURE = 2, ARG_TFACTOR = 3 };
enum Blend { BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6 };

struct Shading {
  int colorOp = OP_MODULATE, colorArg1 = ARG_TEXTURE, colorArg2 = ARG_CURRENT;
  int alphaOp = OP_SELECTARG1, alphaArg1 = ARG_TEXTURE, alphaArg2 = ARG_CURRENT;
  uint32_t textureFactor = 0xFFFFFFFF;
  bool blend = false;
  int srcBlend = BLEND_SRCALPHA, destBlend = BLEND_INVSRCALPHA;
  const Canvas *texture = nullptr;  // null samples as opaque white
};

// Stage 0 on one texel and diffuse colour (ARGB). Products are rounded: a × b / 255
// as (a × b + 127) / 255, so 255 is the identity.
uint32_t Combine(const Shading &s, uint32_t texel, uint32_t diffuse);
// The blender on ARGB values; without blending the source.
uint32_t BlendPixel(const Shading &s, uint32_t src, uint32_t dst);

// Draws a triangle strip of count vertices. Four vertices that form an axis-aligned
// rectangle (u depending on x only, v on y only, one diffuse colour) are drawn as one
// rectangle, with the same coverage and sampling as its two triangles.
void DrawStrip(const Canvas &target, const Vertex *v, int count, const Shading &s);
void DrawTriangle(const Canvas &target, const Vertex &a, const Vertex &b, const Vertex &c, const Shading &s);

// The rectangles the rasteriser draws, as a bench hands the same picture to another
// library: where each landed, from which texels, with which colour and blending.
struct DrawnRect {
  const Canvas *texture;  // null: one colour
  int x, y, w, h;         // on the target, clipped
  int sx, sy, sw, sh;     // the texels they take (sw, sh negative when mirrored)
  uint32_t diffuse;
  bool blend, keyed;      // keyed: texels of alpha 0 leave the target
};
// Null (the default) records nothing. Not for use while another thread draws.
void RecordRects(std::vector<DrawnRect> *into);

// Fills, copies, stretches and rectangles are drawn with the processor's widest row
// kernels (the default). Tests select the narrower ones, or the per-pixel path they must
// all equal. Not for use while another thread draws.
enum class Kernels { PerPixel, SSE2, AVX2 };
// Returns the kernels in use before; AVX2 falls back to SSE2 on a processor without it.
Kernels UseKernels(Kernels k);
void UseWideRowKernels(bool enable);  // AVX2 where there is, else SSE2

}  // namespace draw
