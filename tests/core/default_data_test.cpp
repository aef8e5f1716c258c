/*
 * Runs CreateDefaultData on small folders and checks its result, the boxes it shows and what is
 * left on disk. Each case works in its own temporary working directory, with the answer to the
 * question box scripted before the call and the boxes read from the log after it. Copy failures
 * and a second running instance are played by a hook that the platform's file layer calls before
 * it copies an entry. That hook is shared state, so it is set before the call and reset before the
 * next case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/default_data.h"
#include "platform/fs.h"
#include "platform/window.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The question appears only when data is missing and default is there to copy from. With data
// already there the result is 1 and with neither folder it is 0, both without a box.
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
    ScopedMessageBoxScript script({c.nAnswer});
    EXPECT_EQ(CreateDefaultData(nullptr), c.nResult);
    std::vector<MessageBoxRecord> boxes = GetMessageBoxLog();
    ASSERT_EQ(boxes.size(), c.nBoxes);
    if (c.nBoxes) {
      EXPECT_EQ(boxes[0].text, "データが存在しません！デフォルトデータを作成しますか？\n");
      EXPECT_EQ(boxes[0].caption, "デフォルトデータ作成の確認");
      EXPECT_EQ(boxes[0].type, (UINT)MB_YESNO);
    }
    EXPECT_EQ(fs::exists(cwd.Dir() / "data"), c.bDataAfter);
    // Only the agreed case gets here; Sound.dat, one folder down, shows that the copy takes
    // subfolders too.
    if (c.bDataAfter && c.bDefault && !c.bData) {
      EXPECT_TRUE(fs::exists(cwd.Dir() / "data" / "database" / "Sound.dat"));
      EXPECT_TRUE(fs::exists(cwd.Dir() / "data" / "System.dat"));
    }
  }
}

// What happens while default\ is being copied: the copy fails at an entry, and
// another instance in the same folder makes its own data\ first.
struct CopyScript {
  int nFailAt = -1;          // the entry at which the copy fails; -1: never
  int nOtherInstanceAt = -1; // the entry before which another instance makes data\; -1: never
  int nEntry = 0;
};
CopyScript s_Script;

// Returning false fails the copy at this entry. With the script {2, 1} entry 0 passes, the other
// instance's data appears before entry 1, and entry 2 fails.
bool BeforeCopyEntry(const char *) {
  int n = s_Script.nEntry++;
  if (n == s_Script.nOtherInstanceAt) {
    fs::create_directory("data");
    std::ofstream("data/System.dat") << "theirs";
  }
  return n != s_Script.nFailAt;
}

struct ScopedCopyScript {
  explicit ScopedCopyScript(const CopyScript &script) {
    // Assigning the whole script also sets nEntry back to 0, so each case counts its entries
    // afresh.
    s_Script = script;
    FsFaults faults;
    faults.beforeCopyEntry = BeforeCopyEntry;
    SetFsFaults(faults);
  }
  ~ScopedCopyScript() { ResetFsFaults(); }
};

TEST(DefaultData, FailedCopyRemovesNothingItDidNotMake) {
  const std::string mine = "default/System.dat";
  struct Case {
    const char *name;
    bool bFileNamedData;
    CopyScript script;
    // 1 means that a data folder stands at the end, whoever made it: the other instance's counts
    // even when this copy failed.
    int nResult;
    size_t nBoxes;
    const char *dataSystemDat;  // what data\System.dat holds afterwards; null: no data\ folder
  } cases[] = {
      {"copy fails midway", false, {2, -1}, 0, 1, nullptr},
      {"file named data stays", true, {-1, -1}, 0, 1, nullptr},
      {"another instance's folder stays when the copy fails", false, {2, 1}, 1, 1, "theirs"},
      {"another instance's folder is not replaced by a whole copy", false, {-1, 1}, 1, 1, "theirs"},
      {"whole copy", false, {-1, -1}, 1, 1, "sys"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempCwd cwd("default_data_fault");
    cwd.Write("default/database/Sound.dat", "snd");
    cwd.Write("default/database/Picture.dat", "pic");
    cwd.Write("default/System.dat", "sys");
    if (c.bFileNamedData) cwd.Write("data", "the player's own file");
    ScopedCopyScript copy(c.script);
    ScopedMessageBoxScript script({IDYES});
    EXPECT_EQ(CreateDefaultData(nullptr), c.nResult);
    std::vector<MessageBoxRecord> boxes = GetMessageBoxLog();
    ASSERT_EQ(boxes.size(), c.nBoxes);
    if (c.bFileNamedData) {
      // The one box here is an error with only OK, not the yes/no question, because a plain file
      // holds the name data.
      EXPECT_EQ(boxes[0].type, (UINT)(MB_OK | MB_ICONERROR));
      EXPECT_NE(boxes[0].text.find("data"), std::string::npos);
      EXPECT_EQ(ReadText(cwd.Dir() / "data"), "the player's own file");
    } else if (c.dataSystemDat) {
      EXPECT_EQ(ReadText(cwd.Dir() / "data" / "System.dat"), c.dataSystemDat);
    } else {
      EXPECT_FALSE(fs::exists(cwd.Dir() / "data"));
    }
    // Only what was there before (and what the other instance made) is left.
    std::vector<std::string> names;
    for (const fs::directory_entry &e : fs::directory_iterator(cwd.Dir())) names.push_back(e.path().filename());
    // directory_iterator gives no fixed order, so the names are sorted before the exact
    // comparison, which would also catch a half-made copy left under another name.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> withData{"data", "default"}, withoutData{"default"};
    EXPECT_EQ(names, (c.bFileNamedData || c.dataSystemDat) ? withData : withoutData);
    EXPECT_EQ(ReadText(cwd.Dir() / mine), "sys");
  }
}

// A copy cut short by a full disk says so, so that the box can name the disk.
TEST(DefaultData, AFullDiskIsGivenAsTheReason) {
  ScopedTempCwd cwd("default_data_full");
  cwd.Write("default/System.dat", "sys");
  FsFaults faults;
  faults.beforeCopyEntry = [](const char *) { return false; };
  faults.copyEntryErrno = ENOSPC;
  SetFsFaults(faults);
  ScopedMessageBoxScript script({IDYES});
  int nErrno = 0;
  EXPECT_EQ(CreateDefaultData(nullptr, &nErrno), 0);
  ResetFsFaults();
  EXPECT_EQ(nErrno, ENOSPC);
  EXPECT_FALSE(fs::exists(cwd.Dir() / "data"));
}

}  // namespace
