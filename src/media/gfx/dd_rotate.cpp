// The rotated blit and the colour functions that stand in for palette work when
// the screen has no palette: the palette read from the palette bitmap's pixels,
// the fade toward a colour under DirectDraw, and the colour laid over a surface
// under Direct3D.
#include <algorithm>
#include <cmath>

#include "core/report.h"
#include "media/gfx/dd.h"
#include "media/gfx/dd_pixels.h"

using namespace ddpix;

namespace {

const double kDegree = 0.017453292519943278;

// Handed to DrawQuad as its state callback. Texture and vertex colour are combined by the
// operations held in lpDTCon, so the nAlpha colour that DDRotateBlt puts in the vertices acts as
// those settings say.
void RotateQuadStates(void *) {
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, (DWORD)lpDTCon->nColorOp);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, (DWORD)lpDTCon->nAlphaOp);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

void ModulateStates(void *) {
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

}  // namespace

// Turns the source rectangle about its point (nCX, nCY) and puts that point at (x, y) on the
// destination. Having nothing to draw counts as success; false means that the lock path could not
// lock its surfaces.
bool DDRotateBlt(DDSURFACEDATA *lpDstSD, int x, int y, int nWidth, int nHeight, int nCX, int nCY, int nAngle,
                 DDSURFACEDATA *lpSrcSD, int nSrcX, int nSrcY, DWORD dwFlags) {
  if (!HasSurface(lpDstSD) || !HasSurface(lpSrcSD)) return true;
  if (nWidth <= 0 || nHeight <= 0) return true;
  const double theta = nAngle * kDegree;
  int sw = nWidth, sh = nHeight;
  if (lpDTCon) {
    DDMirrorSource(lpSrcSD, &nSrcX, &nSrcY, &sw, &sh);
    DDRedirectAlt(&lpDstSD);
    DDRedirectAlt(&lpSrcSD);
    DDRedirectVirBack(&lpDstSD);
    DDRedirectVirBack(&lpSrcSD);
    if (!HasSurface(lpDstSD) || !HasSurface(lpSrcSD)) return true;
    // The quad needs a render target to draw into and a source outside system memory, because
    // Direct3D cannot sample a system-pool texture. Other pairs go on to the lock path.
    if (lpDstSD->lpDT->bRenderTarget && lpSrcSD->lpDT->dwMemType != DTMEMORYTYPE_SYSTEM) {
      if (!lpSrcSD->lpDT->lpTexture) return true;
      const float s = (float)std::sin(theta), c = (float)std::cos(theta);
      const float tw = (float)lpSrcSD->nTexWidth, th = (float)lpSrcSD->nTexHeight;
      const float corners[4][2] = {{0, 0}, {0, (float)nHeight}, {(float)nWidth, 0}, {(float)nWidth, (float)nHeight}};
      const float uv[4][2] = {{nSrcX / tw, nSrcY / th},
                              {nSrcX / tw, (nSrcY + sh) / th},
                              {(nSrcX + sw) / tw, nSrcY / th},
                              {(nSrcX + sw) / tw, (nSrcY + sh) / th}};
      QuadVertex v[4];
      for (int k = 0; k < 4; ++k) {
        const float a = corners[k][0] - nCX, b = corners[k][1] - nCY;
        // With y pointing down, positive angles turn clockwise: at 90 degrees a corner 16 left of
        // and 16 above the pivot has a = b = -16 and lands 16 right of and 16 above it. The half
        // pixel lines texels up with pixel centres.
        v[k] = {x - 0.5f + (a * c - b * s), y - 0.5f + (a * s + b * c), 0.0f, 1.0f, lpDTCon->nAlpha, uv[k][0], uv[k][1]};
      }
      DrawQuad(lpDstSD, lpSrcSD, lpSrcSD->lpDT->lpTexture, v, RotateQuadStates, nullptr);
      return true;
    }
  }
  // Lock path in 1024ths.
  const int ci = (int)(std::cos(theta) * 1024), si = (int)(std::sin(theta) * 1024);
  const int corners[4][2] = {{0, 0}, {nWidth - 1, 0}, {0, nHeight - 1}, {nWidth - 1, nHeight - 1}};
  int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
  for (const auto &p : corners) {
    const int a = p[0] - nCX, b = p[1] - nCY;
    const int X = ((a * ci - b * si) >> 10) + nCX, Y = ((a * si + b * ci) >> 10) + nCY;
    minX = std::min(minX, X), maxX = std::max(maxX, X), minY = std::min(minY, Y), maxY = std::max(maxY, Y);
  }
  // The copy walks destination pixels and turns each one back by the opposite angle to find its
  // source pixel; walking the source forwards would leave holes.
  const int cj = (int)(std::cos(-theta) * 1024), sj = (int)(std::sin(-theta) * 1024);
  LockPair lk;
  if (!lk.Lock(lpDstSD, lpSrcSD)) return false;
  lpDstSD = lk.dst.m_lpSD;
  lpSrcSD = lk.src.m_lpSD;
  const int bpp = lk.dst.m_nBpp;
  if (bpp != 8 && bpp != 16 && bpp != 32) return true;
  const bool bBack = lpDTCon && bpp == 16 && DDIsFullScreenBack(lpDstSD);
  // The two spare pixels around the box cover the rounding of the fixed-point corners; the su and
  // sv test below drops what falls outside the rectangle.
  for (int v = minY - 2; v < maxY + 2; ++v) {
    const int dy = y + v - nCY;
    if (dy < 0 || dy >= lpDstSD->nHeight) continue;
    for (int u = minX - 2; u < maxX + 2; ++u) {
      const int dx = x + u - nCX;
      if (dx < 0 || dx >= lpDstSD->nWidth) continue;
      // At 90 degrees with a pivot of (16, 16), cj is 0 and sj is -1024, so u = 20, v = 16 reads
      // su = 16, sv = 12: the pixel right of the pivot comes from above it.
      const int su = (((u - nCX) * cj - (v - nCY) * sj) >> 10) + nCX;
      const int sv = (((u - nCX) * sj + (v - nCY) * cj) >> 10) + nCY;
      if (su < 0 || su >= nWidth || sv < 0 || sv >= nHeight) continue;
      const int px = nSrcX + su, py = nSrcY + sv;
      if (px < 0 || py < 0 || px >= lpSrcSD->nWidth || py >= lpSrcSD->nHeight) continue;
      const DWORD p = Get(lk.src, px, py);
      if (dwFlags == 1) {
        // Under Direct3D transparent texels are told by their alpha, as the blits do.
        if (lpDTCon ? D3DTransparent(p, bpp) : p == g_ColorKey) continue;
      }
      Put(lk.dst, dx, dy, bBack ? TextureToBack16(p) : p);
    }
  }
  return true;
}

