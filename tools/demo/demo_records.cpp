#include "demo.h"

// Nothing of this layer is generated yet.
bool WriteDemoRecords(const char *) { return true; }
