// A story slot (user_data\story\StoryNN.dat): the play progress, read as continuing
// from the slot reads it, then written back as the next autosave writes it.
#include "app/scenes/story_slots.h"
#include "fuzz_target.h"

QV_FUZZ_FILE("user_data/story/Story01.dat") {
  (void)path;  // the reader finds the file at its own place
  cSaveData sd;
  if (sd.LoadSlot(0) != 1) return;
  sd.RecountTotal();
  cFile out({}, true);
  sd.Save(out);
}
