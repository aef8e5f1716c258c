// Stand-ins for the screens until they are built: each fades in, shows what it is,
// and goes where its buttons lead; the title shows the title picture.
#pragma once

#include "app/scenes/scene.h"

cScene *NewStubTitleScene();
cScene *NewStubWorldMapScene();
cScene *NewStubMapMenuScene();
cScene *NewStubChallengeScene();
cScene *NewStubPlayScene();
cScene *NewStubOptionScene();
