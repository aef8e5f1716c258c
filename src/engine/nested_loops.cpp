#include "engine/nested_loops.h"

#include "core/err_box.h"
#include "core/globals.h"
#include "data/system_data.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "flow/flow_display.h"
#include "media/input/input.h"
#include "platform/msg.h"

namespace {

// How long a closing scene lets the loop run before it ends by itself.
constexpr int32_t kClosingGraceMs = 2000;

// One frame's start, shared by both loops: pacing, lost surfaces, input.
void BeginFrame(cVector<cInput> &inputs) {
  g_PlayShell.pfnWaitFrame();
  if (!g_PlayShell.pfnRestoreLostSurfaces()) RequestMainWindowClose();
  g_PlayShell.pfnUpdateInput(inputs);
}

// Takes one message of the queue (false when it is empty); bQuit tells WM_QUIT
// from the others, which are dropped.
bool TakeMessage(bool &bQuit) {
  MSG m;
  if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return false;
  bQuit = m.message == WM_QUIT;
  return true;
}

// One step of the wait; true when the wait is over.
bool StepWait(cPlayScene &scene, cInput *in) {
  cWaitState &w = scene.m_Wait;
  if (w.m_nLockout > 0) {
    --w.m_nLockout;
    return false;
  }
  if (w.m_bKey) {
    // A fresh press: down now, up one frame before.
    if (!in || !(in->m_wButton & 1) || (in->GetHistory(1, 1) & 1)) return false;
    PlaySystemSE(w.m_nKind == 1 ? 12 : 1);
    scene.m_bSwallowButtons = 1;
    return true;
  }
  return --w.m_nFrames < 0;
}

void HoldInPauseLoop(int bPostApp) {
  if (g_PlayScene) RunNestedLoop(thPause, PauseLoop, g_PlayScene, bPostApp);
}

}  // namespace

bool QuitRequested() {
  MSG m;
  return PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

unsigned PauseLoop(void *pScene) {
  cPlayScene &scene = *static_cast<cPlayScene *>(pScene);
  if (scene.m_bClosing) return 0;
  // The wait reads its own copy, so that play's input history and key logs
  // are as they were when play goes on.
  cVector<cInput> inputs = g_Inputs;
  if (!inputs.empty()) {
    cInput &in = inputs.At(0);
    in.ClearHistory();
    in.ResetKeyLogs();
    in.Reset();
    in.ClearButtons();
  }
  bool bClosingSeen = false;
  DWORD dwClosingSince = 0;
  for (;;) {
    bool bQuit = false;
    if (TakeMessage(bQuit)) {
      if (bQuit) break;
      continue;
    }
    if (!g_PlayShell.pfnAppActive()) {
      Sleep(1);
      continue;
    }
    if (scene.m_bClosing) {
      // No frame while the window waits to close; the loop ends at the WM_QUIT
      // the window posts, or by itself once the grace time is over.
      DWORD now = timeGetTime();
      if (!bClosingSeen) {
        bClosingSeen = true;
        dwClosingSince = now;
      } else if ((int32_t)(now - dwClosingSince) >= kClosingGraceMs) {
        PostThreadMessageA(GetCurrentThreadId(), WM_QUIT, 0, 0);
      }
      Sleep(1);
      continue;
    }
    BeginFrame(inputs);
    cInput *in = inputs.empty() ? nullptr : &inputs.At(0);
    if (in) {
      in->PushHistory();
      in->TriggerButtons(0);
    }
    if (g_PlayShell.pfnCheckReplaySaveKey()) continue;
    if (StepWait(scene, in)) break;
    // The held frame's drawings are not the work of the play frame it holds, which
    // goes on afterwards under its own guard.
    const FRAMEBUDGET held = scene.m_Budget;
    scene.Draw(0, 1, 0, 1);
    scene.m_Budget = held;
    g_PlayShell.pfnPresent();
  }
  return 1;
}

unsigned RankingLoop(void *pScene) {
  cPlayScene &scene = *static_cast<cPlayScene *>(pScene);
  const int nMode = g_PlayShell.pfnPlayMode();
  const int nGenres =
      nMode >= 0 && nMode < (int)g_SystemData.m_RankingConfig.size() ? g_SystemData.GetRankingGenreNum(nMode) : 0;
  g_PlayShell.pfnShiftRankingGenre(0);
  for (;;) {
    bool bQuit = false;
    if (TakeMessage(bQuit)) {
      if (bQuit) return 1;
      continue;
    }
    if (!g_PlayShell.pfnAppActive()) {
      Sleep(1);
      continue;
    }
    BeginFrame(g_Inputs);
    cInput *in = g_Inputs.empty() ? nullptr : &g_Inputs.At(0);
    if (in) {
      in->TriggerButtons(0);
      in->ApplyRepeat();
    }
    const uint16_t wButtons = in ? in->m_wButton : 0;
    if (wButtons & 0x01) break;
    if ((wButtons & 0x08) && nGenres > 1) {
      PlaySystemSE(6);
      g_PlayShell.pfnShiftRankingGenre(1);
    }
    scene.Draw(0, 1, 0, 1);
    const int nGenre = g_PlayShell.pfnRankingGenre();
    const int nMark = nGenre >= 0 && nGenre < (int)scene.m_vecRankPlace.size() ? scene.m_vecRankPlace.At(nGenre) : -1;
    g_PlayShell.pfnDrawRanking(184, 64, nGenre, nMark);
    g_PlayShell.pfnPresent();
  }
  PlaySystemSE(1);
  return 1;
}

int RunNestedLoop(cThread &th, THREADBODY body, cPlayScene *pScene, int bPostApp) {
  // A caller on its way out starts nothing that it could not wait for.
  if (QuitRequested() || !th.Create(body, pScene)) return 0;
  // A thread that has ended takes no post: trying again would never end.
  if (bPostApp)
    while (!PostThreadMessageA(th.m_dwThreadID, WM_APP, 0, 0) && th.IsRunning()) Sleep(0);
  th.Wait();
  return 1;
}

void InstallNestedLoops() { g_FlowDisplay.pfnHold = HoldInPauseLoop; }
