// The story slots and Challenge.dat on disk: names, whole writes, checked
// reads that change nothing when refused, the slot list, and the lives rules;
// and the box that tells of any of the player's saves that failed (a slot,
// Challenge.dat, the options, a ranking).
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "app/scenes/option_data.h"
#include "app/scenes/rankings.h"
#include "app/scenes/story_slots.h"
#include "data/system_data.h"
#include "platform/window.h"
#include "record_bytes.h"
#include "user_file_rows.h"

namespace fs = std::filesystem;

namespace {

class SaveFiles : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories("user_data/story");
    fs::create_directories("user_data/challenge");
    g_SaveSlots.assign(kStorySlots, cSaveSlot());
    g_SystemData.m_nChallengeStages = 3;
  }
  void TearDown() override {
    g_SystemData.m_nChallengeStages = m_nChallenges;
    g_SystemData.m_bInfiniteLife = m_Infinite;
    g_SystemData.m_nStartLife = m_Start;
    g_SaveSlots.assign(kStorySlots, cSaveSlot());
  }
  ScopedDataVersion m_Version;
  ScopedTempCwd m_Cwd{"save_files"};
  int32_t m_nChallenges = g_SystemData.m_nChallengeStages;
  cVector<int32_t> m_Infinite = g_SystemData.m_bInfiniteLife, m_Start = g_SystemData.m_nStartLife;
};

TEST_F(SaveFiles, SlotNamesCountFromOne) {
  const std::pair<int, const char *> names[] = {
      {0, "user_data\\story\\Story01.dat"}, {9, "user_data\\story\\Story10.dat"}, {98, "user_data\\story\\Story99.dat"}};
  for (const auto &n : names) {
    std::string s;
    MakeSlotFileName(s, n.first);
    EXPECT_EQ(s, n.second);
  }
}

TEST_F(SaveFiles, ASavedSlotIsListedWithItsDate) {
  cSaveData sd;
  sd.m_nScore = 77;
  ASSERT_TRUE(sd.SaveSlot(9));
  EXPECT_TRUE(fs::exists("user_data/story/Story10.dat"));
  EXPECT_EQ(g_SaveSlots.At(9).m_bUsed, 1);
  EXPECT_NE(g_SaveSlots.At(9).m_Time.wYear, 0);
  cVector<cSaveSlot> list(kStorySlots);
  LoadSlotList(list);
  EXPECT_EQ(list.At(9).m_bUsed, 1);
  EXPECT_EQ(list.At(9).m_Time.wMinute, sd.m_Time.wMinute);
  EXPECT_EQ(list.At(8).m_bUsed, 0);  // no file
}

TEST_F(SaveFiles, SlotsOutsideTheListOrAFailedWriteChangeNothing) {
  cSaveData sd;
  EXPECT_FALSE(sd.SaveSlot(-1));
  EXPECT_FALSE(sd.SaveSlot(99));
  fs::remove_all("user_data/story");
  FlushPathCache();
  SYSTEMTIME before = sd.m_Time;
  EXPECT_FALSE(sd.SaveSlot(3));
  EXPECT_EQ(g_SaveSlots.At(3).m_bUsed, 0);
  EXPECT_EQ(sd.m_Time.wYear, before.wYear);
  EXPECT_FALSE(fs::exists("user_data/story"));
}

