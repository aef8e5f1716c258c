// The DD graphics layer: free functions over global state that draw the 640 x 480
// picture through DirectDraw 7 or Direct3D 9. Which back-end is live is told by
// one test everywhere: lpDTCon is non-null under Direct3D.
#pragma once

#include <list>
#include <string>

#include "core/containers.h"
#include "platform/d3dx9.h"
#include "platform/ddraw.h"
#include "platform/gdi.h"

// ---------------------------------------------------------------- records

// Channel layout: a channel value is (pixel >> shift) & maximum.
struct PIXELFORMATINFO {
  int nRShift, nGShift, nBShift, nAShift;
  int nRMax, nGMax, nBMax, nAMax;
};

enum DTMEMORYTYPE {
  DTMEMORYTYPE_VIDEO_RT = 0,  // video memory; off-screen surfaces are render-target textures
  DTMEMORYTYPE_SYSTEM = 1,    // system-memory texture
  DTMEMORYTYPE_VIDEO_NORT = 2,  // treated as 0
};

// Direct3D part of a surface.
struct DTDATA {
  int nIndex;
  IDirect3DSurface9 *lpSurface;        // level 0 of the texture, or the device back buffer
  IDirect3DSurface9 *lpSystemSurface;  // system-memory twin of a render target, for read-back
  IDirect3DVertexBuffer9 *lpVB;        // the surface's own 4-vertex buffer
  IDirect3DSurface9 *lpExtraSurface;
  IDirect3DTexture9 *lpTexture;
  D3DSURFACE_DESC desc;
  DWORD dwMemType;
  int bColorKey;
  int bRenderTarget;
  BYTE *lpPalIndex;
};

// DirectDraw part of a surface.
struct DDDATA {
  IDirectDrawSurface7 *lpSurface;
  BYTE *lpPalIndex;
};

struct DDSURFACEDATA {
  DTDATA *lpDT;
  DDDATA *lpDDHolder;
  char szName[260];
  int nWidth, nHeight;
  int nTexWidth, nTexHeight;
  char szFileName[260];  // "E" for an off-screen surface; used to reload after a loss
  int nMemory;           // 0 video, 1 system
  int nMirrorWidth, nMirrorHeight;
  DDSURFACEDATA *lpAltSD;  // drawn instead of this one under Direct3D
  int bLost;               // re-created empty after a loss: the owner must redraw it
};

struct DDSURFACEDEF {
  char szFileName[260];
  int bColorKey;
  int nMemory;
  int nMemType;
  int bNoTexture;
  int bPalIndex;
  int bMissingOk;
  int nMirrorWidth, nMirrorHeight;
  int nOffWidth, nOffHeight;
  void Set(const char *name, int colorKey, int memory, int memType, int noTexture, int palIndex, int missingOk,
           int mirrorWidth, int mirrorHeight, int offWidth, int offHeight);
};

struct DTCONTEXT {
  D3DFORMAT fmtBackBuffer = D3DFMT_UNKNOWN, fmtTexture = D3DFMT_UNKNOWN;
  D3DPRESENT_PARAMETERS pp{};
  UINT nAdapter = 0;
  D3DDEVTYPE devType = D3DDEVTYPE_HAL;
  D3DCAPS9 caps{};
  int bPow2 = 0, bSquareOnly = 0, bDynamicTextures = 0;
  int bVirBack = 0;
  DDSURFACEDATA *lpDefaultTarget = nullptr;
  int bCopyVirBack = 0;
  RGBTRIPLE rgbTransmit{}, rgbTransmitExact{};
  DWORD dwTransmit = 0;
  D3DCOLOR dwClearColor = 0;
  WORD wTransmit_16 = 0, wTransmitOpaque_16 = 0;
  int bInScene = 0;
  D3DCOLOR nAlpha = 0xFFFFFFFF;  // vertex colour of following blits; all ones leaves the texture as it is
  int nColorOp = 4, nAlphaOp = 4;
  int nSurfaceCount = 0;
  std::string strMessage;  // shown when a texture cannot be created
};

struct DDCONTEXT {
  RGBTRIPLE rgbTransmit;
  RGBTRIPLE rgbTransmitExact;
  int nFontCount;
};

struct SCREENSIZE {
  int nWidth, nHeight;
};

// ---------------------------------------------------------------- layer state

