// The Picture.dat table of the database.
#include "data/db_picture.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("Picture.dat") { FuzzTable<cDbPicture>(path); }
