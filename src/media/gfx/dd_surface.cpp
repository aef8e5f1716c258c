// Surfaces on both back-ends: off-screen surfaces, surfaces from bitmap files,
// mirrored sheets, the scene-owned vector and list pairs, release and reload,
// and the texture-size rules of Direct3D.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "core/globals.h"
#include "core/report.h"
#include "core/text.h"
#include "media/gfx/dd.h"
#include "media/gfx/dd_pixels.h"
#include "media/gfx/gfx_hooks.h"

namespace {

// The lines of a surface's making that a stage can ask for without end (a message
// too wide for a texture, made again every step, or made while video memory is
// short): the first few of each kind go to the report, the rest are counted.
__attribute__((format(printf, 2, 3))) void ReportSurfaceLineOf(const char *kind, const char *format, ...) {
  // PassRepeated is keyed by kind, so kind must be a fixed text; one holding a size or an error
  // code would count as new each time and defeat the limit.
  if (!PassRepeated(kind)) return;
  va_list ap;
  va_start(ap, format);
  const std::string s = StrFormatV(1024, format, ap);
  va_end(ap);
  ReportEC("%s", s.c_str());
}
// A line of its own kind.
void ReportSurfaceLine(const char *text) { ReportSurfaceLineOf(text, "%s", text); }

const DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Copies at most 259 bytes and the closing zero, with SJISCutLength choosing where a longer name
// ends. A null name becomes an empty one.
void CopyName(char (&dst)[260], const char *src) {
  size_t n = SJISCutLength(src ? src : "", sizeof dst - 1);
  std::memcpy(dst, src ? src : "", n);
  dst[n] = 0;
}

// The box of a texture that cannot be made, and the close that follows it.
void TextureFailureBox() {
  if (lpDTCon && !lpDTCon->strMessage.empty()) g_GfxNeighbours.ErrBox(lpDTCon->strMessage.c_str());
  RequestMainWindowClose();
}

// A buffer already present is kept. The 112 bytes hold the four corners of a quad: kFVF makes a
// vertex of 16 bytes of position, 4 of colour and 8 of texture coordinates, 28 together.
bool CreateOwnVertexBuffer(DTDATA *dt) {
  if (dt->lpVB) return true;
  return SUCCEEDED(lpDevice->CreateVertexBuffer(112, D3DUSAGE_WRITEONLY, kFVF, D3DPOOL_MANAGED, &dt->lpVB, nullptr));
}

// A newly made render target starts out cleared to the transparent colour.
void ClearRenderTarget(DDSURFACEDATA *lpSD, D3DCOLOR color) {
  // Clear works on the bound target, so the new surface is bound for a moment and the default
  // target put back; without that, later drawing would land in the new texture.
  if (lpDevice->SetRenderTarget(0, lpSD->lpDT->lpSurface) == D3D_OK)
    lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0);
  if (lpDTCon->lpDefaultTarget) DDSetRenderTarget(0, lpDTCon->lpDefaultTarget);
}

