// A WAV sound effect, walked chunk by chunk as the sound effects load it.
#include "fuzz_target.h"
#include "media/sound/sound_effects.h"

QV_FUZZ_FILE("Sound.wav") {
  WAVEDATA wave{};
  if (DSLoadWave(path, &wave)) DSFreeWave(&wave);
}
