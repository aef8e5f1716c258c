// Closing the main window while the game thread is in the middle of a long
// frame. The window's close handling runs on this thread (the UI thread) and
// play on thGame, as in the program. The game thread must leave its frame at
// its next command step and end, and nothing of play may be destroyed while it
// still runs; a thread that cannot be stopped ends the program where it is.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/scenes/play_end_shell.h"
#include "close_window.h"
#include "core/globals.h"
#include "core/report.h"
#include "data/stage_data.h"
#include "engine/engine_world.h"
#include "flow/status_op.h"
#include "scripted_run.h"

namespace {

// The frame's flow: ループ over a counting コードの実行 and a BGMの再生, both
// side by side, so that one frame runs every pair. Each music request is one the
// game thread sends to the window thread and waits for. 4,000 commands: the
// loop's copies stay below the 4,096 a loop is cut at.
constexpr int kPairs = 2000;
// The music request during which the window is asked to close.
constexpr int kCloseAtRequest = 100;

std::atomic<int> s_nRequests{0};

// The main window's procedure, with the player's close arriving while the
// window thread handles one of the frame's music requests (the music itself is
// not played: there is no music manager here).
LRESULT CloseDuringARequest(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PLAY_BGM) {
    if (++s_nRequests == kCloseAtRequest) MainWndProc(hWnd, WM_CLOSE, 0, 0);
    return 0;
  }
  return MainWndProc(hWnd, msg, wParam, lParam);
}

// The game thread's loop: frames until WM_QUIT.
unsigned PlayFrames(void *) {
  for (;;) {
    MSG m;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) return 1;
      continue;
    }
    g_PlayScene->Main();
  }
}

cEdFlowCmd LoopOfNext(int nCount, int nLength) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_LOOP, 0));
  c.m_nParam.At(0) = nCount;
  c.m_nParam.At(1) = nLength;
  return c;
}
cEdFlowCmd Code(const char *text) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_RUNCODE, 0));
  c.m_strText = text;
  return c;
}
cEdFlowCmd Music(int n) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_PLAYBGM, 0));
  c.m_nParam.At(0) = n;
  return c;
}

void PacedFrame() { Sleep(1); }
void NoFrame() {}
int One() { return 1; }

// ゲームウエイト of about an hour: the frame is held in the pause loop until the close.
cEdFlowCmd LongGameWait() {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_GAMEWAIT, 0));
  c.m_nParam.At(0) = 32767;
  return c;
}

class LongFrameClose : public ::testing::Test {
protected:
  LongFrameClose() {
    w.Floor(7);
    FillPlayEndShell();
    g_PlayShell.pfnWaitFrame = PacedFrame;
    g_PlayShell.pfnPresent = NoFrame;
    g_PlayShell.pfnAppActive = One;
    g_PlayShell.pfnPlayStageBgm = PlayStageBgm;
  }

  // The hero carries the flow; play runs on thGame while this thread handles the
  // window's messages, closing it once pLoop runs (null: the frame's music requests
  // close it), until the window has gone. False when the deadline passed.
  bool Play(const cEdFlow &flow, cThread *pLoop) {
    w.Hero(2, 5).m_Flows.push_back(flow);
    w.Start();
    g_CommonVars.At(1) = 0;
    s_nRequests = 0;
    if (!thGame.Create(PlayFrames, nullptr)) return false;
    if (TestMainWindow::PumpUntilGone(pLoop)) return true;
    thGame.Exit();  // stopped before the scene goes
    return false;
  }
  // Every thread collected, none terminated or left running, the window gone.
  void ExpectACleanEnd() {
    for (cThread *th : {&thGame, &thPause, &thRanking, &thLoadStage}) EXPECT_EQ(th->m_hThread.load(), nullptr);
    EXPECT_EQ(g_nThreadTerminations - m_nTerminations, 0);
    EXPECT_EQ(ThreadsLeftRunning(), m_nLeftRunning);
    EXPECT_EQ(g_hMainWnd, nullptr);
  }

