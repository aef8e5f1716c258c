// Text entry of the real player on a real X display (Xvfb at 1280 x 1024, no window
// manager), with another program's text on the desktop's clipboard: a paste into the
// ranking name's box goes in at the caret and keeps the rest of the name; a name pasted
// into the replay's save dialog that holds a character with no Shift-JIS form is
// answered in a box over the dialog, which stays with the name selected. With QV_SHOTS
// naming a folder, the screens the tests look at are kept there as PNG files.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "x_dialogs_fixture.h"

namespace fs = std::filesystem;

namespace {

// The ranking name's box of the options, in a window: "ab" typed over the name it opens
// with (all of it selected, as Ctrl+A would leave it), Home, and a paste of "あいうえお":
// the box keeps three characters, so the paste's first goes in before "ab", and the
// options keep "あab".
TEST_F(XDialogs, ADoubleBytePasteIntoTheNameBoxGoesInAtTheCaretAndKeepsTheName) {
  XClipboard clipboard(m_X);
  ASSERT_TRUE(clipboard.Offer(u8"あいうえお"));
  const fs::path option = m_Game.Dir() / "user_data" / "Option.dat";
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  uint64_t shown = NameDialog(player, w);
  for (const char *key : {"a", "b", "Home", "ctrl+v"}) shown = player.TapStep(key, 1, shown);
  Keep(w, "shot_name_box_paste_at_the_caret.png");
  shown = player.TapStep("Return", 1, shown);
  player.Step("x", shown);
  // The name as Option.dat holds a string: its length with the NUL (three bytes and
  // two), its bytes, the NUL.
  const std::string stored = std::string("\x05\0\0\0", 4) + UTF8ToSJIS(u8"あab") + std::string(1, '\0');
  EXPECT_TRUE(AwaitFile(option, 120, stored)) << "the options do not keep the name あab";
  EXPECT_EQ(ReadText(option).find(UTF8ToSJIS(u8"あい")), std::string::npos) << "the paste took the name's place";
  Close(player, w);
}

// "日本語ファイル😀end" pasted into the replay's save dialog: the emoji has no Shift-JIS
// form and stands as '?', which is not taken for a pattern. Enter is answered by a box
// over the dialog; answered, the dialog is there with the name selected, so that "ok"
// typed replaces it, and Enter saves ok.rcdx_782, the one file written.
TEST_F(XDialogs, ANamePastedWithACharacterThatHasNoShiftJISFormIsAnsweredInTheDialog) {
  // Out of the assertion, whose text holds its condition as a Shift-JIS literal.
  const char *const kName = u8"日本語ファイル😀end";
  XClipboard clipboard(m_X);
  ASSERT_TRUE(clipboard.Offer(kName));
  std::unique_ptr<XPlayer> started = Start();
  XPlayer &player = *started;
  unsigned long w = player.Window();
  ASSERT_NE(w, 0u) << player.Errors();
  uint64_t shown = SaveDialogInPlay(player, w);
  shown = player.TapStep("ctrl+v", 1, shown);
  shown = player.TapStep("Return", 1, shown);
  ASSERT_TRUE(BoxOverTheDialog(AwaitBoxOverTheDialog(w, true))) << "no box over the dialog";
  Keep(w, "shot_name_without_shift_jis_form_box.png");
  // Enter answers the box as it is let go.
  m_X.Tap("Return");
  shown = player.Settled(shown);
  const Shot answered = AwaitBoxOverTheDialog(w, false);
  EXPECT_FALSE(BoxOverTheDialog(answered)) << "the box is still up";
  EXPECT_FALSE(answered.Find(kSelection).Empty()) << "the dialog is gone, or its name is not selected";
  EXPECT_TRUE(fs::is_empty(Replays())) << "a file was written";
  for (const char *key : {"o", "k"}) shown = player.TapStep(key, 1, shown);
  m_X.Tap("Return");
  EXPECT_TRUE(AwaitFile(Replays() / "ok.rcdx_782", 120)) << "the dialog did not stay for another name";
  EXPECT_TRUE(GameGoesOn(player)) << "play does not go on after the dialog";
  std::vector<std::string> files;
  for (const auto &e : fs::directory_iterator(Replays())) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"ok.rcdx_782"});
  Close(player, w);
}

}  // namespace
