// Option.dat: the player's own settings, read and then written back as the options screen does.
#include "app/scenes/option_data.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("Option.dat") {
  cOptionData opt;
  if (!LoadOptionFile(opt, path)) return;
  cFile out({}, true);
  opt.Save(out);
}
