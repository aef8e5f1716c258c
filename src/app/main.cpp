// Quorvane Player: plays the games made with the Quorvane construction kit.
// Started in a game folder: data\ (made from default\ at the first start) and the media.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/scenes/play_link.h"
#include "app/shell/headless_env.h"
#include "app/shell/main_wnd.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "platform/window_keys.h"

namespace {

const char kUsage[] =
    "usage: quorvane [STAGEFILE]\n"
    "Plays the game in the working folder; with STAGEFILE, that stage as a test play.\n"
    "\n"
    "  --help   this text\n"
    "\n"
    "Environment (for runs without a person):\n"
    "  QV_ANSWERS=yes,no,ok,cancel  answer the message boxes in turn\n"
    "  QV_DIALOGS=STEP;STEP         answer the dialogs (click ID, check ID, uncheck ID, text ID TEXT,\n"
    "                               type TEXT, compose TEXT, key VK, close, file NAME, cancel)\n"
    "  QV_KEYS=FILE                 keyboard keys from the first frame: lines \"<count> <keys>\"\n"
    "  QV_FRAMES=N                  end after N frames: the Nth is the last that runs\n"
    "  QV_PLAYLOG=FILE              write a line per play frame (positions, score, time, generator)\n"
    "  QV_FRAMECOUNT=FILE           keep in FILE the count of frames run and the newest frame\n"
    "                               the window shows, a line each, rewritten every frame; each\n"
    "                               frame then first takes every key event sent to the window\n"
    "  QUORVANE_SHOW=N              the show command (5: started by the editor)\n"
    "  SDL_VIDEODRIVER=dummy        run without a display\n";

// Prints one line to stderr and gives back 1, so that main can report a bad setting and end with
// that exit code in a single return.
int Fail(const std::string &text) {
  std::fprintf(stderr, "quorvane: %s\n", text.c_str());
  return 1;
}

// Takes a whole decimal number from 0 to 1000000000; for other text it returns false and leaves
// *out alone.
bool ParseCount(const char *text, int *out) {
  char *end = nullptr;
  errno = 0;
  long n = std::strtol(text, &end, 10);
  // An empty text needs its own test, since strtol then stops at the terminator and *end looks
  // like a full read. "12x" fails on *end, a number too large for long fails on errno, and the
  // upper bound keeps the cast to int from overflowing.
  if (!*text || *end || errno || n < 0 || n > 1000000000) return false;
  *out = (int)n;
  return true;
}

std::vector<std::string> SplitSteps(const char *text) {
  std::vector<std::string> steps;
  std::string step;
  for (const char *p = text;; ++p) {
    if (*p && *p != ';') {
      step += *p;
      continue;
    }
    // The terminator ends a step just as ';' does, so the last step needs no ';' after it. Empty
    // steps are dropped: "close;;cancel;" gives close and cancel.
    if (!step.empty()) steps.push_back(step);
    step.clear();
    if (!*p) return steps;
  }
}

}  // namespace

int main(int argc, char **argv) {
  // The command line: options, then the stage file (the whole rest is one path).
  std::string stage;
  bool bOptionsDone = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!bOptionsDone && a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!bOptionsDone && a == "--") {
      bOptionsDone = true;
      continue;
    }
    // A lone "-" is taken as part of the path, and so is an argument starting with '-' once "--"
    // has been seen.
    if (!bOptionsDone && a.size() > 1 && a[0] == '-') return Fail("unknown option " + a + " (see --help)");
    // Arguments are joined with one space, so an unquoted path such as my stage.lvlx, which
    // arrives as two arguments, becomes one path again.
    stage += (stage.empty() ? "" : " ") + a;
  }
  // Counted on the UTF-8 bytes, before the conversion to Shift-JIS; MAX_PATH is 260 and includes
  // the terminator.
  if (stage.size() >= MAX_PATH) return Fail("the stage file's path is longer than 259 bytes");
  std::string sjisStage = UTF8ToSJIS(stage);

  std::vector<int> answers;
  std::string bad;
  if (const char *a = std::getenv("QV_ANSWERS"); a && !ParseAnswerScript(a, answers, bad)) return Fail(bad);
  if (const char *f = std::getenv("QV_FRAMES"); f && !ParseFrameCount(f, g_nFrameLimit, bad)) return Fail(bad);
  int nCmdShow = SW_SHOWNORMAL;
  if (const char *s = std::getenv("QUORVANE_SHOW"); s && !ParseCount(s, &nCmdShow))
    return Fail(std::string("QUORVANE_SHOW: \"") + s + "\" is not a show command");
  std::string why;
  if (const char *k = std::getenv("QV_KEYS"); k && !LoadKeyScript(k, &why)) return Fail("QV_KEYS: " + why);
  if (const char *l = std::getenv("QV_PLAYLOG"); l && !OpenPlayLog(l, &why)) return Fail("QV_PLAYLOG: " + why);
  if (const char *c = std::getenv("QV_FRAMECOUNT"); c && !OpenFrameCount(c, &why))
    return Fail("QV_FRAMECOUNT: " + why);

  // The settings above are checked before video starts, so a bad value ends the program without a
  // window.
  if (!WindowStartVideo(&why)) return Fail(why);
  if (std::getenv("QV_ANSWERS")) SetMessageBoxScript(answers);
  if (const char *d = std::getenv("QV_DIALOGS")) SetDialogScript(SplitSteps(d));

  int nExit = WinMain(sjisStage.c_str(), nCmdShow);
  // The logs are closed and video is ended after WinMain has returned, so the frames run inside it
  // still have all three.
  ClosePlayLog();
  CloseFrameCount();
  WindowEndVideo();
  return nExit;
}
