/*
 * Holds the one table of drawing calls that play goes through, starting with the headless
 * defaults; ResetPlayDraw copies them back over whatever was filled in.
 */
#include "engine/play_draw.h"

#include "engine/attack_obj.h"
#include "engine/item_obj.h"

namespace {
bool DefCreate(int) { return true; }
void DefNone() {}
void DefLayer(int, int) {}
void DefFrozen(int) {}
void DefBlocks(int) {}
void DefHero(cHero &, int) {}
void DefChara(cChara &, int, int) {}
int DefDying(cCharaBase &, int) { return 1; }
// Headless, items and shots still step their animations.
void DefItem(cItemObj &item, int bFrozen) { item.Draw(nullptr, bFrozen); }
// The flag is inverted for attacks, while items take bFrozen as it is.
void DefAttack(cAttackObj &a, int bFrozen) { a.Draw(nullptr, !bFrozen); }
void DefOverlays(int, int, int) {}
void DefSign(int, int) {}
}  // namespace

// Filled by position, so the order must follow PLAYDRAW's members; DefLayer serves both
// pfnBackLayers and pfnPictures.
static const PLAYDRAW kDefaultDraw = {
    DefCreate, DefNone, DefLayer, DefFrozen, DefLayer, DefBlocks, DefHero,
    DefChara,  DefDying, DefItem, DefAttack, DefOverlays, DefSign,
};

PLAYDRAW g_PlayDraw = kDefaultDraw;

void ResetPlayDraw() { g_PlayDraw = kDefaultDraw; }
