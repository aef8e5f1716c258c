// Chara drawing: the source cell of a graphic, small icons, the gauges, the
// chara's drawing in play and while it dies, and the chara-effect drawers.
#include "engine/chara_draw.h"

#include <cmath>

#include "data/database.h"
#include "data/system_data.h"
#include "engine/chara_base.h"
#include "engine/engine_math.h"
#include "engine/hero.h"
#include "engine/palette_animation.h"
#include "engine/play_shell.h"
#include "engine/stage_bitmaps.h"
#include "media/gfx/dd.h"

// PickEffectSurfaces fills these in; the drawers read them without a check, so it has to run
// first, and again when lpDTCon or the stretch setting changes.
EFFECTSURFACES g_EffectSurfaces;

bool UseVideoStretch() { return !lpDTCon && g_PlayShell.pfnVideoStretch() != 0; }

void PickEffectSurfaces() {
  bool video = UseVideoStretch();
  g_EffectSurfaces.lpMark = &g_Surfaces[video ? 43 : 44];
  g_EffectSurfaces.lpWorkB = &g_Surfaces[video ? 67 : 68];
  // With lpDTCon null and video stretch off, work surfaces A and B are both surface 68, so a
  // drawer cannot hold different pictures in the two.
  g_EffectSurfaces.lpWorkA = &g_Surfaces[lpDTCon ? 70 : 68];
}

// ---------------------------------------------------------------- source cell

namespace {

// The exclusive bitmap's own cell scale; a scale a sheet of 16 cells cannot hold counts as none.
bool OwnScale(int n, int &a) {
  if (n <= 0 || n >= (int)g_Database.m_BmpCharaExc.size()) return false;
  const cDbBmpCharaExc &e = g_Database.m_BmpCharaExc.At(n);
  // The scale is written even when the result is false, for instance with 20, so callers read it
  // just after true.
  a = e.m_nCellScale;
  return e.m_bBigCell && a >= 1 && a <= 16;
}

void ExcCell(int n, int row, int &sx, int &sy, int &size) {
  int a = 1;
  if (OwnScale(n, a)) {
    sx = (row % (16 / a)) * a * 32;
    sy = (row / (16 / a)) * a * 32;
    size = a * 32;
  } else {
    sx = (row & 15) * 32;
    sy = (row & ~15) * 2;
    size = 32;
  }
}

}  // namespace

// Picks the surfaces and the source corner for a graphic. lpMain and lpSys are two copies of its
// sheet, the Other pair is the sheet facing the other way, and lpStretch is the copy to stretch
// from. Use 1 takes the side from pObj's facing; a null pObj counts as not facing right.
void cGraphicSrc::Set(int nUse, int nKind, int nGraphic, int nRow, const cStageObj *pObj, int nFrame) {
  bOwnScale = 0;
  byOwnScale = 1;
  const int facing = pObj && pObj->m_bRight ? 1 : 0;
  lpMain = lpSys = lpMainOther = lpSysOther = nullptr;
  switch (nKind) {
    case 0:
      lpMain = lpMainOther = &g_Surfaces[2];
      lpSys = lpSysOther = &g_Surfaces[3];
      // Block.bmp has no mirrored half: its columns are one cell wide.
      nSrcX = (nGraphic / 15) * 32;
      nSrcY = (nGraphic % 15) * 32;
      break;
    case 1: {
      int sheet = nGraphic / 15;
      int s;
      if (nUse == 1) {
        // A sheet takes two surfaces, one per facing, with its system copy 18 further on. Graphic
        // 35 facing right: sheet 2, s = 4 + 4 + 1 = 9, the other side 8, and nSrcY = 5 * 32 = 160.
        s = 4 + 2 * sheet + facing;
        int o = facing == 0 ? s + 1 : s - 1;
        nSrcX = (nRow + nFrame) * 32;
        if (o >= 4 && o <= 19) lpMainOther = &g_Surfaces[o], lpSysOther = &g_Surfaces[o + 18];
      } else {
        // For the other uses the side is coded in the row: 20 and above mean the second surface,
        // so row 23 is its column 3.
        int f = nRow >= 20 ? 1 : 0;
        s = 4 + 2 * sheet + f;
        nSrcX = (f ? nRow - 20 : nRow) * 32;
      }
      nSrcY = (nGraphic % 15) * 32;
      bool bad = s < 4 || s > 19 || nSrcX < 0 || nSrcY < 0;
      if (!bad) {
        lpMain = &g_Surfaces[s];
        lpSys = &g_Surfaces[s + 18];
        bad = nSrcY >= lpMain->nHeight || nSrcX >= lpMain->nWidth;
      }
      // A cell outside its sheet is replaced by the first cell of the first sheet.
      if (bad) {
        lpMain = lpMainOther = &g_Surfaces[4];
        lpSys = lpSysOther = &g_Surfaces[22];
        nSrcX = nSrcY = 0;
      }
      if (!lpMainOther) lpMainOther = lpMain, lpSysOther = lpSys;
      break;
    }
    case 2:
      lpMain = lpMainOther = &g_Surfaces[40];
      lpSys = lpSysOther = &g_Surfaces[41];
      nSrcX = (nGraphic / 15) * 64 + (nUse == 2 ? nFrame * 32 : 0);
      nSrcY = (nGraphic % 15) * 32;
      break;
    case 3:
      if (nUse == 1) {
        lpMain = lpSys = &g_Surfaces[63 + facing];
        // 63 + facing and 64 - facing swap the same two surfaces: facing right uses 64, with 63 as
        // its other side.
        lpMainOther = lpSysOther = &g_Surfaces[64 - facing];
      } else {
        lpMain = lpSys = lpMainOther = lpSysOther = &g_Surfaces[63];
      }
      nSrcX = (nGraphic / 30) * 64;
      nSrcY = (nGraphic % 30) * 32;
      break;
    case 4: {
      int n = nGraphic;
      if (nUse == 1) {
        // Four surfaces belong to an exclusive graphic: two facings, then their two system copies.
        // Graphic 3 facing right: base 9, system copy 11, and 8 and 10 for the other side.
        int base = 4 * n - 4 + facing;
        int other = facing == 0 ? base + 1 : base - 1;
        lpMain = StageSurface(g_CharaExcSurfaces, base);
        lpSys = StageSurface(g_CharaExcSurfaces, base + 2);
        lpMainOther = StageSurface(g_CharaExcSurfaces, other);
        lpSysOther = StageSurface(g_CharaExcSurfaces, other + 2);
        // The frame is added to the row before ExcCell, so it wraps to the next line of the sheet
        // as a row does.
        nRow += nFrame;
      } else {
        lpMain = lpMainOther = StageSurface(g_CharaExcSurfaces, 4 * n - 4);
        lpSys = lpSysOther = StageSurface(g_CharaExcSurfaces, 4 * n - 2);
      }
      int a = 1;
      if (OwnScale(n, a)) bOwnScale = 1, byOwnScale = (uint8_t)a;
      int size;
      ExcCell(n, nRow, nSrcX, nSrcY, size);
      break;
    }
    default:
      // An unknown kind leaves the surfaces null, and the drawers test for that before reading a
      // cell.
      nSrcX = nSrcY = 0;
      break;
  }
  bool video = UseVideoStretch();
  lpStretch = video ? lpMain : lpSys;
  lpStretchOther = video ? lpMainOther : lpSysOther;
}

