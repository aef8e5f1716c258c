// The screen-effect routines over a finished picture on the software
// back-end: each kind's drawing on its first frames, freezing, and the end.
#include <algorithm>
#include <cmath>

#include "display_world.h"
#include "effect_rows.h"
#include "engine/scr_effect_run.h"

namespace {

class ScrEffect : public DisplayWorld {
protected:
  EffectTables m_Tables;
  DDSURFACEDATA m_Orig{};  // the finished picture before the effect

  void SetUp() override {
    DisplayWorld::SetUp();
    MakeFilled(&m_Orig, 640, 480, 9, 0);
    DDFillRect(&m_Orig, 300, 200, 40, 20, 50);
    DDFillRect(&m_Orig, 0, 0, 8, 8, 60);
    DDFillRect(&m_Orig, 600, 440, 40, 40, 70);
  }
  void TearDown() override {
    DDReleaseSurface(&m_Orig);
    DisplayWorld::TearDown();
  }
  void Start(int nKind, int p0, int p1, int p2, int p3, int p4, int nMode = 0) {
    EffectTables::Build({}, {{nKind, p0, p1, p2, p3, p4}});
    scene().m_ScrEffect.Start(1, nMode, 0);
  }
  cScrEffectRun &run() { return scene().m_ScrEffect; }
  // One drawn frame: the finished picture in the back buffer, then the effect over it.
  void Frame(int bFrozen = 0) {
    DDBlt(&g_BackBuffer, 0, 0, 640, 480, &m_Orig, 0, 0, 0);
    RunScreenEffect(bFrozen);
  }
  // The expected picture: cleared to colour 16, then drawn by the caller.
  void Cleared() { DDFill(&m_Ref, 16); }
  void Unchanged() { DDBlt(&m_Ref, 0, 0, 640, 480, &m_Orig, 0, 0, 0); }
};

TEST_F(ScrEffect, MoveSlidesThePictureOverTime) {
  Start(1, 10, 0, 0, 640, 60);
  Frame();  // drawn where it starts; the offset for t = 0 is taken
  Frame();  // still there; now t = 1/6: (640 x 1/6 / 10, 60 x 1/6 / 10) = (10, 1)
  Unchanged();
  EXPECT_EQ(BackDiffers(), -1);
  Frame();
  Cleared();
  DDBlt(&m_Ref, 10, 1, 640, 480, &m_Orig, 0, 0, 0);
  EXPECT_EQ(BackDiffers(), -1);
  int n = 3;
  while (scene().m_ScrEffect.m_sEffect && n < 500) Frame(), ++n;
  EXPECT_EQ(n, 61);
}

TEST_F(ScrEffect, ShakesMoveOutAndBack) {
  // Speed (4 x 4 x 4) / (10 x 6) = 16 / 15 a frame.
  Start(2, 10, 4, 4, 0, 0);
  Frame();
  Unchanged();
  EXPECT_EQ(BackDiffers(), -1);
  Frame();  // d = 16/15: only the strip left of the picture is cleared
  Unchanged();
  DDFillRect(&m_Ref, 0, 0, 2, 480, 16);
  DDBlt(&m_Ref, 1, 0, 640, 480, &m_Orig, 0, 0, 0);
  EXPECT_EQ(BackDiffers(), -1);
  Frame();
  Frame();  // 64/15 passes the amplitude: held at it, and it turns back
  EXPECT_EQ(run().m_dShake, 4);
  EXPECT_EQ(run().m_nA, 1);
  Start(3, 10, 4, 4, 0, 0);
  Frame();
  Frame();
  Cleared();
  DDBlt(&m_Ref, 0, 1, 640, 480, &m_Orig, 0, 0, 0);
  EXPECT_EQ(BackDiffers(), -1);
}

TEST_F(ScrEffect, ShakeOfAmplitudeZeroKeepsThePicture) {
  Start(2, 5, 0, 4, 0, 0);
  for (int k = 0; k < 30; ++k) {
    Frame();
    Unchanged();
    ASSERT_EQ(BackDiffers(), -1);
  }
}

TEST_F(ScrEffect, SplitsShiftTheirSlices) {
  const struct {
    int kind, p3, band, bColumns;
  } cases[] = {
      {4, 15, 32, 0}, {4, 7, 69, 0}, {5, 20, 32, 1}, {5, 3, 214, 1},
      {4, 0, 480, 0},  // no slice count from the data: one slice
      {4, -2, 480, 0}, {5, 0, 640, 1},
  };
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " slices " << c.p3);
    Start(c.kind, 10, 12, 100, c.p3, 0);
    Frame();
    Cleared();
    DDSplit(&m_Ref, 0, 0, 640, 480, c.band, 12, &m_Orig, 0, 0, 0, c.bColumns);
    EXPECT_EQ(BackDiffers(), -1);
  }
  // One slice moves the whole picture.
  Start(4, 10, 12, 100, 0, 0);
  Frame();
  Cleared();
  DDBlt(&m_Ref, 12, 0, 640, 480, &m_Orig, 0, 0, 0);
  EXPECT_EQ(BackDiffers(), -1);
}

