// The one-line text field of our dialogs: the file dialogs' name and the dialogs' edit
// controls (the ranking name among them) edit and draw their text here, so that the
// caret, the selection and the keys are the same in all of them.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/input.h"
#include "platform/ui_internal.h"
#include "platform/window_internal.h"

namespace ui {

namespace {

// The text may have been set from outside since the caret was placed.
void Clamp(LineEdit &e) {
  e.caret = std::clamp(e.caret, 0, (int)e.text.size());
  e.anchor = std::clamp(e.anchor, 0, (int)e.text.size());
  if (!e.lost.empty()) e.lost.resize(e.text.size(), '\0');
}

const int kInsertKey = 0x2D;

enum class ClipboardDeed { Copy, Cut, Paste };

// Which of the clipboard's keys this is, as the system's edit controls take them:
// Ctrl+C and Ctrl+Insert copy, Ctrl+X and Shift+Delete cut, Ctrl+V and Shift+Insert
// paste. False for any other key.
bool ClipboardKey(int vk, bool bShift, bool bCtrl, ClipboardDeed *pDeed) {
  if (bCtrl && (vk == 'C' || vk == kInsertKey)) *pDeed = ClipboardDeed::Copy;
  else if ((bCtrl && vk == 'X') || (bShift && !bCtrl && vk == VK_DELETE)) *pDeed = ClipboardDeed::Cut;
  else if ((bCtrl && vk == 'V') || (bShift && !bCtrl && vk == kInsertKey)) *pDeed = ClipboardDeed::Paste;
  else return false;
  return true;
}

EditKeyResult DoClipboard(LineEdit &e, ClipboardDeed deed, const EditFits &fits) {
  const LineEdit was = e;
  const int from = SelFrom(e), to = SelTo(e);
  if (deed == ClipboardDeed::Paste) {
    // A character that has no Shift-JIS form comes as '?', marked.
    std::string lost;
    const std::string line = PasteLine(UTF8ToSJIS(ClipboardTextUTF8(), &lost));
    EditPaste(e, line, fits, lost.substr(0, line.size()));
    return e.text == was.text ? EditKeyResult::Moved : EditKeyResult::Changed;
  }
  // Nothing selected: the clipboard keeps what it holds.
  if (from == to) return EditKeyResult::Moved;
  SetClipboardTextUTF8(SJISToUTF8(e.text.substr((size_t)from, (size_t)(to - from))));
  if (deed == ClipboardDeed::Copy) return EditKeyResult::Moved;
  EditReplace(e, "");
  return EditKeyResult::Changed;
}

}  // namespace

std::string PasteLine(const std::string &sjis) {
  // No byte of a double-byte character is a line end.
  return sjis.substr(0, sjis.find_first_of("\r\n"));
}

void EditPaste(LineEdit &e, const std::string &sjis, const EditFits &fits, const std::string &lost) {
  Clamp(e);
  const LineEdit was = e;
  // Where the text may be cut: between its characters, never inside a double-byte one.
  std::vector<int> ends{0};
  for (int i = 0; i < (int)sjis.size();) ends.push_back(i = NextChar(sjis, i));
  auto with = [&](size_t n) {
    LineEdit t = was;
    EditReplace(t, sjis.substr(0, (size_t)ends[n]), lost.substr(0, std::min(lost.size(), (size_t)ends[n])));
    return t;
  };
  size_t most = ends.size() - 1;
  // The most characters the field keeps, found by halving: a field that keeps a text
  // keeps every shorter one, so a handful of tries find it in a long text.
  if (fits && !fits(with(most))) {
    size_t kept = 0, refused = most;
    while (refused - kept > 1) {
      const size_t mid = (kept + refused) / 2;
      if (fits(with(mid)))
        kept = mid;
      else
        refused = mid;
    }
    most = kept;
  }
  // A paste of which nothing fits leaves the field as it was, its selection too.
  if (most > 0 || sjis.empty()) e = with(most);
}

int SelFrom(const LineEdit &e) { return std::min(e.caret, e.anchor); }
int SelTo(const LineEdit &e) { return std::max(e.caret, e.anchor); }

void EditSelectAll(LineEdit &e) {
  e.anchor = 0;
  e.caret = (int)e.text.size();
}

void EditReplace(LineEdit &e, const std::string &sjis, const std::string &lost) {
  Clamp(e);
  int from = SelFrom(e);
  const size_t n = (size_t)(SelTo(e) - from);
  // The marks go with their bytes; a text without marks keeps none.
  if (!e.lost.empty() || lost.find_first_not_of('\0') != std::string::npos) {
    e.lost.resize(e.text.size(), '\0');
    std::string added = lost;
    added.resize(sjis.size(), '\0');
    e.lost.replace((size_t)from, n, added);
  }
  e.text.replace((size_t)from, n, sjis);
  e.caret = e.anchor = from + (int)sjis.size();
}

void EditSetText(LineEdit &e, const std::string &sjis) {
  e.text = sjis;
  e.lost.clear();
}

bool EditHasLost(const LineEdit &e) {
  const size_t n = std::min(e.lost.size(), e.text.size());
  for (size_t i = 0; i < n; ++i)
    if (e.lost[i]) return true;
  return false;
}

EditKeyResult EditKey(LineEdit &e, int vk, bool bShift, bool bCtrl, const EditFits &fits) {
  Clamp(e);
  ClipboardDeed deed;
  if (ClipboardKey(vk, bShift, bCtrl, &deed)) return DoClipboard(e, deed, fits);
  const bool selected = e.caret != e.anchor;
  int to = -1;
  switch (vk) {
    case VK_LEFT: to = !bShift && selected ? SelFrom(e) : PrevChar(e.text, e.caret); break;
    case VK_RIGHT: to = !bShift && selected ? SelTo(e) : NextChar(e.text, e.caret); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = (int)e.text.size(); break;
    case 'A':
      if (!bCtrl) return EditKeyResult::NotMine;
      EditSelectAll(e);
      return EditKeyResult::Moved;
    case VK_BACK:
    case VK_DELETE: {
      // A selection goes as a whole; without one the character before (after) the caret.
      if (!selected) e.caret = vk == VK_BACK ? PrevChar(e.text, e.caret) : NextChar(e.text, e.caret);
      const size_t before = e.text.size();
      EditReplace(e, "");
      return e.text.size() == before ? EditKeyResult::Moved : EditKeyResult::Changed;
    }
    default: return EditKeyResult::NotMine;
  }
  e.caret = to;
  if (!bShift) e.anchor = to;
  return EditKeyResult::Moved;
}

void EditScrollToCaret(LineEdit &e, float width, const std::string &comp, TextMeasure measure) {
  Clamp(e);
  const float caretX = measure(e.text.substr(0, (size_t)e.caret)) + measure(comp);
  const float endX = measure(e.text) + measure(comp);
  // The caret is a line one pixel wide: at most width - 1 from the field's left.
  const float room = std::max(width - 1, 0.0f);
  e.scroll = std::clamp(e.scroll, 0.0f, std::max(endX - room, 0.0f));
  if (caretX < e.scroll) e.scroll = caretX;
  if (caretX - e.scroll > room) e.scroll = caretX - room;
}

int EditCaretAt(const LineEdit &e, float x, TextMeasure measure) {
  const float at = x + e.scroll;
  int i = 0;
  float left = 0;
  while (i < (int)e.text.size()) {
    const int next = NextChar(e.text, i);
    const float right = measure(e.text.substr(0, (size_t)next));
    if (at < (left + right) / 2) break;
    i = next;
    left = right;
  }
  return i;
}

void EditPointer(LineEdit &e, float x, bool bPress, bool bShift, TextMeasure measure) {
  Clamp(e);
  e.caret = EditCaretAt(e, x, measure);
  if (bPress && !bShift) e.anchor = e.caret;
}

namespace {

float CurrentFontWidth(const std::string &sjis) {
  return sjis.empty() ? 0.0f : ImGui::CalcTextSize(SJISToUTF8(sjis).c_str()).x;
}

}  // namespace

float LineEditCell() {
  const ImFont *font = ImGui::GetFont();
  return std::ceil(font->Ascent - font->Descent);
}

void DrawFieldFrame(ImDrawList *dl, ImVec2 tl, ImVec2 size, ImU32 frame) {
  const ImVec2 br(tl.x + size.x, tl.y + size.y);
  dl->AddRectFilled(tl, br, frame);
  dl->AddRectFilled(ImVec2(tl.x + 1, tl.y + 1), ImVec2(br.x - 1, br.y - 1), IM_COL32(255, 255, 255, 255));
}

void DrawLineEdit(ImDrawList *dl, ImVec2 p, float width, float height, LineEdit &e, bool bFocused) {
  Clamp(e);
  EditScrollToCaret(e, width, bFocused ? Composition() : std::string(), CurrentFontWidth);
  const int from = SelFrom(e), to = SelTo(e);
  // The text's whole cell, in the box's middle on whole pixels; the caret and the
  // selection's mark are the cell's height. Nothing of the text reaches the box's edge.
  const float cell = LineEditCell();
  const float top = p.y + std::floor((height - cell) / 2), bottom = top + cell;
  // What is scrolled out of the field is cut at its edges.
  dl->PushClipRect(ImVec2(p.x, top), ImVec2(p.x + width, bottom), true);
  float x = p.x - e.scroll, caretX = x;
  // The bytes [a, b) of the text, marked when they are the selection.
  auto run = [&](int a, int b, bool bSelected) {
    if (b <= a) return;
    std::string utf8 = SJISToUTF8(e.text.substr((size_t)a, (size_t)(b - a)));
    float w = ImGui::CalcTextSize(utf8.c_str()).x;
    if (bSelected) dl->AddRectFilled(ImVec2(x, top), ImVec2(x + w, bottom), IM_COL32(0, 90, 200, 255));
    dl->AddText(ImVec2(x, top), bSelected ? IM_COL32(255, 255, 255, 255) : IM_COL32(0, 0, 0, 255), utf8.c_str());
    x += w;
  };
  // A composition shows at the caret, pushing the text after it on.
  auto caretAt = [&](int at) {
    if (at != e.caret) return;
    if (bFocused) x = DrawComposition(dl, ImVec2(x, top));
    caretX = x;
  };
  run(0, from, false);
  caretAt(from);
  run(from, to, true);
  if (to != from) caretAt(to);
  run(to, (int)e.text.size(), false);
  // A filled column of whole pixels: a line would be smoothed over two columns, and
  // at the field's first column the clip would leave little of it.
  if (bFocused) dl->AddRectFilled(ImVec2(caretX, top), ImVec2(caretX + 1, bottom), IM_COL32(0, 0, 0, 255));
  dl->PopClipRect();
}

bool LineEditPointer(LineEdit &e, const char *id, ImVec2 size, float textLeft) {
  ImGui::InvisibleButton(id, size);
  const float x = ImGui::GetIO().MousePos.x - (ImGui::GetItemRectMin().x + textLeft);
  const bool pressed = ImGui::IsItemClicked();
  if (pressed)
    EditPointer(e, x, true, ImGui::GetIO().KeyShift, CurrentFontWidth);
  else if (ImGui::IsItemActive() && ImGui::IsMouseDown(0))
    EditPointer(e, x, false, false, CurrentFontWidth);
  return pressed;
}

}  // namespace ui
