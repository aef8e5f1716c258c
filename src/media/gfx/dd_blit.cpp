// Blits and fills on both back-ends, the fill and sprite batches of Direct3D,
// pixels, circle outlines and the bitmap debug font.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/report.h"
#include "media/gfx/dd.h"
#include "media/gfx/dd_pixels.h"

using namespace ddpix;

namespace {

// Describes a 28-byte vertex: 16 bytes of transformed position, 4 of diffuse colour and 8 of one
// texture coordinate pair. The stride 28 and the 112 bytes per quad (4 * 28) used below depend on
// it, so the format, QuadVertex and those numbers have to change together.
const DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// 16-bit indices reach 65535: a run draws at most this many quads at once.
const int kMaxQuadsPerRun = 16384;

// A queued fill. DDFillRectRGB has already redirected the surface and clipped the rectangle when
// it queues one. The surface is held by bare pointer, so it has to stay alive until DDEndFill.
struct FILLCMD {
  DDSURFACEDATA *lpSD;
  int x, y, w, h;
  D3DCOLOR color;
};

// A queued textured blit, stored after clipping. Colour and stage operations are copied from
// lpDTCon when the blit is queued, so a later change of the blend state does not reach it. The
// surfaces are read again in DDEndSprite and must still exist then.
struct SPRITECMD {
  int nKey;
  DDSURFACEDATA *lpDst, *lpSrc;
  int x, y, w, h, sx, sy, sw, sh;
  DWORD dwFlags;
  D3DCOLOR color;
  int nColorOp, nAlphaOp;
  int nLast;
};

struct {
  bool bOpen = false;
  std::vector<FILLCMD> cmds;
} g_FillBatch;

struct {
  bool bOpen = false;
  std::vector<SPRITECMD> cmds;
  int bSort = 0;
  // Added to the texture's base key, so sprites of one texture keep the order in which they were
  // queued.
  int nCounter = 0;
  // Pairs a source surface with its base sort key. DDSpriteTextureKey fills it and TexturedBlit
  // looks it up, in sorted batches only.
  std::vector<std::pair<DDSURFACEDATA *, int>> textures;
} g_SpriteBatch;

// Chooses between drawing a quad and copying pixels under a lock: the destination must be a render
// target and the source must have Direct3D data outside system memory.
bool IsTexturePath(const DDSURFACEDATA *lpDst, const DDSURFACEDATA *lpSrc) {
  return lpDst->lpDT && lpDst->lpDT->bRenderTarget && lpSrc->lpDT && lpSrc->lpDT->dwMemType != DTMEMORYTYPE_SYSTEM;
}

// Before an opaque copy of a colour-keyed sheet the destination is cleared, so
// the sheet's transparent pixels are carried over.
void ClearForOpaqueCopy(DDSURFACEDATA *lpDst, int x, int y, int w, int h) {
  D3DRECT rc{x, y, x + w, y + h};
  D3DCOLOR color = lpDst == &g_BackBuffer ? lpDTCon->dwClearColor : lpDTCon->dwTransmit;
  // Clear acts on the render target set at that moment, so callers run this from their state
  // callback, after DDSetRenderTarget has selected lpDst.
  lpDevice->Clear(1, &rc, D3DCLEAR_TARGET, color, 1.0f, 0);
}

// Argument 1 is the texture and argument 2 the vertex colour. The blend colour therefore reaches
// the picture through the vertices, and the operation decides how the two combine.
void SetBlitStages(int nColorOp, int nAlphaOp) {
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, (DWORD)nColorOp);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, (DWORD)nAlphaOp);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// Turns source pixels into texture coordinates by dividing by the texture's size. A negative sw
// mirrors the quad: with sx 64, sw -64 and a texture width of 256, u runs from 0.25 down to 0.
void QuadForBlit(QuadVertex *v, const DDSURFACEDATA *lpSrc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                 D3DCOLOR color) {
  const float tw = (float)lpSrc->nTexWidth, th = (float)lpSrc->nTexHeight;
  MakeQuad(v, (float)x, (float)y, (float)w, (float)h, sx / tw, sy / th, (sx + sw) / tw, (sy + sh) / th, color);
}

