// Files and folders under program paths: Shift-JIS bytes, '\' or '/' separators.
#pragma once

#include <cstdio>
#include <string>

#include "platform/base.h"

// The Linux path of a program path, or "" when it is refused (drive letters, UNC).
// The last component need not exist (a file about to be created).
std::string ResolvePath(const char *path);
// fopen over ResolvePath; null when refused or when the file cannot be opened.
FILE *OpenFile(const char *path, const char *mode);
