/*
 * Exercises the DirectDraw 7 and GDI layer through its public calls: pitches, keyed and stretched
 * blits, flips, surface loss, the video memory budget, text output and bitmap loading. Each
 * fixture test gets a fresh device, sets a display mode, makes surfaces in that mode's format,
 * fills them with raw pixel values and reads single pixels back through a lock. The presenter,
 * glyph source and injected faults are set through free functions and outlive a device, so they
 * are reset around each test. The bitmap test at the end needs no device and compares two files
 * that it writes itself.
 */
#include "platform/ddraw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/bmp_writer.h"
#include "platform/gdi.h"
#include "platform/gfx_faults.h"
#include "platform/present.h"
#include "platform/text.h"

namespace {

struct DDFixture : ::testing::Test {
  IDirectDraw7 *dd = nullptr;
  NullPresenter presenter;
  void SetUp() override {
    GfxResetFaults();
    SetPresenter(&presenter);
    ASSERT_EQ(DirectDrawCreateEx(nullptr, (void **)&dd, IID_IDirectDraw7, nullptr), DD_OK);
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp fails, and dd may then still be null.
    if (dd) {
      EXPECT_EQ(dd->Release(), 0u);  // nothing left behind
    }
    // The presenter is a fixture member and the text test's glyph source is a local of its body,
    // so neither pointer may stay registered after the test.
    SetPresenter(nullptr);
    SetGlyphSource(nullptr);
    GfxResetFaults();
  }
  // No pixel format is given, so the surface takes that of the current display mode; call
  // SetDisplayMode first. The caller releases the result, which is null if creation failed, since
  // EXPECT does not stop the test.
  IDirectDrawSurface7 *Offscreen(int w, int h, bool system) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = w;
    d.dwHeight = h;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (system ? DDSCAPS_SYSTEMMEMORY : 0);
    IDirectDrawSurface7 *s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    return s;
  }
  // Returns the raw pixel, not a converted colour. At 16 bits, x = 1 copies the two bytes at
  // offset 2 into the low half of a zeroed v. A failed lock gives 0xDEADBEEF, a value no test here
  // expects.
  static uint32_t Pixel(IDirectDrawSurface7 *s, int x, int y) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    if (s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return 0xDEADBEEF;
    uint32_t v = 0;
    int bpp = d.ddpfPixelFormat.dwRGBBitCount / 8;
    memcpy(&v, (uint8_t *)d.lpSurface + y * d.lPitch + x * bpp, bpp);
    s->Unlock(nullptr);
    return v;
  }
  // c is a raw value in the surface's own format, such as a palette index at 8 bits. A null r
  // fills the whole surface.
  static void Fill(IDirectDrawSurface7 *s, RECT *r, uint32_t c) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = c;
    EXPECT_EQ(s->Blt(r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  }
};

}  // namespace

TEST_F(DDFixture, LockGivesThePitchInBytesAtEveryDepth) {
  // A width of 5 makes the rounding up to four bytes visible: 5 bytes become 8, 10 become 12, 15
  // become 16, and 20 stay as they are.
  const struct {
    int bpp, width, pitch;
  } cases[] = {{8, 5, 8}, {16, 5, 12}, {24, 5, 16}, {32, 5, 20}};
  for (auto c : cases) {
    SCOPED_TRACE(c.bpp);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, c.bpp, 0, 0), DD_OK);
    IDirectDrawSurface7 *s = Offscreen(c.width, 2, true);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(d.lPitch, c.pitch);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, (DWORD)c.bpp);
    s->Unlock(nullptr);
    s->Release();
  }
}

