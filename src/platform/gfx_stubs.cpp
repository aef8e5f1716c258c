// Placeholder bodies until the stand-ins are implemented.
#include "platform/d3dx9.h"
#include "platform/ddraw.h"
#include "platform/gfx_faults.h"
#include "platform/present.h"
#include "platform/text.h"

const GUID IID_IDirectDraw7 = {0x51560007, 0x0001, 0x0007, {0x51, 0x56, 0x44, 0x44, 0x52, 0x41, 0x57, 0x37}};
// The out pointer is cleared as well as the error returned, so a caller that tests only the
// pointer also sees the failure. The D3DX creators below do the same.
HRESULT DirectDrawCreateEx(GUID *, void **pp, REFIID, IUnknown *) { if (pp) *pp = nullptr; return DDERR_GENERIC; }
// This function has no error code: null is how it reports failure.
IDirect3D9 *Direct3DCreate9(UINT) { return nullptr; }
HRESULT D3DXCreateTexture(IDirect3DDevice9 *, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9 **pp) { if (pp) *pp = nullptr; return D3DERR_INVALIDCALL; }
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9 *, const char *, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR, void *, void *, IDirect3DTexture9 **pp) { if (pp) *pp = nullptr; return D3DERR_INVALIDCALL; }
HRESULT D3DXCreateSprite(IDirect3DDevice9 *, ID3DXSprite **pp) { if (pp) *pp = nullptr; return D3DERR_INVALIDCALL; }
HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9 *, const D3DXFONT_DESCA *, ID3DXFont **pp) { if (pp) *pp = nullptr; return D3DERR_INVALIDCALL; }
// gdi.cpp defines the functions from here to GetTextExtentPoint32A with the same signatures, so a
// program can link only one of the two sets.
HANDLE LoadImageA(HINSTANCE, const char *, UINT, int, int, UINT) { return nullptr; }
int GetObjectA(HANDLE, int, void *) { return 0; }
BOOL DeleteObject(HGDIOBJ) { return FALSE; }
HDC CreateCompatibleDC(HDC) { return nullptr; }
BOOL DeleteDC(HDC) { return FALSE; }
HGDIOBJ SelectObject(HDC, HGDIOBJ) { return nullptr; }
UINT GetDIBColorTable(HDC, UINT, UINT, RGBQUAD *) { return 0; }
HDC GetDC(HWND) { return nullptr; }
int ReleaseDC(HWND, HDC) { return 0; }
int GetDeviceCaps(HDC, int) { return 0; }
BOOL BitBlt(HDC, int, int, int, int, HDC, int, int, DWORD) { return FALSE; }
BOOL StretchBlt(HDC, int, int, int, int, HDC, int, int, int, int, DWORD) { return FALSE; }
HFONT CreateFontA(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, const char *) { return nullptr; }
int SetBkMode(HDC, int) { return 0; }
COLORREF SetTextColor(HDC, COLORREF) { return 0; }
BOOL TextOutA(HDC, int, int, const char *, int) { return FALSE; }
// The size is left unwritten, so the caller must test the result before reading it.
BOOL GetTextExtentPoint32A(HDC, const char *, int, SIZE *) { return FALSE; }
// The presenter is dropped, so GetPresenter answers null even after a set.
void SetPresenter(Presenter *) {}
Presenter *GetPresenter() { return nullptr; }
void NullPresenter::Present(const uint32_t *, int, int, int) {}
int NullPresenter::Count() const { return 0; }
PresentedFrame NullPresenter::Last() const { return {}; }
bool HostOpenWindow(const char *, int, int, bool, bool) { return false; }
void HostCloseWindow() {}
bool HostIsOpen() { return false; }
bool HostShowPendingFrame() { return false; }
void SetGlyphSource(GlyphSource *) {}
// gfx::DrawText calls through this pointer without testing it. That holds only because
// SJISCodepoints below returns no code points, so its loop never runs. Replace the two together.
GlyphSource *GetGlyphSource() { return nullptr; }
// False means no glyph, and the image is not filled in. DrawText skips such a code point.
bool SyntheticGlyphSource::Glyph(const std::string &, int, int, uint32_t, bool, GlyphImage *) { return false; }
std::string FontFamilyFor(const std::string &) { return "IPAGothic"; }
std::vector<uint32_t> SJISCodepoints(const char *, int) { return {}; }
// gfx_faults.cpp defines this function and the rest down to GfxResetFaults, so here too only one
// set can be linked.
void GfxInjectSurfaceLoss() {}
void GfxInjectDeviceLoss() {}
void GfxAllowDeviceReset() {}
void GfxFailDeviceCreation(bool) {}
void GfxSetVideoMemoryBudget(int64_t) {}
void GfxSetCaps(const D3DCAPS9 *) {}
void GfxSetRefreshRate(unsigned) {}
void GfxSetDesktopBpp(int) {}
void GfxResetFaults() {}
