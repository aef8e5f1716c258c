// Message boxes in our own drawing: over the main window while it is shown (as the
// in-game boxes are), otherwise in a small window of their own (the boxes of start-up:
// the second start's question, a failed start), so that no box needs a helper program
// of the desktop. Every box has its default button marked and takes the keyboard.
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/thread.h"
#include "platform/ui_internal.h"
#include "platform/window_internal.h"

namespace ui {

namespace {

const char *ButtonText(int id) {
  switch (id) {
    case IDYES: return u8"はい";
    case IDNO: return u8"いいえ";
    case IDCANCEL: return u8"キャンセル";
    default: return "OK";
  }
}

const float kButtonW = 96, kButtonH = 26, kButtonGap = 12, kPad = 18, kWrap = 520;

float ButtonsWidth(const BoxModel &b) {
  float n = (float)b.buttons.size();
  return n * kButtonW + (n - 1) * kButtonGap;
}

// The box's text in lines as drawn (UTF-8 ranges of the text): its own line ends, and
// breaks between words where a line would be wider than kWrap. A line is given the
// glyphs' whole cell, from the face's ascent above the baseline to its descent below:
// an underscore or a descender sits in the cell's lowest rows, and the next line starts
// under them, never in the same rows.
struct BoxText {
  std::vector<std::pair<const char *, const char *>> lines;
  float width = 0, pitch = 0;
  float Height() const { return pitch * (float)lines.size(); }
};

BoxText LayOutBoxText(const ImFont *font, const std::string &text) {
  BoxText t;
  t.pitch = std::ceil(font->Ascent - font->Descent);
  const char *end = text.c_str() + text.size();
  for (const char *s = text.c_str();;) {
    const char *eol = std::find(s, end, '\n');
    for (const char *p = s;;) {
      const char *brk = font->CalcWordWrapPositionA(1.0f, p, eol, kWrap);
      // A character wider than the line alone still takes a line of its own.
      if (brk == p && p < eol)
        do ++brk;
        while (brk < eol && ((unsigned char)*brk & 0xC0) == 0x80);
      t.lines.emplace_back(p, brk);
      t.width = std::max(t.width, font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, p, brk).x);
      // The blanks at a break go with it.
      for (p = brk; p < eol && (*p == ' ' || *p == '\t');) ++p;
      if (p >= eol) break;
    }
    if (eol == end) break;
    s = eol + 1;
  }
  return t;
}

// The text, then the buttons centred under it; the focused one framed. The caller has
// begun the ImGui window.
void DrawBoxContents(BoxModel &b) {
  ImGui::SetCursorPos(ImVec2(kPad, ImGui::GetCursorPosY() + kPad / 2));
  const BoxText text = LayOutBoxText(ImGui::GetFont(), b.text);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList *dl = ImGui::GetWindowDrawList();
  for (size_t i = 0; i < text.lines.size(); ++i)
    dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(at.x, at.y + text.pitch * (float)i),
                ImGui::GetColorU32(ImGuiCol_Text), text.lines[i].first, text.lines[i].second);
  ImGui::Dummy(ImVec2(text.width, text.Height()));
  ImGui::Dummy(ImVec2(0, kPad / 2));
  float width = ImGui::GetWindowWidth();
  ImGui::SetCursorPosX(std::max(kPad, (width - ButtonsWidth(b)) / 2));
  for (size_t i = 0; i < b.buttons.size(); ++i) {
    if (i) ImGui::SameLine(0, kButtonGap);
    bool focused = (int)i == b.focus;
    PushButtonColours(focused);
    std::string label = std::string(ButtonText(b.buttons[i])) + "##" + std::to_string(i);
    if (ImGui::Button(label.c_str(), ImVec2(kButtonW, kButtonH))) b.answer = b.buttons[i];
    ImGui::PopStyleColor(3);
    if (focused) {
      ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
      ImGui::GetWindowDrawList()->AddRect(ImVec2(lo.x - 3, lo.y - 3), ImVec2(hi.x + 3, hi.y + 3),
                                          IM_COL32(0, 90, 200, 255), 0, 0, 2.0f);
    }
  }
  ImGui::Dummy(ImVec2(0, kPad / 2));
}

const ImGuiWindowFlags kBoxFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoScrollbar;

BoxModel *s_InWindow = nullptr;  // the box over the main window

// ---------------------------------------------------------------- over the main window

// One message of the UI thread while a box is up: false when none was waiting. The
// program's end and the main window's close end the box (*pEnd).
bool BoxMessage(BoxModel &b, bool *pEnd) {
  MSG m;
  if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return false;
  if (m.message == WM_QUIT) {
    PostQuitMessage((int)m.wParam);
    *pEnd = true;
    return true;
  }
  // Closing the window answers the box as its close box would.
  if (m.message == WM_CLOSE && m.hwnd == GetMainWindow()) {
    b.answer = BoxCloseAnswer(b.type);
    PostMessageA(m.hwnd, WM_CLOSE, 0, 0);
    *pEnd = true;
    return true;
  }
  bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  if (down || m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
    if (m.lParam & kFromKeyboardBit) {
      BoxKeyEvent(b, (int)m.wParam, down, (m.lParam & ((LPARAM)1 << 30)) && down, GetAsyncKeyState(VK_SHIFT) < 0);
      RequestRedraw();
    }
    return true;
  }
  DispatchMessageA(&m);
  return true;
}

