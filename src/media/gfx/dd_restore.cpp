// Pixel access to any surface on either back-end, message boxes that stay
// visible in full screen, and recovery after device or surface loss.
#include <cstring>

#include "core/report.h"
#include "media/gfx/dd.h"
#include "media/gfx/font.h"
#include "media/gfx/gfx_hooks.h"

// Gives direct access to surface pixels on both back-ends, switches full screen over for message
// boxes and rebuilds surfaces after a loss. cSurfaceLock::Lock records the surface, bits and pitch
// that pixel routines work with, and DDUnlock, also run by the destructor, uses that record to end
// the lock. DDRestoreSurface serves Direct3D, where resources must be released before the device
// is reset and made again after it. DDRestore serves DirectDraw, where lost surfaces are restored
// in place. Both mark surfaces whose picture has no file to reload with bLost.
bool cSurfaceLock::Lock(DDSURFACEDATA *lpSD) {
  // Any earlier lock is ended first, so one object can be used for several surfaces in turn.
  DDUnlock(this);
  if (!lpSD) return false;
  // Alternates stand in for a surface only under Direct3D; under DirectDraw every
  // variant is a surface of its own, and locking the alternate would write one
  // variant's pixels into another.
  if (lpDTCon) DDRedirectAlt(&lpSD);
  DDRedirectVirBack(&lpSD);
  m_nBpp = g_Bpp;
  m_nBytesPerPixel = g_Bpp / 8;
  // A depth below 8 bits gives 0 bytes per pixel, which would be a division by zero in the pitch
  // below.
  if (m_nBytesPerPixel <= 0) return false;
  int nPitchBytes = 0;
  void *lpBits = nullptr;
  if (lpDTCon) {
    DTDATA *dt = lpSD->lpDT;
    // A surface without pixels (no texture made) cannot be locked.
    if (!dt || !dt->lpSurface || !lpDevice) return false;
    D3DLOCKED_RECT lock{};
    // A render target is not locked itself: its pixels are copied to the system-memory surface,
    // and that copy is locked. DDUnlock carries the changes back.
    if (dt->bRenderTarget && lpSD != &g_BackBuffer) {
      if (!dt->lpSystemSurface || FAILED(lpDevice->GetRenderTargetData(dt->lpSurface, dt->lpSystemSurface))) {
        ECLogF("FAILED( lpDevice->GetRenderTargetData(lpSD->lpDT->lpSurface,lpSD->lpDT->lpSystemSurface) )");
        return false;
      }
      if (FAILED(dt->lpSystemSurface->LockRect(&lock, nullptr, 0))) {
        ECLogF("FAILED( lpSD->lpDT->lpSystemSurface->LockRect(&lock, NULL, 0) )");
        return false;
      }
    } else if (FAILED(dt->lpSurface->LockRect(&lock, nullptr, 0))) {
      ECLogF("FAILED( lpSD->lpDT->lpSurface->LockRect(&(lock), NULL, 0) )");
      return false;
    }
    lpBits = lock.pBits;
    nPitchBytes = lock.Pitch;
  } else {
    DDSURFACEDESC2 desc{};
    if (!DDLock(lpSD, &desc, &lpBits, g_Bpp)) return false;
    nPitchBytes = desc.lPitch;
  }
  // The record is filled only after success, so after a failed lock DDUnlock finds nothing to
  // release.
  m_lpSD = lpSD;
  m_lpBits = lpBits;
  // A 16-bit row of 1280 bytes gives an m_nPitch of 640, while a 24-bit row of 1920 bytes keeps
  // 1920.
  m_nPitchBytes = nPitchBytes;
  // At 24 bits a row is no whole number of pixels: the pitch stays in bytes.
  m_nPitch = m_nBytesPerPixel == 3 ? nPitchBytes : nPitchBytes / m_nBytesPerPixel;
  return true;
}

cSurfaceLock::~cSurfaceLock() { DDUnlock(this); }

