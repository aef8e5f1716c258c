// The replay's save and open dialogs of the real player on a real X display (Xvfb at
// 1280 x 1024, no window manager), worked with the pointer and the keyboard as a person
// works them: in full screen the save dialog sits whole on the screen and its name
// field and button take the pointer's clicks, on both back-ends; a name typed without
// an extension is saved with the replay's, and the replay list opens it; the name
// field's caret, selection and keys, and a long name scrolled to its caret; the list
// framed with its row marked while it has the keys; names that cannot be a file's
// answered in the dialog, a name too long for the disk among them; a failed story save
// told in a box; a click in the ranking name's box placing the caret; the text of the
// name field and the name box inside their frames with the caret seen at their start,
// Shift+click stretching a selection, copy and paste through the desktop's clipboard,
// the name dialog's pointer on the dialog in full screen, the name dialog going with
// the window through Alt+Enter, and the pointer kept on its point of the picture through
// Alt+Enter with each file dialog and box up. With QV_SHOTS naming a folder, the screens the
// tests look at are kept there as PNG files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "x_dialogs_fixture.h"

namespace fs = std::filesystem;

namespace {

// Full screen at 1280 x 1024 shows the 640 x 480 picture twice over, 32 rows down: the
// dialog goes with it, whole on the screen. A click at the left of its name field puts
// the caret before the proposed name, and a click on its save button saves.
TEST_F(XDialogs, InFullScreenTheSaveDialogSitsOnTheScreenAndTakesThePointer) {
  const struct {
    const char *name;
    const char *ini;
    bool bAltEnter;  // full screen by Alt+Enter from a window
    const char *shot;
  } rows[] = {
      {"Direct3D, WindowMode=0", "Direct3D=1\r\nWindowMode=0\r\n", false, "shot_replay_save_full_screen.png"},
      {"DirectDraw, WindowMode=0", "Direct3D=0\r\nWindowMode=0\r\nBpp=32\r\n", false, nullptr},
      {"Direct3D, Alt+Enter", "Direct3D=1\r\nWindowMode=1\r\n", true, nullptr},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    m_Game.WriteIni(row.ini);
    for (const auto &e : fs::directory_iterator(Replays())) fs::remove(e.path());
    std::unique_ptr<XPlayer> started = Start();
    XPlayer &player = *started;
    unsigned long w = player.Window();
    ASSERT_NE(w, 0u) << player.Errors();
    if (row.bAltEnter) {
      player.Title();
      m_X.Tap("alt+Return");
    }
    ASSERT_EQ(m_X.WaitForGeometry(w, "1280x1024+0+0", 60), "1280x1024+0+0");
    StartPlay(player);
    // The pointer away from the dialog's place (a row before left it on the button).
    ASSERT_EQ(m_X.Xdotool({"mousemove", "0", "0"}).nExit, 0);
    uint64_t shown = OpenSaveDialog(player, w);

    // The name field (its selection) and the save button, below it, both on the screen
    // and inside the picture's place.
    Shot s = AwaitShot(w, [](const Shot &shot) {
      return Showing(kSelection)(shot) && (Showing(kDefaultButton)(shot) || Showing(kDefaultButtonLit)(shot));
    });
    Box field = s.Find(kSelection), save = s.Find(kDefaultButton);
    if (save.Empty()) save = s.Find(kDefaultButtonLit);
    ASSERT_FALSE(field.Empty()) << "the name field is not on the screen";
    ASSERT_FALSE(save.Empty()) << "the save button is not on the screen";
    for (const Box &b : {field, save}) {
      EXPECT_GE(b.x0, 0);
      EXPECT_LE(b.x1, 1280);
      EXPECT_GE(b.y0, 32);
      EXPECT_LE(b.y1, 32 + 960);
    }
    EXPECT_GT(save.y0, field.y1);

    Click(field.x0 + 2, field.MidY());
    shown = m_X.AwaitChange(w, shown);  // the selection gone, the caret at the start
    for (const char *key : {"f", "s", "shift+minus"}) shown = player.TapStep(key, 1, shown);
    if (row.shot) Keep(w, row.shot);
    Click((save.x0 + save.x1) / 2, save.MidY());
    EXPECT_TRUE(AwaitFile(Replays() / "fs_stage1_00.rcdx_782", 120)) << "the click on the save button saved nothing";

    Close(player, w);
  }
}

// A replay saved under a name typed without an extension is written with the replay's
// own, and the replay list of the next start lists it and opens it on Enter.
TEST_F(XDialogs, ANameTypedWithoutAnExtensionIsSavedWithTheReplaysOwn) {
  {
    std::unique_ptr<XPlayer> started = Start();
    XPlayer &player = *started;
    unsigned long w = player.Window();
    ASSERT_NE(w, 0u) << player.Errors();
    StartPlay(player);
    uint64_t shown = OpenSaveDialog(player, w);
    // The proposal starts selected: what is typed replaces it.
    for (const char *key : {"m", "y", "r", "u", "n"}) shown = player.TapStep(key, 1, shown);
    m_X.Tap("Return");
    EXPECT_TRUE(AwaitFile(Replays() / "myrun.rcdx_782", 120)) << "no myrun.rcdx_782";
    EXPECT_FALSE(fs::exists(Replays() / "myrun")) << "saved without its extension";
    Close(player, w);
  }
  // The title's replay row (the fifth): the replay list, which starts on the one replay.
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  uint64_t shown = player.Title();
  shown = player.Step("Down", 4, shown);
  player.Step("z", shown);
  Keep(w, "shot_replay_list_default_extension.png");
  m_X.Tap("Return");
  EXPECT_TRUE(AwaitFile(PlayLog(), 120, "frame")) << "the replay list did not open the saved replay: " << player.Errors();
  Close(player, w);
}

// The name field from the keyboard, each row in a save dialog of its own over the
// proposal "stage1_00.rcdx_782", all of it selected at first.
TEST_F(XDialogs, TheNameFieldsCaretAndSelectionFollowTheKeys) {
  const struct {
    const char *name;
    std::vector<std::string> keys;
    const char *saved;
  } rows[] = {
      {"Shift+Home selects back to the start, typing replaces it",
       {"End", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "shift+Home", "r", "u", "n",
        "2"},
       "run2.rcdx_782"},
      {"Ctrl+A selects the whole name", {"End", "ctrl+a", "a", "l", "l"}, "all.rcdx_782"},
      {"Home stays in the field, Delete takes the first character", {"Home", "Delete"}, "tage1_00.rcdx_782"},
      {"Backspace takes the characters before the caret",
       {"End", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "BackSpace", "BackSpace",
        "BackSpace"},
       "stage1.rcdx_782"},
  };
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  StartPlay(player);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    uint64_t shown = OpenSaveDialog(player, w);
    for (const std::string &key : row.keys) {
      shown = player.TapStep(key, 1, shown);
      if (key == "shift+Home") Keep(w, "shot_name_field_selection.png");
    }
    m_X.Tap("Return");
    EXPECT_TRUE(AwaitFile(Replays() / row.saved, 120)) << "not saved as " << row.saved;
  }
  Close(player, w);
}

