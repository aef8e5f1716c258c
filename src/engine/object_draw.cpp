// The drawing of the other stage objects: items, shots and swords, the icon of
// the item a chara carries, the hero's hit boxes and limited sight, and the
// ranges of distance conditions.
#include <cmath>

#include "data/database.h"
#include "data/system_data.h"
#include "engine/attack_obj.h"
#include "engine/chara.h"
#include "engine/chara_draw.h"
#include "engine/hero.h"
#include "engine/item_obj.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "engine/stage_bitmaps.h"
#include "media/gfx/dd.h"

// ---------------------------------------------------------------- items

void cItemObj::Draw(DDSURFACEDATA *lpDst, int bPaused) {
  // A hidden item returns before the animation call, so its animation is not advanced here either.
  if (m_EdItem.m_byHidden) return;
  int frame = bPaused ? m_Anime.GetValue() : m_Anime.Update();
  // Checked only after the animation has moved, so that an unpaused item keeps its timing when
  // there is no target to draw on.
  if (!lpDst) return;
  cGraphicSrc src;
  src.Set(2, m_EdItem.m_byGraphicKind, m_nGraphic, m_EdItem.m_sGraphicRow, this, frame);
  int size = m_EdItem.m_byGiant;
  const int l = m_rcDraw.left, t = m_rcDraw.top;
  if (src.lpMain) {
    if (src.IsScaled(size))
      DDStretchBlt(lpDst, l, t, m_nDrawW, m_nDrawH, src.lpStretch, src.nSrcX, src.nSrcY, src.byOwnScale * m_nBaseDrawW,
                   src.byOwnScale * m_nBaseDrawH, 1);
    else
      DDBlt(lpDst, l, t, m_nDrawW, m_nDrawH, src.lpMain, src.nSrcX, src.nSrcY, 1);
  }
  if (m_EdItem.m_bySpecialIconShow == 1) {
    // The icon sheet is filled column by column, 15 cells of 32 pixels to a column: icon 17 gives
    // sx = 32 and sy = 64.
    int n = m_EdItem.m_sSpecialIcon;
    int sx = (n / 15) * 32, sy = (n % 15) * 32;
    if (size > 1)
      DDStretchBlt(lpDst, l, t, m_nDrawW, m_nDrawH, g_EffectSurfaces.lpMark, sx, sy, m_nBaseDrawW, m_nBaseDrawH, 1);
    else
      DDBlt(lpDst, l, t, 32, 32, &g_Surfaces[43], sx, sy, 1);
  }
}

void cChara::DrawItemIcon(DDSURFACEDATA *lpDst) {
  if (!m_Item.m_bCarried || !m_bActive || m_EdChara.m_byTransparent || m_Item.m_EdItem.m_byHidden) return;
  // The count runs on without a target, but stands still while the icon is ruled out by the test
  // above.
  ++m_nIconCount;
  if (m_nIconCount < 64) return;
  // The icon shows during 32 of every 96 frames.
  if (lpDst) {
    // A quarter of the item's width centres an icon half as wide as the item: chara left 100 and
    // width 32 with an item 32 wide give x = 108.
    int x = m_rcDraw.left + (m_nDrawW >> 1) - (m_Item.m_nDrawW >> 2);
    int y = m_rcDraw.top - (m_Item.m_nDrawH >> 1);
    DrawTileCell(lpDst, x, y, m_Item.m_EdItem.m_byGraphicKind, m_Item.m_EdItem.m_sGraphic, m_Item.m_EdItem.m_sGraphicRow);
  }
  if (m_nIconCount >= 96) m_nIconCount = 0;
}

// ---------------------------------------------------------------- attacks

void cAttackObj::Draw(DDSURFACEDATA *lpDst, int bAdvance) {
  if (m_EdShot.m_bInvisible) return;
  const int size = m_EdShot.m_bySize;
  const int facing = m_bRight ? 1 : 0;
  DDSURFACEDATA *sd = nullptr;
  int sx = 0, sy = 0;
  if (m_bShot) {
    int a = bAdvance ? m_Anime.Update() : m_Anime.GetValue();
    // A graphic takes one 16-pixel row, 30 rows to a block, and blocks lie two cells apart:
    // graphic 31 at animation value 1 gives sx = (1 + 2) * 16 = 48 and sy = 16.
    int g = m_nGraphic;
    sx = (a + g / 30 * 2) * 16;
    sy = (g % 30) * 16;
    // The other sheet is picked only for a large shot that the video stretch does not handle.
    int m = size <= 1 || UseVideoStretch() ? 0 : 1;
    sd = &g_Surfaces[PickSheetSurface(20 + facing, m)];
  } else {
    cVector<cDbSwordType> &types = g_Database.m_SwordType;
    int type = m_EdShot.m_byMotion;
    // Type and frame are both checked against the database tables before use; a sword outside them
    // is simply not drawn.
    if (type >= (int)types.size()) return;
    cVector<cDbSwordFrame> &frames = types.At(type).m_Frame;
    if (m_nSwordFrame < 0 || m_nSwordFrame >= (int)frames.size()) return;
    sx = frames.At(m_nSwordFrame).m_nSrcX;
    sy = frames.At(m_nSwordFrame).m_nSrcY;
    // Each sword type owns four surfaces: facing picks within a pair, and +2 picks the pair for
    // large swords without video stretch. Type 3 facing right, large and unstretched, gives 12 + 1
    // + 2 = 15.
    int n = type * 4 + facing + (size > 1 && !UseVideoStretch() ? 2 : 0);
    sd = StageSurface(g_SwordSurfaces, n);
  }
  // Tested this late so that a shot's animation advances even when there is nothing to draw on.
  if (!lpDst || !sd) return;
  if (size <= 1)
    DDBlt(lpDst, m_rcDraw.left, m_rcDraw.top, m_nDrawW, m_nDrawH, sd, sx, sy, 1);
  else
    DDStretchBlt(lpDst, m_rcDraw.left, m_rcDraw.top, m_nDrawW, m_nDrawH, sd, sx, sy, m_nBaseDrawW, m_nBaseDrawH, 1);
}

