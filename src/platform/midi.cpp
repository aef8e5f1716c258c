/*
 * Plays queued buffers of timed MIDI events on the audio mixer's timeline. midiStreamOut() appends
 * prepared headers to a stream, and once midiStreamRestart() has set it running, each
 * MidiEngine::Mix() lets the streams pick out the events that fall in the block, sorts them by
 * frame and hands them to one sink: the test sink if set, else FluidSynth. Events flagged for a
 * callback are posted to a MidiCallbackQueue, which another thread empties. Streams and engine are
 * shared with the mixer under AudioLock(), while the callback queue has a lock of its own.
 */
#include "platform/midi.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/audio.h"

// ---------------------------------------------------------------------------
// Callback queue

struct MidiCallbackQueue {
  std::mutex lock;
  std::condition_variable cv;
  std::deque<MSG> messages;
  bool bBusy = false; // the taker is handling a message it got
};

HMIDICBQ MidiCallbackQueueCreate() { return new MidiCallbackQueue; }

void MidiCallbackQueueDestroy(HMIDICBQ q) { delete q; }

BOOL MidiCallbackPost(HMIDICBQ q, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!q) return FALSE;
  std::lock_guard<std::mutex> g(q->lock);
  MSG m{};
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  q->messages.push_back(m);
  // The taker and MidiCallbackWaitIdle() sleep on the same condition variable, so waking just one
  // could wake the wrong one and leave the message lying.
  q->cv.notify_all();
  return TRUE;
}

// Blocks without a time limit until a message arrives. FALSE also comes back at once for a null
// argument.
BOOL MidiCallbackGet(HMIDICBQ q, MSG *pMsg) {
  if (!q || !pMsg) return FALSE;
  std::unique_lock<std::mutex> g(q->lock);
  // Coming back for more is the sign that the previous message is fully handled, so an idle waiter
  // is woken before this thread goes to sleep.
  q->bBusy = false;
  q->cv.notify_all();
  q->cv.wait(g, [q] { return !q->messages.empty(); });
  *pMsg = q->messages.front();
  q->messages.pop_front();
  // After WM_QUIT the taker never comes back: it counts as idle.
  q->bBusy = pMsg->message != WM_QUIT;
  if (!q->bBusy) q->cv.notify_all();
  return pMsg->message != WM_QUIT;
}

// An empty queue is not enough, as the last message may still be in work; bBusy covers that time.
// The taker must not call this while handling a message: only its own next MidiCallbackGet()
// clears bBusy, so it would wait for itself.
void MidiCallbackWaitIdle(HMIDICBQ q) {
  if (!q) return;
  std::unique_lock<std::mutex> g(q->lock);
  q->cv.wait(g, [q] { return q->messages.empty() && !q->bBusy; });
}

// ---------------------------------------------------------------------------
// Sinks

void MidiRecordingSink::Render(float *, int, const std::vector<MidiTimedEvent> &events) {
  // Takes no lock because the caller of Render() already holds AudioLock(), which Events() and
  // Clear() take themselves.
  m_Events.insert(m_Events.end(), events.begin(), events.end());
}

std::vector<MidiTimedEvent> MidiRecordingSink::Events() {
  std::lock_guard<std::mutex> g(AudioLock());
  return m_Events;
}

void MidiRecordingSink::Clear() {
  std::lock_guard<std::mutex> g(AudioLock());
  m_Events.clear();
}

