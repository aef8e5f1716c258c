// WorldMap.dat: the world map's stages, points and chip attributes.
#include "data/world_map.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("WorldMap.dat") { g_WorldMap.LoadFile(path); }
