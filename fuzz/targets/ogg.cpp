// Ogg Vorbis music, decoded to its end through the music player into the mixer.
#include "fuzz_target.h"
#include "platform/audio.h"
#include "platform/vox.h"

QV_FUZZ_FILE("Music.ogg") {
  static IVox *player = reinterpret_cast<CREATEVOX>(GetProcAddress(LoadLibraryA("Vox.dll"), "CreateVox"))();
  if (!player->Load(path)) return;
  player->SetLoop(0);
  player->Play();
  // Long enough for any seed; a stream that never ends is cut off here.
  for (int block = 0; block < 64 && VoxIsPlaying(player); ++block) AudioRender(4096);
  player->Reset();
}