// The branches must mirror those in Lock, so that the surface unlocked is the one that was locked.
void DDUnlock(cSurfaceLock *lpLock) {
  if (!lpLock || !lpLock->m_lpSD || !lpLock->m_lpBits) return;
  DDSURFACEDATA *lpSD = lpLock->m_lpSD;
  if (lpSD->lpDT) {
    DTDATA *dt = lpSD->lpDT;
    if (lpSD == &g_BackBuffer) {
      if (dt->lpSurface->UnlockRect() != D3D_OK) ECLogF("Back :: D3D_OK != m_lpSD->lpDT->lpSurface->UnlockRect();");
    } else if (dt->bRenderTarget) {
      if (dt->lpSystemSurface->UnlockRect() != D3D_OK) ECLogF("D3D_OK != m_lpSD->lpDT->lpSystemSurface->UnlockRect();");
      // The copy back comes after the unlock, since UpdateSurface cannot read from a locked
      // surface. It runs after every lock of a render target, even one used only for reading.
      if (FAILED(lpDevice->UpdateSurface(dt->lpSystemSurface, nullptr, dt->lpSurface, nullptr)))
        ECLogF("FAILED( lpDevice->UpdateSurface(m_lpSD->lpDT->lpSystemSurface, NULL, m_lpSD->lpDT->lpSurface, NULL)");
    } else if (dt->lpSurface->UnlockRect() != D3D_OK) {
      ECLogF("D3D_OK != m_lpSD->lpDT->lpSurface->UnlockRect();");
    }
  } else if (lpSD->lpDDHolder && lpSD->lpDDHolder->lpSurface) {
    lpSD->lpDDHolder->lpSurface->Unlock(nullptr);
  }
  // Clearing the record turns a second call into a no-op, so an explicit unlock followed by the
  // destructor does no harm.
  lpLock->m_lpSD = nullptr;
  lpLock->m_lpBits = nullptr;
}

bool DDLock(DDSURFACEDATA *lpSD, DDSURFACEDESC2 *lpDesc, void **lplpBits, int nBpp) {
  if (lpDTCon) {
    // Direct3D surfaces are locked through cSurfaceLock; here nothing is locked.
    ECLogF("D3DではDDLockは未対応");
    return false;
  }
  if (!lpSD || !lpSD->lpDDHolder || !lpSD->lpDDHolder->lpSurface || !lpDesc || !lplpBits) return false;
  std::memset(lpDesc, 0, sizeof *lpDesc);
  // DirectDraw rejects a descriptor whose dwSize is not set.
  lpDesc->dwSize = sizeof *lpDesc;
  if (FAILED(lpSD->lpDDHolder->lpSurface->Lock(nullptr, lpDesc, DDLOCK_WAIT, nullptr))) return false;
  // nBpp is only checked, never used to convert. The surface is already locked here, so it must be
  // unlocked before failing.
  if (nBpp != 8 && nBpp != 16 && nBpp != 24 && nBpp != 32) {
    lpSD->lpDDHolder->lpSurface->Unlock(nullptr);
    return false;
  }
  *lplpBits = lpDesc->lpSurface;
  return true;
}

bool DDSetDialogMode(int bOn) {
  if (g_bWindow) return true;
  if (lpDTCon) {
    if (bOn) {
      DDEndScene();
      if (lpDevice->SetDialogBoxMode(TRUE) != D3D_OK) {
        ECLogF("D3D_OK != lpDevice->SetDialogBoxMode(TRUE)");
        return false;
      }
      g_GfxNeighbours.ShowCursor(TRUE);
    } else {
      // The cursor has a display count and is hidden only below zero: from a count of 1 the loop
      // makes two calls, reaching 0 and then -1.
      while (g_GfxNeighbours.ShowCursor(FALSE) >= 0) {
      }
      if (lpDevice->SetDialogBoxMode(FALSE) != D3D_OK) return false;
    }
    return true;
  }
  if (!g_DirectDraw) return false;
  if (bOn) {
    // Brings the surface GDI draws on to the front; otherwise the box could open unseen behind a
    // flipped page.
    if (FAILED(g_DirectDraw->FlipToGDISurface())) return false;
    g_GfxNeighbours.ShowCursor(TRUE);
  } else {
    g_GfxNeighbours.ShowCursor(FALSE);
  }
  return true;
}

