// The D3DX9 subset the graphics layer uses: textures (empty, or from a .bmp file with a
// colour key turned into transparent black), a font drawing Shift-JIS text through a
// sprite, and the sprite itself.
#pragma once

#include "platform/d3d9.h"

#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_FILTER_NONE 1

// The texture has at least the asked size (the caller fits it to the device's rules);
// levels must be 1.
HRESULT D3DXCreateTexture(IDirect3DDevice9 *pDevice, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9 **ppTexture);
// The bitmap lands unscaled at the top-left of level 0 (filter D3DX_FILTER_NONE); a pixel
// whose colour equals colorKey (an opaque ARGB value; 0 for none) becomes 0. pSrcInfo and
// pPalette must be null.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9 *pDevice, const char *pSrcFile, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, void *pSrcInfo, void *pPalette,
                                     IDirect3DTexture9 **ppTexture);

#define D3DXSPRITE_ALPHABLEND 0x00000010
#define D3DXSPRITE_SORT_TEXTURE 0x00000800

// Text is drawn on the device's render target 0.
class ID3DXSprite : public IUnknown {
public:
  virtual HRESULT Begin(DWORD flags) = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};
HRESULT D3DXCreateSprite(IDirect3DDevice9 *pDevice, ID3DXSprite **ppSprite);

struct D3DXFONT_DESCA {
  INT Height;  // character cell height in pixels
  UINT Width;
  UINT Weight;
  UINT MipLevels;
  BOOL Italic;
  BYTE CharSet;
  BYTE OutputPrecision;
  BYTE Quality;
  BYTE PitchAndFamily;
  char FaceName[32];  // Shift-JIS, NUL-terminated within the 32 bytes
};
typedef D3DXFONT_DESCA D3DXFONT_DESC;

// DrawTextA formats.
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400

class ID3DXFont : public IUnknown {
public:
  // Draws Shift-JIS text (count -1: up to the NUL) with its top-left at pRect's
  // left/top, glyphs antialiased and blended in color; with DT_CALCRECT only measures,
  // setting right/bottom. Returns the text height, 0 on failure.
  virtual INT DrawTextA(ID3DXSprite *pSprite, const char *pString, INT count, RECT *pRect, DWORD format,
                        D3DCOLOR color) = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};
HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9 *pDevice, const D3DXFONT_DESCA *pDesc, ID3DXFont **ppFont);
inline HRESULT D3DXCreateFontIndirect(IDirect3DDevice9 *pDevice, const D3DXFONT_DESC *pDesc, ID3DXFont **ppFont) {
  return D3DXCreateFontIndirectA(pDevice, pDesc, ppFont);
}
