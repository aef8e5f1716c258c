// The demo-game generator: each layer writes its part of a small complete game.
// A game folder holds the media (bmp\, wave\, bgm\) and default\, the project's
// record files, which the player copies to data\ at its first start.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Into the default folder: System.dat, the database tables, WorldMap.dat, the
// common palette, stages.
bool WriteDemoRecords(const char *dir);
// Into the game folder: every fixed bitmap, the palette bitmap,
// window/symbol/debug sheets, blend tables.
bool WriteDemoGraphics(const char *dir);
// Into the game folder: WAV sounds, MIDI files and Ogg files.
bool WriteDemoSounds(const char *dir);
// Into fuzz\play\ of the game folder: seed inputs of the play fuzzer (stages
// with keys), not part of the game.
bool WriteFuzzPlayInputs(const char *dir);
// A random stage of block charas among walkers from the seed, saved under the
// name in the working folder; with pKeys, the file's bytes followed by a run of
// keys (the play fuzzer's input form).
bool WriteCrowdStage(const char *name, unsigned seed, std::vector<uint8_t> *pKeys);
// nCount such stages into dir as crowd-NNNN.lvlx_782 (seeds 1000 on), to be played by qv_trace.
bool WriteCrowdStages(const char *dir, int nCount);
// nCount crowds of plain charas that walk, jump or stand, of 1,000 to 16,000
// charas at speed levels 1 to 10, into dir as plain-NNNN.lvlx_782 (60 kinds).
bool WritePlainCrowdStages(const char *dir, int nCount);
bool WriteChaseCrowdStages(const char *dir, int nCount);
// Calls write (i) for i = 0 .. nCount - 1 with the folder (made when
// missing) as the working folder and the working data version ours.
bool WriteNumberedStages(const char *dir, int nCount, const std::function<bool(int)> &write);
// N random stages of computer charas whose flows use every command kind and
// trigger, as the play fuzzer's seeds are (flow-NNNN.lvlx_782), for qv_trace.
bool WriteFlowStages(const char *dir, int nCount);
// N random stages of charas whose flows evaluate random code texts (groups, rand
// calls, nesting) every step, into dir (code-NNNN.lvlx_782).
bool WriteCodeStages(const char *dir, int nCount);
// N random stages whose hero's flows take items that carry several flow
// changes each, so that a step's waiting changes run together (batch-NNNN.lvlx_782).
bool WriteBatchStages(const char *dir, int nCount);
// N random stages each of one kind of work the frame's guard prices, of a
// random size (kind-NNNN.lvlx_782): conditions of every kind in a crowd's
// flows and items' appear conditions, touch items, pictures, messages, a
// crowd's shots and swords, at speed levels 1, 10 and 100.
bool WriteKindStages(const char *dir, int nCount);

// The files WriteDemoSounds makes, in the program's path form, for the records
// that name them: System.dat's 17 system sounds, the Sound table's rows 1 on,
// and the music of the five music slots (title, world map, challenge, options, stage).
extern const char *const g_DemoSystemSounds[17];
extern const char *const g_DemoDatabaseSounds[8];
extern const char *const g_DemoMusic[5];
