#include "core/globals.h"

#include <cmath>

#include "core/containers.h"
#include "core/report.h"
#include "core/text.h"
#include "platform/msg.h"

HWND g_hMainWnd = nullptr;
const double g_Sqrt2 = std::sqrt(2.0);
const double g_InvSqrt2 = 1.0 / std::sqrt(2.0);
std::atomic<int> g_bCloseLatched{0};
std::atomic<int> g_nCloseRequests{0};

void RequestMainWindowClose() {
  ++g_nCloseRequests;
  HWND hWnd = g_hMainWnd;
  if (!hWnd || !PostMessageA(hWnd, WM_CLOSE, 0, 0)) g_bCloseLatched = 1;
}

int TakeMainWindowCloseLatch() { return g_bCloseLatched.exchange(0); }

void ReportBadIndex(char kind, int index, int size, int elemSize) {
  // A bad index in a loop of a stage's commands fails thousands of times a
  // frame: the first few are written, the rest counted; each still asks for the close.
  if (PassRepeated(kind == 'L' ? "err L" : "err V")) {
    std::string s;
    StrFormat(s, kind == 'L' ? "err L[%d] ( %d , %d )" : "err V[%d] ( %d , %d )", index, size, elemSize);
    ECLog(s.c_str());
    ReportText(s.c_str());
  }
  RequestMainWindowClose();
}
