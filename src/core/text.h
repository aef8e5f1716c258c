// String formatting, Shift-JIS character functions and the digits of a number.
#pragma once

#include <cstdarg>
#include <string>

// printf-style formatting through a 5120-byte buffer; a longer text is cut at a
// character boundary.
void StrFormat(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
std::string &StrAppendFormat(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Formats into at most cbBuffer - 1 bytes, cut at a character boundary.
std::string StrFormatV(size_t cbBuffer, const char *format, va_list ap);

// 1 when p[0] is a Shift-JIS lead byte and p[1] a trail byte.
int IsSJISPair(const char *p);
// Characters of a text: a two-byte character counts once, a line feed not at all.
int GetCharCount(const char *text);
// The longest prefix of text, at most nMax bytes, that does not split a character.
size_t SJISCutLength(const char *text, size_t nMax);
// Decimal digits of a value's magnitude, 1..10.
int CountDigits(int nValue);
