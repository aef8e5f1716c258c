// Screen and pixel effects: framed boxes and digit rows, the band effects built
// from ordinary blits, palette blends and rotation, fades, blur and mosaic.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/report.h"
#include "media/gfx/dd.h"
#include "media/gfx/dd_pixels.h"

using namespace ddpix;

namespace {

// The fade angles in degrees, one per direction and back-end.
double s_dFadeOutD3D = 90, s_dFadeInD3D = 0, s_dFadeOutDD = 90, s_dFadeInDD = 0;

// Colour and alpha both come from the vertex colour, since the fade quad has no texture.
// DrawFadeStep hands this function to DrawQuad as its state callback.
void FadeQuadStates(void *) {
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// One drawn step of a fade at the given angle; false when Direct3D cannot draw.
bool DrawFadeStep(double angle, bool bFirstStep, PALETTEENTRY *lpOut, int nFirst, int nLast, BYTE r, BYTE g, BYTE b,
                  const PALETTEENTRY *lpSrc) {
  // The sine turns the angle into visibility: 0 degrees is fully faded, 30 is half, 90 is the
  // whole picture.
  const double s = std::sin(angle * 3.14159265358979323846 / 180.0);
  if (lpDTCon) {
    if (!DDBeginScene()) return false;
    DDSURFACEDATA *lpBack = &g_BackBuffer;
    DDRedirectVirBack(&lpBack);
    if (!DDSetRenderTarget(0, lpBack)) return false;
    // The overlay's opacity runs against the visibility: 90 degrees gives A = 0, 30 gives 128 and
    // 0 gives 255, a solid black cover.
    const int A = 255 - (int)(255 * s);
    QuadVertex v[4];
    MakeQuad(v, 0, 0, (float)lpBack->nWidth, (float)lpBack->nHeight, 0, 0, 1, 1, D3DCOLOR_ARGB(A, 0, 0, 0));
    if (!DrawQuad(lpBack, &g_BackBuffer, nullptr, v, FadeQuadStates, nullptr)) return false;
    return DDSetRenderTarget(0, lpDTCon->lpDefaultTarget);
  }
  // Later steps blend from this copy of the untouched picture. Blending the back buffer onto
  // itself would compound the fade at each step. At 8 bits the palette fades instead, so no copy
  // is needed.
  if (bFirstStep && g_Bpp != 8) DDBlt(&g_ScreenCopySD, 0, 0, g_BackBuffer.nWidth, g_BackBuffer.nHeight, &g_BackBuffer, 0, 0, 0);
  // f is a weight out of 256: 256 keeps the source colour and 0 gives the plain fade colour.
  const int f = (int)(256 * s);
  if (g_Bpp == 8) {
    // Without palette tables there is nothing to blend, but the step still counts as drawn so that
    // the fade can run to its end.
    if (!lpOut || !lpSrc) return true;
    DDBlendPalette(lpOut, nFirst, nLast, f, r, g, b, lpSrc);
    if (g_DDPalette && nFirst <= nLast)
      g_DDPalette->SetEntries(0, (DWORD)nFirst, (DWORD)(nLast - nFirst + 1), lpOut + nFirst);
  } else {
    DDFade_UnPal(&g_BackBuffer, f, r, g, b, &g_ScreenCopySD);
  }
  return true;
}

// Fade speeds of zero or below would never end the fade: one step does it all.
double StepOf(double dSpeed) { return dSpeed > 0 ? dSpeed : 90.0; }

}  // namespace

// The border lies inside the given rectangle, t pixels thick. The side bars run the full height,
// so the corners are filled twice with the same colour.
void DDDrawFrame(DDSURFACEDATA *lpDst, int x, int y, int w, int h, int t, DWORD dwPalNum) {
  DDBeginFill();
  DDFillRect(lpDst, x, y, w, t, dwPalNum);
  DDFillRect(lpDst, x, y + h - t, w, t, dwPalNum);
  DDFillRect(lpDst, x, y, t, h, dwPalNum);
  DDFillRect(lpDst, x + w - t, y, t, h, dwPalNum);
  DDEndFill();
}

void DDDrawFramedPicture(DDSURFACEDATA *lpDst, int x, int y, int w, int h, DDSURFACEDATA *lpPic, int t,
                         DWORD dwPalNum) {
  DDBlt(lpDst, x, y, w, h, lpPic, 0, 0, 0);
  // The frame grows outwards so that it does not cover the picture: 100 by 50 at (20, 20) with t =
  // 2 gets a frame of 104 by 54 at (18, 18).
  DDDrawFrame(lpDst, x - t, y - t, w + 2 * t, h + 2 * t, t, dwPalNum);
}

// Digits are split off lowest first and drawn in reverse. A negative value is shown as 0, and the
// do loop makes 0 itself yield one digit. Ten digits hold the largest 32-bit int.
void DDDrawNumber(DDSURFACEDATA *lpDst, int x, int y, int cw, int ch, DDSURFACEDATA *lpSheet, int sheetX, int sheetY,
                  DWORD dwFlags, int nValue, int nMinDigits, int bCenter, int) {
  if (nValue < 0) nValue = 0;
  char digits[12];
  int n = 0;
  do {
    digits[n++] = (char)(nValue % 10);
    nValue /= 10;
  } while (nValue > 0 && n < 10);
  // Missing digits become blank space, not zeros. For 42 with nMinDigits 4 and cw 8, x moves 16
  // pixels to align right, or 8 to centre.
  if (n < nMinDigits) x += bCenter ? (nMinDigits - n) * cw / 2 : (nMinDigits - n) * cw;
  // The sheet must hold the digits 0 to 9 in one row, each cw wide, starting at sheetX.
  for (int k = n - 1; k >= 0; --k, x += cw) DDBlt(lpDst, x, y, cw, ch, lpSheet, sheetX + cw * digits[k], sheetY, dwFlags);
}

void DDWave(DDSURFACEDATA *lpDst, int x, int y, int w, int h, int nWaves, double dAmplitude, int nPhase, int nBand,
            DDSURFACEDATA *lpSrc, int sx, int sy, DWORD dwFlags, int bColumns) {
  if (nBand <= 0 || w <= 0 || h <= 0) return;
  // A displacement past the screen cannot show anything; keep it in int range.
  dAmplitude = std::clamp(dAmplitude, -1e6, 1e6);
  // Converts degrees to radians and multiplies by the wave count. The factor applies to nPhase as
  // well, so with nWaves = 2 a phase of 180 is already a full period.
  const double k = nWaves * 3.14159265358979323846 / 180.0;
  DDBeginSprite(0);
  const int len = bColumns ? w : h;
  for (int j = 0; j * nBand < len; ++j) {
    // The last strip is cut to what remains, so a length that nBand does not divide is still
    // covered completely.
    const int start = j * nBand, size = std::min(nBand, len - start);
    // The angle is spread over the whole length. With len = 100, nBand = 25, one wave, amplitude
    // 10 and phase 0, the angles 90, 180, 270 and 360 give shifts of 10, 0, -10 and 0.
    const double s = (double)(j + 1) * 360.0 * nBand / len;
    const int shift = (int)(dAmplitude * std::sin(k * (nPhase + s)));
    if (bColumns)
      DDBlt(lpDst, x + start, y + shift, size, h, lpSrc, sx + start, sy, dwFlags);
    else
      DDBlt(lpDst, x + shift, y + start, w, size, lpSrc, sx, sy + start, dwFlags);
  }
  DDEndSprite();
}

void DDSplit(DDSURFACEDATA *lpDst, int x, int y, int w, int h, int nBand, int nOffset, DDSURFACEDATA *lpSrc, int sx,
             int sy, DWORD dwFlags, int bColumns) {
  // Zero means no split and copies the picture whole; this also keeps zero out of the division
  // below.
  if (nBand == 0) {
    DDBlt(lpDst, x, y, w, h, lpSrc, sx, sy, dwFlags);
    return;
  }
  if (nBand < 0) return;
  DDBeginSprite(0);
  const int n = (bColumns ? w : h) / nBand;
  for (int j = 0; j < n; ++j) {
    // Even strips move by nOffset and odd ones by -nOffset, so neighbours part in opposite
    // directions.
    const int start = j * nBand, shift = (j & 1) ? -nOffset : nOffset;
    if (bColumns)
      DDBlt(lpDst, x + start, y + shift, nBand, h, lpSrc, sx + start, sy, dwFlags);
    else
      DDBlt(lpDst, x + shift, y + start, w, nBand, lpSrc, sx, sy + start, dwFlags);
  }
  DDEndSprite();
}

// Imitates a turning card by squeezing the picture about its middle. nCounter is the caller's
// running step, and a full turn through both pictures takes 2 * len steps when len is even.
void DDTurn(DDSURFACEDATA *lpDst, int x, int y, int w, int h, DDSURFACEDATA *lpSrc1, int sx1, int sy1,
            DDSURFACEDATA *lpSrc2, int sx2, int sy2, int sw, int sh, DWORD dwFlags, int nCounter, int nAxis) {
  if (nAxis != 0 && nAxis != 1) return;
  const int len = nAxis == 0 ? w : h;
  const int u = len / 2;
  // A turn needs a picture at least two pixels across.
  if (u <= 0 || nCounter < 0) return;
  // v is the margin taken from each side, rising and then falling. With len = 8 and u = 4, steps 0
  // to 3 give 0, 1, 2, 3 and steps 4 to 7 give 3, 2, 1, 0.
  const int v = (nCounter / u) % 2 == 0 ? nCounter % u : u - nCounter % u - 1;
  // The half-length offset places the change of picture where the card is thinnest: with len = 8,
  // steps 4 to 11 show the second picture and 12 to 19 the first again.
  const bool bSecond = ((nCounter + u) / len) % 2 == 1;
  DDSURFACEDATA *lpSrc = bSecond ? lpSrc2 : lpSrc1;
  const int sx = bSecond ? sx2 : sx1, sy = bSecond ? sy2 : sy1;
  if (nAxis == 0)
    DDStretchBlt(lpDst, x + v, y, w - 2 * v, h, lpSrc, sx, sy, sw, sh, dwFlags);
  else
    DDStretchBlt(lpDst, x, y + v, w, h - 2 * v, lpSrc, sx, sy, sw, sh, dwFlags);
}

// Each quarter moves diagonally away from the middle by nOffset, so raising it from call to call
// blows the picture apart; 0 leaves the quarters touching.
void DDBurst(DDSURFACEDATA *lpDst, int x, int y, int w, int h, DDSURFACEDATA *lpSrc, int sx, int sy, int nOffset,
             DWORD dwFlags) {
  const int hw = w / 2, hh = h / 2;
  DDBeginSprite(0);
  DDBlt(lpDst, x - nOffset, y - nOffset, hw, hh, lpSrc, sx, sy, dwFlags);
  DDBlt(lpDst, x + hw + nOffset, y - nOffset, hw, hh, lpSrc, sx + hw, sy, dwFlags);
  DDBlt(lpDst, x - nOffset, y + hh + nOffset, hw, hh, lpSrc, sx, sy + hh, dwFlags);
  DDBlt(lpDst, x + hw + nOffset, y + hh + nOffset, hw, hh, lpSrc, sx + hw, sy + hh, dwFlags);
  DDEndSprite();
}

// nFactor is expected in 0 to 256: 256 returns the source entry and 0 the given colour. A source
// red of 200 blended with 0 at factor 128 gives 25600 >> 8 = 100.
void DDBlendPalette(PALETTEENTRY *lpOut, int nFirst, int nLast, int nFactor, BYTE bRed, BYTE bGreen, BYTE bBlue,
                    const PALETTEENTRY *lpSrc) {
  nFirst = std::max(nFirst, 0), nLast = std::min(nLast, 255);
  for (int i = nFirst; i <= nLast; ++i) {
    const PALETTEENTRY &s = lpSrc[i];
    lpOut[i].peRed = (BYTE)((bRed * (256 - nFactor) + s.peRed * nFactor) >> 8);
    lpOut[i].peGreen = (BYTE)((bGreen * (256 - nFactor) + s.peGreen * nFactor) >> 8);
    lpOut[i].peBlue = (BYTE)((bBlue * (256 - nFactor) + s.peBlue * nFactor) >> 8);
    // PC_RESERVED marks the entry as animated, which keeps the system from matching other windows'
    // colours to it.
    lpOut[i].peFlags = PC_RESERVED;
  }
}

void DDRotatePalette(PALETTEENTRY *lpOut, int nFirst, int nLast, int nCount, int nDirection, const PALETTEENTRY *lpSrc) {
  if (g_Bpp != 8 && g_Bpp != 16 && g_Bpp != 32) return;
  PALETTEENTRY copy[256];
  // Working from a copy lets lpOut and lpSrc be the same table. Both must have room for 256
  // entries, whatever range is rotated.
  std::memcpy(copy, lpSrc, sizeof copy);
  // Entries outside the range pass through unchanged, and an empty range or a zero count leaves a
  // plain copy.
  std::memcpy(lpOut, copy, sizeof copy);
  nFirst = std::max(nFirst, 0), nLast = std::min(nLast, 255);
  const int len = nLast - nFirst + 1;
  if (len <= 0 || nCount <= 0) return;
  nCount %= len;
  for (int i = 0; i < len; ++i) {
    // With the range 10 to 13 and nCount = 1, direction 0 moves entry 10 to 11 and wraps 13 round
    // to 10; direction 1 does the reverse. Other directions keep the plain copy.
    if (nDirection == 0)
      lpOut[nFirst + (i + nCount) % len] = copy[nFirst + i];
    else if (nDirection == 1)
      lpOut[nFirst + i] = copy[nFirst + (i + nCount) % len];
  }
}

// Called once per frame until it returns true. The angle lives between calls: at speed 30 the
// calls draw 90, 60, 30 and 0 degrees, and the fourth returns true and rearms the fade. A step
// that cannot be drawn is tried again at the same angle.
bool DDFadeOut(PALETTEENTRY *lpOut, int nFirst, int nLast, BYTE bRed, BYTE bGreen, BYTE bBlue, double dSpeed,
               const PALETTEENTRY *lpSrc, int bReset) {
  double &angle = lpDTCon ? s_dFadeOutD3D : s_dFadeOutDD;
  // Read before bReset changes the angle, so a fade cut short on its first call still takes its
  // screen copy.
  const bool bFirst = angle == 90;
  // A reset jumps to the last step: this call draws the fully faded state and, if that succeeds,
  // finishes.
  if (bReset) angle = 0;
  if (!DrawFadeStep(angle, bFirst, lpOut, nFirst, nLast, bRed, bGreen, bBlue, lpSrc)) return false;
  if (angle > 0) {
    angle = std::max(0.0, angle - StepOf(dSpeed));
    return false;
  }
  angle = 90;
  return true;
}

// Mirrors DDFadeOut, climbing from covered to visible: speed 45 draws 0, 45 and 90 degrees. On the
// DirectDraw path above 8 bits, the picture to reveal must be in the back buffer at the first
// call, when the copy is taken.
bool DDFadeIn(PALETTEENTRY *lpOut, int nFirst, int nLast, BYTE bRed, BYTE bGreen, BYTE bBlue, double dSpeed,
              const PALETTEENTRY *lpSrc, int bReset) {
  double &angle = lpDTCon ? s_dFadeInD3D : s_dFadeInDD;
  const bool bFirst = angle == 0;
  if (bReset) angle = 90;
  if (!DrawFadeStep(angle, bFirst, lpOut, nFirst, nLast, bRed, bGreen, bBlue, lpSrc)) return false;
  if (angle < 90) {
    angle = std::min(90.0, angle + StepOf(dSpeed));
    return false;
  }
  angle = 0;
  return true;
}

namespace {

// Where a pixel effect reads and writes, and how transparency is told.
struct PixelEffect {
  LockPair lk;
  bool bD3D;
  int bpp;
  bool bBack;
  // Must succeed before the other members are used: bpp and bBack have no value until the lock has
  // told the depth and the surface.
  bool Open(DDSURFACEDATA *lpDst, DDSURFACEDATA *lpSrc) {
    bD3D = lpDTCon != nullptr;
    if (!lk.Lock(lpDst, lpSrc)) return false;
    bpp = lk.dst.m_nBpp;
    bBack = bD3D && bpp == 16 && DDIsFullScreenBack(lk.dst.m_lpSD);
    return true;
  }
  bool Transparent(DWORD px) const { return bD3D ? D3DTransparent(px, bpp) : px == g_ColorKey; }
  // A texture-format source pixel written as Direct3D writes it.
  DWORD D3DOut(DWORD px) const { return bpp == 16 ? (bBack ? TextureToBack16(px) : px) : (px | 0xFF000000u); }
};

}  // namespace

bool DDBlur(DDSURFACEDATA *lpDst, int dx, int dy, int w, int h, int nRadiusX, int nRadiusY, DDSURFACEDATA *lpSrc,
            int sx, int sy, int bSkipTransparent) {
  if (nRadiusX == 0 || nRadiusY == 0) return true;
  // A negative radius or an empty region has nothing to average.
  if (nRadiusX < 0 || nRadiusY < 0 || w <= 0 || h <= 0) return true;
  PixelEffect fx;
  if (!fx.Open(lpDst, lpSrc)) return false;
  if (fx.bpp == 8) {
    ECLog("8ビットぼかしは不可能！");
    return true;
  }
  if (fx.bpp != 16 && fx.bpp != 32) return true;
  DDSURFACEDATA *D = fx.lk.dst.m_lpSD, *S = fx.lk.src.m_lpSD;
  const PIXELFORMATINFO &f = g_PixelFormat;
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      if (!Inside(D, dx + j, dy + i)) continue;
      // A transparent centre pixel is left alone, so the blur does not spread beyond the sprite's
      // outline.
      if (bSkipTransparent == 1 && (!Inside(S, sx + j, sy + i) || fx.Transparent(Get(fx.lk.src, sx + j, sy + i)))) continue;
      long long sum[3] = {0, 0, 0};
      int count = 0;
      // The window is half open: radius 1 averages two by two pixels, the pixel itself and its
      // neighbours to the left and above.
      for (int v = -nRadiusY; v < nRadiusY; ++v) {
        // Neighbours outside the region are left out, so nothing around the sprite bleeds in. Near
        // an edge the average covers fewer pixels and count follows.
        if (i + v < 0 || i + v >= h) continue;
        for (int u = -nRadiusX; u < nRadiusX; ++u) {
          if (j + u < 0 || j + u >= w || !Inside(S, sx + j + u, sy + i + v)) continue;
          const DWORD p = Get(fx.lk.src, sx + j + u, sy + i + v);
          if (bSkipTransparent == 1 && fx.Transparent(p)) continue;
          if (fx.bpp == 16) {
            sum[0] += Ch(p, f.nRShift, f.nRMax), sum[1] += Ch(p, f.nGShift, f.nGMax), sum[2] += Ch(p, f.nBShift, f.nBMax);
          } else {
            sum[0] += (p >> 16) & 255, sum[1] += (p >> 8) & 255, sum[2] += p & 255;
          }
          ++count;
        }
      }
      // With no usable neighbour the destination pixel stays, and the division below is avoided.
      if (count == 0) continue;
      const int r = (int)(sum[0] / count), g = (int)(sum[1] / count), b = (int)(sum[2] / count);
      DWORD out;
      if (fx.bpp == 16)
        out = fx.bD3D ? Compose16(r, g, b, fx.bBack)
                      : ((DWORD)r << f.nRShift) | ((DWORD)g << f.nGShift) | ((DWORD)b << f.nBShift);
      else
        out = (fx.bD3D ? 0xFF000000u : Get(fx.lk.dst, dx + j, dy + i) & 0xFF000000u) | (DWORD)r << 16 | (DWORD)g << 8 | (DWORD)b;
      Put(fx.lk.dst, dx + j, dy + i, out);
    }
  return true;
}

