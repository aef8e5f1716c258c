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
// True when the Linux path of a program path is longer than the file system takes: a
// component whose UTF-8 name is longer than its folder's file system holds (pathconf;
// a folder not made yet is asked of the nearest one that is), or the whole path beyond
// PATH_MAX. A Japanese character of two bytes in Shift-JIS takes three in UTF-8, so a
// name that fits the program's 259 bytes can still be too long for the disk. False for
// a refused path.
bool PathTooLongForFileSystem(const char *path);
// The Linux path of a name that the game's own files give (a stage, a flow, a
// database or system record: a layer, a picture, a sound, music, a stage, a chara's
// bitmap), or "" when it is refused: as ResolvePath, but it never leaves the game
// folder (the working folder). A name from the root is taken only when it spells the
// game folder's own path, and a '..' never climbs above the game folder. Symbolic
// links are followed where they lead: a link is the player's own setting of the
// game folder, not a name a file gives.
std::string ResolveGamePath(const char *path);
// fopen over ResolvePath; null when refused or when the file cannot be opened.
FILE *OpenFile(const char *path, const char *mode);
// Opens for reading ("rb") a file named by the game's own files (ResolveGamePath).
// Null when the name is refused, when it names anything but a regular file (a device,
// a named pipe, a folder: refused before anything is read from it, and a pipe is not
// waited on), or when there is no such file. A refusal writes one line to the
// platform log, once for each name.
FILE *OpenGameFile(const char *path);
// The same for a path the player chose (ResolvePath): it may lead anywhere, but only
// a regular file is read.
FILE *OpenRegularFile(const char *path);
// Refused names are told again after this (a test that refuses one name twice).
void ForgetRefusedNames();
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

// Files written whole or not at all. The bytes go to a new hidden file beside the
// target, under a name that no file of the game and no file filter of the program
// matches; it is flushed to disk, renamed over the target, and the folder is
// flushed after the rename, so neither a crash nor a power loss leaves half a
// file. The new file keeps the mode of the one it replaces (a new one gets what
// the user's umask gives). A target that is a symbolic link stays one: the write
// goes to the file it names, its temporary file beside that file. A write that
// never finished leaves only its temporary file, which RemoveStaleTempFiles takes
// away at the next start (in the user folders).
//
// BeginFileWrite makes the temporary file for a program path and gives its Linux
// path, or "" when the folder takes no new file. CommitFileWrite writes the bytes
// into it and renames it over the target; on any failure the temporary file is
// removed and the target is left as it was. AbandonFileWrite removes it unused.
// *pErrno (when given) is the system's reason for a failure (ENOSPC for a full
// disk, EROFS, EACCES), taken at the call that failed; 0 when it failed for
// another reason (a path refused, a loop of links), and on success.
std::string BeginFileWrite(const char *path, int *pErrno = nullptr);
bool CommitFileWrite(const std::string &temp, const char *path, const void *data, size_t nBytes,
                     int *pErrno = nullptr);
void AbandonFileWrite(const std::string &temp);
// Removes, in the folder of a program path, what writes and folder copies of an
// earlier run left behind when they were cut off, and what matches one of oldNames
// (shell patterns in UTF-8, any letter case): the names that older versions of the
// program gave their unfinished writes and copies in that folder. Nothing else is
// touched. The count removed.
int RemoveStaleTempFiles(const char *folder, const std::vector<std::string> &oldNames = {});
// True for a file or folder name that only an unfinished write or copy makes.
bool IsTempFileName(const std::string &name);

// Size in bytes of the file at a program path without opening it; false when
// there is no such file.
bool GetFileSizeOf(const char *path, uint64_t *pSize);

// The shell's folder copy and delete, for making data\ from default\.
// The copy is made whole or not at all: it goes into a new temporary folder beside
// to (a name RemoveStaleTempFiles knows), every file and folder of it is flushed to
// disk, it is renamed to to once every entry is copied, and the parent folder is
// flushed. The new folders get the mode the user's umask gives. False when anything
// stands at to (a file, or a folder someone else made meanwhile: neither is touched)
// or when the copy fails; what the copy made is then removed, and nothing else.
// *pErrno (when given) is the system's reason for a failed copy (ENOSPC for a full
// disk), 0 when it failed for another reason.
bool CopyFolderTree(const char *from, const char *to, int *pErrno = nullptr);
bool DeleteFolderTree(const char *path);

// Test seam of the file layer. beforeCopyEntry is called before each entry of a
// folder copy with its path below the source folder (Linux form); false fails the
// copy there, as a full disk or an unreadable file would.
// beforeCommit is called before a file write is renamed into place; false fails it
// there with the given errno (a full disk, a kill before the rename when the test
// keeps the temporary file by setting keepTemp).
struct FsFaults {
  bool (*beforeCopyEntry)(const char *relPath) = nullptr;
  int copyEntryErrno = 0;  // the reason a failed beforeCopyEntry gives
  bool (*beforeCommit)(const char *tempPath) = nullptr;
  int commitErrno = 0;     // the reason a failed beforeCommit gives
  bool keepTemp = false;   // a failed beforeCommit leaves the temporary file, as a kill would
};
void SetFsFaults(const FsFaults &faults);
// Back to no faults.
void ResetFsFaults();
