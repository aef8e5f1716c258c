// Writes the demo game into the game folder given on the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "demo.h"

// The player's settings: the launcher asks for the back-end, the game runs in a window.
// Keys are read to a line "Exit"; "/" starts a comment.
static bool WriteSystemIni(const std::filesystem::path &folder) {
  // Binary mode keeps each \r\n below as written; a text stream on Windows would turn its \n into
  // another \r\n. A System.ini already in the folder is replaced, with whatever settings it held.
  std::ofstream out(folder / "System.ini", std::ios::binary);
  out << "/ Direct3D: 1 Direct3D, 0 DirectDraw, 2 the launcher asks\r\n"
         "Direct3D=2\r\n"
         "/ WindowMode: 0 full screen, 1 window, 2 resizable window\r\n"
         "WindowMode=1\r\n"
         "/ Bpp: 0 the desktop's depth, or 8, 16, 32 in full screen\r\n"
         "Bpp=0\r\n"
         "VSync=2\r\n"
         "/ Font caches of the two back-ends, and DirectDraw's stretching in video memory\r\n"
         "D3D_FontCache=0\r\n"
         "DD_FontCache=1\r\n"
         "DD_VideoStretch=0\r\n"
         "/ ShowFps: 0 none, 1 a box, 2 plain text in the corner\r\n"
         "ShowFps=0\r\n"
         "/ FreeStage=data\\lvlx\\stage1.lvlx_782 would start that stage at once\r\n"
         "English=0\r\n"
         "Exit\r\n";
  // A failed open leaves the stream in a failed state in which the insertion does nothing, so this
  // test reports that case as well.
  return (bool)out;
}

