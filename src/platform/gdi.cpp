// The GDI subset over the software core.
#include "platform/gdi.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx_internal.h"
#include "platform/text.h"

// This tag is kept in the base object so that a plain HGDIOBJ can be told apart before it is cast
// down to a bitmap or a font.
enum GdiKind { GDI_BITMAP = 1, GDI_FONT = 2 };

struct HGDIOBJ__ {
  explicit HGDIOBJ__(int k) : kind(k) {}
  // DeleteObject deletes through the base pointer, so the destructor must be virtual for the
  // bitmap's pixels and the font's name to be released.
  virtual ~HGDIOBJ__() = default;
  int kind;
};

namespace {

struct GdiBitmap : HGDIOBJ__ {
  GdiBitmap() : HGDIOBJ__(GDI_BITMAP) {}
  draw::Bitmap bmp;
  uint32_t argb[256] = {};
  // Counts the memory DCs that hold this bitmap. SelectObject and DeleteDC keep it in step, and
  // DeleteObject refuses while it is above zero, because those DCs' canvases point into bmp.bits.
  int selectedIn = 0;
  // Top row first: the DIB's rows run bottom-up.
  draw::Canvas Canvas() {
    // The view starts at the last stored row and walks backwards. With height 3 and pitch 8, row 0
    // is at byte 16, row 1 at 8 and row 2 at 0. Both bits and palette point into this object, so
    // the view must not outlive it.
    draw::Canvas c = bmp.View();
    c.bits = bmp.bits.data() + (ptrdiff_t)(bmp.height - 1) * bmp.pitch;
    c.pitch = -bmp.pitch;
    c.palette = argb;
    return c;
  }
};

struct GdiFont : HGDIOBJ__ {
  GdiFont() : HGDIOBJ__(GDI_FONT) {}
  std::string face;
  int height = 0, width = 0;
};

}  // namespace

enum DcKind { DC_MEMORY, DC_SURFACE, DC_WINDOW };

// The bitmap and font are borrowed: deleting a DC leaves both alive. The kind decides which
// function may free the DC and whether a bitmap can be selected into it.
struct HDC__ {
  DcKind kind = DC_MEMORY;
  draw::Canvas canvas;
  GdiBitmap *bitmap = nullptr;
  GdiFont *font = nullptr;
  COLORREF textColor = 0;
  int bkMode = 2;
};

namespace gfx {

// Only the view is held, so the surface's pixels must stay in place until DeleteSurfaceDC.
// DeleteDC and ReleaseDC both refuse this kind.
HDC CreateSurfaceDC(const draw::Canvas &c) {
  HDC dc = new HDC__();
  dc->kind = DC_SURFACE;
  dc->canvas = c;
  return dc;
}

void DeleteSurfaceDC(HDC hdc) { delete hdc; }

// Picks the entry with the smallest squared RGB distance, ignoring alpha. The largest possible
// distance is 3 * 255 * 255 = 195075, well under the starting value, and the strict comparison
// gives ties to the lowest index. Without a palette the colour's low byte is itself the index.
static uint32_t NearestIndex(const uint32_t *palette, uint32_t argb) {
  if (!palette) return argb & 0xFF;
  int best = 0, bestD = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    int dr = (int)((palette[i] >> 16) & 0xFF) - (int)((argb >> 16) & 0xFF);
    int dg = (int)((palette[i] >> 8) & 0xFF) - (int)((argb >> 8) & 0xFF);
    int db = (int)(palette[i] & 0xFF) - (int)(argb & 0xFF);
    int d = dr * dr + dg * dg + db * db;
    if (d < bestD) { bestD = d; best = i; }
  }
  return (uint32_t)best;
}

