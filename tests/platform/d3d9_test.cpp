/*
 * Drives the Direct3D 9 and D3DX interfaces on a tiny 8 × 4 device and compares exact pixel values
 * and result codes. Drawing tests fill textures or vertex buffers, draw between BeginScene and
 * EndScene, and read the result through BackPixel or a system-memory copy. Other tests switch on
 * faults and limits through the Gfx functions to reach device loss, failed creation and memory or
 * size refusals. Presenter, glyph source and faults are set outside the device, so the fixture
 * puts them back around each test.
 */
#include "platform/d3d9.h"

#include <gtest/gtest.h>

#include <cstring>

#include "bmp_writer.h"
#include "platform/d3dx9.h"
#include "platform/gfx_faults.h"
#include "platform/present.h"
#include "platform/text.h"

namespace {

// Laid out to match the vertex format XYZRHW | DIFFUSE | TEX1 (0x144): 16 bytes of position, 4 of
// colour and 8 of texture coordinates. The 28-byte total is the stride given to SetStreamSource,
// so a changed field must change both.
struct TLV {
  float x, y, z, rhw;
  DWORD c;
  float u, v;
};

// Gives each test a fresh device with source-alpha blending on. A test must release whatever it
// creates and unbind it from the device, because TearDown expects the device's last reference to
// go.
struct D3DFixture : ::testing::Test {
  IDirect3D9 *d3d = nullptr;
  IDirect3DDevice9 *dev = nullptr;
  D3DPRESENT_PARAMETERS pp{};
  NullPresenter presenter;

