// Sound effects: every effect of the game is a bank of one buffer loaded from
// a WAV file and its duplicates, played in turn.
#pragma once

#include "core/containers.h"
#include "platform/audio.h"

struct SEDESC {
  char szFile[260]; // WAV file path
  int nVoices;      // buffers of the bank
  int nVolume;      // used when the master volume is 0
};

struct SEBANK {
  char szName[260];
  IDirectSoundBuffer **lpBuffers; // buffer 0 holds the data, the rest share it; null = not loaded
  int nVoices;
  int nNext; // buffer the next play uses
};

struct WAVEDATA {
  WAVEFORMATEX wfx;
  BYTE *lpData; // malloc'd
  DWORD dwSize;
};

// Entries 0..16 the system sounds, entry n + 16 database sound n.
extern cVector<SEBANK> g_SEBanks;
extern cVector<SEDESC> g_SEDescs;
// The sound-effect volume option 0..10 in hundredths of a decibel.
extern const LONG g_SEVolumeTable[11];

bool DS_Init(HWND hWnd, int rate, int bits, int channels);
void DS_UnInit();
int DSCreate(cVector<SEBANK> &banks, cVector<SEDESC> &descs, int nMasterVolume);
bool DSCreateBank(SEBANK *bank, const char *file, int nVoices, int nVolume);
void DSReleaseBank(SEBANK *bank);
bool DSCreateBuffer(IDirectSoundBuffer **out, const char *file);
bool DSLoadWave(const char *file, WAVEDATA *wave);
void DSFreeWave(WAVEDATA *wave);
void DSPlay(SEBANK *bank, DWORD dwFlags);
int DSSetVolume(SEBANK *bank, int nVoice, int nVolume, int bRelative);
int DSGetVolume(SEBANK *bank, int nVoice);
bool DSDuplicateBuffer(IDirectSoundBuffer **out, IDirectSoundBuffer *source);