// A slot, Challenge.dat, Option.dat or a ranking file that could not be written is told
// in a box, not only in the report log: what was being saved, its file and the system's
// reason, and, when there was a file, that it is as it was (a slot's box says that the
// slot is as it was either way: an empty one stays empty). The file keeps every byte; a
// folder in its place stays with what it holds, and where there was nothing, nothing is
// made. A file that is written shows no box.
TEST_F(SaveFiles, AFailedSaveIsToldInABoxAndTheFileKeepsEveryByte) {
  const std::vector<uint8_t> ours = OldSave(782);
  const std::string held(ours.begin(), ours.end());
  const char *kKept = u8"ファイルの内容は変わっていません。";
  const struct {
    const char *file;  // below the working folder
    bool (*save)(cSaveData &);
    const char *first;  // the box's first line
    const char *last;   // its last line when a file was there
    bool bLastAlways;   // said when there was none too
  } files[] = {
      {"user_data/story/Story02.dat", [](cSaveData &sd) { return sd.SaveSlot(1); }, u8"スロット 2 の保存に失敗しました。",
       u8"スロットの内容は変わっていません。", true},
      {"user_data/challenge/Challenge.dat", [](cSaveData &sd) { return sd.SaveChallenge(); },
       u8"チャレンジの記録の保存に失敗しました。", kKept, false},
      {"user_data/Option.dat",
       [](cSaveData &) {
         cOptionData o;
         return SaveOptionFile(o, "user_data\\Option.dat");
       },
       u8"オプションの保存に失敗しました。", kKept, false},
      {"user_data/challenge/c01.rkg",
       [](cSaveData &) {
         cRanking r;
         return SaveRankingFile(r, 1, "data\\lvlx\\c01.", 0, 0, 0);
       },
       u8"ランキングの保存に失敗しました。", kKept, false},
  };
  const struct {
    const char *name;
    bool bFolder;        // a folder stands in the file's place
    bool bNoFile;        // nothing stands there
    int nErrno;          // given by the write's last step (0: none)
    const char *reason;  // null: written, no box
  } rows[] = {
      {"a full disk", false, false, ENOSPC, "No space left on device"},
      {"a read-only disk", false, false, EROFS, "Read-only file system"},
      {"a full disk, no file before", false, true, ENOSPC, "No space left on device"},
      {"a folder in its place", true, false, 0, "Is a directory"},
      {"written", false, false, 0, nullptr},
  };
  ScopedMessageBoxScript boxes;
  for (const auto &file : files) {
    std::string windowsPath = file.file;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    for (const auto &row : rows) {
      SCOPED_TRACE(std::string(file.file) + ": " + row.name);
      fs::remove_all(file.file);
      if (row.bFolder)
        m_Cwd.Write(std::string(file.file) + "/kept.txt", "kept");
      else if (!row.bNoFile)
        m_Cwd.Write(file.file, held);
      FlushPathCache();
      g_SaveSlots.assign(kStorySlots, cSaveSlot());
      FsFaults fault;
      if (row.nErrno) {
        fault.beforeCommit = [](const char *) { return false; };
        fault.commitErrno = row.nErrno;
      }
      SetFsFaults(fault);
      const size_t nBoxes = GetMessageBoxLog().size();
      cSaveData sd;
      const bool bSaved = file.save(sd);
      ResetFsFaults();
      EXPECT_EQ(bSaved, row.reason == nullptr);
      if (&file == &files[0]) {
        EXPECT_EQ(g_SaveSlots.At(1).m_bUsed, row.reason ? 0 : 1);
      }
      if (!row.reason) {
        EXPECT_EQ(GetMessageBoxLog().size(), nBoxes);
        continue;
      }
      ASSERT_EQ(GetMessageBoxLog().size(), nBoxes + 1);
      const bool bLast = (!row.bNoFile && !row.bFolder) || file.bLastAlways;
      EXPECT_EQ(SJISToUTF8(GetMessageBoxLog().back().text), std::string(file.first) + "\n" + windowsPath + ": " +
                                                                 row.reason + (bLast ? "\n" + std::string(file.last) : ""));
      if (row.bFolder)
        EXPECT_EQ(ReadText(std::string(file.file) + "/kept.txt"), "kept");
      else if (row.bNoFile)
        EXPECT_FALSE(fs::exists(file.file));
      else
        EXPECT_EQ(ReadText(file.file), held);
    }
  }
}

TEST_F(SaveFiles, LoadSlotTakesTheSlotAndItsLives) {
  g_SystemData.m_bInfiniteLife = cVector<int32_t>{0, 0, 0, 0};
  g_SystemData.m_nStartLife = cVector<int32_t>{4, 6, 5, 9};
  cSaveData sd;
  sd.m_nSlot = 2;  // the file was saved from slot 3 and copied to slot 6
  sd.m_nLife = kUnlimitedLives;
  sd.m_nTotalScore = 1234;
  ASSERT_TRUE(sd.SaveSlot(5));
  cSaveData game;
  ASSERT_EQ(game.LoadSlot(5), 1);
  EXPECT_EQ(game.m_nSlot, 5);
  EXPECT_EQ(game.m_nLife, 4);
  EXPECT_EQ(game.m_nTotalScore, 1234);
  g_SystemData.m_bInfiniteLife.At(0) = 1;
  ASSERT_EQ(game.LoadSlot(5), 1);
  EXPECT_EQ(game.m_nLife, kUnlimitedLives);
  EXPECT_EQ(game.m_nStartLife, kUnlimitedLives);
  EXPECT_EQ(game.LoadSlot(7), 0);  // no file
  EXPECT_EQ(game.LoadSlot(99), 0);
}

