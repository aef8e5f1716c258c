// The report log (Report_Game.txt, always on) and the EC log (switched off).
// Every line is one open, append and close, under one lock so that lines from
// several threads never mix. Text is Shift-JIS; line ends reach the disk as CR LF.
#pragma once

#include <string>

#include "platform/base.h"

extern std::string g_ReportPath;
extern int g_bECLogEnable;
extern std::string g_ECLogPath;
extern unsigned char g_bECLogCreated;

int ReportInit(const char *path);
int Report(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Appends a text that is already formatted, verbatim.
int ReportText(const char *text);
int ReportEC(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The count of lines that did not reach the report log since ReportInit (it could be
// opened but not written: a full disk), with the system's reason for the newest and
// the newest error text (of ReportEC or ReportErrBox) among them, Shift-JIS.
int ReportLinesLost(int *pErrno = nullptr, std::string *pLostError = nullptr);
int ReportErrBox(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Lines and boxes that play can ask for without end (a bad index in a loop, a
// division by zero every step): each kind, named by a text that lives as long as
// the program (its format), goes through a few times a stretch of play and is only
// counted after that. Ending the stretch (a stage's end or restart) writes one line
// a kind that tells how many were left out, and starts the next stretch afresh.
constexpr int kRepeatedLines = 3;
// True when this one is still to be written (or shown); otherwise it is counted.
bool PassRepeated(const char *kind, int nAllowed = kRepeatedLines);
// As Report, through PassRepeated(kind); 0 when the line was only counted.
int ReportRepeated(const char *kind, const char *format, ...) __attribute__((format(printf, 2, 3)));
// One left out without asking: the kind's line was written this stretch already.
void CountRepeated(const char *kind);
// Writes "<kind> ... N more were left out" for every kind that left some out.
void EndRepeatStretch();

void ECLogInit(int bEnable, const char *path);
int ECLog(const char *text);
void ECLogMsg(const char *text);
int ECLogF(const char *format, ...) __attribute__((format(printf, 1, 2)));
// As ECLogF, then WM_CLOSE goes to the window whether the log is on or off; to the main
// window (or a null one) it goes through RequestMainWindowClose, so it is kept until
// the main window exists.
void ECLogFClose(HWND hWnd, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Start of the process: the EC log switched off, the report log created at path, the
// version line and the system block. 0 when the report log cannot be created. From then
// on the platform layer's own trouble goes to the report log too.
int StartReportLog(const char *path);

// Appends text to a log file, turning each LF into CR LF; bCreate creates or empties
// it first, otherwise a file that is not there is not made again.
bool AppendLogText(const std::string &path, const std::string &text, bool bCreate);

// Appends the line to the report log and ends the process at once with the exit
// code, the log's lock held, so that no other thread's line is cut short. Nothing
// is destroyed on the way: for an end while a thread still runs that uses it all.
[[noreturn]] void ReportAndEndProcess(const char *text, int nExit);
