// DirectDraw 7 over the software core.
#include "platform/ddraw.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/gfx_internal.h"

// Implements a display object, its surfaces, palettes and clippers over software images. The
// display object holds the current mode and a list of its surfaces; each surface in turn holds a
// reference to the display object, which therefore outlives them. Drawing goes through Blt,
// BltFast, a lock or a DC, which exclude one another on a surface, and a change to the primary is
// then handed to the presenter by Show. A surface-loss event marks the listed surfaces lost, and
// they refuse drawing until Restore is called on each.
const GUID IID_IDirectDraw7 = {0x51560007, 0x0001, 0x0007, {0x51, 0x56, 0x44, 0x44, 0x52, 0x41, 0x57, 0x37}};

namespace {

class DDrawObject;

// Depths other than 8, 16 and 24 become 32-bit X8R8G8B8.
draw::Format FormatForBpp(int bpp) {
  switch (bpp) {
    case 8: return draw::Format::P8;
    case 16: return draw::Format::R5G6B5;
    case 24: return draw::Format::R8G8B8;
    default: return draw::Format::X8R8G8B8;
  }
}

// The structure is cleared first, so an 8-bit format reports zero masks and the alpha mask stays
// zero for RGB.
void FillPixelFormat(draw::Format f, DDPIXELFORMAT *pf) {
  memset(pf, 0, sizeof *pf);
  pf->dwSize = sizeof *pf;
  pf->dwRGBBitCount = draw::BytesPerPixel(f) * 8;
  if (f == draw::Format::P8) {
    pf->dwFlags = DDPF_PALETTEINDEXED8;
    return;
  }
  pf->dwFlags = DDPF_RGB;
  if (f == draw::Format::R5G6B5) {
    pf->dwRBitMask = 0xF800; pf->dwGBitMask = 0x07E0; pf->dwBBitMask = 0x001F;
  } else {
    pf->dwRBitMask = 0xFF0000; pf->dwGBitMask = 0xFF00; pf->dwBBitMask = 0xFF;
  }
}

// Keeps each colour as the caller gave it and as ARGB, the form a canvas palette points to.
// Surfaces read m_ARGB directly, so SetEntries affects later drawing without setting the palette
// again.
class DDPalette : public IDirectDrawPalette {
public:
  std::atomic<ULONG> m_nRef{1};
  uint32_t m_ARGB[256] = {};
  PALETTEENTRY m_Entries[256] = {};

  ULONG AddRef() override { return ++m_nRef; }
  ULONG Release() override {
    ULONG n = --m_nRef;
    if (n == 0) delete this;
    return n;
  }
  HRESULT SetEntries(DWORD, DWORD start, DWORD count, const PALETTEENTRY *e) override {
    // Testing start first keeps 256 - start from wrapping. Start 250 with count 10 is refused, as
    // only 6 entries remain.
    if (!e || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
    for (DWORD i = 0; i < count; ++i) {
      m_Entries[start + i] = e[i];
      // Alpha is forced to 255: red 0x12, green 0x34, blue 0x56 is stored as 0xFF123456.
      m_ARGB[start + i] = 0xFF000000u | (uint32_t)e[i].peRed << 16 | (uint32_t)e[i].peGreen << 8 | e[i].peBlue;
    }
    return DD_OK;
  }
};

// The window is only recorded; what changes Blt is whether a clipper is attached at all.
class DDClipper : public IDirectDrawClipper {
public:
  std::atomic<ULONG> m_nRef{1};
  HWND m_hWnd = nullptr;
  ULONG AddRef() override { return ++m_nRef; }
  ULONG Release() override {
    ULONG n = --m_nRef;
    if (n == 0) delete this;
    return n;
  }
  HRESULT SetHWnd(DWORD, HWND hWnd) override {
    m_hWnd = hWnd;
    return DD_OK;
  }
};

// A surface owns its image and references to its palette, clipper and back buffer. m_bLocked and
// m_hDC mark outstanding access to the pixels, during which drawing and flipping are refused.
class DDSurface : public IDirectDrawSurface7 {
public:
  std::atomic<ULONG> m_nRef{1};
  DDrawObject *m_pOwner;
  draw::Image m_Image;
  DWORD m_dwCaps = 0;
  bool m_bVideo = false;
  // Bytes charged to the video budget, refunded by the destructor. It stays 0 for system memory,
  // the primary and its back buffer.
  int64_t m_nCharged = 0;
  bool m_bLost = false;
  bool m_bLocked = false;
  bool m_bHasKey = false;
  // A raw pixel value in this surface's format, compared before any conversion to the target's
  // format.
  uint32_t m_Key = 0;
  DDPalette *m_pPalette = nullptr;
  DDClipper *m_pClipper = nullptr;
  DDSurface *m_pBack = nullptr;  // the flipping back buffer of a primary
  bool m_bPrimary = false;
  HDC m_hDC = nullptr;

