/*
 * Rebuilds a MIDI file as one malloc'd image with a single track. Load reads the bytes, Parse
 * checks the header, and Convert turns the tracks into nodes, merges them by absolute tick and
 * writes them out again with deltas. The nodes point into the raw bytes and copy nothing, so those
 * bytes must stay in place until the image is written. Running status is expanded and the tracks'
 * own end events are replaced by one at the very end, which lets the player step through the image
 * without keeping a status.
 */
#include "media/sound/midi_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <vector>

#include "core/report.h"
#include "platform/fs.h"

namespace {

// One kept event: its absolute tick, status, and the bytes after the status
// (for F0/F7 the length quantity and data, for FF the type, length and data).
struct MidiNode {
  // 64 bits wide because deltas add up: seventeen of 0x0FFFFFFF already exceed 32 bits.
  uint64_t tick;
  BYTE status;
  const BYTE *data;
  DWORD len;
};

typedef std::vector<MidiNode> MidiTrack;

// The type and the zero length that follow an 0xFF status.
const BYTE kEndOfTrack[] = {0x2F, 0x00};
// Carries a delta too long for one quantity; the player skips it and adds its delta on.
const BYTE kFiller[] = {0x01, 0x00};

DWORD BE32(const BYTE *p) { return (DWORD)p[0] << 24 | (DWORD)p[1] << 16 | (DWORD)p[2] << 8 | p[3]; }
WORD BE16(const BYTE *p) { return (WORD)(p[0] << 8 | p[1]); }

enum TrackResult { kTrackOk, kTrackCut, kTrackNoStatus, kTrackTooBig, kTrackBadLength };

// Reads one track from p up to its end-of-track event, never past end.
TrackResult ReadTrack(const BYTE *&p, const BYTE *end, MidiTrack &track, uint64_t &endTick) {
  BYTE running = 0;
  uint64_t tick = 0;
  for (;;) {
    DWORD delta;
    int n = ReadVarLen(p, end, &delta);
    // With four bytes available, failure means that the fourth still had its continuation bit, so
    // the number is malformed; with fewer, the data ran out.
    if (n == 0) return p + 4 <= end ? kTrackBadLength : kTrackCut;
    p += n;
    tick += delta;
    if (p >= end) return kTrackCut;
    BYTE status;
    if (*p & 0x80) {
      status = *p++;
    } else {
      // No channel event has come yet in this track, so a data byte has no status to borrow.
      if (running == 0) return kTrackNoStatus;
      status = running;
    }
    MidiNode node{tick, status, p, 0};
    if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
      const BYTE *q = p;
      if (status == 0xFF) {
        if (q >= end) return kTrackCut;
        ++q; // the type
      }
      DWORD d;
      int m = ReadVarLen(q, end, &d);
      if (m == 0) return q + 4 <= end ? kTrackBadLength : kTrackCut;
      q += m;
      // Compares the length with the bytes that remain, since adding a huge length to q first
      // could carry the pointer past the buffer.
      if ((uint64_t)(end - q) < d) return kTrackCut;
      // A system-exclusive record (status, data, padding) must fit in one stream buffer.
      if (status != 0xFF && 12 + (((uint64_t)d + 1 + 3) & ~3ull) > MIDI_BUFFER_SIZE) return kTrackTooBig;
      q += d;
      node.len = (DWORD)(q - p);
      // The end event is not stored, only its tick is handed back; Convert writes a single one for
      // the merged track.
      bool bEnd = status == 0xFF && p[0] == 0x2F;
      p = q;
      if (bEnd) {
        endTick = tick;
        return kTrackOk;
      }
    } else {
      // Program change and channel pressure (0xC0 to 0xDF) carry one data byte; the other statuses
      // reaching this branch are read with two.
      DWORD n2 = (status >= 0xC0 && status <= 0xDF) ? 1 : 2;
      if ((uint64_t)(end - p) < n2) return kTrackCut;
      node.len = n2;
      p += n2;
      // Only channel statuses are remembered. Meta and exclusive events leave the running status
      // as it was, so a channel event after them may still omit its own.
      if (status < 0xF0) running = status;
    }
    track.push_back(node);
  }
}

