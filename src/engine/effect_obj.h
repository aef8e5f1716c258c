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

// The pictures' surfaces, in step with the play scene's m_lstPicture.
extern cList<DDSURFACEDATA> g_PictureSurfaces;
extern cList<DDSURFACEDEF> g_PictureSurfaceDefs;
