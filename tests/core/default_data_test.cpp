#include <gtest/gtest.h>

#include <filesystem>

#include "core/default_data.h"
#include "platform/window.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(DefaultData, CopiesDefaultFolderOnlyWhenTheyAgree) {
  struct Case {
    const char *name;
    bool bData, bDefault;
    int nAnswer;
    int nResult;
    size_t nBoxes;
    bool bDataAfter;
  } cases[] = {
      {"data folder already there", true, true, IDYES, 1, 0, true},
      {"neither folder", false, false, IDYES, 0, 0, false},
      {"agreed", false, true, IDYES, 1, 1, true},
      {"declined", false, true, IDNO, 0, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempCwd cwd("default_data");
    if (c.bDefault) cwd.Write("default/database/Sound.dat", "snd");
    if (c.bDefault) cwd.Write("default/System.dat", "sys");
    if (c.bData) fs::create_directories(cwd.Dir() / "data");
    SetMessageBoxScript({c.nAnswer});
    EXPECT_EQ(CreateDefaultData(nullptr), c.nResult);
    std::vector<MessageBoxRecord> boxes = GetMessageBoxLog();
    EndMessageBoxScript();
    ASSERT_EQ(boxes.size(), c.nBoxes);
    if (c.nBoxes) {
      EXPECT_EQ(boxes[0].text, "データが存在しません！デフォルトデータを作成しますか？\n");
      EXPECT_EQ(boxes[0].caption, "デフォルトデータ作成の確認");
      EXPECT_EQ(boxes[0].type, (UINT)MB_YESNO);
    }
    EXPECT_EQ(fs::exists(cwd.Dir() / "data"), c.bDataAfter);
    if (c.bDataAfter && c.bDefault && !c.bData) {
      EXPECT_TRUE(fs::exists(cwd.Dir() / "data" / "database" / "Sound.dat"));
      EXPECT_TRUE(fs::exists(cwd.Dir() / "data" / "System.dat"));
    }
  }
}

}  // namespace
