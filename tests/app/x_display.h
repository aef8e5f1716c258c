// A private X server for the tests that need a real display: Xvfb on a display
// number of its own, xdotool against it (keys, windows), the test's own look at a
// window's picture, the close a window manager sends and the clipboard other programs
// share, and the real player on it. Only what a test started is ever ended, and every
// wait has a deadline.
//
// A busy machine slows the player by any amount, so nothing here assumes a frame
// rate or sleeps a fixed time for the player: a key the game reads is held until
// the player's own frame count (QV_FRAMECOUNT) shows two frames run with it, and a
// step waits until the picture has changed and then stood still while the window
// showed the player's next frames (the window may show a frame well after the game
// drew it, so frames run say nothing of what the window shows).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/keysym.h>

#include "test_support.h"

// A window already gone is an answer, not a reason for Xlib to end the test.
inline void IgnoreXErrors() {
  XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
}

// The window's picture as the server shows it, 0x00RRGGBB from the top row down: false
// while it cannot be read.
inline bool GrabWindowPixels(Display *d, unsigned long w, int *pW, int *pH, std::vector<uint32_t> *pPx) {
  XWindowAttributes a{};
  if (!d || !XGetWindowAttributes(d, w, &a)) return false;
  XImage *im = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!im) return false;
  *pW = im->width, *pH = im->height;
  pPx->resize((size_t)im->width * im->height);
  for (int y = 0; y < im->height; ++y)
    for (int x = 0; x < im->width; ++x) (*pPx)[(size_t)y * im->width + x] = (uint32_t)XGetPixel(im, x, y) & 0xFFFFFF;
  XDestroyImage(im);
  return true;
}

// The value of a "KEY=value" line of xdotool's --shell output; "?" when there is none.
inline std::string ShellValue(const std::string &out, const std::string &key) {
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    if (out.compare(at, key.size() + 1, key + "=") == 0) return out.substr(at + key.size() + 1, end - at - key.size() - 1);
    at = end + 1;
  }
  return "?";
}

// A program on PATH; empty when there is none.
inline std::string FindOnPath(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = all.find(':', start);
    std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string exe = (dir.empty() ? "." : dir) + "/" + name;
    if (access(exe.c_str(), X_OK) == 0) return exe;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct XRUN {
  int nExit = -1;  // -2: still running at the deadline (then ended)
  std::string out;
};

// The player's frames: those run, and the newest of them its window shows.
struct XFRAMES {
  long nRun = -1, nShown = -1;
};

// The pid's exit status when it has ended within ms milliseconds; -3 when it still runs.
inline int WaitExited(pid_t pid, int ms) {
  int status = 0;
  for (int n = 0; n <= ms / 10; ++n) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    SleepMs(10);
  }
  return -3;
}

// Whether the child still runs, asked without collecting it: the wait that comes
// later still gets its exit status.
inline bool StillRunning(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, (id_t)pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == 0;
}

class XServer {
public:
  // screen: the screen's size and depth as Xvfb takes it.
  explicit XServer(const std::string &screen = "1024x768x24") : m_Screen(screen) {
    // The clipboard's server thread has a connection of its own beside the test's.
    static const bool s_bThreads = XInitThreads() != 0;
    (void)s_bThreads;
    m_Xvfb = FindOnPath("Xvfb");
    m_Xdotool = FindOnPath("xdotool");
    if (m_Xvfb.empty() || m_Xdotool.empty()) {
      m_Error = "Xvfb and xdotool are needed (deps/debian-packages.txt: xvfb, xdotool); missing: " +
                std::string(m_Xvfb.empty() ? "Xvfb " : "") + (m_Xdotool.empty() ? "xdotool" : "");
      return;
    }
    // A display number of our own: well away from the usual ones, spread by process.
    for (int attempt = 0; attempt < 20 && m_nDisplay < 0; ++attempt) {
      int n = 300 + (int)((getpid() * 7 + attempt * 13) % 600);
      if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
      Start(n);
    }
    if (m_nDisplay < 0 && m_Error.empty()) m_Error = "Xvfb did not start on any display tried";
  }
  ~XServer() {
    if (m_pDisplay) XCloseDisplay(m_pDisplay);
    if (m_Pid <= 0) return;
    kill(m_Pid, SIGTERM);
    if (WaitExited(m_Pid, 5000) == -3) {
      kill(m_Pid, SIGKILL);
      waitpid(m_Pid, nullptr, 0);
    }
  }
  XServer(const XServer &) = delete;
  XServer &operator=(const XServer &) = delete;

