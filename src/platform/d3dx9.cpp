// The D3DX subset over the device stand-in.
#include "platform/d3dx9.h"

#include <atomic>
#include <cstring>

#include "platform/d3d9_internal.h"
#include "platform/gfx_internal.h"

namespace {

// Implements textures, a sprite and a font on top of the device and the software drawing core. The
// texture functions check their arguments and have the device create a single level; the file
// loader then converts the bitmap into it pixel by pixel. Text goes straight to render target 0,
// so a sprite passed to the font contributes only its lost flag and Begin need not be open. Sprite
// and font each hold a device reference, and after OnLostDevice they refuse work until
// OnResetDevice finds the device usable again.
class Sprite : public ID3DXSprite {
public:
  std::atomic<ULONG> m_nRef{1};
  IDirect3DDevice9 *m_pDevice;
  bool m_bBegun = false;
  bool m_bLost = false;

  explicit Sprite(IDirect3DDevice9 *dev) : m_pDevice(dev) { dev->AddRef(); }
  ~Sprite() override { m_pDevice->Release(); }
  ULONG AddRef() override { return ++m_nRef; }
  ULONG Release() override {
    // The count is kept in a local because the object, and m_nRef with it, may be gone by the
    // return.
    ULONG n = --m_nRef;
    if (n == 0) delete this;
    return n;
  }
  HRESULT Begin(DWORD) override {
    if (m_bBegun || m_bLost) return D3DERR_INVALIDCALL;
    m_bBegun = true;
    return D3D_OK;
  }
  HRESULT End() override {
    if (!m_bBegun) return D3DERR_INVALIDCALL;
    m_bBegun = false;
    return D3D_OK;
  }
  HRESULT OnLostDevice() override {
    m_bLost = true;
    // Loss also closes an open Begin, so a later End is refused and drawing must start again with
    // Begin after the reset.
    m_bBegun = false;
    return D3D_OK;
  }
  HRESULT OnResetDevice() override {
    // While the device is still lost the flag stays set, so the caller can simply try again later.
    if (gfx::DeviceLost(m_pDevice)) return D3DERR_DEVICELOST;
    m_bLost = false;
    return D3D_OK;
  }
};

// Antialiased glyphs of small cells come out faint (a 9-dot line is barely
// legible): up to this height device text takes the monochrome glyphs that GDI
// text draws, so both back-ends give the same sharp small text.
constexpr int kSharpGlyphsUpTo = 20;

class Font : public ID3DXFont {
public:
  std::atomic<ULONG> m_nRef{1};
  IDirect3DDevice9 *m_pDevice;
  gfx::TextStyle m_Style;
  bool m_bLost = false;

  Font(IDirect3DDevice9 *dev, const D3DXFONT_DESCA &d) : m_pDevice(dev) {
    dev->AddRef();
    // strnlen stops at 32 bytes, so a name that fills the array without a NUL is not read past its
    // end.
    m_Style.face.assign(d.FaceName, strnlen(d.FaceName, sizeof d.FaceName));
    // The sign of the height is dropped: -12 and 12 both give 12-pixel cells, which also count as
    // sharp.
    m_Style.height = d.Height < 0 ? -d.Height : d.Height;
    m_Style.width = (int)d.Width;
    m_Style.mono = false;
    m_Style.sharp = m_Style.height <= kSharpGlyphsUpTo;
  }
  ~Font() override { m_pDevice->Release(); }
  ULONG AddRef() override { return ++m_nRef; }
  ULONG Release() override {
    ULONG n = --m_nRef;
    if (n == 0) delete this;
    return n;
  }

