// The Anime.dat table of the database.
#include "data/db_anime.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("Anime.dat") { FuzzTable<cDbAnime>(path); }
