// Stage play in the dispatcher: scene 4 is the engine's play scene, and the
// engine's seam to the shell (g_PlayShell) is filled from the shell's real
// state: the dispatcher, the save data, the replays, the rankings, the options
// and the music request.
#pragma once

#include <cstdio>
#include <string>

#include "app/scenes/scene.h"

class cPlayScene;

// Row 4 of the scene table: makes the play scene (also g_PlayScene).
cScene *NewPlayScene();

// Fills g_PlayShell, g_PlayStateLink and the play side of g_ShellHooks; start-up
// calls it before anything reads them.
void LinkPlayToShell();

// The engine keeps its own copy of the save data's play values (and the flows
// their common variables): PullPlaySave copies g_SaveData into them, FlushPlaySave
// back. The play scene pulls before each frame and flushes after it, and every
// shell operation the engine calls is run between a flush and a pull, so outside
// play g_SaveData is the one truth.
void PullPlaySave();
void FlushPlaySave();
// A shell operation the engine asks for works on g_SaveData: the engine's values
// go there for the operation's scope and come back changed.
struct SaveDataTurn {
  SaveDataTurn() { FlushPlaySave(); }
  ~SaveDataTurn() { PullPlaySave(); }
  SaveDataTurn(const SaveDataTurn &) = delete;
  SaveDataTurn &operator=(const SaveDataTurn &) = delete;
};

// The headless play log (QV_PLAYLOG): one line per play frame with what the
// frame left behind, so that two runs can be compared frame for frame.
bool OpenPlayLog(const char *path, std::string *pWhy);
void ClosePlayLog();
// The line of the frame just played (without the line feed).
void FormatPlayLogLine(std::string &out, const cPlayScene &scene);