// With bNoTexture this just records the sizes. A restore (bRestore set) keeps the name, memory
// type and vertex buffer from the first making. Before it, a video texture must have been released
// by the caller, because its pointer is simply written over.
bool CreateSurfaceD3D(DDSURFACEDATA *lpSD, int nWidth, int nHeight, int bColorKey, int nMemory, int nMemType,
                      int bNoTexture, int bRestore) {
  DDAllocSurfaceData(lpSD);
  DTDATA *dt = lpSD->lpDT;
  if (!bRestore) {
    std::strcpy(lpSD->szName, "OffScreen");
    std::strcpy(lpSD->szFileName, "E");
    dt->dwMemType = (DWORD)nMemType;
    // These pointers are cleared, not released: a record that still owns objects must go through
    // DDReleaseSurface first, as DDCreateSurfaces does.
    dt->lpSurface = dt->lpSystemSurface = dt->lpExtraSurface = nullptr;
    dt->lpTexture = nullptr;
    dt->bColorKey = bColorKey == 1;
    if (!bNoTexture) {
      dt->nIndex = lpDTCon->nSurfaceCount++;
      if (!CreateOwnVertexBuffer(dt)) {
        ReportEC("CreateVertexBuffer Err");
        return false;
      }
    }
  }
  if (bNoTexture) {
    lpSD->nWidth = lpSD->nTexWidth = nWidth;
    lpSD->nHeight = lpSD->nTexHeight = nHeight;
    lpSD->nMemory = nMemory;
    return true;
  }
  int tw = nWidth, th = nHeight;
  DDFitTextureSize(&tw, &th);
  if (!DDCheckTextureSize(tw, th)) ReportSurfaceLine("上記の理由でテクスチャの描画が失敗する可能性があります。(空)");
  if (dt->dwMemType == DTMEMORYTYPE_VIDEO_NORT) dt->dwMemType = DTMEMORYTYPE_VIDEO_RT;
  HRESULT hr;
  if (dt->dwMemType == DTMEMORYTYPE_VIDEO_RT) {
    dt->bRenderTarget = 1;
    hr = D3DXCreateTexture(lpDevice, (UINT)tw, (UINT)th, 1, D3DUSAGE_RENDERTARGET, lpDTCon->fmtTexture, D3DPOOL_DEFAULT,
                           &dt->lpTexture);
    // Running out of video memory is not final: the type changes to system memory and the next
    // block makes the texture there. Other errors end the creation.
    if (hr == D3DERR_OUTOFVIDEOMEMORY) {
      ReportSurfaceLine("VRAM不足のためシステムメモリにテクスチャを作成します。(空)");
      dt->dwMemType = DTMEMORYTYPE_SYSTEM;
      dt->bRenderTarget = 0;
      dt->lpTexture = nullptr;
      bRestore = 0;  // a system texture is made afresh here
    } else if (FAILED(hr)) {
      dt->lpTexture = nullptr;
      return false;
    }
  }
  if (dt->dwMemType == DTMEMORYTYPE_SYSTEM && !dt->lpTexture) {
    dt->bRenderTarget = 0;
    hr = D3DXCreateTexture(lpDevice, (UINT)tw, (UINT)th, 1, D3DUSAGE_DYNAMIC, lpDTCon->fmtTexture, D3DPOOL_SYSTEMMEM,
                           &dt->lpTexture);
    if (FAILED(hr)) {
      dt->lpTexture = nullptr;
      ReportSurfaceLineOf("D3DXCreateTexture Err", "D3DXCreateTexture Err hr = %x", (unsigned)hr);
      TextureFailureBox();
      return false;
    }
  }
  if (!dt->lpSurface) {
    hr = dt->lpTexture->GetSurfaceLevel(0, &dt->lpSurface);
    if (FAILED(hr)) {
      dt->lpSurface = nullptr;
      ReportSurfaceLineOf("GetSurfaceLevel Err", "GetSurfaceLevel Err hr = %x", (unsigned)hr);
      return false;
    }
  }
  // Sizes are read back because D3DX may alter the ones asked for. nWidth and nHeight keep the
  // requested size, while nTexWidth and nTexHeight hold the real one, by which texture coordinates
  // are divided.
  dt->lpTexture->GetLevelDesc(0, &dt->desc);
  // A render target texture in the default pool cannot be locked, so it gets a system-memory
  // partner. GetRenderTargetData demands equal size and format, hence the values from desc.
  if (dt->dwMemType == DTMEMORYTYPE_VIDEO_RT && !dt->lpSystemSurface) {
    hr = lpDevice->CreateOffscreenPlainSurface(dt->desc.Width, dt->desc.Height, dt->desc.Format, D3DPOOL_SYSTEMMEM,
                                               &dt->lpSystemSurface, nullptr);
    if (FAILED(hr)) {
      dt->lpSystemSurface = nullptr;
      ReportSurfaceLineOf("CreateOffscreenPlainSurface Err", "CreateOffscreenPlainSurface Err hr = %x",
                          (unsigned)hr);
      TextureFailureBox();
      return false;
    }
  }
  lpSD->nWidth = nWidth;
  lpSD->nHeight = nHeight;
  lpSD->nTexWidth = (int)dt->desc.Width;
  lpSD->nTexHeight = (int)dt->desc.Height;
  lpSD->nMemory = nMemory;
  if (dt->bRenderTarget) ClearRenderTarget(lpSD, lpDTCon->dwClearColor);
  // The list stores bare pointers to records, so a record must not appear twice, and code that
  // moves or frees a record has to update the list.
  if (!bRestore && std::find(g_TextureList.begin(), g_TextureList.end(), lpSD) == g_TextureList.end())
    g_TextureList.push_back(lpSD);
  return true;
}

// nMemory 0 asks for video memory and falls back to system memory when that fails; any other value
// asks for system memory at once and has no second try.
bool CreateSurfaceDD(DDSURFACEDATA *lpSD, int nWidth, int nHeight, int bColorKey, int nMemory) {
  DDAllocSurfaceData(lpSD);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.dwWidth = (DWORD)nWidth;
  desc.dwHeight = (DWORD)nHeight;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (nMemory ? DDSCAPS_SYSTEMMEMORY : 0);
  IDirectDrawSurface7 *lpSurface = nullptr;
  int nUsed = nMemory;
  if (FAILED(g_DirectDraw->CreateSurface(&desc, &lpSurface, nullptr))) {
    lpSurface = nullptr;
    if (nMemory == 0) {
      desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
      if (FAILED(g_DirectDraw->CreateSurface(&desc, &lpSurface, nullptr))) {
        ReportSurfaceLine("CreateSurface Video -> System Err");
        return false;
      }
      nUsed = 1;
    } else {
      ReportSurfaceLine("CreateSurface System Err");
      return false;
    }
  }
  lpSD->lpDDHolder->lpSurface = lpSurface;
  if (bColorKey == 1) {
    DDCOLORKEY key{g_ColorKey, g_ColorKey};
    if (FAILED(lpSurface->SetColorKey(DDCKEY_SRCBLT, &key))) ReportSurfaceLine("SetColorKey Err");
  }
  lpSD->nWidth = lpSD->nTexWidth = nWidth;
  lpSD->nHeight = lpSD->nTexHeight = nHeight;
  lpSD->nMemory = nUsed;
  // A new DirectDraw surface holds whatever the memory had before, hence the fill.
  DDFillRect(lpSD, 0, 0, nWidth, nHeight, 0);
  return true;
}

