// Start-up and shutdown of both back-ends, the per-frame scene and present,
// the blend switches of following blits and the virtual back buffer.
#include <algorithm>
#include <cstring>

#include "core/err_box.h"
#include "core/frame_timer.h"
#include "core/globals.h"
#include "core/system_info.h"
#include "core/report.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/gfx/gfx_hooks.h"
#include "platform/present.h"
#include "platform/window.h"

// Selects the back-end and must be set before a surface is allocated, since DDAllocSurfaceData
// decides by it. Much of the drawing code tests lpDTCon instead.
int g_bD3D;
HWND g_DDhWnd;
SCREENSIZE g_ScreenSize;
int g_Bpp;
int g_nBytesPerPixel;
int g_bWindow;
int g_bVSync;
int g_nRefreshRate;
int g_bUseRefresh;
// The caller's array, kept by pointer. DDUnInit releases the surfaces in it but does not free the
// array, which must therefore outlive the layer.
DDSURFACEDATA *g_lpDDSurfaces;
DDSURFACEDEF *g_lpDDSurfaceDefs;
int g_nDDSurfaceCount;
int g_bDDReady;

IDirectDraw7 *g_DirectDraw;
IDirectDrawClipper *g_DDClipper;
IDirectDrawPalette *g_DDPalette;
RECT g_rcDDClient;
int g_nDesktopBpp;

IDirect3D9 *g_Direct3D;
IDirect3DDevice9 *lpDevice;
DTCONTEXT *lpDTCon;
DDCONTEXT *g_DDContext;

PIXELFORMATINFO g_PixelFormat;
// Filled in at 16 bits under Direct3D, where the back buffer's layout can differ from the
// textures'.
PIXELFORMATINFO g_BackPixelFormat;
std::list<DDSURFACEDATA *> g_TextureList;

DDSURFACEDATA g_PrimarySD;
DDSURFACEDATA g_BackBuffer;
// DirectDraw's copy of the screen, from which the fades above 8 bits blend.
DDSURFACEDATA g_ScreenCopySD;
// Made by the Direct3D start-up, as is g_WorkSD; DirectDraw start-up creates neither.
DDSURFACEDATA g_VirBackBuffer;
DDSURFACEDATA g_WorkSD;

