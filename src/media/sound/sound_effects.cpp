/*
 * Loads WAV files into DirectSound buffers and plays them from banks whose voices take turns.
 * DS_Init has to run first. DSCreate then keeps pointers to the caller's two vectors and fills
 * every bank without buffers through DSCreateBank, which loads voice 0 from the file and
 * duplicates it for the others. DSPlay starts one voice and moves the bank's turn on. DS_UnInit
 * releases the banks DSCreate was last given, so that vector must still exist then.
 */
#include "media/sound/sound_effects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/report.h"

cVector<SEBANK> g_SEBanks;
cVector<SEDESC> g_SEDescs;
// Entry 10 is full volume and entry 0 the lowest DirectSound takes. An entry of -2000 is a gain of
// 10^(-2000/2000) = 0.1.
const LONG g_SEVolumeTable[11] = {-10000, -3000, -2000, -1300, -800, -500, -300, -150, -80, -30, 0};

namespace {

// While this is null, loading a bank reports success without doing anything, and playing does
// nothing.
IDirectSound *s_lpDS = nullptr;
IDirectSoundBuffer *s_lpPrimary = nullptr;
HWND s_hWnd = nullptr;
cVector<SEBANK> *s_pBanks = nullptr;
cVector<SEDESC> *s_pDescs = nullptr;

// The cursor sound and the volume change come from the game thread while the
// UI thread plays the other requests: a bank's turn and buffers change under this.
std::mutex s_BankLock;

const char kBadFile[] = "%s の読み込みに失敗しました…\n不正なファイルです。";
const char kBadFormat[] =
    "%s の読み込みに失敗しました…\n対応していない形式か、不正なwavファイルです。\n本ソフトではPCM形式のみ再生できます。";
const char kNotPcm[] = "%s の読み込みに失敗しました…\nPCM形式以外の形式です。\n本ソフトではPCM形式のみ再生できます。";

WORD U16(const BYTE *p) { return (WORD)(p[0] | p[1] << 8); }
// Little-endian whatever the machine: bytes 44 AC 00 00 (hex) give 44100.
DWORD U32(const BYTE *p) { return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24; }

// Closes the file on every failed check, so the caller can return the result directly. A null text
// adds no message here; DSCreateBuffer still reports the failed load.
bool Refuse(HMMIO h, const char *text, const char *file) {
  if (text) Report(text, file);
  mmioClose(h, 0);
  return false;
}

int SetVolumeLocked(SEBANK *bank, int nVoice, int nVolume, int bRelative);

// The caller holds s_BankLock, as for the other Locked functions. 0 comes back on failure as well
// as for full volume.
int GetVolumeLocked(SEBANK *bank, int nVoice) {
  if (!s_lpDS || !bank || !bank->lpBuffers || nVoice < 0 || nVoice >= bank->nVoices) return 0;
  IDirectSoundBuffer *b = bank->lpBuffers[nVoice];
  LONG v = 0;
  if (!b || FAILED(b->GetVolume(&v))) return 0;
  return v;
}

int SetVolumeLocked(SEBANK *bank, int nVoice, int nVolume, int bRelative) {
  if (!s_lpDS || !bank || !bank->lpBuffers || nVoice < 0 || nVoice >= bank->nVoices) return 0;
  IDirectSoundBuffer *b = bank->lpBuffers[nVoice];
  if (!b) return 0;
  // A relative change adds to the voice's own volume: -300 on a voice at -500 gives -800. The
  // clamp comes after the sum, because SetVolume rejects a value out of range instead of limiting
  // it.
  if (bRelative == 1) nVolume += GetVolumeLocked(bank, nVoice);
  if (nVolume < DSBVOLUME_MIN) nVolume = DSBVOLUME_MIN;
  if (nVolume > DSBVOLUME_MAX) nVolume = DSBVOLUME_MAX;
  b->SetVolume(nVolume);
  return nVolume;
}

// Leaves lpBuffers null, which marks the bank as not loaded: a second release does nothing, and
// DSCreate may load it again.
void ReleaseBankLocked(SEBANK *bank) {
  if (!bank || !bank->lpBuffers) return;
  for (int i = 1; i < bank->nVoices; ++i)
    if (bank->lpBuffers[i]) bank->lpBuffers[i]->Release();
  if (bank->lpBuffers[0]) bank->lpBuffers[0]->Release();
  std::free(bank->lpBuffers);
  bank->lpBuffers = nullptr;
  bank->nVoices = 0;
  bank->nNext = 0;
}

} // namespace