TEST_F(SaveFiles, ADamagedSlotIsRefusedAndLeftOnDisk) {
  cSaveData sd;
  ASSERT_TRUE(sd.SaveSlot(0));
  const std::string whole = ReadText("user_data/story/Story01.dat");
  m_Cwd.Write("user_data/story/Story01.dat", whole.substr(0, whole.size() - 1));
  FlushPathCache();
  cSaveData game;
  game.m_nScore = 31;
  const std::vector<uint8_t> before = SaveBytes(game);
  EXPECT_EQ(game.LoadSlot(0), 0);
  EXPECT_EQ(SaveBytes(game), before);
  cVector<cSaveSlot> list(kStorySlots);
  LoadSlotList(list);
  EXPECT_EQ(list.At(0).m_bUsed, 1);  // the player's game, even damaged: not free
  EXPECT_EQ(ReadText("user_data/story/Story01.dat").size(), whole.size() - 1);
}

// Every slot file there is listed as used and shows a date: the one its head
// holds, else that of a reset save, which holds no time (0000/00/00 00:00),
// and never that of the slot listed before it. Continuing a slot that cannot
// be read says why, and the file stays as it is.
TEST_F(SaveFiles, EverySlotFileIsListedAsUsedWithADateAndContinuingADamagedOneSaysSo) {
  const std::vector<uint8_t> ours = OldSave(782);
  const std::string damaged = u8"user_data\\story\\Story03.dat の読み込みに失敗しました。";
  const std::string newer = u8"user_data\\story\\Story03.dat は新しいバージョンのプログラムで保存されたファイルのため、"
                            u8"読み込めません。\nファイルはそのまま残します。";
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
    bool bOwnDate;
    std::string box;  // empty: it loads
  } rows[] = {
      {"a sound file", ours, true, ""},
      {"an old version's file", OldSave(165), true, ""},
      {"damaged in its lists", std::vector<uint8_t>(ours.begin(), ours.end() - 1), true, damaged},
      {"damaged before its date", std::vector<uint8_t>(ours.begin(), ours.begin() + 30), false, damaged},
      {"empty", {}, false, damaged},
      {"of a newer program", WithVersion(ours, 783), false, newer},
      {"random bytes", NoiseFile(8539, 0xa8d307a0), false, damaged},
  };
  m_Cwd.Write("user_data/story/Story01.dat", std::string(ours.begin(), ours.end()));
  ScopedMessageBoxScript boxes;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string bytes(row.bytes.begin(), row.bytes.end());
    m_Cwd.Write("user_data/story/Story03.dat", bytes);
    FlushPathCache();
    cVector<cSaveSlot> list(kStorySlots);
    LoadSlotList(list);
    EXPECT_EQ(list.At(0).m_Time.wMinute, 7);
    EXPECT_EQ(list.At(1).m_bUsed, 0);  // no file
    ASSERT_EQ(list.At(2).m_bUsed, 1);
    const SYSTEMTIME &t = list.At(2).m_Time;
    const int date[] = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute};
    const int expected[] = {row.bOwnDate ? 2026 : 0, row.bOwnDate ? 12 : 0, row.bOwnDate ? 15 : 0,
                            row.bOwnDate ? 13 : 0, row.bOwnDate ? 7 : 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(date[i], expected[i]) << i;
    cSaveData game;
    const size_t nBoxes = GetMessageBoxLog().size();
    EXPECT_EQ(game.LoadSlot(2), row.box.empty() ? 1 : 0);
    if (row.box.empty()) {
      EXPECT_EQ(GetMessageBoxLog().size(), nBoxes);
    } else {
      ASSERT_EQ(GetMessageBoxLog().size(), nBoxes + 1);
      EXPECT_EQ(SJISToUTF8(GetMessageBoxLog().back().text), row.box);
    }
    EXPECT_EQ(ReadText("user_data/story/Story03.dat"), bytes);
  }
}

// A slot larger than a save may be is still the player's: listed as used
// with its date, and continuing it says it is too large.
TEST_F(SaveFiles, ASlotTooLargeToLoadIsListedWithItsDate) {
  const std::vector<uint8_t> ours = OldSave(782);
  m_Cwd.Write("user_data/story/Story01.dat", std::string(ours.begin(), ours.end()));
  fs::resize_file("user_data/story/Story01.dat", kMaxSaveFileBytes + 1);  // sparse
  FlushPathCache();
  cVector<cSaveSlot> list(kStorySlots);
  LoadSlotList(list);
  ASSERT_EQ(list.At(0).m_bUsed, 1);
  EXPECT_EQ(list.At(0).m_Time.wMinute, 7);
  ScopedMessageBoxScript boxes;
  cSaveData game;
  EXPECT_EQ(game.LoadSlot(0), 0);
  ASSERT_EQ(GetMessageBoxLog().size(), 1u);
}