namespace {

// The core's own functions, reached through the hooks so tests can answer instead.
bool CoreFrameTimer(int nFps, int bShow, DDSURFACEDATA *lpFontSD) {
  return FrameTimer_OneSec((unsigned)nFps, bShow, lpFontSD);
}

DWORD CoreFrameWait(int nFps) { return FrameTimer_OneSecWait((unsigned)nFps); }
void CoreErrBox(const char *text) { ErrBox(text); }
int g_nCursorCount;
// Keeps a display count the way the system's ShowCursor does, so that the loops in HideCursor and
// ShowCursorAlways come to an end.
int DefaultShowCursor(BOOL bShow) { return bShow ? ++g_nCursorCount : --g_nCursorCount; }
bool DefaultClientRect(HWND, RECT *lpRect) {
  *lpRect = {0, 0, 640, 480};
  return true;
}
void DefaultFullScreenStyle(HWND) {}
void DefaultShowWindow(HWND, int) {}

// Each table gives the shifts of red, green, blue and alpha, then the highest value of each
// channel. A maximum of 0 in the last place means there is no alpha.
const PIXELFORMATINFO kA8R8G8B8 = {16, 8, 0, 24, 255, 255, 255, 255};
const PIXELFORMATINFO kA1R5G5B5 = {10, 5, 0, 15, 31, 31, 31, 1};
const PIXELFORMATINFO kR5G6B5 = {11, 5, 0, 16, 31, 63, 31, 0};

template <class T>
void SafeRelease(T *&p) {
  // The pointer is cleared after the release, so a second call on it does nothing.
  if (p) p->Release();
  p = nullptr;
}

// The cursor is hidden when its count falls below zero, so one call may not be enough: from a
// count of 2 it takes three, giving 1, 0 and -1.
void HideCursor() {
  while (g_GfxNeighbours.ShowCursor(FALSE) >= 0) {
  }
}
void ShowCursorAlways() {
  while (g_GfxNeighbours.ShowCursor(TRUE) < 0) {
  }
}

// The layer's own surface from a DirectDraw surface object.
void HoldDDSurface(DDSURFACEDATA *lpSD, IDirectDrawSurface7 *lpSurface, int nWidth, int nHeight, int nMemory) {
  // Needs g_bD3D to be 0, as lpDDHolder is not allocated otherwise. No reference is added: the
  // surface data takes over the caller's.
  DDAllocSurfaceData(lpSD);
  lpSD->lpDDHolder->lpSurface = lpSurface;
  lpSD->nWidth = lpSD->nTexWidth = nWidth;
  lpSD->nHeight = lpSD->nTexHeight = nHeight;
  lpSD->nMemory = nMemory;
}

void ReleaseLayerSurface(DDSURFACEDATA *lpSD) {
  DDReleaseSurface(lpSD);
  // Cleared after the release, which still needs the pointers. The zeroed holders make
  // DDAllocSurfaceData allocate afresh at the next start.
  std::memset(lpSD, 0, sizeof *lpSD);
}

// The 8-bit palette a DirectDraw start-up hands to the primary.
bool CreateStartPalette(bool bWindowMode) {
  PALETTEENTRY entries[256];
  for (int i = 0; i < 256; ++i) {
    // In a window the first and last ten entries are PC_EXPLICIT, which names hardware palette
    // slots directly and so leaves the system's own colours in place.
    if (bWindowMode && (i < 10 || i >= 246))
      entries[i] = {(BYTE)i, 0, 0, PC_EXPLICIT};
    else if (bWindowMode)
      entries[i] = {(BYTE)i, (BYTE)i, 0, PC_RESERVED};
    else
      entries[i] = {(BYTE)i, (BYTE)i, 0, PC_RESERVED};
  }
  if (!bWindowMode) entries[0].peBlue = 255;
  return SUCCEEDED(g_DirectDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &g_DDPalette, nullptr));
}

}  // namespace

// Filled by position, so the order must follow the struct's members. DDPaceFrame accepts a null
// FrameWait, but the other hooks are called without a test.
GfxNeighbours g_GfxNeighbours = {GetDDIVersion,     CoreFrameTimer,    MessageBoxA,
                                 CoreErrBox,        DefaultShowCursor, DefaultClientRect,
                                 DefaultFullScreenStyle, DefaultShowWindow, CoreFrameWait};

// Allocates just what is missing, so calling it on a surface that already has its data is
// harmless. The braces start the new data zeroed.
void DDAllocSurfaceData(DDSURFACEDATA *lpSD) {
  if (g_bD3D) {
    if (!lpSD->lpDT) lpSD->lpDT = new DTDATA{};
  } else if (!lpSD->lpDDHolder) {
    lpSD->lpDDHolder = new DDDATA{};
  }
}

