// What D3DX needs of the device's objects (not for the program's code).
#pragma once

#include "platform/d3d9.h"
#include "platform/draw.h"

namespace gfx {

// Render target 0 of the device, or null while the device is lost.
const draw::Canvas *RenderTargetCanvas(IDirect3DDevice9 *dev);
bool DeviceLost(IDirect3DDevice9 *dev);
// Level 0 of a texture made by this device.
const draw::Canvas *TextureCanvas(IDirect3DTexture9 *tex);

}  // namespace gfx
