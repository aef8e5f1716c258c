/*
 * Plays short PCM buffers through the DirectSound interface and compares the mixed floats, status
 * flags and play positions with values worked out by hand. Sound moves only as far as a test asks:
 * AudioUseNullSink fixes the output rate, Play starts a voice, and AudioRender(n) returns n
 * interleaved stereo frames, so left of frame i is out[2 * i] and right is out[2 * i + 1]. The
 * last tests leave the mixer aside and check which formats are refused and how RIFF chunks are
 * walked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "media/sound_fixtures.h"
#include "pcm_buffer.h"
#include "platform/audio.h"

namespace {

constexpr int kRate = 44100;

class Audio : public ::testing::Test {
protected:
  // The sink is chosen before the DirectSound object exists, so the expected sample counts can
  // rely on kRate.
  void SetUp() override {
    AudioUseNullSink(kRate);
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  }
  void TearDown() override {
    for (IDirectSoundBuffer *b : buffers) b->Release();
    ds->Release();
  }

  // A buffer holding the given PCM bytes.
  IDirectSoundBuffer *Buffer(int bits, int channels, int rate, const sfx::Bytes &pcm) {
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns
    // a value. A null buffer is kept out of the list, so TearDown never releases one.
    IDirectSoundBuffer *b = MakePcmBuffer(ds, bits, channels, rate, pcm);
    EXPECT_TRUE(b);
    if (b) buffers.push_back(b);
    return b;
  }

  IDirectSound *ds = nullptr;
  std::vector<IDirectSoundBuffer *> buffers;
};

// Volume is in hundredths of a decibel, so the gain is 10^(v/2000): -2000 gives 0.1, and the
// half-scale sample 16384 comes out as 0.05. The lowest step, -10000, must be exact silence, not
// merely a very small gain.
TEST_F(Audio, VolumeStepsGiveTheirGains) {
  const LONG steps[] = {-10000, -3000, -2000, -1300, -800, -500, -300, -150, -80, -30, 0};
  IDirectSoundBuffer *b = Buffer(16, 1, kRate, sfx::Pcm16(4000, 1, 16384));
  for (LONG v : steps) {
    ASSERT_EQ(b->SetVolume(v), DS_OK);
    b->SetCurrentPosition(0);
    b->Play(0, 0, 0);
    std::vector<float> out = AudioRender(64);
    b->Stop();
    float want = v == -10000 ? 0.0f : 0.5f * (float)std::pow(10.0, v / 2000.0);
    EXPECT_NEAR(out[10], want, 1e-5) << v;
    EXPECT_NEAR(out[11], want, 1e-5) << v;
    if (v == -10000) {
      EXPECT_EQ(out[10], 0.0f);
    }
  }
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
}

struct FormatCase {
  int bits, channels, rate;
};

// Every format lasts as long at the device rate as its frames at its own rate, left and right kept apart.
TEST_F(Audio, FormatsComeOutAtTheDeviceRate) {
  const FormatCase cases[] = {
      {8, 1, 22050}, {8, 2, 22050}, {16, 1, 22050}, {16, 2, 22050},
      {8, 1, 44100}, {8, 2, 44100}, {16, 1, 44100}, {16, 2, 44100},
  };
  for (const FormatCase &c : cases) {
    const int frames = 2205;
    // Both depths encode the same levels: (192 - 128) / 128 and 16384 / 32768 are 0.5, while (96 -
    // 128) / 128 and -8192 / 32768 are -0.25.
    sfx::Bytes pcm = c.bits == 8 ? sfx::Pcm8(frames, c.channels, 192, 96) : sfx::Pcm16(frames, c.channels, 16384, -8192);
    IDirectSoundBuffer *b = Buffer(c.bits, c.channels, c.rate, pcm);
    b->Play(0, 0, 0);
    // Three times the source length outlasts the slowest case: 2205 frames at 22050 Hz become 4410
    // of the 6615 rendered, so the buffer has stopped by the time its status is read.
    std::vector<float> out = AudioRender(frames * 3);
    int sounding = 0;
    for (int i = 0; i < frames * 3; ++i)
      if (out[2 * i] != 0.0f) ++sounding;
    int want = frames * kRate / c.rate;
    EXPECT_NEAR(sounding, want, 2) << c.bits << "/" << c.channels << "/" << c.rate;
    EXPECT_NEAR(out[20], 0.5f, 1e-6);
    EXPECT_NEAR(out[21], c.channels == 2 ? -0.25f : 0.5f, 1e-6);
    DWORD status = 1;
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);
  }
}

TEST_F(Audio, DuplicatesShareDataWithTheirOwnPlace) {
  IDirectSoundBuffer *a = Buffer(16, 1, kRate, sfx::Pcm16(1000, 1, 8192));
  IDirectSoundBuffer *d = nullptr;
  ASSERT_EQ(ds->DuplicateSoundBuffer(a, &d), DS_OK);
  // Adding the duplicate to the fixture's list hands its release to TearDown.
  buffers.push_back(d);
  d->Play(0, 0, 0);
  std::vector<float> out = AudioRender(100);
  EXPECT_NEAR(out[0], 0.25f, 1e-6);
  DWORD pa = 1, pd = 0;
  a->GetCurrentPosition(&pa, nullptr);
  d->GetCurrentPosition(&pd, nullptr);
  EXPECT_EQ(pa, 0u);
  // Positions count bytes: 100 rendered frames of 16-bit mono are 200 bytes.
  EXPECT_EQ(pd, 200u);
  // Both sounding sum, and the sum is clipped.
  a->SetCurrentPosition(0);
  a->Play(0, 0, 0);
  // Three voices now sound, 0.25 + 0.25 + 30000 / 32768, about 1.42, which the mixer must cut to
  // 1.
  Buffer(16, 1, kRate, sfx::Pcm16(1000, 1, 30000))->Play(0, 0, 0);
  out = AudioRender(10);
  EXPECT_EQ(out[0], 1.0f);
}

TEST_F(Audio, LoopingBufferWrapsAround) {
  IDirectSoundBuffer *b = Buffer(16, 1, kRate, sfx::Pcm16(100, 1, 8192));
  b->Play(0, 0, DSBPLAY_LOOPING);
  std::vector<float> out = AudioRender(1000);
  EXPECT_NEAR(out[2 * 999], 0.25f, 1e-6);
  DWORD status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, (DWORD)(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
}

TEST(AudioFormats, UnplayableFormatsAreRefused) {
  AudioUseNullSink(kRate);
  IDirectSound *ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  struct Case {
    WORD tag, channels, bits, align;
  } cases[] = {{2, 1, 16, 2}, {1, 3, 16, 6}, {1, 1, 12, 2}, {1, 2, 16, 2}};
  // One field is wrong in each case: a tag other than PCM, three channels, 12 bits, and an
  // alignment of 2 where 16-bit stereo needs 4.
  for (const Case &c : cases) {
    WAVEFORMATEX wfx{c.tag, c.channels, 22050, 22050u * c.align, c.align, c.bits, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_STATIC, 400, 0, &wfx};
    IDirectSoundBuffer *b = nullptr;
    EXPECT_TRUE(FAILED(ds->CreateSoundBuffer(&desc, &b, nullptr))) << c.tag << " " << c.channels << " " << c.bits;
    EXPECT_EQ(b, nullptr);
  }
  ds->Release();
}

// The chunk reader steps over an odd-sized chunk and its pad byte, and stays inside its parent.
TEST(Mmio, FindsChunksPastOddSizedOnes) {
  std::string dir = sfx::ScratchDir("mmio");
  sfx::Bytes body;
  sfx::PutId(body, "TEST");
  sfx::Chunk(body, "odd ", sfx::Bytes{1, 2, 3});
  sfx::Chunk(body, "want", sfx::Bytes{7, 8});
  sfx::Bytes file;
  sfx::Chunk(file, "RIFF", body);
  sfx::Chunk(file, "past", sfx::Bytes{9});
  sfx::WriteFile(dir + "t.riff", file);

  HMMIO h = mmioOpenA((dir + "t.riff").c_str(), nullptr, MMIO_READ);
  ASSERT_NE(h, nullptr);
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('T', 'E', 'S', 'T');
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  // The size counts the form type (4), the odd chunk (8 header, 3 data, 1 pad) and the wanted
  // chunk (8 + 2), 26 bytes in all.
  EXPECT_EQ(riff.cksize, 4u + 12u + 10u);
  MMCKINFO ck{};
  ck.ckid = mmioFOURCC('w', 'a', 'n', 't');
  ASSERT_EQ(mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(ck.cksize, 2u);
  char got[4] = {};
  EXPECT_EQ(mmioRead(h, got, 4), 4); // reads run on into the file, as the reader's callers expect
  EXPECT_EQ(got[0], 7);
  // The read ran two bytes past the chunk, so ascending puts the position back at the chunk's end
  // before the next search.
  mmioAscend(h, &ck, 0);
  MMCKINFO outside{};
  outside.ckid = mmioFOURCC('p', 'a', 's', 't');
  EXPECT_EQ(mmioDescend(h, &outside, &riff, MMIO_FINDCHUNK), (MMRESULT)MMIOERR_CHUNKNOTFOUND);
  mmioClose(h, 0);
  EXPECT_EQ(mmioOpenA((dir + "missing.riff").c_str(), nullptr, MMIO_READ), nullptr);
}

} // namespace
