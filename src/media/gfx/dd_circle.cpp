// Shaped copies: a circle of a source region as a stack of strips, and a disc
// seen through a spherical lens that magnifies its centre.
#include <algorithm>
#include <cmath>

#include "media/gfx/dd.h"
#include "media/gfx/dd_pixels.h"

using namespace ddpix;

namespace {

// x, y is the centre on the destination and nSrcX, nSrcY the centre in the source. left and right
// bound the source columns; rows are limited by the caller's loops, not here.
struct CircleStrips {
  DDSURFACEDATA *lpDst, *lpSrc;
  int x, y, r, nSrcX, nSrcY, left, right;
  DWORD dwFlags;

  // The strip of height h whose top line lies at offset m, its width taken at mid.
  void Place(int m, int h, int mid) const {
    // Squares are taken in 64 bits so that a large radius cannot overflow. A mid line beyond the
    // radius gives s = 0 and so an empty strip.
    const long long rr = (long long)r * r, mm = (long long)mid * mid;
    const int s = rr > mm ? (int)std::sqrt((double)(rr - mm)) : 0;
    // The widest strips lose a pixel at each side: r = 10 gives x0 = -9, w = 18 at mid 0, but x0 =
    // -8, w = 16 at mid 6.
    const int x0 = s >= r ? -s + 1 : -s;
    int w = -2 * x0;
    int sx = nSrcX + x0, dx = x + x0;
    // The destination moves by the amount cut from the source, or the picture would slide
    // sideways.
    if (sx < left) {
      w -= left - sx;
      dx += left - sx;
      sx = left;
    }
    if (sx + w >= right) w = right - sx;
    if (lpDTCon)
      DDStretchBlt(lpDst, dx, y + m, w, h, lpSrc, sx, nSrcY + m, w, h, dwFlags);
    else
      DDBlt(lpDst, dx, y + m, w, h, lpSrc, sx, nSrcY + m, dwFlags);
  }
};

}  // namespace

int DDCircleBlt(DDSURFACEDATA *lpDstSD, int x, int y, int nHalfWidth, int nHalfHeight, int nRadius, int nBand,
                DDSURFACEDATA *lpSrcSD, int nSrcX, int nSrcY, DWORD dwFlags) {
  if (nRadius <= 0 || nBand <= 0 || !lpDstSD || !lpSrcSD) return 0;
  // Redirected before lpSrcSD->nWidth is read below, so the right limit belongs to the surface
  // really copied.
  DDRedirectAlt(&lpDstSD);
  DDRedirectAlt(&lpSrcSD);
  CircleStrips cs{lpDstSD, lpSrcSD, x, y, nRadius, nSrcX, nSrcY, std::max(0, nSrcX - nHalfWidth),
                  std::min(nSrcX + nHalfWidth, lpSrcSD->nWidth), dwFlags};
  const int r = nRadius;
  DDBeginSprite(0);
  if (nBand == 1) {
    for (int m = r - 1; m >= -r; --m) {
      if (m >= nHalfHeight) continue;
      if (m < -nHalfHeight) break;
      cs.Place(m, 1, m);
    }
  } else {
    const int c = nBand;
    // Bands run bottom to top, and a clamped h carries into the next step. With radius 10, nBand 4
    // and half height 8, h goes from 6 to 4, then 0, -4 and -8, which covers the 16 lines without
    // overlap.
    for (int h = r - c; h >= -r; h -= c) {
      if (h >= nHalfHeight) continue;
      if (h + c <= -nHalfHeight) break;
      if (h + c > nHalfHeight)
        h = nHalfHeight - c;
      else if (h < -nHalfHeight)
        h = -nHalfHeight;
      cs.Place(h, c, h + (c >> 1));
    }
  }
  return DDEndSprite();
}

bool DDLens(DDSURFACEDATA *lpDstSD, int x, int y, int nRadius, int nDepth, DDSURFACEDATA *lpSrcSD, int nSrcX, int nSrcY,
            DWORD dwFlags, int bClear) {
  if (nDepth < 0 || nRadius < 0 || !lpDstSD || !lpSrcSD) return false;
  // Radii beyond any screen are cut to keep the squares below in range.
  nRadius = std::min(nRadius, 8192);
  nDepth = std::min(nDepth, 1 << 20);
  const long long r = nRadius, d = nDepth;
  const long long L = (long long)std::sqrt((double)(r * r + d * d));
  // A radius too small for the depth bends nothing: r = 1, d = 1 truncates L to 1 and ends here.
  if (L <= d) return false;
  const long long L2 = L * L;
  if (lpDTCon) {
    DDRedirectAlt(&lpDstSD);
    DDRedirectAlt(&lpSrcSD);
    DDRedirectVirBack(&lpDstSD);
    DDRedirectVirBack(&lpSrcSD);
  }
  LockPair lk;
  if (!lk.Lock(lpDstSD, lpSrcSD)) return false;
  lpDstSD = lk.dst.m_lpSD;
  lpSrcSD = lk.src.m_lpSD;
  const int bpp = lk.dst.m_nBpp;
  const bool bD3D32Clear = lpDTCon && bpp == 32 && bClear;
  const bool bBack = lpDTCon && bpp == 16 && DDIsFullScreenBack(lpDstSD);
  for (int i = -nRadius; i <= nRadius; ++i) {
    const int dy = y + i;
    if (dy < 0 || dy >= lpDstSD->nHeight) continue;
    for (int j = -nRadius; j <= nRadius; ++j) {
      const int dx = x + j;
      const bool bDstInside = dx >= 0 && dx < lpDstSD->nWidth;
      const long long rho2 = (long long)i * i + (long long)j * j;
      if (rho2 > r * r) {
        if (bD3D32Clear && bDstInside) Put(lk.dst, dx, dy, 0);
        continue;
      }
      if (!bDstInside) continue;
      const long long k = L2 - rho2;
      const double q = std::sqrt((double)k);
      int ox = j, oy = i;
      // q is zero on the rim when L truncates to r; such a pixel keeps its own offset, which
      // avoids a division by zero.
      if (q != 0) {
        // Offsets shrink by d / q. With r = 3, d = 4, L is 5: the factor is 4/5 near the centre,
        // which magnifies it, and 4/4 on the rim, where the picture joins its surroundings.
        ox = (int)(j * (double)d / q + 0.5);
        oy = (int)(i * (double)d / q + 0.5);
      }
      const int px = nSrcX + ox, py = nSrcY + oy;
      if (!Inside(lpSrcSD, px, py)) {
        if (bD3D32Clear) Put(lk.dst, dx, dy, 0);
        continue;
      }
      const DWORD p = Get(lk.src, px, py);
      if (!lpDTCon) {
        if (p != g_ColorKey) Put(lk.dst, dx, dy, p);
      } else if (bpp == 16) {
        if (dwFlags == 1 && (p & 0xA000) == 0) continue;
        Put(lk.dst, dx, dy, bBack ? TextureToBack16(p) : p);
      } else if (bpp == 32) {
        if ((p >> 24) == 0) {
          if (bClear) Put(lk.dst, dx, dy, 0);
        } else {
          Put(lk.dst, dx, dy, p);
        }
      }
    }
  }
  return true;
}