TEST_F(DDFixture, BltFastWithAndWithoutSourceKey) {
  dd->SetDisplayMode(640, 480, 16, 0, 0);
  IDirectDrawSurface7 *src = Offscreen(2, 1, true), *dst = Offscreen(2, 1, true);
  RECT left{0, 0, 1, 1}, right{1, 0, 2, 1};
  Fill(src, &left, 0xF81F);
  Fill(src, &right, 0x1234);
  DDCOLORKEY key{0xF81F, 0xF81F};
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  // The background differs from both source pixels, so a skipped pixel can be told from a copied
  // one.
  Fill(dst, nullptr, 0x0001);
  EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(Pixel(dst, 0, 0), 0x0001u);
  EXPECT_EQ(Pixel(dst, 1, 0), 0x1234u);
  // The key is still set on src; the flag alone decides whether it applies, so the key-coloured
  // pixel is now copied too.
  EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(Pixel(dst, 0, 0), 0xF81Fu);
  EXPECT_EQ(dst->BltFast(1, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDPARAMS);  // would hang over
  src->Release();
  dst->Release();
}

TEST_F(DDFixture, BltStretchesWithKey) {
  dd->SetDisplayMode(640, 480, 32, 0, 0);
  IDirectDrawSurface7 *src = Offscreen(2, 1, true), *dst = Offscreen(4, 2, true);
  RECT left{0, 0, 1, 1};
  Fill(src, nullptr, 0x00112233);
  Fill(src, &left, 0x00FF00FF);
  DDCOLORKEY key{0x00FF00FF, 0x00FF00FF};
  src->SetColorKey(DDCKEY_SRCBLT, &key);
  Fill(dst, nullptr, 7);
  RECT all{0, 0, 4, 2};
  EXPECT_EQ(dst->Blt(&all, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
  // Each source column covers two target columns: 0 and 1 read the key and keep the 7, 2 and 3
  // read the other pixel. Both rows come from the single source row.
  const uint32_t want[4] = {7, 7, 0x00112233, 0x00112233};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(dst, x, y), want[x]);
  src->Release();
  dst->Release();
}

TEST_F(DDFixture, FlipShowsTheBackBufferAndPaletteColours) {
  // DirectDraw allows a flipping chain only in exclusive mode, so this comes before CreateSurface.
  dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
  dd->SetDisplayMode(4, 2, 8, 0, 0);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.dwBackBufferCount = 1;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  IDirectDrawSurface7 *primary = nullptr, *back = nullptr;
  ASSERT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
  DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
  ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
  PALETTEENTRY pe[256] = {};
  pe[5] = {0x10, 0x20, 0x30, PC_RESERVED};
  IDirectDrawPalette *pal = nullptr;
  ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, pe, &pal, nullptr), DD_OK);
  ASSERT_EQ(primary->SetPalette(pal), DD_OK);
  Fill(back, nullptr, 5);
  // Counted from here, so that frames presented during the setup do not matter.
  int before = presenter.Count();
  ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(presenter.Count(), before + 1);
  PresentedFrame f = presenter.Last();
  ASSERT_EQ(f.width, 4);
  // Index 7 is the last pixel of the 4 by 2 frame. Palette entry 5 arrives as red, green, blue
  // from the high byte down; every other entry is black.
  EXPECT_EQ(f.pixels[7], 0x102030u);
  pal->Release();
  back->Release();
  primary->Release();
}

