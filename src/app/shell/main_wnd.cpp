#include "app/shell/main_wnd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/scenes/game.h"
#include "app/shell/init_game.h"
#include "app/shell/shell_hooks.h"
#include "app/shell/system_ini.h"
#include "app/ui/dialog.h"
#include "platform/window_keys.h"
#include "app/ui/file_dialog.h"
#include "core/err_box.h"
#include "core/paths.h"
#include "core/report.h"
#include "core/tables.h"
#include "core/thread.h"
#include "core/user_file.h"
#include "data/database.h"
#include "data/system_data.h"
#include "media/gfx/dd.h"
#include "media/sound/bgm.h"
#include "media/sound/sound_effects.h"
#include "platform/input.h"
#include "platform/present.h"
#include "platform/process.h"
#include "platform/window.h"

cMainWnd g_MainWnd;
HINSTANCE g_hInstance = nullptr;
int g_FromEditor = 0;
std::atomic<int> g_InitDone{0};
std::atomic<int> g_AppActive{0};
RECT g_ClientRect{};
std::atomic<int> g_RequestDone{0};
std::atomic<int> g_RequestOk{0};
std::atomic<int> g_NameDlgDone{0};
cWindowPos g_WindowPos;
int g_nFrameLimit = 0;

namespace {

FILE *s_pFrameCount = nullptr;

void NoteFrameCount(long nFrames) {
  if (!s_pFrameCount) return;
  // Fixed-width lines in place, so a reader never sees a shorter number's tail: the
  // frames run, then the newest of them the window shows (it may lag behind).
  std::rewind(s_pFrameCount);
  std::fprintf(s_pFrameCount, "%020ld\n%020ld\n", nFrames, HostShownFrame());
  std::fflush(s_pFrameCount);
}

const char kClassName[] = "Quorvane";
const char kEditorClass[] = "Quorvane_Editor";

// A thread that was asked to stop and still runs may be using the scene, the stage,
// the surfaces and the sound: none of it may be destroyed. The program ends where it
// is instead; every file it writes is whole on disk at any moment, and the report
// log's lock keeps its last line whole.
[[noreturn]] void EndWithThreadsRunning() {
  if (g_FromEditor) g_MainWnd.NotifyEditorEnd(1);
  std::fprintf(stderr, "quorvane: a thread did not stop when asked; the program ends without taking the game down\n");
  ReportAndEndProcess("a thread did not stop when asked: the program ends without taking the game down", 1);
}

}  // namespace

// ---------------------------------------------------------------- Window.dat

void cWindowPos::BuildFieldTable(int) {
  ClearTables();
  AddField(&m_nX);
  AddField(&m_nY);
  AddField(&m_nWidth);
  AddField(&m_nHeight);
  AddField(&m_bMaximised);
}

void cWindowPos::Load(cFile &f) {
  cRecord::Load(f);
  int cx = GetSystemMetrics(SM_CXFULLSCREEN), cy = GetSystemMetrics(SM_CYFULLSCREEN);
  m_nX = m_nX < 0 ? 0 : m_nX > cx ? cx : m_nX;
  m_nY = m_nY < 0 ? 0 : m_nY > cy ? cy : m_nY;
  // A size the desktop cannot hold would put the window out of reach.
  m_nWidth = m_nWidth < 0 ? 0 : m_nWidth > cx ? cx : m_nWidth;
  m_nHeight = m_nHeight < 0 ? 0 : m_nHeight > cy ? cy : m_nHeight;
}

void cWindowPos::Set(int x, int y, int nWidth, int nHeight, int bMaximised) {
  m_nX = x;
  m_nY = y;
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  m_bMaximised = bMaximised;
}

int ReadWindowPosBytes(cWindowPos &pos, const std::vector<uint8_t> &bytes) {
  // As start-up reads the file: into a record of its own, given over when it is whole.
  cWindowPos loaded;
  cFile *f = OpenLoadBytes(bytes);
  loaded.Load(*f);
  bool ok = !f->Damaged();
  CloseFile(f);
  if (!ok) return 0;
  pos.Set(loaded.m_nX, loaded.m_nY, loaded.m_nWidth, loaded.m_nHeight, loaded.m_bMaximised);
  return 1;
}

// ---------------------------------------------------------------- requests