// A bitmap file as a DIB section, freed with the object.
struct LoadedBitmap {
  HANDLE hBitmap = nullptr;
  DIBSECTION ds{};
  bool Load(const char *szFile) {
    // A DIB section gives direct access to the pixels through bmBits, which Row needs. Call Load
    // once per object: a second call would overwrite the handle without freeing it.
    hBitmap = LoadImageA(nullptr, szFile, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!hBitmap) return false;
    if (GetObjectA(hBitmap, sizeof ds, &ds) == 0 || !ds.dsBm.bmBits || ds.dsBm.bmWidth <= 0 || ds.dsBm.bmHeight <= 0) {
      DeleteObject((HGDIOBJ)hBitmap);
      hBitmap = nullptr;
      return false;
    }
    return true;
  }
  int Width() const { return ds.dsBm.bmWidth; }
  int Height() const { return ds.dsBm.bmHeight; }
  int Bits() const { return ds.dsBm.bmBitsPixel; }
  // Rows are stored bottom-up.
  const BYTE *Row(int y) const {
    return (const BYTE *)ds.dsBm.bmBits + (ptrdiff_t)(Height() - 1 - y) * ds.dsBm.bmWidthBytes;
  }
  ~LoadedBitmap() {
    if (hBitmap) DeleteObject((HGDIOBJ)hBitmap);
  }
};

// Mirrors each cell of a locked surface in place: column x of a cell of width w
// goes to w × (x / w + 1) − x mod w − 1, rows alike. A trailing part narrower than
// a cell is left as it is, so the copy never leaves the surface.
void MirrorCells(cSurfaceLock &lock, int nWidth, int nHeight, int cw, int ch) {
  const int bpp = lock.m_nBytesPerPixel;
  BYTE *bits = (BYTE *)lock.m_lpBits;
  const int pitchBytes = lock.m_nPitchBytes;
  if (cw > 0)
    for (int y = 0; y < nHeight; ++y) {
      BYTE *row = bits + (ptrdiff_t)y * pitchBytes;
      // With cw = 4 and nWidth = 10 the cells start at 0 and 4. In the first, columns 0 and 3
      // change places, then 1 and 2, while columns 8 and 9 stay. An odd cell keeps its middle
      // column.
      for (int x0 = 0; x0 + cw <= nWidth; x0 += cw)
        for (int i = 0; i < cw / 2; ++i) std::swap_ranges(row + (x0 + i) * bpp, row + (x0 + i + 1) * bpp, row + (x0 + cw - 1 - i) * bpp);
    }
  if (ch > 0)
    for (int y0 = 0; y0 + ch <= nHeight; y0 += ch)
      for (int i = 0; i < ch / 2; ++i)
        std::swap_ranges(bits + (ptrdiff_t)(y0 + i) * pitchBytes, bits + (ptrdiff_t)(y0 + i) * pitchBytes + nWidth * bpp,
                         bits + (ptrdiff_t)(y0 + ch - 1 - i) * pitchBytes);
}

}  // namespace

// Fills one definition for DDCreateSurfaces. The name "E" stands for an off-screen surface of
// nOffWidth by nOffHeight; other names are read as bitmap files.
void DDSURFACEDEF::Set(const char *name, int colorKey, int memory, int memType, int noTexture, int palIndex,
                       int missingOk, int mirrorWidth, int mirrorHeight, int offWidth, int offHeight) {
  CopyName(szFileName, name);
  bColorKey = colorKey;
  nMemory = memory;
  nMemType = memType;
  bNoTexture = noTexture;
  bPalIndex = palIndex;
  bMissingOk = missingOk;
  nMirrorWidth = mirrorWidth;
  nMirrorHeight = mirrorHeight;
  nOffWidth = offWidth;
  nOffHeight = offHeight;
}

bool DDCreateSurface(DDSURFACEDATA *lpSD, int nWidth, int nHeight, int bColorKey, int nMemory, int nMemType,
                     int bNoTexture, int bRestore) {
  if (!lpSD || nWidth <= 0 || nHeight <= 0) return false;
  if (lpDTCon) return lpDevice && CreateSurfaceD3D(lpSD, nWidth, nHeight, bColorKey, nMemory, nMemType, bNoTexture, bRestore);
  if (!g_DirectDraw) return false;
  return CreateSurfaceDD(lpSD, nWidth, nHeight, bColorKey, nMemory);
}

