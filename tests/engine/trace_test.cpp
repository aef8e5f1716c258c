#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "demo_game.h"
#include "test_support.h"

namespace {

std::string LastLine(const std::string &out) {
  size_t end = out.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  size_t start = out.rfind('\n', end);
  return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Walk right, shooting in bursts: the enemy falls and the goal clears the stage.
std::string WalkAndShoot() {
  std::string s;
  for (int i = 0; i < 30; ++i) s += "10 right+b2\n10 right\n";
  return s;
}

}  // namespace

TEST(Trace, DemoStagesPrintFrames) {
  DemoGame g;
  for (const char *stage : {"default/lvlx/stage1.lvlx_782", "default\\lvlx\\stage2.lvlx_782"}) {
    RUN r = RunProgram("qv_trace", {"--frames", "30", g.Dir(), stage});
    EXPECT_EQ(r.nExit, 0) << stage << r.err;
    EXPECT_NE(r.out.find("frame = 30\nstate = 2\nhero.x = "), std::string::npos) << stage;
    EXPECT_EQ(LastLine(r.out), "end = frames") << stage;
  }
}

TEST(Trace, WalkingToTheGoalClearsAndRunsRepeat) {
  DemoGame g;
  std::string keys = g.Keys(WalkAndShoot());
  std::vector<std::string> args = {"--keys", keys, g.Dir(), "default/lvlx/stage1.lvlx_782"};
  RUN a = RunProgram("qv_trace", args);
  RUN b = RunProgram("qv_trace", args);
  ASSERT_EQ(a.nExit, 0) << a.err;
  EXPECT_EQ(LastLine(a.out), "end = clear");
  EXPECT_NE(a.out.find("score = 100"), std::string::npos);
  EXPECT_EQ(a.out, b.out);
}

TEST(Trace, RefusesWhatItCannotLoad) {
  DemoGame g;
  RUN missing = RunProgram("qv_trace", {g.Dir(), "default/lvlx/none.lvlx_782"});
  EXPECT_NE(missing.nExit, 0);
  EXPECT_NE(missing.err.find("qv_trace: "), std::string::npos);
  RUN badKeys = RunProgram("qv_trace", {"--keys", g.Keys("10 jump\n"), g.Dir(),
                            "default/lvlx/stage1.lvlx_782"});
  EXPECT_NE(badKeys.nExit, 0);
  RUN unknown = RunProgram("qv_trace", {"--fast", g.Dir(), "x"});
  EXPECT_NE(unknown.nExit, 0);
  RUN help = RunProgram("qv_trace", {"--help"});
  EXPECT_EQ(help.nExit, 0);
  EXPECT_NE(help.out.find("usage: qv_trace"), std::string::npos);
}