TEST_F(ScrEffect, WavesAdvanceTheirPhase) {
  for (int kind : {6, 7}) {
    SCOPED_TRACE(kind);
    Start(kind, 10, 30, 90, 4, 8);
    Frame();
    Frame();
    Cleared();
    DDWave(&m_Ref, 0, 0, 640, 480, 4, 31.0, 1, 8, &m_Orig, 0, 0, 0, kind == 7);
    EXPECT_EQ(BackDiffers(), -1);
  }
}

TEST_F(ScrEffect, BlinkHidesTheObjectsEveryOtherInterval) {
  Start(8, 10, 2, 0, 0, 0);
  // No background layer is shown: the rear layer pass paints colour 16 over everything.
  const bool hidden[] = {true, true, false, false, true, true, false};
  for (bool h : hidden) {
    Frame();
    if (h)
      Cleared();
    else
      Unchanged();
    EXPECT_EQ(BackDiffers(), -1);
  }
}

TEST_F(ScrEffect, RotateCircleLensMosaic) {
  int hx = hero().CenterX(), hy = hero().CenterY();
  auto farX = [](int x) { return x >= 320 ? x : 640 - x; };
  auto farY = [](int y) { return y >= 240 ? y : 480 - y; };
  {
    SCOPED_TRACE("rotate");
    Start(9, 10, 30, 1440, 0, 0);
    Frame();
    Cleared();
    DDRotateBlt(&m_Ref, 320, 240, 640, 480, 320, 240, 30, &m_Orig, 0, 0, 0);
    EXPECT_EQ(BackDiffers(), -1);
  }
  {
    SCOPED_TRACE("circle");
    Start(10, 10, 200, 0, 8, 0);
    Frame();
    Cleared();
    DDCircleBlt(&m_Ref, hx, hy, farX(hx), farY(hy), 200, 8, &m_Orig, hx, hy, 0);
    EXPECT_EQ(BackDiffers(), -1);
  }
  {
    SCOPED_TRACE("lens near a corner");
    Start(12, 10, 1500, 5, 3, -4);
    const int x = hx + 3, y = hy - 4;
    const int r = (int)(std::sqrt(2.0) * std::max(farX(x), farY(y)));
    Frame();
    Cleared();
    DDLens(&m_Ref, x, y, r, 1500, &m_Orig, x, y, 0, 0);
    EXPECT_EQ(BackDiffers(), -1);
  }
  {
    SCOPED_TRACE("mosaic");
    Start(13, 10, 6, 60, 0, 0);
    Frame();
    Cleared();
    DDMosaic(&m_Ref, 0, 0, 640, 480, 6, &m_Orig, 0, 0, 0);
    EXPECT_EQ(BackDiffers(), -1);
  }
}

