// The variable codes of message texts and the measuring of message texts.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/message.h"
#include "engine_world.h"
#include "flow/status_op.h"
#include "media/gfx/font.h"
#include "test_support.h"

namespace {

// Common variables 5, 7, 8, 12 and stage variable 3 hold the values the table shows.
class MessageCodes : public ::testing::Test {
protected:
  EngineWorld world;
  ScopedValue<cVector<int32_t>> common{g_CommonVars};
  // Every expansion is also made the first way, code by code, and must agree.
  ScopedValue<int> check{g_bCheckMsgCodes, 1};
  void SetUp() override {
    g_CommonVars.assign(1001, 0);
    g_CommonVars.At(12) = 7;
    g_CommonVars.At(5) = INT_MIN;
    g_CommonVars.At(7) = 12345;
    g_CommonVars.At(8) = 0;
    g_CommonVars.At(9) = -7;
    g_CommonVars.At(1000) = 99;
    world.scene->m_vecStageVar.assign(1001, 0);
    world.scene->m_vecStageVar.At(3) = 42;
    world.scene->m_vecStageVar.At(12) = -5;
  }
};

TEST_F(MessageCodes, ExpandTable) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {
      {"#C12", "7"},
      {"#c12", "7"},
      {"#12C", "7"},                  // the selector may follow the digits
      {"#C12_3.", "  7"},             // the point belongs to the code and goes with it
      {"#C12.x", "7x"},
      {"#C12_3Z", "007"},
      {"#C12_3z", "007"},
      {"#C12_3P", "+  7"},
      {"#C12_3PZ", "+007"},
      {"#C9_3", "-  7"},              // the sign stands before the blanks
      {"#C9_3Z", "-007"},
      {"#C9_P", "-7"},
      {"#C12_", "7"},
      {"#C12_0", "7"},
      {"#C12_39Z", "000000007"},      // a later width digit replaces the first
      {"#C7_3", "12345"},             // a width below the value's digits is not used
      {"#C8_3", "  0"},
      {"#C8", "0"},
      {"#C8_3Z", "000"},
      {"#C5", "-2147483648"},         // the most negative value keeps all its digits
      {"#C5_P", "-2147483648"},
      {"#C12_3C", "  7C"},            // a selector ends the option part
      {"#C12_3_", "  7_"},
      {"#C12_3S", "  7S"},
      {"#C1000", "99"},
      {"#C1001", "#C1001"},           // out of range: stays as written
      {"#C0", "#C0"},
      {"#C", "#C"},                   // no digits
      {"#12", "#12"},                 // no selector
      {"#X", "#X"},
      {"#", "#"},                     // a number sign at the end is left alone
      {"a#", "a#"},
      {"##C12", "#7"},                // the first sign stays, the second starts the code
      {"#C12#C12", "77"},
      {"#C99999999999999999999", "#C99999999999999999999"},  // digits saturate past the range
      {"#C000000000000000000012", "7"},
      {"#S3", "42"},
      {"#s3_4Z", "0042"},
      {"#S12", "-5"},
      {"#S0", "#S0"},
      {"#S1001", "#S1001"},           // a stage variable out of range stays as written too
      {"#S99999999999", "#S99999999999"},
      {"#CS12", "7"},                 // both selectors: the common variable
      {"#SC1001", "#SC1001"},         // a common number out of range does not fall back to the stage
      {"x#C12y", "x7y"},
      {"\x83#C12", "\x83" "7"},       // a lead byte before "#" is a character of its own
      {"#C12\x83\x41", "7\x83\x41"},
      {"\x83\x41#C12\x83", "\x83\x41" "7\x83"},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.in);
    std::string s = c.in;
    ExpandMsgCodes(s);
    EXPECT_EQ(s, c.out);
  }
}

// 850 codes of nine zero-padded digits: 7,650 bytes, cut at 5,119, that is 568
// whole values and the first seven digits of the next.
TEST_F(MessageCodes, ATextOfManyCodesIsExpandedWholeAndCut) {
  std::string s;
  for (int i = 0; i < 850; ++i) s += "#C12_9Z";
  ExpandMsgCodes(s);
  std::string expected;
  for (int i = 0; i < 568; ++i) expected += "000000007";
  expected += "0000000";
  EXPECT_EQ(s, expected);
}

