// Pictures shown by the show-picture command and effects run by the
// run-effect command or a hit: loading, placing, drawing, ending, removal.
#include <algorithm>
#include <cstdlib>

#include "core/globals.h"
#include "data/database.h"
#include "data/run_tables.h"
#include "display_world.h"
#include "engine/effect_obj.h"
#include "engine/play_shell.h"
#include "engine/stage_bitmaps.h"
#include "flow/flow_cmds.h"
#include "flow/flow_display.h"
#include "flow/flow_run.h"
#include "test_support.h"

namespace {

class PictureShow : public DisplayWorld {
protected:
  ScopedValue<cVector<cDbPicture>> m_Pictures{g_Database.m_Picture};

  void SetUp() override {
    DisplayWorld::SetUp();
    // Picture 1: 20 x 10 of colour 50 with a transparent corner; 2: 8 x 8 of 60; 3: no file.
    std::vector<uint32_t> px(200, 50);
    px[0] = 0;
    WriteIndexed("pic1.bmp", 20, 10, px);
    WriteIndexed("pic2.bmp", 8, 8, std::vector<uint32_t>(64, 60));
    g_Database.m_Picture.assign(4, cDbPicture());
    g_Database.m_Picture.At(1).m_strFile = "pic1.bmp";
    g_Database.m_Picture.At(2).m_strFile = "pic2.bmp";
    g_Database.m_Picture.At(3).m_strFile = "missing.bmp";
  }
  // The show-picture command's record: number, position mode 3 (screen) at dots x, y.
  static cEdFlowCmd Cmd(int n, int nScale = 100, int bFront = 0, int nEndMode = 0, int bFix = 0, int nId = 0) {
    cEdFlowCmd c = TestCmd(FLOWCMD_SHOWPICTURE, 1);
    c.m_nParam.At(0) = n;
    c.m_nParam.At(6) = bFront;
    c.m_nParam.At(7) = nScale;
    c.m_nParam.At(8) = nEndMode;
    c.m_nParam.At(11) = bFix;
    c.m_nParam.At(12) = nId ? 1 : 0;
    c.m_nParam.At(13) = nId;
    return c;
  }
  void *Show(const cEdFlowCmd &c, int x, int y, int nFrames = 0, void *pReplace = nullptr) {
    int w = 0, h = 0;
    void *p = g_FlowDisplay.pfnLoadPicture(c.m_nParam.At(0), c.m_nParam.At(7), w, h);
    if (p) g_FlowDisplay.pfnPlacePicture(p, c, x, y, w * c.m_nParam.At(7) / 100, h * c.m_nParam.At(7) / 100, nFrames,
                                         pReplace);
    return p;
  }
  size_t Count() {
    EXPECT_EQ(g_PictureSurfaces.size(), scene().m_lstPicture.size());
    EXPECT_EQ(g_PictureSurfaceDefs.size(), scene().m_lstPicture.size());
    return scene().m_lstPicture.size();
  }
};

TEST_F(PictureShow, LoadedPictureIsDrawnByItsPass) {
  scene().m_ScrollX.m_dPos = 100;
  scene().m_ScrollY.m_dPos = 30;
  int w = 0, h = 0;
  void *p = g_FlowDisplay.pfnLoadPicture(1, 100, w, h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 10);
  g_FlowDisplay.pfnPlacePicture(p, Cmd(1), 150, 80, 20, 10, 0, nullptr);
  ASSERT_EQ(Count(), 1u);
  DrawPictures(&g_BackBuffer, 1, 0);  // the front pass does not draw a rear picture
  EXPECT_EQ(BackDiffers(), -1);
  DrawPictures(&g_BackBuffer, 0, 0);
  DDBlt(&m_Ref, 50, 50, 20, 10, &g_PictureSurfaces.front(), 0, 0, 1);
  EXPECT_EQ(Pixel(&g_BackBuffer, 50, 50), Dev(9));  // the transparent corner
  EXPECT_EQ(Pixel(&g_BackBuffer, 51, 50), Dev(50));
  EXPECT_EQ(BackDiffers(), -1);
}

TEST_F(PictureShow, ScaledAndFixedPictures) {
  scene().m_ScrollX.m_dPos = 100;
  Show(Cmd(2, 300, 1, 0, 1), 150, 80);
  const cPictureObj &o = scene().m_lstPicture.back();
  EXPECT_EQ(o.m_bStretch, 1);
  EXPECT_EQ(o.m_nFixX, 50);
  scene().m_ScrollX.m_dPos = 300;  // fixed on the screen: the scroll does not move it
  DrawPictures(&g_BackBuffer, 1, 0);
  DDFillRect(&m_Ref, 50, 80, 24, 24, 60);
  EXPECT_EQ(BackDiffers(), -1);
}

TEST_F(PictureShow, TimedPictureEndsWithItsSurface) {
  const struct {
    int bFrozen, bWhileHeld, draws;  // draws before the one that ends it (0: not within 20)
  } cases[] = {{0, 0, 3}, {1, 1, 3}, {1, 0, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << "frozen " << c.bFrozen << " while held " << c.bWhileHeld);
    cEdFlowCmd cmd = Cmd(1, 100, 0, 2);
    cmd.m_nParam.At(10) = c.bWhileHeld;
    Show(cmd, 0, 0, 3);
    int n = 0;
    while (n < 20 && Count() == 1) {
      DrawPictures(&g_BackBuffer, 0, c.bFrozen);
      if (Count() == 1) ++n;
    }
    EXPECT_EQ(n, c.draws ? c.draws : 20);
    g_FlowDisplay.pfnRemoveAllPictures();
  }
}

TEST_F(PictureShow, FailedLoadAddsNoPicture) {
  Show(Cmd(1), 0, 0);
  int w = 7, h = 7;
  EXPECT_EQ(g_FlowDisplay.pfnLoadPicture(3, 100, w, h), nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(Count(), 1u);
  // The command reports the file and ends without a picture.
  ScopedMessageBoxScript boxes({IDOK});
  cEdFlowCmd cmd = Cmd(3);
  CmdShowPicture(&hero(), &cmd);
  EXPECT_EQ(Count(), 1u);
  TakeMainWindowCloseLatch();
}

TEST_F(PictureShow, ReplacedPictureKeepsItsPlaceAndRemovalIsByIdentity) {
  void *a = Show(Cmd(1, 100, 0, 0, 0, 7), 0, 0);
  void *b = Show(Cmd(2), 40, 0);
  EXPECT_EQ(g_FlowDisplay.pfnFindPicture(7), a);
  EXPECT_EQ(g_FlowDisplay.pfnFindPicture(8), nullptr);
  void *c = Show(Cmd(2, 100, 0, 0, 0, 7), 80, 0, 0, a);
  ASSERT_EQ(Count(), 2u);
  EXPECT_EQ(&scene().m_lstPicture.front(), c);
  EXPECT_EQ(&scene().m_lstPicture.back(), b);
  EXPECT_EQ(g_PictureSurfaces.front().nWidth, 8);  // the surface moved with it
  EXPECT_EQ(g_FlowDisplay.pfnFindPicture(7), c);
  g_FlowDisplay.pfnRemovePicture(b);
  ASSERT_EQ(Count(), 1u);
  EXPECT_EQ(&scene().m_lstPicture.front(), c);
  g_FlowDisplay.pfnRemovePicture(b);  // gone already
  EXPECT_EQ(Count(), 1u);
  g_FlowDisplay.pfnRemoveAllPictures();
  EXPECT_EQ(Count(), 0u);
}

// A picture shown again by its ID keeps its bitmap when the row names the file it was
// loaded from and the picture stays in the same memory (under DirectDraw, without the
// video stretch, a stretched picture lives in system memory); otherwise the bitmap is
// loaded anew. Either way the screen shows what the same picture shown afresh shows.
TEST_F(PictureShow, ShownAgainByItsIdKeepsItsBitmapWhenTheFileIsTheSame) {
  ScopedValue<FLOWDISPLAY> display{g_FlowDisplay};
  ScopedValue<PLAYSHELL> shell{g_PlayShell};
  g_PlayShell.pfnVideoStretch = [] { return 0; };
  static int loads;
  static void *(*load)(int, int, int &, int &);
  load = g_FlowDisplay.pfnLoadPicture;
  g_FlowDisplay.pfnLoadPicture = [](int n, int nScale, int &w, int &h) {
    ++loads;
    return load(n, nScale, w, h);
  };
  g_Database.m_Picture.push_back(cDbPicture());
  g_Database.m_Picture.At(4).m_strFile = "pic1.bmp";
  const struct {
    const char *name;
    int nFirst, nFirstScale, nAgain, nAgainScale, nLoads;
  } cases[] = {
      {"the same row", 1, 100, 1, 100, 0},
      {"another row of the same file", 1, 100, 4, 100, 0},
      {"another scale in the same memory", 1, 150, 1, 200, 0},
      {"another scale in system memory", 1, 100, 1, 200, 1},
      {"another file", 1, 100, 2, 100, 1},
  };
  // At screen dots (x, y), with ID 7.
  auto at = [](int n, int nScale, int x, int y) {
    cEdFlowCmd c = Cmd(n, nScale, 0, 0, 0, 7);
    c.m_nParam.At(1) = 3;
    c.m_nParam.At(4) = x;
    c.m_nParam.At(5) = y;
    return c;
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    g_FlowDisplay.pfnRemoveAllPictures();
    cEdFlowCmd first = at(c.nFirst, c.nFirstScale, 10, 20), again = at(c.nAgain, c.nAgainScale, 100, 60);
    CmdShowPicture(&hero(), &first);
    ASSERT_EQ(Count(), 1u);
    const IDirectDrawSurface7 *bitmap = g_PictureSurfaces.front().lpDDHolder->lpSurface;
    loads = 0;
    CmdShowPicture(&hero(), &again);
    ASSERT_EQ(Count(), 1u);
    EXPECT_EQ(loads, c.nLoads);
    EXPECT_EQ(g_PictureSurfaces.front().lpDDHolder->lpSurface == bitmap, c.nLoads == 0);
    EXPECT_EQ(scene().m_lstPicture.front().m_sPicture, c.nAgain);
    ResetPictures();
    DrawPictures(&g_BackBuffer, 0, 0);
    g_FlowDisplay.pfnRemoveAllPictures();
    CmdShowPicture(&hero(), &again);  // no picture of ID 7 now: loaded afresh
    DrawPictures(&m_Ref, 0, 0);
    EXPECT_EQ(BackDiffers(), -1);
  }
}

// What a picture pays the frame's work: a load 35,000 and 12 a pixel of its bitmap
// (picture 1, 20 x 10: 37,400) and its placing (the walk to it, 1 element at 2),
// a load of a file that is not there 35,000, of a row that names no file 300 (it
// fails before any look-up), and a load no more than the guard in force (30,000
// here, and the placing after it). Shown again by its ID with the
// same file, the second of two pictures pays its look-up by ID (2 elements at 2),
// the walks to it and to its surface (2 and 1 elements) and 50, and its placing
// (2 and 1 elements): 4 + 56 + 6 = 66. Drawn, 100 and 400 a thousand dots of the
// screen it covers: 200 at (0, 0), 100 of them at (-10, 0), none at (640, 0).
TEST_F(PictureShow, LoadsShowsAgainAndDrawingsPayTheirWork) {
  ScopedMessageBoxScript boxes({IDOK});
  g_Database.m_Picture.push_back(cDbPicture());  // row 4 names no file
  auto at = [](int n, int nId, int x) {
    cEdFlowCmd c = Cmd(n, 100, 0, 0, 0, nId);
    c.m_nParam.At(1) = 3;
    c.m_nParam.At(4) = x;
    return c;
  };
  const struct {
    const char *name;
    int64_t nGuard;
    std::vector<cEdFlowCmd> before;  // shown first, unpaid
    cEdFlowCmd cmd;
    int64_t nUnits;
  } cases[] = {
      {"a load", kFrameWork, {}, at(1, 0, 0), 37402},
      {"a file that is not there", kFrameWork, {}, at(3, 0, 0), 35000},
      {"a row that names no file", kFrameWork, {}, at(4, 0, 0), 300},
      {"a load past a low guard", 30000, {}, at(1, 0, 0), 30002},
      {"shown again by its ID", kFrameWork, {at(1, 7, 0), at(1, 8, 0)}, at(1, 8, 40), 66},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedValue<int64_t> guard{g_nFrameWorkGuard, c.nGuard};
    g_FlowDisplay.pfnRemoveAllPictures();
    for (cEdFlowCmd b : c.before) CmdShowPicture(&hero(), &b);
    scene().m_Budget = FRAMEBUDGET();
    cEdFlowCmd cmd = c.cmd;
    EXPECT_EQ(CmdShowPicture(&hero(), &cmd), 0);
    EXPECT_EQ(scene().m_Budget.nWork, c.nUnits);
  }
  TakeMainWindowCloseLatch();
  const struct {
    int x;
    int64_t nUnits;
  } draws[] = {{0, 180}, {-10, 140}, {640, 100}};
  for (auto d : draws) {
    SCOPED_TRACE(d.x);
    g_FlowDisplay.pfnRemoveAllPictures();
    cEdFlowCmd cmd = at(1, 0, d.x);
    CmdShowPicture(&hero(), &cmd);
    scene().m_Budget = FRAMEBUDGET();
    DrawPictures(&g_BackBuffer, 0, 0);
    EXPECT_EQ(scene().m_Budget.nWork, d.nUnits);
  }
}

// Four pictures of 320 x 240 (76,800 pixels: 35,000 + 76,800 x 12 = 956,600 units a
// load), one to each quarter of the screen, shown side by side by one flow. In
// play under the program's guard the frame the flow runs in shows all four (3.8
// million units, a twenty-third of the guard). Under a guard of 2,000,000 the first
// two loads come to 1.91 million: the third takes the frame's work past the guard
// and the fourth waits, to appear on the next frame. Each frame's drawing shows
// the pictures loaded so far, each on its quarter.
TEST_F(PictureShow, LoadsPastTheGuardWaitForTheNextFrame) {
  const uint32_t colours[4] = {70, 71, 72, 73};
  g_Database.m_Picture.resize(8);
  for (int q = 0; q < 4; ++q) {
    const std::string name = "quarter" + std::to_string(q) + ".bmp";
    WriteIndexed(name.c_str(), 320, 240, std::vector<uint32_t>(320 * 240, colours[q]));
    g_Database.m_Picture.At(4 + q).m_strFile = name;
  }
  const struct {
    int64_t nGuard;
    std::vector<size_t> shown;  // after each frame
  } cases[] = {{kFrameWork, {4, 4}}, {2000000, {3, 4}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nGuard);
    const ScopedValue<int64_t> guard{g_nFrameWorkGuard, c.nGuard};
    std::vector<cEdFlow> &flows = m_pWorld->stage().m_PlacedCharas.back().m_Flows;
    flows.clear();
    cEdFlow flow = TestAlwaysFlow({TestCmd(FLOWCMD_WAIT, 30000)});
    for (int q = 3; q >= 0; --q) {
      cEdFlowCmd show = Parallel(TestCmd(FLOWCMD_SHOWPICTURE, 0));
      show.m_nParam.At(0) = 4 + q;
      show.m_nParam.At(1) = 3;  // screen dots
      show.m_nParam.At(4) = q % 2 * 320;
      show.m_nParam.At(5) = q / 2 * 240;
      show.m_nParam.At(7) = 100;
      show.m_nParam.At(11) = 1;  // fixed on the screen
      flow.m_Cmd.insert(flow.m_Cmd.begin(), show);
    }
    flows.push_back(flow);
    scene().SetStage(0, 1);
    scene().m_nState = 2;
    for (int k = 0; k < 3 && scene().m_lstPicture.empty(); ++k) m_pWorld->Frame();
    std::vector<size_t> counts;
    while (true) {
      counts.push_back(Count());
      ResetPictures();
      DrawPictures(&g_BackBuffer, 0, 0);
      for (size_t q = 0; q < Count(); ++q) DDFillRect(&m_Ref, (int)q % 2 * 320, (int)q / 2 * 240, 320, 240, colours[q]);
      EXPECT_EQ(BackDiffers(), -1) << "after frame " << counts.size();
      if (counts.size() == c.shown.size()) break;
      m_pWorld->Frame();
    }
    EXPECT_EQ(counts, c.shown);
  }
}

// A flow's show-picture command whose step came just under the guard, the step's
// own work taking the frame to it: the load waits, the command keeps running (it
// has not ended), and in the next frame it loads the picture and ends. A command
// of a use time of three sub-steps still has its three after the frame it waited,
// and shows a picture at each, as it would have without the wait.
TEST_F(PictureShow, ACommandWhoseLoadWaitsRunsInTheNextFrame) {
  for (int nUseTime : {0, 3}) {
    SCOPED_TRACE(nUseTime);
    g_FlowDisplay.pfnRemoveAllPictures();
    cEdFlowCmd cmd = Cmd(1);
    cCmdRun run;
    run.m_pEdCmd = &cmd;
    run.m_nUseTime = nUseTime;
    run.Reset();
    scene().m_Budget.nWork = g_nFrameWorkGuard;
    EXPECT_EQ(run.Step(&hero()), 0);
    EXPECT_EQ(Count(), 0u);
    scene().m_Budget = FRAMEBUDGET();
    int nSteps = 1;
    while (!run.Step(&hero())) ++nSteps;
    EXPECT_EQ(nSteps, std::max(nUseTime, 1));
    EXPECT_EQ(Count(), (size_t)std::max(nUseTime, 1));
  }
}

// Effect 1: 16 x 16 cells, cell 0 for 1/10 s then cell 1 for 2/10 s; 2: scaled by the
// hitter's size, no frames.
class EffectShow : public DisplayWorld {
protected:
  ScopedValue<cVector<cDbEffect>> m_Effects{g_Database.m_Effect};
  ScopedValue<cVector<cPatternList>> m_Patterns{g_EffectPatterns};

  void SetUp() override {
    DisplayWorld::SetUp();
    g_Database.m_Effect.assign(3, cDbEffect());
    cDbEffect &e = g_Database.m_Effect.At(1);
    e.m_nWidth = e.m_nHeight = 16;
    e.m_Frame.resize(2);
    e.m_Frame.At(0).m_nCell = 0;
    e.m_Frame.At(0).m_nTime = 1;
    e.m_Frame.At(1).m_nCell = 1;
    e.m_Frame.At(1).m_nTime = 2;
    cDbEffect &s = g_Database.m_Effect.At(2);
    s.m_nWidth = s.m_nHeight = 16;
    s.m_bScale = 1;
    s.m_Frame.clear();
    MakeEffectPatternTable(g_EffectPatterns);
    // The stage's sheets of effect 1: cells of colours 60 and 61, video and system copies.
    g_EffectBmpSurfaces.resize(4);
    for (int i = 0; i < 2; ++i) {
      MakeFilled(&g_EffectBmpSurfaces.At(i), 32, 16, 60);
      DDFillRect(&g_EffectBmpSurfaces.At(i), 16, 0, 16, 16, 61);
    }
  }
  void TearDown() override {
    for (DDSURFACEDATA &sd : g_EffectBmpSurfaces) DDReleaseSurface(&sd);
    g_EffectBmpSurfaces.clear();
    DisplayWorld::TearDown();
  }
};

TEST_F(EffectShow, EffectPlaysItsCellsAndEnds) {
  scene().m_ScrollX.m_dPos = 40;
  cEffectObj e(EFFECTSPEC{1, 140, 60, 16, 16, 0});
  EXPECT_EQ(e.m_bStretch, 0);
  int n = 0;
  for (; n < 40; ++n) {
    ResetPictures();
    if (e.Update(&g_BackBuffer, 0)) break;
    DDFillRect(&m_Ref, 100, 60, 16, 16, n < 5 ? 60 : 61);  // 6 ticks of cell 0, then 12 of cell 1
    ASSERT_EQ(BackDiffers(), -1) << n;
  }
  EXPECT_EQ(n, 17);  // the 18th advancing update reaches the end code
}

TEST_F(EffectShow, FrozenEffectStandsUnlessItRunsWhileHeld) {
  const struct {
    int bRunWhileHeld, ends;
  } cases[] = {{0, 0}, {1, 1}};
  for (auto c : cases) {
    cEffectObj e(EFFECTSPEC{1, 0, 0, 16, 16, c.bRunWhileHeld});
    int n = 0;
    while (n < 100 && !e.Update(&g_BackBuffer, 1)) ++n;
    EXPECT_EQ(n < 100, c.ends != 0);
  }
}

TEST_F(EffectShow, StretchedEffectDrawsFromTheSystemCopy) {
  DDFillRect(&g_EffectBmpSurfaces.At(1), 0, 0, 16, 16, 62);
  cEffectObj e(EFFECTSPEC{1, 10, 10, 32, 32, 0});
  EXPECT_EQ(e.m_bStretch, 1);
  e.Update(&g_BackBuffer, 0);
  DDFillRect(&m_Ref, 10, 10, 32, 32, 62);
  EXPECT_EQ(BackDiffers(), -1);
}

TEST_F(EffectShow, EffectWithoutFramesOrOutsideTheTableEnds) {
  cEffectObj e(EFFECTSPEC{2, 0, 0, 16, 16, 0});
  EXPECT_EQ(e.Update(&g_BackBuffer, 0), 1);
  const int before = g_nCloseRequests.load();
  cEffectObj bad(EFFECTSPEC{9, 0, 0, 16, 16, 0});  // reported, and row 0 is used
  EXPECT_EQ(bad.m_sEffect, 0);
  EXPECT_GT(g_nCloseRequests.load(), before);
  TakeMainWindowCloseLatch();
}

TEST_F(EffectShow, HitEffectCentresOnTheOverlap) {
  const HITRECT a = {100, 50, 139, 89}, b = {120, 70, 179, 129};  // overlap 120..139 x 70..89
  const struct {
    int n;
    int8_t size;
    int w, stretch, spread;
  } cases[] = {{1, 2, 16, 0, 4}, {2, 1, 16, 0, 4}, {2, 2, 32, 1, 8}, {2, 3, 48, 1, 12}};
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << "effect " << c.n << " size " << (int)c.size);
    int lo = 1000, hi = -1000;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
      SeedRand(seed);
      cEffectObj e;
      e.InitAtHit(c.n, a, b, c.size);
      EXPECT_EQ(e.m_nWidth, c.w);
      EXPECT_EQ(e.m_bStretch, c.stretch);
      const int cx = (int)e.m_dX + (c.w >> 1) - 130, cy = (int)e.m_dY + (c.w >> 1) - 80;
      ASSERT_LE(std::abs(cx), c.spread);
      ASSERT_LE(std::abs(cy), c.spread);
      lo = std::min(lo, cx);
      hi = std::max(hi, cx);
    }
    EXPECT_EQ(lo, -c.spread);
    EXPECT_EQ(hi, c.spread);
  }
  // Apart: the overlap is taken as the empty rectangle at 0, 0.
  const HITRECT far = {500, 500, 510, 510};
  SeedRand(7);
  cEffectObj e;
  e.InitAtHit(1, a, far, 1);
  EXPECT_LE(std::abs(e.m_dX + 8), 4);
  EXPECT_LE(std::abs(e.m_dY + 8), 4);
}

TEST_F(EffectShow, RunEffectsPassAndClear) {
  g_FlowDisplay.pfnAddEffect(1, 0, 0, 16, 16, 0);
  g_FlowDisplay.pfnAddEffect(1, 20, 0, 16, 16, 0);
  EXPECT_EQ(scene().m_lstEffect.size(), 2u);
  for (int k = 0; k < 17; ++k) DrawEffects(&g_BackBuffer, 0);
  EXPECT_EQ(scene().m_lstEffect.size(), 2u);
  DrawEffects(&g_BackBuffer, 0);
  EXPECT_TRUE(scene().m_lstEffect.empty());
  g_FlowDisplay.pfnAddEffect(1, 0, 0, 16, 16, 0);
  g_FlowDisplay.pfnClearEffects();
  EXPECT_TRUE(scene().m_lstEffect.empty());
}

}  // namespace