// Draws a small 16 by 16 icon. The larger cells are shrunk to fit; kind 2 has its own sheet with
// 16-pixel rows and is copied unstretched.
void DrawTileCell(DDSURFACEDATA *lpDst, int x, int y, int nKind, int nGraphic, int nRow) {
  switch (nKind) {
    case 0:
      DDStretchBlt(lpDst, x, y, 16, 16, &g_Surfaces[3], (nGraphic / 15) * 32, (nGraphic % 15) * 32, 32, 32, 1);
      break;
    case 1: {
      // Graphic 20 is on sheet 1, so surface 24 is read. 37 is the last surface allowed here, and
      // a graphic beyond it draws nothing.
      int s = 22 + 2 * (nGraphic / 15);
      if (s <= 37) DDStretchBlt(lpDst, x, y, 16, 16, &g_Surfaces[s], nRow * 32, (nGraphic % 15) * 32, 32, 32, 1);
      break;
    }
    case 2:
      DDBlt(lpDst, x, y, 16, 16, &g_Surfaces[42], (nGraphic / 15) * 32, (nGraphic % 15) * 16, 1);
      break;
    case 3:
      DDStretchBlt(lpDst, x, y, 16, 16, &g_Surfaces[63], (nGraphic / 30) * 64, (nGraphic % 30) * 32, 32, 32, 1);
      break;
    case 4: {
      DDSURFACEDATA *sd = StageSurface(g_CharaExcSurfaces, 4 * nGraphic - 4);
      if (!sd) break;
      int sx, sy, size;
      ExcCell(nGraphic, nRow, sx, sy, size);
      DDStretchBlt(lpDst, x, y, 16, 16, sd, sx, sy, size, size, 1);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- the chara's drawing

int cCharaBase::GetCellOffset(cGraphicSrc &src) {
  src.bTint = 0;
  int n = m_EdChara.m_sAnimeSet;
  cVector<cDbAnimeSet> &sets = g_Database.m_AnimeSet;
  // A number outside the table falls back to the first set; an empty table leaves the plain row
  // with no offsets.
  const cDbAnimeSet *set = n >= 0 && n < (int)sets.size() ? &sets.At(n) : (sets.empty() ? nullptr : &sets.At(0));
  int offset = m_EdChara.m_sGraphicRow;
  if (!set) return offset;
  if (m_EdChara.m_byFly) offset += set->m_nFlyCellOffset;
  if (m_EdChara.m_byBlockChara) offset += set->m_nFullSizeCellOffset;
  // The offsets add up: a flying invincible chara gets both. The tint matters just for an
  // invincible one, so the rest return here with bTint 0.
  if (!m_EdChara.m_byInvincible) return offset;
  offset += set->m_nInvincibleCellOffset;
  int colour = m_EdChara.m_byInvincibleBlink;
  if (lpDTCon && g_SystemData.m_bD3DInvincibleTint && colour >= 1 && colour <= 9) {
    src.bTint = 1;
    src.nAlpha = (int)g_AnimColors[colour].dwColor;
    src.nColorOp = g_AnimColors[colour].nColorOp;
  }
  return offset;
}

namespace {

// The hero keeps its own screen rectangle rule (the view follows it).
void RefreshDrawRect(cCharaBase &c) {
  if (cHero *h = dynamic_cast<cHero *>(&c))
    h->UpdateDrawRect();
  else
    c.UpdateDrawRect();
}

int DrawerKind(const cCharaBase &c) {
  const cCharaEffectRun &e = c.m_CharaEffect;
  if (e.m_sEffect == 0 || !e.m_pDef) return 0;
  return e.m_pDef->m_nKind;
}

}  // namespace

void cCharaBase::Draw(DDSURFACEDATA *lpDst, int bPause) {
  // The animations advance before the hidden test, so a hidden chara's flow animations still run
  // out.
  int frame = GetAnimeCell(bPause);
  if (m_bHidden || m_EdChara.m_byTransparent) {
    DrawEffectOnly(bPause);
    return;
  }
  RefreshDrawRect(*this);
  // Pins come after the refresh, which would otherwise overwrite them. Right and bottom are
  // inclusive: pin 100 with width 32 gives 131.
  if (m_bPinX) m_rcDraw.left = m_nPinX, m_rcDraw.right = m_nPinX + m_nDrawW - 1;
  if (m_bPinY) m_rcDraw.top = m_nPinY, m_rcDraw.bottom = m_nPinY + m_nDrawH - 1;
  NoteNearChanged();
  cGraphicSrc src;
  // GetCellOffset also fills in the tint of src, which Set leaves alone.
  int offset = GetCellOffset(src);
  src.Set(1, m_EdChara.m_byGraphicKind, m_nGraphic, offset, this, frame);
  // A drawer returns true on the frame its effect ends; clearing m_sEffect brings the plain drawer
  // back from the next frame.
  if (CharaEffectDrawer(DrawerKind(*this))(*this, lpDst, src, bPause, 1)) m_CharaEffect.m_sEffect = 0;
  if (m_EdChara.m_byMarkShow == 1) {
    int m = m_EdChara.m_sMark;
    int sx = (m / 15) * 32, sy = (m % 15) * 32;
    if (m_EdChara.m_byGiant > 1)
      DDStretchBlt(lpDst, m_rcDraw.left, m_rcDraw.top, m_nDrawW, m_nDrawH, g_EffectSurfaces.lpMark, sx, sy, m_nBaseDrawW,
                   m_nBaseDrawH, 1);
    else
      DDBlt(lpDst, m_rcDraw.left, m_rcDraw.top, 32, 32, &g_Surfaces[43], sx, sy, 1);
  }
}

void cCharaBase::DrawEffectOnly(int bPause) {
  cGraphicSrc src;
  // With draw 0 the drawer skips the picture but still steps the effect, so an effect runs on and
  // ends while the chara is hidden. The null target is not drawn to.
  if (CharaEffectDrawer(DrawerKind(*this))(*this, nullptr, src, bPause, 0)) m_CharaEffect.m_sEffect = 0;
}

bool cCharaBase::DrawDying(DDSURFACEDATA *lpDst, int bPause) {
  cGraphicSrc src;
  int offset = GetCellOffset(src);
  src.Set(1, m_EdChara.m_byGraphicKind, m_nGraphic, offset, this, 0);
  bool hero = dynamic_cast<cHero *>(this) != nullptr;
  if (m_CharaEffect.m_sEffect != 0) {
    if (CharaEffectDrawer(DrawerKind(*this))(*this, lpDst, src, bPause, 1)) {
      m_CharaEffect.m_sEffect = 0;
      // When the effect ends, a chara other than the hero is finished at once; the hero returns
      // false and goes on to the frame count below in later calls.
      return !hero;
    }
    return false;
  }
  if (!hero) return true;
  // The hero stays one second after its death effect.
  if (bPause) return false;
  // Counting from 0 at a rate of 60, the 61st unpaused call returns true.
  return ++m_nDeathFrames > g_PlayShell.pfnFrameRate();
}

void cCharaBase::CopyCellToWork(DDSURFACEDATA *lpWork, const cGraphicSrc &src) {
  int size = m_EdChara.m_byGiant;
  if (src.IsScaled(size)) {
    int blend[2] = {src.nAlpha, src.nColorOp};
    // The source size follows the sheet's own scale: scale 2 with a base of 32 reads 64 by 64 and
    // fits it into the draw size.
    DDStretchBltEx(lpWork, 0, 0, m_nDrawW, m_nDrawH, src.lpStretch, src.nSrcX, src.nSrcY, src.byOwnScale * m_nBaseDrawW,
                   src.byOwnScale * m_nBaseDrawH, 0, src.bTint ? blend : nullptr);
  } else {
    int blend[2] = {src.nAlpha, src.nColorOp};
    DDBltEx(lpWork, 0, 0, m_nDrawW, m_nDrawH, src.lpSys, src.nSrcX, src.nSrcY, 0, src.bTint ? blend : nullptr);
  }
}

void cCharaBase::CopyCellTintToWork(DDSURFACEDATA *lpWork, const cGraphicSrc &src) {
  int blend[2] = {src.nAlpha, src.nColorOp};
  DDBltEx(lpWork, 0, 0, m_nDrawW, m_nDrawH, src.lpMain, src.nSrcX, src.nSrcY, 0, src.bTint ? blend : nullptr);
}

namespace {

void DrawGauge(cCharaBase &c, DDSURFACEDATA *lpDst, CHARAGAUGE &g, int bHp) {
  if (g.nFrames <= 0 || c.m_bDead) return;
  DDSURFACEDATA *sheet = &g_Surfaces[49];
  // The bar is 50 wide and centred: left 100 with width 32 gives 91. HP sits 3 above the rectangle
  // and SP 7, so the 2-pixel bars do not overlap.
  int x = c.m_rcDraw.left + c.m_nDrawW / 2 - 25;
  int y = c.m_rcDraw.top - (bHp ? 3 : 7);
  int col = bHp ? 0 : 64;
  bool tall = sheet->nHeight > 208;
  int rowBack = tall ? 208 : 128, rowValue = tall ? 210 : 144, rowLow = tall ? 212 : 160;
  int rowDown = tall ? 214 : 176, rowUp = tall ? 216 : 192;
  bool low = bHp ? IsStatusLow(2, c.m_nHp, c.m_EdChara.m_nMhp) : IsStatusLow(3, c.m_nSp, c.m_EdChara.m_nMsp);
  DDBlt(lpDst, x, y, 50, 2, sheet, col, rowBack, 1);
  DDBlt(lpDst, x, y, g.nLength, 2, sheet, col, low ? rowLow : rowValue, 1);
  // A change of 0 or more lies over the end of the bar: length 30 and change 8 paint 22 to 29. A
  // negative one is painted beyond the end, from 30 on.
  if (g.dChange >= 0) {
    int w = TruncInt(g.dChange);
    DDBlt(lpDst, x + g.nLength - w, y, w, 2, sheet, col, rowUp, 1);
  } else {
    int w = TruncInt(-g.dChange);
    DDBlt(lpDst, x + g.nLength, y, w, 2, sheet, col, rowDown, 1);
  }
  --g.nFrames;
  // The changed part moves by dPerFrame while 60 or more frames remain, then vanishes, and the bar
  // alone stays for the rest.
  if (g.nFrames >= 60)
    g.dChange -= g.dPerFrame;
  else
    g.dChange = 0;
}

}  // namespace

void cCharaBase::DrawHpGauge(DDSURFACEDATA *lpDst) { DrawGauge(*this, lpDst, m_HpGauge, 1); }
void cCharaBase::DrawSpGauge(DDSURFACEDATA *lpDst) { DrawGauge(*this, lpDst, m_SpGauge, 0); }

// ---------------------------------------------------------------- the drawers

namespace {

// What every drawer reads: the chara's screen rectangle and size factor, the source, the flags.
struct DRAWER {
  cCharaBase &c;
  DDSURFACEDATA *dst;
  cGraphicSrc &src;
  int pause, draw;
  int left, top, w, h, size;
  bool scaled;
  int blend[2];

  // Members are set in the order they are declared, so size has to stay declared before scaled,
  // which uses it.
  DRAWER(cCharaBase &ch, DDSURFACEDATA *d, cGraphicSrc &s, int p, int dr)
      : c(ch), dst(d), src(s), pause(p), draw(dr), left(ch.m_rcDraw.left), top(ch.m_rcDraw.top), w(ch.m_nDrawW),
        h(ch.m_nDrawH), size(ch.m_EdChara.m_byGiant < 1 ? 1 : ch.m_EdChara.m_byGiant), scaled(s.IsScaled(size)),
        blend{s.nAlpha, s.nColorOp} {}

  const cCharaEffectRun &run() const { return c.m_CharaEffect; }
  int param(int i) const { return run().m_pDef ? run().m_pDef->m_nParam[i] : 0; }
  double v() const { return run().m_dValue; }
  const int *tint() const { return src.bTint ? blend : nullptr; }
  bool virBack() const { return lpDTCon && lpDTCon->bVirBack; }
  // The cell as the drawers read it: work surface B after the copy when scaled, else the sheet.
  void source(DDSURFACEDATA *&sd, int &sx, int &sy) {
    if (scaled) {
      c.CopyCellToWork(g_EffectSurfaces.lpWorkB, src);
      sd = g_EffectSurfaces.lpWorkB, sx = sy = 0;
    } else {
      sd = src.lpMain, sx = src.nSrcX, sy = src.nSrcY;
    }
  }
  void tintOn() {
    // CopyCellToWork puts the tint into a scaled copy already, so the draw state is changed just
    // for unscaled cells.
    if (src.bTint && !scaled) DDSetAlpha((D3DCOLOR)src.nAlpha), DDSetColorOp(src.nColorOp);
  }
  void tintOff() {
    // The state set by tintOn would carry over to later draws, so the two are called in pairs.
    if (src.bTint && !scaled) DDResetAlpha(), DDResetColorOp();
  }
  // A scaled cell is already enlarged in the work surface, so the strength grows with it: 2.5 at
  // size 3 gives 7.
  int strength(double value) const { return scaled ? TruncInt(size * value) : TruncInt(value); }
};

// The end report of the effect's step; a frozen frame never ends it.
bool Advance(DRAWER &d) {
  if (d.pause) return false;
  return d.c.m_CharaEffect.Step() != 0;
}

void PlainCell(DRAWER &d) {
  if (!d.src.lpMain) return;
  if (d.scaled)
    DDStretchBltEx(d.dst, d.left, d.top, d.w, d.h, d.src.lpStretch, d.src.nSrcX, d.src.nSrcY,
                   d.src.byOwnScale * d.c.m_nBaseDrawW, d.src.byOwnScale * d.c.m_nBaseDrawH, 1, d.tint());
  else
    DDBltEx(d.dst, d.left, d.top, d.w, d.h, d.src.lpMain, d.src.nSrcX, d.src.nSrcY, 1, d.tint());
}

// Kinds 6 and 14 blink: every P1 frames the toggle flips.
void Blink(DRAWER &d) {
  cCharaEffectRun &r = d.c.m_CharaEffect;
  // With P1 at 3 the counter runs 1, 2, 3 and the call after that flips the toggle. A pause holds
  // the counter where it is.
  if (r.m_nCounter >= d.param(1)) {
    r.m_nCounter = 0;
    r.m_bToggle = !r.m_bToggle;
  }
  if (!d.pause) ++r.m_nCounter;
}

bool DrawNone(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  if (draw) PlainCell(d);
  // There is no effect to end, so this reports false and skips Advance.
  return false;
}

bool DrawBurst(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  if (draw && src.lpMain) {
    DDSURFACEDATA *sd;
    int sx, sy;
    d.source(sd, sx, sy);
    d.tintOn();
    DDBurst(dst, d.left, d.top, d.w, d.h, sd, sx, sy, d.strength(d.v()), 1);
    d.tintOff();
  }
  // Advance stays outside the draw test, here and in the other effects, so the timing does not
  // depend on visibility.
  return Advance(d);
}

bool DrawSplit(DRAWER &d, int bColumns) {
  if (d.draw && d.src.lpMain) {
    // A slice count of 0 or below draws the cell in one slice.
    int slices = d.param(3);
    // Rounded up, so the slices cover the whole height: 32 in 5 slices gives bands of 7.
    int band = slices > 0 ? (d.h + slices - 1) / slices : d.h;
    DDSURFACEDATA *sd;
    int sx, sy;
    d.source(sd, sx, sy);
    d.tintOn();
    DDSplit(d.dst, d.left, d.top, d.w, d.h, band, d.strength(d.v()), sd, sx, sy, 1, bColumns);
    d.tintOff();
  }
  return Advance(d);
}
bool DrawWave(DRAWER &d, int bColumns) {
  cCharaEffectRun &r = d.c.m_CharaEffect;
  if (d.draw && d.src.lpMain) {
    DDSURFACEDATA *sd;
    int sx, sy;
    d.source(sd, sx, sy);
    // Amplitude and band grow with the size because the work copy is already enlarged.
    double amp = d.scaled ? d.size * d.v() : d.v();
    int band = d.scaled ? d.param(4) * d.size : d.param(4);
    d.tintOn();
    DDWave(&g_BackBuffer, d.left, d.top, d.w, d.h, d.param(3), amp, r.m_nCounter, band, sd, sx, sy, 1, bColumns);
    d.tintOff();
  }
  // The counter handed to DDWave runs through 0 to 359 and starts again; a pause holds it.
  if (!d.pause && ++r.m_nCounter >= 360) r.m_nCounter = 0;
  return Advance(d);
}
// The horizontal and the vertical drawer of a pair share one routine.
template <bool (*Drawer)(DRAWER &, int), int bColumns>
bool OnAxis(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  return Drawer(d, bColumns);
}

bool DrawBlinking(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  if (draw && c.m_CharaEffect.m_bToggle) PlainCell(d);
  // Blink comes after the drawing, so a flip shows from the next frame. This kind shows the cell
  // while the toggle is set; DrawHalf does so while it is clear.
  Blink(d);
  return Advance(d);
}

void RotateAboutCentre(DRAWER &d) {
  int cx = d.left + d.w / 2, cy = d.top + d.h / 2, angle = TruncInt(d.v());
  if (d.scaled) {
    DDSURFACEDATA *work = lpDTCon ? &g_Surfaces[67] : &g_Surfaces[68];
    d.c.CopyCellToWork(work, d.src);
    DDRotateBlt(d.dst, cx, cy, d.w, d.h, d.w / 2, d.h / 2, angle, work, 0, 0, 1);
  } else if (lpDTCon) {
    d.tintOn();
    DDRotateBlt(d.dst, cx, cy, d.w, d.h, d.w / 2, d.h / 2, angle, d.src.lpSys, d.src.nSrcX, d.src.nSrcY, 1);
    d.tintOff();
  } else {
    DDRotateBlt(d.dst, cx, cy, d.w, d.h, d.w / 2, d.h / 2, angle, d.src.lpSys, d.src.nSrcX, d.src.nSrcY, 1);
  }
}

bool DrawRotateA(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  if (draw && src.lpMain) {
    if (lpDTCon) {
      RotateAboutCentre(d);
    } else if (d.scaled) {
      // Rotated at the sheet's own size onto a square that holds any angle, then stretched.
      int side = TruncInt(std::sqrt(2.0) * src.byOwnScale * c.m_nBaseDrawW);
      DDSURFACEDATA *work = g_EffectSurfaces.lpWorkB;
      int cw = src.byOwnScale * c.m_nBaseDrawW, ch = src.byOwnScale * c.m_nBaseDrawH;
      // The side is the diagonal of a square cell: 32 * 1.414 gives 45. The rotated cell leaves
      // the corners uncovered, and without the fill they would show pixels from an earlier use of
      // the surface.
      DDFillRect(work, 0, 0, side, side, 0);
      DDRotateBlt(work, side / 2, side / 2, cw, ch, cw / 2, ch / 2, TruncInt(d.v()), src.lpSys, src.nSrcX, src.nSrcY, 1);
      int out = TruncInt(std::sqrt(2.0) * d.w);
      int cx = d.left + d.w / 2, cy = d.top + d.h / 2;
      DDStretchBlt(dst, cx - out / 2, cy - out / 2, out, out, work, 0, 0, side, side, 1);
    } else {
      DDRotateBlt(dst, d.left + d.w / 2, d.top + d.h / 2, d.w, d.h, d.w / 2, d.h / 2, TruncInt(d.v()), src.lpSys,
                  src.nSrcX, src.nSrcY, 1);
    }
  }
  return Advance(d);
}

bool DrawRotateB(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  if (draw && src.lpMain) RotateAboutCentre(d);
  return Advance(d);
}

bool DrawTurn(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  // The turn shows both sides, so it needs the opposite-facing surface too, read at the same
  // source corner.
  if (draw && src.lpStretch && src.lpStretchOther) {
    d.tintOn();
    DDTurn(dst, d.left, d.top, d.w, d.h, src.lpStretch, src.nSrcX, src.nSrcY, src.lpStretchOther, src.nSrcX, src.nSrcY,
           src.byOwnScale * c.m_nBaseDrawW, src.byOwnScale * c.m_nBaseDrawH, 1, TruncInt(d.v()), 0);
    d.tintOff();
  }
  return Advance(d);
}

bool DrawCircle(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  if (draw && src.lpMain) {
    int cx = d.left + d.w / 2, cy = d.top + d.h / 2;
    // An unscaled cell without lpDTCon is read straight from the sheet; otherwise work surface B
    // holds the cell, with tint and size applied, and its centre is w / 2, h / 2.
    if (!d.scaled && !lpDTCon) {
      DDCircleBlt(dst, cx, cy, d.w / 2, d.h / 2, TruncInt(d.v()), d.param(3), src.lpMain, src.nSrcX + d.w / 2,
                  src.nSrcY + d.h / 2, 1);
    } else {
      c.CopyCellToWork(g_EffectSurfaces.lpWorkB, src);
      DDCircleBlt(dst, cx, cy, d.w / 2, d.h / 2, TruncInt(d.size * d.v()), d.param(3) * d.size,
                  g_EffectSurfaces.lpWorkB, d.w / 2, d.h / 2, 1);
    }
  }
  return Advance(d);
}

bool DrawZoom(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  if (draw && src.lpMain) {
    // 32 is the natural size: a value of 40 on an unscaled 32-pixel cell makes e 8 and the result
    // 40.
    int e = d.scaled ? TruncInt((d.v() - 32) * d.size) >> 1 : TruncInt(d.v() - 32);
    DDSURFACEDATA *sd = src.lpSys;
    int sx = src.nSrcX, sy = src.nSrcY;
    if (d.scaled) {
      c.CopyCellToWork(g_EffectSurfaces.lpWorkB, src);
      sd = g_EffectSurfaces.lpWorkB, sx = sy = 0;
    }
    d.tintOn();
    // Moving the corner by half of e keeps the centre in place: e 8 shifts it by 4.
    DDStretchBlt(dst, d.left - (e >> 1), d.top - (e >> 1), d.w + e, d.h + e, sd, sx, sy, d.w, d.h, 1);
    d.tintOff();
  }
  return Advance(d);
}

bool DrawLens(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  if (draw && src.lpMain) {
    int cx = d.param(3) * d.size, cy = d.param(4) * d.size;
    int m = std::abs(cx) > std::abs(cy) ? std::abs(cx) : std::abs(cy);
    // The radius grows with the larger shift of the lens centre, so the circle still takes in the
    // cell: no shift and width 32 give 16 * 1.414, cut to 22.
    int g = TruncInt(std::sqrt(2.0) * (m + (d.w >> 1)));
    DDSURFACEDATA *workA = g_EffectSurfaces.lpWorkA;
    int side = (!lpDTCon && g_Bpp != 16) ? 2 * g : 4 * g;
    // The lens is wider than the cell, so the area round the copy has to be blank; the larger side
    // is cleared with lpDTCon or at 16 bits.
    DDFillRect(workA, 0, 0, side, side, 0);
    if (d.scaled) {
      c.CopyCellToWork(workA, src);
    } else {
      d.tintOn();
      DDBlt(workA, 0, 0, d.w, d.h, src.lpMain, src.nSrcX, src.nSrcY, 0);
      d.tintOff();
    }
    int o = d.scaled ? TruncInt(d.v()) * d.size : TruncInt(d.v());
    int lx = cx + (d.w >> 1), ly = cy + (d.h >> 1);
    int ox = d.left + (d.w >> 1) + cx, oy = d.top + (d.h >> 1) + cy;
    if (lpDTCon && (src.bTint || d.virBack())) {
      // Surface 69 takes the lens first, centred at g, g, so its square of 2 * g can then be
      // copied to the target with or without tint.
      DDSURFACEDATA *tmp = &g_Surfaces[69];
      DDFillRect(tmp, 0, 0, 4 * g, 4 * g, 0);
      int clear = src.bTint ? 1 : (g_bWindow && g_Bpp == 32 ? 1 : 0);
      DDLens(tmp, g, g, g, o, workA, lx, ly, 1, clear);
      if (src.bTint)
        DDBltEx(dst, ox - g, oy - g, 2 * g, 2 * g, tmp, 0, 0, 1, d.tint());
      else
        DDBlt(dst, ox - g, oy - g, 2 * g, 2 * g, tmp, 0, 0, 1);
    } else {
      DDLens(dst, ox, oy, g, o, workA, lx, ly, 1, 0);
    }
  }
  return Advance(d);
}

// The source of kinds 13 and 14: surface 68 after a copy when scaled or tinted, else the system-memory cell.
void CopiedSource(DRAWER &d, bool bTintCopy, DDSURFACEDATA *&sd, int &sx, int &sy) {
  sd = d.src.lpSys, sx = d.src.nSrcX, sy = d.src.nSrcY;
  if (d.scaled) {
    d.c.CopyCellToWork(&g_Surfaces[68], d.src);
    sd = &g_Surfaces[68], sx = sy = 0;
  } else if (bTintCopy) {
    d.c.CopyCellTintToWork(&g_Surfaces[68], d.src);
    sd = &g_Surfaces[68], sx = sy = 0;
  }
}

bool DrawTint(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  if (draw && src.lpMain) {
    DDSURFACEDATA *sd;
    int sx, sy;
    CopiedSource(d, src.bTint != 0, sd, sx, sy);
    // P3 is cut to its low byte: 300 arrives as 44.
    DDTintBlt(dst, d.left, d.top, d.w, d.h, sd, sx, sy, 1, g_Palette, g_BlendTable, (BYTE)(d.param(3) & 255),
              TruncInt(d.v()));
  }
  return Advance(d);
}

bool DrawHalf(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  if (draw && src.lpMain && !c.m_CharaEffect.m_bToggle) {
    DDSURFACEDATA *sd;
    int sx, sy;
    CopiedSource(d, lpDTCon && src.bTint, sd, sx, sy);
    DDHalfBlt(dst, d.left, d.top, d.w, d.h, sd, sx, sy, 1, g_BlendTable);
  }
  Blink(d);
  return Advance(d);
}

// Kinds 15 and 16: a pixel filter, through surface 69 where Direct3D must tint or
// draws into the virtual back buffer.
typedef void (*PIXELFILTER)(DDSURFACEDATA *dst, int x, int y, int w, int h, int b, DDSURFACEDATA *src, int sx, int sy);
void Mosaic(DDSURFACEDATA *dst, int x, int y, int w, int h, int b, DDSURFACEDATA *src, int sx, int sy) {
  DDMosaic(dst, x, y, w, h, b, src, sx, sy, 1);
}
void Blur(DDSURFACEDATA *dst, int x, int y, int w, int h, int b, DDSURFACEDATA *src, int sx, int sy) {
  // The one strength serves as both blur arguments, which lets the blur fit PIXELFILTER.
  DDBlur(dst, x, y, w, h, b, b, src, sx, sy, 1);
}

void FilterThrough69(DRAWER &d, PIXELFILTER filter, int b, DDSURFACEDATA *sd) {
  DDSURFACEDATA *tmp = &g_Surfaces[69];
  DDFillRect(tmp, 0, 0, 2 * d.w, 2 * d.h, 0);
  filter(tmp, 0, 0, d.w, d.h, b, sd, 0, 0);
  if (d.src.bTint)
    DDBltEx(d.dst, d.left, d.top, d.w, d.h, tmp, 0, 0, 1, d.tint());
  else
    DDBlt(d.dst, d.left, d.top, d.w, d.h, tmp, 0, 0, 1);
}

void DrawFiltered(DRAWER &d, PIXELFILTER filter, int b) {
  DDSURFACEDATA *workA = g_EffectSurfaces.lpWorkA;
  if (d.scaled) {
    d.c.CopyCellToWork(workA, d.src);
    // The scaled copy goes through surface 69 just for a tint or a virtual back buffer, while an
    // unscaled cell with lpDTCon goes through it in every case.
    if (lpDTCon && (d.src.bTint || d.virBack()))
      FilterThrough69(d, filter, b, workA);
    else
      filter(d.dst, d.left, d.top, d.w, d.h, b, workA, 0, 0);
  } else if (lpDTCon) {
    d.c.CopyCellTintToWork(workA, d.src);
    FilterThrough69(d, filter, b, workA);
  } else {
    filter(d.dst, d.left, d.top, d.w, d.h, b, d.src.lpSys, d.src.nSrcX, d.src.nSrcY);
  }
}

bool DrawMosaic(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  // The strength is passed without the size factor, unlike burst and split.
  if (draw && src.lpMain) DrawFiltered(d, Mosaic, TruncInt(d.v()));
  return Advance(d);
}

bool DrawBlur(cCharaBase &c, DDSURFACEDATA *dst, cGraphicSrc &src, int pause, int draw) {
  DRAWER d(c, dst, src, pause, draw);
  if (draw && src.lpMain) {
    int b = TruncInt(d.v());
    // At 8 bits a pixel the blur is replaced by DDTintBlt, which is given the palette and the
    // blend table.
    if (g_Bpp == 8) {
      DDSURFACEDATA *sd = src.lpSys;
      int sx = src.nSrcX, sy = src.nSrcY;
      if (d.scaled) {
        c.CopyCellToWork(g_EffectSurfaces.lpWorkA, src);
        sd = g_EffectSurfaces.lpWorkA, sx = sy = 0;
      }
      DDTintBlt(dst, d.left, d.top, d.w, d.h, sd, sx, sy, 1, g_Palette, g_BlendTable, 31, b);
    } else {
      DrawFiltered(d, Blur, b);
    }
  }
  return Advance(d);
}

}  // namespace

// The index is the effect's m_nKind, so the order is fixed, and a new kind needs its drawer here
// and a higher kCharaEffectKinds.
const CHARAEFFECTDRAWER g_CharaEffectDrawers[kCharaEffectKinds] = {
    DrawNone,      //  0 (none)
    DrawBurst,     //  1 破裂
    OnAxis<DrawSplit, 0>,  //  2 分割（横）
    OnAxis<DrawSplit, 1>,  //  3 分割（縦）
    OnAxis<DrawWave, 0>,   //  4 波（横）
    OnAxis<DrawWave, 1>,   //  5 波（縦）
    DrawBlinking,  //  6 点滅
    DrawRotateA,   //  7 回転A
    DrawRotateB,   //  8 回転B
    DrawTurn,      //  9 回転（奥）
    DrawCircle,    // 10 円
    DrawZoom,      // 11 拡大
    DrawLens,      // 12 レンズ
    DrawTint,      // 13 色変化
    DrawHalf,      // 14 半透明
    DrawMosaic,    // 15 モザイク
    DrawBlur,      // 16 ぼかし
};

CHARAEFFECTDRAWER CharaEffectDrawer(int nKind) {
  // A kind outside the table, negative included, gets the plain drawer, so callers can call the
  // result without a test.
  return nKind >= 0 && nKind < kCharaEffectKinds ? g_CharaEffectDrawers[nKind] : g_CharaEffectDrawers[0];
}