extern int g_bD3D;
extern HWND g_DDhWnd;
extern SCREENSIZE g_ScreenSize;
extern int g_Bpp;
extern int g_nBytesPerPixel;
extern int g_bWindow;
extern int g_bVSync;
extern int g_nRefreshRate;
extern int g_bUseRefresh;
extern DDSURFACEDATA *g_lpDDSurfaces;
extern DDSURFACEDEF *g_lpDDSurfaceDefs;
extern int g_nDDSurfaceCount;
extern int g_bDDReady;

extern IDirectDraw7 *g_DirectDraw;
extern IDirectDrawClipper *g_DDClipper;
extern IDirectDrawPalette *g_DDPalette;
extern RECT g_rcDDClient;
extern int g_nDesktopBpp;

extern IDirect3D9 *g_Direct3D;
extern IDirect3DDevice9 *lpDevice;
extern DTCONTEXT *lpDTCon;
extern DDCONTEXT *g_DDContext;

extern PIXELFORMATINFO g_PixelFormat;
extern PIXELFORMATINFO g_BackPixelFormat;
extern std::list<DDSURFACEDATA *> g_TextureList;

extern DDSURFACEDATA g_PrimarySD;
extern DDSURFACEDATA g_BackBuffer;
extern DDSURFACEDATA g_ScreenCopySD;
extern DDSURFACEDATA g_VirBackBuffer;
extern DDSURFACEDATA g_WorkSD;

// Palette and transparent colour.
extern PALETTEENTRY g_Palette[256];
extern PALETTEENTRY g_ScreenPalette[256];
extern DWORD g_ColorKey;
extern BYTE g_BlendTable[65536];

// The fixed table of game surfaces.
#define SURFACE_COUNT 71
extern DDSURFACEDATA g_Surfaces[SURFACE_COUNT];
extern DDSURFACEDEF g_SurfaceDefs[SURFACE_COUNT];

// Init error codes; 4 is also a surface code, which adds 8 and 9.
enum {
  CREATEEX_ERR = 1,
  SETCOOPLEVEL_ERR = 2,
  SETDISPLAYMODE_ERR = 3,
  CREATESURFACE_ERR = 4,
  GETATTACHEDSURFACE_ERR = 5,
  CREATEPALETTE_ERR = 6,
  SETPALETTE_ERR = 7,
  LOADIMAGE_ERR = 8,
  SETCOLORKEY_ERR = 9,
  CLIPPER_ERR = 10,
  SETHWND_ERR = 11,
  SETCLIPPER_ERR = 12,
};

// ---------------------------------------------------------------- set-up and device

bool DDInit(int bD3D, HWND hWnd, int nWidth, int nHeight, int nBpp, int bVSync, int nWindowMode, int nBackBufferCount,
            int nRefreshRate, int bUseRefresh, DDSURFACEDATA *lpSurfaces, DDSURFACEDEF *lpSurfaceDefs,
            int nSurfaceCount, int nUnused = 0);
bool DDInit_D3D(HWND hWnd, int nWidth, int nHeight, int nBpp, int nBackBufferCount);
int DDInit_FullScreen(HWND hWnd, int nWidth, int nHeight, int nBpp, int nBackBufferCount);
int DDInit_Window(HWND hWnd);
bool DDCheckInitError(int nCode);
void DDUnInit();
// Points the core's report and frame pacer at the running back-end (DDInit and DDUnInit do it).
void DDLinkCoreHooks();
void DDUnlinkCoreHooks();
void DDUnInitWrap();
void DDSetRenderStates();

bool DDBeginScene();
void DDEndScene();
bool DDPresent(int nFps, int bShowFps, DDSURFACEDATA *lpFontSD);
// Direct3D: waits until the next frame is due, as DDPresent does before it presents
// (a frame that shows what the last one showed is paced, not presented again).
void DDPaceFrame(int nFps, int bShowFps, DDSURFACEDATA *lpFontSD);

void DDSetAlpha(D3DCOLOR color);
void DDResetAlpha();
void DDSetColorOp(int op);
void DDResetColorOp();
void DDSetAlphaOp(int op);
void DDResetAlphaOp();

