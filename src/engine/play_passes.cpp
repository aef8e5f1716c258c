// The passes of the play screen: background layers, blocks, status window,
// time, sight mask and screen colour, the signs and menus of the states other
// than play, and the installation of all of them into the play scene's
// drawing seam.
#include <cmath>
#include <cstring>

#include "core/err_box.h"
#include "core/frame_timer.h"
#include "core/text.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/chara_draw.h"
#include "engine/engine_math.h"
#include "engine/palette_animation.h"
#include "engine/play_display.h"
#include "engine/play_draw.h"
#include "engine/play_passes.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "engine/screen_color.h"
#include "engine/stage_bitmaps.h"
#include "flow/ed_flow.h"
#include "flow/flow_display.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"

// ---------------------------------------------------------------- background layers

namespace {

// One correction per frame: a rate beyond the picture's size wraps only once.
void ScrollAxis(double &pos, double rate, int size) {
  // A position just below 0 comes back in at the far end: with size 640, position 1 and rate 3
  // give -2, which becomes 638.
  pos -= rate;
  if (pos < 0)
    pos += size;
  else if (pos >= size)
    pos -= size;
}

}  // namespace

// Moves just the axes that scroll by themselves; the others follow the camera and are worked out
// in DrawBackLayers. BackLayers calls this once per frame, in the rear pass.
void cPlayScene::ScrollBackLayers() {
  cVector<cEdBack> &backs = g_StageData.m_Backs;
  for (int i = 0; i < (int)backs.size() && i < 8; ++i) {
    cEdBack &b = backs.At(i);
    // Layer i has its picture in surface 55 + i. Eight layers end at 62; surfaces 63 and 64 are
    // the shot sheets, so the limit of 8 must hold.
    const DDSURFACEDATA &sd = g_Surfaces[55 + i];
    if (b.m_bAutoX) ScrollAxis(b.m_dPosX, b.m_dRateX, sd.nWidth);
    if (b.m_bAutoY) ScrollAxis(b.m_dPosY, b.m_dRateY, sd.nHeight);
  }
}

namespace {

// The size test matters as much as the picture: TileLayer takes remainders by width and height,
// and a zero there would divide by zero.
bool HoldsPicture(const DDSURFACEDATA &sd) { return sd.nWidth > 0 && sd.nHeight > 0 && (sd.lpDDHolder || sd.lpDT); }

// The % operator keeps the sign of the dividend, so -5 % 32 is -5; adding 32 gives 27, a valid
// source offset.
int PositiveMod(int v, int m) {
  int r = v % m;
  return r < 0 ? r + m : r;
}

// Covers the 640x480 screen with the picture, starting at source offset x0, y0. The first tile of
// a row or column is cut, the later ones are whole. With W 256 and x0 300, sx is 44 and tiles of
// 212, 256 and 256 pixels start at x 0, 212 and 468.
void TileLayer(DDSURFACEDATA *lpDst, DDSURFACEDATA *sd, int x0, int y0, DWORD dwFlags) {
  const int W = sd->nWidth, H = sd->nHeight;
  int sy = PositiveMod(y0, H), th = H - sy;
  int rows = 0;
  DDBeginSprite(0);
  // The step adds the old th before resetting it, since the first row may be shorter than H.
  // Reversing that order would leave a gap after a cut row.
  for (int y = 0; y < 480 && rows < 1000; y += th, sy = 0, th = H, ++rows) {
    int sx = PositiveMod(x0, W), tw = W - sx;
    int tiles = 0;
    for (int x = 0; x <= 639 && tiles < 1000; x += tw, sx = 0, tw = W, ++tiles)
      DDBlt(lpDst, x, y, tw, th, sd, sx, sy, dwFlags);
  }
  DDEndSprite();
}

}  // namespace

