// The demo-game generator: each layer writes its part of a small complete game
// into a folder laid out as a project (the player copies it to data\).
#pragma once

// System.dat, the database tables, WorldMap.dat, the common palette, stages.
bool WriteDemoRecords(const char *dir);
// Every fixed bitmap, the palette bitmap, window/symbol/debug sheets, blend tables.
bool WriteDemoGraphics(const char *dir);
// WAV sounds, a MIDI file and an Ogg file.
bool WriteDemoSounds(const char *dir);

// The files WriteDemoSounds makes, in the program's path form, for the records
// that name them: System.dat's 17 system sounds, the Sound table's rows 1 on,
// and the music of the five music slots (title, world map, challenge, options, stage).
extern const char *const g_DemoSystemSounds[17];
extern const char *const g_DemoDatabaseSounds[8];
extern const char *const g_DemoMusic[5];