int SendRequest(UINT msg, WPARAM wParam, LPARAM lParam, std::atomic<int> *pDone) {
  if (pDone) *pDone = 0;
  SendMessageA(g_hMainWnd, msg, wParam, lParam);
  if (pDone) {
    // A thread told to stop returns at once from Sleep: the wait ends with it.
    for (int n = 0; *pDone == 0; ++n) {
      MSG m;
      if (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) return 0;
      Sleep(1);
    }
  }
  return g_RequestOk;
}

void PlayStageBgm(int nBgm, int bLoop) {
  g_ShellHooks.SetStageBgmLoop(bLoop);
  SendMessageA(g_hMainWnd, WM_PLAY_BGM, 4, nBgm);
}

void SuspendThreads() {
  thGame.Suspend();
  thPause.Suspend();
  thRanking.Suspend();
  thLoadStage.Suspend();
}

void ResumeThreads() {
  thGame.Resume();
  thPause.Resume();
  thRanking.Resume();
  thLoadStage.Resume();
}

// ---------------------------------------------------------------- the game thread

bool OpenFrameCount(const char *path, std::string *pWhy) {
  CloseFrameCount();
  s_pFrameCount = std::fopen(path, "w");
  if (!s_pFrameCount && pWhy) *pWhy = std::string(path) + " cannot be written: " + std::strerror(errno);
  NoteFrameCount(0);
  return s_pFrameCount != nullptr;
}

void CloseFrameCount() {
  if (s_pFrameCount) std::fclose(s_pFrameCount);
  s_pFrameCount = nullptr;
}

void TakeFrameKeys() {
  KeyScriptStep();
  if (s_pFrameCount) WindowTakeEvents();
}

unsigned GameLoop(void *) {
  int nFrames = 0;
  long nRun = 0;
  for (;;) {
    MSG m;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) return 1;
      continue;
    }
    if (!g_AppActive) {
      Sleep(1);
      continue;
    }
    TakeFrameKeys();
    HostTagFrame(nRun + 1);
    if (!g_Game.Frame()) {
      PostMessageA(g_hMainWnd, WM_CLOSE, 0, 0);
      return 1;
    }
    NoteFrameCount(++nRun);
    // A run of so many frames runs that many and no more, however long the window
    // then takes to close: the thread ends here, as after a frame that ends the game.
    if (g_nFrameLimit && ++nFrames == g_nFrameLimit) {
      PostMessageA(g_hMainWnd, WM_CLOSE, 0, 0);
      return 1;
    }
  }
}

// ---------------------------------------------------------------- the main window

LRESULT MainWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return g_MainWnd.WndProc(hWnd, msg, wParam, lParam);
}

cMainWnd::~cMainWnd() = default;

LRESULT cMainWnd::MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = cWindow::MsgProc(hWnd, msg, wParam, lParam);
  if (msg == WM_CREATE) OnCreate();
  return r;
}

void cMainWnd::NotifyEditorStart() { NotifyEditor(kEditorClass, 1, 1); }
void cMainWnd::NotifyEditorEnd(int bOk) {
  if (m_bEndNoticed) return;
  m_bEndNoticed = 1;
  NotifyEditor(kEditorClass, 0, bOk);
}

void cMainWnd::OnClose() {
  // While start-up still runs (a dialog or box of InitGame is up), the close ends
  // that dialog and is kept for when the loop begins.
  if (!g_InitDone) {
    g_bCloseLatched = 1;
    HWND active = GetActiveWindow();
    if (active && active != m_hWnd) PostMessageA(active, WM_CLOSE, 0, 0);
    return;
  }
  if (g_SystemIni.WindowMode != 0) {
    int pos[2];
    GetWindowPos(pos);
    if (!IsIconic(m_hWnd)) {
      RECT rc{};
      GetClientRect(m_hWnd, &rc);
      g_WindowPos.Set(pos[0], pos[1], rc.right, rc.bottom, IsZoomed(m_hWnd));
      int nErrno = 0;
      if (!g_WindowPos.SaveFile(g_PathTable[47], false, &nErrno))
        ReportUnwrittenFile(g_PathTable[47], nErrno, "it keeps what it held");
    }
  }
  // Only a nested loop that still runs can be asked to end first: one that has
  // ended (its waiter not yet back) has nobody left to post the close again.
  if (thPause.IsRunning()) {
    g_ShellHooks.SetPlayClosing();
    PostThreadMessageA(thPause.m_dwThreadID, WM_QUIT, 0, 0);
    return;
  }
  g_Bgm.Stop();
  thLoadStage.Exit();
  thPause.Exit();
  thRanking.Exit();
  thGame.Exit();
  if (ThreadsLeftRunning()) EndWithThreadsRunning();
  DestroyWindow(m_hWnd);
}

