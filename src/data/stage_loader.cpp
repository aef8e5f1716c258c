#include "data/stage_loader.h"

#include <cstdarg>

#include "core/err_box.h"
#include "core/globals.h"
#include "core/paths.h"
#include "core/report.h"
#include "core/tables.h"
#include "core/text.h"
#include "core/thread.h"
#include "platform/fs.h"
#include "platform/msg.h"
#include "platform/thread.h"

// ---- the links: the loader thread, the caller's messages, the error box ----

static int StartOnLoaderThread(unsigned (*body)(void *), void *arg) { return thLoadStage.Create(body, arg); }

static int LoaderThreadEnded() {
  return !thLoadStage.m_hThread || WaitForSingleObject(thLoadStage.m_hThread, 0) == WAIT_OBJECT_0;
}

static void CollectLoaderThread() { thLoadStage.Exit(); }

static BOOL PeekCallerMessage(MSG *pMsg) { return PeekMessageA(pMsg, nullptr, 0, 0, PM_REMOVE); }

static void DispatchCallerMessage(const MSG *pMsg) {
  TranslateMessage(pMsg);
  DispatchMessageA(pMsg);
}

STAGELOADLINK g_StageLoadLink = {StartOnLoaderThread, LoaderThreadEnded, CollectLoaderThread,
                                 PeekCallerMessage,   DispatchCallerMessage, ErrBox};

// The error box of the loader: formatted into 1024 bytes, shown verbatim. The report
// log keeps the same line, so that a stage that could not be played is on record
// after its box is gone.
static void StageErrBox(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void StageErrBox(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = StrFormatV(1024, format, ap);
  va_end(ap);
  ReportText(text.c_str());
  if (g_StageLoadLink.pfnErrBox) g_StageLoadLink.pfnErrBox(text.c_str());
}

// ---- the loader ----

int CheckStageTrailer(const char *pszPath) {
  cFile *f = OpenLoadFile(pszPath);
  if (!f) return 1;  // the load itself reports a file that cannot be read
  bool bDamaged = false;
  if (g_FileVersion >= 174) {
    uint32_t nLast = 0;
    // The trailer follows the version word; a shorter file cannot hold both.
    if (f->Size() >= 8) std::memcpy(&nLast, f->Data() + f->Size() - 4, 4);
    bDamaged = nLast != STAGE_TRAILER;
  }
  CloseFile(f);
  if (!bDamaged) return 1;
  StageErrBox("ステージファイル %s が破損しています！", pszPath);
  RequestMainWindowClose();
  return 0;
}

unsigned StageLoadThread(void *) {
  cFile *f = OpenLoadFile(g_StageData.m_strPath.c_str());
  if (!f) return 0;
  g_StageData.Load(*f);
  // From 174 the trailer is the file's last word: anything after it is damage.
  bool bOk = !f->Damaged() && (g_FileVersion < 174 || f->Remaining() == 0);
  CloseFile(f);
  if (bOk) g_StageData.m_bLoaded = 1;
  return bOk ? 1 : 0;
}

int LoadStageFile(const char *pszPath, int bFindLatest, cStageData *pSnapshot) {
  if (!pszPath) return 0;
  g_StageData.m_bFindLatest = bFindLatest;
  if (bFindLatest) {
    if (!FindLatestVersionFileStr(g_StageData.m_strPath, pszPath, g_ExtTable[1])) return 0;
  } else {
    StrFormat(g_StageData.m_strPath, "%s", pszPath);
  }
  // A stage the player gave from outside the game folder keeps its full path: its
  // relative form would climb out of the folder, where relative paths never reach.
  std::string relative = g_StageData.m_strPath;
  MakeRelativePathStr(relative);
  if (!ResolvePath(relative.c_str()).empty()) g_StageData.m_strPath = relative;
  if (!CheckStageTrailer(g_StageData.m_strPath.c_str())) return 0;

  g_StageData.m_bLoaded = 0;
  if (g_StageLoadLink.pfnStart(StageLoadThread, nullptr)) {
    // The caller's window keeps answering while the worker reads.
    while (!g_StageLoadLink.pfnEnded()) {
      MSG msg;
      while (g_StageLoadLink.pfnPeek(&msg)) {
        if (msg.message == WM_QUIT) {
          ECLog("msg.message == WM_QUIT");
          g_StageLoadLink.pfnExit();
          // The caller's own loop must still see the quit.
          PostQuitMessage((int)msg.wParam);
          return 0;
        }
        if (g_StageLoadLink.pfnDispatch) g_StageLoadLink.pfnDispatch(&msg);
      }
      Sleep(1);
    }
    g_StageLoadLink.pfnExit();
  }

  if (!g_StageData.m_bLoaded) {
    StageErrBox("ステージファイル %s の読み込みに失敗しました！", g_StageData.m_strPath.c_str());
    return 0;
  }
  if (!g_StageData.HasHero()) {
    StageErrBox("主人公が配置されていないのでプレイできません！");
    RequestMainWindowClose();
    return 0;
  }
  if (!pSnapshot) return 1;
  pSnapshot->CopySettingsFrom(g_StageData);
  pSnapshot->ClearPaletteAndPlaced();
  return 1;
}
