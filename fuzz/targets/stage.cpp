// A stage file, checked and read as a test play reads it, then copied as the play keeps it.
#include "data/stage_data.h"
#include "data/stage_loader.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("stage1.lvlx_782") {
  g_StageData.m_strPath = path;
  g_StageData.m_bLoaded = 0;
  if (!CheckStageTrailer(path) || !StageLoadThread(nullptr)) return;
  if (!g_StageData.HasHero()) return;
  g_StageSnapshot.CopySettingsFrom(g_StageData);
  g_StageSnapshot.ClearPaletteAndPlaced();
}
