// The demo game the build makes, copied into a scratch folder so that a run
// may make its data folder there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

class DemoGame {
public:
  DemoGame() : cwd_("trace") {
    std::filesystem::path game = ToolPath("game");
    EXPECT_TRUE(std::filesystem::exists(game / "default")) << "the build makes the demo game in " << game;
    std::filesystem::create_directories(cwd_.Dir() / "game");
    std::filesystem::copy(game / "default", cwd_.Dir() / "game" / "default", std::filesystem::copy_options::recursive);
  }
  std::string Dir() const { return (cwd_.Dir() / "game").string(); }
  std::string Keys(const std::string &text) {
    cwd_.Write("keys.txt", text);
    return (cwd_.Dir() / "keys.txt").string();
  }

private:
  ScopedTempCwd cwd_;
};
