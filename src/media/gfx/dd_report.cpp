// What the core's report and frame pacer ask of the running back-end.
#include <string>

#include "core/display_hooks.h"
#include "core/frame_timer.h"
#include "core/text.h"
#include "media/gfx/dd.h"

namespace {

bool D3DInUse() { return lpDTCon != nullptr; }

void PrintOnBackBuffer(void *pFont, int x, int y, int cw, int ch, const char *text) {
  DDDebugPrintf(&g_BackBuffer, x, y, cw, ch, static_cast<DDSURFACEDATA *>(pFont), "%s", text);
}

BOOL DDVideoMemory(DWORD *pTotal, DWORD *pFree) {
  if (!g_DirectDraw) return FALSE;
  DDSCAPS2 caps{};
  caps.dwCaps = DDSCAPS_VIDEOMEMORY;
  return SUCCEEDED(g_DirectDraw->GetAvailableVidMem(&caps, pTotal, pFree)) ? TRUE : FALSE;
}

DWORD DDRefreshRate() {
  DWORD hz = 0;
  if (!g_DirectDraw || FAILED(g_DirectDraw->GetMonitorFrequency(&hz))) return 0;
  return hz;
}

// Our Direct3D has no diagnostic provider: the block holds what the device itself
// tells of its limits and capabilities, and the provider's lines are left out.
int D3DCapsBlock(std::string &out, int) {
  if (!g_Direct3D) return 0;
  D3DCAPS9 caps{};
  if (FAILED(g_Direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps))) return 0;
  StrAppendFormat(out, "---デバイス%d\n", 0);
  StrAppendFormat(out, "TextureMaxSize : (%d,%d)\n", (int)caps.MaxTextureWidth, (int)caps.MaxTextureHeight);
  StrAppendFormat(out, "TextureMaxBlend : (%d,%d)\n", (int)caps.MaxTextureBlendStages,
                  (int)caps.MaxSimultaneousTextures);
  if (caps.Caps3 & D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD) out += "D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD\n";
  if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) out += "D3DPTEXTURECAPS_POW2\n";
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) out += "D3DPTEXTURECAPS_SQUAREONLY\n";
  if (caps.Caps2 & D3DCAPS2_DYNAMICTEXTURES) out += "D3DCAPS2_DYNAMICTEXTURES\n";
  return 1;
}

}  // namespace

void DDLinkCoreHooks() {
  g_pfnFrameTimerD3DActive = D3DInUse;
  g_pfnFrameTimerPrint = PrintOnBackBuffer;
  g_DisplayReportHooks = {};
  if (g_bD3D)
    g_DisplayReportHooks.WriteD3DCaps = D3DCapsBlock;
  else
    g_DisplayReportHooks = {DDVideoMemory, DDRefreshRate, nullptr};
}

void DDUnlinkCoreHooks() { g_DisplayReportHooks = {}; }
