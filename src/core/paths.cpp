/*
 * Edits program paths as text: makes them full or relative, and cuts, swaps or numbers their
 * extensions. The scans for separators and dots step over two-byte characters whole, and the
 * extension functions all rely on ExtensionDot. Results are built in a local buffer or string and
 * checked for length before they reach the caller's buffer. The Str forms wrap the buffer
 * versions.
 */
#include "core/paths.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/text.h"
#include "platform/fs.h"

// One byte of MAX_PATH is kept for the terminating NUL.
static constexpr size_t kMaxPathChars = MAX_PATH - 1;

static bool Fits(const std::string &s) { return s.size() <= kMaxPathChars; }

size_t FileNameOffset(const char *path) {
  size_t after = 0;
  for (size_t i = 0; path[i];) {
    if (IsSJISPair(path + i)) {
      i += 2;
      continue;
    }
    if (path[i] == '\\' || path[i] == '/') after = i + 1;
    ++i;
  }
  return after;
}

// Offset of the extension's dot: the last dot of the file name, or npos.
static size_t ExtensionDot(const char *path) {
  // Starting at the file name keeps a folder's dot out: "v1.2\readme" has no extension.
  size_t start = FileNameOffset(path);
  const char *dot = nullptr;
  for (size_t i = start; path[i];) {
    if (IsSJISPair(path + i)) {
      i += 2;
      continue;
    }
    if (path[i] == '.') dot = path + i;
    ++i;
  }
  return dot ? (size_t)(dot - path) : std::string::npos;
}

int MakeFullPath(char *path) {
  if (!path) return 0;
  if (!PathIsRelativeA(path)) return 1;
  char buf[MAX_PATH];
  DWORD n = GetFullPathNameA(path, MAX_PATH, buf, nullptr);
  // When the buffer is too small the call returns the size it needs, so a large n means buf holds
  // no usable path.
  if (n == 0 || n > kMaxPathChars) return 0;
  std::memcpy(path, buf, n + 1);
  return 1;
}

// Drops the leading parts shared with the working folder, then climbs once for each part left in
// it. From C:\game\bin, C:\game\data\a.txt becomes ..\data\a.txt; a file below the working folder
// starts with a single dot. The result can be longer than the input, so the buffer needs room for
// MAX_PATH bytes.
int MakeRelativePath(char *path) {
  if (!path) return 0;
  if (PathIsRelativeA(path)) return 1;
  char cwd[4096];
  DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
  if (n == 0 || n >= sizeof cwd) return 0;
  std::vector<std::string> from = SplitProgramPath(cwd), to = SplitProgramPath(path);
  size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  if (common == to.size()) return 0;  // the working folder itself or one above it: no file path
  std::string out;
  if (common == from.size()) {
    out = ".";
  } else {
    for (size_t i = common; i < from.size(); ++i) out += (i == common ? ".." : "\\..");
  }
  for (size_t i = common; i < to.size(); ++i) out += "\\" + to[i];
  if (!Fits(out)) return 0;
  std::memcpy(path, out.c_str(), out.size() + 1);
  return 1;
}

void StripDirectory(char *path) {
  if (!path) return;
  size_t off = FileNameOffset(path);
  // Source and target overlap, hence memmove; the added 1 carries the NUL along.
  if (off) std::memmove(path, path + off, std::strlen(path + off) + 1);
}

int StripExtension(char *path) {
  if (!path) return 0;
  size_t dot = ExtensionDot(path);
  if (dot == std::string::npos) return 0;
  path[dot] = '\0';
  return 1;
}

// Takes ext without its dot; null removes the extension altogether. A path without one is copied
// unchanged and still returns 0, so 0 does not mean that out was left alone.
int ChangeExtension(char *out, const char *path, const char *ext) {
  if (!out || !path) return 0;
  std::string s(path);
  size_t dot = ExtensionDot(path);
  int found = dot != std::string::npos;
  if (found) {
    s.resize(dot);
    if (ext) s += std::string(".") + ext;
  }
  if (!Fits(s)) return 0;
  // The text is already in s, so out may be the same buffer as path; FindLatestVersionFile calls
  // it that way.
  std::memmove(out, s.c_str(), s.size() + 1);
  return found;
}

int GetExtension(char *out, const char *path) {
  if (!out || !path) return 0;
  size_t dot = ExtensionDot(path);
  if (dot == std::string::npos) return 0;
  std::memmove(out, path + dot + 1, std::strlen(path + dot + 1) + 1);
  return 1;
}

int AddNumberSuffix(char *out, const char *path, int a, int b) {
  if (!out || !path) return 0;
  size_t dot = ExtensionDot(path);
  std::string s(path);
  if (dot == std::string::npos) {
    if (Fits(s)) std::memmove(out, s.c_str(), s.size() + 1);
    return 0;
  }
  char digits[4];
  // Brings each number to one digit, negatives too: -3 gives 7. With 1 and 2, "a.txt" becomes
  // "a_12.txt".
  std::snprintf(digits, sizeof digits, "%d%d", ((a % 10) + 10) % 10, ((b % 10) + 10) % 10);
  s = s.substr(0, dot) + "_" + digits + s.substr(dot);
  if (!Fits(s)) return 0;
  std::memmove(out, s.c_str(), s.size() + 1);
  return 1;
}

int FindLatestVersionFile(char *out, const char *path, const char *ext) {
  if (!out || !path) return 0;
  char base[MAX_PATH];
  if (std::strlen(path) > kMaxPathChars) return 0;
  std::strcpy(base, path);
  ChangeExtension(base, path, ext);
  char name[MAX_PATH + 8];
  // Tries 999 down to 000, so the first name that exists has the highest number. The number
  // follows the new extension, as in "a.dat_999".
  for (int h = 9; h >= 0; --h)
    for (int t = 9; t >= 0; --t)
      for (int u = 9; u >= 0; --u) {
        int n = std::snprintf(name, sizeof name, "%s_%d%d%d", base, h, t, u);
        // Every candidate has the same length, so if one is too long they all are.
        if (n < 0 || (size_t)n > kMaxPathChars) return 0;
        if (GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) {
          std::memmove(out, name, (size_t)n + 1);
          return 1;
        }
      }
  return 0;
}

// The string forms work through a MAX_PATH buffer; a longer string is refused.
static bool ToBuffer(const std::string &s, char *buf) {
  if (s.size() > kMaxPathChars) return false;
  std::memcpy(buf, s.c_str(), s.size() + 1);
  return true;
}

int MakeRelativePathStr(std::string &path) {
  char buf[MAX_PATH];
  if (!ToBuffer(path, buf)) return 0;
  int r = MakeRelativePath(buf);
  // Harmless after a failure, since buf then still holds the original text.
  path = buf;
  return r;
}

int StripExtensionStr(std::string &path) {
  char buf[MAX_PATH];
  if (!ToBuffer(path, buf)) return 0;
  int r = StripExtension(buf);
  if (r) path = buf;
  return r;
}

int FindLatestVersionFileStr(std::string &out, const std::string &path, const char *ext) {
  char buf[MAX_PATH];
  if (!ToBuffer(path, buf)) return 0;
  char res[MAX_PATH];
  int r = FindLatestVersionFile(res, buf, ext);
  // res is filled only on success, so it must not be read otherwise.
  if (r) out = res;
  return r;
}
