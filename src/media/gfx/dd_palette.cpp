// The game palette, the transparent colour on both back-ends, palette numbers
// as device colours and the per-pixel palette-index map.
#include <cstring>

#include "core/globals.h"
#include "core/report.h"
#include "media/gfx/dd.h"
#include "media/gfx/dd_pixels.h"
#include "media/gfx/gfx_hooks.h"

using namespace ddpix;

// Fills 256-entry palettes from bitmap files, sets the colour that counts as transparent, turns
// palette numbers into device colours and maps a surface's pixels back to palette numbers. Whether
// lpDTCon is set picks the Direct3D or the DirectDraw branch, and g_Bpp picks the pixel layout
// within it. ColorTable supplies a bitmap's stored colours, while a temporary system-memory
// surface supplies the same picture in device format. Number-to-colour conversion and the index
// map both read g_Palette, so it has to be filled before them.
PALETTEENTRY g_Palette[256];
// DDRestore sends these entries to the DirectDraw palette again after surface loss at 8 bits.
PALETTEENTRY g_ScreenPalette[256];
DWORD g_ColorKey;

namespace {

// The bitmap's colour table; entries the table does not hold stay zero.
struct ColorTable {
  RGBQUAD entries[256];
  int nBits = 0;
  BYTE firstPixel[3] = {0, 0, 0};  // blue, green, red of pixel (0, 0) of a bitmap above 8 bits
  // Returns true for any bitmap that loads, even at a depth such as 4 bits, where only nBits is
  // filled in.
  bool Load(const char *szFile) {
    std::memset(entries, 0, sizeof entries);
    HANDLE h = LoadImageA(nullptr, szFile, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!h) return false;
    DIBSECTION ds{};
    if (GetObjectA(h, sizeof ds, &ds) == 0) {
      DeleteObject((HGDIOBJ)h);
      return false;
    }
    nBits = ds.dsBm.bmBitsPixel;
    if (nBits == 8) {
      // GetDIBColorTable reads the table of the DIB section selected into a DC, hence the memory
      // DC. The old object goes back before the bitmap is deleted, because a selected bitmap
      // cannot be deleted.
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, (HGDIOBJ)h);
      GetDIBColorTable(dc, 0, 256, entries);
      SelectObject(dc, old);
      DeleteDC(dc);
    } else if (ds.dsBm.bmBits && ds.dsBm.bmHeight > 0 && ds.dsBm.bmWidth > 0 && nBits >= 24) {
      // Rows are taken as stored bottom-up, so pixel (0, 0) lies in the last row in memory: with 4
      // rows of 12 bytes it starts at byte 36.
      const BYTE *top = (const BYTE *)ds.dsBm.bmBits + (ptrdiff_t)(ds.dsBm.bmHeight - 1) * ds.dsBm.bmWidthBytes;
      std::memcpy(firstPixel, top, 3);
    }
    DeleteObject((HGDIOBJ)h);
    return true;
  }
};

}  // namespace

// Returns false only for a null palette or a bitmap that ColorTable cannot load. A temporary
// surface that cannot be created still gives true.
bool DDLoadPaletteFromFile(PALETTEENTRY *lpPalette, const char *szFile, int) {
  ColorTable table;
  if (!lpPalette || !table.Load(szFile)) return false;
  // This branch does not return: above 8 bits the surface step below runs as well, after the
  // file's colours are in.
  if (lpDTCon && table.nBits == 8) {
    for (int i = 0; i < 256; ++i)
      lpPalette[i] = {table.entries[i].rgbRed, table.entries[i].rgbGreen, table.entries[i].rgbBlue, 255};
  } else if (!lpDTCon && g_Bpp == 8 && table.nBits == 8) {
    // Entries 0 to 9 and 246 to 255 are marked PC_EXPLICIT, the 236 between them PC_RESERVED.
    for (int i = 0; i < 256; ++i)
      lpPalette[i] = {table.entries[i].rgbRed, table.entries[i].rgbGreen, table.entries[i].rgbBlue,
                      (BYTE)(i < 10 || i >= 246 ? PC_EXPLICIT : PC_RESERVED)};
    if (g_DDContext && g_DDPalette) g_DDPalette->SetEntries(0, 0, 256, lpPalette);
    return true;
  }
  if (g_Bpp == 16 || g_Bpp == 24 || g_Bpp == 32) {
    DDSURFACEDATA temp{};
    if (DDCreateSurfaceFromFile(&temp, szFile, 0, g_Bpp, 1, DTMEMORYTYPE_SYSTEM) == 0) DDSetPalette_UnPal(lpPalette, &temp);
    DDReleaseSurface(&temp);
  }
  return true;
}