  // Returns the line count times the cell height, whether drawing or measuring. Lost objects and
  // null arguments give 0.
  INT DrawTextA(ID3DXSprite *pSprite, const char *text, INT count, RECT *r, DWORD format, D3DCOLOR color) override {
    if (!text || !r || m_bLost) return 0;
    Sprite *sp = static_cast<Sprite *>(pSprite);
    if (sp && sp->m_bLost) return 0;
    int len = count < 0 ? (int)strlen(text) : count;
    int lines = 1;
    // Each newline adds a line, a trailing one too: "a\nb" at height 16 gives 32.
    for (int i = 0; i < len; ++i) lines += text[i] == '\n';
    int h = lines * m_Style.height;
    if (format & DT_CALCRECT) {
      // Measuring uses an empty canvas, so it needs no render target.
      draw::Canvas none;
      r->right = r->left + gfx::DrawText(none, 0, 0, text, len, m_Style, false);
      r->bottom = r->top + h;
      return h;
    }
    const draw::Canvas *rt = gfx::RenderTargetCanvas(m_pDevice);
    if (!rt) return 0;
    // The colour goes into a copy, leaving the font's own style unchanged between calls.
    gfx::TextStyle st = m_Style;
    st.argb = color;
    gfx::DrawText(*rt, r->left, r->top, text, len, st, true);
    return h;
  }
  HRESULT OnLostDevice() override {
    m_bLost = true;
    return D3D_OK;
  }
  HRESULT OnResetDevice() override {
    if (gfx::DeviceLost(m_pDevice)) return D3DERR_DEVICELOST;
    m_bLost = false;
    return D3D_OK;
  }
};

}  // namespace

HRESULT D3DXCreateTexture(IDirect3DDevice9 *pDevice, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9 **ppTexture) {
  if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  // Both 0 and 1 are accepted, and either way one level is created.
  if (levels > 1) return D3DERR_INVALIDCALL;
  return pDevice->CreateTexture(width, height, 1, usage, format, pool, ppTexture, nullptr);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9 *pDevice, const char *pSrcFile, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD, D3DCOLOR colorKey, void *pSrcInfo, void *pPalette,
                                     IDirect3DTexture9 **ppTexture) {
  if (!pDevice || !pSrcFile || !ppTexture || pSrcInfo || pPalette) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  if (mipLevels > 1 && mipLevels != D3DX_DEFAULT) return D3DERR_INVALIDCALL;
  if (filter != D3DX_FILTER_NONE) return D3DERR_INVALIDCALL;
  draw::Bitmap bmp;
  // The file is loaded before the texture is created, so an unreadable file leaves nothing to
  // release.
  if (!draw::LoadBMPFile(pSrcFile, &bmp)) return D3DERR_INVALIDCALL;
  UINT w = (width == 0 || width == D3DX_DEFAULT) ? (UINT)bmp.width : width;
  UINT h = (height == 0 || height == D3DX_DEFAULT) ? (UINT)bmp.height : height;
  IDirect3DTexture9 *tex = nullptr;
  HRESULT hr = pDevice->CreateTexture(w, h, 1, usage, format, pool, &tex, nullptr);
  if (FAILED(hr)) return hr;
  const draw::Canvas *dst = gfx::TextureCanvas(tex);
  draw::Canvas src = bmp.View();
  uint32_t table[256];
  // Indices beyond the bitmap's own colours become opaque black, so any 8-bit pixel finds a
  // defined entry.
  for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | (i < (int)bmp.colors.size() ? bmp.colors[i] : 0);
  src.palette = table;
  // Only the overlap is copied: a 100-wide bitmap in a 128-wide texture writes columns 0 to 99.
  int cw = std::min<int>((int)w, bmp.width), ch = std::min<int>((int)h, bmp.height);
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      // The bitmap's rows run bottom-up.
      uint32_t argb = draw::RawToARGB(src.format, draw::ReadRaw(src, x, bmp.height - 1 - y), src.palette) | 0xFF000000u;
      // Both sides are compared with alpha forced to 255, so the key's own alpha byte does not
      // matter.
      uint32_t out = (colorKey && argb == (colorKey | 0xFF000000u)) ? 0 : draw::ARGBToRaw(dst->format, argb);
      draw::WriteRaw(*dst, x, y, out);
    }
  *ppTexture = tex;
  return D3D_OK;
}

HRESULT D3DXCreateSprite(IDirect3DDevice9 *pDevice, ID3DXSprite **ppSprite) {
  if (!pDevice || !ppSprite) return D3DERR_INVALIDCALL;
  *ppSprite = new Sprite(pDevice);
  return D3D_OK;
}

HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9 *pDevice, const D3DXFONT_DESCA *pDesc, ID3DXFont **ppFont) {
  if (!ppFont) return D3DERR_INVALIDCALL;
  *ppFont = nullptr;
  // Height 0 is refused, as the cell height is the basis of the line measurement.
  if (!pDevice || !pDesc || pDesc->Height == 0) return D3DERR_INVALIDCALL;
  *ppFont = new Font(pDevice, *pDesc);
  return D3D_OK;
}