// Exit codes are 0 when done, 1 when a folder or file cannot be written and 2 for a wrong command
// line. The tests run from --help through the stage options to any other lone option, and what is
// left must be one game folder.
int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "usage: qv_demo <game folder>\n"
        "       qv_demo --crowd-stages N <folder>\n"
        "       qv_demo --flow-stages N <folder>\n"
        "       qv_demo --batch-stages N <folder>\n"
        "       qv_demo --code-stages N <folder>\n"
        "       qv_demo --plain-crowd-stages N <folder>\n"
        "       qv_demo --chase-stages N <folder>\n"
        "       qv_demo --kind-stages N <folder>\n"
        "       qv_demo --help\n"
        "Writes the demo game into the game folder (made when missing): the media in it,\n"
        "the project's record files in its default folder, and the play fuzzer's seed\n"
        "inputs in its fuzz/play folder. A folder whose name starts\n"
        "with '-' is given as ./-name.\n"
        "--crowd-stages writes N random stages of block charas among walkers into the folder\n"
        "(crowd-NNNN.lvlx_782), to be played by qv_trace.\n"
        "--flow-stages writes N random stages of charas whose flows use every command kind and\n"
        "trigger, as the play fuzzer's seeds do, into the folder (flow-NNNN.lvlx_782).\n"
        "--batch-stages writes N random stages whose hero takes items that change its flows\n"
        "several times in one step into the folder (batch-NNNN.lvlx_782).\n"
        "--code-stages writes N random stages of charas whose flows evaluate random code texts\n"
        "with groups and rand calls every step into the folder (code-NNNN.lvlx_782).\n"
        "--plain-crowd-stages writes N crowds of 1,000 to 16,000 plain charas that walk, jump or\n"
        "stand, at speed levels 1 to 10, into the folder (plain-NNNN.lvlx_782; 60 kinds).\n"
        "--chase-stages writes N crowds of 1,000 to 16,000 charas of two forces that chase the\n"
        "nearest of the other, walking or flying, at speed levels 1 and 10, into the folder\n"
        "(chase-NNNN.lvlx_782; 20 kinds).\n"
        "--kind-stages writes N random stages, each of one kind of work of a random size (a crowd's\n"
        "flows on conditions of every kind, items' appear conditions, touch items, pictures,\n"
        "messages, a crowd's shots or swords), at speed levels 1, 10 and 100, into the folder\n"
        "(kind-NNNN.lvlx_782; 7 kinds).\n");
    return 0;
  }
  // At most one of these flags is true, as they all compare the same argument. argc is tested
  // first because argv[1] is null when no argument is given.
  const bool bCrowd = argc >= 2 && std::strcmp(argv[1], "--crowd-stages") == 0;
  const bool bBatch = argc >= 2 && std::strcmp(argv[1], "--batch-stages") == 0;
  const bool bCode = argc >= 2 && std::strcmp(argv[1], "--code-stages") == 0;
  const bool bPlain = argc >= 2 && std::strcmp(argv[1], "--plain-crowd-stages") == 0;
  const bool bChase = argc >= 2 && std::strcmp(argv[1], "--chase-stages") == 0;
  const bool bKind = argc >= 2 && std::strcmp(argv[1], "--kind-stages") == 0;
  // --flow-stages has no flag of its own: inside this block, all six flags being false means that
  // it was the option given, which is why it is the last choice in the chain below.
  if (bCrowd || bBatch || bCode || bPlain || bChase || bKind || (argc >= 2 && std::strcmp(argv[1], "--flow-stages") == 0)) {
    char *end = nullptr;
    const long n = argc == 4 ? std::strtol(argv[2], &end, 10) : -1;
    // The argument count is tested first, since end is still null when strtol was not called.
    // Trailing text fails on *end, as the x of 12x does, and a number too large for a long comes
    // back as LONG_MAX and fails the range. 100000 passes and 100001 does not, so the casts to int
    // below lose nothing.
    if (argc != 4 || *end || n < 0 || n > 100000) {
      std::fprintf(stderr, "qv_demo: %s needs a count (0 to 100000) and a folder\n", argv[1]);
      return 2;
    }
    const bool ok = bCrowd ? WriteCrowdStages(argv[3], (int)n)
                    : bBatch ? WriteBatchStages(argv[3], (int)n)
                    : bCode  ? WriteCodeStages(argv[3], (int)n)
                    : bPlain ? WritePlainCrowdStages(argv[3], (int)n)
                    : bChase ? WriteChaseCrowdStages(argv[3], (int)n)
                    : bKind  ? WriteKindStages(argv[3], (int)n)
                             : WriteFlowStages(argv[3], (int)n);
    if (!ok) {
      std::fprintf(stderr, "qv_demo: cannot write the stages into %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  // Every stage option has returned by now, so a leading dash means an option that is not known. A
  // folder given as ./-name passes because it starts with a dot.
  if (argc == 2 && argv[1][0] == '-') {
    std::fprintf(stderr, "qv_demo: unknown option %s (qv_demo --help shows the usage)\n", argv[1]);
    return 2;
  }
  // This also ends an unknown option followed by more arguments, which the test above lets by
  // because it wants argc to be 2.
  if (argc != 2) {
    std::fprintf(stderr, "qv_demo: give one game folder (qv_demo --help shows the usage)\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::path records = std::filesystem::path(argv[1]) / "default";
  // Makes the game folder too, as the parent of default. This overload reports errors through ec
  // instead of throwing, and ec is tested rather than the return value, which is false also for a
  // folder that already exists.
  std::filesystem::create_directories(records, ec);
  if (ec) {
    std::fprintf(stderr, "qv_demo: cannot create %s: %s\n", records.c_str(), ec.message().c_str());
    return 1;
  }
  // The first writer that fails stops the chain, and what the earlier ones wrote stays on disk.
  // The folder has to exist by this point, because the ofstream in WriteSystemIni does not create
  // directories.
  bool ok = WriteDemoRecords(records.c_str()) && WriteDemoGraphics(argv[1]) && WriteDemoSounds(argv[1]) &&
            WriteSystemIni(argv[1]) && WriteFuzzPlayInputs(argv[1]);
  if (!ok) {
    std::fprintf(stderr, "qv_demo: writing the demo game failed\n");
    return 1;
  }
  return 0;
}
