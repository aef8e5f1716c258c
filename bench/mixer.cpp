// The mixer's cost for one second of output, against SDL2_mixer doing the same work in
// the same run: 16 looping voices of the demo game's sound effects (the same WAV files,
// at the same volume, into 44,100 Hz stereo float), each loaded as the game loads it. A third case adds the demo's MIDI
// and Ogg Vorbis songs to our 16 voices, as a stage sounds.
//
// The demo game is found where the build writes it: game/ beside this program.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "media/sound/midi_player.h"
#include "media/sound/sound_effects.h"
#include "platform/audio.h"
#include "platform/vox.h"
#include "ratios.h"

namespace {

constexpr int kRate = 44100;
constexpr int kVoices = 16;
constexpr LONG kVolume = -300;

// The demo's effects, the game's own first (each in a different format), then the
// system sounds, as a busy scene plays them.
std::vector<std::string> EffectFiles() {
  std::vector<std::string> names = {"Jump", "Shot", "Hit", "Item", "Sword", "Explode", "Door", "Bell"};
  for (int i = 0; names.size() < (size_t)kVoices; ++i) names.push_back((i < 10 ? "System0" : "System") + std::to_string(i));
  std::vector<std::string> files;
  for (const std::string &n : names) files.push_back("game\\wave\\" + n + ".wav");
  return files;
}

std::string LinuxPath(std::string p) {
  for (char &c : p)
    if (c == '\\') c = '/';
  return p;
}

bool DemoHasEffects() {
  for (const std::string &f : EffectFiles())
    if (!std::filesystem::exists(LinuxPath(f))) return false;
  return true;
}

struct OurVoices {
  IDirectSound *ds = nullptr;
  std::vector<IDirectSoundBuffer *> voices;
  bool ok = true;
  OurVoices() {
    AudioUseNullSink(kRate);
    DirectSoundCreate(nullptr, &ds, nullptr);
    for (const std::string &f : EffectFiles()) {
      WAVEDATA w{};
      if (!DSLoadWave(f.c_str(), &w)) {
        ok = false;
        continue;
      }
      DSBUFFERDESC desc{};
      desc.dwSize = sizeof desc;
      desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME;
      desc.dwBufferBytes = w.dwSize;
      desc.lpwfxFormat = &w.wfx;
      IDirectSoundBuffer *b = nullptr;
      if (FAILED(ds->CreateSoundBuffer(&desc, &b, nullptr))) {
        ok = false;
        DSFreeWave(&w);
        continue;
      }
      void *p1, *p2;
      DWORD n1, n2;
      b->Lock(0, w.dwSize, &p1, &n1, &p2, &n2, 0);
      std::memcpy(p1, w.lpData, n1);
      b->Unlock(p1, n1, p2, n2);
      DSFreeWave(&w);
      b->SetVolume(kVolume);
      b->Play(0, 0, DSBPLAY_LOOPING);
      voices.push_back(b);
    }
  }
  ~OurVoices() {
    for (IDirectSoundBuffer *b : voices) b->Release();
    ds->Release();
  }
};

void MixOneSecond(std::vector<float> &out, cMidiPlayer *midi) {
  for (int done = 0; done < kRate; done += 1024) {
    int n = std::min(1024, kRate - done);
    AudioRenderInto(out.data(), n);
    if (midi) midi->WaitCallbacks();
  }
  benchmark::DoNotOptimize(out.data());
}

void Effects16(benchmark::State &state) {
  if (!DemoHasEffects()) return state.SkipWithError("the demo game's effects are missing: build the demo_game target");
  OurVoices v;
  if (!v.ok) return state.SkipWithError("an effect did not load");
  std::vector<float> out(2 * 1024);
  for (auto _ : state) MixOneSecond(out, nullptr);
}

// SDL2_mixer mixes on its device thread only. The disk driver writing to /dev/null with
// no delay runs that thread flat out. Its mixing of a block is timed from the music hook
// (called first, on the cleared block) to the post-mix hook (called last), so that
// neither the thread's waits nor the handing over of blocks count against it.
std::atomic<long> g_nMixedFrames{0};
std::atomic<long long> g_nMixingNs{0};
std::chrono::steady_clock::time_point g_BlockStart;  // on the device thread only

void StartBlock(void *, Uint8 *, int) { g_BlockStart = std::chrono::steady_clock::now(); }

void EndBlock(void *, Uint8 *, int len) {
  g_nMixingNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_BlockStart).count();
  g_nMixedFrames += len / (int)(2 * sizeof(float));
}

