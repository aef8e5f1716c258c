/*
 * Table-driven checks of two text parsers: ParseAnswerScript, which turns a comma-separated list
 * of button names into message-box ids, and ParseFrameCount, which turns a text into a frame
 * limit.
 */
#include <gtest/gtest.h>

#include "app/shell/headless_env.h"
#include "platform/base.h"

namespace {

TEST(HeadlessEnv, AnswersInAnyLetterCase) {
  const struct {
    const char *text;
    bool bOk;
    std::vector<int> answers;
  } cases[] = {
      {"yes", true, {IDYES}},
      {"YES,No,oK,Cancel", true, {IDYES, IDNO, IDOK, IDCANCEL}},
      {" yes , no ", true, {IDYES, IDNO}},
      {"", true, {}},
      {"yesterday", false, {}},
      {"yes,,no", false, {}},
      {"yes,maybe", false, {}},
      {"yes,", false, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<int> answers;
    std::string error;
    EXPECT_EQ(ParseAnswerScript(c.text, answers, error), c.bOk);
    if (c.bOk) {
      EXPECT_EQ(answers, c.answers);
    } else {
      // rfind with position 0 can match only at the very start, so this checks a prefix; the rest
      // of the message is free to change.
      EXPECT_EQ(error.rfind("QV_ANSWERS: ", 0), 0u) << error;
    }
  }
}

TEST(HeadlessEnv, FramesAreAWholeNumber) {
  const struct {
    const char *text;
    bool bOk;
    int nFrames;
  } cases[] = {
      {"0", true, 0},
      {"3", true, 3},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"99999999999999999999", false, 0},
      {"abc", false, 0},
      {"3x", false, 0},
      {"-1", false, 0},
      {" 3", false, 0},
      {"", false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at -1, which no accepted row expects, so a parser that returned true without storing
    // a count would fail the comparison below.
    int frames = -1;
    std::string error;
    EXPECT_EQ(ParseFrameCount(c.text, frames, error), c.bOk);
    if (c.bOk) {
      EXPECT_EQ(frames, c.nFrames);
    } else {
      EXPECT_EQ(error, std::string("QV_FRAMES: \"") + c.text + "\" is not a number of frames (a whole number, 0 for no limit)");
    }
  }
}

}  // namespace
