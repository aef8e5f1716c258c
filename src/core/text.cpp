/*
 * Formats text and walks Shift-JIS strings without splitting a two-byte character. The counting
 * and cutting loops step by two bytes where IsSJISPair holds and by one otherwise, and StrFormat
 * and StrAppendFormat both rely on StrFormatV for the cut.
 */
#include "core/text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/base.h"

int IsSJISPair(const char *p) {
  if (!p || !p[0]) return 0;
  return IsSJISLeadByte((unsigned char)p[0]) && IsSJISTrailByte((unsigned char)p[1]) ? 1 : 0;
}

int CountDigits(int nValue) {
  // Negating as unsigned keeps -2147483648 defined: it gives 2147483648, ten digits.
  uint32_t m = nValue < 0 ? 0u - (uint32_t)nValue : (uint32_t)nValue;
  int n = 1;
  while (m >= 10) {
    m /= 10;
    ++n;
  }
  return n;
}

int GetCharCount(const char *text) {
  if (!text) return 0;
  int n = 0;
  for (const char *p = text; *p;) {
    if (IsSJISPair(p)) {
      ++n;
      p += 2;
    } else {
      if (*p != '\n') ++n;
      ++p;
    }
  }
  return n;
}

size_t SJISCutLength(const char *text, size_t nMax) {
  size_t i = 0;
  while (text[i]) {
    size_t step = IsSJISPair(text + i) ? 2 : 1;
    if (i + step > nMax) break;
    i += step;
  }
  return i;
}

std::string StrFormatV(size_t cbBuffer, const char *format, va_list ap) {
  if (!format) return std::string();
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and ap is left for the second
  // pass.
  va_copy(copy, ap);
  int len = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (len < 0) return std::string();
  std::string s((size_t)len, '\0');
  std::vsnprintf(s.data(), (size_t)len + 1, format, ap);
  if (s.size() > cbBuffer - 1) s.resize(SJISCutLength(s.c_str(), cbBuffer - 1));
  return s;
}

void StrFormat(std::string &out, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  out = StrFormatV(5120, format, ap);
  va_end(ap);
}

std::string &StrAppendFormat(std::string &out, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  out += StrFormatV(5120, format, ap);
  va_end(ap);
  return out;
}
