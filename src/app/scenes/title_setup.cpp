/*
 * Sets up g_SaveData for the different ways into play. The routines that load a stage return 0
 * when LoadStageFile fails, and otherwise store path, stage number, part and lives. StartStageFile
 * clears the progress before loading, while EnterChallengeStage leaves it untouched until the
 * stage is in, so a failed load keeps the challenge records.
 */
#include "app/scenes/title_setup.h"

#include <cstdio>
#include <string>

#include "app/scenes/play_state.h"
#include "app/scenes/rankings.h"
#include "app/scenes/save_data.h"
#include "core/paths.h"
#include "core/tables.h"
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
  // A negative count becomes 0 here, since the cast to size_t below would turn it into a huge
  // size.
  int n = g_SystemData.m_nChallengeStages > 0 ? g_SystemData.m_nChallengeStages : 0;
  g_SaveData.m_ChallengeRecord.assign((size_t)n, cChallengeRecord());
}

void MakeChallengeStagePath(std::string &out, int nStage) {
  char buf[MAX_PATH];
  // Stage 7 gives "07-1." between the folder and the extension.
  std::snprintf(buf, sizeof buf, "%s%02d-1.%s", g_PathTable[37], nStage, g_ExtTable[1]);
  out = buf;
}

void PrepareChallengeStage(int nStage) {
  std::string path;
  MakeChallengeStagePath(path, nStage);
  cSaveData &sd = g_SaveData;
  sd.SetStagePath(path, 0, 0, 0);
  if (IsRankingOn()) LoadRankingFile(g_Ranking, CurrentPlayMode(), sd.m_strStagePath, sd.m_bPart, sd.m_nPartX, sd.m_nPartY);
}

int EnterChallengeStage(int nStage) {
  std::string path;
  MakeChallengeStagePath(path, nStage);
  if (!LoadStageFile(path.c_str(), 1, &g_StageSnapshot)) return 0;
  cSaveData &sd = g_SaveData;
  // The path comes from the loaded stage, not from the name built above, because the loader may
  // have picked a newer numbered version.
  sd.SetStagePath(g_StageData.m_strPath, 0, 0, 0);
  sd.m_nPart = 1;
  sd.m_nStageNo = nStage;
  SetStartLives(sd, 1);
  sd.m_bMultiPart = 1;
  return 1;
}
