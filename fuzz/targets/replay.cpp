// A replay file (.rcdx_782): read as opening a replay from the title reads it, then
// played back frame by frame (as far as a long play would go).
#include "app/scenes/replay.h"
#include "app/scenes/save_data.h"
#include "data/stage_data.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("user_data/rcdx/stage1_00.rcdx_782") {
  static cStageData *s_pStage = new cStageData(), *s_pSnapshot = new cStageData();
  static cSaveData *s_pProgress = new cSaveData();
  cReplay replay;
  if (!replay.LoadReplayFile(path, *s_pStage, *s_pSnapshot, *s_pProgress)) return;
  // Ten minutes of play at 60 frames a second.
  uint16_t words[2];
  for (int n = 0; n < 60 * 60 * 10 && !replay.PlayFrame(words); ++n) {
  }
}
