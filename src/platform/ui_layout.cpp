// The dialogs' font and where their controls' texts go. The drawing (ui_draw.cpp)
// draws what this lays out, and the dialog units come from the same face, so a text
// measured here is the text seen on the screen.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/text.h"
#include "platform/ui_internal.h"

namespace ui {

namespace {

// The face and size of every dialog resource of the program.
const char kDialogFace[] = "ＭＳ Ｐゴシック";
const int kDialogPoints = 9;

// The font the drawing uses (in the drawing context's atlas), and the same font in an
// atlas of its own for measuring where nothing is drawn (tests, a dialog laid out
// before the first frame).
ImFont *s_pDrawFont = nullptr;

ImFont *MeasureFont() {
  static ImFontAtlas *s_pAtlas = nullptr;
  static ImFont *s_pFont = nullptr;
  if (!s_pAtlas) {
    s_pAtlas = new ImFontAtlas;
    s_pFont = AddDialogFont(s_pAtlas);
    if (!s_pFont) s_pFont = s_pAtlas->AddFontDefault();
    s_pAtlas->Build();
    // Only the glyphs' metrics are needed: the face's file and the pixels go.
    s_pAtlas->ClearInputData();
    s_pAtlas->ClearTexData();
  }
  return s_pFont;
}

float MeasureUtf8(const std::string &utf8) {
  ImFont *f = MeasureFont();
  return f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, utf8.c_str()).x;
}

float MeasureSjis(const std::string &sjis) { return MeasureUtf8(SJISToUTF8(sjis)); }

int LineHeight() { return (int)std::lround(MeasureFont()->FontSize); }

// From the face's ascent above the baseline to its descent below.
int CellHeight() { return (int)std::ceil(MeasureFont()->Ascent - MeasureFont()->Descent); }

int MulDivRound(int a, int b, int c) { return (a * b + c / 2) / c; }

// Double-byte marks that end a phrase stay with the character before them; opening
// brackets stay with the character after them.
bool IsClosingMark(const std::string &u) {
  static const char *const kMarks[] = {"、", "。", "，", "．", "」", "』", "）", "】", "！", "？", "ー", "ッ", "ャ", "ュ", "ョ",
                                       "っ", "ゃ", "ゅ", "ょ", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ"};
  for (const char *m : kMarks)
    if (u == m) return true;
  return false;
}
bool IsOpeningMark(const std::string &u) { return u == "「" || u == "『" || u == "（" || u == "【"; }

size_t CharLen(const std::string &s, size_t i) {
  return (i + 1 < s.size() && IsSJISLeadByte((unsigned char)s[i])) ? 2 : 1;
}

// Units that a line never splits: a run of single-byte letters, digits and marks,
// one double-byte character with the marks that cling to it, or one space.
std::vector<std::string> Units(const std::string &s) {
  std::vector<std::string> units;
  bool glueNext = false, lastWord = false;
  for (size_t i = 0; i < s.size();) {
    size_t n = CharLen(s, i);
    std::string ch = s.substr(i, n);
    i += n;
    bool word = n == 1 && (unsigned char)ch[0] < 0x80 && ch[0] != ' ';
    bool closing = n == 2 ? IsClosingMark(ch) : word && std::strchr(")]}.,!?:;", ch[0]) != nullptr;
    bool glue = !units.empty() && (glueNext || (word && lastWord) || (closing && units.back() != " "));
    if (glue)
      units.back() += ch;
    else
      units.push_back(ch);
    glueNext = n == 2 ? IsOpeningMark(ch) : word && std::strchr("([{", ch[0]) != nullptr;
    lastWord = word;
  }
  return units;
}

// A unit alone wider than the line: as many characters as fit, at least one.
void BreakByCharacters(const std::string &unit, float width, float (*measure)(const std::string &),
                       std::vector<std::string> *lines) {
  std::string line;
  for (size_t i = 0; i < unit.size();) {
    size_t n = CharLen(unit, i);
    std::string next = line + unit.substr(i, n);
    if (!line.empty() && measure(next) > width) {
      lines->push_back(line);
      line = unit.substr(i, n);
    } else {
      line = next;
    }
    i += n;
  }
  if (!line.empty()) lines->push_back(line);
}

}  // namespace

ImFont *AddDialogFont(ImFontAtlas *atlas) {
  std::string file;
  int index = 0;
  if (!atlas || !FontFileFor(kDialogFace, &file, &index)) return nullptr;
  ImFontConfig cfg;
  cfg.FontNo = index;
  // Whole-pixel advances, as the system's text functions give them.
  cfg.PixelSnapH = true;
  cfg.OversampleH = cfg.OversampleV = 1;
  float pixels = (float)MulDivRound(kDialogPoints, 96, 72);
  return atlas->AddFontFromFileTTF(file.c_str(), pixels, &cfg, atlas->GetGlyphRangesJapanese());
}

void UseGlyphSource(ImFontAtlas *atlas) {
  if (!atlas || !GlyphSourceReplaced()) return;
  if (!atlas->IsBuilt()) atlas->Build();
  GlyphSource *source = GetGlyphSource();
  // Each glyph is drawn as the block that holds it, in the atlas's white pixel: the
  // sources that stand in for the fonts draw solid glyphs.
  const ImVec2 white = atlas->TexUvWhitePixel;
  for (ImFont *font : atlas->Fonts) {
    const int cell = (int)std::lround(font->FontSize);
    for (ImFontGlyph &g : font->Glyphs) {
      GlyphImage image;
      if (!source->Glyph("", cell, 0, g.Codepoint, false, &image)) image = GlyphImage();
      g.X0 = (float)image.left;
      g.Y0 = (float)image.top;
      g.X1 = (float)(image.left + image.width);
      g.Y1 = (float)(image.top + image.height);
      g.U0 = g.U1 = white.x;
      g.V0 = g.V1 = white.y;
      g.AdvanceX = (float)image.advance;
      g.Visible = image.width > 0 && image.height > 0;
    }
    int ascent = cell, descent = 0;
    source->Cell("", cell, &ascent, &descent);
    font->Ascent = (float)ascent;
    font->Descent = (float)-descent;
    font->BuildLookupTable();
  }
}

void SetDrawDialogFont(ImFont *font) { s_pDrawFont = font; }
ImFont *DrawDialogFont() { return s_pDrawFont; }

bool DialogHasCaption(HWND hDlg) { return ((DWORD)GetWindowLongA(hDlg, GWL_STYLE) & WS_CAPTION) == WS_CAPTION; }

CtrlLayout LayoutCtrl(Dialog *d, const Ctrl &c) {
  CtrlLayout l;
  l.id = c.id;
  l.box = {c.x, c.y, c.x + c.w, c.y + c.h};
  std::string text = CtrlText(d, c.id);
  int h = LineHeight();
  auto place = [&](int x, int y) {
    int width = 0;
    for (const std::string &line : l.lines) width = std::max(width, (int)std::ceil(MeasureSjis(line)));
    l.text = {x, y, x + width, y + h * (int)l.lines.size()};
  };
  switch (c.kind) {
    case CtrlKind::Static:
      if ((c.style & 0xF) == SS_BITMAP || text.empty()) break;
      l.lines = WrapDialogText(text, (float)c.w, MeasureSjis);
      place(c.x, c.y);
      break;
    case CtrlKind::Group:
      // The label interrupts the frame's top edge, a little in from its corner.
      if (text.empty()) break;
      l.lines = {text};
      place(c.x + kGroupLabelInset, c.y);
      break;
    case CtrlKind::Button: {
      l.lines = {text};
      int w = (int)std::ceil(MeasureSjis(text));
      l.text = {c.x + (c.w - w) / 2, c.y + (c.h - h) / 2, c.x + (c.w - w) / 2 + w, c.y + (c.h - h) / 2 + h};
      // Inside the button's edge, as the system draws it.
      l.focus = {c.x + 3, c.y + 3, c.x + c.w - 3, c.y + c.h - 3};
      break;
    }
    case CtrlKind::Check:
    case CtrlKind::Radio: {
      l.lines = {text};
      place(c.x + CheckBoxSize() + kCheckGap, c.y + (c.h - h) / 2);
      // Around the label, one pixel out.
      l.focus = {l.text.left - 1, l.text.top - 1, l.text.right + 1, l.text.bottom + 1};
      break;
    }
    case CtrlKind::Edit: {
      // The line's whole cell in the box's middle, as the field draws it.
      const int cell = CellHeight();
      l.lines = {text};
      place(c.x + kEditMargin, c.y + (c.h - cell) / 2);
      l.text.bottom = l.text.top + cell;
      break;
    }
  }
  return l;
}

int CheckBoxSize() { return LineHeight(); }
int DialogLineHeight() { return LineHeight(); }

}  // namespace ui

