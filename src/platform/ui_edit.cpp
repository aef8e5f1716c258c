// The one-line text field of our dialogs: the file dialogs' name and the dialogs' edit
// controls (the ranking name among them) edit and draw their text here, so that the
// caret, the selection and the keys are the same in all of them.
#include <imgui.h>

#include <algorithm>

#include "platform/input.h"
#include "platform/ui_internal.h"

namespace ui {

namespace {

// The text may have been set from outside since the caret was placed.
void Clamp(LineEdit &e) {
  e.caret = std::clamp(e.caret, 0, (int)e.text.size());
  e.anchor = std::clamp(e.anchor, 0, (int)e.text.size());
}

}  // namespace

int SelFrom(const LineEdit &e) { return std::min(e.caret, e.anchor); }
int SelTo(const LineEdit &e) { return std::max(e.caret, e.anchor); }

void EditSelectAll(LineEdit &e) {
  e.anchor = 0;
  e.caret = (int)e.text.size();
}

void EditReplace(LineEdit &e, const std::string &sjis) {
  Clamp(e);
  int from = SelFrom(e);
  e.text.replace((size_t)from, (size_t)(SelTo(e) - from), sjis);
  e.caret = e.anchor = from + (int)sjis.size();
}

EditKeyResult EditKey(LineEdit &e, int vk, bool bShift, bool bCtrl) {
  Clamp(e);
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

void DrawLineEdit(ImDrawList *dl, ImVec2 p, const LineEdit &field, bool bFocused) {
  LineEdit e = field;
  Clamp(e);
  const int from = SelFrom(e), to = SelTo(e);
  const float fh = ImGui::GetFontSize();
  float x = p.x, caretX = p.x;
  // The bytes [a, b) of the text, marked when they are the selection.
  auto run = [&](int a, int b, bool bSelected) {
    if (b <= a) return;
    std::string utf8 = SJISToUTF8(e.text.substr((size_t)a, (size_t)(b - a)));
    float w = ImGui::CalcTextSize(utf8.c_str()).x;
    if (bSelected) dl->AddRectFilled(ImVec2(x, p.y - 1), ImVec2(x + w, p.y + fh + 1), IM_COL32(0, 90, 200, 255));
    dl->AddText(ImVec2(x, p.y), bSelected ? IM_COL32(255, 255, 255, 255) : IM_COL32(0, 0, 0, 255), utf8.c_str());
    x += w;
  };
  // A composition shows at the caret, pushing the text after it on.
  auto caretAt = [&](int at) {
    if (at != e.caret) return;
    if (bFocused) x = DrawComposition(dl, ImVec2(x, p.y));
    caretX = x;
  };
  run(0, from, false);
  caretAt(from);
  run(from, to, true);
  if (to != from) caretAt(to);
  run(to, (int)e.text.size(), false);
  if (bFocused) dl->AddLine(ImVec2(caretX, p.y), ImVec2(caretX, p.y + fh), IM_COL32(0, 0, 0, 255));
}

}  // namespace ui
