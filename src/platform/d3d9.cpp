// Direct3D 9 over the software core.
#include "platform/d3d9.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d9_internal.h"
#include "platform/gfx_internal.h"

namespace {

// Implements the Direct3D 9 interfaces in software: the object from Direct3DCreate9 makes a
// device, and the device makes surfaces, textures and buffers whose bytes live in ordinary memory.
// State setters only record values and bindings; a draw call checks them, gathers vertices, folds
// the states into one shading record and hands everything to the rasteriser, which writes into the
// current target's canvas. Present passes the back buffer's canvas on. Lifetimes rest on reference
// counts, and a shared count of default-pool objects decides whether Reset may go ahead. A device
// state set by fault events turns drawing into a no-op while the device is lost.
class Device;

// Maps an API pixel format to the rasteriser's own. Returning false leaves *out unset, so callers
// must test the result before using it; D3DFMT_INDEX16 and D3DFMT_UNKNOWN end up there.
bool FormatOf(D3DFORMAT f, draw::Format *out) {
  switch (f) {
    case D3DFMT_A8R8G8B8: *out = draw::Format::A8R8G8B8; return true;
    case D3DFMT_X8R8G8B8: *out = draw::Format::X8R8G8B8; return true;
    case D3DFMT_R5G6B5: *out = draw::Format::R5G6B5; return true;
    case D3DFMT_A1R5G5B5: *out = draw::Format::A1R5G5B5; return true;
    default: return false;
  }
}

// Supplies the counting half of IUnknown for any interface I. Objects must come from new, since
// the last Release deletes them.
template <typename I>
class RefCounted : public I {
public:
  ULONG AddRef() override { return ++m_nRef; }
  ULONG Release() override {
    // The decremented value is kept in a local because the member is gone once delete has run, and
    // because another thread may change the count between two reads.
    ULONG n = --m_nRef;
    if (n == 0) delete this;
    return n;
  }
  // Starts at 1, which is the creator's own hold, so the create methods hand out an object without
  // calling AddRef.
  std::atomic<ULONG> m_nRef{1};
};

// A pixel surface that either stands alone with its own count or is embedded in a Texture as its
// level. It does not use RefCounted because in the second case the count belongs to the texture.
class Surface : public IDirect3DSurface9 {
public:
  std::shared_ptr<draw::Image> m_pImage;
  D3DSURFACE_DESC m_Desc{};
  IUnknown *m_pContainer = nullptr;  // the texture whose level this is; it holds the count
  // Shared ownership lets a surface outlive its device and still decrement a valid counter when it
  // is destroyed. It is null for surfaces outside the default pool.
  std::shared_ptr<std::atomic<int>> m_pPoolCount;  // the device's count of default-pool objects
  bool m_bLockable = false;
  bool m_bLocked = false;
  bool m_bBackBuffer = false;
  // Video memory bytes charged when the surface was created, refunded by the destructor; 0 means
  // nothing was charged.
  int64_t m_nCharged = 0;
  std::atomic<ULONG> m_nRef{1};
  // A render target's unused byte, left as the texels' alpha by opaque copies until the
  // bytes are handed out (nothing else reads it).
  bool m_bLooseByte = false;

  // Gives the canvas a pointer to this surface's flag, so the flag must stay at a fixed address
  // while the canvas is drawn to. Other formats have no unused byte and are left alone.
  void LetUnusedByteLoose() {
    if (m_pImage->canvas.format == draw::Format::X8R8G8B8) m_pImage->canvas.unusedByteLoose = &m_bLooseByte;
  }

