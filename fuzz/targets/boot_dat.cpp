// Boot.dat: the launcher's remembered choice, read as start-up reads it before the launcher.
#include "app/shell/boot_data.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("Boot.dat") {
  cBootData boot;
  LoadBootDataFile(boot, path);
}
