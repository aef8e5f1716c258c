// Direct3D 9 as the graphics layer uses it: one adapter, one HAL device with one back
// buffer, textures in the default, managed and system-memory pools, render-target
// textures with system-memory twins for read-back, pre-transformed textured vertices
// drawn as triangle strips (plain or with 16-bit indices), texture stage 0 and
// source-alpha blending. Drawn by the software core and shown through the presenter.
#pragma once

#include "platform/com.h"
#include "platform/gdi.h"
#include "platform/msg.h"

// Declares the slice of the Direct3D 9 API that the software implementation provides: result
// codes, enums, flags, plain structures and the abstract interfaces. A caller starts at
// Direct3DCreate9, creates a device, creates resources from it, binds them and sets states, draws
// between BeginScene and EndScene, and then presents. Methods report through HRESULT and return
// new objects through a pointer argument, with one reference the caller must release. After a
// device loss the caller polls TestCooperativeLevel, lets go of its default-pool resources and
// calls Reset.
typedef DWORD D3DCOLOR;
// Each channel is masked to eight bits, so 256 becomes 0 and does not spill into its neighbour.
// D3DCOLOR_ARGB(255, 1, 2, 3) gives 0xFF010203.
#define D3DCOLOR_ARGB(a, r, g, b) \
  ((D3DCOLOR)((((a)&0xff) << 24) | (((r)&0xff) << 16) | (((g)&0xff) << 8) | ((b)&0xff)))

#define D3D_OK ((HRESULT)0)
#define D3DERR_INVALIDCALL ((HRESULT)0x8876086CL)
#define D3DERR_OUTOFVIDEOMEMORY ((HRESULT)0x8876017CL)
#define D3DERR_DEVICELOST ((HRESULT)0x88760868L)
#define D3DERR_DEVICENOTRESET ((HRESULT)0x88760869L)

// The four colour formats are accepted for pixels, though a back buffer may not be A8R8G8B8.
// INDEX16 is the one format CreateIndexBuffer takes.
enum D3DFORMAT {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_INDEX16 = 101,
};

enum D3DDEVTYPE { D3DDEVTYPE_HAL = 1 };
// Default-pool textures and surfaces are charged to video memory and must be released before
// Reset; the other two pools survive it.
enum D3DPOOL { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum D3DMULTISAMPLE_TYPE { D3DMULTISAMPLE_NONE = 0 };
enum D3DSWAPEFFECT { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_COPY = 3 };
enum D3DBACKBUFFER_TYPE { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DRESOURCETYPE { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3 };
enum D3DPRIMITIVETYPE { D3DPT_TRIANGLESTRIP = 5 };

// Needs the default pool. SetRenderTarget and GetRenderTargetData refuse surfaces without it.
#define D3DUSAGE_RENDERTARGET 0x00000001L
#define D3DUSAGE_WRITEONLY 0x00000008L
// Makes a default-pool texture lockable, provided the adapter reports D3DCAPS2_DYNAMICTEXTURES.
#define D3DUSAGE_DYNAMIC 0x00000200L

#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L

#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000L
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000L
#define D3DPRESENTFLAG_LOCKABLE_BACKBUFFER 0x00000001

#define D3DCLEAR_TARGET 0x00000001L
// The right and bottom edges are exclusive: x1 10 and x2 30 clears 20 pixels.
struct D3DRECT {
  LONG x1, y1, x2, y2;
};

// Vertex format: x, y, z, rhw (floats), diffuse (D3DCOLOR), u, v (floats): 28 bytes.
#define D3DFVF_XYZRHW 0x004
// Drawing needs exactly the position, diffuse and one-texture flags together, 0x144; any other
// SetFVF value is stored but makes the draw calls fail.
#define D3DFVF_DIFFUSE 0x040
#define D3DFVF_TEX1 0x100

// Capabilities.
#define D3DCAPS2_DYNAMICTEXTURES 0x20000000L
#define D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD 0x00000020L
#define D3DPTEXTURECAPS_POW2 0x00000002L
#define D3DPTEXTURECAPS_SQUAREONLY 0x00000020L

// The values index a 256-entry table in the device. The blend enable, both blend factors and the
// texture factor reach the rasteriser; the rest are stored without effect.
enum D3DRENDERSTATETYPE {
  D3DRS_ZENABLE = 7,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_TEXTUREFACTOR = 60,
  D3DRS_COLORVERTEX = 141,
  D3DRS_DIFFUSEMATERIALSOURCE = 145,
};
enum D3DCULL { D3DCULL_NONE = 1 };
enum D3DBLEND { D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6 };
enum D3DMATERIALCOLORSOURCE { D3DMCS_COLOR1 = 1 };

enum D3DSAMPLERSTATETYPE {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
};
enum D3DTEXTUREADDRESS { D3DTADDRESS_WRAP = 1 };
enum D3DTEXTUREFILTERTYPE { D3DTEXF_POINT = 1 };

// The values index an eight-entry table, so a type added here must stay below 8 unless that table
// grows.
enum D3DTEXTURESTAGESTATETYPE {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
};
enum D3DTEXTUREOP {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_BLENDFACTORALPHA = 14,
};
#define D3DTA_DIFFUSE 0x00000000
#define D3DTA_CURRENT 0x00000001
#define D3DTA_TEXTURE 0x00000002
#define D3DTA_TFACTOR 0x00000003

// CreateTexture enforces the size limits, the power-of-two and square flags and the
// dynamic-texture flag, so changing these changes which textures can be made.
struct D3DCAPS9 {
  D3DDEVTYPE DeviceType;
  UINT AdapterOrdinal;
  DWORD Caps;
  DWORD Caps2;
  DWORD Caps3;
  DWORD PresentationIntervals;
  DWORD TextureCaps;
  DWORD MaxTextureWidth;
  DWORD MaxTextureHeight;
  DWORD MaxTextureBlendStages;
  DWORD MaxSimultaneousTextures;
};

struct D3DDISPLAYMODE {
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
};

// Both input and output: CreateDevice and Reset write back the back buffer size they settled on.
// Width and height may be up to 4096, and BackBufferCount at most 1.
struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  UINT Width;
  UINT Height;
};

struct D3DLOCKED_RECT {
  // Step from row to row by this value, not by width times pixel size, as rows may be padded.
  INT Pitch;  // bytes from one row to the next
  void *pBits;
};

class IDirect3DSurface9 : public IUnknown {
public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC *pDesc) = 0;
  // pRect null locks the whole surface. Default-pool render targets cannot be locked;
  // the back buffer can when the device was made with a lockable back buffer.
  virtual HRESULT LockRect(D3DLOCKED_RECT *pLocked, const RECT *pRect, DWORD flags) = 0;
  // Fails if the surface is not locked.
  virtual HRESULT UnlockRect() = 0;
};

