// Sound output: one float mixer at the device rate, DirectSound-like buffers
// that play through it, and the RIFF chunk reader that WAV files are walked with.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/mmsystem.h"

// ---------------------------------------------------------------------------
// The mixer. Every sound source (effect buffers, MIDI streams, Ogg players)
// adds itself; the device callback (or a test through AudioRender) sums them
// into stereo float frames and clips the sum to -1..1.

class AudioSource {
public:
  virtual ~AudioSource() = default;
  // Adds `frames` stereo frames into out. Called with AudioLock() held.
  virtual void Mix(float *out, int frames) = 0;
};

// The one lock of all sound state: the device thread mixes under it, and the
// UI and game threads take it for every change to a buffer, stream or player.
std::mutex &AudioLock();

// Opens the output on first use (SDL audio, or the null sink when tests asked
// for it); with no device the mixer runs silent and AudioStatus says why.
// Every Acquire is paired with a Release; the last Release closes the device.
bool AudioAcquire();
void AudioRelease();
int AudioRate();
// True when sound goes nowhere (no device could be opened).
bool AudioIsSilent();
// Why the output is silent; "" when a device plays.
std::string AudioStatus();

// Sources are mixed in the order they were added. Both take AudioLock().
void AudioAddSource(AudioSource *source);
void AudioRemoveSource(AudioSource *source);

// Tests: from now on the output is a null sink at this rate that only AudioRender drives.
void AudioUseNullSink(int rate);
// Tests: from now on opening the output fails as on a machine without a sound
// device (the mixer still runs, silent, and AudioStatus says why).
void AudioUseMissingDevice();
// Mixes n stereo frames (2 × n floats) and returns them; the device thread
// uses the same path, so this is what a listener would hear.
std::vector<float> AudioRender(int frames);
// Mixes into a caller's buffer of 2 × frames floats.
void AudioRenderInto(float *out, int frames);

// out[i] += gain × src[i] for n floats, vectorised (the same sums as the plain loop).
void AudioAddScaled(float *out, const float *src, size_t n, float gain);

// Gain of a volume in hundredths of a decibel: 10^(v/2000), 0 at -10000 and below.
float AudioGainOfVolume(LONG volume);

// ---------------------------------------------------------------------------
// PCM formats.

#define WAVE_FORMAT_PCM 1

struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};

// ---------------------------------------------------------------------------
// DirectSound-like objects.

#define DS_OK ((HRESULT)0)
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_GENERIC E_FAIL
#define DSERR_BADFORMAT ((HRESULT)0x88780064L)

#define DSSCL_PRIORITY 0x00000002

#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC 0x00000002
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000

#define DSBPLAY_LOOPING 0x00000001
#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_LOOPING 0x00000004

#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0
#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF

struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  WAVEFORMATEX *lpwfxFormat;
};

struct SoundData;
struct SoundVoice;

class IDirectSoundBuffer {
public:
  HRESULT Lock(DWORD offset, DWORD bytes, void **ppPart1, DWORD *pBytes1, void **ppPart2, DWORD *pBytes2, DWORD flags);
  HRESULT Unlock(void *pPart1, DWORD bytes1, void *pPart2, DWORD bytes2);
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
  HRESULT Stop();
  HRESULT SetCurrentPosition(DWORD position);
  // Play position in bytes; the write position is the same for a static buffer.
  HRESULT GetCurrentPosition(DWORD *pPlay, DWORD *pWrite);
  HRESULT SetVolume(LONG volume);
  HRESULT GetVolume(LONG *pVolume);
  HRESULT GetStatus(DWORD *pStatus);
  // Primary buffer only: the format asked of the output (the mixer keeps its own rate).
  HRESULT SetFormat(const WAVEFORMATEX *format);
  DWORD Release();

private:
  friend class IDirectSound;
  IDirectSoundBuffer() = default;
  ~IDirectSoundBuffer();
  bool m_bPrimary = false;
  WAVEFORMATEX m_PrimaryFormat{};
  SoundVoice *m_pVoice = nullptr;
};

class IDirectSound {
public:
  HRESULT SetCooperativeLevel(HWND hWnd, DWORD level);
  HRESULT CreateSoundBuffer(const DSBUFFERDESC *desc, IDirectSoundBuffer **ppBuffer, void *pUnkOuter);
  // The duplicate shares the source's data and has its own position, state and volume.
  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer *source, IDirectSoundBuffer **ppDuplicate);
  DWORD Release();

private:
  friend HRESULT DirectSoundCreate(const void *, IDirectSound **, void *);
  IDirectSound() = default;
  ~IDirectSound() = default;
};

// Opens the default output. Without an audio device it still succeeds, silent
// (AudioIsSilent tells the caller, so that it can say so).
HRESULT DirectSoundCreate(const void *pGuid, IDirectSound **ppDS, void *pUnkOuter);

// ---------------------------------------------------------------------------
// The RIFF chunk reader that WAV files are read with.

typedef DWORD FOURCC;
#define mmioFOURCC(a, b, c, d) \
  ((FOURCC)(BYTE)(a) | ((FOURCC)(BYTE)(b) << 8) | ((FOURCC)(BYTE)(c) << 16) | ((FOURCC)(BYTE)(d) << 24))

#define MMIO_READ 0x00000000
#define MMIO_FINDCHUNK 0x0010
#define MMIO_FINDRIFF 0x0020
#define MMIO_FINDLIST 0x0040

#define MMIOERR_CHUNKNOTFOUND 265
#define MMIOERR_CANNOTOPEN 257

struct MMCKINFO {
  FOURCC ckid;
  DWORD cksize;
  FOURCC fccType;
  DWORD dwDataOffset;
  DWORD dwFlags;
};

struct MmioFile;
typedef MmioFile *HMMIO;

// Opens a file for reading (only MMIO_READ); null when it cannot be opened.
HMMIO mmioOpenA(const char *path, void *pInfo, DWORD flags);
MMRESULT mmioClose(HMMIO h, UINT flags);
// Reads up to n bytes at the current position; the count read, 0 at the end.
LONG mmioRead(HMMIO h, char *buffer, LONG n);
// Moves the position (SEEK_SET, SEEK_CUR or SEEK_END) and returns it; -1 when it would leave the file.
LONG mmioSeek(HMMIO h, LONG offset, int origin);
// Finds a chunk from the current position, inside parent when given. A RIFF or
// LIST chunk also reads its form type. Leaves the position at the chunk's data.
MMRESULT mmioDescend(HMMIO h, MMCKINFO *ck, const MMCKINFO *parent, UINT flags);
// Moves past the end of a chunk that was descended into, and its pad byte.
MMRESULT mmioAscend(HMMIO h, MMCKINFO *ck, UINT flags);