bool DDSetTransmitFromFile(const char *szFile) {
  DDSURFACEDATA temp{};
  if (DDCreateSurfaceFromFile(&temp, szFile, 0, g_Bpp, 1, DTMEMORYTYPE_SYSTEM) != 0) {
    DDReleaseSurface(&temp);
    ECLogF("%s 作成失敗！", szFile);
    return false;
  }
  bool ok = true;
  {
    // The inner block ends the lock before DDReleaseSurface gives up the surface.
    cSurfaceLock lock;
    if (!lock.Lock(&temp)) {
      ECLogF("Lock 失敗！");
      ok = false;
    } else {
      const DWORD p = Get(lock, 0, 0);
      const PIXELFORMATINFO &f = g_PixelFormat;
      if (lpDTCon && g_Bpp == 32) {
        DDSetTransmit((BYTE)(p >> 16), (BYTE)(p >> 8), (BYTE)p);
      } else if (lpDTCon && g_Bpp == 16) {
        g_ColorKey = p;
        ColorTable table;
        if (!table.Load(szFile)) {
          ok = false;
        } else {
          // The key D3DX compares with is the bitmap's own colour of pixel (0, 0).
          if (table.nBits == 8)
            lpDTCon->rgbTransmitExact = {table.entries[0].rgbBlue, table.entries[0].rgbGreen, table.entries[0].rgbRed};
          else
            lpDTCon->rgbTransmitExact = {table.firstPixel[0], table.firstPixel[1], table.firstPixel[2]};
          // Raw channel values are passed, 0 to 31 for a five-bit channel, because DDSetTransmit
          // masks them in this mode instead of scaling them.
          DDSetTransmit((BYTE)Ch(p, f.nRShift, f.nRMax), (BYTE)Ch(p, f.nGShift, f.nGMax), (BYTE)Ch(p, f.nBShift, f.nBMax));
          ECLogF("SetTrans(filename) lpDTCon->wTransmit_16 = (%x)", lpDTCon->wTransmit_16);
        }
      } else if (!lpDTCon && g_Bpp == 8) {
        g_ColorKey = p & 0xFF;
      } else if (!lpDTCon && g_Bpp == 16) {
        g_ColorKey = p;
        // 24- and 32-bit sheets are compared with this colour while they are copied.
        ColorTable table;
        if (g_DDContext && table.Load(szFile)) {
          g_DDContext->rgbTransmitExact =
              table.nBits == 8 ? RGBTRIPLE{table.entries[0].rgbBlue, table.entries[0].rgbGreen, table.entries[0].rgbRed}
                               : RGBTRIPLE{table.firstPixel[0], table.firstPixel[1], table.firstPixel[2]};
        }
      } else if (!lpDTCon && g_Bpp == 32) {
        g_ColorKey = p;
        // RGBTRIPLE lists blue first, so p = 0x00FF8040 gives blue 0x40, green 0x80 and red 0xFF.
        if (g_DDContext) g_DDContext->rgbTransmit = {(BYTE)p, (BYTE)(p >> 8), (BYTE)(p >> 16)};
        if (g_DDContext) g_DDContext->rgbTransmitExact = g_DDContext->rgbTransmit;
      }
    }
  }
  DDReleaseSurface(&temp);
  return ok;
}