  void SetUp() override {
    GfxResetFaults();
    SetPresenter(&presenter);
    d3d = Direct3DCreate9(32);
    ASSERT_TRUE(d3d);
    pp.BackBufferWidth = 8;
    pp.BackBufferHeight = 4;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    // BackPixel locks the back buffer, which Direct3D 9 allows only when this flag was given at
    // creation.
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  void TearDown() override {
    if (dev) {
      // A reference to the device that a test left behind shows up here as a count above zero.
      EXPECT_EQ(dev->Release(), 0u);
    }
    if (d3d) d3d->Release();
    SetPresenter(nullptr);
    SetGlyphSource(nullptr);
    GfxResetFaults();
  }

  // Draws a w × h quad of the texture at (x, y), as a blit does.
  void Blit(IDirect3DTexture9 *tex, int x, int y, int w, int h, int tw, int th) {
    IDirect3DVertexBuffer9 *vb = nullptr;
    // 112 bytes hold the four 28-byte corners of one strip.
    ASSERT_EQ(dev->CreateVertexBuffer(112, D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                                      D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    TLV *v = nullptr;
    ASSERT_EQ(vb->Lock(0, 112, (void **)&v, 0), D3D_OK);
    // Direct3D 9 puts pixel centres at whole coordinates, so edges move by half a pixel to line
    // texels up with pixels. With x = 3 and w = 2 the quad runs from 2.5 to 4.5 and covers pixels
    // 3 and 4; on a texture 4 wide, pixel 3 samples u = 0.125, the centre of texel 0.
    float l = x - 0.5f, t = y - 0.5f, r = x + w - 0.5f, b = y + h - 0.5f, u = (float)w / tw, vv = (float)h / th;
    // Strip order is top left, bottom left, top right, bottom right. White diffuse leaves texture
    // colours unchanged when the stage multiplies them.
    v[0] = {l, t, 0, 1, 0xFFFFFFFF, 0, 0};
    v[1] = {l, b, 0, 1, 0xFFFFFFFF, 0, vv};
    v[2] = {r, t, 0, 1, 0xFFFFFFFF, u, 0};
    v[3] = {r, b, 0, 1, 0xFFFFFFFF, u, vv};
    vb->Unlock();
    dev->SetTexture(0, tex);
    dev->SetStreamSource(0, vb, 0, 28);
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // Bound resources are held by the device, so both are unbound to let the caller's texture and
    // this vertex buffer really go.
    dev->SetTexture(0, nullptr);
    dev->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
  }

  // Reads one pixel, alpha byte included, from back buffer 0 whatever the current render target
  // is. If the lock fails it returns 0xDEADBEEF, a value no test expects, so the comparison fails
  // instead of reading a bad pointer.
  uint32_t BackPixel(int x, int y) {
    IDirect3DSurface9 *bb = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    D3DLOCKED_RECT lr{};
    uint32_t v = 0xDEADBEEF;
    if (bb->LockRect(&lr, nullptr, 0) == D3D_OK) {
      memcpy(&v, (uint8_t *)lr.pBits + y * lr.Pitch + x * 4, 4);
      bb->UnlockRect();
    }
    bb->Release();
    return v;
  }
};

}  // namespace

TEST_F(D3DFixture, TextureFromFileTurnsTheKeyTransparentAndDrawsIt) {
  BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.bpp = 24;
  s.pixels = {0xFF00FF, 0x123456};
  ASSERT_TRUE(WriteFileBytes("d3d9_test_key.bmp", MakeBMP(s)));
  IDirect3DTexture9 *tex = nullptr;
  // With no filter the 2 × 1 image sits unscaled in the top left of the 4 × 4 texture. The key
  // includes alpha 0xFF because 24-bit pixels load as opaque; a match becomes 0, transparent
  // black.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(dev, "d3d9_test_key.bmp", 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         D3DX_FILTER_NONE, D3DX_DEFAULT, 0xFFFF00FF, nullptr, nullptr, &tex),
            D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);  // managed textures can be locked
  EXPECT_EQ(((uint32_t *)lr.pBits)[0], 0u);
  EXPECT_EQ(((uint32_t *)lr.pBits)[1], 0xFF123456u);
  tex->UnlockRect(0);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  ASSERT_EQ(dev->BeginScene(), D3D_OK);
  // Texel 0, the key, falls on pixel (3, 1) and texel 1 on (4, 1); pixel (5, 1) lies just outside
  // the quad and must keep the blue of the clear.
  Blit(tex, 3, 1, 2, 1, 4, 4);
  dev->EndScene();
  EXPECT_EQ(BackPixel(3, 1), 0xFF0000FFu);  // the key stays see-through
  EXPECT_EQ(BackPixel(4, 1), 0xFF123456u);
  EXPECT_EQ(BackPixel(5, 1), 0xFF0000FFu);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(presenter.Count(), 1);
  // Row 1, column 4 of an 8-wide frame; the presented pixel carries no alpha byte.
  EXPECT_EQ(presenter.Last().pixels[1 * 8 + 4], 0x123456u);
  tex->Release();
  remove("d3d9_test_key.bmp");
}

TEST_F(D3DFixture, OpaqueCopiesReadBackWithTheUnusedByteOpaque) {
  // Texels of every alpha, drawn with alpha disabled as the screen copy draws: the
  // screen's unused byte reads as 255 through LockRect and through GetRenderTargetData.
  IDirect3DTexture9 *tex = nullptr, *rt = nullptr;
  ASSERT_EQ(D3DXCreateTexture(dev, 8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // The shift keeps only the low eight bits of the sum: x = 7, y = 3 gives 262, stored as alpha 6.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) ((uint32_t *)((uint8_t *)lr.pBits + y * lr.Pitch))[x] = (uint32_t)(x * 37 + y) << 24 | 0x123456u;
  tex->UnlockRect(0);
  ASSERT_EQ(D3DXCreateTexture(dev, 8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  IDirect3DSurface9 *level = nullptr, *sys = nullptr, *bb = nullptr;
  rt->GetSurfaceLevel(0, &level);
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  // GetRenderTargetData needs a system-memory surface of the same size and format as the target.
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(8, 4, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
  // With the alpha operation off, alpha comes from the vertex colour, which Blit sets to 0xFF.
  // Blending therefore writes each texel's colour in full, however transparent the texel is.
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  for (IDirect3DSurface9 *target : {bb, level}) {
    ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    Blit(tex, 0, 0, 8, 4, 8, 4);
    dev->EndScene();
  }
  ASSERT_EQ(dev->GetRenderTargetData(level, sys), D3D_OK);
  ASSERT_EQ(sys->LockRect(&lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(((uint32_t *)((uint8_t *)lr.pBits + y * lr.Pitch))[x], 0xFF123456u) << x << "," << y;
  sys->UnlockRect();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(BackPixel(x, y), 0xFF123456u) << x << "," << y;
  // The back buffer becomes the target again so that the device lets go of level before the
  // releases below.
  dev->SetRenderTarget(0, bb);
  bb->Release();
  sys->Release();
  level->Release();
  rt->Release();
  tex->Release();
}

TEST_F(D3DFixture, RenderTargetsAreReadBackNotLocked) {
  IDirect3DTexture9 *rt = nullptr;
  ASSERT_EQ(D3DXCreateTexture(dev, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  IDirect3DSurface9 *level = nullptr, *sys = nullptr;
  rt->GetSurfaceLevel(0, &level);
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr), D3D_OK);
  D3DLOCKED_RECT lr{};
  // A render target texture cannot be locked, so its pixels travel through the system-memory
  // surface instead.
  EXPECT_EQ(level->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
  // Right and bottom are exclusive: this clears only pixels (1, 1) and (2, 1), so p[0] below must
  // still be zero. A clear does not blend, hence alpha 0x80 arrives unchanged.
  D3DRECT r{1, 1, 3, 2};
  dev->Clear(1, &r, D3DCLEAR_TARGET, 0x80FF0000, 1.0f, 0);
  ASSERT_EQ(dev->GetRenderTargetData(level, sys), D3D_OK);
  ASSERT_EQ(sys->LockRect(&lr, nullptr, 0), D3D_OK);
  uint32_t *p = (uint32_t *)lr.pBits;
  EXPECT_EQ(p[0], 0u);
  EXPECT_EQ(p[lr.Pitch / 4 + 1], 0x80FF0000u);
  p[0] = 0xFF00FF00;  // written back through UpdateSurface
  sys->UnlockRect();
  ASSERT_EQ(dev->UpdateSurface(sys, nullptr, level, nullptr), D3D_OK);
  // The second read-back overwrites sys from the target, which shows that the changed pixel
  // reached the target and was not just left in sys.
  ASSERT_EQ(dev->GetRenderTargetData(level, sys), D3D_OK);
  sys->LockRect(&lr, nullptr, 0);
  EXPECT_EQ(((uint32_t *)lr.pBits)[0], 0xFF00FF00u);
  sys->UnlockRect();
  IDirect3DSurface9 *bb = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  dev->SetRenderTarget(0, bb);
  bb->Release();
  sys->Release();
  level->Release();
  rt->Release();
}

TEST_F(D3DFixture, IndexedStripsDrawEachQuad) {
  IDirect3DVertexBuffer9 *vb = nullptr;
  IDirect3DIndexBuffer9 *ib = nullptr;
  // Room for two quads: 8 vertices of 28 bytes here, and 8 indices of 2 bytes in the index buffer.
  ASSERT_EQ(dev->CreateVertexBuffer(224, D3DUSAGE_WRITEONLY, 0x144, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  ASSERT_EQ(dev->CreateIndexBuffer(16, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  TLV *v = nullptr;
  vb->Lock(0, 0, (void **)&v, 0);
  for (int k = 0; k < 2; ++k) {
    // Quad k covers columns 4k and 4k + 1: for k = 1 the edges are 3.5 and 5.5, so pixels 4 and 5.
    // Red and green tell which of the two was drawn.
    float l = k * 4 - 0.5f, r = k * 4 + 2 - 0.5f;
    DWORD c = k ? 0xFF00FF00 : 0xFFFF0000;
    v[k * 4 + 0] = {l, -0.5f, 0, 1, c, 0, 0};
    v[k * 4 + 1] = {l, 1.5f, 0, 1, c, 0, 0};
    v[k * 4 + 2] = {r, -0.5f, 0, 1, c, 0, 0};
    v[k * 4 + 3] = {r, 1.5f, 0, 1, c, 0, 0};
  }
  vb->Unlock();
  uint16_t *idx = nullptr;
  ib->Lock(0, 0, (void **)&idx, 0);
  for (int i = 0; i < 8; ++i) idx[i] = (uint16_t)i;
  ib->Unlock();
  // Colour is taken from the vertices alone, so no texture has to be bound.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  dev->SetStreamSource(0, vb, 0, 28);
  dev->SetIndices(ib);
  dev->SetFVF(0x144);
  // Buffers and format are already bound, so the missing BeginScene is the only reason left for a
  // refusal.
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);  // outside a scene
  dev->BeginScene();
  for (int k = 0; k < 2; ++k) EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 4 * k, 4, 4 * k, 2), D3D_OK);
  // Two strip triangles read four indices, 7 to 10, while the last one in the buffer is 7.
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 4, 7, 2), D3DERR_INVALIDCALL);  // past the indices
  dev->EndScene();
  std::string row;
  for (int x = 0; x < 8; ++x) row += BackPixel(x, 0) == 0xFFFF0000 ? 'r' : BackPixel(x, 0) == 0xFF00FF00 ? 'g' : '.';
  EXPECT_EQ(row, "rr..gg..");
  dev->SetStreamSource(0, nullptr, 0, 0);
  dev->SetIndices(nullptr);
  vb->Release();
  ib->Release();
}

TEST_F(D3DFixture, StateChangesBetweenDrawsTakeEffect) {
  // The device keeps its decoded states between draws; every change must still show,
  // and vertices at an odd offset in their buffer draw as well as aligned ones.
  IDirect3DTexture9 *tex = nullptr;
  ASSERT_EQ(D3DXCreateTexture(dev, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) ((uint32_t *)((uint8_t *)lr.pBits + y * lr.Pitch))[x] = 0xFF112233;
  tex->UnlockRect(0);
  IDirect3DVertexBuffer9 *vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(2 + 224, D3DUSAGE_WRITEONLY, 0x144, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
  uint8_t *bytes = nullptr;
  vb->Lock(0, 0, (void **)&bytes, 0);
  for (int k = 0; k < 2; ++k) {
    float l = k * 4 - 0.5f, r = k * 4 + 2 - 0.5f;
    TLV q[4] = {{l, -0.5f, 0, 1, 0xFF00FF00, 0, 0}, {l, 0.5f, 0, 1, 0xFF00FF00, 0, 1},
                {r, -0.5f, 0, 1, 0xFF00FF00, 1, 0}, {r, 0.5f, 0, 1, 0xFF00FF00, 1, 1}};
    // Copied as bytes, since an offset of 2 leaves the floats unaligned and writing through a TLV
    // pointer would be undefined behaviour.
    memcpy(bytes + 2 + k * sizeof q, q, sizeof q);
  }
  vb->Unlock();
  dev->SetTexture(0, tex);
  dev->SetStreamSource(0, vb, 2, 28);
  dev->SetFVF(0x144);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  // Multiplying channel by channel, 0x112233 times pure green leaves 0x002200.
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);  // texture × green
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);  // green alone
  // Starting at vertex 5, two triangles need vertices 5 to 8, but the buffer ends with vertex 7.
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 5, 2), D3DERR_INVALIDCALL);  // past the buffer
  // Read inside the scene, before the third draw covers the first quad again.
  EXPECT_EQ(BackPixel(0, 0), 0xFF002200u);
  EXPECT_EQ(BackPixel(4, 0), 0xFF00FF00u);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTexture(0, nullptr);  // no texture samples as white
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  dev->EndScene();
  EXPECT_EQ(BackPixel(1, 0), 0xFF00FF00u);
  dev->SetStreamSource(0, nullptr, 0, 0);
  vb->Release();
  tex->Release();
}

// Walks the whole loss cycle: lost, resettable, refused while a default-pool texture lives, then
// working again. The managed texture is held throughout and must not block Reset. The sprite also
// survives, but refuses Begin after OnLostDevice and is told through OnResetDevice before it is
// used again.
TEST_F(D3DFixture, DeviceLossAndReset) {
  IDirect3DTexture9 *rt = nullptr, *managed = nullptr;
  ASSERT_EQ(D3DXCreateTexture(dev, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
  ASSERT_EQ(D3DXCreateTexture(dev, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  ID3DXSprite *sprite = nullptr;
  ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
  GfxInjectDeviceLoss();
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  // Reset keeps failing as lost until GfxAllowDeviceReset moves the device on to the not-reset
  // state.
  EXPECT_EQ(dev->Reset(&pp), D3DERR_DEVICELOST);
  GfxAllowDeviceReset();
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);  // a default-pool texture is still held
  sprite->OnLostDevice();
  EXPECT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3DERR_INVALIDCALL);
  rt->Release();
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(sprite->OnResetDevice(), D3D_OK);
  EXPECT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
  sprite->End();
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  sprite->Release();
  managed->Release();
}

TEST_F(D3DFixture, CreationFaultsAndLimits) {
  IDirect3DDevice9 *other = nullptr;
  GfxFailDeviceCreation(true);
  // CreateDevice may write into the parameters it is given, so it gets a copy and pp stays as
  // SetUp made it.
  D3DPRESENT_PARAMETERS p = pp;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &other), D3DERR_INVALIDCALL);
  EXPECT_EQ(other, nullptr);
  GfxFailDeviceCreation(false);
  // The budget of 1024 bytes is exactly one 16 × 16 texture at 4 bytes a pixel. The next
  // default-pool texture must fail even at 64 bytes, while a system-memory one is not charged.
  GfxSetVideoMemoryBudget(16 * 16 * 4);
  IDirect3DTexture9 *a = nullptr, *b = nullptr;
  EXPECT_EQ(D3DXCreateTexture(dev, 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &a), D3D_OK);
  EXPECT_EQ(D3DXCreateTexture(dev, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &b),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(D3DXCreateTexture(dev, 4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &b), D3D_OK);
  b->Release();
  a->Release();
  D3DCAPS9 caps{};
  // Starts from the real caps and changes two fields, so the refusals below come from those
  // limits: 640 is not a power of two, and 2048 exceeds the width of 1024.
  d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
  caps.TextureCaps = D3DPTEXTURECAPS_POW2;
  caps.MaxTextureWidth = 1024;
  GfxSetCaps(&caps);
  D3DCAPS9 got{};
  d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &got);
  EXPECT_EQ(got.TextureCaps, (DWORD)D3DPTEXTURECAPS_POW2);
  EXPECT_EQ(D3DXCreateTexture(dev, 640, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &a), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTexture(dev, 2048, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &a), D3DERR_INVALIDCALL);
  // Needs 2 MB while the 1024-byte budget is still set, so this also shows that managed textures
  // are not charged to it.
  EXPECT_EQ(D3DXCreateTexture(dev, 1024, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &a), D3D_OK);
  a->Release();
}

TEST_F(D3DFixture, FontMeasuresAndDrawsCellsThroughTheSyntheticSource) {
  SyntheticGlyphSource synth;
  SetGlyphSource(&synth);
  D3DXFONT_DESCA desc{};
  desc.Height = 4;
  desc.Weight = FW_NORMAL;
  desc.CharSet = SHIFTJIS_CHARSET;
  memset(desc.FaceName, 'x', sizeof desc.FaceName);  // a full face name is cut at 32 bytes
  ID3DXFont *font = nullptr;
  ID3DXSprite *sprite = nullptr;
  ASSERT_EQ(D3DXCreateFontIndirectA(dev, &desc, &font), D3D_OK);
  ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT only measures: it returns the text height, 4, and widens the rectangle. A
  // half-width character is 2 wide and a full-width one 4, half the height and the full height.
  EXPECT_EQ(font->DrawTextA(sprite, "aｱ", -1, &r, DT_CALCRECT, 0xFFFFFFFF), 4);  // half-width katakana
  EXPECT_EQ(r.right, 2 + 2);
  const char *full = "字";
  r = {0, 0, 0, 0};
  font->DrawTextA(sprite, full, -1, &r, DT_CALCRECT, 0xFFFFFFFF);
  EXPECT_EQ(r.right, 4);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  sprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE);
  // The rectangle is empty, so only DT_NOCLIP lets the text appear; it starts at x = 1.
  r = {1, 0, 0, 0};
  font->DrawTextA(sprite, "a字", -1, &r, DT_NOCLIP, 0xFF00FF00);
  // The sprite gathers its quads and draws them by End at the latest, so End has to come before
  // EndScene and before the pixels are read.
  sprite->End();
  dev->EndScene();
  std::string row;
  for (int x = 0; x < 8; ++x) row += BackPixel(x, 0) == 0xFF00FF00 ? '#' : '.';
  // From x = 1, the half-width letter fills columns 1 and 2 and the full-width one columns 3 to 6.
  EXPECT_EQ(row, ".######.");
  EXPECT_EQ(BackPixel(1, 3), 0xFF000000u);  // glyphs are one row short of the cell
  sprite->Release();
  font->Release();
}
