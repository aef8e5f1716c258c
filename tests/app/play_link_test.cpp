// Stage play joined to the shell: the engine's copy of the save data, the shell
// operations it asks for, the replay rotation, and a recorded attempt of the
// demo stage played back frame for frame, all in this process without a window.
#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "app/scenes/game.h"
#include "app/scenes/play_link.h"
#include "app/scenes/play_state.h"
#include "app/scenes/replay.h"
#include "app/scenes/save_data.h"
#include "app/scenes/title_setup.h"
#include "app/shell/init_game.h"
#include "app/shell/shell_hooks.h"
#include "app/shell/system_ini.h"
#include "core/frame_timer.h"
#include "core/globals.h"
#include "data/common_palette.h"
#include "data/database.h"
#include "data/run_tables.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "engine/engine_world.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "flow/flow_labels.h"
#include "flow/status_op.h"
#include "media/input/input.h"
#include "platform/input.h"
#include "platform/msg.h"
#include "scripted_run.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The seams and the dispatcher's fields as they were, put back at the end.
struct LinkGuard {
  PLAYSHELL shell = g_PlayShell;
  PLAYSTATELINK link = g_PlayStateLink;
  SHELLHOOKS hooks = g_ShellHooks;
  int (*replayPlaying)() = g_pfnReplayPlaying;
  ScopedValue<int> scene{g_Game.m_nScene}, next{g_Game.m_nNextScene}, prev{g_Game.m_nPrevScene},
      choice{g_Game.m_nTitleChoice}, mode{g_Game.m_nPlayMode}, ranking{g_Game.m_bRanking}, fps{g_Game.m_nFps},
      fade{g_Game.m_nFadeSpeed}, testPlay{g_bTestPlay}, current{g_CurrentBgm};
  ScopedValue<cSaveData> save{g_SaveData}, start{g_SaveDataAtStart}, startPrev{g_SaveDataAtStartPrev};
  ScopedValue<cReplay> replay{g_Replay}, replayPrev{g_ReplayPrev};
  ScopedValue<cVector<int32_t>> commonVars{g_CommonVars};
  LinkGuard() { LinkPlayToShell(); }
  ~LinkGuard() {
    g_PlayShell = shell;
    g_PlayStateLink = link;
    g_ShellHooks = hooks;
    g_pfnReplayPlaying = replayPlaying;
  }
};

TEST(PlayLink, TheEnginesCopyCarriesEveryPlayValueBothWays) {
  LinkGuard guard;
  // One row per value: the save data's member and the engine's.
  struct ROW {
    const char *name;
    int32_t cSaveData::*pSave;
    int32_t PLAYSAVE::*pPlay;
  } rows[] = {
      {"lives", &cSaveData::m_nLife, &PLAYSAVE::nLives},
      {"start lives", &cSaveData::m_nStartLife, &PLAYSAVE::nStoredLives},
      {"running score", &cSaveData::m_nScore, &PLAYSAVE::nStageScore},
      {"tallied score", &cSaveData::m_nStageScore, &PLAYSAVE::nScore},
      {"part", &cSaveData::m_nPart, &PLAYSAVE::nPartNo},
      {"course", &cSaveData::m_bMultiPart, &PLAYSAVE::bCourse},
      {"map return", &cSaveData::m_bMapReturn, &PLAYSAVE::bMapReturn},
      {"start carry", &cSaveData::m_bNextStart, &PLAYSAVE::bStartCarry},
      {"start x", &cSaveData::m_nNextStartX, &PLAYSAVE::nStartX},
      {"start y", &cSaveData::m_nNextStartY, &PLAYSAVE::nStartY},
      {"start facing", &cSaveData::m_nNextStartDir, &PLAYSAVE::nStartFacing},
      {"entry flag", &cSaveData::m_bPart, &PLAYSAVE::nEntryFlag},
      {"entry variable", &cSaveData::m_nPartX, &PLAYSAVE::nEntryVar},
      {"entry value", &cSaveData::m_nPartY, &PLAYSAVE::nEntryValue},
      {"stage music", &cSaveData::m_nStageBgm, &PLAYSAVE::nStageBgm},
      {"stage music loop", &cSaveData::m_bStageBgmLoop, &PLAYSAVE::nStageBgmArg},
      {"map x", &cSaveData::m_nMapX, &PLAYSAVE::nMapX},
      {"map y", &cSaveData::m_nMapY, &PLAYSAVE::nMapY},
      {"map point word", &cSaveData::m_nWorldStageWord, &PLAYSAVE::nMapPointSet},
  };
  g_SaveData.Reset();
  int32_t v = 100;
  for (const ROW &r : rows) g_SaveData.*r.pSave = ++v;
  g_SaveData.m_nResultTime = 201, g_SaveData.m_nResultClearTime = 202;
  g_SaveData.m_nResultHp = 203, g_SaveData.m_nResultSp = 204;
  g_SaveData.m_CommonVar.At(1000) = 77;
  PullPlaySave();
  PLAYSAVE &play = *g_PlayShell.pfnSave();
  v = 100;
  for (const ROW &r : rows) EXPECT_EQ(play.*r.pPlay, ++v) << r.name;
  EXPECT_EQ(play.nTally[0], 201);
  EXPECT_EQ(play.nTally[3], 204);
  EXPECT_EQ(g_CommonVars.At(1000), 77);
  for (const ROW &r : rows) play.*r.pPlay += 1000;
  play.nTally[2] = 303;
  g_CommonVars.At(5) = -9;
  FlushPlaySave();
  v = 1100;
  for (const ROW &r : rows) EXPECT_EQ(g_SaveData.*r.pSave, ++v) << r.name;
  EXPECT_EQ(g_SaveData.m_nResultHp, 303);
  EXPECT_EQ(g_SaveData.m_CommonVar.At(5), -9);
}

