// The mixer's cost for one second of output: 16 sound-effect voices, a MIDI
// song through the synthesiser and an Ogg Vorbis song, all sounding at once.
// The "ratio" counter is the time taken per second of sound (below 1 keeps up).
// Run from build/<preset>/ so that the demo game's music is found.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "media/sound/midi_player.h"
#include "platform/audio.h"
#include "platform/vox.h"

namespace {

constexpr int kRate = 44100;

IDirectSoundBuffer *ToneBuffer(IDirectSound *ds, int bits, int channels, int rate, double hz) {
  int frames = rate / 2;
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
  desc.dwBufferBytes = (DWORD)frames * wfx.nBlockAlign;
  desc.lpwfxFormat = &wfx;
  IDirectSoundBuffer *b = nullptr;
  if (FAILED(ds->CreateSoundBuffer(&desc, &b, nullptr))) return nullptr;
  void *p1, *p2;
  DWORD n1, n2;
  b->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0);
  auto *p = static_cast<uint8_t *>(p1);
  for (int i = 0; i < frames; ++i) {
    double s = 0.1 * std::sin(2 * 3.14159265358979 * hz * i / rate);
    for (int c = 0; c < channels; ++c) {
      if (bits == 8) *p++ = (uint8_t)std::lround(128 + s * 127);
      else {
        int16_t v = (int16_t)std::lround(s * 32767);
        std::memcpy(p, &v, 2);
        p += 2;
      }
    }
  }
  b->Unlock(p1, n1, p2, n2);
  b->SetVolume(-300);
  return b;
}

void BM_MixOneSecond(benchmark::State &state) {
  AudioUseNullSink(kRate);
  IDirectSound *ds = nullptr;
  DirectSoundCreate(nullptr, &ds, nullptr);
  std::vector<IDirectSoundBuffer *> voices;
  for (int i = 0; i < 16; ++i) {
    IDirectSoundBuffer *b = ToneBuffer(ds, i % 2 ? 16 : 8, i % 4 < 2 ? 1 : 2, i % 3 ? 22050 : 44100, 220.0 + 55 * i);
    if (b) b->Play(0, 0, DSBPLAY_LOOPING);
    voices.push_back(b);
  }

  const char *midiPath = "game\\default\\bgm\\Stage.mid";
  const char *oggPath = "game\\default\\bgm\\Title.ogg";
  bool bMusic = std::filesystem::exists("game/default/bgm/Stage.mid") && std::filesystem::exists("game/default/bgm/Title.ogg");
  cMidiPlayer *midi = nullptr;
  IVox *ogg = nullptr;
  HMODULE vox = LoadLibraryA("Vox.dll");
  if (bMusic) {
    midi = new cMidiPlayer(midiPath);
    midi->Restart(1);
    auto create = reinterpret_cast<CREATEVOX>(GetProcAddress(vox, "CreateVox"));
    ogg = create();
    ogg->Load(oggPath);
    ogg->SetLoop(0x7FFFFFFF);
    ogg->Play();
  } else {
    state.SetLabel("no demo music found: effects only");
  }
  if (bMusic && !MidiSynthStatus().empty()) state.SetLabel("MIDI silent: " + MidiSynthStatus());

  std::vector<float> out(2 * 1024);
  for (auto _ : state) {
    for (int done = 0; done < kRate; done += 1024) {
      int n = std::min(1024, kRate - done);
      AudioRenderInto(out.data(), n);
      if (midi) midi->WaitCallbacks();
    }
    benchmark::DoNotOptimize(out.data());
  }
  // One iteration is one second of sound, so seconds per iteration is the ratio.
  state.counters["ratio"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

  delete midi;
  if (ogg) ogg->Destroy();
  FreeLibrary(vox);
  for (IDirectSoundBuffer *b : voices)
    if (b) b->Release();
  ds->Release();
}

BENCHMARK(BM_MixOneSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