// A replay saved under the name of an older one asks whether to replace it: Tab takes
// the focus to No and Enter presses it, and the dialog is back at the name. The older
// replay keeps every byte, and the name typed next is saved.
TEST_F(XDialogs, TheOverwriteQuestionAnsweredNoByTabAndEnterKeepsTheOlderReplay) {
  const std::string older = "an older replay\r\n\x01\x02\xFF";
  {
    std::ofstream(Replays() / "old.rcdx_782", std::ios::binary) << older;
  }
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  StartPlay(player);
  uint64_t shown = OpenSaveDialog(player, w);
  // Typed without its extension: the question is about old.rcdx_782.
  for (const char *key : {"o", "l", "d", "Return"}) shown = player.TapStep(key, 1, shown);
  Keep(w, "shot_overwrite_question.png");
  shown = player.TapStep("Tab", 1, shown);  // the focus frame moves to No
  // Enter answers as it is let go, as in every box of ours.
  m_X.Tap("Return");
  shown = player.Settled(shown);
  for (const char *key : {"n", "e", "w"}) shown = player.TapStep(key, 1, shown);
  m_X.Tap("Return");
  EXPECT_TRUE(AwaitFile(Replays() / "new.rcdx_782", 120)) << "the dialog did not go back to the name";
  EXPECT_TRUE(ReadText(Replays() / "old.rcdx_782") == older) << "the older replay was replaced";
  Close(player, w);
}

// Whether a pixel is ink: the dark of text and the caret, drawn over the field's white.
bool Dark(uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 0xA0 && ((rgb >> 8) & 0xFF) < 0xA0 && (rgb & 0xFF) < 0xA0; }

// The rightmost column inside the box that holds a vertical run of ink at least n pixels
// high: a caret; -1 when there is none.
int CaretIn(const Shot &s, const Box &box, int n) {
  for (int x = box.x1 - 2; x > box.x0; --x)
    for (int y = box.y0 + 1, run = 0; y < box.y1 - 1; ++y) {
      run = Dark(s.px[(size_t)y * s.w + x]) ? run + 1 : 0;
      if (run >= n) return x;
    }
  return -1;
}

// A name longer than the field, typed with its end at the caret: the field shows the end,
// the last characters typed and the caret after them inside its frame, and the name is
// saved whole.
TEST_F(XDialogs, ALongNamesEndAndTheCaretAreSeenInTheField) {
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  StartPlay(player);
  uint64_t shown = OpenSaveDialog(player, w);
  std::vector<std::string> keys;
  const std::string name = "verylongreplayname";
  for (int i = 0; i < 4; ++i)
    for (char c : name) keys.push_back(std::string(1, c));
  keys.push_back("End");
  keys.insert(keys.end(), {"X", "Y"});
  Type(keys);
  shown = player.TapStep("shift+z", 1, shown);
  Keep(w, "shot_long_name.png");

  // The focused field's frame is the only thing in the focus colour. Inside it the caret
  // is a line the height of the text (13 pixels), taller than any letter of the name,
  // at the field's end, with the Z just before it.
  Shot s = AwaitShot(w, [](const Shot &shot) {
    const Box f = shot.Find(kSelection);
    return !f.Empty() && CaretIn(shot, f, 12) >= f.x1 - 12;
  });
  Box field = s.Find(kSelection);
  ASSERT_FALSE(field.Empty()) << "no focused name field";
  const int caretX = CaretIn(s, field, 12);
  ASSERT_GE(caretX, 0) << "no caret in the field";
  EXPECT_GE(caretX, field.x1 - 12) << "the caret is not at the field's end";
  int ink = 0;
  for (int x = caretX - 9; x < caretX - 1; ++x)
    for (int y = field.y0 + 1; y < field.y1 - 1; ++y) ink += Dark(s.px[(size_t)y * s.w + x]);
  EXPECT_GT(ink, 5) << "no character before the caret";

  m_X.Tap("Return");
  const std::string saved = name + name + name + name + "XYZ.rcdx_782";
  EXPECT_TRUE(AwaitFile(Replays() / saved, 120)) << "not saved as " << saved;
  Close(player, w);
}

// The rows of a column of a picture, from y0 to y1 (past the last), that are ink.
std::vector<int> InkedRows(const Shot &s, int x, int y0, int y1) {
  std::vector<int> rows;
  for (int y = y0; y < y1; ++y)
    if (Dark(s.px[(size_t)y * s.w + x])) rows.push_back(y - y0);
  return rows;
}

// The name box of the options' name dialog: the white inside its frame, in the dialog's
// upper half (the OK button below it has white letters).
Box NameBoxIn(const Shot &s) {
  const Box dialog = s.Find(kDialogFace);
  Box edit{s.w, s.h, 0, 0};
  for (int y = dialog.y0; y < dialog.MidY(); ++y)
    for (int x = dialog.x0; x < dialog.x1; ++x)
      if (s.px[(size_t)y * s.w + x] == 0xFFFFFF) {
        edit.x0 = std::min(edit.x0, x), edit.y0 = std::min(edit.y0, y);
        edit.x1 = std::max(edit.x1, x + 1), edit.y1 = std::max(edit.y1, y + 1);
      }
  return edit;
}