TEST(PlayLink, TheClearedFlagsFollowTheStageBeingPlayed) {
  LinkGuard guard;
  ScopedValue<int32_t> challenges(g_SystemData.m_nChallengeStages, 3);
  g_SaveData.Reset();
  g_SaveData.m_ChallengeRecord.resize(3);
  g_SaveData.m_StageClear.At(7) = 1;
  g_SaveData.m_ChallengeRecord.At(1).m_bClear = 1;
  const struct {
    int nStageNo, bStage, bChallenge;
  } rows[] = {{7, 1, 0}, {2, 0, 1}, {3, 0, 0}, {0, 1, 0}, {-4, 0, 0}, {5000, 0, 0}};
  for (const auto &r : rows) {
    g_SaveData.m_nStageNo = r.nStageNo;
    PullPlaySave();
    EXPECT_EQ(g_PlayShell.pfnSave()->bStageCleared, r.bStage) << r.nStageNo;
    EXPECT_EQ(g_PlayShell.pfnSave()->bChallengeCleared, r.bChallenge) << r.nStageNo;
  }
}

TEST(PlayLink, ShellOperationsSeeAndGiveBackTheEnginesValues) {
  LinkGuard guard;
  g_SaveData.Reset();
  PullPlaySave();
  PLAYSAVE &play = *g_PlayShell.pfnSave();
  play.nLives = 4;
  play.nScore = 500;     // the tallied score is what the backup keeps
  g_CommonVars.At(3) = 33;
  g_PlayShell.pfnStoreStatus();
  EXPECT_EQ(g_SaveData.m_nSavedLife, 4);
  EXPECT_EQ(g_SaveData.m_nSavedStageScore, 500);
  EXPECT_EQ(g_SaveData.m_SavedCommonVar.At(3), 33);
  play.nLives = 1;
  play.nScore = 0;
  g_CommonVars.At(3) = 0;
  g_PlayShell.pfnRestoreStatus(1);
  EXPECT_EQ(play.nLives, 4);
  EXPECT_EQ(play.nScore, 500);
  EXPECT_EQ(g_CommonVars.At(3), 33);
}

int s_nLivesSeen = 0;
int SeeLives(int) {
  s_nLivesSeen = g_SaveData.m_nLife;
  g_SaveData.m_nLife = 2;  // the shell's change comes back to the engine
  return 1;
}

