// The Ogg Vorbis player library: a module "Vox.dll" whose export CreateVox
// makes players that decode Ogg Vorbis files into the mixer.
#pragma once

#include "platform/base.h"

struct HINSTANCE__;
typedef HINSTANCE__ *HMODULE;
typedef void (*FARPROC)(void);

// Only the built-in player library is known; any other name gives null.
HMODULE LoadLibraryA(const char *name);
FARPROC GetProcAddress(HMODULE module, const char *name);
BOOL FreeLibrary(HMODULE module);

// A player, used through these entries in this order.
class IVox {
public:
  // Opens an Ogg Vorbis file; nonzero on success.
  virtual BYTE Load(const char *path) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  // Forgets the file that was loaded.
  virtual void Reset() = 0;
  // Times the file plays again after its end; 2147483647 = endlessly, 0 = once.
  virtual void SetLoop(int count) = 0;
  virtual void Destroy() = 0;

protected:
  virtual ~IVox() = default;
};

typedef IVox *(*CREATEVOX)(void);

// Tests: CreateVox makes players from this factory instead; null restores the decoder.
void VoxSetTestFactory(CREATEVOX factory);
// Tests: LoadLibraryA("Vox.dll") fails while this is set.
void VoxSetLibraryMissing(bool bMissing);
// Tests: whether a player made by the decoder is sounding.
bool VoxIsPlaying(IVox *player);
