// Quorvane Player: plays the games made with the Quorvane construction kit.
// Started in a game folder: data\ (made from default\ at the first start) and the media.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/headless_env.h"
#include "app/shell/init_game.h"
#include "app/shell/preview.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/report.h"
#include "platform/msg.h"
#include "platform/present.h"
#include "platform/window.h"

int main(int argc, char **argv) {
  // QV_FRAMES=n ends the picture after n frames (tests, screenshots); QV_ANSWERS=yes,no,...
  // answers the message boxes in turn instead of showing them (headless runs, where no
  // box can be shown).
  int nFrames = 0;
  std::vector<int> answers;
  std::string error;
  const char *frames = std::getenv("QV_FRAMES"), *answerScript = std::getenv("QV_ANSWERS");
  if ((frames && !ParseFrameCount(frames, nFrames, error)) ||
      (answerScript && !ParseAnswerScript(answerScript, answers, error))) {
    std::fprintf(stderr, "quorvane: %s\n", error.c_str());
    return 1;
  }
  if (answerScript) SetMessageBoxScript(answers);

  char report[MAX_PATH] = "Report_Game.txt";
  if (!MakeFullPath(report) || !StartReportLog(report)) {
    std::fprintf(stderr, "quorvane: the report log cannot be created in this folder\n");
    return 1;
  }
  bool bDirectDraw = argc > 1 && std::strcmp(argv[1], "--directdraw") == 0;

  g_hMainWnd = CreateWindowHandle(DefWindowProcA);
  if (!HostOpenWindow("Quorvane Player", 640, 480, false, true)) {
    Report("the window cannot be opened");
    std::fprintf(stderr, "quorvane: the window cannot be opened\n");
    return 1;
  }
  bool ok = InitGame(g_hMainWnd, bDirectDraw ? 0 : 1, 32, 1);
  if (ok) {
    std::puts("Quorvane Player: the project loaded. Stage play, the screens and the menus are not built yet;");
    std::puts("the window shows the title picture and the three fonts. Esc or closing the window quits.");
    RunPreview(nFrames);
  } else {
    std::fprintf(stderr, "quorvane: start-up failed; Report_Game.txt says why\n");
  }
  UnInitGame();
  HostCloseWindow();
  return ok ? 0 : 1;
}
