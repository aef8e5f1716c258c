#include "app/scenes/play_link.h"

#include <cerrno>
#include <cstring>

#include "app/scenes/game.h"
#include "app/scenes/play_state.h"
#include "app/scenes/rankings.h"
#include "app/scenes/replay.h"
#include "app/scenes/save_data.h"
#include "app/scenes/title_setup.h"
#include "app/scenes/unwritten_file.h"
#include "app/shell/init_game.h"
#include "app/shell/main_wnd.h"
#include "app/shell/shell_hooks.h"
#include "app/shell/system_ini.h"
#include "core/err_box.h"
#include "core/user_file.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/play_display.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "flow/flow_labels.h"
#include "flow/status_op.h"
#include "media/input/input.h"
#include "media/input/menu_cursor.h"
#include "platform/base.h"
#include "platform/fs.h"

// ---------------------------------------------------------------- the save data's mirror

namespace {

PLAYSAVE s_Mirror;

int StageClearedFlag(const cSaveData &sd) {
  int n = sd.m_nStageNo;
  return n >= 0 && n < (int)sd.m_StageClear.size() ? sd.m_StageClear[(size_t)n] : 0;
}

int ChallengeClearedFlag(const cSaveData &sd) {
  int n = sd.m_nStageNo - 1;
  return n >= 0 && n < (int)sd.m_ChallengeRecord.size() ? sd.m_ChallengeRecord[(size_t)n].m_bClear : 0;
}

}  // namespace

void PullPlaySave() {
  const cSaveData &sd = g_SaveData;
  PLAYSAVE &m = s_Mirror;
  m.nLives = sd.m_nLife;
  m.nStoredLives = sd.m_nStartLife;
  // The engine's running stage score is the status "score"; its tallied score is the result.
  m.nStageScore = sd.m_nScore;
  m.nScore = sd.m_nStageScore;
  m.nTally[0] = sd.m_nResultTime;
  m.nTally[1] = sd.m_nResultClearTime;
  m.nTally[2] = sd.m_nResultHp;
  m.nTally[3] = sd.m_nResultSp;
  m.nPartNo = sd.m_nPart;
  m.bCourse = sd.m_bMultiPart;
  m.bMapReturn = sd.m_bMapReturn;
  m.bStartCarry = sd.m_bNextStart;
  m.nStartX = sd.m_nNextStartX;
  m.nStartY = sd.m_nNextStartY;
  m.nStartFacing = sd.m_nNextStartDir;
  // The stage entry's three words: a flag, a common variable and the value it is given.
  m.nEntryFlag = sd.m_bPart;
  m.nEntryVar = sd.m_nPartX;
  m.nEntryValue = sd.m_nPartY;
  m.nStageBgm = sd.m_nStageBgm;
  m.nStageBgmArg = sd.m_bStageBgmLoop;
  m.bStageCleared = StageClearedFlag(sd);
  m.bChallengeCleared = ChallengeClearedFlag(sd);
  m.nMapX = sd.m_nMapX;
  m.nMapY = sd.m_nMapY;
  m.nMapPointSet = sd.m_nWorldStageWord;
  g_CommonVars = sd.m_CommonVar;
  if (g_CommonVars.size() < (size_t)kCommonVarCount) g_CommonVars.resize((size_t)kCommonVarCount, 0);
}

void FlushPlaySave() {
  cSaveData &sd = g_SaveData;
  const PLAYSAVE &m = s_Mirror;
  sd.m_nLife = m.nLives;
  sd.m_nStartLife = m.nStoredLives;
  sd.m_nScore = m.nStageScore;
  sd.m_nStageScore = m.nScore;
  sd.m_nResultTime = m.nTally[0];
  sd.m_nResultClearTime = m.nTally[1];
  sd.m_nResultHp = m.nTally[2];
  sd.m_nResultSp = m.nTally[3];
  sd.m_nPart = m.nPartNo;
  sd.m_bMultiPart = m.bCourse;
  sd.m_bMapReturn = m.bMapReturn;
  sd.m_bNextStart = m.bStartCarry;
  sd.m_nNextStartX = m.nStartX;
  sd.m_nNextStartY = m.nStartY;
  sd.m_nNextStartDir = m.nStartFacing;
  sd.m_bPart = m.nEntryFlag;
  sd.m_nPartX = m.nEntryVar;
  sd.m_nPartY = m.nEntryValue;
  sd.m_nStageBgm = m.nStageBgm;
  sd.m_bStageBgmLoop = m.nStageBgmArg;
  sd.m_nMapX = m.nMapX;
  sd.m_nMapY = m.nMapY;
  sd.m_nWorldStageWord = m.nMapPointSet;
  sd.m_CommonVar = g_CommonVars;
}

