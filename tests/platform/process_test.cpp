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

TEST(Process, MemoryIsConsistent) {
  MEMORYSTATUS ms;
  GlobalMemoryStatus(&ms);
  EXPECT_GT(ms.dwTotalPhys, 0u);
  EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
  EXPECT_LE(ms.dwAvailVirtual, ms.dwTotalVirtual);
}

}  // namespace
