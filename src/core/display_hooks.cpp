// Defaults for the graphics layer's state, weak so that the layer's own definitions
// replace them when it is linked in.
#include "core/display_hooks.h"

#include "platform/window.h"

__attribute__((weak)) int g_bWindow = 1;
__attribute__((weak)) int g_bDDReady = 0;
__attribute__((weak)) int g_Bpp = 0;

__attribute__((weak)) int DDMesBox(const char *text, const char *caption, UINT type) {
  MessageBoxA(nullptr, text, caption, type);
  return 1;
}

DISPLAYREPORTHOOKS g_DisplayReportHooks = {};