namespace {

// Tried in this order; SynthSink::Create() stops at the first one that loads.
const char *const kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

void QuietLog(int, const char *, void *) {}

// FluidSynth with the first General MIDI soundfont found.
class SynthSink : public MidiSink {
public:
  // On failure nothing is freed here: whatever was created stays in the members for the
  // destructor, so the caller just deletes the object. On success status is emptied and path names
  // the loaded file.
  bool Create(int rate, std::string &status, std::string &path) {
    fluid_set_log_function(FLUID_WARN, QuietLog, nullptr);
    fluid_set_log_function(FLUID_INFO, QuietLog, nullptr);
    fluid_set_log_function(FLUID_DBG, QuietLog, nullptr);
    m_pSettings = new_fluid_settings();
    if (!m_pSettings) return Fail(status, "the synthesiser could not be set up");
    fluid_settings_setnum(m_pSettings, "synth.sample-rate", rate);
    // Switches off FluidSynth's own locking. That relies on Render() running under AudioLock() and
    // on no other thread reaching the object during Create() or deletion.
    fluid_settings_setint(m_pSettings, "synth.threadsafe-api", 0);
    m_pSynth = new_fluid_synth(m_pSettings);
    if (!m_pSynth) return Fail(status, "the synthesiser could not be created");
    for (const char *sf : kSoundFonts) {
      if (fluid_is_soundfont(sf) && fluid_synth_sfload(m_pSynth, sf, 1) != FLUID_FAILED) {
        path = sf;
        m_nRate = rate;
        status.clear();
        return true;
      }
    }
    std::string names;
    for (const char *sf : kSoundFonts) names += std::string(names.empty() ? "" : ", ") + sf;
    return Fail(status, "no General MIDI soundfont (looked for " + names + "): music is silent");
  }

  ~SynthSink() override {
    // The synthesiser uses the settings, so it has to go first.
    if (m_pSynth) delete_fluid_synth(m_pSynth);
    if (m_pSettings) delete_fluid_settings(m_pSettings);
  }

  int Rate() const { return m_nRate; }

  // Cuts the block at the event offsets, so each event takes effect on its own frame. With 512
  // frames and events at 100 and 300 it writes 0-99, applies the first, writes 100-299, applies
  // the second and writes 300-511.
  void Render(float *out, int frames, const std::vector<MidiTimedEvent> &events) override {
    int at = 0;
    for (const MidiTimedEvent &e : events) {
      // The lower bound is the frame already reached, so an offset that lies behind is applied now
      // and the length is never negative.
      int until = std::clamp(e.nOffset, at, frames);
      Write(out, at, until - at);
      at = until;
      Apply(e);
    }
    Write(out, at, frames - at);
  }

private:
  bool Fail(std::string &status, const std::string &why) {
    status = why;
    return false;
  }

  // Mixes n frames into the interleaved stereo buffer from frame `at`, adding to what is there.
  // The work goes in pieces of at most 512 frames, the size of m_Left and m_Right: 1200 frames
  // become 512, 512 and 176.
  void Write(float *out, int at, int n) {
    while (n > 0) {
      int k = std::min(n, (int)sizeof m_Left / (int)sizeof m_Left[0]);
      fluid_synth_write_float(m_pSynth, k, m_Left, 0, 1, m_Right, 0, 1);
      for (int i = 0; i < k; ++i) {
        out[2 * (at + i)] += m_Left[i];
        out[2 * (at + i) + 1] += m_Right[i];
      }
      at += k;
      n -= k;
    }
  }

  // The kinds are tested in order: all notes off, then a long message, and a short one only when
  // longMsg is empty.
  void Apply(const MidiTimedEvent &e) {
    if (e.bAllOff) {
      // Channel -1 means every channel.
      fluid_synth_all_notes_off(m_pSynth, -1);
      return;
    }
    if (!e.longMsg.empty()) {
      const std::vector<BYTE> &b = e.longMsg;
      if (b[0] != 0xF0 || b.size() < 2) return;
      // FluidSynth wants the body of a system exclusive message without its F0 and F7 frame. F0 7E
      // 7F 09 01 F7 has 6 bytes, so n is 4 and the body starts at 7E.
      int n = (int)b.size() - 1 - (b.back() == 0xF7 ? 1 : 0);
      if (n > 0) fluid_synth_sysex(m_pSynth, (const char *)b.data() + 1, n, nullptr, nullptr, nullptr, 0);
      return;
    }
    int status = e.dwShort & 0xFF, ch = status & 0x0F;
    // The data bytes sit above the status byte: 0x007F3C90 is a note on for channel 0 with key
    // 0x3C and velocity 0x7F. The masks keep both in MIDI's range of 0 to 127.
    int d1 = (e.dwShort >> 8) & 0x7F, d2 = (e.dwShort >> 16) & 0x7F;
    switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(m_pSynth, ch, d1); break;
    case 0x90: fluid_synth_noteon(m_pSynth, ch, d1, d2); break;
    case 0xA0: fluid_synth_key_pressure(m_pSynth, ch, d1, d2); break;
    case 0xB0: fluid_synth_cc(m_pSynth, ch, d1, d2); break;
    case 0xC0: fluid_synth_program_change(m_pSynth, ch, d1); break;
    case 0xD0: fluid_synth_channel_pressure(m_pSynth, ch, d1); break;
    // Pitch bend has 14 bits, low seven first: d1 = 0 and d2 = 0x40 give 8192, the centre
    // position.
    case 0xE0: fluid_synth_pitch_bend(m_pSynth, ch, d1 | d2 << 7); break;
    default: break; // system messages (the end-of-track marker among them) are not for the synthesiser
    }
  }

