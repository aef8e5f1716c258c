// Writes the demo game into the folder given on the command line.
#include <cstdio>
#include <filesystem>

#include "demo.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qv_demo <folder>\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  if (ec) {
    std::fprintf(stderr, "qv_demo: cannot create %s: %s\n", argv[1], ec.message().c_str());
    return 1;
  }
  bool ok = WriteDemoRecords(argv[1]) && WriteDemoGraphics(argv[1]) && WriteDemoSounds(argv[1]);
  if (!ok) {
    std::fprintf(stderr, "qv_demo: writing the demo game failed\n");
    return 1;
  }
  return 0;
}
