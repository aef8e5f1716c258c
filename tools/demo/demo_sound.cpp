#include "demo.h"

// Nothing of this layer is generated yet.
bool WriteDemoSounds(const char *) { return true; }
