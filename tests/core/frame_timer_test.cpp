#include <gtest/gtest.h>

#include "core/frame_timer.h"

namespace {

DWORD s_now = 0;
DWORD FakeClock() { return s_now; }
bool D3DOn() { return true; }

class FrameTiming : public ::testing::Test {
protected:
  void SetUp() override {
    SetTestClock(FakeClock);
    ResetFrameTimers();
    g_pfnFrameTimerD3DActive = D3DOn;
  }
  void TearDown() override {
    SetTestClock(nullptr);
    g_pfnFrameTimerD3DActive = nullptr;
  }
};

TEST_F(FrameTiming, FrameTimerSchedulesFromRelease) {
  // Also across the clock's wrap.
  for (DWORD t : {DWORD(1000), DWORD(0xFFFFFFF0u)}) {
    ResetFrameTimers();
    s_now = t;
    EXPECT_TRUE(FrameTimer(60));
    s_now = t + 5;
    EXPECT_FALSE(FrameTimer(60));
    s_now = t + 16;
    EXPECT_TRUE(FrameTimer(60));
    s_now = t + 31;
    EXPECT_FALSE(FrameTimer(60));
    s_now = t + 32;
    EXPECT_TRUE(FrameTimer(60));
  }
  EXPECT_TRUE(FrameTimer(0));
  EXPECT_TRUE(FrameTimer(0));
}

TEST_F(FrameTiming, OneSecPacerCatchesUpWithinItsWindow) {
  s_now = 500;
  EXPECT_TRUE(FrameTimer_OneSec(60, 0, nullptr));  // frame 0 of the window
  EXPECT_FALSE(FrameTimer_OneSec(60, 0, nullptr));
  s_now = 500 + 17 + 40;  // 40 ms after frame 1 was due
  EXPECT_TRUE(FrameTimer_OneSec(60, 0, nullptr));
  EXPECT_TRUE(FrameTimer_OneSec(60, 0, nullptr));
  EXPECT_TRUE(FrameTimer_OneSec(60, 0, nullptr));
  EXPECT_FALSE(FrameTimer_OneSec(60, 0, nullptr));
  EXPECT_TRUE(FrameTimer_OneSec(0, 0, nullptr));
  g_pfnFrameTimerD3DActive = nullptr;
  EXPECT_TRUE(FrameTimer_OneSec(60, 0, nullptr));
}

TEST_F(FrameTiming, OneSecWindowRestartsAtActualTime) {
  s_now = 0;
  for (int i = 0; i < 60; ++i) {
    s_now = (DWORD)(i * 17);  // each frame just after it is due
    ASSERT_TRUE(FrameTimer_OneSec(60, 0, nullptr)) << i;
  }
  // The 60th release closed the window at its own time; the next is due at once.
  EXPECT_TRUE(FrameTimer_OneSec(60, 0, nullptr));
  EXPECT_FALSE(FrameTimer_OneSec(60, 0, nullptr));
}

TEST_F(FrameTiming, WaitsSayWhenTheNextFrameIsReleased) {
  // Sleeping the wait and asking again releases the frame; asking a millisecond before
  // does not.
  for (DWORD t : {DWORD(1000), DWORD(0xFFFFFFF0u)}) {
    ResetFrameTimers();
    s_now = t;
    EXPECT_EQ(FrameTimerWait(60), 0u);  // nothing released yet
    ASSERT_TRUE(FrameTimer(60));
    s_now = t + 5;
    EXPECT_EQ(FrameTimerWait(60), 11u);
    s_now += 10;
    EXPECT_FALSE(FrameTimer(60));
    s_now += FrameTimerWait(60);
    EXPECT_TRUE(FrameTimer(60));
    EXPECT_EQ(FrameTimerWait(0), 0u);
  }
  s_now = 500;
  EXPECT_EQ(FrameTimer_OneSecWait(60), 0u);
  ASSERT_TRUE(FrameTimer_OneSec(60, 0, nullptr));
  for (int frame = 1; frame < 70; ++frame) {
    // The window of 60 frames restarts at the time its last frame went: due at once.
    DWORD wait = FrameTimer_OneSecWait(60);
    ASSERT_EQ(wait == 0, frame == 60) << frame;
    if (wait) {
      s_now += wait - 1;
      ASSERT_FALSE(FrameTimer_OneSec(60, 0, nullptr)) << frame;
      s_now += 1;
    }
    ASSERT_TRUE(FrameTimer_OneSec(60, 0, nullptr)) << frame;
  }
  s_now += 100;  // late: due at once
  EXPECT_EQ(FrameTimer_OneSecWait(60), 0u);
  g_pfnFrameTimerD3DActive = nullptr;
  EXPECT_EQ(FrameTimer_OneSecWait(60), 0u);
}

TEST_F(FrameTiming, TickCounter) {
  EXPECT_EQ(TickCounter(0, 60), 0);
  EXPECT_EQ(TickCounter(2, 60), 1);
  for (int i = 1; i < 60; ++i) ASSERT_EQ(TickCounter(1, 60), 0) << i;
  EXPECT_EQ(TickCounter(2, 60), 0);
  EXPECT_EQ(TickCounter(1, 60), 1);
  EXPECT_EQ(TickCounter(2, 60), 1);
}

TEST_F(FrameTiming, GetFpsClosesWindowAfterOneSecond) {
  s_now = 100;
  for (int i = 0; i < 59; ++i) GetFps(1);
  EXPECT_EQ(GetFps(0), 0);
  s_now = 1100;
  EXPECT_EQ(GetFps(1), 59);
  EXPECT_EQ(GetFps(0), 59);
}

TEST_F(FrameTiming, ElapsedTime) {
  s_now = 10;
  MarkTime();
  s_now = 25;
  EXPECT_EQ(GetElapsedTime(0), 1u);
  EXPECT_EQ(GetElapsedTime(1), 15u);
  s_now = 99;
  EXPECT_EQ(GetElapsedTime(0), 15u);
}

}  // namespace
