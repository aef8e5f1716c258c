// Background music: five music slots, each with an Ogg and a MIDI file name;
// the file's extension picks the player, and only one kind sounds at a time.
#pragma once

#include "core/containers.h"
#include "media/sound/midi_player.h"
#include "platform/vox.h"

#define BGM_OGG_NAME_SIZE 260
#define BGM_MIDI_NAME_SIZE 264
#define BGM_SLOTS 5

// The Ogg players of the player library.
class cVox {
public:
  cVox();
  ~cVox();
  cVox(const cVox &) = delete;
  cVox &operator=(const cVox &) = delete;

  int Init();
  int Create(int n);
  int Play(int index, const char *path, int bLoop);
  void Stop();
  void Release();

  IVox **m_lpPlayers;
  int m_nCount;
  int m_nCurrent;
  HMODULE m_hVox;
  CREATEVOX m_lpCreateVox;
};

class cBgm {
public:
  ~cBgm();

  int Init(int channels, char *lpOggName, char *lpMidiName, int slots);
  int Resize(int channels);
  int SetFile(int slot, const char *path);
  int Play(int channel, int slot, int bLoop, int bPauseMidi, int bForce);
  void Stop();
  void Release();

  int m_bInit = 0;
  cVox m_Vox;
  char *m_lpOggName = nullptr;
  cMidiSet m_MidiSet;
  char *m_lpMidiName = nullptr;
  int m_nCurrent = -1;
  cVector<int> m_nKind;        // per slot: 0 try Ogg then MIDI, 1 Ogg, 2 MIDI
  cVector<int> m_nChannelKind; // per channel: 0 nothing, 1 Ogg, 2 MIDI

private:
  bool SlotOk(int slot) const { return slot >= 0 && slot < (int)m_nKind.size(); }
};

extern cBgm g_Bgm;
// The initial name tables, slot order: title, world map, challenge, options, stage.
extern char g_BgmOggNames[BGM_SLOTS][BGM_OGG_NAME_SIZE];
extern char g_BgmMidiNames[BGM_SLOTS][BGM_MIDI_NAME_SIZE];

// The core's error boxes, set by the program at start; unset, the text goes to the report log
// (and running out of memory also asks the main window to close).
extern void (*g_pfnBgmErrBox)(const char *text);
extern void (*g_pfnBgmNoMemory)();
