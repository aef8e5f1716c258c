// Small helpers shared by the test executables.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs.h"

// A fresh empty folder that is the working folder for the life of the object.
class ScopedTempCwd {
public:
  explicit ScopedTempCwd(const std::string &tag) {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::path(::testing::TempDir()) / ("qv_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    FlushPathCache();
  }
  ~ScopedTempCwd() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    FlushPathCache();
  }
  const std::filesystem::path &Dir() const { return dir_; }
  // Writes a file (creating its folders) under the folder.
  void Write(const std::filesystem::path &rel, const std::string &content) {
    std::filesystem::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel, std::ios::binary) << content;
  }

private:
  std::filesystem::path old_, dir_;
};