bool DDInit(int bD3D, HWND hWnd, int nWidth, int nHeight, int nBpp, int bVSync, int nWindowMode, int nBackBufferCount,
            int nRefreshRate, int bUseRefresh, DDSURFACEDATA *lpSurfaces, DDSURFACEDEF *lpSurfaceDefs,
            int nSurfaceCount, int) {
  // Only a window (1) or full screen (0) can be started; anything else would
  // leave a layer that reports ready without a screen.
  if (nWindowMode != 0 && nWindowMode != 1) return false;
  // The globals are set before either back-end starts, because the start-up functions read the
  // window mode, vertical sync and refresh settings from them.
  g_bD3D = bD3D;
  g_DDhWnd = hWnd;
  g_ScreenSize = {nWidth, nHeight};
  g_Bpp = nBpp;
  g_nBytesPerPixel = nBpp / 8;
  g_bWindow = nWindowMode;
  g_bVSync = bVSync;
  g_nRefreshRate = nRefreshRate;
  g_bUseRefresh = bUseRefresh;
  g_lpDDSurfaces = lpSurfaces;
  g_lpDDSurfaceDefs = lpSurfaceDefs;
  g_nDDSurfaceCount = nSurfaceCount;
  DDLinkCoreHooks();
  ReportEC("VSync : %d", bVSync);

  if (bD3D) {
    if (!DDInit_D3D(hWnd, nWidth, nHeight, nBpp, nBackBufferCount)) return false;
  } else {
    if (!g_DDContext) g_DDContext = new DDCONTEXT{};
    int nCode;
    if (nWindowMode == 0) {
      if (g_DirectDraw) DDUnInitWrap();
      // DDUnInitWrap deletes the context along with the old DirectDraw object, so it has to be
      // made again.
      if (!g_DDContext) g_DDContext = new DDCONTEXT{};
      g_GfxNeighbours.SetFullScreenStyle(hWnd);
      nCode = DDInit_FullScreen(hWnd, nWidth, nHeight, nBpp, nBackBufferCount);
    } else {
      if (g_DirectDraw) {
        // The display mode is restored while the old object still exists; DDUnInitWrap releases
        // it.
        g_DirectDraw->RestoreDisplayMode();
        DDUnInitWrap();
      }
      if (!g_DDContext) g_DDContext = new DDCONTEXT{};
      nCode = DDInit_Window(hWnd);
    }
    // Every failing code ends the start-up, not only the named ones: a primary
    // that could not be made is never a working screen.
    if (nCode != 0) {
      DDCheckInitError(nCode);
      return false;
    }
  }
  g_bDDReady = 1;
  return true;
}

