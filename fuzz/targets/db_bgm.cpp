// The Bgm.dat table of the database.
#include "data/db_picture.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("Bgm.dat") { FuzzTable<cDbBgm>(path); }
