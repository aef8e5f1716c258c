// Drawing the dialogs, boxes and the file browser over the main window with Dear
// ImGui, in IPA Gothic (the face the game's Japanese fonts stand for), and the SDL
// events they take while they are up.
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <cstring>

#include "platform/input.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "platform/ui_internal.h"
#include "platform/window_internal.h"

namespace ui {

namespace {

struct DrawState {
  bool attached = false;
  ImGuiContext *context = nullptr;  // the main window's (a box of its own has another)
  bool textInput = false;
  // The modifier keys as the events come, one by one: a Shift let go just after a click
  // was held for the click, though it is up by the time the click is drawn. The click
  // waiting to be drawn keeps those of its press.
  Uint16 mods = 0;
  Uint16 pressMods = 0;
  bool pressWaiting = false;
};

DrawState &DS() {
  static DrawState s;
  return s;
}

std::string U8(const std::string &sjis) { return SJISToUTF8(sjis); }

bool AnythingUp() { return !OpenDialogs().empty() || BoxOpen() || CurrentBrowser(); }

// The dialog's place in the main window's client area.
ImVec2 ClientPos(HWND hWnd) {
  RECT r{}, m{};
  GetWindowRect(hWnd, &r);
  GetWindowRect(GetMainWindow(), &m);
  return ImVec2((float)(r.left - m.left), (float)(r.top - m.top));
}

const ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar;

// A control drawn where its layout puts it; client is the screen place of the
// dialog's client area.
void DrawCtrl(Dialog *d, Ctrl &c, const ImVec2 &client) {
  CtrlLayout l = LayoutCtrl(d, c);
  auto at = [&](int x, int y) { return ImVec2(client.x + (float)x, client.y + (float)y); };
  std::string id = "##" + std::to_string(c.id);
  ImVec2 tl = at(c.x, c.y), br = at(c.x + c.w, c.y + c.h);
  ImGui::SetCursorScreenPos(tl);
  bool focused = c.hwnd == d->focus;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  int lineH = DialogLineHeight();
  auto drawLines = [&]() {
    for (size_t i = 0; i < l.lines.size(); ++i)
      dl->AddText(at(l.text.left, l.text.top + lineH * (int)i), ImGui::GetColorU32(ImGuiCol_Text), U8(l.lines[i]).c_str());
  };
  if (!c.enabled) ImGui::BeginDisabled();
  switch (c.kind) {
    case CtrlKind::Static:
      if ((c.style & 0xF) == SS_BITMAP) break;
      drawLines();
      break;
    case CtrlKind::Group:
      dl->AddRect(ImVec2(tl.x, tl.y + (float)lineH / 2), br, ImGui::GetColorU32(ImGuiCol_Border));
      if (!l.lines.empty())
        dl->AddRectFilled(at(l.text.left - 2, l.text.top), at(l.text.right + 2, l.text.bottom),
                          ImGui::GetColorU32(ImGuiCol_WindowBg));
      drawLines();
      break;
    case CtrlKind::Button:
      if (ImGui::Button((U8(CtrlText(d, c.id)) + id).c_str(), ImVec2((float)c.w, (float)c.h))) {
        SetFocus(c.hwnd);
        Click(d, c);
      }
      break;
    case CtrlKind::Check:
    case CtrlKind::Radio: {
      if (ImGui::InvisibleButton(id.c_str(), ImVec2((float)c.w, (float)c.h))) {
        SetFocus(c.hwnd);
        Click(d, c);
      }
      // On whole pixels, so that its edges are sharp.
      float s = (float)CheckBoxSize();
      ImVec2 sq = at(c.x, c.y + (c.h - CheckBoxSize()) / 2);
      ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text), edge = ImGui::GetColorU32(IM_COL32(96, 96, 96, 255));
      if (c.kind == CtrlKind::Check) {
        dl->AddRectFilled(sq, ImVec2(sq.x + s, sq.y + s), IM_COL32(255, 255, 255, 255));
        dl->AddRect(sq, ImVec2(sq.x + s, sq.y + s), edge);
        if (c.checked) {
          ImVec2 pts[3] = {ImVec2(sq.x + s * 0.22f, sq.y + s * 0.5f), ImVec2(sq.x + s * 0.42f, sq.y + s * 0.72f),
                           ImVec2(sq.x + s * 0.8f, sq.y + s * 0.26f)};
          dl->AddPolyline(pts, 3, ink, 0, 2.0f);
        }
      } else {
        ImVec2 mid(sq.x + s / 2, sq.y + s / 2);
        dl->AddCircleFilled(mid, s / 2, IM_COL32(255, 255, 255, 255));
        dl->AddCircle(mid, s / 2, edge);
        if (c.checked) dl->AddCircleFilled(mid, s / 2 - 3, ink);
      }
      drawLines();
      break;
    }
    case CtrlKind::Edit: {
      DrawFieldFrame(dl, tl, ImVec2((float)c.w, (float)c.h), ImGui::GetColorU32(ImGuiCol_Border));
      // A click puts the caret at the character nearest to it and a drag selects, as in
      // the file dialogs' name field; the click gives the box the focus too.
      LineEdit e{CtrlText(d, c.id), c.caret, c.anchor, c.scroll};
      if (LineEditPointer(e, id.c_str(), ImVec2((float)c.w, (float)c.h), (float)(l.text.left - c.x))) {
        SetFocus(c.hwnd);
        focused = c.hwnd == d->focus;
      }
      // The text may run up to the border, as the layout lets a full name do.
      DrawLineEdit(dl, at(l.text.left, c.y), (float)(c.x + c.w - 1 - l.text.left), (float)c.h, e, focused);
      c.caret = e.caret, c.anchor = e.anchor, c.scroll = e.scroll;
      SDL_Rect r{(int)tl.x, (int)tl.y, c.w, c.h};
      if (focused) SetTextInputRect(r);
      break;
    }
  }
  if (!c.enabled) ImGui::EndDisabled();
  if (focused && l.focus.right > l.focus.left)
    dl->AddRect(at(l.focus.left, l.focus.top), at(l.focus.right, l.focus.bottom), IM_COL32(0, 90, 200, 255));
}

void DrawDialog(Dialog *d) {
  ImVec2 pos = ClientPos(d->hwnd);
  // Dialogs are drawn in their own face, with no padding of their own: the controls'
  // places are the resource's.
  ImFont *font = DrawDialogFont();
  if (font) ImGui::PushFont(font);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  bool caption = DialogHasCaption(d->hwnd);
  float top = caption ? ImGui::GetFrameHeight() : 0.0f;
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(ImVec2((float)d->w, (float)d->h + top));
  std::string title = U8(GetWindowTitle(d->hwnd)) + "###dlg" + std::to_string((uintptr_t)d->hwnd);
  if (ImGui::Begin(title.c_str(), nullptr, kFlags | (caption ? 0 : ImGuiWindowFlags_NoTitleBar))) {
    ImVec2 client = ImGui::GetWindowPos();
    client.y += top;
    for (Ctrl &c : d->ctrls) DrawCtrl(d, c, client);
  }
  ImGui::End();
  ImGui::PopStyleVar();
  if (font) ImGui::PopFont();
}

// The dialogs are drawn over the picture at its own size, and scaled onto the output
// with it (HostPictureMap): in a window and in full screen alike they sit where they
// would on a screen of the picture's size, whole. The pointer, which SDL gives in window
// pixels, is taken into the picture's pixels by the same map.
void UsePictureCoordinates(const gfx::PictureMap &map) {
  if (!map.Valid()) return;
  ImGuiIO &io = ImGui::GetIO();
  io.DisplaySize = ImVec2((float)map.srcW, (float)map.srcH);
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  if (!ImGui::IsMousePosValid(&io.MousePos)) return;
  float x = 0, y = 0;
  map.ToPicture(io.MousePos.x, io.MousePos.y, &x, &y);
  io.MousePos = ImVec2(x, y);
}

// The pointer's clicks are taken with the modifier keys of their press (Shift+click
// stretches a field's selection).
void UseModifiers() {
  ImGuiIO &io = ImGui::GetIO();
  const Uint16 mods = DS().pressWaiting ? DS().pressMods : DS().mods;
  DS().pressWaiting = false;
  io.KeyShift = (mods & KMOD_SHIFT) != 0;
  io.KeyCtrl = (mods & KMOD_CTRL) != 0;
  io.KeyAlt = (mods & KMOD_ALT) != 0;
}

// Drawn on the picture at its own size, which the renderer's target is.
void DrawOverlay(SDL_Renderer *) {
  if (!DS().attached || !AnythingUp()) return;
  ImGuiContext *was = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(DS().context);
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  UsePictureCoordinates(HostPictureMap());
  UseModifiers();
  ImGui::NewFrame();
  for (Dialog *d : OpenDialogs()) DrawDialog(d);
  if (FileBrowser *b = CurrentBrowser()) DrawBrowser(*b);
  DrawOpenBox();
  ImGui::Render();
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  ImGui::SetCurrentContext(was);
}

void WantTextInput(bool bOn) {
  if (bOn == DS().textInput) return;
  DS().textInput = bOn;
  if (bOn)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

// While something of ours is up it takes the mouse and the text input; keys go on
// to the window, which posts them to the dialog.
bool FilterEvent(const SDL_Event &e) {
  if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) DS().mods = e.key.keysym.mod;
  if (!AnythingUp()) {
    WantTextInput(false);
    return false;
  }
  // Whatever comes may change what is shown: the dialogs are drawn again after it.
  RequestRedraw();
  Dialog *d = TopDialog();
  FileBrowser *b = CurrentBrowser();
  bool editFocused = false;
  if (d)
    for (Ctrl &c : d->ctrls)
      if (c.hwnd == d->focus && c.kind == CtrlKind::Edit) editFocused = true;
  // The file dialogs take a typed name, the open dialog as the save dialog.
  WantTextInput(editFocused || b);
  switch (e.type) {
    case SDL_TEXTINPUT: {
      std::string lost;
      std::string sjis = UTF8ToSJIS(e.text.text, &lost);
      Composition().clear();
      if (b) {
        if (b->keyDownSeen) BrowserType(*b, sjis, lost);
      } else if (d) {
        CommitText(d, sjis);
      }
      return true;
    }
    case SDL_TEXTEDITING: Composition() = UTF8ToSJIS(e.edit.text); return true;
    case SDL_KEYDOWN:
      if (b) b->keyDownSeen = true;
      return false;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: {
      if (e.type == SDL_MOUSEBUTTONDOWN && !DS().pressWaiting) {
        DS().pressMods = DS().mods;
        DS().pressWaiting = true;
      }
      ImGuiContext *was = ImGui::GetCurrentContext();
      ImGui::SetCurrentContext(DS().context);
      ImGui_ImplSDL2_ProcessEvent(&e);
      ImGui::SetCurrentContext(was);
      return true;
    }
    default: return false;
  }
}

}  // namespace

