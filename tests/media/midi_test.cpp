/*
 * Checks how standard MIDI files become one merged event image, how a player turns that image into
 * timed stream buffers, and how a set holds players. The tests build files byte by byte with
 * sfx::Track and sfx::Smf, write them to a scratch folder and load them as cMidiFile or
 * cMidiPlayer. Audio goes to a null sink, so time moves only when a test calls AudioRender, and a
 * recording sink keeps the messages with their stream frames. Rendering and callback work must
 * alternate, which the fixture's Play does. The last test leaves the recording sink out and
 * listens to the synthesiser's own output.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "media/sound/midi_player.h"
#include "media/sound_fixtures.h"
#include "platform/audio.h"

namespace {

using sfx::Bytes;
using sfx::Track;

constexpr int kRate = 44100;

// Copies the header and the event bytes that follow it. A refused file has a null image and gives
// an empty vector, so two refused files would compare equal; callers check m_lpImage first where
// that matters.
Bytes Image(const cMidiFile &f) {
  if (!f.m_lpImage) return {};
  return Bytes(f.m_lpImage, f.m_lpImage + MIDI_IMAGE_EVENTS + f.ImageTrackLength());
}

// The events of an image after its 22-byte header.
Bytes Events(const cMidiFile &f) {
  // The size check keeps the begin iterator from being moved past the end when the image is empty.
  Bytes b = Image(f);
  return b.size() >= MIDI_IMAGE_EVENTS ? Bytes(b.begin() + MIDI_IMAGE_EVENTS, b.end()) : Bytes{};
}

class MidiTest : public ::testing::Test {
protected:
  void SetUp() override {
    AudioUseNullSink(kRate);
    MidiSetTestSink(&sink);
    dir = sfx::ScratchDir(sfx::TestName());
    report = sfx::StartReport(dir);
  }
  // The sink is a member of the fixture and dies with it, so the global pointer to it has to be
  // cleared after each test.
  void TearDown() override { MidiSetTestSink(nullptr); }

  std::string Write(const std::string &name, const Bytes &bytes) {
    sfx::WriteFile(dir + name, bytes);
    return dir + name;
  }

  // Renders in blocks, letting the callback thread catch up after each, as a device would.
  void Play(cMidiPlayer &p, int frames, int block = 1024) {
    // Renders exactly the asked number of frames: 30000 frames in blocks of 1024 are 29 full
    // blocks and a last one of 304. Without the wait after each block, refills would depend on
    // thread timing and the recorded frames could vary from run to run.
    for (int done = 0; done < frames; done += block) {
      AudioRender(std::min(block, frames - done));
      p.WaitCallbacks();
    }
  }

  // Channel messages the sink received (no end marker, no all-notes-off).
  std::vector<MidiTimedEvent> Notes() {
    std::vector<MidiTimedEvent> out;
    for (const MidiTimedEvent &e : sink.Events())
      if (!e.bAllOff && (e.dwShort & 0xF0) != 0xF0 && e.longMsg.empty()) out.push_back(e);
    return out;
  }

  MidiRecordingSink sink;
  std::string dir, report;
};

// Times in the image are deltas from the event before, whichever track it came from. The tracks
// end at ticks 20, 10 and 35; only the latest end is kept, 25 ticks (0x19) after the note off at
// tick 10.
TEST_F(MidiTest, TracksMergeByTimeWithTheLowerTrackFirst) {
  std::vector<Track> tracks(3);
  tracks[0].Tempo(0, 400000).End(20);
  tracks[1].Ev(0, {0x90, 60, 100}).Ev(10, {0x80, 60, 0}).End();
  tracks[2].Ev(0, {0x91, 64, 90}).Ev(5, {0xC1, 7}).End(30);
  cMidiFile f(Write("three.mid", sfx::Smf(1, 480, tracks)).c_str());
  Bytes want = {
      0x00, 0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80, // tempo, track 0
      0x00, 0x90, 60,   100,                    // track 1 before track 2 at tick 0
      0x00, 0x91, 64,   90,                     //
      0x05, 0xC1, 7,                            // tick 5
      0x05, 0x80, 60,   0,                      // tick 10
      0x19, 0xFF, 0x2F, 0x00,                   // one end at the latest end, tick 35
  };
  EXPECT_EQ(Events(f), want);
  Bytes img = Image(f);
  ASSERT_GE(img.size(), 22u);
  // The image is itself a format 0 file with one track, although the source had format 1 and three
  // tracks. The division is carried over: 480 is 0x01E0.
  EXPECT_EQ(Bytes(img.begin(), img.begin() + 14), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0}));
}

// Each event in the image must carry its own status byte, so a reader can start at any event
// without knowing the one before. The bare {62, 100} becomes 0x90, 62, 100 and the bare {6}
// becomes 0xC0, 6.
TEST_F(MidiTest, RunningStatusAndSysexAreWrittenOut) {
  std::vector<Track> tracks(1);
  tracks[0]
      .Ev(0, {0x90, 60, 100})
      .Ev(4, {62, 100})                               // running status
      .Ev(0, {0xFF, 0x01, 0x02, 'h', 'i'})            // text: kept in the image, skipped by the player
      .Ev(4, {64, 100})                               // running status survives a meta event
      .Ev(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}) // sysex of 5 bytes
      .Ev(8, {0xC0, 5})
      .Ev(0, {6})
      .End();
  cMidiFile f(Write("running.mid", sfx::Smf(0, 96, tracks)).c_str());
  Bytes want = {0x00, 0x90, 60,   100, 0x04, 0x90, 62,   100,  0x00, 0xFF, 0x01, 0x02, 'h',  'i',
                0x04, 0x90, 64,   100, 0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x08, 0xC0,
                5,    0x00, 0xC0, 6,   0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(Events(f), want);
}

// Bytes of a file with a chunk of another kind put in before track `before`.
Bytes WithChunkBefore(const Bytes &smf, int before, const char *id, uint32_t length, size_t dataBytes) {
  // 14 is the size of the MThd chunk with its usual 6 data bytes, so a file built with a longer
  // header would be split at the wrong place.
  size_t at = 14;
  // Steps over whole chunks, 8 bytes of id and length plus the big-endian length, and counts each
  // chunk as a track whatever its id is.
  for (int t = 0; t < before; ++t) at += 8 + ((size_t)smf[at + 4] << 24 | smf[at + 5] << 16 | smf[at + 6] << 8 | smf[at + 7]);
  Bytes chunk;
  sfx::PutId(chunk, id);
  // The claimed length is written apart from the number of bytes really added, so a caller can
  // make a chunk that promises more than it holds.
  for (int i = 3; i >= 0; --i) chunk.push_back((uint8_t)(length >> (8 * i)));
  chunk.resize(chunk.size() + dataBytes, 0x90);  // bytes that would read as events
  Bytes out = smf;
  out.insert(out.begin() + (std::ptrdiff_t)at, chunk.begin(), chunk.end());
  return out;
}

TEST_F(MidiTest, ChunksOfOtherKindsBetweenTracksAreSkipped) {
  std::vector<Track> tracks(3);
  tracks[0].Tempo(0, 500000).End(10);
  tracks[1].Ev(0, {0x90, 60, 100}).Ev(10, {0x80, 60, 0}).End();
  tracks[2].Ev(5, {0x91, 64, 90}).End(5);
  Bytes plain = sfx::Smf(1, 96, tracks);
  cMidiFile want(Write("plain.mid", plain).c_str());
  ASSERT_NE(want.m_lpImage, nullptr);
  Bytes odd = WithChunkBefore(plain, 1, "XFIH", 5, 5);
  // The later position is filled first. Once a chunk stands before track 1 it counts as a track in
  // the walk, and asking for position 2 would then land before track 1 again. The zero-length
  // chunk also checks that a skip of no bytes works.
  Bytes two = WithChunkBefore(WithChunkBefore(plain, 2, "XFKM", 0, 0), 1, "XFIH", 7, 7);
  for (const Bytes *file : {&odd, &two}) {
    cMidiFile f(Write("extra.mid", *file).c_str());
    ASSERT_NE(f.m_lpImage, nullptr);
    EXPECT_EQ(Image(f), Image(want));
  }
  // The log is not restarted between the loads, so this covers all three files: skipping a chunk
  // writes no report line.
  EXPECT_EQ(sfx::ReadReport(report), "");
}

struct RefusedCase {
  const char *name;
  Bytes bytes;
  // The report text expected after the path, or nullptr for a file that must load and leave the
  // report empty.
  const char *text;
};

// Each case spoils one thing in an otherwise good file, so a text can be tied to one cause. The
// two oversized events stand on either side of the limit: 23987 data bytes load and 23988 are
// refused.
TEST_F(MidiTest, BrokenFilesAreRefusedWithTheirTexts) {
  std::vector<Track> one(1);
  one[0].Ev(0, {0x90, 60, 100}).End();
  Bytes good = sfx::Smf(0, 96, one);
  Bytes notMthd = good;
  notMthd[0] = 'X';
  Bytes noMtrk = good;
  noMtrk[14] = 'X';
  // Drops the 3 bytes of the end marker while the track's length field still counts them.
  Bytes cut(good.begin(), good.end() - 3);
  std::vector<Track> rs(1);
  // The first event has data bytes only, and no earlier status exists for it to reuse.
  rs[0].Ev(0, {60, 100}).End();
  std::vector<Track> big(1);
  // The length reads as 1 * 16384 + 0x3B * 128 + 0x33 = 23987.
  Bytes sysex = {0xF0, 0x81, 0xBB, 0x33}; // 23987 data bytes: the most a buffer takes
  sysex.resize(sysex.size() + 23987, 0x01);
  Bytes huge = {0xF0, 0x81, 0xBB, 0x34}; // 23988 bytes cannot fit
  huge.resize(huge.size() + 23988, 0x01);
  // The delta time of 0 that must stand before the event, since the bytes are put in by hand and
  // not through Ev.
  big[0].bytes = {0x00};
  big[0].bytes.insert(big[0].bytes.end(), huge.begin(), huge.end());
  big[0].End();
  std::vector<Track> ok(1);
  ok[0].bytes = {0x00};
  ok[0].bytes.insert(ok[0].bytes.end(), sysex.begin(), sysex.end());
  ok[0].End();
  std::vector<Track> vlq(1);
  // Four bytes with the top bit set and then a fifth make a delta time longer than the four bytes
  // a number may take.
  vlq[0].bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 100};
  vlq[0].End();
  std::vector<Track> twoTracks(2);
  twoTracks[0].End();
  twoTracks[1].End();
  Bytes missingTrack = sfx::Smf(1, 96, twoTracks);
  // An empty track is 12 bytes, 8 of chunk header and 4 of end marker, so this takes off the whole
  // second track while the file header still announces two.
  missingTrack.resize(missingTrack.size() - 12);

  // The chunk claims 1000 bytes, far more than what is left of the file, so skipping it runs past
  // the end.
  Bytes longChunk = WithChunkBefore(sfx::Smf(1, 96, twoTracks), 1, "XFIH", 1000, 4);

  const RefusedCase cases[] = {
      {"notmthd.mid", notMthd, "Init 標準MIDIでない(4)"},
      {"header7.mid", sfx::Smf(0, 96, one, 7), "Init 標準MIDIでない(6)"},
      {"format2.mid", sfx::Smf(2, 96, one), "Init 対応フォーマットが2でない"},
      {"format3.mid", sfx::Smf(3, 96, one), "Init 対応フォーマットが0または1でない"},
      {"nomtrk.mid", noMtrk, "Init 標準MIDIでない(4)"},
      {"cut.mid", cut, "Init トラックが途中で終わっています"},
      {"missingtrack.mid", missingTrack, "Init トラックが途中で終わっています"},
      {"longchunk.mid", longChunk, "Init トラックが途中で終わっています"},
      {"runningstatus.mid", sfx::Smf(0, 96, rs), "Init ステータスのないランニングステータスです"},
      {"hugesysex.mid", sfx::Smf(0, 96, big), "Init イベントが大きすぎます"},
      {"vlq.mid", sfx::Smf(0, 96, vlq), "Init 可変長数値が不正です"},
      {"bigsysex.mid", sfx::Smf(0, 96, ok), nullptr},
      {"good.mid", good, nullptr},
  };
  for (const RefusedCase &c : cases) {
    std::string path = Write(c.name, c.bytes);
    // A fresh log for each file, so a line from one case cannot satisfy the next. The path stays
    // the same, which is why the returned one is not needed.
    sfx::StartReport(dir);
    cMidiFile f(path.c_str());
    EXPECT_EQ(f.m_lpImage == nullptr, c.text != nullptr) << c.name;
    EXPECT_EQ(sfx::ReadReport(report), c.text ? "Midi " + path + " " + c.text + "\n" : "") << c.name;
  }
  sfx::StartReport(dir);
  cMidiFile none((dir + "none.mid").c_str());
  EXPECT_EQ(none.m_lpImage, nullptr);
  EXPECT_EQ(sfx::ReadReport(report), "Midi " + dir + "none.mid Create ファイルが開けません\n");
}

TEST(MidiVarLen, ReadsAndWritesFourBytesAtMost) {
  const struct {
    DWORD value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}}, {0x7F, {0x7F}}, {0x80, {0x81, 0x00}}, {0x3FFF, {0xFF, 0x7F}}, {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto &c : cases) {
    BYTE out[4];
    ASSERT_EQ(cMidiFile::WriteVarLen(out, c.value), (int)c.bytes.size());
    EXPECT_EQ(Bytes(out, out + c.bytes.size()), c.bytes);
    DWORD v = 0;
    EXPECT_EQ(ReadVarLen(c.bytes.data(), c.bytes.data() + c.bytes.size(), &v), (int)c.bytes.size());
    EXPECT_EQ(v, c.value);
  }
  BYTE out[4];
  // Four bytes of 7 bits hold 28 bits, so 0x0FFFFFFF is the largest value and the next one is
  // refused with a length of 0.
  EXPECT_EQ(cMidiFile::WriteVarLen(out, 0x10000000), 0);
  const BYTE five[] = {0x81, 0x81, 0x81, 0x81, 0x01};
  EXPECT_EQ(ReadVarLen(five, five + 5, nullptr), 0);
  // Both bytes say that another follows, but the range ends there. A cut number gives 0, just as
  // one that is too long does.
  EXPECT_EQ(ReadVarLen(five, five + 2, nullptr), 0);
}

// A record is three DWORDs: delta time, stream id and event, with the data of a long event behind
// it. The text event gets no record, yet its 50 ticks must not be lost, so the note off carries 50
// + 50 = 100.
TEST_F(MidiTest, BufferRecordsOfLongAndSkippedEvents) {
  std::vector<Track> tracks(1);
  tracks[0]
      .Ev(0, {0x90, 60, 100})
      .Ev(50, {0xFF, 0x03, 0x01, 'x'}) // a name between two notes
      .Ev(50, {0x80, 60, 0})
      .Ev(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7})
      .Tempo(0, 600000)
      .End();
  cMidiPlayer p(Write("records.mid", sfx::Smf(0, 96, tracks)).c_str());
  ASSERT_NE(p.m_lpImage, nullptr);
  MIDIHDR h{};
  std::vector<char> buf(MIDI_BUFFER_SIZE);
  h.lpData = buf.data();
  h.dwBufferLength = MIDI_BUFFER_SIZE;
  DWORD consumed = p.FillBuffer(p.m_lpImage + MIDI_IMAGE_EVENTS, &h);
  // The return value counts image bytes, not record bytes, and must include the skipped event; the
  // caller moves its position on by it.
  EXPECT_EQ(consumed, p.ImageTrackLength());
  const DWORD want[] = {
      0,   0, 0x00643C90,             // note on
      100, 0, 0x0000003C80,           // the name's time goes to the note off
      0,   0, MEVT_F_LONG | 6,        // sysex: status and 5 bytes, padded to 8
      0x097F7EF0, 0x0000F701,         //
      0,   0, 0x01000000 | 600000,    // tempo
      0,   0, MEVT_F_CALLBACK | 0x2FFF // end of track
  };
  ASSERT_EQ(h.dwBytesRecorded, sizeof want);
  EXPECT_EQ(std::memcmp(buf.data(), want, sizeof want), 0);
}

// Frames of each tick under a tempo map of {tick, microseconds per quarter}.
double FrameOfTick(int64_t tick, int division, const std::vector<std::pair<int64_t, double>> &tempos) {
  // Adds up the stretches between tempo changes, starting from the MIDI default of 500000
  // microseconds a quarter. With division 96, tick 96 falls at 96 * 500000 * 44100 / (96 * 1e6) =
  // 22050 frames.
  double frames = 0;
  int64_t at = 0;
  double tempo = 500000;
  for (const auto &t : tempos) {
    // A change on the tick itself affects only the time after it, so it can be left out.
    if (t.first >= tick) break;
    frames += (double)(t.first - at) * tempo * kRate / (division * 1e6);
    at = t.first;
    tempo = t.second;
  }
  return frames + (double)(tick - at) * tempo * kRate / (division * 1e6);
}

TEST_F(MidiTest, EventTimesFollowTicksAndTempoAcrossRefills) {
  // 6000 notes (three buffers' worth) on track 1, two tempo changes on track 0.
  const int division = 480;
  std::vector<Track> tracks(2);
  tracks[0].Tempo(0, 500000).Tempo(2401, 250000).Tempo(4000, 750000).End();
  // The same changes as in track 0 but at absolute ticks: the last one is 2401 + 4000 = 6401.
  std::vector<std::pair<int64_t, double>> tempos = {{0, 500000}, {2401, 250000}, {6401, 750000}};
  tracks[1].Ev(0, {0x90, 60, 100});
  std::vector<int64_t> ticks = {0};
  for (int i = 1; i < 6000; ++i) {
    // Deltas run through 2, 3, 1, so ticks fall unevenly, and the last of them, 11999, lies well
    // past both tempo changes.
    int delta = 1 + i % 3;
    tracks[1].Ev((uint32_t)delta, {(uint8_t)(60 + i % 12), (uint8_t)(i % 2 ? 0 : 100)});
    ticks.push_back(ticks.back() + delta);
  }
  tracks[1].End();
  cMidiPlayer p(Write("long.mid", sfx::Smf(1, division, tracks)).c_str());
  ASSERT_NE(p.m_lpImage, nullptr);
  p.Restart(0);
  int64_t lastTick = ticks.back();
  // The extra 4096 frames let the end of the track pass and its callback run, which the state
  // checks below depend on.
  Play(p, (int)FrameOfTick(lastTick, division, tempos) + 4096);
  std::vector<MidiTimedEvent> notes = Notes();
  ASSERT_EQ(notes.size(), ticks.size());
  for (size_t i = 0; i < ticks.size(); ++i) {
    double want = FrameOfTick(ticks[i], division, tempos);
    // One frame of tolerance allows for rounding. Checking every note shows that the error does
    // not grow over refills or tempo changes.
    ASSERT_LE(std::fabs((double)notes[i].nStreamFrame - want), 1.0) << "note " << i << " tick " << ticks[i];
  }
  // The end came round, the player stopped and rewound, and its first buffer waits again.
  EXPECT_EQ(p.m_nState, 0);
  // A position beyond the first event means the first buffer was filled again after the rewind. It
  // stays short of the end because the song needs more than one buffer.
  EXPECT_GT(p.m_nPos, (DWORD)MIDI_IMAGE_EVENTS);
  EXPECT_LT(p.m_nPos, MIDI_IMAGE_EVENTS + p.ImageTrackLength());
}

Bytes ShortSong() {
  // Notes at ticks 0, 96, 192 (half a second apart at the default tempo), end at 288.
  std::vector<Track> tracks(1);
  tracks[0].Ev(0, {0x90, 60, 100}).Ev(96, {0x90, 62, 100}).Ev(96, {0x90, 64, 100}).End(96);
  return sfx::Smf(0, 96, tracks);
}

TEST_F(MidiTest, LoopingSongStartsAgainFromItsFirstEvent) {
  cMidiPlayer p(Write("song.mid", ShortSong()).c_str());
  p.Restart(1);
  Play(p, kRate * 4); // 1.5 s a pass
  std::vector<MidiTimedEvent> notes = Notes();
  int firsts = 0;
  for (const MidiTimedEvent &e : notes)
    if (e.dwShort == 0x643C90) {
      ++firsts;
      EXPECT_EQ(e.nStreamFrame, 0); // every pass starts the stream's time again
    }
  // A pass is 66150 frames, so in 176400 frames passes begin near 0, 66150 and 132300, and a
  // fourth would begin only after the end.
  EXPECT_EQ(firsts, 3);
  EXPECT_EQ(p.m_nState, 1);
}

// m_nState is 1 while playing, 2 when paused by Stop(1) and 0 when stopped by Stop(0). Restart
// goes on from the kept place after a pause and from the first event after a stop.
TEST_F(MidiTest, PauseKeepsThePlaceAndStopRewinds) {
  cMidiPlayer p(Write("song.mid", ShortSong()).c_str());
  p.Restart(0);
  Play(p, 30000); // the notes at 0 and 22050 frames
  EXPECT_EQ(Notes().size(), 2u);
  p.Stop(1);
  EXPECT_EQ(p.m_nState, 2);
  Play(p, 60000);
  EXPECT_EQ(Notes().size(), 2u);
  p.Restart(0);
  Play(p, 20000);
  std::vector<MidiTimedEvent> notes = Notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[2].dwShort, 0x644090u);
  // 30000 + 20000 played frames reach the note at 44100. The 60000 frames rendered during the
  // pause do not count in the stream's time.
  EXPECT_EQ(notes[2].nStreamFrame, 44100);

  p.Stop(0);
  EXPECT_EQ(p.m_nState, 0);
  sink.Clear();
  p.Restart(0);
  Play(p, 1024);
  notes = Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].dwShort, 0x643C90u);
  EXPECT_EQ(notes[0].nStreamFrame, 0);
}

// Creates, pauses and deletes players while another thread renders without a break. Even passes
// delete a player that is still playing, odd ones a paused player.
TEST_F(MidiTest, PlayersComeAndGoWhileTheMixerRuns) {
  std::string path = Write("song.mid", ShortSong());
  std::atomic<bool> bRun{true};
  std::thread device([&] {
    while (bRun) AudioRender(64);
  });
  for (int i = 0; i < 40; ++i) {
    auto *p = new cMidiPlayer(path.c_str());
    p->Restart(1);
    if (i % 2) p->Stop(1);
    delete p;
  }
  cMidiSet set;
  set.Resize(1);
  // Each call replaces the player in slot 0 while it is in use by the mixer.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(set.Play(0, path.c_str(), 1), 1);
  // The flag must be cleared before the join, or the render loop would never end.
  bRun = false;
  device.join();
}

TEST_F(MidiTest, SetPlaysOnlyReadableMidFiles) {
  std::string path = Write("song.mid", ShortSong());
  Write("song.MID", ShortSong());
  cMidiSet set;
  set.Resize(1);
  // The file exists and is a good song, so the refusal comes from the upper-case extension alone.
  EXPECT_EQ(set.Play(0, (dir + "song.MID").c_str(), 0), 0);
  EXPECT_EQ(set.Play(0, (dir + "none.mid").c_str(), 0), 0);
  EXPECT_EQ(set.Play(0, path.c_str(), 0), 1);
  ASSERT_NE(set.m_Players.At(0), nullptr);
  EXPECT_EQ(set.m_Players.At(0)->m_nState, 1);
  set.Stop(1);
  EXPECT_EQ(set.m_Players.At(0)->m_nState, 2);
  set.Stop(0);
  EXPECT_EQ(set.m_Players.At(0)->m_nState, 0);
}

// The demo game's music through the real synthesiser and the General MIDI soundfont
// that is a dependency of the build.
TEST(MidiSynth, DemoSongSounds) {
  const char *path = "game\\bgm\\Stage.mid";
  // The program's path has backslashes, which std::filesystem on Linux would take as part of a
  // file name, so it is converted first.
  ASSERT_TRUE(std::filesystem::exists(sfx::LinuxPath(path))) << "the demo game is missing: " << path;
  AudioUseNullSink(kRate);
  // With no recording sink set, the events go to the synthesiser and can be heard in the rendered
  // samples.
  MidiSetTestSink(nullptr);
  cMidiPlayer p(path);
  ASSERT_NE(p.m_lpImage, nullptr);
  ASSERT_FALSE(MidiSoundFontPath().empty()) << MidiSynthStatus();
  p.Restart(0);
  float peak = 0;
  // 43 blocks of 1024 frames are 44032 frames, about one second of music.
  for (int i = 0; i < 43; ++i) {
    std::vector<float> out = AudioRender(1024);
    p.WaitCallbacks();
    for (float s : out) peak = std::max(peak, std::fabs(s));
  }
  EXPECT_GT(peak, 0.01f);
}

} // namespace
