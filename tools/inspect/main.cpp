// qv_inspect <file>: loads one project file through the player's own loaders
// and prints its version and what it holds, one "name = value" line each.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "core/record.h"
#include "inspect.h"
#include "platform/base.h"
#include "platform/fs.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qv_inspect <project file>\n");
    return 2;
  }
  g_DataVersion = kDataVersion;
  g_bStripCR = 1;
  AddStageInspectors();
  AddProjectInspectors();
  AddSettingsInspectors();

  // The loaders take program paths: open the file by its name in its own folder.
  std::filesystem::path file(argv[1]);
  std::string name = file.filename().string();
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::current_path(file.parent_path(), ec);
  if (ec) {
    std::fprintf(stderr, "qv_inspect: %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  FlushPathCache();
  for (INSPECTOR &kind : Inspectors()) {
    if (!kind.pfnMatches(name)) continue;
    cDump dump(stdout);
    std::string message;
    std::string path = UTF8ToSJIS(name);
    if (!kind.pfnInspect(path.c_str(), dump, message)) {
      std::fprintf(stderr, "%s\n", SJISToUTF8(message).c_str());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "qv_inspect: %s is not a project file this tool knows\n", argv[1]);
  return 2;
}
