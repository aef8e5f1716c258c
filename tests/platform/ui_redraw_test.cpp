// A dialog, box or file dialog that stands still costs nothing: after a change its
// picture is drawn a few times (so that the drawing settles), at most about 60 times a
// second, and then not again until the next change.
#include <gtest/gtest.h>

#include "platform/base.h"
#include "platform/present.h"
#include "platform/ui_internal.h"
#include "platform/window_internal.h"

namespace {

int s_nDrawn = 0;
DWORD s_dwNow = 1000;

void CountDrawing(SDL_Renderer *) { ++s_nDrawn; }
bool AlwaysUp() { return true; }
DWORD FakeNow() { return s_dwNow; }

struct ScopedDrawCounter {
  bool bOpen = HostOpenWindow("redraw", 64, 48, false, false);
  ScopedDrawCounter() {
    s_nDrawn = 0;
    HostSetOverlay(AlwaysUp, CountDrawing);
    SetTestClock(FakeNow);
  }
  ~ScopedDrawCounter() {
    SetTestClock(nullptr);
    HostSetOverlay(nullptr, nullptr);
    HostCloseWindow();
  }
};

// Idle turns of a modal loop, msEach apart on the fake clock.
void IdleTurns(int n, int msEach) {
  for (int i = 0; i < n; ++i) {
    s_dwNow += (DWORD)msEach;
    ui::RedrawNow();
  }
}

TEST(DialogRedraw, AStillDialogIsDrawnOnlyAfterAChange) {
  ScopedDrawCounter counter;
  ASSERT_TRUE(counter.bOpen);
  ui::RequestRedraw();
  IdleTurns(100, 16);
  EXPECT_EQ(s_nDrawn, 3);  // a change: three drawings
  IdleTurns(1000, 16);
  EXPECT_EQ(s_nDrawn, 3);  // sixteen seconds standing still: none
  ui::RequestRedraw();
  IdleTurns(100, 16);
  EXPECT_EQ(s_nDrawn, 6);
  // Turns 1 ms apart: a drawing at most every 15 ms.
  ui::RequestRedraw();
  IdleTurns(30, 1);
  EXPECT_EQ(s_nDrawn, 8);
}

}  // namespace
