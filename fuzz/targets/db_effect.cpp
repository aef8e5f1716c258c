// The Effect.dat table of the database.
#include "data/db_effect.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("Effect.dat") { FuzzTable<cDbEffect>(path); }