void DDSetVirBackBuffer(int bOn);
int DDRedirectVirBack(DDSURFACEDATA **lplpSD);
void DDCopyVirBackBuffer(DDSURFACEDATA *lpDst, DDSURFACEDATA *lpSrc);
void DDRedirectAlt(DDSURFACEDATA **lplpSD);
bool DDSetRenderTarget(int nIndex, DDSURFACEDATA *lpSD);
void DDAllocSurfaceData(DDSURFACEDATA *lpSD);

// ---------------------------------------------------------------- surfaces

bool DDCreateSurface(DDSURFACEDATA *lpSD, int nWidth, int nHeight, int bColorKey, int nMemory, int nMemType = 0,
                     int bNoTexture = 0, int bRestore = 0);
int DDCreateSurfaceFromFile(DDSURFACEDATA *lpSD, const char *szFile, int bColorKey, int nBpp, int nMemory,
                            int nMemType = 0, int bNoTexture = 0, int bPalIndex = 0, int nMirrorWidth = 0,
                            int nMirrorHeight = 0, int bRestore = 0);
bool CopyBitmap(DDSURFACEDATA *lpSD, const char *szFile, int nBpp, int bPalIndex, int nMirrorWidth, int nMirrorHeight);
bool DDCreateMirror(DDSURFACEDATA *lpDst, DDSURFACEDATA *lpSrc, int nCellWidth, int nCellHeight);
bool DDCheckSurfaceError(int nCode);
bool DDCreateSurfaces(DDSURFACEDATA *lpSurfaces, const int *lpIndices, int nCount);
bool DDAddSurface(cVector<DDSURFACEDATA> &surfaces, cVector<DDSURFACEDEF> &defs, int nWidth, int nHeight,
                  int bColorKey, int nMemory, int nMemType = 0, int bNoTexture = 0);
bool DDListAddSurface(cList<DDSURFACEDATA> &surfaces, cList<DDSURFACEDEF> &defs, int nWidth, int nHeight,
                      int bColorKey, int nMemory, int nMemType = 0, int bNoTexture = 0);
bool DDListInsertSurface(cList<DDSURFACEDATA> &surfaces, cList<DDSURFACEDEF> &defs, int nPos, int nWidth,
                         int nHeight, int bColorKey, int nMemory, int nMemType = 0, int bNoTexture = 0);
// pExamined, when given, receives the elements of the surface list the search looked at.
bool DDListRemoveSurface(cList<DDSURFACEDATA> &surfaces, cList<DDSURFACEDEF> &defs, DDSURFACEDATA *lpSD,
                         int *pExamined = nullptr);
void DDReleaseSurface(DDSURFACEDATA *lpSD);
void DDReleaseSurfaceVector(cVector<DDSURFACEDATA> &surfaces);
void DDReleaseSurfaceList(cList<DDSURFACEDATA> &surfaces);
bool DDReloadSurface(DDSURFACEDATA *lpSD, int nBpp);
bool DDCheckBitmapSize(int *lpbLarger, const char *szFile, int nWidth, int nHeight);
void DDFitTextureSize(int *lpnWidth, int *lpnHeight);
bool DDCheckTextureSize(int nWidth, int nHeight);
void InitSurfaceDefs();
void SetAltSurfaces();

// ---------------------------------------------------------------- blits and fills

bool DDBlt(DDSURFACEDATA *lpDstSD, int x, int y, int w, int h, DDSURFACEDATA *lpSrcSD, int sx, int sy, DWORD dwFlags);
bool DDStretchBlt(DDSURFACEDATA *lpDstSD, int x, int y, int w, int h, DDSURFACEDATA *lpSrcSD, int sx, int sy, int sw,
                  int sh, DWORD dwFlags);
bool DDBltEx(DDSURFACEDATA *lpDstSD, int x, int y, int w, int h, DDSURFACEDATA *lpSrcSD, int sx, int sy,
             DWORD dwFlags, const int *lpBlend);
bool DDStretchBltEx(DDSURFACEDATA *lpDstSD, int x, int y, int w, int h, DDSURFACEDATA *lpSrcSD, int sx, int sy,
                    int sw, int sh, DWORD dwFlags, const int *lpBlend);
void DDMirrorSource(DDSURFACEDATA *lpSrcSD, int *sx, int *sy, int *sw, int *sh);
bool DDClipRect(DDSURFACEDATA *lpDstSD, int *x, int *y, int *w, int *h, DDSURFACEDATA *lpSrcSD, int *sx, int *sy,
                int *sw, int *sh);
