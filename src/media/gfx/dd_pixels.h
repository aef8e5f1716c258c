// Shared pieces of the layer's pixel routines: pixel reads and writes on a
// locked surface, the channel arithmetic of the lock paths and the textured
// quad of the Direct3D paths. Internal to src/media/gfx.
#pragma once

#include "media/gfx/dd.h"

namespace ddpix {

inline bool Inside(const DDSURFACEDATA *lpSD, int x, int y) {
  return x >= 0 && y >= 0 && x < lpSD->nWidth && y < lpSD->nHeight;
}

inline DWORD Get(const cSurfaceLock &l, int x, int y) {
  BYTE *row = l.Row(y);
  switch (l.m_nBytesPerPixel) {
    case 1: return row[x];
    case 2: return ((const WORD *)row)[x];
    case 4: return ((const DWORD *)row)[x];
    default: return 0;
  }
}

inline void Put(const cSurfaceLock &l, int x, int y, DWORD px) {
  BYTE *row = l.Row(y);
  switch (l.m_nBytesPerPixel) {
    case 1: row[x] = (BYTE)px; break;
    case 2: ((WORD *)row)[x] = (WORD)px; break;
    case 4: ((DWORD *)row)[x] = px; break;
    default: break;
  }
}

inline int Ch(DWORD px, int shift, int max) { return (int)((px >> shift) & (DWORD)max); }
inline int Expand(int v, int m) { return m ? v * 255 / m : 0; }
inline int Reduce(int v, int m) { return v * m / 255; }
inline int Avg(int a, int b) { return (a + b) >> 1; }

// A 16-bit texture-format pixel (A1R5G5B5) written into a 16-bit destination:
// into the full-screen back buffer red and blue move and green doubles.
inline DWORD TextureToBack16(DWORD px) {
  const PIXELFORMATINFO &s = g_PixelFormat, &d = g_BackPixelFormat;
  return ((DWORD)Ch(px, s.nRShift, s.nRMax) << d.nRShift) | ((DWORD)(Ch(px, s.nGShift, s.nGMax) * 2) << d.nGShift) |
         ((DWORD)Ch(px, s.nBShift, s.nBMax) << d.nBShift);
}
// The other way, for a read of the full-screen back buffer into a texture.
inline DWORD BackToTexture16(DWORD px) {
  const PIXELFORMATINFO &s = g_BackPixelFormat, &d = g_PixelFormat;
  return ((DWORD)Ch(px, s.nRShift, s.nRMax) << d.nRShift) | ((DWORD)(Ch(px, s.nGShift, s.nGMax) >> 1) << d.nGShift) |
         ((DWORD)Ch(px, s.nBShift, s.nBMax) << d.nBShift) | ((DWORD)(d.nAMax & 1) << d.nAShift);
}

// Direct3D 16-bit result from channel values of the texture format.
inline DWORD Compose16(int r, int g, int b, bool bBack) {
  const PIXELFORMATINFO &s = g_PixelFormat;
  if (bBack) {
    const PIXELFORMATINFO &d = g_BackPixelFormat;
    return ((DWORD)(r & d.nRMax) << d.nRShift) | ((DWORD)((g * 2) & d.nGMax) << d.nGShift) |
           ((DWORD)(b & d.nBMax) << d.nBShift);
  }
  return ((DWORD)(r & s.nRMax) << s.nRShift) | ((DWORD)(g & s.nGMax) << s.nGShift) |
         ((DWORD)(b & s.nBMax) << s.nBShift) | ((DWORD)(s.nAMax & 1) << s.nAShift);
}

// Transparency under Direct3D: a 16-bit pixel without its alpha bit (or bit 13),
// a 32-bit pixel with alpha 0.
inline bool D3DTransparent(DWORD px, int nBpp) { return nBpp == 16 ? (px & 0xA000) == 0 : (px >> 24) == 0; }

struct QuadVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
static_assert(sizeof(QuadVertex) == 28, "pre-transformed vertex of 28 bytes");

// Four corners, top-left, bottom-left, top-right, bottom-right, with the −0.5 offset.
void MakeQuad(QuadVertex *v, float x, float y, float w, float h, float u0, float v0, float u1, float v1, D3DCOLOR color);

// Writes the quad into the buffer of lpVBOwner and draws it onto the destination
// with lpTexture and the states set by setStates; false when nothing was drawn.
bool DrawQuad(DDSURFACEDATA *lpDst, DDSURFACEDATA *lpVBOwner, IDirect3DTexture9 *lpTexture, const QuadVertex *v,
              void (*setStates)(void *), void *ctx);

// Both surfaces locked, destination first, for a lock-path routine.
struct LockPair {
  cSurfaceLock dst, src;
  bool Lock(DDSURFACEDATA *lpDst, DDSURFACEDATA *lpSrc) {
    if (!dst.Lock(lpDst)) return false;
    if (!src.Lock(lpSrc)) {
      DDUnlock(&dst);
      return false;
    }
    return true;
  }
  ~LockPair() {
    DDUnlock(&src);
    DDUnlock(&dst);
  }
};

// A surface that can be drawn from or into at all.
inline bool HasSurface(const DDSURFACEDATA *lpSD) {
  if (!lpSD) return false;
  if (lpSD->lpDT) return lpSD->lpDT->lpSurface != nullptr;
  return lpSD->lpDDHolder && lpSD->lpDDHolder->lpSurface;
}

}  // namespace ddpix