void TexturedBlit(DDSURFACEDATA *lpDst, int x, int y, int w, int h, DDSURFACEDATA *lpSrc, int sx, int sy, int sw, int sh,
                  DWORD dwFlags) {
  if (!DDClipRect(lpDst, &x, &y, &w, &h, lpSrc, &sx, &sy, &sw, &sh)) return;
  if (g_SpriteBatch.bOpen) {
    int key = 0;
    // Surfaces that were not registered keep base key 0 and so sort ahead of the registered ones.
    if (g_SpriteBatch.bSort)
      for (auto &t : g_SpriteBatch.textures)
        if (t.first == lpSrc) key = t.second;
    // The third sprite of a batch, drawn from the second registered texture, gets 200000 + 2. Keys
    // of neighbouring textures stay apart as long as a batch holds fewer than 100000 sprites.
    g_SpriteBatch.cmds.push_back({key + g_SpriteBatch.nCounter++, lpDst, lpSrc, x, y, w, h, sx, sy, sw, sh, dwFlags,
                                  lpDTCon->nAlpha, lpDTCon->nColorOp, lpDTCon->nAlphaOp, 0});
    return;
  }
  QuadVertex v[4];
  QuadForBlit(v, lpSrc, x, y, w, h, sx, sy, sw, sh, lpDTCon->nAlpha);
  // A lambda that captures nothing converts to the plain function pointer DrawQuad takes, so its
  // data travels through this struct. It may live on the stack because DrawQuad calls back before
  // it returns.
  struct Ctx {
    DDSURFACEDATA *lpDst, *lpSrc;
    int x, y, w, h;
    DWORD dwFlags;
  } ctx{lpDst, lpSrc, x, y, w, h, dwFlags};
  // The source surface lends its vertex buffer for the quad, so a source without one draws
  // nothing.
  DrawQuad(lpDst, lpSrc, lpSrc->lpDT->lpTexture, v, [](void *p) {
    Ctx &c = *(Ctx *)p;
    if (c.dwFlags == 0 && c.lpSrc->lpDT->bColorKey) ClearForOpaqueCopy(c.lpDst, c.x, c.y, c.w, c.h);
    SetBlitStages(lpDTCon->nColorOp, lpDTCon->nAlphaOp);
  }, &ctx);
}

// A 16-bit pixel of the source read in the destination's format.
DWORD Convert16(DWORD px, bool bSrcBack, bool bDstBack) {
  if (bSrcBack == bDstBack) return px;
  return bDstBack ? TextureToBack16(px) : BackToTexture16(px);
}

// Copies pixel by pixel with nearest sampling. It does its own clipping instead of calling
// DDClipRect: the destination range is cut up front and source positions outside the sheet are
// skipped. w and h must be positive, while a negative sw or sh mirrors.
void SoftwareBlit(DDSURFACEDATA *lpDst, int x, int y, int w, int h, DDSURFACEDATA *lpSrc, int sx, int sy, int sw, int sh,
                  DWORD dwFlags) {
  if (w <= 0 || h <= 0 || sw == 0 || sh == 0) return;
  LockPair lk;
  if (!lk.Lock(lpDst, lpSrc)) return;
  // From here on the surfaces are the ones the lock reports, so the sizes and the back buffer test
  // match the memory being accessed.
  lpDst = lk.dst.m_lpSD;
  lpSrc = lk.src.m_lpSD;
  const int bpp = lk.dst.m_nBpp;
  if (bpp != 16 && bpp != 32) return;
  const bool bDstBack = bpp == 16 && DDIsFullScreenBack(lpDst), bSrcBack = bpp == 16 && DDIsFullScreenBack(lpSrc);
  const bool bScaled = sw != w || sh != h;
  // Only destination pixels inside the destination are visited.
  const int j0 = std::max(0, -x), j1 = std::min(w, lpDst->nWidth - x);
  // With y = -3 and h = 10 the loop starts at i = 3, which writes row 0. Counting i from the
  // unclipped top keeps the source row calculation correct.
  const int i0 = std::max(0, -y), i1 = std::min(h, lpDst->nHeight - y);
  for (int i = i0; i < i1; ++i) {
    // For a mirrored source sy is the edge past the last row, hence the extra -1: sy 64, sh -64
    // and h 64 read row 63 for i = 0 and row 0 for i = 63. The product is formed in 64 bits so
    // that it cannot overflow.
    int srow = bScaled ? sy + (int)((long long)i * sh / h) - (sh < 0 ? 1 : 0) : sy + i;
    if (srow < 0 || srow >= lpSrc->nHeight) continue;
    for (int j = j0; j < j1; ++j) {
      int scol = bScaled ? sx + (int)((long long)j * sw / w) - (sw < 0 ? 1 : 0) : sx + j;
      if (scol < 0 || scol >= lpSrc->nWidth) continue;
      DWORD px = Get(lk.src, scol, srow);
      if (dwFlags == 1) {
        // The transparency test works on the texture format, so a 16-bit pixel from the back
        // buffer is converted for the test. px itself stays as read, because Convert16 below needs
        // the original.
        DWORD test = bSrcBack ? BackToTexture16(px) : px;
        if (D3DTransparent(test, bpp)) continue;
      }
      Put(lk.dst, x + j, y + i, bpp == 16 ? Convert16(px, bSrcBack, bDstBack) : px);
    }
  }
}

// The 16-bit value of a D3D colour in the destination's format.
DWORD ColorTo16(D3DCOLOR c, bool bBack) {
  const PIXELFORMATINFO &f = bBack ? g_BackPixelFormat : g_PixelFormat;
  const int a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  return ((DWORD)Reduce(r, f.nRMax) << f.nRShift) | ((DWORD)Reduce(g, f.nGMax) << f.nGShift) |
         ((DWORD)Reduce(b, f.nBMax) << f.nBShift) | ((DWORD)Reduce(a, f.nAMax) << f.nAShift);
}

