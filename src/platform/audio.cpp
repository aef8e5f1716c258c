#include "platform/audio.h"

#include <dlfcn.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/fs.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif

// ---------------------------------------------------------------------------
// Mixer

namespace {

constexpr int kDeviceRate = 44100;

struct Mixer {
  std::mutex lock;                    // AudioLock: sources and their state
  std::mutex deviceLock;              // opening and closing the output
  std::vector<AudioSource *> sources; // mixed in this order
  std::atomic<int> rate{kDeviceRate};
  int users = 0;
  bool bNullSink = false;
  bool bMissingDevice = false;
  int nullRate = kDeviceRate;
  SDL_AudioDeviceID device = 0;
  bool bAudioSubsystem = false;
  std::atomic<bool> bSilent{false};
  std::string status;
};

Mixer &TheMixer() {
  // Never destroyed: the device thread may still run while statics go away.
  static Mixer *s_Mixer = new Mixer;
  return *s_Mixer;
}

// The release build's -O2 does not vectorise loops by itself: the mixer's two loops are
// written with SSE2, and AVX where the processor has it. Both do the same operations on
// each sample as the plain loops, in the same order (no fused multiply-add), so the sums
// are the same to the bit.
#ifdef __SSE2__
const bool g_bHasAVX = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));

__attribute__((target("avx"))) size_t AddScaledAVX(float *out, const float *src, size_t n, float gain) {
  const __m256 g = _mm256_set1_ps(gain);
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    _mm256_storeu_ps(out + i, _mm256_add_ps(_mm256_loadu_ps(out + i), _mm256_mul_ps(g, _mm256_loadu_ps(src + i))));
  return i;
}

size_t AddScaledSSE2(float *out, const float *src, size_t n, float gain) {
  const __m128 g = _mm_set1_ps(gain);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), _mm_mul_ps(g, _mm_loadu_ps(src + i))));
  return i;
}

// min(1, max(-1, x)) keeps a NaN as std::clamp does.
__attribute__((target("avx"))) size_t ClipAVX(float *out, size_t n) {
  const __m256 lo = _mm256_set1_ps(-1.0f), hi = _mm256_set1_ps(1.0f);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_ps(out + i, _mm256_min_ps(hi, _mm256_max_ps(lo, _mm256_loadu_ps(out + i))));
  return i;
}

size_t ClipSSE2(float *out, size_t n) {
  const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, _mm_min_ps(hi, _mm_max_ps(lo, _mm_loadu_ps(out + i))));
  return i;
}
#endif

void Clip(float *out, size_t n) {
  size_t i = 0;
#ifdef __SSE2__
  i = g_bHasAVX ? ClipAVX(out, n) : ClipSSE2(out, n);
#endif
  for (; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void MixLocked(Mixer &m, float *out, int frames) {
  std::memset(out, 0, sizeof(float) * 2 * (size_t)frames);
  for (AudioSource *s : m.sources) s->Mix(out, frames);
  Clip(out, (size_t)frames * 2);
}

void DeviceCallback(void *, Uint8 *stream, int len) {
  AudioRenderInto(reinterpret_cast<float *>(stream), len / (int)(2 * sizeof(float)));
}

void CloseDeviceLocked(Mixer &m) {
  if (m.device) SDL_CloseAudioDevice(m.device);
  m.device = 0;
  if (m.bAudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  m.bAudioSubsystem = false;
}

// ALSA's library writes its complaints (no sound card, no such device) straight
// to stderr while SDL looks for a device; the report log already says what came
// of it. The library is loaded here first, so SDL's own load finds it, and its
// complaints are handed to a handler that drops them.
void QuietAlsa(const char *, int, const char *, int, const char *, ...) {}

void SilenceAlsaMessages() {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  void *lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!lib) return;  // no ALSA: nothing can complain; the library stays loaded otherwise
  typedef void (*ALSAHANDLER)(const char *, int, const char *, int, const char *, ...);
  typedef int (*SETHANDLER)(ALSAHANDLER);
  if (SETHANDLER set = (SETHANDLER)dlsym(lib, "snd_lib_error_set_handler")) set(QuietAlsa);
}

void OpenDeviceLocked(Mixer &m) {
  if (m.bNullSink) {
    m.rate = m.nullRate;
    m.bSilent = false;
    m.status.clear();
    return;
  }
  m.rate = kDeviceRate;
  if (m.bMissingDevice) {
    m.bSilent = true;
    m.status = "no audio device (none present)";
    return;
  }
  SilenceAlsaMessages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    m.bSilent = true;
    m.status = std::string("no audio device (") + SDL_GetError() + ")";
    return;
  }
  m.bAudioSubsystem = true;
  SDL_AudioSpec want{}, have{};
  want.freq = kDeviceRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = DeviceCallback;
  // SDL converts to whatever the device takes, so the mixer always sees this format.
  m.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!m.device) {
    m.bSilent = true;
    m.status = std::string("no audio device (") + SDL_GetError() + ")";
    CloseDeviceLocked(m);
    return;
  }
  m.bSilent = false;
  m.status.clear();
  SDL_PauseAudioDevice(m.device, 0);
}

} // namespace