  ~Surface() override;
  // For a texture level the hold is taken on the texture, so keeping the surface keeps the whole
  // texture alive.
  ULONG AddRef() override { return m_pContainer ? m_pContainer->AddRef() : ++m_nRef; }
  ULONG Release() override {
    if (m_pContainer) return m_pContainer->Release();
    ULONG n = --m_nRef;
    if (n == 0) delete this;
    return n;
  }
  HRESULT GetDesc(D3DSURFACE_DESC *d) override {
    if (!d) return D3DERR_INVALIDCALL;
    *d = m_Desc;
    return D3D_OK;
  }
  // Hands out a pointer straight into the canvas, not a copy. One lock at a time is allowed, and
  // the flags are ignored.
  HRESULT LockRect(D3DLOCKED_RECT *l, const RECT *r, DWORD) override {
    if (!l || !m_bLockable || m_bLocked) return D3DERR_INVALIDCALL;
    const draw::Canvas &c = m_pImage->canvas;
    int x = 0, y = 0;
    if (r) {
      // The right and bottom edges are exclusive, so they may equal the width and height. An empty
      // rectangle passes too.
      if (r->left < 0 || r->top < 0 || r->right > c.width || r->bottom > c.height || r->left > r->right ||
          r->top > r->bottom)
        return D3DERR_INVALIDCALL;
      x = r->left;
      y = r->top;
    }
    // The unused byte has to be settled before the caller can see the raw bytes, as copies may
    // have left texel alpha in it.
    draw::SettleUnusedByte(c);
    l->Pitch = c.pitch;
    // For a rectangle starting at left 10, top 2 on a four-byte format this is the start of row 2
    // plus 40 bytes. The pitch still spans the full surface row.
    l->pBits = c.Row(y) + x * draw::BytesPerPixel(c.format);
    m_bLocked = true;
    return D3D_OK;
  }
  HRESULT UnlockRect() override {
    if (!m_bLocked) return D3DERR_INVALIDCALL;
    m_bLocked = false;
    return D3D_OK;
  }
};

// A texture with exactly one level, held by value. Calls for any other level fail, and the level's
// pixels go when the texture's count reaches zero.
class Texture : public RefCounted<IDirect3DTexture9> {
public:
  Surface m_Level;
  ~Texture() override { m_Level.m_pContainer = nullptr; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC *d) override {
    if (level != 0) return D3DERR_INVALIDCALL;
    return m_Level.GetDesc(d);
  }
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9 **pp) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    if (level != 0) return D3DERR_INVALIDCALL;
    // The hold is counted on the texture; the caller gives it back by calling Release on the
    // surface, which forwards to the texture.
    AddRef();
    *pp = &m_Level;
    return D3D_OK;
  }
  HRESULT LockRect(UINT level, D3DLOCKED_RECT *l, const RECT *r, DWORD f) override {
    if (level != 0) return D3DERR_INVALIDCALL;
    return m_Level.LockRect(l, r, f);
  }
  HRESULT UnlockRect(UINT level) override {
    if (level != 0) return D3DERR_INVALIDCALL;
    return m_Level.UnlockRect();
  }
};

// Vertex and index buffers share this body: a byte array whose storage is handed out directly by
// Lock and read in place by the draw calls.
template <typename I>
class Buffer : public RefCounted<I> {
public:
  std::vector<uint8_t> m_Data;
  bool m_bLocked = false;
  HRESULT Lock(UINT offset, UINT size, void **pp, DWORD) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    // Testing the offset first keeps the subtraction from wrapping. With 112 bytes and offset 84,
    // a size of 28 passes and 29 fails; size 0 skips the second test and means up to the end.
    if (offset > m_Data.size() || (size && size > m_Data.size() - offset)) return D3DERR_INVALIDCALL;
    *pp = m_Data.data() + offset;
    m_bLocked = true;
    return D3D_OK;
  }
  HRESULT Unlock() override {
    m_bLocked = false;
    return D3D_OK;
  }
};
using VertexBuffer = Buffer<IDirect3DVertexBuffer9>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9>;

// Working goes to Lost on a loss event, Lost goes to NotReset once a reset is allowed, and a
// successful Reset returns to Working. A refused Reset also ends in NotReset.
enum class DeviceState { Working, Lost, NotReset };

class Device : public RefCounted<IDirect3DDevice9> {
public:
  D3DPRESENT_PARAMETERS m_pp{};
  // The device holds one reference through m_pBack and a separate one through m_pTarget, even when
  // both point at the same surface. Reset relies on this when it counts outside holds.
  Surface *m_pBack = nullptr;
  Surface *m_pTarget = nullptr;
  Texture *m_pTexture = nullptr;
  VertexBuffer *m_pVB = nullptr;
  UINT m_nVBOffset = 0, m_nStride = 0;
  IndexBuffer *m_pIB = nullptr;
  DWORD m_dwFVF = 0;
  bool m_bInScene = false;
  // Atomic because the fault callback writes it outside the device's own methods.
  std::atomic<DeviceState> m_State{DeviceState::Working};
  // Counts live default-pool textures and plain surfaces. Each such surface also holds this
  // pointer, so the counter survives the device.
  std::shared_ptr<std::atomic<int>> m_pDefaultPool = std::make_shared<std::atomic<int>>(0);
  DWORD m_RS[256] = {};
  DWORD m_TSS[8] = {};
  // The states above as the rasteriser takes them, rebuilt after any of them changed.
  draw::Shading m_Shading;
  bool m_bShadingStale = true;