TEST_F(MessageCodes, StageCodesStayWithoutPlayScene) {
  ScopedValue<cPlayScene *> none(g_PlayScene, nullptr);
  std::string s = "#S3 #C12";
  ExpandMsgCodes(s);
  EXPECT_EQ(s, "#S3 7");
}

TEST_F(MessageCodes, ReplacementIsNotScannedAgain) {
  g_CommonVars.At(1) = 12;
  std::string s = "#C1_3#C12";
  ExpandMsgCodes(s);
  EXPECT_EQ(s, " 127");
}

TEST_F(MessageCodes, LongTextIsCutAtACharacterBoundary) {
  const struct {
    std::string in;
    size_t size;
  } cases[] = {
      {std::string(5119, 'a'), 5119},
      {std::string(5118, 'a') + "\x83\x41", 5118},   // the pair would end past the limit
      {std::string(5117, 'a') + "\x83\x41", 5119},
      {std::string(5116, 'a') + "#C7", 5119},         // "12345" grows the text past it
      {std::string(5117, 'a') + "#C7\x83\x41", 5119},
  };
  for (auto &c : cases) {
    std::string s = c.in;
    ExpandMsgCodes(s);
    EXPECT_EQ(s.size(), c.size);
  }
}

// Fixed-width measuring: 16 dots a character, 16 a line, plus the message's 2.
TEST(MessageSize, FixedWidthTable) {
  ScopedValue<int> sx(g_Fonts[1].m_nSpaceX, 16), sy(g_Fonts[1].m_nSpaceY, 16);
  const struct {
    std::string text;
    int w, h;
  } cases[] = {
      {"", 2, 18},
      {"A", 18, 18},
      {"AB", 34, 18},
      {"\x83\x41", 18, 18},             // a two-byte character counts once
      {"\x83\x41" "A", 34, 18},
      {"AB\x83", 50, 18},               // a trailing lone lead byte is one character
      {"A\nBCD", 50, 34},
      {"ABC\nD", 50, 34},
      {"A\n", 18, 34},                  // a text ending in a line feed has an empty last line
      {"\n\n", 2, 50},
      {std::string(600, 'A'), 511 * 16 + 2, 18},  // a line is measured up to 511 bytes
      {std::string(510, 'A') + "\x83\x41", 510 * 16 + 2, 18},  // never half a character
      {std::string(509, 'A') + "\x83\x41", 510 * 16 + 2, 18},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    int w = 0, h = 0;
    GetMsgTextSize(&w, &h, c.text);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

// Headless play makes no font and measures as drawn play's text font does: cells
// of 16 by 16 dots, 2 more ("Hello!" 98 x 18, "A\nBCD" 50 x 34, a two-byte
// character and a letter 34 x 18); afterwards the font's cells are as they were.
// A font already made keeps its own cells (10 by 12 here: "Hello!" 62 x 14).
TEST(MessageSize, HeadlessPlayMeasuresAsTheDrawnFont) {
  ScopedValue<int> sx(g_Fonts[1].m_nSpaceX, 0), sy(g_Fonts[1].m_nSpaceY, 0);
  const struct {
    std::string text;
    int w, h;
  } cases[] = {{"Hello!", 98, 18}, {"A\nBCD", 50, 34}, {"\x83\x41" "A", 34, 18}};
  {
    const cHeadlessMsgFont cells;
    for (auto &c : cases) {
      SCOPED_TRACE(c.text);
      int w = 0, h = 0;
      GetMsgTextSize(&w, &h, c.text);
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
    }
  }
  EXPECT_EQ(g_Fonts[1].m_nSpaceX, 0);
  EXPECT_EQ(g_Fonts[1].m_nSpaceY, 0);
  g_Fonts[1].m_nSpaceX = 10;
  g_Fonts[1].m_nSpaceY = 12;
  {
    const cHeadlessMsgFont cells;
    int w = 0, h = 0;
    GetMsgTextSize(&w, &h, "Hello!");
    EXPECT_EQ(w, 62);
    EXPECT_EQ(h, 14);
  }
  EXPECT_EQ(g_Fonts[1].m_nSpaceX, 10);
}

}  // namespace
