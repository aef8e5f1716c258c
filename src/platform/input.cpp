/*
 * Turns SDL key events into a table of virtual keys that can be polled, and answers joystick
 * queries from SDL or from injected values. Key events are translated from scancode to virtual key
 * and stored; GetAsyncKeyState then reads the table without a lock, as each entry is atomic.
 * Joystick state sits behind one mutex. SDL's joystick part is started by the first query that
 * finds nothing injected, and opened sticks are kept for later queries.
 */
#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace {

std::atomic<uint8_t> s_Keys[256];

// Scancode → virtual key, one row per key.
const struct {
  SDL_Scancode scancode;
  int vk;
} kKeyTable[] = {
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_KP_0, 0x60},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
};

struct Joysticks {
  std::mutex lock;
  bool bInjected = false;
  std::map<UINT, JOYINFOEX> injected; // dwFlags 1 = plugged
  bool bSdl = false;
  std::map<UINT, SDL_Joystick *> open;
  int nQueries = 0;
};

// Allocated once and never freed, so it stays usable while other static objects are being
// destroyed at exit.
Joysticks &Joy() {
  static Joysticks *s_Joy = new Joysticks;
  return *s_Joy;
}

// Moves the signed range up to start at zero: -32768 becomes 0, 0 becomes 32768 and 32767 becomes
// 65535.
DWORD AxisToPos(Sint16 v) { return (DWORD)((int)v + 32768); }

} // namespace

// Letters, digits, function keys and keypad digits run in sequence in both numberings, so an
// offset is enough. SDL puts 0 after 9, hence its separate test and the table row for keypad 0.
// Other keys are looked up in the table.
int VKFromScancode(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return '0';
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return 0x70 + (scancode - SDL_SCANCODE_F1);
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return 0x61 + (scancode - SDL_SCANCODE_KP_1);
  for (const auto &row : kKeyTable)
    if (row.scancode == scancode) return row.vk;
  return 0;
}

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  // Only the down bit is reported; the low bit is never set.
  return s_Keys[vk] ? (SHORT)0x8000 : 0;
}

void InputKeyEvent(int scancode, bool bDown) {
  int vk = VKFromScancode(scancode);
  // Zero means the key has no virtual code, so such events are dropped and do not touch entry 0.
  if (vk) s_Keys[vk] = bDown ? 1 : 0;
}

void InputFocusLost() { InputClearKeys(); }

void InputInjectKey(int vk, bool bDown) {
  if (vk >= 0 && vk <= 255) s_Keys[vk] = bDown ? 1 : 0;
}

void InputClearKeys() {
  for (auto &k : s_Keys) k = 0;
}

MMRESULT joyGetPosEx(UINT id, JOYINFOEX *info) {
  // The caller must fill in dwSize before the call, and ids run from 0 to 15.
  if (!info || info->dwSize != sizeof(JOYINFOEX) || id > 15) return JOYERR_PARMS;
  Joysticks &j = Joy();
  std::lock_guard<std::mutex> g(j.lock);
  // Counted after the parameter check, so rejected calls are left out, while queries that find no
  // joystick are included.
  ++j.nQueries;
  if (j.bInjected) {
    auto it = j.injected.find(id);
    if (it == j.injected.end() || !(it->second.dwFlags & 1)) return JOYERR_UNPLUGGED;
    // Only the fields asked for in dwFlags are written; the others keep what the caller had in
    // them.
    if (info->dwFlags & JOY_RETURNX) info->dwXpos = it->second.dwXpos;
    if (info->dwFlags & JOY_RETURNY) info->dwYpos = it->second.dwYpos;
    if (info->dwFlags & JOY_RETURNBUTTONS) info->dwButtons = it->second.dwButtons;
    return JOYERR_NOERROR;
  }
  if (!j.bSdl) {
    // On failure bSdl stays false, so the next query tries again.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return JOYERR_UNPLUGGED;
    j.bSdl = true;
  }
  SDL_Joystick *stick = j.open.count(id) ? j.open[id] : nullptr;
  // An unplugged stick is closed and forgotten, then the code below tries to open the id afresh,
  // so a stick plugged in again is picked up by the same query.
  if (stick && !SDL_JoystickGetAttached(stick)) {
    SDL_JoystickClose(stick);
    j.open.erase(id);
    stick = nullptr;
  }
  if (!stick) {
    if ((int)id >= SDL_NumJoysticks()) return JOYERR_UNPLUGGED;
    stick = SDL_JoystickOpen((int)id);
    if (!stick) return JOYERR_UNPLUGGED;
    j.open[id] = stick;
  }
  if (info->dwFlags & JOY_RETURNX) info->dwXpos = AxisToPos(SDL_JoystickGetAxis(stick, 0));
  if (info->dwFlags & JOY_RETURNY) info->dwYpos = AxisToPos(SDL_JoystickGetAxis(stick, 1));
  if (info->dwFlags & JOY_RETURNBUTTONS) {
    DWORD buttons = 0;
    // The mask has 32 bits, so further buttons are ignored. Button index 2 sets the value 4.
    int n = std::min(SDL_JoystickNumButtons(stick), 32);
    for (int b = 0; b < n; ++b)
      if (SDL_JoystickGetButton(stick, b)) buttons |= 1u << b;
    info->dwButtons = buttons;
  }
  return JOYERR_NOERROR;
}

void InputInjectJoystick(UINT id, bool bPlugged, DWORD x, DWORD y, DWORD buttons) {
  Joysticks &j = Joy();
  std::lock_guard<std::mutex> g(j.lock);
  // One injection switches every id away from SDL, until InputClearJoysticks.
  j.bInjected = true;
  JOYINFOEX info{};
  info.dwFlags = bPlugged ? 1 : 0;
  info.dwXpos = x;
  info.dwYpos = y;
  info.dwButtons = buttons;
  j.injected[id] = info;
}

// SDL sticks that are already open stay open, so the next query can read them straight away.
void InputClearJoysticks() {
  Joysticks &j = Joy();
  std::lock_guard<std::mutex> g(j.lock);
  j.bInjected = false;
  j.injected.clear();
  j.nQueries = 0;
}

int InputJoystickQueries() {
  Joysticks &j = Joy();
  std::lock_guard<std::mutex> g(j.lock);
  return j.nQueries;
}