// The save dialog's name field in a window, over "stage1_00.rcdx_782" (End: nothing
// selected, the frame alone in the focus colour). The field is 19 rows high, its frame
// the rows 0 and 18; the face's cell (14 rows) takes the rows 2 to 15, so that the
// underscores, drawn in the cell's last row, are seen in row 15, above two blank rows and
// the frame. Home: the caret stands whole at the text's start, 4 columns in, inking the
// cell's 14 rows.
TEST_F(XDialogs, TheNameFieldsTextStaysInsideItsFrameAndTheCaretShowsAtItsStart) {
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  StartPlay(player);
  ASSERT_EQ(m_X.Xdotool({"mousemove", "0", "0"}).nExit, 0);
  uint64_t shown = OpenSaveDialog(player, w);
  shown = player.TapStep("End", 1, shown);
  // The selection gone: inside the frame, no pixel of its colour across the middle row.
  Shot s = AwaitShot(w, [](const Shot &shot) {
    const Box f = shot.Find(kSelection);
    for (int x = f.x0 + 1; x < f.x1 - 1; ++x)
      if (shot.At(x, f.MidY()) == kSelection) return false;
    return !f.Empty();
  });
  Keep(w, "shot_name_field_underscore.png");
  const Box field = s.Find(kSelection);
  ASSERT_FALSE(field.Empty()) << "no focused name field";
  ASSERT_EQ(field.y1 - field.y0, 19);
  auto at = [&](int x, int y) { return s.px[(size_t)(field.y0 + y) * s.w + x]; };
  int run = 0, longest = 0;
  for (int x = field.x0 + 1; x < field.x1 - 1; ++x) {
    EXPECT_EQ(at(x, 18), kSelection) << "the frame's row at column " << x - field.x0;
    EXPECT_EQ(at(x, 17), 0xFFFFFFu) << "row 17 at column " << x - field.x0;
    EXPECT_EQ(at(x, 16), 0xFFFFFFu) << "row 16 at column " << x - field.x0;
    run = at(x, 15) != 0xFFFFFF ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_GE(longest, 5) << "no underscore in the cell's last row";

  shown = player.TapStep("Home", 1, shown);
  std::vector<int> caret;
  for (int y = 2; y <= 15; ++y) caret.push_back(y);
  s = AwaitShot(w, [&](const Shot &shot) { return InkedRows(shot, field.x0 + 4, field.y0, field.y1) == caret; });
  Keep(w, "shot_name_field_caret_at_start.png");
  EXPECT_EQ(InkedRows(s, field.x0 + 4, field.y0, field.y1), caret) << "no whole caret at the start";
  m_X.Tap("Escape");
  Close(player, w);
}

// The ranking name's box of the options, emptied, in a window: the caret stands whole at
// its start, 2 columns into the white (3 into the box), a line taller than a letter. A
// paste from another program's clipboard of "勇者王様" and a second line puts in the
// three characters the box takes, and the options keep them.
TEST_F(XDialogs, TheNameBoxShowsItsCaretAtTheStartAndTakesAPasteFromTheClipboard) {
  XClipboard clipboard(m_X);
  ASSERT_TRUE(clipboard.Offer(u8"勇者王様\nsecond line"));
  const fs::path option = m_Game.Dir() / "user_data" / "Option.dat";
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  uint64_t shown = EmptyTheNameBox(player, NameDialog(player, w));
  Shot s = AwaitShot(w, [](const Shot &shot) {
    const Box b = NameBoxIn(shot);
    return !b.Empty() && CaretIn(shot, b, 11) == b.x0 + 2;
  });
  Keep(w, "shot_name_box_caret_at_start.png");
  const Box edit = NameBoxIn(s);
  ASSERT_FALSE(edit.Empty()) << "no name box";
  EXPECT_EQ(CaretIn(s, edit, 11), edit.x0 + 2) << "no whole caret at the start";

  shown = player.TapStep("ctrl+v", 1, shown);
  Keep(w, "shot_name_box_paste.png");
  shown = player.TapStep("Return", 1, shown);
  player.Step("x", shown);
  EXPECT_TRUE(AwaitFile(option, 120, UTF8ToSJIS(u8"勇者王"))) << "the name kept is not the paste's first three";
  EXPECT_EQ(ReadText(option).find(UTF8ToSJIS(u8"勇者王様")), std::string::npos) << "the paste was not cut to three";
  Close(player, w);
}

// The name field and the desktop's clipboard: Ctrl+V puts another program's text (its
// first line) over the selected proposal; Home and Shift+Right six times select "pasted",
// which Ctrl+C gives the other programs; End and Enter save the pasted name.
TEST_F(XDialogs, TheNameFieldPastesAndCopiesThroughTheDesktopsClipboard) {
  XClipboard clipboard(m_X);
  ASSERT_TRUE(clipboard.Offer("pasted.rcdx_782\nnot this line"));
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  StartPlay(player);
  uint64_t shown = OpenSaveDialog(player, w);
  shown = player.TapStep("ctrl+v", 1, shown);
  shown = player.TapStep("Home", 1, shown);
  shown = player.TapStep("shift+Right", 6, shown);
  // Copying changes nothing shown: the keys are held until the clipboard says so.
  m_X.KeysDown("ctrl+c");
  const std::string copied = clipboard.AwaitText("pasted", 60);
  m_X.KeysUp("ctrl+c");
  EXPECT_EQ(copied, "pasted");
  shown = player.TapStep("End", 1, shown);
  m_X.Tap("Return");
  EXPECT_TRUE(AwaitFile(Replays() / "pasted.rcdx_782", 120)) << "the pasted name was not saved";
  Close(player, w);
}

// Shift and a click stretch the name field's selection from the caret to the click: End
// and Left nine times put the caret before ".rcdx_782", and Shift+click at the field's
// start selects "stage1_00", which "run" typed replaces. On both back-ends, in a window
// and in full screen (where the picture is shown twice over).
TEST_F(XDialogs, ShiftAndAClickStretchTheNameFieldsSelection) {
  const ModeRow rows[] = {
      {"Direct3D, window", "Direct3D=1\r\nWindowMode=1\r\n", false},
      {"DirectDraw, full screen", "Direct3D=0\r\nWindowMode=0\r\nBpp=32\r\n", true},
  };
  for (const ModeRow &row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto &e : fs::directory_iterator(Replays())) fs::remove(e.path());
    std::unique_ptr<XPlayer> started;
    const unsigned long w = StartIn(row, &started);
    ASSERT_NE(w, 0u) << started->Errors();
    XPlayer &player = *started;
    StartPlay(player);
    ASSERT_EQ(m_X.Xdotool({"mousemove", "0", "0"}).nExit, 0);
    uint64_t shown = OpenSaveDialog(player, w);
    // The proposal is selected: the field's frame and the selection in one colour.
    const Box field = AwaitShot(w, Showing(kSelection)).Find(kSelection);
    ASSERT_FALSE(field.Empty()) << "no name field";
    shown = player.TapStep("End", 1, shown);
    shown = player.TapStep("Left", 9, shown);
    ASSERT_EQ(m_X.Xdotool({"mousemove", "--window", std::to_string(w), std::to_string(field.x0 + 2),
                           std::to_string(field.MidY()), "keydown", "shift", "click", "1", "keyup", "shift"})
                  .nExit,
              0);
    shown = m_X.AwaitChange(w, shown);  // the selection marked
    for (const char *key : {"r", "u", "n"}) shown = player.TapStep(key, 1, shown);
    m_X.Tap("Return");
    EXPECT_TRUE(AwaitFile(Replays() / "run.rcdx_782", 120)) << "Shift+click did not select the name's start";
    Close(player, w);
  }
}

