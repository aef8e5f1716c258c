// The screen-effect player: the routine of the running effect's kind takes
// the finished play picture from the back buffer into a work surface and
// draws it back transformed (moved, shaken, sliced, waved, rotated, cut to a
// circle, zoomed, through a lens, as a mosaic), or hides the objects (blink).
#include <algorithm>
#include <cmath>

#include "data/database.h"
#include "engine/chara_draw.h"
#include "engine/play_passes.h"
#include "engine/play_display.h"
#include "engine/play_scene.h"
#include "engine/scr_effect_run.h"
#include "flow/flow_run.h"

namespace {

cScrEffectRun &Run() { return g_PlayScene->m_ScrEffect; }
const int32_t *P() { return Run().m_pDef->m_nParam; }

DDSURFACEDATA *Work67() { return &g_Surfaces[67]; }
DDSURFACEDATA *Work68() { return &g_Surfaces[68]; }
// The zoom draws stretched: from video memory only where DirectDraw stretches there.
DDSURFACEDATA *ZoomWork() { return UseVideoStretch() ? Work67() : Work68(); }

void HeroCentre(int &x, int &y) {
  x = y = 0;
  if (g_HeroList.empty()) return;
  const cHero &h = g_HeroList.At(0);
  x = h.CenterX();
  y = h.CenterY();
}

// The far distance from a point to the screen's edges on one axis.
int FarX(int x) { return x >= 320 ? x : 640 - x; }
int FarY(int y) { return y >= 240 ? y : 480 - y; }

void CopyPicture(DDSURFACEDATA *work) { DDBlt(work, 0, 0, 640, 480, &g_BackBuffer, 0, 0, 0); }
void ClearPicture() { DDFillRect(&g_BackBuffer, 0, 0, 640, 480, 16); }

// The frame of the transforming routines: copy, clear, draw with the alpha op
// set, and advance unless frozen.
template <class DrawFn, class AdvanceFn>
int Transform(DDSURFACEDATA *work, int bFrozen, bool bClear, DrawFn draw, AdvanceFn advance) {
  CopyPicture(work);
  if (bClear) ClearPicture();
  DDSetAlphaOp(1);
  draw(work);
  DDResetAlphaOp();
  if (bFrozen) return 0;
  return advance();
}

int StepValue() { return Run().Step(P()[1], P()[2], Run().m_dStep); }
int StepTime() { return Run().Step(0, P()[0], Run().m_dStep); }

// Slices of a split: the run time's share of the screen, at least one slice.
int SliceSize(int nLength, int nSlices) { return nSlices <= 0 ? nLength : (nLength + nSlices - 1) / nSlices; }

void AdvanceShake() {
  cScrEffectRun &r = Run();
  const int32_t *p = P();
  const int nTime = p[0] < 1 ? 1 : p[0];
  const double c = (double)((int64_t)p[2] * p[1] * 4) / (double)((int64_t)nTime * 6);
  if (r.m_nA == 0) {
    r.m_dShake += c;
    if (r.m_dShake >= p[1]) {
      r.m_dShake = p[1];
      r.m_nA = 1;
    }
  } else {
    r.m_dShake -= c;
    if (r.m_dShake <= -p[1]) {
      r.m_dShake = -p[1];
      r.m_nA = 0;
    }
  }
}

int PlayNone(int) {
  if (lpDTCon && lpDTCon->bVirBack) DDSetVirBackBuffer(0);
  return 0;
}

int PlayMove(int bFrozen) {
  return Transform(
      Work67(), bFrozen, true,
      [](DDSURFACEDATA *w) { DDBlt(&g_BackBuffer, Run().m_nA, Run().m_nB, 640, 480, w, 0, 0, 0); },
      [] {
        cScrEffectRun &r = Run();
        const int32_t *p = P();
        const double t = r.m_dTime, T = p[0] < 1 ? 1 : p[0];
        r.m_nA = (int)(p[1] + (p[3] - p[1]) * t / T);
        r.m_nB = (int)(p[2] + (p[4] - p[2]) * t / T);
        return StepTime();
      });
}

int PlayShakeX(int bFrozen) {
  return Transform(
      Work67(), bFrozen, false,
      [](DDSURFACEDATA *w) {
        const double d = Run().m_dShake;
        if (d > 0) DDFillRect(&g_BackBuffer, 0, 0, (int)(d + 1), 480, 16);
        if (d < 0) DDFillRect(&g_BackBuffer, (int)(d + 640), 0, (int)(1 - d), 480, 16);
        DDBlt(&g_BackBuffer, (int)d, 0, 640, 480, w, 0, 0, 0);
      },
      [] {
        AdvanceShake();
        return StepTime();
      });
}

int PlayShakeY(int bFrozen) {
  return Transform(
      Work67(), bFrozen, true,
      [](DDSURFACEDATA *w) { DDBlt(&g_BackBuffer, 0, (int)Run().m_dShake, 640, 480, w, 0, 0, 0); },
      [] {
        AdvanceShake();
        return StepTime();
      });
}

int PlaySplitX(int bFrozen) {
  return Transform(
      Work67(), bFrozen, true,
      [](DDSURFACEDATA *w) {
        DDSplit(&g_BackBuffer, 0, 0, 640, 480, SliceSize(480, P()[3]), (int)Run().m_dValue, w, 0, 0, 0, 0);
      },
      StepValue);
}

int PlaySplitY(int bFrozen) {
  return Transform(
      Work67(), bFrozen, true,
      [](DDSURFACEDATA *w) {
        DDSplit(&g_BackBuffer, 0, 0, 640, 480, SliceSize(640, P()[3]), (int)Run().m_dValue, w, 0, 0, 0, 1);
      },
      StepValue);
}

int PlayWave(int bFrozen, int bColumns) {
  return Transform(
      Work67(), bFrozen, true,
      [bColumns](DDSURFACEDATA *w) {
        DDWave(&g_BackBuffer, 0, 0, 640, 480, P()[3], Run().m_dValue, Run().m_nA, P()[4], w, 0, 0, 0, bColumns);
      },
      [] {
        cScrEffectRun &r = Run();
        if (++r.m_nA == 360) r.m_nA = 0;
        return StepValue();
      });
}
int PlayWaveX(int bFrozen) { return PlayWave(bFrozen, 0); }
int PlayWaveY(int bFrozen) { return PlayWave(bFrozen, 1); }

int PlayBlink(int bFrozen) {
  cScrEffectRun &r = Run();
  if (r.m_nA >= P()[1]) {
    r.m_nA = 0;
    r.m_nB = !r.m_nB;
  }
  if (r.m_nB == 0) {
    DrawBackLayers(&g_BackBuffer, 0);
    DrawBackLayers(&g_BackBuffer, 1);
  }
  if (bFrozen) return 0;
  ++r.m_nA;
  return StepTime();
}

int PlayRotate(int bFrozen) {
  return Transform(
      Work68(), bFrozen, true,
      [](DDSURFACEDATA *w) { DDRotateBlt(&g_BackBuffer, 320, 240, 640, 480, 320, 240, (int)Run().m_dValue, w, 0, 0, 0); },
      StepValue);
}

int PlayCircle(int bFrozen) {
  return Transform(
      Work67(), bFrozen, true,
      [](DDSURFACEDATA *w) {
        int x, y;
        HeroCentre(x, y);
        DDCircleBlt(&g_BackBuffer, x, y, FarX(x), FarY(y), (int)Run().m_dValue, P()[3], w, x, y, 0);
      },
      StepValue);
}

int PlayZoom(int bFrozen) {
  const double z = Run().m_dValue * 0.0015625;
  return Transform(
      ZoomWork(), bFrozen, z < 1,
      [z](DDSURFACEDATA *w) {
        if (z >= 1) {
          int hx, hy;
          HeroCentre(hx, hy);
          const double sw = 640 / z, sh = 480 / z;
          int left = (int)(hx - sw * 0.5), top = (int)(hy - sh * 0.5);
          if (left + (int)sw > 639)
            left = (int)(640 - sw);
          else if (left < 0)
            left = 0;
          if (top + (int)sh > 479)
            top = (int)(480 - sh);
          else if (top < 0)
            top = 0;
          DDStretchBlt(&g_BackBuffer, 0, 0, 640, 480, w, left, top, (int)sw, (int)sh, 1);
        } else {
          DDStretchBlt(&g_BackBuffer, (int)((640 - 640 * z) * 0.5), (int)((480 - 480 * z) * 0.5), (int)(640 * z),
                       (int)(480 * z), w, 0, 0, 640, 480, 1);
        }
      },
      StepValue);
}

int PlayLens(int bFrozen) {
  int x, y;
  HeroCentre(x, y);
  x += P()[3];
  y += P()[4];
  const double r = std::sqrt(2.0) * std::max(FarX(x), FarY(y));
  const int l = (int)r * (g_Bpp == 16 ? 4 : 2);
  DDFillRect(Work68(), 0, 0, l, l, 0);
  return Transform(
      Work68(), bFrozen, true,
      [x, y, r](DDSURFACEDATA *w) { DDLens(&g_BackBuffer, x, y, (int)r, (int)Run().m_dValue, w, x, y, 0, 0); },
      StepValue);
}

int PlayMosaic(int bFrozen) {
  return Transform(
      Work68(), bFrozen, true,
      [](DDSURFACEDATA *w) { DDMosaic(&g_BackBuffer, 0, 0, 640, 480, (int)Run().m_dValue, w, 0, 0, 0); }, StepValue);
}

// The bands of a length a routine draws in bands of nBand dots (the last may
// be narrower).
int64_t Bands(int nLength, int nBand) { return nBand <= 0 ? 1 : std::min(nLength, (nLength + nBand - 1) / nBand); }

// What the routine of the kind draws in this frame (see kScrEffectDrawWork).
int64_t DrawWork(int nKind) {
  const int32_t *p = P();
  const bool bD3D = lpDTCon != nullptr;
  switch (nKind) {
    // A split draws its whole slices only.
    case 4: return kScrEffectDrawWork + kScrEffectRowWork * (480 / SliceSize(480, p[3]));
    case 5: return kScrEffectDrawWork + kScrEffectColumnWork * (640 / SliceSize(640, p[3]));
    case 6: return kScrEffectDrawWork + kScrEffectRowWork * Bands(480, p[4]);
    case 7: return kScrEffectDrawWork + kScrEffectColumnWork * Bands(640, p[4]);
    case 8: return kScrEffectBlinkWork;
    case 9: return bD3D ? kScrEffectOnePictureWork : kScrEffectRotateWork;
    case 10: {
      int x, y;
      HeroCentre(x, y);
      const int nRows = std::min({2 * std::max(0, (int)Run().m_dValue), 2 * FarY(y), 480});
      return kScrEffectDrawWork + kScrEffectRowWork * Bands(nRows, p[3]);
    }
    case 11: return bD3D ? kScrEffectOnePictureWork : kScrEffectDrawWork;
    case 12: {
      if (bD3D) return kScrEffectOnePictureWork;
      int x, y;
      HeroCentre(x, y);
      x += p[3];
      y += p[4];
      const int64_t nSide = 2 * std::min<int64_t>((int64_t)(std::sqrt(2.0) * std::max(FarX(x), FarY(y))), 8192) + 1;
      return kScrEffectLensDotWork * std::min<int64_t>(nSide, 640) * std::min<int64_t>(nSide, 480);
    }
    case 13: return bD3D ? kScrEffectOnePictureWork : kScrEffectMosaicWork;
    default: return kScrEffectDrawWork;
  }
}

}  // namespace

