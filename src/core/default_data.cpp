#include "core/default_data.h"

#include <cerrno>
#include <cstring>

#include "core/paths.h"
#include "core/tables.h"
#include "platform/fs.h"
#include "platform/window.h"

static bool IsFolder(const char *path) {
  DWORD attr = GetFileAttributesA(path);
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

const char kDataIsAFileText[] = "「data」という名前のファイルがあるため、「data」フォルダを作成できません。\n"
                               "ファイルの名前を変えるか、別の場所へ移してください。";

int CreateDefaultData(HWND hWnd, int *pErrno) {
  if (pErrno) *pErrno = 0;
  if (IsFolder(g_PathTable[0])) return 1;
  if (!IsFolder(g_PathTable[1])) return 0;
  // A file of the player's own where the folder goes is never replaced.
  if (GetFileAttributesA(g_PathTable[0]) != INVALID_FILE_ATTRIBUTES) {
    MessageBoxA(hWnd, kDataIsAFileText, "デフォルトデータ作成の確認", MB_OK | MB_ICONERROR);
    if (pErrno) *pErrno = EEXIST;
    return 0;
  }
  if (MessageBoxA(hWnd, "データが存在しません！デフォルトデータを作成しますか？\n", "デフォルトデータ作成の確認",
                  MB_YESNO) != IDYES)
    return 0;

  // The folders as absolute paths, the default one without its trailing separator.
  char from[MAX_PATH], to[MAX_PATH];
  std::strcpy(from, g_PathTable[1]);
  from[std::strlen(from) - 1] = '\0';
  std::strcpy(to, g_PathTable[0]);
  if (!MakeFullPath(from) || !MakeFullPath(to)) return 0;

  // The copy is renamed into place only when whole, and a failed one takes away
  // nothing but itself. Another instance started in the same folder may have made
  // data\ meanwhile: that one is whole too, and is used.
  if (CopyFolderTree(from, to, pErrno)) return 1;
  return IsFolder(g_PathTable[0]) ? 1 : 0;
}