  fluid_settings_t *m_pSettings = nullptr;
  fluid_synth_t *m_pSynth = nullptr;
  int m_nRate = 0;
  float m_Left[512], m_Right[512];
};

} // namespace

// ---------------------------------------------------------------------------
// Streams

struct MidiStream {
  HMIDICBQ hCallback = nullptr;
  // Ticks per quarter note, or an SMPTE format when bit 15 is set; FramesPerTick() tells them
  // apart.
  DWORD dwTimeDiv = 96;
  DWORD dwTempo = 500000; // microseconds per quarter note
  bool bRunning = false;
  std::deque<MIDIHDR *> queue;
  DWORD dwOffset = 0;     // next event within the front header
  int64_t nFrame = 0;     // stream time in mixer frames
  int64_t nTick = 0;      // tick of the last event played
  int64_t nSegTick = 0;   // tick and frame where the current tempo began
  double dSegFrame = 0;
  // Set by pause and stop, and turned into an event by the next Collect(), since only the mixer's
  // pass reaches the sink.
  bool bAllOffPending = false;

  // Length of one tick in mixer frames, not rounded. With 96 ticks per quarter, a tempo of 500000
  // and a rate of 48000, that is 500000 * 48000 / (96 * 1e6) = 250. A zero divisor gives 0, which
  // puts later events on the segment's start instead of dividing by zero.
  double FramesPerTick() const {
    double rate = AudioRate();
    if (dwTimeDiv & 0x8000) {
      // SMPTE: the high byte is the negated frame rate, the low byte the ticks per frame, and the
      // tempo plays no part. 0xE728 means 25 * 40 = 1000 ticks a second, or 48 mixer frames per
      // tick at 48000. The value 29 stands for 29.97.
      int fps = -(int8_t)(dwTimeDiv >> 8);
      double perSecond = (fps == 29 ? 29.97 : fps) * (double)(dwTimeDiv & 0xFF);
      return perSecond > 0 ? rate / perSecond : 0;
    }
    DWORD div = dwTimeDiv & 0x7FFF;
    return div ? (double)dwTempo * rate / (div * 1e6) : 0;
  }

  // Counts from the start of the current tempo segment rather than adding up rounded steps, so
  // rounding errors do not pile up over a long piece.
  double FrameOfTick(int64_t tick) const { return dSegFrame + (double)(tick - nSegTick) * FramesPerTick(); }