int BoxOverMainWindow(BoxModel &b) {
  s_InWindow = &b;
  ShowMainWindowForDialog();
  RequestRedraw();
  bool bEnd = false;
  while (!b.answer && !bEnd) {
    if (BoxMessage(b, &bEnd)) continue;
    RedrawNow();
    IdleWait();
  }
  s_InWindow = nullptr;
  HostRedraw();
  return b.answer ? b.answer : BoxCloseAnswer(b.type);
}

// ---------------------------------------------------------------- a window of its own

struct OwnBox {
  BoxModel *box = nullptr;
  Uint32 windowId = 0;
  ImGuiContext *context = nullptr;
  int redraw = 0;
  bool (*previous)(const SDL_Event &) = nullptr;
};
OwnBox s_Own;

Uint32 EventWindow(const SDL_Event &e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    default: return 0;
  }
}

// The box's own window takes its events; the others go where they went before.
bool OwnBoxEvent(const SDL_Event &e) {
  BoxModel &b = *s_Own.box;
  // Asked to end (the box was the only window, or a signal): the box is closed.
  if (e.type == SDL_QUIT && !GetMainWindow()) {
    b.answer = BoxCloseAnswer(b.type);
    return true;
  }
  if (EventWindow(e) != s_Own.windowId) return s_Own.previous ? s_Own.previous(e) : false;
  s_Own.redraw = 3;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      BoxKeyEvent(b, VKFromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat != 0,
                  (e.key.keysym.mod & KMOD_SHIFT) != 0);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) b.answer = BoxCloseAnswer(b.type);
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: {
      ImGuiContext *was = ImGui::GetCurrentContext();
      ImGui::SetCurrentContext(s_Own.context);
      ImGui_ImplSDL2_ProcessEvent(&e);
      ImGui::SetCurrentContext(was);
      break;
    }
    default: break;
  }
  return true;
}

void DrawOwnBox(SDL_Renderer *r, bool bTitleBar) {
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGuiIO &io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  std::string caption = s_Own.box->caption + "###ownbox";
  if (ImGui::Begin(caption.c_str(), nullptr, kBoxFlags | (bTitleBar ? 0 : ImGuiWindowFlags_NoTitleBar)))
    DrawBoxContents(*s_Own.box);
  ImGui::End();
  ImGui::Render();
  SDL_SetRenderDrawColor(r, 240, 240, 240, 255);
  SDL_RenderClear(r);
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  SDL_RenderPresent(r);
}

int BoxInOwnWindow(BoxModel &b) {
  ImGuiContext *was = ImGui::GetCurrentContext();
  ImGuiContext *ctx = ImGui::CreateContext();
  ImGui::SetCurrentContext(ctx);
  ImGuiIO &io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  AddUiFont();
  io.Fonts->Build();
  UseGlyphSource(io.Fonts);
  ImGui::StyleColorsLight();
  ImGui::GetStyle().WindowRounding = 0;
  ImGui::GetStyle().WindowBorderSize = 0;
  // The window fits the text (wrapped at a readable width) and the buttons.
  ImFont *font = io.Fonts->Fonts.empty() ? io.Fonts->AddFontDefault() : io.Fonts->Fonts[0];
  if (!font->IsLoaded()) io.Fonts->Build();
  const BoxText text = LayOutBoxText(font, b.text);
  int w = (int)std::clamp(std::max(text.width, ButtonsWidth(b)) + 2 * kPad + 16, 300.0f, kWrap + 2 * kPad + 16);
  int h = (int)(text.Height() + kButtonH + 3 * kPad + 16);
  std::string title = b.caption;
  SDL_Window *win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_HIDDEN);
  SDL_Renderer *r = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (win && !r) r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    PlatformLog("message box not shown (%s): %s: %s", SDL_GetError(), UTF8ToSJIS(b.caption).c_str(),
                UTF8ToSJIS(b.text).c_str());
    if (win) SDL_DestroyWindow(win);
    ImGui::DestroyContext(ctx);
    ImGui::SetCurrentContext(was);
    return 0;
  }
  // Where no window manager draws a caption, the box draws its own.
  bool titleBar = !WindowHasManager(win);
  if (titleBar) SDL_SetWindowSize(win, w, h + (int)ImGui::GetFrameHeight());
  ImGui_ImplSDL2_InitForSDLRenderer(win);
  ImGui_ImplSDLRenderer_Init(r);
  ImGui::SetCurrentContext(was);
  s_Own = {&b, SDL_GetWindowID(win), ctx, 3, nullptr};
  s_Own.previous = SetWindowEventFilter(OwnBoxEvent);
  SDL_ShowWindow(win);
  SDL_RaiseWindow(win);
  SDL_SetWindowInputFocus(win);
  bool bEnd = false;
  while (!b.answer && !bEnd) {
    if (BoxMessage(b, &bEnd)) continue;
    if (s_Own.redraw > 0) {
      --s_Own.redraw;
      ImGui::SetCurrentContext(ctx);
      DrawOwnBox(r, titleBar);
      ImGui::SetCurrentContext(was);
      continue;
    }
    IdleWait(win);
  }
  SetWindowEventFilter(s_Own.previous);
  ImGui::SetCurrentContext(ctx);
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(ctx);
  ImGui::SetCurrentContext(was);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(win);
  s_Own = OwnBox();
  return b.answer ? b.answer : BoxCloseAnswer(b.type);
}

