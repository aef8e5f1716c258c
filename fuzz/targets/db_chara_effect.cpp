// The CharaEffect.dat table of the database.
#include "data/db_chara_effect.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("CharaEffect.dat") { FuzzTable<cDbCharaEffect>(path); }