  Device() {
    // The callback receives the raw device pointer, so the registration must be removed before the
    // device goes away. Allowing a reset only has an effect on a device that is Lost.
    gfx::RegisterFaultTarget(this, [](void *o, gfx::FaultEvent e) {
      Device *d = static_cast<Device *>(o);
      if (e == gfx::FAULT_DEVICE_LOSS) d->m_State = DeviceState::Lost;
      if (e == gfx::FAULT_ALLOW_RESET && d->m_State == DeviceState::Lost) d->m_State = DeviceState::NotReset;
    });
  }
  ~Device() override {
    // Unregistering comes first so that no later event is delivered to a device whose bindings are
    // being torn down.
    gfx::UnregisterFaultTarget(this);
    SetTexture(0, nullptr);
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    if (m_pTarget) m_pTarget->Release();
    if (m_pBack) m_pBack->Release();
  }

  // Loads the states a new or freshly reset device starts with: blending off, source-alpha factors
  // chosen, colour as texture times current, alpha from the texture. Stream, index and vertex
  // format bindings are not touched here.
  void DefaultStates() {
    memset(m_RS, 0, sizeof m_RS);
    m_RS[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
    m_RS[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
    m_RS[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    m_TSS[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    m_TSS[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    m_TSS[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    m_TSS[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    m_TSS[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    m_TSS[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    m_bShadingStale = true;
  }

  // Builds the back buffer from m_pp and makes it the render target too. It overwrites both
  // pointers without releasing them, so Reset drops the old surfaces before calling it.
  bool MakeBackBuffer() {
    draw::Format f;
    if (!FormatOf(m_pp.BackBufferFormat, &f)) return false;
    Surface *s = new Surface();
    s->m_pImage = std::make_shared<draw::Image>();
    if (!s->m_pImage->Create(f, (int)m_pp.BackBufferWidth, (int)m_pp.BackBufferHeight)) {
      delete s;
      return false;
    }
    s->m_Desc = {m_pp.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                 D3DMULTISAMPLE_NONE, 0, m_pp.BackBufferWidth, m_pp.BackBufferHeight};
    s->m_bLockable = (m_pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    s->m_bBackBuffer = true;
    s->LetUnusedByteLoose();
    m_pBack = s;
    m_pTarget = s;
    // The creation count of 1 covers m_pBack; this second hold covers m_pTarget.
    s->AddRef();
    return true;
  }

  // Fills in and checks the parameters, changing *p in place. It is static because CreateDevice
  // calls it before a device exists. A windowed request with size 0 by 0 becomes 640 by 480, while
  // a full-screen one with a zero size is refused.
  static bool FixParams(D3DPRESENT_PARAMETERS *p) {
    if (p->Windowed && p->BackBufferWidth == 0) p->BackBufferWidth = 640;
    if (p->Windowed && p->BackBufferHeight == 0) p->BackBufferHeight = 480;
    draw::Format f;
    // A8R8G8B8 is a known format for textures and surfaces but is refused for the back buffer.
    if (!FormatOf(p->BackBufferFormat, &f) || p->BackBufferFormat == D3DFMT_A8R8G8B8) return false;
    return p->BackBufferWidth > 0 && p->BackBufferHeight > 0 && p->BackBufferWidth <= 4096 &&
           p->BackBufferHeight <= 4096 && p->BackBufferCount <= 1;
  }

  // Default-pool objects that only the device's own bindings keep alive.
  int HeldOnlyByDevice() const {
    int n = 0;
    if (m_pTarget && m_pTarget != m_pBack && m_pTarget->m_pPoolCount) {
      // A target that is a texture level keeps its count in the texture, so that count is the one
      // to read.
      Texture *t = static_cast<Texture *>(m_pTarget->m_pContainer);
      n += (t ? t->m_nRef.load() : m_pTarget->m_nRef.load()) == 1 ? 1 : 0;
    }
    // The last condition skips a texture that is also the render target, since it was already
    // looked at above.
    if (m_pTexture && m_pTexture->m_Level.m_pPoolCount && m_pTexture->m_nRef == 1 &&
        (!m_pTarget || m_pTarget->m_pContainer != m_pTexture))
      n += 1;
    return n;
  }

  HRESULT TestCooperativeLevel() override {
    switch (m_State.load()) {
      case DeviceState::Lost: return D3DERR_DEVICELOST;
      case DeviceState::NotReset: return D3DERR_DEVICENOTRESET;
      default: return D3D_OK;
    }
  }

  // As on Windows, every default-pool resource and every outside hold on the back
  // buffer must be gone first.
  HRESULT Reset(D3DPRESENT_PARAMETERS *p) override {
    // A lost device cannot be reset until the allow-reset event has moved it to NotReset; a
    // Working device may be reset at once.
    if (!p || m_State == DeviceState::Lost) return m_State == DeviceState::Lost ? D3DERR_DEVICELOST : D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS np = *p;
    if (!FixParams(&np)) return D3DERR_INVALIDCALL;
    // Subtracts the device's own holds from the back buffer's count. A fresh device has 2 minus 2,
    // giving 0; a caller still keeping the surface from GetBackBuffer makes it 3 minus 2, and the
    // reset is refused.
    ULONG backHolds = m_pBack ? m_pBack->m_nRef.load() - (m_pTarget == m_pBack ? 2 : 1) : 0;
    // Objects held only by the device's bindings do not count against the caller, because the
    // releases below free them.
    if (*m_pDefaultPool - HeldOnlyByDevice() > 0 || backHolds > 0) {
      // Even a device that was Working stops drawing and presenting after a refused reset, until a
      // later Reset succeeds.
      m_State = DeviceState::NotReset;
      return D3DERR_INVALIDCALL;
    }
    // From here on the old bindings are gone. Everything that can refuse because of the caller's
    // parameters or holds is checked above, so those failures leave the bindings as they were.
    if (m_pTarget) m_pTarget->Release();
    m_pTarget = nullptr;
    if (m_pBack) m_pBack->Release();
    m_pBack = nullptr;
    SetTexture(0, nullptr);
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    m_pp = np;
    *p = np;
    if (!MakeBackBuffer()) return D3DERR_INVALIDCALL;
    DefaultStates();
    m_bInScene = false;
    m_State = DeviceState::Working;
    return D3D_OK;
  }

  HRESULT Present(const RECT *, const RECT *, HWND, const void *) override {
    // NotReset is also reported as lost here; TestCooperativeLevel is the call that tells the two
    // apart.
    if (m_State != DeviceState::Working) return D3DERR_DEVICELOST;
    // Presenting between BeginScene and EndScene is refused.
    if (m_bInScene) return D3DERR_INVALIDCALL;
    gfx::PresentCanvas(m_pBack->m_pImage->canvas);
    return D3D_OK;
  }

  HRESULT GetBackBuffer(UINT chain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9 **pp) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    if (chain != 0 || index != 0 || !m_pBack) return D3DERR_INVALIDCALL;
    m_pBack->AddRef();
    *pp = m_pBack;
    return D3D_OK;
  }

  HRESULT SetDialogBoxMode(BOOL) override { return D3D_OK; }

  // Checks the request against the adapter's configured limits, charges video memory for the
  // default pool, then builds the texture with its one level. Levels 0 and 1 both give a single
  // level.
  HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9 **pp, HANDLE *) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    draw::Format f;
    if (!FormatOf(format, &f) || w == 0 || h == 0 || levels > 1) return D3DERR_INVALIDCALL;
    const D3DCAPS9 &caps = gfx::GetLimits().caps;
    if (w > caps.MaxTextureWidth || h > caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
    // A power of two shares no bits with the number below it: 256 & 255 is 0, while 100 & 99 is 96
    // and is refused.
    if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) && ((w & (w - 1)) || (h & (h - 1)))) return D3DERR_INVALIDCALL;
    if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && w != h) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && !(caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES)) return D3DERR_INVALIDCALL;
    // Widened to 64 bits before multiplying so that a large pitch times height cannot overflow.
    int64_t bytes = (int64_t)draw::PitchFor(f, (int)w) * h;
    // The charge comes after all parameter checks, so a refused request leaves nothing to refund.
    if (pool == D3DPOOL_DEFAULT && !gfx::ChargeVideo(bytes)) return D3DERR_OUTOFVIDEOMEMORY;
    Texture *t = new Texture();
    // Set before the texture is handed out, so that every AddRef or Release on the level reaches
    // the texture.
    t->m_Level.m_pContainer = t;
    t->m_Level.m_pImage = std::make_shared<draw::Image>();
    t->m_Level.m_pImage->Create(f, (int)w, (int)h);
    t->m_Level.m_Desc = {format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, w, h};
    // Default-pool textures can be locked only when they are dynamic; the other pools can always
    // be locked.
    t->m_Level.m_bLockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
    if (usage & D3DUSAGE_RENDERTARGET) t->m_Level.LetUnusedByteLoose();
    if (pool == D3DPOOL_DEFAULT) {
      t->m_Level.m_nCharged = bytes;
      t->m_Level.m_pPoolCount = m_pDefaultPool;
      ++*m_pDefaultPool;
    }
    *pp = t;
    return D3D_OK;
  }

  HRESULT CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9 **pp, HANDLE *) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    // The limit is 64 MiB. Vertex and index buffers are neither charged to video memory nor
    // counted in the default pool, so they do not hold up a Reset.
    if (length == 0 || length > (1u << 26)) return D3DERR_INVALIDCALL;
    VertexBuffer *b = new VertexBuffer();
    b->m_Data.assign(length, 0);
    *pp = b;
    return D3D_OK;
  }

  HRESULT CreateIndexBuffer(UINT length, DWORD, D3DFORMAT format, D3DPOOL, IDirect3DIndexBuffer9 **pp,
                            HANDLE *) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    if (length == 0 || length > (1u << 26) || format != D3DFMT_INDEX16) return D3DERR_INVALIDCALL;
    IndexBuffer *b = new IndexBuffer();
    b->m_Data.assign(length, 0);
    *pp = b;
    return D3D_OK;
  }

  // Works like CreateTexture but gives a surface with its own count. Plain surfaces are lockable
  // in either accepted pool, and the managed pool is refused.
  HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9 **pp,
                                      HANDLE *) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    draw::Format f;
    if (!FormatOf(format, &f) || w == 0 || h == 0 || w > 16384 || h > 16384 || pool == D3DPOOL_MANAGED)
      return D3DERR_INVALIDCALL;
    int64_t bytes = (int64_t)draw::PitchFor(f, (int)w) * h;
    if (pool == D3DPOOL_DEFAULT && !gfx::ChargeVideo(bytes)) return D3DERR_OUTOFVIDEOMEMORY;
    Surface *s = new Surface();
    s->m_pImage = std::make_shared<draw::Image>();
    s->m_pImage->Create(f, (int)w, (int)h);
    s->m_Desc = {format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, w, h};
    s->m_bLockable = true;
    if (pool == D3DPOOL_DEFAULT) {
      s->m_nCharged = bytes;
      s->m_pPoolCount = m_pDefaultPool;
      ++*m_pDefaultPool;
    }
    *pp = s;
    return D3D_OK;
  }

  static bool SameShape(const Surface *a, const Surface *b) {
    return a->m_Desc.Width == b->m_Desc.Width && a->m_Desc.Height == b->m_Desc.Height &&
           a->m_Desc.Format == b->m_Desc.Format;
  }

  // Copies whole surfaces only, from system memory to the default pool. Neither side may be
  // locked.
  HRESULT UpdateSurface(IDirect3DSurface9 *pSrc, const RECT *srcRect, IDirect3DSurface9 *pDst,
                        const POINT *dstPoint) override {
    Surface *s = static_cast<Surface *>(pSrc), *d = static_cast<Surface *>(pDst);
    if (!s || !d || srcRect || dstPoint || s->m_Desc.Pool != D3DPOOL_SYSTEMMEM || d->m_Desc.Pool != D3DPOOL_DEFAULT ||
        !SameShape(s, d) || s->m_bLocked || d->m_bLocked)
      return D3DERR_INVALIDCALL;
    // When the device is lost the copy is skipped but success is reported, so callers must learn
    // of the loss elsewhere, such as from Present.
    if (m_State != DeviceState::Working) return D3D_OK;
    draw::Copy(d->m_pImage->canvas, 0, 0, s->m_pImage->canvas, 0, 0, (int)s->m_Desc.Width, (int)s->m_Desc.Height,
               nullptr);
    return D3D_OK;
  }

  HRESULT GetRenderTargetData(IDirect3DSurface9 *pRT, IDirect3DSurface9 *pDst) override {
    Surface *s = static_cast<Surface *>(pRT), *d = static_cast<Surface *>(pDst);
    if (!s || !d || !(s->m_Desc.Usage & D3DUSAGE_RENDERTARGET) || d->m_Desc.Pool != D3DPOOL_SYSTEMMEM ||
        !SameShape(s, d) || d->m_bLocked)
      return D3DERR_INVALIDCALL;
    // Unlike UpdateSurface this reports the loss, because the caller would otherwise read pixels
    // that were never written.
    if (m_State != DeviceState::Working) return D3DERR_DEVICELOST;
    // The copy exposes the target's raw bytes to the caller, so the unused byte is settled first.
    draw::SettleUnusedByte(s->m_pImage->canvas);
    draw::Copy(d->m_pImage->canvas, 0, 0, s->m_pImage->canvas, 0, 0, (int)s->m_Desc.Width, (int)s->m_Desc.Height,
               nullptr);
    return D3D_OK;
  }

  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9 *pRT) override {
    Surface *s = static_cast<Surface *>(pRT);
    if (index != 0 || !s || !(s->m_Desc.Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    // The new target is held before the old one is released; setting the same surface again would
    // otherwise risk deleting it in between.
    s->AddRef();
    if (m_pTarget) m_pTarget->Release();
    m_pTarget = s;
    return D3D_OK;
  }

  HRESULT BeginScene() override {
    if (m_bInScene) return D3DERR_INVALIDCALL;
    m_bInScene = true;
    return D3D_OK;
  }
  HRESULT EndScene() override {
    if (!m_bInScene) return D3DERR_INVALIDCALL;
    m_bInScene = false;
    return D3D_OK;
  }

  HRESULT Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float, DWORD) override {
    if (!m_pTarget || (count && !rects)) return D3DERR_INVALIDCALL;
    if (m_State != DeviceState::Working || !(flags & D3DCLEAR_TARGET)) return D3D_OK;
    const draw::Canvas &c = m_pTarget->m_pImage->canvas;
    // On X8R8G8B8 the unused byte is written as FF whatever alpha the colour carries.
    uint32_t raw = draw::ARGBToRaw(c.format, color) | (c.format == draw::Format::X8R8G8B8 ? 0xFF000000u : 0);
    if (!rects || count == 0) {
      draw::Fill(c, 0, 0, c.width, c.height, raw);
      return D3D_OK;
    }
    for (DWORD i = 0; i < count; ++i)
      draw::Fill(c, rects[i].x1, rects[i].y1, rects[i].x2 - rects[i].x1, rects[i].y2 - rects[i].y1, raw);
    return D3D_OK;
  }

  // Any state number below 256 is stored, but only those read by Shading affect drawing.
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    if ((unsigned)state >= 256) return D3DERR_INVALIDCALL;
    m_RS[state] = value;
    m_bShadingStale = true;
    return D3D_OK;
  }
  // Sampling is always point sampling with wrapping, which is all the program asks for.
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE, DWORD) override {
    return sampler < 16 ? D3D_OK : D3DERR_INVALIDCALL;
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    if (stage >= 8 || (unsigned)type >= 8) return D3DERR_INVALIDCALL;
    // Only stage 0 is drawn with; settings for stages 1 to 7 are accepted and dropped.
    if (stage == 0) {
      m_TSS[type] = value;
      m_bShadingStale = true;
    }
    return D3D_OK;
  }
  HRESULT SetTexture(DWORD stage, IDirect3DTexture9 *t) override {
    if (stage >= 8) return D3DERR_INVALIDCALL;
    if (stage != 0) return D3D_OK;
    // The same order as in SetRenderTarget: hold the new, then release the old, so rebinding the
    // current texture is harmless.
    if (t) t->AddRef();
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = static_cast<Texture *>(t);
    m_bShadingStale = true;
    return D3D_OK;
  }
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9 *vb, UINT offset, UINT stride) override {
    if (stream != 0) return D3DERR_INVALIDCALL;
    if (vb) vb->AddRef();
    if (m_pVB) m_pVB->Release();
    m_pVB = static_cast<VertexBuffer *>(vb);
    m_nVBOffset = offset;
    m_nStride = stride;
    return D3D_OK;
  }
  HRESULT SetIndices(IDirect3DIndexBuffer9 *ib) override {
    if (ib) ib->AddRef();
    if (m_pIB) m_pIB->Release();
    m_pIB = static_cast<IndexBuffer *>(ib);
    return D3D_OK;
  }
  HRESULT SetFVF(DWORD fvf) override {
    m_dwFVF = fvf;
    return D3D_OK;
  }

  // Rebuilds the rasteriser's view of the states only when a setter has marked it stale. New code
  // that writes m_RS, m_TSS or m_pTexture must set the flag too, or draws go on using the old
  // values and possibly a freed texture.
  const draw::Shading &Shading() {
    if (!m_bShadingStale) return m_Shading;
    draw::Shading &s = m_Shading;
    s.colorOp = (int)m_TSS[D3DTSS_COLOROP];
    s.colorArg1 = (int)m_TSS[D3DTSS_COLORARG1];
    s.colorArg2 = (int)m_TSS[D3DTSS_COLORARG2];
    s.alphaOp = (int)m_TSS[D3DTSS_ALPHAOP];
    s.alphaArg1 = (int)m_TSS[D3DTSS_ALPHAARG1];
    s.alphaArg2 = (int)m_TSS[D3DTSS_ALPHAARG2];
    s.textureFactor = m_RS[D3DRS_TEXTUREFACTOR];
    s.blend = m_RS[D3DRS_ALPHABLENDENABLE] != 0;
    s.srcBlend = (int)m_RS[D3DRS_SRCBLEND];
    s.destBlend = (int)m_RS[D3DRS_DESTBLEND];
    s.texture = m_pTexture ? &m_pTexture->m_Level.m_pImage->canvas : nullptr;
    m_bShadingStale = false;
    return s;
  }

  // The gate for both draw calls. The stride must equal the rasteriser's vertex size because
  // vertex data is reinterpreted, not converted.
  bool ReadyToDraw(D3DPRIMITIVETYPE type) const {
    return type == D3DPT_TRIANGLESTRIP && m_bInScene && m_pVB && m_pTarget &&
           m_dwFVF == (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1) && m_nStride == sizeof(draw::Vertex);
  }

  // Finds vertex i in the bound buffer, or returns null when any of its bytes would fall past the
  // end. With offset 0 and a 28-byte stride, vertex 3 starts at 84 and needs a buffer of at least
  // 112 bytes.
  const draw::Vertex *VertexAt(size_t i) const {
    size_t at = m_nVBOffset + i * m_nStride;
    if (at + sizeof(draw::Vertex) > m_pVB->m_Data.size()) return nullptr;
    return reinterpret_cast<const draw::Vertex *>(m_pVB->m_Data.data() + at);
  }

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
    if (!ReadyToDraw(type) || count == 0) return D3DERR_INVALIDCALL;
    // A strip of count triangles uses count + 2 vertices. With 28-byte vertices and 112 bytes of
    // data, 2 triangles from vertex 0 need 4 vertices and fit; from vertex 1 only 3 remain and the
    // draw is refused.
    size_t n = (size_t)count + 2, at = m_nVBOffset + (size_t)start * m_nStride, size = m_pVB->m_Data.size();
    if (at > size || n > (size - at) / sizeof(draw::Vertex)) return D3DERR_INVALIDCALL;
    // The arguments are still checked on a lost device, but nothing is drawn and success is
    // returned.
    if (m_State != DeviceState::Working) return D3D_OK;
    const uint8_t *p = m_pVB->m_Data.data() + at;
    // The vertices are drawn where they lie when their floats are aligned there.
    if ((uintptr_t)p % alignof(draw::Vertex) == 0) {
      draw::DrawStrip(m_pTarget->m_pImage->canvas, reinterpret_cast<const draw::Vertex *>(p), (int)n, Shading());
      return D3D_OK;
    }
    // Kept per thread so its storage is reused by later draws instead of being allocated each
    // time.
    thread_local std::vector<draw::Vertex> v;
    v.resize(n);
    memcpy(v.data(), p, n * sizeof(draw::Vertex));
    draw::DrawStrip(m_pTarget->m_pImage->canvas, v.data(), (int)n, Shading());
    return D3D_OK;
  }

  // Gathers the indexed vertices into one run and draws it as a plain strip. The vertex range
  // hints are ignored.
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base, UINT, UINT, UINT startIndex, UINT count) override {
    if (!ReadyToDraw(type) || !m_pIB || count == 0) return D3DERR_INVALIDCALL;
    size_t n = (size_t)count + 2;
    // Indices take two bytes each: 2 triangles from index 4 read indices 4 to 7, so the buffer
    // needs 16 bytes.
    if (((size_t)startIndex + n) * 2 > m_pIB->m_Data.size()) return D3DERR_INVALIDCALL;
    thread_local std::vector<draw::Vertex> v;
    v.resize(n);
    for (size_t i = 0; i < n; ++i) {
      uint16_t idx;
      memcpy(&idx, m_pIB->m_Data.data() + (startIndex + i) * 2, 2);
      // Signed 64-bit arithmetic lets a negative base work: base -2 with index 5 gives vertex 3,
      // while index 1 gives -1 and fails the call before anything is drawn.
      int64_t at = (int64_t)base + idx;
      const draw::Vertex *p = at >= 0 ? VertexAt((size_t)at) : nullptr;
      if (!p) return D3DERR_INVALIDCALL;
      memcpy(&v[i], p, sizeof(draw::Vertex));
    }
    if (m_State != DeviceState::Working) return D3D_OK;
    draw::DrawStrip(m_pTarget->m_pImage->canvas, v.data(), (int)v.size(), Shading());
    return D3D_OK;
  }
};

