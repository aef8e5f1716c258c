/*
 * Tests the music manager with a fake Ogg player and a recording MIDI sink, then the real Ogg
 * decoder on the demo game's files. In the first group the fake writes the calls it gets to g_Log,
 * so a test compares whole call sequences, and the set g_OggFiles decides which paths load. The
 * fixture resets these globals before a test and restores the hooks after it. The decoder tests
 * clear the fake factory, load Vox.dll and render through a null sink, so no sound device is
 * needed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "media/sound/bgm.h"
#include "media/sound/midi_file.h"
#include "media/sound_fixtures.h"
#include "platform/audio.h"

namespace {

// The fake players are made by the manager through a plain function pointer, so the tests reach
// them only through these globals.
std::vector<std::string> g_Log;
std::set<std::string> g_OggFiles;
bool g_bCreateFails = false;
int g_nNoMemory = 0;

class FakeVox : public IVox {
public:
  BYTE Load(const char *path) override {
    g_Log.push_back(std::string("load ") + path);
    // No file is opened: a path loads if the test has put exactly that string into g_OggFiles.
    return g_OggFiles.count(path) ? 1 : 0;
  }
  void Play() override { g_Log.push_back("play"); }
  void Stop() override { g_Log.push_back("stop"); }
  void Reset() override { g_Log.push_back("reset"); }
  void SetLoop(int count) override { g_Log.push_back("loop " + std::to_string(count)); }
  // The player deletes itself, as its owner calls Destroy and not delete. The pointer is dead
  // afterwards.
  void Destroy() override {
    g_Log.push_back("destroy");
    delete this;
  }
};

IVox *MakeFake() { return g_bCreateFails ? nullptr : new FakeVox; }

class Bgm : public ::testing::Test {
protected:
  // The sinks and the factory have to be in place before Init, which makes the players.
  void SetUp() override {
    AudioUseNullSink(44100);
    MidiSetTestSink(&sink);
    VoxSetTestFactory(&MakeFake);
    dir = sfx::ScratchDir(sfx::TestName());
    report = sfx::StartReport(dir);
    const char *names[BGM_SLOTS] = {"Title", "WorldMap", "Challenge", "Option", "Stage"};
    for (int i = 0; i < BGM_SLOTS; ++i) {
      std::snprintf(ogg[i], sizeof ogg[i], "%s%s.ogg", dir.c_str(), names[i]);
      std::snprintf(midi[i], sizeof midi[i], "%s%s.mid", dir.c_str(), names[i]);
    }
    g_Log.clear();
    g_OggFiles.clear();
    g_bCreateFails = false;
    g_nNoMemory = 0;
    // The manager's boxes land in the report log, where the tests read them.
    m_pfnOldErrBox = g_pfnBgmErrBox;
    m_pfnOldNoMemory = g_pfnBgmNoMemory;
    g_pfnBgmErrBox = [](const char *text) { ReportText(text); };
    g_pfnBgmNoMemory = nullptr;
  }
  void TearDown() override {
    // Released while the fake factory and the test sink are still set, since the players depend on
    // them.
    bgm.Release();
    VoxSetTestFactory(nullptr);
    VoxSetLibraryMissing(false);
    MidiSetTestSink(nullptr);
    g_pfnBgmErrBox = m_pfnOldErrBox;
    g_pfnBgmNoMemory = m_pfnOldNoMemory;
  }
  void (*m_pfnOldErrBox)(const char *) = nullptr;
  void (*m_pfnOldNoMemory)() = nullptr;

  void Start() {
    // The log is cleared after Init, so the sequences compared later begin with the test's own
    // calls.
    ASSERT_EQ(bgm.Init(1, &ogg[0][0], &midi[0][0], BGM_SLOTS), 1);
    g_Log.clear();
  }

  void MidiFile(int slot) {
    std::vector<sfx::Track> t(1);
    // One note at tick 0 and the track's end at tick 960, ten quarter notes at 96 ticks, so the
    // player is still busy when its state is read.
    t[0].Ev(0, {0x90, 60, 100}).End(960);
    sfx::WriteFile(midi[slot], sfx::Smf(0, 96, t));
  }

  int MidiState() {
    // -1 means that channel 0 has no MIDI player; otherwise 1 is playing and 0 stopped.
    cMidiPlayer *p = bgm.m_MidiSet.m_Players.At(0);
    return p ? p->m_nState : -1;
  }

  typedef std::vector<std::string> Log;
  // The calls for a looping Ogg start on a channel that was not playing Ogg. Otherwise a "stop"
  // comes first.
  Log Loaded(int slot) { return {"reset", "load " + std::string(ogg[slot]), "loop 2147483647", "play"}; }

  MidiRecordingSink sink;
  cBgm bgm;
  char ogg[BGM_SLOTS][BGM_OGG_NAME_SIZE];
  char midi[BGM_SLOTS][BGM_MIDI_NAME_SIZE];
  std::string dir, report;
};

struct SetFileCase {
  const char *path;
  int result, kind;
  const char *ogg, *midi; // null: unchanged
};

TEST_F(Bgm, SetFileChoosesByExtension) {
  // Kind 1 is Ogg, 2 MIDI and 0 undecided. An all-lower or all-upper extension decides the kind
  // and changes only that name; .MID is also rewritten to .mid, while .OGG stays. Mixed case or
  // another extension goes into both names and returns 0, and no extension empties both.
  const SetFileCase cases[] = {
      {"bgm\\Boss.mid", 1, 2, nullptr, "bgm\\Boss.mid"},
      {"bgm\\Boss.MID", 1, 2, nullptr, "bgm\\Boss.mid"},
      {"bgm\\Boss.Mid", 0, 0, "bgm\\Boss.Mid", "bgm\\Boss.Mid"},
      {"bgm\\Boss.ogg", 1, 1, "bgm\\Boss.ogg", nullptr},
      {"bgm\\Boss.OGG", 1, 1, "bgm\\Boss.OGG", nullptr},
      {"bgm\\Boss.Ogg", 0, 0, "bgm\\Boss.Ogg", "bgm\\Boss.Ogg"},
      {"bgm\\Boss.wav", 0, 0, "bgm\\Boss.wav", "bgm\\Boss.wav"},
      {"bgm\\Boss", 0, 0, "", ""},
  };
  Start();
  for (const SetFileCase &c : cases) {
    // Taken anew for each case, because the cases run on one slot and "unchanged" means as the
    // case before left it.
    std::string oldOgg = ogg[4], oldMidi = midi[4];
    EXPECT_EQ(bgm.SetFile(4, c.path), c.result) << c.path;
    EXPECT_EQ(bgm.m_nKind.At(4), c.kind) << c.path;
    EXPECT_EQ(std::string(ogg[4]), c.ogg ? std::string(c.ogg) : oldOgg) << c.path;
    EXPECT_EQ(std::string(midi[4]), c.midi ? std::string(c.midi) : oldMidi) << c.path;
  }
  EXPECT_EQ(bgm.SetFile(5, "x.ogg"), 0); // no such slot
}

TEST_F(Bgm, UndecidedSlotTriesOggThenMidi) {
  Start();
  g_OggFiles.insert(ogg[0]);
  // The arguments are channel, slot, loop flag, one that is 0 throughout these tests, and force.
  EXPECT_EQ(bgm.Play(0, 0, 1, 0, 1), 1);
  EXPECT_EQ(g_Log, Loaded(0));
  EXPECT_EQ(bgm.m_nChannelKind.At(0), 1);

  // No Ogg file: the MIDI file plays and the Ogg player is stopped.
  MidiFile(1);
  g_Log.clear();
  EXPECT_EQ(bgm.Play(0, 1, 1, 0, 1), 1);
  // The old Ogg music is stopped before the new file is tried, and after the failed load neither
  // "loop" nor "play" follows.
  EXPECT_EQ(g_Log, (Log{"stop", "reset", "load " + std::string(ogg[1])}));
  EXPECT_EQ(bgm.m_nChannelKind.At(0), 2);
  EXPECT_EQ(MidiState(), 1);
  EXPECT_EQ(bgm.m_nCurrent, 1);

  // An Ogg success stops the MIDI player, rewound.
  g_Log.clear();
  EXPECT_EQ(bgm.Play(0, 0, 1, 0, 1), 1);
  EXPECT_EQ(g_Log, Loaded(0));
  EXPECT_EQ(MidiState(), 0);
}

TEST_F(Bgm, CurrentSlotRestartsOnlyWhenForced) {
  Start();
  g_OggFiles.insert(ogg[2]);
  EXPECT_EQ(bgm.Play(0, 2, 0, 0, 0), 1);
  g_Log.clear();
  EXPECT_EQ(bgm.Play(0, 2, 0, 0, 0), 1);
  // Without force the current slot returns 1 and its player gets no call, so the music goes on
  // from where it is.
  EXPECT_TRUE(g_Log.empty());
  EXPECT_EQ(bgm.Play(0, 2, 0, 0, 1), 1);
  EXPECT_EQ(g_Log, (Log{"stop", "reset", "load " + std::string(ogg[2]), "loop 0", "play"}));
}

TEST_F(Bgm, NothingPlayableLeavesNoCurrentSlot) {
  Start();
  EXPECT_EQ(bgm.Play(0, 3, 1, 0, 0), 0);
  EXPECT_EQ(bgm.m_nCurrent, -1);
  EXPECT_EQ(bgm.m_nChannelKind.At(0), 0);
  g_Log.clear();
  EXPECT_EQ(bgm.Play(0, 3, 1, 0, 0), 0); // tried again, not taken as current
  // No "stop" here: the failed attempt left the channel's kind at 0.
  EXPECT_EQ(g_Log, (Log{"reset", "load " + std::string(ogg[3])}));
  // A slot set to MIDI never tries the Ogg player.
  bgm.SetFile(3, (dir + "Other.mid").c_str());
  g_Log.clear();
  EXPECT_EQ(bgm.Play(0, 3, 1, 0, 1), 0);
  EXPECT_TRUE(g_Log.empty());
}

TEST_F(Bgm, MissingPlayerLibraryLeavesTheManagerInert) {
  VoxSetLibraryMissing(true);
  EXPECT_EQ(bgm.Init(1, &ogg[0][0], &midi[0][0], BGM_SLOTS), 0);
  EXPECT_EQ(bgm.m_bInit, 0);
  EXPECT_EQ(sfx::ReadReport(report), "oggの初期化に失敗！\n");
  g_OggFiles.insert(ogg[0]);
  // Without Init both calls report success and do nothing, so a caller cannot tell from the result
  // that there is no music.
  EXPECT_EQ(bgm.Play(0, 0, 1, 0, 1), 1);
  EXPECT_EQ(bgm.SetFile(0, "x.ogg"), 1);
  bgm.Stop();
  EXPECT_TRUE(g_Log.empty());
}

TEST_F(Bgm, PlayersThatCannotBeMadeLeaveTheManagerInert) {
  g_bCreateFails = true;
  // Set after SetUp has cleared the hook; TearDown puts the old one back.
  g_pfnBgmNoMemory = [] { ++g_nNoMemory; };
  EXPECT_EQ(bgm.Init(1, &ogg[0][0], &midi[0][0], BGM_SLOTS), 0);
  EXPECT_EQ(g_nNoMemory, 1);
  EXPECT_EQ(bgm.m_bInit, 0);
  EXPECT_EQ(bgm.Play(0, 0, 1, 0, 1), 1);
}

TEST_F(Bgm, ReleaseDestroysThePlayersAndStopsTheManager) {
  Start();
  MidiFile(4);
  EXPECT_EQ(bgm.Play(0, 4, 1, 0, 1), 1);
  g_Log.clear();
  bgm.Release();
  EXPECT_EQ(g_Log, (Log{"destroy"}));
  EXPECT_EQ(bgm.m_bInit, 0);
  EXPECT_TRUE(bgm.m_MidiSet.m_Players.empty());
  // And it can start again.
  Start();
  EXPECT_EQ(bgm.Play(0, 4, 1, 0, 1), 1);
}

// The demo game's music copied beside the game folder: named from the root or through
// '..' it is not read, by the Ogg player or by the MIDI reader, though it would play.
TEST(VoxDecoder, MusicNamedOutsideTheGameFolderIsNotRead) {
  const std::filesystem::path outside = std::filesystem::current_path().parent_path();
  // The process ID keeps test runs that share the parent folder from overwriting each other's
  // copies.
  const std::string tag = "qv_outside_" + std::to_string(::getpid());
  std::filesystem::copy_file(sfx::LinuxPath("game\\bgm\\Title.ogg"), outside / (tag + ".ogg"),
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(sfx::LinuxPath("game\\bgm\\Stage.mid"), outside / (tag + ".mid"),
                             std::filesystem::copy_options::overwrite_existing);
  std::string root = outside.string();
  for (char &c : root)
    if (c == '/') c = '\\';
  AudioUseNullSink(44100);
  VoxSetTestFactory(nullptr);
  HMODULE h = LoadLibraryA("Vox.dll");
  ASSERT_NE(h, nullptr);
  IVox *v = reinterpret_cast<CREATEVOX>(GetProcAddress(h, "CreateVox"))();
  // Three ways to the same copy: from the root, one level up, and down into game and then up
  // twice.
  for (const std::string &base : {root + "\\" + tag, "..\\" + tag, "game\\..\\..\\" + tag}) {
    SCOPED_TRACE(base);
    EXPECT_EQ(v->Load((base + ".ogg").c_str()), 0);
    cMidiFile midi((base + ".mid").c_str());
    EXPECT_EQ(midi.m_lpImage, nullptr);
  }
  // The same player then loads music inside the folder, so the refusals above came from the paths.
  EXPECT_EQ(v->Load("game\\bgm\\Title.ogg"), 1);
  cMidiFile inside("game\\bgm\\Stage.mid");
  EXPECT_NE(inside.m_lpImage, nullptr);
  v->Destroy();
  FreeLibrary(h);
  std::filesystem::remove(outside / (tag + ".ogg"));
  std::filesystem::remove(outside / (tag + ".mid"));
}

// The demo game's Ogg file through the real decoder: it sounds, ends once, and loops when asked.
TEST(VoxDecoder, DemoOggPlaysOnceAndLoops) {
  // The build generates the demo game, its media beside default\.
  const char *path = "game\\bgm\\Title.ogg";
  ASSERT_TRUE(std::filesystem::exists(sfx::LinuxPath(path))) << "the demo game is missing: " << path;
  AudioUseNullSink(44100);
  VoxSetTestFactory(nullptr);
  HMODULE h = LoadLibraryA("Vox.dll");
  ASSERT_NE(h, nullptr);
  auto create = reinterpret_cast<CREATEVOX>(GetProcAddress(h, "CreateVox"));
  ASSERT_NE(create, nullptr);
  IVox *v = create();
  ASSERT_EQ(v->Load(path), 1);
  EXPECT_EQ(v->Load("game\\bgm\\none.ogg"), 0);
  // Loaded again because the failed load came in between; the player must still be usable after
  // it.
  ASSERT_EQ(v->Load(path), 1);
  v->SetLoop(0);
  v->Play();
  int frames = 0;
  float peak = 0;
  // The limit of 60 seconds turns a player that never ends into a failed test instead of a hang.
  while (VoxIsPlaying(v) && frames < 44100 * 60) {
    std::vector<float> out = AudioRender(1024);
    for (float s : out) peak = std::max(peak, std::fabs(s));
    frames += 1024;
  }
  EXPECT_GT(peak, 0.05f);
  EXPECT_FALSE(VoxIsPlaying(v));
  EXPECT_GT(frames, 44100);

  v->Reset();
  ASSERT_EQ(v->Load(path), 1);
  v->SetLoop(0x7FFFFFFF);
  v->Play();
  // frames covers one whole play, rounded up to 1024, so twice that is past the file's end and
  // only a looping player is still sounding.
  AudioRender(frames * 2);
  EXPECT_TRUE(VoxIsPlaying(v));
  peak = 0;
  for (float s : AudioRender(frames / 2)) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.05f);
  v->Destroy();
  FreeLibrary(h);
}

// The sample rate and the decoded length of an Ogg Vorbis file, read from its pages:
// the identification header of the first page and the granule position of the last.
bool OggLength(const sfx::Bytes &file, int &rate, int64_t &frames) {
  rate = 0;
  frames = -1;
  for (size_t at = 0; at + 27 <= file.size();) {
    if (std::memcmp(&file[at], "OggS", 4) != 0) return false;
    int segments = file[at + 26];
    if (at + 27 + segments > file.size()) return false;
    size_t body = at + 27 + segments, bodyBytes = 0;
    // A page is 27 header bytes, a table with one length byte per segment, then the body. Lengths
    // of 255 and 10 make a body of 265 bytes.
    for (int k = 0; k < segments; ++k) bodyBytes += file[at + 27 + k];
    if (body + bodyBytes > file.size()) return false;
    if (rate == 0 && bodyBytes >= 16 && std::memcmp(&file[body], "\x01vorbis", 7) == 0)
      rate = (int)(file[body + 12] | file[body + 13] << 8 | file[body + 14] << 16 | (uint32_t)file[body + 15] << 24);
    // Bytes 6 to 13 hold the position with the lowest byte first, so the loop runs from the
    // highest down. Later pages overwrite frames, which leaves the last page's value.
    int64_t granule = 0;
    for (int k = 7; k >= 0; --k) granule = granule << 8 | file[at + 6 + k];
    frames = granule;
    at = body + bodyBytes;
  }
  return rate > 0 && frames > 0;
}

// Played at its own rate, every decoded frame of the file comes out once, the last included.
TEST(VoxDecoder, EveryFrameOfTheFileSounds) {
  const char *path = "game\\bgm\\Option.ogg";  // made by the build with the demo game
  std::ifstream in(sfx::LinuxPath(path), std::ios::binary);
  ASSERT_TRUE(in) << path << " is missing: the build generates the demo game";
  sfx::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int rate = 0;
  int64_t frames = 0;
  ASSERT_TRUE(OggLength(file, rate, frames));
  // With the sink at the file's own rate one decoded frame gives one output frame, so the two can
  // be counted against each other.
  AudioUseNullSink(rate);
  VoxSetTestFactory(nullptr);
  HMODULE h = LoadLibraryA("Vox.dll");
  auto create = reinterpret_cast<CREATEVOX>(GetProcAddress(h, "CreateVox"));
  ASSERT_NE(create, nullptr);
  IVox *v = create();
  ASSERT_EQ(v->Load(path), 1);
  v->SetLoop(0);
  v->Play();
  // The 100 extra frames take the player past the end, so it can report that it has stopped.
  std::vector<float> out = AudioRender((int)frames + 100);
  EXPECT_FALSE(VoxIsPlaying(v));
  int64_t lastSounding = -1;
  // Samples are interleaved left and right. The check relies on the file's last frame not being
  // silent.
  for (int64_t i = 0; i < (int64_t)out.size() / 2; ++i)
    if (out[2 * i] != 0.0f || out[2 * i + 1] != 0.0f) lastSounding = i;
  EXPECT_EQ(lastSounding, frames - 1);
  v->Destroy();
  FreeLibrary(h);
}

} // namespace
