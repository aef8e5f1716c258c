// The colour animation's ping-pong step.
#include <gtest/gtest.h>

#include "engine/palette_animation.h"

namespace {

TEST(StepPingPong, TurnsAtTheEndsWithoutReachingThem) {
  const struct {
    int value, falling, step, wantValue, wantFalling, wantCycle;
  } rows[] = {
      {250, 0, 10, 250, 1, 0},  // would pass the top: undone, now falling
      {100, 0, 10, 110, 0, 0},
      {100, 1, 10, 90, 1, 0},
      {5, 1, 10, 5, 0, 1},  // would pass the bottom: a full cycle
  };
  for (const auto &r : rows) {
    int v = r.value, f = r.falling;
    EXPECT_EQ(StepPingPong(&v, &f, r.step, 0, 255), r.wantCycle);
    EXPECT_EQ(v, r.wantValue);
    EXPECT_EQ(f, r.wantFalling);
  }
}

}  // namespace
