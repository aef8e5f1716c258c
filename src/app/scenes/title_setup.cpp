#include "app/scenes/title_setup.h"

#include <string>

#include "app/scenes/play_state.h"
#include "app/scenes/save_data.h"
#include "core/paths.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "data/world_map.h"

void SetupNewGame() {
  cSaveData &sd = g_SaveData;
  sd.Reset();
  sd.m_nMapX = g_WorldMap.m_nCursorX;
  sd.m_nMapY = g_WorldMap.m_nCursorY;
  sd.m_nRound = 0;
  SetStartLives(sd, 0);
}

int StartStageFile(const char *path, int bFindLatest) {
  std::string file = path ? path : "";
  cSaveData &sd = g_SaveData;
  sd.Reset();
  if (!LoadStageFile(file.c_str(), bFindLatest, &g_StageSnapshot)) return 0;
  sd.m_nStageNo = 1;
  sd.m_nPart = 1;
  if (IsTestPlay()) {
    sd.m_nStartLife = sd.m_nLife = kUnlimitedLives;
  } else {
    SetStartLives(sd, 2);
  }
  MakeRelativePathStr(file);
  sd.SetStagePath(file, 0, 0, 0);
  return 1;
}

void StartChallengeProgress() {
  if (g_SaveData.LoadChallenge()) return;
  g_SaveData.Reset();
  int n = g_SystemData.m_nChallengeStages > 0 ? g_SystemData.m_nChallengeStages : 0;
  g_SaveData.m_ChallengeRecord.assign((size_t)n, cChallengeRecord());
}
