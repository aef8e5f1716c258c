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

// The surfaces of the messages shown hold at most eight screens of dots, 2,457,600:
// eleven of the 206,724-dot messages (2,273,964) and not a twelfth. The messages
// past it are in the list all the same and draw nothing; the report says so once.
// A surface given back makes room for the next message.
TEST_F(MessageDraw, TextSurfacesStopAtEightScreensOfDots) {
  MessageReport report;
  cEdFlowCmd cmd = TestCmd(FLOWCMD_MESSAGE, 1);
  const std::string text = BlockText();
  const MESSAGESPEC spec = {&cmd, &text, nullptr, 30, 1};
  std::vector<void *> shown;
  for (int i = 0; i < 13; ++i) shown.push_back(g_FlowDisplay.pfnShowMessage(spec, nullptr, 0));
  ASSERT_EQ(scene().m_lstMessage.size(), 13u);
  EXPECT_EQ(g_MessageSurfaces.size(), 11u);
  int nWithSurface = 0;
  for (cMessage &m : scene().m_lstMessage) {
    EXPECT_EQ(m.m_nWidth, 642);
    EXPECT_EQ(m.m_nHeight, 322);
    nWithSurface += m.m_pSurface ? 1 : 0;
  }
  EXPECT_EQ(nWithSurface, 11);
  EXPECT_EQ(static_cast<cMessage *>(shown[11])->m_pSurface, nullptr);
  const std::string log = report.Text();
  EXPECT_EQ(CountOf(log, "\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, "2457600 ドットを超える"), 1) << log;
  // One given back: the next one has its surface again.
  g_FlowDisplay.pfnRemoveMessage(shown[0]);
  void *next = g_FlowDisplay.pfnShowMessage(spec, nullptr, 0);
  EXPECT_NE(static_cast<cMessage *>(next)->m_pSurface, nullptr);
  EXPECT_EQ(g_MessageSurfaces.size(), 11u);
  // The message past the bound ends in its time as the others do.
  cMessage &last = *static_cast<cMessage *>(shown[12]);
  EXPECT_EQ(last.m_nTimer, 30);
}

// A loop of ten messages of the block text in one step. Each costs the frame's
// work its measuring (819 bytes at 10), its surface (206,724 dots at 55) and its
// drawing (819 bytes at 400): 11,704,110 units and a little for the list. With a
// guard of 30,000,000 the third message takes the work past it (the first two
// come to 23.4 million), so three are shown a frame and the rest wait their
// turn; under the program's own guard the five of a shorter loop come to 58.5
// million and all are shown in the first frame.
TEST_F(MessageDraw, MessagesOfAFramePayTheirSurfacesAndStopAtTheGuard) {
  const struct {
    int64_t nGuard;
    int nLoop;
    std::vector<size_t> shown;  // after each frame
  } cases[] = {{30000000, 10, {3, 6, 9, 10}}, {kFrameWork, 5, {5, 5}}};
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