// Measuring and drawing share this loop, so an extent taken with bDraw false matches what is later
// drawn. The result is the widest line's advance, not the last pen position.
int DrawText(const draw::Canvas &c, int x, int y, const char *text, int len, const TextStyle &style, bool bDraw) {
  GlyphSource *src = GetGlyphSource();
  int pen = x, lineTop = y, widest = 0;
  uint32_t raw = c.format == draw::Format::P8 ? NearestIndex(c.palette, style.argb)
                                               : draw::ARGBToRaw(c.format, style.argb);
  draw::Shading blend;
  blend.blend = true;
  uint32_t deviceX8 = !style.mono && c.format == draw::Format::X8R8G8B8 ? 0xFF000000u : 0;
  for (uint32_t cp : SJISCodepoints(text, len)) {
    if (cp == '\n') {
      widest = std::max(widest, pen - x);
      pen = x;
      lineTop += style.height;
      continue;
    }
    GlyphImage g;
    // A code point without a glyph is skipped whole: it draws nothing and does not move the pen.
    if (!src->Glyph(style.face, style.height, style.width, cp, style.mono || style.sharp, &g)) continue;
    if (bDraw && c.bits)
      for (int gy = 0; gy < g.height; ++gy) {
        int py = lineTop + g.top + gy;
        // Clipping is done per pixel, so text may start or end outside the canvas while the pen
        // still advances normally.
        if (py < 0 || py >= c.height) continue;
        for (int gx = 0; gx < g.width; ++gx) {
          int px = pen + g.left + gx;
          if (px < 0 || px >= c.width) continue;
          uint8_t cov = g.coverage[(size_t)gy * g.width + gx];
          // Palette indices cannot be blended, so 8-bit targets are treated like mono text:
          // coverage of 128 or more writes the solid colour and anything less leaves the pixel
          // alone.
          if (style.mono || c.format == draw::Format::P8) {
            if (cov >= 128) draw::WriteRaw(c, px, py, raw);
            continue;
          }
          if (cov == 0) continue;
          // Scales the colour's alpha by the coverage, rounding to nearest: alpha 128 with
          // coverage 128 gives (16384 + 127) / 255 = 64.
          uint32_t a = ((style.argb >> 24) * cov + 127) / 255;
          uint32_t s = (style.argb & 0xFFFFFF) | a << 24;
          uint32_t d = draw::RawToARGB(c.format, draw::ReadRaw(c, px, py), c.palette);
          // Device text writes the unused byte of 32-bit targets as opaque, as its quads do.
          draw::WriteRaw(c, px, py, draw::ARGBToRaw(c.format, draw::BlendPixel(blend, s, d)) | deviceX8);
        }
      }
    pen += g.advance;
  }
  // The last line has no line break to record its width, so it is compared here.
  return std::max(widest, pen - x);
}

}  // namespace gfx

HANDLE LoadImageA(HINSTANCE, const char *name, UINT type, int, int, UINT flags) {
  if (!name || type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE)) return nullptr;
  GdiBitmap *b = new GdiBitmap();
  if (!draw::LoadBMPFile(name, &b->bmp)) {
    delete b;
    return nullptr;
  }
  // The file's colours get full alpha here. Entries beyond the file's table stay 0 from the
  // initialiser.
  for (size_t i = 0; i < b->bmp.colors.size() && i < 256; ++i) b->argb[i] = 0xFF000000u | b->bmp.colors[i];
  // The handle carries the base pointer, because GetObjectA casts it back to HGDIOBJ before
  // looking at the kind.
  return static_cast<HGDIOBJ>(b);
}

int GetObjectA(HANDLE h, int nSize, void *pOut) {
  HGDIOBJ o = static_cast<HGDIOBJ>(h);
  if (!o || o->kind != GDI_BITMAP || !pOut) return 0;
  GdiBitmap *b = static_cast<GdiBitmap *>(o);
  BITMAP bm{};
  bm.bmWidth = b->bmp.width;
  bm.bmHeight = b->bmp.height;
  bm.bmWidthBytes = b->bmp.pitch;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = (WORD)b->bmp.bitCount;
  // This points at the live pixels, not at a copy, so it is valid only until the bitmap is
  // deleted.
  bm.bmBits = b->bmp.bits.data();
  // The larger structure is tested first, since a size that fits a DIBSECTION also fits a BITMAP.
  // A larger buffer is filled only up to the structure's size.
  if (nSize >= (int)sizeof(DIBSECTION)) {
    DIBSECTION ds{};
    ds.dsBm = bm;
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biWidth = bm.bmWidth;
    ds.dsBmih.biHeight = bm.bmHeight;
    ds.dsBmih.biPlanes = 1;
    ds.dsBmih.biBitCount = bm.bmBitsPixel;
    ds.dsBmih.biCompression = BI_RGB;
    ds.dsBmih.biSizeImage = (DWORD)b->bmp.bits.size();
    ds.dsBmih.biClrUsed = b->bmp.bitCount == 8 ? 256 : 0;
    memcpy(pOut, &ds, sizeof ds);
    return sizeof ds;
  }
  if (nSize >= (int)sizeof(BITMAP)) {
    memcpy(pOut, &bm, sizeof bm);
    return sizeof bm;
  }
  return 0;
}

BOOL DeleteObject(HGDIOBJ obj) {
  if (!obj) return FALSE;
  if (obj->kind == GDI_BITMAP && static_cast<GdiBitmap *>(obj)->selectedIn > 0) return FALSE;
  delete obj;
  return TRUE;
}

HDC CreateCompatibleDC(HDC) { return new HDC__(); }

BOOL DeleteDC(HDC hdc) {
  if (!hdc || hdc->kind != DC_MEMORY) return FALSE;
  // Without this the count would never return to zero and DeleteObject would refuse the bitmap for
  // good.
  if (hdc->bitmap) --hdc->bitmap->selectedIn;
  delete hdc;
  return TRUE;
}

