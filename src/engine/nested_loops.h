// The nested frame loops that hold play while the screen goes on: PauseLoop on
// thPause (blocking flow commands and the extra-life display of the tally) and
// RankingLoop on thRanking (the ranking shown at a stage end). The game thread
// starts one and blocks until it has returned.
#pragma once

#include "core/thread.h"

class cPlayScene;

// Thread bodies; the argument is the play scene. PauseLoop gives 0 without a
// frame when the scene is already closing, else 1; RankingLoop gives 1.
unsigned PauseLoop(void *pScene);
unsigned RankingLoop(void *pScene);

// Starts body on th and returns once it has ended. With bPostApp the new
// thread is sent WM_APP first, tried again for as long as the thread lives.
// 0 when the thread cannot be started.
int RunNestedLoop(cThread &th, THREADBODY body, cPlayScene *pScene, int bPostApp);

// The calling thread was asked to quit (a WM_QUIT waits, or it was told to stop).
bool QuitRequested();

// Puts PauseLoop behind the flows' hold (g_FlowDisplay.pfnHold).
void InstallNestedLoops();
