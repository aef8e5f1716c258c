/*
 * Prints records as text by matching member addresses. Record has the record build its field
 * table, looks up each element's address in the names the caller registered, and lets
 * FormatElement choose the number type from the name's prefix and the element's size. The output
 * goes through Line, with texts turned from Shift-JIS into UTF-8 first. Inspectors holds the one
 * shared list of file kinds.
 */
#include "inspect.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "platform/base.h"

std::vector<INSPECTOR> &Inspectors() {
  static std::vector<INSPECTOR> s_List;
  return s_List;
}

bool EndsWith(const std::string &s, const char *tail) {
  size_t n = std::strlen(tail);
  // The size is compared first, since s.size() - n would wrap round for a name shorter than the
  // tail.
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

void cDump::Line(const std::string &name, const std::string &value) {
  std::fprintf(m_Out, "%s = %s\n", name.c_str(), value.c_str());
}

void cDump::StringList(const std::string &prefix, const char *name, cVector<std::string> &list) {
  std::string base = prefix + name;
  Line(base + ".count", std::to_string(list.size()));
  for (int i = 0; i < (int)list.size(); ++i)
    Line(base + "[" + std::to_string(i) + "]", "\"" + SJISToUTF8(list.At(i)) + "\"");
}

// The value of one element, by the member's type prefix and its size.
static std::string FormatElement(const std::string &name, const void *p, int cbSize) {
  char buf[64];
  size_t at = name.find("m_");
  // m_dwX gives "dw" and m_sX gives "sX". For an empty kind, kind[0] is the null character, which
  // matches no prefix.
  std::string kind = at == std::string::npos ? "" : name.substr(at + 2, 2);
  switch (cbSize) {
    case 1:
      // A byte of 0xFF prints as -1 under an m_c name and as 255 under others.
      if (kind[0] == 'c') return std::to_string(*(const int8_t *)p);
      return std::to_string(*(const uint8_t *)p);
    case 2:
      if (kind[0] == 'w') return std::to_string(*(const uint16_t *)p);
      return std::to_string(*(const int16_t *)p);
    case 4:
      if (kind == "dw") return std::to_string(*(const uint32_t *)p);
      if (kind[0] == 'f') {
        float f;
        std::memcpy(&f, p, 4);
        std::snprintf(buf, sizeof buf, "%.9g", f);
        return buf;
      }
      return std::to_string(*(const int32_t *)p);
    default: {
      // Sizes other than 1, 2 and 4 all come here and are read as 8 bytes.
      if (kind[0] == 'd' || kind.empty() || kind == "fi") {
        double d;
        std::memcpy(&d, p, 8);
        // The shortest text that reads back as the same double.
        for (int prec = 15; prec <= 17; ++prec) {
          // 0.1 is settled at 15 digits, while the sum 0.1 + 0.2 needs all 17.
          std::snprintf(buf, sizeof buf, "%.*g", prec, d);
          if (std::strtod(buf, nullptr) == d) break;
        }
        return buf;
      }
      return std::to_string(*(const int64_t *)p);
    }
  }
}

void cDump::Record(const std::string &prefix, cRecord &rec, const cNames &names) {
  rec.BuildFieldTable((int)g_DataVersion);
  for (int i = 0; i < (int)rec.m_Fields.size(); ++i) {
    FIELDDATA &fd = rec.m_Fields.At(i);
    for (int e = 0; e < fd.nCount; ++e) {
      const char *p = (const char *)fd.lpData + (size_t)e * (size_t)fd.cbSize;
      // Each element is looked up by its own address, so a name given to an array with Field
      // covers only element 0 and the rest print as field[i][e].
      const std::string *name = names.Find(p);
      std::string n = name ? *name : "field[" + std::to_string(i) + "]";
      if (!name && fd.nCount > 1) n += "[" + std::to_string(e) + "]";
      // An unnamed 8-byte field is shown as a double, the only 8-byte type records hold.
      Line(prefix + n, FormatElement(name ? n : "m_d", p, fd.cbSize));
    }
  }
  for (int i = 0; i < (int)rec.m_Strings.size(); ++i) {
    STRINGDATA &sd = rec.m_Strings.At(i);
    const std::string *name = names.Find(sd.lpStr);
    Line(prefix + (name ? *name : "string[" + std::to_string(i) + "]"), "\"" + SJISToUTF8(*sd.lpStr) + "\"");
  }
}
