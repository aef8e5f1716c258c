#include "app/shell/system_ini.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/system_data.h"
#include "platform/fs.h"

SYSTEMINI g_SystemIni;

namespace {

// The switches by their place in the project's list.
int *IntField(SYSTEMINI *ini, int nPos) {
  switch (nPos) {
    case 0: return &ini->Direct3D;
    case 1: return &ini->WindowMode;
    case 2: return &ini->Bpp;
    case 3: return &ini->VSync;
    case 4: return &ini->D3D_FontCache;
    case 5: return &ini->DD_FontCache;
    case 6: return &ini->DD_VideoStretch;
    case 7: return &ini->ShowFps;
    case 9: return &ini->English;
    default: return nullptr;
  }
}

const int kFreeStagePos = 8;
// Keys and values longer than this are cut: the file format has no longer ones.
const size_t kMaxPart = 2047;
const int kMaxKeyParts = 10000;

void Apply(SYSTEMINI *ini, const cVector<cIniKey> &keys, const std::string &key, const std::string &value) {
  for (int i = 0; i < (int)keys.size(); ++i) {
    if (keys[(size_t)i].m_strKey != key) continue;
    if (int *field = IntField(ini, i)) {
      *field = std::atoi(value.c_str());
    } else if (i == kFreeStagePos && value.size() >= 2 && value.size() <= 259) {
      std::memcpy(ini->FreeStage, value.c_str(), value.size() + 1);
    }
    return;
  }
}

}  // namespace

void SetDefaultSystemIni(SYSTEMINI *ini, const cVector<cIniKey> &keys) {
  std::memset(ini, 0, sizeof *ini);
  for (int i = 0; i < 8 && i < (int)keys.size(); ++i) *IntField(ini, i) = keys[(size_t)i].m_nValue;
  if ((int)keys.size() > kFreeStagePos) {
    const std::string &stage = keys[(size_t)kFreeStagePos].m_strValue;
    std::snprintf(ini->FreeStage, sizeof ini->FreeStage, "%s", stage.c_str());
  }
  ini->English = 0;
}

// Reads the settings from an open stream, to its end mark or its end.
static int ReadSystemIniStream(FILE *f, SYSTEMINI *ini, const cVector<cIniKey> &keys) {
  int result = 0;
  for (int nPart = 1;; ++nPart) {
    if (nPart == kMaxKeyParts) {
      result = 1;
      break;
    }
    // The key part: blanks and carriage returns are skipped, everything else counts.
    std::string key;
    int c;
    bool bEnd = false, bFailed = false, bHasValue = false;
    for (;;) {
      c = std::fgetc(f);
      if (c == EOF) { bFailed = true; break; }
      if (c == 0) { bEnd = true; break; }
      if (c == '\n') { bEnd = key == "Exit"; break; }
      if (c == '=') { bHasValue = true; break; }
      if (c == ' ' || c == '\t' || c == '\r') continue;
      if (key.size() < kMaxPart) key += (char)c;
    }
    if (bFailed) break;
    if (bEnd) {
      result = 1;
      break;
    }
    if (!bHasValue) continue;
    // The value part ends at a blank, a slash, a line feed or a NUL; a carriage return stays.
    std::string value;
    for (;;) {
      c = std::fgetc(f);
      if (c == EOF || c == ' ' || c == '\t' || c == '/' || c == '\n' || c == 0) break;
      if (value.size() < kMaxPart) value += (char)c;
    }
    Apply(ini, keys, key, value);
    if (c == EOF) break;  // the file ended inside a value: no end mark
  }
  return result;
}

int LoadSystemIni(const char *path, SYSTEMINI *ini, const cVector<cIniKey> &keys) {
  FILE *f = OpenFile(path, "rb");
  if (!f) return 0;
  int result = ReadSystemIniStream(f, ini, keys);
  std::fclose(f);
  return result;
}

int ReadSystemIniBytes(const std::vector<uint8_t> &bytes, SYSTEMINI *ini, const cVector<cIniKey> &keys) {
  // An empty file ends before its end mark, as an empty stream would.
  if (bytes.empty()) return 0;
  FILE *f = fmemopen(const_cast<uint8_t *>(bytes.data()), bytes.size(), "rb");
  if (!f) return 0;
  int result = ReadSystemIniStream(f, ini, keys);
  std::fclose(f);
  return result;
}
