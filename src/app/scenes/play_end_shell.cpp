#include "app/scenes/play_end_shell.h"

#include "app/scenes/game.h"
#include "app/scenes/name_dlg.h"
#include "app/scenes/option_data.h"
#include "app/scenes/play_link.h"
#include "app/scenes/rankings.h"
#include "app/scenes/save_data.h"
#include "app/shell/main_wnd.h"
#include "app/shell/shell_hooks.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "engine/nested_loops.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "media/gfx/dd.h"
#include "media/input/input.h"
#include "media/input/menu_cursor.h"

namespace {

void ShellWaitFrame() { WaitFrame(); }
int ShellRestoreLostSurfaces() { return g_Game.RestoreLostSurfaces(); }
// A frame of a nested loop (a hold, the ranking display) is a frame of the
// scripted keys too, or a run without a person would wait there for ever.
void ShellUpdateInput(cVector<cInput> &inputs) {
  TakeFrameKeys();
  g_Game.UpdateInput(inputs);
}
void ShellPresent() { g_Game.Present(); }
int ShellAppActive() { return g_AppActive; }

int ShellRankEntryMode() { return g_OptionData.m_nRankEntryMode; }
void ShellRankName(int bFixed, std::string &name) {
  name = bFixed ? g_OptionData.m_strRankName : g_SaveData.m_strPlayerName;
}
void ShellSetLastRankName(const std::string &name) { g_SaveData.m_strPlayerName = name; }
// The name dialog edits the play scene's name while it is open.
void ShellNameEntry() {
  g_pRankingName = g_PlayScene ? &g_PlayScene->m_strRankName : nullptr;
  SendRequest(WM_NAME_ENTRY, 0, 0, &g_NameDlgDone);
  g_pRankingName = nullptr;
}

cRankingList *RankingList(int nGenre) {
  if (nGenre < 0 || nGenre >= (int)g_Ranking.m_List.size()) return nullptr;
  return &g_Ranking.m_List.At(nGenre);
}
int ShellFindRank(int nGenre, int nValue) {
  cRankingList *list = RankingList(nGenre);
  return list ? list->FindRank(nValue) : -1;
}
void ShellAddRankEntry(int nGenre, const std::string &name, int nValue) {
  if (cRankingList *list = RankingList(nGenre)) list->AddEntry(name, nValue);
}
// Under the stage's key, where the screens that preview a stage's ranking look.
int ShellSaveRanking() {
  return SaveRankingFile(g_Ranking, g_Game.m_nPlayMode, g_SaveData.m_strStagePath, g_SaveData.m_bPart,
                         g_SaveData.m_nPartX, g_SaveData.m_nPartY)
             ? 1
             : 0;
}
int ShellRankingGenre() { return g_SaveData.m_nRankingGenre; }
void ShellShiftRankingGenre(int nStep) { g_SaveData.ShiftRankingGenre(g_Game.m_nPlayMode, nStep); }
void ShellDrawRanking(int x, int y, int nGenre, int nMark) { g_Ranking.Draw(&g_BackBuffer, x, y, nGenre, nMark); }
void ShellDrawResultPanel(int x, int y, const int *pPlaces) { DrawResultPanel(&g_BackBuffer, x, y, pPlaces); }

int ShellNextPartPath(std::string &out, int nPart) { return MakeNextPartPath(out, g_SaveData.m_strStagePath, nPart); }
int ShellLoadStage(const char *path) { return LoadStageFile(path, 1, &g_StageSnapshot); }
void ShellStoreCharaState(int nHero, const cEdChara &def, int nHp, int nSp, int16_t sEffect, uint8_t byMode,
                          uint8_t byLoop, int nTime, int nLives, int nBgm) {
  // The first hero always has a place to store into; others only where the save holds one.
  if (nHero < 0 || (nHero > 0 && nHero >= (int)g_SaveData.m_CharaState.size())) return;
  SaveDataTurn turn;
  g_SaveData.StoreCharaState(nHero, def, nHp, nSp, sEffect, byMode, byLoop, nTime, nLives, nBgm);
}
void ShellAddClearedStage(int nScore) {
  SaveDataTurn turn;
  // A stage number the flags do not hold marks nothing; its record still counts.
  if (g_SaveData.m_nStageNo >= 0 && g_SaveData.m_nStageNo < (int)g_SaveData.m_StageClear.size())
    g_SaveData.m_StageClear.At(g_SaveData.m_nStageNo) = 1;
  g_SaveData.AddClearedStage(STAGEPATH(g_SaveData.m_strStagePath), STAGENAME(g_SaveData.m_strStageName),
                             g_SaveData.m_bPart, g_SaveData.m_nPartX, g_SaveData.m_nPartY, nScore);
}
// What the world-map entry being played does once cleared: 1 the ending (a new
// round), 2 back to the title, else back to the map. The entry's one otherwise
// unused word holds it, the value the editor's list of those three choices
// writes. A story continued from a slot has no entry until one is entered.
int ShellClearAction() { return g_SaveData.m_pWorldStage ? g_SaveData.m_pWorldStage->m_nReserved : 0; }
void ShellNewRound() {
  SaveDataTurn turn;
  g_SaveData.NewRound();
}
void ShellSetMenuCursor(int nIndex) {
  if (g_MenuCursor.m_pTop) g_MenuCursor.m_pTop->nY = nIndex;
}
int ShellChallengeClear(int nScore) {
  // The file is written from the save data: it must hold the play's values.
  SaveDataTurn turn;
  cSaveData &sd = g_SaveData;
  const int e = sd.m_nStageNo - 1;
  if (e < 0 || e >= (int)sd.m_ChallengeRecord.size()) return -1;
  cChallengeRecord &rec = sd.m_ChallengeRecord.At(e);
  rec.m_bClear = 1;
  if (rec.m_nBest < nScore) {
    sd.m_nTotalScore += nScore - rec.m_nBest;
    rec.m_nBest = nScore;
  }
  if (sd.m_nStageNo >= sd.m_nChallengeStage) {
    int nNext = sd.m_nStageNo + 1;
    if (nNext > g_SystemData.m_nChallengeStages) nNext = g_SystemData.m_nChallengeStages;
    sd.m_nChallengeStage = nNext;
  }
  return sd.SaveChallenge() ? 1 : 0;
}

void ShellSetPlayClosing() {
  if (g_PlayScene) g_PlayScene->m_bClosing = 1;
}

}  // namespace