  DDSurface(DDrawObject *owner);
  ~DDSurface() override;
  ULONG AddRef() override { return ++m_nRef; }
  ULONG Release() override {
    ULONG n = --m_nRef;
    if (n == 0) delete this;
    return n;
  }

  draw::Canvas Canvas() const;
  void Show();

  HRESULT Blt(RECT *lpDestRect, IDirectDrawSurface7 *lpSrc, RECT *lpSrcRect, DWORD dwFlags, DDBLTFX *lpFx) override;
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7 *lpSrc, RECT *lpSrcRect, DWORD dwTrans) override;
  HRESULT Flip(IDirectDrawSurface7 *, DWORD) override;
  HRESULT GetAttachedSurface(DDSCAPS2 *lpCaps, IDirectDrawSurface7 **lplp) override {
    if (!lplp) return DDERR_INVALIDPARAMS;
    *lplp = nullptr;
    if (!lpCaps || !(lpCaps->dwCaps & DDSCAPS_BACKBUFFER) || !m_pBack) return DDERR_INVALIDPARAMS;
    // The caller gets a reference of its own and must release it; the primary keeps the one it
    // holds.
    m_pBack->AddRef();
    *lplp = m_pBack;
    return DD_OK;
  }
  HRESULT GetDC(HDC *lphDC) override {
    if (!lphDC) return DDERR_INVALIDPARAMS;
    *lphDC = nullptr;
    if (m_bLost) return DDERR_SURFACELOST;
    // One DC at a time, and none during a lock.
    if (m_hDC || m_bLocked) return DDERR_GENERIC;
    m_hDC = gfx::CreateSurfaceDC(Canvas());
    *lphDC = m_hDC;
    return m_hDC ? DD_OK : DDERR_GENERIC;
  }
  HRESULT ReleaseDC(HDC hDC) override {
    if (!m_hDC || hDC != m_hDC) return DDERR_INVALIDPARAMS;
    gfx::DeleteSurfaceDC(m_hDC);
    m_hDC = nullptr;
    // Drawing through the DC bypasses Blt, so the primary is presented here, when the caller is
    // finished.
    if (m_bPrimary) Show();
    return DD_OK;
  }
  HRESULT GetPixelFormat(DDPIXELFORMAT *pf) override {
    if (!pf) return DDERR_INVALIDPARAMS;
    FillPixelFormat(m_Image.canvas.format, pf);
    return DD_OK;
  }
  HRESULT GetSurfaceDesc(DDSURFACEDESC2 *d) override {
    if (!d) return DDERR_INVALIDPARAMS;
    memset(d, 0, sizeof *d);
    d->dwSize = sizeof *d;
    d->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d->dwWidth = m_Image.canvas.width;
    d->dwHeight = m_Image.canvas.height;
    d->lPitch = m_Image.canvas.pitch;
    d->ddsCaps.dwCaps = m_dwCaps;
    FillPixelFormat(m_Image.canvas.format, &d->ddpfPixelFormat);
    return DD_OK;
  }
  HRESULT IsLost() override { return m_bLost ? DDERR_SURFACELOST : DD_OK; }
  // Flags are ignored, including the wait flag: a busy surface fails at once. The returned pitch,
  // not the width, must be used to step between rows.
  HRESULT Lock(RECT *lpRect, DDSURFACEDESC2 *d, DWORD, HANDLE) override {
    if (!d || lpRect) return DDERR_INVALIDPARAMS;
    if (m_bLost) return DDERR_SURFACELOST;
    if (m_bLocked || m_hDC) return DDERR_GENERIC;
    GetSurfaceDesc(d);
    d->lpSurface = m_Image.canvas.bits;
    m_bLocked = true;
    return DD_OK;
  }
  HRESULT Unlock(RECT *) override {
    if (!m_bLocked) return DDERR_INVALIDPARAMS;
    m_bLocked = false;
    // Pixels written through the locked pointer reach the screen only at this point.
    if (m_bPrimary) Show();
    return DD_OK;
  }
  HRESULT Restore() override {
    if (!m_bLost) return DD_OK;
    m_bLost = false;
    // Video memory comes back empty; system memory keeps its pixels.
    if (m_bVideo || m_bPrimary) m_Image.Clear();
    return DD_OK;
  }
  HRESULT SetClipper(IDirectDrawClipper *c) override {
    if (m_pClipper) m_pClipper->Release();
    m_pClipper = static_cast<DDClipper *>(c);
    if (m_pClipper) m_pClipper->AddRef();
    return DD_OK;
  }
  // A null key removes the colour key. Only the low value is used, so a key is one colour and not
  // a range.
  HRESULT SetColorKey(DWORD dwFlags, DDCOLORKEY *key) override {
    if (!(dwFlags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
    m_bHasKey = key != nullptr;
    m_Key = key ? key->dwColorSpaceLowValue : 0;
    return DD_OK;
  }
  HRESULT SetPalette(IDirectDrawPalette *p) override {
    // Only 8-bit surfaces take a palette; the others hold their colours in the pixels.
    if (m_Image.canvas.format != draw::Format::P8) return DDERR_GENERIC;
    if (m_pPalette) m_pPalette->Release();
    m_pPalette = static_cast<DDPalette *>(p);
    if (m_pPalette) m_pPalette->AddRef();
    return DD_OK;
  }
};

class DDrawObject : public IDirectDraw7 {
public:
  std::atomic<ULONG> m_nRef{1};
  // Pointers without references: surfaces add themselves on construction and remove themselves on
  // destruction.
  std::vector<DDSurface *> m_Surfaces;
  // The mode sets the size of the primary and the format of every new surface. Changing it leaves
  // existing surfaces as they are.
  int m_nWidth = 640, m_nHeight = 480, m_nBpp;
  bool m_bModeSet = false;
  DDSurface *m_pPrimary = nullptr;

  DDrawObject() : m_nBpp(gfx::GetLimits().desktopBpp) {
    // The lambda captures nothing and gets this object back as its void pointer. It only sets
    // flags; pixels are dealt with in Restore.
    gfx::RegisterFaultTarget(this, [](void *o, gfx::FaultEvent e) {
      if (e != gfx::FAULT_SURFACE_LOSS) return;
      for (DDSurface *s : static_cast<DDrawObject *>(o)->m_Surfaces) s->m_bLost = true;
    });
  }
  // Ends the registration made in the constructor, which holds a bare pointer to this object.
  ~DDrawObject() override { gfx::UnregisterFaultTarget(this); }
  ULONG AddRef() override { return ++m_nRef; }
  ULONG Release() override {
    ULONG n = --m_nRef;
    if (n == 0) delete this;
    return n;
  }

  // The fallback for 8-bit surfaces without a palette of their own; null when there is no primary
  // or it has none.
  const uint32_t *PrimaryPalette() const {
    return m_pPrimary && m_pPrimary->m_pPalette ? m_pPrimary->m_pPalette->m_ARGB : nullptr;
  }

  HRESULT CreateClipper(DWORD, IDirectDrawClipper **pp, IUnknown *) override {
    if (!pp) return DDERR_INVALIDPARAMS;
    *pp = new DDClipper();
    return DD_OK;
  }
  HRESULT CreatePalette(DWORD dwFlags, PALETTEENTRY *e, IDirectDrawPalette **pp, IUnknown *) override {
    if (!pp) return DDERR_INVALIDPARAMS;
    *pp = nullptr;
    if (!(dwFlags & DDPCAPS_8BIT) || !e) return DDERR_INVALIDPARAMS;
    DDPalette *p = new DDPalette();
    // The result needs no check: e is not null here, and 0 to 255 is a valid range.
    p->SetEntries(0, 0, 256, e);
    *pp = p;
    return DD_OK;
  }
  HRESULT CreateSurface(DDSURFACEDESC2 *d, IDirectDrawSurface7 **pp, IUnknown *) override;
  HRESULT FlipToGDISurface() override { return DD_OK; }
  HRESULT RestoreDisplayMode() override {
    m_bModeSet = false;
    m_nBpp = gfx::GetLimits().desktopBpp;
    m_nWidth = 640;
    m_nHeight = 480;
    return DD_OK;
  }
  HRESULT SetCooperativeLevel(HWND, DWORD dwFlags) override {
    if (!(dwFlags & (DDSCL_NORMAL | DDSCL_EXCLUSIVE))) return DDERR_INVALIDPARAMS;
    return DD_OK;
  }
  // Records the mode for surfaces created later; the refresh rate and flags are ignored.
  HRESULT SetDisplayMode(DWORD w, DWORD h, DWORD bpp, DWORD, DWORD) override {
    if (w == 0 || h == 0 || w > 4096 || h > 4096) return DDERR_INVALIDPARAMS;
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return DDERR_INVALIDPARAMS;
    m_nWidth = (int)w;
    m_nHeight = (int)h;
    m_nBpp = (int)bpp;
    m_bModeSet = true;
    return DD_OK;
  }
  HRESULT WaitForVerticalBlank(DWORD, HANDLE) override { return DD_OK; }
  HRESULT GetAvailableVidMem(DDSCAPS2 *, DWORD *lpdwTotal, DWORD *lpdwFree) override {
    const gfx::Limits &l = gfx::GetLimits();
    // A negative budget means none is set, and 256 << 20 = 268435456 bytes is reported instead.
    int64_t total = l.videoBudget >= 0 ? l.videoBudget : (int64_t)256 << 20;
    int64_t left = total - l.videoUsed;
    if (lpdwTotal) *lpdwTotal = (DWORD)std::min<int64_t>(total, 0xFFFFFFFF);
    // Use may exceed the total, so a negative remainder is reported as 0 and not as a huge
    // unsigned number.
    if (lpdwFree) *lpdwFree = (DWORD)std::clamp<int64_t>(left, 0, 0xFFFFFFFF);
    return DD_OK;
  }
  HRESULT GetMonitorFrequency(DWORD *lpdwFrequency) override {
    if (!lpdwFrequency) return DDERR_INVALIDPARAMS;
    *lpdwFrequency = gfx::GetLimits().refreshRate;
    return DD_OK;
  }
};

DDSurface::DDSurface(DDrawObject *owner) : m_pOwner(owner) {
  // This reference keeps the owner alive for Canvas and the destructor, even after the program
  // releases its own.
  owner->AddRef();
  owner->m_Surfaces.push_back(this);
}

DDSurface::~DDSurface() {
  if (m_hDC) gfx::DeleteSurfaceDC(m_hDC);
  if (m_nCharged) gfx::RefundVideo(m_nCharged);
  if (m_pPalette) m_pPalette->Release();
  if (m_pClipper) m_pClipper->Release();
  if (m_pBack) m_pBack->Release();
  auto &v = m_pOwner->m_Surfaces;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  if (m_pOwner->m_pPrimary == this) m_pOwner->m_pPrimary = nullptr;
  // This must come last: it may delete the owner, whose list and primary pointer are used just
  // above.
  m_pOwner->Release();
}

draw::Canvas DDSurface::Canvas() const {
  draw::Canvas c = m_Image.canvas;
  // An 8-bit surface uses its own palette first, then the primary's. The lookup is made on each
  // call, so a newly set palette takes effect at once.
  if (c.format == draw::Format::P8) c.palette = m_pPalette ? m_pPalette->m_ARGB : m_pOwner->PrimaryPalette();
  return c;
}

void DDSurface::Show() {
  // Does nothing for other surfaces, so drawing methods can call it unconditionally.
  if (m_bPrimary && !m_bLost) gfx::PresentCanvas(Canvas());
}

// The primary takes its size from the display mode, other surfaces from the descriptor. Both use
// the format of the current depth.
HRESULT DDrawObject::CreateSurface(DDSURFACEDESC2 *d, IDirectDrawSurface7 **pp, IUnknown *) {
  if (!pp || !d || !(d->dwFlags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
  *pp = nullptr;
  DWORD caps = d->ddsCaps.dwCaps;
  draw::Format f = FormatForBpp(m_nBpp);
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    // One primary at a time; the destructor clears m_pPrimary, after which another can be created.
    if (m_pPrimary) return DDERR_GENERIC;
    DDSurface *s = new DDSurface(this);
    s->m_bPrimary = true;
    s->m_dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY | (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX));
    s->m_Image.Create(f, m_nWidth, m_nHeight);
    m_pPrimary = s;
    // Exactly one back buffer is made, even when a higher count is asked for.
    if ((caps & DDSCAPS_FLIP) && (d->dwFlags & DDSD_BACKBUFFERCOUNT) && d->dwBackBufferCount >= 1) {
      DDSurface *b = new DDSurface(this);
      b->m_dwCaps = DDSCAPS_BACKBUFFER | DDSCAPS_VIDEOMEMORY | DDSCAPS_FLIP;
      b->m_bVideo = true;
      b->m_Image.Create(f, m_nWidth, m_nHeight);
      // The primary takes over the back buffer's initial reference and releases it in its
      // destructor.
      s->m_pBack = b;
    }
    *pp = s;
    return DD_OK;
  }
  if (!(d->dwFlags & DDSD_WIDTH) || !(d->dwFlags & DDSD_HEIGHT) || d->dwWidth == 0 || d->dwHeight == 0 ||
      d->dwWidth > 16384 || d->dwHeight > 16384)
    return DDERR_INVALIDPARAMS;
  // Anything not explicitly asked for in system memory counts as video memory.
  bool system = (caps & DDSCAPS_SYSTEMMEMORY) != 0;
  // Rows are padded to 4 bytes: 101 pixels at 16 bits take 204 bytes, so 10 rows cost 2040.
  int64_t bytes = (int64_t)draw::PitchFor(f, (int)d->dwWidth) * d->dwHeight;
  if (!system && !gfx::ChargeVideo(bytes)) return DDERR_OUTOFVIDEOMEMORY;
  DDSurface *s = new DDSurface(this);
  s->m_bVideo = !system;
  // Recorded before the image is created, so that the Release on failure refunds the charge.
  s->m_nCharged = system ? 0 : bytes;
  s->m_dwCaps = DDSCAPS_OFFSCREENPLAIN | (system ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY);
  if (!s->m_Image.Create(f, (int)d->dwWidth, (int)d->dwHeight)) {
    s->Release();
    return DDERR_OUTOFMEMORY;
  }
  *pp = s;
  return DD_OK;
}

// Empty rectangles pass, and right and bottom may equal the size because they are exclusive.
bool RectInside(const RECT &r, int w, int h) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= w && r.bottom <= h;
}

HRESULT DDSurface::Blt(RECT *lpDestRect, IDirectDrawSurface7 *lpSrc, RECT *lpSrcRect, DWORD dwFlags, DDBLTFX *fx) {
  RECT dr = lpDestRect ? *lpDestRect : RECT{0, 0, m_Image.canvas.width, m_Image.canvas.height};
  if (m_bLost) return DDERR_SURFACELOST;
  if (m_bLocked || m_hDC) return DDERR_GENERIC;
  // A clipper limits the drawing to the surface; without one the rectangle must fit.
  if (m_pClipper) {
    RECT c = dr;
    c.left = std::max<LONG>(c.left, 0);
    c.top = std::max<LONG>(c.top, 0);
    c.right = std::min<LONG>(c.right, m_Image.canvas.width);
    c.bottom = std::min<LONG>(c.bottom, m_Image.canvas.height);
    // Only fills use the clipped rectangle. Shrinking the target of a stretch would change its
    // scale, so a source blit keeps the full rectangle and Stretch skips the pixels outside.
    if (!lpSrc || (dwFlags & DDBLT_COLORFILL)) dr = c;
  } else if (!RectInside(dr, m_Image.canvas.width, m_Image.canvas.height)) {
    return DDERR_INVALIDPARAMS;
  }
  // A fill takes precedence over any source passed. The colour is a raw pixel value, written
  // without conversion.
  if (dwFlags & DDBLT_COLORFILL) {
    if (!fx) return DDERR_INVALIDPARAMS;
    draw::Fill(m_Image.canvas, dr.left, dr.top, dr.right - dr.left, dr.bottom - dr.top, fx->dwFillColor);
    Show();
    return DD_OK;
  }
  DDSurface *src = static_cast<DDSurface *>(lpSrc);
  if (!src) return DDERR_INVALIDPARAMS;
  if (src->m_bLost) return DDERR_SURFACELOST;
  if (src->m_bLocked || src->m_hDC) return DDERR_GENERIC;
  RECT sr = lpSrcRect ? *lpSrcRect : RECT{0, 0, src->m_Image.canvas.width, src->m_Image.canvas.height};
  // The source rectangle must fit even when the target has a clipper.
  if (!RectInside(sr, src->m_Image.canvas.width, src->m_Image.canvas.height)) return DDERR_INVALIDPARAMS;
  // Asking for keying on a source that has no key gives a plain copy.
  bool keyed = (dwFlags & DDBLT_KEYSRC) && src->m_bHasKey;
  // The source canvas carries its palette for conversion to another format. Equal sizes are copied
  // one to one.
  draw::Stretch(m_Image.canvas, dr.left, dr.top, dr.right - dr.left, dr.bottom - dr.top, src->Canvas(), sr.left,
                sr.top, sr.right - sr.left, sr.bottom - sr.top, keyed ? &src->m_Key : nullptr);
  Show();
  return DD_OK;
}

// Copies without scaling and ignores any clipper, so the whole rectangle must fit the target.
HRESULT DDSurface::BltFast(DWORD x, DWORD y, IDirectDrawSurface7 *lpSrc, RECT *lpSrcRect, DWORD dwTrans) {
  DDSurface *src = static_cast<DDSurface *>(lpSrc);
  if (!src) return DDERR_INVALIDPARAMS;
  if (m_bLost || src->m_bLost) return DDERR_SURFACELOST;
  if (m_bLocked || m_hDC || src->m_bLocked || src->m_hDC) return DDERR_GENERIC;
  RECT sr = lpSrcRect ? *lpSrcRect : RECT{0, 0, src->m_Image.canvas.width, src->m_Image.canvas.height};
  if (!RectInside(sr, src->m_Image.canvas.width, src->m_Image.canvas.height)) return DDERR_INVALIDPARAMS;
  int w = sr.right - sr.left, h = sr.bottom - sr.top;
  // The 64-bit sum cannot wrap: a coordinate of -1 arrives as 4294967295 and is refused.
  if ((int64_t)x + w > m_Image.canvas.width || (int64_t)y + h > m_Image.canvas.height) return DDERR_INVALIDPARAMS;
  bool keyed = (dwTrans & DDBLTFAST_SRCCOLORKEY) && src->m_bHasKey;
  draw::Copy(m_Image.canvas, (int)x, (int)y, src->Canvas(), sr.left, sr.top, w, h, keyed ? &src->m_Key : nullptr);
  Show();
  return DD_OK;
}

HRESULT DDSurface::Flip(IDirectDrawSurface7 *, DWORD) {
  if (!m_bPrimary || !m_pBack) return DDERR_GENERIC;
  if (m_bLost || m_pBack->m_bLost) return DDERR_SURFACELOST;
  if (m_bLocked || m_pBack->m_bLocked || m_hDC || m_pBack->m_hDC) return DDERR_GENERIC;
  // Only the images change places. The surface objects keep their roles, palettes and keys, so a
  // pointer from GetAttachedSurface still means the back buffer, now holding the former front
  // image.
  std::swap(m_Image, m_pBack->m_Image);
  Show();
  return DD_OK;
}

}  // namespace

// Accepts only a null lpGuid and the IDirectDraw7 id. The caller owns the single initial
// reference; the cast fixes which interface pointer is stored in the void pointer.
HRESULT DirectDrawCreateEx(GUID *lpGuid, void **lplpDD, REFIID iid, IUnknown *) {
  if (!lplpDD) return DDERR_INVALIDPARAMS;
  *lplpDD = nullptr;
  if (lpGuid || memcmp(&iid, &IID_IDirectDraw7, sizeof(GUID)) != 0) return DDERR_INVALIDPARAMS;
  *lplpDD = static_cast<IDirectDraw7 *>(new DDrawObject());
  return DD_OK;
}
