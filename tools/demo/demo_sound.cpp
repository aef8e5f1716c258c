// The demo game's sounds: WAV effects in every format the player reads, MIDI
// songs (format 1, a tempo change, made to loop), and Ogg Vorbis music.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "demo.h"

// Entry i is rendered from kSystemBlips[i], so both arrays must keep the same order and length.
// The backslashes are kept for the records; LinuxPath turns them round for writing.
const char *const g_DemoSystemSounds[17] = {
    "wave\\System00.wav", "wave\\System01.wav", "wave\\System02.wav", "wave\\System03.wav", "wave\\System04.wav",
    "wave\\System05.wav", "wave\\System06.wav", "wave\\System07.wav", "wave\\System08.wav", "wave\\System09.wav",
    "wave\\System10.wav", "wave\\System11.wav", "wave\\System12.wav", "wave\\System13.wav", "wave\\System14.wav",
    "wave\\System15.wav", "wave\\System16.wav",
};

// SetFileRows puts entry i in Sound row i + 1, so Jump.wav is row 1 and Bell.wav row 8. Inserting
// a name shifts the later rows.
const char *const g_DemoDatabaseSounds[8] = {
    "wave\\Jump.wav", "wave\\Shot.wav", "wave\\Hit.wav", "wave\\Item.wav",
    "wave\\Sword.wav", "wave\\Explode.wav", "wave\\Door.wav", "wave\\Bell.wav",
};

// The position decides both the Bgm row (index + 1) and the writer: WriteDemoSounds encodes
// entries 0 and 3 as Ogg and the others as MIDI, so extensions must match that order.
const char *const g_DemoMusic[5] = {
    "bgm\\Title.ogg", "bgm\\WorldMap.mid", "bgm\\Challenge.mid", "bgm\\Option.ogg", "bgm\\Stage.mid",
};

namespace {

typedef std::vector<uint8_t> Bytes;

const double kPi = 3.14159265358979323846;

// Turns every backslash into a slash, those in dir included: "out" and "wave\Jump.wav" give
// "out/wave/Jump.wav".
std::string LinuxPath(const char *dir, const char *programPath) {
  std::string s = std::string(dir) + "/" + programPath;
  for (char &c : s)
    if (c == '\\') c = '/';
  return s;
}

// An error in creating the folder isn't checked here because fopen then fails and reports it. The
// file is closed even after a short write, and a failed close counts as failure since buffered
// bytes may only reach the disk then.
bool Save(const std::string &path, const Bytes &b) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  FILE *fp = std::fopen(path.c_str(), "wb");
  if (!fp) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), fp) == b.size();
  return std::fclose(fp) == 0 && ok;
}

// Appends the low n bytes of v, lowest first, as WAV wants: 22050 (0x5622) in two bytes gives 22
// 56.
void Le(Bytes &b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back((uint8_t)(v >> (8 * i)));
}

// Highest byte first, as MIDI headers want: 480 in two bytes gives 01 E0.
void Be(Bytes &b, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back((uint8_t)(v >> (8 * i)));
}

void Tag(Bytes &b, const char *id) {
  for (int i = 0; i < 4; ++i) b.push_back((uint8_t)id[i]);
}

// --- WAV -------------------------------------------------------------------

struct WavFormat {
  int bits, channels, rate;
};

// A little sound: a tone gliding from f0 to f1, with some noise, fading out.
struct Blip {
  // Frequencies are in Hz; noise is the share from 0 (pure tone) to 1 (noise only).
  double f0, f1, seconds, noise;
};