void FillPlayEndShell() {
  PLAYSHELL &s = g_PlayShell;
  s.pfnWaitFrame = ShellWaitFrame;
  s.pfnRestoreLostSurfaces = ShellRestoreLostSurfaces;
  s.pfnUpdateInput = ShellUpdateInput;
  s.pfnPresent = ShellPresent;
  s.pfnAppActive = ShellAppActive;
  s.pfnRankEntryMode = ShellRankEntryMode;
  s.pfnRankName = ShellRankName;
  s.pfnSetLastRankName = ShellSetLastRankName;
  s.pfnNameEntry = ShellNameEntry;
  s.pfnFindRank = ShellFindRank;
  s.pfnAddRankEntry = ShellAddRankEntry;
  s.pfnSaveRanking = ShellSaveRanking;
  s.pfnRankingGenre = ShellRankingGenre;
  s.pfnShiftRankingGenre = ShellShiftRankingGenre;
  s.pfnDrawRanking = ShellDrawRanking;
  s.pfnDrawResultPanel = ShellDrawResultPanel;
  s.pfnNextPartPath = ShellNextPartPath;
  s.pfnLoadStage = ShellLoadStage;
  s.pfnStoreCharaState = ShellStoreCharaState;
  s.pfnAddClearedStage = ShellAddClearedStage;
  s.pfnClearAction = ShellClearAction;
  s.pfnNewRound = ShellNewRound;
  s.pfnSetMenuCursor = ShellSetMenuCursor;
  s.pfnChallengeClear = ShellChallengeClear;
  g_ShellHooks.SetPlayClosing = ShellSetPlayClosing;
  InstallNestedLoops();
}