// The name dialog moves the pointer to its corner + (80, 65) in the picture, (320, 285):
// in full screen, where 1280 x 1024 shows the picture twice over from 32 rows down, that
// is the screen's (640, 602); in a window, its place + (320, 285). Either way the pointer
// is on the dialog.
TEST_F(XDialogs, TheNameDialogPutsThePointerOnItselfInFullScreenAndInAWindow) {
  const ModeRow rows[] = {
      {"full screen", "Direct3D=1\r\nWindowMode=0\r\n", true},
      {"window", "Direct3D=1\r\nWindowMode=1\r\n", false},
  };
  for (const ModeRow &row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<XPlayer> started;
    const unsigned long w = StartIn(row, &started);
    ASSERT_NE(w, 0u) << started->Errors();
    XPlayer &player = *started;
    ASSERT_EQ(m_X.Xdotool({"mousemove", "0", "0"}).nExit, 0);
    NameDialog(player, w);
    const Box dialog = AwaitShot(w, Showing(kDialogFace)).Find(kDialogFace);
    if (row.bFullScreen) Keep(w, "shot_name_dialog_pointer_full_screen.png");
    XRUN where = m_X.Xdotool({"getwindowgeometry", "--shell", std::to_string(w)});
    XRUN pointer = m_X.Xdotool({"getmouselocation", "--shell"});
    ASSERT_EQ(pointer.nExit, 0);
    const int px = std::atoi(ShellValue(pointer.out, "X").c_str()), py = std::atoi(ShellValue(pointer.out, "Y").c_str());
    const int wx = std::atoi(ShellValue(where.out, "X").c_str()), wy = std::atoi(ShellValue(where.out, "Y").c_str());
    if (row.bFullScreen) {
      EXPECT_EQ(px, 640);
      EXPECT_EQ(py, 602);
    } else {
      EXPECT_EQ(px, wx + 320);
      EXPECT_EQ(py, wy + 285);
    }
    ASSERT_FALSE(dialog.Empty()) << "no dialog";
    EXPECT_TRUE(px - wx >= dialog.x0 && px - wx < dialog.x1 && py - wy >= dialog.y0 && py - wy < dialog.y1)
        << "the pointer at (" << px - wx << ", " << py - wy << ") of the window is off the dialog";
    m_X.Tap("Return");
    Close(player, w);
  }
}

// The player in a window on one back-end, for the name dialog's way through Alt+Enter.
class XNameDialogAltEnter : public XDialogs, public ::testing::WithParamInterface<ModeRow> {
protected:
  // Waits until the window shows the name dialog's face as the box gives it, within the
  // tolerance on each side (a face cut by the screen's edge, or drawn elsewhere,
  // differs), since the window shows a change of mode some frames after it is made; the
  // box last seen.
  Box AwaitFace(unsigned long w, const Box &want, int nTolerance, int nDeadlineSeconds = 60) {
    auto near = [&](const Box &b) {
      return std::abs(b.x0 - want.x0) <= nTolerance && std::abs(b.y0 - want.y0) <= nTolerance &&
             std::abs(b.x1 - want.x1) <= nTolerance && std::abs(b.y1 - want.y1) <= nTolerance;
    };
    return AwaitShot(w, [&](const Shot &s) { return near(s.Find(kDialogFace)); }, nDeadlineSeconds).Find(kDialogFace);
  }
  // The window of the row's back-end, as it stands on the screen and covering it.
  static constexpr const char *kWindowed = "640x480+320+272", *kCovering = "1280x1024+0+0";
  // The player started in the row's window, which stands centred on the screen, and the
  // pointer away from it.
  void StartInTheWindow(std::unique_ptr<XPlayer> *pPlayer, unsigned long *pW) {
    *pW = StartIn(GetParam(), pPlayer);
    ASSERT_NE(*pW, 0u) << (*pPlayer)->Errors();
    ASSERT_EQ(m_X.Geometry(*pW), kWindowed);
    ASSERT_EQ(m_X.Xdotool({"mousemove", "0", "0"}).nExit, 0);
  }
  // Alt+Enter, and the window's geometry once it has taken the new mode.
  void AltEnter(unsigned long w, const std::string &geometry) {
    m_X.Tap("alt+Return");
    ASSERT_EQ(m_X.WaitForGeometry(w, geometry, 60), geometry);
  }
  // The pointer in the window's pixels.
  POINT Pointer(unsigned long w) {
    XRUN where = m_X.Xdotool({"getwindowgeometry", "--shell", std::to_string(w)});
    XRUN pointer = m_X.Xdotool({"getmouselocation", "--shell"});
    return {std::atoi(ShellValue(pointer.out, "X").c_str()) - std::atoi(ShellValue(where.out, "X").c_str()),
            std::atoi(ShellValue(pointer.out, "Y").c_str()) - std::atoi(ShellValue(where.out, "Y").c_str())};
  }
};

