// Finished frames from the drawing thread to the SDL window on the UI thread.
#include "platform/present.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#ifdef __SSE2__
#include <immintrin.h>
#include <thread>
#endif

#include "platform/gfx_internal.h"
#include "platform/window_internal.h"

namespace {

std::atomic<Presenter *> g_Presenter{nullptr};

// Rows of 32-bit pixels equal to rows of 0x00RRGGBB pixels once the unused top byte is masked.
bool SameXRGBRow(const uint32_t *row, const uint32_t *xrgb, int width) {
  int x = 0;
#ifdef __SSE2__
  const __m128i mask = _mm_set1_epi32(0xFFFFFF);
  for (; x + 8 <= width; x += 8) {
    __m128i a0 = _mm_and_si128(_mm_loadu_si128((const __m128i *)(row + x)), mask);
    __m128i a1 = _mm_and_si128(_mm_loadu_si128((const __m128i *)(row + x + 4)), mask);
    __m128i e0 = _mm_cmpeq_epi32(a0, _mm_loadu_si128((const __m128i *)(xrgb + x)));
    __m128i e1 = _mm_cmpeq_epi32(a1, _mm_loadu_si128((const __m128i *)(xrgb + x + 4)));
    if (_mm_movemask_epi8(_mm_and_si128(e0, e1)) != 0xFFFF) return false;
  }
#endif
  for (; x < width; ++x)
    if ((row[x] & 0xFFFFFF) != xrgb[x]) return false;
  return true;
}

void CopyXRGBRow(const uint32_t *row, uint32_t *o, int width) {
  int x = 0;
#ifdef __SSE2__
  const __m128i mask = _mm_set1_epi32(0xFFFFFF);
  for (; x + 4 <= width; x += 4)
    _mm_storeu_si128((__m128i *)(o + x), _mm_and_si128(_mm_loadu_si128((const __m128i *)(row + x)), mask));
#endif
  for (; x < width; ++x) o[x] = row[x] & 0xFFFFFF;
}

// 16-bit pixels as 0x00RRGGBB, each field widened by repeating its top bits, as
// draw::RawToARGB reads them.
void Widen16Row(const uint16_t *row, uint32_t *o, int width, bool b565) {
  const int gBits = b565 ? 6 : 5, rShift = b565 ? 11 : 10;
  int x = 0;
#ifdef __SSE2__
  const __m128i m5 = _mm_set1_epi32(31), mg = _mm_set1_epi32((1 << gBits) - 1), zero = _mm_setzero_si128();
  const __m128i rs = _mm_cvtsi32_si128(rShift), gl = _mm_cvtsi32_si128(8 - gBits), gr = _mm_cvtsi32_si128(2 * gBits - 8);
  auto widen = [&](__m128i v) {
    __m128i r = _mm_and_si128(_mm_srl_epi32(v, rs), m5), g = _mm_and_si128(_mm_srli_epi32(v, 5), mg),
            b = _mm_and_si128(v, m5);
    r = _mm_or_si128(_mm_slli_epi32(r, 3), _mm_srli_epi32(r, 2));
    g = _mm_or_si128(_mm_sll_epi32(g, gl), _mm_srl_epi32(g, gr));
    b = _mm_or_si128(_mm_slli_epi32(b, 3), _mm_srli_epi32(b, 2));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(g, 8)), b);
  };
  for (; x + 8 <= width; x += 8) {
    __m128i v = _mm_loadu_si128((const __m128i *)(row + x));
    _mm_storeu_si128((__m128i *)(o + x), widen(_mm_unpacklo_epi16(v, zero)));
    _mm_storeu_si128((__m128i *)(o + x + 4), widen(_mm_unpackhi_epi16(v, zero)));
  }
