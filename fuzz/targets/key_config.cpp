// KeyConfig.dat: the player's key and joystick bindings, read and then polled with.
#include "fuzz_target.h"
#include "media/input/input.h"
#include "media/input/key_config.h"

QV_FUZZ_FILE("KeyConfig.dat") {
  if (!LoadKeyConfig(path, &g_KeyConfig)) return;
  cInput input;
  input.PollConfig(2, 1);
}