// The name dialog stands with its corner at (240, 220) of the picture and puts the
// pointer on its corner + (80, 65), the picture's (320, 285): in a window the window's
// own pixels; covering the 1280 x 1024 screen the picture is shown twice over from 32
// rows down, so that the face is twice its size in the window, at twice its place
// there, 32 rows lower. Alt+Enter with the dialog open takes it along both ways, opened
// in the window and opened while the window covers the screen, with the pointer on the
// same point of it; each time the whole face is on the screen, within two of the
// picture's pixels of where it stands in the window.
TEST_P(XNameDialogAltEnter, TheNameDialogGoesWithTheWindowBothWays) {
  std::unique_ptr<XPlayer> started;
  unsigned long w = 0;
  ASSERT_NO_FATAL_FAILURE(StartInTheWindow(&started, &w));
  XPlayer &player = *started;
  const std::string windowed = kWindowed, covering = kCovering;

  // Opened in the window: whole, its face just inside its corner at (240, 220).
  OnTheNameRow(player);
  const Box face = OpenWith(player, w, "z", kDialogFace).Find(kDialogFace);
  Keep(w, "shot_name_dialog_altenter_1_window.png");
  ASSERT_FALSE(face.Empty()) << "no name dialog";
  EXPECT_NEAR(face.x0, 240, 2) << face;
  EXPECT_NEAR(face.y0, 220, 2) << face;
  ASSERT_LT(face.x1, 640);
  ASSERT_LT(face.y1, 480);
  // The face and the pointer where the picture is shown at the scale, from the row.
  auto expectShown = [&](const char *what, int nScale, int top) {
    SCOPED_TRACE(what);
    const Box want{nScale * face.x0, top + nScale * face.y0, nScale * face.x1, top + nScale * face.y1};
    const Box seen = AwaitFace(w, want, 2 * nScale);
    EXPECT_NEAR(seen.x0, want.x0, 2 * nScale) << seen;
    EXPECT_NEAR(seen.y0, want.y0, 2 * nScale) << seen;
    EXPECT_NEAR(seen.x1, want.x1, 2 * nScale) << seen;
    EXPECT_NEAR(seen.y1, want.y1, 2 * nScale) << seen;
    const POINT p = Pointer(w);
    EXPECT_EQ(p.x, nScale * 320);
    EXPECT_EQ(p.y, top + nScale * 285);
  };
  expectShown("opened in the window", 1, 0);

  // The window covers the screen, the dialog with it; and back.
  AltEnter(w, covering);
  expectShown("opened in the window, then Alt+Enter", 2, 32);
  Keep(w, "shot_name_dialog_altenter_2_covering.png");
  AltEnter(w, windowed);
  expectShown("opened in the window, then Alt+Enter twice", 1, 0);
  uint64_t shown = player.TapStep("Return", 1, m_X.Picture(w));

  // Covering the screen first, the dialog opened there, then back to the window.
  AltEnter(w, covering);
  player.Settled(shown);
  OpenWith(player, w, "z", kDialogFace);
  expectShown("opened covering the screen", 2, 32);
  Keep(w, "shot_name_dialog_altenter_3_opened_covering.png");
  AltEnter(w, windowed);
  expectShown("opened covering the screen, then Alt+Enter", 1, 0);
  Keep(w, "shot_name_dialog_altenter_4_back_in_window.png");
  m_X.Tap("Return");
  Close(player, w);
}

const ModeRow kAltEnterRows[] = {
    {"Direct3D", "Direct3D=1\r\nWindowMode=1\r\n", false},
    {"DirectDraw", "Direct3D=0\r\nWindowMode=1\r\n", false},
};
INSTANTIATE_TEST_SUITE_P(BackEnds, XNameDialogAltEnter, ::testing::ValuesIn(kAltEnterRows),
                         [](const ::testing::TestParamInfo<ModeRow> &i) { return std::string(i.param.name); });

// The player in a window on one back-end, for the file dialogs and the boxes through
// Alt+Enter.
class XDialogsAltEnterPointer : public XNameDialogAltEnter {
protected:
  // The pointer in the screen's pixels.
  POINT ScreenPointer() {
    XRUN pointer = m_X.Xdotool({"getmouselocation", "--shell"});
    return {std::atoi(ShellValue(pointer.out, "X").c_str()), std::atoi(ShellValue(pointer.out, "Y").c_str())};
  }
  void MovePointer(int x, int y) {
    ASSERT_EQ(m_X.Xdotool({"mousemove", std::to_string(x), std::to_string(y)}).nExit, 0);
  }
};

// The face of a dialog or a box: the rows and the columns that hold more than 40 pixels
// of its light grey (the face of the file dialog holds its list; the question stands
// inside it), so that a pixel of that grey at a letter's edge in a caption is not taken
// for it.
Box FaceOf(const Shot &s) {
  std::vector<int> rows((size_t)s.h), columns((size_t)s.w);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x)
      if (s.px[(size_t)y * s.w + x] == kDialogFace) ++rows[(size_t)y], ++columns[(size_t)x];
  Box b{s.w, s.h, 0, 0};
  for (int y = 0; y < s.h; ++y)
    if (rows[(size_t)y] > 40) b.y0 = std::min(b.y0, y), b.y1 = y + 1;
  for (int x = 0; x < s.w; ++x)
    if (columns[(size_t)x] > 40) b.x0 = std::min(b.x0, x), b.x1 = x + 1;
  return b;
}
int Height(const Box &b) { return b.y1 - b.y0; }

