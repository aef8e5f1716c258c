// The demo game's clockwork chara, traced: its flows act on a played stage.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "demo_game.h"
#include "test_support.h"

namespace {

// The values a trace printed for one key, in frame order.
std::vector<std::string> Values(const std::string &out, const std::string &key) {
  std::vector<std::string> v;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + " = ", 0) == 0) v.push_back(line.substr(key.size() + 3));
  return v;
}

TEST(FlowTrace, TheClockworkCharaActsOnTheDemoStages) {
  DemoGame g;
  for (const char *stage : {"default/lvlx/stage1.lvlx_782", "default/lvlx/stage2.lvlx_782"}) {
    RUN r = RunProgram("qv_trace", {"--check-index", "--frames", "400", g.Dir(), stage});
    ASSERT_EQ(r.nExit, 0) << stage << r.err;
    const std::vector<std::string> items = Values(r.out, "items");
    const std::vector<std::string> rand = Values(r.out, "rand");
    ASSERT_EQ(items.size(), 400u) << stage;
    // Its summons add coins, and its code draws random numbers every round.
    EXPECT_GT(std::stoi(items.back()), std::stoi(items.front())) << stage;
    EXPECT_GT(std::set<std::string>(rand.begin(), rand.end()).size(), 2u) << stage;
  }
}

}  // namespace