// The rear pass also has to cover the old frame, so it fills with colour 16 when no rear layer is
// shown. The front pass leaves the screen as it is when it has no layer.
void cPlayScene::DrawBackLayers(DDSURFACEDATA *lpDst, int bFront) {
  cVector<cEdBack> &backs = g_StageData.m_Backs;
  bool anyShown = false;
  for (const cEdBack &b : backs) anyShown = anyShown || b.m_bShow;
  if (!bFront && !anyShown) {
    DDFillRect(lpDst, 0, 0, 640, 480, 16);
    return;
  }
  int n = 0;
  for (int i = 0; i < (int)backs.size() && i < 8; ++i) {
    const cEdBack &b = backs.At(i);
    if ((b.m_nLayer != 0) != (bFront != 0) || !b.m_bShow) continue;
    if (b.m_bFill) {
      DDFillRect(lpDst, 0, 0, 640, 480, (DWORD)b.m_nFillColor);
      ++n;
      continue;
    }
    // A self-scrolling layer adds its own position to the full camera movement; another layer
    // scales the camera by its rate. The margin is in cells of 32 pixels: camera 400, margin 2 and
    // rate 0.5 give (400 - 64) * 0.5 = 168.
    int x0 = b.m_bAutoX ? TruncInt(b.m_dPosX + m_ScrollX.m_dPos - m_ScrollX.m_nMargin * 32)
                        : TruncInt((TruncInt(m_ScrollX.m_dPos + 0.5) - m_ScrollX.m_nMargin * 32) * b.m_dRateX);
    int y0 = b.m_bAutoY ? TruncInt(b.m_dPosY + m_ScrollY.m_dPos - m_ScrollY.m_nMargin * 32)
                        : TruncInt((TruncInt(m_ScrollY.m_dPos) - m_ScrollY.m_nMargin * 32) * b.m_dRateY);
    DDSURFACEDATA *sd = &g_Surfaces[55 + i];
    // The first rear layer is drawn with flag 0, as nothing lies beneath it; later rear layers and
    // front layers get flag 1.
    if (HoldsPicture(*sd)) TileLayer(lpDst, sd, x0, y0, bFront || n > 0 ? 1 : 0);
    ++n;
  }
  // Reached when layers are shown but they all belong to the front pass, a case the early test on
  // anyShown lets through.
  if (!bFront && n == 0) DDFillRect(lpDst, 0, 0, 640, 480, 16);
}

// ---------------------------------------------------------------- blocks

void cPlayScene::DrawBlocks(DDSURFACEDATA *lpDst, int8_t nLayer) {
  // The shift gives the first cell and the mask the pixels of it that are scrolled off: position
  // 70 gives column 2 and dx 6. A negative position works too: -1 gives cell -1 and 31, which puts
  // cell 0 at x 1.
  const int px = TruncInt(m_ScrollX.m_dPos), py = TruncInt(m_ScrollY.m_dPos);
  const int row0 = py >> 5, col0 = px >> 5, dx = px & 31, dy = py & 31;
  DDBeginSprite(1);
  DDSpriteTextureKey(&g_Surfaces[43]);
  // The screen is 15 by 20 cells; one more row and column cover the part that opens when the
  // scroll position is not a multiple of 32.
  for (int r = 0; r < 16; ++r) {
    int i = row0 + r;
    if (i < 0 || i >= m_ScrollY.m_nGridLen) continue;
    for (int c = 0; c < 21; ++c) {
      int j = col0 + c;
      if (j < 0 || j >= m_ScrollX.m_nGridLen) continue;
      // An empty cell is passed by without making it.
      const cBlockCell *peek = PeekCellAt(j, i);
      // The cheap tests come first, so the appear conditions are asked only for cells that have a
      // graphic, are on this layer and are not hidden.
      if (!peek || peek->m_sGraphic == 0 || peek->m_byLayer != (uint8_t)nLayer || peek->m_byHidden) continue;
      cBlockCell *cell = CellAt(j, i);
      if (!CheckAppearConditions(*cell, cell->m_bCondMet)) continue;
      cell->Draw(lpDst, c * 32 - dx, r * 32 - dy);
    }
  }
  DDEndSprite();
}

namespace {

// The source object turns kind, graphic and row into a sheet and a corner on it. If it finds no
// sheet, nothing is drawn.
void DrawBlockCell(DDSURFACEDATA *lpDst, int x, int y, int nKind, int nGraphic, int nRow) {
  cGraphicSrc src;
  src.Set(0, nKind, nGraphic, nRow, nullptr, 0);
  if (src.lpMain) DDBlt(lpDst, x, y, 32, 32, src.lpMain, src.nSrcX, src.nSrcY, 1);
}

void DrawMarkIcon(DDSURFACEDATA *lpDst, int x, int y, int nSrcX, int nSrcY) {
  DDBlt(lpDst, x, y, 32, 32, &g_Surfaces[43], nSrcX, nSrcY, 1);
}

}  // namespace

// ---------------------------------------------------------------- status window and time

