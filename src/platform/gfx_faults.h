// Test seams of the graphics stand-ins: injected faults and device limits.
#pragma once

#include <cstdint>

struct D3DCAPS9;

// DirectDraw: every surface of the display object reports DDERR_SURFACELOST until it is
// restored; restoring a video-memory surface leaves its pixels zero.
void GfxInjectSurfaceLoss();
// Direct3D: Present reports D3DERR_DEVICELOST, and so does TestCooperativeLevel until
// GfxAllowDeviceReset; then D3DERR_DEVICENOTRESET until a Reset succeeds.
void GfxInjectDeviceLoss();
void GfxAllowDeviceReset();
// Direct3D: CreateDevice fails while set.
void GfxFailDeviceCreation(bool bFail);
// Bytes of video memory for DirectDraw video surfaces and default-pool textures; a
// negative budget is unlimited. Creation beyond it fails with the out-of-video-memory code.
void GfxSetVideoMemoryBudget(int64_t bytes);
// The device capabilities Direct3D reports; null restores the default (no size rules,
// 4096 × 4096, dynamic textures, flip-or-discard).
void GfxSetCaps(const D3DCAPS9 *caps);
// The display's refresh rate reported by GetAdapterDisplayMode (default 60).
void GfxSetRefreshRate(unsigned hz);
// The desktop colour depth reported by GetDeviceCaps(BITSPIXEL) (default 32).
void GfxSetDesktopBpp(int bpp);
// Back to the defaults above, no faults.
void GfxResetFaults();