#endif
  for (; x < width; ++x) {
    const uint32_t v = row[x], r = (v >> rShift) & 31, g = (v >> 5) & ((1u << gBits) - 1), b = v & 31;
    const uint32_t g8 = b565 ? (g << 2 | g >> 4) : (g << 3 | g >> 2);
    o[x] = (r << 3 | r >> 2) << 16 | g8 << 8 | (b << 3 | b >> 2);
  }
}

bool IsXRGB32(draw::Format f) { return f == draw::Format::X8R8G8B8 || f == draw::Format::A8R8G8B8; }

// Frames go to the window without a copy between the threads: the drawing thread
// writes the pending frame, the window swaps it for the one it showed and hands that
// buffer back for the next frame. A new frame is compared with the newest one the
// window has or will have (the pending frame, else the window's own), which only the
// drawing thread reads besides the window, so a still screen costs one compare.
class HostPresenter : public Presenter {
public:
  void Present(const uint32_t *xrgb, int width, int height, int pitchPixels) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto row = [&](int y) { return xrgb + (size_t)y * pitchPixels; };
    if (SameAsNewest(width, height, [&](int y, const uint32_t *last) {
          return std::memcmp(row(y), last, (size_t)width * 4) == 0;
        }))
      return Again();
    Keep(width, height, [&](int y, uint32_t *o) { std::copy(row(y), row(y) + width, o); });
  }

  // A 32-bit canvas straight from the drawing thread, its unused byte masked.
  void PresentXRGB32(const draw::Canvas &c) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto row = [&](int y) { return (const uint32_t *)(const void *)c.Row(y); };
    if (SameAsNewest(c.width, c.height, [&](int y, const uint32_t *last) { return SameXRGBRow(row(y), last, c.width); }))
      return Again();
    Keep(c.width, c.height, [&](int y, uint32_t *o) { CopyXRGBRow(row(y), o, c.width); });
  }

  // The window's side: the pending frame, if any, swapped into the window's own.
  bool Take(PresentedFrame &shown) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_bPending) return false;
    std::swap(shown, m_Frame);
    m_pShown = &shown;
    m_bPending = false;
    m_bShowing = true;
    m_nTakenTag = m_nLastTag;
    return true;
  }
  // The frame taken is on the window; so are the frames since that drew it again.
  void Shown() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bShowing = false;
    m_nShown = m_bPending ? m_nTakenTag : m_nLastTag;
  }
  void Tag(long nFrame) { m_nTag = nFrame; }
  long ShownTag() const { return m_nShown; }

  // The window must draw its last frame again (it was uncovered or resized): the next
  // frame is taken even when it equals the last.
  void Forget() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bForce = true;
  }

  // The window closes: nothing is pending and nothing is shown.
  void Reset() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Frame = PresentedFrame();
    if (m_pShown) *m_pShown = PresentedFrame();
    m_pShown = nullptr;
    m_bPending = false;
    m_bForce = false;
    m_bShowing = false;
  }

private:
  template <class SameRow>
  bool SameAsNewest(int width, int height, SameRow same) const {
    const PresentedFrame *newest = m_bPending ? &m_Frame : m_pShown;
    if (m_bForce || !newest || newest->width != width || newest->height != height || newest->pixels.empty())
      return false;
    for (int y = 0; y < height; ++y)
      if (!same(y, newest->pixels.data() + (size_t)y * width)) return false;
    return true;
  }

  // The same picture as the last one handed over: once the window shows that one, it
  // shows this frame too.
  void Again() {
    m_nLastTag = m_nTag;
    if (!m_bPending && !m_bShowing) m_nShown = m_nLastTag;
  }

  // The pending frame, row by row. Its buffer is the drawing thread's alone: either
  // not yet taken, or the one the window gave back.
  template <class RowFn>
  void Keep(int width, int height, RowFn row) {
    m_Frame.width = width;
    m_Frame.height = height;
    m_Frame.pixels.resize((size_t)width * height);
    for (int y = 0; y < height; ++y) row(y, m_Frame.pixels.data() + (size_t)y * width);
    m_bPending = true;
    m_bForce = false;
    m_nLastTag = m_nTag;
  }

  std::mutex m_Mutex;
  PresentedFrame m_Frame;              // the pending frame, or the buffer for the next one
  PresentedFrame *m_pShown = nullptr;  // the window's frame (written by the window, under the lock)
  bool m_bPending = false;
  bool m_bForce = false;
  // Frame tags: the one being drawn, the last frame handed over, the one the window
  // took, and the newest on the window.
  std::atomic<long> m_nTag{0};
  long m_nLastTag = 0, m_nTakenTag = 0;
  bool m_bShowing = false;
  std::atomic<long> m_nShown{0};
};

