// Path and file-name functions over program paths (Windows form, Shift-JIS,
// buffers of MAX_PATH bytes). A result that would not fit in 259 bytes is
// refused: the function fails and leaves its output unchanged.
#pragma once

#include <string>

int MakeRelativePath(char *path);
int MakeFullPath(char *path);
void StripDirectory(char *path);
int StripExtension(char *path);
int ChangeExtension(char *out, const char *path, const char *ext);
int GetExtension(char *out, const char *path);
int AddNumberSuffix(char *out, const char *path, int a, int b);
int FindLatestVersionFile(char *out, const char *path, const char *ext);

int MakeRelativePathStr(std::string &path);
int StripExtensionStr(std::string &path);
int FindLatestVersionFileStr(std::string &out, const std::string &path, const char *ext);

// Offset just past the last separator of path (0 when there is none), found by a
// forward scan so that the second byte of a two-byte character is never taken for one.
size_t FileNameOffset(const char *path);
