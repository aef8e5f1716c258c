/*
 * Fills a KEYCONFIG either from the raw bytes of a file or with built-in keyboard bindings; both
 * ways leave nBindCount within the Bind array.
 */
#include "media/input/key_config.h"

#include <cstdio>
#include <cstring>

#include "platform/fs.h"
#include "platform/input.h"

KEYCONFIG g_KeyConfig;

int LoadKeyConfig(const char *path, KEYCONFIG *config) {
  if (!path || !config) return 0;
  FILE *fp = OpenFile(path, "rb");
  // The record is still untouched here, so the caller's earlier bindings survive a failed open.
  if (!fp) return 0;
  // Cleared because a short file fills only the front: 40 bytes give five bindings and zero
  // counts.
  std::memset(config, 0, sizeof *config);
  size_t got = std::fread(config, 1, sizeof *config, fp);
  std::fclose(fp);
  (void)got;
  // A count beyond the record would read the counts themselves as bindings.
  if (config->nBindCount < 0) config->nBindCount = 0;
  if (config->nBindCount > KEYCONFIG_BINDS) config->nBindCount = KEYCONFIG_BINDS;
  if (config->nJoyCount < 0) config->nJoyCount = 0;
  if (config->nJoyCount > KEYCONFIG_MAX_JOYSTICKS) config->nJoyCount = KEYCONFIG_MAX_JOYSTICKS;
  return 1;
}

void SetDefaultKeyConfig(KEYCONFIG *config) {
  static const int16_t kKeys[KEYCONFIG_BINDS] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, 'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'};
  for (int i = 0; i < KEYCONFIG_BINDS; ++i) {
    config->Bind[i].nDevice = KEYBIND_KEYBOARD;
    config->Bind[i].nCode = kKeys[i];
  }
  config->nBindCount = KEYCONFIG_BINDS;
  config->nJoyCount = 1;
  config->bUseConfig = 0;
}