struct Host {
  SDL_Window *window = nullptr;
  SDL_Renderer *renderer = nullptr;
  // The frame scaled to where it lands on the output, remade when a frame comes or the
  // output changes size.
  SDL_Texture *texture = nullptr;
  int texW = 0, texH = 0;
  bool scaled = false;
  bool software = false;  // the renderer draws into the window's own image
  bool useImage = true;
  int pictureW = 0, pictureH = 0;  // the picture's size until its first frame comes
  HostPresenter presenter;
  PresentedFrame frame;
  std::atomic<bool> open{false};
  std::atomic<bool> seen{false};  // on a display a person sees (not a dummy driver)
  bool (*overlayShown)() = nullptr;
  void (*overlay)(SDL_Renderer *) = nullptr;
  // With the overlay up: the picture it is drawn on, at the picture's own size, and the
  // frame with the overlay over it, read back from there.
  SDL_Texture *target = nullptr;
  int targetW = 0, targetH = 0;
  PresentedFrame composed;
  // The map of the output while the overlay draws on the picture (the renderer then
  // gives the picture's size as its output's).
  const gfx::PictureMap *composing = nullptr;
};
Host g_Host;

}  // namespace

void SetPresenter(Presenter *presenter) { g_Presenter = presenter; }

Presenter *GetPresenter() {
  Presenter *p = g_Presenter;
  if (p) return p;
  return g_Host.open ? &g_Host.presenter : nullptr;
}

void NullPresenter::Present(const uint32_t *xrgb, int width, int height, int pitchPixels) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  ++m_nCount;
  m_Last.width = width;
  m_Last.height = height;
  m_Last.pixels.resize((size_t)width * height);
  for (int y = 0; y < height; ++y)
    std::copy(xrgb + (size_t)y * pitchPixels, xrgb + (size_t)y * pitchPixels + width,
              m_Last.pixels.begin() + (size_t)y * width);
}

int NullPresenter::Count() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_nCount;
}

PresentedFrame NullPresenter::Last() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Last;
}

