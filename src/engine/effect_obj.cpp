// Animated effects and pictures of the play screen.
#include "engine/effect_obj.h"

#include <algorithm>

#include "data/database.h"
#include "data/run_tables.h"
#include "engine/play_scene.h"
#include "engine/chara_draw.h"
#include "engine/stage_bitmaps.h"
#include "engine/stage_obj.h"
#include "flow/flow_run.h"

// Runs animated effects and still pictures placed in stage dots, and draws them at that position
// less the play scene's scroll. An effect is set up by the constructor or InitAtHit, which both
// finish in StartAnime; each Update then takes a cell number from the animation and blits that
// cell. A picture takes its state from Set, and Draw blits the surface its caller passes. Update
// and Draw return 1 once the object has ended.
cList<DDSURFACEDATA> g_PictureSurfaces;
cList<DDSURFACEDEF> g_PictureSurfaceDefs;

namespace {

// The Effect row n through the checked access; null only without a table.
const cDbEffect *EffectRow(int n) { return g_Database.m_Effect.empty() ? nullptr : &g_Database.m_Effect.At(n); }

double ScrollX() { return g_PlayScene ? g_PlayScene->m_ScrollX.m_dPos : 0.0; }
double ScrollY() { return g_PlayScene ? g_PlayScene->m_ScrollY.m_dPos : 0.0; }

// Effect n's sheets among the stage's effect bitmaps: 2n - 2 in video memory,
// 2n - 1 its system-memory copy. One that is not loaded draws nothing.
DDSURFACEDATA *EffectSheet(int index) { return StageSurface(g_EffectBmpSurfaces, index); }

}  // namespace

// ---- effects ----

cEffectObj::cEffectObj(EFFECTSPEC spec) {
  // A number outside the table is reported and shows row 0.
  int n = spec.nEffect;
  // The sign is tested on 16 bits because m_sEffect holds no more: 40000 would be stored as
  // -25536.
  if ((int16_t)n < 0 || n >= (int)g_Database.m_Effect.size()) {
    if (!g_Database.m_Effect.empty()) (void)g_Database.m_Effect.At(n);
    n = 0;
  }
  const cDbEffect *row = EffectRow(n);
  m_sEffect = (int16_t)n;
  m_dX = spec.x;
  m_dY = spec.y;
  m_nWidth = spec.w;
  m_nHeight = spec.h;
  m_bRunWhileHeld = spec.bRunWhileHeld;
  m_bStretch = row && spec.w != row->m_nWidth ? 1 : 0;
  StartAnime(n);
}

void cEffectObj::InitAtHit(int nEffect, const HITRECT &a, const HITRECT &b, int8_t size) {
  m_Anime.Clear();
  m_bRunWhileHeld = 0;
  m_sEffect = (int16_t)nEffect;
  const cDbEffect *row = EffectRow(nEffect);
  const int rw = row ? row->m_nWidth : 0, rh = row ? row->m_nHeight : 0;
  int g = 1;
  if (row && row->m_bScale) g = size;
  if (row && row->m_bScale && size > 1) {
    m_bStretch = 1;
    m_nWidth = size * rw;
    m_nHeight = size * rh;
  } else {
    m_bStretch = 0;
    m_nWidth = rw;
    m_nHeight = rh;
  }
  // Rectangles that don't overlap leave all four at 0, which centres the effect on the stage
  // origin.
  double l = 0, t = 0, r = 0, bt = 0;
  if (a.Overlaps(b)) {
    l = std::max(a.left, b.left);
    t = std::max(a.top, b.top);
    r = std::min(a.right, b.right);
    bt = std::min(a.bottom, b.bottom);
  }
  // Edges count as inclusive, hence the + 1: an overlap from 100 to 139 is 40 dots wide, so a
  // 64-dot effect starts at 100 + 20 - 32 = 88.
  m_dX = l + ((int)(r - l + 1) >> 1) - (m_nWidth >> 1);
  m_dY = t + ((int)(bt - t + 1) >> 1) - (m_nHeight >> 1);
  // The random offset grows with a scaling row: size 2 gives a range of -8 to 8.
  m_dX += RandRange(-4 * g, 4 * g);
  m_dY += RandRange(-4 * g, 4 * g);
  StartAnime(nEffect);
}

void cEffectObj::StartAnime(int nEffect) {
  m_Anime.Clear();
  if (g_EffectPatterns.empty()) return;
  m_Anime.AddList(g_EffectPatterns.At(nEffect));
  m_Anime.Set(0, true);
}