namespace {

// The count is in characters, and the layout here gives each of them 16 pixels.
int NameLength(const cStatusItem &item) { return GetCharCount(item.m_strName.c_str()); }

// Must agree with what DrawStatusGauge and DrawStatusNumber lay out, because the window spaces its
// items by this. Items 2 and 3 are gauges of 50 pixels, the others numbers: an icon with 6 value
// cells takes 16 + 96 = 112.
int ItemWidth(int i, const cStatusItem &item) {
  int w = item.m_bIcon ? 16 : 16 * NameLength(item);
  return w + (i == 2 || i == 3 ? 50 : 16 * item.m_nValueCells);
}

// The empty bar goes down first and the filled part over it from the same x. The rows of the sheet
// are 128 for empty, 144 for normal and 160 for low; the column tells the two gauges apart.
void DrawStatusGauge(DDSURFACEDATA *lpDst, int i, const cStatusItem &item, int x, int value, int max) {
  DDSURFACEDATA *acc = &g_Surfaces[49];
  int d;
  if (item.m_bIcon) {
    DDBlt(lpDst, x, 3, 16, 16, acc, i == 2 ? 32 : 48, 32, 1);
    d = x + 16;
  } else {
    g_Fonts[1].Printf(lpDst, x, 3, "%s", item.m_strName.c_str());
    d = x + 16 * NameLength(item);
  }
  int col = i == 2 ? 0 : 64;
  DDBlt(lpDst, d, 3, 50, 16, acc, col, 128, 1);
  // A maximum of 0 shows an empty bar.
  int fill = max != 0 ? (int)((int64_t)value * 50 / max) : 0;
  // Values outside 0 to max must not draw past the 50 pixels of the bar. Within the range, 30 of
  // 80 gives 1500 / 80 = 18 pixels.
  fill = fill < 0 ? 0 : fill > 50 ? 50 : fill;
  DDBlt(lpDst, d, 3, fill, 16, acc, col, IsStatusLow(i, value, max) ? 160 : 144, 1);
  if (item.m_bShowValue) g_Fonts[0].Printf(lpDst, d, 6, "%d", value);
}

// Item 4 shows the lives. 999999 is the count that TakeLife never lowers, so it appears as a dash
// and not as a number.
void DrawStatusNumber(DDSURFACEDATA *lpDst, int i, const cStatusItem &item, int x, int value) {
  bool dash = i == 4 && value == 999999;
  if (item.m_bIcon) {
    DDBlt(lpDst, x, 3, 16, 16, &g_Surfaces[49], i == 4 ? 64 : 16 * i, 32, 1);
    if (dash)
      g_Fonts[1].Printf(lpDst, x + 16, 3, "-");
    else
      g_Fonts[1].Printf(lpDst, x + 16, 3, "%d", value);
  } else if (dash) {
    g_Fonts[1].Printf(lpDst, x, 3, "%s-", item.m_strName.c_str());
  } else {
    g_Fonts[1].Printf(lpDst, x, 3, "%s%d", item.m_strName.c_str(), value);
  }
}

}  // namespace

// Works in two passes: the first sums the widths of the shown items, the second places them with
// equal gaps. Both must skip the same items and use ItemWidth, or the row drifts.
void cPlayScene::DrawStatusWindow(DDSURFACEDATA *lpDst) {
  if (!m_bStatusWindow || g_HeroList.empty()) return;
  cVector<cStatusItem> &items = g_SystemData.m_StatusItem;
  const int count = (int)items.size() < 5 ? (int)items.size() : 5;
  int c = 0, sum = 0;
  for (int i = 0; i < count; ++i)
    if (items.At(i).m_bShow) ++c, sum += ItemWidth(i, items.At(i));
  if (c == 0) return;
  // There is one gap more than there are items, so that both ends get one. Widths of 112 and 66
  // give (638 - 178) / 3 = 153, and the items start at 153 and 418.
  const int g = (638 - sum) / (c + 1);
  DDBlt(lpDst, 0, 0, 640, 20, &g_Surfaces[46], 0, 0, 1);
  PLAYSAVE *save = g_PlayShell.pfnSave();
  cHero &hero = g_HeroList.At(0);
  int x = g;
  for (int i = 0; i < count; ++i) {
    const cStatusItem &item = items.At(i);
    if (!item.m_bShow) continue;
    // The index decides what an item means, so hidden items are skipped without renumbering the
    // rest. Item 0 adds the stage's score to the stored one, which lets the total rise during the
    // stage.
    switch (i) {
      case 0: DrawStatusNumber(lpDst, i, item, x, save->nScore + save->nStageScore); break;
      case 1: DrawStatusNumber(lpDst, i, item, x, save->nStageScore); break;
      case 2: DrawStatusGauge(lpDst, i, item, x, hero.m_nHp, hero.m_EdChara.m_nMhp); break;
      case 3: DrawStatusGauge(lpDst, i, item, x, hero.m_nSp, hero.m_EdChara.m_nMsp); break;
      default: DrawStatusNumber(lpDst, i, item, x, save->nLives); break;
    }
    x += ItemWidth(i, item) + g;
  }
}