  bool Up() const { return m_nDisplay >= 0; }
  const std::string &Error() const { return m_Error; }
  std::string Name() const { return ":" + std::to_string(m_nDisplay); }
  // The environment of a program shown on this display.
  std::vector<std::string> Env() const {
    return {"DISPLAY=" + Name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
  }

  // xdotool with these arguments, to its end (or the deadline).
  XRUN Xdotool(const std::vector<std::string> &args, int nDeadlineSeconds = 30) const {
    const std::string out = ::testing::TempDir() + "/xdotool_" + std::to_string(getpid()) + ".out";
    XRUN r;
    pid_t pid = StartProgramAt(m_Xdotool, args, {"DISPLAY=" + Name()}, out, "/dev/null");
    r.nExit = WaitProgram(pid, nDeadlineSeconds);
    r.out = ReadText(out);
    std::filesystem::remove(out);
    return r;
  }

  // The visible window of the process pid whose name holds the text: its id, or 0 when
  // none has appeared within the deadline.
  unsigned long WaitForWindow(pid_t pid, const std::string &name, int nDeadlineSeconds) const {
    for (int n = 0; n < nDeadlineSeconds * 5; ++n) {
      XRUN r = Xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", name}, 10);
      if (r.nExit == 0 && !r.out.empty()) return std::stoul(r.out);
      if (!StillRunning(pid)) return 0;  // it ended instead
      SleepMs(200);
    }
    return 0;
  }
  // A window the process shows other than the one given (a search by process can
  // also list the windows of another copy of the same program; a window not yet named,
  // as the main window is while the launcher asks, is found too), focused as a person's
  // click would focus it, once it has drawn something: its id, or 0.
  unsigned long ShownWindow(pid_t pid, unsigned long other = 0) {
    unsigned long w = 0;
    for (int n = 0; n < 600 && !w && StillRunning(pid); ++n) {
      XRUN r = Xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(pid)}, 10);
      std::istringstream lines(r.out);
      for (unsigned long id; lines >> id;)
        if (id != other && Xdotool({"getwindowpid", std::to_string(id)}, 10).out == std::to_string(pid) + "\n")
          w = id;
      if (!w) SleepMs(200);
    }
    if (!w) return 0;
    Xdotool({"windowfocus", std::to_string(w)});
    return AwaitChange(w, 0, 30) ? w : 0;
  }
  bool WindowExists(unsigned long w) const {
    return Xdotool({"getwindowname", std::to_string(w)}, 10).nExit == 0;
  }
  // "WxH+X+Y" of the window as the server has it; empty when it is gone.
  std::string Geometry(unsigned long w) const {
    XRUN r = Xdotool({"getwindowgeometry", "--shell", std::to_string(w)}, 10);
    if (r.nExit != 0) return "";
    return ShellValue(r.out, "WIDTH") + "x" + ShellValue(r.out, "HEIGHT") + "+" + ShellValue(r.out, "X") + "+" +
           ShellValue(r.out, "Y");
  }
  // Waits until the window's geometry is the one given (or the deadline); the last seen.
  std::string WaitForGeometry(unsigned long w, const std::string &want, int nDeadlineSeconds) const {
    std::string seen;
    for (int n = 0; n < nDeadlineSeconds * 10; ++n) {
      seen = Geometry(w);
      if (seen == want) return seen;
      SleepMs(100);
    }
    return seen;
  }

  // Keys that go to the window as events (a dialog's keys, Alt+Enter): pressed and let
  // go, each in turn; the player takes events in order however late it reads them.
  // Names as xdotool takes them ("Down", "z", "alt+Return").
  void Tap(const std::string &key, int nTimes = 1) const {
    std::vector<std::string> args;
    for (int i = 0; i < nTimes; ++i) args.insert(args.end(), {"key", key});
    Xdotool(args);
  }
  void Press(const std::vector<std::string> &keys) const {
    for (const std::string &k : keys) Tap(k);
  }
  void Press(const std::string &key, int nTimes) const { Tap(key, nTimes); }
  // A window key (an event) whose press changes the picture: the picture it led to.
  // Keys the game reads each frame go through XPlayer::Step, which holds them.
  uint64_t Step(unsigned long w, const std::string &key, uint64_t before) {
    Tap(key);
    return AwaitChange(w, before);
  }
  // The chord's keys down in turn, or up in the other order: through the server's test
  // extension on our own connection, so the moment is exact (xdotool, a program
  // started for each change, takes a while to start on a busy machine), or through
  // xdotool where the extension's library is missing.
  void KeysDown(const std::string &chord) { Keys(Split(chord), true); }
  void KeysUp(const std::string &chord) {
    std::vector<std::string> parts = Split(chord);
    Keys(std::vector<std::string>(parts.rbegin(), parts.rend()), false);
  }
  // The characters of a UTF-8 text, each given a key of its own on the server's
  // keyboard for as long as the server runs. Typing a character the keyboard lacks
  // otherwise lends it a key only for the moment of the press, and a player that
  // reads the press later finds the key already given back: no character.
  bool BindCharacters(const std::string &utf8) {
    Display *d = Connection();
    if (!d) return false;
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(d, &lo, &hi);
    KeySym *map = XGetKeyboardMapping(d, (KeyCode)lo, hi - lo + 1, &per);
    if (!map) return false;
    int next = lo;
    bool ok = true;
    for (uint32_t cp : CodePoints(utf8)) {
      KeySym sym = cp < 0x100 ? (KeySym)cp : (KeySym)(0x1000000 + cp);
      if (XKeysymToKeycode(d, sym) != 0) continue;
      while (next <= hi && !KeycodeFree(map, per, next - lo)) ++next;
      if (next > hi) {
        ok = false;
        break;
      }
      KeySym both[2] = {sym, sym};
      XChangeKeyboardMapping(d, next, 2, both, 1);
      XSync(d, False);
      for (int c = 0; c < per; ++c) map[(next - lo) * per + c] = c < 2 ? sym : NoSymbol;
      ++next;
    }
    XFree(map);
    return ok;
  }
  // The keysym names xdotool takes for each character of a UTF-8 text ("U52C7").
  static std::vector<std::string> KeyNames(const std::string &utf8) {
    std::vector<std::string> names;
    for (uint32_t cp : CodePoints(utf8)) {
      char name[16];
      std::snprintf(name, sizeof name, "U%04X", (unsigned)cp);
      names.push_back(name);
    }
    return names;
  }

  // The close a window manager sends when the player closes the window.
  bool SendDeleteWindow(unsigned long w) {
    Display *d = Connection();
    if (!d) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    bool ok = XSendEvent(d, w, False, NoEventMask, &e) != 0;
    XSync(d, False);
    return ok;
  }

  // A digest of the window's picture as the server shows it; 0 while it cannot be read
  // or is all one colour (not drawn yet).
  uint64_t Picture(unsigned long w) {
    Display *d = Connection();
    XWindowAttributes a{};
    if (!d || !XGetWindowAttributes(d, w, &a) || a.width <= 0 || a.height <= 0) return 0;
    XImage *im = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (!im) return 0;
    uint64_t h = 1469598103934665603ull;
    bool uniform = true;
    const unsigned long first = XGetPixel(im, 0, 0);
    for (int y = 0; y < im->height; y += 2)
      for (int x = 0; x < im->width; x += 2) {
        unsigned long p = XGetPixel(im, x, y);
        uniform = uniform && p == first;
        h = (h ^ p) * 1099511628211ull;
      }
    XDestroyImage(im);
    return uniform ? 0 : h;
  }
  // Waits until the window shows something other than black at x, y (its picture
  // reaches there); false at the deadline.
  bool AwaitDrawnAt(unsigned long w, int x, int y, int nDeadlineSeconds = 10) {
    Display *d = Connection();
    for (int n = 0; d && n < nDeadlineSeconds * 10; ++n) {
      if (XImage *im = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap)) {
        unsigned long p = XGetPixel(im, 0, 0);
        XDestroyImage(im);
        if (p != 0) return true;
      }
      SleepMs(100);
    }
    return false;
  }
  // Waits until the picture differs from before and has stayed the same while the
  // window showed three more of the player's frames (frames() gives them), or, while
  // the frames run stand (a dialog is up and the game waits for it), over two looks a
  // second apart: the new picture, or the last seen at the deadline.
  template <class F>
  uint64_t AwaitChange(unsigned long w, uint64_t before, F frames, int nDeadlineSeconds = 120) {
    uint64_t last = 0;
    XFRAMES lastFrames;
    auto lastSince = std::chrono::steady_clock::now();
    const auto end = lastSince + std::chrono::seconds(nDeadlineSeconds);
    while (std::chrono::steady_clock::now() < end) {
      uint64_t now = Picture(w);
      XFRAMES f = frames();
      auto t = std::chrono::steady_clock::now();
      if (now && now != before && now == last) {
        if (f.nShown >= lastFrames.nShown + 3) return now;
        if (f.nRun == lastFrames.nRun && t - lastSince >= std::chrono::seconds(1)) return now;
      } else {
        last = now;
        lastFrames = f;
        lastSince = t;
      }
      SleepMs(20);
    }
    return last;
  }

  // The same without a frame count (a program that keeps none): still over two looks
  // a second apart.
  uint64_t AwaitChange(unsigned long w, uint64_t before, int nDeadlineSeconds = 120) {
    return AwaitChange(w, before, [] { return XFRAMES{0, 0}; }, nDeadlineSeconds);
  }

