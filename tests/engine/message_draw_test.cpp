// Messages on the play screen: sizes, placement by position mode, the timer,
// the opening of a message that waits for the key, the refresh of shown
// values and of a lost surface, and removal by identity.
#include "display_world.h"
#include "engine/message.h"
#include "flow/status_op.h"
#include "app/shell/shell_hooks.h"
#include "core/globals.h"
#include "core/report.h"
#include "test_support.h"

namespace {

class MessageDraw : public DisplayWorld {
protected:
  ScopedValue<cVector<int32_t>> m_Common{g_CommonVars};

  // A text message as the message command makes it, appended to the scene's list.
  cMessage &Text(const std::string &text, int nPosMode, int nBlockX, int nBlockY, int nOfsX, int nOfsY, int bKeep,
                 int bFix, int nEndMode = 2, int nFrames = 100, int bWindow = 0, int bNoOpen = 1, int bCodes = 0,
                 int bRefresh = 0, int nRefresh = 0) {
    const int nObjId = nPosMode >= 1 && nPosMode <= 6 ? hero().m_nId : 0;
    scene().m_lstMessage.emplace_back(1, &text, 0, 0, 0, nPosMode, nBlockX, nBlockY, nOfsX, nOfsY, bKeep, bFix,
                                      nEndMode, nFrames, 0, nObjId, bNoOpen, bCodes, bRefresh, nRefresh, bWindow, 0, 0);
    return scene().m_lstMessage.back();
  }
  // What one drawn frame of the message shows: the text surface at (x, y).
  void ExpectTextAt(cMessage &m, int x, int y) {
    DDBlt(&m_Ref, x, y, m.m_nWidth, m.m_nHeight, m.m_pSurface, 0, 0, 1);
  }
};

TEST_F(MessageDraw, TextSizeAndSurface) {
  cMessage &m = Text("AB\nC", 0, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(m.m_nWidth, 34);
  EXPECT_EQ(m.m_nHeight, 34);
  ASSERT_EQ(g_MessageSurfaces.size(), 1u);
  ASSERT_EQ(g_MessageSurfaceDefs.size(), 1u);
  EXPECT_EQ(m.m_pSurface, &g_MessageSurfaces.front());
  EXPECT_EQ(m.m_pSurfaceDef, &g_MessageSurfaceDefs.front());
  EXPECT_EQ(m.m_pSurface->nWidth, 34);
  EXPECT_EQ(m.m_pSurface->nHeight, 34);
  // The text in the font's colour at (1, 1), the rest transparent.
  EXPECT_EQ(Pixel(m.m_pSurface, 0, 0), Dev(0));
  EXPECT_EQ(Pixel(m.m_pSurface, 5, 5), Dev(241));
}

TEST_F(MessageDraw, TimerEndsAfterItsFramesAndStandsWhileFrozen) {
  const struct {
    int bFrozen, bWhileHeld, updates;  // updates that return 0 before the one that ends it (0: never within 50)
  } cases[] = {{0, 0, 10}, {0, 1, 10}, {1, 1, 10}, {1, 0, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << "frozen " << c.bFrozen << " while held " << c.bWhileHeld);
    const std::string text = "A";
    cMessage m(1, &text, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 10, c.bWhileHeld, 0, 1, 0, 0, 0, 0, 0, 0);
    int n = 0;
    while (n < 50 && m.Update(&g_BackBuffer, c.bFrozen) == 0) ++n;
    EXPECT_EQ(n, c.updates ? c.updates : 50);
    if (c.updates) {
      EXPECT_TRUE(g_MessageSurfaces.empty());
    }
    m.ReleaseSurface();
  }
}

TEST_F(MessageDraw, PlacementByModeAndKeepingOnScreen) {
  // The hero stands at about (180, 270) on the screen.
  scene().m_ScrollX.m_dPos = 300.0;
  scene().m_ScrollY.m_dPos = 340.0;
  const int hx = (int)(hero().m_dX - 300) - hero().m_nDrawOffX, hy = (int)(hero().m_dY - 340) - hero().m_nDrawOffY;
  ASSERT_GT(hy, 100);
  ASSERT_LT(hy, 400);
  const int hw = hero().m_nDrawW, hh = hero().m_nDrawH;
  // "ABCDEF" is 98 x 18.
  const struct {
    int mode, bx, by, ox, oy, keep, x, y;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 320 - 49, 240 - 9},
      {0, 3, 3, 10, -20, 0, 320 - 49 + 10, 240 - 9 - 20},
      {7, 2, 3, 5, 6, 0, 69, 102},
      {7, 0, 0, 560, 100, 1, 542, 100},   // past the right edge: against it
      {7, 0, 0, 541, 100, 1, 542, 100},   // x + w = 639 counts as past it
      {7, 0, 0, 540, 100, 1, 540, 100},
      {7, 0, 0, -5, 100, 1, 0, 100},
      {7, 0, 0, 100, 5, 1, 100, 20},      // below the status bar
      {7, 0, 0, 100, 470, 1, 100, 462},
      {7, 0, 0, 560, 5, 0, 560, 5},       // not kept: anywhere
      {8, 2, 3, 4, 5, 0, (2 + 10) * 32 + 4 - 300, (3 + 10) * 32 + 5 - 340},
      {1, 0, 0, 0, 0, 0, hx + (hw >> 1) - 49, hy - 18},
      {4, 0, 0, 3, 4, 0, hx + (hw >> 1) - 49 + 3, hy - 18 + 4},
      {2, 0, 0, 0, 0, 0, hx + (hw >> 1) - 49, hy + hh + 1},
      {5, 0, 0, 0, 0, 0, hx + (hw >> 1) - 49, hy + hh + 1},
      {3, 0, 0, 0, 0, 0, hx + (hw >> 1) - 49, hy + (hh >> 1) - 9},
      {6, 0, 0, 0, 0, 0, hx + (hw >> 1) - 49, hy + (hh >> 1) - 9},
  };
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " at " << c.ox << ", " << c.oy);
    ResetPictures();
    cMessage &m = Text("ABCDEF", c.mode, c.bx, c.by, c.ox, c.oy, c.keep, 1);
    ASSERT_EQ(m.m_nWidth, 98);
    EXPECT_EQ(m.Update(&g_BackBuffer, 0), 0);
    ExpectTextAt(m, c.x, c.y);
    EXPECT_EQ(BackDiffers(), -1);
    m.ReleaseSurface();
    scene().m_lstMessage.clear();
  }
}