// The file requests: a dialog mode around the dialog, the answer in g_RequestOk.
static void OpenRequest(bool bReplay) {
  char path[MAX_PATH] = "";
  bool english = g_SystemIni.English != 0;
  DDSetDialogMode(1);
  int chosen = bReplay
                   ? OpenFileDialog(g_hMainWnd, path, MAX_PATH, "user_data\\rcdx",
                                    english ? "Load replay file" : "リプレイファイルの読み込み",
                                    "ReplayFile ( *.rcdx_* )\0*.rcdx_*\0", "rcdx_*", 0, nullptr)
                   : OpenFileDialog(g_hMainWnd, path, MAX_PATH, "data\\lvlx\\",
                                    english ? "Load stage file" : "ステージファイルの読み込み",
                                    "StageFile ( *.lvlx_*;*.rcdx_* )\0*.lvlx_*;*.rcdx_*\0", "lvlx_*;rcdx_*", 0,
                                    nullptr);
  DDSetDialogMode(0);
  if (!chosen) {
    g_RequestOk = 0;
  } else {
    // A file that cannot be read has shown its message; the title stays.
    bool ok = bReplay ? g_ShellHooks.LoadReplayFile(path) : g_ShellHooks.StartStageFile(path, 0);
    g_RequestOk = ok ? 1 : 0;
  }
  g_RequestDone = 1;
}

static void SaveReplayRequest(WPARAM wParam) {
  char path[MAX_PATH] = "";
  if (!g_ShellHooks.SelectReplaySavePath(path)) {
    g_RequestOk = 0;
  } else if (!g_ShellHooks.SaveReplayFile(path, wParam != 0 ? 1 : 0)) {
    // The replay is lost, not the play: the writer's box has said why, and play goes on.
    g_RequestOk = 0;
  } else {
    g_RequestOk = 1;
  }
  g_RequestDone = 1;
}

static void PlayBgm(WPARAM wParam, LPARAM lParam) {
  if (wParam > 4) return;
  if (wParam == 4) {
    g_ShellHooks.SetStageBgm((int)lParam);
    if (lParam == 0) {
      g_Bgm.Stop();
      return;
    }
    g_Bgm.SetFile(4, g_Database.m_Bgm.At((int)lParam).m_strFile.c_str());
    g_Bgm.Play(0, 4, g_ShellHooks.GetStageBgmLoop(), 0, 1);
    return;
  }
  int w = (int)wParam;
  int n = g_SystemData.m_nScreenBgm.At(w);
  if (n == 0) {
    g_Bgm.Stop();
    return;
  }
  g_Bgm.SetFile(w, g_Database.m_Bgm.At(n).m_strFile.c_str());
  g_Bgm.Play(0, w, g_SystemData.m_byScreenBgmLoop.At(w), 0, 1);
}

// The sound requests that wait behind this one are played with it, in their
// order: the loop takes one message a pass, and a frame may ask for many sounds.
void cMainWnd::PlaySoundRequests(WPARAM wParam) {
  DSPlay(&g_SEBanks.At((int)wParam), 0);
  std::vector<MSG> waiting;
  TakePostedMessages(m_hWnd, WM_PLAY_SE, waiting);
  for (const MSG &m : waiting) DSPlay(&g_SEBanks.At((int)m.wParam), 0);
}

void cMainWnd::OnPrivate(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NAME_ENTRY:
      DDSetDialogMode(1);
      SuspendThreads();
      g_ShellHooks.RunNameDialog();
      DDSetDialogMode(0);
      ResumeThreads();
      g_NameDlgDone = 1;
      break;
    case WM_OPEN_STAGE: OpenRequest(false); break;
    case WM_OPEN_REPLAY: OpenRequest(true); break;
    case WM_SAVE_REPLAY: SaveReplayRequest(wParam); break;
    case WM_PLAY_SE: PlaySoundRequests(wParam); break;
    case WM_PLAY_BGM: PlayBgm(wParam, lParam); break;
    case WM_RESTORE_DEVICE: DDRestoreSurface(); break;
    default: break;
  }
}