void SetTextInputRect(const SDL_Rect &r) {
  const gfx::PictureMap map = HostPictureMap();
  if (!map.Valid()) return;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  map.ToOutput(r.x, r.y, &x0, &y0);
  map.ToOutput(r.x + r.w, r.y + r.h, &x1, &y1);
  SDL_Rect w{x0, y0, x1 - x0, y1 - y0};
  SDL_SetTextInputRect(&w);
}

float DrawComposition(ImDrawList *dl, ImVec2 p) {
  std::string comp = U8(Composition());
  if (comp.empty()) return p.x;
  dl->AddText(p, IM_COL32(0, 0, 160, 255), comp.c_str());
  float w = ImGui::CalcTextSize(comp.c_str()).x;
  dl->AddLine(ImVec2(p.x, p.y + ImGui::GetFontSize()), ImVec2(p.x + w, p.y + ImGui::GetFontSize()),
              IM_COL32(0, 0, 160, 255));
  return p.x + w;
}

void PushButtonColours(bool bFocused) {
  ImGui::PushStyleColor(ImGuiCol_Button, bFocused ? IM_COL32(204, 228, 247, 255) : IM_COL32(225, 225, 225, 255));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, IM_COL32(229, 241, 251, 255));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, IM_COL32(204, 228, 247, 255));
}

