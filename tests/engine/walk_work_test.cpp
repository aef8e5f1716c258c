// The walks a command makes over a list pay the frame's work for each element
// they read, so that a frame whose commands would walk for seconds stops at
// the guard and goes on in the next frames, to the same end as without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/report.h"
#include "engine/engine_world.h"
#include "flow/ed_shot.h"
#include "flow/flow_run.h"
#include "test_support.h"

namespace {

// ブロック召喚 of one block of stage-palette entry 1 where the summoner stands, put over what is there.
cEdFlowCmd PutBlockHere() {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_SUMMONBLOCK, 0));
  MakeEdShot(c.m_Shot);
  c.m_Shot->m_byCount = 1;
  c.m_Shot->m_bySummonPalette = 1;
  c.m_Shot->m_sSummonIndex = 1;
  c.m_Shot->m_byBlockMode = 0;
  return c;
}

// The put blocks of the first frames: how many each frame made, and the cells
// of the palette block's graphic after them.
struct PUTS {
  std::vector<int> perFrame;
  std::vector<size_t> cells;
};

// A chara that flies at column 30, row 5 of a 40 x 20 stage puts a block
// where it stands 400 times in a loop, while 300 charas stand in rows 2 to 16
// of columns 2 to 21. Each put reads the hero and every chara of the list
// (302) to see whom the block would crush, and pays 302 x 12 units, with its
// step 3,724. Under a guard of 500,000 units a frame makes at most 135 puts
// (the crowd's own turns pay too) and says once that the frame's work ran
// out; the loop goes on frame after frame, and the cell ends as it does
// without the guard, where all 400 are put in the first frame.
TEST(CommandWalks, PutBlocksReadTheCrowdAndStopTheFrameAtTheGuard) {
  ScopedTempCwd cwd{"put-block-guard"};
  const ScopedValue<std::string> report{g_ReportPath};
  ASSERT_EQ(ReportInit((cwd.Dir() / "Report_Game.txt").c_str()), 1);
  auto play = [](int64_t nGuard) {
    const ScopedValue<int64_t> guard{g_nFrameWorkGuard, nGuard};
    EngineWorld w(40, 20);
    w.Floor(19);
    w.Hero(1, 18).m_nMhp = 100000;
    w.stage().m_PaletteBlocks.At(1).m_sGraphic = 3;
    w.stage().m_PaletteBlocks.At(1).m_byHitMode = 1;
    cEdChara &putter = w.Chara(30, 5);
    putter.m_byFly = 1;
    putter.m_Flows.push_back(TestAlwaysFlow({TestLoop(400, 1), PutBlockHere(), TestCmd(FLOWCMD_WAIT, 32767)}));
    for (int i = 0; i < 300; ++i) {
      cEdChara &c = w.Chara(2 + i % 20, 2 + i / 20);
      c.m_byFly = 1;
      c.m_nMhp = 1000;
    }
    w.Start(1);
    PUTS puts;
    int nDone = 0;
    for (int f = 0; f < 20 && nDone < 400; ++f) {
      w.Frame();
      const int nNow = DoneCmds(w.chara(0).m_vecFlowRun.At(0), FLOWCMD_SUMMONBLOCK);
      puts.perFrame.push_back(nNow - nDone);
      nDone = nNow;
    }
    EXPECT_EQ(nDone, 400);
    for (size_t i = 0; i < g_BlockGrid.size(); ++i)
      if (g_BlockGrid[i].m_sGraphic == 3) puts.cells.push_back(i);
    return puts;
  };
  const PUTS unguarded = play(INT64_MAX), guarded = play(500000);
  EXPECT_EQ(unguarded.perFrame, std::vector<int>{400});
  EXPECT_EQ(unguarded.cells.size(), 1u);
  EXPECT_EQ(guarded.cells, unguarded.cells);
  ASSERT_GE(guarded.perFrame.size(), 3u);
  for (size_t f = 0; f + 1 < guarded.perFrame.size(); ++f) {
    EXPECT_GE(guarded.perFrame[f], 1) << "frame " << f;
    EXPECT_LE(guarded.perFrame[f], 135) << "frame " << f;
  }
  const std::string log = ReadText(cwd.Dir() / "Report_Game.txt");
  EXPECT_EQ(CountOf(log, "1 フレームの処理の量が 500000 を超えた"), 1) << log;
}

}  // namespace
