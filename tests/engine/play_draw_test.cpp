// The play screen's drawing on the software DirectDraw back-end at 32 bits:
// source cells, gauges, the status window, the carried-item icon, range marks,
// items, shots and the screen colour, with sheets made in code.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "data/database.h"
#include "engine/chara_draw.h"
#include "engine/engine_world.h"
#include "engine/play_passes.h"
#include "engine/play_shell.h"
#include "engine/screen_color.h"
#include "engine/shot_emit.h"
#include "engine/stage_bitmaps.h"
#include "flow/flow_display.h"
#include "media/gfx/gfx_fixture.h"
#include "play_draw_world.h"
#include "test_support.h"

namespace {

// ---------------------------------------------------------------- source cells

struct SETCASE {
  const char *name;
  // What nGraphic and nRow select depends on nUse and nKind together. In the cases below, kind 0
  // is a block, 1 a chara, 2 an item and 3 a shot, while nUse 0 asks for the cell of a definition
  // and 1 or 2 for that of a live object with a facing and a frame.
  int nUse, nKind, nGraphic, nRow, bRight, nFrame;
  int nMain, nSys;  // surface indexes in g_Surfaces
  // Top-left corner of the expected cell in dots, not in cells.
  int nSrcX, nSrcY;
};

const SETCASE kSetCases[] = {
    {"block column is one cell wide", 0, 0, 17, 0, 0, 0, 2, 3, 32, 64},
    {"chara sheet 1 facing right", 1, 1, 17, 2, 1, 3, 7, 25, 160, 64},
    {"chara sheet facing left", 1, 1, 3, 0, 0, 1, 4, 22, 32, 96},
    {"definition row 20 is the right sheet", 0, 1, 1, 21, 0, 0, 5, 23, 32, 32},
    {"chara row beyond the sheet", 1, 1, 0, 40, 0, 0, 4, 22, 0, 0},
    {"item with frame 1", 2, 2, 16, 0, 0, 1, 40, 41, 96, 32},
    {"item definition ignores the frame", 0, 2, 16, 0, 0, 1, 40, 41, 64, 32},
    {"shot cell facing right", 1, 3, 31, 0, 1, 0, 64, 64, 64, 32},
    {"shot cell definition", 0, 3, 31, 0, 1, 0, 63, 63, 64, 32},
};

// Results are compared as addresses of surfaces, so the block, item and shot sheets need no pixels
// here. The chara sheets are given a size because of the case with row 40: its cell would begin at
// 40 * 32 = 1280, past the 512 dots of the sheet, and the expected answer is column 0.
TEST_F(PlayDrawTest, SetPicksSheetAndCell) {
  for (int n = 4; n <= 19; ++n) Sheet(n, 512, 256);
  for (int n = 22; n <= 37; ++n) Sheet(n, 512, 256);
  for (const SETCASE &c : kSetCases) {
    cStageObj obj;
    obj.m_bRight = c.bRight;
    cGraphicSrc src;
    src.Set(c.nUse, c.nKind, c.nGraphic, c.nRow, &obj, c.nFrame);
    EXPECT_EQ(src.lpMain, &g_Surfaces[c.nMain]) << c.name;
    EXPECT_EQ(src.lpSys, &g_Surfaces[c.nSys]) << c.name;
    EXPECT_EQ(src.nSrcX, c.nSrcX) << c.name;
    EXPECT_EQ(src.nSrcY, c.nSrcY) << c.name;
  }
}

struct EXCCASE {
  const char *name;
  // A scale of n makes a cell n * 32 dots wide and high, and takes effect when bBigCell is set as
  // well.
  int bBigCell, nScale, nRow;
  int bOwnScale, nSrcX, nSrcY;
};

const EXCCASE kExcCases[] = {
    {"own scale 2: 8 cells to a row", 1, 2, 9, 1, 64, 64},
    {"no own scale: 16 cells to a row", 0, 2, 17, 0, 32, 32},
    {"scale 0 counts as none", 1, 0, 9, 0, 288, 0},
    {"scale 17 counts as none", 1, 17, 9, 0, 288, 0},
};

TEST_F(PlayDrawTest, SetReadsTheExclusiveBitmapScale) {
  for (const EXCCASE &c : kExcCases) {
    // Entry 0 of the table is its "none" entry, so two entries give one usable bitmap, graphic 1.
    // Its four surfaces begin at index 0, with the main picture at 0 and the system one at 2.
    g_Database.m_BmpCharaExc.assign(2, cDbBmpCharaExc());
    g_Database.m_BmpCharaExc.At(1).m_bBigCell = c.bBigCell;
    g_Database.m_BmpCharaExc.At(1).m_nCellScale = c.nScale;
    g_CharaExcSurfaces.assign(4, DDSURFACEDATA{});
    cGraphicSrc src;
    src.Set(0, 4, 1, c.nRow, nullptr, 0);
    EXPECT_EQ(src.lpMain, &g_CharaExcSurfaces.At(0)) << c.name;
    EXPECT_EQ(src.lpSys, &g_CharaExcSurfaces.At(2)) << c.name;
    EXPECT_EQ(src.bOwnScale, c.bOwnScale) << c.name;
    EXPECT_EQ(src.nSrcX, c.nSrcX) << c.name;
    EXPECT_EQ(src.nSrcY, c.nSrcY) << c.name;
    // The surface list is global, so it is emptied before the next case and the next test.
    g_CharaExcSurfaces.clear();
  }
}

// Graphic 3 has no loaded surfaces, and graphic 0 is the "none" entry, which has no surfaces of
// its own. Both must give null sources instead of an index outside the list, so a caller has to
// test lpMain before it draws.
TEST_F(PlayDrawTest, ExclusiveBitmapThatIsNotLoadedHasNoSource) {
  cGraphicSrc src;
  src.Set(1, 4, 3, 0, nullptr, 0);
  EXPECT_EQ(src.lpMain, nullptr);
  EXPECT_EQ(src.lpSys, nullptr);
  src.Set(0, 4, 0, 0, nullptr, 0);
  EXPECT_EQ(src.lpMain, nullptr);
}

// Kinds 0 to 16 have a drawer of their own. A number on either side of that range falls back to
// entry 0 instead of reading past the table.
TEST_F(PlayDrawTest, UnknownDrawerKindDrawsAsKindZero) {
  for (int kind : {-1, 17, 99}) EXPECT_EQ(CharaEffectDrawer(kind), g_CharaEffectDrawers[0]) << kind;
  EXPECT_EQ(CharaEffectDrawer(16), g_CharaEffectDrawers[16]);
}

// ---------------------------------------------------------------- gauges and status window

TEST_F(PlayDrawTest, HpGaugeShowsTheDecreaseThenFades) {
  AccessorySheet();
  world->Floor(10);
  // A maximum of 100 on a gauge 50 dots wide makes 2 points one dot: 80 HP left is a bar of 40
  // dots, and the 20 lost are the 10 dots after it.
  world->Hero(3, 9).m_nMhp = 100;
  world->Start();
  cHero &h = world->hero();
  h.UpdateDrawRect();
  h.AddHP(-20, true, true);
  // The gauge is centred on the drawn chara, hence half its width less 25, and begins 3 dots above
  // it.
  const int x = h.m_rcDraw.left + h.m_nDrawW / 2 - 25, y = h.m_rcDraw.top - 3;
  ClearBack();
  h.DrawHpGauge(&g_BackBuffer);
  EXPECT_EQ(Back(x, y), Dev(41));
  EXPECT_EQ(Back(x + 39, y + 1), Dev(41));
  EXPECT_EQ(Back(x + 40, y), Dev(43)) << "the 10-pixel decrease after the bar";
  EXPECT_EQ(Back(x + 49, y), Dev(43));
  EXPECT_EQ(Back(x, y + 2), Dev(5)) << "the gauge is 2 high";
  // The draw above was the first, so these 59 bring the count to 60. The draw after them is the
  // 61st, the first without the change part. The gauge's age is counted in draws, not in time.
  for (int f = 1; f < 60; ++f) h.DrawHpGauge(&g_BackBuffer);
  ClearBack();
  h.DrawHpGauge(&g_BackBuffer);
  EXPECT_EQ(Back(x + 45, y), Dev(40)) << "the change part is gone after 60 frames";
  // Another 59 draws make 120 in all, and the next one must leave the back buffer untouched.
  for (int f = 61; f < 120; ++f) h.DrawHpGauge(&g_BackBuffer);
  ClearBack();
  h.DrawHpGauge(&g_BackBuffer);
  EXPECT_EQ(Back(x, y), Dev(5)) << "the bar stays 120 frames in all";
}

// One gauge's first frame: the bar of the value after the change, then the
// change part after it (a decrease) or at its end (an increase), two dots high.
struct GAUGECASE {
  const char *name;
  // nLow is the value at or under which the bar is expected in its low colour; 0 leaves that out
  // of the case.
  int bSp, nMax, nStart, nDelta, nLow;
  int nBar, nBarColour;          // length and colour of the value part (0: no gauge at all)
  int nFrom, nTo, nChangeColour; // the change part's columns, relative to the gauge's left
};

// Lengths are value * 50 / maximum. SP 50 + 20 = 70 gives a bar of 35 whose last 10 dots, 25 to
// 34, are the gain. HP 100 - 70 = 30 gives 15, under the low value 50, with the loss filling 15 to
// 49. SP 8 + 5 is cut to 10, so the gain shown is 2 of 10, or 10 dots, and not the 5 asked for.
const GAUGECASE kGaugeCases[] = {
    {"HP decrease after the bar", 0, 100, 100, -20, 0, 40, 41, 40, 49, 43},
    {"SP increase at the bar's end", 1, 100, 50, 20, 0, 35, 51, 25, 34, 54},
    {"low HP takes the low row", 0, 100, 100, -70, 50, 15, 42, 15, 49, 43},
    {"increase limited to the maximum", 1, 10, 8, 5, 0, 50, 51, 40, 49, 54},
    {"max SP 0 starts no gauge", 1, 0, 0, 5, 0, 0, 0, 0, 0, 0},
};

TEST_F(PlayDrawTest, GaugesByKind) {
  AccessorySheet();
  world->Floor(10);
  world->Hero(3, 9);
  world->Start();
  g_SystemData.m_StatusItem.resize(5);
  cHero &h = world->hero();
  h.UpdateDrawRect();
  const int x = h.m_rcDraw.left + h.m_nDrawW / 2 - 25;
  for (const GAUGECASE &c : kGaugeCases) {
    SCOPED_TRACE(c.name);
    // Status item 2 holds the low value for HP and item 3 the one for SP, so the gauge over the
    // chara shares its threshold with the status window's settings.
    g_SystemData.m_StatusItem.At(c.bSp ? 3 : 2).m_nLowValue = c.nLow;
    // All cases use the same hero, so the gauges left running by the case before are stopped.
    // Without this the case with maximum 0 could see an old gauge and not show that none was
    // started.
    h.m_HpGauge.nFrames = h.m_SpGauge.nFrames = 0;
    if (c.bSp) {
      h.m_EdChara.m_nMsp = c.nMax, h.m_nSp = c.nStart;
      // The maximum and the value are set directly, since AddSP works from both. It is expected to
      // return true just for the case whose maximum is 0, where SP cannot rise above 0.
      EXPECT_EQ(h.AddSP(c.nDelta, true), c.nMax == 0);
    } else {
      h.m_EdChara.m_nMhp = c.nMax, h.m_nHp = c.nStart;
      EXPECT_FALSE(h.AddHP(c.nDelta, true, true));
    }
    // The SP gauge sits 4 dots above the HP gauge, so the two, each 2 dots high, do not touch.
    const int y = h.m_rcDraw.top - (c.bSp ? 7 : 3);
    ClearBack();
    (c.bSp ? h.DrawSpGauge(&g_BackBuffer) : h.DrawHpGauge(&g_BackBuffer));
    if (c.nBar == 0) {
      for (int dx = 0; dx < 50; ++dx) EXPECT_EQ(Back(x + dx, y), Dev(5)) << dx;
      continue;
    }
    const int background = c.bSp ? 50 : 40;
    for (int dx = 0; dx < 50; ++dx) {
      const bool change = dx >= c.nFrom && dx <= c.nTo;
      // The change part is tested before the bar because a gain lies inside it: with a bar of 35,
      // columns 25 to 34 belong to both and must show the change colour.
      const int want = change ? c.nChangeColour : dx < c.nBar ? c.nBarColour : background;
      EXPECT_EQ(Back(x + dx, y + 1), Dev(want)) << dx;
    }
    EXPECT_EQ(Back(x, y + 2), Dev(5)) << "two dots high";
  }
}

TEST_F(PlayDrawTest, StatusWindowWithMaxSpZeroShowsAnEmptyGauge) {
  AccessorySheet();
  MakeFilled(&g_Surfaces[46], 640, 64, 7);
  g_SystemData.m_StatusItem.resize(5);
  // Just items 2 (HP) and 3 (SP) are shown, so the spacing is worked out for two items. Each is 66
  // dots wide: an icon of 16 and a gauge of 50.
  for (int i = 0; i < 5; ++i) g_SystemData.m_StatusItem.At(i).m_bShow = i == 2 || i == 3;
  for (int i = 2; i <= 3; ++i) g_SystemData.m_StatusItem.At(i).m_bIcon = 1;
  world->Floor(10);
  cEdChara &hero = world->Hero(3, 9);
  hero.m_nMhp = 100;
  // A maximum of 0 cannot serve as a divisor for the bar's length. The window still has to draw
  // the item, with its icon and 50 dots of gauge background.
  hero.m_nMsp = 0;
  world->Start();
  world->hero().m_nHp = 50;
  ClearBack();
  world->scene->DrawStatusWindow(&g_BackBuffer);
  // Two items 66 wide: gaps of (638 - 132) / 3 = 168.
  const int hpGauge = 168 + 16, spGauge = 168 + 66 + 168 + 16;
  EXPECT_EQ(Back(0, 19), Dev(7)) << "the bar";
  EXPECT_EQ(Back(hpGauge, 5), Dev(41));
  EXPECT_EQ(Back(hpGauge + 24, 5), Dev(41)) << "half of 50";
  EXPECT_EQ(Back(hpGauge + 25, 5), Dev(40));
  for (int dx : {0, 25, 49}) EXPECT_EQ(Back(spGauge + dx, 5), Dev(50)) << dx;
  EXPECT_EQ(Back(spGauge - 16, 5), Dev(60)) << "the SP icon";
}

// ---------------------------------------------------------------- carried item, ranges

TEST_F(PlayDrawTest, CarriedItemIconShowsFromTheSixtyFourthFrameOfEveryNinetySix) {
  // The whole sheet is one colour, so the test finds the icon whichever cell is taken from it and
  // depends on the timing alone.
  MakeFilled(&g_Surfaces[42], 160, 160, 30);
  world->Floor(10);
  world->Hero(1, 9);
  world->Chara(8, 9);
  world->Start();
  cChara &c = world->chara();
  // The carried state is written straight into the started chara, so no item has to be given to it
  // through the stage's definitions.
  c.m_Item.m_bCarried = 1;
  c.m_Item.m_EdItem.m_byGraphicKind = 2;
  c.m_Item.m_EdItem.m_sGraphic = 1;
  c.m_Item.m_nDrawW = c.m_Item.m_nDrawH = 32;
  c.m_bActive = 1;
  c.UpdateDrawRect();
  // The icon is 16 dots square, centred over the chara and standing directly on top of its drawn
  // rectangle.
  const int x = c.m_rcDraw.left + (c.m_nDrawW >> 1) - 8, y = c.m_rcDraw.top - 16;
  int shown = 0, firstShown = -1;
  // Two full rounds of 96 draws are counted, which shows that the counter starts again and does
  // not stay on after the first round.
  for (int f = 1; f <= 192; ++f) {
    ClearBack();
    c.DrawItemIcon(&g_BackBuffer);
    if (Back(x, y) == Dev(30)) {
      ++shown;
      if (firstShown < 0) firstShown = f;
    }
  }
  EXPECT_EQ(firstShown, 64);
  EXPECT_EQ(shown, 2 * 33) << "counts 64..96 of each round of 96";
}

// The condition is added to the live chara after the start, so drawing must read it from there on
// each call. Its range of 2 half blocks is 32 dots, and the edges are expected 36 dots out from
// the drawn cell on both sides.
TEST_F(PlayDrawTest, RangeMarkDrawsTheBandEdgesInItsColour) {
  world->Floor(10);
  world->Hero(1, 9);
  world->Chara(8, 9);
  world->Start();
  cChara &c = world->chara();
  cCond cond;
  cond.m_byKind = 7;
  cond.m_nValue = 2;     // half blocks
  cond.m_sOpIndex = 4;   // dots
  cond.m_byShape = 0;
  cond.m_byStatus = 1;   // shown
  cond.m_byLeftKind = 1; // before appearing too
  cond.m_bySource = 9;   // colour 9 wraps to 1
  c.m_EdChara.m_Conds.push_back(cond);
  c.UpdateDrawRect();
  ASSERT_TRUE(c.IsOnScreen());
  ClearBack();
  cCharaBase::DrawRangeMarks(&g_BackBuffer);
  const int lo = c.m_rcDraw.left - 36, hi = c.m_rcDraw.left + c.m_nDrawW + 36;
  // The colour steps through its four palette entries every 8 frames.
  auto colour1 = [](DWORD v) { return v == Dev(212) || v == Dev(213) || v == Dev(214) || v == Dev(215); };
  EXPECT_TRUE(colour1(Back(lo, 100)));
  // The same colour at heights 100 and 300 shows that the edges are upright lines down the screen,
  // not a box around the chara. The next check shows that they are one dot wide.
  EXPECT_EQ(Back(hi, 300), Back(lo, 100));
  EXPECT_EQ(Back(lo + 1, 100), Dev(5));
  c.m_EdChara.m_Conds.At(0).m_byStatus = 0;
  ClearBack();
  cCharaBase::DrawRangeMarks(&g_BackBuffer);
  EXPECT_EQ(Back(lo, 100), Dev(5)) << "display setting 0 draws nothing";
}

// ---------------------------------------------------------------- items and shots

TEST_F(PlayDrawTest, ItemAlternatesItsTwoCellsEveryFifteenTicks) {
  MakeFilled(&g_Surfaces[40], 320, 320, 1);
  DDFillRect(&g_Surfaces[40], 64, 0, 32, 32, 21);  // graphic 15: the left cell
  DDFillRect(&g_Surfaces[40], 96, 0, 32, 32, 22);  // and the right one
  world->Floor(10);
  world->Hero(1, 9);
  world->Item(5, 9).m_sGraphic = 15;
  world->Start();
  cItemObj &item = g_ItemList.front();
  item.UpdateDrawRect();
  const int x = item.m_rcDraw.left + 16, y = item.m_rcDraw.top + 16;
  std::vector<DWORD> seen;
  // The back buffer is not cleared between draws, because both cells are solid and cover the one
  // before. With a change every 15 ticks, 61 draws are enough for the three changes needed below.
  for (int t = 0; t < 61; ++t) {
    item.Draw(&g_BackBuffer, 0);
    seen.push_back(Back(x, y));
  }
  std::vector<int> changes;
  for (int t = 1; t < 61; ++t)
    if (seen[(size_t)t] != seen[(size_t)t - 1]) changes.push_back(t);
  ASSERT_GE(changes.size(), 3u);
  // The first change may come early, as the test does not fix where in its cycle the animation
  // starts. The full 15 ticks are therefore measured between later changes.
  EXPECT_LE(changes[0], 15);
  EXPECT_EQ(changes[1] - changes[0], 15);
  EXPECT_EQ(changes[2] - changes[1], 15);
  for (DWORD v : seen) EXPECT_TRUE(v == Dev(21) || v == Dev(22));
  item.Draw(&g_BackBuffer, 1);
  EXPECT_EQ(Back(x, y), seen.back()) << "a frozen frame keeps the cell";
  item.m_EdItem.m_byHidden = 1;
  ClearBack();
  item.Draw(&g_BackBuffer, 0);
  EXPECT_EQ(Back(x, y), Dev(5)) << "a hidden item is not drawn";
}

// Size 3 makes the 16-dot cell 48 dots square. Dots 0 and 47 must show the cell's colour and dot
// 48 the background, which fixes the stretched width exactly.
TEST_F(PlayDrawTest, ShotOfSizeThreeIsStretchedFromItsCell) {
  MakeFilled(&g_Surfaces[20], 256, 128, 1);
  DDFillRect(&g_Surfaces[20], 0, 16, 16, 16, 33);  // graphic 1, frame 0
  world->Floor(10);
  world->Hero(1, 9);
  world->Start();
  cEdShot shot;
  shot.m_bySize = 3;
  SHOTSTATE st;
  st.nX = 400;
  st.nY = 400;
  cAttackObj a;
  a.InitFromDef(1, &world->hero(), 11, &shot, &st);
  // Set after InitFromDef, which fills the shot from its definition, so that graphic 1 is what
  // gets drawn. Its cell starts at 1 * 16 dots down in the sheet.
  a.m_nGraphic = 1;
  a.UpdateDrawRect();
  ASSERT_EQ(a.m_nDrawW, 48);
  ClearBack();
  a.Draw(&g_BackBuffer, 0);
  EXPECT_EQ(Back(a.m_rcDraw.left, a.m_rcDraw.top), Dev(33));
  EXPECT_EQ(Back(a.m_rcDraw.left + 47, a.m_rcDraw.top + 47), Dev(33));
  EXPECT_EQ(Back(a.m_rcDraw.left + 48, a.m_rcDraw.top), Dev(5));
}

// ---------------------------------------------------------------- screen colour

cEdFlowCmd ColourCmd(int r, int g, int b, int percent, int restore, int time, int blink, int blinks) {
  cEdFlowCmd c;
  // The order is the one cScreenColor::Set reads. The time is in units of 6 frames, a tenth of a
  // second at 60 frames a second: 2 gives 12 frames.
  c.m_nParam = {r, g, b, percent, restore, time, blink, blinks};
  return c;
}

// Set with restore on ignores the colour and strength of its own command. It keeps the red and the
// 50 percent of the running change and saves the alpha reached so far as the start of the fade
// back.
TEST_F(PlayDrawTest, ScreenColourSetAndItsRefusals) {
  cScreenColor s;
  s.Set(ColourCmd(255, 0, 0, 50, 0, 2, 0, 0));
  EXPECT_EQ(s.m_bActive, 1);
  EXPECT_EQ(s.m_bTinted, 1);
  EXPECT_EQ(s.m_nFrames, 12);
  EXPECT_EQ(s.m_nAlpha, 0);
  EXPECT_EQ(s.m_nSavedAlpha, 0) << "the cleared alpha before the first change";
  // Stands for a change that is part of the way through, without drawing any frames.
  s.m_nAlpha = 128;
  s.Set(ColourCmd(0, 0, 255, 10, 1, 1, 0, 0));
  EXPECT_EQ(s.m_byRed, 255) << "a restore fades the colour that was on the screen";
  EXPECT_EQ(s.m_byBlue, 0);
  EXPECT_EQ(s.m_nPercent, 50);
  EXPECT_EQ(s.m_nAlpha, 128);
  EXPECT_EQ(s.m_nSavedAlpha, 128);
  EXPECT_EQ(s.m_bRestore, 1);
}

// In this mode the first drawn frame ends the change and leaves the picture alone. The 8-bit mode
// shows it through the palette and the Direct3D mode blends it, as the tests for those modes
// check.
TEST_F(PlayDrawTest, ScreenColourEndsUnseenOnDirectDrawAtThirtyTwoBits) {
  world->Floor(10);
  world->Hero(1, 9);
  world->Start();
  SetScreenColor(ColourCmd(255, 0, 0, 100, 0, 1, 0, 0));
  EXPECT_EQ(world->scene->m_ScreenColor.m_bActive, 1);
  ClearBack();
  world->scene->DrawScreenColor(0);
  EXPECT_EQ(world->scene->m_ScreenColor.m_bActive, 0);
  EXPECT_EQ(Back(10, 10), Dev(5));
}

// ---------------------------------------------------------------- layers and blocks

TEST_F(PlayDrawTest, HiddenLayersPaintColourSixteenAndTheFirstLayerIsOpaque) {
  world->Floor(10);
  world->Hero(1, 9);
  world->Start();
  g_StageData.m_Backs.assign(2, cEdBack());
  for (cEdBack &b : g_StageData.m_Backs) b.m_bShow = 0;
  ClearBack();
  // With no layer to cover the screen, the rear pass must still paint it, or the last frame would
  // stay visible behind the blocks.
  world->scene->DrawBackLayers(&g_BackBuffer, 0);
  EXPECT_EQ(Back(320, 240), Dev(16));
  // A first layer of transparent colour 0 is drawn opaque; a second one is not.
  MakeFilled(&g_Surfaces[55], 64, 64, 0);
  MakeFilled(&g_Surfaces[56], 64, 64, 0);
  DDFillRect(&g_Surfaces[56], 0, 0, 8, 8, 70);
  // Rates of 0 keep both layers still whatever the scroll position, so the tiles start at the
  // screen's corner and dot 67, 3 is dot 3, 3 of the second tile.
  for (cEdBack &b : g_StageData.m_Backs) b.m_bShow = 1, b.m_dRateX = b.m_dRateY = 0;
  ClearBack();
  world->scene->DrawBackLayers(&g_BackBuffer, 0);
  EXPECT_EQ(Back(20, 20), Dev(0)) << "copied opaque, transparent colour and all";
  EXPECT_EQ(Back(64 + 3, 3), Dev(70)) << "tiled";
  // Being first is decided among the shown layers, not by index. Layer 1 is now the one copied
  // opaque, so its colour 0 covers the cleared background.
  g_StageData.m_Backs.At(0).m_bShow = 0;
  ClearBack();
  world->scene->DrawBackLayers(&g_BackBuffer, 0);
  EXPECT_EQ(Back(20, 20), Dev(0)) << "the only drawn layer is again the first";
}

// A step of 150 takes the position from 10 to -140. One picture width of 64 is added, giving -76,
// which is still more than a width off. The wrap is a single addition for each call, not a loop.
TEST_F(PlayDrawTest, AutoScrollFasterThanThePictureWrapsOncePerFrame) {
  world->Floor(10);
  world->Hero(1, 9);
  world->Start();
  MakeFilled(&g_Surfaces[55], 64, 64, 3);
  g_StageData.m_Backs.assign(1, cEdBack());
  cEdBack &b = g_StageData.m_Backs.At(0);
  b.m_bAutoX = 1;
  b.m_dRateX = 150;
  b.m_dPosX = 10;
  world->scene->ScrollBackLayers();
  EXPECT_DOUBLE_EQ(b.m_dPosX, 10 - 150 + 64);
}

TEST_F(PlayDrawTest, BlocksAreDrawnFromTheBlockSheetWithTheirSpecialIcon) {
  MakeFilled(&g_Surfaces[2], 256, 480, 1);
  MakeFilled(&g_Surfaces[3], 256, 480, 1);
  DDFillRect(&g_Surfaces[2], 32, 64, 32, 32, 24);  // graphic 17
  MakeFilled(&g_Surfaces[43], 256, 480, 0);
  // The rest of the icon's cell is colour 0 and therefore transparent, so the block shows through
  // at 20, 20 while the icon covers 2, 2.
  DDFillRect(&g_Surfaces[43], 0, 32, 8, 8, 25);     // special icon 1, top-left corner only
  world->Floor(10);
  world->Hero(1, 9);
  cEdBlock &blk = world->Block(4, 6);
  blk.m_sGraphic = 17;
  blk.m_bySpecialIconShow = 1;
  blk.m_sSpecialIcon = 1;
  world->Start();
  cPlayScene &s = *world->scene;
  ClearBack();
  s.DrawBlocks(&g_BackBuffer, 0);
  // The test world's cell 4, 6 lies 10 cells further in on both axes of the stage. Taking off the
  // scroll position turns the stage position into a screen position.
  int x = (4 + 10) * 32 - (int)s.m_ScrollX.m_dPos, y = (6 + 10) * 32 - (int)s.m_ScrollY.m_dPos;
  EXPECT_EQ(Back(x + 2, y + 2), Dev(25));
  EXPECT_EQ(Back(x + 20, y + 20), Dev(24));
  ClearBack();
  s.DrawBlocks(&g_BackBuffer, 1);
  EXPECT_EQ(Back(x + 20, y + 20), Dev(5)) << "layer 1 holds no block";
}

}  // namespace

