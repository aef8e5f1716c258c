// Loading a stage file into g_StageData on the loader thread while the
// calling thread keeps its window messages flowing.
#pragma once

#include "data/stage_data.h"
#include "platform/msg.h"

// 1 when the stage is loaded and has a hero (the snapshot, when given, then
// holds its settings part); 0 after the failure was shown.
int LoadStageFile(const char *pszPath, int bFindLatest, cStageData *pSnapshot);
// The loader thread's body: reads g_StageData from its m_strPath.
unsigned StageLoadThread(void *arg);
// 0 (after showing why) when a stage file of version 174 or later does not end in the trailer.
int CheckStageTrailer(const char *pszPath);

// What the loader uses of the thread wrapper, the caller's message queue and
// the error boxes: the worker runs on thLoadStage, the caller's messages are
// taken with PeekMessageA and dispatched, errors show in ErrBox. Tests replace them.
struct STAGELOADLINK {
  int (*pfnStart)(unsigned (*body)(void *), void *arg);  // 1 when the worker runs
  int (*pfnEnded)();                                     // the worker has ended (zero wait)
  void (*pfnExit)();                                     // collect the worker
  BOOL (*pfnPeek)(MSG *pMsg);                            // take one message of the caller's queue
  void (*pfnDispatch)(const MSG *pMsg);                  // translate and dispatch it
  int (*pfnErrBox)(const char *text);
};
extern STAGELOADLINK g_StageLoadLink;