// Returns the object replaced. The first selection of a kind also returns null, so null alone does
// not mean failure.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  if (!hdc || !obj) return nullptr;
  if (obj->kind == GDI_FONT) {
    HGDIOBJ old = hdc->font;
    hdc->font = static_cast<GdiFont *>(obj);
    return old;
  }
  if (obj->kind == GDI_BITMAP && hdc->kind == DC_MEMORY) {
    HGDIOBJ old = hdc->bitmap;
    // The old bitmap is released before the new one is counted, so selecting the same bitmap again
    // goes from 1 to 0 and back to 1.
    if (hdc->bitmap) --hdc->bitmap->selectedIn;
    hdc->bitmap = static_cast<GdiBitmap *>(obj);
    ++hdc->bitmap->selectedIn;
    hdc->canvas = hdc->bitmap->Canvas();
    return old;
  }
  return nullptr;
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD *pColors) {
  if (!hdc || !hdc->bitmap || hdc->bitmap->bmp.bitCount != 8 || !pColors || start >= 256) return 0;
  // The check above keeps start below 256, so the subtraction cannot wrap. Start 250 with count 10
  // yields 6 entries.
  count = std::min(count, 256 - start);
  for (UINT i = 0; i < count; ++i) {
    uint32_t c = hdc->bitmap->bmp.colors[start + i];
    pColors[i].rgbRed = (BYTE)(c >> 16);
    pColors[i].rgbGreen = (BYTE)(c >> 8);
    pColors[i].rgbBlue = (BYTE)c;
    pColors[i].rgbReserved = 0;
  }
  return count;
}

HDC GetDC(HWND) {
  HDC dc = new HDC__();
  dc->kind = DC_WINDOW;
  return dc;
}

int ReleaseDC(HWND, HDC hdc) {
  if (!hdc || hdc->kind != DC_WINDOW) return 0;
  delete hdc;
  return 1;
}

int GetDeviceCaps(HDC hdc, int index) {
  if (!hdc || index != BITSPIXEL) return 0;
  if (hdc->kind == DC_WINDOW) return gfx::GetLimits().desktopBpp;
  return hdc->canvas.bits ? draw::BytesPerPixel(hdc->canvas.format) * 8 : 1;
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  if (!dst || !src || rop != SRCCOPY || !dst->canvas.bits || !src->canvas.bits) return FALSE;
  // A mirrored destination is the same as the source read backwards.
  if (w < 0) { x += w; w = -w; sx += sw; sw = -sw; }
  // With y 20, h -10, sy 0 and sh 10 this becomes y 10, h 10, sy 10 and sh -10. If sh was negative
  // already, the two mirrors cancel out.
  if (h < 0) { y += h; h = -h; sy += sh; sh = -sh; }
  draw::Stretch(dst->canvas, x, y, w, h, src->canvas, sx, sy, sw, sh, nullptr);
  return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  // The source gets the same size as the destination, so a negative w or h turns positive on both
  // sides: it moves both rectangles and does not mirror.
  return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

HFONT CreateFontA(int nHeight, int nWidth, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  const char *lpszFace) {
  GdiFont *f = new GdiFont();
  // A negative height asks for the character height; the cell is taken as the same.
  f->height = nHeight < 0 ? -nHeight : nHeight;
  // The same fallback height that StyleOf uses when no font is selected.
  if (f->height == 0) f->height = 16;
  f->width = nWidth < 0 ? -nWidth : nWidth;
  // Reads at most 32 bytes, so a name in a fixed-size field needs no terminator. A null name
  // leaves the face empty.
  if (lpszFace) f->face.assign(lpszFace, strnlen(lpszFace, 32));
  return f;
}

// The mode is only stored and handed back. DrawText writes glyph pixels alone, so the background
// shows through whatever the mode.
int SetBkMode(HDC hdc, int mode) {
  if (!hdc) return 0;
  int old = hdc->bkMode;
  hdc->bkMode = mode;
  return old;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  if (!hdc) return 0xFFFFFFFF;
  COLORREF old = hdc->textColor;
  hdc->textColor = color;
  return old;
}

static gfx::TextStyle StyleOf(HDC hdc) {
  gfx::TextStyle st;
  if (hdc->font) {
    st.face = hdc->font->face;
    st.height = hdc->font->height;
    st.width = hdc->font->width;
  } else {
    st.height = 16;
  }
  COLORREF c = hdc->textColor;
  // A COLORREF has red in its low byte, so red and blue change places: 0x00336699 becomes
  // 0xFF996633.
  st.argb = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
  st.mono = true;
  return st;
}

BOOL TextOutA(HDC hdc, int x, int y, const char *text, int len) {
  if (!hdc || !text || len < 0 || !hdc->canvas.bits) return FALSE;
  gfx::DrawText(hdc->canvas, x, y, text, len, StyleOf(hdc), true);
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, const char *text, int len, SIZE *pSize) {
  if (!hdc || !text || len < 0 || !pSize) return FALSE;
  gfx::TextStyle st = StyleOf(hdc);
  // Nothing is drawn, so unlike TextOutA this also works on a DC without pixels.
  pSize->cx = gfx::DrawText(hdc->canvas, 0, 0, text, len, st, false);
  pSize->cy = st.height;
  return TRUE;
}
