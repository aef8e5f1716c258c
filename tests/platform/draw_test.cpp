/*
 * Checks the drawing code's bitmap decoding, raw copies and stretches, colour conversion and
 * triangle rasterising against results worked out by hand or reached by a second route. The bitmap
 * tests describe a picture as a BmpSpec, turn it into file bytes with MakeBMP, decode those with
 * DecodeBMP and read the result back through TopPixel. The raster tests build vertices, draw them
 * onto a fresh Image and compare raw pixels, often drawing the same quad as a strip and as two
 * triangles, which must agree. Tables of named cases drive many of the tests, and SCOPED_TRACE
 * puts the case's name into a failure. The choice between wide and narrow row kernels is shared
 * state, so the test that changes it sets it back to wide at its end.
 */
#include "platform/draw.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "bmp_writer.h"

using namespace draw;

namespace {

// Reads a decoded pixel as 0xRRGGBB with y counted from the top. The canvas holds the bottom row
// first whichever way the file was stored, so in a picture 2 high, y = 0 reads canvas row 1.
uint32_t TopPixel(Bitmap &b, int x, int y) {
  Canvas c = b.View();
  uint32_t pal[256];
  // Indices past the bitmap's own colours come out black instead of reading beyond the end of the
  // vector. The table is a local array, so the canvas pointing at it must not outlive this call.
  for (int i = 0; i < 256; ++i) pal[i] = 0xFF000000u | (i < (int)b.colors.size() ? b.colors[i] : 0);
  c.palette = pal;
  return RawToARGB(c.format, ReadRaw(c, x, b.height - 1 - y), pal) & 0xFFFFFF;
}

// Index 1 is red, 2 green, 3 blue and 0 black, so kIdx looked up here gives the colours of kRGB in
// the same order. Change one of the three and the others must follow.
const std::vector<uint32_t> kPal = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
// The picture every case encodes, top row first.
const uint32_t kRGB[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFF0000, 0x00FF00};
const std::vector<uint32_t> kIdx = {1, 2, 3, 0, 1, 2};

struct BmpCase {
  const char *name;
  BmpSpec spec;
};

// The 3 × 2 picture as palette indices. Pixels are listed top row first for either value of
// topDown; the flag alone asks for the other row order in the file.
BmpSpec Indexed(int bpp, bool topDown) {
  BmpSpec s;
  s.width = 3; s.height = 2; s.bpp = bpp; s.topDown = topDown;
  s.palette = kPal;
  s.pixels = kIdx;
  // One bit cannot tell four colours apart, so only the two red pixels, numbers 0 and 4, keep
  // their colour and the rest turn black.
  if (bpp == 1) {  // two colours: red and black
    s.palette = {0x000000, 0xFF0000};
    s.pixels = {1, 0, 0, 0, 1, 0};
  }
  return s;
}

// The same picture as packed colours. Its channels are all 0 or 255, so cutting them to 5 or 6
// bits and widening them again loses nothing: red is 0xF800 in 5-6-5 and 0x7C00 in 5-5-5, and both
// must decode to 0xFF0000.
BmpSpec Direct(int bpp, bool topDown, bool bitfields) {
  BmpSpec s;
  s.width = 3; s.height = 2; s.bpp = bpp; s.topDown = topDown;
  for (uint32_t c : kRGB) {
    uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    if (bpp == 16 && bitfields) s.pixels.push_back((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    else if (bpp == 16) s.pixels.push_back((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    else if (bpp == 32 && bitfields) s.pixels.push_back(r << 24 | g << 16 | b << 8);
    else s.pixels.push_back(c);
  }
  // Compression 3 marks a file that carries its own channel masks. They have to match the shifts
  // used above; the 32-bit ones sit a byte higher than the plain layout, so a decoder that ignored
  // them would get the colours wrong.
  if (bitfields) {
    s.compression = 3;
    s.masks = bpp == 16 ? std::vector<uint32_t>{0xF800, 0x07E0, 0x001F}
                        : std::vector<uint32_t>{0xFF000000, 0x00FF0000, 0x0000FF00};
  }
  return s;
}

// The picture as a compressed stream, which runs from the bottom row up, hence topDown false.
// Compression 1 goes with 8 bits a pixel and 2 with 4 bits.
BmpSpec Rle(bool four) {
  BmpSpec s = Indexed(four ? 4 : 8, false);
  s.compression = four ? 2 : 1;
  // A pair 0, n with n of 3 or more starts an absolute run, 0, 0 ends a row and 0, 1 ends the
  // picture. Absolute runs are padded to an even number of bytes: three 8-bit indices need a
  // filler 0 after them, while three 4-bit ones already fill two bytes, 0x01 0x20.
  if (four)  // bottom row 0 1 2 as an absolute run, top row 1 2 then 3 as runs
    s.rle = {0, 3, 0x01, 0x20, 0, 0, 2, 0x12, 1, 0x30, 0, 1};
  else
    s.rle = {0, 3, 0, 1, 2, 0, 0, 0, 1, 1, 1, 2, 1, 3, 0, 1};
  return s;
}

}  // namespace

TEST(DrawBmp, EveryDepthAndOrientationDecodes) {
  const BmpCase cases[] = {
      {"1-bit bottom-up", Indexed(1, false)},   {"1-bit top-down", Indexed(1, true)},
      {"4-bit bottom-up", Indexed(4, false)},   {"4-bit top-down", Indexed(4, true)},
      {"8-bit bottom-up", Indexed(8, false)},   {"8-bit top-down", Indexed(8, true)},
      {"RLE8", Rle(false)},                     {"RLE4", Rle(true)},
      {"16-bit 555", Direct(16, false, false)}, {"16-bit 565 bitfields", Direct(16, true, true)},
      {"24-bit bottom-up", Direct(24, false, false)}, {"24-bit top-down", Direct(24, true, false)},
      {"32-bit", Direct(32, false, false)},     {"32-bit bitfields", Direct(32, true, true)},
  };
  for (const BmpCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = MakeBMP(c.spec);
    Bitmap b;
    ASSERT_TRUE(DecodeBMP(file.data(), file.size(), &b));
    ASSERT_EQ(b.width, 3);
    ASSERT_EQ(b.height, 2);
    for (int i = 0; i < 6; ++i) {
      // The 1-bit cases hold only red and black, so their expected colour comes from their own
      // indices and not from the shared picture.
      uint32_t want = c.spec.bpp == 1 ? (c.spec.pixels[i] ? 0xFF0000 : 0) : kRGB[i];
      EXPECT_EQ(TopPixel(b, i % 3, i / 3), want) << "pixel " << i;
    }
  }
}

// One file for each kind of damage: pixel data cut short, an absurd width, and a palette too large
// for the depth.
TEST(DrawBmp, DamagedFilesAreRefused) {
  std::vector<uint8_t> good = MakeBMP(Direct(24, false, false));
  Bitmap b;
  // Rows of 3 × 3 bytes are padded to 12, so the file ends with 24 bytes of pixels; without the
  // last 4 the final row is incomplete.
  std::vector<uint8_t> cut(good.begin(), good.end() - 4);
  EXPECT_FALSE(DecodeBMP(cut.data(), cut.size(), &b));
  std::vector<uint8_t> huge = good;
  // The width is the little-endian 32-bit value at offset 18, after the 14-byte file header and
  // the 4-byte header size. It becomes 0x7FFFFFFF, so a row size worked out in 32 bits would
  // overflow.
  huge[18] = 0xFF; huge[19] = 0xFF; huge[20] = 0xFF; huge[21] = 0x7F;  // width
  EXPECT_FALSE(DecodeBMP(huge.data(), huge.size(), &b));
  // An 8-bit pixel can name at most 256 colours, so a palette of 300 has to be refused.
  BmpSpec many = Indexed(8, false);
  many.palette.resize(300);
  std::vector<uint8_t> f = MakeBMP(many);
  EXPECT_FALSE(DecodeBMP(f.data(), f.size(), &b));
}

// The short header has no field for compression or masks, so only plain bottom-up depths are
// listed. Each picture is written with both headers, and the two decoded bitmaps must match in
// size, depth, pitch, colours and pixel bytes.
TEST(DrawBmp, CoreHeaderDecodesAsTheLongHeader) {
  const BmpCase cases[] = {
      {"1-bit", Indexed(1, false)},
      {"4-bit", Indexed(4, false)},
      {"8-bit", Indexed(8, false)},
      {"24-bit", Direct(24, false, false)},
  };
  for (const BmpCase &c : cases) {
    SCOPED_TRACE(c.name);
    BmpSpec core = c.spec;
    core.coreHeader = true;
    std::vector<uint8_t> longFile = MakeBMP(c.spec), coreFile = MakeBMP(core);
    Bitmap want, got;
    ASSERT_TRUE(DecodeBMP(longFile.data(), longFile.size(), &want));
    ASSERT_TRUE(DecodeBMP(coreFile.data(), coreFile.size(), &got));
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.bitCount, want.bitCount);
    EXPECT_EQ(got.fileBitCount, want.fileBitCount);
    EXPECT_EQ(got.pitch, want.pitch);
    EXPECT_EQ(got.colors, want.colors);
    EXPECT_EQ(got.bits, want.bits);
  }
}

// Every 16-bit value, through the bitmap decoder and through the surfaces' reading of
// the same pixel format, gives one colour.
TEST(DrawBmp, SixteenBitColoursWidenAsTheSurfacesDo) {
  const struct {
    const char *name;
    std::vector<uint32_t> masks;  // none: the plain 5-5-5 layout
    Format surface;
  } cases[] = {
      {"5-6-5 bitfields", {0xF800, 0x07E0, 0x001F}, Format::R5G6B5},
      {"5-5-5 bitfields", {0x7C00, 0x03E0, 0x001F}, Format::X1R5G5B5},
      {"plain 5-5-5", {}, Format::X1R5G5B5},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    BmpSpec s;
    // 256 × 256 gives each of the 65,536 values one pixel. Value v lies at column v % 256 and row
    // v / 256, so 0x1234 is at column 52, row 18.
    s.width = 256; s.height = 256; s.bpp = 16;
    if (!c.masks.empty()) {
      s.compression = 3;
      s.masks = c.masks;
    }
    for (uint32_t v = 0; v < 65536; ++v) s.pixels.push_back(v);
    std::vector<uint8_t> file = MakeBMP(s);
    Bitmap b;
    ASSERT_TRUE(DecodeBMP(file.data(), file.size(), &b));
    int wrong = 0;
    // Stops after five mismatches, since one wrong widening rule would otherwise report thousands
    // of pixels.
    for (uint32_t v = 0; v < 65536 && wrong < 5; ++v) {
      uint32_t want = RawToARGB(c.surface, v, nullptr) & 0xFFFFFF;
      uint32_t got = TopPixel(b, v % 256, v / 256);
      if (got != want) {
        ++wrong;
        ADD_FAILURE() << "pixel " << v << ": " << std::hex << got << " against " << want;
      }
    }
  }
}

// The process's highest resident size so far, which Linux gives in kilobytes. It never falls, so a
// difference between two calls shows only growth beyond the earlier peak.
long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Headers that claim more pixels than the file holds are refused before the
// pixel buffer is made, and a refused file leaves no pixels behind.
TEST(DrawBmp, LyingSizesAreRefusedBeforeAllocating) {
  std::vector<uint8_t> head;  // 54 bytes: a 16384 x 16384 32-bit picture with no pixels
  head.push_back('B');
  head.push_back('M');
  // In order: file size, a reserved field, the offset of the pixels, the info header's size, width
  // and height. The planes and the depth follow as 16-bit values, then six zero fields: 2 + 24 + 4
  // + 24 = 54 bytes.
  for (uint32_t v : {54u, 0u, 54u, 40u, 16384u, 16384u}) Put32(head, v);
  Put16(head, 1);
  Put16(head, 32);
  for (int i = 0; i < 6; ++i) Put32(head, 0);
  ASSERT_EQ(head.size(), 54u);
  std::vector<uint8_t> rle = MakeBMP(Rle(false));  // RLE with a 16384 x 16384 picture
  for (int k = 0; k < 2; ++k) {
    // Overwrites width (offset 18) and height (offset 22) with the bytes 00 40 00 00, which is
    // 0x4000 or 16384, and leaves the short stream as it was.
    rle[18 + k * 4] = 0x00; rle[19 + k * 4] = 0x40; rle[20 + k * 4] = 0; rle[21 + k * 4] = 0;
  }
  std::vector<uint8_t> good = MakeBMP(Direct(24, false, false));
  for (const std::vector<uint8_t> *file : {&head, &rle}) {
    Bitmap b;
    // Fills the bitmap first, so that the checks below show the refused decode emptying it and not
    // merely leaving it untouched. The memory baseline is taken after this step.
    ASSERT_TRUE(DecodeBMP(good.data(), good.size(), &b));
    long before = PeakKilobytes();
    EXPECT_FALSE(DecodeBMP(file->data(), file->size(), &b));
    // Full buffers would take 1 GiB for the 32-bit header and 256 MiB for the 8-bit one, both far
    // over the 64 MiB allowed here.
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024) << "kilobytes more at the peak";
    EXPECT_TRUE(b.bits.empty());
    // Clearing a vector keeps its storage, so a capacity of 0 asks for the buffer itself to be
    // given up.
    EXPECT_EQ(b.bits.capacity(), 0u);
    EXPECT_EQ(b.width, 0);
  }
}

TEST(DrawCopy, ColourKeyedCopySkipsTheKeyAndClips) {
  Image src, dst;
  src.Create(Format::R5G6B5, 4, 1);
  dst.Create(Format::R5G6B5, 3, 1);
  const uint32_t s[4] = {0x1111, 0xF81F, 0x2222, 0x3333};
  for (int x = 0; x < 4; ++x) WriteRaw(src.canvas, x, 0, s[x]);
  // A background that is neither zero nor a source value, so a skipped pixel can be told from one
  // that was written.
  Fill(dst.canvas, 0, 0, 3, 1, 0x7777);
  uint32_t key = 0xF81F;
  // Source column x lands on target column x - 1: column 0 falls off the left, the key in column 1
  // leaves target 0 alone, and columns 2 and 3 reach targets 1 and 2.
  Copy(dst.canvas, -1, 0, src.canvas, 0, 0, 4, 1, &key);  // hangs over both edges
  EXPECT_EQ(ReadRaw(dst.canvas, 0, 0), 0x7777u);  // the key
  EXPECT_EQ(ReadRaw(dst.canvas, 1, 0), 0x2222u);
  EXPECT_EQ(ReadRaw(dst.canvas, 2, 0), 0x3333u);
}

TEST(DrawCopy, FillClipsToTheCanvas) {
  Image img;
  img.Create(Format::X8R8G8B8, 4, 2);
  // Covers rows -5 to 0 and columns 2 to 101, of which columns 2 and 3 of row 0 are on the canvas.
  // If the height were not shortened along with the top, row 1 would be filled too.
  Fill(img.canvas, 2, -5, 100, 6, 0x00ABCDEF);
  EXPECT_EQ(ReadRaw(img.canvas, 1, 0), 0u);
  EXPECT_EQ(ReadRaw(img.canvas, 2, 0), 0x00ABCDEFu);
  EXPECT_EQ(ReadRaw(img.canvas, 3, 0), 0x00ABCDEFu);
  EXPECT_EQ(ReadRaw(img.canvas, 3, 1), 0u);
}

TEST(DrawStretch, NearestAndMirrored) {
  Image src;
  src.Create(Format::P8, 4, 1);
  for (int x = 0; x < 4; ++x) WriteRaw(src.canvas, x, 0, 10 + x);
  // Samples are taken at the middle of each target pixel. Halving reads source positions 1 and 3,
  // hence 11 and 13. A negative width walks left from sx: from 2 over 4 pixels the positions are
  // 1.75, 1.25, 0.75 and 0.25, hence 11, 11, 10, 10.
  struct Case {
    const char *name;
    int dw, sx, sw;
    std::vector<uint32_t> want;
  } cases[] = {
      {"doubled", 8, 0, 4, {10, 10, 11, 11, 12, 12, 13, 13}},
      {"halved", 2, 0, 4, {11, 13}},
      {"mirrored cell", 4, 4, -4, {13, 12, 11, 10}},
      {"mirrored and doubled", 4, 2, -2, {11, 11, 10, 10}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Image dst;
    dst.Create(Format::P8, c.dw, 1);
    Stretch(dst.canvas, 0, 0, c.dw, 1, src.canvas, c.sx, 0, c.sw, 1, nullptr);
    for (int x = 0; x < c.dw; ++x) EXPECT_EQ(ReadRaw(dst.canvas, x, 0), c.want[x]) << x;
  }
}

TEST(DrawFormats, ChannelsWidenAndCut) {
  EXPECT_EQ(RawToARGB(Format::R5G6B5, 0xFFFF, nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(RawToARGB(Format::A1R5G5B5, 0x7FFF, nullptr), 0x00FFFFFFu);
  // Five bits widen by repeating their top bits below: 16 becomes 16 << 3 | 16 >> 2 = 132, or
  // 0x84.
  EXPECT_EQ(RawToARGB(Format::A1R5G5B5, 0x8000 | (16 << 10), nullptr), 0xFF840000u);
  // One alpha bit keeps only the top bit of the eight: 0x80 sets 0x8000, and full red adds 0x7C00.
  EXPECT_EQ(ARGBToRaw(Format::A1R5G5B5, 0x80FF0000), 0xFC00u);
  EXPECT_EQ(ARGBToRaw(Format::R5G6B5, 0xFF00FF00), 0x07E0u);
  EXPECT_EQ(ARGBToRaw(Format::X8R8G8B8, 0xFF123456), 0x00123456u);
}

namespace {

// The colour comes last here so that it can default to opaque white, while the struct itself holds
// it before u and v.
Vertex V(float x, float y, float u, float v, uint32_t c = 0xFFFFFFFF) { return Vertex{x, y, 0, 1, c, u, v}; }

// A quad as the blits write it: top-left, bottom-left, top-right, bottom-right.
void Quad(Vertex *q, float x, float y, float w, float h, float u0, float v0, float u1, float v1, uint32_t c) {
  // Pixel centres lie on whole coordinates, so moving the corners by half a pixel puts the edges
  // midway between centres. This corner order also makes vertices 0, 1, 2 and 1, 2, 3 the two
  // triangles of the strip.
  q[0] = V(x - 0.5f, y - 0.5f, u0, v0, c);
  q[1] = V(x - 0.5f, y + h - 0.5f, u0, v1, c);
  q[2] = V(x + w - 0.5f, y - 0.5f, u1, v0, c);
  q[3] = V(x + w - 0.5f, y + h - 0.5f, u1, v1, c);
}

// Raw pixel values row by row, so pixel (x, y) is at y * width + x and two canvases of one size
// can be compared whole.
std::vector<uint32_t> Pixels(const Canvas &c) {
  std::vector<uint32_t> out;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) out.push_back(ReadRaw(c, x, y));
  return out;
}

}  // namespace

TEST(DrawRaster, QuadCoversExactlyItsPixels) {
  // Offset by −0.5 the quad covers pixels 1..3 × 1..2: centres on the left and top edges
  // are in, those on the right and bottom edges out.
  Image rt;
  rt.Create(Format::X8R8G8B8, 6, 5);
  Vertex q[4];
  // The edges fall at 0.5 and 3.5 across and at 0.5 and 2.5 down.
  Quad(q, 1, 1, 3, 2, 0, 0, 1, 1, 0xFF00FF00);
  Shading s;
  s.colorOp = OP_SELECTARG2;
  s.colorArg2 = ARG_DIFFUSE;
  s.alphaOp = OP_SELECTARG2;
  s.alphaArg2 = ARG_DIFFUSE;
  DrawStrip(rt.canvas, q, 4, s);
  std::vector<uint32_t> rect = Pixels(rt.canvas);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(rect[y * 6 + x], (x >= 1 && x <= 3 && y >= 1 && y <= 2) ? 0xFF00FF00u : 0u) << x << "," << y;
  // The same quad through the two triangles of the general path.
  Image tri;
  tri.Create(Format::X8R8G8B8, 6, 5);
  DrawTriangle(tri.canvas, q[0], q[1], q[2], s);
  DrawTriangle(tri.canvas, q[1], q[2], q[3], s);
  EXPECT_EQ(Pixels(tri.canvas), rect);
}

TEST(DrawRaster, SharedEdgeOfTwoTrianglesIsDrawnOnce) {
  // Half-transparent quads show a pixel drawn twice as a darker blend.
  Image rt;
  rt.Create(Format::X8R8G8B8, 4, 4);
  // The shared edge runs from b to c, through the centres (1, 3), (2, 2) and (3, 1). It is a right
  // edge of the first triangle and a left edge of the second, so only the second may draw them.
  // One layer of white at alpha 128 over black gives 0x80; two would give about 0xBF, and a gap
  // would stay 0.
  Vertex a = V(0, 0, 0, 0, 0x80FFFFFF), b = V(0, 4, 0, 0, 0x80FFFFFF), c = V(4, 0, 0, 0, 0x80FFFFFF),
         d = V(4, 4, 0, 0, 0x80FFFFFF);
  Shading s;
  s.colorOp = OP_SELECTARG2; s.colorArg2 = ARG_DIFFUSE;
  s.alphaOp = OP_SELECTARG2; s.alphaArg2 = ARG_DIFFUSE;
  s.blend = true;
  DrawTriangle(rt.canvas, a, b, c, s);
  DrawTriangle(rt.canvas, b, c, d, s);
  for (uint32_t p : Pixels(rt.canvas)) EXPECT_EQ(p & 0xFFFFFF, 0x808080u);
}

TEST(DrawRaster, PointSamplingWrapsAndMirrors) {
  Image tex;
  tex.Create(Format::A8R8G8B8, 2, 1);
  WriteRaw(tex.canvas, 0, 0, 0xFF0000AA);
  WriteRaw(tex.canvas, 1, 0, 0xFF0000BB);
  Shading s;
  s.texture = &tex.canvas;
  // With u from -1 to 0 over two pixels the samples are at -0.75 and -0.25, texel positions -1.5
  // and -0.5. Rounding down gives -2 and -1, which wrap to 0 and 1; rounding toward zero would
  // swap the two texels.
  struct Case {
    const char *name;
    float u0, u1;
    std::vector<uint32_t> want;
  } cases[] = {
      {"1:1", 0, 1, {0xAA, 0xBB}},
      {"wrapped twice", 0, 2, {0xAA, 0xBB, 0xAA, 0xBB}},
      {"mirrored", 1, 0, {0xBB, 0xAA}},
      {"negative coordinates wrap", -1, 0, {0xAA, 0xBB}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int w = (int)c.want.size();
    Image rt;
    rt.Create(Format::X8R8G8B8, w, 1);
    Vertex q[4];
    Quad(q, 0, 0, (float)w, 1, c.u0, 0, c.u1, 1, 0xFFFFFFFF);
    DrawStrip(rt.canvas, q, 4, s);
    for (int x = 0; x < w; ++x) EXPECT_EQ(ReadRaw(rt.canvas, x, 0) & 0xFF, c.want[x]) << x;
    // The general path samples the same texels.
    Image g;
    g.Create(Format::X8R8G8B8, w, 1);
    DrawTriangle(g.canvas, q[0], q[1], q[2], s);
    DrawTriangle(g.canvas, q[1], q[2], q[3], s);
    EXPECT_EQ(Pixels(g.canvas), Pixels(rt.canvas));
  }
}

TEST(DrawRaster, CombinerOps) {
  // Modulating multiplies and divides by 255: 0xC0 × 0x80 gives 0x60, 0x80 gives 0x40 and 0x40
  // gives 0x20. Blending by the factor's alpha weighs the texture by it and the factor's colour by
  // the rest, so alpha 128 with a black factor gives the same colours.
  const uint32_t tex = 0x80C08040, dif = 0xFF808080;
  struct Case {
    const char *name;
    int colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    uint32_t factor, want;
  } cases[] = {
      {"modulate, select texture alpha", OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, OP_SELECTARG1, ARG_TEXTURE, ARG_DIFFUSE, 0, 0x80604020},
      {"select diffuse, alpha disabled", OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 0, 0xFF808080},
      {"modulate both", OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0, 0x80604020},
      {"texture factor", OP_SELECTARG2, ARG_TEXTURE, ARG_TFACTOR, OP_SELECTARG2, ARG_TEXTURE, ARG_TFACTOR, 0x12345678, 0x12345678},
      {"blend factor alpha 128", OP_BLENDFACTORALPHA, ARG_TEXTURE, ARG_TFACTOR, OP_SELECTARG1, ARG_TEXTURE, ARG_DIFFUSE, 0x80000000, 0x80604020},
      {"blend factor alpha 0 gives the factor", OP_BLENDFACTORALPHA, ARG_TEXTURE, ARG_TFACTOR, OP_SELECTARG1, ARG_TEXTURE, ARG_DIFFUSE, 0x00102030, 0x80102030},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Shading s;
    s.colorOp = c.colorOp; s.colorArg1 = c.colorArg1; s.colorArg2 = c.colorArg2;
    s.alphaOp = c.alphaOp; s.alphaArg1 = c.alphaArg1; s.alphaArg2 = c.alphaArg2;
    s.textureFactor = c.factor;
    EXPECT_EQ(Combine(s, tex, dif), c.want);
  }
}

TEST(DrawRaster, SourceAlphaBlend) {
  Shading s;
  s.blend = true;
  // In the third row red is 255 × 128 / 255 = 0x80, blue 255 × 127 / 255 = 0x7F, and alpha 128 ×
  // 128 / 255 + 127 = 191, or 0xBF.
  struct Case {
    uint32_t src, dst, want;
  } cases[] = {
      {0xFF102030, 0xFFFFFFFF, 0xFF102030},  // opaque replaces
      {0x00102030, 0xFF405060, 0xFF405060},  // transparent leaves
      {0x80FF0000, 0xFF0000FF, 0xBF80007F},  // half and half; alpha blends by the same factors
      {0x80FF0000, 0x00000000, 0x40800000},  // onto transparent black: alpha blends too
  };
  for (const Case &c : cases) EXPECT_EQ(BlendPixel(s, c.src, c.dst), c.want);
}

TEST(DrawRaster, RotatedTriangleUsesPixelCentres) {
  // A right triangle over the pixel grid: a centre exactly on the hypotenuse (a right
  // edge) is out, one on the left edge is in.
  Image rt;
  rt.Create(Format::P8, 4, 4);
  Shading s;
  s.colorOp = OP_SELECTARG2; s.colorArg2 = ARG_DIFFUSE;
  s.alphaOp = OP_SELECTARG2; s.alphaArg2 = ARG_DIFFUSE;
  // A centre is covered while x + y < 4, so row y has 4 - y pixels; in row 1 the centre at x = 3
  // is on the hypotenuse and stays out. Covered pixels read back as 1, the low byte of the colour,
  // and the others as 0.
  DrawTriangle(rt.canvas, V(0, 0, 0, 0, 0xFF000001), V(0, 4, 0, 0, 0xFF000001), V(4, 0, 0, 0, 0xFF000001), s);
  const char *want[4] = {"1111", "1110", "1100", "1000"};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(ReadRaw(rt.canvas, x, y), (uint32_t)(want[y][x] - '0')) << x << "," << y;
}

TEST(DrawRaster, RowKernelsMatchPixelByPixelShading) {
  // A texture whose rows hold runs of see-through and opaque texels and runs of partial
  // alpha, drawn over a patterned target. The same draw with the vertex colour given as
  // the texture factor instead goes pixel by pixel through the combiner: both must agree
  // exactly, and with the two triangles of the general path where those sample the
  // same texels (pixel centres on texel edges may round the other way in a triangle).
  Image tex;
  tex.Create(Format::A8R8G8B8, 24, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 24; ++x) {
      // Columns 0 to 15 mix alpha 0 and 255, with every third texel along a row see-through;
      // columns 16 to 23 take varied values, such as 16 × 37 & 0xFF = 80 at the top of column 16.
      uint32_t a = (x / 8) % 3 == 2 ? (uint32_t)(x * 37 + y * 11) & 0xFF : (x + y) % 3 == 0 ? 0 : 255;
      WriteRaw(tex.canvas, x, y, a << 24 | (uint32_t)(x * 10) << 16 | (uint32_t)(y * 60) << 8 | (uint32_t)(x ^ y));
    }
  // likeTriangles is false where samples fall on texel edges: at x = 2.5 the quad's left edge is
  // at 2.0, so the centre of pixel 2 samples texel position 0 exactly, where rounding may differ
  // between the two paths.
  struct Case {
    const char *name;
    Format target;
    int alphaOp;
    bool blend;
    float x, y, w, h, u0, v0, u1, v1;
    uint32_t diffuse;
    bool likeTriangles;
  } cases[] = {
      {"opaque copy", Format::X8R8G8B8, OP_DISABLE, true, 2, 1, 24, 4, 0, 0, 1, 1, 0xFFFFFFFF, true},
      {"opaque copy onto alpha", Format::A8R8G8B8, OP_DISABLE, true, 2, 1, 24, 4, 0, 0, 1, 1, 0xFFFFFFFF, true},
      {"texels as they are", Format::X8R8G8B8, OP_SELECTARG1, false, 3, 2, 24, 4, 0, 0, 1, 1, 0xFFFFFFFF, true},
      {"keyed and blended", Format::X8R8G8B8, OP_SELECTARG1, true, 1, 0, 24, 4, 0, 0, 1, 1, 0xFFFFFFFF, true},
      {"keyed and blended onto alpha", Format::A8R8G8B8, OP_SELECTARG1, true, 1, 0, 24, 4, 0, 0, 1, 1, 0xFFFFFFFF, true},
      {"vertex-coloured", Format::X8R8G8B8, OP_MODULATE, true, 1, 0, 24, 4, 0, 0, 1, 1, 0xC0806040, true},
      {"clipped at every edge", Format::X8R8G8B8, OP_SELECTARG1, true, -5, -2, 48, 12, 0, 0, 2, 3, 0xFFFFFFFF, true},
      {"half a pixel off", Format::X8R8G8B8, OP_SELECTARG1, true, 2.5f, 1.5f, 24, 4, 0, 0, 1, 1, 0xFFFFFFFF, false},
      {"scaled up", Format::X8R8G8B8, OP_SELECTARG1, true, 0, 0, 37, 8, 0, 0, 1, 1, 0xFFFFFFFF, true},
      {"mirrored and wrapped", Format::X8R8G8B8, OP_SELECTARG1, true, 4, 1, 30, 5, 1.25f, 0.5f, 0, 1.75f, 0xFFFFFFFF, true},
  };
  for (bool wide : {true, false}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (wide ? ", wide kernels" : ", narrow kernels"));
      UseWideRowKernels(wide);
      Shading s;
      s.texture = &tex.canvas;
      s.colorArg2 = ARG_DIFFUSE;
      s.alphaOp = c.alphaOp;
      s.alphaArg2 = ARG_DIFFUSE;
      s.blend = c.blend;
      // All four vertices share one colour, so the constant factor stands for the same value the
      // strip would interpolate. Only the colour argument changes; alpha still comes from the
      // vertices.
      Shading byFactor = s;
      byFactor.colorArg2 = ARG_TFACTOR;
      byFactor.textureFactor = c.diffuse;
      Image fast, pixelwise, tri;
      // All three targets start from the same pattern, so pixels left alone and pixels blended
      // with what lies beneath are compared as well. The shift into the top byte drops whatever
      // exceeds 8 bits.
      for (Image *im : {&fast, &pixelwise, &tri}) {
        im->Create(c.target, 40, 9);
        for (int y = 0; y < 9; ++y)
          for (int x = 0; x < 40; ++x)
            WriteRaw(im->canvas, x, y,
                     (uint32_t)(x * 50 + y) << 24 | (uint32_t)(x * 6) << 16 | (uint32_t)(y * 28) << 8 | (uint32_t)(255 - x * 6));
      }
      Vertex q[4];
      Quad(q, c.x, c.y, c.w, c.h, c.u0, c.v0, c.u1, c.v1, c.diffuse);
      DrawStrip(fast.canvas, q, 4, s);
      DrawStrip(pixelwise.canvas, q, 4, byFactor);
      EXPECT_EQ(Pixels(fast.canvas), Pixels(pixelwise.canvas));
      if (!c.likeTriangles) continue;
      DrawTriangle(tri.canvas, q[0], q[1], q[2], s);
      DrawTriangle(tri.canvas, q[1], q[2], q[3], s);
      EXPECT_EQ(Pixels(fast.canvas), Pixels(tri.canvas));
    }
  }
  // The switch outlives this test, so the wide kernels are put back for whatever runs next.
  UseWideRowKernels(true);
}
