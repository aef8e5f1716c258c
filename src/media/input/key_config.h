// KeyConfig.dat: the player's key and joystick bindings (read, never written).
#pragma once

#include <cstdint>

#define KEYBIND_KEYBOARD 8
#define KEYCONFIG_BINDS 12
// Joystick ids the configured reader can poll.
#define KEYCONFIG_MAX_JOYSTICKS 16

#define JOYCODE_LEFT 256
#define JOYCODE_RIGHT 512
#define JOYCODE_UP 1024
#define JOYCODE_DOWN 2048

struct KEYBIND {
  int32_t nDevice; // 8 keyboard, anything else a joystick id
  int16_t nCode;   // virtual key, or joystick axis code / button mask
  int16_t nReserved;
};

// 108 bytes, little-endian, as the file holds it.
struct KEYCONFIG {
  KEYBIND Bind[KEYCONFIG_BINDS]; // left, right, up, down, buttons 1..8
  int32_t nBindCount;
  int32_t nJoyCount;
  int32_t bUseConfig;
};
static_assert(sizeof(KEYCONFIG) == 108, "KeyConfig.dat is 108 bytes");

extern KEYCONFIG g_KeyConfig;

// Reads up to 108 bytes (the rest stays zero); 0 when the file cannot be opened.
// The counts are brought within what the record and the joystick table hold.
int LoadKeyConfig(const char *path, KEYCONFIG *config);
void SetDefaultKeyConfig(KEYCONFIG *config);
