#include "engine/play_shell.h"

#include "media/input/menu_cursor.h"
#include "platform/base.h"

namespace {
PLAYSAVE s_Save;
int s_nNextScene = 0;

PLAYSAVE *DefSave() { return &s_Save; }
int DefZero() { return 0; }
int DefPlayMode() { return PLAYMODE_FREE; }
int DefPrevScene() { return 0; }
void DefSetNextScene(int n) { s_nNextScene = n; }
int DefNextScene() { return s_nNextScene; }
void DefNothing() {}
void DefInt(int) {}
int DefFadeSpeed() { return 8; }
// Without a shell there are no carried statuses to back up.
void DefRestoreStatus(int) {}
void DefStoreStatus() {}
void DefRestoreCharaState(int, cEdChara &, cStageData &) {}
// The caller's HP and SP pass through unchanged.
void DefRestoreCharaState2(int, int &, int &) {}
void DefStartRecording(uint32_t) {}
// Reports 1 without writing the seed, so the caller's value stands.
int DefReloadReplay(uint32_t &) { return 1; }
uint32_t DefReplaySeed() { return 0; }
void DefRecordFrame(cInput &) {}
// 1 means the recording is exhausted, so playback ends at its first frame.
int DefPlayFrame(cInput &) { return 1; }
void DefPlayStageBgm(int nBgm, int nArg) {
  s_Save.nStageBgm = nBgm;
  s_Save.nStageBgmArg = nArg;
}
int DefRestartStageFile(const char *) { return 1; }
uint32_t DefSeedTime() { return timeGetTime(); }
// Serves entries where 0 would mean failure, such as surfaces lost for good or nothing written.
int DefOne() { return 1; }
void DefUpdateInput(cVector<cInput> &) {}
int DefRankEntryMode() { return 1; }
void DefRankName(int, std::string &) {}
void DefSetLastRankName(const std::string &) {}
int DefFindRank(int, int) { return -1; }
void DefAddRankEntry(int, const std::string &, int) {}
void DefDrawRanking(int, int, int, int) {}
void DefDrawResultPanel(int, int, const int *) {}
int DefNextPartPath(std::string &, int) { return 0; }
int DefLoadStage(const char *) { return 0; }
void DefStoreCharaState(int, const cEdChara &, int, int, int16_t, uint8_t, uint8_t, int, int, int) {}
void DefAddClearedStage(int) { s_Save.bStageCleared = 1; }
// Answers 1, the "written" result, after setting only the flag; the score is dropped.
int DefChallengeClear(int) {
  s_Save.bChallengeCleared = 1;
  return 1;
}
}  // namespace

// Entries are matched to PLAYSHELL's members by position. Many share a signature, so two swapped
// ones still compile: keep this order in step with the struct.
static const PLAYSHELL kDefaultShell = {
    DefSave,
    DefPlayMode,
    DefZero,
    DefPrevScene,
    DefSetNextScene,
    DefNextScene,
    DefNothing,
    DefInt,
    DefZero,
    DefFadeSpeed,
    DefZero,
    DefZero,
    DefZero,
    DefRestoreStatus,
    DefStoreStatus,
    DefInt,
    DefRestoreCharaState,
    DefRestoreCharaState2,
    DefStartRecording,
    DefReloadReplay,
    DefReplaySeed,
    DefRecordFrame,
    DefPlayFrame,
    DefNothing,
    DefZero,
    DefZero,
    DefNothing,
    DefPlayStageBgm,
    DefNothing,
    DefNothing,
    DefRestartStageFile,
    DefSeedTime,
    DefNothing,
    DefOne,
    DefUpdateInput,
    DefNothing,
    DefOne,
    DefRankEntryMode,
    DefRankName,
    DefSetLastRankName,
    DefNothing,
    DefFindRank,
    DefAddRankEntry,
    DefOne,
    DefZero,
    DefInt,
    DefDrawRanking,
    DefDrawResultPanel,
    DefNextPartPath,
    DefLoadStage,
    DefStoreCharaState,
    DefAddClearedStage,
    DefZero,
    DefNothing,
    DefInt,
    DefChallengeClear,
    PlayCursorSound,
    DefZero,
};

PLAYSHELL g_PlayShell = kDefaultShell;

// s_Save is reset in place, so pointers obtained from DefSave stay valid but see the initial
// values.
void ResetPlayShell() {
  g_PlayShell = kDefaultShell;
  s_Save = PLAYSAVE();
  s_nNextScene = 0;
}