// The result says whether the box was shown, 1 or 0, not which button was pressed.
int DDMesBox(const char *text, const char *caption, UINT type) {
  if (!DDSetDialogMode(1)) {
    ECLogF("DDMesBox 失敗! %s, %s", text, caption);
    return 0;
  }
  g_GfxNeighbours.MessageBox(g_DDhWnd, text, caption, type);
  DDSetDialogMode(0);
  return 1;
}

bool DDRestoreSurface() {
  ECLogF("Restore In");
  if (!lpDTCon) {
    ECLogF("DDではDDRestoreSurfaceは未対応");
    return true;
  }
  // Nothing is given up before the device can actually be reset, so a device
  // that is still lost stays exactly as it was for the next attempt.
  if (lpDevice->TestCooperativeLevel() != D3DERR_DEVICENOTRESET) {
    ECLogF("復旧失敗…リセット可能な状態ではありません…");
    return false;
  }
  for (DDSURFACEDATA *lpSD : g_TextureList) {
    DTDATA *dt = lpSD->lpDT;
    // Reset fails while default-pool resources are still held; system-memory surfaces survive it
    // and are left alone here.
    if (!dt || dt->dwMemType == DTMEMORYTYPE_SYSTEM) continue;
    if (dt->lpSurface) dt->lpSurface->Release();
    if (dt->lpTexture) dt->lpTexture->Release();
    // The cleared pointers keep a later attempt from releasing twice if Reset fails below.
    dt->lpSurface = nullptr;
    dt->lpTexture = nullptr;
  }
  // D3DX fonts and sprites hold device resources of their own and must let go of them before Reset
  // too.
  for (Font *f : g_FontList) {
    if (f->lpFont && FAILED(f->lpFont->OnLostDevice())) ECLogF("lpFont->OnLostDevice hr = %d", 0);
    if (f->m_lpSprite) f->m_lpSprite->OnLostDevice();
  }
  if (g_BackBuffer.lpDT && g_BackBuffer.lpDT->lpSurface) {
    g_BackBuffer.lpDT->lpSurface->Release();
    g_BackBuffer.lpDT->lpSurface = nullptr;
  }
  // Reset may write to the parameters it is given, so it gets a copy and lpDTCon->pp stays as it
  // was.
  D3DPRESENT_PARAMETERS pp = lpDTCon->pp;
  if (FAILED(lpDevice->Reset(&pp))) return false;
  // Reset drops the open scene and all render states, so the flag is cleared and the states are
  // set again.
  lpDTCon->bInScene = 0;
  DDSetRenderStates();
  lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &g_BackBuffer.lpDT->lpSurface);
  DDSetRenderTarget(0, lpDTCon->lpDefaultTarget ? lpDTCon->lpDefaultTarget : &g_BackBuffer);

  for (DDSURFACEDATA *lpSD : g_TextureList) {
    DTDATA *dt = lpSD->lpDT;
    if (!dt) continue;
    bool ok;
    // A surface with an empty name or the name "E" has no file to load: it is made again without
    // its picture and marked as lost. One failure is logged and does not stop the rest.
    if (lpSD->szFileName[0] && std::strcmp(lpSD->szFileName, "E") != 0) {
      ok = DDCreateSurfaceFromFile(lpSD, lpSD->szFileName, dt->bColorKey, g_Bpp, lpSD->nMemory, (int)dt->dwMemType,
                                   lpSD->lpAltSD != nullptr, 0, lpSD->nMirrorWidth, lpSD->nMirrorHeight, 1) == 0;
    } else {
      ok = DDCreateSurface(lpSD, lpSD->nWidth, lpSD->nHeight, dt->bColorKey, lpSD->nMemory, (int)dt->dwMemType, 0, 1);
      lpSD->bLost = 1;
    }
    if (!ok) ECLogF("Err");
  }
  // Fonts come back before the digit sheets, which are drawn with them.
  for (Font *f : g_FontList) {
    if (f->lpFont) f->lpFont->OnResetDevice();
    if (f->m_lpSprite) f->m_lpSprite->OnResetDevice();
    f->Restore();
  }
  // The digit sheets are drawn by the fonts; redraw the ones that came back empty.
  for (int i = 0; i < 3; ++i)
    if (g_DigitSheets[i].bLost && g_DigitSheets[i].lpDT) {
      DDDrawDigitSheet(&g_DigitSheets[i], &g_Fonts[i]);
      g_DigitSheets[i].bLost = 0;
    }
  if (!g_bWindow) g_GfxNeighbours.ShowWindow(g_DDhWnd, SW_SHOWNORMAL);
  ECLogF("Restore Out");
  return true;
}