// At 16 bits the arguments are channel values of the pixel format under Direct3D, but 0 to 255
// under DirectDraw.
void DDSetTransmit(BYTE cbRed, BYTE cbGreen, BYTE cbBlue) {
  if (lpDTCon) {
    DTCONTEXT &c = *lpDTCon;
    c.rgbTransmit = {cbBlue, cbGreen, cbRed};
    ECLogF("SetTrans lpDTCon->rgbTransmit.rgbtRed = %d,lpDTCon->rgbTransmit.rgbtGreen = %d,lpDTCon->rgbTransmit.rgbtBlue = %d",
           cbRed, cbGreen, cbBlue);
    if (g_Bpp == 32) {
      // The transparent pixel is 0, alpha included, whereas the clear colour keeps the given
      // colour at full alpha: (255, 0, 255) gives 0xFFFF00FF.
      c.dwTransmit = 0;
      c.dwClearColor = 0xFF000000u + cbRed * 65536u + cbGreen * 256u + cbBlue;
      c.wTransmit_16 = 0;
      c.wTransmitOpaque_16 = 0;
      g_ColorKey = c.dwTransmit;
    } else if (g_Bpp == 16) {
      const PIXELFORMATINFO &f = g_PixelFormat;
      c.dwTransmit = 0;
      // The device clears with 8-bit channels: the 5-bit values are widened, so
      // a clear lands on exactly the transparent colour.
      c.dwClearColor = D3DCOLOR_ARGB(255, Expand(cbRed & f.nRMax, f.nRMax), Expand(cbGreen & f.nGMax, f.nGMax),
                                     Expand(cbBlue & f.nBMax, f.nBMax));
      c.wTransmit_16 = 0;
      // This is the key colour with its alpha bit set: in A1R5G5B5, (31, 0, 31) gives 0xFC1F.
      c.wTransmitOpaque_16 = (WORD)(((cbRed & f.nRMax) << f.nRShift) | ((cbGreen & f.nGMax) << f.nGShift) |
                                    ((cbBlue & f.nBMax) << f.nBShift) | ((f.nAMax & 1) << f.nAShift));
    }
    return;
  }
  const PIXELFORMATINFO &f = g_PixelFormat;
  if (g_Bpp == 16) {
    // Scaling rounds down: green 128 with a maximum of 63 becomes 31, which the log widens back to
    // 125. rgbTransmitExact keeps the unrounded colour.
    const int r = cbRed * f.nRMax / 255, g = cbGreen * f.nGMax / 255, b = cbBlue * f.nBMax / 255;
    g_ColorKey = (DWORD)((r << f.nRShift) | (g << f.nGShift) | (b << f.nBShift));
    if (g_DDContext) g_DDContext->rgbTransmitExact = {cbBlue, cbGreen, cbRed};
    ECLogF("※16bit色で　DDSetTransmit(BYTE cbRed,BYTE cbGreen,BYTE cbBlue)　は未対応！");
    ECLogF("Tr %d RGB32(%d,%d,%d) -> RGB16(%d,%d,%d)", (int)g_ColorKey, cbRed, cbGreen, cbBlue, Expand(r, f.nRMax),
           Expand(g, f.nGMax), Expand(b, f.nBMax));
  } else if (g_Bpp == 32) {
    g_ColorKey = cbRed * 65536u + cbGreen * 256u + cbBlue;
    if (g_DDContext) g_DDContext->rgbTransmit = g_DDContext->rgbTransmitExact = {cbBlue, cbGreen, cbRed};
  }
}

