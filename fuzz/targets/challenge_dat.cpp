// Challenge.dat: the challenge progress, read as entering the challenge list reads it
// (a fresh progress when it is damaged), then written back as a cleared stage writes it.
#include "app/scenes/save_data.h"
#include "app/scenes/title_setup.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("user_data/challenge/Challenge.dat") {
  (void)path;  // the reader finds the file at its own place
  StartChallengeProgress();
  cFile out({}, true);
  g_SaveData.Save(out);
}
