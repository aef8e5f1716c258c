// What stage play needs of the shell: the dispatcher's modes and scenes, the
// save data's play values, the replay recording, the ranking file and the
// music request. One struct of function pointers, filled by the shell at
// start-up; the defaults keep their values in the engine, so a stage can be
// played without a shell (the trace tool, the tests).
#pragma once

#include <cstdint>
#include <string>

#include "core/containers.h"

class cInput;
class cEdChara;
class cStageData;

// The values of the save data that play reads and writes.
struct PLAYSAVE {
  int32_t nLives = 3;
  int32_t nStoredLives = 3;
  int32_t nStageScore = 0;     // 0..999999
  int32_t nScore = 0;          // the tallied score
  int32_t nTally[4] = {0, 0, 0, 0};  // remaining time, clear time, remaining HP, remaining SP
  int32_t nPartNo = 1;
  int32_t bCourse = 0;
  int32_t bMapReturn = 0;
  int32_t bStartCarry = 0;
  int32_t nStartX = 0, nStartY = 0, nStartFacing = 0;
  int32_t nEntryFlag = 0, nEntryVar = 0, nEntryValue = 0;  // the stage-entry words
  int32_t nStageBgm = 0;
  int32_t nStageBgmArg = 0;
  int32_t bStageCleared = 0;   // the cleared flag of the stage being played
  int32_t bChallengeCleared = 0;
  // The hero's world-map cell after a clear that names one, and the save
  // data's map-point word, cleared when it does.
  int32_t nMapX = 0, nMapY = 0;
  int32_t nMapPointSet = 0;
};

enum { PLAYMODE_STORY = 0, PLAYMODE_CHALLENGE = 1, PLAYMODE_FREE = 2, PLAYMODE_REPLAY = 3 };
enum { TITLECHOICE_FREE = 3, TITLECHOICE_REPLAY = 4 };

struct PLAYSHELL {
  PLAYSAVE *(*pfnSave)();
  // The dispatcher (g_Game).
  int (*pfnPlayMode)();
  int (*pfnTitleChoice)();
  int (*pfnPrevScene)();
  void (*pfnSetNextScene)(int nScene);
  int (*pfnNextScene)();
  // FadeOut's switch: current = next, previous = 4.
  void (*pfnSwitchScene)();
  void (*pfnSetFrameRate)(int nFps);
  // The rate the dispatcher paces its frames at; 0 without a dispatcher.
  int (*pfnFrameRate)();
  int (*pfnFadeSpeed)();
  int (*pfnRankingOn)();
  int (*pfnFromEditor)();
  int (*pfnCmdLineStage)();
  // Save data operations.
  void (*pfnRestoreStatus)(int bFromBackup);
  void (*pfnStoreStatus)();
  void (*pfnClearCharaState)(int nChara);
  void (*pfnRestoreCharaState)(int nChara, cEdChara &placed, cStageData &stage);
  void (*pfnRestoreCharaState2)(int nChara, int &nHp, int &nSp);
  // Replays: SetStage rotates the recordings (start snapshots, current into
  // previous, clear) and stores the seed; playback reloads the replay file and
  // hands the seed back. PlayFrame: 1 when the recording is exhausted.
  void (*pfnStartRecording)(uint32_t seed);
  int (*pfnReloadReplay)(uint32_t &seed);
  uint32_t (*pfnReplaySeed)();
  void (*pfnRecordFrame)(cInput &input);
  int (*pfnPlayFrame)(cInput &input);
  void (*pfnClearReplays)();
  int (*pfnRecordOn)();
  int (*pfnCheckReplaySaveKey)();
  // The stage's ranking for the current play mode.
  void (*pfnLoadRanking)();
  // Music: WM_PLAY_BGM with wParam 4 through the window thread.
  void (*pfnPlayStageBgm)(int nBgm, int nArg);
  void (*pfnClearCurrentBgm)();
  // The menus: the top cursor's index, and a reset of the cursor stack.
  void (*pfnResetMenuCursor)();
  // The same stage again in free play (StartStageFile with the stage's path).
  int (*pfnRestartStageFile)(const char *path);
  // The time the recording's seed comes from.
  uint32_t (*pfnSeedTime)();

  // ---- the frame of the nested loops (the dispatcher's WaitFrame,
  // RestoreLostSurfaces, UpdateInput and Present) and the application's focus.
  // The defaults pace nothing and poll nothing.
  void (*pfnWaitFrame)();
  int (*pfnRestoreLostSurfaces)();  // 0: lost for good
  void (*pfnUpdateInput)(cVector<cInput> &inputs);
  void (*pfnPresent)();
  int (*pfnAppActive)();

  // ---- stage end: ranking entry, next scene
  int (*pfnRankEntryMode)();  // registration option: 0/1 manual, 2/3 automatic; 1 and 3 the fixed name
  // The options' fixed ranking name (bFixed), else the last name entered.
  void (*pfnRankName)(int bFixed, std::string &name);
  void (*pfnSetLastRankName)(const std::string &name);
  // The name dialog on the window thread, awaited; gives up when this thread is asked to quit.
  void (*pfnNameEntry)();
  int (*pfnFindRank)(int nGenre, int nValue);  // place, -1 none
  void (*pfnAddRankEntry)(int nGenre, const std::string &name, int nValue);
  int (*pfnSaveRanking)();  // 0 when nothing was written
  int (*pfnRankingGenre)();
  void (*pfnShiftRankingGenre)(int nStep);
  void (*pfnDrawRanking)(int x, int y, int nGenre, int nMark);
  void (*pfnDrawResultPanel)(int x, int y, const int *pPlaces);
  // The newest file of part nPart of the course, found from the save data's key; 0 none.
  int (*pfnNextPartPath)(std::string &out, int nPart);
  // A stage file into the stage record and the snapshot; 0 after the loader's message.
  int (*pfnLoadStage)(const char *path);
  void (*pfnStoreCharaState)(int nHero, const cEdChara &def, int nHp, int nSp, int16_t sEffect, uint8_t byMode,
                             uint8_t byLoop, int nTime, int nLives, int nBgm);
  // A story clear: the stage's cleared flag and its cleared-stage record with the score.
  void (*pfnAddClearedStage)(int nScore);
  int (*pfnClearAction)();  // of the world-map stage played: 1 the ending, 2 back to the title
  void (*pfnNewRound)();
  void (*pfnSetMenuCursor)(int nIndex);
  // A challenge clear with its score written to the challenge file: 1 written,
  // 0 the write failed, -1 the stage has no challenge entry (nothing changed).
  int (*pfnChallengeClear)(int nScore);
  // The menus' cursor sound: sound bank nSE once for each of the axes (1 across,
  // 2 up and down) the input moves on; the count of sounds.
  int (*pfnCursorSound)(const cInput &input, int nAxes, int nSE);
  // System.ini's DD_VideoStretch: DirectDraw stretches from video memory.
  int (*pfnVideoStretch)();
};

extern PLAYSHELL g_PlayShell;
// Puts back every default (tests restore the seam with it).
void ResetPlayShell();