// Reads a 16 by 16 block of pixels that starts at row 8, so entry 37 is at (5, 10). lpPalette must
// have room for 256 entries. The result is 1 even when the lock fails, and the palette is then
// untouched.
int DDSetPalette_UnPal(PALETTEENTRY *lpPalette, DDSURFACEDATA *lpSD) {
  cSurfaceLock lock;
  if (!lpPalette || !lock.Lock(lpSD)) {
    ECLogF("DDSetPalette_UnPal Lock Err");
    return 1;
  }
  lpSD = lock.m_lpSD;
  const PIXELFORMATINFO &f = g_PixelFormat;
  const int bpp = lock.m_nBpp;
  for (int n = 0; n < 256; ++n) {
    const int px = n % 16, py = 8 + n / 16;
    // A palette bitmap smaller than the grid keeps the entries it does not hold.
    if (!Inside(lpSD, px, py)) continue;
    const DWORD p = Get(lock, px, py);
    PALETTEENTRY &e = lpPalette[n];
    if (!lpDTCon && bpp == 16) {
      e.peRed = (BYTE)Ch(p, f.nRShift, f.nRMax);
      e.peGreen = (BYTE)Ch(p, f.nGShift, f.nGMax);
      e.peBlue = (BYTE)Ch(p, f.nBShift, f.nBMax);
    } else if (!lpDTCon && bpp == 32) {
      // The top byte goes to peFlags: 0x00FF8040 gives red 255, green 128, blue 64, flags 0. The
      // 16-bit branches leave peFlags alone.
      e = {(BYTE)(p >> 16), (BYTE)(p >> 8), (BYTE)p, (BYTE)(p >> 24)};
    } else if (lpDTCon && bpp == 16) {
      // A fully transparent texel leaves its entry at the caller's earlier value.
      if (Ch(p, f.nAShift, f.nAMax) == 0) continue;
      e.peRed = (BYTE)Expand(Ch(p, f.nRShift, f.nRMax), f.nRMax);
      e.peGreen = (BYTE)Expand(Ch(p, f.nGShift, f.nGMax), f.nGMax);
      e.peBlue = (BYTE)Expand(Ch(p, f.nBShift, f.nBMax), f.nBMax);
    } else if (lpDTCon && bpp == 32) {
      if ((p >> 24) == 0) continue;
      e = {(BYTE)(p >> 16), (BYTE)(p >> 8), (BYTE)p, (BYTE)(p >> 24)};
    }
  }
  return 1;
}