void DialogBaseUnits(int *pX, int *pY) {
  // The average of the 52 letters, rounded as the system rounds it.
  static int s_nX = 0, s_nY = 0;
  if (!s_nX) {
    int letters = (int)std::lround(ui::MeasureUtf8("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    s_nX = std::max((letters / 26 + 1) / 2, 1);
    s_nY = std::max(ui::LineHeight(), 1);
  }
  if (pX) *pX = s_nX;
  if (pY) *pY = s_nY;
}

int DialogUnitsX(int du) {
  int x;
  DialogBaseUnits(&x, nullptr);
  return ui::MulDivRound(du, x, 4);
}

int DialogUnitsY(int du) {
  int y;
  DialogBaseUnits(nullptr, &y);
  return ui::MulDivRound(du, y, 8);
}

float DialogTextWidth(const std::string &sjis) { return ui::MeasureSjis(sjis); }

std::vector<std::string> WrapDialogText(const std::string &sjis, float width, float (*measure)(const std::string &)) {
  std::vector<std::string> lines;
  std::string line;
  auto flush = [&]() {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    line.clear();
  };
  for (const std::string &unit : ui::Units(sjis)) {
    if (unit == " " && line.empty() && !lines.empty()) continue;  // a space at a break goes
    std::string next = line + unit;
    std::string trimmed = next;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    if (measure(trimmed) <= width) {
      line = next;
      continue;
    }
    if (!line.empty()) flush();
    if (measure(unit) <= width) {
      line = unit == " " ? std::string() : unit;
      continue;
    }
    std::vector<std::string> pieces;
    ui::BreakByCharacters(unit, width, measure, &pieces);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) lines.push_back(pieces[i]);
    line = pieces.empty() ? std::string() : pieces.back();
  }
  if (!line.empty() || lines.empty()) flush();
  return lines;
}
