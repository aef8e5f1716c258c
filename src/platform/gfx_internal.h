// Shared state of the graphics stand-ins (not for the program's code).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/d3d9.h"
#include "platform/draw.h"
#include "platform/gdi.h"

namespace gfx {

struct Limits {
  int64_t videoBudget = -1;
  int64_t videoUsed = 0;
  bool failDeviceCreation = false;
  D3DCAPS9 caps{};
  bool customCaps = false;
  unsigned refreshRate = 60;
  int desktopBpp = 32;
};
Limits &GetLimits();
D3DCAPS9 DefaultCaps();

// Video memory: false when the budget would be exceeded.
bool ChargeVideo(int64_t bytes);
void RefundVideo(int64_t bytes);

// Hands a canvas to the presenter as 0x00RRGGBB.
void PresentCanvas(const draw::Canvas &c);

// A GDI device context drawing onto a surface's pixels; palette (ARGB × 256) maps text
// colours to indices on 8-bit surfaces.
HDC CreateSurfaceDC(const draw::Canvas &c);
void DeleteSurfaceDC(HDC hdc);

// Draws Shift-JIS text with its cell top-left at (x, y): mono for GDI, antialiased and
// blended otherwise. Returns the advance.
struct TextStyle {
  std::string face;
  int height = 0, width = 0;
  uint32_t argb = 0xFFFFFFFF;
  bool mono = true;
  // Device text: monochrome glyphs, still blended by the colour's alpha.
  bool sharp = false;
};
int DrawText(const draw::Canvas &c, int x, int y, const char *text, int len, const TextStyle &style, bool draw);

// Live display objects hear the injected faults.
enum FaultEvent { FAULT_SURFACE_LOSS, FAULT_DEVICE_LOSS, FAULT_ALLOW_RESET };
void RegisterFaultTarget(void *obj, void (*onFault)(void *obj, FaultEvent e));
void UnregisterFaultTarget(void *obj);

}  // namespace gfx