private:
  void Keys(const std::vector<std::string> &names, bool bDown) {
    using FakeKey = int (*)(Display *, unsigned, Bool, unsigned long);
    static FakeKey fake = [] {
      void *lib = dlopen("libXtst.so.6", RTLD_NOW);
      return lib ? (FakeKey)dlsym(lib, "XTestFakeKeyEvent") : nullptr;
    }();
    Display *d = Connection();
    std::vector<KeyCode> codes;
    for (const std::string &n : names) {
      // xdotool's names of the modifiers; the rest are the keysym names.
      const std::string name = n == "alt" ? "Alt_L" : n == "ctrl" ? "Control_L" : n == "shift" ? "Shift_L" : n;
      KeySym sym = XStringToKeysym(name.c_str());
      codes.push_back(d && sym != NoSymbol ? XKeysymToKeycode(d, sym) : 0);
    }
    bool all = fake && d;
    for (KeyCode c : codes) all = all && c != 0;
    if (all) {
      for (KeyCode c : codes) fake(d, c, bDown ? True : False, CurrentTime);
      XSync(d, False);
      return;
    }
    std::vector<std::string> args;
    for (const std::string &n : names) args.insert(args.end(), {bDown ? "keydown" : "keyup", n});
    Xdotool(args);
  }
  static bool KeycodeFree(const KeySym *map, int per, int row) {
    for (int c = 0; c < per; ++c)
      if (map[row * per + c] != NoSymbol) return false;
    return true;
  }
  static std::vector<uint32_t> CodePoints(const std::string &utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
      unsigned char c = (unsigned char)utf8[i];
      int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
      uint32_t cp = n == 0 ? c : c & (0x3F >> n);
      for (int k = 1; k <= n && i + (size_t)k < utf8.size(); ++k) cp = cp << 6 | ((unsigned char)utf8[i + (size_t)k] & 0x3F);
      out.push_back(cp);
      i += (size_t)n + 1;
    }
    return out;
  }
  static std::vector<std::string> Split(const std::string &chord) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
      size_t end = chord.find('+', start);
      parts.push_back(chord.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) return parts;
      start = end + 1;
    }
  }

  // Xvfb on display n; it tells on the pipe when it is ready for clients.
  void Start(int n) {
    int fds[2];
    if (pipe(fds) != 0) return;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // The write end is left open to it (made without close-on-exec).
    pid_t pid = StartProgramAt(m_Xvfb,
                               {":" + std::to_string(n), "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                m_Screen, "-nolisten", "tcp", "-noreset"},
                               {}, "/dev/null", "/dev/null");
    close(fds[1]);
    std::string got;
    pollfd p{fds[0], POLLIN, 0};
    for (int waited = 0; pid > 0 && waited < 30000 && got.find('\n') == std::string::npos; waited += 100) {
      if (poll(&p, 1, 100) > 0) {
        char buf[32];
        ssize_t k = read(fds[0], buf, sizeof buf);
        if (k <= 0) break;  // it ended: the display was taken
        got.append(buf, (size_t)k);
      }
    }
    close(fds[0]);
    if (got.find('\n') == std::string::npos) {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      return;
    }
    m_Pid = pid;
    m_nDisplay = n;
    // No key repeats of the server's own: a key held over slow frames stays one press.
    if (Display *d = Connection()) {
      XAutoRepeatOff(d);
      XSync(d, False);
    }
  }

  // The test's own connection to the server, made at the first use.
  Display *Connection() {
    if (!m_pDisplay && Up()) {
      m_pDisplay = XOpenDisplay(Name().c_str());
      IgnoreXErrors();
    }
    return m_pDisplay;
  }

  std::string m_Screen, m_Xvfb, m_Xdotool, m_Error;
  Display *m_pDisplay = nullptr;
  pid_t m_Pid = -1;
  int m_nDisplay = -1;
};

