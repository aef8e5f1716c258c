// The scene objects by number. Until a screen exists its row makes a stand-in.
#include "app/scenes/game.h"
#include "app/scenes/menu_screens.h"
#include "app/scenes/stub_scenes.h"

SCENEFACTORY g_SceneFactories[SCENE_COUNT] = {
    NewStubTitleScene,      // 0 title menu
    NewStubWorldMapScene,   // 1 world map
    NewMapMenuScene,        // 2 world-map menu
    NewChallengeScene,      // 3 challenge select
    NewStubPlayScene,       // 4 stage play
    NewOptionScene,         // 5 options
};