void AddUiFont() {
  std::string file;
  int index = 0;
  if (!FontFileFor(u8"IPAGothic", &file, &index)) return;
  ImFontConfig cfg;
  cfg.FontNo = index;
  ImGuiIO &io = ImGui::GetIO();
  // Japanese, and the symbols of Shift-JIS beyond it (the ellipsis, arrows, marks, box
  // lines, shapes); the atlas reads the ranges when it is built, so they are kept.
  static ImVector<ImWchar> s_Ranges;
  if (s_Ranges.empty()) {
    static const ImWchar kSymbols[] = {0x2010, 0x203B, 0x2103, 0x2116, 0x2160, 0x2169, 0x2190, 0x21D4,
                                       0x2200, 0x22A5, 0x2460, 0x2473, 0x2500, 0x254B, 0x25A0, 0x25EF,
                                       0x2605, 0x266F, 0};
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesJapanese());
    builder.AddRanges(kSymbols);
    builder.BuildRanges(&s_Ranges);
  }
  io.Fonts->AddFontFromFileTTF(file.c_str(), 13.0f, &cfg, s_Ranges.Data);
}

}  // namespace ui

void UiAttach(SDL_Window *window, SDL_Renderer *renderer) {
  if (ui::DS().attached || !window || !renderer) return;
  IMGUI_CHECKVERSION();
  ui::DS().context = ImGui::CreateContext();
  ImGui::SetCurrentContext(ui::DS().context);
  ImGuiIO &io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ui::AddUiFont();
  ui::SetDrawDialogFont(ui::AddDialogFont(io.Fonts));
  ui::UseGlyphSource(io.Fonts);
  ImGui::StyleColorsLight();
  ImGui::GetStyle().WindowRounding = 0;
  ImGui_ImplSDL2_InitForSDLRenderer(window);
  ImGui_ImplSDLRenderer_Init(renderer);
  ui::DS().attached = true;
  ui::DS().mods = (Uint16)SDL_GetModState();
  HostSetOverlay(UiShownOverPicture, ui::DrawOverlay);
  SetWindowEventFilter(ui::FilterEvent);
}

bool UiShownOverPicture() { return ui::AnythingUp(); }

void UiDetach() {
  if (!ui::DS().attached) return;
  SetWindowEventFilter(nullptr);
  HostSetOverlay(nullptr, nullptr);
  ImGui::SetCurrentContext(ui::DS().context);
  ui::SetDrawDialogFont(nullptr);
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(ui::DS().context);
  ui::DS().context = nullptr;
  ui::DS().attached = false;
  SDL_StopTextInput();
  ui::DS().textInput = false;
}