bool DDRestore() {
  if (lpDTCon) {
    ECLogF("D3DではDDRestoreは未対応");
    return true;
  }
  if (!g_PrimarySD.lpDDHolder || !g_PrimarySD.lpDDHolder->lpSurface) return true;
  IDirectDrawSurface7 *lpPrimary = g_PrimarySD.lpDDHolder->lpSurface;
  // The primary surface decides: while it is not lost, no other surface is looked at.
  if (lpPrimary->IsLost() != DDERR_SURFACELOST) return true;
  lpPrimary->Restore();
  for (DDSURFACEDATA *lpSD : {&g_BackBuffer, &g_ScreenCopySD})
    if (lpSD->lpDDHolder && lpSD->lpDDHolder->lpSurface && lpSD->lpDDHolder->lpSurface->IsLost() == DDERR_SURFACELOST)
      lpSD->lpDDHolder->lpSurface->Restore();
  for (int i = 0; i < g_nDDSurfaceCount && g_lpDDSurfaces; ++i) {
    DDSURFACEDATA *lpSD = &g_lpDDSurfaces[i];
    if (!lpSD->lpDDHolder || !lpSD->lpDDHolder->lpSurface) continue;
    if (lpSD->lpDDHolder->lpSurface->IsLost() != DDERR_SURFACELOST) continue;
    // Restore brings back the memory but not the picture, so surfaces with nMemory 0 are reloaded
    // from their file or marked as lost.
    lpSD->lpDDHolder->lpSurface->Restore();
    if (lpSD->nMemory == 0) {
      if (lpSD->szFileName[0] && std::strcmp(lpSD->szFileName, "E") != 0)
        DDReloadSurface(lpSD, g_Bpp);
      else
        lpSD->bLost = 1;
    }
  }
  if (g_Bpp == 8 && g_DDPalette) g_DDPalette->SetEntries(0, 0, 256, g_ScreenPalette);
  for (Font *f : g_FontList) f->Restore();
  return true;
}

// Only the red, green and blue fields are written, and a failed query leaves the format untouched.
void DDScanPixelFormat(PIXELFORMATINFO *lpFormat) {
  if (!lpFormat || !g_PrimarySD.lpDDHolder || !g_PrimarySD.lpDDHolder->lpSurface) return;
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof pf;
  if (FAILED(g_PrimarySD.lpDDHolder->lpSurface->GetPixelFormat(&pf))) return;
  const DWORD bits = pf.dwRGBBitCount ? pf.dwRGBBitCount : 32;
  // The shift is the lowest set bit and the maximum is the mask moved down by it: 0x07E0 gives 5
  // and 63, 0xF800 gives 11 and 31. An empty mask gives 0 for both.
  auto scan = [bits](DWORD mask, int &shift, int &max) {
    shift = 0;
    while ((DWORD)shift < bits && mask && !(mask & (1u << shift))) ++shift;
    max = mask ? (int)(mask >> shift) : 0;
  };
  scan(pf.dwRBitMask, lpFormat->nRShift, lpFormat->nRMax);
  scan(pf.dwGBitMask, lpFormat->nGShift, lpFormat->nGMax);
  scan(pf.dwBBitMask, lpFormat->nBShift, lpFormat->nBMax);
}