// Cuts the rectangle to the surface and returns false, leaving the arguments untouched, when
// nothing remains. On a surface 10 wide, x -5 and w 20 become x 0 and w 10. The right and bottom
// edges are added in 64 bits, so large sizes do not wrap.
bool IntersectSurface(const DDSURFACEDATA *lpSD, int &x, int &y, int &w, int &h) {
  int l = std::max(x, 0), t = std::max(y, 0);
  int r = (int)std::min<long long>((long long)x + w, lpSD->nWidth), b = (int)std::min<long long>((long long)y + h, lpSD->nHeight);
  if (r <= l || b <= t) return false;
  x = l, y = t, w = r - l, h = b - t;
  return true;
}

// State callback for a single fill; p points to the D3DCOLOR. Selecting argument 2 and setting it
// to the texture factor makes the result independent of any texture, which is why DrawQuad can be
// given a null one.
void FillQuadStates(void *p) {
  D3DCOLOR color = *(D3DCOLOR *)p;
  lpDevice->SetRenderState(D3DRS_TEXTUREFACTOR, color);
  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  lpDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
}

// Draws n quads of one run with one vertex and one index buffer.
template <class SetStates>
void DrawRun(DDSURFACEDATA *lpTarget, IDirect3DTexture9 *lpTexture, const std::vector<QuadVertex> &verts, SetStates set) {
  // Four vertices make one quad, and the vertices must come in the order MakeQuad writes them.
  const int n = (int)verts.size() / 4;
  // A run of 40000 quads is drawn in slices of 16384, 16384 and 7232.
  for (int first = 0; first < n; first += kMaxQuadsPerRun) {
    const int count = std::min(kMaxQuadsPerRun, n - first);
    IDirect3DVertexBuffer9 *vb = nullptr;
    IDirect3DIndexBuffer9 *ib = nullptr;
    // 112 bytes hold the four 28-byte vertices of a quad; the index buffer below needs 8, four
    // 16-bit indices. If either buffer cannot be created, the rest of the run is dropped.
    if (FAILED(lpDevice->CreateVertexBuffer((UINT)count * 112, D3DUSAGE_WRITEONLY, kFVF, D3DPOOL_MANAGED, &vb, nullptr))) {
      ReportEC("CreateVertexBuffer Err");
      return;
    }
    if (FAILED(lpDevice->CreateIndexBuffer((UINT)count * 8, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib,
                                           nullptr))) {
      vb->Release();
      ReportEC("CreateIndexBuffer Err");
      return;
    }
    void *data = nullptr;
    if (SUCCEEDED(vb->Lock(0, 0, &data, 0))) {
      std::memcpy(data, &verts[(size_t)first * 4], (size_t)count * 112);
      vb->Unlock();
    }
    if (SUCCEEDED(ib->Lock(0, 0, &data, 0))) {
      WORD *idx = (WORD *)data;
      // Indices simply count up. The largest is 16384 * 4 - 1 = 65535, which just fits a WORD.
      for (int k = 0; k < count * 4; ++k) idx[k] = (WORD)k;
      ib->Unlock();
    }
    // The callback runs after the target is set because it may clear parts of that target. It
    // receives the slice's first quad and its count, so it can find the commands belonging to the
    // slice.
    if (DDBeginScene() && DDSetRenderTarget(0, lpTarget)) {
      set(first, count);
      lpDevice->SetTexture(0, lpTexture);
      lpDevice->SetStreamSource(0, vb, 0, 28);
      lpDevice->SetIndices(ib);
      lpDevice->SetFVF(kFVF);
      // Quads are separate two-triangle strips, since one long strip would join neighbours with
      // stray triangles. Quad k uses vertices and indices 4k to 4k + 3.
      for (int k = 0; k < count; ++k) lpDevice->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 4 * k, 4, 4 * k, 2);
      // The buffers are unbound from the device before they are released below.
      lpDevice->SetIndices(nullptr);
      lpDevice->SetStreamSource(0, nullptr, 0, 28);
      DDSetRenderTarget(0, lpDTCon->lpDefaultTarget);
    }
    ib->Release();
    vb->Release();
  }
}

}  // namespace

