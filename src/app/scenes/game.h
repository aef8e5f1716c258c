// The scene dispatcher: one frame of the game thread, the scene objects by number,
// and the dispatcher's colour scheme.
#pragma once

#include <cstdint>

#include "app/scenes/scene.h"
#include "core/containers.h"

class cInput;

// Scene numbers.
enum { SCENE_TITLE = 0, SCENE_WORLDMAP = 1, SCENE_MAPMENU = 2, SCENE_CHALLENGE = 3, SCENE_PLAY = 4, SCENE_OPTION = 5,
       SCENE_COUNT = 6 };

// The scene objects by number, one row per scene (scene_table.cpp): each makes a new
// object of its screen. A screen registers by putting its own function in its row.
typedef cScene *(*SCENEFACTORY)();
extern SCENEFACTORY g_SceneFactories[SCENE_COUNT];

class cGame {
public:
  ~cGame();

  int Frame();
  void ChangeScene(int nScene);
  int RestoreLostSurfaces();
  void UpdateInput(cVector<cInput> &inputs);
  void Present();
  // The object of scene n (null when it does not exist now).
  cScene *SceneAt(int nScene) const;
  // Deletes every scene object (shutdown).
  void DeleteScenes();

  cScene *m_pTitle = nullptr;      // 0
  cScene *m_pWorldMap = nullptr;   // 1
  cScene *m_pMapMenu = nullptr;    // 2
  cScene *m_pChallenge = nullptr;  // 3
  cScene *m_pOption = nullptr;     // 5
  cScene *m_pPlay = nullptr;       // 4
  int m_nScene = 0;
  int m_nNextScene = 0;
  int m_nPrevScene = 0;
  int m_nTitleChoice = 0;
  int m_nPlayMode = 0;  // 0 story, 1 challenge, 2 free, 3 while a replay is chosen
  int m_nChallengeCursor = 0, m_nChallengeTop = 0;
  int m_bRanking = 0;
  int m_nFps = 0;
  // Set by a scene whose Main left the back buffer as the last frame presented it
  // (nothing drawn): that frame is paced but not presented again, and the window
  // keeps showing it. Cleared before every Main.
  int m_bStillFrame = 0;
  int m_nFadeSpeed = 0;

private:
  cScene *&Slot(int nScene);
};
extern cGame g_Game;

extern int g_CurrentBgm;
// Frames the dispatcher ran. Kept apart from the frame timer's own count of the
// current second, which GetFps resets: one shared counter counted every frame
// twice and showed twice the rate.
extern int g_nGameFrameCount;
extern int g_nElapsed;
// The frame-time average that ShowFps draws, renewed every 16 frames.
extern int g_nElapsedAverage;

void WaitFrame();
int SetColorScheme(int nScheme);
