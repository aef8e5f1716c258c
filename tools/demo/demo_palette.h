// The demo game's common palette: three blocks, a hero, an enemy with flows and an item.
#pragma once

#include "data/common_palette.h"

cCommonPalette MakeDemoCommonPalette();
// Writes <dir>/CommonPalette.ccolx; false when the file could not be written.
bool WriteDemoCommonPalette(const char *dir);