int cEffectObj::Update(DDSURFACEDATA *dst, int bFrozen) {
  const cDbEffect *row = EffectRow(m_sEffect);
  if (!row || row->m_Frame.empty()) return 1;
  int c;
  // While frozen, an effect without m_bRunWhileHeld keeps its current cell but is still drawn.
  if (m_bRunWhileHeld || !bFrozen) {
    c = m_Anime.Update();
    if (c == ANIME_END) return 1;
  } else {
    c = m_Anime.GetValue();
  }
  const int x = (int)(m_dX - ScrollX()), y = (int)(m_dY - ScrollY());
  const int n = m_sEffect;
  if (!m_bStretch) {
    // Cells lie side by side in the sheet: cell 3 of a 64-dot effect starts at 192.
    if (DDSURFACEDATA *src = EffectSheet(2 * n - 2)) DDBlt(dst, x, y, m_nWidth, m_nHeight, src, c * m_nWidth, 0, 1);
    return 0;
  }
  if (DDSURFACEDATA *src = EffectSheet(UseVideoStretch() ? 2 * n - 2 : 2 * n - 1))
    DDStretchBlt(dst, x, y, m_nWidth, m_nHeight, src, c * row->m_nWidth, 0, row->m_nWidth, row->m_nHeight, 1);
  return 0;
}

// ---- pictures ----

void cPictureObj::Set(int16_t nPicture, double x, double y, int w, int h, int bFixScreen, int byFront, int nScale,
                      int nEndMode, int nFrames, int bTimerWhileHeld, int bHasId, int nPicId) {
  m_sPicture = nPicture;
  m_dX = x;
  m_dY = y;
  m_nWidth = w;
  m_nHeight = h;
  m_bFixScreen = bFixScreen;
  m_byFront = byFront;
  m_bStretch = nScale != 100 ? 1 : 0;
  m_nEndMode = nEndMode;
  m_nTimer = nFrames;
  m_bTimerWhileHeld = bTimerWhileHeld;
  m_bHasId = bHasId;
  m_nPicId = nPicId;
  m_bPosTaken = 0;
  // The scroll is taken once here, so later scrolling doesn't move the picture: x 500 at scroll
  // 200 stays at 300.
  if (bFixScreen) {
    m_bPosTaken = 1;
    m_nFixX = (int)x - (int)ScrollX();
    m_nFixY = (int)y - (int)ScrollY();
  }
}

// Widening before the multiplication avoids int overflow. A 640 x 480 bitmap costs 35000 + 307200
// * 12 = 3721400.
int64_t PictureLoadWork(int w, int h) {
  return kPictureLoadWork + (int64_t)std::max(w, 0) * std::max(h, 0) * kPictureDotWork;
}

// Clips to dst: 100 x 50 at (-20, 10) on a 640 x 480 surface covers 80 * 50 = 4000 dots. A null
// dst gives 0.
int64_t SurfaceDrawDots(const DDSURFACEDATA *dst, int x, int y, int w, int h) {
  const int64_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int64_t x1 = std::min<int64_t>((int64_t)x + w, dst ? dst->nWidth : 0);
  const int64_t y1 = std::min<int64_t>((int64_t)y + h, dst ? dst->nHeight : 0);
  return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0;
}

int cPictureObj::Draw(DDSURFACEDATA *dst, DDSURFACEDATA *src, int bFrozen) {
  // The && order keeps the timer still in other end modes and while held. A timer of 3 lasts three
  // calls and ends on the fourth.
  if (m_nEndMode == 2 && (m_bTimerWhileHeld || !bFrozen) && --m_nTimer < 0) return 1;
  int x, y;
  if (m_bFixScreen) {
    x = m_nFixX;
    y = m_nFixY;
  } else {
    x = (int)m_dX - (int)ScrollX();
    y = (int)m_dY - (int)ScrollY();
  }
  // Comes after the timer, so a picture without a surface still expires.
  if (!src) return 0;
  SpendFrameWork(kPictureDrawWork + SurfaceDrawDots(dst, x, y, m_nWidth, m_nHeight) * kPictureKiloDotWork / 1000);
  if (m_bStretch)
    DDStretchBlt(dst, x, y, m_nWidth, m_nHeight, src, 0, 0, src->nWidth, src->nHeight, 1);
  else
    DDBlt(dst, x, y, m_nWidth, m_nHeight, src, 0, 0, 1);
  return 0;
}