void cPlayScene::DrawTime(DDSURFACEDATA *lpDst, int bWarn) {
  if (m_bNoTimeLimit) return;
  DDDrawNumber(lpDst, 272, 24, 32, 32, &g_Surfaces[51], 0, 160, 1, m_nTime, 3, 1, 0);
  // TickCounter stands before bWarn, so it is also called in frames that are to stay silent. At
  // time 0 the warning has already stopped.
  if (m_nTime >= 1 && m_nTime <= g_StageData.m_nTimeWarn && TickCounter(2, (unsigned)g_PlayShell.pfnFrameRate()) && bWarn)
    PlaySystemSE(13);
}

// ---------------------------------------------------------------- sight mask

namespace {

// What surfaces 65 and 66 were last made from; the colours too, since a fill
// of a palette number takes the colour the number has when it is made.
struct SIGHTMASKBUILT {
  // The radius of -1 marks "nothing made": BuildSightMask never asks for a negative one, so this
  // default matches no request. The comparison covers all fields, so a new input of the mask needs
  // a field here and a value in SightMaskOf.
  int nDot = -1, nShape = -1, bFullColor = 0;
  DWORD dwMask = 0, dwHole = 0, dwColorKey = 0;
  int nBpp = 0;
  bool operator==(const SIGHTMASKBUILT &) const = default;
};
SIGHTMASKBUILT s_SightBuilt;
// The surfaces' pictures as that making left them: made again by anyone else, they are others.
const void *s_pSightMask = nullptr, *s_pSightShape = nullptr;

// The pointer serves only as an identity to compare, never to reach the picture.
const void *PictureOf(const DDSURFACEDATA &sd) {
  return sd.lpDDHolder ? (const void *)sd.lpDDHolder : (const void *)sd.lpDT;
}

SIGHTMASKBUILT SightMaskOf(int r, int s) {
  SIGHTMASKBUILT k;
  k.nDot = r, k.nShape = s, k.bFullColor = g_SystemData.m_bFullColor ? 1 : 0;
  k.dwMask = PalNumToRGB(16), k.dwHole = PalNumToRGB(0), k.dwColorKey = g_ColorKey;
  k.nBpp = g_Bpp;
  return k;
}

// Stricter than the test for the background layers: the size must be exact, and a picture marked
// lost does not count.
bool HoldsPicture(const DDSURFACEDATA &sd, int w, int h) {
  return (sd.lpDDHolder || sd.lpDT) && !sd.bLost && sd.nWidth == w && sd.nHeight == h;
}

// The surfaces hold the mask that these would make: both still hold what the
// last making left in them, and nothing it read has changed since.
bool SightMaskStands(const SIGHTMASKBUILT &want) {
  if (!(s_SightBuilt == want) || PictureOf(g_Surfaces[65]) != s_pSightMask || PictureOf(g_Surfaces[66]) != s_pSightShape)
    return false;
  const int r = want.nDot;
  if (!HoldsPicture(g_Surfaces[65], 1280 + 2 * r, 960 + 2 * r)) return false;
  const DDSURFACEDATA &shape = g_Surfaces[66];
  // Only a circle of radius above 0 uses the second surface. In the other cases MakeSightSurfaces
  // leaves it released, so a picture found there comes from someone else.
  if (r > 0 && (want.nShape == 1 || want.nShape == 2)) return HoldsPicture(shape, 2 * r, 2 * r);
  return !shape.lpDDHolder && !shape.lpDT;
}

// To be called only when the making has succeeded, since from then on SightMaskStands takes the
// surfaces as valid.
void SightMaskMade(int r, int s) {
  s_SightBuilt = SightMaskOf(r, s);
  s_pSightMask = PictureOf(g_Surfaces[65]);
  s_pSightShape = PictureOf(g_Surfaces[66]);
}

// The mask window of radius r and shape s: colour 16 with a see-through
// square or circle of radius r in its middle.
void MakeSightSurfaces(int r, int s) {
  // The record is cleared before the surfaces are touched. If creating one fails, the function
  // returns with it still cleared, and the next BuildSightMask finds the mask due again.
  s_SightBuilt = SIGHTMASKBUILT();
  DDSURFACEDATA *mask = &g_Surfaces[65], *shape = &g_Surfaces[66];
  DDReleaseSurface(mask);
  DDReleaseSurface(shape);
  // Twice the screen plus the hole: with the hole's centre anywhere on the screen, the mask still
  // reaches all four edges. Radius 50 gives 1380 by 1060.
  const int w = 1280 + 2 * r, h = 960 + 2 * r;
  if (!DDCreateSurface(mask, w, h, 1, 1, 0, 0, 0)) {
    ErrBoxNoMemory();
    return;
  }
  DDFillRect(mask, 0, 0, w, h, 16);
  // Radius 0 means no hole, so the filled mask is already complete.
  if (r == 0) {
    SightMaskMade(r, s);
    return;
  }
  if (s != 1 && s != 2) {
    // For radius 50 the square starts at 690 - 50 = 640 and 530 - 50 = 480 and is 100 pixels wide.
    // It needs no second surface.
    DDFillRect(mask, w / 2 - r, h / 2 - r, 2 * r, 2 * r, 0);
    SightMaskMade(r, s);
    return;
  }
  if (!DDCreateSurface(shape, 2 * r, 2 * r, 1, 1, 0, 0, 0)) {
    ErrBoxNoMemory();
    return;
  }
  if (g_SystemData.m_bFullColor)
    DDFillRectRGB(shape, 0, 0, 2 * r, 2 * r, g_ColorKey);
  else
    DDFillRect(shape, 0, 0, 2 * r, 2 * r, 0);
  // Copies a disc of radius r from the middle of the shape surface to the middle of the mask.
  // Shapes 1 and 2 get the same circle here.
  DDCircleBlt(mask, w / 2, h / 2, w / 2, h / 2, r, 1, shape, r, r, 0);
  SightMaskMade(r, s);
}

}  // namespace

