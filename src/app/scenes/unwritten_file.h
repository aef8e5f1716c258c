// The box that tells the player that one of their files could not be written: a
// save, the options, a ranking or a replay that is lost unless the player hears of it.
#pragma once

// Whether a file (not a folder) stands at the program path. Asked before a write: a
// write that fails leaves that file as it was, which the box then says.
bool UserFileThere(const char *path);
// The box: what was being saved (its first line, Shift-JIS), the file and the system's
// reason (nErrno as the file layer gave it), and, when a file was there before the
// write, that it keeps what it held. Shown from whichever thread asks (the boxes are
// drawn by the window thread).
void TellUnwrittenFile(const char *what, const char *path, int nErrno, bool bFileThere);