LRESULT cMainWnd::WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  m_hWnd = hWnd;
  m_bStarted = 1;
  GetMousePos(0, 7);
  switch (msg) {
    case WM_CREATE: m_bCreated = 1; return 0;
    case WM_DESTROY:
      m_hWnd = nullptr;
      g_hMainWnd = nullptr;
      if (g_FromEditor) NotifyEditorEnd(1);
      PostQuitMessage(0);
      return 0;
    case WM_MOVE: {
      RECT rc{};
      GetClientRect(hWnd, &rc);
      POINT a{rc.left, rc.top}, b{rc.right, rc.bottom};
      ClientToScreen(hWnd, &a);
      ClientToScreen(hWnd, &b);
      g_ClientRect = {a.x, a.y, b.x, b.y};
      return 0;
    }
    case WM_SIZE: UpdateFrame(); return 0;
    case WM_PAINT:
      if (!lpDTCon && g_InitDone && g_PrimarySD.lpDDHolder && g_PrimarySD.lpDDHolder->lpSurface &&
          g_BackBuffer.lpDDHolder) {
        // The primary surface is the window's client area here.
        RECT rc = {0, 0, 640, 480};
        g_PrimarySD.lpDDHolder->lpSurface->Blt(&rc, g_BackBuffer.lpDDHolder->lpSurface, nullptr, DDBLT_WAIT, nullptr);
      }
      return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_ACTIVATEAPP:
      if (!g_AppActive && wParam && lpDTCon && !g_bWindow) SendMessageA(g_hMainWnd, WM_RESTORE_DEVICE, 0, 0);
      g_AppActive = (int)wParam;
      return 0;
    case WM_GETMINMAXINFO:
      if (!lpDTCon) {
        SetMinMaxInfo((MINMAXINFO *)lParam);
        return 0;
      }
      return DefWindowProcA(hWnd, msg, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) PostMessageA(hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_COMMAND:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: return 0;
    case WM_PALETTECHANGED:
      if ((HWND)wParam == hWnd) return 0;
      [[fallthrough]];
    case WM_QUERYNEWPALETTE:
      if (!lpDTCon && g_PrimarySD.lpDDHolder && g_PrimarySD.lpDDHolder->lpSurface && g_DDPalette)
        g_PrimarySD.lpDDHolder->lpSurface->SetPalette(g_DDPalette);
      return 0;
    case WM_NAME_ENTRY:
    case WM_OPEN_STAGE:
    case WM_OPEN_REPLAY:
    case WM_SAVE_REPLAY:
    case WM_PLAY_SE:
    case WM_PLAY_BGM:
    case WM_RESTORE_DEVICE: OnPrivate(msg, wParam, lParam); return 0;
    default: return DefWindowProcA(hWnd, msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- the process

bool TakeInstance(HANDLE hMutex, DWORD msWait, int *pExit) {
  *pExit = 0;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return true;
  int answer = MessageBoxA(nullptr,
                           "既に起動しています。\n実行中のプログラムを閉じて再起動しますか？\n\nRunning this program now. Restart?",
                           "二重起動", MB_YESNO);
  if (answer == IDNO) {
    std::fprintf(stderr, "quorvane: another copy runs in this folder; this one ends, as asked\n");
    return false;
  }
  if (answer != IDYES) {
    std::fprintf(stderr, "quorvane: another copy runs in this folder, and no box could ask whether to close it; "
                         "this one ends\n");
    *pExit = 1;
    return false;
  }
  if (AskInstanceToClose(hMutex, msWait)) return true;
  MessageBoxA(nullptr, "プログラムの終了に失敗しました。", "二重起動", MB_OK);
  std::fprintf(stderr, "quorvane: the copy that runs in this folder did not close when asked; this one ends\n");
  *pExit = 1;
  return false;
}

namespace {

// The report log, once this copy is the only one: a second copy that gives way must
// not replace the log of the one that runs.
bool StartReport() {
  char report[MAX_PATH] = "Report_Game.txt";
  errno = 0;
  if (MakeFullPath(report) && StartReportLog(report)) return true;
  std::string why = errno ? std::strerror(errno) : "the path is too long";
  std::fprintf(stderr, "quorvane: the report log %s cannot be created: %s\n", report, why.c_str());
  std::string text = std::string(report) + " を作成できません。\n(" + why + ")";
  MessageBoxA(nullptr, text.c_str(), "エラー", MB_OK | MB_ICONERROR);
  return false;
}

// The line on stderr of a start-up that failed: the reason its box gave (or the
// newest error the report log could not take); the report log is pointed at only
// when no box said why and the log took every line.
void TellStartFailure() {
  int nErrno = 0;
  std::string why;
  const bool bLost = ReportLinesLost(&nErrno, &why) != 0;
  if (why.empty()) why = LastErrBoxText();
  if (why.empty())
    std::fprintf(stderr, bLost ? "quorvane: start-up failed\n" : "quorvane: start-up failed; Report_Game.txt says why\n");
  else
    std::fprintf(stderr, "quorvane: start-up failed: %s\n", SJISToUTF8(why).c_str());
  if (bLost)
    std::fprintf(stderr, "quorvane: the report log Report_Game.txt could not be written (%s)\n",
                 nErrno ? std::strerror(nErrno) : "the reason is not known");
}

void RunMessageLoop(int *pExit) {
  for (;;) {
    MSG m;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        *pExit = (int)m.wParam;
        return;
      }
      TranslateMessage(&m);
      DispatchMessageA(&m);
    } else if (!g_AppActive) {
      WaitMessage();
    }
    Sleep(1);
  }
}

}  // namespace

int WinMain(const char *lpCmdLine, int nCmdShow) {
  g_FromEditor = nCmdShow == SW_SHOW;
  g_MainWnd.m_bEndNoticed = 0;
  HANDLE hMutex = CreateMutexA(nullptr, FALSE, "ゲーム");
  int nGiveWay = 0;
  if (!TakeInstance(hMutex, 10000, &nGiveWay)) {
    ReleaseMutex(hMutex);
    return nGiveWay;
  }
  if (!StartReport()) {
    ReleaseMutex(hMutex);
    return 1;
  }
  WNDCLASSEXA wc = {sizeof(WNDCLASSEXA), CS_OWNDC | CS_HREDRAW | CS_VREDRAW, MainWndProc, kClassName};
  if (!RegisterClassExA(&wc)) {
    Report("the window class cannot be registered");
    ReleaseMutex(hMutex);
    return 1;
  }
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  g_MainWnd.SetLayout(640, 480, 100, 100, 640, 480, style, 0, 0, 0, 0, 0);
  g_MainWnd.m_hWnd = CreateWindowExA(0, kClassName, "", style, 100, 100, g_MainWnd.m_nOuterW, g_MainWnd.m_nOuterH,
                                     nullptr, nullptr, g_hInstance, nullptr);
  if (!g_MainWnd.m_hWnd) {
    ReportErrBox("ウインドウが生成出来ません！");
    ReleaseMutex(hMutex);
    return 1;
  }
  g_MainWnd.CenterOnDesktop();
  if (g_FromEditor) g_MainWnd.NotifyEditorStart();
  if (!InitGame(lpCmdLine, nCmdShow)) {
    UnInitGame();
    if (g_FromEditor) g_MainWnd.NotifyEditorEnd(0);
    // The player's own Cancel (launcher) or a close asked for during start-up is a
    // normal end; anything else is a start-up that failed.
    int nExit = g_bInitCancelled || TakeMainWindowCloseLatch() ? 0 : 1;
    if (g_MainWnd.m_hWnd) DestroyWindow(g_MainWnd.m_hWnd);
    if (nExit) TellStartFailure();
    ReleaseMutex(hMutex);
    return nExit;
  }
  g_InitDone = 1;
  if (!thGame.Create(GameLoop, nullptr)) {
    ReportErrBox("ゲームスレッドが作成出来ません！");
    UnInitGame();
    if (g_FromEditor) g_MainWnd.NotifyEditorEnd(0);
    DestroyWindow(g_MainWnd.m_hWnd);
    ReleaseMutex(hMutex);
    return 1;
  }
  while (!PostThreadMessageA(thGame.m_dwThreadID, WM_APP, 0, 0) && thGame.IsRunning()) Sleep(1);
  // A close asked for during start-up (by the window or a failed container access).
  if (TakeMainWindowCloseLatch()) PostMessageA(g_hMainWnd, WM_CLOSE, 0, 0);
  int nExit = 0;
  RunMessageLoop(&nExit);
  if (ThreadsLeftRunning()) EndWithThreadsRunning();
  UnInitGame();
  ReleaseMutex(hMutex);
  return nExit;
}