namespace ddpix {

// Writes the corners in strip order: top left, bottom left, top right, bottom right. Direct3D 9
// puts pixel centres on whole coordinates, so the half pixel shift lines texels up with pixels: x
// 10 and w 20 span 9.5 to 29.5.
void MakeQuad(QuadVertex *v, float x, float y, float w, float h, float u0, float v0, float u1, float v1, D3DCOLOR color) {
  v[0] = {x - 0.5f, y - 0.5f, 0.0f, 1.0f, color, u0, v0};
  v[1] = {x - 0.5f, y + h - 0.5f, 0.0f, 1.0f, color, u0, v1};
  v[2] = {x + w - 0.5f, y - 0.5f, 0.0f, 1.0f, color, u1, v0};
  v[3] = {x + w - 0.5f, y + h - 0.5f, 0.0f, 1.0f, color, u1, v1};
}

// Draws one quad at once, using the small vertex buffer that belongs to lpVBOwner and overwriting
// its contents. Returns false without drawing when that buffer is missing or cannot be locked, or
// when the scene or target cannot be set.
bool DrawQuad(DDSURFACEDATA *lpDst, DDSURFACEDATA *lpVBOwner, IDirect3DTexture9 *lpTexture, const QuadVertex *v,
              void (*setStates)(void *), void *ctx) {
  DTDATA *sdt = lpVBOwner->lpDT;
  if (!sdt || !sdt->lpVB) return false;
  void *data = nullptr;
  if (FAILED(sdt->lpVB->Lock(0, 112, &data, 0))) return false;
  std::memcpy(data, v, 112);
  sdt->lpVB->Unlock();
  if (!DDBeginScene() || !DDSetRenderTarget(0, lpDst)) return false;
  // Comes after the target change, because a callback may clear the destination, and before the
  // draw, which uses the states it sets.
  setStates(ctx);
  lpDevice->SetTexture(0, lpTexture);
  lpDevice->SetStreamSource(0, sdt->lpVB, 0, 28);
  lpDevice->SetFVF(kFVF);
  lpDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  lpDevice->SetStreamSource(0, nullptr, 0, 28);
  // The default target is put back after the draw, so code that follows does not keep drawing into
  // lpDst.
  DDSetRenderTarget(0, lpDTCon->lpDefaultTarget);
  return true;
}

}  // namespace ddpix

// Flips the source rectangle inside its cell of nMirrorWidth by nMirrorHeight for surfaces that
// have an lpAltSD. The result starts at the far edge and has a negative size, which the blits read
// as mirrored. A cell size of 0 leaves that axis alone, as does a rectangle larger than the cell.
void DDMirrorSource(DDSURFACEDATA *lpSrcSD, int *sx, int *sy, int *sw, int *sh) {
  if (!lpDTCon || !lpSrcSD || !lpSrcSD->lpAltSD) return;
  const int M = lpSrcSD->nMirrorWidth, N = lpSrcSD->nMirrorHeight;
  if (M > 0) {
    // A whole cell only swaps its edges: sx 0 and sw 64 become 64 and -64. A part moves to the
    // mirrored place in its cell: with M 64, sx 74 and sw 20 become 74 + 64 - 2 * 10 = 118 and
    // -20, which covers 98 to 118.
    if (*sw == M) {
      *sx += *sw;
      *sw = -*sw;
    } else if (*sw < M) {
      *sx = *sx + M - 2 * (*sx % M);
      *sw = -*sw;
    }
  }
  if (N > 0) {
    if (*sh == N) {
      *sy += *sh;
      *sh = -*sh;
    } else if (*sh < N) {
      *sy = *sy + N - 2 * (*sy % N);
      *sh = -*sh;
    }
  }
}

