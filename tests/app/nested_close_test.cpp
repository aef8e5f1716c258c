// Closing the main window while play is held in a nested loop: a held
// message, a game wait, an extra-life display of the tally, the ranking name
// dialog and the ranking display. The window's own close handling runs on this
// thread (the UI thread); play runs on thGame as in the program. Every case
// must end with the window gone and every thread collected, none terminated.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <string>

#include "app/scenes/game.h"
#include "app/scenes/play_end_shell.h"
#include "app/scenes/save_data.h"
#include "app/shell/shell_hooks.h"
#include "close_window.h"
#include "engine/engine_world.h"
#include "engine/nested_loops.h"
#include "platform/fs.h"
#include "platform/window.h"

namespace {

struct CloseCase {
  const char *name;
  void (*begin)(cPlayScene &scene);  // on thGame at its second frame; may block in a nested loop
  cThread *pLoop;                    // the window is closed once this loop runs (null: the case closes itself)
};
void PrintTo(const CloseCase &c, std::ostream *os) { *os << c.name; }
const CloseCase *s_pCase = nullptr;

unsigned GameBody(void *) {
  for (int n = 0;; ++n) {
    MSG m;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) return 1;
      continue;
    }
    if (n == 1)
      s_pCase->begin(*g_PlayScene);
    else
      g_PlayScene->Main();
    Sleep(1);
  }
}

void HoldMessage(cPlayScene &s) {
  s.m_Wait.Set(1, 1, 0, 0);
  g_FlowDisplay.pfnHold(1);
}
void HoldGameWait(cPlayScene &s) {
  s.m_Wait.Set(0, 0, 1000000, 0);
  g_FlowDisplay.pfnHold(0);
}
void TallyLives(cPlayScene &s) {
  PLAYSAVE *save = g_PlayShell.pfnSave();
  save->nScore = 950;
  save->nStageScore = 300;
  save->nLives = 3;
  g_SystemData.m_bExtraLife = 1;
  g_SystemData.m_nExtraLifeScore = 100;
  s.EndPlay();
  s.m_nState = 4;
}
int s_nEntryMode = 1;
void EnterRanking(cPlayScene &s) {
  s.m_bRankIn = 1;
  s.m_bRankDone = 0;
  s.m_vecRankPlace = {0, -1, -1, -1, -1};
  s.m_vecRankValue = {100, 0, 0, 0, 0};
  s.EnterRanking();
  s.m_nState = 4;
}
// The message's flow ends the stage in the same frame: the tally's extra life
// comes after the close was asked for.
void HoldMessageThenTally(cPlayScene &s) {
  HoldMessage(s);
  TallyLives(s);
}
void NameEntryThenRanking(cPlayScene &s) {
  s_nEntryMode = 0;
  EnterRanking(s);
}

// The name dialog as the window thread runs it: modal, and closed over by the
// player at once. It ends when the window has gone.
std::atomic<int> s_nNameDialogs{0};
void NameDialogClosedAtOnce() {
  ++s_nNameDialogs;
  PostMessageA(g_hMainWnd, WM_CLOSE, 0, 0);
  for (int n = 0; n < 20000 && g_MainWnd.m_hWnd; ++n) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage((int)m.wParam);
        return;
      }
      DispatchMessageA(&m);
    }
    Sleep(1);
  }
}

int One() { return 1; }
int EntryMode() { return s_nEntryMode; }
void PacedFrame() { Sleep(1); }
void NoFrame() {}
void NoInput(cVector<cInput> &inputs) {
  if (!inputs.empty()) inputs.At(0).m_wButton = 0;
}
void NoRanking(int, int, int, int) {}
void NoPanel(int, int, const int *) {}
int NotSaved() { return 1; }

class NestedClose : public ::testing::TestWithParam<CloseCase> {
protected:
  NestedClose() {
    w.Hero(2, 5);
    w.Floor(7);
    w.Start();
    FillPlayEndShell();
    PLAYSHELL &s = g_PlayShell;
    m_SaveRanking = s.pfnSaveRanking;
    s.pfnWaitFrame = PacedFrame;
    s.pfnPresent = NoFrame;
    s.pfnUpdateInput = NoInput;
    s.pfnAppActive = One;
    s.pfnRankingOn = One;
    s.pfnRankEntryMode = EntryMode;
    s.pfnDrawRanking = NoRanking;
    s.pfnDrawResultPanel = NoPanel;
    s.pfnSaveRanking = NotSaved;
    g_ShellHooks.RunNameDialog = NameDialogClosedAtOnce;
    s_nEntryMode = 1;
  }

  EngineWorld w;
  int (*m_SaveRanking)() = nullptr;  // the shell's own writer of the ranking file
  ScopedValue<SHELLHOOKS> m_Hooks{g_ShellHooks};
  TestMainWindow m_Window{MainWndProc};
};

