// Making the project's data folder from its default folder at start.
#pragma once

#include "platform/base.h"

// 1 when data\ exists afterwards: it was there, or default\ was copied to it
// after the player agreed; 0 otherwise (a failed copy leaves no data\ behind).
int CreateDefaultData(HWND hWnd);