// The same seed gives the same bytes on each run, as the noise comes from a small generator
// stepped once per frame. Any bit depth other than 8 is written as 16-bit samples.
Bytes Wav(const WavFormat &fmt, const Blip &blip, uint32_t seed) {
  int frames = (int)(blip.seconds * fmt.rate);
  Bytes data;
  double phase = 0;
  for (int i = 0; i < frames; ++i) {
    double t = (double)i / frames;
    double f = blip.f0 + (blip.f1 - blip.f0) * t;
    // Phase is summed frame by frame, so the wave stays continuous while the frequency glides.
    phase += 2 * kPi * f / fmt.rate;
    seed = seed * 214013 + 2531011;
    double n = ((seed >> 16) & 0x7FFF) / 16384.0 - 1.0;
    // A 5 ms rise avoids a click at the start, and the squared fall brings the end to nearly zero.
    // With the 0.6 factor below, samples stay within 0.6 of full scale and can't overflow.
    double env = (1.0 - t) * (1.0 - t) * std::min(1.0, i / (0.005 * fmt.rate));
    double s = env * ((1 - blip.noise) * std::sin(phase) + blip.noise * n) * 0.6;
    for (int c = 0; c < fmt.channels; ++c) {
      double v = c == 1 ? s * (0.5 + 0.5 * t) : s; // the right side swells: stereo is audible
      // 8-bit WAV samples are unsigned around 128, while 16-bit ones are signed around 0.
      if (fmt.bits == 8) data.push_back((uint8_t)std::lround(128 + v * 127));
      else Le(data, (uint16_t)(int16_t)std::lround(v * 32767), 2);
    }
  }
  int align = fmt.channels * fmt.bits / 8;
  Bytes b;
  Tag(b, "RIFF");
  // Counts all that follows this field, including the pad byte: 1102 data bytes give 36 + 1102 =
  // 1138.
  Le(b, (uint32_t)(4 + 8 + 16 + 8 + data.size() + (data.size() & 1)), 4);
  Tag(b, "WAVE");
  Tag(b, "fmt ");
  Le(b, 16, 4);
  Le(b, 1, 2);
  Le(b, (uint32_t)fmt.channels, 2);
  Le(b, (uint32_t)fmt.rate, 4);
  Le(b, (uint32_t)(fmt.rate * align), 4);
  Le(b, (uint32_t)align, 2);
  Le(b, (uint32_t)fmt.bits, 2);
  Tag(b, "data");
  Le(b, (uint32_t)data.size(), 4);
  b.insert(b.end(), data.begin(), data.end());
  // RIFF chunks are padded to an even length, but the data chunk's own size leaves the pad out.
  if (data.size() & 1) b.push_back(0);
  return b;
}

// The four formats in turn: 8- and 16-bit, mono and stereo, 22,050 and 44,100 Hz.
const WavFormat kFormats[4] = {{8, 1, 22050}, {16, 1, 22050}, {8, 2, 44100}, {16, 2, 44100}};

const Blip kSystemBlips[17] = {
    {880, 880, 0.05, 0.0},   {660, 990, 0.12, 0.0},  {660, 330, 0.15, 0.0},  {220, 180, 0.20, 0.3},
    {523, 1046, 0.25, 0.0},  {784, 1568, 0.30, 0.0}, {440, 660, 0.10, 0.0},  {300, 600, 0.10, 0.1},
    {1200, 900, 0.08, 0.0},  {500, 250, 0.20, 0.2},  {700, 700, 0.10, 0.0},  {988, 988, 0.06, 0.0},
    {392, 784, 0.18, 0.0},   {600, 200, 0.30, 0.5},  {1000, 1500, 0.1, 0.0}, {350, 350, 0.25, 0.1},
    {1318, 659, 0.2, 0.0},
};

// Matched by index with g_DemoDatabaseSounds. Formats start one further on than for the system
// sounds, so entry 0 is 16-bit mono.
const Blip kDatabaseBlips[8] = {
    {300, 900, 0.15, 0.0}, {1500, 400, 0.12, 0.3}, {200, 80, 0.15, 0.6}, {1046, 2093, 0.25, 0.0},
    {800, 200, 0.10, 0.8}, {120, 40, 0.60, 0.9},   {150, 150, 0.30, 0.4}, {1568, 1568, 0.50, 0.0},
};

// --- MIDI ------------------------------------------------------------------

struct MidiTrack {
  // Holds the events alone; Song adds the chunk header once the length is known.
  Bytes b;
  uint32_t last = 0;
  // Writes the gap since the last event as a variable-length number, seven bits a byte, with the
  // top bit set on all but the last. Groups are collected lowest first and emitted in reverse: 480
  // becomes 83 60. Ticks must not go backwards, or the unsigned difference wraps.
  void Delta(uint32_t tick) {
    uint32_t d = tick - last;
    last = tick;
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = d & 0x7F;
    while (d >>= 7) tmp[n++] = (uint8_t)(0x80 | (d & 0x7F));
    while (n--) b.push_back(tmp[n]);
  }
  void Ev(uint32_t tick, std::initializer_list<uint8_t> raw) {
    Delta(tick);
    b.insert(b.end(), raw.begin(), raw.end());
  }
  // The length is a single byte, so text must stay below 128 bytes.
  void Meta(uint32_t tick, uint8_t type, const std::string &text) {
    Delta(tick);
    b.push_back(0xFF);
    b.push_back(type);
    b.push_back((uint8_t)text.size());
    b.insert(b.end(), text.begin(), text.end());
  }
  // us is microseconds per quarter note, stored in three bytes: 500000 is 07 A1 20, or 120 beats a
  // minute.
  void Tempo(uint32_t tick, uint32_t us) {
    Ev(tick, {0xFF, 0x51, 0x03, (uint8_t)(us >> 16), (uint8_t)(us >> 8), (uint8_t)us});
  }
};