void DDFillRect(DDSURFACEDATA *lpSD, int x, int y, int w, int h, DWORD dwPalNum);
void DDFill(DDSURFACEDATA *lpSD, DWORD dwPalNum);
void DDFillRectRGB(DDSURFACEDATA *lpSD, int x, int y, int w, int h, DWORD dwColor);
void DDFillRGB(DDSURFACEDATA *lpSD, DWORD dwColor);
void DDSetPixel(DDSURFACEDATA *lpSD, int x, int y, DWORD dwPalNum);
void DDCircle(DDSURFACEDATA *lpSD, int cx, int cy, int r, DWORD dwPalNum);
void DDDebugText(DDSURFACEDATA *lpSD, int x, int y, int cw, int ch, DDSURFACEDATA *lpFontSD, const char *text);
void DDDebugPrintf(DDSURFACEDATA *lpSD, int x, int y, int cw, int ch, DDSURFACEDATA *lpFontSD, const char *format, ...)
    __attribute__((format(printf, 7, 8)));
void DDBeginFill();
void DDEndFill();
void DDBeginSprite(int bSort);
void DDSpriteTextureKey(DDSURFACEDATA *lpSD);
int DDEndSprite();

// ---------------------------------------------------------------- blends

bool DDAlphaBlt(DDSURFACEDATA *lpDstSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA *lpSrcSD, int nSrcX,
                int nSrcY, DWORD dwFlags, const BYTE *lpBlendTable, int nAlpha);
bool DDHalfBlt(DDSURFACEDATA *lpDstSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA *lpSrcSD, int nSrcX,
               int nSrcY, DWORD dwFlags, const BYTE *lpBlendTable);
bool DDTintBlt(DDSURFACEDATA *lpDstSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA *lpSrcSD, int nSrcX,
               int nSrcY, DWORD dwFlags, const PALETTEENTRY *lpPalEntry, const BYTE *lpBlendTable, BYTE bColor,
               int nLevel);
bool DDLoadBlendTable(BYTE *lpTable, const char *lpszFile);
int DDIsFullScreenBack(const DDSURFACEDATA *lpSD);

// ---------------------------------------------------------------- rotation and palette-free colour

bool DDRotateBlt(DDSURFACEDATA *lpDstSD, int x, int y, int nWidth, int nHeight, int nCX, int nCY, int nAngle,
                 DDSURFACEDATA *lpSrcSD, int nSrcX, int nSrcY, DWORD dwFlags);
int DDSetPalette_UnPal(PALETTEENTRY *lpPalette, DDSURFACEDATA *lpSD);
int DDFade_UnPal(DDSURFACEDATA *lpDstSD, int nFactor, BYTE bRed, BYTE bGreen, BYTE bBlue, DDSURFACEDATA *lpSrcSD);
int DDChangeColor(DDSURFACEDATA *lpDstSD, int x, int y, int nWidth, int nHeight, int nAlpha, BYTE bRed, BYTE bGreen,
                  BYTE bBlue);
int DDChangeColorBlt(DDSURFACEDATA *lpDstSD, int x, int y, int nWidth, int nHeight, DDSURFACEDATA *lpSrcSD,
                     int nAlpha, BYTE bRed, BYTE bGreen, BYTE bBlue);

// ---------------------------------------------------------------- screen and pixel effects

void DDDrawFrame(DDSURFACEDATA *lpDst, int x, int y, int w, int h, int t, DWORD dwPalNum);
void DDDrawFramedPicture(DDSURFACEDATA *lpDst, int x, int y, int w, int h, DDSURFACEDATA *lpPic, int t,
                         DWORD dwPalNum);
void DDDrawNumber(DDSURFACEDATA *lpDst, int x, int y, int cw, int ch, DDSURFACEDATA *lpSheet, int sheetX, int sheetY,
                  DWORD dwFlags, int nValue, int nMinDigits, int bCenter, int nUnused = 0);
void DDWave(DDSURFACEDATA *lpDst, int x, int y, int w, int h, int nWaves, double dAmplitude, int nPhase, int nBand,
            DDSURFACEDATA *lpSrc, int sx, int sy, DWORD dwFlags, int bColumns);
void DDSplit(DDSURFACEDATA *lpDst, int x, int y, int w, int h, int nBand, int nOffset, DDSURFACEDATA *lpSrc, int sx,
             int sy, DWORD dwFlags, int bColumns);
