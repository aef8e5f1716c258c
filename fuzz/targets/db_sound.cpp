// The Sound.dat table of the database.
#include "data/db_sound.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("Sound.dat") { FuzzTable<cDbSound>(path); }