// Creates the device first, then its states, then the back buffer and the two screen-sized
// targets. On failure it returns false and leaves what it built in the globals, where DDUnInit
// finds it.
bool DDInit_D3D(HWND hWnd, int nWidth, int nHeight, int nBpp, int) {
  int nDDI = g_GfxNeighbours.GetDDIVersion();
  if (nDDI < 9) {
    ReportEC("ビデオカードのドライバがDirectX9をサポートしていません！ %d", nDDI);
    return false;
  }
  g_Direct3D = Direct3DCreate9(32);
  if (!g_Direct3D) {
    ReportEC("ビデオカードがDirectX9をサポートしていません！");
    return false;
  }
  lpDTCon = new DTCONTEXT;
  DTCONTEXT &c = *lpDTCon;

  D3DPRESENT_PARAMETERS pp{};
  if (g_bWindow) {
    pp.Windowed = TRUE;
    if (g_bVSync) {
      // The desktop's refresh rate is the display's own; only read it back here.
      D3DDISPLAYMODE mode{};
      g_Direct3D->GetAdapterDisplayMode(0, &mode);
      ReportEC("RefreshRate : %d", (int)mode.RefreshRate);
      // In a window, vertical sync is kept just for a 60 Hz display. Clearing g_bVSync here,
      // before the presentation interval is chosen, also switches DDPaceFrame over to the timer.
      if (mode.RefreshRate != 60) {
        g_bVSync = 0;
        ReportEC("リフレッシュレートの変更に失敗しました！垂直同期が無効になります！");
      }
    }
  } else {
    pp.Windowed = FALSE;
    // Full screen needs an explicit size; in a window the zeros make Direct3D take the size of the
    // client area.
    pp.BackBufferWidth = (UINT)nWidth;
    pp.BackBufferHeight = (UINT)nHeight;
    pp.FullScreen_RefreshRateInHz = 60;
  }
  pp.PresentationInterval = g_bVSync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;

  c.nAdapter = 0;
  c.devType = D3DDEVTYPE_HAL;
  if (FAILED(g_Direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &c.caps))) ECLogF("GetDeviceCaps Err");
  pp.SwapEffect = (c.caps.Caps3 & D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD) ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_COPY;
  c.bPow2 = (c.caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
  c.bSquareOnly = (c.caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
  c.bDynamicTextures = (c.caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES) != 0;

  if (nBpp == 32) {
    c.fmtBackBuffer = D3DFMT_X8R8G8B8;
    c.fmtTexture = D3DFMT_A8R8G8B8;
    g_PixelFormat = kA8R8G8B8;
  } else if (nBpp == 16) {
    // In a window the 16-bit back buffer shares the texture layout, but in full screen it is
    // R5G6B5. Pixels written straight to it must then be converted, which is what the effects'
    // bBack flags are for.
    c.fmtBackBuffer = g_bWindow ? D3DFMT_A1R5G5B5 : D3DFMT_R5G6B5;
    c.fmtTexture = D3DFMT_A1R5G5B5;
    g_PixelFormat = kA1R5G5B5;
    g_BackPixelFormat = g_bWindow ? kA1R5G5B5 : kR5G6B5;
  } else {
    return false;
  }

  pp.BackBufferFormat = c.fmtBackBuffer;
  pp.BackBufferCount = 1;
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  pp.hDeviceWindow = nullptr;
  pp.EnableAutoDepthStencil = FALSE;
  pp.AutoDepthStencilFormat = c.fmtBackBuffer;
  // The pixel effects lock their destination, which may be the back buffer, so it has to be
  // created lockable.
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;

  // CreateDevice writes back into its parameters, so each attempt gets a fresh copy and c.pp keeps
  // the original request.
  D3DPRESENT_PARAMETERS tryPP = pp;
  if (SUCCEEDED(g_Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &tryPP,
                                         &lpDevice))) {
    ReportEC("Device HAL-HARD");
  } else {
    // Without hardware vertex processing the same device is tried again with vertices processed in
    // software.
    tryPP = pp;
    if (FAILED(g_Direct3D->CreateDevice(0, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &tryPP,
                                        &lpDevice))) {
      lpDevice = nullptr;
      ECLogF("CreateDevice Err");
      return false;
    }
    ReportEC("Device HAL-SOFT");
  }
  ReportEC("%s", c.fmtBackBuffer == D3DFMT_X8R8G8B8 ? "X8R8G8B8" : c.fmtBackBuffer == D3DFMT_R5G6B5 ? "R5G6B5" : "A1R5G5B5");
  c.pp = pp;

  DDSetRenderStates();
  DDResetAlpha();
  DDResetColorOp();
  DDResetAlphaOp();

  // The device back buffer: the drawing target of every scene.
  DDAllocSurfaceData(&g_BackBuffer);
  DTDATA *dt = g_BackBuffer.lpDT;
  g_BackBuffer.nWidth = g_BackBuffer.nTexWidth = nWidth;
  g_BackBuffer.nHeight = g_BackBuffer.nTexHeight = nHeight;
  g_BackBuffer.nMemory = 0;
  dt->dwMemType = DTMEMORYTYPE_VIDEO_RT;
  std::strcpy(g_BackBuffer.szName, "BackBuffer");
  dt->bColorKey = 0;
  dt->bRenderTarget = 1;
  // 112 bytes hold one quad: four vertices of 28 bytes, made of a 16-byte position, a 4-byte
  // colour and 8 bytes of texture coordinates.
  HRESULT hr = lpDevice->CreateVertexBuffer(112, D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                                            D3DPOOL_MANAGED, &dt->lpVB, nullptr);
  if (FAILED(hr)) {
    ReportEC("Back CreateVertexBuffer Err %x", (unsigned)hr);
    return false;
  }
  // GetBackBuffer adds a reference, which the surface data now holds, so g_BackBuffer has to be
  // released before the device is.
  lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &dt->lpSurface);
  dt->nIndex = 0;
  c.nSurfaceCount = 1;

  // The virtual back buffer and the effects' scratch surface. Without them the
  // screen effects would draw into nothing, so start-up fails.
  DDAllocSurfaceData(&g_VirBackBuffer);
  // Makes the back buffer the default target. The virtual buffer has no surface yet, so nothing
  // can be copied from it here.
  DDSetVirBackBuffer(0);
  c.bCopyVirBack = 0;
  if (!DDCreateSurface(&g_VirBackBuffer, nWidth, nHeight, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0)) return false;
  std::strcpy(g_VirBackBuffer.szName, "VirBackBuffer");
  if (!DDCreateSurface(&g_WorkSD, nWidth, nHeight, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0)) return false;
  std::strcpy(g_WorkSD.szName, "WorkSD");
  DDSetVirBackBuffer(0);

  if (!g_bWindow) HideCursor();
  return true;
}

