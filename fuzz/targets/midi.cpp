// A MIDI song, read and rebuilt as the one track the music player streams.
#include "fuzz_target.h"
#include "media/sound/midi_file.h"

QV_FUZZ_FILE("Song.mid") { cMidiFile song(path); }