namespace {

// ---------------------------------------------------------------- chara effects and death

class CharaDrawTest : public PlayDrawTest {
protected:
  // The chara's effect keeps a pointer to this definition, so it is a member and lives as long as
  // the test body that draws with it.
  cDbCharaEffect def;
  // Surfaces 4 and 22 are the main and system sheets of a chara on sheet 0 facing left. Both are
  // one solid colour, so the shape drawn can be measured by its edges. The draw rectangle is
  // brought up to date before the caller reads it.
  cChara &Placed() {
    Sheet(4, 512, 256, 26);
    Sheet(22, 512, 256, 26);
    world->Floor(10);
    world->Hero(1, 9);
    world->Chara(8, 9);
    world->Start();
    cChara &c = world->chara();
    c.UpdateDrawRect();
    return c;
  }
  // Puts the effect into its running state directly, bypassing the normal start, so a test can
  // hold it at one exact value. Calling it again replaces the effect before it.
  void Effect(cChara &c, int nKind, double v, int p3 = 0) {
    def.m_nKind = nKind;
    def.m_nParam[3] = p3;
    c.m_CharaEffect.m_sEffect = 1;
    c.m_CharaEffect.m_pDef = &def;
    c.m_CharaEffect.m_dValue = v;
  }
};

// The value is the drawn size in dots. 48 is 16 more than the 32-dot cell, 8 for each side, so the
// picture covers -8 to 39 from the cell's corner and the dots just outside stay background.
TEST_F(CharaDrawTest, ZoomOfFortyEightGrowsTheCellEightOnEachSide) {
  cChara &c = Placed();
  Effect(c, 11, 48);
  ClearBack();
  c.Draw(&g_BackBuffer, 1);
  const int l = c.m_rcDraw.left, t = c.m_rcDraw.top;
  EXPECT_EQ(Back(l - 8, t - 8), Dev(26));
  EXPECT_EQ(Back(l + 39, t + 39), Dev(26));
  EXPECT_EQ(Back(l - 9, t - 9), Dev(5));
  EXPECT_EQ(Back(l + 40, t + 40), Dev(5));
  EXPECT_EQ(c.m_CharaEffect.m_sEffect, 1) << "a frozen frame never ends the effect";
}

// Parameter 3 is the number of slices. With 0 or fewer there is nothing to divide the cell by, so
// the effect must fall back to the plain cell.
TEST_F(CharaDrawTest, SplitWithoutSlicesDrawsTheCellWhole) {
  cChara &c = Placed();
  for (int slices : {0, -3}) {
    Effect(c, 2, 0, slices);
    ClearBack();
    c.Draw(&g_BackBuffer, 1);
    EXPECT_EQ(Back(c.m_rcDraw.left + 16, c.m_rcDraw.top + 16), Dev(26)) << slices;
  }
}

TEST_F(CharaDrawTest, HeroStaysOneSecondAfterItsDeathWithoutAnEffect) {
  Placed();
  // The dispatcher paces 60 frames a second.
  ScopedValue<int (*)()> rate{g_PlayShell.pfnFrameRate, [] { return 60; }};
  cHero &h = world->hero();
  h.m_bDead = 1;
  // DrawDying returns true when the chara may be removed. Paused calls must not use up the second,
  // or the count below would come out 5 short.
  for (int f = 0; f < 5; ++f) EXPECT_FALSE(h.DrawDying(&g_BackBuffer, 1)) << "paused";
  int ended = 0;
  // At 60 frames a second the hero stays for 60 unpaused calls and the 61st reports the end. The
  // limit of 70 makes a hero that never ends fail the check instead of hanging the test.
  for (int f = 1; f <= 70 && !ended; ++f)
    if (h.DrawDying(&g_BackBuffer, 0)) ended = f;
  EXPECT_EQ(ended, 61);
  cChara &c = world->chara();
  EXPECT_TRUE(c.DrawDying(&g_BackBuffer, 0)) << "a computer chara without an effect ends at once";
}

// ---------------------------------------------------------------- sight, shot sheets, per-stage bitmaps

// Each box of the hero's hit-box display steps its own colour counter: one
// palette step every 8 of its own draws, back to the first after 32.
TEST_F(PlayDrawTest, HitBoxDisplayCyclesEachBoxsOwnColourCounter) {
  world->Floor(10);
  world->Hero(1, 9);
  world->Start();
  cHero &h = world->hero();
  h.m_Box1 = {40, 0, 4, 4};
  HITBOXDISP body, box1, none;
  // The palette entry is nColor + nCounter / 8, with the counter running from 0 to 31. A counter
  // of 24 therefore shows 212 + 3 = 215. The boxes start at different counts to show that they do
  // not share one.
  body.nType = 0, body.nKind = 1, body.nColor = 208, body.w = body.h = 4, body.nCounter = 0;
  box1.nType = 1, box1.nKind = 1, box1.nColor = 212, box1.nCounter = 24;
  none.nType = 0, none.nKind = 0, none.nColor = 216, none.nCounter = 5;
  h.m_vecHitDisp = {body, box1, none};
  ClearBack();
  h.DrawWithHitBoxes(&g_BackBuffer, 0);
  // The body box lies at the hero's drawn corner, box 1 40 dots right of it.
  auto Box = [&](int dx) { return Back(h.m_rcDraw.left + h.m_nDrawOffX + dx + 1, h.m_rcDraw.top + h.m_nDrawOffY + 1); };
  EXPECT_EQ(Box(0), Dev(208)) << "counter 0: no step";
  EXPECT_EQ(Box(40), Dev(215)) << "counter 24: three steps";
  EXPECT_EQ(h.m_vecHitDisp.At(0).nCounter, 1);
  EXPECT_EQ(h.m_vecHitDisp.At(1).nCounter, 25);
  EXPECT_EQ(h.m_vecHitDisp.At(2).nCounter, 5) << "a box not shown keeps its counter";
  // Together with the first draw this makes eight. The body was last drawn at counter 7, still 7 /
  // 8 = 0 steps, and now holds 8; box 1 was drawn at 31 and has wrapped. The ninth draw below
  // shows both results.
  for (int i = 0; i < 7; ++i) h.DrawWithHitBoxes(&g_BackBuffer, 0);
  EXPECT_EQ(Box(0), Dev(208)) << "the eighth draw still at counter 7";
  EXPECT_EQ(h.m_vecHitDisp.At(1).nCounter, 0) << "31 wraps to 0";
  h.DrawWithHitBoxes(&g_BackBuffer, 0);
  EXPECT_EQ(Box(0), Dev(209));
  EXPECT_EQ(Box(40), Dev(212));
}

// A restart puts the 8-bit palette back: a colour change's tint does not outlive the attempt.
class PlayDrawPaletteTest : public PlayDrawTest {
protected:
  // DirectDraw at 8 bits, where a picture holds palette numbers and a tint changes the palette
  // behind them.
  GfxMode Mode() const override { return {0, 8, 0}; }
  // The colour the screen shows for palette number n.
  uint32_t Shown(int n) {
    // The number itself is written to the back buffer and sent through the primary surface, so the
    // presented frame tells which colour the palette gives it at that moment.
    DDFillRect(&g_BackBuffer, 0, 0, 640, 480, (DWORD)n);
    DDBlt(&g_PrimarySD, 0, 0, 640, 480, &g_BackBuffer, 0, 0, 0);
    PresentedFrame f = m_Presenter.Last();
    // The value for a missing frame has bits above the low 24, so it cannot equal a real colour.
    return f.pixels.empty() ? 0xDEADBEEF : f.pixels[0] & 0xFFFFFF;
  }
};

TEST_F(PlayDrawPaletteTest, RestartPutsTheShownPaletteBack) {
  world->Floor(10);
  world->Hero(1, 9);
  world->Start();
  const uint32_t plain = Shown(5);
  EXPECT_EQ(plain, TestPaletteRGB(5));
  // A time of 0 brings the full tint with the first drawn frame.
  SetScreenColor(ColourCmd(255, 0, 0, 100, 0, 0, 0, 0));
  world->scene->DrawScreenColor(0);
  ASSERT_NE(Shown(5), plain) << "the change tints the palette";
  // The working copy of the palette is damaged on purpose. Otherwise the comparison at the end
  // could succeed without the restart having copied anything.
  g_ScreenPalette[5].peRed ^= 0x55;
  world->scene->SetStage(1, 0);
  EXPECT_EQ(Shown(5), plain);
  EXPECT_EQ(std::memcmp(g_ScreenPalette, g_Palette, sizeof g_Palette), 0);
}

TEST_F(PlayDrawTest, SightOfRadiusZeroDarkensTheWholeScreen) {
  world->Floor(10);
  world->Hero(1, 9).m_bySightShape = 1;
  world->Start();
  cHero &h = world->hero();
  h.m_nSightDot = 0;
  h.UpdateDrawRect();
  // DrawSight shows the mask as it was last built, so a new radius or shape has no effect until
  // BuildSightMask is called.
  world->scene->BuildSightMask();
  ClearBack();
  h.DrawSight(&g_BackBuffer);
  // The mask is twice as wide as the 640-dot screen, so it still covers the whole screen when its
  // middle is laid on a hero at either edge.
  ASSERT_EQ(g_Surfaces[65].nWidth, 1280);
  EXPECT_EQ(Back(0, 0), Dev(16));
  EXPECT_EQ(Back(h.CenterX(), h.CenterY()), Dev(16));
  // A square sight of 64 dots leaves the hero's surroundings seen.
  h.m_EdChara.m_bySightShape = 3;
  h.m_nSightDot = 64;
  world->scene->BuildSightMask();
  ClearBack();
  h.DrawSight(&g_BackBuffer);
  EXPECT_EQ(Back(h.CenterX(), h.CenterY()), Dev(5));
  EXPECT_EQ(Back(h.CenterX() + 100, h.CenterY()), Dev(16));
}

TEST_F(PlayDrawTest, SightAskedForAgainAndAgainShowsTheLastOneAsked) {
  world->Floor(10);
  world->Hero(1, 9).m_bySightShape = 3;
  world->Start();
  cHero &h = world->hero();
  h.UpdateDrawRect();
  // Changes the radius and asks for the mask, the pair of steps needed for a new sight to be seen.
  auto ask = [&](int nDot) {
    h.m_nSightDot = nDot;
    world->scene->BuildSightMask();
  };
  auto shown = [&](int dx) {
    ClearBack();
    h.DrawSight(&g_BackBuffer);
    return Back(h.CenterX() + dx, h.CenterY());
  };
  ask(64);
  EXPECT_EQ(shown(0), Dev(5));
  EXPECT_EQ(shown(100), Dev(16));
  // A mark in the middle of the mask shows where the hero stands while the
  // mask stays as it is: asked for again with the same sight, it is not made again.
  const DDSURFACEDATA &mask = g_Surfaces[65];
  // The hero's middle is normally seen through the mask. A rebuild would wipe this mark, so its
  // survival after 100 equal requests shows that the mask was kept.
  DDFillRect(&g_Surfaces[65], mask.nWidth / 2 - 4, mask.nHeight / 2 - 4, 8, 8, 7);
  for (int i = 0; i < 100; ++i) ask(64);
  EXPECT_EQ(shown(0), Dev(7));
  // Four thousand asks between two sights: the one asked last is made, and shown.
  for (int i = 0; i < 4000; ++i) ask(i % 2 ? 80 : 64);
  // The last request has an odd index and so asks for 80: 70 dots out is seen and 100 is dark. The
  // mark has gone too, since a different sight makes the mask anew.
  EXPECT_EQ(shown(0), Dev(5));
  EXPECT_EQ(shown(70), Dev(5));
  EXPECT_EQ(shown(100), Dev(16));
}

TEST_F(PlayDrawTest, SightWithoutItsOverlayIsSkipped) {
  world->Floor(10);
  world->Hero(1, 9).m_bySightShape = 1;
  world->Start();
  // Without its surface the sight must be left out altogether, leaving the screen as it was and
  // not dark.
  DDReleaseSurface(&g_Surfaces[65]);
  ClearBack();
  world->hero().DrawSight(&g_BackBuffer);
  EXPECT_EQ(Back(0, 0), Dev(5));
}

// Cell 2 of row 1 moves from 32, 16 in the 16-dot sheet to the slot at 64, 32 in the 32-dot sheet.
// A border of 8 dots puts it at 72, 40 to 87, 55. Surfaces 20 and 21 are the sources of 63 and 64,
// one for each facing.
TEST_F(PlayDrawTest, ShotSheetsCentreEachCellInAThirtyTwoDotSlot) {
  MakeFilled(&g_Surfaces[20], 256, 480, 1);
  MakeFilled(&g_Surfaces[21], 256, 480, 1);
  DDFillRect(&g_Surfaces[20], 32, 16, 16, 16, 27);  // cell 2 of row 1
  DDFillRect(&g_Surfaces[21], 32, 16, 16, 16, 28);
  // Filled with another colour first, so a border of colour 0 shows that the building clears the
  // old contents.
  MakeFilled(&g_Surfaces[63], 256, 960, 9);
  MakeFilled(&g_Surfaces[64], 256, 960, 9);
  BuildShotSheets();
  EXPECT_EQ(Pixel(&g_Surfaces[63], 72, 40), Dev(27));
  EXPECT_EQ(Pixel(&g_Surfaces[63], 87, 55), Dev(27));
  EXPECT_EQ(Pixel(&g_Surfaces[64], 72, 40), Dev(28));
  EXPECT_EQ(Pixel(&g_Surfaces[63], 71, 40), Dev(0)) << "the border is colour 0";
  EXPECT_EQ(Pixel(&g_Surfaces[63], 88, 56), Dev(0));
}

// Entry 0 is skipped for chara and effect bitmaps, but the sword table loads it and makes its four
// surfaces even though the file is missing. The last two must still point to the first two as
// their alternates, because that link does not depend on a loaded picture.
TEST_F(PlayDrawTest, TablesWithOnlyTheirNoneEntryLoadNoBitmapsButTheSwordsEntryZero) {
  g_Database.m_BmpCharaExc.assign(1, cDbBmpCharaExc());
  g_Database.m_SwordType.assign(1, cDbSwordType());
  g_Database.m_Effect.assign(1, cDbEffect());
  g_Database.m_SwordType.At(0).m_strBmpLeft = "bmp\\missing.bmp";
  LoadCharaBitmaps();
  LoadSwordBitmaps();
  LoadEffectBitmaps();
  EXPECT_EQ(g_CharaExcSurfaces.size(), 0u);
  EXPECT_EQ(g_EffectBmpSurfaces.size(), 0u);
  ASSERT_EQ(g_SwordSurfaces.size(), 4u) << "a missing bitmap leaves its surfaces empty";
  EXPECT_EQ(g_SwordSurfaces.At(2).lpAltSD, &g_SwordSurfaces.At(0));
  EXPECT_EQ(g_SwordSurfaces.At(3).lpAltSD, &g_SwordSurfaces.At(1));
}

}  // namespace