// Returns 0 on success. Failures come back as one of the _ERR codes, an HRESULT, or 1 for a failed
// mirror, so callers should test for nonzero and not for particular codes.
int DDCreateSurfaceFromFile(DDSURFACEDATA *lpSD, const char *szFile, int bColorKey, int nBpp, int nMemory,
                            int nMemType, int bNoTexture, int bPalIndex, int nMirrorWidth, int nMirrorHeight,
                            int bRestore) {
  if (!lpSD || !szFile) return LOADIMAGE_ERR;
  if (!lpDTCon) {
    if (!g_DirectDraw) return CREATESURFACE_ERR;
    LoadedBitmap bmp;
    // Loaded here for its size; CopyBitmap opens the file again for the pixels.
    if (!bmp.Load(szFile)) {
      ECLog(szFile);
      return LOADIMAGE_ERR;
    }
    if (!DDCreateSurface(lpSD, bmp.Width(), bmp.Height(), bColorKey, nMemory)) return CREATESURFACE_ERR;
    if (!CopyBitmap(lpSD, szFile, nBpp, bPalIndex, nMirrorWidth, nMirrorHeight)) return LOADIMAGE_ERR;
    lpSD->nWidth = bmp.Width();
    lpSD->nHeight = bmp.Height();
    lpSD->nMirrorWidth = nMirrorWidth;
    lpSD->nMirrorHeight = nMirrorHeight;
    CopyName(lpSD->szFileName, szFile);
    lpSD->nMemory = nMemory;
    return 0;
  }

  // Direct3D.
  if (!lpDevice) return CREATESURFACE_ERR;
  DDAllocSurfaceData(lpSD);
  DTDATA *dt = lpSD->lpDT;
  if (!bRestore) {
    std::strcpy(lpSD->szName, "OffScreenFromFile");
    CopyName(lpSD->szFileName, szFile);
    dt->dwMemType = (DWORD)nMemType;
    dt->lpSurface = dt->lpSystemSurface = dt->lpExtraSurface = nullptr;
    dt->lpTexture = nullptr;
    dt->bColorKey = bColorKey == 1;
    if (!bNoTexture) {
      dt->nIndex = lpDTCon->nSurfaceCount++;
      if (!CreateOwnVertexBuffer(dt)) {
        ReportEC("CreateVertexBuffer Err %x", (unsigned)D3DERR_INVALIDCALL);
        return D3DERR_INVALIDCALL;  // a failure, not the success code 0
      }
    }
  }
  int bw, bh;
  {
    // The block frees the bitmap before the texture is made. Its size is what is wanted here; D3DX
    // reads the pixels from the file itself.
    LoadedBitmap bmp;
    if (!bmp.Load(szFile)) {
      if (szFile[0]) ReportEC("LoadImage Err %s", szFile);
      return LOADIMAGE_ERR;
    }
    bw = bmp.Width();
    bh = bmp.Height();
  }
  if (bNoTexture) {
    lpSD->nWidth = lpSD->nTexWidth = bw;
    lpSD->nHeight = lpSD->nTexHeight = bh;
  } else {
    int tw = bw, th = bh;
    DDFitTextureSize(&tw, &th);
    if (!DDCheckTextureSize(tw, th)) ReportSurfaceLineOf("上記の理由でテクスチャの描画が失敗する可能性があります。(ファイル)",
                          "上記の理由でテクスチャの描画が失敗する可能性があります。(%s)", szFile);
    // The transparent colour always becomes transparent black in a file texture.
    const RGBTRIPLE &key = g_Bpp == 16 ? lpDTCon->rgbTransmitExact : lpDTCon->rgbTransmit;
    // The alpha byte is part of D3DX's key comparison, and pixels from a file without alpha count
    // as opaque, hence the 0xFF. Red 255, green 0, blue 255 gives 0xFFFF00FF.
    D3DCOLOR colorKey = 0xFF000000u + key.rgbtRed * 65536u + key.rgbtGreen * 256u + key.rgbtBlue;
    if (dt->dwMemType == DTMEMORYTYPE_VIDEO_NORT) {
      ECLogF("DDCreateSurfaceFromFile Err DTMEMORYTYPE_VIDEO_NORTの指定は未対応です。DTMEMORYTYPE_VIDEO_RTでテクスチャを作成します。");
      dt->dwMemType = DTMEMORYTYPE_VIDEO_RT;
    }
    HRESULT hr;
    if (dt->dwMemType == DTMEMORYTYPE_VIDEO_RT) {
      // Despite the memory type, a file texture is an ordinary managed one and no render target,
      // so bRenderTarget is 0 and no system-memory partner is made as in CreateSurfaceD3D.
      dt->bRenderTarget = 0;
      // D3DX_FILTER_NONE keeps the picture unscaled in the top left corner and leaves the rest
      // transparent black: a 100 by 60 image in a 128 by 64 texture leaves 28 columns and 4 rows
      // empty.
      hr = D3DXCreateTextureFromFileExA(lpDevice, szFile, (UINT)tw, (UINT)th, 1, 0, lpDTCon->fmtTexture, D3DPOOL_MANAGED,
                                        D3DX_FILTER_NONE, D3DX_DEFAULT, colorKey, nullptr, nullptr, &dt->lpTexture);
      if (hr == D3DERR_OUTOFVIDEOMEMORY) {
        ReportSurfaceLineOf("VRAM不足のためシステムメモリにテクスチャを作成します。(ファイル)",
                            "VRAM不足のためシステムメモリにテクスチャを作成します。(%s)", szFile);
        dt->dwMemType = DTMEMORYTYPE_SYSTEM;
        dt->lpTexture = nullptr;
        bRestore = 0;
      } else if (FAILED(hr)) {
        dt->lpTexture = nullptr;
        ReportEC("テクスチャの作成に失敗。(%s)", szFile);
        return hr;
      }
    }
    if (dt->dwMemType == DTMEMORYTYPE_SYSTEM && !dt->lpTexture) {
      dt->bRenderTarget = 0;
      hr = D3DXCreateTextureFromFileExA(lpDevice, szFile, (UINT)tw, (UINT)th, 1, D3DUSAGE_DYNAMIC, lpDTCon->fmtTexture,
                                        D3DPOOL_SYSTEMMEM, D3DX_FILTER_NONE, D3DX_DEFAULT, colorKey, nullptr, nullptr,
                                        &dt->lpTexture);
      if (FAILED(hr)) {
        dt->lpTexture = nullptr;
        ReportEC("D3DXCreateTextureFromFileEx Err %x %s", (unsigned)hr, szFile);
        TextureFailureBox();
        return hr;
      }
    }
    if (!dt->lpSurface && FAILED(dt->lpTexture->GetSurfaceLevel(0, &dt->lpSurface))) {
      dt->lpSurface = nullptr;
      return D3DERR_INVALIDCALL;
    }
    dt->lpTexture->GetLevelDesc(0, &dt->desc);
    lpSD->nWidth = bw;
    lpSD->nHeight = bh;
    lpSD->nTexWidth = (int)dt->desc.Width;
    lpSD->nTexHeight = (int)dt->desc.Height;
    if (nMirrorWidth > 0 || nMirrorHeight > 0) {
      DDSURFACEDATA temp{};
      // Mirroring draws from a second, plain copy of the file. The zero mirror sizes in this call
      // stop the recursion after one level.
      int code = DDCreateSurfaceFromFile(&temp, szFile, bColorKey, nBpp, nMemory, nMemType, 0, 0, 0, 0, 0);
      bool ok = code == 0 && DDCreateMirror(lpSD, &temp, nMirrorWidth, nMirrorHeight);
      // Runs on success and failure alike: the local record may be in g_TextureList, and a pointer
      // to it must not outlive this block.
      DDReleaseSurface(&temp);
      if (!ok) {
        ReportEC("CreateMirror Err");
        return 1;
      }
    }
    if (!bRestore && std::find(g_TextureList.begin(), g_TextureList.end(), lpSD) == g_TextureList.end())
      g_TextureList.push_back(lpSD);
  }
  lpSD->nMirrorWidth = nMirrorWidth;
  lpSD->nMirrorHeight = nMirrorHeight;
  lpSD->nMemory = nMemory;
  // The map is built after mirroring so that it matches the final pixels. When none is wanted, a
  // map from an earlier load is deleted and not left stale.
  if (bPalIndex && g_Bpp != 8 && !bNoTexture) {
    if (!DDBuildPalIndexMap(&dt->lpPalIndex, lpSD)) return LOADIMAGE_ERR;
  } else {
    delete[] dt->lpPalIndex;
    dt->lpPalIndex = nullptr;
  }
  return 0;
}