TEST(PlayLink, TheStageEndsSaveDataRowsRunOnTheEnginesValues) {
  LinkGuard guard;
  g_SaveData.Reset();
  g_PlayShell.pfnChallengeClear = SeeLives;
  std::unique_ptr<cScene> scene(NewPlayScene());
  g_PlayShell.pfnSave()->nLives = 7;
  EXPECT_EQ(g_PlayShell.pfnChallengeClear(100), 1);
  EXPECT_EQ(s_nLivesSeen, 7);
  EXPECT_EQ(g_PlayShell.pfnSave()->nLives, 2);
  // A second play scene wraps nothing twice.
  scene.reset(NewPlayScene());
  g_PlayShell.pfnSave()->nLives = 5;
  g_PlayShell.pfnChallengeClear(100);
  EXPECT_EQ(s_nLivesSeen, 5);
}

TEST(PlayLink, ARecordedAttemptMovesTheRecordingsAndSnapshotsOn) {
  LinkGuard guard;
  g_SaveData.Reset();
  g_SaveDataAtStart.Reset();
  g_SaveDataAtStart.m_nLife = 8;
  g_Replay.Clear();
  g_Replay.RecordFrame(1, 2);
  g_Replay.m_nSeed = 5;
  PullPlaySave();
  g_PlayShell.pfnSave()->nLives = 6;  // the engine's value reaches the snapshot
  g_PlayShell.pfnStartRecording(1234);
  EXPECT_EQ(g_SaveDataAtStartPrev.m_nLife, 8);
  EXPECT_EQ(g_SaveDataAtStart.m_nLife, 6);
  EXPECT_EQ(g_ReplayPrev.m_nSeed, 5);
  EXPECT_EQ(g_ReplayPrev.m_ValueA.size(), 1u);
  EXPECT_TRUE(g_Replay.m_ValueA.empty());
  EXPECT_EQ(g_Replay.m_nSeed, 1234);
}

// A replay that could not be saved is told in a box with its file and the system's
// reason; a replay file that was there keeps every byte, and the box says so. A replay
// that is saved shows no box.
TEST(PlayLink, AReplayThatCannotBeSavedIsToldInABoxWithTheSystemsReason) {
  LinkGuard guard;
  ScopedTempCwd cwd("replay_save_failed");
  cwd.Write("user_data/rcdx/kept.txt", "kept");
  const struct {
    const char *name;
    const char *file;    // the replay's path below the working folder
    const char *before;  // what the file held (a folder when it ends in '/'; null: nothing)
    int nErrno;          // given by the write's last step (0: none)
    const char *reason;  // null: saved, no box
  } rows[] = {
      {"a full disk", "user_data/rcdx/a.rcdx_782", nullptr, ENOSPC, "No space left on device"},
      {"an immutable folder", "user_data/rcdx/a.rcdx_782", nullptr, EPERM, "Operation not permitted"},
      {"a folder that is not there", "user_data/rcdx/gone/a.rcdx_782", nullptr, 0, "No such file or directory"},
      {"a folder in its place", "user_data/rcdx/a.rcdx_782", "/", 0, "Is a directory"},
      {"a replay there before", "user_data/rcdx/a.rcdx_782", "older", EROFS, "Read-only file system"},
      {"saved", "user_data/rcdx/a.rcdx_782", "older", 0, nullptr},
  };
  ScopedMessageBoxScript boxes;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all("user_data/rcdx/a.rcdx_782");
    const bool bFolder = row.before && std::string(row.before) == "/";
    if (bFolder)
      cwd.Write("user_data/rcdx/a.rcdx_782/kept.txt", "kept");
    else if (row.before)
      cwd.Write(row.file, row.before);
    FlushPathCache();
    FsFaults fault;
    if (row.nErrno) {
      fault.beforeCommit = [](const char *) { return false; };
      fault.commitErrno = row.nErrno;
    }
    SetFsFaults(fault);
    std::string path = row.file;
    std::replace(path.begin(), path.end(), '/', '\\');
    const size_t nBoxes = GetMessageBoxLog().size();
    const bool bSaved = g_ShellHooks.SaveReplayFile(path.c_str(), 0);
    ResetFsFaults();
    EXPECT_EQ(bSaved, row.reason == nullptr);
    if (!row.reason) {
      EXPECT_EQ(GetMessageBoxLog().size(), nBoxes);
      EXPECT_NE(ReadText(row.file), "older");
      continue;
    }
    ASSERT_EQ(GetMessageBoxLog().size(), nBoxes + 1);
    const bool bKept = row.before && !bFolder;
    EXPECT_EQ(SJISToUTF8(GetMessageBoxLog().back().text),
              std::string(u8"リプレイの保存に失敗しました。\n") + path + ": " + row.reason +
                  (bKept ? u8"\nファイルの内容は変わっていません。" : ""));
    if (bFolder)
      EXPECT_EQ(ReadText("user_data/rcdx/a.rcdx_782/kept.txt"), "kept");
    else if (row.before)
      EXPECT_EQ(ReadText(row.file), row.before);
    else
      EXPECT_FALSE(fs::exists(row.file));
  }
}