// Notes in running status: each note on, then off with velocity 0 under the same status.
void Notes(MidiTrack &t, uint8_t ch, const std::vector<int> &pitches, uint32_t start, uint32_t step, uint32_t len,
           uint8_t vel) {
  // Only the first sounded note carries the status byte, so no other event may be put into the
  // track between these notes.
  bool bFirst = true;
  for (size_t i = 0; i < pitches.size(); ++i) {
    // A negative pitch is a rest: nothing is written, but the index still advances, so later notes
    // keep their time.
    if (pitches[i] < 0) continue;
    uint32_t at = start + (uint32_t)i * step;
    if (bFirst) t.Ev(at, {(uint8_t)(0x90 | ch), (uint8_t)pitches[i], vel});
    else t.Ev(at, {(uint8_t)pitches[i], vel});
    // len must not exceed step, or the next note would start before this tick. With 480 and 440
    // the next delta is 40.
    t.Ev(at + len, {(uint8_t)pitches[i], 0});
    bFirst = false;
  }
}

// Eight bars in 4/4 at 480 ticks a quarter, faster from bar 5, ending on the
// bar line so that it loops without a seam.
Bytes Song(int transpose, uint8_t program) {
  // A bar is 1920 ticks and the end is 15360. The 32 melody and bass steps of 480 and the 64 drum
  // steps of 240 all fill exactly that length.
  const uint32_t q = 480, bar = 4 * q, end = 8 * bar;
  MidiTrack conductor, melody, bass, drums;
  conductor.Meta(0, 0x03, "Demo song");
  conductor.Ev(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});
  conductor.Tempo(0, 500000);
  conductor.Meta(0, 0x06, "loop start");
  conductor.Tempo(4 * bar, 400000);
  conductor.Meta(end, 0x06, "loop end");
  conductor.Ev(end, {0xFF, 0x2F, 0x00});

  melody.Ev(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}); // General MIDI on
  melody.Ev(0, {0xC0, program});
  melody.Ev(0, {0xB0, 7, 100});
  const int tune[32] = {72, 74, 76, 79, 76, 74, 72, -1, 69, 72, 74, 76, 74, 72, 69, -1,
                        67, 69, 72, 74, 76, 79, 81, 79, 76, 74, 72, 74, 72, -1, 72, -1};
  std::vector<int> notes;
  // Rests stay at -1 whatever the transposition; adding 2 would turn one into pitch 1.
  for (int n : tune) notes.push_back(n < 0 ? -1 : n + transpose);
  Notes(melody, 0, notes, 0, q, q - 40, 96);
  melody.Ev(end, {0xFF, 0x2F, 0x00});

  bass.Ev(0, {0xC1, 33});
  const int roots[8] = {48, 45, 41, 43, 48, 45, 41, 43};
  // Four quarters a bar, the third a fifth higher: root 48 gives 48, 48, 55, 48 before
  // transposing.
  std::vector<int> line;
  for (int r : roots)
    for (int k = 0; k < 4; ++k) line.push_back(r + transpose + (k == 2 ? 7 : 0));
  Notes(bass, 1, line, 0, q, q - 60, 90);
  bass.Ev(end, {0xFF, 0x2F, 0x00});

  std::vector<int> beat;
  for (int k = 0; k < 64; ++k) beat.push_back(k % 4 == 0 ? 36 : (k % 4 == 2 ? 38 : 42));
  Notes(drums, 9, beat, 0, q / 2, q / 4, 80);
  drums.Ev(end, {0xFF, 0x2F, 0x00});

  Bytes b;
  Tag(b, "MThd");
  // The header body is six bytes: format 1, four tracks, and the ticks per quarter. The track
  // count must match the loop below, and the conductor goes first because format 1 keeps the tempo
  // map in the first track.
  Be(b, 6, 4);
  Be(b, 1, 2);
  Be(b, 4, 2);
  Be(b, q, 2);
  for (MidiTrack *t : {&conductor, &melody, &bass, &drums}) {
    Tag(b, "MTrk");
    Be(b, (uint32_t)t->b.size(), 4);
    b.insert(b.end(), t->b.begin(), t->b.end());
  }
  return b;
}

