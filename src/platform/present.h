// The presenter: a finished frame goes from the drawing thread to whoever shows it. The
// SDL host shows it in its window on the UI thread; tests capture it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

struct PresentedFrame {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, width × height, top row first
};

class Presenter {
public:
  virtual ~Presenter() = default;
  // Called by the drawing thread; must copy what it keeps and return without waiting.
  virtual void Present(const uint32_t *xrgb, int width, int height, int pitchPixels) = 0;
};

// The presenter that DirectDraw flips and blits to the primary and Direct3D Present use.
// Null: the host's presenter while its window is open, else frames are dropped.
void SetPresenter(Presenter *presenter);
Presenter *GetPresenter();

namespace gfx {
// Where a picture of srcW × srcH lands on an output of outW × outH: scaled by the largest
// whole multiple that fits, or, on an output smaller than the picture, shrunk to the
// largest size of the same shape, and centred, the rest black (as a monitor shows a
// smaller display mode).
struct PictureFit {
  int x = 0, y = 0, w = 0, h = 0;
};
PictureFit FitPicture(int srcW, int srcH, int outW, int outH);
// Points between the output and the picture it shows, on the one fit the picture is
// drawn at: an output pixel is the picture pixel ScaleNearest puts there, and a point
// of the picture lands where that pixel is shown. The pointer goes by this map, placed
// and read, so that it stays on its point of the picture and of what is drawn on it.
// Off the picture (the bands) the points run on past its edges.
struct PictureMap {
  int srcW = 0, srcH = 0;  // the picture
  PictureFit fit;
  bool Valid() const { return srcW > 0 && srcH > 0 && fit.w > 0 && fit.h > 0; }
  // The picture pixel shown at output pixel (ox, oy).
  void ToPicture(int ox, int oy, int *px, int *py) const;
  // A point of the output in the picture's coordinates, with its fraction of a pixel.
  void ToPicture(float ox, float oy, float *px, float *py) const;
  // The first output pixel (top left) of those that show picture pixel (px, py).
  void ToOutput(int px, int py, int *ox, int *oy) const;
};
PictureMap MapPicture(int srcW, int srcH, int outW, int outH);
// Nearest-pixel scaling of a whole picture: output column j takes source column
// floor(j × srcW / dstW), rows alike; whole multiples repeat each pixel and row.
void ScaleNearest(const uint32_t *src, int srcW, int srcH, int srcPitchPixels, uint32_t *dst, int dstW, int dstH,
                  int dstPitchPixels);

// A present with vertical sync: waits for the display's next refresh while frames go to
// a window a person sees; returns at once for any other presenter (tests, dummy driver).
void WaitForRefresh();
}  // namespace gfx

// Keeps the last frame and counts them (tests).
class NullPresenter : public Presenter {
public:
  void Present(const uint32_t *xrgb, int width, int height, int pitchPixels) override;
  int Count() const;
  PresentedFrame Last() const;

private:
  mutable std::mutex m_Mutex;
  int m_nCount = 0;
  PresentedFrame m_Last;
};

// The SDL window host under the main window (platform/window). Every call on the UI
// thread (the process's first thread). Headless runs use SDL's dummy video driver.
// The title is Shift-JIS; the window stays hidden until it is shown.
bool HostOpenWindow(const char *title, int width, int height, bool fullScreen, bool vsync);
void HostCloseWindow();
bool HostIsOpen();
// Shows the newest frame handed over since the last call; false when there was none.
bool HostShowPendingFrame();
// The game frame being drawn: the pictures handed over from now on are that frame's.
void HostTagFrame(long nFrame);
// The newest tagged frame whose picture the window shows (0 before any). The window
// takes frames when its thread gets to them, so it may lag the frames drawn; a frame
// that drew again the picture already shown counts as shown at once.
long HostShownFrame();
// What the window shows, as 0x00RRGGBB pixels of its whole output (tests).
bool HostReadOutput(std::vector<uint32_t> *pixels, int *width, int *height);
// False: frames go through a texture even where the window's own image could take
// them (the way of a window whose image has another pixel format; tests).
void HostUseWindowImage(bool bUse);
