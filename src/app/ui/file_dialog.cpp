#include "app/ui/file_dialog.h"

#include <cstring>

#include "core/system_info.h"
#include "media/gfx/dd.h"
#include "platform/ui.h"

namespace {

UINT_PTR EmptyHook(HWND, UINT, WPARAM, LPARAM) { return 0; }

void FillCommon(OPENFILENAMEA &ofn, HWND hOwner, const char *filter, char *path, DWORD nLength,
                const char *initialDir, const char *title, const char *defExt) {
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hOwner;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = path;
  ofn.nMaxFile = nLength;
  ofn.lpstrInitialDir = initialDir;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = defExt;
  // Over a full-screen picture the dialog takes the older look.
  if (g_bDDReady && !g_bWindow && IsOSVersionAtLeast(6, 0)) {
    ofn.Flags |= OFN_ENABLEHOOK;
    ofn.lpfnHook = EmptyHook;
  }
}

// At 8 bits entry 0 is the transparent colour: black while the dialog is up.
bool BlackenEntryZero() {
  if (lpDTCon || g_Bpp != 8 || !g_DDPalette) return false;
  PALETTEENTRY black = {0, 0, 0, 0};
  g_DDPalette->SetEntries(0, 0, 1, &black);
  return true;
}

void RestoreEntryZero() { g_DDPalette->SetEntries(0, 0, 1, &g_ScreenPalette[0]); }

}  // namespace

int OpenFileDialog(HWND hOwner, char *path, int nPathLength, const char *initialDir, const char *title,
                   const char *filter, const char *defExt, int bMultiSelect, std::vector<std::string> *pResults) {
  if (!path || nPathLength <= 0) return 0;
  std::memset(path, 0, (size_t)nPathLength);
  OPENFILENAMEA ofn{};
  ofn.Flags = OFN_EXPLORER | OFN_NONETWORKBUTTON | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
              (bMultiSelect ? OFN_ALLOWMULTISELECT : 0);
  FillCommon(ofn, hOwner, filter, path, (DWORD)nPathLength, initialDir, title, defExt);
  bool black = BlackenEntryZero();
  BOOL chosen = GetOpenFileNameA(&ofn);
  if (black) RestoreEntryZero();
  if (!chosen) return 0;
  if (pResults) {
    // One part is the whole path; several are a folder and the names in it.
    std::vector<std::string> parts;
    for (const char *p = path; *p && p < path + nPathLength; p += std::strlen(p) + 1) parts.push_back(p);
    if (parts.size() == 1) {
      pResults->push_back(parts[0]);
    } else {
      for (size_t i = 1; i < parts.size(); ++i) pResults->push_back(parts[0] + "\\" + parts[i]);
    }
  }
  return 1;
}

int SaveFileDialog(HWND hOwner, char *path, const char *initialDir, const char *title, const char *filter,
                   const char *defExt, int bKeepName) {
  if (!path) return 0;
  if (!bKeepName) std::memset(path, 0, MAX_PATH);
  OPENFILENAMEA ofn{};
  ofn.Flags = OFN_EXPLORER | OFN_NONETWORKBUTTON | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR |
              OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  FillCommon(ofn, hOwner, filter, path, MAX_PATH, initialDir, title, defExt);
  bool black = BlackenEntryZero();
  BOOL chosen = GetSaveFileNameA(&ofn);
  // Entry 0 comes back whether or not a name was chosen: a cancelled dialog must not
  // leave the transparent colour black.
  if (black) RestoreEntryZero();
  return chosen ? 1 : 0;
}