namespace gfx {

PictureFit FitPicture(int srcW, int srcH, int outW, int outH) {
  PictureFit f;
  if (srcW <= 0 || srcH <= 0 || outW <= 0 || outH <= 0) return f;
  const int k = std::min(outW / srcW, outH / srcH);
  if (k >= 1) {
    f.w = k * srcW, f.h = k * srcH;
  } else if ((int64_t)outW * srcH <= (int64_t)outH * srcW) {
    f.w = outW, f.h = std::max(1, (int)((int64_t)outW * srcH / srcW));
  } else {
    f.h = outH, f.w = std::max(1, (int)((int64_t)outH * srcW / srcH));
  }
  f.x = (outW - f.w) / 2, f.y = (outH - f.h) / 2;
  return f;
}

// n / d rounded down and up, d > 0, n of either sign (points on the bands left of and
// above the picture).
static int64_t FloorDiv(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
static int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

PictureMap MapPicture(int srcW, int srcH, int outW, int outH) {
  PictureMap m;
  m.srcW = srcW, m.srcH = srcH;
  m.fit = FitPicture(srcW, srcH, outW, outH);
  return m;
}

// Without a picture to map the points stay as they are.
void PictureMap::ToPicture(int ox, int oy, int *px, int *py) const {
  if (!Valid()) {
    *px = ox, *py = oy;
    return;
  }
  // ScaleNearest's column floor(j × srcW / w) of the picture at output column fit.x + j.
  *px = (int)FloorDiv((int64_t)(ox - fit.x) * srcW, fit.w);
  *py = (int)FloorDiv((int64_t)(oy - fit.y) * srcH, fit.h);
}

void PictureMap::ToPicture(float ox, float oy, float *px, float *py) const {
  if (!Valid()) {
    *px = ox, *py = oy;
    return;
  }
  *px = (ox - (float)fit.x) * (float)srcW / (float)fit.w;
  *py = (oy - (float)fit.y) * (float)srcH / (float)fit.h;
}

void PictureMap::ToOutput(int px, int py, int *ox, int *oy) const {
  if (!Valid()) {
    *ox = px, *oy = py;
    return;
  }
  // The first output column j whose floor(j × srcW / w) reaches px.
  *ox = fit.x + (int)CeilDiv((int64_t)px * fit.w, srcW);
  *oy = fit.y + (int)CeilDiv((int64_t)py * fit.h, srcH);
}

void ScaleNearest(const uint32_t *src, int srcW, int srcH, int srcPitchPixels, uint32_t *dst, int dstW, int dstH,
                  int dstPitchPixels) {
  if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
  const bool whole = dstW % srcW == 0 && dstH % srcH == 0 && dstW / srcW == dstH / srcH;
  thread_local std::vector<int> cols;
  if (!whole) {
    cols.resize((size_t)dstW);
    for (int j = 0; j < dstW; ++j) cols[(size_t)j] = (int)((int64_t)j * srcW / dstW);
  }
  const int k = whole ? dstW / srcW : 0;
  int lastRow = -1;
  const uint32_t *lastOut = nullptr;
  for (int i = 0; i < dstH; ++i) {
    const int r = (int)((int64_t)i * srcH / dstH);
    uint32_t *o = dst + (size_t)i * dstPitchPixels;
    if (r == lastRow) {  // a repeated row is the row above again
      std::memcpy(o, lastOut, (size_t)dstW * 4);
      continue;
    }
    const uint32_t *s = src + (size_t)r * srcPitchPixels;
    if (k == 1) {
      std::memcpy(o, s, (size_t)dstW * 4);
    } else if (k == 2) {
      int x = 0;
#ifdef __SSE2__
      for (; x + 4 <= srcW; x += 4) {
        __m128i v = _mm_loadu_si128((const __m128i *)(s + x));
        _mm_storeu_si128((__m128i *)(o + 2 * x), _mm_unpacklo_epi32(v, v));
        _mm_storeu_si128((__m128i *)(o + 2 * x + 4), _mm_unpackhi_epi32(v, v));
      }
#endif
      for (; x < srcW; ++x) o[2 * x] = o[2 * x + 1] = s[x];
    } else if (k > 2) {
      for (int x = 0; x < srcW; ++x)
        for (int m = 0; m < k; ++m) o[x * k + m] = s[x];
    } else {
      for (int j = 0; j < dstW; ++j) o[j] = s[cols[(size_t)j]];
    }
    lastRow = r;
    lastOut = o;
  }
}

void PresentCanvas(const draw::Canvas &c) {
  Presenter *p = GetPresenter();
  if (!p || !c.bits || c.width <= 0 || c.height <= 0) return;
  // The window's own presenter reads a 32-bit canvas in place: a still frame costs one compare.
  if (p == &g_Host.presenter && IsXRGB32(c.format)) {
    g_Host.presenter.PresentXRGB32(c);
    return;
  }
  thread_local std::vector<uint32_t> px;  // kept from frame to frame
  px.resize((size_t)c.width * c.height);
  for (int y = 0; y < c.height; ++y) {
    uint32_t *o = px.data() + (size_t)y * c.width;
    if (IsXRGB32(c.format)) {
      CopyXRGBRow((const uint32_t *)(const void *)c.Row(y), o, c.width);
      continue;
    }
    if (c.format == draw::Format::R5G6B5 || c.format == draw::Format::A1R5G5B5 || c.format == draw::Format::X1R5G5B5) {
      Widen16Row((const uint16_t *)(const void *)c.Row(y), o, c.width, c.format == draw::Format::R5G6B5);
      continue;
    }
    for (int x = 0; x < c.width; ++x) o[x] = draw::RawToARGB(c.format, draw::ReadRaw(c, x, y), c.palette) & 0xFFFFFF;
  }
  p->Present(px.data(), c.width, c.height, c.width);
}

void WaitForRefresh() {
  if (GetPresenter() != &g_Host.presenter || !g_Host.seen) return;
  // The window's frames are handed over without waiting, and the renderer's own
  // synchronisation does not reach back to the drawing thread: the refresh is kept here.
  using Clock = std::chrono::steady_clock;
  static thread_local Clock::time_point next{};
  const unsigned hz = GetLimits().refreshRate ? GetLimits().refreshRate : 60;
  const Clock::duration period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / hz;
  Clock::time_point now = Clock::now();
  // A frame late by more than a refresh starts the count anew instead of racing to catch up.
  if (next < now - period) next = now;
  std::this_thread::sleep_until(next);
  next += period;
}

}  // namespace gfx

bool HostOpenWindow(const char *title, int width, int height, bool fullScreen, bool vsync) {
  if (g_Host.open) return true;
  if (width <= 0 || height <= 0) return false;
  if (!(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  std::string utf8 = title ? SJISToUTF8(title) : std::string();
  g_Host.window = SDL_CreateWindow(utf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_HIDDEN | (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!g_Host.window) return false;
  // The picture is finished and scaled on the processor, so the window only needs its
  // pixels: SDL's own renderer writes them into the window's shared-memory image. A
  // renderer over OpenGL would do the same work again through a driver that, without a
  // graphics card, rasterises on the processor too. The pacing is the game thread's
  // (gfx::WaitForRefresh), so the renderer needs no vertical sync of its own.
  (void)vsync;
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  g_Host.renderer = SDL_CreateRenderer(g_Host.window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_Host.renderer) g_Host.renderer = SDL_CreateRenderer(g_Host.window, -1, 0);
  if (!g_Host.renderer) {
    SDL_DestroyWindow(g_Host.window);
    g_Host.window = nullptr;
    return false;
  }
  SDL_RendererInfo info{};
  g_Host.software = SDL_GetRendererInfo(g_Host.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  g_Host.pictureW = width;
  g_Host.pictureH = height;
  const char *driver = SDL_GetCurrentVideoDriver();
  g_Host.seen = driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
  g_Host.open = true;
  return true;
}

void HostCloseWindow() {
  g_Host.open = false;
  if (g_Host.texture) SDL_DestroyTexture(g_Host.texture);
  if (g_Host.target) SDL_DestroyTexture(g_Host.target);
  if (g_Host.renderer) SDL_DestroyRenderer(g_Host.renderer);
  if (g_Host.window) SDL_DestroyWindow(g_Host.window);
  g_Host.texture = nullptr;
  g_Host.target = nullptr;
  g_Host.targetW = g_Host.targetH = 0;
  g_Host.composed = PresentedFrame();
  g_Host.renderer = nullptr;
  g_Host.window = nullptr;
  g_Host.texW = g_Host.texH = 0;
  g_Host.scaled = false;
  g_Host.presenter.Reset();
}

bool HostIsOpen() { return g_Host.open; }

void HostUseWindowImage(bool bUse) {
  g_Host.useImage = bUse;
  g_Host.scaled = false;
}

SDL_Window *HostSDLWindow() { return g_Host.window; }
SDL_Renderer *HostSDLRenderer() { return g_Host.renderer; }
void HostSetOverlay(bool (*shown)(), void (*draw)(SDL_Renderer *renderer)) {
  g_Host.overlayShown = shown;
  g_Host.overlay = draw;
}

// The window's own image, when the renderer is SDL's software one and the image holds
// 0x00RRGGBB pixels: the frame is scaled straight into it, with no texture between.
static SDL_Surface *WindowImage() {
  if (!g_Host.software || !g_Host.useImage) return nullptr;
  SDL_Surface *s = SDL_GetWindowSurface(g_Host.window);
  if (!s || !s->pixels || s->format->BytesPerPixel != 4 || s->format->Rmask != 0xFF0000 ||
      s->format->Gmask != 0xFF00 || s->format->Bmask != 0xFF)
    return nullptr;
  return s;
}

// The frame scaled to its place on the output: into the window's image, or else into
// the texture of that place (made anew when the place changed size), which is then
// drawn there.
static bool PlaceFrame(const PresentedFrame &f, const gfx::PictureFit &fit) {
  if (f.width <= 0 || f.height <= 0 || fit.w <= 0 || fit.h <= 0) return false;
  if (SDL_Surface *image = WindowImage()) {
    if (fit.x < 0 || fit.y < 0 || fit.x + fit.w > image->w || fit.y + fit.h > image->h) return false;
    // What the renderer still holds to draw goes first, so the frame lands over it.
    SDL_RenderFlush(g_Host.renderer);
    if (SDL_MUSTLOCK(image) && SDL_LockSurface(image) != 0) return false;
    const int pitch = image->pitch / 4;
    gfx::ScaleNearest(f.pixels.data(), f.width, f.height, f.width,
                      (uint32_t *)image->pixels + (size_t)fit.y * pitch + fit.x, fit.w, fit.h, pitch);
    if (SDL_MUSTLOCK(image)) SDL_UnlockSurface(image);
    return true;
  }
  if (!g_Host.texture || g_Host.texW != fit.w || g_Host.texH != fit.h) {
    if (g_Host.texture) SDL_DestroyTexture(g_Host.texture);
    g_Host.texture = SDL_CreateTexture(g_Host.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, fit.w, fit.h);
    g_Host.texW = fit.w;
    g_Host.texH = fit.h;
    g_Host.scaled = false;
    if (!g_Host.texture) return false;
    SDL_SetTextureScaleMode(g_Host.texture, SDL_ScaleModeNearest);
  }
  if (!g_Host.scaled) {
    void *pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(g_Host.texture, nullptr, &pixels, &pitch) != 0) return false;
    gfx::ScaleNearest(f.pixels.data(), f.width, f.height, f.width, (uint32_t *)pixels, fit.w, fit.h, pitch / 4);
    SDL_UnlockTexture(g_Host.texture);
    g_Host.scaled = true;
  }
  SDL_Rect dst{fit.x, fit.y, fit.w, fit.h};
  SDL_RenderCopy(g_Host.renderer, g_Host.texture, nullptr, &dst);
  return true;
}

// The picture's place on the output now: the fit of the frame shown (of the picture's
// size before the first), which the overlay and the pointer share with the frame.
// SDL's own logical size is not used for them: it would put its viewport on whole
// picture pixels, off the frame's place where a band is not a whole number of them.
gfx::PictureMap HostPictureMap() {
  if (g_Host.composing) return *g_Host.composing;
  int ow = 0, oh = 0;
  if (!g_Host.renderer || SDL_GetRendererOutputSize(g_Host.renderer, &ow, &oh) != 0) return gfx::PictureMap();
  const int pw = g_Host.frame.width > 0 ? g_Host.frame.width : g_Host.pictureW;
  const int ph = g_Host.frame.height > 0 ? g_Host.frame.height : g_Host.pictureH;
  return gfx::MapPicture(pw, ph, ow, oh);
}

// The picture as the window is to show it: the frame alone, or, while something of the
// dialog layer is up, the frame (black before the first) with the overlay drawn over it
// at the picture's own size, as a screen of that size would show them, to be scaled
// onto the output together. So the dialogs stand on the picture's pixels, each of them
// as many output pixels wide as the picture's, and never between them.
static const PresentedFrame &Composed(const gfx::PictureMap &map) {
  if (!g_Host.overlay || !g_Host.overlayShown || !g_Host.overlayShown() || !map.Valid()) return g_Host.frame;
  SDL_Renderer *r = g_Host.renderer;
  const int w = map.srcW, h = map.srcH;
  if (!g_Host.target || g_Host.targetW != w || g_Host.targetH != h) {
    if (g_Host.target) SDL_DestroyTexture(g_Host.target);
    g_Host.target = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, w, h);
    g_Host.targetW = w, g_Host.targetH = h;
    if (!g_Host.target) return g_Host.frame;
  }
  const PresentedFrame &f = g_Host.frame;
  const bool bFrame = f.width == w && f.height == h && f.pixels.size() == (size_t)w * h;
  if (bFrame && SDL_UpdateTexture(g_Host.target, nullptr, f.pixels.data(), w * 4) != 0) return f;
  if (SDL_SetRenderTarget(r, g_Host.target) != 0) return f;
  if (!bFrame) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
  }
  g_Host.composing = &map;
  g_Host.overlay(r);
  g_Host.composing = nullptr;
  PresentedFrame &c = g_Host.composed;
  c.width = w, c.height = h;
  c.pixels.resize((size_t)w * h);
  const bool bRead = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB888, c.pixels.data(), w * 4) == 0;
  SDL_SetRenderTarget(r, nullptr);
  return bRead ? c : f;
}

// The newest frame (or black before the first), with the overlay over it, scaled onto
// its place on the output between black bands.
static void ShowFrame() {
  SDL_Renderer *r = g_Host.renderer;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(r, &ow, &oh);
  const gfx::PictureMap map = HostPictureMap();
  const gfx::PictureFit fit = map.fit;
  const PresentedFrame &shown = Composed(map);
  // The texture of the frame's place holds the frame scaled; a composed picture is scaled anew.
  const bool bComposed = &shown == &g_Host.composed;
  if (bComposed) g_Host.scaled = false;
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  if (PlaceFrame(shown, fit)) {
    // Only the bands around the picture are black: the picture covers the rest.
    const SDL_Rect bands[4] = {{0, 0, ow, fit.y},
                               {0, fit.y + fit.h, ow, oh - fit.y - fit.h},
                               {0, fit.y, fit.x, fit.h},
                               {fit.x + fit.w, fit.y, ow - fit.x - fit.w, fit.h}};
    for (const SDL_Rect &b : bands)
      if (b.w > 0 && b.h > 0) SDL_RenderFillRect(r, &b);
  } else {
    SDL_RenderClear(r);
  }
  if (bComposed) g_Host.scaled = false;
  SDL_RenderPresent(r);
}

bool HostReadOutput(std::vector<uint32_t> *pixels, int *width, int *height) {
  if (!g_Host.open || !pixels || !width || !height) return false;
  SDL_Renderer *r = g_Host.renderer;
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(r, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
  pixels->assign((size_t)ow * oh, 0);
  if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB888, pixels->data(), ow * 4) != 0) return false;
  for (uint32_t &p : *pixels) p &= 0xFFFFFF;
  *width = ow;
  *height = oh;
  return true;
}

void HostRedraw() {
  // The next frame handed over is uploaded even when it equals the last one.
  g_Host.presenter.Forget();
  if (g_Host.open) ShowFrame();
}

bool HostShowPendingFrame() {
  if (!g_Host.open || !g_Host.presenter.Take(g_Host.frame)) return false;
  g_Host.scaled = false;
  ShowFrame();
  g_Host.presenter.Shown();
  return true;
}

void HostTagFrame(long nFrame) { g_Host.presenter.Tag(nFrame); }
long HostShownFrame() { return g_Host.presenter.ShownTag(); }
