// Writes the demo game into the game folder given on the command line.
#include <cstdio>
#include <filesystem>

#include "demo.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qv_demo <game folder>\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::path records = std::filesystem::path(argv[1]) / "default";
  std::filesystem::create_directories(records, ec);
  if (ec) {
    std::fprintf(stderr, "qv_demo: cannot create %s: %s\n", records.c_str(), ec.message().c_str());
    return 1;
  }
  bool ok = WriteDemoRecords(records.c_str()) && WriteDemoGraphics(argv[1]) && WriteDemoSounds(argv[1]);
  if (!ok) {
    std::fprintf(stderr, "qv_demo: writing the demo game failed\n");
    return 1;
  }
  return 0;
}
