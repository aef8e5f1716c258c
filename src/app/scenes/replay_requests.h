// The screens' side of replays: opening a replay from the title, and choosing
// the file a replay is saved to during play.
#pragma once

#include <string>

// Asks the main window for the replay open dialog and the replay's loading
// (WM_OPEN_REPLAY) and waits for it: true when a replay was loaded.
bool RequestOpenReplay();
// Proposes a file name after a stage key (the first free _00 .. _88) and runs the
// save dialog in the replay folder; out (260 bytes) gets the chosen path. False
// when the player cancelled.
bool SelectReplaySavePath(char *out, const std::string &stageKey);
