// Finished frames from the drawing thread to the SDL window on the UI thread.
#include "platform/present.h"

#include <SDL.h>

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

bool IsXRGB32(draw::Format f) { return f == draw::Format::X8R8G8B8 || f == draw::Format::A8R8G8B8; }

class HostPresenter : public Presenter {
public:
  void Present(const uint32_t *xrgb, int width, int height, int pitchPixels) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A still screen hands over the same frame again and again: the window keeps
    // showing the last one, so it is neither copied nor uploaded again.
    if (SameAsLast(xrgb, width, height, pitchPixels)) return;
    Keep(width, height, [&](int y, uint32_t *o) { std::copy(xrgb + (size_t)y * pitchPixels, xrgb + (size_t)y * pitchPixels + width, o); });
  }

  // A 32-bit canvas straight from the drawing thread: compared with the last frame and,
  // only when it differs, copied once (its unused byte masked) and handed over.
  void PresentXRGB32(const draw::Canvas &c) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Last.width == c.width && m_Last.height == c.height && !m_Last.pixels.empty()) {
      int y = 0;
      while (y < c.height && SameXRGBRow((const uint32_t *)(const void *)c.Row(y), m_Last.pixels.data() + (size_t)y * c.width, c.width)) ++y;
      if (y == c.height) return;
    }
    Keep(c.width, c.height, [&](int y, uint32_t *o) { CopyXRGBRow((const uint32_t *)(const void *)c.Row(y), o, c.width); });
  }

  bool Take(PresentedFrame &out) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_bPending) return false;
    std::swap(out, m_Frame);
    m_bPending = false;
    return true;
  }

  // The window must draw its last frame again (it was uncovered or resized).
  void Forget() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Last = PresentedFrame();
  }

private:
  bool SameAsLast(const uint32_t *xrgb, int width, int height, int pitchPixels) const {
    if (m_Last.width != width || m_Last.height != height || m_Last.pixels.empty()) return false;
    for (int y = 0; y < height; ++y)
      if (memcmp(xrgb + (size_t)y * pitchPixels, m_Last.pixels.data() + (size_t)y * width, (size_t)width * 4) != 0)
        return false;
    return true;
  }

  // The new last frame, row by row, and the pending frame the window takes.
  template <class RowFn>
  void Keep(int width, int height, RowFn row) {
    m_Last.width = width;
    m_Last.height = height;
    m_Last.pixels.resize((size_t)width * height);
    for (int y = 0; y < height; ++y) row(y, m_Last.pixels.data() + (size_t)y * width);
    m_Frame.width = width;
    m_Frame.height = height;
    m_Frame.pixels.assign(m_Last.pixels.begin(), m_Last.pixels.end());
    m_bPending = true;
  }

  std::mutex m_Mutex;
  PresentedFrame m_Frame;
  PresentedFrame m_Last;  // the last frame handed to the window
  bool m_bPending = false;
};

struct Host {
  SDL_Window *window = nullptr;
  SDL_Renderer *renderer = nullptr;
  SDL_Texture *texture = nullptr;
  int texW = 0, texH = 0;
  HostPresenter presenter;
  PresentedFrame frame;
  std::atomic<bool> open{false};
  std::atomic<bool> seen{false};  // on a display a person sees (not a dummy driver)
  void (*overlay)(SDL_Renderer *) = nullptr;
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
  Uint32 flags = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  g_Host.renderer = SDL_CreateRenderer(g_Host.window, -1, flags | SDL_RENDERER_ACCELERATED);
  if (!g_Host.renderer) g_Host.renderer = SDL_CreateRenderer(g_Host.window, -1, flags | SDL_RENDERER_SOFTWARE);
  if (!g_Host.renderer) {
    SDL_DestroyWindow(g_Host.window);
    g_Host.window = nullptr;
    return false;
  }
  SDL_RenderSetLogicalSize(g_Host.renderer, width, height);
  const char *driver = SDL_GetCurrentVideoDriver();
  g_Host.seen = driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
  g_Host.open = true;
  return true;
}

void HostCloseWindow() {
  g_Host.open = false;
  if (g_Host.texture) SDL_DestroyTexture(g_Host.texture);
  if (g_Host.renderer) SDL_DestroyRenderer(g_Host.renderer);
  if (g_Host.window) SDL_DestroyWindow(g_Host.window);
  g_Host.texture = nullptr;
  g_Host.renderer = nullptr;
  g_Host.window = nullptr;
  g_Host.texW = g_Host.texH = 0;
}

bool HostIsOpen() { return g_Host.open; }

SDL_Window *HostSDLWindow() { return g_Host.window; }
SDL_Renderer *HostSDLRenderer() { return g_Host.renderer; }
void HostSetOverlay(void (*draw)(SDL_Renderer *renderer)) { g_Host.overlay = draw; }

// The newest frame (or black before the first) with the overlay over it.
static void ShowFrame() {
  SDL_SetRenderDrawColor(g_Host.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_Host.renderer);
  if (g_Host.texture) SDL_RenderCopy(g_Host.renderer, g_Host.texture, nullptr, nullptr);
  if (g_Host.overlay) g_Host.overlay(g_Host.renderer);
  SDL_RenderPresent(g_Host.renderer);
}

void HostRedraw() {
  // The next frame handed over is uploaded even when it equals the last one.
  g_Host.presenter.Forget();
  if (g_Host.open) ShowFrame();
}

bool HostShowPendingFrame() {
  if (!g_Host.open || !g_Host.presenter.Take(g_Host.frame)) return false;
  PresentedFrame &f = g_Host.frame;
  if (!g_Host.texture || g_Host.texW != f.width || g_Host.texH != f.height) {
    if (g_Host.texture) SDL_DestroyTexture(g_Host.texture);
    g_Host.texture = SDL_CreateTexture(g_Host.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, f.width,
                                       f.height);
    g_Host.texW = f.width;
    g_Host.texH = f.height;
    if (!g_Host.texture) return false;
  }
  SDL_UpdateTexture(g_Host.texture, nullptr, f.pixels.data(), f.width * 4);
  ShowFrame();
  return true;
}
