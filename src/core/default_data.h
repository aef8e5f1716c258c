// Making the project's data folder from its default folder at start.
#pragma once

#include "platform/base.h"

// 1 when data\ exists afterwards: it was there, or default\ was copied to it
// after the player agreed (or another instance made it meanwhile); 0 otherwise.
// A failed copy leaves no data\ behind and removes nothing it did not make; a
// file named data is reported in a box (kDataIsAFileText) and left as it is.
// *pErrno (when given) is the system's reason for a failed copy (ENOSPC for a
// full disk), EEXIST for a file named data, 0 when the copy did not fail on the
// system's side.
int CreateDefaultData(HWND hWnd, int *pErrno = nullptr);
extern const char kDataIsAFileText[];