// Loads the file into an existing DirectDraw surface, both for the first load and for
// DDReloadSurface. Under Direct3D it succeeds at once without work, as D3DX fills the textures
// there.
bool CopyBitmap(DDSURFACEDATA *lpSD, const char *szFile, int nBpp, int bPalIndex, int nMirrorWidth, int nMirrorHeight) {
  if (lpDTCon) return true;
  if (!lpSD || !lpSD->lpDDHolder || !lpSD->lpDDHolder->lpSurface) return false;
  LoadedBitmap bmp;
  if (!bmp.Load(szFile)) return false;
  const int bw = bmp.Width(), bh = bmp.Height();
  IDirectDrawSurface7 *lpSurface = lpSD->lpDDHolder->lpSurface;

  // Pixels are written directly when nBpp is 8, and for files of 24 bits or more when it is 16,
  // where the key colour needs exact handling. Other pairs go through GDI.
  if (nBpp == 8 || (nBpp == 16 && bmp.Bits() >= 24)) {
    cSurfaceLock lock;
    if (!lock.Lock(lpSD)) return false;
    if (nBpp == 8) {
      if (lpSD->nWidth != bw || lpSD->nHeight != bh || bmp.Bits() != 8) {
        ECLogF("CopyBitmap Err %s Surface(%d,%d) Bmp(%d,%d)", szFile, lpSD->nWidth, lpSD->nHeight, bw, bh);
      } else {
        for (int y = 0; y < bh; ++y) std::memcpy((BYTE *)lock.m_lpBits + (ptrdiff_t)y * lock.m_nPitchBytes, bmp.Row(y), (size_t)bw);
      }
    } else {
      const PIXELFORMATINFO &pf = g_PixelFormat;
      const RGBTRIPLE key = g_DDContext ? g_DDContext->rgbTransmitExact : RGBTRIPLE{};
      const int step = bmp.Bits() / 8;
      const int w = std::min(bw, lpSD->nWidth), h = std::min(bh, lpSD->nHeight);
      for (int y = 0; y < h; ++y) {
        const BYTE *src = bmp.Row(y);
        WORD *dst = (WORD *)((BYTE *)lock.m_lpBits + (ptrdiff_t)y * lock.m_nPitchBytes);
        for (int x = 0; x < w; ++x) {
          const BYTE b = src[x * step], g = src[x * step + 1], r = src[x * step + 2];
          if (r == key.rgbtRed && g == key.rgbtGreen && b == key.rgbtBlue) {
            dst[x] = (WORD)g_ColorKey;
            continue;
          }
          // Scales 0..255 to the channel's range, rounding down: with a maximum of 31, 200 becomes
          // 200 * 31 / 255 = 24.
          DWORD rr = r * (DWORD)pf.nRMax / 255, gg = g * (DWORD)pf.nGMax / 255, bb = b * (DWORD)pf.nBMax / 255;
          DWORD px = (rr << pf.nRShift) | (gg << pf.nGShift) | (bb << pf.nBShift);
          if (px == g_ColorKey) {
            // An opaque pixel must never read as the key: one blue step away.
            bb = bb == (DWORD)pf.nBMax ? bb - 1 : bb + 1;
            px = (rr << pf.nRShift) | (gg << pf.nGShift) | (bb << pf.nBShift);
          }
          dst[x] = (WORD)px;
        }
      }
    }
    if (nMirrorWidth > 0 || nMirrorHeight > 0) MirrorCells(lock, lpSD->nWidth, lpSD->nHeight, nMirrorWidth, nMirrorHeight);
  } else {
    // Let GDI convert the pixels.
    HDC hdcSurface = nullptr;
    if (FAILED(lpSurface->GetDC(&hdcSurface))) return false;
    HDC hdcBitmap = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(hdcBitmap, (HGDIOBJ)bmp.hBitmap);
    BitBlt(hdcSurface, 0, 0, bw, bh, hdcBitmap, 0, 0, SRCCOPY);
    // The old object goes back first: GDI will not delete a bitmap still selected into a DC, and
    // bmp deletes its own at the end.
    SelectObject(hdcBitmap, old);
    DeleteDC(hdcBitmap);
    // The surface counts as locked while its DC is out, so the DC must be released before the Lock
    // for mirroring.
    lpSurface->ReleaseDC(hdcSurface);
    if (nMirrorWidth > 0 || nMirrorHeight > 0) {
      cSurfaceLock lock;
      if (!lock.Lock(lpSD)) return false;
      MirrorCells(lock, lpSD->nWidth, lpSD->nHeight, nMirrorWidth, nMirrorHeight);
    }
  }
  lpSD->nWidth = bw;
  lpSD->nHeight = bh;
  lpSD->nMirrorWidth = nMirrorWidth;
  lpSD->nMirrorHeight = nMirrorHeight;
  CopyName(lpSD->szFileName, szFile);
  if (bPalIndex && g_Bpp != 8) return DDBuildPalIndexMap(&lpSD->lpDDHolder->lpPalIndex, lpSD);
  delete[] lpSD->lpDDHolder->lpPalIndex;
  lpSD->lpDDHolder->lpPalIndex = nullptr;
  return true;
}