void DDTurn(DDSURFACEDATA *lpDst, int x, int y, int w, int h, DDSURFACEDATA *lpSrc1, int sx1, int sy1,
            DDSURFACEDATA *lpSrc2, int sx2, int sy2, int sw, int sh, DWORD dwFlags, int nCounter, int nAxis);
void DDBurst(DDSURFACEDATA *lpDst, int x, int y, int w, int h, DDSURFACEDATA *lpSrc, int sx, int sy, int nOffset,
             DWORD dwFlags);
void DDBlendPalette(PALETTEENTRY *lpOut, int nFirst, int nLast, int nFactor, BYTE bRed, BYTE bGreen, BYTE bBlue,
                    const PALETTEENTRY *lpSrc);
void DDRotatePalette(PALETTEENTRY *lpOut, int nFirst, int nLast, int nCount, int nDirection, const PALETTEENTRY *lpSrc);
bool DDFadeOut(PALETTEENTRY *lpOut, int nFirst, int nLast, BYTE bRed, BYTE bGreen, BYTE bBlue, double dSpeed,
               const PALETTEENTRY *lpSrc, int bReset);
bool DDFadeIn(PALETTEENTRY *lpOut, int nFirst, int nLast, BYTE bRed, BYTE bGreen, BYTE bBlue, double dSpeed,
              const PALETTEENTRY *lpSrc, int bReset);
bool DDBlur(DDSURFACEDATA *lpDst, int dx, int dy, int w, int h, int nRadiusX, int nRadiusY, DDSURFACEDATA *lpSrc,
            int sx, int sy, int bSkipTransparent);
bool DDMosaic(DDSURFACEDATA *lpDst, int dx, int dy, int w, int h, int n, DDSURFACEDATA *lpSrc, int sx, int sy,
              int bSkipTransparent);

// ---------------------------------------------------------------- circle and lens

int DDCircleBlt(DDSURFACEDATA *lpDstSD, int x, int y, int nHalfWidth, int nHalfHeight, int nRadius, int nBand,
                DDSURFACEDATA *lpSrcSD, int nSrcX, int nSrcY, DWORD dwFlags);
bool DDLens(DDSURFACEDATA *lpDstSD, int x, int y, int nRadius, int nDepth, DDSURFACEDATA *lpSrcSD, int nSrcX,
            int nSrcY, DWORD dwFlags, int bClear);

// ---------------------------------------------------------------- pixel access, loss and restore

// Pixel access to any surface on either back-end; m_nPitch is in pixels.
class cSurfaceLock {
public:
  DDSURFACEDATA *m_lpSD = nullptr;
  void *m_lpBits = nullptr;
  int m_nPitch = 0;       // pixels (bytes at 24 bits, where a row is no whole number of pixels)
  int m_nPitchBytes = 0;  // bytes from one row to the next
  int m_nBpp = 32;
  int m_nBytesPerPixel = 4;

  bool Lock(DDSURFACEDATA *lpSD);
  ~cSurfaceLock();  // unlocks what is still locked
  // The locked memory as rows (no bounds check: callers test positions first).
  BYTE *Row(int y) const { return (BYTE *)m_lpBits + (ptrdiff_t)y * m_nPitchBytes; }
};
void DDUnlock(cSurfaceLock *lpLock);
bool DDLock(DDSURFACEDATA *lpSD, DDSURFACEDESC2 *lpDesc, void **lplpBits, int nBpp);

int DDMesBox(const char *text, const char *caption, UINT type);
bool DDSetDialogMode(int bOn);
bool DDRestore();
bool DDRestoreSurface();
void DDScanPixelFormat(PIXELFORMATINFO *lpFormat);

// ---------------------------------------------------------------- palette and transparent colour

bool DDLoadPaletteFromFile(PALETTEENTRY *lpPalette, const char *szFile, int nUnused = 0);
bool DDSetTransmitFromFile(const char *szFile);
void DDSetTransmit(BYTE cbRed, BYTE cbGreen, BYTE cbBlue);
DWORD PalNumToRGB(DWORD dwPalNum);
WORD DDPalToRGB16(const PALETTEENTRY &entry);
bool DDBuildPalIndexMap(BYTE **lplpMap, DDSURFACEDATA *lpSD);