// Trims both rectangles in place and returns false when nothing is left to draw; the values may be
// partly changed by then, so callers must not use them after a false.
bool DDClipRect(DDSURFACEDATA *lpDstSD, int *x, int *y, int *w, int *h, DDSURFACEDATA *lpSrcSD, int *sx, int *sy,
                int *sw, int *sh) {
  if (*w <= 0 || *h <= 0 || *sw == 0 || *sh == 0) return false;
  const bool bD3D = lpDTCon != nullptr;
  if (*sw == *w && *sh == *h) {
    const int l = std::max(*sx, 0), t = std::max(*sy, 0);
    const int r = std::min(*sx + *sw, lpSrcSD->nWidth), b = std::min(*sy + *sh, lpSrcSD->nHeight);
    *sx = l, *sy = t, *w = r - l, *h = b - t;
    // An overhang on the left moves into the source: x -10, sx 0 and w 32 become x 0, sx 10 and w
    // 22.
    if (*x < 0) {
      *sx -= *x;
      *w += *x;
      *x = 0;
    }
    if (*x + *w > lpDstSD->nWidth) *w = lpDstSD->nWidth - *x;
    if (*y < 0) {
      *sy -= *y;
      *h += *y;
      *y = 0;
    }
    if (*y + *h > lpDstSD->nHeight) *h = lpDstSD->nHeight - *y;
    *sw = *w, *sh = *h;
    // A rectangle wholly outside ends with a zero or negative size and is rejected here.
    return *w > 0 && *h > 0;
  }
  // Scaled or mirrored: the source edges are limited to the source surface and
  // the destination keeps the kept part of its size (multiplied before divided,
  // so a partly clipped source does not lose its whole width).
  const bool bNegW = *sw < 0, bNegH = *sh < 0;
  // Edges are put in ascending order so that mirrored and plain sources share the same clipping;
  // bNegW and bNegH remember the direction.
  int l = *sx, r = *sx + *sw, t = *sy, b = *sy + *sh;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const int givenW = r - l, givenH = b - t;
  l = std::max(l, 0), t = std::max(t, 0);
  r = std::min(r, lpSrcSD->nWidth), b = std::min(b, lpSrcSD->nHeight);
  // If 48 of 64 source columns remain, a destination width of 32 becomes 32 * 48 / 64 = 24.
  const int keptW = r - l, keptH = b - t;
  if (keptW <= 0 || keptH <= 0) return false;
  *w = (int)((long long)*w * keptW / givenW);
  *h = (int)((long long)*h * keptH / givenH);
  // Under Direct3D the destination may hang over its surface, as the quad is cut when it is drawn.
  // A mirrored source gets its direction back by starting at the far edge with a negative size.
  if (bD3D) {
    *sx = bNegW ? r : l, *sw = bNegW ? -keptW : keptW;
    *sy = bNegH ? b : t, *sh = bNegH ? -keptH : keptH;
    return *w > 0 && *h > 0;
  }
  *sx = l, *sw = keptW, *sy = t, *sh = keptH;
  if (*x < 0) {
    // Rejects a zero width as well, which would otherwise be the divisor in the next step.
    if (*x + *w < 0 || *w == 0) return false;
    // With x -8, w 32 and sw 64 the cut is 8 * 64 / 32 = 16 source columns, leaving sw 48 and w
    // 24. It has to be computed before w changes.
    int cut = (int)((long long)-*x * *sw / *w);
    *sx += cut, *sw -= cut, *w += *x, *x = 0;
  }
  // The division below cannot meet w = 0: x lies inside the surface while x + w lies beyond its
  // edge. sw is scaled first because it needs the old w.
  if (*x + *w > lpDstSD->nWidth) {
    if (*x >= lpDstSD->nWidth) return false;
    *sw = (int)((long long)(lpDstSD->nWidth - *x) * *sw / *w);
    *w = lpDstSD->nWidth - *x;
  }
  if (*y < 0) {
    if (*y + *h < 0 || *h == 0) return false;
    int cut = (int)((long long)-*y * *sh / *h);
    *sy += cut, *sh -= cut, *h += *y, *y = 0;
  }
  if (*y + *h > lpDstSD->nHeight) {
    if (*y >= lpDstSD->nHeight) return false;
    *sh = (int)((long long)(lpDstSD->nHeight - *y) * *sh / *h);
    *h = lpDstSD->nHeight - *y;
  }
  return *sw > 0 && *sh > 0 && *w > 0 && *h > 0;
}

bool DDBlt(DDSURFACEDATA *lpDstSD, int x, int y, int w, int h, DDSURFACEDATA *lpSrcSD, int sx, int sy, DWORD dwFlags) {
  if (lpDTCon) return DDStretchBlt(lpDstSD, x, y, w, h, lpSrcSD, sx, sy, w, h, dwFlags);
  if (!HasSurface(lpDstSD) || !HasSurface(lpSrcSD)) return false;
  int sw = w, sh = h;
  if (!DDClipRect(lpDstSD, &x, &y, &w, &h, lpSrcSD, &sx, &sy, &sw, &sh)) return false;
  RECT rc{sx, sy, sx + sw, sy + sh};
  // BltFast does no clipping of its own, so the rectangles have to be inside both surfaces by now.
  // It takes a destination position and no size, which suits the unscaled copy.
  return SUCCEEDED(lpDstSD->lpDDHolder->lpSurface->BltFast(
      (DWORD)x, (DWORD)y, lpSrcSD->lpDDHolder->lpSurface, &rc,
      DDBLTFAST_WAIT | (dwFlags == 1 ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY)));
}

bool DDStretchBlt(DDSURFACEDATA *lpDstSD, int x, int y, int w, int h, DDSURFACEDATA *lpSrcSD, int sx, int sy, int sw,
                  int sh, DWORD dwFlags) {
  if (!lpDstSD || !lpSrcSD) return false;
  if (!lpDTCon) {
    if (!HasSurface(lpDstSD) || !HasSurface(lpSrcSD)) return false;
    if (!DDClipRect(lpDstSD, &x, &y, &w, &h, lpSrcSD, &sx, &sy, &sw, &sh)) return false;
    RECT rd{x, y, x + w, y + h}, rs{sx, sy, sx + sw, sy + sh};
    return SUCCEEDED(lpDstSD->lpDDHolder->lpSurface->Blt(&rd, lpSrcSD->lpDDHolder->lpSurface, &rs,
                                                         DDBLT_WAIT | (dwFlags == 1 ? DDBLT_KEYSRC : 0), nullptr));
  }
  // Mirroring reads lpAltSD and the cell size from the surface the caller named, so it must
  // precede the redirects, which can change the pointer.
  DDMirrorSource(lpSrcSD, &sx, &sy, &sw, &sh);
  DDRedirectAlt(&lpDstSD);
  DDRedirectAlt(&lpSrcSD);
  // While this flag is set, the surfaces passed in are replaced by a copy from g_VirBackBuffer to
  // g_BackBuffer, and the virtual back buffer redirects are skipped. The rectangles still come
  // from the caller.
  if (lpDTCon->bCopyVirBack) {
    lpDstSD = &g_BackBuffer;
    lpSrcSD = &g_VirBackBuffer;
  } else {
    DDRedirectVirBack(&lpDstSD);
    DDRedirectVirBack(&lpSrcSD);
  }
  // Checked after the redirects, since these may have put other surfaces in place.
  if (!HasSurface(lpDstSD) || !HasSurface(lpSrcSD)) return false;
  if (IsTexturePath(lpDstSD, lpSrcSD)) {
    // A source without a texture (the device back buffer) cannot be sampled.
    if (!lpSrcSD->lpDT->lpTexture) return false;
    TexturedBlit(lpDstSD, x, y, w, h, lpSrcSD, sx, sy, sw, sh, dwFlags);
  } else {
    SoftwareBlit(lpDstSD, x, y, w, h, lpSrcSD, sx, sy, sw, sh, dwFlags);
  }
  // True means the request was accepted. A blit that was clipped away entirely also ends here,
  // whereas the DirectDraw branch returns false for it.
  return true;
}

