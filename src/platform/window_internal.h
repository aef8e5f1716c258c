// Inside the platform layer only: what the dialog layer and the presenter share
// with the main window.
#pragma once

#include "platform/present.h"
#include "platform/window.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

// The SDL window and renderer of the main window (null before it exists).
SDL_Window *HostSDLWindow();
SDL_Renderer *HostSDLRenderer();
// Where the picture stands on the window's output now, and the map of points between
// the two (an invalid map, which leaves points as they are, before the window is open).
// UI thread.
gfx::PictureMap HostPictureMap();
// Drawn over the shown frames while shown() says it is up (the dialogs and boxes), on
// the picture at its own size, before the picture is scaled onto the output; null:
// nothing.
void HostSetOverlay(bool (*shown)(), void (*draw)(SDL_Renderer *renderer));
// Shows the last frame again with the overlay (modal loops while the game waits).
void HostRedraw();

// Key messages that come from the keyboard carry this bit in lParam (a bit the
// system leaves unused), so that a dialog can tell them from keys a hook posted.
const LPARAM kFromKeyboardBit = (LPARAM)1 << 25;

// The dialog layer starts with the main window (its fonts and drawing) and ends with it.
void UiAttach(SDL_Window *window, SDL_Renderer *renderer);
void UiDetach();
// Something of the dialog layer stands over the main window's picture: a dialog, a file
// dialog (with or without a box over it) or a message box. UI thread.
bool UiShownOverPicture();

// Sees each SDL event before the window turns it into messages; true takes it
// (the dialog layer while a dialog is up, a box in its own window). The filter it
// replaces, which the new one may hand on to.
typedef bool (*WindowEventFilter)(const SDL_Event &e);
WindowEventFilter SetWindowEventFilter(WindowEventFilter filter);
// Reads the window's pending events and shows a new frame when one came.
void PumpWindowEvents();
// A window was destroyed: it leaves the key receivers, and the main window takes its
// SDL window with it.
void WindowForget(HWND hWnd);

// The system clipboard's text (UTF-8), and text put there: the edit controls' copy and
// paste. On the UI thread, once the video has started; "" (false) otherwise.
std::string ClipboardTextUTF8();
bool SetClipboardTextUTF8(const std::string &utf8);

// On an X server: watch the main window's SDL window, and learn once that it was
// destroyed from outside (then the window is closed as if the player had closed it).
void WindowWatchX11(SDL_Window *window);
bool WindowTakeX11Gone();
// Before SDL's video ends: the X server's last word on the window is heard.
void WindowEndX11();
// False on an X server where no window manager runs (nobody would act on a request
// for full screen); true on every other display.
bool WindowHasManager(SDL_Window *window);
// The X server connection of a window, to wait on for its events; -1 on other
// displays or without a window.
int WindowX11Fd(SDL_Window *window);
