// The demo-game generator: each layer writes its part of a small complete game
// into a folder laid out as a project (the player copies it to data\).
#pragma once

// System.dat, the database tables, WorldMap.dat, the common palette, stages.
bool WriteDemoRecords(const char *dir);
// Every fixed bitmap, the palette bitmap, window/symbol/debug sheets, blend tables.
bool WriteDemoGraphics(const char *dir);
// WAV sounds, a MIDI file and an Ogg file.
bool WriteDemoSounds(const char *dir);