bool DDMosaic(DDSURFACEDATA *lpDst, int dx, int dy, int w, int h, int n, DDSURFACEDATA *lpSrc, int sx, int sy,
              int bSkipTransparent) {
  if (n == 0) return true;
  if (n < 0 || w <= 0 || h <= 0) return true;
  PixelEffect fx;
  if (!fx.Open(lpDst, lpSrc)) return false;
  DDSURFACEDATA *D = fx.lk.dst.m_lpSD, *S = fx.lk.src.m_lpSD;
  const PIXELFORMATINFO &f = g_PixelFormat;
  // Direct3D and 8-bit surfaces paint each block in the colour of its top-left pixel; palette
  // indices have no meaningful average. DirectDraw at 16 and 32 bits averages the block.
  const bool bCorner = fx.bD3D ? (fx.bpp == 16 || fx.bpp == 32) : fx.bpp == 8;
  const bool bAverage = !fx.bD3D && (fx.bpp == 16 || fx.bpp == 32);
  if (!bCorner && !bAverage) return true;
  for (int row = 0; row < h; row += n)
    for (int col = 0; col < w; col += n) {
      DWORD value;
      if (bCorner) {
        if (!Inside(S, sx + col, sy + row)) continue;
        const DWORD p = Get(fx.lk.src, sx + col, sy + row);
        if (bSkipTransparent == 1 && fx.Transparent(p)) continue;
        value = fx.bD3D ? fx.D3DOut(p) : p;
      } else {
        long long sum[3] = {0, 0, 0};
        int count = 0;
        // Blocks at the right and bottom are cut to the region: w = 10 with n = 4 gives widths 4,
        // 4 and 2.
        for (int b = 0; b < n && row + b < h; ++b)
          for (int a = 0; a < n && col + a < w; ++a) {
            if (!Inside(S, sx + col + a, sy + row + b)) continue;
            const DWORD p = Get(fx.lk.src, sx + col + a, sy + row + b);
            if (bSkipTransparent == 1 && p == g_ColorKey) continue;
            if (fx.bpp == 16) {
              sum[0] += Expand(Ch(p, f.nRShift, f.nRMax), f.nRMax);
              sum[1] += Expand(Ch(p, f.nGShift, f.nGMax), f.nGMax);
              sum[2] += Expand(Ch(p, f.nBShift, f.nBMax), f.nBMax);
            } else {
              sum[0] += (p >> 16) & 255, sum[1] += (p >> 8) & 255, sum[2] += p & 255;
            }
            ++count;
          }
        if (count == 0) continue;
        const int r = (int)(sum[0] / count), g = (int)(sum[1] / count), b = (int)(sum[2] / count);
        if (fx.bpp == 16)
          value = ((DWORD)Reduce(r, f.nRMax) << f.nRShift) | ((DWORD)Reduce(g, f.nGMax) << f.nGShift) |
                  ((DWORD)Reduce(b, f.nBMax) << f.nBShift);
        else
          value = (DWORD)r << 16 | (DWORD)g << 8 | (DWORD)b;
        // An average that happens to equal the key colour counts as transparent, and the block is
        // left undrawn.
        if (bSkipTransparent == 1 && value == g_ColorKey) continue;
      }
      for (int b = 0; b < n && row + b < h; ++b)
        for (int a = 0; a < n && col + a < w; ++a) {
          const int px = dx + col + a, py = dy + row + b;
          if (!Inside(D, px, py)) continue;
          // DirectDraw at 32 bits writes blue, green and red only.
          Put(fx.lk.dst, px, py, bAverage && fx.bpp == 32 ? (Get(fx.lk.dst, px, py) & 0xFF000000u) | value : value);
        }
    }
  return true;
}