// Only decides whether the mask must be made and notes radius and shape; MakeSightMask does the
// work later. A negative radius counts as 0.
void cPlayScene::BuildSightMask() {
  // Without the graphics layer (a headless run) there is nothing to lay over the screen.
  if (!g_bDDReady || g_HeroList.empty()) return;
  cHero &hero = g_HeroList.At(0);
  m_nSightMaskDot = hero.m_nSightDot < 0 ? 0 : hero.m_nSightDot;
  m_nSightMaskShape = hero.m_EdChara.m_bySightShape;
  m_bSightMaskDue = !SightMaskStands(SightMaskOf(m_nSightMaskDot, m_nSightMaskShape));
}

void cPlayScene::MakeSightMask() {
  if (!m_bSightMaskDue || !g_bDDReady) return;
  // Cleared before the making, so a failure shows its error box once and is not repeated until
  // BuildSightMask asks again.
  m_bSightMaskDue = 0;
  MakeSightSurfaces(m_nSightMaskDot, m_nSightMaskShape);
}

// ---------------------------------------------------------------- screen colour

void cScreenColor::Set(const cEdFlowCmd &cmd) {
  // A command with fewer parameters than expected reads the missing ones as 0.
  auto P = [&](int i) { return i < (int)cmd.m_nParam.size() ? cmd.m_nParam[(size_t)i] : 0; };
  const bool restore = P(4) != 0;
  // A restore with no colour to remove is ignored. With lpDTCon a held colour stays active, so
  // m_bActive tells; in 8-bit palette mode a finished change is inactive while the palette keeps
  // its colour, so m_bTinted is asked instead.
  if (lpDTCon && restore && !m_bActive) return;
  if (!lpDTCon && g_Bpp == 8 && restore && !m_bTinted) return;
  // These must be saved before the parameters overwrite them, as a restore fades from exactly
  // these values.
  m_bySavedRed = m_byRed, m_bySavedGreen = m_byGreen, m_bySavedBlue = m_byBlue;
  m_nSavedPercent = m_nPercent;
  m_nSavedAlpha = m_nAlpha;
  m_byRed = (uint8_t)P(0), m_byGreen = (uint8_t)P(1), m_byBlue = (uint8_t)P(2);
  m_nPercent = P(3);
  m_bRestore = P(4);
  // The parameter counts steps of 6 frames: 10 gives 60 frames.
  m_nFrames = P(5) * 6;
  m_bBlink = P(6);
  m_nBlinks = P(7);
  m_bActive = 1;
  m_nFrame = m_nBlink = 0;
  if (!restore) {
    m_nAlpha = 0;
    m_bTinted = 1;
  } else {
    // The change fades out the colour that was on the screen.
    m_byRed = m_bySavedRed, m_byGreen = m_bySavedGreen, m_byBlue = m_bySavedBlue;
    m_nPercent = m_nSavedPercent;
    m_nAlpha = m_nSavedAlpha;
  }
}

void SetScreenColor(const cEdFlowCmd &cmd) {
  if (g_PlayScene) g_PlayScene->m_ScreenColor.Set(cmd);
}