bool DS_Init(HWND hWnd, int rate, int bits, int channels) {
  if (FAILED(DirectSoundCreate(nullptr, &s_lpDS, nullptr))) {
    s_lpDS = nullptr;
    ECLog("DIRECTSOUNDCREATE_ERR!");
    return false;
  }
  // Creation succeeds even without an output device, so this only tells the user and setup goes
  // on.
  if (AudioIsSilent()) Report("サウンドデバイスがありません。音は鳴りません。(%s)", AudioStatus().c_str());
  if (FAILED(s_lpDS->SetCooperativeLevel(hWnd, DSSCL_PRIORITY))) {
    ECLog("SETCOOPERATIVELEVEL_ERR!");
    return false;
  }
  // A primary buffer must be asked for without size or format; the format follows through
  // SetFormat.
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
  if (FAILED(s_lpDS->CreateSoundBuffer(&desc, &s_lpPrimary, nullptr))) {
    s_lpPrimary = nullptr;
    ECLog("CREATESOUNDBUFFER_ERR!");
    return false;
  }
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = (WORD)channels;
  wfx.nSamplesPerSec = (DWORD)rate;
  wfx.wBitsPerSample = (WORD)bits;
  // 16 bits in 2 channels make 16 / 8 * 2 = 4 bytes a frame, so 44100 frames take 176400 bytes a
  // second.
  wfx.nBlockAlign = (WORD)(bits / 8 * channels);
  wfx.nAvgBytesPerSec = (DWORD)rate * wfx.nBlockAlign;
  s_lpPrimary->SetFormat(&wfx);
  s_hWnd = hWnd;
  // DSCreate has to come after this, or DS_UnInit would find no banks to release.
  s_pBanks = nullptr;
  s_pDescs = nullptr;
  return true;
}

void DS_UnInit() {
  if (!s_lpDS) return;
  {
    std::lock_guard<std::mutex> g(s_BankLock);
    if (s_pBanks)
      for (int i = 0; i < (int)s_pBanks->size(); ++i) ReleaseBankLocked(&s_pBanks->At(i));
  }
  if (s_lpPrimary) s_lpPrimary->Release();
  s_lpPrimary = nullptr;
  s_lpDS->Release();
  s_lpDS = nullptr;
  s_pBanks = nullptr;
  s_pDescs = nullptr;
}

// Bank i takes description i, so descs needs at least as many entries as banks. The result is 1
// even when a file fails; that bank stays without buffers and the next call tries it again.
int DSCreate(cVector<SEBANK> &banks, cVector<SEDESC> &descs, int nMasterVolume) {
  s_pBanks = &banks;
  s_pDescs = &descs;
  for (int i = 0; i < (int)banks.size(); ++i) {
    // Loaded banks also keep their volume: a new master volume does not reach them here.
    if (banks.At(i).lpBuffers) continue;
    SEDESC &d = descs.At(i);
    DSCreateBank(&banks.At(i), d.szFile, d.nVoices, nMasterVolume ? nMasterVolume : d.nVolume);
  }
  return 1;
}