namespace {

// A row of the seam filled elsewhere that works on g_SaveData, run between a
// flush and a pull like the rows here. Wrapping twice changes nothing.
template <auto Row>
struct TurnedRow;
template <class R, class... A, R (*PLAYSHELL::*Row)(A...)>
struct TurnedRow<Row> {
  static inline R (*s_pfnInner)(A...) = nullptr;
  static R Call(A... a) {
    SaveDataTurn turn;
    return s_pfnInner(a...);
  }
  static void Install() {
    if (g_PlayShell.*Row == Call || !(g_PlayShell.*Row)) return;
    s_pfnInner = g_PlayShell.*Row;
    g_PlayShell.*Row = Call;
  }
};

// The stage end's shell rows that write the save data (the challenge file is
// written from all of it, common variables included).
void TurnStageEndRows() {
  TurnedRow<&PLAYSHELL::pfnStoreCharaState>::Install();
  TurnedRow<&PLAYSHELL::pfnAddClearedStage>::Install();
  TurnedRow<&PLAYSHELL::pfnNewRound>::Install();
  TurnedRow<&PLAYSHELL::pfnChallengeClear>::Install();
}

// ---------------------------------------------------------------- the engine's seam

PLAYSAVE *Save() { return &s_Mirror; }
int PlayMode() { return g_Game.m_nPlayMode; }
int TitleChoice() { return g_Game.m_nTitleChoice; }
int PrevScene() { return g_Game.m_nPrevScene; }
void SetNextScene(int n) { g_Game.m_nNextScene = n; }
int NextScene() { return g_Game.m_nNextScene; }
void SwitchScene() {
  g_Game.m_nScene = g_Game.m_nNextScene;
  g_Game.m_nPrevScene = SCENE_PLAY;
}
void SetFrameRate(int n) { g_Game.m_nFps = n; }
int FrameRate() { return g_Game.m_nFps; }
int FadeSpeed() { return g_Game.m_nFadeSpeed; }
int ReplayPlaying() { return g_Game.m_nTitleChoice == TITLECHOICE_REPLAY ? 1 : 0; }
// A replay being watched enters no ranking.
int RankingOn() { return g_Game.m_bRanking && !ReplayPlaying() ? 1 : 0; }
int FromEditor() { return g_FromEditor; }
int TestPlay() { return g_bTestPlay; }
int English() { return g_SystemIni.English; }
int VideoStretch() { return g_SystemIni.DD_VideoStretch; }

void RestoreStatus(int bFromBackup) {
  SaveDataTurn turn;
  g_SaveData.RestoreStatus(bFromBackup);
}
void StoreStatus() {
  SaveDataTurn turn;
  g_SaveData.StoreStatus();
}
void ClearCharaState(int) {
  SaveDataTurn turn;
  g_SaveData.ClearCharaState();
}
void RestoreCharaState(int nChara, cEdChara &placed, cStageData &) {
  SaveDataTurn turn;
  g_SaveData.RestoreCharaState(nChara, placed);
}
void RestoreCharaState2(int nChara, int &nHp, int &nSp) {
  SaveDataTurn turn;
  g_SaveData.RestoreCharaState2(nChara, &nHp, &nSp);
}

// A recorded attempt starts: the start snapshots and the recordings move on by one.
void StartRecording(uint32_t seed) {
  SaveDataTurn turn;
  g_SaveDataAtStartPrev = g_SaveDataAtStart;
  g_SaveDataAtStart = g_SaveData;
  g_ReplayPrev.Assign(g_Replay);
  g_Replay.Clear();
  g_Replay.m_nSeed = (int32_t)seed;
}

// Playback starts again from the replay file the stage was loaded from.
int ReloadReplay(uint32_t &seed) {
  SaveDataTurn turn;
  // The path is the stage's own, which the load replaces.
  const std::string path = g_StageData.m_strPath;
  if (!g_Replay.LoadReplayFile(path.c_str(), g_StageData, g_StageSnapshot, g_SaveData)) return 0;
  seed = (uint32_t)g_Replay.m_nSeed;
  return 1;
}

uint32_t ReplaySeed() {
  g_Replay.RewindPlayback();
  return (uint32_t)g_Replay.m_nSeed;
}
void RecordFrame(cInput &input) { g_Replay.RecordFrame(input.m_wDir, input.m_wButton); }
int PlayFrame(cInput &input) {
  uint16_t words[2] = {0, 0};
  if (g_Replay.PlayFrame(words)) return 1;
  input.m_wDir = words[0];
  input.m_wButton = words[1];
  return 0;
}
void ClearReplays() {
  g_Replay.Clear();
  g_ReplayPrev.Clear();
}
int RecordOn() { return g_SystemData.m_bRecordReplay ? 1 : 0; }
int ReplaySaveKey() { return CheckReplaySaveKey(); }

void LoadRanking() {
  SaveDataTurn turn;
  const cSaveData &sd = g_SaveData;
  LoadRankingFile(g_Ranking, g_Game.m_nPlayMode, sd.m_strStagePath, sd.m_bPart, sd.m_nPartX, sd.m_nPartY);
}

void StageBgm(int nBgm, int bLoop) {
  SaveDataTurn turn;
  PlayStageBgm(nBgm, bLoop);
}
void ClearCurrentBgm() { g_CurrentBgm = 0; }
void ResetMenuCursor() { g_MenuCursor.Reset(); }

int RestartStageFile(const char *path) {
  SaveDataTurn turn;
  // The path lives in the stage record that the load replaces.
  const std::string file = path ? path : "";
  return StartStageFile(file.c_str(), 0);
}
uint32_t SeedTime() { return timeGetTime(); }

// ---------------------------------------------------------------- the shell's hooks

bool HookStartStageFile(const char *path, int bFindLatest) { return StartStageFile(path, bFindLatest) != 0; }
// A replay the player chose that cannot be read is told, and the title stays.
bool HookLoadReplayFile(const char *path) {
  FILEREAD state = FILEREAD_OK;
  if (g_Replay.LoadReplayFile(path, g_StageData, g_StageSnapshot, g_SaveData, &state)) return true;
  ErrBoxF("%s", UnreadFileText(path, state).c_str());
  return false;
}
// A replay that cannot be saved is told with the system's reason, as a story save is;
// a replay file that was there is left whole.
bool HookSaveReplayFile(const char *path, int bPrevious) {
  cReplay &rec = bPrevious ? g_ReplayPrev : g_Replay;
  cSaveData &start = bPrevious ? g_SaveDataAtStartPrev : g_SaveDataAtStart;
  const bool bFileThere = UserFileThere(path);
  int nErrno = 0;
  if (rec.SaveReplayFile(path, g_StageData, g_StageSnapshot, start, &nErrno)) return true;
  TellUnwrittenFile("リプレイの保存に失敗しました。", path, nErrno, bFileThere);
  return false;
}
// The stage music request is handled on the UI thread while the engine waits in
// StageBgm, so these write g_SaveData itself.
void HookSetStageBgm(int nBgm) { g_SaveData.m_nStageBgm = nBgm; }
void HookSetStageBgmLoop(int bLoop) { g_SaveData.m_bStageBgmLoop = bLoop; }
int HookGetStageBgmLoop() { return g_SaveData.m_bStageBgmLoop; }
void HookClearCourseFlag() { g_SaveData.m_bMultiPart = 0; }
void HookSetPlayClosing() {
  if (g_PlayScene) g_PlayScene->m_bClosing = 1;
}
void HookSetPlayFps(int nFps) {
  if (g_PlayScene) g_PlayScene->SetFps(nFps);
}
int HookGetStageFrameRate() { return g_PlayScene ? (int)g_StageData.m_nFps : 60; }

// ---------------------------------------------------------------- the scene

FILE *s_pPlayLog = nullptr;

class cStagePlayScene : public cScene {
public:
  cStagePlayScene() {
    TurnStageEndRows();
    PullPlaySave();
    m_pPlay = new cPlayScene;
    g_PlayScene = m_pPlay;
    FlushPlaySave();
  }
  ~cStagePlayScene() override {
    PullPlaySave();
    delete m_pPlay;
    FlushPlaySave();
  }