bool DDBltEx(DDSURFACEDATA *lpDstSD, int x, int y, int w, int h, DDSURFACEDATA *lpSrcSD, int sx, int sy, DWORD dwFlags,
             const int *lpBlend) {
  if (lpDTCon) return DDStretchBltEx(lpDstSD, x, y, w, h, lpSrcSD, sx, sy, w, h, dwFlags, lpBlend);
  return DDBlt(lpDstSD, x, y, w, h, lpSrcSD, sx, sy, dwFlags);
}

// lpBlend[0] is the blend colour and lpBlend[1] the colour operation. Both are set around a single
// blit and reset whether or not it succeeds. A sprite queued by that blit has already copied them.
// Without Direct3D, or with a null lpBlend, this is a plain stretch.
bool DDStretchBltEx(DDSURFACEDATA *lpDstSD, int x, int y, int w, int h, DDSURFACEDATA *lpSrcSD, int sx, int sy, int sw,
                    int sh, DWORD dwFlags, const int *lpBlend) {
  if (!lpDTCon || !lpBlend) return DDStretchBlt(lpDstSD, x, y, w, h, lpSrcSD, sx, sy, sw, sh, dwFlags);
  DDSetAlpha((D3DCOLOR)lpBlend[0]);
  DDSetColorOp(lpBlend[1]);
  bool ok = DDStretchBlt(lpDstSD, x, y, w, h, lpSrcSD, sx, sy, sw, sh, dwFlags);
  DDResetAlpha();
  DDResetColorOp();
  return ok;
}