// Takes the earliest head each time; on equal ticks the lower track first.
std::vector<MidiNode> MergeTracks(const std::vector<MidiTrack> &tracks) {
  // The next unmerged event of one track. The reversed comparison makes the priority queue hand
  // out the smallest tick first.
  struct Head {
    uint64_t tick;
    size_t track, index;
    bool operator>(const Head &o) const { return tick != o.tick ? tick > o.tick : track > o.track; }
  };
  std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
  size_t total = 0;
  for (size_t t = 0; t < tracks.size(); ++t) {
    total += tracks[t].size();
    if (!tracks[t].empty()) heads.push({tracks[t][0].tick, t, 0});
  }
  std::vector<MidiNode> merged;
  merged.reserve(total);
  while (!heads.empty()) {
    Head h = heads.top();
    heads.pop();
    merged.push_back(tracks[h.track][h.index]);
    // Ticks never fall within a track, so holding one head per track is enough to keep the output
    // sorted. Ticks {0, 96} and {0, 48} come out as track 0, track 1, track 1, track 0.
    if (h.index + 1 < tracks[h.track].size()) heads.push({tracks[h.track][h.index + 1].tick, h.track, h.index + 1});
  }
  return merged;
}

void PutVarLen(std::vector<BYTE> &out, DWORD value) {
  BYTE tmp[4];
  int n = cMidiFile::WriteVarLen(tmp, value);
  out.insert(out.end(), tmp, tmp + n);
}

} // namespace

// Each byte adds seven bits, high ones first, and a clear top bit ends the number: 0x81 0x48 gives
// 1 * 128 + 72 = 200.
int ReadVarLen(const BYTE *p, const BYTE *end, DWORD *pValue) {
  DWORD v = 0;
  for (int i = 0; i < 4; ++i) {
    if (p + i >= end) return 0;
    v = (v << 7) | (p[i] & 0x7F);
    if (!(p[i] & 0x80)) {
      if (pValue) *pValue = v;
      return i + 1;
    }
  }
  return 0;
}

int cMidiFile::WriteVarLen(BYTE *out, DWORD value) {
  if (value > 0x0FFFFFFF) return 0;
  int n = 1;
  // Counts the seven-bit groups: 200 >> 7 is 1, so two bytes are written, 0x81 and 0x48.
  for (DWORD v = value >> 7; v; v >>= 7) ++n;
  for (int i = 0; i < n; ++i) {
    BYTE b = (BYTE)((value >> (7 * (n - 1 - i))) & 0x7F);
    out[i] = (BYTE)(b | (i + 1 < n ? 0x80 : 0));
  }
  return n;
}

cMidiFile::cMidiFile(const char *path) : m_strName(path ? path : "") { Load(); }

cMidiFile::~cMidiFile() { std::free(m_lpImage); }

DWORD cMidiFile::ImageTrackLength() const { return m_lpImage ? BE32(m_lpImage + 18) : 0; }

bool cMidiFile::Load() {
  std::free(m_lpImage);
  // Cleared before the open, so a failed load leaves no dangling image behind.
  m_lpImage = nullptr;
  FILE *fp = OpenGameFile(m_strName.c_str());
  if (!fp) {
    Report("Midi %s Create ファイルが開けません", m_strName.c_str());
    return false;
  }
  std::vector<BYTE> raw;
  BYTE chunk[16384];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0) raw.insert(raw.end(), chunk, chunk + n);
  std::fclose(fp);
  m_lpImage = Parse(raw.data(), raw.size());
  return m_lpImage != nullptr;
}

BYTE *cMidiFile::Parse(const BYTE *raw, size_t size) {
  const char *name = m_strName.c_str();
  // The size is tested before the bytes are read, here and in the checks below, so a short or
  // empty file is refused without a read past its end.
  if (size < 4 || std::memcmp(raw, "MThd", 4) != 0) {
    Report("Midi %s Init 標準MIDIでない(4)", name);
    return nullptr;
  }
  if (size < 8 || BE32(raw + 4) != 6) {
    Report("Midi %s Init 標準MIDIでない(6)", name);
    return nullptr;
  }
  if (size < 14) {
    Report("Midi %s Init トラックが途中で終わっています", name);
    return nullptr;
  }
  WORD format = BE16(raw + 8);
  if (format == 2) {
    Report("Midi %s Init 対応フォーマットが2でない", name);
    return nullptr;
  }
  if (format > 2) {
    Report("Midi %s Init 対応フォーマットが0または1でない", name);
    return nullptr;
  }
  if (size < 18 || std::memcmp(raw + 14, "MTrk", 4) != 0) {
    Report("Midi %s Init 標準MIDIでない(4)", name);
    return nullptr;
  }
  return Convert(raw, size);
}

