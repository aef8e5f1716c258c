// What headless runs set in the environment: the answers to the message boxes
// (QV_ANSWERS) and the number of frames to show (QV_FRAMES).
#pragma once

#include <string>
#include <vector>

// "yes,No,OK,cancel": words separated by commas, in any letter case, around
// which spaces are ignored. False with a message naming the word that is none
// of yes, no, ok and cancel. An empty text is no answers.
bool ParseAnswerScript(const char *text, std::vector<int> &answers, std::string &error);
// A whole number of frames, 0 for no limit. False with a message for anything
// else (letters, a sign, a number too large).
bool ParseFrameCount(const char *text, int &frames, std::string &error);
