/*
 * Plays a scripted stage for 600 frames while shell hooks store the seed and each frame's input,
 * then builds the same stage again and feeds that input back. Both runs note a snapshot after
 * every frame, and the two lists must match one for one. The hooks capture nothing and share their
 * state through one global, whose playing flag switches them from recording to playback.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_world.h"

namespace {

// The recording the shell would keep: the seed and every frame's two input words.
struct RECORDING {
  uint32_t seed = 0;
  std::vector<std::pair<uint16_t, uint16_t>> words;
  size_t pos = 0;
  int restores = 0;
  bool playing = false;
};
RECORDING g_Rec;

// What each frame shows: the hero's position, the score and the generator.
struct SNAP {
  double x, y;
  int score;
  uint32_t rand;
  // Doubles are compared exactly: playback has to repeat the same arithmetic, so even a rounding
  // difference fails.
  bool operator==(const SNAP &o) const { return x == o.x && y == o.y && score == o.score && rand == o.rand; }
};

void InstallRecordingShell() {
  g_PlayShell.pfnRecordOn = [] { return g_Rec.playing ? 0 : 1; };
  g_PlayShell.pfnSeedTime = [] { return (uint32_t)20261215; };
  g_PlayShell.pfnStartRecording = [](uint32_t seed) {
    g_Rec.seed = seed;
    g_Rec.words.clear();
  };
  g_PlayShell.pfnRecordFrame = [](cInput &in) { g_Rec.words.push_back({in.m_wDir, in.m_wButton}); };
  g_PlayShell.pfnTitleChoice = [] { return g_Rec.playing ? (int)TITLECHOICE_REPLAY : 0; };
  g_PlayShell.pfnReplaySeed = [] { return g_Rec.seed; };
  g_PlayShell.pfnPlayFrame = [](cInput &in) {
    // With the words used up, 1 is returned and the input is left untouched; 0 means a frame was
    // served.
    if (g_Rec.pos >= g_Rec.words.size()) return 1;
    in.m_wDir = g_Rec.words[g_Rec.pos].first;
    in.m_wButton = g_Rec.words[g_Rec.pos].second;
    ++g_Rec.pos;
    return 0;
  };
  // Adds the flag itself, so a call with 0 leaves the count as it was.
  g_PlayShell.pfnRestoreStatus = [](int bFromBackup) { g_Rec.restores += bFromBackup; };
}

void BuildStage(EngineWorld &w) {
  w.Floor(14);
  cEdChara &h = w.Hero(2, 13);
  h.m_nMhp = 50;
  h.m_Flows.push_back(TestKeyFlow(2, {TestMove(3, 20, 1)}));
  h.m_Flows.push_back(TestKeyFlow(1, {TestMove(2, 20, 1)}));
  for (int x : {9, 14, 19}) {
    cEdChara &c = w.Chara(x, 13);
    c.m_nMhp = 3;
    c.m_nGetsc = 10;
    c.m_Flows.push_back(TestAlwaysFlow({TestShot(30, 1, 40), TestCmd(FLOWCMD_WAIT, 3), TestMove(0, 10, 4),
                                        TestCmd(FLOWCMD_CHANGEFACING, 1)}));
  }
}

// Right for a while, back a little, right again: the input of the scripted play.
void ScriptKeys(EngineWorld &w, int f) {
  // Frame 70 has phase 70, so direction 1, and 70 % 7 is 0, so button 1; phases 75 to 89 press no
  // direction.
  int phase = f % 90;
  w.Keys(phase < 60 ? 2 : (phase < 75 ? 1 : 0), (f % 7) == 0 ? 1 : 0);
}

}  // namespace

TEST(Replay, PlaybackRepeatsEveryFrameAndRestartsAtTheEnd) {
  g_Rec = RECORDING();
  std::vector<SNAP> recorded, played;
  {
    EngineWorld w(40, 15);
    InstallRecordingShell();
    BuildStage(w);
    w.Start(10);
    for (int f = 0; f < 600 && w.scene->m_nState == 2; ++f) {
      ScriptKeys(w, f);
      w.Frame();
      recorded.push_back({w.hero().m_dX, w.hero().m_dY, g_PlayShell.pfnSave()->nStageScore, GetRandState()});
    }
  }
  ASSERT_EQ(recorded.size(), 600u) << "the scripted play ended early";
  ASSERT_EQ(g_Rec.words.size(), 600u);
  // Without random draws and movement, the comparison below would pass while proving little.
  EXPECT_NE(recorded.front().rand, recorded.back().rand) << "the charas drew no random numbers";
  EXPECT_NE(recorded.front().x, recorded[200].x) << "the hero did not walk";
  {
    EngineWorld w(40, 15);
    InstallRecordingShell();
    g_Rec.playing = true;
    BuildStage(w);
    w.Start(10);
    for (int f = 0; f < 600; ++f) {
      // No keys are held, so the hero's walk can come only from the recorded words.
      w.Keys(0, 0);
      w.Frame();
      ASSERT_EQ(w.scene->m_nState, 2) << f;
      played.push_back({w.hero().m_dX, w.hero().m_dY, g_PlayShell.pfnSave()->nStageScore, GetRandState()});
    }
    for (size_t i = 0; i < recorded.size(); ++i) ASSERT_TRUE(recorded[i] == played[i]) << "frame " << i;
    // The input's end: the status comes back from the backup and the stage starts again.
    w.Frame();
    EXPECT_EQ(g_Rec.restores, 1);
    EXPECT_EQ(w.scene->m_nState, 1);
    // Back at the starting column: 12 * 32 + 8.5 = 392.5.
    EXPECT_EQ(w.hero().m_dX, (2 + 10) * 32 + 8 + 0.5);
    EXPECT_EQ(GetRandState(), g_Rec.seed);
  }
  g_Rec = RECORDING();
}
