/*
 * Keeps one process-wide set of device limits and a list of callback targets, both created on
 * first use. Video memory is charged and refunded against a shared counter, while an injected
 * fault is passed to the registered targets in the order they joined. One mutex guards the counter
 * and the list.
 */
#include <algorithm>
#include <vector>

#include "platform/gfx_faults.h"
#include "platform/gfx_internal.h"

namespace gfx {

static std::mutex s_Mutex;

Limits &GetLimits() {
  static Limits limits = [] {
    Limits l;
    l.caps = DefaultCaps();
    return l;
  }();
  return limits;
}

D3DCAPS9 DefaultCaps() {
  D3DCAPS9 c{};
  c.DeviceType = D3DDEVTYPE_HAL;
  c.Caps2 = D3DCAPS2_DYNAMICTEXTURES;
  c.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE;
  c.TextureCaps = 0;
  c.MaxTextureWidth = 4096;
  c.MaxTextureHeight = 4096;
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  return c;
}

bool ChargeVideo(int64_t bytes) {
  std::lock_guard<std::mutex> lock(s_Mutex);
  Limits &l = GetLimits();
  // A charge may use the budget up exactly: with budget 100 and 80 used, 20 passes and 30 is
  // refused. An unlimited budget still counts usage, so a limit set later takes earlier charges
  // into account.
  if (l.videoBudget >= 0 && l.videoUsed + bytes > l.videoBudget) return false;
  l.videoUsed += bytes;
  return true;
}

void RefundVideo(int64_t bytes) {
  std::lock_guard<std::mutex> lock(s_Mutex);
  GetLimits().videoUsed -= bytes;
}

struct Target {
  void *obj;
  void (*fn)(void *, FaultEvent);
};
static std::vector<Target> &Targets() {
  static std::vector<Target> t;
  return t;
}

void RegisterFaultTarget(void *obj, void (*onFault)(void *, FaultEvent)) {
  std::lock_guard<std::mutex> lock(s_Mutex);
  Targets().push_back({obj, onFault});
}

void UnregisterFaultTarget(void *obj) {
  std::lock_guard<std::mutex> lock(s_Mutex);
  auto &t = Targets();
  t.erase(std::remove_if(t.begin(), t.end(), [obj](const Target &x) { return x.obj == obj; }), t.end());
}

static void Broadcast(FaultEvent e) {
  std::vector<Target> copy;
  {
    std::lock_guard<std::mutex> lock(s_Mutex);
    // The callbacks run on a copy with the mutex released. It is not recursive, so a callback that
    // unregisters itself or refunds memory would otherwise deadlock, and changing the list would
    // break the loop.
    copy = Targets();
  }
  for (const Target &t : copy) t.fn(t.obj, e);
}

}  // namespace gfx

void GfxInjectSurfaceLoss() { gfx::Broadcast(gfx::FAULT_SURFACE_LOSS); }
void GfxInjectDeviceLoss() { gfx::Broadcast(gfx::FAULT_DEVICE_LOSS); }
void GfxAllowDeviceReset() { gfx::Broadcast(gfx::FAULT_ALLOW_RESET); }
void GfxFailDeviceCreation(bool bFail) { gfx::GetLimits().failDeviceCreation = bFail; }
void GfxSetVideoMemoryBudget(int64_t bytes) { gfx::GetLimits().videoBudget = bytes; }
void GfxSetCaps(const D3DCAPS9 *caps) { gfx::GetLimits().caps = caps ? *caps : gfx::DefaultCaps(); }
void GfxSetRefreshRate(unsigned hz) { gfx::GetLimits().refreshRate = hz; }
void GfxSetDesktopBpp(int bpp) { gfx::GetLimits().desktopBpp = bpp; }
// The usage counter and the registered targets are left alone, since memory charged earlier is
// still to be refunded.
void GfxResetFaults() {
  gfx::Limits &l = gfx::GetLimits();
  l.videoBudget = -1;
  l.failDeviceCreation = false;
  l.caps = gfx::DefaultCaps();
  l.refreshRate = 60;
  l.desktopBpp = 32;
}
