// qv_inspect <file>: loads one project file through the player's own loaders
// and prints its version and what it holds, one "name = value" line each.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/record.h"
#include "core/user_file.h"
#include "inspect.h"
#include "platform/base.h"
#include "platform/fs.h"

static void Usage(FILE *out) {
  std::fprintf(out,
               "usage: qv_inspect <project file>\n"
               "       qv_inspect --help\n"
               "Loads a project file with the player's own loaders and prints what it holds,\n"
               "one \"name = value\" line per field. The kinds of file it knows:\n");
  for (const INSPECTOR &kind : Inspectors()) std::fprintf(out, "  %s\n", kind.lpKind);
}

int main(int argc, char **argv) {
  g_DataVersion = kDataVersion;
  g_bStripCR = 1;
  AddStageInspectors();
  AddProjectInspectors();
  AddUserInspectors();
  AddSettingsInspectors();
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    Usage(stdout);
    return 0;
  }
  if (argc == 2 && argv[1][0] == '-') {
    std::fprintf(stderr, "qv_inspect: unknown option %s (qv_inspect --help shows the usage)\n", argv[1]);
    return 2;
  }
  if (argc != 2) {
    std::fprintf(stderr, "qv_inspect: give one project file (qv_inspect --help shows the usage)\n");
    return 2;
  }

  std::filesystem::path file(argv[1]);
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) {
    std::fprintf(stderr, "qv_inspect: %s: missing: no such file\n", argv[1]);
    return 1;
  }
  if (std::filesystem::is_directory(status)) {
    std::fprintf(stderr, "qv_inspect: %s: a folder, not a project file\n", argv[1]);
    return 1;
  }
  std::string name = file.filename().string();
  const INSPECTOR *found = nullptr;
  for (const INSPECTOR &kind : Inspectors())
    if (!found && kind.pfnMatches(name)) found = &kind;
  if (!found) {
    std::fprintf(stderr, "qv_inspect: %s: not a project file this tool knows (qv_inspect --help lists them)\n",
                 argv[1]);
    return 2;
  }

  // The loaders take program paths: open the file by its name in its own folder.
  if (file.has_parent_path()) std::filesystem::current_path(file.parent_path(), ec);
  if (ec) {
    std::fprintf(stderr, "qv_inspect: %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  FlushPathCache();
  cDump dump(stdout);
  std::string path = UTF8ToSJIS(name);
  if (!found->pfnInspect(path.c_str(), dump)) {
    // As the player tells them apart: a refused file whose version word is above ours
    // was written by a newer program (whose fields are not ours), not damaged.
    uint32_t nVersion = 0;
    if (FileFromNewerVersion(path.c_str(), &nVersion))
      std::fprintf(stderr,
                   "qv_inspect: %s: comes from a newer version of the program (file version %u, ours %u): the "
                   "player does not read it and keeps it as it is\n",
                   argv[1], nVersion, kDataVersion);
    else
      std::fprintf(stderr, "qv_inspect: %s: damaged: the player's loader refuses it as %s\n", argv[1], found->lpKind);
    return 1;
  }
  return 0;
}