// Handles mirroring by width under Direct3D; a width of zero or a nonzero height returns true with
// nothing drawn.
bool DDCreateMirror(DDSURFACEDATA *lpDst, DDSURFACEDATA *lpSrc, int nCellWidth, int nCellHeight) {
  if (!lpDTCon || nCellWidth <= 0 || nCellHeight != 0) return true;
  if (!lpDst || !lpSrc || !lpDst->lpDT) return false;
  if (lpDst->lpDT->bRenderTarget) ClearRenderTarget(lpDst, lpDTCon->dwTransmit);
  const int cw = nCellWidth;
  // Cell i is drawn from its right edge with a negative width: with cw = 32, cell 1 fills x 32 to
  // 63 from source x 64 running left. The division leaves out a trailing part narrower than a
  // cell.
  for (int i = 0; i < lpSrc->nWidth / cw; ++i)
    DDStretchBlt(lpDst, i * cw, 0, cw, lpSrc->nHeight, lpSrc, (i + 1) * cw, 0, -cw, lpSrc->nHeight, 0);
  return true;
}

bool DDCheckSurfaceError(int nCode) {
  switch (nCode) {
    case CREATESURFACE_ERR: ECLog("CREATESURFACE_ERR"); return false;
    case LOADIMAGE_ERR: ECLog("LOADIMAGE_ERR"); return false;
    case SETCOLORKEY_ERR: ECLog("SETCOLORKEY_ERR"); return false;
    default: return true;
  }
}