// The display's clipboard as the other programs of a desktop hold and read it: the
// test's own connections to the server, one for each side. Offered text is served by a
// thread of its own until another program takes the clipboard or the object goes; a
// read asks the clipboard's owner and waits for its answer, with a deadline.
class XClipboard {
public:
  explicit XClipboard(const XServer &x) : m_Name(x.Name()) {}
  ~XClipboard() { StopOffering(); }
  XClipboard(const XClipboard &) = delete;
  XClipboard &operator=(const XClipboard &) = delete;

  // The clipboard holds the text (UTF-8), owned by the test: true once the server says so.
  bool Offer(const std::string &utf8) {
    StopOffering();
    Display *d = XOpenDisplay(m_Name.c_str());
    if (!d) return false;
    IgnoreXErrors();
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    if (XGetSelectionOwner(d, clipboard) != w) {
      XCloseDisplay(d);
      return false;
    }
    m_bOffering = true;
    m_Server = std::thread([this, d, utf8] { Serve(d, utf8); });
    return true;
  }

  // The clipboard's text as its owner gives it (UTF-8), asked until it holds want or the
  // deadline passes: what it last gave (empty when nobody answered).
  std::string AwaitText(const std::string &want, int nDeadlineSeconds) {
    Display *d = XOpenDisplay(m_Name.c_str());
    if (!d) return "";
    IgnoreXErrors();
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom prop = XInternAtom(d, "QV_TEST_CLIPBOARD", False);
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(nDeadlineSeconds);
    while (got != want && std::chrono::steady_clock::now() < end) {
      XConvertSelection(d, clipboard, utf8, prop, w, CurrentTime);
      XFlush(d);
      // The owner's answer, or a second without one (then it is asked again).
      XEvent e{};
      bool answered = false;
      for (int n = 0; n < 100 && !answered; ++n) {
        answered = XCheckTypedWindowEvent(d, w, SelectionNotify, &e);
        if (!answered) SleepMs(10);
      }
      if (!answered || e.xselection.property == None) continue;
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char *data = nullptr;
      if (XGetWindowProperty(d, w, prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data) ==
              Success &&
          data) {
        got.assign((const char *)data, count);
        XFree(data);
      }
      if (got != want) SleepMs(50);
    }
    XCloseDisplay(d);
    return got;
  }

private:
  // Answers each request for the text (as UTF8_STRING, STRING or TEXT, or the list of
  // those) until the clipboard goes to another owner or the object stops it.
  void Serve(Display *d, const std::string utf8) {
    const Atom targets = XInternAtom(d, "TARGETS", False), utf8Type = XInternAtom(d, "UTF8_STRING", False);
    const Atom text = XInternAtom(d, "TEXT", False);
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    while (m_bOffering) {
      if (!XPending(d)) {
        poll(&p, 1, 20);
        continue;
      }
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionClear) break;
      if (e.type != SelectionRequest) continue;
      const XSelectionRequestEvent &r = e.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = r.requestor;
      reply.xselection.selection = r.selection;
      reply.xselection.target = r.target;
      reply.xselection.time = r.time;
      reply.xselection.property = r.property == None ? r.target : r.property;
      if (r.target == targets) {
        Atom offered[4] = {targets, utf8Type, XA_STRING, text};
        XChangeProperty(d, r.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
                        (const unsigned char *)offered, 4);
      } else if (r.target == utf8Type || r.target == XA_STRING || r.target == text) {
        XChangeProperty(d, r.requestor, reply.xselection.property, r.target == utf8Type ? utf8Type : XA_STRING, 8,
                        PropModeReplace, (const unsigned char *)utf8.data(), (int)utf8.size());
      } else {
        reply.xselection.property = None;
      }
      XSendEvent(d, r.requestor, False, NoEventMask, &reply);
      XFlush(d);
    }
    XCloseDisplay(d);
  }
  void StopOffering() {
    m_bOffering = false;
    if (m_Server.joinable()) m_Server.join();
  }

  std::string m_Name;
  std::atomic<bool> m_bOffering{false};
  std::thread m_Server;
};