// Returns 0 on success or one of the codes DDCheckInitError can name. Exclusive access comes
// first, since the mode change and the flipping primary depend on it.
int DDInit_FullScreen(HWND hWnd, int nWidth, int nHeight, int nBpp, int nBackBufferCount) {
  if (FAILED(DirectDrawCreateEx(nullptr, (void **)&g_DirectDraw, IID_IDirectDraw7, nullptr))) {
    g_DirectDraw = nullptr;
    ReportEC("DirectDrawCreateEx Err");
    return CREATEEX_ERR;
  }
  if (FAILED(g_DirectDraw->SetCooperativeLevel(hWnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT))) {
    ReportEC("SetCooperativeLevel Err");
    return SETCOOPLEVEL_ERR;
  }
  HRESULT hr;
  if (g_bUseRefresh) {
    hr = g_DirectDraw->SetDisplayMode(nWidth, nHeight, nBpp, g_nRefreshRate, 0);
    // If the wanted refresh rate is refused, the mode is tried again with 0, which leaves the rate
    // to the driver.
    if (FAILED(hr)) hr = g_DirectDraw->SetDisplayMode(nWidth, nHeight, nBpp, 0, 0);
  } else {
    hr = g_DirectDraw->SetDisplayMode(nWidth, nHeight, nBpp, 0, 0);
  }
  if (FAILED(hr)) {
    ReportEC("SetDisplayMode Err");
    return SETDISPLAYMODE_ERR;
  }
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  // Any count other than 1 asks for two back buffers.
  desc.dwBackBufferCount = nBackBufferCount == 1 ? 1 : 2;
  IDirectDrawSurface7 *lpPrimary = nullptr;
  if (FAILED(g_DirectDraw->CreateSurface(&desc, &lpPrimary, nullptr))) {
    ReportEC("Primary CreateSurface Err");
    return CREATESURFACE_ERR;
  }
  HoldDDSurface(&g_PrimarySD, lpPrimary, nWidth, nHeight, 0);
  DDSCAPS2 caps{};
  caps.dwCaps = DDSCAPS_BACKBUFFER;
  IDirectDrawSurface7 *lpBack = nullptr;
  // The back buffer is part of the primary's flip chain, so it is fetched from there and not
  // created.
  if (FAILED(lpPrimary->GetAttachedSurface(&caps, &lpBack))) {
    ReportEC("GetAttachedSurface Err");
    return GETATTACHEDSURFACE_ERR;
  }
  HoldDDSurface(&g_BackBuffer, lpBack, nWidth, nHeight, 0);
  if (!DDCreateSurface(&g_ScreenCopySD, nWidth, nHeight, 0, 1)) return CREATESURFACE_ERR;
  if (!CreateStartPalette(false)) {
    ReportEC("CreatePalette Err");
    return CREATEPALETTE_ERR;
  }
  // The palette is created at every depth but attached at 8 bits. Deeper modes need the layout of
  // the colour channels instead.
  if (nBpp > 8) {
    DDScanPixelFormat(&g_PixelFormat);
  } else if (FAILED(lpPrimary->SetPalette(g_DDPalette))) {
    ReportEC("SetPalette Err");
    return SETPALETTE_ERR;
  }
  HideCursor();
  return 0;
}

