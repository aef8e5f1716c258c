#include "app/shell/shell_hooks.h"

#include <cstdio>

char g_szStubStagePath[260];

namespace {

bool DefaultStartStageFile(const char *path, int) {
  // A null path is kept as an empty string; one over 259 bytes is cut to leave room for the NUL.
  std::snprintf(g_szStubStagePath, sizeof g_szStubStagePath, "%s", path ? path : "");
  return true;
}
bool DefaultLoadReplayFile(const char *) { return false; }
bool DefaultSelectReplaySavePath(char *) { return false; }
bool DefaultSaveReplayFile(const char *, int) { return false; }
void DefaultRunNameDialog() {}
void DefaultLoadOptionData(const char *) {}
int DefaultGetOptionBgm() { return 1; }
int DefaultGetOptionVolume() { return 10; }
int DefaultGetOptionColorScheme() { return 0; }
int s_bStageBgmLoop = 1;
void DefaultSetStageBgm(int) {}
void DefaultSetStageBgmLoop(int bLoop) { s_bStageBgmLoop = bLoop; }
int DefaultGetStageBgmLoop() { return s_bStageBgmLoop; }
void DefaultClearCourseFlag() {}
int DefaultRestoreSurfaces() { return 1; }
void DefaultSetPlayClosing() {}
void DefaultSetPlayFps(int) {}
int DefaultGetStageFrameRate() { return 60; }

}  // namespace

// The entries are positional and must follow the member order of SHELLHOOKS.
// DefaultRestoreSurfaces stands twice: once for the screens' surfaces, once, at the end, for the
// play scene's.
SHELLHOOKS g_ShellHooks = {
    DefaultStartStageFile,
    DefaultLoadReplayFile,
    DefaultSelectReplaySavePath,
    DefaultSaveReplayFile,
    DefaultRunNameDialog,
    DefaultLoadOptionData,
    DefaultGetOptionBgm,
    DefaultGetOptionVolume,
    DefaultGetOptionColorScheme,
    DefaultSetStageBgm,
    DefaultSetStageBgmLoop,
    DefaultGetStageBgmLoop,
    DefaultClearCourseFlag,
    DefaultRestoreSurfaces,
    DefaultSetPlayClosing,
    DefaultSetPlayFps,
    DefaultGetStageFrameRate,
    DefaultRestoreSurfaces,
};
