// The file dialogs' name field as it is drawn: its text is given the face's whole cell
// inside the frame, and the caret is the cell's height wherever it stands.
#include <gtest/gtest.h>

#include <vector>

#include "ui_pixels.h"

namespace {

// The save dialog's name field holding "a_b", with the keys. The face's cell is 14 rows
// (12 above the baseline, 2 below) in a field 19 high: the cell takes the rows 2 to 15
// of the field, its frame the rows 0 and 18. In the cell a letter inks its rows 1 to 11
// (the field's 3 to 13), the underscore its last row (the field's 15), and the rows 16
// and 17 stay blank. The text starts 4 columns in, 6 columns a character: a at 4, the
// underscore at 10, b at 16, the end at 22. The caret, at each of the places in turn,
// inks the whole cell in its column.
TEST(LineEditDrawing, TheCellAndTheCaretStandWholeInsideTheFrame) {
  const struct {
    const char *name;
    int caret, caretX;
  } rows[] = {
      {"at the start", 0, 4},
      {"after the first character", 1, 10},
      {"at the end", 3, 22},
  };
  ScopedUiWindow window;
  ASSERT_TRUE(window.bOpen);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ui::FileBrowser b;
    b.save = true;
    b.name.text = "a_b";
    b.name.caret = b.name.anchor = row.caret;
    b.focus = ui::kFocusName;
    ui::DrawBrowserOverPicture(b, 3);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(HostReadOutput(&px, &w, &h));
    auto at = [&](int x, int y) { return px[(size_t)y * w + x]; };
    // The focused field's frame is the only thing in its colour.
    const uint32_t kFrame = 0x005AC8;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (at(x, y) == kFrame) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    ASSERT_GE(x1, 0) << "no focused field";
    ASSERT_EQ(y1 - y0, 18) << "the field is not 19 rows high";
    // The rows of the field's column x that are ink, from the frame's top.
    auto inked = [&](int x) {
      std::vector<int> out;
      for (int y = y0; y <= y1; ++y)
        if (at(x0 + x, y) == 0) out.push_back(y - y0);
      return out;
    };
    auto span = [](int from, int to) {
      std::vector<int> out;
      for (int y = from; y <= to; ++y) out.push_back(y);
      return out;
    };
    EXPECT_EQ(inked(7), span(3, 13)) << "a's column";
    EXPECT_EQ(inked(13), std::vector<int>{15}) << "the underscore's column";
    EXPECT_EQ(inked(row.caretX), span(2, 15)) << "the caret's column";
    for (int x = x0 + 1; x < x1; ++x) {
      EXPECT_EQ(at(x, y0 + 16), 0xFFFFFFu) << "row 16 at column " << x - x0;
      EXPECT_EQ(at(x, y0 + 17), 0xFFFFFFu) << "row 17 at column " << x - x0;
      EXPECT_EQ(at(x, y1), kFrame) << "the frame's bottom at column " << x - x0;
    }
  }
}

}  // namespace