TEST_F(DDFixture, LostSurfacesRestoreEmptyInVideoMemoryAndKeptInSystemMemory) {
  dd->SetDisplayMode(640, 480, 32, 0, 0);
  IDirectDrawSurface7 *video = Offscreen(2, 2, false), *sys = Offscreen(2, 2, true);
  Fill(video, nullptr, 0x00ABCDEF);
  Fill(sys, nullptr, 0x00ABCDEF);
  GfxInjectSurfaceLoss();
  EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(sys->IsLost(), DDERR_SURFACELOST);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  EXPECT_EQ(video->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(sys->BltFast(0, 0, video, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(video->Restore(), DD_OK);
  EXPECT_EQ(sys->Restore(), DD_OK);
  EXPECT_EQ(video->IsLost(), DD_OK);
  // Both surfaces held the same colour before the loss, so the difference after Restore comes from
  // the kind of memory alone.
  EXPECT_EQ(Pixel(video, 1, 1), 0u);
  EXPECT_EQ(Pixel(sys, 1, 1), 0x00ABCDEFu);
  video->Release();
  sys->Release();
}

TEST_F(DDFixture, VideoMemoryBudgetRefusesAndRefunds) {
  dd->SetDisplayMode(640, 480, 32, 0, 0);
  // Room for exactly one 64 by 64 surface at 32 bits, 16384 bytes; once a exists, even 8 by 8 is
  // refused.
  GfxSetVideoMemoryBudget(64 * 64 * 4);
  IDirectDrawSurface7 *a = Offscreen(64, 64, false);
  DDSURFACEDESC2 d{};
  d.dwSize = sizeof d;
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = d.dwHeight = 8;
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  IDirectDrawSurface7 *b = nullptr;
  EXPECT_EQ(dd->CreateSurface(&d, &b, nullptr), DDERR_OUTOFVIDEOMEMORY);
  d.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;  // system memory is not counted
  EXPECT_EQ(dd->CreateSurface(&d, &b, nullptr), DD_OK);
  b->Release();
  a->Release();
  // Plain assignment drops the system memory flag, so this is the request refused earlier; it fits
  // now because releasing a gave its bytes back.
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  EXPECT_EQ(dd->CreateSurface(&d, &b, nullptr), DD_OK);
  b->Release();
}

TEST_F(DDFixture, GdiTextOnASurfaceLaysOutCells) {
  SyntheticGlyphSource synth;
  SetGlyphSource(&synth);
  dd->SetDisplayMode(640, 480, 32, 0, 0);
  IDirectDrawSurface7 *s = Offscreen(40, 10, true);
  Fill(s, nullptr, 0);
  HDC dc = nullptr;
  ASSERT_EQ(s->GetDC(&dc), DD_OK);
  HFONT font = CreateFontA(8, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH, "ＭＳ ゴシック");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0x00332211);  // COLORREF: red 0x11
  const char *text = "A あ B";  // half, space, full, space, half
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32A(dc, text, (int)strlen(text), &size));
  EXPECT_EQ(size.cx, 4 + 4 + 8 + 4 + 4);
  EXPECT_EQ(size.cy, 8);
  ASSERT_TRUE(TextOutA(dc, 1, 1, text, (int)strlen(text)));
  // The font must be out of the DC before it is deleted, and the DC released before Pixel locks
  // the surface.
  SelectObject(dc, old);
  DeleteObject(font);
  s->ReleaseDC(dc);
  // Glyph blocks: "A" at 1..4, "あ" at 9..16, "B" at 21..24; rows 1..7.
  std::string row;
  for (int x = 0; x < 26; ++x) row += Pixel(s, x, 1) ? '#' : '.';
  EXPECT_EQ(row, ".####....########....####.");
  // COLORREF keeps red in its low byte and the surface keeps blue there, so 0x00332211 lands as
  // 0x00112233.
  EXPECT_EQ(Pixel(s, 1, 1), 0x00112233u);
  EXPECT_EQ(Pixel(s, 1, 8), 0u);
  s->Release();
}

// The palette and surface loaders read bitmaps through LoadImageA: a picture with the
// 12-byte core header gives them the same DIB section and colour table as with the long one.
TEST(GdiBitmap, CoreHeaderLoadsAsTheLongHeader) {
  BmpSpec s;
  s.width = 16, s.height = 16, s.bpp = 8;
  // The 256 pixels use each index once, and the three channels vary differently, so swapped
  // channels or shifted entries would show.
  for (uint32_t n = 0; n < 256; ++n) {
    s.palette.push_back(n << 16 | (255 - n) << 8 | (n * 7 & 255));
    s.pixels.push_back(n);
  }
  BmpSpec core = s;
  core.coreHeader = true;
  ASSERT_TRUE(WriteFileBytes("gdi_test_long.bmp", MakeBMP(s)));
  ASSERT_TRUE(WriteFileBytes("gdi_test_core.bmp", MakeBMP(core)));
  struct Loaded {
    DIBSECTION ds{};
    RGBQUAD table[256]{};
    std::vector<uint8_t> bits;
  } got[2];
  const char *names[2] = {"gdi_test_long.bmp", "gdi_test_core.bmp"};
  for (int k = 0; k < 2; ++k) {
    HANDLE h = LoadImageA(nullptr, names[k], IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(h, nullptr) << names[k];
    // GetObjectA returns the bytes it stored; the full DIBSECTION size comes back only for a DIB
    // section, not for a plain bitmap.
    ASSERT_EQ(GetObjectA(h, sizeof got[k].ds, &got[k].ds), (int)sizeof got[k].ds);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)h);
    EXPECT_EQ(GetDIBColorTable(dc, 0, 256, got[k].table), 256u);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The bitmap owns these bits, so they are copied out before DeleteObject frees them.
    const uint8_t *bits = (const uint8_t *)got[k].ds.dsBm.bmBits;
    got[k].bits.assign(bits, bits + (size_t)got[k].ds.dsBm.bmWidthBytes * got[k].ds.dsBm.bmHeight);
    DeleteObject((HGDIOBJ)h);
  }
  std::remove(names[0]);
  std::remove(names[1]);
  EXPECT_EQ(got[1].ds.dsBm.bmWidth, 16);
  EXPECT_EQ(got[1].ds.dsBm.bmHeight, 16);
  EXPECT_EQ(got[1].ds.dsBm.bmBitsPixel, got[0].ds.dsBm.bmBitsPixel);
  EXPECT_EQ(got[1].ds.dsBm.bmWidthBytes, got[0].ds.dsBm.bmWidthBytes);
  EXPECT_EQ(got[1].bits, got[0].bits);
  EXPECT_EQ(std::memcmp(got[1].table, got[0].table, sizeof got[0].table), 0);
  // The comparisons above would also pass if both loads went wrong alike; this ties the table to
  // the palette written, where entry 200 has red 200.
  EXPECT_EQ(got[0].table[200].rgbRed, 200);
}
