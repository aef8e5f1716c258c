// The mixer plays sound converted once, at Unlock, to float at its own rate. What comes
// out must be what resampling every frame while mixing gives: the reference below reads
// the bytes through the format for every output frame, as the mixer once did.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pcm_buffer.h"
#include "platform/audio.h"

namespace {

struct Format {
  int bits, channels, rate;
};

// One voice resampled frame by frame: position in source frames, advanced by
// source rate / mixer rate each output frame, linear between the frames around it;
// past the end it stops, or wraps when looping.
struct PerFrameVoice {
  std::vector<uint8_t> bytes;
  Format f;
  int mixerRate;
  bool looping;
  float gain;
  double pos = 0;
  bool playing = true;

  size_t Frames() const { return bytes.size() / (f.channels * f.bits / 8); }
  void Frame(size_t i, float &l, float &r) const {
    const uint8_t *p = bytes.data() + i * (f.channels * f.bits / 8);
    if (f.bits == 8) {
      l = (p[0] - 128) / 128.0f;
      r = f.channels == 2 ? (p[1] - 128) / 128.0f : l;
    } else {
      l = (int16_t)(p[0] | p[1] << 8) / 32768.0f;
      r = f.channels == 2 ? (int16_t)(p[2] | p[3] << 8) / 32768.0f : l;
    }
  }
  void Mix(float *out, int frames) {
    if (!playing) return;
    const size_t n = Frames();
    const double step = f.rate / (double)mixerRate;
    for (int i = 0; i < frames; ++i) {
      if (pos >= (double)n) {
        if (!looping) {
          playing = false;
          pos = 0;
          return;
        }
        pos = std::fmod(pos, (double)n);
      }
      size_t i0 = (size_t)pos;
      size_t i1 = i0 + 1 < n ? i0 + 1 : (looping ? 0 : i0);
      float frac = (float)(pos - (double)i0);
      float l0, r0, l1, r1;
      Frame(i0, l0, r0);
      Frame(i1, l1, r1);
      out[2 * i] += gain * (l0 + (l1 - l0) * frac);
      out[2 * i + 1] += gain * (r0 + (r1 - r0) * frac);
      pos += step;
    }
  }
};

std::vector<uint8_t> Noise(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> b(bytes);
  for (uint8_t &v : b) {
    seed = seed * 1664525u + 1013904223u;
    v = (uint8_t)(seed >> 24);
  }
  return b;
}

IDirectSoundBuffer *MakeBuffer(IDirectSound *ds, const Format &f, const std::vector<uint8_t> &pcm) {
  return MakePcmBuffer(ds, f.bits, f.channels, f.rate, pcm);
}

// The mixer's output against the reference's, in blocks of an awkward size.
void ExpectSameOutput(std::vector<PerFrameVoice> &reference, int frames, float tolerance) {
  const int block = 333;
  for (int done = 0; done < frames; done += block) {
    int n = std::min(block, frames - done);
    std::vector<float> got = AudioRender(n), want(2 * (size_t)n, 0.0f);
    for (PerFrameVoice &v : reference) v.Mix(want.data(), n);
    for (float &x : want) x = std::clamp(x, -1.0f, 1.0f);
    for (int i = 0; i < 2 * n; ++i) {
      if (tolerance == 0) ASSERT_EQ(got[i], want[i]) << "frame " << done + i / 2;
      else ASSERT_NEAR(got[i], want[i], tolerance) << "frame " << done + i / 2;
    }
  }
}

struct MixCase {
  int mixerRate;
  Format format;
  // The source rate is the mixer rate times a power of two, so positions are exact binary
  // fractions: the output is the same to the bit. Otherwise the reference adds up its
  // steps with rounding: within 1e-6 (a 16-bit sample's step is 3e-5).
  bool exact;
};

const MixCase kCases[] = {
    {44100, {8, 1, 22050}, true},   {44100, {16, 1, 22050}, true}, {44100, {8, 2, 44100}, true},
    {44100, {16, 2, 44100}, true},  {44100, {16, 1, 11025}, true}, {22050, {16, 2, 44100}, true},
    {22050, {8, 1, 11025}, true},   {44100, {8, 2, 8000}, false},  {44100, {16, 1, 48000}, false},
    {44100, {16, 2, 32000}, false}, {48000, {8, 1, 22050}, false}, {22050, {16, 2, 48000}, false},
};

class AudioMix : public ::testing::Test {
protected:
  void SetUp() override {
    AudioUseNullSink(44100);
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  }
  void TearDown() override {
    ds->Release();
    AudioUseNullSink(44100);
  }
  IDirectSound *ds = nullptr;
};

TEST_F(AudioMix, ConvertedSoundMixesAsTheFrameByFramePath) {
  for (const MixCase &c : kCases) {
    SCOPED_TRACE(std::to_string(c.format.bits) + " bits, " + std::to_string(c.format.channels) + " channels, " +
                 std::to_string(c.format.rate) + " Hz into " + std::to_string(c.mixerRate) + " Hz");
    AudioUseNullSink(c.mixerRate);
    const int block = c.format.channels * c.format.bits / 8;
    std::vector<uint8_t> pcm = Noise(1237 * (size_t)block, (uint32_t)c.format.rate + c.format.bits);
    for (bool looping : {false, true}) {
      SCOPED_TRACE(looping ? "looping" : "once");
      // A buffer and a duplicate of it at another volume, started together.
      IDirectSoundBuffer *a = MakeBuffer(ds, c.format, pcm), *b = nullptr;
      ASSERT_TRUE(a);
      ASSERT_EQ(ds->DuplicateSoundBuffer(a, &b), DS_OK);
      a->SetVolume(-600);
      b->SetVolume(0);
      float gainA = AudioGainOfVolume(-600);
      std::vector<PerFrameVoice> ref = {{pcm, c.format, c.mixerRate, looping, gainA},
                                        {pcm, c.format, c.mixerRate, looping, 1.0f}};
      a->Play(0, 0, looping ? DSBPLAY_LOOPING : 0);
      b->Play(0, 0, looping ? DSBPLAY_LOOPING : 0);
      int pass = (int)std::ceil(1237.0 * c.mixerRate / c.format.rate);
      // A pass that is not a whole number of output frames wraps at a fraction of a frame
      // in the reference, where the converted sound starts again at its first frame (the
      // loop is at most one output frame longer): there one pass is compared.
      bool wholePass = (1237LL * c.mixerRate) % c.format.rate == 0;
      int frames = !looping ? pass + 500 : wholePass ? 3 * pass + 17 : pass;
      ExpectSameOutput(ref, frames, c.exact ? 0.0f : 1e-6f);
      DWORD status = 0;
      a->GetStatus(&status);
      EXPECT_EQ(status != 0, looping);
      a->Release();
      b->Release();
    }
  }
}

TEST_F(AudioMix, SoundWrittenAgainPlaysAsWrittenInEveryDuplicate) {
  Format f{16, 1, 22050};
  std::vector<uint8_t> first = Noise(800, 1), second = Noise(800, 2);
  IDirectSoundBuffer *a = MakeBuffer(ds, f, first), *b = nullptr;
  ASSERT_EQ(ds->DuplicateSoundBuffer(a, &b), DS_OK);
  // Written again through a part of the buffer that wraps to its start.
  void *p1, *p2;
  DWORD n1, n2;
  ASSERT_EQ(a->Lock(600, 800, &p1, &n1, &p2, &n2, 0), DS_OK);
  ASSERT_EQ(n1, 200u);
  std::memcpy(p1, second.data() + 600, n1);
  std::memcpy(p2, second.data(), n2);
  a->Unlock(p1, n1, p2, n2);
  b->SetVolume(-1200);
  b->Play(0, 0, 0);
  std::vector<PerFrameVoice> ref = {{second, f, 44100, false, AudioGainOfVolume(-1200)}};
  ExpectSameOutput(ref, 1000, 0.0f);
  a->Release();
  b->Release();
}

TEST_F(AudioMix, APlaceSetInTheBufferPlaysOnFromThere) {
  Format f{8, 2, 11025};
  std::vector<uint8_t> pcm = Noise(2 * 500, 3);
  IDirectSoundBuffer *a = MakeBuffer(ds, f, pcm);
  ASSERT_EQ(a->SetCurrentPosition(2 * 120), DS_OK);
  DWORD play = 0, write = 0;
  a->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, 240u);
  a->Play(0, 0, DSBPLAY_LOOPING);
  PerFrameVoice v{pcm, f, 44100, true, 1.0f};
  v.pos = 120;
  std::vector<PerFrameVoice> ref = {v};
  ExpectSameOutput(ref, 5000, 0.0f);
  a->GetCurrentPosition(&play, &write);
  EXPECT_EQ(play, (DWORD)std::fmod(120 + 5000 / 4.0, 500) * 2);
  a->Release();
}

TEST_F(AudioMix, SumsAreClippedAsThePlainLoopClips) {
  // Eight loud voices at full volume: sums beyond ±1 are cut, and the vector loops agree
  // with the plain ones on every sample, the odd frames at block ends included.
  Format f{16, 2, 44100};
  std::vector<IDirectSoundBuffer *> buffers;
  std::vector<PerFrameVoice> ref;
  for (uint32_t i = 0; i < 8; ++i) {
    std::vector<uint8_t> pcm = Noise(4 * (301 + i), 10 + i);
    buffers.push_back(MakeBuffer(ds, f, pcm));
    buffers.back()->Play(0, 0, DSBPLAY_LOOPING);
    ref.push_back({pcm, f, 44100, true, 1.0f});
  }
  ExpectSameOutput(ref, 3001, 0.0f);
  for (IDirectSoundBuffer *b : buffers) b->Release();
}

}  // namespace
