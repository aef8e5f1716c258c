// MIDI streams: queued buffers of timed events played on the mixer's timeline
// by a software synthesiser (or by a recording sink in tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/mmsystem.h"
#include "platform/msg.h"

struct MidiStream;
typedef MidiStream *HMIDISTRM;
// The stream's handle also serves where an output handle is asked for.
typedef MidiStream *HMIDIOUT;

#define MIDI_MAPPER ((UINT)-1)
#define CALLBACK_THREAD 0x00020000L

#define MIDIERR_UNPREPARED 64
#define MIDIERR_STILLPLAYING 65
#define MIDIERR_NOTREADY 67

#define MHDR_DONE 0x00000001
#define MHDR_PREPARED 0x00000002
#define MHDR_INQUEUE 0x00000004
#define MHDR_ISSTRM 0x00000008

#define MEVT_F_SHORT 0x00000000L
#define MEVT_F_LONG 0x80000000L
#define MEVT_F_CALLBACK 0x40000000L
#define MEVT_EVENTTYPE(x) ((BYTE)(((x) >> 24) & 0x3F))
#define MEVT_EVENTPARM(x) ((DWORD)((x) & 0x00FFFFFFL))
#define MEVT_SHORTMSG ((BYTE)0x00)
#define MEVT_TEMPO ((BYTE)0x01)
#define MEVT_NOP ((BYTE)0x02)
#define MEVT_LONGMSG ((BYTE)0x80)

#define MIDIPROP_SET 0x80000000L
#define MIDIPROP_GET 0x40000000L
#define MIDIPROP_TIMEDIV 0x00000001L
#define MIDIPROP_TEMPO 0x00000002L

#define MM_MOM_POSITIONCB 0x3CA

#define MAXERRORLENGTH 256

struct MIDIHDR {
  char *lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  MIDIHDR *lpNext;
  DWORD_PTR reserved;
  DWORD dwOffset;
  DWORD_PTR dwReserved[8];
};

struct MIDIEVENT {
  DWORD dwDeltaTime;
  DWORD dwStreamID;
  DWORD dwEvent;
  DWORD dwParms[1];
};

struct MIDIPROPTIMEDIV {
  DWORD cbStruct;
  DWORD dwTimeDiv;
};

struct MIDIPROPTEMPO {
  DWORD cbStruct;
  DWORD dwTempo;
};

// ---------------------------------------------------------------------------
// The callback thread's queue. A player's thread waits on one of these; a
// stream opened with CALLBACK_THREAD and the queue's handle as its callback
// posts MM_MOM_POSITIONCB to it, with the MIDIHDR in lParam.

struct MidiCallbackQueue;
typedef MidiCallbackQueue *HMIDICBQ;

HMIDICBQ MidiCallbackQueueCreate();
// The queue must no longer be posted to (its stream closed, its thread ended).
void MidiCallbackQueueDestroy(HMIDICBQ q);
BOOL MidiCallbackPost(HMIDICBQ q, UINT message, WPARAM wParam, LPARAM lParam);
// Waits for the next message; FALSE when it is WM_QUIT.
BOOL MidiCallbackGet(HMIDICBQ q, MSG *pMsg);
// Tests: returns once every message posted so far has been taken and handled
// (its taker came back for the next one).
void MidiCallbackWaitIdle(HMIDICBQ q);

// ---------------------------------------------------------------------------
// Streams.

MMRESULT midiStreamOpen(HMIDISTRM *phStream, UINT *puDeviceID, DWORD cMidi, DWORD_PTR dwCallback,
                        DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT midiStreamClose(HMIDISTRM h);
MMRESULT midiStreamProperty(HMIDISTRM h, BYTE *lpPropData, DWORD dwProperty);
MMRESULT midiStreamOut(HMIDISTRM h, MIDIHDR *hdr, UINT cbHdr);
MMRESULT midiStreamRestart(HMIDISTRM h);
MMRESULT midiStreamPause(HMIDISTRM h);
// Stops, returns every queued header (DONE set, INQUEUE cleared) and rewinds the time to 0.
MMRESULT midiStreamStop(HMIDISTRM h);
MMRESULT midiOutPrepareHeader(HMIDIOUT h, MIDIHDR *hdr, UINT cbHdr);
MMRESULT midiOutUnprepareHeader(HMIDIOUT h, MIDIHDR *hdr, UINT cbHdr);
// Silences every note and returns every queued header.
MMRESULT midiOutReset(HMIDIOUT h);
// The text of a multimedia error code.
BOOL mciGetErrorStringA(DWORD err, char *text, UINT cchText);

// ---------------------------------------------------------------------------
// Where the events go.

struct MidiTimedEvent {
  int nOffset = 0;           // frame within the block being mixed
  int64_t nStreamFrame = 0;  // frames since the stream's time 0 (pauses excluded)
  DWORD dwShort = 0;         // short message (status | data1 << 8 | data2 << 16)
  std::vector<BYTE> longMsg; // a long message's bytes instead, when not empty
  bool bAllOff = false;      // every note off (stop, pause, reset)
};

class MidiSink {
public:
  virtual ~MidiSink() = default;
  // Adds `frames` stereo frames into out, applying the events at their offsets
  // (in order; offsets never decrease). Called with AudioLock() held.
  virtual void Render(float *out, int frames, const std::vector<MidiTimedEvent> &events) = 0;
};

// Keeps every event it is given; renders nothing.
class MidiRecordingSink : public MidiSink {
public:
  void Render(float *out, int frames, const std::vector<MidiTimedEvent> &events) override;
  // Copies of what arrived so far, under the audio lock.
  std::vector<MidiTimedEvent> Events();
  void Clear();

private:
  std::vector<MidiTimedEvent> m_Events;
};

// Tests: events go to this sink instead of the synthesiser; null goes back.
void MidiSetTestSink(MidiSink *sink);
// Why music is silent ("" when the synthesiser has a soundfont). Valid after a stream was opened.
std::string MidiSynthStatus();
// The soundfont the synthesiser loaded, "" when none.
std::string MidiSoundFontPath();