// An index picks both a record and its definition, so the two arrays must be laid out alike. On a
// failure the surfaces already made stay, for the caller to release.
bool DDCreateSurfaces(DDSURFACEDATA *lpSurfaces, const int *lpIndices, int nCount) {
  if (!lpSurfaces || !g_lpDDSurfaceDefs) return false;
  for (int k = 0; k < nCount; ++k) {
    const int n = lpIndices[k];
    if (n < 0 || n >= g_nDDSurfaceCount) return false;
    DDSURFACEDATA *lpSD = &lpSurfaces[n];
    const DDSURFACEDEF &d = g_lpDDSurfaceDefs[n];
    // Must come first, as the creation functions overwrite the old pointers without releasing
    // them.
    DDReleaseSurface(lpSD);
    if (std::strcmp(d.szFileName, "E") == 0) {
      if (!DDCreateSurface(lpSD, d.nOffWidth, d.nOffHeight, d.bColorKey, d.nMemory, d.nMemType, d.bNoTexture, 0) &&
          !d.bMissingOk) {
        g_GfxNeighbours.ErrBox("メモリが不足しています！");
        RequestMainWindowClose();
        return false;
      }
    } else {
      int code = DDCreateSurfaceFromFile(lpSD, d.szFileName, d.bColorKey, g_Bpp, d.nMemory, d.nMemType, d.bNoTexture,
                                         d.bPalIndex, d.nMirrorWidth, d.nMirrorHeight, 0);
      DDCheckSurfaceError(code);
      // Every code but 0 is a surface that cannot be drawn from.
      if (code != 0 && !d.bMissingOk) {
        std::string text;
        StrFormat(text, "%s の読み込みに失敗！", d.szFileName);
        g_GfxNeighbours.ErrBox(text.c_str());
        return false;
      }
    }
  }
  return true;
}

namespace {

DDSURFACEDEF OffScreenDef(int bColorKey, int nMemory, int nMemType, int bNoTexture) {
  DDSURFACEDEF d{};
  d.bColorKey = bColorKey;
  d.nMemory = nMemory;
  d.nMemType = nMemType;
  d.bNoTexture = bNoTexture;
  return d;
}

}  // namespace

bool DDAddSurface(cVector<DDSURFACEDATA> &surfaces, cVector<DDSURFACEDEF> &defs, int nWidth, int nHeight,
                  int bColorKey, int nMemory, int nMemType, int bNoTexture) {
  // Growing the vector moves its records: the texture list must follow them.
  const uintptr_t oldBegin = (uintptr_t)surfaces.data(), oldEnd = oldBegin + surfaces.size() * sizeof(DDSURFACEDATA);
  surfaces.push_back(DDSURFACEDATA{});
  if ((uintptr_t)surfaces.data() != oldBegin)
    for (DDSURFACEDATA *&p : g_TextureList)
      if ((uintptr_t)p >= oldBegin && (uintptr_t)p < oldEnd)
        p = surfaces.data() + ((uintptr_t)p - oldBegin) / sizeof(DDSURFACEDATA);
  defs.push_back(OffScreenDef(bColorKey, nMemory, nMemType, bNoTexture));
  return DDCreateSurface(&surfaces.back(), nWidth, nHeight, bColorKey, nMemory, nMemType, bNoTexture, 0);
}

// Nothing repairs g_TextureList here, so this depends on list records keeping their address when
// others are added or inserted.
bool DDListAddSurface(cList<DDSURFACEDATA> &surfaces, cList<DDSURFACEDEF> &defs, int nWidth, int nHeight,
                      int bColorKey, int nMemory, int nMemType, int bNoTexture) {
  surfaces.push_back(DDSURFACEDATA{});
  defs.push_back(OffScreenDef(bColorKey, nMemory, nMemType, bNoTexture));
  return DDCreateSurface(&surfaces.back(), nWidth, nHeight, bColorKey, nMemory, nMemType, bNoTexture, 0);
}

// A negative position means the front, and one at or past the end means append. Both lists get the
// entry at the same place so that they stay in step.
bool DDListInsertSurface(cList<DDSURFACEDATA> &surfaces, cList<DDSURFACEDEF> &defs, int nPos, int nWidth,
                         int nHeight, int bColorKey, int nMemory, int nMemType, int bNoTexture) {
  if (nPos < 0) nPos = 0;
  if ((size_t)nPos >= surfaces.size())
    return DDListAddSurface(surfaces, defs, nWidth, nHeight, bColorKey, nMemory, nMemType, bNoTexture);
  surfaces.Insert(nPos, DDSURFACEDATA{});
  defs.Insert(nPos, OffScreenDef(bColorKey, nMemory, nMemType, bNoTexture));
  return DDCreateSurface(&surfaces.At(nPos), nWidth, nHeight, bColorKey, nMemory, nMemType, bNoTexture, 0);
}