namespace {

// The colour laid over the back buffer with alpha a (255: the colour is off).
void LayColour(int a, uint8_t r, uint8_t g, uint8_t b) {
  // There are three ways to the same result: a blend of a one-colour surface while the virtual
  // back buffer is in use, a direct colour change of the back buffer, and a blended palette
  // without lpDTCon.
  if (lpDTCon) {
    if (lpDTCon->bVirBack) {
      DDFillRGB(&g_Surfaces[67], 0xFF000000u | (DWORD)r << 16 | (DWORD)g << 8 | b);
      DDAlphaBlt(&g_BackBuffer, 0, 0, 640, 480, &g_Surfaces[67], 0, 0, 0, g_BlendTable, a);
    } else {
      DDChangeColor(&g_BackBuffer, 0, 0, 640, 480, a, r, g, b);
    }
    return;
  }
  // Each blend starts from g_Palette and goes into a local copy, so the steps of a fade do not add
  // up on one another.
  PALETTEENTRY blended[256];
  DDBlendPalette(blended, 0, 255, a, r, g, b, g_Palette);
  if (g_DDPalette) g_DDPalette->SetEntries(0, 0, 256, blended);
}

}  // namespace

void cPlayScene::DrawScreenColor(int bFrozen) {
  cScreenColor &s = m_ScreenColor;
  if (!s.m_bActive) return;
  // DirectDraw above 8 bits has no colour to lay: the change ends unseen.
  if (!lpDTCon && g_Bpp != 8) {
    s.m_bActive = 0;
    return;
  }
  // In palette mode the entries set earlier remain in force, so a frozen frame has nothing to do.
  // With lpDTCon the picture is drawn anew and the colour must be laid again, without advancing.
  if (!lpDTCon && bFrozen) return;
  const int t = s.m_nFrame, T = s.m_nFrames;
  const double k = s.m_nPercent * 2.55;
  // Runs from 255, no colour, down to the wanted strength: 50 percent over 60 frames gives 255 at
  // frame 0, about 192 at 30 and about 128 at 60. A length of 0 takes the end value at once and
  // avoids dividing by zero.
  const int ramp = T == 0 ? 255 - TruncInt(k) : 255 - TruncInt((double)t / T * k);
  bool advance = !bFrozen;
  int alpha;
  uint8_t r = s.m_byRed, g = s.m_byGreen, b = s.m_byBlue;
  // One blink is T frames of ramp and then one frame with the colour off, so a T of 6 takes 7
  // frames. The count is tested after that, so 0 blinks still gives one.
  if (s.m_bBlink) {
    alpha = t < T ? ramp : 255;
    if (t >= T) {
      if (!lpDTCon && g_DDPalette) g_DDPalette->SetEntries(0, 0, 256, g_Palette);
      if (!bFrozen) {
        s.m_nFrame = 0;
        advance = false;
        if (++s.m_nBlink >= s.m_nBlinks) s.m_bActive = 0;
      }
      if (lpDTCon) LayColour(alpha, r, g, b);
      s.m_nAlpha = alpha;
      return;
    }
  } else if (s.m_bRestore) {
    // Fades from the alpha last shown up to 255: from 128 over 60 frames, frame 30 gives 128 +
    // 63.5, cut to 191.
    alpha = T == 0 ? 255 : TruncInt((double)t / T * (255 - s.m_nSavedAlpha) + s.m_nSavedAlpha);
    r = s.m_bySavedRed, g = s.m_bySavedGreen, b = s.m_bySavedBlue;
    // Ending the change here does not skip LayColour below, so the last frame still lays alpha 255
    // and the colour really goes away.
    if (t >= T && !bFrozen) s.m_bActive = 0, advance = false;
  } else {
    alpha = ramp;
    // At its end the change holds its last colour; a strength of 0 has nothing to hold.
    if (t >= T && !bFrozen) {
      advance = false;
      // With lpDTCon the change stays active at frame T so that the colour is laid on each new
      // frame. In palette mode the palette holds it, and the change can end.
      if (s.m_nPercent == 0 || !lpDTCon) s.m_bActive = 0;
    }
  }
  LayColour(alpha, r, g, b);
  // Kept for the next Set, which starts a restore from the alpha that was last on the screen.
  s.m_nAlpha = alpha;
  if (advance) ++s.m_nFrame;
}

// ---------------------------------------------------------------- signs and menus