bool DSCreateBank(SEBANK *bank, const char *file, int nVoices, int nVolume) {
  if (!s_lpDS) return true;
  if (!bank || !file) return false;
  // Wipes the pointer without releasing anything, so a loaded bank must go through DSReleaseBank
  // first.
  std::memset(bank, 0, sizeof *bank);
  // A bank always has its first buffer, whatever the description asks.
  if (nVoices < 1) nVoices = 1;
  auto **buffers = static_cast<IDirectSoundBuffer **>(std::calloc((size_t)nVoices, sizeof(IDirectSoundBuffer *)));
  if (!buffers) {
    ECLogF("%sのメモリ確保失敗！", file);
    return false;
  }
  if (!DSCreateBuffer(&buffers[0], file)) {
    std::free(buffers);
    return false;
  }
  for (int i = 1; i < nVoices; ++i) {
    if (!DSDuplicateBuffer(&buffers[i], buffers[0])) {
      ECLogF("%sのメモリ共用バッファの生成失敗！", file);
      // Undoes what was built so far: if voice 3 fails, voices 2, 1 and 0 are released.
      for (int j = i - 1; j >= 0; --j) buffers[j]->Release();
      std::free(buffers);
      return false;
    }
  }
  {
    // The buffers are attached only once every voice exists, so DSPlay never meets a half-filled
    // bank.
    std::lock_guard<std::mutex> g(s_BankLock);
    bank->lpBuffers = buffers;
    bank->nVoices = nVoices;
    bank->nNext = 0;
    std::snprintf(bank->szName, sizeof bank->szName, "%s", file);
    // A new buffer is already at volume 0, so 0 needs no call. Each voice has a volume of its own,
    // hence the loop.
    if (nVolume != 0)
      for (int j = 0; j < nVoices; ++j) SetVolumeLocked(bank, j, nVolume, 0);
  }
  return true;
}

void DSReleaseBank(SEBANK *bank) {
  std::lock_guard<std::mutex> g(s_BankLock);
  ReleaseBankLocked(bank);
}

bool DSCreateBuffer(IDirectSoundBuffer **out, const char *file) {
  if (!s_lpDS) return true;
  if (!out) return false;
  *out = nullptr;
  WAVEDATA wave{};
  if (!DSLoadWave(file, &wave)) {
    Report("%s の読み込みに失敗しました！", file);
    return false;
  }
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                 DSBCAPS_GETCURRENTPOSITION2;
  // An empty data chunk gets through DSLoadWave and is turned down by CreateSoundBuffer.
  desc.dwBufferBytes = wave.dwSize;
  desc.lpwfxFormat = &wave.wfx;
  if (FAILED(s_lpDS->CreateSoundBuffer(&desc, out, nullptr))) {
    *out = nullptr;
    ECLogF("%s生成失敗！", file);
    DSFreeWave(&wave);
    return false;
  }
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // Unlock converts the written bytes into what the mixer plays; without it the voice would keep
  // the silence it was created with.
  if (SUCCEEDED((*out)->Lock(0, wave.dwSize, &p1, &n1, &p2, &n2, 0))) {
    std::memcpy(p1, wave.lpData, n1);
    if (p2 && n2) std::memcpy(p2, wave.lpData + n1, n2);
    (*out)->Unlock(p1, n1, p2, n2);
  }
  DSFreeWave(&wave);
  return true;
}

