#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/stage_fixture.h"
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

// Random stages of block charas that flows warp, scale and remove in the
// middle of the other charas' turns, played with every answer of the
// block-chara index checked against a walk of the chara list (a difference
// ends the program with both answers).
TEST(Trace, CrowdStagesPlayWithTheBlockCharaIndexCheckingItself) {
  DemoGame g;
  RUN made = RunProgram("qv_demo", {"--crowd-stages", "4", g.Dir() + "/crowd"});
  ASSERT_EQ(made.nExit, 0) << made.err;
  const std::string keys = g.Keys("40 right\n10 right+b1\n40 right\n30 left\n");
  for (const char *stage : {"crowd/crowd-0000.lvlx_782", "crowd/crowd-0001.lvlx_782", "crowd/crowd-0002.lvlx_782",
                            "crowd/crowd-0003.lvlx_782"}) {
    RUN r = RunProgram("qv_trace", {"--check-index", "--frames", "150", "--keys", keys, g.Dir(), stage});
    EXPECT_EQ(r.nExit, 0) << stage << r.err;
    EXPECT_EQ(r.err.find("block-chara index"), std::string::npos) << stage << r.err;
    EXPECT_NE(r.out.find("frame = 1\n"), std::string::npos) << stage;
  }
}

// The demo game's stages pay about what their frames cost: the price check
// times every play frame, flags none, and the trace is the trace without it.
TEST(Trace, ThePriceCheckFindsTheDemoStagesFair) {
  DemoGame g;
  const std::string keys = g.Keys(WalkAndShoot());
  for (const char *stage : {"default/lvlx/stage1.lvlx_782", "default/lvlx/stage2.lvlx_782"}) {
    RUN plain = RunProgram("qv_trace", {"--frames", "200", "--keys", keys, g.Dir(), stage});
    RUN r = RunProgram("qv_trace", {"--check-price", "--frames", "200", "--keys", keys, g.Dir(), stage});
    EXPECT_EQ(r.nExit, 0) << stage << r.err;
    EXPECT_NE(r.err.find("play frames fair"), std::string::npos) << stage << r.err;
    EXPECT_EQ(r.err.find("underpaid"), std::string::npos) << stage << r.err;
    EXPECT_EQ(r.err.find("overpaid"), std::string::npos) << stage << r.err;
    EXPECT_EQ(r.out, plain.out) << stage;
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

// A stage written into the demo game's records by the data layer's writer: the
// floor stage's hero alone, standing (bPit 0) or over a gap in the floor under it.
std::string WriteStage(const char *name, int nTimeLimit, bool bPit) {
  ScopedDataVersion v;
  cStageData s;
  MakeFloorStage(s);
  s.m_PlacedCharas.resize(1);
  s.m_PlacedItems.clear();
  if (bPit) s.m_PlacedBlocks.erase(s.m_PlacedBlocks.begin(), s.m_PlacedBlocks.begin() + 5);
  s.m_bTimeLimit = nTimeLimit > 0;
  s.m_nTimeLimit = nTimeLimit;
  s.m_nSpeedLevel = 1;
  s.m_nLimitX = s.m_nWidth * 32;
  s.m_nLimitY = s.m_nHeight * 32;
  std::string rel = std::string("default\\lvlx\\") + name + ".lvlx_782";
  EXPECT_EQ(s.SaveFile(("game\\" + rel).c_str()), 1) << name;
  return rel;
}

// The frame numbers of the blocks whose state line is n.
std::vector<int> FramesInState(const std::string &out, int n) {
  std::vector<int> frames;
  const std::string state = "state = " + std::to_string(n) + "\n";
  for (size_t at = out.find("frame = "); at != std::string::npos; at = out.find("frame = ", at + 1)) {
    size_t line = out.find('\n', at);
    if (out.compare(line + 1, state.size(), state) == 0) frames.push_back(std::atoi(out.c_str() + at + 8));
  }
  return frames;
}

TEST(Trace, AStageMadeInTheTestTimesOutOrMisses) {
  DemoGame g;
  const std::string timeout = WriteStage("timeout", 1, false);
  const std::string pit = WriteStage("pit", 0, true);
  // The stage time ticks once every 60 play frames at every speed level: a limit of 1
  // runs out in the 60th play frame, which is the last one printed. (The first block
  // in state 2 is the start state's last frame, which hands over to play.)
  for (const char *level : {"1", "10"}) {
    RUN r = RunProgram("qv_trace", {"--level", level, "--frames", "300", g.Dir(), timeout});
    ASSERT_EQ(r.nExit, 0) << r.err;
    EXPECT_EQ(LastLine(r.out), "end = timeout") << level;
    std::vector<int> play = FramesInState(r.out, 2);
    ASSERT_FALSE(play.empty());
    EXPECT_EQ(play.size(), 1u + 60u) << level;
    EXPECT_EQ(play.back() - play.front(), 60) << level;
    EXPECT_NE(r.out.find("time = 0\nlives = "), std::string::npos) << level;
    EXPECT_NE(r.out.rfind("hero.dead = 1\n"), std::string::npos) << level;
  }
  // Over the gap the hero falls out of the stage: a miss with the time untouched, and
  // the stage is found by its absolute path too.
  RUN r = RunProgram("qv_trace", {"--frames", "300", g.Dir(), (std::filesystem::path(g.Dir()) / "default/lvlx/pit.lvlx_782").string()});
  ASSERT_EQ(r.nExit, 0) << r.err;
  EXPECT_EQ(LastLine(r.out), "end = miss");
  EXPECT_EQ(r.out.find("time = 0\n"), std::string::npos);
  // Keys: "-" for none and every button word bit by name.
  RUN keys = RunProgram("qv_trace", {"--keys", g.Keys("3 -\n2 left+b1+b8\n1 up+down+right+b4\n"), "--frames", "6",
                                     g.Dir(), timeout});
  EXPECT_EQ(keys.nExit, 0) << keys.err;
  EXPECT_EQ(LastLine(keys.out), "end = frames");
}

// The lines of a --frame-times file: frame, thread ns, wall ns, units.
struct FRAMETIME {
  long long frame, thread, wall, units;
};
std::vector<FRAMETIME> ReadFrameTimes(const std::string &path) {
  std::ifstream in(path);
  std::vector<FRAMETIME> v;
  FRAMETIME t;
  while (in >> t.frame >> t.thread >> t.wall >> t.units) v.push_back(t);
  EXPECT_TRUE(in.eof()) << path;
  return v;
}

// --frame-times writes one line for each play frame, and only for those: the
// stage of one second times out in its 60th play frame, so 60 lines, numbered as
// the trace's frames, each with a thread time and a wall time. The trace itself
// stays as it was.
TEST(Trace, FrameTimesGiveEachPlayFrameItsTime) {
  DemoGame g;
  const std::string timeout = WriteStage("timeout", 1, false);
  for (const char *level : {"1", "100"}) {
    const std::string times = g.Dir() + "/times-" + level + ".txt";
    RUN plain = RunProgram("qv_trace", {"--level", level, "--frames", "300", g.Dir(), timeout});
    RUN r = RunProgram("qv_trace", {"--level", level, "--frame-times", times, "--frames", "300", g.Dir(), timeout});
    ASSERT_EQ(r.nExit, 0) << r.err;
    EXPECT_EQ(r.out, plain.out) << level;
    std::vector<int> play = FramesInState(r.out, 2);
    ASSERT_EQ(play.size(), 61u) << level;
    std::vector<int> frames;
    for (const FRAMETIME &t : ReadFrameTimes(times)) {
      frames.push_back((int)t.frame);
      EXPECT_GT(t.thread, 0) << level << " frame " << t.frame;
      EXPECT_GT(t.wall, 0) << level << " frame " << t.frame;
    }
    EXPECT_EQ(frames, std::vector<int>(play.begin() + 1, play.end())) << level;
  }
}

// The units of each play frame: the demo stage's charas make every frame pay
// some, far below the player's guard; under a guard below what a frame asks,
// every frame stops at the guard, so that it has paid the guard or more.
TEST(Trace, FrameTimesGiveEachPlayFrameItsUnits) {
  DemoGame g;
  const std::string unbound = g.Dir() + "/unbound.txt", bound = g.Dir() + "/bound.txt";
  const char *stage = "default/lvlx/stage1.lvlx_782";
  ASSERT_EQ(RunProgram("qv_trace", {"--frame-times", unbound, "--frames", "60", g.Dir(), stage}).nExit, 0);
  ASSERT_EQ(RunProgram("qv_trace", {"--work-guard", "500", "--frame-times", bound, "--frames", "60", g.Dir(), stage}).nExit, 0);
  std::vector<FRAMETIME> a = ReadFrameTimes(unbound), b = ReadFrameTimes(bound);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_GT(a[i].units, 500) << "frame " << a[i].frame;
    EXPECT_LT(a[i].units, 90000000) << "frame " << a[i].frame;
    EXPECT_GE(b[i].units, 500) << "frame " << b[i].frame;
  }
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

// The play fuzzer's kept thunder, played as the fuzzer plays it (150 frames):
// its 255 objects by 32767 rows fill the stage's 16,384 attack objects once,
// which last a tenth of a second (6 frames at 60 a second), and the stage plays
// on without them to its last frame.
TEST(Trace, TheFuzzersThunderFillsTheStageForATenthOfASecond) {
  DemoGame g;
  // The fuzzer reads its input as a stage file of the newest version, as here.
  std::filesystem::copy_file(ToolPath("game") / "fuzz" / "play" / "thunder-rows.play",
                             std::filesystem::path(g.Dir()) / "default" / "lvlx" / "thunder.lvlx_782");
  RUN r = RunProgram("qv_trace", {"--frames", "150", g.Dir(), "default/lvlx/thunder.lvlx_782"});
  ASSERT_EQ(r.nExit, 0) << r.err;
  EXPECT_EQ(LastLine(r.out), "end = frames");
  std::vector<int> full;
  int nLastFrame = 0;
  for (size_t at = r.out.find("frame = "); at != std::string::npos; at = r.out.find("frame = ", at + 1)) {
    nLastFrame = std::atoi(r.out.c_str() + at + 8);
    const size_t next = r.out.find("frame = ", at + 1);
    const size_t attacks = r.out.find("attacks = ", at);
    if (attacks < next && std::atoi(r.out.c_str() + attacks + 10) == 16384) full.push_back(nLastFrame);
  }
  EXPECT_EQ(nLastFrame, 150);
  ASSERT_EQ(full.size(), 6u);
  EXPECT_EQ(full.back() - full.front(), 5) << "six frames in a row";
  EXPECT_NE(r.out.rfind("attacks = 0\n"), std::string::npos);
}

// The kept stages that the demo generator writes are the play fuzzer's
// regression inputs byte for byte (the build folders lie in the sources' build/).
TEST(Trace, TheFuzzersKeptStagesAreItsRegressionInputs) {
  const std::filesystem::path made = ToolPath("game") / "fuzz" / "play";
  const std::filesystem::path kept = ToolPath("game").parent_path().parent_path().parent_path() / "fuzz" / "regress" / "play";
  for (const char *name : {"thunder-rows.play", "shot-direction.play", "effect-far.play", "picture-far.play",
                           "swords-bound.play", "effects-bound.play", "loop-expansion-again.play",
                           "seekers-nearest.play",
                           "code-paren-groups.play", "code-deep-parens.play", "code-divide-by-zero.play",
                           "code-bad-index.play", "code-flat-long.play", "death-vanishes-killer.play",
                           "death-vanishes-own-force.play", "death-kills-killer.play",
                           "death-vanishes-block-killer.play", "sounds-every-step.play",
                           "crowd-on-one-spot.play"}) {
    ASSERT_TRUE(std::filesystem::exists(made / name)) << name;
    EXPECT_TRUE(ReadText(made / name) == ReadText(kept / name)) << name << " differs from " << (kept / name);
  }
}
