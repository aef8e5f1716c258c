// The spine of the program: the process start, the main window and its private
// messages, the UI thread's loop, the game thread, shutdown and Window.dat.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/window.h"
#include "core/globals.h"
#include "core/record.h"

// Private messages of the main window.
#define WM_NAME_ENTRY (WM_USER + 1)
#define WM_OPEN_STAGE (WM_USER + 2)
#define WM_OPEN_REPLAY (WM_USER + 3)
#define WM_SAVE_REPLAY (WM_USER + 4)
// WM_PLAY_SE (WM_USER + 5) comes with the core's globals.
#define WM_PLAY_BGM (WM_USER + 6)
#define WM_RESTORE_DEVICE (WM_USER + 100)

class cMainWnd : public cWindow {
public:
  ~cMainWnd() override;
  LRESULT WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnCreate() {}

  void NotifyEditorStart();
  // The end notice goes once per run: a start that failed has told the editor
  // already when its window is taken down.
  void NotifyEditorEnd(int bOk);

  int m_bStarted = 0;
  int m_bEndNoticed = 0;

private:
  void OnClose();
  void OnPrivate(UINT msg, WPARAM wParam, LPARAM lParam);
  void PlaySoundRequests(WPARAM wParam);
};

// Window.dat: where the window was and how large, at the last close in a window.
class cWindowPos : public cRecord {
public:
  int32_t m_nX = 0, m_nY = 0, m_nWidth = 0, m_nHeight = 0, m_bMaximised = 0;

  void BuildFieldTable(int nVersion) override;
  // The framework's load, then the position clamped to the desktop.
  void Load(cFile &f) override;
  void Set(int x, int y, int nWidth, int nHeight, int bMaximised);
};

// A whole Window.dat already in memory (version word first) into pos, as start-up
// reads the file: 1 when it was read, 0 (pos unchanged) when it is damaged.
int ReadWindowPosBytes(cWindowPos &pos, const std::vector<uint8_t> &bytes);

extern cMainWnd g_MainWnd;
extern HINSTANCE g_hInstance;
extern int g_FromEditor;
extern std::atomic<int> g_InitDone;
extern std::atomic<int> g_AppActive;
extern RECT g_ClientRect;
extern std::atomic<int> g_RequestDone;
extern std::atomic<int> g_RequestOk;
extern std::atomic<int> g_NameDlgDone;
extern cWindowPos g_WindowPos;

LRESULT MainWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
unsigned GameLoop(void *);
void SuspendThreads();
void ResumeThreads();

// A worker thread's request to the UI thread: the flag is cleared, the message sent,
// and the flag awaited (1 ms polls; a thread told to stop gives up). For a file
// request the result is g_RequestOk.
int SendRequest(UINT msg, WPARAM wParam, LPARAM lParam, std::atomic<int> *pDone);
// The stage music request: its loop flag goes to the save data first.
void PlayStageBgm(int nBgm, int bLoop);

// The single-instance rule, on the handle CreateMutexA has just given: true when this
// copy goes on (it is the only one, or the player said Yes and the older copy closed
// within msWait). Otherwise this copy ends with *pExit: 0 when the player said No,
// 1 when no box could ask or the older copy did not close.
bool TakeInstance(HANDLE hMutex, DWORD msWait, int *pExit);

// The process from start to exit on the UI thread; returns the exit code: 0 after a
// normal run, the player's own Cancel of the launcher or No to the second start's
// question; non-zero when start-up failed, or when this copy could not ask or the
// older one would not close (the report log is started only once this copy is the
// only one).
int WinMain(const char *lpCmdLine, int nCmdShow);

// Runs end after this many frames (0: no limit), as if the window were closed.
extern int g_nFrameLimit;
// The count of game frames run so far, kept in the file as one line of text and
// rewritten after every frame, for a driver outside the process that must know
// the program has seen what it sent (a key held over two frames); false with the
// reason when the file cannot be made.
bool OpenFrameCount(const char *path, std::string *pWhy);
void CloseFrameCount();
// The keys of a frame, at its start (the game loop's and the nested loops'): the
// scripted ones; with a frame count kept, also every key event the window had been
// sent before the frame began, so that a driver outside knows that a frame that
// starts after its key went down reads it, however far the window lags behind.
void TakeFrameKeys();
