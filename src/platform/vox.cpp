/*
 * Answers the module calls for one library name and hands out a music player that decodes Ogg
 * Vorbis. LoadLibraryA yields a fixed handle, GetProcAddress turns it into CreateVox, and that
 * makes either an OggPlayer or whatever the test factory returns. A player registers itself as an
 * audio source; Load gives it a file, Play lets Mix run, and Mix draws decoded frames through Pull
 * and resamples them to the output rate. The control methods share the playback state with Mix
 * under AudioLock(), and Destroy ends the player's life.
 */
#include "platform/vox.h"

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <mutex>

#include "platform/audio.h"
#include "platform/fs.h"

namespace {

std::atomic<CREATEVOX> s_TestFactory{nullptr};
std::atomic<bool> s_bMissing{false};

// The one module this stand-in knows; its handle is the address of this tag.
char s_VoxModule;

class OggPlayer : public IVox, public AudioSource {
public:
  OggPlayer() {
    AudioAcquire();
    AudioAddSource(this);
  }

  BYTE Load(const char *path) override {
    if (!path) return 0;
    // Music is named by the game's files.
    FILE *fp = OpenGameFile(path);
    if (!fp) return 0;
    auto *vf = new OggVorbis_File;
    // Once open, the file is the decoder's to close; a failed open leaves it ours.
    if (ov_open_callbacks(fp, vf, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
      std::fclose(fp);
      delete vf;
      return 0;
    }
    OggVorbis_File *old;
    {
      // The swap comes only after a successful open, so a failed Load leaves the current music
      // playing. The old decoder is closed after the lock is released, which keeps the locked part
      // short.
      std::lock_guard<std::mutex> g(AudioLock());
      old = m_pFile;
      m_pFile = vf;
      m_bPlaying = false;
      m_bPrimed = false;
      m_nHave = m_nAt = 0;
    }
    Close(old);
    return 1;
  }

  void Play() override {
    std::lock_guard<std::mutex> g(AudioLock());
    if (m_pFile) m_bPlaying = true;
  }

  void Stop() override {
    std::lock_guard<std::mutex> g(AudioLock());
    // File, phase and buffered frames stay, so Play goes on from the same place.
    m_bPlaying = false;
  }

  void Reset() override {
    OggVorbis_File *old;
    {
      std::lock_guard<std::mutex> g(AudioLock());
      old = m_pFile;
      m_pFile = nullptr;
      m_bPlaying = false;
      m_bPrimed = false;
      m_nHave = m_nAt = 0;
    }
    Close(old);
  }

  void SetLoop(int count) override {
    std::lock_guard<std::mutex> g(AudioLock());
    m_nLoops = count < 0 ? 0 : count;
  }

  void Destroy() override {
    // The source is removed before anything is torn down, so the mixer no longer holds a pointer
    // to the deleted object. Reset takes the lock itself, so it must not be held here.
    AudioRemoveSource(this);
    Reset();
    AudioRelease();
    delete this;
  }

  bool IsPlaying() {
    std::lock_guard<std::mutex> g(AudioLock());
    return m_bPlaying;
  }

  // Takes no lock itself, so the caller must hold AudioLock(). Samples are added to out, which
  // already carries the other sources.
  void Mix(float *out, int frames) override {
    if (!m_bPlaying || !m_pFile) return;
    if (!m_bPrimed) {
      // Interpolation needs two neighbouring frames; a file of one frame uses it as both.
      if (!Pull(m_Cur)) {
        m_bPlaying = false;
        return;
      }
      m_bLast = !Pull(m_Next);
      if (m_bLast) std::memcpy(m_Next, m_Cur, sizeof m_Next);
      m_dPhase = 0;
      m_bPrimed = true;
    }
    // Worked out after priming, because Pull sets m_nRate. A 22050 Hz file on a 44100 Hz output
    // gives 0.5, so each file frame spans two output frames.
    const double step = m_nRate / (double)AudioRate();
    for (int i = 0; i < frames; ++i) {
      // A loop, since a step above 1 can pass several file frames for one output frame.
      while (m_dPhase >= 1.0) {
        // The file's last frame sounds for its own frame time before the end.
        if (m_bLast) {
          m_bPlaying = false;
          m_bPrimed = false;
          return;
        }
        m_Cur[0] = m_Next[0];
        m_Cur[1] = m_Next[1];
        m_dPhase -= 1.0;
        if (!Pull(m_Next)) {
          m_bLast = true;
          std::memcpy(m_Next, m_Cur, sizeof m_Next);
        }
      }
      float f = (float)m_dPhase;
      out[2 * i] += m_Cur[0] + (m_Next[0] - m_Cur[0]) * f;
      out[2 * i + 1] += m_Cur[1] + (m_Next[1] - m_Cur[1]) * f;
      m_dPhase += step;
    }
  }

protected:
  ~OggPlayer() override = default;

private:
  static void Close(OggVorbis_File *vf) {
    if (!vf) return;
    ov_clear(vf);
    delete vf;
  }

  // One decoded frame; at the end the file starts again while loops remain.
  bool Pull(float frame[2]) {
    int nEmptyRestarts = 0;
    while (m_nAt >= m_nHave) {
      float **pcm = nullptr;
      int section = 0;
      long n = ov_read_float(m_pFile, &pcm, kChunk, &section);
      // A hole is a gap in the data, and reading goes on after it; other errors end the music.
      if (n == OV_HOLE) continue;
      if (n < 0) return false;
      if (n == 0) {
        // A file with nothing in it would loop forever without sounding.
        if (m_nLoops <= 0 || ++nEmptyRestarts > 1) return false;
        // The largest int is never counted down, so it loops without end. A count of 2 plays the
        // file three times.
        if (m_nLoops != 0x7FFFFFFF) --m_nLoops;
        if (ov_pcm_seek(m_pFile, 0) != 0) return false;
        continue;
      }
      nEmptyRestarts = 0;
      // Asked for each block, since chained streams may differ in rate and channels. Mono goes to
      // both sides, and channels past the second are dropped.
      vorbis_info *vi = ov_info(m_pFile, section);
      int ch = vi ? vi->channels : 1;
      m_nRate = vi && vi->rate > 0 ? (int)vi->rate : 44100;
      for (long k = 0; k < n; ++k) {
        m_Buf[2 * k] = pcm[0][k];
        m_Buf[2 * k + 1] = ch > 1 ? pcm[1][k] : pcm[0][k];
      }
      m_nHave = (int)n;
      m_nAt = 0;
    }
    frame[0] = m_Buf[2 * m_nAt];
    frame[1] = m_Buf[2 * m_nAt + 1];
    ++m_nAt;
    return true;
  }

  static constexpr int kChunk = 1024;
  OggVorbis_File *m_pFile = nullptr;
  bool m_bPlaying = false;
  bool m_bPrimed = false;
  bool m_bLast = false;  // m_Cur is the file's last frame
  int m_nLoops = 0;
  int m_nRate = 44100;
  float m_Buf[2 * kChunk];
  int m_nHave = 0, m_nAt = 0;
  float m_Cur[2] = {0, 0}, m_Next[2] = {0, 0};
  double m_dPhase = 0;
};

IVox *CreateVox() {
  if (CREATEVOX f = s_TestFactory.load()) return f();
  return new OggPlayer;
}

} // namespace

HMODULE LoadLibraryA(const char *name) {
  if (!name || s_bMissing) return nullptr;
  const char *base = std::strrchr(name, '\\');
  // Only the part after the last backslash counts, and case does not matter.
  base = base ? base + 1 : name;
  if (strcasecmp(base, "Vox.dll") != 0) return nullptr;
  return reinterpret_cast<HMODULE>(&s_VoxModule);
}

FARPROC GetProcAddress(HMODULE module, const char *name) {
  if (module != reinterpret_cast<HMODULE>(&s_VoxModule) || !name) return nullptr;
  if (std::strcmp(name, "CreateVox") != 0) return nullptr;
  return reinterpret_cast<FARPROC>(&CreateVox);
}

BOOL FreeLibrary(HMODULE module) { return module == reinterpret_cast<HMODULE>(&s_VoxModule); }

void VoxSetTestFactory(CREATEVOX factory) { s_TestFactory = factory; }

void VoxSetLibraryMissing(bool bMissing) { s_bMissing = bMissing; }

bool VoxIsPlaying(IVox *player) {
  // Null and players made by a test factory of another class give false.
  auto *p = dynamic_cast<OggPlayer *>(player);
  return p && p->IsPlaying();
}
