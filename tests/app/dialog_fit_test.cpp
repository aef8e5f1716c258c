// Every text of every dialog, Japanese and English, against the box it is drawn in,
// as the dialog drawing lays it out in the dialogs' own font; and the line breaking
// of static texts over a measure of the test's own.
#include <gtest/gtest.h>

#include "app/scenes/game.h"
#include "app/scenes/name_dlg.h"
#include "app/shell/boot_data.h"
#include "app/shell/system_ini.h"
#include "app/ui/dialog.h"
#include "platform/ui.h"
#include "test_support.h"

namespace {

bool Inside(const RECT &in, const RECT &out) {
  return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
}

std::string Str(const RECT &r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Each box of these dialogs is one line of text high: its text must fit it whole, on
// that one line, and a focus frame must take in the whole label without leaving the box.
void ExpectEveryTextFits(const DialogSeen &seen, const std::string &what) {
  ASSERT_FALSE(seen.layout.empty()) << what;
  for (const CtrlLayout &c : seen.layout) {
    if (c.lines.empty()) continue;
    std::string label = SJISToUTF8(c.lines[0]);
    std::string where = what + " control " + std::to_string(c.id) + " \"" + label + "\": text " + Str(c.text) +
                        " box " + Str(c.box) + " focus " + Str(c.focus);
    EXPECT_EQ(c.lines.size(), 1u) << where;
    EXPECT_TRUE(Inside(c.text, c.box)) << where;
    if (c.focus.right > c.focus.left) {
      EXPECT_TRUE(Inside(c.text, c.focus)) << where;
      EXPECT_TRUE(Inside(c.focus, c.box)) << where;
    }
  }
}

struct LangGuard {
  ScopedValue<SYSTEMINI> ini{g_SystemIni};
  cBootData boot = g_BootData;
  ~LangGuard() {
    g_BootData.m_bUseDirect3D = boot.m_bUseDirect3D;
    g_BootData.m_bDoNotShow = boot.m_bDoNotShow;
  }
};

TEST(DialogFit, TheLauncherTextsFitTheirBoxesInBothLanguages) {
  for (int english : {0, 1}) {
    LangGuard guard;
    g_SystemIni.English = english;
    g_BootData.m_bDoNotShow = 0;
    ScopedDialogScript script({});
    RunLauncher();
    std::vector<DialogSeen> log = GetDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].captionBar);
    ExpectEveryTextFits(log[0], english ? "launcher (English)" : "launcher");
  }
  UnhookKeyboard();
}

// The name dialog opened on the widest name its edit takes: three double-width
// characters.
TEST(DialogFit, TheNameDialogFitsItsLabelAndAFullNameAndHasNoCaptionBar) {
  for (int english : {0, 1}) {
    LangGuard guard;
    g_SystemIni.English = english;
    ScopedValue<int> choice(g_Game.m_nTitleChoice, 0);
    std::string name = "勇者王";
    ScopedValue<std::string *> bound(g_pRankingName, &name);
    ScopedDialogScript script({});
    RunNameDialog();
    std::vector<DialogSeen> log = GetDialogLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FALSE(log[0].captionBar);
    ExpectEveryTextFits(log[0], english ? "name dialog (English)" : "name dialog");
  }
}

// The test's own measure: a double-byte character 10 wide, a single-byte one 5.
float Measure(const std::string &sjis) {
  float w = 0;
  for (size_t i = 0; i < sjis.size(); ++i) {
    bool lead = IsSJISLeadByte((unsigned char)sjis[i]) && i + 1 < sjis.size();
    w += lead ? 10.0f : 5.0f;
    if (lead) ++i;
  }
  return w;
  UnhookKeyboard();
}

TEST(DialogFit, StaticTextBreaksBetweenWordsNeverInsideOne) {
  const struct {
    const char *text;
    float width;
    std::vector<const char *> lines;
  } rows[] = {
      // Fits: one line.
      {"設定はSystem.ini", 80, {"設定はSystem.ini"}},
      // The file name is one word, the brackets stay with it, the full stop with the
      // character before it.
      {"詳細な設定は環境設定ファイル「System.ini」で行って下さい。",
       180,
       {"詳細な設定は環境設定ファイル", "「System.ini」で行って下さい。"}},
      // Spaces break English text and do not start a line.
      {"Configure the detail settings", 70, {"Configure the", "detail", "settings"}},
      // A word wider than a line alone is broken by characters.
      {"abcdefghij", 30, {"abcdef", "ghij"}},
      // Double-byte text breaks between any two characters.
      {"登録名(3文字まで)", 45, {"登録名(3", "文字まで)"}},
  };
  for (const auto &r : rows) {
    std::vector<std::string> got = WrapDialogText(r.text, r.width, Measure);
    std::vector<std::string> want(r.lines.begin(), r.lines.end());
    std::vector<std::string> gotU8, wantU8;
    for (auto &s : got) gotU8.push_back(SJISToUTF8(s));
    for (auto &s : want) wantU8.push_back(SJISToUTF8(s));
    EXPECT_EQ(gotU8, wantU8) << SJISToUTF8(r.text) << " in " << r.width;
  }
}

// The dialog units follow the dialogs' face: a quarter of its average letter width
// across, an eighth of its height down (9 points at 96 dots an inch: 12 pixels).
TEST(DialogFit, DialogUnitsComeFromTheDialogFace) {
  int x = 0, y = 0;
  DialogBaseUnits(&x, &y);
  EXPECT_EQ(y, 12);
  float letters = DialogTextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(x, ((int)(letters + 0.5f) / 26 + 1) / 2);
  EXPECT_EQ(DialogUnitsX(4), x);
  EXPECT_EQ(DialogUnitsX(8), 2 * x);
  EXPECT_EQ(DialogUnitsY(8), y);
  EXPECT_EQ(DialogUnitsY(16), 2 * y);
}

}  // namespace