// The real player of the build on the display, in the working folder; ended by the
// test (a close) or, past its deadline, killed. It keeps its count of game frames in
// a file, which the key and picture waits go by.
class XPlayer {
public:
  XPlayer(XServer &x, const std::vector<std::string> &env) : m_X(x) {
    std::vector<std::string> all = x.Env();
    all.insert(all.end(), env.begin(), env.end());
    m_Err = std::filesystem::current_path() / "player.err";
    m_FrameCount = std::filesystem::current_path() / "player.frames";
    std::filesystem::remove(m_FrameCount);
    all.push_back("QV_FRAMECOUNT=" + m_FrameCount.string());
    m_Pid = StartProgram("quorvane", {}, all, std::filesystem::current_path() / "player.out", m_Err);
  }
  ~XPlayer() {
    if (m_Pid > 0 && m_nExit == -3) {
      kill(m_Pid, SIGKILL);
      waitpid(m_Pid, nullptr, 0);
    }
  }
  pid_t Pid() const { return m_Pid; }
  // The main window once it shows, focused as a person's click would.
  unsigned long Window(int nDeadlineSeconds = 120) {
    if (!m_Window) m_Window = m_X.WaitForWindow(m_Pid, "Quorvane", nDeadlineSeconds);
    if (m_Window) m_X.Xdotool({"windowfocus", std::to_string(m_Window)});
    return m_Window;
  }
  // Its exit status once ended within ms; -3 while it runs.
  int WaitExit(int ms) {
    if (m_nExit == -3) m_nExit = WaitExited(m_Pid, ms);
    return m_nExit;
  }
  std::string Errors() const { return ReadText(m_Err); }

