// What the core asks of the graphics layer. The layer owns these and defines them
// when it is built; until then the core's defaults stand: a window, not started,
// no back-end, message boxes from the system.
#pragma once

#include <string>

#include "platform/base.h"

extern int g_bWindow;   // non-zero in a window, 0 in full screen
extern int g_bDDReady;  // 1 once the graphics layer has started
extern int g_Bpp;       // colour depth of the layer
// Shows a message box over the full-screen picture: 1 when shown, 0 when the layer
// could not switch to dialog mode.
int DDMesBox(const char *text, const char *caption, UINT type);

// The display block of the report asks the running back-end; a null entry means that
// back-end is not in use. The graphics layer fills them when it starts and clears them
// when it stops.
struct DISPLAYREPORTHOOKS {
  // DirectDraw: the video memory in bytes (FALSE when the query fails) and the refresh rate.
  BOOL (*GetAvailableVidMem)(DWORD *pTotal, DWORD *pFree);
  DWORD (*GetMonitorFrequency)();
  // Direct3D: appends its block (device, capabilities and, with bDetail, the format
  // matrix) in the report's line formats; 0 when nothing could be asked.
  int (*WriteD3DCaps)(std::string &out, int bDetail);
};
extern DISPLAYREPORTHOOKS g_DisplayReportHooks;
