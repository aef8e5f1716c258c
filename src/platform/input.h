// Keyboard and joystick state: the virtual-key table that GetAsyncKeyState
// reads, filled from the window's key events, and joysticks over SDL.
#pragma once

#include "platform/base.h"
#include "platform/mmsystem.h"

typedef short SHORT;

#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28

// Bit 15 set while the key is down.
SHORT GetAsyncKeyState(int vk);

// The virtual-key code of an SDL scancode, 0 for keys without one.
int VKFromScancode(int scancode);
// The window's event pump reports every key change and the loss of focus
// (which releases every key, as no key-up will come).
void InputKeyEvent(int scancode, bool bDown);
void InputFocusLost();

// Tests: set a virtual key directly; InputClearKeys releases them all.
void InputInjectKey(int vk, bool bDown);
void InputClearKeys();

// Joysticks.
#define JOYERR_NOERROR 0
#define JOYERR_PARMS 165
#define JOYERR_UNPLUGGED 167

#define JOY_RETURNX 0x00000001
#define JOY_RETURNY 0x00000002
#define JOY_RETURNBUTTONS 0x00000080

struct JOYINFOEX {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwXpos;    // 0 .. 65535, 32767 centred
  DWORD dwYpos;
  DWORD dwButtons; // bit n = button n + 1
};

MMRESULT joyGetPosEx(UINT id, JOYINFOEX *info);

// Tests: while any joystick is injected, joyGetPosEx reads only injected ones;
// an id never injected, or injected unplugged, reads JOYERR_UNPLUGGED.
void InputInjectJoystick(UINT id, bool bPlugged, DWORD x, DWORD y, DWORD buttons);
void InputClearJoysticks();
// Tests: how many times joyGetPosEx was called.
int InputJoystickQueries();