  // The play scene runs its own states; a frame sees g_SaveData's values and
  // leaves its own there.
  void Main() override {
    PullPlaySave();
    const int nPlayFrames = m_pPlay->m_nPlayFrames;
    m_pPlay->Main();
    FlushPlaySave();
    // A play frame counts on by one; a restart of the stage sets the count back.
    if (s_pPlayLog && m_pPlay->m_nPlayFrames == nPlayFrames + 1) {
      std::string line;
      FormatPlayLogLine(line, *m_pPlay);
      std::fprintf(s_pPlayLog, "%s\n", line.c_str());
      std::fflush(s_pPlayLog);
    }
  }

private:
  cPlayScene *m_pPlay = nullptr;
};

// FNV-1a over the bytes of the values given.
struct cHash {
  uint64_t h = 1469598103934665603ull;
  template <class T>
  void Add(const T &v) {
    const unsigned char *p = (const unsigned char *)&v;
    for (size_t i = 0; i < sizeof v; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
};

}  // namespace

cScene *NewPlayScene() { return new cStagePlayScene; }

void FormatPlayLogLine(std::string &out, const cPlayScene &scene) {
  cHash objects;
  for (const cChara &c : g_CharaList) {
    objects.Add(c.m_dX);
    objects.Add(c.m_dY);
    objects.Add(c.m_nHp);
  }
  for (const cAttackObj &a : scene.m_lstAttack) {
    objects.Add(a.m_dX);
    objects.Add(a.m_dY);
  }
  for (const cItemObj &it : g_ItemList) {
    objects.Add(it.m_dX);
    objects.Add(it.m_dY);
  }
  cHash vars;
  for (int32_t v : g_CommonVars) vars.Add(v);
  for (int v : scene.m_vecStageVar) vars.Add(v);
  double hx = 0, hy = 0;
  int hp = 0;
  if (!g_HeroList.empty()) {
    const cHero &hero = g_HeroList[0];
    hx = hero.m_dX, hy = hero.m_dY, hp = hero.m_nHp;
  }
  char line[400];
  std::snprintf(line, sizeof line,
                "frame %d state %d hero %.6f %.6f hp %d score %d lives %d time %d charas %zu attacks %zu items %zu "
                "rand %u objects %016llx vars %016llx",
                scene.m_nPlayFrames, scene.m_nState, hx, hy, hp, s_Mirror.nStageScore, s_Mirror.nLives, scene.m_nTime,
                g_CharaList.size(), scene.m_lstAttack.size(), g_ItemList.size(), (unsigned)GetRandState(),
                (unsigned long long)objects.h, (unsigned long long)vars.h);
  out = line;
}

bool OpenPlayLog(const char *path, std::string *pWhy) {
  ClosePlayLog();
  s_pPlayLog = std::fopen(path, "w");
  if (!s_pPlayLog && pWhy) *pWhy = std::string(path) + " cannot be written: " + std::strerror(errno);
  return s_pPlayLog != nullptr;
}

void ClosePlayLog() {
  if (s_pPlayLog) std::fclose(s_pPlayLog);
  s_pPlayLog = nullptr;
}

void LinkPlayToShell() {
  PLAYSHELL &p = g_PlayShell;
  p.pfnSave = Save;
  p.pfnPlayMode = PlayMode;
  p.pfnTitleChoice = TitleChoice;
  p.pfnPrevScene = PrevScene;
  p.pfnSetNextScene = SetNextScene;
  p.pfnNextScene = NextScene;
  p.pfnSwitchScene = SwitchScene;
  p.pfnSetFrameRate = SetFrameRate;
  p.pfnFrameRate = FrameRate;
  p.pfnFadeSpeed = FadeSpeed;
  p.pfnRankingOn = RankingOn;
  p.pfnFromEditor = FromEditor;
  p.pfnCmdLineStage = TestPlay;
  p.pfnRestoreStatus = RestoreStatus;
  p.pfnStoreStatus = StoreStatus;
  p.pfnClearCharaState = ClearCharaState;
  p.pfnRestoreCharaState = RestoreCharaState;
  p.pfnRestoreCharaState2 = RestoreCharaState2;
  p.pfnStartRecording = StartRecording;
  p.pfnReloadReplay = ReloadReplay;
  p.pfnReplaySeed = ReplaySeed;
  p.pfnRecordFrame = RecordFrame;
  p.pfnPlayFrame = PlayFrame;
  p.pfnClearReplays = ClearReplays;
  p.pfnRecordOn = RecordOn;
  p.pfnCheckReplaySaveKey = ReplaySaveKey;
  p.pfnLoadRanking = LoadRanking;
  p.pfnPlayStageBgm = StageBgm;
  p.pfnClearCurrentBgm = ClearCurrentBgm;
  p.pfnResetMenuCursor = ResetMenuCursor;
  p.pfnRestartStageFile = RestartStageFile;
  p.pfnSeedTime = SeedTime;
  p.pfnVideoStretch = VideoStretch;

  g_PlayStateLink = {PlayMode, ReplayPlaying, TestPlay, English, RankingOn};
  g_pfnReplayPlaying = ReplayPlaying;

  SHELLHOOKS &h = g_ShellHooks;
  h.StartStageFile = HookStartStageFile;
  h.LoadReplayFile = HookLoadReplayFile;
  h.SaveReplayFile = HookSaveReplayFile;
  h.SetStageBgm = HookSetStageBgm;
  h.SetStageBgmLoop = HookSetStageBgmLoop;
  h.GetStageBgmLoop = HookGetStageBgmLoop;
  h.ClearCourseFlag = HookClearCourseFlag;
  h.SetPlayClosing = HookSetPlayClosing;
  h.SetPlayFps = HookSetPlayFps;
  h.GetStageFrameRate = HookGetStageFrameRate;
  h.RestorePlaySurfaces = RestoreDisplaySurfaces;
}