// Each drawn frame pays for what its routine draws: 100,000 units for the
// copy, the clearing and one draw of the picture, 350 a band of rows and 1,500
// a band of columns; through DirectDraw a rotation 1,200,000, a mosaic
// 2,500,000 and a lens 10 a dot of the screen it covers.
TEST_F(ScrEffect, EachDrawnFramePaysForWhatItDraws) {
  auto paid = [&] {
    scene().m_Budget = FRAMEBUDGET();
    Frame();
    return scene().m_Budget.nWork;
  };
  Start(1, 10, 0, 0, 640, 60);
  EXPECT_EQ(paid(), 100000);
  // 320 slices of a 640-dot row: slices of 2 dots, 320 bands of columns.
  Start(5, 10, 0, 480, 320, 0);
  EXPECT_EQ(paid(), 100000 + 320 * 1500);
  // A split of the rows in 7 slices: slices of 69 dots (480 / 7 rounded up),
  // of which the split draws the 6 whole ones.
  Start(4, 10, 0, 640, 7, 0);
  EXPECT_EQ(paid(), 100000 + 6 * 350);
  // Waves of grain 8 over the rows: 60 bands; of grain 10 over the columns: 64.
  Start(6, 10, 0, 640, 4, 8);
  EXPECT_EQ(paid(), 100000 + 60 * 350);
  Start(7, 10, 0, 480, 4, 10);
  EXPECT_EQ(paid(), 100000 + 64 * 1500);
  Start(8, 10, 2, 0, 0, 0);
  EXPECT_EQ(paid(), 60000);
  Start(9, 10, 30, 1440, 0, 0);
  EXPECT_EQ(paid(), 1200000);
  // A circle of radius 200 in bands of 8 rows: its 400 rows are on the
  // screen, 50 bands.
  Start(10, 10, 200, 0, 8, 0);
  EXPECT_EQ(paid(), 100000 + 50 * 350);
  Start(11, 10, 640, 1280, 0, 0);
  EXPECT_EQ(paid(), 100000);
  // The lens's square is at least 2 x 452 + 1 dots across wherever it
  // stands (its radius is the far distance to the screen's edges, times the
  // root of 2): it covers the whole screen.
  Start(12, 10, 1500, 5, 3, -4);
  EXPECT_EQ(paid(), 10 * 640 * 480);
  Start(13, 10, 6, 60, 0, 0);
  EXPECT_EQ(paid(), 2500000);
}

TEST_F(ScrEffect, ZoomOf640ShowsThePictureUnscaled) {
  Start(11, 10, 640, 1280, 0, 0);
  Frame();
  Unchanged();
  EXPECT_EQ(BackDiffers(), -1);
  // Half size: the whole picture shrunk into the middle of a cleared screen.
  Start(11, 10, 320, 0, 0, 0);
  Frame();
  Cleared();
  DDStretchBlt(&m_Ref, 160, 120, 320, 240, &m_Orig, 0, 0, 640, 480, 1);
  EXPECT_EQ(BackDiffers(), -1);
  // Twice: the 320 x 240 around the hero, kept inside the picture.
  Start(11, 10, 1280, 1280, 0, 0);
  Frame();
  int left = hero().CenterX() - 160, top = hero().CenterY() - 120;
  left = std::clamp(left, 0, 320);
  top = std::clamp(top, 0, 240);
  DDStretchBlt(&m_Ref, 0, 0, 640, 480, &m_Orig, left, top, 320, 240, 1);
  EXPECT_EQ(BackDiffers(), -1);
}

TEST_F(ScrEffect, FrozenDrawsWithoutAdvancing) {
  Start(9, 10, 30, 1440, 0, 0);
  for (int k = 0; k < 100; ++k) Frame(1);
  EXPECT_EQ(run().m_dValue, 30);
  EXPECT_EQ(run().m_sEffect, 1);
  Cleared();
  DDRotateBlt(&m_Ref, 320, 240, 640, 480, 320, 240, 30, &m_Orig, 0, 0, 0);
  EXPECT_EQ(BackDiffers(), -1);
}

TEST_F(ScrEffect, EndsAndUnknownKinds) {
  Start(13, 10, 1, 60, 0, 0);
  int n = 0;
  while (run().m_sEffect && n < 500) Frame(), ++n;
  EXPECT_EQ(n, 62);
  // The none kind never ends and draws nothing.
  Start(0, 10, 0, 0, 0, 0);
  for (int k = 0; k < 200; ++k) Frame();
  EXPECT_EQ(run().m_sEffect, 1);
  Unchanged();
  EXPECT_EQ(BackDiffers(), -1);
  // A kind without a routine ends at once.
  Start(14, 10, 0, 0, 0, 0);
  Frame();
  EXPECT_EQ(run().m_sEffect, 0);
  Start(-1, 10, 0, 0, 0, 0);
  Frame();
  EXPECT_EQ(run().m_sEffect, 0);
}

}  // namespace
