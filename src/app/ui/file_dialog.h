// The open and save dialogs of the stage, replay and replay-save requests, with the
// care full screen and 8-bit colour need.
#pragma once

#include <string>
#include <vector>

#include "platform/base.h"

// 1 when a file was chosen (the path in the buffer; with a result vector, every
// chosen file as a whole path); 0 when cancelled (the buffer empty).
int OpenFileDialog(HWND hOwner, char *path, int nPathLength, const char *initialDir, const char *title,
                   const char *filter, const char *defExt, int bMultiSelect, std::vector<std::string> *pResults);
// 1 when a name was chosen; bKeepName: the buffer holds the name proposed.
int SaveFileDialog(HWND hOwner, char *path, const char *initialDir, const char *title, const char *filter,
                   const char *defExt, int bKeepName);
