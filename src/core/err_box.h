// Error boxes, sound requests to the window thread and dialog-control texts.
#pragma once

#include <string>

#include "platform/base.h"

// Every text is shown as it stands. In full screen with the graphics layer started the
// box goes through the layer (DDMesBox); otherwise it is the system's box.
int MesBox(const char *text, const char *caption, unsigned type);
int ErrBox(const char *text);
// The text of the newest error box of this run, Shift-JIS ("" before the first): a
// start-up that fails tells it on the terminal too, where no box may have been seen.
std::string LastErrBoxText();
// Formats into 1024 bytes (a longer text is cut at a character boundary).
int ErrBoxF(const char *format, ...) __attribute__((format(printf, 1, 2)));
// As ErrBoxF while the EC log is on; otherwise nothing and 0.
int ECErrBoxF(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A box that play can ask for again and again (an error of a stage's code every
// step): shown once a stretch of play for its kind (a text that lives as long as the
// program), and only counted after that, the count going to the report log at the
// stretch's end (EndRepeatStretch). Returns what ErrBox returns, 0 when not shown.
int ErrBoxRepeated(const char *kind, const char *text);
// "メモリが不足しています！", then the main window is asked to close.
void ErrBoxNoMemory();

// Asks the window thread to play a sound-effect bank entry and waits until it has.
LRESULT PlaySystemSE(int nSE);
// Sound database entry nSound (bank entry nSound + 16); 0 plays nothing.
void PlaySE(short nSound);

// The control's text, at most cchMax - 1 bytes (cchMax at most 5120).
void GetDlgItemStr(HWND hDlg, int id, std::string &out, int cchMax);
BOOL SetDlgItemStr(HWND hDlg, int id, const std::string &text);
