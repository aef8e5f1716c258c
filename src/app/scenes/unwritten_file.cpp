/*
 * Looks for a file before a write and words the box for a failed one; the closing line appears
 * only when bFileThere is set.
 */
#include "app/scenes/unwritten_file.h"

#include "core/err_box.h"
#include "core/user_file.h"
#include "platform/fs.h"

bool UserFileThere(const char *path) {
  const DWORD attr = GetFileAttributesA(path);
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

void TellUnwrittenFile(const char *what, const char *path, int nErrno, bool bFileThere) {
  ErrBoxF("%s\n%s: %s%s", what, path, WriteErrorText(nErrno), bFileThere ? "\nファイルの内容は変わっていません。" : "");
}