// Each file dialog and box keeps the pointer on its point of the picture through
// Alt+Enter both ways, and stands whole where it stood, at the picture's scale. The
// window stands at (320, 272) of the 1280 x 1024 screen; covering it, the picture is
// shown twice over from 32 rows down. The pointer at the screen's (420, 372), the
// picture's (100, 100), is at (200, 232) once the window covers the screen; moved there
// to (400, 332), the picture's (200, 150), it is at (520, 422) back in the window. In
// one run, each kind brought up from where the one before left the game: the replay
// list over the title, the box that says its one replay cannot be read, the save
// dialog over play (F1), the question whether to replace that replay over the dialog.
TEST_P(XDialogsAltEnterPointer, EachFileDialogAndBoxKeepsThePointerOnItsPointBothWays) {
  m_Game.Write("user_data/rcdx/old.rcdx_782", "not a replay");
  std::unique_ptr<XPlayer> started;
  unsigned long w = 0;
  ASSERT_NO_FATAL_FAILURE(StartInTheWindow(&started, &w));
  XPlayer &player = *started;
  const std::string windowed = kWindowed, covering = kCovering;

  // A file dialog's face takes more than half the picture's height (its list), a box's
  // less than a quarter, at either scale.
  auto fileDialog = [](const Shot &s) { return Height(FaceOf(s)) * 2 > s.h; };
  const struct {
    const char *name;
    std::function<void()> open;  // from where the kind before left the game
    std::function<bool(const Shot &)> shows;
  } kinds[] = {
      {"the replay list",
       [&] {
         uint64_t shown = player.Title();
         shown = player.Step("Down", 4, shown);
         player.Step("z", shown);
       },
       fileDialog},
      // Enter takes the one replay, which cannot be read.
      {"the box of a replay that cannot be read", [&] { m_X.Tap("Return"); },
       [](const Shot &s) {
         return !FaceOf(s).Empty() && Height(FaceOf(s)) * 4 < s.h && Showing(kDefaultButton)(s);
       }},
      // The box answered, the title on its replay row: free play a row up, its stage, and
      // F1 in play.
      {"the save dialog",
       [&] {
         m_X.Tap("Return");
         ASSERT_TRUE(AwaitShown(w, kDialogFace, false)) << "the box is still up";
         uint64_t shown = player.Step("Up", m_X.Picture(w));
         player.Step("z", shown);
         m_X.Tap("Return");
         ASSERT_TRUE(AwaitFile(PlayLog(), 120, "frame")) << "the stage did not start: " << player.Errors();
         MovePointer(0, 0);
         OpenSaveDialog(player, w);
       },
       [&](const Shot &s) { return fileDialog(s) && Showing(kSelection)(s); }},
      {"the question whether to replace old.rcdx_782",
       [&] {
         uint64_t shown = m_X.Picture(w);
         for (const char *key : {"o", "l", "d", "Return"}) shown = player.TapStep(key, 1, shown);
       },
       [&](const Shot &s) { return fileDialog(s) && BoxOverTheDialog(s); }},
  };
  for (const auto &kind : kinds) {
    SCOPED_TRACE(kind.name);
    kind.open();
    if (HasFatalFailure()) return;
    const Shot opened = AwaitShot(w, kind.shows);
    ASSERT_TRUE(kind.shows(opened)) << "not shown";
    const Box face = FaceOf(opened);
    ASSERT_GE(face.x0, 0);
    ASSERT_LE(face.x1, 640);
    ASSERT_GE(face.y0, 0);
    ASSERT_LE(face.y1, 480);
    // Still up, the face at the scale from the row, within two of the picture's pixels
    // on each side, and the pointer on the screen where the picture's point is shown.
    auto expectShown = [&](const char *what, int nScale, int top, POINT pointer) {
      SCOPED_TRACE(what);
      const Box want{nScale * face.x0, top + nScale * face.y0, nScale * face.x1, top + nScale * face.y1};
      auto near = [&](const Box &b) {
        return std::abs(b.x0 - want.x0) <= 2 * nScale && std::abs(b.y0 - want.y0) <= 2 * nScale &&
               std::abs(b.x1 - want.x1) <= 2 * nScale && std::abs(b.y1 - want.y1) <= 2 * nScale;
      };
      POINT p{};
      const Shot s = AwaitShot(w, [&](const Shot &shot) {
        p = ScreenPointer();
        return kind.shows(shot) && near(FaceOf(shot)) && p.x == pointer.x && p.y == pointer.y;
      }, 60);
      EXPECT_TRUE(kind.shows(s)) << "no longer shown";
      EXPECT_TRUE(near(FaceOf(s))) << FaceOf(s) << " where " << want << " was wanted";
      EXPECT_EQ(p.x, pointer.x);
      EXPECT_EQ(p.y, pointer.y);
    };
    MovePointer(420, 372);
    AltEnter(w, covering);
    expectShown("covering the screen", 2, 32, {200, 232});
    MovePointer(400, 332);
    AltEnter(w, windowed);
    expectShown("back in the window", 1, 0, {520, 422});
  }
  Close(player, w);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, XDialogsAltEnterPointer, ::testing::ValuesIn(kAltEnterRows),
                         [](const ::testing::TestParamInfo<ModeRow> &i) { return std::string(i.param.name); });

// The rows of a picture that hold more than n pixels of a colour, within the columns
// [x0, x1).
std::vector<int> RowsWith(const Shot &s, uint32_t rgb, int n, int x0, int x1) {
  std::vector<int> rows;
  for (int y = 0; y < s.h; ++y) {
    int count = 0;
    for (int x = std::max(x0, 0); x < std::min(x1, s.w); ++x) count += s.px[(size_t)y * s.w + x] == rgb;
    if (count > n) rows.push_back(y);
  }
  return rows;
}

