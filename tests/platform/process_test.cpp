#include <gtest/gtest.h>

#include "platform/process.h"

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

TEST(Process, MemoryAndDiskAreConsistent) {
  MEMORYSTATUS ms;
  GlobalMemoryStatus(&ms);
  EXPECT_GT(ms.dwTotalPhys, 0u);
  EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
  EXPECT_LE(ms.dwAvailVirtual, ms.dwTotalVirtual);
  uint64_t avail = 0, total = 0, free = 0;
  ASSERT_TRUE(GetDiskFreeSpaceExA(nullptr, &avail, &total, &free));
  EXPECT_LE(avail, free);
  EXPECT_LE(free, total);
  EXPECT_FALSE(GetDiskFreeSpaceExA("no_such_folder_here\\x", &avail, nullptr, nullptr));
}

}  // namespace
