// What the shell asks of the screens and of the stage-play engine, which are built
// beside it. One struct of function pointers; the owners put their functions in
// (shell_hooks.cpp holds the harmless defaults), so the shell runs before they exist
// and tests can answer in their place.
#pragma once

struct SHELLHOOKS {
  // ---- screens: stage start, replays, name entry, options, save data
  // Resets the save data for one stage and loads the stage file (test play with
  // bCommandLine 1); false after the loader's message.
  bool (*StartStageFile)(const char *path, int bCommandLine);
  // Loads a replay into g_Replay with the stage data, the snapshot and the save data,
  // and makes the replay's path the stage's; false after the loader's message.
  bool (*LoadReplayFile)(const char *path);
  // Asks for the name to save a replay under (path: 260 bytes); false when cancelled.
  bool (*SelectReplaySavePath)(char *path);
  // Saves the current (bPrevious 0) or the previous attempt's replay; false after the
  // writer's message.
  bool (*SaveReplayFile)(const char *path, int bPrevious);
  // The ranking name dialog, modal on the UI thread.
  void (*RunNameDialog)();
  // Option.dat into the options record (a missing file leaves the defaults), and the
  // three options start-up needs.
  void (*LoadOptionData)(const char *path);
  int (*GetOptionBgm)();          // the music switch
  int (*GetOptionVolume)();       // sound-effect volume 0..10
  int (*GetOptionColorScheme)();  // 0..23
  // The save data's stage music: its number is stored, its loop flag read.
  void (*SetStageBgm)(int nBgm);
  void (*SetStageBgmLoop)(int bLoop);
  int (*GetStageBgmLoop)();
  // A test play: the save data's course flag is cleared.
  void (*ClearCourseFlag)();
  // Lost DirectDraw surfaces of the screens (their picture table, the message
  // surfaces); 0 when one cannot be restored.
  int (*RestoreScreenSurfaces)();

  // ---- stage play
  // WM_CLOSE while a nested loop runs: the play scene closes at its next frame.
  void (*SetPlayClosing)();
  // The frame rate measured this frame, for the play screen.
  void (*SetPlayFps)(int nFps);
  // The stage's frame rate (above 60 the DirectDraw frame is not paced by the
  // vertical blank); 60 without a stage.
  int (*GetStageFrameRate)();
  // Lost DirectDraw surfaces of the play scene (its bitmap tables and pictures).
  int (*RestorePlaySurfaces)();
};
extern SHELLHOOKS g_ShellHooks;

// What the default stage start was given (the stand-in play scene shows it).
extern char g_szStubStagePath[260];