TEST(PlayLink, PlaybackGivesTheRecordedWordsThenReportsTheEnd) {
  LinkGuard guard;
  g_Replay.Clear();
  g_Replay.RecordFrame(2, 0);
  g_Replay.RecordFrame(2, 1);
  g_Replay.m_nSeed = 99;
  EXPECT_EQ(g_PlayShell.pfnReplaySeed(), 99u);
  cInput in;
  ASSERT_EQ(g_PlayShell.pfnPlayFrame(in), 0);
  EXPECT_EQ(in.m_wDir, 2);
  EXPECT_EQ(in.m_wButton, 0);
  ASSERT_EQ(g_PlayShell.pfnPlayFrame(in), 0);
  EXPECT_EQ(in.m_wButton, 1);
  EXPECT_EQ(g_PlayShell.pfnPlayFrame(in), 1);
  // The seed's request rewinds the playback for the next attempt.
  g_PlayShell.pfnReplaySeed();
  EXPECT_EQ(g_PlayShell.pfnPlayFrame(in), 0);
  EXPECT_EQ(in.m_wDir, 2);
}

TEST(PlayLink, TheDispatchersModesReachTheEngineAndTheScreens) {
  LinkGuard guard;
  const struct {
    int nMode, nChoice, bRanking, bTest;
    int bReplay, bRankingOn;
  } rows[] = {
      {0, 1, 1, 0, 0, 1},
      {2, 3, 1, 1, 0, 1},
      {3, 4, 1, 0, 1, 0},  // a replay watched enters no ranking
      {1, 2, 0, 0, 0, 0},
  };
  for (const auto &r : rows) {
    g_Game.m_nPlayMode = r.nMode, g_Game.m_nTitleChoice = r.nChoice, g_Game.m_bRanking = r.bRanking;
    g_bTestPlay = r.bTest;
    EXPECT_EQ(g_PlayShell.pfnPlayMode(), r.nMode);
    EXPECT_EQ(CurrentPlayMode(), r.nMode);
    EXPECT_EQ(g_PlayShell.pfnTitleChoice(), r.nChoice);
    EXPECT_EQ(IsReplayPlayback(), r.bReplay);
    EXPECT_EQ(g_pfnReplayPlaying(), r.bReplay);
    EXPECT_EQ(g_PlayShell.pfnRankingOn(), r.bRankingOn);
    EXPECT_EQ(IsRankingOn(), r.bRankingOn);
    EXPECT_EQ(g_PlayShell.pfnCmdLineStage(), r.bTest);
    EXPECT_EQ(IsTestPlay(), r.bTest);
  }
  g_Game.m_nNextScene = 1;
  g_PlayShell.pfnSwitchScene();
  EXPECT_EQ(g_Game.m_nScene, 1);
  EXPECT_EQ(g_Game.m_nPrevScene, SCENE_PLAY);
  g_PlayShell.pfnSetFrameRate(90);
  EXPECT_EQ(g_Game.m_nFps, 90);
}

// ---------------------------------------------------------------- frame rates

