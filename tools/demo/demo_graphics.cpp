#include "demo.h"

// Nothing of this layer is generated yet.
bool WriteDemoGraphics(const char *) { return true; }