  const int m_nTerminations = g_nThreadTerminations;
  const int m_nLeftRunning = ThreadsLeftRunning();
  EngineWorld w;
  ScopedValue<cVector<int32_t>> m_Vars{g_CommonVars};
  TestMainWindow m_Window{CloseDuringARequest};
};

TEST_F(LongFrameClose, TheFrameLeavesAtItsNextStepAndTheWindowGoesOnceTheThreadHasEnded) {
  ASSERT_TRUE(Play(TestAlwaysFlow({LoopOfNext(kPairs, 2), Code("C1 = C1 + 1"), Music(1)}), nullptr));
  // The count of the pair that was playing when the close came, and no step after
  // it: the frame's other 1,900 pairs were left undone.
  EXPECT_EQ(g_CommonVars.At(1), kCloseAtRequest);
  EXPECT_EQ(s_nRequests, kCloseAtRequest);
  ExpectACleanEnd();
}

// The close ends the wait first; the frame it held then leaves its work undone
// too, and the next frame's close ends the program.
TEST_F(LongFrameClose, AFrameHeldInTheWaitLeavesItsRestUndoneOnceTheCloseEndedTheWait) {
  ASSERT_TRUE(Play(TestAlwaysFlow({LongGameWait(), LoopOfNext(kPairs, 1), Code("C1 = C1 + 1")}), &thPause));
  EXPECT_EQ(g_CommonVars.At(1), 0);
  ExpectACleanEnd();
}

// A game thread that looks at nothing: no step, no message call, no wait (the flag
// is never set).
std::atomic<bool> s_bDeafRelease{false};
unsigned DeafGame(void *) {
  while (!s_bDeafRelease) {
  }
  return 1;
}

// It cannot be stopped: the program ends with its own exit code and a report
// line, without destroying what the thread may still use.
TEST(LongFrameCloseDeathTest, AGameThreadThatWillNotStopEndsTheProgramWhereItIs) {
  // Forked where it stands: the child's report log is the one read below.
  ScopedValue<std::string> style{::testing::FLAGS_gtest_death_test_style, std::string("fast")};
  ScopedTempCwd cwd("deaf_game");
  const std::string report = (cwd.Dir() / "Report_Game.txt").string();
  auto run = [&] {
    StartReportLog(report.c_str());
    g_InitDone = 1;
    g_SystemIni.WindowMode = 0;
    g_hMainWnd = CreateWindowHandle(MainWndProc);
    thGame.Create(DeafGame, nullptr);
    MainWndProc(g_hMainWnd, WM_CLOSE, 0, 0);
    std::fprintf(stderr, "the close came back\n");
    std::_Exit(0);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "a thread did not stop when asked");
  const std::string log = ReadText(report);
  EXPECT_NE(log.find("did not stop when asked; it is left running\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("the program ends without taking the game down\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
}

// The player on a stage whose frames are long: eight flows of ループ 4000 over a
// コードの実行 that writes outside its table. The first bad access logs its line
// and asks the window to close, which it does while the frame goes on.
TEST(LongFrameCloseRun, TheCloseEndsThePlayerWithItsExitCodeAndTheReportLogWhole) {
  ScriptedGame game("long_frame");
  ASSERT_TRUE(game.EditRecord<cStageData>("data\\lvlx\\stage1.lvlx_782", [](cStageData &st) {
    cEdChara &hero = st.m_PlacedCharas.At(st.FindHero());
    for (int i = 0; i < 8; ++i) hero.m_Flows.push_back(TestAlwaysFlow({LoopOfNext(4000, 1), Code("C-1 = 1")}));
  }));
  SCRIPT s;
  s.args = {"data\\lvlx\\stage1.lvlx"};
  s.env = {"QUORVANE_SHOW=5"};  // play from the first frame, without the start signs
  RUN r = game.Run(s);
  ASSERT_FALSE(r.bTimedOut);
  EXPECT_EQ(r.nExit, 0) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  const std::string report = game.Report();
  EXPECT_NE(report.find("err V[-1]"), std::string::npos) << report;
  EXPECT_EQ(report.find("did not stop"), std::string::npos) << report;
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
  EXPECT_EQ(CountOf(report, "\n"), CountOf(report, "\r\n"));
}

}  // namespace
