// The main window on an X server: a window taken away from outside (a tool that
// destroys it, a session that ends) is a close, not an error that ends the process.
#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif
#include <dlfcn.h>
#include <link.h>

#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/window_internal.h"

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

typedef int (*XErrorHandlerFn)(Display *, XErrorEvent *);

std::atomic<unsigned long> s_MainXid{0};
std::atomic<bool> s_Gone{false}, s_Told{false};
Display *s_Display = nullptr;
XErrorHandlerFn s_Previous = nullptr;
bool s_Installed = false;

// Xlib's own handler prints the error and exits the process, with the game thread
// still drawing. Errors about our window once it is gone are expected: the window
// is closed through the usual path instead. Any other error goes to the old handler.
int OnXError(Display *display, XErrorEvent *e) {
  unsigned long xid = s_MainXid;
  if (xid && (e->resourceid == xid || s_Gone)) {
    s_Gone = true;
    return 0;
  }
  return s_Previous ? s_Previous(display, e) : 0;
}

// The connection to the server is gone (the server ended, the session with it).
// Xlib's own handler exits the process through its exit handlers while the game
// thread still draws into what they tear down: the process ends here at once
// instead, as a kill would end it (every user file is written whole or not at all).
int OnXIOError(Display *) {
  static const char kLine[] = "quorvane: the connection to the X server was lost; the player ends\n";
  ssize_t n = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  (void)n;
  _exit(1);
}

// SDL loads Xlib itself: its functions are reached through the loaded library.
void *XlibFunction(const char *name) {
  void *lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return nullptr;
  void *f = dlsym(lib, name);
  dlclose(lib);
  return f;
}

bool X11Info(SDL_Window *window, SDL_SysWMinfo *info) {
  SDL_VERSION(&info->version);
  return window && SDL_GetWindowWMInfo(window, info) && info->subsystem == SDL_SYSWM_X11;
}

}  // namespace

void WindowWatchX11(SDL_Window *window) {
  s_Gone = false;
  s_Told = false;
  s_MainXid = 0;
  SDL_SysWMinfo info;
  if (!X11Info(window, &info)) return;
  if (!s_Installed) {
    auto set = (XErrorHandlerFn(*)(XErrorHandlerFn))XlibFunction("XSetErrorHandler");
    if (!set) return;
    s_Previous = set(OnXError);
    typedef int (*XIOErrorHandlerFn)(Display *);
    if (auto setIO = (XIOErrorHandlerFn(*)(XIOErrorHandlerFn))XlibFunction("XSetIOErrorHandler")) setIO(OnXIOError);
    s_Installed = true;
  }
  s_Display = info.info.x11.display;
  s_MainXid = (unsigned long)info.info.x11.window;
}

// SDL unloads the libraries it opened as its video ends (Xlib, D-Bus for the input
// method, the GL driver). What they keep to the process's end would then reach the
// leak checker without a library name to match its suppressions: they stay loaded.
static int HoldOne(struct dl_phdr_info *info, size_t, void *) {
  if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
  return 0;
}

void WindowEndX11() {
  dl_iterate_phdr(HoldOne, nullptr);
  // SDL gives Xlib its own handler back as it ends: the errors still on their way
  // about a window taken away must arrive before that.
  auto sync = (int (*)(Display *, Bool))XlibFunction("XSync");
  if (s_Display && sync) sync(s_Display, False);
  s_Display = nullptr;
  s_MainXid = 0;
}

bool WindowHasManager(SDL_Window *window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, &info)) return true;  // other drivers: the system's own
  auto intern = (Atom(*)(Display *, const char *, Bool))XlibFunction("XInternAtom");
  auto get = (int (*)(Display *, Window, Atom, long, long, Bool, Atom, Atom *, int *, unsigned long *,
                      unsigned long *, unsigned char **))XlibFunction("XGetWindowProperty");
  auto release = (int (*)(void *))XlibFunction("XFree");
  if (!intern || !get || !release) return true;
  // A running manager names its check window on the root window.
  Display *d = info.info.x11.display;
  Atom check = intern(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  bool found = get(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                   &data) == Success &&
               type == XA_WINDOW && count == 1;
  if (data) release(data);
  return found;
}

bool WindowTakeX11Gone() { return s_Gone && !s_Told.exchange(true); }

int WindowX11Fd(SDL_Window *window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, &info)) return -1;
  auto number = (int (*)(Display *))XlibFunction("XConnectionNumber");
  return number ? number(info.info.x11.display) : -1;
}

#else

void WindowWatchX11(SDL_Window *) {}
bool WindowTakeX11Gone() { return false; }
bool WindowHasManager(SDL_Window *) { return true; }
void WindowEndX11() {}
int WindowX11Fd(SDL_Window *) { return -1; }

#endif
