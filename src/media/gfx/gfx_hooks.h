// What the graphics layer needs of its neighbours (the core's boxes and frame
// pacing, the window and the display driver query). Each is reached through one
// hook so the layer runs before those neighbours exist and so tests can answer
// in their place; the defaults are harmless stand-ins.
#pragma once

#include "platform/gdi.h"

struct DDSURFACEDATA;

struct GfxNeighbours {
  // The display driver's DDI version (Direct3D needs 9 or more).
  int (*GetDDIVersion)();
  // Direct3D frame pacing within one-second windows: true when the frame is due.
  bool (*FrameTimer_OneSec)(int nFps, int bShow, DDSURFACEDATA *lpFontSD);
  // A system message box owned by the window; returns the button pressed.
  int (*MessageBox)(HWND hWnd, const char *text, const char *caption, UINT type);
  // The error box of ErrBoxF (caption "エラー", OK), the text already formatted.
  void (*ErrBox)(const char *text);
  // ShowCursor: the display counter after the change.
  int (*ShowCursor)(BOOL bShow);
  // The client rectangle of the window in screen coordinates.
  bool (*GetClientScreenRect)(HWND hWnd, RECT *lpRect);
  // Full screen: a top-most pop-up window without frame.
  void (*SetFullScreenStyle)(HWND hWnd);
  // ShowWindow with SW_SHOWNORMAL (1) or SW_SHOWMINNOACTIVE (7).
  void (*ShowWindow)(HWND hWnd, int nCmdShow);
  // Milliseconds until FrameTimer_OneSec releases the next frame (null: ask every 1 ms).
  DWORD (*FrameWait)(int nFps);
};

extern GfxNeighbours g_GfxNeighbours;

#define SW_SHOWNORMAL 1
#define SW_SHOWMINNOACTIVE 7