std::mutex &AudioLock() { return TheMixer().lock; }

bool AudioAcquire() {
  Mixer &m = TheMixer();
  std::lock_guard<std::mutex> g(m.deviceLock);
  if (m.users++ == 0) OpenDeviceLocked(m);
  return true;
}

void AudioRelease() {
  Mixer &m = TheMixer();
  std::lock_guard<std::mutex> g(m.deviceLock);
  if (m.users <= 0) return;
  if (--m.users == 0) CloseDeviceLocked(m);
}

int AudioRate() { return TheMixer().rate; }

bool AudioIsSilent() { return TheMixer().bSilent; }

std::string AudioStatus() {
  Mixer &m = TheMixer();
  std::lock_guard<std::mutex> g(m.deviceLock);
  return m.status;
}

void AudioAddSource(AudioSource *source) {
  Mixer &m = TheMixer();
  std::lock_guard<std::mutex> g(m.lock);
  if (std::find(m.sources.begin(), m.sources.end(), source) == m.sources.end()) m.sources.push_back(source);
}

void AudioRemoveSource(AudioSource *source) {
  Mixer &m = TheMixer();
  std::lock_guard<std::mutex> g(m.lock);
  m.sources.erase(std::remove(m.sources.begin(), m.sources.end(), source), m.sources.end());
}

void AudioUseNullSink(int rate) {
  Mixer &m = TheMixer();
  std::lock_guard<std::mutex> g(m.deviceLock);
  CloseDeviceLocked(m);
  m.bNullSink = true;
  m.bMissingDevice = false;
  m.nullRate = rate > 0 ? rate : kDeviceRate;
  m.rate = m.nullRate;
  m.bSilent = false;
  m.status.clear();
}

void AudioUseMissingDevice() {
  Mixer &m = TheMixer();
  std::lock_guard<std::mutex> g(m.deviceLock);
  CloseDeviceLocked(m);
  m.bNullSink = false;
  m.bMissingDevice = true;
  if (m.users > 0) OpenDeviceLocked(m);
}

void AudioRenderInto(float *out, int frames) {
  if (!out || frames <= 0) return;
  Mixer &m = TheMixer();
  std::lock_guard<std::mutex> g(m.lock);
  MixLocked(m, out, frames);
}

void AudioAddScaled(float *out, const float *src, size_t n, float gain) {
  size_t i = 0;
#ifdef __SSE2__
  i = g_bHasAVX ? AddScaledAVX(out, src, n, gain) : AddScaledSSE2(out, src, n, gain);
#endif
  for (; i < n; ++i) out[i] += gain * src[i];
}

std::vector<float> AudioRender(int frames) {
  std::vector<float> out(2 * (size_t)std::max(frames, 0));
  AudioRenderInto(out.data(), frames);
  return out;
}

float AudioGainOfVolume(LONG volume) {
  if (volume <= DSBVOLUME_MIN) return 0.0f;
  if (volume >= DSBVOLUME_MAX) return 1.0f;
  return (float)std::pow(10.0, volume / 2000.0);
}

// ---------------------------------------------------------------------------
// Buffers

// A buffer's bytes, and the same sound as the mixer plays it: converted once, when the
// bytes are written (Unlock), to stereo float frames at the mixer's rate, so that mixing
// is one multiply-add a sample. Output frame k is the source at k × step (step = source
// rate / mixer rate), linearly interpolated between the two frames around it. Past the
// last frame a voice that stops holds the last frame, one that loops goes on towards the
// first: the frames from the last source frame on are kept both ways. Duplicates share
// all of it.
struct MixerFrames {
  int rate = 0;                 // the mixer rate they were made for (0: none yet)
  std::vector<float> mixed;     // 2 floats a frame, from the start while k × step is inside
  size_t tailStart = 0;         // first output frame at or after the last source frame
  std::vector<float> loopTail;  // frames tailStart.. as a looping voice hears them
};

struct SoundData {
  std::vector<uint8_t> bytes;
  WAVEFORMATEX format{};
  MixerFrames frames;  // changed with AudioLock() held