// Draws at the desktop's depth and in the size of the client area, without changing the display
// mode. Its codes are the same kind as DDInit_FullScreen's.
int DDInit_Window(HWND hWnd) {
  RECT rc{};
  g_GfxNeighbours.GetClientScreenRect(hWnd, &rc);
  g_rcDDClient = rc;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  HDC hdc = GetDC(hWnd);
  g_nDesktopBpp = GetDeviceCaps(hdc, BITSPIXEL);
  ReleaseDC(hWnd, hdc);
  if (FAILED(DirectDrawCreateEx(nullptr, (void **)&g_DirectDraw, IID_IDirectDraw7, nullptr))) {
    g_DirectDraw = nullptr;
    ReportEC("DirectDrawCreateEx Err");
    return CREATEEX_ERR;
  }
  if (FAILED(g_DirectDraw->SetCooperativeLevel(hWnd, DDSCL_NORMAL))) {
    ReportEC("SetCooperativeLevel Err");
    return SETCOOPLEVEL_ERR;
  }
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface7 *lpPrimary = nullptr;
  if (FAILED(g_DirectDraw->CreateSurface(&desc, &lpPrimary, nullptr))) {
    ReportEC("Primary CreateSurface Err");
    return CREATESURFACE_ERR;
  }
  HoldDDSurface(&g_PrimarySD, lpPrimary, w, h, 0);
  // The screen depth decides the format of the off-screen back buffer.
  if (g_nDesktopBpp > 8) DDScanPixelFormat(&g_PixelFormat);
  // A window has no flip chain, so the back buffer is an ordinary surface of the client size.
  if (!DDCreateSurface(&g_BackBuffer, w, h, 0, 0)) return CREATESURFACE_ERR;
  if (!DDCreateSurface(&g_ScreenCopySD, w, h, 0, 1)) return CREATESURFACE_ERR;
  if (!CreateStartPalette(true)) return CREATEPALETTE_ERR;
  if (g_nDesktopBpp <= 8 && FAILED(lpPrimary->SetPalette(g_DDPalette))) return SETPALETTE_ERR;
  // The clipper follows the window, so blits to the primary, which is the whole desktop, stay off
  // whatever covers it.
  if (FAILED(g_DirectDraw->CreateClipper(0, &g_DDClipper, nullptr))) {
    ReportEC("CreateClipper Err");
    return CLIPPER_ERR;
  }
  if (FAILED(g_DDClipper->SetHWnd(0, hWnd))) {
    ReportEC("SetHWnd Err");
    return SETHWND_ERR;
  }
  if (FAILED(lpPrimary->SetClipper(g_DDClipper))) {
    ReportEC("SetClipper Err");
    return SETCLIPPER_ERR;
  }
  ShowCursorAlways();
  return 0;
}

// Logs the name of a known code and returns false; a code missing from the table, 0 included,
// returns true. DDInit treats any non-zero code as failure whatever this returns, so a new code
// needs a row here just to be logged.
bool DDCheckInitError(int nCode) {
  static const struct {
    int nCode;
    const char *szName;
  } kNames[] = {
      {CREATEEX_ERR, "CREATEEX_ERR"},
      {SETCOOPLEVEL_ERR, "SETCOOPLEVEL_ERR"},
      {SETDISPLAYMODE_ERR, "SETDISPLAYMODE_ERR"},
      {CREATESURFACE_ERR, "CREATESURFACE_ERR"},
      {GETATTACHEDSURFACE_ERR, "GETATTACHEDSURFACE_ERR"},
      {CREATEPALETTE_ERR, "CREATEPALETTE_ERR"},
      {SETPALETTE_ERR, "SETPALETTE_ERR"},
      {CLIPPER_ERR, "CLIPPER_ERR"},
      {SETHWND_ERR, "SETHWND_ERR"},
      {SETCLIPPER_ERR, "SETCLIPPER_ERR"},
  };
  for (const auto &row : kNames)
    if (row.nCode == nCode) {
      ECLog(row.szName);
      return false;
    }
  return true;
}

void DDUnInitWrap() { DDUnInit(); }

