/*
 * Plays one piece of background music at a time, either through an Ogg player from a DLL loaded at
 * run time or through a MIDI player. SetFile derives a kind for each slot from the file's
 * extension, and cBgm::Play uses it to choose the player and to silence the other one. Until Init
 * has succeeded, SetFile and Play return 1 without doing anything. The slot names stay in the
 * caller's tables, which SetFile writes into, so those must outlive the manager's use of them.
 */
#include "media/sound/bgm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/globals.h"
#include "core/err_box.h"
#include "core/report.h"

cBgm g_Bgm;

char g_BgmOggNames[BGM_SLOTS][BGM_OGG_NAME_SIZE] = {
    "bgm\\Title.ogg",
    "bgm\\WorldMap.ogg",
    "bgm\\Challenge.ogg",
    "bgm\\Option.ogg",
    "bgm\\Stage.ogg",
};

char g_BgmMidiNames[BGM_SLOTS][BGM_MIDI_NAME_SIZE] = {
    "bgm\\Title.mid",
    "bgm\\WorldMap.mid",
    "bgm\\Challenge.mid",
    "bgm\\Option.mid",
    "bgm\\Stage.mid",
};

namespace {

void ShowErrBox(const char *text) { ErrBox(text); }

}  // namespace

void (*g_pfnBgmErrBox)(const char *text) = ShowErrBox;
void (*g_pfnBgmNoMemory)() = ErrBoxNoMemory;

namespace {

void ErrBoxText(const char *text) {
  if (g_pfnBgmErrBox) g_pfnBgmErrBox(text);
  else ReportText(text);
}

void NoMemory() {
  if (g_pfnBgmNoMemory) {
    g_pfnBgmNoMemory();
    return;
  }
  ReportText("メモリが不足しています！");
  RequestMainWindowClose();
}

const int kLoopForever = 0x7FFFFFFF;

} // namespace

// ---------------------------------------------------------------------------
// cVox

cVox::cVox() : m_lpPlayers(nullptr), m_nCount(0), m_nCurrent(-1), m_hVox(nullptr), m_lpCreateVox(nullptr) {}

cVox::~cVox() { Release(); }

int cVox::Init() {
  m_hVox = LoadLibraryA("Vox.dll");
  // A missing DLL and a DLL without this export both leave the pointer null and share the error
  // path below.
  m_lpCreateVox = m_hVox ? reinterpret_cast<CREATEVOX>(GetProcAddress(m_hVox, "CreateVox")) : nullptr;
  if (!m_lpCreateVox) {
    ErrBoxText("oggの初期化に失敗！");
    if (m_hVox) FreeLibrary(m_hVox);
    m_hVox = nullptr;
    return 0;
  }
  return 1;
}

int cVox::Create(int n) {
  if (!m_lpCreateVox || n < 0) return 0;
  m_nCount = n;
  // At least one element is requested, since calloc may return null for zero and that would be
  // taken for lack of memory.
  m_lpPlayers = static_cast<IVox **>(std::calloc((size_t)(n > 0 ? n : 1), sizeof(IVox *)));
  if (!m_lpPlayers) {
    m_nCount = 0;
    NoMemory();
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    m_lpPlayers[i] = m_lpCreateVox();
    // The players made so far stay in the array; calloc left the rest null, so Release can skip
    // them.
    if (!m_lpPlayers[i]) {
      NoMemory();
      return 0;
    }
  }
  return 1;
}

int cVox::Play(int index, const char *path, int bLoop) {
  if (!path || !*path) return 0;
  if (index < 0 || index >= m_nCount || !m_lpPlayers || !m_lpPlayers[index]) return 0;
  // Stopped before the load, so a file that fails to load still ends the previous music.
  Stop();
  IVox *p = m_lpPlayers[index];
  p->Reset();
  if (!p->Load(path)) {
    m_nCurrent = -1;
    return 0;
  }
  p->SetLoop(bLoop ? kLoopForever : 0);
  p->Play();
  m_nCurrent = index;
  return 1;
}

void cVox::Stop() {
  if (m_nCurrent == -1) return;
  if (m_lpPlayers && m_nCurrent >= 0 && m_nCurrent < m_nCount && m_lpPlayers[m_nCurrent]) m_lpPlayers[m_nCurrent]->Stop();
  m_nCurrent = -1;
}

// The players are destroyed before the DLL is unloaded, because their code lives in it. Everything
// is then reset, so the destructor can run this again after an explicit call.
void cVox::Release() {
  if (m_lpPlayers) {
    for (int i = 0; i < m_nCount; ++i)
      if (m_lpPlayers[i]) m_lpPlayers[i]->Destroy();
    std::free(m_lpPlayers);
  }
  m_lpPlayers = nullptr;
  m_nCount = 0;
  m_nCurrent = -1;
  if (m_hVox) FreeLibrary(m_hVox);
  m_hVox = nullptr;
  m_lpCreateVox = nullptr;
}

