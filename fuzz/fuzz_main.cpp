// What every fuzz target shares: a scratch game folder of its own, made the
// working folder, and the program's globals set as the player sets them.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/stage_loader.h"
#include "fuzz_target.h"
#include "platform/audio.h"
#include "platform/fs.h"

namespace {

std::string g_Scratch;

void RemoveScratch() {
  std::error_code ec;
  if (!g_Scratch.empty()) std::filesystem::remove_all(g_Scratch, ec);
}

// A damaged stage would ask the user; the fuzzer has no one to ask.
int NoBox(const char *) { return 1; }

// The readers take paths relative to the game folder, so the fuzzer works in its
// scratch folder: the corpus folders, inputs and artifact paths of the command line
// are made absolute first (libFuzzer reads the arguments after this).
void AbsoluteArguments(int argc, char **argv) {
  static const char *const kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                           "-merge_control_file=", "-features_dir=", "-seed_inputs="};
  static std::vector<std::string> kept;
  kept.reserve((size_t)argc + 1);
  // -fork and -merge start this program again by its own name, from the scratch folder.
  if (argc > 0 && std::strchr(argv[0], '/') && argv[0][0] != '/') {
    kept.push_back(std::filesystem::absolute(argv[0]).string());
    argv[0] = kept.back().data();
  }
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i], flag;
    for (const char *f : kPathFlags)
      if (arg.rfind(f, 0) == 0) flag = f;
    if (flag.empty() && arg[0] == '-') continue;
    std::string value = arg.substr(flag.size());
    // "@file" lists (of -seed_inputs) come from libFuzzer itself, already absolute.
    if (value.empty() || value[0] == '/' || value[0] == '@' || value.find(',') != std::string::npos) continue;
    kept.push_back(flag + std::filesystem::absolute(value).string());
    argv[i] = kept.back().data();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  AbsoluteArguments(*argc, *argv);
  const char *tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv_fuzz_XXXXXX";
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
    std::perror("qv fuzz: scratch folder");
    std::exit(1);
  }
  g_Scratch = pattern;
  std::atexit(RemoveScratch);
  // The player's own folders, as start-up makes them: the user files' targets read there.
  for (const char *folder : {"user_data/story", "user_data/challenge", "user_data/free", "user_data/rcdx"})
    std::filesystem::create_directories(folder);
  FlushPathCache();
  g_DataVersion = kDataVersion;
  g_bStripCR = 1;
  g_StageLoadLink.pfnErrBox = NoBox;
  AudioUseNullSink(44100);
  return 0;
}

const char *FuzzInputFile(const char *name, const uint8_t *data, size_t size) {
  FILE *f = std::fopen(name, "wb");
  if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror("qv fuzz: input file");
    std::abort();
  }
  return name;
}
