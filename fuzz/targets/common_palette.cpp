// CommonPalette.ccolx: the blocks, characters and items every stage shares.
#include "data/common_palette.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("CommonPalette.ccolx") { g_CommonPalette.LoadFile(path); }
