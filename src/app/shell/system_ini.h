// The running configuration that System.ini fills, and its reader.
#pragma once

#include <cstdint>
#include <vector>

#include "core/containers.h"

class cIniKey;

struct SYSTEMINI {
  int Direct3D;         // 1 Direct3D, 0 DirectDraw, 2 or more: the launcher asks
  int WindowMode;       // 0 full screen, 1 window, 2 resizable window
  int Bpp;              // 8, 16, 32; 0 automatic
  int VSync;            // 0 off, 1 on, 2 or more automatic
  int D3D_FontCache;
  int DD_FontCache;
  int DD_VideoStretch;
  int ShowFps;          // 0 none, 1 boxed, 2 plain
  int English;
  char FreeStage[260];  // stage to start at once; empty: none
};
extern SYSTEMINI g_SystemIni;

// Fields 0..7 from the switches' integers, FreeStage from entry 8's text, English 0.
void SetDefaultSystemIni(SYSTEMINI *ini, const cVector<cIniKey> &keys);
// 1 when the file was read to its end mark ("Exit" on a line, or a NUL byte); 0 when it
// cannot be opened or simply ends (the fields it set stay set: the caller resets them).
int LoadSystemIni(const char *path, SYSTEMINI *ini, const cVector<cIniKey> &keys);
// The same over a whole file already in memory.
int ReadSystemIniBytes(const std::vector<uint8_t> &bytes, SYSTEMINI *ini, const cVector<cIniKey> &keys);