// ---------------------------------------------------------------- the hero

namespace {

// The colour counter of the hit-box display and of the range marks: a palette
// step every 8 frames, except where the 8-bit palette itself is animated.
int CountedColour(int nBase, int nCounter) {
  // The cycling palette already moves these colours, so adding the counter as well would step them
  // twice.
  if (g_Bpp == 8 && g_SystemData.m_bPaletteCycle) return nBase;
  // Callers keep the counter within 0 to 31, so the result stays within four entries from nBase:
  // counter 17 adds 2.
  return nBase + (nCounter >> 3);
}

// One counter for all range marks, so that they change colour together.
int s_nRangeCounter = 0;

}  // namespace

void cHero::DrawWithHitBoxes(DDSURFACEDATA *lpDst, int bPause) {
  Draw(lpDst, bPause);
  for (HITBOXDISP &d : m_vecHitDisp) {
    if (d.nKind == 0) continue;
    // An entry whose type names no box keeps this position and its own w and h; otherwise the
    // box's offset is added and its size taken.
    int x = m_rcDraw.left + m_nDrawOffX, y = m_rcDraw.top + m_nDrawOffY, w = d.w, h = d.h;
    const HITBOX *box = d.nType == 1 ? &m_Box1 : d.nType == 2 ? &m_Box3 : d.nType == 3 ? &m_Box2 : nullptr;
    if (box) x += box->nOffX, y += box->nOffY, w = box->nW, h = box->nH;
    DWORD colour = (DWORD)CountedColour(d.nColor, d.nCounter);
    if (d.nKind == 1)
      DDFillRect(lpDst, x, y, w, h, colour);
    else if (d.nKind == 2)
      DDDrawFrame(lpDst, x, y, w, h, 1, colour);
    // Each box blinks on its own count.
    if (++d.nCounter >= 32) d.nCounter = 0;
  }
}

void cHero::DrawSight(DDSURFACEDATA *lpDst) {
  // Without its overlay (never built, or lost) there is no sight to lay over the screen.
  if (!lpDst || m_EdChara.m_bySightShape == 0) return;
  if (g_PlayScene) g_PlayScene->MakeSightMask();
  DDSURFACEDATA *mask = &g_Surfaces[65];
  // The clamps below need a mask at least as large as the screen, or their upper limits would be
  // negative.
  if (mask->nWidth < 640 || mask->nHeight < 480) return;
  if (!mask->lpDDHolder && !mask->lpDT) return;
  const int W = mask->nWidth, H = mask->nHeight;
  // Puts the mask's centre on the hero's: with W = 1280, left 100 and width 32, sx is 524, and
  // mask column 640 lands on screen column 116, the middle of the hero.
  int sx = W / 2 - m_nDrawW / 2 - m_rcDraw.left;
  if (m_EdChara.m_bySightShape == 2 || m_EdChara.m_bySightShape == 4) {
    int s = GetFacingSign();
    // For these two shapes the centre is shifted along the facing sign. With sign 1, width 32 and
    // m_nSightDot 48, sx drops by 32 and the mask moves 32 pixels right.
    sx += s * (m_nDrawW / 2) - s * m_nSightDot;
  }
  // Keeps the copied 640 columns inside the mask; once the limit is reached, the mask stops
  // following the hero.
  sx = sx < 0 ? 0 : sx > W - 640 ? W - 640 : sx;
  int sy = H / 2 - m_nDrawH / 2 - m_rcDraw.top;
  sy = sy < 0 ? 0 : sy > H - 480 ? H - 480 : sy;
  DDBlt(lpDst, 0, 0, 640, 480, mask, sx, sy, 1);
}

// ---------------------------------------------------------------- distance-condition ranges

