/*
 * Checks the loading of WAV files and the banks of voices that play them, with DirectSound-style
 * buffers mixed into a null sink. The fixture starts sound and a fresh report log for each test;
 * MakeBanks fills the global descriptions and lets DSCreate turn them into banks. Tests then play
 * voices, move time on with AudioRender, and read back positions, volumes and the exact report
 * text. Failure is mostly silent by design: a bank that cannot load has null lpBuffers, and calls
 * on it do nothing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "media/sound/sound_effects.h"
#include "media/sound_fixtures.h"
#include "platform/fs.h"

namespace {

const char kReadFailed[] = " の読み込みに失敗しました！";
const char kBadFile[] = " の読み込みに失敗しました…\n不正なファイルです。";
const char kBadFormat[] =
    " の読み込みに失敗しました…\n対応していない形式か、不正なwavファイルです。\n本ソフトではPCM形式のみ再生できます。";
const char kNotPcm[] = " の読み込みに失敗しました…\nPCM形式以外の形式です。\n本ソフトではPCM形式のみ再生できます。";

class SoundEffects : public ::testing::Test {
protected:
  void SetUp() override {
    AudioUseNullSink(44100);
    dir = sfx::ScratchDir(sfx::TestName());
    report = sfx::StartReport(dir);
    // The sink has to be chosen before this call, which opens the sound output.
    ASSERT_TRUE(DS_Init(nullptr, 22050, 8, 1));
  }
  void TearDown() override {
    // Shutdown comes before the clearing because it releases the buffers held by the global banks.
    // A test may already have called DS_UnInit itself, so a second call must do no harm.
    DS_UnInit();
    g_SEBanks.clear();
    g_SEDescs.clear();
  }

  std::string Write(const std::string &name, const sfx::WavSpec &spec) {
    std::string path = dir + name;
    sfx::WriteFile(path, sfx::Wav(spec));
    return path;
  }

  // Banks for the files, one description each, created at the master volume.
  void MakeBanks(const std::vector<std::string> &files, int voices, int master) {
    g_SEDescs.assign(files.size(), SEDESC{});
    g_SEBanks.assign(files.size(), SEBANK{});
    for (size_t i = 0; i < files.size(); ++i) {
      std::snprintf(g_SEDescs[i].szFile, sizeof g_SEDescs[i].szFile, "%s", files[i].c_str());
      g_SEDescs[i].nVoices = voices;
    }
    // DSCreate gives 1 even when some files fail to load; a failure shows only in that bank's null
    // lpBuffers.
    EXPECT_EQ(DSCreate(g_SEBanks, g_SEDescs, master), 1);
  }

  std::string dir, report;
};

struct WavCase {
  const char *name;
  sfx::WavSpec spec;
  bool bLoads;
  const char *text; // the report line after the file name, "" for none
  DWORD dwSize;     // bytes kept when it loads
};

sfx::WavSpec Spec(int fmtSize, int tag, int channels = 1, int bits = 16) {
  sfx::WavSpec s;
  s.fmtSize = fmtSize;
  s.tag = tag;
  s.channels = channels;
  s.bits = bits;
  // 50 mono frames of 16 bits make 100 bytes, the size expected of the files that load whole.
  s.samples = sfx::Pcm16(50, 1, 1000);
  return s;
}

// Only PCM with a format chunk of 16 or 18 bytes is taken. A 14-byte chunk ends before the bits
// field. The odd-sized chunk before the data is followed by a pad byte, which the loader must step
// over to find the data.
TEST_F(SoundEffects, WavFilesAreAcceptedOrRefusedWithTheirTexts) {
  sfx::WavSpec odd = Spec(16, 1);
  odd.bOddChunkBefore = true;
  sfx::WavSpec noData = Spec(16, 1);
  noData.bNoData = true;
  sfx::WavSpec cut = Spec(16, 1);
  // 100 - 41 leaves 59 bytes, which is 29 whole frames of 2 bytes, or 58.
  cut.cutData = 41; // half a frame too: only whole frames are kept
  sfx::WavSpec badAlign = Spec(16, 1);
  badAlign.blockAlign = 3;
  sfx::WavSpec threeChannels = Spec(16, 1, 3, 16);
  sfx::WavSpec twelveBits = Spec(16, 1, 1, 12);
  const WavCase cases[] = {
      {"fmt14.wav", Spec(14, 1), false, kBadFormat, 0},
      {"fmt16.wav", Spec(16, 1), true, "", 100},
      {"fmt18.wav", Spec(18, 1), true, "", 100},
      {"fmt20.wav", Spec(20, 1), false, kBadFormat, 0},
      {"fmt40.wav", Spec(40, 1), false, kBadFormat, 0},
      {"adpcm.wav", Spec(16, 2), false, kNotPcm, 0},
      {"float.wav", Spec(18, 3), false, kNotPcm, 0},
      {"odd.wav", odd, true, "", 100},
      {"nodata.wav", noData, false, "", 0},
      {"cut.wav", cut, true, "", 58},
      {"align.wav", badAlign, false, kBadFormat, 0},
      {"ch3.wav", threeChannels, false, kBadFormat, 0},
      {"bits12.wav", twelveBits, false, kBadFormat, 0},
  };
  for (const WavCase &c : cases) {
    std::string path = Write(c.name, c.spec);
    sfx::StartReport(dir);
    WAVEDATA wave{};
    EXPECT_EQ(DSLoadWave(path.c_str(), &wave), c.bLoads) << c.name;
    EXPECT_EQ(wave.dwSize, c.dwSize) << c.name;
    // Also called after a failed load, which is why the structure starts zeroed.
    DSFreeWave(&wave);
    std::string want = *c.text ? path + c.text + "\n" : "";
    EXPECT_EQ(sfx::ReadReport(report), want) << c.name;
  }
}

TEST_F(SoundEffects, NotARiffWaveFileIsRefused) {
  std::string path = dir + "text.wav";
  sfx::WriteFile(path, sfx::Bytes{'h', 'e', 'l', 'l', 'o'});
  IDirectSoundBuffer *b = nullptr;
  EXPECT_FALSE(DSCreateBuffer(&b, path.c_str()));
  // Two lines are expected in this order: the exact cause first, then the general line for the
  // buffer that was not made.
  EXPECT_EQ(sfx::ReadReport(report), path + kBadFile + "\n" + path + kReadFailed + "\n");
  // A missing file has only the general line.
  sfx::StartReport(dir);
  EXPECT_FALSE(DSCreateBuffer(&b, (dir + "none.wav").c_str()));
  EXPECT_EQ(sfx::ReadReport(report), dir + "none.wav" + kReadFailed + "\n");
}

// At namespace scope because the log callback below captures nothing and could not reach a local
// vector.
std::vector<std::string> s_PlatformLines;

// A sound the game's files name outside the game folder is never read: its bank stays
// silent, the platform says why once, and the report has the sound's usual line.
TEST_F(SoundEffects, SoundsNamedOutsideTheGameFolderAreNotRead) {
  const std::string outside =
      (std::filesystem::temp_directory_path() / ("qv_outside_" + sfx::TestName() + ".wav")).string();
  sfx::WriteFile(outside, sfx::Wav(Spec(16, 1)));
  // The third name begins with a folder and steps back out of it, so it leads to the same file
  // where the temporary folder is under the root. This checks that the dots are resolved before
  // the place is judged.
  std::string backslashed = outside, dotted = "\\tmp\\..";
  for (char &c : backslashed)
    if (c == '/') c = '\\';
  dotted += backslashed;
  const std::vector<std::string> names = {backslashed, outside, dotted, Write("inside.wav", Spec(16, 1))};
  s_PlatformLines.clear();
  SetPlatformLog([](const char *text) { s_PlatformLines.push_back(text); });
  // A refusal is told once per name, so names remembered from earlier would be missing from the
  // lines collected here.
  ForgetRefusedNames();
  MakeBanks(names, 1, 0);
  SetPlatformLog(nullptr);
  std::filesystem::remove(outside);
  std::string told, reported;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g_SEBanks.At(i).lpBuffers, nullptr) << names[i];
    told += names[i] + " : outside the game folder; not read\n";
    reported += names[i] + kReadFailed + "\n";
  }
  // The refused sounds before it do not stop a sound inside the folder from loading.
  EXPECT_NE(g_SEBanks.At(3).lpBuffers, nullptr);
  std::string lines;
  for (const std::string &l : s_PlatformLines) lines += l + "\n";
  EXPECT_EQ(lines, told);
  EXPECT_EQ(sfx::ReadReport(report), reported);
}

TEST_F(SoundEffects, ThreeVoicesPlayedFourTimesRestartTheFirst) {
  sfx::WavSpec s = Spec(16, 1);
  // The same rate as the sink, so one rendered frame moves a voice by exactly one sample. 10000
  // frames are long enough that no voice ends during the test.
  s.rate = 44100;
  s.samples = sfx::Pcm16(10000, 1, 1000);
  MakeBanks({Write("long.wav", s)}, 3, 0);
  SEBANK &bank = g_SEBanks.At(0);
  ASSERT_NE(bank.lpBuffers, nullptr);
  ASSERT_EQ(bank.nVoices, 3);
  auto pos = [&](int v) {
    DWORD p = 0;
    bank.lpBuffers[v]->GetCurrentPosition(&p, nullptr);
    // The position is in bytes; mono 16-bit frames take 2.
    return p / 2;
  };
  // Voices start 100 frames apart, so after the loop they stand at 300, 200 and 100. The next play
  // comes round to voice 0, sets it back to 0 and leaves nNext at 1, while the others play on.
  for (int i = 0; i < 3; ++i) {
    DSPlay(&bank, 0);
    AudioRender(100);
  }
  EXPECT_EQ(pos(0), 300u);
  EXPECT_EQ(pos(1), 200u);
  EXPECT_EQ(pos(2), 100u);
  DSPlay(&bank, 0);
  EXPECT_EQ(bank.nNext, 1);
  EXPECT_EQ(pos(0), 0u);
  AudioRender(100);
  EXPECT_EQ(pos(0), 100u);
  EXPECT_EQ(pos(1), 300u);
}

TEST_F(SoundEffects, VolumesSetAtCreationAndChangedLater) {
  sfx::WavSpec s = Spec(16, 1);
  std::string a = Write("a.wav", s), b = Write("b.wav", s);
  MakeBanks({a, b, dir + "missing.wav"}, 2, g_SEVolumeTable[3]);
  for (int i = 0; i < 2; ++i)
    for (int v = 0; v < 2; ++v) EXPECT_EQ(DSGetVolume(&g_SEBanks.At(i), v), -1300);
  // A bank that failed stays silent and unloaded.
  EXPECT_EQ(g_SEBanks.At(2).lpBuffers, nullptr);
  DSPlay(&g_SEBanks.At(2), 0);
  // The 0 here means that nothing was set, though 0 is also the value of full volume.
  EXPECT_EQ(DSSetVolume(&g_SEBanks.At(2), 0, -100, 0), 0);

  SEBANK &bank = g_SEBanks.At(0);
  EXPECT_EQ(DSSetVolume(&bank, 0, -8000, 0), -8000);
  // The last argument 1 adds to the present volume: -8000 - 3000 = -11000, held at the lowest
  // value, -10000. The next line shows the upper limit, where 500 becomes 0.
  EXPECT_EQ(DSSetVolume(&bank, 0, -3000, 1), -10000);
  EXPECT_EQ(DSSetVolume(&bank, 1, 500, 0), 0);
  EXPECT_EQ(DSSetVolume(&bank, 5, -100, 0), 0); // no such voice
}

TEST_F(SoundEffects, FullVolumeLeavesTheCreationVolume) {
  MakeBanks({Write("a.wav", Spec(16, 1))}, 2, g_SEVolumeTable[10]);
  EXPECT_EQ(DSGetVolume(&g_SEBanks.At(0), 0), 0);
  EXPECT_EQ(DSGetVolume(&g_SEBanks.At(0), 1), 0);
}

TEST_F(SoundEffects, AfterShutdownEveryCallIsHarmless) {
  MakeBanks({Write("a.wav", Spec(16, 1))}, 1, 0);
  DS_UnInit();
  EXPECT_EQ(g_SEBanks.At(0).lpBuffers, nullptr);
  DSPlay(&g_SEBanks.At(0), 0);
  EXPECT_EQ(DSGetVolume(&g_SEBanks.At(0), 0), 0);
  // With sound shut down, creating a bank reports success even for a file this test never wrote,
  // so a caller goes on without sound instead of stopping.
  EXPECT_TRUE(DSCreateBank(&g_SEBanks.At(0), "x.wav", 1, 0));
}

// Without a sound device the game still starts, silent, and the report log says so.
TEST(SoundDevice, MissingDeviceIsSilentAndReported) {
  // Does not use the fixture, whose SetUp would start sound on the null sink before the missing
  // device could be chosen.
  std::string dir = sfx::ScratchDir(sfx::TestName());
  std::string report = sfx::StartReport(dir);
  AudioUseMissingDevice();
  ASSERT_TRUE(DS_Init(nullptr, 22050, 8, 1));
  EXPECT_TRUE(AudioIsSilent());
  EXPECT_EQ(sfx::ReadReport(report), "サウンドデバイスがありません。音は鳴りません。(no audio device (none present))\n");
  sfx::WavSpec s = Spec(16, 1);
  sfx::WriteFile(dir + "a.wav", sfx::Wav(s));
  SEBANK bank{};
  EXPECT_TRUE(DSCreateBank(&bank, (dir + "a.wav").c_str(), 2, 0));
  DSPlay(&bank, 0);
  DSReleaseBank(&bank);
  DS_UnInit();
  // The choice of device is global, so it is set back for the tests that follow.
  AudioUseNullSink(44100);
}

// The cursor sound and the volume change come from the game thread while the UI thread plays.
TEST_F(SoundEffects, BanksServeTwoThreadsAndTheDevice) {
  // Two threads play and change volumes on one bank while a third mixes it. The order of plays is
  // not fixed, so only the range of nNext is checked at the end.
  MakeBanks({Write("a.wav", Spec(16, 1))}, 3, 0);
  SEBANK &bank = g_SEBanks.At(0);
  std::atomic<bool> bRun{true};
  std::thread device([&] {
    while (bRun) AudioRender(128);
  });
  std::thread game([&] {
    for (int i = 0; i < 2000; ++i) {
      DSPlay(&bank, 0);
      DSSetVolume(&bank, i % 3, -(i % 10) * 100, 0);
    }
  });
  for (int i = 0; i < 2000; ++i) DSPlay(&bank, 0);
  // The game thread is joined first, so the mixer keeps running until both players are done.
  game.join();
  bRun = false;
  device.join();
  EXPECT_GE(bank.nNext, 0);
  EXPECT_LT(bank.nNext, 3);
}

} // namespace