// Finds the record by address. pExamined receives the number of records looked at: 3 when the
// third one matches, the full length when none does.
bool DDListRemoveSurface(cList<DDSURFACEDATA> &surfaces, cList<DDSURFACEDEF> &defs, DDSURFACEDATA *lpSD,
                         int *pExamined) {
  int pos = 0;
  for (auto it = surfaces.begin(); it != surfaces.end(); ++it, ++pos)
    if (&*it == lpSD) {
      if (pExamined) *pExamined = pos + 1;
      // Releasing needs the record, so it comes before the erase; afterwards lpSD no longer points
      // to a live record. The definition at the same position goes too.
      DDReleaseSurface(lpSD);
      surfaces.erase(it);
      defs.Erase(pos);
      return true;
    }
  if (pExamined) *pExamined = pos;
  return false;
}

// Frees what the record holds on either back-end and nulls the holder pointers, so that a second
// call does nothing. Name and sizes stay in the record.
void DDReleaseSurface(DDSURFACEDATA *lpSD) {
  if (!lpSD) return;
  if (DTDATA *dt = lpSD->lpDT) {
    // A record with lpAltSD set loses just its own DTDATA: the Direct3D objects, the list entry
    // and the index map are left alone.
    if (!lpSD->lpAltSD) {
      if (dt->lpTexture) dt->lpTexture->Release();
      if (dt->lpExtraSurface) dt->lpExtraSurface->Release();
      if (dt->lpVB) dt->lpVB->Release();
      if (dt->lpSystemSurface) dt->lpSystemSurface->Release();
      if (dt->lpSurface) dt->lpSurface->Release();
      g_TextureList.remove(lpSD);
      delete[] dt->lpPalIndex;
    }
    delete dt;
    lpSD->lpDT = nullptr;
  }
  if (DDDATA *dd = lpSD->lpDDHolder) {
    if (dd->lpSurface) dd->lpSurface->Release();
    delete[] dd->lpPalIndex;
    delete dd;
    lpSD->lpDDHolder = nullptr;
  }
}

void DDReleaseSurfaceVector(cVector<DDSURFACEDATA> &surfaces) {
  for (int i = 0; i < (int)surfaces.size(); ++i) DDReleaseSurface(&surfaces.At(i));
}

void DDReleaseSurfaceList(cList<DDSURFACEDATA> &surfaces) {
  for (DDSURFACEDATA &sd : surfaces) DDReleaseSurface(&sd);
}

// Refills an existing DirectDraw surface from the file named in its own record, with the mirror
// sizes kept there. A present lpPalIndex is the sign that the map must be rebuilt too.
bool DDReloadSurface(DDSURFACEDATA *lpSD, int nBpp) {
  if (lpDTCon) return true;
  if (!lpSD || !lpSD->lpDDHolder) return false;
  return CopyBitmap(lpSD, lpSD->szFileName, nBpp, lpSD->lpDDHolder->lpPalIndex != nullptr, lpSD->nMirrorWidth,
                    lpSD->nMirrorHeight);
}

// The flag is set when either side exceeds the limit; an equal size is not larger. Under Direct3D
// it is not written, so the caller must initialise it.
bool DDCheckBitmapSize(int *lpbLarger, const char *szFile, int nWidth, int nHeight) {
  if (lpDTCon) return true;
  LoadedBitmap bmp;
  if (!bmp.Load(szFile)) {
    *lpbLarger = 0;
    return false;
  }
  *lpbLarger = bmp.Width() > nWidth || bmp.Height() > nHeight;
  return true;
}

void DDFitTextureSize(int *lpnWidth, int *lpnHeight) {
  if (!lpDTCon) return;
  auto fit = [](int v) {
    // Zero, negatives and powers of two pass through. For 100, top stops at 64 and the result is
    // 128.
    if (v <= 0 || (v & (v - 1)) == 0) return v;
    int top = 1;
    while (top * 2 <= v) top *= 2;
    return top * 2;
  };
  if (lpDTCon->bPow2) {
    *lpnWidth = fit(*lpnWidth);
    *lpnHeight = fit(*lpnHeight);
  }
  // Done after the rounding, so with bPow2 the larger side is already a power of two: 128 by 64
  // becomes 128 by 128.
  if (lpDTCon->bSquareOnly) *lpnWidth = *lpnHeight = std::max(*lpnWidth, *lpnHeight);
}

bool DDCheckTextureSize(int nWidth, int nHeight) {
  if (!lpDTCon) return true;
  bool ok = true;
  if ((DWORD)nWidth > lpDTCon->caps.MaxTextureWidth) {
    ReportSurfaceLineOf("このビデオカードでは横幅が上限を超える画像はサポートされていません！",
                        "このビデオカードでは横幅%dを超える画像はサポートされていません！", (int)lpDTCon->caps.MaxTextureWidth);
    ok = false;
  }
  if ((DWORD)nHeight > lpDTCon->caps.MaxTextureHeight) {
    ReportSurfaceLineOf("このビデオカードでは縦幅が上限を超える画像はサポートされていません！",
                        "このビデオカードでは縦幅%dを超える画像はサポートされていません！", (int)lpDTCon->caps.MaxTextureHeight);
    ok = false;
  }
  return ok;
}
