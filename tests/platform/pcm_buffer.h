// A static sound buffer holding the given PCM bytes, written as a program writes one
// (Lock, copy, Unlock). Null when the buffer cannot be made.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio.h"

inline IDirectSoundBuffer *MakePcmBuffer(IDirectSound *ds, int bits, int channels, int rate,
                                         const std::vector<uint8_t> &pcm) {
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = (WORD)channels;
  wfx.nSamplesPerSec = (DWORD)rate;
  wfx.wBitsPerSample = (WORD)bits;
  wfx.nBlockAlign = (WORD)(channels * bits / 8);
  wfx.nAvgBytesPerSec = rate * wfx.nBlockAlign;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = (DWORD)pcm.size();
  desc.lpwfxFormat = &wfx;
  IDirectSoundBuffer *b = nullptr;
  if (ds->CreateSoundBuffer(&desc, &b, nullptr) != DS_OK) return nullptr;
  void *p1, *p2;
  DWORD n1, n2;
  if (b->Lock(0, (DWORD)pcm.size(), &p1, &n1, &p2, &n2, 0) == DS_OK) {
    std::memcpy(p1, pcm.data(), n1);
    b->Unlock(p1, n1, p2, n2);
  }
  return b;
}