// Each back-end's part runs only if its main object exists, so this also cleans up after a
// start-up that stopped halfway, and a second call finds nothing to release.
void DDUnInit() {
  DDUnlinkCoreHooks();
  if (g_DirectDraw) {
    for (int i = 0; i < g_nDDSurfaceCount && g_lpDDSurfaces; ++i) DDReleaseSurface(&g_lpDDSurfaces[i]);
    SafeRelease(g_DDClipper);
    SafeRelease(g_DDPalette);
    ReleaseLayerSurface(&g_BackBuffer);
    ReleaseLayerSurface(&g_PrimarySD);
    ReleaseLayerSurface(&g_ScreenCopySD);
    // Release returns the references still held. Everything the layer owns is gone by now, so a
    // count above zero means a surface or other object was left behind, and the user is told.
    if (g_DirectDraw->Release() != 0)
      g_GfxNeighbours.MessageBox(nullptr, "解放漏れがあります", "DirectDraw", MB_ICONERROR);
    g_DirectDraw = nullptr;
  }
  delete g_DDContext;
  g_DDContext = nullptr;
  if (g_Direct3D) {
    // Surfaces go before the device that made them, and the device before the Direct3D object.
    for (int i = 0; i < g_nDDSurfaceCount && g_lpDDSurfaces; ++i) DDReleaseSurface(&g_lpDDSurfaces[i]);
    ReleaseLayerSurface(&g_WorkSD);
    ReleaseLayerSurface(&g_VirBackBuffer);
    ReleaseLayerSurface(&g_BackBuffer);
    SafeRelease(lpDevice);
    SafeRelease(g_Direct3D);
  }
  delete lpDTCon;
  // A null lpDTCon tells the rest of the layer that Direct3D is off.
  lpDTCon = nullptr;
  g_TextureList.clear();
  g_bDDReady = 0;
}

void DDSetRenderStates() {
  if (!lpDevice) return;
  lpDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  lpDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
  // Ordinary alpha blending: the source weighted by its alpha, the destination by the rest.
  lpDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  lpDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  lpDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  lpDevice->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  lpDevice->SetRenderState(D3DRS_COLORVERTEX, TRUE);
  for (DWORD s = 0; s < 2; ++s) {
    lpDevice->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    lpDevice->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    // Point sampling keeps pixels sharp, with no mixing of neighbouring texels.
    lpDevice->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    lpDevice->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  }
}

// May be called before each drawing step: while a scene is open it returns true at once. DDPresent
// closes the scene through DDEndScene.
bool DDBeginScene() {
  if (!lpDTCon || !lpDevice) return false;
  if (lpDTCon->bInScene) return true;
  HRESULT hr = lpDevice->BeginScene();
  if (FAILED(hr)) {
    ReportEC("BeginScene Err %x", (unsigned)hr);
    return false;
  }
  lpDTCon->bInScene = 1;
  return true;
}

void DDEndScene() {
  if (!lpDTCon || !lpDevice || !lpDTCon->bInScene) return;
  lpDevice->EndScene();
  lpDTCon->bInScene = 0;
}

// With vertical sync off, loops until the frame timer says the frame is due. The sleep lasts at
// least 1 ms, so a wait of 0 cannot turn the loop into a busy spin.
void DDPaceFrame(int nFps, int bShowFps, DDSURFACEDATA *lpFontSD) {
  if (!lpDTCon) return;
  // Sleeps until the frame is due rather than asking every millisecond.
  if (!g_bVSync)
    while (!g_GfxNeighbours.FrameTimer_OneSec(nFps, bShowFps, lpFontSD))
      Sleep(g_GfxNeighbours.FrameWait ? std::max<DWORD>(1, g_GfxNeighbours.FrameWait(nFps)) : 1);
  else
    gfx::WaitForRefresh();  // the display's refresh paces the frames, shown or still
}

// The order matters: the virtual buffer is copied down first, the frame is paced, and the scene is
// closed before Present, which must not run inside one. Under DirectDraw it does nothing and
// returns true.
bool DDPresent(int nFps, int bShowFps, DDSURFACEDATA *lpFontSD) {
  if (!lpDTCon) return true;
  if (lpDTCon->bVirBack) DDCopyVirBackBuffer(&g_BackBuffer, &g_VirBackBuffer);
  DDPaceFrame(nFps, bShowFps, lpFontSD);
  DDEndScene();
  // A lost device returns false, and in full screen the window is minimised as well. Other results
  // of Present are reported as success.
  if (lpDevice->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) {
    if (!g_bWindow) g_GfxNeighbours.ShowWindow(g_DDhWnd, SW_SHOWMINNOACTIVE);
    return false;
  }
  return true;
}