// Where a distance condition keeps its display: the display setting (0 none,
// 1 shown, 2 only in a test play from the editor), the two show flags and the
// colour number sit in fields the distance test itself does not read.
namespace {
int RangeDisplay(const cCond &c) { return c.m_byStatus; }
int RangeShowBeforeAppearing(const cCond &c) { return c.m_byLeftKind; }
int RangeShowWhileHidden(const cCond &c) { return c.m_byLeftVarKind; }
int RangeColour(const cCond &c) { return c.m_bySource & 7; }

bool RangeShown(const cCharaBase &ch, const cCond &c) {
  int display = RangeDisplay(c);
  if (display == 0) return false;
  if (display == 2 && !(g_PlayShell.pfnFromEditor() && g_PlayShell.pfnCmdLineStage())) return false;
  // Each show flag, when set, lifts the check on its own line; the two checks are independent.
  if (!RangeShowBeforeAppearing(c) && !ch.m_bExist) return false;
  if (!RangeShowWhileHidden(c) && (ch.m_bHidden || ch.m_EdChara.m_byTransparent)) return false;
  return true;
}
}  // namespace

void cCharaBase::DrawRangeMark(DDSURFACEDATA *lpDst, const cCond &c, int nCounter) {
  if (!RangeShown(*this, c)) return;
  // Each colour number 0 to 7 owns four palette entries from 208 to 239, the same rows that
  // AnimatePalette turns. Colour 2 at counter 17 gives 216 + 2 = 218.
  DWORD colour = (DWORD)CountedColour(208 + 4 * RangeColour(c), nCounter);
  int e = c.RangeReach();
  int shape = c.m_byShape;
  // Shapes 0 to 2 mark two vertical lines on the screen and 3 to 5 two horizontal ones; 6 is a
  // circle, and higher values draw nothing.
  if (shape <= 5) {
    bool vertical = shape >= 3;
    int band = vertical ? shape - 3 : shape;
    int lowReach = e, highReach = e;
    // Bands 1 and 2 reach to one side only, by facing. Shape 1 facing right with e = 80 leaves
    // lowReach 0 and highReach 80.
    if (band == 1) (m_bRight ? lowReach : highReach) = 0;
    if (band == 2) (m_bRight ? highReach : lowReach) = 0;
    int lo, hi;
    if (vertical) {
      CalcRangeEdges(lo, hi, m_rcDraw.top, m_nDrawH, lowReach, highReach, band == 0);
      DDFillRect(lpDst, 0, lo, 640, 1, colour);
      DDFillRect(lpDst, 0, hi, 640, 1, colour);
    } else {
      CalcRangeEdges(lo, hi, m_rcDraw.left, m_nDrawW, lowReach, highReach, band == 0);
      DDFillRect(lpDst, lo, 0, 1, 480, colour);
      DDFillRect(lpDst, hi, 0, 1, 480, colour);
    }
  } else if (shape == 6) {
    int cx = m_rcDraw.left + (m_nDrawW >> 1), cy = m_rcDraw.top + (m_nDrawH >> 1);
    if (e >= 65 && !lpDTCon) {
      // A large circle is drawn small and stretched: the software circle costs by its radius.
      DDSURFACEDATA *work = &g_Surfaces[UseVideoStretch() ? 67 : 68];
      // The work surface is used again for each large circle, so the previous one is wiped first.
      // Centre 64 and radius 64 just fill its 129 pixels.
      DDFillRect(work, 0, 0, 129, 129, 0);
      DDCircle(work, 64, 64, 64, colour);
      DDStretchBlt(lpDst, cx - e, cy - e, 2 * e, 2 * e, work, 0, 0, 129, 129, 1);
    } else {
      DDCircle(lpDst, cx, cy, e, colour);
    }
  }
}

void cCharaBase::DrawRangeMarks(DDSURFACEDATA *lpDst) {
  if (!g_PlayScene) return;
  // Taken before the step, so that both passes below draw with the same value.
  const int counter = s_nRangeCounter;
  if (!(g_Bpp == 8 && g_SystemData.m_bPaletteCycle)) s_nRangeCounter = (s_nRangeCounter + 1) & 31;
  auto drawable = [](cCharaBase *c) { return c && !c->m_bDead && c->IsOnScreen(); };
  DDBeginFill();
  for (cList<cCharaBase *> &group : g_PlayScene->m_vecGroupList)
    for (cCharaBase *c : group) {
      if (!drawable(c)) continue;
      // A condition that counts once and has been met needs no mark any more.
      if (c->m_EdChara.m_byCondOnce && c->m_byCondMet) continue;
      for (const cCond &cond : c->m_EdChara.m_Conds)
        if (cond.m_byKind == 7) c->DrawRangeMark(lpDst, cond, counter);
    }
  DDEndFill();
  // The flows' conditions come in a second pass over all charas, so their marks lie over those of
  // the charas' own conditions.
  DDBeginFill();
  for (cList<cCharaBase *> &group : g_PlayScene->m_vecGroupList)
    for (cCharaBase *c : group) {
      if (!drawable(c)) continue;
      for (const cEdFlow &flow : c->m_EdChara.m_Flows) {
        if (flow.m_bCondOnce && c->m_byCondMet) continue;
        for (const cCond &cond : flow.m_Cond)
          if (cond.m_byKind == 7) c->DrawRangeMark(lpDst, cond, counter);
      }
    }
  DDEndFill();
}
