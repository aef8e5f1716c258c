// The scene objects by number. Until a screen exists its row makes a stand-in.
#include "app/scenes/game.h"
#include "app/scenes/play_link.h"
#include "app/scenes/stub_scenes.h"

SCENEFACTORY g_SceneFactories[SCENE_COUNT] = {
    NewStubTitleScene,      // 0 title menu
    NewStubWorldMapScene,   // 1 world map
    NewStubMapMenuScene,    // 2 world-map menu
    NewStubChallengeScene,  // 3 challenge select
    NewPlayScene,           // 4 stage play
    NewStubOptionScene,     // 5 options
};