// A box while a dialog script runs: it takes the script's key steps as a person's keys.
int ScriptedBox(BoxModel &b) {
  while (!b.answer && ScriptBoxTurn(b)) {
  }
  return b.answer ? b.answer : BoxCloseAnswer(b.type);
}

}  // namespace

void BoxInit(BoxModel &b, const char *text, const char *caption, UINT type) {
  b.text = SJISToUTF8(text ? text : "");
  b.caption = SJISToUTF8(caption ? caption : "");
  b.type = type;
  switch (type & 0x0F) {
    case MB_OKCANCEL: b.buttons = {IDOK, IDCANCEL}; break;
    case MB_YESNO: b.buttons = {IDYES, IDNO}; break;
    default: b.buttons = {IDOK}; break;
  }
  b.focus = 0;
  b.answer = 0;
  // A box asked again must not take the key-up of the key that asked it for an answer.
  b.pressed = 0;
}

int BoxCloseAnswer(UINT type) {
  switch (type & 0x0F) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    default: return IDOK;
  }
}

void BoxKeyEvent(BoxModel &b, int vk, bool bDown, bool bRepeat, bool bShift) {
  // The keys that answer act when they are let go: the window under the box must not
  // get a key still held as the box goes (it would take it for a new press).
  bool answers = vk == VK_RETURN || vk == VK_SPACE || vk == VK_ESCAPE;
  if (!answers) {
    if (bDown) BoxKey(b, vk, bShift);
    return;
  }
  if (bDown && !bRepeat) b.pressed = vk;
  if (!bDown && vk == b.pressed) BoxKey(b, vk, bShift);
}

void BoxKey(BoxModel &b, int vk, bool bShift) {
  int n = (int)b.buttons.size();
  switch (vk) {
    case VK_TAB: b.focus = (b.focus + (bShift ? n - 1 : 1)) % n; break;
    case VK_RIGHT:
    case VK_DOWN: b.focus = (b.focus + 1) % n; break;
    case VK_LEFT:
    case VK_UP: b.focus = (b.focus + n - 1) % n; break;
    case VK_RETURN:
    case VK_SPACE: b.answer = b.buttons[(size_t)b.focus]; break;
    case VK_ESCAPE: b.answer = BoxCloseAnswer(b.type); break;
    default: break;
  }
}

bool BoxOpen() { return s_InWindow != nullptr; }

void DrawBoxOver(BoxModel &b, const char *id) {
  ImGuiIO &io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x / 2, io.DisplaySize.y / 2), 0, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(300, 0), ImVec2(kWrap + 2 * kPad + 16, 460));
  std::string caption = b.caption + id;
  if (ImGui::Begin(caption.c_str(), nullptr, kBoxFlags | ImGuiWindowFlags_AlwaysAutoResize)) DrawBoxContents(b);
  ImGui::End();
}

void DrawOpenBox() {
  if (s_InWindow) DrawBoxOver(*s_InWindow, "###box");
}

void DrawBoxOverPicture(BoxModel &b, int nTimes) {
  BoxModel *was = s_InWindow;
  s_InWindow = &b;
  for (int i = 0; i < nTimes; ++i) HostRedraw();
  s_InWindow = was;
}

// Every box of the program: over the main window while it is shown, in its own window
// before (or after) it; none where nobody can see it.
int ShowOurBox(const char *text, const char *caption, UINT type) {
  BoxModel b;
  BoxInit(b, text, caption, type);
  if (DialogScriptActive() && ScriptHasKeyStep()) return ScriptedBox(b);
  if (!IsUIThread() || s_InWindow || s_Own.box) return 0;
  if (!WindowHasDisplay()) {
    PlatformLog("message box not shown (no display): %s: %s", caption ? caption : "", text ? text : "");
    return 0;
  }
  HWND main = GetMainWindow();
  if (main && IsWindowVisible(main) && HostSDLWindow()) return BoxOverMainWindow(b);
  return BoxInOwnWindow(b);
}

}  // namespace ui