TEST_F(MessageDraw, ScreenMessagesFollowTheStageUnlessFixed) {
  const struct {
    int mode, bFix, dx;  // how far the message moves on the screen when the view scrolls 50 dots right
  } cases[] = {{0, 0, -50}, {0, 1, 0}, {7, 0, -50}, {7, 1, 0}, {8, 1, 0}, {8, 0, -50}, {4, 1, 0}, {4, 0, 0}};
  DDSURFACEDATA shifted{};
  MakeFilled(&shifted, 640, 480, 9, 0);
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " fixed " << c.bFix);
    scene().m_ScrollX.m_dPos = 0;
    ResetPictures();
    cMessage &m = Text("AB", c.mode, 3, 3, 0, 0, 0, c.bFix);
    m.Update(&g_BackBuffer, 0);
    DDBlt(&m_Ref, 0, 0, 640, 480, &g_BackBuffer, 0, 0, 0);
    // The view scrolls, and the hero walks with it.
    scene().m_ScrollX.m_dPos = 50;
    hero().m_dX += 50;
    DDFill(&g_BackBuffer, 9);
    m.Update(&g_BackBuffer, 0);
    DDFill(&shifted, 9);
    DDBlt(&shifted, c.dx, 0, 640, 480, &m_Ref, 0, 0, 0);
    EXPECT_EQ(FirstDifference(&g_BackBuffer, &shifted), -1);
    hero().m_dX -= 50;
    m.ReleaseSurface();
    scene().m_lstMessage.clear();
  }
  DDReleaseSurface(&shifted);
}