// On success the caller owns lpData and gives it back through DSFreeWave.
bool DSLoadWave(const char *file, WAVEDATA *wave) {
  if (!file || !wave) return false;
  HMMIO h = mmioOpenA(file, nullptr, MMIO_READ);
  if (!h) return false;

  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  if (mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) return Refuse(h, kBadFile, file);

  // The format: plain PCM only, 16 bytes or the 18 with an empty extension.
  MMCKINFO ck{};
  ck.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return Refuse(h, nullptr, file);
  // Must precede the read, since it keeps the chunk within the 18 bytes of fmt.
  if (ck.cksize >= 19 || ck.cksize < 16) return Refuse(h, kBadFormat, file);
  BYTE fmt[18] = {};
  if (mmioRead(h, reinterpret_cast<char *>(fmt), (LONG)ck.cksize) != (LONG)ck.cksize) return Refuse(h, kBadFormat, file);
  WAVEFORMATEX &wfx = wave->wfx;
  wfx.wFormatTag = U16(fmt);
  wfx.nChannels = U16(fmt + 2);
  wfx.nSamplesPerSec = U32(fmt + 4);
  wfx.nAvgBytesPerSec = U32(fmt + 8);
  wfx.nBlockAlign = U16(fmt + 12);
  wfx.wBitsPerSample = U16(fmt + 14);
  wfx.cbSize = 0;
  if (wfx.wFormatTag != WAVE_FORMAT_PCM) return Refuse(h, kNotPcm, file);
  // Also guarantees a block size of 1, 2 or 4, which the remainder below divides by.
  bool bShape = (wfx.nChannels == 1 || wfx.nChannels == 2) && (wfx.wBitsPerSample == 8 || wfx.wBitsPerSample == 16) &&
                wfx.nBlockAlign == wfx.nChannels * wfx.wBitsPerSample / 8 && wfx.nSamplesPerSec != 0;
  if (!bShape) return Refuse(h, kBadFormat, file);

  // The samples: no more than the file still holds, in whole frames.
  mmioAscend(h, &ck, 0);
  // The search only goes forward from the end of the format chunk, so the samples must follow it.
  ck.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return Refuse(h, nullptr, file);
  LONG here = mmioSeek(h, 0, SEEK_CUR), end = mmioSeek(h, 0, SEEK_END);
  mmioSeek(h, here, SEEK_SET);
  DWORD size = std::min<DWORD>(ck.cksize, (DWORD)(end - here));
  // With 4-byte frames, 1003 bytes become 1000. The buffer is cut to whole frames too, and Lock
  // refuses more bytes than it holds.
  size -= size % wfx.nBlockAlign;
  // At least one byte, so that null can only mean a failed allocation.
  wave->lpData = static_cast<BYTE *>(std::malloc(size ? size : 1));
  if (!wave->lpData) return Refuse(h, nullptr, file);
  wave->dwSize = (DWORD)mmioRead(h, reinterpret_cast<char *>(wave->lpData), (LONG)size);
  mmioClose(h, 0);
  return true;
}

void DSFreeWave(WAVEDATA *wave) {
  if (!wave) return;
  std::free(wave->lpData);
  wave->lpData = nullptr;
  wave->dwSize = 0;
}

// With 3 voices the turns go 0, 1, 2, 0. A voice still sounding when its turn returns is cut off,
// so nVoices limits how many plays overlap.
void DSPlay(SEBANK *bank, DWORD dwFlags) {
  if (!s_lpDS || !bank) return;
  std::lock_guard<std::mutex> g(s_BankLock);
  if (!bank->lpBuffers || bank->nNext < 0 || bank->nNext >= bank->nVoices) return;
  IDirectSoundBuffer *b = bank->lpBuffers[bank->nNext];
  if (!b) return;
  b->Stop();
  // Play goes on from the current position, so a repeat needs the rewind.
  b->SetCurrentPosition(0);
  b->Play(0, 0, dwFlags);
  if (++bank->nNext >= bank->nVoices) bank->nNext = 0;
}

// Takes the lock itself; code already holding it must call SetVolumeLocked, as the mutex is not
// recursive.
int DSSetVolume(SEBANK *bank, int nVoice, int nVolume, int bRelative) {
  std::lock_guard<std::mutex> g(s_BankLock);
  return SetVolumeLocked(bank, nVoice, nVolume, bRelative);
}

int DSGetVolume(SEBANK *bank, int nVoice) {
  std::lock_guard<std::mutex> g(s_BankLock);
  return GetVolumeLocked(bank, nVoice);
}

// The duplicate shares the samples and starts with the source's volume, but has its own position
// and state.
bool DSDuplicateBuffer(IDirectSoundBuffer **out, IDirectSoundBuffer *source) {
  if (!s_lpDS || !out || !source) return false;
  return SUCCEEDED(s_lpDS->DuplicateSoundBuffer(source, out));
}