namespace {

DDSURFACEDATA *Word() { return &g_Surfaces[51]; }

void DrawCursorIcon(int x, int y) { DDBlt(&g_BackBuffer, x, y, 16, 16, &g_Surfaces[49], 64, 0, 1); }

// The pause menu: the enabled entries' texts in a framed window centred on x 320.
void DrawPauseMenu(int nCursor) {
  // The texts are packed without the disabled entries, so row numbers match the list StatePause
  // builds from the same PauseEntries call, and nCursor points at the right one.
  bool enabled[4];
  PauseEntries(enabled);
  int w = 0, n = 0;
  const char *texts[4];
  for (int i = 0; i < 4; ++i) {
    if (!enabled[i]) continue;
    texts[n] = g_SystemData.m_strMessage.At(19 + i).c_str();
    int c = GetCharCount(texts[n]);
    if (c > w) w = c;
    ++n;
  }
  // The window is one cell wider than the longest text, which leaves the first 16 pixels for the
  // cursor. Five characters give 96 pixels and x 272.
  int x = w == 0 ? 320 : 320 - ((w + 1) * 16) / 2;
  if (w > 0) {
    g_Fonts[1].DrawBox(&g_BackBuffer, x, 272, (w + 1) * 16, n * 16);
    for (int j = 0; j < n; ++j) g_Fonts[1].Draw(&g_BackBuffer, x + 16, 272 + 16 * j, texts[j], 0);
  }
  DrawCursorIcon(x, 272 + 16 * nCursor);
}

void DrawRetryMenu(int nCursor) {
  // Asks for the x with the same message, line count and last argument as the drawing, so that the
  // cursor sits on that window.
  int x = GetMessageWindowX(320, 23, 2, 1);
  DrawMessageWindow(&g_BackBuffer, x, 272, 23, 2, 1);
  DrawCursorIcon(x, 272 + 16 * nCursor);
}

void DrawCentredText(int nText) {
  // Half of a 16-pixel character is 8, so a text of 10 characters starts at 320 - 80 = 240.
  const char *text = g_SystemData.m_strMessage.At(nText).c_str();
  g_Fonts[1].Draw(&g_BackBuffer, 320 - GetCharCount(text) * 8, 456, text, 0);
}

}  // namespace

void DrawPlaySign(int nSign, int nFrame) {
  switch (nSign) {
    case 0:
      DDBlt(&g_BackBuffer, 256, 224, 128, 32, Word(), 0, 0, 1);
      DDDrawNumber(&g_BackBuffer, 384, 224, 32, 32, Word(), 0, 128, 1, g_PlayShell.pfnSave()->nPartNo, 1, 0, 0);
      break;
    case 1: DDBlt(&g_BackBuffer, 280, 224, 80, 32, Word(), 160, 0, 1); break;
    case 2: DDBlt(&g_BackBuffer, 256, 224, 128, 32, Word(), 0, 32, 1); break;
    case 3: DrawPauseMenu(nFrame); break;
    case 4:
      // StateResult adds 4 per frame, so the split shrinks from 96 and the sign is whole from the
      // 25th frame on.
      if (nFrame < 100)
        DDSplit(&g_BackBuffer, 256, 192, 128, 32, 8, 100 - nFrame, Word(), 0, 64, 1, 0);
      else
        DDBlt(&g_BackBuffer, 256, 192, 128, 32, Word(), 0, 64, 1);
      break;
    case 5: DrawRetryMenu(nFrame); break;
    case 6: DDBlt(&g_BackBuffer, 248, 224, 144, 32, Word(), 0, 96, 1); break;
    default: break;
  }
}

void DrawBackLayers(DDSURFACEDATA *pDst, int bFront) {
  if (g_PlayScene) g_PlayScene->DrawBackLayers(pDst, bFront);
}

// ---------------------------------------------------------------- the seam