// Translates the palette number once for both back-ends; under Direct3D the rest is left to
// DDFillRectRGB.
void DDFillRect(DDSURFACEDATA *lpSD, int x, int y, int w, int h, DWORD dwPalNum) {
  const DWORD color = PalNumToRGB(dwPalNum);
  if (lpDTCon) {
    DDFillRectRGB(lpSD, x, y, w, h, color);
    return;
  }
  if (!HasSurface(lpSD) || !IntersectSurface(lpSD, x, y, w, h)) return;
  RECT rc{x, y, x + w, y + h};
  DDBLTFX fx{};
  fx.dwSize = 100;
  fx.dwFillColor = color;
  lpSD->lpDDHolder->lpSurface->Blt(&rc, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

void DDFill(DDSURFACEDATA *lpSD, DWORD dwPalNum) {
  if (lpSD) DDFillRect(lpSD, 0, 0, lpSD->nWidth, lpSD->nHeight, dwPalNum);
}

// Takes one of several routes: a DirectDraw colour fill, a device clear, a queued or immediate
// quad, or a pixel loop for surfaces that are not render targets.
void DDFillRectRGB(DDSURFACEDATA *lpSD, int x, int y, int w, int h, DWORD dwColor) {
  if (!lpSD) return;
  if (!lpDTCon) {
    if (!HasSurface(lpSD) || !IntersectSurface(lpSD, x, y, w, h)) return;
    RECT rc{x, y, x + w, y + h};
    DDBLTFX fx{};
    fx.dwSize = 100;
    fx.dwFillColor = dwColor;
    lpSD->lpDDHolder->lpSurface->Blt(&rc, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    return;
  }
  DDRedirectAlt(&lpSD);
  DDRedirectVirBack(&lpSD);
  if (!HasSurface(lpSD) || !IntersectSurface(lpSD, x, y, w, h)) return;
  DTDATA *dt = lpSD->lpDT;
  if (dt->bRenderTarget) {
    const D3DCOLOR transparent = lpSD == &g_BackBuffer ? lpDTCon->dwClearColor : lpDTCon->dwTransmit;
    // Filling a colour-keyed surface with its own transparent colour is done as a clear, which
    // writes the value without blending. This route draws at once, even while a fill batch is
    // open.
    if (dt->bColorKey && (g_Bpp == 16 || g_Bpp == 32) && dwColor == transparent) {
      if (DDBeginScene() && DDSetRenderTarget(0, lpSD)) {
        D3DRECT rc{x, y, x + w, y + h};
        lpDevice->Clear(1, &rc, D3DCLEAR_TARGET, transparent, 1.0f, 0);
        DDSetRenderTarget(0, lpDTCon->lpDefaultTarget);
      }
    } else if (g_FillBatch.bOpen) {
      g_FillBatch.cmds.push_back({lpSD, x, y, w, h, dwColor});
    } else {
      QuadVertex v[4];
      MakeQuad(v, (float)x, (float)y, (float)w, (float)h, 0, 0, 0, 0, dwColor);
      D3DCOLOR color = dwColor;
      // The surface is its own vertex buffer owner here, as a fill has no source.
      DrawQuad(lpSD, lpSD, nullptr, v, FillQuadStates, &color);
    }
    return;
  }
  cSurfaceLock lock;
  if (!lock.Lock(lpSD)) return;
  const bool bBack = DDIsFullScreenBack(lpSD);
  // 16-bit surfaces need the colour packed in their own layout, and the full-screen back buffer
  // has a different one from textures.
  const DWORD px = lock.m_nBpp == 16 ? ColorTo16(dwColor, bBack) : dwColor;
  if (lock.m_nBpp != 16 && lock.m_nBpp != 32) return;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) Put(lock, i, j, px);
}

void DDFillRGB(DDSURFACEDATA *lpSD, DWORD dwColor) {
  if (lpSD) DDFillRectRGB(lpSD, 0, 0, lpSD->nWidth, lpSD->nHeight, dwColor);
}

// Goes through DDFillRect, so under Direct3D pixels on a render target join an open fill batch.
void DDSetPixel(DDSURFACEDATA *lpSD, int x, int y, DWORD dwPalNum) {
  if (!lpSD || !Inside(lpSD, x, y)) return;
  DDFillRect(lpSD, x, y, 1, 1, dwPalNum);
}

// Integer circle algorithm: one eighth is stepped and mirrored to the other seven, while d tells
// whether y must shrink. Radius 3 visits (0,3), (1,3) and (2,2), then stops as x passes y. Points
// off the surface are dropped by DDSetPixel.
void DDCircle(DDSURFACEDATA *lpSD, int cx, int cy, int r, DWORD dwPalNum) {
  if (r < 1 || !lpSD) return;
  int x = 0, y = r, d = 3 - 2 * r;
  while (x <= y) {
    const int pts[8][2] = {{cx + x, cy + y}, {cx - x, cy + y}, {cx + x, cy - y}, {cx - x, cy - y},
                           {cx + y, cy + x}, {cx - y, cy + x}, {cx + y, cy - x}, {cx - y, cy - x}};
    for (const auto &p : pts) DDSetPixel(lpSD, p[0], p[1], dwPalNum);
    if (d < 0) {
      d += 4 * x + 6;
    } else {
      d += 4 * (x - y) + 10;
      y -= 1;
    }
    x += 1;
  }
}

void DDDebugText(DDSURFACEDATA *lpSD, int x, int y, int cw, int ch, DDSURFACEDATA *lpFontSD, const char *text) {
  if (!lpSD || !lpFontSD || !text || cw <= 0 || ch <= 0) return;
  // Under Direct3D the glyphs are collected and drawn together. DDBeginSprite discards whatever is
  // queued, so text must not be printed between a caller's own DDBeginSprite and DDEndSprite.
  if (lpDTCon) DDBeginSprite(0);
  int offset = 0;
  // Read as unsigned, so that bytes from 0x80 up give positive columns and rows.
  for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
    if (*p == '\n') {
      offset = 0;
      y += ch;
      continue;
    }
    // The font sheet has 16 glyphs per row: 'A' is 0x41, column 1 of row 4. With the shifts below,
    // 0xB1 moves from row 11 to row 1 and 0xC0 from row 12 to row 8.
    int column = *p & 15, row = *p >> 4;
    // Half-width katakana sit in rows that ASCII leaves empty.
    if (*p >= 0xA6 && *p <= 0xBF) row -= 10;
    else if (*p >= 0xC0 && *p <= 0xDD) row -= 4;
    DDBlt(lpSD, x + offset, y, cw, ch, lpFontSD, cw * column, ch * row, 1);
    offset += cw;
    // Only the offset counts, not x: at a screen width of 640 and cw 8 the text wraps after 80
    // characters wherever it starts.
    if (offset >= g_ScreenSize.nWidth) {
      offset = 0;
      y += ch;
    }
  }
  if (lpDTCon) DDEndSprite();
}

void DDDebugPrintf(DDSURFACEDATA *lpSD, int x, int y, int cw, int ch, DDSURFACEDATA *lpFontSD, const char *format, ...) {
  char buffer[256];
  va_list ap;
  va_start(ap, format);
  // Longer output is cut to 255 characters plus the terminator.
  std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  DDDebugText(lpSD, x, y, cw, ch, lpFontSD, buffer);
}

// Until DDEndFill, fills on render targets are queued instead of drawn. Fills left over from an
// unfinished batch are dropped.
void DDBeginFill() {
  g_FillBatch.bOpen = true;
  g_FillBatch.cmds.clear();
}

void DDEndFill() {
  auto &cmds = g_FillBatch.cmds;
  if (lpDTCon && lpDevice)
    for (size_t i = 0; i < cmds.size();) {
      size_t j = i;
      std::vector<QuadVertex> verts;
      // Only neighbouring fills of the same surface are joined, so later fills still cover earlier
      // ones.
      while (j < cmds.size() && cmds[j].lpSD == cmds[i].lpSD) {
        QuadVertex v[4];
        MakeQuad(v, (float)cmds[j].x, (float)cmds[j].y, (float)cmds[j].w, (float)cmds[j].h, 0, 0, 0, 0, cmds[j].color);
        verts.insert(verts.end(), v, v + 4);
        ++j;
      }
      IDirect3DTexture9 *tex = g_WorkSD.lpDT ? g_WorkSD.lpDT->lpTexture : nullptr;
      DrawRun(cmds[i].lpSD, tex, verts, [](int, int) {
        // A run can mix colours, so they come from the vertices here and not from the single
        // texture factor used by FillQuadStates. Selecting argument 2 keeps the bound texture out
        // of the colour.
        lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        lpDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        lpDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      });
      i = j;
    }
  cmds.clear();
  g_FillBatch.bOpen = false;
}

// The batch opens only under Direct3D; on DirectDraw blits keep going straight to the surface. A
// nonzero bSort makes DDEndSprite group sprites by the keys from DDSpriteTextureKey.
void DDBeginSprite(int bSort) {
  g_SpriteBatch.bOpen = lpDTCon != nullptr;
  g_SpriteBatch.bSort = bSort;
  g_SpriteBatch.cmds.clear();
  g_SpriteBatch.textures.clear();
  g_SpriteBatch.nCounter = 0;
}

// Call it after DDBeginSprite and before the surface's first blit, since the key is looked up when
// a sprite is queued. The pointer is compared with the source as it stands after the redirects in
// DDStretchBlt. Registering a surface twice keeps its first key.
void DDSpriteTextureKey(DDSURFACEDATA *lpSD) {
  if (!g_SpriteBatch.bOpen || !g_SpriteBatch.bSort) return;
  for (auto &t : g_SpriteBatch.textures)
    if (t.first == lpSD) return;
  // Base keys follow the order of registration: 100000, 200000 and so on.
  g_SpriteBatch.textures.push_back({lpSD, ((int)g_SpriteBatch.textures.size() + 1) * 100000});
}

int DDEndSprite() {
  auto &cmds = g_SpriteBatch.cmds;
  if (g_SpriteBatch.bOpen && lpDTCon && lpDevice) {
    // Without sorting the queue order stands, so overlapping sprites are layered as they were
    // issued.
    if (g_SpriteBatch.bSort)
      std::stable_sort(cmds.begin(), cmds.end(), [](const SPRITECMD &a, const SPRITECMD &b) { return a.nKey < b.nKey; });
    // Everything a run sets once for all its quads must match, or a sprite would be drawn with its
    // neighbour's texture, target or blend state.
    auto same = [](const SPRITECMD &a, const SPRITECMD &b) {
      return a.lpSrc == b.lpSrc && a.lpDst == b.lpDst && a.dwFlags == b.dwFlags && a.color == b.color &&
             a.nColorOp == b.nColorOp && a.nAlphaOp == b.nAlphaOp && a.nLast == b.nLast;
    };
    for (size_t i = 0; i < cmds.size();) {
      size_t j = i;
      std::vector<QuadVertex> verts;
      while (j < cmds.size() && same(cmds[j], cmds[i])) {
        const SPRITECMD &c = cmds[j];
        QuadVertex v[4];
        QuadForBlit(v, c.lpSrc, c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh, c.color);
        verts.insert(verts.end(), v, v + 4);
        ++j;
      }
      // Points into cmds, which must not grow or be cleared until DrawRun has returned.
      const SPRITECMD *run = &cmds[i];
      DrawRun(run->lpDst, run->lpSrc->lpDT->lpTexture, verts, [run](int first, int count) {
        // first counts quads from the start of the run, and a command yields exactly one quad, so
        // run[k] is the command of quad k. The slice's clears all happen before its quads are
        // drawn; clearing between draws would need separate state changes.
        if (run->dwFlags == 0 && run->lpSrc->lpDT->bColorKey)
          for (int k = first; k < first + count; ++k) ClearForOpaqueCopy(run[k].lpDst, run[k].x, run[k].y, run[k].w, run[k].h);
        SetBlitStages(run->nColorOp, run->nAlphaOp);
      });
      i = j;
    }
  }
  // Done even when nothing was drawn, so the next batch starts empty and blits are immediate
  // again.
  cmds.clear();
  g_SpriteBatch.textures.clear();
  g_SpriteBatch.nCounter = 0;
  g_SpriteBatch.bOpen = false;
  return 1;
}
