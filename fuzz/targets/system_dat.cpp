// System.dat: the game's settings, messages and front-end records.
#include "data/system_data.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("System.dat") { g_SystemData.LoadFile(path); }