  // The game frames it has run and the newest its window shows; -1 before it has
  // counted any.
  XFRAMES Counts() const {
    std::string text = ReadText(m_FrameCount);
    if (text.size() < 42 || text[20] != '\n' || text[41] != '\n') return m_LastFrames;  // being rewritten
    m_LastFrames = {std::strtol(text.c_str(), nullptr, 10), std::strtol(text.c_str() + 21, nullptr, 10)};
    return m_LastFrames;
  }
  long Frames() const { return Counts().nRun; }
  // A key the game reads: held down until the player has run two whole frames with it, then
  // let go. A key that stops the game's frames (it opened a dialog, the game ended)
  // is let go once the picture has changed from before and no frame has come for a
  // second, or the player has ended.
  void Hold(const std::string &chord, uint64_t before) {
    m_X.KeysDown(chord);
    // Counted once the key is down: the frame under way may have begun before it, the
    // next one begins after it, and a frame begins by taking the window's key events
    // (QV_FRAMECOUNT), so the two frames after the one under way both read the key.
    const long start = Frames();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    long seen = start;
    auto seenAt = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end && Frames() < start + 3 && WaitExit(0) == -3) {
      long f = Frames();
      auto t = std::chrono::steady_clock::now();
      if (f != seen) {
        seen = f;
        seenAt = t;
      } else if (t - seenAt >= std::chrono::seconds(1) && m_Window) {
        uint64_t now = m_X.Picture(m_Window);
        if (now && now != before) break;
      }
      SleepMs(5);
    }
    m_X.KeysUp(chord);
  }
  // A game key whose press must change the picture (a cursor step, a screen change):
  // the picture it led to, once it stands still.
  uint64_t Step(const std::string &chord, uint64_t before) {
    Hold(chord, before);
    return Settled(before);
  }
  uint64_t Step(const std::string &chord, int nTimes, uint64_t before) {
    for (int i = 0; i < nTimes; ++i) before = Step(chord, before);
    return before;
  }
  // A dialog's key whose press changes the picture. The dialog reads the keys as
  // they stand at each of its own frames, which it counts nowhere: the key is held
  // until the picture shows the change.
  // A press that may change nothing (a BackSpace in a field already empty) gives the
  // change a short deadline.
  uint64_t TapStep(const std::string &key, int nTimes, uint64_t before, int nDeadlineSeconds = 120) {
    for (int i = 0; i < nTimes; ++i) {
      m_X.KeysDown(key);
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(nDeadlineSeconds);
      for (;;) {
        uint64_t now = m_X.Picture(m_Window);
        if ((now && now != before) || WaitExit(0) != -3 || std::chrono::steady_clock::now() >= end) break;
        SleepMs(20);
      }
      m_X.KeysUp(key);
      before = Settled(before, nDeadlineSeconds);
    }
    return before;
  }
  // The picture once it differs from before and stands still over the frames the window
  // shows, looked for once the player has run the given number of frames.
  uint64_t Settled(uint64_t before, int nDeadlineSeconds = 120, long nFrames = 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(nDeadlineSeconds);
    while (Frames() < nFrames && WaitExit(0) == -3 && std::chrono::steady_clock::now() < end) SleepMs(20);
    return m_X.AwaitChange(m_Window, before, [this] { return Counts(); }, nDeadlineSeconds);
  }
  // A screen stands still while it starts its music (the game waits for the window),
  // so a still picture does not say that its fade-in is over: the frames do. The title
  // once its fade-in has run (10 frames: nine steps of 10 degrees and the last call).
  uint64_t Title() { return Settled(0, 120, kFadeFrames); }
  // A game key that leaves the screen for another: the new one once the frames of the
  // fade-out, the next screen's start and its fade-in have run since the key.
  // Hold ends after the frame that read the key; waiting longer costs only time, so a
  // few frames more cover a screen that takes a frame or two of its own to begin.
  uint64_t ScreenStep(const std::string &chord, uint64_t before) {
    Hold(chord, before);
    return Settled(before, 120, Frames() + 2 * kFadeFrames + 5);
  }
  static constexpr long kFadeFrames = 10;