  size_t SourceFrames() const { return bytes.size() / format.nBlockAlign; }
  size_t Frames() const { return frames.mixed.size() / 2; }
  double Step() const { return format.nSamplesPerSec / (double)frames.rate; }

  void SourceFrame(size_t i, float &l, float &r) const {
    const uint8_t *p = bytes.data() + i * format.nBlockAlign;
    if (format.wBitsPerSample == 8) {
      l = (p[0] - 128) / 128.0f;
      r = format.nChannels == 2 ? (p[1] - 128) / 128.0f : l;
    } else {
      l = (int16_t)(p[0] | p[1] << 8) / 32768.0f;
      r = format.nChannels == 2 ? (int16_t)(p[2] | p[3] << 8) / 32768.0f : l;
    }
  }

  // Reads only the bytes, so it may run without the lock while no one writes them.
  MixerFrames Convert(int mixerRate) const {
    MixerFrames f;
    f.rate = mixerRate;
    const size_t n = SourceFrames();
    const double step = format.nSamplesPerSec / (double)mixerRate;
    // Each source frame decoded once.
    std::vector<float> src(2 * n);
    for (size_t i = 0; i < n; ++i) SourceFrame(i, src[2 * i], src[2 * i + 1]);
    size_t m = 0;
    while ((double)m * step < (double)n) ++m;
    f.mixed.resize(2 * m);
    f.tailStart = m;
    for (size_t k = 0; k < m; ++k) {
      double pos = (double)k * step;
      size_t i0 = (size_t)pos;
      float frac = (float)(pos - (double)i0);
      bool last = i0 + 1 >= n;
      if (last && f.tailStart == m) f.tailStart = k;
      size_t i1 = last ? i0 : i0 + 1;
      for (int c = 0; c < 2; ++c) {
        float a = src[2 * i0 + c], b = src[2 * i1 + c];
        f.mixed[2 * k + c] = a + (b - a) * frac;
        if (last) f.loopTail.push_back(a + (src[c] - a) * frac);
      }
    }
    return f;
  }
};

// One playing copy of a buffer: its own place, state and volume.
struct SoundVoice : AudioSource {
  std::shared_ptr<SoundData> data;
  size_t at = 0;  // the next output frame
  bool bPlaying = false;
  bool bLooping = false;
  LONG volume = 0;
  float gain = 1.0f;

  void Mix(float *out, int frames) override {
    if (!bPlaying) return;
    SoundData &d = *data;
    if (d.frames.rate != AudioRate()) {  // the output was reopened at another rate
      double source = SourcePosition();
      d.frames = d.Convert(AudioRate());
      at = (size_t)std::ceil(source / d.Step());
    }
    const MixerFrames &f = d.frames;
    const size_t m = d.Frames();
    if (m == 0) {
      bPlaying = false;
      return;
    }
    size_t done = 0, want = (size_t)frames;
    while (done < want) {
      if (at >= m) {
        at = 0;
        if (!bLooping) {
          bPlaying = false;
          return;
        }
      }
      size_t run = std::min(want - done, m - at);
      if (bLooping && at + run > f.tailStart) {
        // The frames before the tail as they are, then the tail as a loop hears it.
        size_t head = at < f.tailStart ? f.tailStart - at : 0;
        AudioAddScaled(out + 2 * done, f.mixed.data() + 2 * at, 2 * head, gain);
        AudioAddScaled(out + 2 * (done + head), f.loopTail.data() + 2 * (at + head - f.tailStart), 2 * (run - head),
                       gain);
      } else {
        AudioAddScaled(out + 2 * done, f.mixed.data() + 2 * at, 2 * run, gain);
      }
      at += run;
      done += run;
    }
  }

  // The play position in source frames.
  double SourcePosition() const { return data->frames.rate ? (double)at * data->Step() : 0; }
};

namespace {

bool FormatIsPlayable(const WAVEFORMATEX *f) {
  if (!f || f->wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f->nChannels != 1 && f->nChannels != 2) return false;
  if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) return false;
  if (f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8) return false;
  return f->nSamplesPerSec >= 100 && f->nSamplesPerSec <= 200000;
}

} // namespace

IDirectSoundBuffer::~IDirectSoundBuffer() {
  if (m_pVoice) {
    AudioRemoveSource(m_pVoice);
    delete m_pVoice;
  }
}

HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void **ppPart1, DWORD *pBytes1, void **ppPart2,
                                 DWORD *pBytes2, DWORD) {
  if (!m_pVoice || !ppPart1 || !pBytes1) return DSERR_INVALIDPARAM;
  std::vector<uint8_t> &b = m_pVoice->data->bytes;
  if (offset >= b.size() || bytes > b.size()) return DSERR_INVALIDPARAM;
  // A static buffer is one piece from the offset to its end, then from its start.
  DWORD first = std::min<DWORD>(bytes, (DWORD)b.size() - offset);
  *ppPart1 = b.data() + offset;
  *pBytes1 = first;
  if (ppPart2) *ppPart2 = bytes > first ? b.data() : nullptr;
  if (pBytes2) *pBytes2 = bytes - first;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void *, DWORD, void *, DWORD) {
  if (!m_pVoice) return DSERR_INVALIDPARAM;
  MixerFrames f = m_pVoice->data->Convert(AudioRate());
  std::lock_guard<std::mutex> g(AudioLock());
  m_pVoice->data->frames = std::move(f);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Play(DWORD, DWORD, DWORD flags) {
  if (!m_pVoice) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> g(AudioLock());
  m_pVoice->bPlaying = true;
  m_pVoice->bLooping = (flags & DSBPLAY_LOOPING) != 0;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Stop() {
  if (!m_pVoice) return DS_OK;
  std::lock_guard<std::mutex> g(AudioLock());
  m_pVoice->bPlaying = false;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(DWORD position) {
  if (!m_pVoice) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> g(AudioLock());
  SoundData &d = *m_pVoice->data;
  DWORD frame = position / d.format.nBlockAlign;
  if (frame >= d.SourceFrames()) return DSERR_INVALIDPARAM;
  // The first output frame at or after the source frame.
  if (d.frames.rate != AudioRate()) d.frames = d.Convert(AudioRate());
  m_pVoice->at = (size_t)std::ceil(frame / d.Step());
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetCurrentPosition(DWORD *pPlay, DWORD *pWrite) {
  if (!m_pVoice) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> g(AudioLock());
  // A hair over, so that a place set to a whole frame reads back as that frame.
  DWORD bytes = (DWORD)(m_pVoice->SourcePosition() + 1e-9) * m_pVoice->data->format.nBlockAlign;
  if (pPlay) *pPlay = bytes;
  if (pWrite) *pWrite = bytes;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(LONG volume) {
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  if (!m_pVoice) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> g(AudioLock());
  m_pVoice->volume = volume;
  m_pVoice->gain = AudioGainOfVolume(volume);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(LONG *pVolume) {
  if (!m_pVoice || !pVolume) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> g(AudioLock());
  *pVolume = m_pVoice->volume;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(DWORD *pStatus) {
  if (!pStatus) return DSERR_INVALIDPARAM;
  *pStatus = 0;
  if (!m_pVoice) return DS_OK;
  std::lock_guard<std::mutex> g(AudioLock());
  if (m_pVoice->bPlaying) *pStatus = DSBSTATUS_PLAYING | (m_pVoice->bLooping ? DSBSTATUS_LOOPING : 0);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX *format) {
  if (!m_bPrimary || !format) return DSERR_INVALIDPARAM;
  m_PrimaryFormat = *format;
  return DS_OK;
}

DWORD IDirectSoundBuffer::Release() {
  delete this;
  return 0;
}

HRESULT IDirectSound::SetCooperativeLevel(HWND, DWORD) { return DS_OK; }

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC *desc, IDirectSoundBuffer **ppBuffer, void *) {
  if (!desc || !ppBuffer) return DSERR_INVALIDPARAM;
  *ppBuffer = nullptr;
  if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    IDirectSoundBuffer *b = new IDirectSoundBuffer;
    b->m_bPrimary = true;
    *ppBuffer = b;
    return DS_OK;
  }
  if (!FormatIsPlayable(desc->lpwfxFormat)) return DSERR_BADFORMAT;
  if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
  auto data = std::make_shared<SoundData>();
  data->format = *desc->lpwfxFormat;
  // Whole frames only, so the mixer never reads half a frame.
  DWORD bytes = desc->dwBufferBytes - desc->dwBufferBytes % data->format.nBlockAlign;
  if (bytes == 0) return DSERR_INVALIDPARAM;
  data->bytes.assign(bytes, data->format.wBitsPerSample == 8 ? 0x80 : 0);
  data->frames = data->Convert(AudioRate());  // not shared yet
  IDirectSoundBuffer *b = new IDirectSoundBuffer;
  b->m_pVoice = new SoundVoice;
  b->m_pVoice->data = data;
  AudioAddSource(b->m_pVoice);
  *ppBuffer = b;
  return DS_OK;
}

HRESULT IDirectSound::DuplicateSoundBuffer(IDirectSoundBuffer *source, IDirectSoundBuffer **ppDuplicate) {
  if (!source || !ppDuplicate || !source->m_pVoice) return DSERR_INVALIDPARAM;
  IDirectSoundBuffer *b = new IDirectSoundBuffer;
  b->m_pVoice = new SoundVoice;
  {
    std::lock_guard<std::mutex> g(AudioLock());
    b->m_pVoice->data = source->m_pVoice->data;
    b->m_pVoice->volume = source->m_pVoice->volume;
    b->m_pVoice->gain = source->m_pVoice->gain;
  }
  AudioAddSource(b->m_pVoice);
  *ppDuplicate = b;
  return DS_OK;
}

DWORD IDirectSound::Release() {
  AudioRelease();
  delete this;
  return 0;
}

HRESULT DirectSoundCreate(const void *, IDirectSound **ppDS, void *) {
  if (!ppDS) return DSERR_INVALIDPARAM;
  AudioAcquire();
  *ppDS = new IDirectSound;
  return DS_OK;
}

// ---------------------------------------------------------------------------
// RIFF chunk reader

struct MmioFile {
  std::vector<uint8_t> bytes;
  uint64_t pos = 0;

  DWORD U32(uint64_t at) const {
    const uint8_t *p = bytes.data() + at;
    return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24;
  }
};

HMMIO mmioOpenA(const char *path, void *, DWORD flags) {
  if (!path || (flags & 0x3) != MMIO_READ) return nullptr;
  // Sounds are named by the game's files.
  FILE *fp = OpenGameFile(path);
  if (!fp) return nullptr;
  auto *h = new MmioFile;
  uint8_t chunk[16384];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0) h->bytes.insert(h->bytes.end(), chunk, chunk + n);
  std::fclose(fp);
  return h;
}

MMRESULT mmioClose(HMMIO h, UINT) {
  if (!h) return MMSYSERR_INVALHANDLE;
  delete h;
  return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO h, char *buffer, LONG n) {
  if (!h || !buffer || n < 0) return -1;
  uint64_t left = h->bytes.size() - std::min<uint64_t>(h->pos, h->bytes.size());
  LONG got = (LONG)std::min<uint64_t>((uint64_t)n, left);
  if (got > 0) std::memcpy(buffer, h->bytes.data() + h->pos, (size_t)got);
  h->pos += (uint64_t)got;
  return got;
}

LONG mmioSeek(HMMIO h, LONG offset, int origin) {
  if (!h) return -1;
  int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? (int64_t)h->pos : (int64_t)h->bytes.size();
  int64_t to = base + offset;
  if (to < 0 || to > (int64_t)h->bytes.size()) return -1;
  h->pos = (uint64_t)to;
  return (LONG)to;
}

MMRESULT mmioDescend(HMMIO h, MMCKINFO *ck, const MMCKINFO *parent, UINT flags) {
  if (!h || !ck) return MMSYSERR_INVALPARAM;
  const FOURCC kRiff = mmioFOURCC('R', 'I', 'F', 'F'), kList = mmioFOURCC('L', 'I', 'S', 'T');
  uint64_t end = h->bytes.size();
  if (parent) end = std::min<uint64_t>(end, (uint64_t)parent->dwDataOffset + parent->cksize);
  uint64_t at = h->pos;
  while (at + 8 <= end) {
    FOURCC id = h->U32(at);
    DWORD size = h->U32(at + 4);
    uint64_t data = at + 8;
    bool bForm = id == kRiff || id == kList;
    FOURCC type = 0;
    if (bForm) {
      if (data + 4 > end) break;
      type = h->U32(data);
    }
    bool bMatch = true;
    if (flags & MMIO_FINDRIFF) bMatch = id == kRiff && type == ck->fccType;
    else if (flags & MMIO_FINDLIST) bMatch = id == kList && type == ck->fccType;
    else if (flags & MMIO_FINDCHUNK) bMatch = id == ck->ckid;
    if (bMatch) {
      ck->ckid = id;
      ck->cksize = size;
      ck->fccType = type;
      ck->dwDataOffset = (DWORD)data;
      ck->dwFlags = 0;
      h->pos = data + (bForm ? 4 : 0);
      return MMSYSERR_NOERROR;
    }
    at = data + size + (size & 1);
  }
  return MMIOERR_CHUNKNOTFOUND;
}

MMRESULT mmioAscend(HMMIO h, MMCKINFO *ck, UINT) {
  if (!h || !ck) return MMSYSERR_INVALPARAM;
  uint64_t next = (uint64_t)ck->dwDataOffset + ck->cksize + (ck->cksize & 1);
  h->pos = std::min<uint64_t>(next, h->bytes.size());
  return MMSYSERR_NOERROR;
}
