// Blit speed of the DirectDraw and Direct3D stand-ins against the libraries doing the
// same work in the same run: 2,000 colour-keyed 32 × 32 sprites a frame (SDL_BlitSurface
// with a colour key, pixman's OVER of the premultiplied sprite), and one full 640 × 480
// copy (SDL_BlitSurface, pixman's SRC, and memcpy of the whole picture).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/ddraw.h"
#include "ratios.h"

namespace {

// Each backend is wrapped in a struct whose constructor builds a 640 × 480 target, the sprite and
// the picture, and whose destructor frees them, so that a benchmark function creates one before
// its loop and times only the drawing. The pixel and position functions are shared, which gives
// every backend the same pictures at the same places. The Direct3D and pixman sides turn the key
// colour into zero alpha, while DirectDraw and SDL keep it and skip it during the blit. main runs
// the registered cases first and then pairs their times by name.
constexpr int kSprites = 2000;
constexpr uint32_t kKey = 0x00FF00FF;

// The sprite: a disc on the key colour, as a chara cell looks.
uint32_t SpritePixel(int x, int y) {
  // The disc's edge falls where the squared distance reaches 200: x = 2 on the middle row gives
  // 196 and is drawn, x = 1 gives 225 and is key. Drawn x and y stay within 2 to 30, so x * 8 is
  // at most 240 and fits its byte. Blue is fixed at 0x40, so no disc pixel can equal the key,
  // whose blue is 0xFF.
  int dx = x - 16, dy = y - 16;
  return dx * dx + dy * dy < 200 ? 0x00000000u | (uint32_t)(x * 8) << 16 | (uint32_t)(y * 8) << 8 | 0x40 : kKey;
}

// The full-screen picture: a pattern with no zero pixels, as a loaded background is (the
// machine may store blocks of zeros faster than other data).
uint32_t PicturePixel(int x, int y) { return 0x00010101u | (uint32_t)(x & 0xFF) << 16 | (uint32_t)(y & 0xFF) << 8 | ((x ^ y) & 0xFE); }

// The remainders keep x in 0 to 607 and y in 0 to 447, so a 32-dot sprite ends inside the target
// and no backend has to clip. Sprite 20 lands at 740 % 608 = 132 and 1060 % 448 = 164.
int SpriteX(int i) { return (i * 37) % (640 - 32); }
int SpriteY(int i) { return (i * 53) % (480 - 32); }

struct DD {
  IDirectDraw7 *dd = nullptr;
  IDirectDrawSurface7 *back = nullptr, *sprite = nullptr, *picture = nullptr;
  // The caller owns the returned surface and must release it. No pixel format is given, so the
  // surface takes that of the display mode.
  static IDirectDrawSurface7 *Make(IDirectDraw7 *dd, int w, int h) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = w;
    d.dwHeight = h;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface7 *s = nullptr;
    dd->CreateSurface(&d, &s, nullptr);
    return s;
  }
  DD() {
    DirectDrawCreateEx(nullptr, (void **)&dd, IID_IDirectDraw7, nullptr);
    // The mode has to be set before the surfaces are made: they inherit its 32 bits, and the fills
    // below write one uint32_t a pixel.
    dd->SetDisplayMode(640, 480, 32, 0, 0);
    back = Make(dd, 640, 480);
    sprite = Make(dd, 32, 32);
    picture = Make(dd, 640, 480);
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    sprite->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
    // Rows are stepped by the pitch that Lock returned, in bytes, since it may be wider than 32 *
    // 4.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) ((uint32_t *)((uint8_t *)d.lpSurface + y * d.lPitch))[x] = SpritePixel(x, y);
    sprite->Unlock(nullptr);
    picture->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) ((uint32_t *)((uint8_t *)d.lpSurface + y * d.lPitch))[x] = PicturePixel(x, y);
    picture->Unlock(nullptr);
    // Low and high ends of the key range are equal, so exactly one colour is transparent.
    DDCOLORKEY key{kKey, kKey};
    sprite->SetColorKey(DDCKEY_SRCBLT, &key);
  }
  ~DD() {
    picture->Release();
    sprite->Release();
    back->Release();
    dd->Release();
  }
};

