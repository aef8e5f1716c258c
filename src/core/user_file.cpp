/*
 * Decides whether a player's file may be read and words the outcome for the log and the message
 * boxes. The size is checked before opening, the version word tells a newer program's file from a
 * damaged one, and the resulting FILEREAD state selects the text in ReportUnreadFile and
 * UnreadFileText.
 */
#include "core/user_file.h"

#include <cinttypes>
#include <cstring>

#include "core/report.h"
#include "core/text.h"
#include "platform/fs.h"

cFile *OpenUserFile(const char *path, uint64_t nMaxBytes, FILEREAD &state) {
  uint64_t nSize = 0;
  if (!path || !GetFileSizeOf(path, &nSize)) {
    state = FILEREAD_MISSING;
    return nullptr;
  }
  if (nSize > nMaxBytes) {
    state = FILEREAD_TOO_LARGE;
    return nullptr;
  }
  cFile *f = OpenLoadFile(path);
  state = f ? FILEREAD_OK : FILEREAD_MISSING;
  return f;
}

FILEREAD VersionWordState(uint32_t nVersion) {
  // With kMaxNewerVersion at kDataVersion + 1000, a word of kDataVersion + 1000 is still newer and
  // kDataVersion + 1001 is damage.
  if (nVersion <= kDataVersion) return FILEREAD_OK;
  return nVersion <= kMaxNewerVersion ? FILEREAD_NEWER : FILEREAD_DAMAGED;
}

FILEREAD StreamState(const cFile &f) {
  // A newer file that was read whole (its format did not change) is simply read.
  if (!f.Damaged()) return FILEREAD_OK;
  // Damage in a stream with a newer version word is put down to the unknown format, so the file
  // counts as newer and not as broken.
  return VersionWordState(f.FileVersion()) == FILEREAD_NEWER ? FILEREAD_NEWER : FILEREAD_DAMAGED;
}

bool FileFromNewerVersion(const char *path, uint32_t *pVersion) {
  FILE *fp = path ? OpenFile(path, "rb") : nullptr;
  if (!fp) return false;
  uint32_t v = 0;
  bool bRead = std::fread(&v, sizeof v, 1, fp) == 1;
  std::fclose(fp);
  // pVersion is written only on success; ReportUnreadFile therefore starts its own number at 0.
  if (!bRead || VersionWordState(v) != FILEREAD_NEWER) return false;
  if (pVersion) *pVersion = v;
  return true;
}

void ReportUnreadFile(const char *path, FILEREAD state, const char *what) {
  switch (state) {
    case FILEREAD_TOO_LARGE: {
      uint64_t nSize = 0;
      GetFileSizeOf(path, &nSize);
      Report("%s is %" PRIu64 " bytes, more than such a file can hold; it was not read, %s", path, nSize, what);
      break;
    }
    case FILEREAD_NEWER: {
      uint32_t v = 0;
      FileFromNewerVersion(path, &v);
      Report("%s comes from a newer version of the program (file version %u, ours %u); it was not read and is "
             "kept as it is, %s",
             path, v, kDataVersion, what);
      break;
    }
    case FILEREAD_DAMAGED: Report("%s is damaged; %s", path, what); break;
    // Neither state writes a line, so LoadUserRecord can call this after every load.
    case FILEREAD_OK:
    case FILEREAD_MISSING: break;
  }
}

const char *WriteErrorText(int nErrno) {
  // The program sets no locale: the texts are the C library's English ones,
  // plain ASCII and so Shift-JIS as they are.
  return nErrno ? std::strerror(nErrno) : "the reason is not known";
}

void ReportUnwrittenFile(const char *path, int nErrno, const char *what) {
  Report("%s could not be written (%s); %s", path, WriteErrorText(nErrno), what);
}

std::string UnreadFileText(const char *path, FILEREAD state) {
  std::string s;
  switch (state) {
    case FILEREAD_TOO_LARGE:
      StrFormat(s, "%s は大きすぎるため読み込めません。\nこの種類のファイルとしては大きすぎます。", path);
      break;
    case FILEREAD_NEWER:
      StrFormat(s, "%s は新しいバージョンのプログラムで保存されたファイルのため、読み込めません。\nファイルはそのまま残します。",
                path);
      break;
    // States without a text of their own, FILEREAD_DAMAGED among them, get the general failure
    // message.
    default: StrFormat(s, "%s の読み込みに失敗しました。", path); break;
  }
  return s;
}

std::string KeptFileText(const char *path) {
  std::string s;
  StrFormat(s, "%s は新しいバージョンのプログラムで保存されたファイルのため、上書きしません。", path);
  return s;
}
