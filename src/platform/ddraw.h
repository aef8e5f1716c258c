// DirectDraw 7 as the graphics layer uses it: a display object with primary surface,
// flipping back buffer, off-screen surfaces in video or system memory, colour keys,
// an 8-bit palette and a window clipper. Drawn by the software core and shown through
// the presenter.
#pragma once

#include "platform/com.h"
#include "platform/gdi.h"

#define DD_OK ((HRESULT)0)
#define DDERR_GENERIC ((HRESULT)0x88760001L)
#define DDERR_INVALIDPARAMS ((HRESULT)0x88760002L)
#define DDERR_SURFACELOST ((HRESULT)0x88760003L)
#define DDERR_OUTOFVIDEOMEMORY ((HRESULT)0x88760004L)
#define DDERR_OUTOFMEMORY ((HRESULT)0x88760005L)

// Cooperative levels.
#define DDSCL_NORMAL 0x00000008L
#define DDSCL_FULLSCREEN 0x00000001L
#define DDSCL_ALLOWREBOOT 0x00000002L
#define DDSCL_EXCLUSIVE 0x00000010L

// DDSURFACEDESC2::dwFlags.
#define DDSD_CAPS 0x00000001L
#define DDSD_HEIGHT 0x00000002L
#define DDSD_WIDTH 0x00000004L
#define DDSD_BACKBUFFERCOUNT 0x00000020L
#define DDSD_PIXELFORMAT 0x00001000L

// DDSCAPS2::dwCaps.
#define DDSCAPS_BACKBUFFER 0x00000004L
#define DDSCAPS_COMPLEX 0x00000008L
#define DDSCAPS_FLIP 0x00000010L
#define DDSCAPS_OFFSCREENPLAIN 0x00000040L
#define DDSCAPS_PRIMARYSURFACE 0x00000200L
#define DDSCAPS_SYSTEMMEMORY 0x00000800L
#define DDSCAPS_VIDEOMEMORY 0x00004000L

// DDPIXELFORMAT::dwFlags.
#define DDPF_PALETTEINDEXED8 0x00000020L
#define DDPF_RGB 0x00000040L

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS2 {
  DWORD dwCaps;
  DWORD dwCaps2;
  DWORD dwCaps3;
  DWORD dwCaps4;
};

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

struct DDSURFACEDESC2 {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;  // bytes from one row to the next
  DWORD dwBackBufferCount;
  void *lpSurface;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
};

struct DDBLTFX {
  DWORD dwSize;
  DWORD dwFillColor;  // a device pixel value (palette index at 8 bits)
};

// Blt flags.
#define DDBLT_COLORFILL 0x00000400L
#define DDBLT_KEYSRC 0x00008000L
#define DDBLT_WAIT 0x01000000L
// BltFast flags.
#define DDBLTFAST_NOCOLORKEY 0x00000000
#define DDBLTFAST_SRCCOLORKEY 0x00000001
#define DDBLTFAST_WAIT 0x00000010
// Lock flags.
#define DDLOCK_WAIT 0x00000001L
// Flip flags.
#define DDFLIP_WAIT 0x00000001L
// SetColorKey flags.
#define DDCKEY_SRCBLT 0x00000008L
// WaitForVerticalBlank flags.
#define DDWAITVB_BLOCKBEGIN 0x00000001L
// Palette capabilities.
#define DDPCAPS_8BIT 0x00000004L
#define DDPCAPS_ALLOW256 0x00000040L

class IDirectDrawPalette : public IUnknown {
public:
  virtual HRESULT SetEntries(DWORD dwFlags, DWORD dwStart, DWORD dwCount, const PALETTEENTRY *lpEntries) = 0;
};

class IDirectDrawClipper : public IUnknown {
public:
  virtual HRESULT SetHWnd(DWORD dwFlags, HWND hWnd) = 0;
};

class IDirectDrawSurface7 : public IUnknown {
public:
  // Rectangles are clipped by the caller; a rectangle outside either surface is refused
  // with DDERR_INVALIDPARAMS. Null rectangles mean the whole surface.
  virtual HRESULT Blt(RECT *lpDestRect, IDirectDrawSurface7 *lpSrc, RECT *lpSrcRect, DWORD dwFlags,
                      DDBLTFX *lpFx) = 0;
  virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7 *lpSrc, RECT *lpSrcRect, DWORD dwTrans) = 0;
  virtual HRESULT Flip(IDirectDrawSurface7 *lpOverride, DWORD dwFlags) = 0;
  virtual HRESULT GetAttachedSurface(DDSCAPS2 *lpCaps, IDirectDrawSurface7 **lplpSurface) = 0;
  virtual HRESULT GetDC(HDC *lphDC) = 0;
  virtual HRESULT ReleaseDC(HDC hDC) = 0;
  virtual HRESULT GetPixelFormat(DDPIXELFORMAT *lpFormat) = 0;
  virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2 *lpDesc) = 0;
  virtual HRESULT IsLost() = 0;
  // lpRect must be null: the whole surface is locked.
  virtual HRESULT Lock(RECT *lpRect, DDSURFACEDESC2 *lpDesc, DWORD dwFlags, HANDLE hEvent) = 0;
  virtual HRESULT Unlock(RECT *lpRect) = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper *lpClipper) = 0;
  virtual HRESULT SetColorKey(DWORD dwFlags, DDCOLORKEY *lpKey) = 0;
  virtual HRESULT SetPalette(IDirectDrawPalette *lpPalette) = 0;
};

class IDirectDraw7 : public IUnknown {
public:
  virtual HRESULT CreateClipper(DWORD dwFlags, IDirectDrawClipper **lplpClipper, IUnknown *pOuter) = 0;
  virtual HRESULT CreatePalette(DWORD dwFlags, PALETTEENTRY *lpEntries, IDirectDrawPalette **lplpPalette,
                                IUnknown *pOuter) = 0;
  virtual HRESULT CreateSurface(DDSURFACEDESC2 *lpDesc, IDirectDrawSurface7 **lplpSurface, IUnknown *pOuter) = 0;
  virtual HRESULT FlipToGDISurface() = 0;
  // Video memory for surfaces of the given caps: the budget (a nominal 256 MB when
  // none is set) and what is left of it.
  virtual HRESULT GetAvailableVidMem(DDSCAPS2 *lpCaps, DWORD *lpdwTotal, DWORD *lpdwFree) = 0;
  virtual HRESULT GetMonitorFrequency(DWORD *lpdwFrequency) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  virtual HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) = 0;
  virtual HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBpp, DWORD dwRefreshRate, DWORD dwFlags) = 0;
  virtual HRESULT WaitForVerticalBlank(DWORD dwFlags, HANDLE hEvent) = 0;
};

extern const GUID IID_IDirectDraw7;
// lpGuid null: the primary display. lplpDD receives an IDirectDraw7*.
HRESULT DirectDrawCreateEx(GUID *lpGuid, void **lplpDD, REFIID iid, IUnknown *pOuter);