struct D3D {
  IDirect3D9 *d3d = nullptr;
  IDirect3DDevice9 *dev = nullptr;
  IDirect3DTexture9 *sprite = nullptr, *picture = nullptr;
  IDirect3DVertexBuffer9 *quads = nullptr, *full = nullptr;
  // One vertex is 28 bytes: four floats, a DWORD and two floats. The strides, the buffer sizes and
  // the vertex format code used below all depend on this layout.
  struct TLV {
    float x, y, z, rhw;
    DWORD c;
    float u, v;
  };
  // Writes four vertices in strip order: top left, bottom left, top right, bottom right. Direct3D
  // 9 puts pixel centres on whole coordinates, so the half-dot shift makes texels and pixels
  // coincide: with x = 0 and w = 32, pixel 0 samples at u = 0.5 / 32, the middle of texel 0.
  static void Quad(TLV *v, float x, float y, float w, float h, float u, float vv) {
    v[0] = {x - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, 0, 0};
    v[1] = {x - 0.5f, y + h - 0.5f, 0, 1, 0xFFFFFFFF, 0, vv};
    v[2] = {x + w - 0.5f, y - 0.5f, 0, 1, 0xFFFFFFFF, u, 0};
    v[3] = {x + w - 0.5f, y + h - 0.5f, 0, 1, 0xFFFFFFFF, u, vv};
  }
  D3D() {
    d3d = Direct3DCreate9(32);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 640;
    pp.BackBufferHeight = 480;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The first argument keeps its default, the texture. Modulating by the white vertex colour
    // leaves the texel unchanged, and the alpha comes from the texture alone.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    D3DXCreateTexture(dev, 32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &sprite);
    // The sides are powers of two that hold 640 × 480; only that top left part is filled and
    // sampled.
    D3DXCreateTexture(dev, 1024, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &picture);
    D3DLOCKED_RECT lr{};
    sprite->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // Alpha is either 0 or 255, so the blend set above keeps the target or replaces it, as a
        // colour key would.
        uint32_t p = SpritePixel(x, y);
        ((uint32_t *)((uint8_t *)lr.pBits + y * lr.Pitch))[x] = p == kKey ? 0 : p | 0xFF000000u;
      }
    sprite->UnlockRect(0);
    picture->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) ((uint32_t *)((uint8_t *)lr.pBits + y * lr.Pitch))[x] = PicturePixel(x, y) | 0xFF000000u;
    picture->UnlockRect(0);
    // 112 bytes are the four 28-byte vertices of one sprite.
    dev->CreateVertexBuffer(kSprites * 112, D3DUSAGE_WRITEONLY, 0x144, D3DPOOL_MANAGED, &quads, nullptr);
    TLV *v = nullptr;
    quads->Lock(0, 0, (void **)&v, 0);
    for (int i = 0; i < kSprites; ++i) Quad(v + 4 * i, (float)SpriteX(i), (float)SpriteY(i), 32, 32, 1, 1);
    quads->Unlock();
    dev->CreateVertexBuffer(112, D3DUSAGE_WRITEONLY, 0x144, D3DPOOL_MANAGED, &full, nullptr);
    full->Lock(0, 0, (void **)&v, 0);
    // The far texture coordinates are 0.625 and 0.9375, where the picture ends inside the larger
    // texture.
    Quad(v, 0, 0, 640, 480, 640.0f / 1024, 480.0f / 512);
    full->Unlock();
    dev->SetFVF(0x144);
  }
  ~D3D() {
    // The device holds references to what is bound, so the texture and stream are unbound before
    // their own references are dropped.
    dev->SetTexture(0, nullptr);
    dev->SetStreamSource(0, nullptr, 0, 0);
    quads->Release();
    full->Release();
    picture->Release();
    sprite->Release();
    dev->Release();
    d3d->Release();
  }
};

struct SDLSide {
  SDL_Surface *back, *sprite, *picture;
  SDLSide() {
    // The format has no alpha, so the zero top byte of the pixels does not affect the blits.
    back = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_RGB888);
    picture = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_RGB888);
    sprite = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGB888);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) ((uint32_t *)((uint8_t *)sprite->pixels + y * sprite->pitch))[x] = SpritePixel(x, y);
    SDL_SetColorKey(sprite, SDL_TRUE, kKey);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) ((uint32_t *)((uint8_t *)picture->pixels + y * picture->pitch))[x] = PicturePixel(x, y);
  }
  ~SDLSide() {
    SDL_FreeSurface(back);
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(picture);
  }
};

// pixman: the sprite premultiplied (the key colour as transparent black), the target
// without alpha, as the screen is.
struct PixmanSide {
  // The pixman images use this memory directly, without a copy. The vectors must not be resized
  // while the images live; the destructor body drops the images before the members are destroyed.
  std::vector<uint32_t> backBits, spriteBits, pictureBits;
  pixman_image_t *back, *sprite, *picture;
  PixmanSide() : backBits(640 * 480), spriteBits(32 * 32), pictureBits(640 * 480) {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        uint32_t p = SpritePixel(x, y);
        // With alpha only 0 or 255, this is already the premultiplied form that OVER expects.
        spriteBits[y * 32 + x] = p == kKey ? 0 : p | 0xFF000000u;
      }
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) pictureBits[y * 640 + x] = PicturePixel(x, y);
    back = pixman_image_create_bits(PIXMAN_x8r8g8b8, 640, 480, backBits.data(), 640 * 4);
    sprite = pixman_image_create_bits(PIXMAN_a8r8g8b8, 32, 32, spriteBits.data(), 32 * 4);
    picture = pixman_image_create_bits(PIXMAN_x8r8g8b8, 640, 480, pictureBits.data(), 640 * 4);
  }
  ~PixmanSide() {
    pixman_image_unref(back);
    pixman_image_unref(sprite);
    pixman_image_unref(picture);
  }
};