BYTE *cMidiFile::Convert(const BYTE *raw, size_t size) {
  const char *name = m_strName.c_str();
  const BYTE *end = raw + size;

  // Tracks: each after its 8-byte chunk header, read up to its end-of-track event.
  int nTracks = BE16(raw + 10);
  std::vector<MidiTrack> tracks((size_t)nTracks);
  uint64_t lastTick = 0;
  const BYTE *p = raw + 14;
  for (int t = 0; t < nTracks; ++t) {
    // Chunks of other kinds between the tracks are skipped by their length, as
    // players of Standard MIDI Files must; a track's own length is not used.
    while (end - p >= 8 && std::memcmp(p, "MTrk", 4) != 0) {
      DWORD skip = BE32(p + 4);
      if ((uint64_t)(end - p - 8) < skip) {
        // Moving to the end makes the check after the loop report the track as cut off.
        p = end;
        break;
      }
      p += 8 + skip;
    }
    if (end - p < 8) {
      Report("Midi %s Init トラックが途中で終わっています", name);
      return nullptr;
    }
    p += 8;
    uint64_t endTick = 0;
    switch (ReadTrack(p, end, tracks[(size_t)t], endTick)) {
    case kTrackOk: break;
    case kTrackCut: Report("Midi %s Init トラックが途中で終わっています", name); return nullptr;
    case kTrackNoStatus: Report("Midi %s Init ステータスのないランニングステータスです", name); return nullptr;
    case kTrackTooBig: Report("Midi %s Init イベントが大きすぎます", name); return nullptr;
    case kTrackBadLength: Report("Midi %s Init 可変長数値が不正です", name); return nullptr;
    }
    if (endTick > lastTick) lastTick = endTick;
  }
  MidiNode eot{lastTick, 0xFF, kEndOfTrack, sizeof kEndOfTrack};
  // A header that declares no tracks still needs one to hold the end event.
  if (tracks.empty()) tracks.emplace_back();
  // Placed in the last track at the latest tick: equal ticks favour lower tracks, so nothing can
  // follow it in the merge.
  tracks.back().push_back(eot);

  std::vector<MidiNode> merged = MergeTracks(tracks);

  // The image: header, then each event after the delta to the one before it.
  std::vector<BYTE> img = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, raw[12], raw[13], 'M', 'T', 'r', 'k', 0, 0, 0, 0};
  uint64_t prev = 0;
  for (const MidiNode &e : merged) {
    uint64_t delta = e.tick - prev;
    // A gap between merged events can exceed what four bytes hold: 0x10000000 becomes a filler
    // after 0x0FFFFFFF ticks and a remaining delta of 1.
    while (delta > 0x0FFFFFFF) {
      PutVarLen(img, 0x0FFFFFFF);
      img.push_back(0xFF);
      img.insert(img.end(), kFiller, kFiller + sizeof kFiller);
      delta -= 0x0FFFFFFF;
    }
    PutVarLen(img, (DWORD)delta);
    img.push_back(e.status);
    img.insert(img.end(), e.data, e.data + e.len);
    prev = e.tick;
  }
  // The length is known only now, so it is written big-endian over the four zero bytes left in the
  // header.
  DWORD L = (DWORD)(img.size() - MIDI_IMAGE_EVENTS);
  img[18] = (BYTE)(L >> 24);
  img[19] = (BYTE)(L >> 16);
  img[20] = (BYTE)(L >> 8);
  img[21] = (BYTE)L;
  // Allocated with malloc because the owners of the image release it with std::free.
  auto *image = static_cast<BYTE *>(std::malloc(img.size()));
  if (image) std::memcpy(image, img.data(), img.size());
  return image;
}
