// The AnimeSet.dat table of the database.
#include "data/db_anime.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("AnimeSet.dat") { FuzzTable<cDbAnimeSet>(path); }