private:
  XServer &m_X;
  pid_t m_Pid = -1;
  unsigned long m_Window = 0;
  int m_nExit = -3;
  std::filesystem::path m_Err, m_FrameCount;
  mutable XFRAMES m_LastFrames;
};

// From the title as it first stands still: free play (its fourth row) decided, so
// that the open dialog comes up over it. The picture then shown.
inline uint64_t OpenFreePlayDialog(XPlayer &player) {
  uint64_t shown = player.Title();
  shown = player.Step("Down", 3, shown);
  return player.Step("z", shown);
}

// From the title as it first stands still: the options (its sixth row), on the ranking
// name (their fifth row). The picture then shown.
inline uint64_t OnTheNameRow(XPlayer &player) {
  uint64_t shown = player.Title();
  shown = player.Step("Down", 5, shown);
  shown = player.ScreenStep("z", shown);
  return player.Step("Down", 4, shown);
}
// The same, and the ranking name decided, so that the name dialog comes up over the
// options. The picture then shown.
inline uint64_t OpenNameDialog(XPlayer &player) { return player.Step("z", OnTheNameRow(player)); }

// The open name dialog, shown as given, emptied of the name it shows (three characters;
// the box may take them all at the first press when it starts selected). The picture
// then shown.
inline uint64_t EmptyTheNameBox(XPlayer &player, uint64_t shown) {
  shown = player.TapStep("BackSpace", 1, shown);
  return player.TapStep("BackSpace", 2, shown, 5);
}
// The name dialog opened from the title and emptied.
inline uint64_t OpenEmptyNameDialog(XPlayer &player) { return EmptyTheNameBox(player, OpenNameDialog(player)); }
