#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "test_support.h"

namespace {

TEST(Process, VersionNeedsItsSizeField) {
  OSVERSIONINFOA info = {};
  EXPECT_FALSE(GetVersionExA(&info));
  info.dwOSVersionInfoSize = 148;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, (DWORD)VER_PLATFORM_LINUX);
  EXPECT_GT(info.dwMajorVersion, 0u);
  EXPECT_NE(info.szCSDVersion[0], '\0');
  EXPECT_STRNE(GetSystemName(), "");
}

TEST(Process, MemoryIsConsistent) {
  MEMORYSTATUS ms;
  GlobalMemoryStatus(&ms);
  EXPECT_GT(ms.dwTotalPhys, 0u);
  EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
  EXPECT_LE(ms.dwAvailVirtual, ms.dwTotalVirtual);
}

std::string s_Logged;

// The log takes Shift-JIS lines: the lock's name, which holds Japanese, reaches a
// terminal as it is spelt.
TEST(Process, ALockThatCannotBeMadeIsNamedReadably) {
  ScopedTempCwd cwd("instance_lock");
  std::filesystem::create_directory(cwd.Dir() / u8".ゲーム.lock");  // a folder in its way
  s_Logged.clear();
  SetPlatformLog([](const char *text) { s_Logged = text; });
  HANDLE h = CreateMutexA(nullptr, FALSE, "ゲーム");
  SetPlatformLog(nullptr);
  EXPECT_EQ(GetLastError(), 0u);  // no lock: the program runs without the rule
  ReleaseMutex(h);
  const std::string logged = SJISToUTF8(s_Logged);
  EXPECT_NE(logged.find(u8"the instance lock .ゲーム.lock cannot be made"), std::string::npos) << logged;
  EXPECT_NE(logged.find("Is a directory"), std::string::npos) << logged;
}

}  // namespace
