// The scene objects by number. Until a screen exists its row makes a stand-in.
#include "app/scenes/game.h"
#include "app/scenes/menu_screens.h"
#include "app/scenes/stub_scenes.h"
#include "app/scenes/title_scene.h"
#include "app/scenes/world_map_scene.h"

SCENEFACTORY g_SceneFactories[SCENE_COUNT] = {
    NewTitleScene,          // 0 title menu
    NewWorldMapScene,       // 1 world map
    NewMapMenuScene,        // 2 world-map menu
    NewChallengeScene,      // 3 challenge select
    NewStubPlayScene,       // 4 stage play
    NewOptionScene,         // 5 options
};
