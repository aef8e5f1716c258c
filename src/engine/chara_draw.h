// Where a graphic's cell comes from (cGraphicSrc), the small 16 x 16 icons of
// graphics, the work surfaces the chara-effect drawers share, and the table of
// the 17 drawers, one per chara-effect kind. The chara's own drawing entries
// (Draw, DrawDying, the gauges) are cCharaBase members in chara_draw.cpp.
#pragma once

#include <cstdint>

struct DDSURFACEDATA;
class cCharaBase;
class cStageObj;

class cGraphicSrc {
public:
  DDSURFACEDATA *lpMain = nullptr;  // the sheet for the facing, video memory
  DDSURFACEDATA *lpSys = nullptr;   // its system-memory twin
  DDSURFACEDATA *lpMainOther = nullptr;
  DDSURFACEDATA *lpSysOther = nullptr;
  DDSURFACEDATA *lpStretch = nullptr;  // what stretched drawing reads
  DDSURFACEDATA *lpStretchOther = nullptr;
  int bTint = 0, nAlpha = 0, nColorOp = 0;
  int bOwnScale = 0;
  uint8_t byOwnScale = 1;
  int nSrcX = 0, nSrcY = 0;

  // Kind 0 block, 1 chara sheet, 2 item, 3 shot cell, 4 exclusive bitmap.
  // nUse 1: a live chara with its facing and frame; 2: an item with its frame;
  // otherwise a definition without a facing. pObj gives the facing.
  void Set(int nUse, int nKind, int nGraphic, int nRow, const cStageObj *pObj, int nFrame);
  // Drawn scaled: the sheet's own cell scale differs from the object's size factor.
  bool IsScaled(int nSize) const { return bOwnScale ? nSize != byOwnScale : nSize > 1; }
};

// The mark sheet and the two work surfaces the drawers use, by back-end.
struct EFFECTSURFACES {
  DDSURFACEDATA *lpMark = nullptr;
  DDSURFACEDATA *lpWorkA = nullptr;
  DDSURFACEDATA *lpWorkB = nullptr;
};
extern EFFECTSURFACES g_EffectSurfaces;
void PickEffectSurfaces();

// The graphic's cell as a 16 x 16 icon at (x, y); unknown kinds draw nothing.
void DrawTileCell(DDSURFACEDATA *lpDst, int x, int y, int nKind, int nGraphic, int nRow);

// Stretched reads come from the video-memory sheets only with DirectDraw and DD_VideoStretch on.
bool UseVideoStretch();

// A drawer of the table: draws (when bDraw) and advances the chara's effect;
// true when the effect has ended.
typedef bool (*CHARAEFFECTDRAWER)(cCharaBase &chara, DDSURFACEDATA *lpDst, cGraphicSrc &src, int bPause, int bDraw);
constexpr int kCharaEffectKinds = 17;
extern const CHARAEFFECTDRAWER g_CharaEffectDrawers[kCharaEffectKinds];
// The drawer of a kind; a kind the table does not know draws as kind 0.
CHARAEFFECTDRAWER CharaEffectDrawer(int nKind);