  // Every queued header goes back to its owner, and time starts again at 0.
  void ReturnHeaders() {
    for (MIDIHDR *h : queue) h->dwFlags = (h->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    queue.clear();
    dwOffset = 0;
  }

  // Frame, tick and segment start must go back together, because FrameOfTick() relates them to
  // each other. The tempo returns to its default, but the time division stays as set.
  void Rewind() {
    ReturnHeaders();
    nFrame = nTick = nSegTick = 0;
    dSegFrame = 0;
    dwTempo = 500000;
  }

  void FinishFront(std::vector<MIDIHDR *> &doneOut) {
    MIDIHDR *h = queue.front();
    queue.pop_front();
    // The offset belongs to the front header, so it has to restart whenever the front changes.
    dwOffset = 0;
    h->dwFlags = (h->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    doneOut.push_back(h);
  }

  void Collect(int frames, std::vector<MidiTimedEvent> &events);
};

namespace {

// The single mixer source for all open streams. They share one sink, and so the same sixteen MIDI
// channels.
struct MidiEngine : AudioSource {
  std::vector<MidiStream *> streams;
  // Not owned; while set, it takes the place of pSynth.
  MidiSink *pTestSink = nullptr;
  SynthSink *pSynth = nullptr;
  std::string status;
  // Path of the loaded soundfont, empty before the first attempt, or "-" after a failed one, which
  // keeps midiStreamOpen() from trying again.
  std::string soundFont;
  bool bAdded = false;
  std::vector<MidiTimedEvent> events;

  void Mix(float *out, int frames) override {
    events.clear();
    for (MidiStream *s : streams) s->Collect(frames, events);
    // Each stream appends its events in one run, but Render() needs rising offsets across all of
    // them. The sort must be stable so that events on the same frame keep their order, such as a
    // program change before its note.
    std::stable_sort(events.begin(), events.end(),
                     [](const MidiTimedEvent &a, const MidiTimedEvent &b) { return a.nOffset < b.nOffset; });
    MidiSink *sink = pTestSink ? pTestSink : static_cast<MidiSink *>(pSynth);
    // Without a sink the streams have still been advanced above, so headers return and callbacks
    // are posted even when music is silent.
    if (sink) sink->Render(out, frames, events);
  }
};

MidiEngine &Engine() {
  static MidiEngine *s_Engine = new MidiEngine; // outlives the device thread
  return *s_Engine;
}

std::mutex s_SynthLock; // creating the synthesiser happens outside the audio lock

// The event buffer is a plain char array with no promise of alignment, hence the copy.
DWORD ReadU32(const char *p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

} // namespace

// Takes the events due within the next `frames` frames and moves the stream's time on. A record is
// three 32-bit words (delta ticks, stream id, event), followed for long events by their data
// padded to a multiple of four bytes. The stream id is not read. AudioLock() must be held.
void MidiStream::Collect(int frames, std::vector<MidiTimedEvent> &events) {
  // Comes before the bRunning test because pause and stop have already cleared that flag, and the
  // notes must still end.
  if (bAllOffPending) {
    MidiTimedEvent e;
    e.nStreamFrame = nFrame;
    e.bAllOff = true;
    events.push_back(e);
    bAllOffPending = false;
  }
  if (!bRunning) return;
  std::vector<MIDIHDR *> done;
  while (!queue.empty()) {
    MIDIHDR *h = queue.front();
    DWORD used = std::min(h->dwBytesRecorded, h->dwBufferLength);
    // The sum is made in 64 bits so it cannot wrap. An empty header, or one with fewer than 12
    // bytes left, goes straight back to its owner.
    if ((uint64_t)dwOffset + 12 > used) {
      FinishFront(done);
      continue;
    }
    const char *p = h->lpData + dwOffset;
    DWORD delta = ReadU32(p), ev = ReadU32(p + 8);
    DWORD size = 12;
    // The length is rounded up to whole words: 5 data bytes take 8, making a record of 20.
    if (ev & MEVT_F_LONG) size += (MEVT_EVENTPARM(ev) + 3) & ~3u;
    if ((uint64_t)dwOffset + size > used) { // a record cut off by the buffer's end ends the buffer
      FinishFront(done);
      continue;
    }
    int64_t tick = nTick + delta;
    double at = FrameOfTick(tick);
    int64_t rel = std::llround(at) - nFrame;
    // Neither nTick nor dwOffset has moved yet, so the same record is read again next time. An
    // event 700 frames ahead of a 512-frame block is then found at 188.
    if (rel >= frames) break;
    // An event can already be overdue, for instance when its buffer was queued after the previous
    // one had run dry, since nFrame runs on meanwhile. It plays at the start of the block.
    rel = std::max<int64_t>(rel, 0);
    DWORD eventOffset = dwOffset;
    nTick = tick;
    dwOffset += size;
    if (ev & MEVT_F_LONG) {
      MidiTimedEvent e;
      e.nOffset = (int)rel;
      e.nStreamFrame = nFrame + rel;
      e.longMsg.assign(p + 12, p + 12 + MEVT_EVENTPARM(ev));
      // An empty long message is dropped, because a sink would take an event without bytes for a
      // short message.
      if (!e.longMsg.empty()) events.push_back(std::move(e));
    } else if (MEVT_EVENTTYPE(ev) == MEVT_SHORTMSG) {
      MidiTimedEvent e;
      e.nOffset = (int)rel;
      e.nStreamFrame = nFrame + rel;
      e.dwShort = MEVT_EVENTPARM(ev);
      events.push_back(std::move(e));
    } else if (MEVT_EVENTTYPE(ev) == MEVT_TEMPO && MEVT_EVENTPARM(ev) != 0) {
      // A new tempo segment starts at this event, whose frame was still worked out with the old
      // tempo. In the 250-frame example, a tempo of 250000 at tick 96 sets dSegFrame to 24000, and
      // tick 192 then falls on 24000 + 96 * 125 = 36000.
      dSegFrame = at;
      nSegTick = tick;
      dwTempo = MEVT_EVENTPARM(ev);
    }
    // The header is finished together with its last record, not when the next event comes due, so
    // a callback on that record already finds it marked done.
    bool bLast = dwOffset + 12 > used;
    if (bLast) FinishFront(done);
    if (ev & MEVT_F_CALLBACK) {
      // The header is back with its owner before the owner hears of the event.
      h->dwOffset = eventOffset;
      if (hCallback) MidiCallbackPost(hCallback, MM_MOM_POSITIONCB, (WPARAM)this, (LPARAM)h);
    }
  }
  // Time runs on even with an empty queue; a paused stream returned earlier and stands still.
  nFrame += frames;
}

// The new stream is stopped, and silent until midiStreamRestart(). Arguments are checked before
// AudioAcquire(), so the early returns have nothing to release; midiStreamClose() does the
// matching AudioRelease().
MMRESULT midiStreamOpen(HMIDISTRM *phStream, UINT *puDeviceID, DWORD cMidi, DWORD_PTR dwCallback, DWORD_PTR,
                        DWORD fdwOpen) {
  if (!phStream) return MMSYSERR_INVALPARAM;
  *phStream = nullptr;
  if (cMidi != 1) return MMSYSERR_INVALPARAM;
  if (puDeviceID && *puDeviceID != MIDI_MAPPER && *puDeviceID != 0) return MMSYSERR_BADDEVICEID;
  // The flag and the callback must agree: a queue handle with CALLBACK_THREAD, zero without it.
  if ((fdwOpen & CALLBACK_THREAD) ? dwCallback == 0 : dwCallback != 0) return MMSYSERR_INVALPARAM;
  AudioAcquire();
  MidiEngine &eng = Engine();
  {
    std::lock_guard<std::mutex> g(s_SynthLock);
    bool bTest;
    {
      std::lock_guard<std::mutex> a(AudioLock());
      bTest = eng.pTestSink != nullptr;
    }
    // Built on first use and again when the mixer's rate has changed, as a synthesiser is tied to
    // one rate. These fields change only under s_SynthLock, so reading them here needs no audio
    // lock.
    if (!bTest && (!eng.pSynth || eng.pSynth->Rate() != AudioRate()) && eng.soundFont != "-") {
      auto *synth = new SynthSink;
      std::string status, path;
      bool ok = synth->Create(AudioRate(), status, path);
      SynthSink *old;
      {
        std::lock_guard<std::mutex> a(AudioLock());
        old = eng.pSynth;
        eng.pSynth = ok ? synth : nullptr;
        eng.status = status;
        eng.soundFont = ok ? path : "-"; // no soundfont now: none later either
      }
      // Deleted only after the swap, when Mix() can no longer reach it, and outside the audio
      // lock.
      delete old;
      if (!ok) delete synth;
    }
  }
  auto *s = new MidiStream;
  s->hCallback = (fdwOpen & CALLBACK_THREAD) ? reinterpret_cast<HMIDICBQ>(dwCallback) : nullptr;
  {
    std::lock_guard<std::mutex> a(AudioLock());
    eng.streams.push_back(s);
  }
  AudioAddSource(&eng);
  *phStream = s;
  return MMSYSERR_NOERROR;
}

namespace {

// Compares the pointer without following it, so a handle already closed is merely not found. Call
// with AudioLock() held.
bool IsOpen(HMIDISTRM h) {
  const std::vector<MidiStream *> &v = Engine().streams;
  return h && std::find(v.begin(), v.end(), h) != v.end();
}

} // namespace

MMRESULT midiStreamClose(HMIDISTRM h) {
  MidiEngine &eng = Engine();
  bool bLast;
  {
    std::lock_guard<std::mutex> a(AudioLock());
    if (!IsOpen(h)) return MMSYSERR_INVALHANDLE;
    h->ReturnHeaders();
    // Once out of the list, no later Mix() or handle check finds the stream, which is what allows
    // deleting it after the lock is released.
    eng.streams.erase(std::remove(eng.streams.begin(), eng.streams.end(), h), eng.streams.end());
    bLast = eng.streams.empty();
  }
  if (bLast) AudioRemoveSource(&eng);
  delete h;
  AudioRelease();
  return MMSYSERR_NOERROR;
}

MMRESULT midiStreamProperty(HMIDISTRM h, BYTE *lpPropData, DWORD dwProperty) {
  std::lock_guard<std::mutex> a(AudioLock());
  if (!IsOpen(h)) return MMSYSERR_INVALHANDLE;
  if (!lpPropData) return MMSYSERR_INVALPARAM;
  bool bSet = dwProperty & MIDIPROP_SET, bGet = dwProperty & MIDIPROP_GET;
  // Exactly one of set and get must be given; both or neither is refused.
  if (bSet == bGet) return MMSYSERR_INVALFLAG;
  if (dwProperty & MIDIPROP_TIMEDIV) {
    auto *p = reinterpret_cast<MIDIPROPTIMEDIV *>(lpPropData);
    if (p->cbStruct != sizeof(MIDIPROPTIMEDIV)) return MMSYSERR_INVALPARAM;
    if (bGet) {
      p->dwTimeDiv = h->dwTimeDiv;
      return MMSYSERR_NOERROR;
    }
    if ((p->dwTimeDiv & 0xFFFF) == 0 || p->dwTimeDiv > 0xFFFF) return MMSYSERR_INVALPARAM;
    // The segment is moved up to the last event played before the division changes, while
    // FrameOfTick() still uses the old value. Ticks already played keep their frames.
    h->dSegFrame = h->FrameOfTick(h->nTick);
    h->nSegTick = h->nTick;
    h->dwTimeDiv = p->dwTimeDiv;
    return MMSYSERR_NOERROR;
  }
  if (dwProperty & MIDIPROP_TEMPO) {
    auto *p = reinterpret_cast<MIDIPROPTEMPO *>(lpPropData);
    if (p->cbStruct != sizeof(MIDIPROPTEMPO)) return MMSYSERR_INVALPARAM;
    if (bGet) {
      p->dwTempo = h->dwTempo;
      return MMSYSERR_NOERROR;
    }
    if (p->dwTempo == 0) return MMSYSERR_INVALPARAM;
    // As with the division, the change counts from the last event played. If that was tick 96 at
    // frame 24000 and a tick grows from 250 to 500 frames, tick 192 moves from 48000 to 72000.
    h->dSegFrame = h->FrameOfTick(h->nTick);
    h->nSegTick = h->nTick;
    h->dwTempo = p->dwTempo;
    return MMSYSERR_NOERROR;
  }
  return MMSYSERR_INVALPARAM;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT h, MIDIHDR *hdr, UINT cbHdr) {
  std::lock_guard<std::mutex> a(AudioLock());
  if (!IsOpen(h)) return MMSYSERR_INVALHANDLE;
  if (!hdr || cbHdr < sizeof(MIDIHDR) || !hdr->lpData || hdr->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  hdr->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT h, MIDIHDR *hdr, UINT cbHdr) {
  std::lock_guard<std::mutex> a(AudioLock());
  if (!IsOpen(h)) return MMSYSERR_INVALHANDLE;
  if (!hdr || cbHdr < sizeof(MIDIHDR)) return MMSYSERR_INVALPARAM;
  // A queued header is still read by Collect(), so its owner may not take it back yet.
  if (hdr->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  hdr->dwFlags &= ~MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

// Queues the header itself, not a copy: it and its data must stay alive and unchanged until
// MHDR_INQUEUE is cleared. The same flag keeps a header from being queued twice.
MMRESULT midiStreamOut(HMIDISTRM h, MIDIHDR *hdr, UINT cbHdr) {
  std::lock_guard<std::mutex> a(AudioLock());
  if (!IsOpen(h)) return MMSYSERR_INVALHANDLE;
  if (!hdr || cbHdr < sizeof(MIDIHDR) || hdr->dwBytesRecorded > hdr->dwBufferLength) return MMSYSERR_INVALPARAM;
  if (!(hdr->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (hdr->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  hdr->dwFlags = (hdr->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE | MHDR_ISSTRM;
  h->queue.push_back(hdr);
  return MMSYSERR_NOERROR;
}

MMRESULT midiStreamRestart(HMIDISTRM h) {
  std::lock_guard<std::mutex> a(AudioLock());
  if (!IsOpen(h)) return MMSYSERR_INVALHANDLE;
  h->bRunning = true;
  return MMSYSERR_NOERROR;
}

MMRESULT midiStreamPause(HMIDISTRM h) {
  std::lock_guard<std::mutex> a(AudioLock());
  if (!IsOpen(h)) return MMSYSERR_INVALHANDLE;
  // A stream already paused has no notes left to end, so a second pause sends nothing.
  if (h->bRunning) h->bAllOffPending = true;
  h->bRunning = false;
  return MMSYSERR_NOERROR;
}

// Unlike pause, this asks for all notes off even when the stream is not running. As the time is
// rewound first, that event carries stream frame 0.
MMRESULT midiStreamStop(HMIDISTRM h) {
  std::lock_guard<std::mutex> a(AudioLock());
  if (!IsOpen(h)) return MMSYSERR_INVALHANDLE;
  h->bRunning = false;
  h->bAllOffPending = true;
  h->Rewind();
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutReset(HMIDIOUT h) { return midiStreamStop(h); }

BOOL mciGetErrorStringA(DWORD err, char *text, UINT cchText) {
  static const struct {
    DWORD code;
    const char *text;
  } kTexts[] = {
      {MMSYSERR_NOERROR, "エラーはありません。"},
      {MMSYSERR_ERROR, "不明なエラーが発生しました。"},
      {MMSYSERR_BADDEVICEID, "デバイス ID が範囲外です。"},
      {MMSYSERR_NOTENABLED, "ドライバを有効にできませんでした。"},
      {MMSYSERR_INVALHANDLE, "デバイス ハンドルが無効です。"},
      {MMSYSERR_NODRIVER, "ドライバがインストールされていません。"},
      {MMSYSERR_NOMEM, "メモリが不足しています。"},
      {MMSYSERR_INVALFLAG, "フラグが無効です。"},
      {MMSYSERR_INVALPARAM, "パラメータが無効です。"},
      {MIDIERR_UNPREPARED, "ヘッダーが準備されていません。"},
      {MIDIERR_STILLPLAYING, "バッファがまだ再生中です。"},
      {MIDIERR_NOTREADY, "デバイスの準備ができていません。"},
  };
  if (!text || cchText == 0) return FALSE;
  const char *found = nullptr;
  for (const auto &t : kTexts)
    if (t.code == err) found = t.text;
  // An unknown code still fills the buffer with a text showing its number, but the result is
  // FALSE.
  if (!found) {
    std::snprintf(text, cchText, "不明なエラーです (%u)。", (unsigned)err);
    return FALSE;
  }
  std::snprintf(text, cchText, "%s", found);
  return TRUE;
}

// The sink must outlive its use here: Mix() calls it until another sink or null is set.
void MidiSetTestSink(MidiSink *sink) {
  std::lock_guard<std::mutex> a(AudioLock());
  Engine().pTestSink = sink;
}

std::string MidiSynthStatus() {
  std::lock_guard<std::mutex> a(AudioLock());
  return Engine().pTestSink ? std::string() : Engine().status;
}

std::string MidiSoundFontPath() {
  std::lock_guard<std::mutex> a(AudioLock());
  return Engine().soundFont == "-" ? std::string() : Engine().soundFont;
}
