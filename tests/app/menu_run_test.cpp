// The menu screens in the real program, headless in the demo game: scripted
// keys from the title into the options and the world-map menu, the name entry
// answered by the dialog script, and the files they leave.
#include <filesystem>
#include <string>

#include "app/scenes/option_data.h"
#include "app/scenes/save_data.h"
#include "app/scenes/story_slots.h"
#include "platform/base.h"
#include "record_bytes.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class MenuRun : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(RunProgram("qv_demo", {"."}).nExit, 0);
    fs::remove_all("data");
    fs::rename("default", "data");  // data\ exists: no question at start
    // No launcher: the dialog script answers only the screens' dialogs.
    m_Cwd.Write("System.ini", "Direct3D=0\r\nWindowMode=1\r\nExit\r\n");
  }
  RUN Play(const std::string &keys, const std::string &dialogs) {
    m_Cwd.Write("keys.txt", keys);
    return RunProgram("quorvane", {}, {"QV_KEYS=keys.txt", "QV_DIALOGS=" + dialogs});
  }
  std::string Report() { return SJISToUTF8(ReadText(m_Cwd.Dir() / "Report_Game.txt")); }
  ScopedDataVersion m_Version;
  ScopedTempCwd m_Cwd{"menu_run"};
};

// One press of a key: held for a frame, then let go for one.
std::string Press(const char *key, int n = 1) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string("1 ") + key + "\n1 -\n";
  return s;
}
// Long enough for a fade-out and the next screen's fade-in.
const char kSettle[] = "40 -\n";

TEST_F(MenuRun, TheOptionsTakeAFixedRankingNameAndKeepItInOptionDat) {
  // Title: down to the options row (the sixth), decide; options: the name row (the fifth), decide,
  // the dialog types the name; then back to the title and quit.
  std::string keys = std::string(kSettle) + Press("down", 5) + Press("z") + kSettle + Press("down", 4) + Press("z") +
                     kSettle + Press("x") + kSettle + "2 esc\n";
  RUN r = Play(keys, u8"text 1003;type 勇;type 者;type 王;click 1000");
  ASSERT_EQ(r.nExit, 0) << r.err;
  cOptionData read;
  ASSERT_EQ(LoadOptionFile(read, "user_data\\Option.dat"), 1) << Report();
  EXPECT_EQ(SJISToUTF8(read.m_strRankName), u8"勇者王");
  EXPECT_EQ(read.m_bBgm, 1);
}

TEST_F(MenuRun, MusicSwitchedOffInTheOptionsStaysOffAtTheNextStart) {
  // Options: the music row (the second), decide, up (off), decide; back to the title.
  std::string keys = std::string(kSettle) + Press("down", 5) + Press("z") + kSettle + Press("down") + Press("z") +
                     Press("up") + Press("z") + Press("x") + kSettle + "2 esc\n";
  RUN r = Play(keys, "");
  ASSERT_EQ(r.nExit, 0) << r.err;
  cOptionData read;
  ASSERT_EQ(LoadOptionFile(read, "user_data\\Option.dat"), 1) << Report();
  EXPECT_EQ(read.m_bBgm, 0);
  // The next start reads it and leaves the music manager unstarted: it still runs and ends well.
  r = Play(std::string(kSettle) + "2 esc\n", "");
  EXPECT_EQ(r.nExit, 0) << r.err;
  ASSERT_EQ(LoadOptionFile(read, "user_data\\Option.dat"), 1);
  EXPECT_EQ(read.m_bBgm, 0);
}

TEST_F(MenuRun, TheWorldMapMenuSavesTheNewGameToTheChosenSlot) {
  // Title: new game; world map: cancel opens the menu; save, down to slot 2, decide, up to "yes", decide;
  // cancel back to the menu, cancel back to the map, quit.
  std::string keys = std::string(kSettle) + Press("z") + kSettle + Press("x") + kSettle + Press("z") + Press("down") +
                     Press("z") + Press("up") + Press("z") + Press("x") + Press("x") + kSettle + "2 esc\n";
  RUN r = Play(keys, "");
  ASSERT_EQ(r.nExit, 0) << r.err;
  ASSERT_TRUE(fs::exists("user_data/story/Story02.dat")) << Report();
  EXPECT_FALSE(fs::exists("user_data/story/Story01.dat"));
  cSaveData read;
  ASSERT_EQ(LoadSaveFile(read, "user_data\\story\\Story02.dat"), 1);
  EXPECT_EQ(read.m_nSlot, 1);
}

}  // namespace
