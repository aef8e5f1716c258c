/*
 * Turns two environment texts into checked values: a comma-separated list becomes message-box
 * button codes, a digit string becomes a frame count, and a bad text gives false with a message
 * quoting it.
 */
#include "app/shell/headless_env.h"

#include <climits>
#include <cstring>

#include "platform/base.h"

namespace {

const struct {
  const char *word;
  int answer;
} kAnswerWords[] = {
    {"yes", IDYES},
    {"no", IDNO},
    {"ok", IDOK},
    {"cancel", IDCANCEL},
};

std::string Trimmed(const std::string &s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool SameWord(const std::string &s, const char *word) { return strcasecmp(s.c_str(), word) == 0; }

}  // namespace

bool ParseAnswerScript(const char *text, std::vector<int> &answers, std::string &error) {
  answers.clear();
  std::string rest = text ? text : "";
  // Set but empty: no answers, every box takes its first button.
  if (Trimmed(rest).empty()) return true;
  for (;;) {
    // An empty piece counts as a word and fails: "yes," is refused, with yes already in answers.
    size_t comma = rest.find(',');
    const std::string word = Trimmed(rest.substr(0, comma));
    int answer = 0;
    for (const auto &w : kAnswerWords)
      if (SameWord(word, w.word)) answer = w.answer;
    if (!answer) {
      error = "QV_ANSWERS: \"" + word + "\" is not an answer (yes, no, ok or cancel, separated by commas)";
      return false;
    }
    answers.push_back(answer);
    if (comma == std::string::npos) return true;
    rest = rest.substr(comma + 1);
  }
}

bool ParseFrameCount(const char *text, int &frames, std::string &error) {
  const std::string s = text ? text : "";
  long long n = 0;
  // Ten digits are enough for INT_MAX (2147483647) and keep n far inside a long long. On failure
  // frames keeps its old value.
  bool ok = !s.empty() && s.size() <= 10;
  for (size_t i = 0; ok && i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') ok = false;
    n = n * 10 + (s[i] - '0');
  }
  if (!ok || n > INT_MAX) {
    error = "QV_FRAMES: \"" + s + "\" is not a number of frames (a whole number, 0 for no limit)";
    return false;
  }
  frames = (int)n;
  return true;
}
