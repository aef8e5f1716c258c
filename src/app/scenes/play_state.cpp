/*
 * Gives each link row a callable default that returns 0.
 */
#include "app/scenes/play_state.h"

static int Zero() { return 0; }

PLAYSTATELINK g_PlayStateLink = {Zero, Zero, Zero, Zero, Zero};