// A clock for the frame pacer that moves by nStep milliseconds at every reading,
// started just past the real clock so that a frame the pacer scheduled before is due.
DWORD s_dwTick = 0, s_dwTickStep = 1;
DWORD TickClock() { return s_dwTick += s_dwTickStep; }
struct TickClockGuard {
  explicit TickClockGuard(DWORD nStep = 1) {
    s_dwTick = timeGetTime() + 1000;
    s_dwTickStep = nStep;
    SetTestClock(TickClock);
  }
  ~TickClockGuard() { SetTestClock(nullptr); }
};

class StandInScene : public cScene {
public:
  void Main() override {}
};
cScene *NewStandIn() { return new StandInScene; }

TEST(PlayLink, EveryFrameHandsTheMeasuredRateToThePlayScene) {
  EngineWorld w;
  LinkGuard guard;
  TickClockGuard clock(17);  // every frame is due at its first look
  SCENEFACTORY saved = g_SceneFactories[SCENE_PLAY];
  struct Back {
    SCENEFACTORY f;
    ~Back() {
      g_Game.DeleteScenes();
      g_SceneFactories[SCENE_PLAY] = f;
    }
  } back{saved};
  g_SceneFactories[SCENE_PLAY] = NewStandIn;
  g_Game.m_nScene = g_Game.m_nNextScene = SCENE_PLAY;
  g_Game.m_nFps = 60;
  ScopedValue<int> shown(g_SystemIni.ShowFps, 0);
  w.scene->m_nFps = -1;
  // A second's window of the rate's measure closes within 60 frames of 17 ms and more.
  int nBefore = g_nFps, nChanges = 0;
  for (int f = 0; f < 140; ++f) {
    ASSERT_EQ(g_Game.Frame(), 1);
    EXPECT_EQ(w.scene->m_nFps, g_nFps) << f;
    if (g_nFps != nBefore) ++nChanges, nBefore = g_nFps;
  }
  EXPECT_GE(nChanges, 1);
  EXPECT_GT(w.scene->m_nFps, 0);
  // Without a play scene the measure goes nowhere.
  cPlayScene *pScene = g_PlayScene;
  g_PlayScene = nullptr;
  g_ShellHooks.SetPlayFps(12);
  g_PlayScene = pScene;
  EXPECT_NE(w.scene->m_nFps, 12);
}

TEST(PlayLink, AStageOfThirtyFramesASecondIsPacedAtThirty) {
  EngineWorld w;
  LinkGuard guard;
  w.Floor(14);
  w.Hero(2, 13);
  w.stage().m_nFps = 30;
  g_Game.m_nFps = 60;
  w.Start();
  EXPECT_EQ(g_Game.m_nFps, 30);
  // The dispatcher's pacer lets a frame go every 1000 / 30 = 33 ms.
  TickClockGuard clock;
  DWORD released[4];
  for (DWORD &t : released) {
    int polls = 0;
    while (!FrameTimer((unsigned)g_Game.m_nFps) && ++polls < 1000000) {
    }
    t = s_dwTick;
  }
  for (int i = 1; i < 4; ++i) EXPECT_EQ(released[i] - released[i - 1], 33u) << i;
}

// ---------------------------------------------------------------- a whole attempt

