#include "core/err_box.h"

#include <cstdarg>
#include <mutex>

#include "core/display_hooks.h"
#include "core/globals.h"
#include "core/report.h"
#include "core/text.h"
#include "platform/msg.h"
#include "platform/thread.h"
#include "platform/window.h"

int MesBox(const char *text, const char *caption, unsigned type) {
  if (g_bDDReady && !g_bWindow) return DDMesBox(text, caption, type);
  return MessageBoxA(nullptr, text, caption, type);
}

namespace {
std::mutex s_LastErrBoxLock;
std::string s_LastErrBox;
}  // namespace

int ErrBox(const char *text) {
  {
    std::lock_guard<std::mutex> lock(s_LastErrBoxLock);
    s_LastErrBox = text;
  }
  return MesBox(text, "エラー", MB_OK);
}

std::string LastErrBoxText() {
  std::lock_guard<std::mutex> lock(s_LastErrBoxLock);
  return s_LastErrBox;
}

int ErrBoxF(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string s = StrFormatV(1024, format, ap);
  va_end(ap);
  return ErrBox(s.c_str());
}

int ECErrBoxF(const char *format, ...) {
  if (!g_bECLogEnable) return 0;
  va_list ap;
  va_start(ap, format);
  std::string s = StrFormatV(1024, format, ap);
  va_end(ap);
  return ErrBox(s.c_str());
}

int ErrBoxRepeated(const char *kind, const char *text) {
  if (!PassRepeated(kind, 1)) return 0;
  return ErrBox(text);
}

void ErrBoxNoMemory() {
  ErrBox("メモリが不足しています！");
  RequestMainWindowClose();
}

namespace {

// The window thread owns the sound objects and plays each request in the
// order it was made. Nothing a requesting thread does next depends on the
// sound having started, so it leaves the request and goes on instead of
// waiting a pass of the window thread's loop for each one; the window thread
// itself plays at once.
LRESULT RequestSound(WPARAM nEntry) {
  if (IsUIThread()) return SendMessageA(g_hMainWnd, WM_PLAY_SE, nEntry, 0);
  return PostMessageA(g_hMainWnd, WM_PLAY_SE, nEntry, 0);
}

}  // namespace

LRESULT PlaySystemSE(int nSE) { return RequestSound((WPARAM)nSE); }

void PlaySE(short nSound) {
  if (nSound == 0) return;
  RequestSound((WPARAM)(intptr_t)(nSound + 16));
}

void GetDlgItemStr(HWND hDlg, int id, std::string &out, int cchMax) {
  char buf[5120];
  if (cchMax > (int)sizeof buf) cchMax = (int)sizeof buf;
  if (cchMax < 1) cchMax = 1;
  GetDlgItemTextA(hDlg, id, buf, cchMax);
  out = buf;
}

BOOL SetDlgItemStr(HWND hDlg, int id, const std::string &text) { return SetDlgItemTextA(hDlg, id, text.c_str()); }
