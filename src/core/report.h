// The report log (Report_Game.txt, always on) and the EC log (switched off).
// Every line is one open, append and close, under one lock so that lines from
// several threads never mix. Text is Shift-JIS; line ends reach the disk as CR LF.
#pragma once

#include <string>

extern std::string g_ReportPath;
extern int g_bECLogEnable;
extern std::string g_ECLogPath;
extern unsigned char g_bECLogCreated;

int ReportInit(const char *path);
int Report(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Appends a text that is already formatted, verbatim.
int ReportText(const char *text);
int ReportEC(const char *format, ...) __attribute__((format(printf, 1, 2)));
int ReportErrBox(const char *format, ...) __attribute__((format(printf, 1, 2)));

void ECLogInit(int bEnable, const char *path);
int ECLog(const char *text);
void ECLogMsg(const char *text);
int ECLogF(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Appends text to a log file, turning each LF into CR LF; "wt" empties it first.
bool AppendLogText(const std::string &path, const std::string &text, bool bCreate);
