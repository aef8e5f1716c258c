/*
 * Feeds injected keys and joystick states to the input reader and checks the words it makes of
 * them: direction bits 1 left, 2 right, 4 up, 8 down, one bit per button, and a direction number
 * laid out 1 2 3 across the top with 5 for none. The polling tests go through the devices; those
 * for repeat, button triggering, history and key logs set the words directly and call one stage at
 * a time. Keys, joysticks and g_KeyConfig are global, so the fixture resets them before and after
 * each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "media/input/input.h"
#include "media/input/key_config.h"
#include "media/sound_fixtures.h"
#include "platform/input.h"

namespace {

struct Joy {
  bool bPlugged;
  DWORD x, y, buttons;
};
// 32767 is the middle of an axis that runs from 0 to 65535, so the stick is at rest as well as
// unplugged.
const Joy kNoJoy = {false, 32767, 32767, 0};

class Input : public ::testing::Test {
protected:
  void SetUp() override {
    InputClearKeys();
    InputClearJoysticks();
    SetDefaultKeyConfig(&g_KeyConfig);
    in.SetRepeat(18, 6);
    in.SetDefaultJoyButtons();
    // A folder per test name keeps one test's KeyConfig.dat away from another's.
    dir = sfx::ScratchDir(sfx::TestName());
  }
  void TearDown() override {
    InputClearKeys();
    InputClearJoysticks();
    SetDefaultKeyConfig(&g_KeyConfig);
  }

  // Replaces the whole device state: keys of an earlier call are released first, so exactly the
  // listed ones are down afterwards.
  void Hold(std::initializer_list<int> keys, const Joy &joy) {
    InputClearKeys();
    for (int vk : keys) InputInjectKey(vk, true);
    InputInjectJoystick(0, joy.bPlugged, joy.x, joy.y, joy.buttons);
  }

  // The file is the raw memory image of the record; a smaller byte count cuts off its end to make
  // a short file.
  std::string WriteConfig(const KEYCONFIG &cfg, size_t bytes = sizeof(KEYCONFIG)) {
    sfx::Bytes b(reinterpret_cast<const uint8_t *>(&cfg), reinterpret_cast<const uint8_t *>(&cfg) + bytes);
    sfx::WriteFile(dir + "KeyConfig.dat", b);
    return dir + "KeyConfig.dat";
  }

  cInput in;
  std::string dir;
};

struct FixedCase {
  const char *name;
  std::initializer_list<int> keys;
  Joy joy;
  uint16_t dir, buttons;
  int dirNum;
};

TEST_F(Input, FixedReaderTurnsKeysAndJoystickIntoWords) {
  // An axis counts as pushed from 10000 downwards and from 55535 upwards. The stick overrides the
  // keys separately for directions and buttons: pushed left with X held it gives direction 1 from
  // the stick and button 2 from the key.
  const FixedCase cases[] = {
      {"nothing", {}, kNoJoy, 0, 0, 5},
      {"left", {VK_LEFT}, kNoJoy, 1, 0, 4},
      {"left and right", {VK_LEFT, VK_RIGHT}, kNoJoy, 3, 0, 5},
      {"up right", {VK_UP, VK_RIGHT}, kNoJoy, 6, 0, 3},
      {"down, Z and F", {VK_DOWN, 'Z', 'F'}, kNoJoy, 8, 0x81, 8},
      {"every button key", {'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'}, kNoJoy, 0, 0xFF, 5},
      {"stick left beats the arrow", {VK_RIGHT, 'X'}, {true, 0, 32767, 0}, 1, 2, 4},
      {"stick buttons beat the keys", {VK_UP, 'Z', 'X'}, {true, 32767, 32767, 5}, 4, 5, 2},
      {"stick down right", {}, {true, 65535, 55535, 0}, 10, 0, 9},
      {"stick just inside the dead zone", {}, {true, 10001, 55534, 0}, 0, 0, 5},
      {"stick up left at the edge", {}, {true, 10000, 10000, 0}, 5, 0, 1},
  };
  for (const FixedCase &c : cases) {
    Hold(c.keys, c.joy);
    // A new reader for each case, hiding the fixture's. One that has met an absent joystick stops
    // asking for a while, and would miss the stick plugged in for a later case.
    cInput in;
    in.SetDefaultJoyButtons();
    EXPECT_EQ(in.Poll(0, 3, 60), 1) << c.name;
    EXPECT_EQ(in.m_wDir, c.dir) << c.name;
    EXPECT_EQ(in.m_wButton, c.buttons) << c.name;
    EXPECT_EQ(in.m_nDirNum, c.dirNum) << c.name;
  }
}

// GetDirNum works from the word alone and settles opposites by priority: left and right together,
// word 3, give 4, where Poll reports 5.
TEST_F(Input, DirNumOfTheDirectionWord) {
  // Left wins over right and up over down, unlike the readers' sums.
  const int want[16] = {5, 4, 6, 4, 2, 1, 3, 1, 8, 7, 9, 7, 2, 1, 3, 1};
  for (uint16_t d = 0; d < 16; ++d) {
    in.m_wDir = d;
    EXPECT_EQ(in.GetDirNum(), want[d]) << d;
  }
  in.Reset();
  EXPECT_EQ(in.m_wDir, 0);
  EXPECT_EQ(in.m_nDirNum, 5);
}

TEST_F(Input, AbsentJoystickIsAskedAgainAfterTwiceN) {
  Hold({VK_LEFT}, kNoJoy);
  in.Poll(0, 3, 60);
  EXPECT_EQ(InputJoystickQueries(), 1);
  EXPECT_EQ(in.m_wDir, 1);
  // With 60 passed in, the wait is 2 * 60 = 120 polls, during which the query count stands still;
  // the poll after them asks again.
  for (int i = 0; i < 120; ++i) in.Poll(0, 3, 60);
  EXPECT_EQ(InputJoystickQueries(), 1);
  InputInjectJoystick(0, true, 65535, 32767, 0);
  in.Poll(0, 3, 60);
  EXPECT_EQ(InputJoystickQueries(), 2);
  EXPECT_EQ(in.m_wDir, 2);
  in.Poll(0, 3, 60); // a joystick that answers is asked every frame
  EXPECT_EQ(InputJoystickQueries(), 3);
}

// The first four binds fill the direction bits in the order left, right, up, down, and the
// following ones the button bits from bit 0. A bind names either the keyboard or a joystick
// number, here 0.
KEYCONFIG SampleConfig() {
  KEYCONFIG c{};
  c.Bind[0] = {KEYBIND_KEYBOARD, 'J', 0};
  c.Bind[1] = {KEYBIND_KEYBOARD, 'L', 0};
  c.Bind[2] = {0, JOYCODE_UP, 0};
  c.Bind[3] = {0, JOYCODE_DOWN, 0};
  c.Bind[4] = {0, 1, 0}; // button 1: the stick's first button
  c.Bind[5] = {KEYBIND_KEYBOARD, VK_SPACE, 0};
  c.Bind[6] = {KEYBIND_KEYBOARD, 'C', 0}; // beyond the count: never read
  c.Bind[7] = {3, 2, 0};                  // a joystick that is not polled
  c.nBindCount = 6;
  c.nJoyCount = 1;
  c.bUseConfig = 1;
  return c;
}

struct ConfigCase {
  const char *name;
  std::initializer_list<int> keys;
  Joy joy;
  uint16_t dir, buttons;
  int dirNum;
};

TEST_F(Input, ConfiguredReaderFollowsKeyConfigDat) {
  ASSERT_EQ(LoadKeyConfig(WriteConfig(SampleConfig()).c_str(), &g_KeyConfig), 1);
  // The stick is plugged in throughout because one reader serves all the cases, and an absent
  // stick would start the wait before the next query. Opposites are settled in the word itself
  // here: J and L together give 1, not 3.
  const ConfigCase cases[] = {
      {"nothing", {}, {true, 32767, 32767, 0}, 0, 0, 5},
      {"stick down", {}, {true, 32767, 65535, 0}, 8, 0, 8},
      {"stick up", {}, {true, 32767, 0, 0}, 4, 0, 2},
      {"left wins over right", {'J', 'L'}, {true, 32767, 32767, 0}, 1, 0, 4},
      {"right", {'L'}, {true, 32767, 32767, 0}, 2, 0, 6},
      {"stick button and space", {VK_SPACE}, {true, 32767, 32767, 1}, 0, 3, 5},
      {"unbound keys", {'C', VK_LEFT, 'Z'}, {true, 32767, 32767, 2}, 0, 0, 5},
  };
  for (const ConfigCase &c : cases) {
    Hold(c.keys, c.joy);
    EXPECT_EQ(in.Poll(0, 3, 60), 0) << c.name; // the fixed reader stands aside
    EXPECT_EQ(in.PollConfig(1, 60), 1) << c.name;
    EXPECT_EQ(in.m_wDir, c.dir) << c.name;
    EXPECT_EQ(in.m_wButton, c.buttons) << c.name;
    EXPECT_EQ(in.m_nDirNum, c.dirNum) << c.name;
  }
}

TEST_F(Input, UnpluggedStickBindingStaysReleased) {
  ASSERT_EQ(LoadKeyConfig(WriteConfig(SampleConfig()).c_str(), &g_KeyConfig), 1);
  // Axis and button are injected as pushed although the stick is unplugged, so the zero words show
  // that its values are ignored.
  InputInjectJoystick(0, false, 32767, 65535, 1);
  in.PollConfig(1, 60);
  EXPECT_EQ(in.m_wDir, 0);
  EXPECT_EQ(in.m_wButton, 0);
  int queries = InputJoystickQueries();
  InputInjectJoystick(0, true, 32767, 65535, 0);
  // The same wait of 2 * 60 polls as in the fixed reader: the stick is plugged in by now, but is
  // noticed on the 121st poll.
  for (int i = 0; i < 120; ++i) {
    in.PollConfig(1, 60);
    EXPECT_EQ(in.m_wDir, 0);
  }
  EXPECT_EQ(InputJoystickQueries(), queries);
  in.PollConfig(1, 60);
  EXPECT_EQ(InputJoystickQueries(), queries + 1);
  EXPECT_EQ(in.m_wDir, 8);
}

// Counts from the file are clamped to what the record can hold: 40 binds become 12, 99 joysticks
// become 16, and negative counts become 0.
TEST_F(Input, KeyConfigCountsAreKeptInsideTheRecord) {
  KEYCONFIG c = SampleConfig();
  c.nBindCount = 40;
  c.nJoyCount = 99;
  ASSERT_EQ(LoadKeyConfig(WriteConfig(c).c_str(), &g_KeyConfig), 1);
  EXPECT_EQ(g_KeyConfig.nBindCount, 12);
  EXPECT_EQ(g_KeyConfig.nJoyCount, 16);
  c.nBindCount = -3;
  c.nJoyCount = -1;
  ASSERT_EQ(LoadKeyConfig(WriteConfig(c).c_str(), &g_KeyConfig), 1);
  EXPECT_EQ(g_KeyConfig.nBindCount, 0);
  EXPECT_EQ(g_KeyConfig.nJoyCount, 0);
  // A short file fills what it has; the rest is zero.
  ASSERT_EQ(LoadKeyConfig(WriteConfig(SampleConfig(), 20).c_str(), &g_KeyConfig), 1);
  EXPECT_EQ(g_KeyConfig.Bind[1].nCode, 'L');
  EXPECT_EQ(g_KeyConfig.Bind[2].nCode, 0);
  // The record loaded just before had nothing cut off, so a zero here means the load clears old
  // contents rather than leaving them behind a short file.
  EXPECT_EQ(g_KeyConfig.bUseConfig, 0);
  EXPECT_EQ(LoadKeyConfig((dir + "none.dat").c_str(), &g_KeyConfig), 0);
}

TEST_F(Input, HeldDirectionRepeatsAfter18FramesThenEvery6) {
  std::vector<int> right, down;
  for (int frame = 0; frame < 40; ++frame) {
    // The word is set anew on each frame because ApplyRepeat clears bits in it. Each direction
    // keeps its own count: right, held from frame 0, reports at 0, 18 and 24 and is let go before
    // 30; down, held from frame 10, reports at 10, 28 and 34.
    in.m_wDir = frame < 30 ? 2 : 0;
    if (frame >= 10) in.m_wDir |= 8;
    in.ApplyRepeat();
    if (in.m_wDir & 2) right.push_back(frame);
    if (in.m_wDir & 8) down.push_back(frame);
  }
  EXPECT_EQ(right, (std::vector<int>{0, 18, 24}));
  EXPECT_EQ(down, (std::vector<int>{10, 28, 34}));
}

// A press is reported when no button was down on the frame before. Going from 0x1 to 0x3 or on to
// 0x2 therefore reports nothing, and a frame with everything released is needed before the next
// press counts.
TEST_F(Input, ButtonsReportOncePerPress) {
  struct Step {
    uint16_t held, reported;
  } steps[] = {
      {0x1, 0x1}, // pressed: reported
      {0x1, 0x0}, // held
      {0x3, 0x0}, // button 2 joins while 1 is held: nothing
      {0x2, 0x0}, // 1 let go, 2 still held: nothing
      {0x0, 0x0}, // all released
      {0x6, 0x6}, // two pressed on the same frame: both reported
      {0x0, 0x0},
      {0x4, 0x0}, // button 3 is outside the mask of buttons 1 and 2: passes untouched...
  };
  for (size_t i = 0; i + 1 < std::size(steps); ++i) {
    in.m_wButton = steps[i].held;
    in.TriggerButtons(0);
    EXPECT_EQ(in.m_wButton, steps[i].reported) << "step " << i;
  }
  in.m_wButton = 0x4;
  in.TriggerButtons(3);
  EXPECT_EQ(in.m_wButton, 0x4);
}

TEST_F(Input, HistoryLooksBackOverRuns) {
  in.ClearHistory();
  for (int i = 0; i < 3; ++i) {
    in.m_wDir = 1;
    in.PushHistory();
  }
  for (int i = 0; i < 2; ++i) {
    in.m_wDir = 4;
    in.PushHistory();
  }
  // The second argument counts frames back from the newest. The run of 4 covers 0 and 1, and the
  // run of 1 covers 2 to 4.
  EXPECT_EQ(in.GetHistory(0, 0), 4);
  EXPECT_EQ(in.GetHistory(0, 1), 4);
  EXPECT_EQ(in.GetHistory(0, 2), 1);
  EXPECT_EQ(in.GetHistory(0, 4), 1);
  // Beyond everything pushed: the empty runs are stepped over, round to the current run.
  EXPECT_EQ(in.GetHistory(0, 5), 4);
  EXPECT_EQ(in.GetHistory(0, 1000), 4);
}

TEST_F(Input, KeyLogsTrackRunsAndSaturate) {
  in.ResetKeyLogs();
  // A direction log is picked by the exact word, so up-left goes to log 5 and not to log 1 or 4.
  // Button logs go by button number, so bit 0x80 is log 8. Entry 0 of a log is its current run.
  in.m_wDir = 5; // up-left
  in.m_wButton = 0x80;
  in.UpdateKeyLogs();
  in.UpdateKeyLogs();
  EXPECT_EQ(in.m_DirLog.At(5).At(0).bPressed, 1);
  EXPECT_EQ(in.m_DirLog.At(5).At(0).nFrames, 2); // a new run on the first frame, counted on the second
  EXPECT_EQ(in.m_DirLog.At(5).At(1).nFrames, 0);
  EXPECT_EQ(in.m_DirLog.At(1).At(0).bPressed, 0); // exactly left: no
  EXPECT_EQ(in.m_DirLog.At(9).At(0).bPressed, 1); // any direction
  EXPECT_EQ(in.m_ButtonLog.At(8).At(0).bPressed, 1);
  EXPECT_EQ(in.m_ButtonLog.At(0).At(0).bPressed, 0);
  EXPECT_EQ(in.m_DirLog.At(5).size(), 32u);
  // One below the largest int: the first update reaches the limit and the second must stay there
  // instead of overflowing.
  in.m_DirLog.At(5).At(0).nFrames = 0x7FFFFFFE;
  in.UpdateKeyLogs();
  in.UpdateKeyLogs();
  EXPECT_EQ(in.m_DirLog.At(5).At(0).nFrames, 0x7FFFFFFF);
}

// Each log counts its entries before the tail of empty ones whenever the logs
// change: a new run takes one more entry, a held one none, until all 32 are used.
TEST_F(Input, KeyLogsCountTheirEntriesInUse) {
  // The counts of both kinds of log share one array, direction logs first, so a button's index is
  // offset by INPUT_DIR_LOGS.
  constexpr int kButton1 = INPUT_DIR_LOGS + 1, kAnyDir = INPUT_DIR_LOGS - 1;
  in.ResetKeyLogs();
  EXPECT_EQ(in.m_nLogUsed[kButton1], 0);
  struct Case {
    uint16_t dir, buttons;
    int nButton1, nAnyDir;  // after the frame
  } frames[] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 1, 2, 1}, {2, 1, 2, 2}, {2, 0, 3, 2}, {0, 0, 3, 3}};
  for (const Case &c : frames) {
    in.m_wDir = c.dir;
    in.m_wButton = c.buttons;
    in.UpdateKeyLogs();
    EXPECT_EQ(in.m_nLogUsed[kButton1], c.nButton1);
    EXPECT_EQ(in.m_nLogUsed[kAnyDir], c.nAnyDir);
  }
  // The button changes on 39 of these 40 frames, which on top of the 3 entries in use would make
  // 42, well past the 32 a log holds.
  for (int i = 0; i < 40; ++i) {
    in.m_wButton = (uint16_t)(i % 2);
    in.UpdateKeyLogs();
  }
  EXPECT_EQ(in.m_nLogUsed[kButton1], 32);
  // WalkLogUsed serves as the reference for the stored counts, in logs that saw no press as well
  // as in the full one.
  for (int k = 0; k < INPUT_DIR_LOGS + INPUT_BUTTON_LOGS; ++k) EXPECT_EQ(in.m_nLogUsed[k], in.WalkLogUsed(k)) << k;
  in.ResetKeyLogs();
  EXPECT_EQ(in.m_nLogUsed[kButton1], 0);
}

TEST_F(Input, FocusLossReleasesEveryKey) {
  EXPECT_EQ(VKFromScancode(4 /* the A key */), 'A');
  InputKeyEvent(4, true);
  EXPECT_NE(GetAsyncKeyState('A') & 0x8000, 0);
  InputFocusLost();
  // The A key got no release event, so the zero comes from the focus loss alone; without it the
  // key would stay held.
  EXPECT_EQ(GetAsyncKeyState('A'), 0);
}

} // namespace