TEST_P(NestedClose, EndsWithTheWindowGoneAndEveryThreadCollected) {
  const CloseCase &c = GetParam();
  s_pCase = &c;
  const int nTerminations = g_nThreadTerminations;
  s_nNameDialogs = 0;
  ASSERT_EQ(thGame.Create(GameBody, nullptr), 1);
  bool bClosed = false;
  const bool bQuit = TestMainWindow::PumpUntilGone(c.pLoop, &bClosed);
  EXPECT_TRUE(bQuit) << c.name;
  // The close came while the loop ran (or over the name dialog).
  EXPECT_TRUE(c.pLoop ? bClosed : s_nNameDialogs == 1) << c.name;
  if (!bQuit) thGame.Exit();  // the deadline passed: stop it before the scene goes
  EXPECT_EQ(g_hMainWnd, nullptr) << c.name;
  for (cThread *th : {&thGame, &thPause, &thRanking, &thLoadStage}) EXPECT_EQ(th->m_hThread.load(), nullptr) << c.name;
  EXPECT_EQ(g_nThreadTerminations - nTerminations, 0) << c.name;
}

// The name dialog as the window thread runs it, answered with a name: the game's
// threads are held meanwhile, and go on once it has closed.
void NameDialogAnswered() {
  ++s_nNameDialogs;
  if (g_PlayScene) g_PlayScene->m_strRankName = "abc";
}

// A ranking entered through the name dialog whose file the disk refuses: the box that
// says so is shown by the window thread (the boxes are), asked for by the game thread
// after the dialog gave the held threads back, and play goes on to the ranking's
// display, which the close then ends. The file keeps every byte.
TEST_F(NestedClose, ARankingThatCannotBeWrittenIsToldByTheWindowThreadAfterTheNameDialog) {
  static const CloseCase kCase = {"ranking that cannot be written", NameEntryThenRanking, &thRanking};
  s_pCase = &kCase;
  s_nNameDialogs = 0;
  ScopedTempCwd cwd("ranking_unwritten");
  const std::string held = "the ranking as it was";
  cwd.Write("user_data/challenge/c01.rkg", held);
  FlushPathCache();
  // The challenge's first stage: its ranking is user_data\challenge\c01.rkg.
  ScopedValue<int> mode(g_Game.m_nPlayMode, 1);
  ScopedValue<std::string> stage(g_SaveData.m_strStagePath, "data\\lvlx\\c01.");
  g_PlayShell.pfnSaveRanking = m_SaveRanking;
  g_ShellHooks.RunNameDialog = NameDialogAnswered;
  ScopedMessageBoxScript boxes({}, true);
  // Every write fails at its end, as on a full disk, until the test is over.
  struct FullDisk {
    FullDisk() {
      FsFaults fault;
      fault.beforeCommit = [](const char *) { return false; };
      fault.commitErrno = ENOSPC;
      SetFsFaults(fault);
    }
    ~FullDisk() { ResetFsFaults(); }
  } full;

  ASSERT_EQ(thGame.Create(GameBody, nullptr), 1);
  bool bClosed = false;
  const bool bQuit = TestMainWindow::PumpUntilGone(&thRanking, &bClosed);
  if (!bQuit) thGame.Exit();
  EXPECT_TRUE(bQuit) << "the threads did not end";
  EXPECT_TRUE(bClosed) << "the ranking's display did not come";
  EXPECT_EQ(s_nNameDialogs, 1);
  const std::vector<MessageBoxRecord> log = GetMessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(SJISToUTF8(log[0].text), u8"ランキングの保存に失敗しました。\nuser_data\\challenge\\c01.rkg: No space left on "
                                     u8"device\nファイルの内容は変わっていません。");
  EXPECT_EQ(log[0].threadId, GetCurrentThreadId()) << "the box was not shown by the window thread";
  EXPECT_EQ(ReadText("user_data/challenge/c01.rkg"), held);
}

const CloseCase kCases[] = {
    {"held message", HoldMessage, &thPause},
    {"game wait", HoldGameWait, &thPause},
    {"extra-life display", TallyLives, &thPause},
    {"held message then a tally", HoldMessageThenTally, &thPause},
    {"ranking display", EnterRanking, &thRanking},
    {"ranking name dialog", NameEntryThenRanking, nullptr},
};

INSTANTIATE_TEST_SUITE_P(EachNestedLoop, NestedClose, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CloseCase> &info) {
                           std::string s;
                           for (const char *p = info.param.name; *p; ++p)
                             if (std::isalnum((unsigned char)*p)) s += *p;
                           return s;
                         });

}  // namespace