// The save dialog over two replays ("..\", "a.rcdx_782", "b.rcdx_782"), opening with
// nothing selected in its list: Shift+Tab gives the list the keys, and it is framed, its
// first row marked across the list; Down moves the mark one row down.
TEST_F(XDialogs, TheFocusedListIsFramedWithItsRowMarkedAndAnArrowMovesTheRow) {
  m_Game.Write("user_data/rcdx/a.rcdx_782", "x");
  m_Game.Write("user_data/rcdx/b.rcdx_782", "x");
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  uint64_t shown = SaveDialogInPlay(player, w);
  // The dialog is 480 wide in the middle of the 640 x 480 picture: the list's frame lines
  // and its marked row run across most of it, the name's selection much less.
  const int x0 = 80, x1 = 560, across = 300;

  shown = player.TapStep("shift+Tab", 1, shown);
  // The rows between the frame's top and bottom lines (the first and the last).
  auto markedRows = [](const std::vector<int> &r) {
    std::vector<int> inside;
    for (int y : r)
      if (y > r.front() + 2 && y < r.back() - 2) inside.push_back(y);
    return inside;
  };
  auto rowsIn = [&](const Shot &s) { return RowsWith(s, kSelection, across, x0, x1); };
  std::vector<int> rows = rowsIn(AwaitShot(w, [&](const Shot &s) {
    const std::vector<int> r = rowsIn(s);
    return r.size() >= 4 && r.back() - r.front() > 150 && markedRows(r).size() >= 10;
  }));
  Keep(w, "shot_list_focus.png");
  ASSERT_GE(rows.size(), 4u) << "the list is not framed";
  // The frame's top and bottom lines, and between them the marked row.
  const int top = rows.front(), bottom = rows.back();
  EXPECT_GT(bottom - top, 150) << "the list is not framed";
  std::vector<int> first = markedRows(rows);
  ASSERT_GE(first.size(), 10u) << "no row marked";
  EXPECT_LT(first.front() - top, 20) << "the marked row is not the first";

  shown = player.TapStep("Down", 1, shown);
  rows = rowsIn(AwaitShot(w, [&](const Shot &s) {
    const std::vector<int> r = rowsIn(s);
    return !r.empty() && !markedRows(r).empty() && markedRows(r).front() >= first.back();
  }));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), top) << "the frame moved";
  EXPECT_EQ(rows.back(), bottom) << "the frame moved";
  std::vector<int> second = markedRows(rows);
  ASSERT_EQ(second.size(), first.size()) << "no row marked after Down";
  EXPECT_GE(second.front(), first.back()) << "Down did not move the mark a row down";

  m_X.Tap("Escape");
  Close(player, w);
}

// Names that cannot be a file's, given by Enter in the save dialog: "a*b" filters the list
// and "p/q" names a folder that is not there, which a box over the dialog says. Either way
// the dialog stays with the name, selected; cancelled, it has written nothing, and play
// goes on with no box after it.
TEST_F(XDialogs, ANameThatCannotBeAFileNameIsAnsweredInTheDialog) {
  const struct {
    const char *name;
    std::vector<std::string> keys;
    bool bBox;
  } rows[] = {
      {"a*b", {"a", "shift+8", "b"}, false},
      {"p/q", {"p", "slash", "q"}, true},
  };
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  StartPlay(player);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(m_X.Xdotool({"mousemove", "0", "0"}).nExit, 0);
    uint64_t shown = OpenSaveDialog(player, w);
    for (const std::string &key : row.keys) shown = player.TapStep(key, 1, shown);
    shown = player.TapStep("Return", 1, shown);
    EXPECT_EQ(BoxOverTheDialog(AwaitBoxOverTheDialog(w, row.bBox)), row.bBox) << "box over the dialog: " << !row.bBox;
    if (row.bBox) {
      Keep(w, "shot_bad_name_box.png");
      // Enter answers the box as it is let go.
      m_X.Tap("Return");
      shown = player.Settled(shown);
    }
    // The dialog is still up with the name, all of it selected.
    EXPECT_FALSE(AwaitBoxOverTheDialog(w, false).Find(kSelection).Empty()) << "the dialog is gone";
    EXPECT_TRUE(fs::is_empty(Replays())) << "a file was written";
    m_X.Tap("Escape");
    EXPECT_TRUE(GameGoesOn(player)) << "play does not go on after the dialog";
    EXPECT_TRUE(fs::is_empty(Replays())) << "a file was written";
  }
  Close(player, w);
}

// A name the disk cannot hold, made from the replay listed: "あ" x 80 with the replay's
// extension (169 bytes in the program, 249 in UTF-8 on the disk) and 20 letters more,
// 269 bytes where a name holds 255. Enter is answered by a box over the dialog, and the
// dialog stays with the name; a short name typed over it is saved, with no box after
// the dialog, and the listed replay keeps its bytes.
TEST_F(XDialogs, ANameTooLongForTheDiskIsAnsweredInTheDialog) {
  std::string wide;
  for (int i = 0; i < 80; ++i) wide += u8"あ";
  const std::string listed = wide + ".rcdx_782";
  m_Game.Write(fs::path("user_data/rcdx") / listed, "older");
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  uint64_t shown = SaveDialogInPlay(player, w);
  // The list ("..\", the replay) takes the keys on its first row; Down takes the replay
  // as the name, Tab goes back to the name, End to its end.
  for (const char *key : {"shift+Tab", "Down", "Tab", "End"}) shown = player.TapStep(key, 1, shown);
  Type(std::vector<std::string>(19, "b"));
  shown = player.TapStep("b", 1, shown);
  shown = player.TapStep("Return", 1, shown);
  EXPECT_TRUE(BoxOverTheDialog(AwaitBoxOverTheDialog(w, true))) << "no box over the dialog";
  Keep(w, "shot_too_long_name_box.png");
  // Enter answers the box as it is let go.
  m_X.Tap("Return");
  shown = player.Settled(shown);
  const Shot answered = AwaitBoxOverTheDialog(w, false);
  EXPECT_FALSE(BoxOverTheDialog(answered)) << "the box is still up";
  EXPECT_FALSE(answered.Find(kSelection).Empty()) << "the dialog is gone";
  for (const char *key : {"s", "h", "o", "r", "t"}) shown = player.TapStep(key, 1, shown);
  m_X.Tap("Return");
  EXPECT_TRUE(AwaitFile(Replays() / "short.rcdx_782", 120)) << "the dialog did not stay for another name";
  EXPECT_TRUE(GameGoesOn(player)) << "play does not go on after the dialog";
  EXPECT_EQ(ReadText(Replays() / listed), "older");
  std::vector<std::string> files;
  for (const auto &e : fs::directory_iterator(Replays())) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"short.rcdx_782", listed}));
  EXPECT_EQ(m_Game.Report().find("could not be written"), std::string::npos) << m_Game.Report();
  Close(player, w);
}

