// A Standard MIDI File (format 0 or 1) read whole and rebuilt in memory as one
// format-0 track, the tracks merged by time and every event with its status.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base.h"

// The image's fixed layout: 14-byte header, "MTrk", the track length, then events.
#define MIDI_IMAGE_EVENTS 22
// Bytes of one stream buffer; no single event may need more.
#define MIDI_BUFFER_SIZE 24000

// Reads a variable-length quantity of at most 4 bytes that ends before `end`;
// the bytes read, or 0 when it is longer or cut off.
int ReadVarLen(const BYTE *p, const BYTE *end, DWORD *pValue);

class cMidiFile {
public:
  explicit cMidiFile(const char *path);
  virtual ~cMidiFile();
  cMidiFile(const cMidiFile &) = delete;
  cMidiFile &operator=(const cMidiFile &) = delete;

  bool Load();
  // Checks the header and builds the image; null (with a report line) when refused.
  BYTE *Parse(const BYTE *raw, size_t size);
  BYTE *Convert(const BYTE *raw, size_t size);
  // 1 to 4 bytes; values above 0x0FFFFFFF give 0 bytes.
  static int WriteVarLen(BYTE *out, DWORD value);

  // The image's track length L (the events end at MIDI_IMAGE_EVENTS + L).
  DWORD ImageTrackLength() const;

  BYTE *m_lpImage = nullptr;
  std::string m_strName;
};
