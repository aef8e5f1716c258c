// Files and folders under program paths. Inside the program a path is Windows
// form: Shift-JIS bytes, '\' (or '/') separators, at most 259 bytes. At the file
// boundary it becomes a Linux path: each component converted to UTF-8 and
// matched exactly first, then without regard to letter case.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base.h"

#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080

// The Linux path of a program path, or "" when it is refused: drive letters, UNC
// names, and relative paths that climb above the working folder. The last
// component need not exist (a file about to be created).
std::string ResolvePath(const char *path);
// fopen over ResolvePath; null when refused or when the file cannot be opened.
FILE *OpenFile(const char *path, const char *mode);
// Forgets the cached folder listings (after files were created or removed outside us).
void FlushPathCache();

// Splits a program path into its components, scanning forward so that a trail
// byte 0x5C of a two-byte character is not taken as a separator.
std::vector<std::string> SplitProgramPath(const std::string &path);
// True for a path that starts at the root ('/' or '\').
bool IsAbsoluteProgramPath(const char *path);

DWORD GetFileAttributesA(const char *path);
BOOL CreateDirectoryA(const char *path, void *security);
BOOL DeleteFileA(const char *path);
// The working folder in program form (Shift-JIS); the length written, 0 on failure.
DWORD GetCurrentDirectoryA(DWORD cchBuffer, char *buffer);
BOOL SetCurrentDirectoryA(const char *path);
// Relative paths resolved against the working folder; the length, 0 on failure
// (also when the result does not fit the buffer).
DWORD GetFullPathNameA(const char *path, DWORD cchBuffer, char *buffer, char **filePart);
BOOL PathIsRelativeA(const char *path);
// Free bytes for the caller on the volume of path; false when the query fails.
BOOL GetDiskFreeSpaceExA(const char *path, uint64_t *freeToCaller, uint64_t *total, uint64_t *totalFree);

// The shell's folder copy and delete, for making data\ from default\.
// The copy is made whole or not at all: it goes into a new temporary folder beside
// to and is renamed to to once every entry is copied. False when anything stands at
// to (a file, or a folder someone else made meanwhile: neither is touched) or when
// the copy fails; what the copy made is then removed, and nothing else.
bool CopyFolderTree(const char *from, const char *to);
bool DeleteFolderTree(const char *path);

// Test seam of the file layer. beforeCopyEntry is called before each entry of a
// folder copy with its path below the source folder (Linux form); false fails the
// copy there, as a full disk or an unreadable file would.
struct FsFaults {
  bool (*beforeCopyEntry)(const char *relPath) = nullptr;
};
void SetFsFaults(const FsFaults &faults);
// Back to no faults.
void ResetFsFaults();
