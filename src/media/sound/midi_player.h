// Plays a MIDI file's image through a MIDI stream, a buffer at a time, kept
// going by a callback thread of its own; cMidiSet holds one per music channel.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "core/containers.h"
#include "media/sound/midi_file.h"
#include "platform/midi.h"

class cMidiPlayer : public cMidiFile {
public:
  explicit cMidiPlayer(const char *path);
  ~cMidiPlayer() override;

  bool Open();
  void Restart(int bLoop);
  void Stop(int bPause);
  void QueueNext();
  // Converts events from source into the header's buffer; the source bytes consumed.
  DWORD FillBuffer(const BYTE *source, MIDIHDR *header);

  int m_nBuffer = 0;
  int m_nBuffers = 2;
  HMIDISTRM m_hStream = nullptr;
  MIDIHDR *m_lpHeaders = nullptr;
  DWORD m_dwBufferSize = MIDI_BUFFER_SIZE;
  DWORD m_nPos = MIDI_IMAGE_EVENTS;
  int m_nState = 0; // 0 stopped, 1 playing, 2 paused
  std::thread m_hThread;
  int m_bLoop = 0;

  // Tests: returns once the callback thread has handled everything the stream sent so far.
  void WaitCallbacks();

private:
  void CallbackLoop();
  void RestartLocked(int bLoop);
  void StopLocked(int bPause);
  void QueueNextLocked();
  void Check(MMRESULT r, const char *what);
  bool WholeTrackQueued() const { return m_nPos >= MIDI_IMAGE_EVENTS + ImageTrackLength(); }

  // The UI thread and the callback thread both move the position, buffer and state.
  std::mutex m_Lock;
  HMIDICBQ m_hCallback = nullptr;
  std::atomic<bool> m_bClosing{false};
};

class cMidiSet {
public:
  ~cMidiSet();
  // Replaces every player by one for path on the channel and plays it; 0 when it cannot play.
  int Play(int channel, const char *path, int bLoop);
  void Stop(int bPause);
  // Deletes every player; the vector keeps its size with empty entries.
  void DeletePlayers();
  // Deletes every player and sizes the vector (0 empties it).
  void Resize(int n);

  cVector<cMidiPlayer *> m_Players;
};
