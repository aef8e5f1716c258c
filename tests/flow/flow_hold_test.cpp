/*
 * Checks the commands that show something and may hold the game for it: waits, messages, effects
 * and pictures. FakeDisplay puts its own functions into g_FlowDisplay, keeps what the commands
 * show in lists and copies the scene's wait state at each hold. Its hold returns at once, so a
 * command goes straight on to removing its display, and a test can read both the hold and the
 * cleaned list after one call. In each test the FlowWorld is made first and the display second, so
 * the display is torn down while the world still stands.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <initializer_list>
#include <string>
#include <vector>

#include "data/database.h"
#include "engine/chara.h"
#include "flow/ed_flow.h"
#include "flow/flow_cmds.h"
#include "flow/flow_display.h"
#include "flow/flow_world.h"
#include "core/report.h"
#include "test_support.h"

namespace {

// A display side that keeps its displays in a list and logs every hold with
// the wait state it found.
struct FakeDisplay {
  struct Shown {
    int nId;
    std::string text;
    int nFrames;
  };
  // A copy of the wait state's fields, since a later hold may change the scene's single m_Wait.
  struct HoldSeen {
    int nKind, bKey, nFrames, nLockout, bQuiet;
  };
  std::vector<Shown *> msgs, pics;
  std::vector<HoldSeen> holds;
  std::vector<std::string> effects;
  bool bPictureLoads = true;

  // The table takes plain function pointers, so its lambdas cannot capture this and reach the
  // display through s. Only one FakeDisplay can therefore be in use at a time.
  static FakeDisplay *s;
  FakeDisplay() {
    s = this;
    g_FlowDisplay.pfnFindMessage = [](int id) -> void * {
      for (Shown *m : s->msgs)
        if (m->nId == id) return m;
      return nullptr;
    };
    // Size here is just the byte count of the text: "xyz" counts as the same size as "abc",
    // "longer text" does not.
    g_FlowDisplay.pfnMessageSameSize = [](void *p, const std::string &text, int) {
      return (int)(static_cast<Shown *>(p)->text.size() == text.size());
    };
    g_FlowDisplay.pfnShowMessage = [](const MESSAGESPEC &spec, void *pReplace, int) -> void * {
      // Parameter 12 says whether the message has an ID and 13 holds it. Without one it is stored
      // as -1, so a search for an ordinary ID passes it by.
      Shown *m = new Shown{CmdParam(*spec.pCmd, 12) ? CmdParam(*spec.pCmd, 13) : -1, *spec.pText, spec.nFrames};
      return s->Put(s->msgs, m, pReplace);
    };
    // No entry in the list is null, so a null pReplace makes Put append.
    g_FlowDisplay.pfnShowWaitMessage = [](int n) -> void * { return s->Put(s->msgs, new Shown{-1, "", n}, nullptr); };
    g_FlowDisplay.pfnRemoveMessage = [](void *p) { s->Remove(s->msgs, p); };
    g_FlowDisplay.pfnClearEffects = [] { s->effects.clear(); };
    g_FlowDisplay.pfnAddEffect = [](int n, int x, int y, int w, int h, int bHold) {
      s->effects.push_back(std::to_string(n) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                           std::to_string(w) + "x" + std::to_string(h) + (bHold ? " hold" : ""));
    };
    g_FlowDisplay.pfnRemoveAllPictures = [] {
      for (Shown *p : s->pics) delete p;
      s->pics.clear();
    };
    g_FlowDisplay.pfnFindPicture = [](int id) -> void * {
      for (Shown *p : s->pics)
        if (p->nId == id) return p;
      return nullptr;
    };
    g_FlowDisplay.pfnLoadPicture = [](int, int, int &w, int &h) -> void * {
      w = 40;
      h = 20;
      // The loaded picture belongs to no list yet; pfnPlacePicture gives it its ID and time and
      // hands it to Put, which takes ownership.
      return s->bPictureLoads ? new Shown{-1, "", 0} : nullptr;
    };
    g_FlowDisplay.pfnPlacePicture = [](void *p, const cEdFlowCmd &cmd, int, int, int, int, int nFrames, void *pReplace) {
      Shown *pic = static_cast<Shown *>(p);
      pic->nId = CmdParam(cmd, 12) ? CmdParam(cmd, 13) : -1;
      pic->nFrames = nFrames;
      s->Put(s->pics, pic, pReplace);
    };
    g_FlowDisplay.pfnRemovePicture = [](void *p) { s->Remove(s->pics, p); };
    g_FlowDisplay.pfnHold = [](int) {
      // Read at the moment of the hold, when the command has already filled in the wait state.
      const cWaitState &w = g_PlayScene->m_Wait;
      s->holds.push_back({w.m_nKind, w.m_bKey, w.m_nFrames, w.m_nLockout, w.m_bQuiet});
    };
  }
  ~FakeDisplay() {
    // The table is reset before the lists are freed, because its functions reach this object
    // through s.
    ResetFlowDisplay();
    for (Shown *m : msgs) delete m;
    for (Shown *p : pics) delete p;
  }
  // Takes ownership of p. If pReplace is in the list, p takes over its place and the old entry is
  // freed, unless both are the same object; otherwise p goes to the end.
  void *Put(std::vector<Shown *> &list, Shown *p, void *pReplace) {
    for (Shown *&q : list)
      if (q == pReplace) {
        if (q != p) delete q;
        q = p;
        return p;
      }
    list.push_back(p);
    return p;
  }
  // Frees the entry and drops it from the list, and returns at once because the erase shifts the
  // later entries. A pointer that is not in the list changes nothing.
  void Remove(std::vector<Shown *> &list, void *p) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == p) {
        delete list[i];
        list.erase(list.begin() + (long)i);
        return;
      }
  }
};
FakeDisplay *FakeDisplay::s = nullptr;

// The parameters start at 0 with the length the kind's table entry gives, so a pair's index must
// lie below it.
cEdFlowCmd Cmd(int kind, std::initializer_list<std::pair<int, int>> params, const char *text = "") {
  cEdFlowCmd c;
  c.m_byKind = (uint8_t)kind;
  c.m_nParam.assign(g_FlowCmdKinds[kind].nParams, 0);
  for (auto [i, v] : params) c.m_nParam.At(i) = v;
  c.m_strText = text;
  return c;
}

TEST(FlowHold, GameWaitHoldsItsTimeAndRemovesItsDisplay) {
  FlowWorld w;
  FakeDisplay d;
  cEdFlowCmd wait0 = Cmd(FLOWCMD_GAMEWAIT, {{0, 0}});
  CmdGameWait(&w.self, &wait0);
  cEdFlowCmd wait5 = Cmd(FLOWCMD_GAMEWAIT, {{0, 5}});
  CmdGameWait(&w.self, &wait5);
  ASSERT_EQ(d.holds.size(), 2u);
  EXPECT_EQ(d.holds[0].nFrames, 0);  // n frames hold for n + 1 displayed frames: one
  EXPECT_EQ(d.holds[0].nKind, 0);
  // Times are in tenths of a second at 6 frames each: 5 x 6 = 30.
  EXPECT_EQ(d.holds[1].nFrames, 30);
  EXPECT_EQ(d.holds[1].bKey, 0);
  EXPECT_TRUE(d.msgs.empty());
  // Times whose frames (x 6) pass the int range hold for its end.
  for (int32_t t : {INT32_MAX, INT32_MIN, 357913942, -357913942}) {
    cEdFlowCmd wait = Cmd(FLOWCMD_GAMEWAIT, {{0, t}});
    CmdGameWait(&w.self, &wait);
    EXPECT_EQ(d.holds.back().nFrames, t > 0 ? INT32_MAX : INT32_MIN) << t;
  }
}

TEST(FlowHold, TwoHeldMessagesInARowTheSecondOpensQuietly) {
  FlowWorld w;
  FakeDisplay d;
  cChara c;
  c.cCharaBase::InitFromDef(&w.def, 0, 0, 0);
  cEdFlow f;
  f.m_byTrigger = FLOWTRIGGER_NONE;
  // Parameter 8 holds the game for the message. Both commands stand in one flow, so the second is
  // run directly after the first.
  f.m_Cmd.push_back(Cmd(FLOWCMD_MESSAGE, {{8, 1}}, "one"));
  f.m_Cmd.push_back(Cmd(FLOWCMD_MESSAGE, {{8, 1}}, "two"));
  c.m_EdChara.m_Flows.push_back(f);
  c.BuildFlows(c.m_EdChara.m_Flows, 0, -1);
  w.scene.m_pCurChara = &c;
  c.m_vecFlowRun.At(0).Start(&c);
  for (int i = 0; i < 3; ++i) c.RunFlows(0);
  ASSERT_EQ(d.holds.size(), 2u);
  // The first message locks the key out for 10 frames and opens normally. The second follows on at
  // once, so it has no lockout and its quiet flag is set.
  EXPECT_EQ(d.holds[0].nLockout, 10);
  EXPECT_EQ(d.holds[0].bQuiet, 0);
  EXPECT_EQ(d.holds[1].nLockout, 0);
  EXPECT_EQ(d.holds[1].bQuiet, 1);
  EXPECT_TRUE(d.msgs.empty());
}

TEST(FlowHold, MessagesWithAnIdAreUpdatedClosedAndNotHeldUntilTheStageEnds) {
  FlowWorld w;
  FakeDisplay d;
  // Parameter 6 set to 1 keeps the message until the stage ends, so it stays in the list after the
  // call.
  cEdFlowCmd first = Cmd(FLOWCMD_MESSAGE, {{12, 1}, {13, 5}, {6, 1}}, "abc");
  CmdMessage(&w.self, &first, 0);
  ASSERT_EQ(d.msgs.size(), 1u);
  void *const before = d.msgs[0];
  cEdFlowCmd same = Cmd(FLOWCMD_MESSAGE, {{12, 1}, {13, 5}, {6, 1}}, "xyz");
  CmdMessage(&w.self, &same, 0);
  ASSERT_EQ(d.msgs.size(), 1u);
  EXPECT_EQ(d.msgs[0]->text, "xyz");
  cEdFlowCmd other = Cmd(FLOWCMD_MESSAGE, {{12, 1}, {13, 6}, {6, 1}}, "other");
  CmdMessage(&w.self, &other, 0);
  // A text of another size makes a new display. "other" was added in between, so the check on
  // place 0 shows that the new one was not simply appended.
  cEdFlowCmd longer = Cmd(FLOWCMD_MESSAGE, {{12, 1}, {13, 5}, {6, 1}}, "longer text");
  CmdMessage(&w.self, &longer, 0);
  ASSERT_EQ(d.msgs.size(), 2u);
  EXPECT_EQ(d.msgs[0]->text, "longer text");  // in the old one's place in the list
  (void)before;
  // Parameter 15 closes the message with the given ID; the one with ID 6 must survive.
  cEdFlowCmd close = Cmd(FLOWCMD_MESSAGE, {{12, 1}, {13, 5}, {15, 1}});
  CmdMessage(&w.self, &close, 0);
  ASSERT_EQ(d.msgs.size(), 1u);
  EXPECT_EQ(d.msgs[0]->text, "other");
  // Held, but shown until the stage ends: nothing to wait for.
  cEdFlowCmd stage = Cmd(FLOWCMD_MESSAGE, {{8, 1}, {6, 1}}, "stay");
  CmdMessage(&w.self, &stage, 0);
  EXPECT_TRUE(d.holds.empty());
  EXPECT_EQ(d.msgs.size(), 2u);
  // Timed and held: kind 1 for its time, no key.
  cEdFlowCmd timed = Cmd(FLOWCMD_MESSAGE, {{8, 1}, {6, 2}, {7, 3}}, "timed");
  CmdMessage(&w.self, &timed, 0);
  ASSERT_EQ(d.holds.size(), 1u);
  // 3 tenths of a second x 6 frames = 18.
  EXPECT_EQ(d.holds[0].nFrames, 18);
  EXPECT_EQ(d.holds[0].bKey, 0);
  // Once the scene is closing, the same command must not hold any more, so the count stays at 1.
  w.scene.m_bClosing = 1;
  CmdMessage(&w.self, &timed, 0);
  EXPECT_EQ(d.holds.size(), 1u);
}

TEST(FlowHold, EffectsArePlacedAndHeldForTheirFrames) {
  FlowWorld w;
  FakeDisplay d;
  cDbEffect e;
  e.m_nWidth = e.m_nHeight = 33;
  e.m_Frame.resize(3);  // three frames of 1/10 s
  g_Database.m_Effect.assign(2, e);
  // Cell 2, 1 times 32 dots gives the position 64,32, and 50 percent of 33 gives 16.5. Parameter 7
  // asks for the hold, which lasts 3 frames x 6 = 18.
  cEdFlowCmd half = Cmd(FLOWCMD_RUNEFFECT, {{0, 1}, {1, 3}, {2, 2}, {3, 1}, {6, 50}, {7, 1}});
  CmdRunEffect(&w.self, &half);
  ASSERT_EQ(d.effects.size(), 1u);
  EXPECT_EQ(d.effects[0], "1 64,32 17x17 hold");  // 16.5 rounded away from zero
  ASSERT_EQ(d.holds.size(), 1u);
  EXPECT_EQ(d.holds[0].nKind, 2);
  EXPECT_EQ(d.holds[0].nFrames, 18);
  // Effect number 0 shows nothing and clears the effects that are on the screen.
  cEdFlowCmd none = Cmd(FLOWCMD_RUNEFFECT, {{0, 0}});
  CmdRunEffect(&w.self, &none);
  EXPECT_TRUE(d.effects.empty());
  g_Database.m_Effect.clear();
}

// A scale no editor writes (a damaged file's) gives a huge effect, not one whose
// size wrapped round: at most 2^28 dots, the reach of an effect's position.
TEST(FlowHold, EffectScalesPastTheIntRangeStayHuge) {
  FlowWorld w;
  FakeDisplay d;
  cDbEffect e;
  e.m_nWidth = 32;
  e.m_nHeight = 2;
  g_Database.m_Effect.assign(2, e);
  cEdFlowCmd big = Cmd(FLOWCMD_RUNEFFECT, {{0, 1}, {1, 3}, {6, INT_MAX}});
  CmdRunEffect(&w.self, &big);
  cEdFlowCmd negative = Cmd(FLOWCMD_RUNEFFECT, {{0, 1}, {1, 3}, {6, INT_MIN}});
  CmdRunEffect(&w.self, &negative);
  ASSERT_EQ(d.effects.size(), 2u);
  // 2147483647 x 32 / 100 is past 2^28; x 2 / 100 is 42949672.94, rounded to 42949673.
  EXPECT_EQ(d.effects[0].substr(d.effects[0].find(' ', 2) + 1), "268435456x42949673");
  // The search starts behind the first space, so it finds the second, and what follows is the
  // size. The width is held at -2^28; -2147483648 x 2 / 100 is -42949672.96, rounded to -42949673.
  EXPECT_EQ(d.effects[1].substr(d.effects[1].find(' ', 2) + 1), "-268435456x-42949673");
  g_Database.m_Effect.clear();
}

TEST(FlowHold, PicturesByIdAndNumberZero) {
  FlowWorld w;
  FakeDisplay d;
  cEdFlowCmd a = Cmd(FLOWCMD_SHOWPICTURE, {{0, 1}, {7, 100}, {12, 1}, {13, 4}});
  // No ID, so showing it adds a picture instead of replacing one.
  cEdFlowCmd b = Cmd(FLOWCMD_SHOWPICTURE, {{0, 2}, {7, 100}});
  CmdShowPicture(&w.self, &a);
  CmdShowPicture(&w.self, &b);
  CmdShowPicture(&w.self, &a);  // ID 4 again: replaces the first in its place
  ASSERT_EQ(d.pics.size(), 2u);
  EXPECT_EQ(d.pics[0]->nId, 4);
  // Number 0 takes pictures away: with an ID only that one, without an ID all of them.
  cEdFlowCmd closeId = Cmd(FLOWCMD_SHOWPICTURE, {{0, 0}, {12, 1}, {13, 4}});
  CmdShowPicture(&w.self, &closeId);
  EXPECT_EQ(d.pics.size(), 1u);
  cEdFlowCmd all = Cmd(FLOWCMD_SHOWPICTURE, {{0, 0}});
  CmdShowPicture(&w.self, &b);
  CmdShowPicture(&w.self, &all);
  EXPECT_TRUE(d.pics.empty());
  // Held for the key, then taken away.
  cEdFlowCmd held = Cmd(FLOWCMD_SHOWPICTURE, {{0, 1}, {7, 100}, {10, 1}});
  CmdShowPicture(&w.self, &held);
  ASSERT_EQ(d.holds.size(), 1u);
  EXPECT_EQ(d.holds[0].nKind, 3);
  EXPECT_EQ(d.holds[0].bKey, 1);
  // The fake hold is over at once, so the picture is already gone when the call returns.
  EXPECT_TRUE(d.pics.empty());
  // A picture that cannot be loaded shows its box and ends the command.
  d.bPictureLoads = false;
  CmdShowPicture(&w.self, &held);
  EXPECT_EQ(d.holds.size(), 1u);
  ASSERT_EQ(w.Boxes().size(), 1u);
  // Asked again and again in the stage (a loop of it): the box is shown once.
  for (int i = 0; i < 5; ++i) CmdShowPicture(&w.self, &held);
  EXPECT_EQ(d.holds.size(), 1u);
  EXPECT_EQ(w.Boxes().size(), 1u);
}

// Messages and pictures that flows show and never take away stop at 256 on
// the screen: one more is not shown (nor held for), one that replaces another
// by its ID still is, and the report says so once.
TEST(FlowHold, MessagesAndPicturesStopAtTheirBoundOnTheScreen) {
  FlowWorld w;
  FakeDisplay d;
  ScopedTempCwd cwd{"display-bound"};
  // Given no new value, it only keeps the old path and restores it at the end, since ReportInit
  // below changes it.
  const ScopedValue<std::string> report{g_ReportPath};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  cEdFlowCmd msg = Cmd(FLOWCMD_MESSAGE, {{6, 1}, {8, 1}}, "stay");
  cEdFlowCmd pic = Cmd(FLOWCMD_SHOWPICTURE, {{0, 1}, {7, 100}, {10, 1}});
  cEdFlowCmd byId = Cmd(FLOWCMD_MESSAGE, {{12, 1}, {13, 5}, {6, 1}}, "again");
  cEdFlowCmd picById = Cmd(FLOWCMD_SHOWPICTURE, {{0, 1}, {7, 100}, {12, 1}, {13, 4}});
  // Both are shown while there is still room, so that later calls have something to replace by ID.
  CmdMessage(&w.self, &byId, 0);
  CmdShowPicture(&w.self, &picById);
  ASSERT_EQ(d.msgs.size(), 1u);
  ASSERT_EQ(d.pics.size(), 1u);
  // The fake keeps its displays in its own lists, so the scene's lists, which the bound is counted
  // on, are filled directly with empty entries.
  w.scene.m_lstMessage.resize(256);
  w.scene.m_lstPicture.resize(256);
  for (int i = 0; i < 3; ++i) {
    CmdMessage(&w.self, &msg, 0);
    CmdShowPicture(&w.self, &pic);
  }
  EXPECT_EQ(d.msgs.size(), 1u);
  EXPECT_EQ(d.pics.size(), 1u);
  EXPECT_TRUE(d.holds.empty());
  // Replacing by ID does not raise the number on the screen, so it works at the bound too.
  CmdMessage(&w.self, &byId, 0);
  CmdShowPicture(&w.self, &picById);
  ASSERT_EQ(d.msgs.size(), 1u);
  EXPECT_EQ(d.msgs[0]->text, "again");
  EXPECT_EQ(d.pics.size(), 1u);
  EXPECT_EQ(w.Boxes().size(), 0u);
  w.scene.m_lstMessage.clear();
  w.scene.m_lstPicture.clear();
  const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_NE(log.find("画面のメッセージが 256 を超えるので"), std::string::npos) << log;
  EXPECT_NE(log.find("画面のピクチャーが 256 を超えるので"), std::string::npos) << log;
  // Three refused messages and three refused pictures leave two lines in all, one for each sort.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
}

}  // namespace