TEST_F(MessageDraw, AttachedMessageEndsWhenItsCharaGoes) {
  m_pWorld->Chara(10, 19);
  scene().SetStage(0, 1);
  ASSERT_EQ(g_CharaList.size(), 1u);
  const std::string text = "AB";
  cMessage m(1, &text, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, g_CharaList.front().m_nId, 1, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(m.Update(&g_BackBuffer, 0), 0);
  EXPECT_EQ(g_MessageSurfaces.size(), 1u);
  g_CharaList.clear();
  EXPECT_EQ(m.Update(&g_BackBuffer, 0), 1);
  EXPECT_TRUE(g_MessageSurfaces.empty());
  // An icon without its object goes on until its time, drawing nothing.
  cMessage icon;
  icon.Init(3, nullptr, 0, 0, 0, 4, 0, 0, 0, 0, 0, 1, 2, 2, 1, 12345, 0, 0, 0, 0, 0, 0, 0, 0);
  ResetPictures();
  EXPECT_EQ(icon.Update(&g_BackBuffer, 0), 0);
  EXPECT_EQ(icon.Update(&g_BackBuffer, 0), 0);
  EXPECT_EQ(icon.Update(&g_BackBuffer, 0), 1);
  EXPECT_EQ(BackDiffers(), -1);
}

TEST_F(MessageDraw, OpeningOfAMessageThatWaitsForTheKey) {
  const struct {
    int bWindow, nEndMode, bNoOpen;
    int firstText;  // the Update from which the text shows
  } cases[] = {{1, 0, 0, 10}, {0, 0, 0, 10}, {1, 2, 0, 1}, {1, 0, 1, 1}, {0, 1, 0, 1}};
  for (auto c : cases) {
    SCOPED_TRACE(::testing::Message() << "window " << c.bWindow << " end mode " << c.nEndMode << " quiet " << c.bNoOpen);
    cMessage &m = Text("ABCD", 7, 0, 0, 100, 100, 0, 1, c.nEndMode, 100, c.bWindow, c.bNoOpen);
    const int w = m.m_nWidth, h = m.m_nHeight;
    for (int k = 1; k <= 11; ++k) {
      SCOPED_TRACE(k);
      ResetPictures();
      m.Update(&g_BackBuffer, 1);  // the opening runs on while the play is held
      if (k >= c.firstText) {
        ExpectTextAt(m, 100, 100);
      } else if (c.bWindow) {
        const double f = k * 0.1;
        g_Fonts[1].DrawBox(&m_Ref, (int)(100 + (w >> 1) - f * (w >> 1)), (int)(100 + (h >> 1) - f * (h >> 1)),
                           (int)(f * w), (int)(f * h));
      }
      EXPECT_EQ(BackDiffers(), -1);
    }
    m.ReleaseSurface();
    scene().m_lstMessage.clear();
  }
}

TEST_F(MessageDraw, LostSurfaceIsDrawnAgain) {
  cMessage &m = Text("AB", 7, 0, 0, 10, 30, 0, 1);
  const DWORD ink = Pixel(m.m_pSurface, 5, 5);
  DDFill(m.m_pSurface, 5);  // what a surface recreated after a loss holds
  m.m_pSurface->bLost = 1;
  m.Update(&g_BackBuffer, 0);
  EXPECT_EQ(m.m_pSurface->bLost, 0);
  EXPECT_EQ(Pixel(m.m_pSurface, 5, 5), ink);
  EXPECT_EQ(Pixel(m.m_pSurface, 0, 0), Dev(0));
  ExpectTextAt(m, 10, 30);
  EXPECT_EQ(BackDiffers(), -1);
}

TEST_F(MessageDraw, SurfaceLossIsRestoredAndTheTextDrawnAgain) {
  cMessage &m = Text("AB", 7, 0, 0, 10, 30, 0, 1);
  const DWORD ink = Pixel(m.m_pSurface, 5, 5);
  GfxInjectSurfaceLoss();
  ASSERT_TRUE(DDRestore());
  ASSERT_EQ(g_ShellHooks.RestorePlaySurfaces(), 1);
  EXPECT_EQ(m.m_pSurface->bLost, 1);
  EXPECT_NE(Pixel(m.m_pSurface, 5, 5), ink);
  m.Update(&g_BackBuffer, 0);
  EXPECT_EQ(m.m_pSurface->bLost, 0);
  EXPECT_EQ(Pixel(m.m_pSurface, 5, 5), ink);
}

TEST_F(MessageDraw, RefreshedValueGetsAWiderSurfaceInItsPlace) {
  g_CommonVars.assign(1001, 0);
  g_CommonVars.At(9) = 9;
  scene().m_nFrame = 6;
  cMessage &m = Text("#C9", 7, 0, 0, 0, 40, 0, 1, 2, 100, 0, 1, 1, 1, 3);
  Text("after", 7, 0, 0, 0, 100, 0, 1);
  ASSERT_EQ(g_MessageSurfaces.size(), 2u);
  EXPECT_EQ(m.m_strText, "9");
  EXPECT_EQ(m.m_nWidth, 18);
  g_CommonVars.At(9) = 10;
  scene().m_nFrame = 7;  // not a multiple of the interval: nothing changes
  m.Update(&g_BackBuffer, 0);
  EXPECT_EQ(m.m_strText, "9");
  scene().m_nFrame = 9;
  m.Update(&g_BackBuffer, 0);
  EXPECT_EQ(m.m_strText, "10");
  EXPECT_EQ(m.m_nWidth, 34);
  ASSERT_EQ(g_MessageSurfaces.size(), 2u);
  EXPECT_EQ(m.m_pSurface, &g_MessageSurfaces.front());
  EXPECT_EQ(m.m_pSurfaceDef, &g_MessageSurfaceDefs.front());
  EXPECT_EQ(m.m_pSurface->nWidth, 34);
  EXPECT_EQ(m.m_strSource, "#C9");
}

// What a message's frame on the screen pays: its surface drawn, 300 and 250 a
// thousand dots of the screen it covers ("Hello!", 98 x 18 = 1,764 dots: 741; at
// x = -49, 49 x 18 = 882 of them: 520); a lost surface drawn again pays the text's
// drawing as the set-up does (2,000 + 1,764 x 400 / 1,000 = 705 + 6 letters at
// 250: 4,205). "SCORE #C12_6" refreshed every frame (194 x 18 = 3,492 dots): the
// codes' pass over its 12 bytes at 10, 120, and the surface drawn, 300 + 873; when
// the value changed (7 to 8) the new text measured too, 120, and drawn into the
// surface, 2,000 + 1,396 + 6 letters (the blanks draw nothing): 4,896.
TEST_F(MessageDraw, AMessagesFramePaysItsDrawingAndRefresh) {
  g_CommonVars.assign(1001, 0);
  g_CommonVars.At(12) = 7;
  scene().m_nFrame = 6;
  const struct {
    const char *name;
    std::string text;
    int nOfsX, bCodes, nValue, bLost;
    int64_t nUnits;
  } cases[] = {
      {"drawn", "Hello!", 100, 0, 7, 0, 741},
      {"partly off the screen", "Hello!", -49, 0, 7, 0, 520},
      {"its lost surface drawn again", "Hello!", 100, 0, 7, 1, 4205 + 741},
      {"refreshed to the same value", "SCORE #C12_6", 100, 1, 7, 0, 120 + 1173},
      {"refreshed to another value", "SCORE #C12_6", 100, 1, 8, 0, 120 + 120 + 4896 + 1173},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    g_CommonVars.At(12) = 7;
    cMessage &m = Text(c.text, 7, 0, 0, c.nOfsX, 100, 0, 1, 2, 100, 0, 1, c.bCodes, c.bCodes, 1);
    ASSERT_NE(m.m_pSurface, nullptr);
    m.m_pSurface->bLost = c.bLost;
    g_CommonVars.At(12) = c.nValue;
    scene().m_Budget = FRAMEBUDGET();
    m.Update(&g_BackBuffer, 0);
    EXPECT_EQ(scene().m_Budget.nWork, c.nUnits);
    m.ReleaseSurface();
    scene().m_lstMessage.clear();
  }
}

TEST_F(MessageDraw, FailedSurfaceDrawsNothingAndTheMessageStillEnds) {
  const int before = g_nCloseRequests.load();
  // Taller than any surface can be.
  std::string tall;
  for (int i = 0; i < 1100; ++i) tall += "A\n";
  cMessage &m = Text(tall, 7, 0, 0, 10, 30, 0, 1, 2, 3);
  EXPECT_EQ(m.m_pSurface, nullptr);
  EXPECT_TRUE(g_MessageSurfaces.empty());
  EXPECT_TRUE(g_MessageSurfaceDefs.empty());
  EXPECT_GT(g_nCloseRequests.load(), before);
  int n = 0;
  while (n < 10 && m.Update(&g_BackBuffer, 0) == 0) ++n;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(BackDiffers(), -1);
  TakeMainWindowCloseLatch();
}

TEST_F(MessageDraw, IconsRise) {
  scene().m_ScrollX.m_dPos = 300.0;
  scene().m_ScrollY.m_dPos = 340.0;
  cMessage &m = scene().m_lstMessage.emplace_back();
  m.Init(3, nullptr, 0, 0, 0, 4, 0, 0, 0, 0, 0, 1, 2, 30, 1, hero().m_nId, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(m.m_nWidth, 16);
  EXPECT_EQ(m.m_pSurface, nullptr);
  const int hx = (int)(hero().m_dX - scene().m_ScrollX.m_dPos) - hero().m_nDrawOffX;
  const int hy = (int)(hero().m_dY - scene().m_ScrollY.m_dPos) - hero().m_nDrawOffY;
  for (int k = 1; k <= 30; ++k) {
    SCOPED_TRACE(k);
    ResetPictures();
    EXPECT_EQ(m.Update(&g_BackBuffer, 0), 0);
    const int rise = (30 - (30 - k)) >> 2;
    DDBlt(&m_Ref, hx + (hero().m_nDrawW >> 1) - 8, hy - 16 - rise, 16, 16, &g_Surfaces[49], 0, 48, 1);
    EXPECT_EQ(BackDiffers(), -1);
    EXPECT_EQ(Pixel(&g_BackBuffer, hx + (hero().m_nDrawW >> 1) - 8, hy - 16 - rise), Dev(40));
  }
  EXPECT_EQ(m.Update(&g_BackBuffer, 0), 1);
  // The tally's extra-life icon is this icon over player 1, its timer running while the play is held.
  cMessage *life = (cMessage *)g_FlowDisplay.pfnShowLifeIcon(30);
  ASSERT_EQ(life, &scene().m_lstMessage.back());
  EXPECT_EQ(life->m_nKind, 3);
  EXPECT_EQ(life->m_nObjId, hero().m_nId);
  EXPECT_EQ(life->m_nPosMode, 4);
  EXPECT_EQ(life->m_bTimerWhileHeld, 1);
  g_FlowDisplay.pfnRemoveMessage(life);
}

TEST_F(MessageDraw, DisplaysAreRemovedByIdentity) {
  void *wait = g_FlowDisplay.pfnShowWaitMessage(12);
  cEdFlowCmd cmd = TestCmd(FLOWCMD_MESSAGE, 1);
  const std::string text = "AB";
  const MESSAGESPEC spec = {&cmd, &text, nullptr, 30, 1};
  void *shown = g_FlowDisplay.pfnShowMessage(spec, nullptr, 0);
  ASSERT_EQ(scene().m_lstMessage.size(), 2u);
  EXPECT_EQ(scene().m_lstMessage.front().m_nKind, 0);
  EXPECT_EQ(scene().m_lstMessage.front().m_nTimer, 12);
  // The wait's display goes, not the last one of the list.
  g_FlowDisplay.pfnRemoveMessage(wait);
  ASSERT_EQ(scene().m_lstMessage.size(), 1u);
  EXPECT_EQ(&scene().m_lstMessage.front(), shown);
  g_FlowDisplay.pfnRemoveMessage(wait);  // gone already: nothing happens
  EXPECT_EQ(scene().m_lstMessage.size(), 1u);
  g_FlowDisplay.pfnRemoveMessage(shown);
  EXPECT_TRUE(scene().m_lstMessage.empty());
  EXPECT_TRUE(g_MessageSurfaces.empty());
}

TEST_F(MessageDraw, MessageCommandReplacesByIdInPlace) {
  cEdFlowCmd cmd = TestCmd(FLOWCMD_MESSAGE, 1);
  cmd.m_nParam.At(0) = 7;
  cmd.m_nParam.At(12) = 1;
  cmd.m_nParam.At(13) = 5;
  const std::string a = "AB", b = "CD", c = "LONGER";
  const MESSAGESPEC first = {&cmd, &a, nullptr, 30, 1};
  g_FlowDisplay.pfnShowMessage(first, nullptr, 0);
  void *other = g_FlowDisplay.pfnShowWaitMessage(5);
  void *old = g_FlowDisplay.pfnFindMessage(5);
  ASSERT_EQ(old, &scene().m_lstMessage.front());
  DDSURFACEDATA *surface = scene().m_lstMessage.front().m_pSurface;
  // Same size: set up again on the element, on its own surface.
  ASSERT_TRUE(g_FlowDisplay.pfnMessageSameSize(old, b, 0));
  const MESSAGESPEC second = {&cmd, &b, nullptr, 30, 1};
  EXPECT_EQ(g_FlowDisplay.pfnShowMessage(second, old, 1), old);
  EXPECT_EQ(scene().m_lstMessage.front().m_strText, "CD");
  EXPECT_EQ(scene().m_lstMessage.front().m_pSurface, surface);
  EXPECT_EQ(g_MessageSurfaces.size(), 1u);
  // Another size: a new display in the old one's place.
  ASSERT_FALSE(g_FlowDisplay.pfnMessageSameSize(old, c, 0));
  const MESSAGESPEC third = {&cmd, &c, nullptr, 30, 1};
  void *p = g_FlowDisplay.pfnShowMessage(third, old, 0);
  ASSERT_EQ(scene().m_lstMessage.size(), 2u);
  EXPECT_EQ(p, &scene().m_lstMessage.front());
  EXPECT_EQ(&scene().m_lstMessage.back(), other);
  EXPECT_EQ(scene().m_lstMessage.front().m_strText, "LONGER");
  EXPECT_EQ(g_MessageSurfaces.size(), 1u);
}

}  // namespace

namespace {

// The message command of a hero's flow reaches the message list through the flows' display seam.
TEST_F(MessageDraw, FlowMessageCommandShowsAndEnds) {
  cEdFlowCmd cmd = TestCmd(FLOWCMD_MESSAGE, 0);  // runs in one step
  cmd.m_strText = "HI";
  cmd.m_nParam.At(0) = 7;  // screen position
  cmd.m_nParam.At(3) = 200;
  cmd.m_nParam.At(4) = 100;
  cmd.m_nParam.At(6) = 2;  // ends after its time
  cmd.m_nParam.At(7) = 1;  // 1/10 s: 6 drawn frames
  // The flow then waits long, so the message is shown once.
  m_pWorld->stage().m_PlacedCharas.back().m_Flows.push_back(TestAlwaysFlow({cmd, TestCmd(FLOWCMD_WAIT, 30000)}));
  scene().SetStage(0, 1);
  scene().m_nState = 2;
  for (int k = 0; k < 3 && scene().m_lstMessage.empty(); ++k) m_pWorld->Frame();
  ASSERT_EQ(scene().m_lstMessage.size(), 1u);
  cMessage &m = scene().m_lstMessage.front();
  EXPECT_EQ(m.m_nKind, 1);
  EXPECT_EQ(m.m_strText, "HI");
  EXPECT_EQ(m.m_nTimer, 6);
  EXPECT_EQ(g_MessageSurfaces.size(), 1u);
  ResetPictures();
  DrawMessages(0);
  ExpectTextAt(m, 200, 100);
  EXPECT_EQ(BackDiffers(), -1);
  for (int k = 0; k < 6; ++k) DrawMessages(0);
  EXPECT_TRUE(scene().m_lstMessage.empty());
  EXPECT_TRUE(g_MessageSurfaces.empty());
}

}  // namespace

namespace {

// A text of 20 lines of 40 letters: 40 x 16 + 2 by 20 x 16 + 2 dots, 642 x 322 = 206,724.
std::string BlockText() {
  std::string text;
  for (int i = 0; i < 20; ++i) text += std::string(40, 'A') + (i < 19 ? "\n" : "");
  return text;
}

struct MessageReport {
  ScopedValue<std::string> path{g_ReportPath};
  MessageReport() { EXPECT_EQ(ReportInit("Report_Game.txt"), 1); }
  std::string Text() { return ReadText("Report_Game.txt"); }
};

// Twelve messages of the block text far off the screen (2,480,688 dots, more
// than eight screens of 307,200) and "AB" at (100, 100): every one has its
// surface, and the drawn frame shows "AB" where it stands.
TEST_F(MessageDraw, MessagesPastEightScreensOfDotsAreStillDrawn) {
  MessageReport report;
  const std::string block = BlockText();
  for (int i = 0; i < 12; ++i) Text(block, 7, 100, 100 + 20 * i, 0, 0, 0, 1);
  cMessage &ab = Text("AB", 7, 0, 0, 100, 100, 0, 1);
  ASSERT_EQ(g_MessageSurfaces.size(), 13u);
  for (cMessage &m : scene().m_lstMessage) EXPECT_NE(m.m_pSurface, nullptr);
  ResetPictures();
  DrawMessages(0);
  ExpectTextAt(ab, 100, 100);
  EXPECT_EQ(BackDiffers(), -1);
  EXPECT_EQ(Pixel(&g_BackBuffer, 105, 105), Dev(241));
  EXPECT_EQ(report.Text(), "");
}

// A text of one line of 256 letters and 399 more lines: 256 x 16 + 2 by 400 x 16
// + 2, 4,098 x 6,402 = 26,235,396 dots, 104,941,584 bytes at 32 bits. Two take
// 209,883,168 bytes and a third would take the surfaces past 256 MB
// (268,435,456): it is in the list all the same and draws nothing; the report
// says so once. A surface given back makes room for the next message.
TEST_F(MessageDraw, TextSurfacesStopAt256MBOfMemory) {
  MessageReport report;
  cEdFlowCmd cmd = TestCmd(FLOWCMD_MESSAGE, 1);
  const std::string text = std::string(255, ' ') + "A" + std::string(399, '\n');
  const MESSAGESPEC spec = {&cmd, &text, nullptr, 30, 1};
  std::vector<void *> shown;
  for (int i = 0; i < 3; ++i) shown.push_back(g_FlowDisplay.pfnShowMessage(spec, nullptr, 0));
  ASSERT_EQ(scene().m_lstMessage.size(), 3u);
  EXPECT_EQ(g_MessageSurfaces.size(), 2u);
  for (cMessage &m : scene().m_lstMessage) {
    EXPECT_EQ(m.m_nWidth, 4098);
    EXPECT_EQ(m.m_nHeight, 6402);
  }
  EXPECT_EQ(static_cast<cMessage *>(shown[2])->m_pSurface, nullptr);
  EXPECT_EQ(g_nMessageBytesHeld, 209883168);
  const std::string log = report.Text();
  EXPECT_EQ(CountOf(log, "\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, "256 MB を超える"), 1) << log;
  // One given back: the next one has its surface again.
  g_FlowDisplay.pfnRemoveMessage(shown[0]);
  void *next = g_FlowDisplay.pfnShowMessage(spec, nullptr, 0);
  EXPECT_NE(static_cast<cMessage *>(next)->m_pSurface, nullptr);
  EXPECT_EQ(g_MessageSurfaces.size(), 2u);
  // The message past the bound ends in its time as the others do.
  EXPECT_EQ(static_cast<cMessage *>(shown[2])->m_nTimer, 30);
}

// What the set-up of ordinary messages pays (into an empty list: the walks of the
// surface lists examine 3 elements at 2 units), at 32 bits under DirectDraw:
// - "Hello!": 6 bytes measured at 10; a surface of 98 x 18 = 1,764 dots, 7,056
//   bytes: 1,000 + 7,056 x 400 / 1,024 = 3,756; drawn: 2,000 + 1,764 x 400 /
//   1,000 = 705 + 6 letters at 250: 4,205. 60 + 6 + 3,756 + 4,205 = 8,027.
// - three lines of 30 letters in a window: 92 bytes, 920; 482 x 50 = 24,100 dots,
//   96,400 bytes: 38,656; 2,000 + 9,640 + 90 x 250 = 34,140; 73,722.
// - "SCORE #C12_6" of codes: 12 bytes expanded into "SCORE      7" (12) and
//   measured: 240; 194 x 18 = 3,492 dots, 13,968 bytes: 6,456; 2,000 + 1,396 + 6
//   letters (the blanks draw nothing): 4,896; 11,598.
// - ten full-width letters: 20 bytes, 200; 162 x 18 = 2,916 dots, 11,664 bytes:
//   5,556; 2,000 + 1,166 + 10 x 600: 9,166; 14,928.
// A screen holds at most 256 messages: 256 of the windows come to 18,872,832,
// about a fifth of the guard.
TEST_F(MessageDraw, OrdinaryMessagesPayFarBelowTheGuard) {
  g_CommonVars.assign(1001, 0);
  g_CommonVars.At(12) = 7;
  std::string window;
  for (int i = 0; i < 3; ++i) window += std::string(30, 'A') + (i < 2 ? "\n" : "");
  std::string wide;
  for (int i = 0; i < 10; ++i) wide += "\x8a\xbf";
  const struct {
    std::string text;
    int bWindow, bCodes;
    int64_t nUnits;
  } cases[] = {{"Hello!", 0, 0, 8027}, {window, 1, 0, 73722}, {"SCORE #C12_6", 0, 1, 11598}, {wide, 0, 0, 14928}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    cMessage m;
    EXPECT_EQ(m.Init(1, &c.text, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 30, 0, 0, 1, c.bCodes, 0, 0, c.bWindow, 0, 0, 0),
              c.nUnits);
    EXPECT_NE(m.m_pSurface, nullptr);
    m.ReleaseSurface();
  }
  EXPECT_LT(256 * cases[1].nUnits, kFrameWork / 4);
}

// A loop of ten messages of the block text in one step. Each costs the frame's
// work its measuring (819 bytes at 10: 8,190), its surface (1,000 and 826,896
// bytes at 400 a KB: 324,006) and its drawing (2,000, 206,724 dots at 400 a
// thousand: 82,689, and 800 letters at 250: 284,689): 616,885 units and a little
// for the list. With a guard of 1,500,000 the third message takes the work past
// it (the first two come to 1.23 million), so three are shown a frame and the
// rest wait their turn; under the program's own guard the hundred of a longer
// loop come to 61.7 million and all are shown in the first frame.
TEST_F(MessageDraw, MessagesOfAFramePayTheirSurfacesAndStopAtTheGuard) {
  const struct {
    int64_t nGuard;
    int nLoop;
    std::vector<size_t> shown;  // after each frame
  } cases[] = {{1500000, 10, {3, 6, 9, 10}}, {kFrameWork, 100, {100, 100}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nGuard);
    const ScopedValue<int64_t> guard{g_nFrameWorkGuard, c.nGuard};
    cEdFlowCmd loop = TestCmd(FLOWCMD_LOOP, 0);
    loop.m_nParam.At(0) = c.nLoop;
    loop.m_nParam.At(1) = 1;
    cEdFlowCmd msg = Parallel(TestCmd(FLOWCMD_MESSAGE, 0));
    msg.m_strText = BlockText();
    msg.m_nParam.At(6) = 1;  // stays until the stage ends
    std::vector<cEdFlow> &flows = m_pWorld->stage().m_PlacedCharas.back().m_Flows;
    flows.clear();
    flows.push_back(TestAlwaysFlow({loop, msg, TestCmd(FLOWCMD_WAIT, 30000)}));
    scene().SetStage(0, 1);
    scene().m_nState = 2;
    // The frame the flow starts in.
    for (int k = 0; k < 3 && scene().m_lstMessage.empty(); ++k) m_pWorld->Frame();
    std::vector<size_t> counts = {scene().m_lstMessage.size()};
    while (counts.size() < c.shown.size()) {
      m_pWorld->Frame();
      counts.push_back(scene().m_lstMessage.size());
    }
    EXPECT_EQ(counts, c.shown);
  }
}

}  // namespace