// Stays in force for the following blits until DDResetAlpha. Like the colour and alpha operations
// below, it has no effect without Direct3D.
void DDSetAlpha(D3DCOLOR color) {
  if (lpDTCon) lpDTCon->nAlpha = color;
}
void DDResetAlpha() { DDSetAlpha(0xFFFFFFFF); }
void DDSetColorOp(int op) {
  if (lpDTCon) lpDTCon->nColorOp = op;
}
void DDResetColorOp() { DDSetColorOp(D3DTOP_MODULATE); }
void DDSetAlphaOp(int op) {
  if (lpDTCon) lpDTCon->nAlphaOp = op;
}
void DDResetAlphaOp() { DDSetAlphaOp(D3DTOP_SELECTARG1); }

void DDSetVirBackBuffer(int bOn) {
  if (!lpDTCon) return;
  // On switching off, what was drawn into the virtual buffer is carried to the back buffer before
  // the target changes. The surface test skips this at start-up, when the virtual buffer does not
  // exist yet.
  if (lpDTCon->bVirBack && !bOn && g_VirBackBuffer.lpDT && g_VirBackBuffer.lpDT->lpSurface)
    DDCopyVirBackBuffer(&g_BackBuffer, &g_VirBackBuffer);
  lpDTCon->bVirBack = bOn;
  // While the virtual buffer is on, what is aimed at the back buffer lands in it.
  lpDTCon->lpDefaultTarget = bOn ? &g_VirBackBuffer : &g_BackBuffer;
  DDSURFACEDATA *lpTarget = lpDTCon->lpDefaultTarget;
  if (lpTarget->lpDT && lpTarget->lpDT->lpSurface) lpDevice->SetRenderTarget(0, lpTarget->lpDT->lpSurface);
}

// Swaps the pointer when it is the back buffer itself and the virtual buffer is on, and returns 1
// if it did. Other surfaces pass unchanged.
int DDRedirectVirBack(DDSURFACEDATA **lplpSD) {
  if (lpDTCon && lpDTCon->bVirBack && *lplpSD == &g_BackBuffer) {
    *lplpSD = &g_VirBackBuffer;
    return 1;
  }
  return 0;
}

void DDCopyVirBackBuffer(DDSURFACEDATA *lpDst, DDSURFACEDATA *lpSrc) {
  if (!lpDTCon) return;
  lpDTCon->bCopyVirBack = 1;
  // Alpha is disabled for this one blit. Afterwards the default comes back, not the earlier
  // setting, so a caller's own alpha operation is lost, also through DDPresent while the virtual
  // buffer is on.
  DDSetAlphaOp(D3DTOP_DISABLE);
  DDBlt(lpDst, 0, 0, lpSrc->nWidth, lpSrc->nHeight, lpSrc, 0, 0, 0);
  DDResetAlphaOp();
  lpDTCon->bCopyVirBack = 0;
}

void DDRedirectAlt(DDSURFACEDATA **lplpSD) {
  // Follows a single step: an alternate's own alternate is not looked at. A null surface stays
  // null.
  if (*lplpSD && (*lplpSD)->lpAltSD) *lplpSD = (*lplpSD)->lpAltSD;
}

bool DDSetRenderTarget(int nIndex, DDSURFACEDATA *lpSD) {
  // Surfaces that were not created as render targets are refused here, before the device is asked.
  if (!lpDevice || !lpSD || !lpSD->lpDT || !lpSD->lpDT->bRenderTarget || !lpSD->lpDT->lpSurface) return false;
  HRESULT hr = lpDevice->SetRenderTarget((DWORD)nIndex, lpSD->lpDT->lpSurface);
  if (FAILED(hr)) {
    ReportEC("SetRenderTarget Err %x (%s)", (unsigned)hr, lpSD->szFileName);
    return false;
  }
  return true;
}