namespace {

class PlayDrawD3DTest : public PlayDrawTest {
protected:
  GfxMode Mode() const override { return {1, 32, 0}; }
};

// The alpha runs backwards: 255 shows nothing of the colour and lower values show more. Time 1 is
// six frames, and the first draw shows the start of the ramp, so full strength is reached with the
// seventh. There 255 - 254 leaves 1, as 100 * 2.55 is cut down to 254.
TEST_F(PlayDrawD3DTest, ScreenColourRampsToItsStrengthAndHolds) {
  world->Floor(10);
  world->Hero(1, 9);
  world->Start();
  cScreenColor &sc = world->scene->m_ScreenColor;
  sc.Set(ColourCmd(255, 0, 0, 100, 0, 1, 0, 0));  // six frames to full red
  ClearBack();
  world->scene->DrawScreenColor(0);
  EXPECT_EQ(sc.m_nAlpha, 255) << "the first frame of the ramp shows no colour";
  for (int f = 1; f <= 6; ++f) world->scene->DrawScreenColor(0);
  EXPECT_EQ(sc.m_nAlpha, 1) << "100 x 2.55 falls just short of 255";
  EXPECT_EQ(sc.m_bActive, 1) << "the change holds its last colour";
  DWORD px = Back(100, 100);
  EXPECT_GE((px >> 16) & 255, 0xF0u);
  EXPECT_LE((px >> 8) & 255, 0x08u);
  // A restore after it fades from the held colour back to none.
  sc.Set(ColourCmd(0, 0, 0, 0, 1, 1, 0, 0));
  // The restore asked for black at 0 percent, yet the red and the alpha of 1 are taken over from
  // the held change, so the fade starts from what is on the screen.
  EXPECT_EQ(sc.m_bActive, 1);
  EXPECT_EQ(sc.m_byRed, 255);
  EXPECT_EQ(sc.m_nSavedAlpha, 1);
}

// A restart during a screen effect draws into the back buffer again.
TEST_F(PlayDrawD3DTest, RestartTurnsTheVirtualBackBufferOff) {
  world->Floor(10);
  world->Hero(1, 9);
  world->Start();
  // Puts drawing in the state a screen effect leaves while it runs, where the default target is
  // not the back buffer. A restart has to undo this, or the new attempt would be drawn off screen.
  DDSetVirBackBuffer(1);
  ASSERT_EQ(lpDTCon->bVirBack, 1);
  world->scene->SetStage(1, 0);
  EXPECT_EQ(lpDTCon->bVirBack, 0);
  EXPECT_EQ(lpDTCon->lpDefaultTarget, &g_BackBuffer);
}

// A restore needs a running change to take its colour from. On a fresh object there is none, so
// the command must leave both flags clear and start no fade.
TEST_F(PlayDrawD3DTest, RestoreWithNoChangeRunningIsRefused) {
  cScreenColor sc;
  sc.Set(ColourCmd(0, 0, 255, 50, 1, 1, 0, 0));
  EXPECT_EQ(sc.m_bActive, 0);
  EXPECT_EQ(sc.m_bRestore, 0);
}

}  // namespace