void Effects16SDLMixer(benchmark::State &state) {
  if (!DemoHasEffects()) return state.SkipWithError("the demo game's effects are missing: build the demo_game target");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  SDL_LogSetOutputFunction([](void *, int, SDL_LogPriority, const char *) {}, nullptr);  // its warning about the disk
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return state.SkipWithError(SDL_GetError());
  if (Mix_OpenAudioDevice(kRate, AUDIO_F32SYS, 2, 1024, nullptr, 0) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return state.SkipWithError(Mix_GetError());
  }
  Mix_AllocateChannels(kVoices);
  std::vector<Mix_Chunk *> chunks;
  SDL_LockAudio();
  for (const std::string &f : EffectFiles()) chunks.push_back(Mix_LoadWAV(LinuxPath(f).c_str()));
  int volume = (int)(MIX_MAX_VOLUME * AudioGainOfVolume(kVolume) + 0.5f);
  for (int i = 0; i < kVoices; ++i) {
    if (!chunks[i]) continue;
    Mix_Volume(i, volume);
    Mix_PlayChannel(i, chunks[i], -1);
  }
  Mix_HookMusic(StartBlock, nullptr);
  Mix_SetPostMix(EndBlock, nullptr);
  SDL_UnlockAudio();
  for (Mix_Chunk *c : chunks)
    if (!c) state.SkipWithError("SDL2_mixer did not load an effect");
  for (auto _ : state) {
    long frames0 = g_nMixedFrames;
    long long ns0 = g_nMixingNs;
    while (g_nMixedFrames < frames0 + kRate) std::this_thread::sleep_for(std::chrono::microseconds(200));
    // Blocks are 1,024 frames: the time of the blocks mixed, scaled to one second.
    double perFrame = (double)(g_nMixingNs - ns0) / (double)(g_nMixedFrames - frames0);
    state.SetIterationTime(perFrame * kRate * 1e-9);
  }
  Mix_HookMusic(nullptr, nullptr);
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  for (Mix_Chunk *c : chunks)
    if (c) Mix_FreeChunk(c);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Our 16 voices with the demo's MIDI and Ogg songs playing as well.
void Effects16WithMusic(benchmark::State &state) {
  if (!std::filesystem::exists("game/bgm/Stage.mid") || !std::filesystem::exists("game/bgm/Title.ogg"))
    return state.SkipWithError("the demo game's music is missing: build the demo_game target");
  OurVoices v;
  if (!v.ok) return state.SkipWithError("an effect did not load");
  cMidiPlayer midi("game\\bgm\\Stage.mid");
  midi.Restart(1);
  HMODULE vox = LoadLibraryA("Vox.dll");
  auto create = reinterpret_cast<CREATEVOX>(GetProcAddress(vox, "CreateVox"));
  IVox *ogg = create();
  ogg->Load("game\\bgm\\Title.ogg");
  ogg->SetLoop(0x7FFFFFFF);
  ogg->Play();
  if (!MidiSynthStatus().empty()) state.SetLabel("MIDI silent: " + MidiSynthStatus());
  std::vector<float> out(2 * 1024);
  for (auto _ : state) MixOneSecond(out, &midi);
  ogg->Destroy();
  FreeLibrary(vox);
}

BENCHMARK(Effects16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Effects16SDLMixer)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Effects16WithMusic)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  // The demo game lies beside this program, in the build folder.
  std::error_code ec;
  std::filesystem::current_path(std::filesystem::read_symlink("/proc/self/exe", ec).parent_path(), ec);
  qv_bench::Times t = qv_bench::Run(argc, argv);
  qv_bench::PrintRatio(t, "Effects16", "Effects16SDLMixer", 0.3);
  qv_bench::PrintRatio(t, "Effects16WithMusic", "Effects16SDLMixer", 0);
  return 0;
}
