// A sound request costs the game thread little once it no longer waits for
// the window thread, but a flow can still ask for thousands a frame: each
// request of a command pays the frame's work, so that past the budget the rest
// of the frame's steps wait for the next frame, and the report says so once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/report.h"
#include "engine/engine_world.h"
#include "flow/flow_labels.h"
#include "flow/flow_run.h"
#include "platform/msg.h"
#include "test_support.h"

namespace {

std::vector<int> *g_pRequests = nullptr;

LRESULT RecordSounds(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_PLAY_SE && g_pRequests) g_pRequests->push_back((int)wParam);
  return 0;
}

// 効果音の再生 of database sound n, repeated by a loop side by side.
cEdFlow SoundLoop(int nTimes, int nSound) {
  cEdFlowCmd loop = TestCmd(FLOWCMD_LOOP, 0);
  loop.m_nParam.At(0) = nTimes;
  loop.m_nParam.At(1) = 1;
  cEdFlowCmd sound = Parallel(TestCmd(FLOWCMD_PLAYSOUND, 0));
  sound.m_nParam.At(0) = nSound;
  return TestAlwaysFlow({loop, sound});
}

struct SOUNDWORLD {
  ScopedTempCwd cwd{"sound-requests"};
  ScopedValue<std::string> report{g_ReportPath};
  ScopedValue<HWND> wnd{g_hMainWnd};
  std::vector<int> requests;
  EngineWorld w;
  SOUNDWORLD() {
    EXPECT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
    g_hMainWnd = CreateWindowHandle(RecordSounds);
    g_pRequests = &requests;
    w.Floor(12);
  }
  ~SOUNDWORLD() {
    g_pRequests = nullptr;
    DestroyWindow(g_hMainWnd);
  }
  std::string Text() { return ReadText(cwd.Dir() / "Report_Game.txt"); }
};

}  // namespace

// Eight flows of 4,000 sound requests: each pays 25 units for its step and 40
// for its request. With the player's guard the frame makes all 32,000. With a
// guard of 65,000 units it makes the steps that start below it: after the
// looks through the 8 flows (3 units each) and the first flow's own step (20),
// each grown by what the flows hold (x (32 MB + held) / 32 MB), and the checks
// of the 8 flows fired (5 each), together c (84 or more), at c, c + 65, ...:
// (65,000 - c + 64) / 65 of them (999 for c up to 129), and the rest wait.
TEST(SoundRequests, AFrameOfRequestsStopsAtTheGuard) {
  {
    SOUNDWORLD s;
    cEdChara &h = s.w.Hero(3, 11);
    for (int i = 0; i < 8; ++i) h.m_Flows.push_back(SoundLoop(4000, 2));
    s.w.Start(1);
    s.requests.clear();
    s.w.Frame();
    EXPECT_EQ(s.requests.size(), 32000u);
    EXPECT_EQ(s.Text(), "");
  }
  const ScopedValue<int64_t> guard{g_nFrameWorkGuard, 65000};
  SOUNDWORLD s;
  cEdChara &h = s.w.Hero(3, 11);
  for (int i = 0; i < 8; ++i) h.m_Flows.push_back(SoundLoop(4000, 2));
  s.w.Start(1);
  const int64_t S = int64_t(32) << 20, H = std::min(g_nFlowBytesHeld, int64_t(128) << 20);
  const int64_t c = 8 * (3 * (S + H) / S) + 20 * (S + H) / S + 8 * 5;
  for (int f = 0; f < 5; ++f) {
    s.requests.clear();
    s.w.Frame();
    ASSERT_EQ(s.w.scene->m_nState, 2) << f;
    if (f == 0) {
      EXPECT_EQ((int64_t)s.requests.size(), (65000 - c + 64) / 65);
    }
    EXPECT_LE(s.requests.size(), 1000u) << f;
    EXPECT_GT(s.requests.size(), 0u) << f;
    EXPECT_EQ(std::count(s.requests.begin(), s.requests.end(), 18), (std::ptrdiff_t)s.requests.size()) << f;
  }
  const std::string log = s.Text();
  EXPECT_EQ(CountOf(log, "\r\n"), 1) << log;
  EXPECT_EQ(CountOf(log, "1 フレームの処理の量が 65000 を超えた"), 1) << log;
}

// What a game asks of a frame, fifty sounds, plays whole in its frame.
TEST(SoundRequests, AGamesFrameOfSoundsPlaysWhole) {
  SOUNDWORLD s;
  s.w.Hero(3, 11).m_Flows.push_back(SoundLoop(50, 3));
  s.w.Start(1);
  s.w.Frame();
  EXPECT_EQ(s.requests, std::vector<int>(50, 19));
  EXPECT_EQ(s.Text(), "");
}