void SpritesDirectDraw(benchmark::State &state) {
  DD dd;
  RECT r{0, 0, 32, 32};
  for (auto _ : state)
    for (int i = 0; i < kSprites; ++i)
      dd.back->BltFast(SpriteX(i), SpriteY(i), dd.sprite, &r, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
}

void SpritesDirect3D(benchmark::State &state) {
  D3D d;
  d.dev->SetTexture(0, d.sprite);
  d.dev->SetStreamSource(0, d.quads, 0, 28);
  for (auto _ : state) {
    d.dev->BeginScene();
    // One draw call a sprite, two triangles each: sprite 3 starts at vertex 12. Nothing is
    // presented, so the time covers the scene alone.
    for (int i = 0; i < kSprites; ++i) d.dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4 * i, 2);
    d.dev->EndScene();
  }
}

void SpritesSDL(benchmark::State &state) {
  SDLSide s;
  for (auto _ : state)
    for (int i = 0; i < kSprites; ++i) {
      // The rectangle is made anew for each sprite because SDL_BlitSurface writes the clipped
      // result back into it.
      SDL_Rect dst{SpriteX(i), SpriteY(i), 32, 32};
      SDL_BlitSurface(s.sprite, nullptr, s.back, &dst);
    }
}

void SpritesPixman(benchmark::State &state) {
  PixmanSide p;
  for (auto _ : state)
    for (int i = 0; i < kSprites; ++i)
      pixman_image_composite32(PIXMAN_OP_OVER, p.sprite, nullptr, p.back, 0, 0, 0, 0, SpriteX(i), SpriteY(i), 32, 32);
}

void CopyDirectDraw(benchmark::State &state) {
  DD dd;
  // A null source rectangle takes the whole picture.
  for (auto _ : state) dd.back->BltFast(0, 0, dd.picture, nullptr, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT);
}

void CopyDirect3D(benchmark::State &state) {
  D3D d;
  d.dev->SetTexture(0, d.picture);
  d.dev->SetStreamSource(0, d.full, 0, 28);
  d.dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);  // an opaque copy, as the screen copy draws
  for (auto _ : state) {
    d.dev->BeginScene();
    d.dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    d.dev->EndScene();
  }
}

void CopySDL(benchmark::State &state) {
  SDLSide s;
  for (auto _ : state) SDL_BlitSurface(s.picture, nullptr, s.back, nullptr);
}

void CopyPixman(benchmark::State &state) {
  PixmanSide p;
  for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, p.picture, nullptr, p.back, 0, 0, 0, 0, 0, 0, 640, 480);
}

// The floor of any copy: the picture's bytes moved in one piece.
void CopyMemcpy(benchmark::State &state) {
  std::vector<uint32_t> back(640 * 480), picture(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) picture[y * 640 + x] = PicturePixel(x, y);
  for (auto _ : state) {
    std::memcpy(back.data(), picture.data(), back.size() * 4);
    // Nothing reads the target afterwards; these two calls keep the compiler from dropping the
    // copy.
    benchmark::DoNotOptimize(back.data());
    benchmark::ClobberMemory();
  }
}

// main looks the results up by these function names, so a renamed case must be renamed there too.
BENCHMARK(SpritesDirectDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpritesDirect3D)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpritesSDL)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyDirectDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyDirect3D)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpritesPixman)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopySDL)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyPixman)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  qv_bench::Times t = qv_bench::Run(argc, argv);
  for (const char *ours : {"SpritesDirectDraw", "SpritesDirect3D"}) {
    qv_bench::PrintRatio(t, ours, "SpritesSDL", 1.0);
    qv_bench::PrintRatio(t, ours, "SpritesPixman", 1.0);
  }
  for (const char *ours : {"CopyDirectDraw", "CopyDirect3D"}) {
    qv_bench::PrintRatio(t, ours, "CopyMemcpy", 1.1);
    qv_bench::PrintRatio(t, ours, "CopySDL", 0);
    qv_bench::PrintRatio(t, ours, "CopyPixman", 0);
  }
  // The exit code is 0 whatever the ratios are.
  return 0;
}