// Mixes the source with one colour into the destination: nFactor 256 gives the source, 0 the plain
// colour. Depths other than 16 and 32 leave the pixels alone.
int DDFade_UnPal(DDSURFACEDATA *lpDstSD, int nFactor, BYTE bRed, BYTE bGreen, BYTE bBlue, DDSURFACEDATA *lpSrcSD) {
  if (lpDTCon) {
    ECLogF("D3DではDDFade_UnPalは未対応");
    return 1;
  }
  LockPair lk;
  if (!lk.Lock(lpDstSD, lpSrcSD)) return 0;
  // With f held to 0..256 the two weights add up to 256, so a mix of two 8-bit values stays within
  // 0..255.
  const int f = std::clamp(nFactor, 0, 256);
  const PIXELFORMATINFO &pf = g_PixelFormat;
  // A source smaller than the destination is read only as far as it reaches.
  const int w = std::min(lpDstSD->nWidth, lpSrcSD->nWidth), h = std::min(lpDstSD->nHeight, lpSrcSD->nHeight);
  const int bpp = lk.dst.m_nBpp;
  for (int v = 0; v < h; ++v)
    for (int u = 0; u < w; ++u) {
      const DWORD s = Get(lk.src, u, v);
      if (bpp == 16) {
        auto fade = [&](int shift, int m, int k) {
          return (DWORD)Reduce((Expand(Ch(s, shift, m), m) * f + k * (256 - f)) >> 8, m) << shift;
        };
        Put(lk.dst, u, v, fade(pf.nRShift, pf.nRMax, bRed) | fade(pf.nGShift, pf.nGMax, bGreen) | fade(pf.nBShift, pf.nBMax, bBlue));
      } else if (bpp == 32) {
        // For example, 200 toward 100 at f = 64 gives (200 * 64 + 100 * 192) >> 8 = 125.
        auto fade = [&](int v8, int k) { return (DWORD)((v8 * f + k * (256 - f)) >> 8); };
        Put(lk.dst, u, v, (Get(lk.dst, u, v) & 0xFF000000u) | fade((s >> 16) & 255, bRed) << 16 |
                              fade((s >> 8) & 255, bGreen) << 8 | fade(s & 255, bBlue));
      }
    }
  return 1;
}

int DDChangeColor(DDSURFACEDATA *lpDstSD, int x, int y, int nWidth, int nHeight, int nAlpha, BYTE bRed, BYTE bGreen,
                  BYTE bBlue) {
  return DDChangeColorBlt(lpDstSD, x, y, nWidth, nHeight, lpDstSD, nAlpha, bRed, bGreen, bBlue);
}

// Draws the part of the source at the same position and size as the destination rectangle,
// multiplied by the given colour. DDChangeColor passes one surface for both.
int DDChangeColorBlt(DDSURFACEDATA *lpDstSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA *lpSrcSD, int nAlpha,
                     BYTE bRed, BYTE bGreen, BYTE bBlue) {
  if (!lpDTCon) {
    ECLogF("DDrawでは DDChangeColor(DDSURFACEDATA *lpDstSD,int x,int y,int nWidth,int nHeight,int nAlpha,BYTE bRed,BYTE bGreen,BYTE bBlue) は未対応");
    return 1;
  }
  if (!lpDstSD || !lpSrcSD) return 1;
  DDRedirectAlt(&lpDstSD);
  DDRedirectAlt(&lpSrcSD);
  DDRedirectVirBack(&lpDstSD);
  DDRedirectVirBack(&lpSrcSD);
  if (!HasSurface(lpDstSD) || !lpSrcSD->lpDT || !lpSrcSD->lpDT->lpVB) return 1;
  const float tw = (float)std::max(lpSrcSD->nTexWidth, 1), th = (float)std::max(lpSrcSD->nTexHeight, 1);
  QuadVertex v[4];
  // nAlpha counts transparency: 0 gives vertex alpha 255 and 55 gives 200. The mask keeps the
  // value in one byte.
  MakeQuad(v, (float)x, (float)y, (float)nWidth, (float)nHeight, x / tw, y / th, (x + nWidth) / tw, (y + nHeight) / th,
           D3DCOLOR_ARGB((255 - nAlpha) & 255, bRed, bGreen, bBlue));
  // A source without a texture (the device back buffer) leaves the plain colour.
  DrawQuad(lpDstSD, lpSrcSD, lpSrcSD->lpDT->lpTexture, v, ModulateStates, nullptr);
  return 1;
}
