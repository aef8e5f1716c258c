// The reset at the start of an attempt: the common variable a stage entry
// hands the stage.
#include <gtest/gtest.h>

#include "engine/engine_world.h"
#include "engine/play_shell.h"
#include "flow/status_op.h"
#include "test_support.h"

namespace {

int s_nTitleChoice = 0;

TEST(AttemptReset, StageEntrySetsItsCommonVariable) {
  struct Row {
    const char *name;
    int nFlag, nVar, nValue, nTitleChoice;
    int nExpect;  // the variable afterwards (it starts at 7)
  };
  const Row rows[] = {
      {"entry flag set", 1, 12, 3, 0, 3},
      {"any nonzero flag", -1, 12, -40, 0, -40},
      {"highest variable", 1, 1000, 5, 0, 5},
      {"no entry flag", 0, 12, 3, 0, 7},
      {"replay playback", 1, 12, 3, TITLECHOICE_REPLAY, 7},
      {"free play", 1, 12, 3, TITLECHOICE_FREE, 3},
  };
  for (const Row &r : rows) {
    EngineWorld w;
    ScopedValue<cVector<int32_t>> vars(g_CommonVars);
    g_CommonVars.Fill(0);
    g_CommonVars.At(r.nVar) = 7;
    s_nTitleChoice = r.nTitleChoice;
    g_PlayShell.pfnTitleChoice = [] { return s_nTitleChoice; };
    PLAYSAVE &save = *g_PlayShell.pfnSave();
    save.nEntryFlag = r.nFlag;
    save.nEntryVar = r.nVar;
    save.nEntryValue = r.nValue;
    w.scene->ResetAttempt();
    EXPECT_EQ(g_CommonVars.At(r.nVar), r.nExpect) << r.name;
    // Only the named variable changes, and the entry words stay for the stage's clear.
    EXPECT_EQ(g_CommonVars.At(r.nVar == 12 ? 13 : 12), 0) << r.name;
    EXPECT_EQ(save.nEntryFlag, r.nFlag) << r.name;
  }
}

}  // namespace