// --- Ogg Vorbis ------------------------------------------------------------

// An arpeggio of soft tones, `seconds` long, encoded at quality 0.3.
bool WriteOgg(const std::string &path, int channels, int rate, double seconds, double baseHz) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "Demo music");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x51D0);

  Bytes out;
  // Copies the page at once, since libogg owns the memory and reuses it on later calls.
  auto page = [&](const ogg_page &og) {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  ogg_packet header, comments, codebooks;
  // The three header packets must precede all audio, and the flush below forces them out so that
  // audio starts on a fresh page.
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page og;
  while (ogg_stream_flush(&os, &og)) page(og);

  const double steps[8] = {1.0, 1.25, 1.5, 2.0, 1.5, 1.25, 1.0, 0.75};
  const int total = (int)(seconds * rate), chunk = 1024;
  bool bEos = false;
  // Runs until the end-of-stream page has been stored, not merely until the samples run out. At 4
  // s and 44100 Hz that is 172 full chunks, one of 272 samples, then an empty write.
  for (int at = 0; !bEos;) {
    int n = std::min(chunk, total - at);
    if (n > 0) {
      float **buf = vorbis_analysis_buffer(&vd, n);
      for (int i = 0; i < n; ++i) {
        double t = (double)(at + i) / rate;
        double noteLen = seconds / 16;
        // Sixteen notes fill the piece, so the eight steps play twice: at 4 s each lasts 0.25 s,
        // and note 9 uses ratio 1.25.
        int k = (int)(t / noteLen);
        double within = t - k * noteLen;
        double f = baseHz * steps[k % 8];
        // Each note rises over 5 ms and decays to about 5% by its end, which hides the phase jump
        // where the frequency changes.
        double env = std::exp(-3.0 * within / noteLen) * std::min(1.0, within * 200);
        double s = 0.4 * env * (std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t));
        for (int c = 0; c < channels; ++c) buf[c][i] = (float)(c == 1 ? s * 0.8 : s);
      }
      vorbis_analysis_wrote(&vd, n);
      at += n;
    } else {
      // Zero samples tell the encoder that the input has ended, so it releases its last blocks and
      // marks the final packet.
      vorbis_analysis_wrote(&vd, 0);
    }
    // The encoder buffers input, so one write may yield no block or several; each level is drained
    // before more samples go in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          page(og);
          if (ogg_page_eos(&og)) bEos = true;
        }
      }
    }
  }
  // The block is cleared before the DSP state it belongs to, and the info last because that state
  // refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return Save(path, out);
}

} // namespace

// Stops writing at the first failure, and files already written stay in place. The format index
// cycles, so both sets cover all four WAV formats.
bool WriteDemoSounds(const char *dir) {
  bool ok = true;
  for (int i = 0; i < 17; ++i)
    ok = ok && Save(LinuxPath(dir, g_DemoSystemSounds[i]), Wav(kFormats[i % 4], kSystemBlips[i], (uint32_t)i + 1));
  for (int i = 0; i < 8; ++i)
    ok = ok && Save(LinuxPath(dir, g_DemoDatabaseSounds[i]), Wav(kFormats[(i + 1) % 4], kDatabaseBlips[i], (uint32_t)i + 100));
  ok = ok && WriteOgg(LinuxPath(dir, g_DemoMusic[0]), 2, 44100, 4.0, 392.0);
  ok = ok && Save(LinuxPath(dir, g_DemoMusic[1]), Song(0, 73));
  ok = ok && Save(LinuxPath(dir, g_DemoMusic[2]), Song(-5, 80));
  ok = ok && WriteOgg(LinuxPath(dir, g_DemoMusic[3]), 1, 22050, 3.0, 330.0);
  ok = ok && Save(LinuxPath(dir, g_DemoMusic[4]), Song(2, 0));
  return ok;
}