// A story save that the disk refuses (a folder stands where slot 2's file goes): world
// map, menu, save, slot 2, yes. A box over the game says so, and once it is answered the
// game goes on; the slot's place keeps what it held, and the report log says why.
TEST_F(XDialogs, AFailedStorySaveIsToldInABoxAndTheSlotKeepsWhatItHeld) {
  m_Game.Write("user_data/story/Story02.dat/kept.txt", "kept");
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  uint64_t shown = player.Title();
  shown = player.ScreenStep("z", shown);  // a new game: the world map
  shown = player.ScreenStep("x", shown);  // its menu
  shown = player.Step("z", shown);        // save: the slot list
  shown = player.Step("Down", shown);     // slot 2
  shown = player.Step("z", shown);        // the question, on no
  shown = player.Step("Up", shown);       // yes
  // The box's OK button has a colour the game's picture does not hold.
  ASSERT_FALSE(Shows(w, kDefaultButton)) << "the game's own picture has the box's colour";
  // The game waits for the box, which the window shows once the UI thread has drawn it.
  player.Hold("z", shown);
  ASSERT_TRUE(AwaitShown(w, kDefaultButton, true)) << "no box over the game";
  Keep(w, "shot_story_save_failed.png");
  m_X.Tap("Return");
  EXPECT_TRUE(AwaitShown(w, kDefaultButton, false)) << "the box is still up";
  EXPECT_TRUE(GameGoesOn(player)) << "the game does not go on after the box";
  EXPECT_TRUE(fs::is_directory(m_Game.Dir() / "user_data" / "story" / "Story02.dat"));
  EXPECT_EQ(ReadText(m_Game.Dir() / "user_data" / "story" / "Story02.dat" / "kept.txt"), "kept");
  EXPECT_FALSE(fs::exists(m_Game.Dir() / "user_data" / "story" / "Story01.dat"));
  EXPECT_NE(m_Game.Report().find("user_data\\story\\Story02.dat could not be written (Is a directory); the slot keeps what "
                                 "it held"),
            std::string::npos)
      << m_Game.Report();
  Close(player, w);
}

// The ranking name's box in the options: a click between two of its letters puts the
// caret there, so that Backspace takes the letter before the click, not the last one.
TEST_F(XDialogs, AClickInTheNameBoxPutsTheCaretWhereItWent) {
  const fs::path option = m_Game.Dir() / "user_data" / "Option.dat";
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  // The name dialog of the options, emptied, and "HIJ" typed.
  uint64_t shown = EmptyTheNameBox(player, NameDialog(player, w));
  for (const char *key : {"shift+h", "shift+i", "shift+j"}) shown = player.TapStep(key, 1, shown);

  // The box is the white inside the dialog's upper half (the OK button below it has white
  // letters); in it, the ink of the three letters and the caret after them.
  // The letters: runs of columns with ink, left of the caret.
  auto lettersIn = [](const Shot &s, const Box &edit, int caretX) {
    std::vector<std::pair<int, int>> letters;
    for (int x = edit.x0, in = -1; x < caretX - 1; ++x) {
      bool ink = false;
      for (int y = edit.y0; y < edit.y1; ++y) ink = ink || Dark(s.px[(size_t)y * s.w + x]);
      if (ink && in < 0) in = x;
      if (!ink && in >= 0) letters.push_back({in, x}), in = -1;
    }
    return letters;
  };
  Shot s = AwaitShot(w, [&](const Shot &shot) {
    const Box b = NameBoxIn(shot);
    return Showing(kDialogFace)(shot) && !b.Empty() && lettersIn(shot, b, CaretIn(shot, b, 10)).size() >= 2;
  });
  ASSERT_FALSE(s.Find(kDialogFace).Empty()) << "no dialog";
  const Box edit = NameBoxIn(s);
  ASSERT_FALSE(edit.Empty()) << "no name box";
  const int caretX = CaretIn(s, edit, 10);
  ASSERT_GE(caretX, 0) << "no caret in the name box";
  const std::vector<std::pair<int, int>> letters = lettersIn(s, edit, caretX);
  ASSERT_GE(letters.size(), 2u) << "the letters are not seen apart";
  // Between the H and the I, then Backspace: the H goes.
  const int x = (letters[0].second + letters[1].first) / 2, y = edit.MidY();
  ASSERT_EQ(m_X.Xdotool({"mousemove", "--window", std::to_string(w), std::to_string(x), std::to_string(y), "click", "1"})
                .nExit,
            0);
  shown = m_X.AwaitChange(w, shown);  // the caret moved
  Keep(w, "shot_name_box_click.png");
  shown = player.TapStep("BackSpace", 1, shown);
  shown = player.TapStep("Return", 1, shown);
  player.Step("x", shown);
  EXPECT_TRUE(AwaitFile(option, 120, "IJ")) << "the name kept is not \"IJ\": " << ReadText(option);
  Close(player, w);
}

}  // namespace