// Undoes what creation booked, the video memory charge and the default-pool count, which is what
// lets a later Reset pass.
Surface::~Surface() {
  if (m_nCharged) gfx::RefundVideo(m_nCharged);
  if (m_pPoolCount) --*m_pPoolCount;
}

// The adapter object. It keeps no state of its own beyond its count; limits are read from
// gfx::GetLimits on each call.
class Direct3D : public RefCounted<IDirect3D9> {
public:
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9 *caps) override {
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !caps) return D3DERR_INVALIDCALL;
    *caps = gfx::GetLimits().caps;
    return D3D_OK;
  }
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *mode) override {
    if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
    mode->Width = 640;
    mode->Height = 480;
    mode->RefreshRate = gfx::GetLimits().refreshRate;
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
  }
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD, D3DPRESENT_PARAMETERS *p,
                       IDirect3DDevice9 **pp) override {
    if (!pp) return D3DERR_INVALIDCALL;
    *pp = nullptr;
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !p || gfx::GetLimits().failDeviceCreation) return D3DERR_INVALIDCALL;
    // The caller's structure is updated in place, so it can read back the size that was chosen.
    if (!Device::FixParams(p)) return D3DERR_INVALIDCALL;
    Device *d = new Device();
    d->m_pp = *p;
    d->DefaultStates();
    if (!d->MakeBackBuffer()) {
      // Release drops the only hold, so the destructor runs and removes the fault registration.
      d->Release();
      return D3DERR_INVALIDCALL;
    }
    *pp = d;
    return D3D_OK;
  }
};

}  // namespace

IDirect3D9 *Direct3DCreate9(UINT) { return new Direct3D(); }

namespace gfx {

// Gives direct access to the pixels the device is drawing to, or null when it is not Working. No
// reference is taken, so the pointer lasts only as long as the target surface.
const draw::Canvas *RenderTargetCanvas(IDirect3DDevice9 *dev) {
  Device *d = static_cast<Device *>(dev);
  if (!d || d->m_State != DeviceState::Working || !d->m_pTarget) return nullptr;
  return &d->m_pTarget->m_pImage->canvas;
}

bool DeviceLost(IDirect3DDevice9 *dev) {
  Device *d = static_cast<Device *>(dev);
  // A null device counts as lost, and so does one that is waiting for its Reset.
  return !d || d->m_State != DeviceState::Working;
}

// Takes no reference; the canvas belongs to the texture and goes with it.
const draw::Canvas *TextureCanvas(IDirect3DTexture9 *tex) {
  Texture *t = static_cast<Texture *>(tex);
  return t ? &t->m_Level.m_pImage->canvas : nullptr;
}

}  // namespace gfx
