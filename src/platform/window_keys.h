// Keyboard keys for the whole program from a file, frame by frame, so that a run
// needs no person: each line "<count> <keys>" holds the keys (joined by '+', '-' for
// none) for count frames, named as a keyboard names them (left, z, space, enter,
// esc, f1, alt ...). After the last line no key is held.
#pragma once

#include <string>

// False (with the reason) when the file cannot be read or a line is not understood.
bool LoadKeyScript(const char *path, std::string *pError);
// Once per game frame: the keys of this frame go down, the others up, as the
// keyboard would report them.
void KeyScriptStep();
bool KeyScriptActive();
// The virtual-key code of a key name, 0 when unknown.
int VKFromKeyName(const std::string &name);
