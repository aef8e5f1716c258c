// The SwordType.dat table of the database.
#include "data/db_sword_type.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("SwordType.dat") { FuzzTable<cDbSwordType>(path); }