// The bytes this process has read from files so far.
uint64_t BytesReadByProcess() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t n = 0;
  while (io >> key >> n)
    if (key == "rchar:") return n;
  ADD_FAILURE() << "no read count";
  return 0;
}

// The list needs each slot's date alone: large slots are not read whole.
TEST_F(SaveFiles, TheListReadsTheHeadsOfLargeSlotsNotTheirLists) {
  const std::vector<uint8_t> ours = OldSave(782);
  for (const char *file : {"user_data/story/Story01.dat", "user_data/story/Story02.dat"}) {
    m_Cwd.Write(file, std::string(ours.begin(), ours.end()));
    fs::resize_file(file, 8u << 20);  // sparse: the lists run on into a long tail
  }
  FlushPathCache();
  cVector<cSaveSlot> list(kStorySlots);
  const uint64_t nBefore = BytesReadByProcess();
  LoadSlotList(list);
  const uint64_t nRead = BytesReadByProcess() - nBefore;
  EXPECT_EQ(list.At(0).m_Time.wMinute, 7);
  EXPECT_EQ(list.At(1).m_Time.wMinute, 7);
  EXPECT_LT(nRead, 1u << 20);  // two files of 8 MiB each
}

TEST_F(SaveFiles, ChallengeFileAfterAClear) {
  g_SystemData.m_bInfiniteLife = cVector<int32_t>{0, 0, 0, 0};
  g_SystemData.m_nStartLife = cVector<int32_t>{4, 6, 5, 9};
  cSaveData sd;
  EXPECT_EQ(sd.LoadChallenge(), 0);  // no file yet
  sd.Normalize();
  sd.m_nStageNo = 1;
  sd.m_nStageScore = 250;
  sd.m_nLife = kUnlimitedLives;
  sd.AddChallengeClear();
  ASSERT_TRUE(sd.SaveChallenge());
  cSaveData back;
  ASSERT_EQ(back.LoadChallenge(), 1);
  ASSERT_EQ(back.m_ChallengeRecord.size(), 3u);
  EXPECT_EQ(back.m_ChallengeRecord.At(0).m_bClear, 1);
  EXPECT_EQ(back.m_ChallengeRecord.At(0).m_nBest, 250);
  EXPECT_EQ(back.m_nChallengeStage, 2);
  EXPECT_EQ(back.m_nLife, 6);
  // A damaged Challenge.dat: refused, the record unchanged, the file kept.
  const std::string whole = ReadText("user_data/challenge/Challenge.dat");
  m_Cwd.Write("user_data/challenge/Challenge.dat", whole.substr(0, 40));
  FlushPathCache();
  const std::vector<uint8_t> before = SaveBytes(back);
  EXPECT_EQ(back.LoadChallenge(), 0);
  EXPECT_EQ(SaveBytes(back), before);
  EXPECT_EQ(ReadText("user_data/challenge/Challenge.dat").size(), 40u);
}

}  // namespace

namespace {

TEST(StageParts, TheNextPartIsItsNewestVersion) {
  ScopedDataVersion v;
  ScopedTempCwd cwd("next_part");
  cwd.Write("data/lvlx/boss-2.lvlx_780", "x");
  cwd.Write("data/lvlx/boss-2.lvlx_782", "x");
  cwd.Write("data/lvlx/boss-3.lvlx_700", "x");
  std::string out = "none";
  EXPECT_EQ(MakeNextPartPath(out, "data\\lvlx\\boss.", 2), 1);
  EXPECT_EQ(out, "data\\lvlx\\boss-2.lvlx_782");
  EXPECT_EQ(MakeNextPartPath(out, "data\\lvlx\\boss.", 3), 1);
  EXPECT_EQ(out, "data\\lvlx\\boss-3.lvlx_700");
  out = "none";
  EXPECT_EQ(MakeNextPartPath(out, "data\\lvlx\\boss.", 4), 0);
  EXPECT_EQ(MakeNextPartPath(out, "", 2), 0);
  EXPECT_EQ(out, "none");
}

}  // namespace
