// Starting a game without the menus' drawing: the new story game, one stage
// file played directly (free play, the command line, test play), and the
// challenge progress.
#pragma once

#include <string>

// g_SaveData for a new story game: everything cleared, the hero on the world
// map's start, the story's lives.
void SetupNewGame();
// g_SaveData for one stage file and the stage loaded (its snapshot taken);
// 0 when the stage cannot be loaded (the loader has said why).
int StartStageFile(const char *path, int bFindLatest);
// g_SaveData from Challenge.dat, or a fresh one with a record per challenge
// stage when there is no file or it is damaged.
void StartChallengeProgress();

// The first part of challenge stage n (from 1): data\lvlx\cNN-1.lvlx.
void MakeChallengeStagePath(std::string &out, int nStage);
// The play progress and the ranking of challenge stage n for its preview in the list.
void PrepareChallengeStage(int nStage);
// Loads challenge stage n and sets up the play progress for it; 0 when the
// stage cannot be loaded (the loader has said why).
int EnterChallengeStage(int nStage);
