// Placeholder resolver until the full one (any letter case, cached listings) is built.
#include "platform/fs.h"

std::string ResolvePath(const char *path) {
  if (!path) return "";
  std::string p = SJISToUTF8(path);
  for (char &c : p)
    if (c == '\\') c = '/';
  return p;
}

FILE *OpenFile(const char *path, const char *mode) {
  std::string p = ResolvePath(path);
  if (p.empty()) return nullptr;
  return std::fopen(p.c_str(), mode);
}