class IDirect3DTexture9 : public IUnknown {
public:
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC *pDesc) = 0;
  // Level 0 is the only one. The returned surface shares the texture's count, so releasing it
  // releases a hold on the texture.
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9 **ppSurface) = 0;
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT *pLocked, const RECT *pRect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
};

class IDirect3DVertexBuffer9 : public IUnknown {
public:
  // sizeToLock 0 locks from the offset to the end.
  virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void **ppData, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
};

class IDirect3DIndexBuffer9 : public IUnknown {
public:
  // Offset and size are in bytes, not indices: index 6 starts at offset 12.
  virtual HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void **ppData, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
};

class IDirect3DDevice9 : public IUnknown {
public:
  // Returns D3DERR_DEVICELOST while nothing can be done, D3DERR_DEVICENOTRESET once Reset may be
  // tried, and D3D_OK when working.
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS *pParams) = 0;
  // Shows the whole back buffer; the arguments are ignored. It must be called outside a scene.
  virtual HRESULT Present(const RECT *pSrc, const RECT *pDst, HWND hOverride, const void *pDirtyRegion) = 0;
  // Only chain 0, index 0 exists. The surface must be released before Reset, which otherwise
  // fails.
  virtual HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                IDirect3DSurface9 **ppBackBuffer) = 0;
  virtual HRESULT SetDialogBoxMode(BOOL bEnable) = 0;

  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9 **ppTexture, HANDLE *pShared) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9 **ppVB, HANDLE *pShared) = 0;
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9 **ppIB, HANDLE *pShared) = 0;
  virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9 **ppSurface, HANDLE *pShared) = 0;
  // Copies a system-memory surface into a default-pool surface of the same size and format.
  virtual HRESULT UpdateSurface(IDirect3DSurface9 *pSrc, const RECT *pSrcRect, IDirect3DSurface9 *pDst,
                                const POINT *pDstPoint) = 0;
  // Copies a render target into a system-memory surface of the same size and format.
  virtual HRESULT GetRenderTargetData(IDirect3DSurface9 *pRenderTarget, IDirect3DSurface9 *pDst) = 0;
  virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9 *pRenderTarget) = 0;

  // Scenes do not nest, and the draw calls fail outside one.
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // pRects null clears the whole render target. Only D3DCLEAR_TARGET is honoured.
  virtual HRESULT Clear(DWORD count, const D3DRECT *pRects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;

  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  // Accepted for samplers 0 to 15 but has no effect on drawing.
  virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  // The device holds the bound texture until another is set, null is passed, or the device is
  // reset or destroyed.
  virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture9 *pTexture) = 0;
  // The stride must match the 28-byte vertex for drawing to work; a mismatch is reported by the
  // draw call, not here.
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9 *pVB, UINT offsetInBytes, UINT stride) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9 *pIB) = 0;
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  // The count is in triangles, so a quad is 2 and reads 4 vertices.
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
  // baseVertexIndex is added to each index and may be negative. If any resulting vertex lies
  // outside the buffer, nothing is drawn.
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                       UINT numVertices, UINT startIndex, UINT primitiveCount) = 0;
};

class IDirect3D9 : public IUnknown {
public:
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9 *pCaps) = 0;
  // Reports a fixed 640 by 480 X8R8G8B8 mode with the configured refresh rate.
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *pMode) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND hFocus, DWORD behaviour,
                               D3DPRESENT_PARAMETERS *pParams, IDirect3DDevice9 **ppDevice) = 0;
};

// The version argument is not checked.
IDirect3D9 *Direct3DCreate9(UINT sdkVersion);