// The demo game's project loaded as start-up loads it, put back at the end.
class DemoProject : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(RunProgram("qv_demo", {"."}).nExit, 0);
    fs::rename("default", "data");
    fs::create_directories("user_data/rcdx");
    FlushPathCache();
    ASSERT_EQ(g_Database.LoadAll(), 1);
    g_Database.CopyReverseTables();
    MakeAnimePatternTable(g_AnimePatterns);
    MakeEffectPatternTable(g_EffectPatterns);
    MakeCharaEffectRunTables(g_CharaEffectRuns, g_CharaEffectRunsRev);
    MakeScrEffectRunTables(g_ScrEffectRuns, g_ScrEffectRunsRev);
    ASSERT_EQ(g_SystemData.LoadFile("data\\System.dat"), 1);
    ASSERT_EQ(g_CommonPalette.LoadFile("data\\CommonPalette.ccolx"), 1);
    ASSERT_EQ(g_WorldMap.LoadFile("data\\WorldMap.dat"), 1);
    g_SystemData.m_bRecordReplay = 1;
    InputClearKeys();
  }
  void TearDown() override { InputClearKeys(); }

  // Frames of the play scene until it has played nPlayFrames play frames (the
  // keys of each from the table, held while the frame polls), with the play log
  // of each play frame.
  std::vector<std::string> Play(cScene &scene, int nPlayFrames, const std::vector<int> *pKeys) {
    std::vector<std::string> log;
    for (int n = 0; n < nPlayFrames * 4 && (int)log.size() < nPlayFrames; ++n) {
      int k = pKeys ? (*pKeys)[log.size() % pKeys->size()] : 0;
      InputInjectKey(VK_RIGHT, k & 1);
      InputInjectKey('Z', (k & 2) != 0);
      InputInjectKey('X', (k & 4) != 0);
      g_Game.UpdateInput(g_Inputs);
      int before = g_PlayScene->m_nPlayFrames;
      scene.Main();
      if (g_PlayScene->m_nPlayFrames == before + 1) {
        std::string line;
        FormatPlayLogLine(line, *g_PlayScene);
        log.push_back(line);
      }
    }
    return log;
  }

  ScopedTempCwd m_Cwd{"play_link"};
  ScopedValue<uint32_t> m_Version{g_DataVersion, kDataVersion};
  // System.dat is not copied: the tests run on its defaults, and get them back.
  struct SystemDataBack {
    ~SystemDataBack() { g_SystemData.SetDefault(); }
  } m_System;
  ScopedValue<cCommonPalette> m_Palette{g_CommonPalette};
  ScopedValue<cWorldMap> m_Map{g_WorldMap};
  ScopedValue<cStageData> m_Stage{g_StageData}, m_Snapshot{g_StageSnapshot};
  ScopedValue<cDatabase> m_Db{g_Database};
  LinkGuard m_Link;
};

TEST_F(DemoProject, AReplayOfTheStageWithRandomShotsPlaysBackFrameForFrame) {
  // Walk right, jump now and then, shoot: the enemy's shots spread at random.
  std::vector<int> keys;
  for (int i = 0; i < 240; ++i) keys.push_back(1 | (i % 40 == 5 ? 2 : 0) | (i % 25 == 3 ? 4 : 0));
  g_bTestPlay = 0;
  g_Game.m_nPlayMode = 2, g_Game.m_nTitleChoice = 3, g_Game.m_bRanking = 0, g_Game.m_nPrevScene = SCENE_TITLE;
  g_Game.m_nFadeSpeed = 10;
  ASSERT_EQ(StartStageFile("data\\lvlx\\stage2.lvlx", 1), 1);
  std::vector<std::string> recorded;
  {
    std::unique_ptr<cScene> scene(NewPlayScene());
    recorded = Play(*scene, 240, &keys);
    ASSERT_EQ(recorded.size(), 240u);
    // The attempt drew from the generator and had shots flying.
    EXPECT_NE(PlayLogValue(recorded.front(), "rand"), PlayLogValue(recorded.back(), "rand"));
    long long shots = 0;
    for (const std::string &line : recorded) shots += PlayLogValue(line, "attacks");
    EXPECT_GT(shots, 0);
    ASSERT_TRUE(g_ShellHooks.SaveReplayFile("user_data\\rcdx\\walk.rcdx_782", 0));
  }
  EXPECT_EQ(g_PlayScene, nullptr);
  // Another game in between: nothing of it may reach the playback.
  g_SaveData.Reset();
  g_StageData = cStageData();
  ASSERT_TRUE(g_ShellHooks.LoadReplayFile("user_data\\rcdx\\walk.rcdx_782"));
  g_Game.m_nPlayMode = 3, g_Game.m_nTitleChoice = 4, g_Game.m_nPrevScene = SCENE_TITLE;
  std::unique_ptr<cScene> scene(NewPlayScene());
  // The recording ends, the stage starts again from the file and plays the same.
  std::vector<std::string> played = Play(*scene, 480, nullptr);
  ASSERT_EQ(played.size(), 480u);
  for (size_t i = 0; i < 480; ++i) ASSERT_EQ(played[i], recorded[i % 240]) << "play frame " << i + 1;
}

}  // namespace
