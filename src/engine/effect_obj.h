// Running animated effects (an Effect row at a stage position, from the
// run-effect command or a hit) and pictures shown by the show-picture command.
#pragma once

#include <cstdint>

#include "engine/anime_pattern.h"
#include "engine/hit_rect.h"
#include "media/gfx/dd.h"

struct EFFECTSPEC {
  int nEffect;
  double x, y;
  int w, h;
  int bRunWhileHeld;
};

class cEffectObj {
public:
  int16_t m_sEffect = 0;
  double m_dX = 0, m_dY = 0;  // top-left corner in stage dots
  int m_nWidth = 0, m_nHeight = 0;
  int m_bStretch = 0;  // drawn stretched from the row's cell size
  cAnimePattern m_Anime;
  int m_bRunWhileHeld = 0;

  cEffectObj() = default;
  explicit cEffectObj(EFFECTSPEC spec);
  // A hit effect centred on the overlap of two rectangles, size the hitter's size factor.
  void InitAtHit(int nEffect, const HITRECT &a, const HITRECT &b, int8_t size);
  void StartAnime(int nEffect);
  // Steps and draws; 1 = the effect has ended.
  int Update(DDSURFACEDATA *dst, int bFrozen);
};

class cPictureObj {
public:
  int16_t m_sPicture = 0;
  double m_dX = 0, m_dY = 0;
  int m_nWidth = 0, m_nHeight = 0;
  int m_bStretch = 0;
  int m_byFront = 0;  // compared as a byte with the pass: 0 rear, 1 front
  int m_nEndMode = 0;
  int m_nTimer = 0;
  int m_bTimerWhileHeld = 0;
  int m_bFixScreen = 0;
  int m_bPosTaken = 0, m_nFixX = 0, m_nFixY = 0;
  int m_bHasId = 0, m_nPicId = 0;

  void Set(int16_t nPicture, double x, double y, int w, int h, int bFixScreen, int byFront, int nScale, int nEndMode,
           int nFrames, int bTimerWhileHeld, int bHasId, int nPicId);
  // src: the picture's own surface; 1 = the picture has ended.
  int Draw(DDSURFACEDATA *dst, DDSURFACEDATA *src, int bFrozen);
};

// False when the play scene runs as many effects as it may (the report says
// so once a stage): a new one, from a command or a hit, is not started.
bool RoomForEffect();
// A hit effect appended to the play scene's effects (a damage's).
void AddHitEffect(int nEffect, const HITRECT &a, const HITRECT &b, int8_t size);

// What a picture pays the frame's work, in units of about a nanosecond of release
// time on one core (the PictureLoad, PictureShowAgain and PicturePasses rows of
// bench_picture_frame measure them on both back-ends):
// - a load that reaches the file (found and read, or not there): about 35 us for
//   the file's look-up, the surface and the bitmap's headers,
constexpr int64_t kPictureLoadWork = 35000;
//   and each pixel of the bitmap read, decoded, converted into its surface (and
//   freed with it): 10 to 20 ns;
constexpr int64_t kPictureDotWork = 12;
// - a load without a graphics layer (headless play), which fails at once and
//   says so: about 0.2 us;
constexpr int64_t kPictureNoDeviceWork = 200;
// - a load of a row that names no file, which fails before any look-up and
//   says so: about 0.3 us;
constexpr int64_t kPictureNoFileWork = 300;
// - a show again by ID that keeps its bitmap: about 50 ns, and each element of
//   the picture lists its walks examine, 1 ns while the lists stay in the
//   processor's first cache (16 pictures) to 4 ns at 256;
constexpr int64_t kPictureShowWork = 50;
constexpr int64_t kPictureListWork = 2;
// - a picture drawn: about 0.1 us, and each thousand dots of the screen it covers.
constexpr int64_t kPictureDrawWork = 100;
constexpr int64_t kPictureKiloDotWork = 400;
// The units of a load of a bitmap of w x h pixels (paid whole: see SpendWholeWork).
int64_t PictureLoadWork(int w, int h);
// The dots of dst that a drawing of w x h at (x, y) covers.
int64_t SurfaceDrawDots(const DDSURFACEDATA *dst, int x, int y, int w, int h);

// The pictures' surfaces, in step with the play scene's m_lstPicture.
extern cList<DDSURFACEDATA> g_PictureSurfaces;
extern cList<DDSURFACEDEF> g_PictureSurfaceDefs;