// ---------------------------------------------------------------------------
// cBgm

cBgm::~cBgm() { Release(); }

int cBgm::Init(int channels, char *lpOggName, char *lpMidiName, int slots) {
  m_MidiSet.Resize(0);
  if (!m_Vox.Init()) {
    ECLog("m_Vox.Init失敗！");
    return 0;
  }
  if (!Resize(channels)) {
    m_Vox.Release();
    m_MidiSet.Resize(0);
    return 0;
  }
  m_lpOggName = lpOggName;
  m_lpMidiName = lpMidiName;
  // Kind 0 makes Play try both names of a slot until SetFile settles the kind.
  m_nKind.assign((size_t)(slots > 0 ? slots : 0), 0);
  m_nCurrent = -1;
  // Started only now: a manager whose players could not be made stays inert.
  m_bInit = 1;
  return 1;
}

int cBgm::Resize(int channels) {
  if (channels < 0) channels = 0;
  m_MidiSet.Resize(channels);
  int ok = m_Vox.Create(channels);
  m_nChannelKind.assign((size_t)channels, 0);
  return ok;
}

int cBgm::SetFile(int slot, const char *path) {
  if (!m_bInit) return 1;
  if (!SlotOk(slot) || !path || !m_lpOggName || !m_lpMidiName) return 0;
  // The tables are flat arrays of fixed-size names: slot 2 starts at byte 520 for Ogg and at byte
  // 528 for MIDI.
  char *ogg = m_lpOggName + slot * BGM_OGG_NAME_SIZE;
  char *midi = m_lpMidiName + slot * BGM_MIDI_NAME_SIZE;
  const char *dot = std::strrchr(path, '.');
  if (!dot) {
    ogg[0] = midi[0] = '\0';
    m_nKind.At(slot) = 0;
    return 0;
  }
  const char *ext = dot + 1;
  if (std::strcmp(ext, "mid") == 0 || std::strcmp(ext, "MID") == 0) {
    // Copies the path through its dot and adds a lower-case extension, the only spelling
    // cMidiSet::Play accepts: "a.MID" is stored as "a.mid".
    std::snprintf(midi, BGM_MIDI_NAME_SIZE, "%.*smid", (int)(ext - path), path);
    m_nKind.At(slot) = 2;
    return 1;
  }
  if (std::strcmp(ext, "ogg") == 0 || std::strcmp(ext, "OGG") == 0) {
    std::snprintf(ogg, BGM_OGG_NAME_SIZE, "%s", path);
    m_nKind.At(slot) = 1;
    return 1;
  }
  std::snprintf(ogg, BGM_OGG_NAME_SIZE, "%s", path);
  std::snprintf(midi, BGM_MIDI_NAME_SIZE, "%s", path);
  m_nKind.At(slot) = 0;
  return 0;
}

int cBgm::Play(int channel, int slot, int bLoop, int bPauseMidi, int bForce) {
  if (!m_bInit) return 1;
  // Asking for the current slot again lets it play on from where it is; bForce starts it over.
  if (slot == m_nCurrent && !bForce) return 1;
  if (!SlotOk(slot)) return 0;
  m_nCurrent = slot;
  const char *ogg = m_lpOggName + slot * BGM_OGG_NAME_SIZE;
  const char *midi = m_lpMidiName + slot * BGM_MIDI_NAME_SIZE;
  int kind = m_nKind.At(slot);
  if (kind == 0 || kind == 1) {
    if (m_Vox.Play(channel, ogg, bLoop)) {
      m_nChannelKind.At(channel) = 1;
      // The pause request counts only for kind 0; a slot fixed to Ogg stops the MIDI players and
      // rewinds them.
      m_MidiSet.Stop(kind == 0 ? bPauseMidi : 0);
      return 1;
    }
  }
  if (kind == 0 || kind == 2) {
    if (m_MidiSet.Play(channel, midi, bLoop)) {
      m_nChannelKind.At(channel) = 2;
      m_Vox.Stop();
      return 1;
    }
  }
  m_nChannelKind.At(channel) = 0;
  // Forgets the slot, so that the next request for it is tried again and not taken for music
  // already playing.
  m_nCurrent = -1;
  m_Vox.Stop();
  m_MidiSet.Stop(0);
  return 0;
}

void cBgm::Stop() {
  if (!m_bInit) return;
  m_MidiSet.Stop(0);
  m_Vox.Stop();
}

void cBgm::Release() {
  m_Vox.Release();
  m_MidiSet.Resize(0);
  m_bInit = 0;
  m_nCurrent = -1;
}