int (*const g_ScrEffectPlayTable[kScrEffectKinds])(int bFrozen) = {
    PlayNone,    // 0
    PlayMove,    // 1 移動
    PlayShakeX,  // 2 振動（横）
    PlayShakeY,  // 3 振動（縦）
    PlaySplitX,  // 4 分割（横）
    PlaySplitY,  // 5 分割（縦）
    PlayWaveX,   // 6 波（横）
    PlayWaveY,   // 7 波（縦）
    PlayBlink,   // 8 点滅
    PlayRotate,  // 9 回転
    PlayCircle,  // 10 円
    PlayZoom,    // 11 拡大
    PlayLens,    // 12 レンズ
    PlayMosaic,  // 13 モザイク
};

void RunScreenEffect(int bFrozen) {
  if (!g_PlayScene) return;
  cScrEffectRun &r = g_PlayScene->m_ScrEffect;
  if (r.m_sEffect == 0) return;
  // A run set up from no row, or a kind without a routine, ends at once.
  const int nKind = r.m_pDef ? r.m_pDef->m_nKind : -1;
  if (g_bDDReady && nKind > 0 && nKind < kScrEffectKinds) SpendFrameWork(DrawWork(nKind));
  if (nKind < 0 || nKind >= kScrEffectKinds || g_ScrEffectPlayTable[nKind](bFrozen)) {
    r.m_sEffect = 0;
    DDSetVirBackBuffer(0);
  }
}