DWORD PalNumToRGB(DWORD dwPalNum) {
  if (dwPalNum > 255) {
    ECLogF("PalNumToRGB(DWORD dwPalNum) Err dwPalNum = %d", (int)dwPalNum);
    return 0;
  }
  const PALETTEENTRY &e = g_Palette[dwPalNum];
  if (lpDTCon) {
    switch (g_Bpp) {
      case 16:
      // Number 0 gives dwTransmit whatever g_Palette[0] holds; the others get full alpha, so (1,
      // 2, 3) becomes 0xFF010203.
      case 32: return dwPalNum == 0 ? lpDTCon->dwTransmit : 0xFF000000u + e.peRed * 65536u + e.peGreen * 256u + e.peBlue;
      // Red goes in the low byte here, so (1, 2, 3) becomes 0x030201.
      case 24: return e.peBlue * 65536u + e.peGreen * 256u + e.peRed;
      case 8: return dwPalNum;
      default: return 0;
    }
  }
  const PIXELFORMATINFO &f = g_PixelFormat;
  switch (g_Bpp) {
    case 8: return dwPalNum;
    case 16:
      return (DWORD)(((e.peRed & f.nRMax) << f.nRShift) | ((e.peGreen & f.nGMax) << f.nGShift) | ((e.peBlue & f.nBMax) << f.nBShift));
    case 24:
    case 32: return e.peRed * 65536u + e.peGreen * 256u + e.peBlue;
    default: return 0;
  }
}

WORD DDPalToRGB16(const PALETTEENTRY &entry) {
  if (lpDTCon) {
    ECLogF("DDPalToRGB16はDirect3Dでは未対応");
    return 0;
  }
  const PIXELFORMATINFO &f = g_PixelFormat;
  return (WORD)(((entry.peBlue & f.nBMax) << f.nBShift) | ((entry.peGreen & f.nGMax) << f.nGShift) |
                ((entry.peRed & f.nRMax) << f.nRShift));
}

// The caller owns the map and must pass in null or an earlier map made with new[], which is freed
// here. If the lock fails, the old map stays in place.
bool DDBuildPalIndexMap(BYTE **lplpMap, DDSURFACEDATA *lpSD) {
  cSurfaceLock lock;
  if (!lock.Lock(lpSD)) {
    g_GfxNeighbours.ErrBox("メモリが不足しています！");
    RequestMainWindowClose();
    return false;
  }
  // Lock may have redirected to another surface, so the size must come from the one whose pixels
  // are locked.
  lpSD = lock.m_lpSD;
  delete[] *lplpMap;
  const int pitch = lock.m_nPitch;
  // The map has the surface's pitch, not its width, so readers must index it as y * pitch + x. It
  // starts zeroed, which leaves pixels without a matching colour at 0.
  BYTE *map = new BYTE[(size_t)pitch * lpSD->nHeight]();
  const PIXELFORMATINFO &f = g_PixelFormat;
  const bool bKeyed = lpSD->lpDT && lpSD->lpDT->bColorKey;
  for (int y = 0; y < lpSD->nHeight; ++y)
    for (int x = 0; x < lpSD->nWidth; ++x) {
      int r, g, b;
      DWORD p = 0;
      if (lock.m_nBpp == 24) {
        // Get returns 0 for three-byte pixels, so the channels are read here, blue first.
        const BYTE *q = lock.Row(y) + x * 3;
        b = q[0], g = q[1], r = q[2];
      } else {
        p = Get(lock, x, y);
        if (lock.m_nBpp == 16 && lpDTCon) {
          if (bKeyed && p == 0) continue;
          r = Expand(Ch(p, f.nRShift, f.nRMax), f.nRMax), g = Expand(Ch(p, f.nGShift, f.nGMax), f.nGMax),
          b = Expand(Ch(p, f.nBShift, f.nBMax), f.nBMax);
        } else {
          r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        }
      }
      for (int n = 0; n < 256; ++n) {
        const PALETTEENTRY &e = g_Palette[n];
        // DirectDraw at 16 bits compares packed pixels, and the r, g and b worked out above play
        // no part.
        const bool match = lock.m_nBpp == 16 && !lpDTCon ? p == DDPalToRGB16(e)
                                                         : e.peRed == r && e.peGreen == g && e.peBlue == b;
        // The lowest number wins when several entries hold the same colour.
        if (match) {
          map[(size_t)y * pitch + x] = (BYTE)n;
          break;
        }
      }
    }
  *lplpMap = map;
  return true;
}
