// Translucent and tinted blits: the alpha and half blends, the tint toward a
// palette colour, and the 8-bit blend table.
#include <cmath>
#include <cstdio>

#include "core/report.h"
#include "media/gfx/dd.h"
#include "media/gfx/dd_pixels.h"
#include "platform/fs.h"

using namespace ddpix;

// Draws one surface over another, either mixed with what is already there or tinted toward a
// palette colour. Under Direct3D a blend is first tried as one textured quad; when the surfaces do
// not allow it, and under DirectDraw, both surfaces are locked and mixed pixel by pixel. Both
// routes share a BlendRect, which ChoosePath adjusts and the quad builder or ForEachPixel then
// consumes. The half blend is the alpha blend at a fixed level. The table below serves 8-bit
// tinting, where colours are indexes and cannot be averaged.
BYTE g_BlendTable[65536];

namespace {

// The rectangle of a blend as the path choice left it.
struct BlendRect {
  DDSURFACEDATA *lpDst, *lpSrc;
  int x, y, w, h;  // destination and unadjusted size
  int sx, sy;      // source origin after mirroring
  // The sign carries the direction: with sx 64 and sw -32 the quad's texture coordinates run from
  // 64 down to 32, and the lock path reads columns 63 down to 32.
  int sw, sh;      // size copies, negative for a mirrored source
};

// Mirrors the source, follows alternates and the virtual back buffer, and tells
// whether the device can draw the blend as one textured quad.
bool ChoosePath(BlendRect &r) {
  r.sw = r.w, r.sh = r.h;
  // Mirroring is worked out on the surface the caller passed, before the redirects may put another
  // in its place. Only the Direct3D branches come here, so under DirectDraw the sizes keep their
  // initial values.
  DDMirrorSource(r.lpSrc, &r.sx, &r.sy, &r.sw, &r.sh);
  DDRedirectAlt(&r.lpDst);
  DDRedirectAlt(&r.lpSrc);
  DDRedirectVirBack(&r.lpDst);
  DDRedirectVirBack(&r.lpSrc);
  // The quad needs a render target to draw into and a source outside system memory; otherwise the
  // caller locks both surfaces, using the surfaces and origin already adjusted here.
  return r.lpDst->lpDT && r.lpDst->lpDT->bRenderTarget && r.lpSrc->lpDT &&
         r.lpSrc->lpDT->dwMemType != DTMEMORYTYPE_SYSTEM;
}

bool DrawBlendQuad(const BlendRect &r, D3DCOLOR diffuse, void (*setStates)(void *), void *ctx) {
  if (!r.lpSrc->lpDT->lpTexture) return false;
  const float tw = (float)r.lpSrc->nTexWidth, th = (float)r.lpSrc->nTexHeight;
  QuadVertex v[4];
  // Texture coordinates are divided by the texture size, not the picture size, as the two are
  // stored separately. A negative sw or sh makes the end coordinate smaller than the start, which
  // flips the picture.
  MakeQuad(v, (float)r.x, (float)r.y, (float)r.w, (float)r.h, r.sx / tw, r.sy / th, (r.sx + r.sw) / tw,
           (r.sy + r.sh) / th, diffuse);
  return DrawQuad(r.lpDst, r.lpSrc, r.lpSrc->lpDT->lpTexture, v, setStates, ctx);
}

// Walks the pixels of a lock-path blend that lie inside both surfaces; a mirrored
// source is read backwards from its adjusted origin.
template <class Op>
void ForEachPixel(const BlendRect &r, Op op) {
  for (int i = 0; i < r.h; ++i) {
    const int dy = r.y + i, sy = r.sh < 0 ? r.sy - 1 - i : r.sy + i;
    // Clipping is done per pixel on both surfaces because row access has no bounds check. A
    // skipped pixel still advances source and destination together, so the visible part stays
    // aligned.
    if (dy < 0 || dy >= r.lpDst->nHeight || sy < 0 || sy >= r.lpSrc->nHeight) continue;
    for (int j = 0; j < r.w; ++j) {
      const int dx = r.x + j, sx = r.sw < 0 ? r.sx - 1 - j : r.sx + j;
      if (dx < 0 || dx >= r.lpDst->nWidth || sx < 0 || sx >= r.lpSrc->nWidth) continue;
      op(dx, dy, sx, sy);
    }
  }
}

bool SkipSource(DWORD px, DWORD dwFlags, int nBpp, bool bAlphaBlt8) {
  // Transparency applies only when the flags equal exactly 1. In the 8-bit DirectDraw alpha blend
  // index 0 is the clear one; a tint compares with the colour key at every depth.
  if (dwFlags != 1) return false;
  if (lpDTCon) return D3DTransparent(px, nBpp);
  if (nBpp == 8 && bAlphaBlt8) return px == 0;
  return px == g_ColorKey;
}

void AlphaQuadStates(void *) {
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// The context points to the factor colour. Its alpha is the share of the texture kept and the rest
// comes from the factor's colour, while the texture's own alpha passes through unchanged.
void TintQuadStates(void *p) {
  lpDevice->SetRenderState(D3DRS_TEXTUREFACTOR, *(D3DCOLOR *)p);
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BLENDFACTORALPHA);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

}  // namespace

// Marks the one destination whose 16-bit pixels are packed with g_BackPixelFormat instead of
// g_PixelFormat.
int DDIsFullScreenBack(const DDSURFACEDATA *lpSD) { return lpSD == &g_BackBuffer && g_bWindow == 0; }

bool DDAlphaBlt(DDSURFACEDATA *lpDstSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA *lpSrcSD, int nSrcX,
                int nSrcY, DWORD dwFlags, const BYTE *lpBlendTable, int nAlpha) {
  if (!HasSurface(lpDstSD) || !HasSurface(lpSrcSD)) return true;
  BlendRect r{lpDstSD, lpSrcSD, x, y, nWidth, nHeight, nSrcX, nSrcY, nWidth, nHeight};
  if (lpDTCon) {
    if (ChoosePath(r)) {
      // nAlpha counts transparency: 0 gives a vertex alpha of 255, 128 gives 127 and 255 gives 0.
      if (DrawBlendQuad(r, D3DCOLOR_ARGB((255 - nAlpha) & 255, 255, 255, 255), AlphaQuadStates, nullptr)) {
        // Stage states persist on the device, so alpha is set back to come from the texture alone.
        lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      }
      return true;
    }
  }
  // The lock paths mix half and half, whatever nAlpha says.
  LockPair lk;
  // A failed lock is reported as failure only under DirectDraw.
  if (!lk.Lock(r.lpDst, r.lpSrc)) return lpDTCon != nullptr;
  // Bounds and the back buffer test must refer to the surfaces that were really locked.
  r.lpDst = lk.dst.m_lpSD;
  r.lpSrc = lk.src.m_lpSD;
  const int bpp = lk.dst.m_nBpp;
  const PIXELFORMATINFO &f = g_PixelFormat;
  if (lpDTCon) {
    const bool d = DDIsFullScreenBack(r.lpDst);
    const PIXELFORMATINFO &b = g_BackPixelFormat;
    ForEachPixel(r, [&](int dx, int dy, int sx, int sy) {
      const DWORD s = Get(lk.src, sx, sy);
      if (SkipSource(s, dwFlags, bpp, true)) return;
      const DWORD t = Get(lk.dst, dx, dy);
      if (bpp == 16 && !d) {
        Put(lk.dst, dx, dy,
            Compose16(Avg(Ch(s, f.nRShift, f.nRMax), Ch(t, f.nRShift, f.nRMax)),
                      Avg(Ch(s, f.nGShift, f.nGMax), Ch(t, f.nGShift, f.nGMax)),
                      Avg(Ch(s, f.nBShift, f.nBMax), Ch(t, f.nBShift, f.nBMax)), false));
      } else if (bpp == 16) {
        const int rr = Avg(Ch(s, f.nRShift, f.nRMax), Ch(t, b.nRShift, b.nRMax));
        // Doubling the source green brings a channel of half the range up to the back buffer's
        // scale before averaging: target 40 and source 10 give (40 + 20) >> 1 = 30.
        const int gg = (Ch(t, b.nGShift, b.nGMax) + 2 * Ch(s, f.nGShift, f.nGMax)) >> 1;
        const int bb = Avg(Ch(s, f.nBShift, f.nBMax), Ch(t, b.nBShift, b.nBMax));
        Put(lk.dst, dx, dy, ((DWORD)rr << b.nRShift) | ((DWORD)(gg & b.nGMax) << b.nGShift) | ((DWORD)bb << b.nBShift));
      } else if (bpp == 32) {
        DWORD out = 0xFF000000u;
        for (int k = 0; k < 24; k += 8) out |= (DWORD)Avg((s >> k) & 255, (t >> k) & 255) << k;
        Put(lk.dst, dx, dy, out);
      }
    });
    return true;
  }
  ForEachPixel(r, [&](int dx, int dy, int sx, int sy) {
    const DWORD s = Get(lk.src, sx, sy);
    if (SkipSource(s, dwFlags, bpp, true)) return;
    const DWORD t = Get(lk.dst, dx, dy);
    const bool bDstClear = bpp == 8 ? t == 0 : t == g_ColorKey;
    // A clear target pixel takes the source unmixed, so the transparent colour does not bleed into
    // the picture.
    if (bDstClear) {
      Put(lk.dst, dx, dy, s);
    } else if (bpp == 8) {
      // The target index picks the row and the source index the column: target 2 and source 5 read
      // entry 517. Without a table the target pixel stays as it is.
      if (lpBlendTable) Put(lk.dst, dx, dy, lpBlendTable[t * 256 + s]);
    } else if (bpp == 16) {
      auto mix = [&](int shift, int max) {
        return (DWORD)Reduce(Avg(Expand(Ch(t, shift, max), max), Expand(Ch(s, shift, max), max)), max) << shift;
      };
      Put(lk.dst, dx, dy, mix(f.nRShift, f.nRMax) | mix(f.nGShift, f.nGMax) | mix(f.nBShift, f.nBMax));
    } else if (bpp == 32) {
      DWORD out = t & 0xFF000000u;
      for (int k = 0; k < 24; k += 8) out |= (DWORD)Avg((s >> k) & 255, (t >> k) & 255) << k;
      Put(lk.dst, dx, dy, out);
    }
  });
  return true;
}

bool DDHalfBlt(DDSURFACEDATA *lpDstSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA *lpSrcSD, int nSrcX,
               int nSrcY, DWORD dwFlags, const BYTE *lpBlendTable) {
  return DDAlphaBlt(lpDstSD, x, y, nWidth, nHeight, lpSrcSD, nSrcX, nSrcY, dwFlags, lpBlendTable, 128);
}

bool DDTintBlt(DDSURFACEDATA *lpDstSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA *lpSrcSD, int nSrcX,
               int nSrcY, DWORD dwFlags, const PALETTEENTRY *lpPalEntry, const BYTE *, BYTE bColor, int nLevel) {
  if (!HasSurface(lpDstSD) || !HasSurface(lpSrcSD) || !lpPalEntry) return true;
  const PALETTEENTRY P = lpPalEntry[bColor];
  BlendRect r{lpDstSD, lpSrcSD, x, y, nWidth, nHeight, nSrcX, nSrcY, nWidth, nHeight};
  const PIXELFORMATINFO &f = g_PixelFormat;
  if (lpDTCon) {
    // Levels below 1 draw nothing here, whereas under DirectDraw only level 0 does and a negative
    // level copies the source.
    if (nLevel < 1) return true;
    if (ChoosePath(r)) {
      static const int kFactor[5] = {0, 128, 80, 48, 16};
      // The higher the level, the less source remains: level 2 keeps 80/255, about 31 percent.
      // From level 5 on the factor is 0 and only the palette colour is left.
      const int J = nLevel <= 4 ? kFactor[nLevel] : 0;
      D3DCOLOR factor = D3DCOLOR_ARGB(J, P.peRed, P.peGreen, P.peBlue);
      DrawBlendQuad(r, 0xFFFFFFFF, TintQuadStates, &factor);
      return true;
    }
    LockPair lk;
    if (!lk.Lock(r.lpDst, r.lpSrc)) return true;
    r.lpDst = lk.dst.m_lpSD;
    r.lpSrc = lk.src.m_lpSD;
    const int bpp = lk.dst.m_nBpp;
    const bool d = bpp == 16 && DDIsFullScreenBack(r.lpDst);
    static const int kFactor[5] = {0, 128, 64, 32, 16};
    const int fct = nLevel <= 4 ? kFactor[nLevel] : 0;
    const float a = (float)(fct * (1.0 / 255.0));
    const int maxes[3] = {bpp == 16 ? f.nRMax : 255, bpp == 16 ? f.nGMax : 255, bpp == 16 ? f.nBMax : 255};
    const int cp[3] = {Reduce(P.peRed, maxes[0]), Reduce(P.peGreen, maxes[1]), Reduce(P.peBlue, maxes[2])};
    float k[3];
    // The palette colour's share is the same for every pixel, so it is computed once per channel.
    for (int c = 0; c < 3; ++c) k[c] = (float)((1.0f - a) * (float)cp[c]);
    // At level 2 a source value of 200 and a palette value of 100 give 200 x 64/255 + 74.9, cut to
    // 125. Level 1 is a plain average.
    auto tint = [&](int s, int c) { return nLevel == 1 ? Avg(s, cp[c]) : (int)((float)s * a + k[c]); };
    ForEachPixel(r, [&](int dx, int dy, int sx, int sy) {
      const DWORD s = Get(lk.src, sx, sy);
      if (SkipSource(s, dwFlags, bpp, false)) return;
      if (bpp == 16) {
        const int rr = tint(Ch(s, f.nRShift, f.nRMax), 0), gg = tint(Ch(s, f.nGShift, f.nGMax), 1),
                  bb = tint(Ch(s, f.nBShift, f.nBMax), 2);
        if (d) {
          const PIXELFORMATINFO &b = g_BackPixelFormat;
          // At level 1 the undivided sum is already the average at double scale and keeps the low
          // bit that halving would drop: 10 + 21 stays 31.
          const int green = nLevel == 1 ? Ch(s, f.nGShift, f.nGMax) + cp[1] : 2 * gg;
          Put(lk.dst, dx, dy, ((DWORD)rr << b.nRShift) | ((DWORD)(green & b.nGMax) << b.nGShift) | ((DWORD)bb << b.nBShift));
        } else {
          Put(lk.dst, dx, dy, Compose16(rr, gg, bb, false));
        }
      } else if (bpp == 32) {
        const DWORD out = 0xFF000000u | (DWORD)tint((s >> 16) & 255, 0) << 16 | (DWORD)tint((s >> 8) & 255, 1) << 8 |
                          (DWORD)tint(s & 255, 2);
        Put(lk.dst, dx, dy, out);
      }
    });
    return true;
  }
  if (nLevel == 0) return true;
  LockPair lk;
  if (!lk.Lock(r.lpDst, r.lpSrc)) return false;
  r.lpDst = lk.dst.m_lpSD;
  r.lpSrc = lk.src.m_lpSD;
  const int bpp = lk.dst.m_nBpp;
  ForEachPixel(r, [&](int dx, int dy, int sx, int sy) {
    DWORD s = Get(lk.src, sx, sy);
    if (SkipSource(s, dwFlags, bpp, false)) return;
    if (nLevel < 0) {
      Put(lk.dst, dx, dy, s);  // no step at all: the source as it is
    } else if (bpp == 8) {
      // Each step feeds the resulting index back in as the next row, with the tint colour as the
      // column.
      for (int n = 0; n < nLevel; ++n) s = g_BlendTable[s * 256 + bColor];
      Put(lk.dst, dx, dy, s);
    } else if (bpp == 16) {
      auto step = [&](int shift, int max, int pal) {
        int v = Expand(Ch(s, shift, max), max);
        const int c = Expand(pal, max);
        for (int n = 0; n < nLevel; ++n) v = Avg(v, c);
        return (DWORD)Reduce(v, max) << shift;
      };
      Put(lk.dst, dx, dy, step(f.nRShift, f.nRMax, P.peRed) | step(f.nGShift, f.nGMax, P.peGreen) |
                              step(f.nBShift, f.nBMax, P.peBlue));
    } else if (bpp == 32) {
      auto step = [&](int v, int c) {
        // Each step halves the distance to the palette colour: from 200 toward 100, two steps give
        // 150 and then 125.
        for (int n = 0; n < nLevel; ++n) v = Avg(v, c);
        return (DWORD)v;
      };
      Put(lk.dst, dx, dy, (Get(lk.dst, dx, dy) & 0xFF000000u) | step((s >> 16) & 255, P.peRed) << 16 |
                              step((s >> 8) & 255, P.peGreen) << 8 | step(s & 255, P.peBlue));
    }
  });
  return true;
}

bool DDLoadBlendTable(BYTE *lpTable, const char *lpszFile) {
  // Direct3D blends do not look up the table, so nothing is read and lpTable stays untouched.
  if (lpDTCon) return true;
  FILE *f = OpenFile(lpszFile, "rb");
  if (!f) return false;
  // A table is exactly 256 × 256 bytes; anything else is not a blend table.
  static BYTE buffer[65537];
  // The buffer has one byte more than a table, so a longer file reads 65537 bytes and is refused.
  // lpTable is written only after that check and keeps its contents on failure.
  const size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  if (n != 65536) return false;
  std::copy(buffer, buffer + 65536, lpTable);
  return true;
}