namespace {

bool CreateSurfaces(int bFirst) {
  // Without the graphics layer play runs headless, drawing nothing.
  if (!g_bDDReady) return true;
  PickEffectSurfaces();
  SetBackSurfaceDefs();
  // Init passes 0 when the previous scene was number 4; then only the eight background surfaces
  // are made and the other bitmaps are not loaded again.
  if (!bFirst) return DDCreateSurfaces(g_Surfaces, kBackSurfaceIndices, 8);
  if (!DDCreateSurfaces(g_Surfaces, kPlaySurfaceIndices, 65)) return false;
  if (lpDTCon) SetAltSurfaces();
  BuildShotSheets();
  LoadCharaBitmaps();
  LoadSwordBitmaps();
  LoadEffectBitmaps();
  return true;
}

void ReleaseSurfaces() {
  if (!g_bDDReady) return;
  for (int n : kPlaySurfaceIndices) DDReleaseSurface(&g_Surfaces[n]);
  ReleaseStageBitmaps();
}

// The rear pass opens the frame, so the work due once per frame hangs on it; in the front pass as
// well, the layers would scroll twice. The frozen flag is ignored, so the layers scroll on while
// play is paused.
void BackLayers(int bFront, int) {
  cPlayScene &s = *g_PlayScene;
  if (!bFront) {
    // Shot sheets lost with the device are rebuilt before anything draws from them.
    if (g_Surfaces[63].bLost || g_Surfaces[64].bLost) {
      BuildShotSheets();
      g_Surfaces[63].bLost = g_Surfaces[64].bLost = 0;
    }
    if (s.m_ScrEffect.m_sEffect != 0) DDSetVirBackBuffer(1);
    s.ScrollBackLayers();
  }
  s.DrawBackLayers(&g_BackBuffer, bFront);
}

// Like the other passes that use g_PlayScene here, this does not test it, so it may be called only
// while a scene exists.
void ScreenColor(int bFrozen) { g_PlayScene->DrawScreenColor(bFrozen); }
void Pictures(int bFront, int bFrozen) { DrawPictures(&g_BackBuffer, bFront, bFrozen); }
void Blocks(int nLayer) { g_PlayScene->DrawBlocks(&g_BackBuffer, (int8_t)nLayer); }

void Hero(cHero &hero, int bFrozen) {
  hero.DrawWithHitBoxes(&g_BackBuffer, bFrozen);
  hero.DrawHpGauge(&g_BackBuffer);
  hero.DrawSpGauge(&g_BackBuffer);
}

void Chara(cChara &c, int bFrozen, int bEffectOnly) {
  if (bEffectOnly) {
    // A transparent or off-screen chara's effect runs on even in a frozen frame.
    c.DrawEffectOnly(0);
    // DrawChara also comes this way for a chara that is awake but not active; that one gets no
    // gauges.
    if (c.m_bActive) c.DrawHpGauge(&g_BackBuffer), c.DrawSpGauge(&g_BackBuffer);
    return;
  }
  c.Draw(&g_BackBuffer, bFrozen);
  c.DrawHpGauge(&g_BackBuffer);
  c.DrawSpGauge(&g_BackBuffer);
  c.DrawItemIcon(&g_BackBuffer);
}

// A 1 tells the scene that the death display has ended: it then erases the chara or, for the hero,
// goes on to FinishHeroDeath.
int Dying(cCharaBase &c, int bFrozen) { return c.DrawDying(&g_BackBuffer, bFrozen) ? 1 : 0; }
void Item(cItemObj &item, int bFrozen) { item.Draw(&g_BackBuffer, bFrozen); }
// Here the flag is turned round: Draw gets 1 when the frame is not frozen.
void Attack(cAttackObj &a, int bFrozen) { a.Draw(&g_BackBuffer, !bFrozen); }

// The order is the stacking. The screen effect runs after sight, pictures, effects and messages
// but before the status window and time, which are therefore drawn on top of its result.
void Overlays(int bFrozen, int bTimeWarn, int bHint) {
  cPlayScene &s = *g_PlayScene;
  cCharaBase::DrawRangeMarks(&g_BackBuffer);
  if (!g_HeroList.empty()) g_HeroList.At(0).DrawSight(&g_BackBuffer);
  DrawPictures(&g_BackBuffer, 1, bFrozen);
  DrawEffects(&g_BackBuffer, bFrozen);
  DrawMessages(bFrozen);
  RunScreenEffect(bFrozen);
  s.DrawStatusWindow(&g_BackBuffer);
  s.DrawTime(&g_BackBuffer, bTimeWarn);
  if (bHint) {
    if (g_PlayShell.pfnCmdLineStage())
      DrawCentredText(27);
    else if (g_PlayShell.pfnFromEditor())
      DrawCentredText(26);
  }
  AnimatePalette();
}

void DrawFontBox(DDSURFACEDATA *surface, int x, int y, int w, int h, const char *text) {
  g_Fonts[1].DrawBox(surface, x, y, w, h);
  g_Fonts[1].Draw(surface, x, y, text, 0);
}

}  // namespace

// Must run before a play scene is used, since the scene calls these pointers without testing them.
void InstallPlayDraw() {
  g_PlayDraw.pfnCreateSurfaces = CreateSurfaces;
  g_PlayDraw.pfnReleaseSurfaces = ReleaseSurfaces;
  g_PlayDraw.pfnBackLayers = BackLayers;
  g_PlayDraw.pfnScreenColor = ScreenColor;
  g_PlayDraw.pfnPictures = Pictures;
  g_PlayDraw.pfnBlocks = Blocks;
  g_PlayDraw.pfnHero = Hero;
  g_PlayDraw.pfnChara = Chara;
  g_PlayDraw.pfnDying = Dying;
  g_PlayDraw.pfnItem = Item;
  g_PlayDraw.pfnAttack = Attack;
  g_PlayDraw.pfnOverlays = Overlays;
  g_PlayDraw.pfnSign = DrawPlaySign;
  g_pfnDrawBlockCell = DrawBlockCell;
  g_pfnDrawMarkIcon = DrawMarkIcon;
  // A font box drawing that is already installed stays; the other pointers are overwritten.
  if (!g_pfnDrawFontBox) g_pfnDrawFontBox = DrawFontBox;
  g_FlowDisplay.pfnSetScreenColor = SetScreenColor;
}
