/*
 * Streams the rebuilt image to the Windows MIDI stream API through a ring of buffers. Open starts
 * a callback thread and queues the first buffer; the last event of a filled buffer asks for a
 * callback, on which the thread queues the next one. At the end of the track the thread rewinds
 * and, when looping, restarts. Position, ring index and state are shared between that thread and
 * the callers under m_Lock, and the methods ending in Locked expect it to be held. cMidiSet
 * deletes its old players before it creates another.
 */
#include "media/sound/midi_player.h"

#include <cstdlib>
#include <cstring>

#include "core/report.h"

namespace {

// Shared by all players, so a missing synthesizer is reported once and not for each piece.
std::atomic<bool> s_bSynthReported{false};

// memcpy avoids alignment and aliasing trouble when words are stored in a char buffer.
void PutU32(char *p, DWORD v) { std::memcpy(p, &v, 4); }

DWORD GetU32(const char *p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

} // namespace

// ---------------------------------------------------------------------------
// cMidiPlayer

cMidiPlayer::cMidiPlayer(const char *path) : cMidiFile(path) {
  if (m_lpImage) Open();
}

cMidiPlayer::~cMidiPlayer() {
  // The callback thread ends first, so nothing it does can reach a player that is going.
  if (m_hThread.joinable()) {
    // Set before the quit message, so position callbacks still waiting are passed over and queue
    // no more buffers.
    m_bClosing = true;
    MidiCallbackPost(m_hCallback, WM_QUIT, 0, 0);
    // Joined without holding m_Lock, which the thread may need to finish its current message.
    m_hThread.join();
  }
  if (m_hStream) {
    std::lock_guard<std::mutex> g(m_Lock);
    // The reset hands back queued buffers; a header still in the queue cannot be unprepared. The
    // buffer memory is freed only after the stream is closed.
    Check(midiOutReset(m_hStream), "Reset");
    for (int i = 0; i < m_nBuffers; ++i) Check(midiOutUnprepareHeader(m_hStream, &m_lpHeaders[i], sizeof(MIDIHDR)), "Unprepare");
    Check(midiStreamClose(m_hStream), "Close");
    m_hStream = nullptr;
  }
  MidiCallbackQueueDestroy(m_hCallback);
  m_hCallback = nullptr;
  if (m_lpHeaders) {
    for (int i = 0; i < m_nBuffers; ++i) std::free(m_lpHeaders[i].lpData);
    std::free(m_lpHeaders);
    m_lpHeaders = nullptr;
  }
}

void cMidiPlayer::Check(MMRESULT r, const char *what) {
  if (r == MMSYSERR_NOERROR) return;
  char text[512];
  mciGetErrorStringA(r, text, sizeof text);
  Report("Midi %s %s %s", m_strName.c_str(), what, text);
}

bool cMidiPlayer::Open() {
  // Buffers.
  m_nBuffer = 0;
  m_lpHeaders = static_cast<MIDIHDR *>(std::calloc((size_t)m_nBuffers, sizeof(MIDIHDR)));
  if (!m_lpHeaders) return false;
  for (int i = 0; i < m_nBuffers; ++i) {
    m_lpHeaders[i].lpData = static_cast<char *>(std::calloc(1, m_dwBufferSize));
    m_lpHeaders[i].dwBufferLength = m_dwBufferSize;
    m_lpHeaders[i].dwUser = (DWORD_PTR)i;
  }

  // The callback thread, its queue ready before the stream can post to it.
  m_hCallback = MidiCallbackQueueCreate();
  m_hThread = std::thread(&cMidiPlayer::CallbackLoop, this);

  // The stream, paused with the first buffer waiting.
  UINT device = MIDI_MAPPER;
  MMRESULT r = midiStreamOpen(&m_hStream, &device, 1, (DWORD_PTR)m_hCallback, 0, CALLBACK_THREAD);
  if (r != MMSYSERR_NOERROR) {
    Check(r, "Open");
    // The callback thread is already running at this point and goes on until the destructor joins
    // it.
    m_hStream = nullptr;
    // A player whose stream never opened cannot play: it counts as a file not read.
    std::free(m_lpImage);
    m_lpImage = nullptr;
    return false;
  }
  std::string why = MidiSynthStatus();
  if (!why.empty() && !s_bSynthReported.exchange(true)) Report("MIDI音源がありません。音楽は鳴りません。(%s)", why.c_str());

  MIDIPROPTIMEDIV div{};
  div.cbStruct = sizeof div;
  // The division is stored high byte first: 0x01 0xE0 gives 480 ticks per quarter note. It can
  // only be set while the stream is stopped, so this comes before any restart.
  div.dwTimeDiv = (DWORD)(m_lpImage[12] << 8 | m_lpImage[13]);
  Check(midiStreamProperty(m_hStream, reinterpret_cast<BYTE *>(&div), MIDIPROP_SET | MIDIPROP_TIMEDIV), "Property");

  std::lock_guard<std::mutex> g(m_Lock);
  m_nPos = MIDI_IMAGE_EVENTS;
  m_nState = 0;
  QueueNextLocked();
  return true;
}

void cMidiPlayer::QueueNext() {
  std::lock_guard<std::mutex> g(m_Lock);
  QueueNextLocked();
}

void cMidiPlayer::QueueNextLocked() {
  if (!m_lpImage || !m_hStream || WholeTrackQueued()) return;
  MIDIHDR *h = &m_lpHeaders[m_nBuffer];
  // The ring is used in order, so this is its oldest buffer; if the stream still holds it, none is
  // free to refill.
  if (h->dwFlags & MHDR_INQUEUE) return;
  m_nPos += FillBuffer(m_lpImage + m_nPos, h);
  Check(midiOutPrepareHeader(m_hStream, h, sizeof(MIDIHDR)), "Prepare");
  Check(midiStreamOut(m_hStream, h, sizeof(MIDIHDR)), "Out");
  m_nBuffer = (m_nBuffer + 1) % m_nBuffers;
}

// Translates events from source until the buffer is full or the track ends. Each becomes three
// words (delta, stream id, event), with long data after them padded to four bytes. The result
// counts image bytes consumed, not buffer bytes written, since m_nPos advances through the image.
DWORD cMidiPlayer::FillBuffer(const BYTE *source, MIDIHDR *header) {
  const BYTE *end = m_lpImage + MIDI_IMAGE_EVENTS + ImageTrackLength();
  char *out = header->lpData;
  std::memset(out, 0, header->dwBufferLength);
  DWORD used = 0, consumed = 0, carried = 0;
  long last = -1;
  bool bEnd = false;
  const BYTE *p = source;
  while (p < end && !bEnd) {
    DWORD delta;
    int n = ReadVarLen(p, end, &delta);
    if (n == 0) break;
    const BYTE *q = p + n;
    BYTE status = *q;
    DWORD ev, size = 12;
    const BYTE *longData = nullptr;
    DWORD longLen = 0;
    if (status == 0xF0 || status == 0xF7) {
      DWORD d;
      int m = ReadVarLen(q + 1, end, &d);
      longData = q + 1 + m;
      // The added byte is the status, which the file keeps in front of the length: 5 data bytes
      // give longLen 6 and a record of 12 + 8 = 20 bytes.
      longLen = d + 1;
      ev = MEVT_F_LONG | longLen;
      size += (longLen + 3) & ~3u;
      q = longData + d;
    } else if (status == 0xFF) {
      BYTE type = q[1];
      DWORD len;
      int m = ReadVarLen(q + 2, end, &len);
      const BYTE *data = q + 2 + m;
      q = data + len;
      if (type == 0x51 && len == 3) {
        // The three tempo bytes are microseconds per quarter note: 07 A1 20 is 500000, or 120
        // beats a minute.
        ev = (DWORD)MEVT_TEMPO << 24 | (DWORD)data[0] << 16 | (DWORD)data[1] << 8 | data[2];
      } else if (type == 0x2F) {
        // The low bytes hold FF 2F 00, the end event itself, which CallbackLoop recognises to
        // rewind the track.
        ev = MEVT_F_CALLBACK | 0x00002FFF;
        bEnd = true;
      } else {
        // Not for the stream: its time goes to the next event written.
        carried += delta;
        p = q;
        continue;
      }
    } else if (status >= 0xC0 && status <= 0xDF) {
      ev = status | (DWORD)q[1] << 8;
      q += 2;
    } else {
      ev = status | (DWORD)q[1] << 8 | (DWORD)q[2] << 16;
      q += 3;
    }
    // An event that does not fit is left unconsumed, and the next call reads it again for the next
    // buffer.
    if (used + size > header->dwBufferLength) {
      bEnd = false;
      break;
    }
    PutU32(out + used, carried + delta);
    PutU32(out + used + 4, 0);
    PutU32(out + used + 8, ev);
    if (longData) {
      out[used + 12] = (char)status;
      std::memcpy(out + used + 13, longData, longLen - 1);
    }
    carried = 0;
    last = (long)used;
    used += size;
    p = q;
    // Skipped events count as consumed only once an event after them is written,
    // so that their time is never lost at a buffer's end.
    consumed = (DWORD)(p - source);
  }
  // Marks the last event so that the thread refills the ring when it is reached; an end event
  // already carries the flag.
  if (last >= 0 && !bEnd) PutU32(out + last + 8, GetU32(out + last + 8) | MEVT_F_CALLBACK);
  header->dwBytesRecorded = used;
  header->dwFlags = 0;
  header->dwOffset = 0;
  header->lpNext = nullptr;
  header->reserved = 0;
  std::memset(header->dwReserved, 0, sizeof header->dwReserved);
  return consumed;
}

void cMidiPlayer::Restart(int bLoop) {
  std::lock_guard<std::mutex> g(m_Lock);
  RestartLocked(bLoop);
}

void cMidiPlayer::RestartLocked(int bLoop) {
  if (!m_lpImage || !m_hStream) return;
  // Stored before the state test, so a call during playback still changes whether the piece loops.
  m_bLoop = bLoop;
  if (m_nState == 1) return;
  Check(midiStreamRestart(m_hStream), "Restart");
  bool bWasPaused = m_nState == 2;
  m_nState = 1;
  // After a stop one buffer is already queued; a second is added so that the stream has data while
  // the first is refilled. After a pause the queue is still as it was.
  if (!bWasPaused && !WholeTrackQueued()) QueueNextLocked();
}

void cMidiPlayer::Stop(int bPause) {
  std::lock_guard<std::mutex> g(m_Lock);
  StopLocked(bPause);
}

void cMidiPlayer::StopLocked(int bPause) {
  if (!m_lpImage || !m_hStream) return;
  // A full stop empties the stream's queue, goes back to the first event and queues a buffer
  // again, the same state Open leaves behind. A pause keeps queue and position and matters only
  // while playing.
  if (!bPause) {
    Check(midiStreamStop(m_hStream), "Stop");
    m_nState = 0;
    m_nPos = MIDI_IMAGE_EVENTS;
    QueueNextLocked();
  } else if (m_nState == 1) {
    Check(midiStreamPause(m_hStream), "Pause");
    m_nState = 2;
  }
}

void cMidiPlayer::CallbackLoop() {
  MSG msg;
  while (MidiCallbackGet(m_hCallback, &msg)) {
    if (msg.message != MM_MOM_POSITIONCB || m_bClosing) continue;
    std::lock_guard<std::mutex> g(m_Lock);
    auto *h = reinterpret_cast<MIDIHDR *>(msg.lParam);
    if (!h || h->dwOffset + 12 > h->dwBufferLength) continue;
    // dwOffset is where the event that caused the callback starts; its third word is the event.
    DWORD ev = GetU32(h->lpData + h->dwOffset + 8);
    if ((ev & 0x00FFFFFF) == 0x002FFF) {
      // The Locked forms are needed because std::mutex is not recursive and this thread already
      // holds it.
      StopLocked(0);
      if (m_bLoop) RestartLocked(1);
    } else if (!WholeTrackQueued()) {
      QueueNextLocked();
    }
  }
}

void cMidiPlayer::WaitCallbacks() { MidiCallbackWaitIdle(m_hCallback); }

// ---------------------------------------------------------------------------
// cMidiSet

cMidiSet::~cMidiSet() { DeletePlayers(); }

void cMidiSet::DeletePlayers() {
  for (int i = 0; i < (int)m_Players.size(); ++i) {
    delete m_Players.At(i);
    m_Players.At(i) = nullptr;
  }
}

void cMidiSet::Resize(int n) {
  // The set owns its players, and assign would merely drop the pointers.
  DeletePlayers();
  m_Players.assign((size_t)(n > 0 ? n : 0), nullptr);
}

int cMidiSet::Play(int channel, const char *path, int bLoop) {
  Stop(1);
  // Done before the path is checked, so a refused file also ends the previous piece.
  DeletePlayers();
  const char *dot = path ? std::strrchr(path, '.') : nullptr;
  if (!dot || std::strcmp(dot + 1, "mid") != 0) return 0;
  if (m_Players.empty()) return 0;
  cMidiPlayer *&slot = m_Players.At(channel);
  slot = new cMidiPlayer(path);
  // A null image means that the file or the stream failed. The player stays in its slot, where
  // Stop does nothing to it, until the next DeletePlayers.
  if (!slot->m_lpImage) return 0;
  slot->Restart(bLoop);
  return 1;
}

void cMidiSet::Stop(int bPause) {
  for (int i = 0; i < (int)m_Players.size(); ++i)
    if (m_Players.At(i)) m_Players.At(i)->Stop(bPause);
}
