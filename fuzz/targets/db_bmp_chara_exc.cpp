// The Bmp_CharaExc.dat table of the database.
#include "data/db_bmp_chara_exc.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("Bmp_CharaExc.dat") { FuzzTable<cDbBmpCharaExc>(path); }
