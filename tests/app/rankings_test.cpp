// Rankings: places (equal values go after), registration, the .rkg file at
// its versions (written here from our own rows), the paths per play mode,
// hostile files, and the time and number texts.
#include <cstring>
#include <filesystem>

#include "app/scenes/rankings.h"
#include "core/text.h"
#include "record_bytes.h"
#include "user_file_rows.h"

namespace {

bool ReadRanking(cRanking &r, const std::vector<uint8_t> &bytes) { return ReadRankingBytes(r, bytes); }

// Ranks the values through AddEntry in the order given, with the direction set first because
// places depend on it. Fewer than 20 values leave empty places at the end of the list, which the
// tests below rely on.
cRankingList FullList(int bHigherFirst, std::initializer_list<int> values) {
  cRankingList l;
  l.m_bHigherFirst = bHigherFirst;
  for (int v : values) l.AddEntry("x", v);
  return l;
}

TEST(Ranking, EqualValuesTakeThePlaceAfter) {
  ScopedDataVersion v;
  cRankingList high = FullList(1, {900, 800, 700, 600, 500});
  // Places count from 0. 600 already stands at place 3, so an equal newcomer gets 4, while 650
  // beats it and takes 3.
  EXPECT_EQ(high.FindRank(600), 4);
  EXPECT_EQ(high.FindRank(650), 3);
  EXPECT_EQ(high.FindRank(1000), 0);
  EXPECT_EQ(high.FindRank(1), 5);  // the first empty place
  cRankingList low = FullList(0, {100, 200, 300, 400});
  // With lower values first, 400 equals the entry at place 3 and so gets place 4, which is still
  // empty here.
  EXPECT_EQ(low.FindRank(400), 4);
  EXPECT_EQ(low.FindRank(150), 1);
}

TEST(Ranking, AFullListDropsItsLastPlace) {
  ScopedDataVersion v;
  cRankingList l;
  l.m_bHigherFirst = 1;
  // Fills all 20 places with 1000, 990 and so on down to 810, so any further entry has to push one
  // out or be turned away.
  for (int i = 0; i < 20; ++i) l.AddEntry("n" + std::to_string(i), 1000 - 10 * i);
  EXPECT_EQ(l.FindRank(810), -1);  // equal to the last: no place
  l.AddEntry("late", 5);
  EXPECT_EQ(l.m_Entry.At(19).m_nValue, 810);  // nothing changed
  // 995 fits between 1000 and 990 and takes place 1. Everything below moves down one, 810 falls
  // off the end and 820 becomes the last.
  l.AddEntry("new", 995);
  ASSERT_EQ(l.m_Entry.size(), 20u);
  EXPECT_EQ(l.m_Entry.At(1).m_strName, "new");
  EXPECT_EQ(l.m_Entry.At(19).m_nValue, 820);
}

TEST(Ranking, DefaultOrdersGenres) {
  ScopedDataVersion v;
  cRanking r;
  ASSERT_EQ(r.m_List.size(), 5u);
  // Only genre 2 ranks the lower value first.
  const int higher[] = {1, 1, 0, 1, 1};
  for (int g = 0; g < 5; ++g) {
    EXPECT_EQ(r.m_List.At(g).m_bHigherFirst, higher[g]);
    EXPECT_EQ(r.m_List.At(g).m_Entry.size(), 20u);
  }
}

TEST(RankingFile, Version180WithThreeListsReadsAsFive) {
  ScopedDataVersion v;
  cRanking r;
  // Each row gives the direction, the ranked values and the number of empty places after them: 2 +
  // 18, 0 + 20 and 1 + 19 all make 20 entries.
  ASSERT_TRUE(ReadRanking(r, RankingFile(180, {{1, {50, 40}, 18}, {1, {}, 20}, {0, {3000}, 19}})));
  ASSERT_EQ(r.m_List.size(), 5u);
  EXPECT_EQ(r.m_List.At(0).m_Entry.At(1).m_nValue, 40);
  EXPECT_EQ(r.m_List.At(0).m_Entry.At(1).m_strName, "p1");
  EXPECT_EQ(r.m_List.At(2).m_bHigherFirst, 0);
  // The file holds no lists 3 and 4, so the reader has to add them, empty and with the higher
  // value first.
  for (int g : {3, 4}) {
    EXPECT_EQ(r.m_List.At(g).m_bHigherFirst, 1);
    EXPECT_EQ(r.m_List.At(g).m_Entry.size(), 20u);
    EXPECT_EQ(r.m_List.At(g).m_Entry.At(0).m_bValid, 0);
  }
}

TEST(RankingFile, OnlyOldFilesAreBroughtToFiveListsAndEntriesStayAsRead) {
  ScopedDataVersion v;
  struct CASE {
    // Up to version 180 the number of lists is brought to five, whether the file has 2 or 7. From
    // 181 on it stays as stored, even 0.
    uint32_t version;
    int nLists, nEntries;
    int nListsRead;  // lists after reading; those past the file's are default lists of 20 places
  } cases[] = {
      {100, 2, 3, 5}, {180, 7, 25, 5}, {180, 5, 20, 5}, {181, 3, 5, 3},
      {500, 6, 21, 6}, {782, 0, 0, 0}, {782, 6, 21, 6}, {782, 5, 20, 5},
  };
  for (const CASE &c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + ": " + std::to_string(c.nLists) + " lists of " + std::to_string(c.nEntries));
    // Every list is written with direction 0, so a 1 found after reading can only have been set by
    // the reader.
    std::vector<RKGLIST> lists(c.nLists, RKGLIST{0, {}, c.nEntries});
    cRanking r;
    ASSERT_TRUE(ReadRanking(r, RankingFile(c.version, lists)));
    ASSERT_EQ(r.m_List.size(), (size_t)c.nListsRead);
    for (int g = 0; g < c.nListsRead; ++g) {
      // Lists from the file keep their own length, such as 3 or 25 entries; they are neither
      // padded nor cut to 20.
      EXPECT_EQ(r.m_List.At(g).m_Entry.size(), g < c.nLists ? (size_t)c.nEntries : 20u) << g;
      // An old file's genres 3 and 4 rank the higher value first; the others keep the file's order.
      EXPECT_EQ(r.m_List.At(g).m_bHigherFirst, c.version <= 180 && g >= 3 ? 1 : 0) << g;
    }
  }
}

TEST(RankingFile, SavesAs782AndReadsBack) {
  ScopedDataVersion v;
  cRanking r;
  // List 2 ranks lower values first, yet 12345 must still come before the empty places.
  r.m_List.At(2).AddEntry("abc", 12345);
  std::vector<uint8_t> bytes = SaveBytes(r);
  // Used only for its length, since the entry names differ.
  std::vector<uint8_t> want = RankingFile(782, {{1, {}, 20}, {1, {}, 20}, {0, {12345}, 19}, {1, {}, 20}, {1, {}, 20}});
  // Our rows name entry 0 "p0": put the registered name in their place.
  cRanking back;
  ASSERT_TRUE(ReadRanking(back, bytes));
  EXPECT_EQ(back.m_List.At(2).m_Entry.At(0).m_strName, "abc");
  EXPECT_EQ(bytes.size(), want.size() + 1);  // "abc" is one byte longer than "p0"
}

TEST(RankingFile, HostileFilesAreRefusedWithTheRankingUnchanged) {
  ScopedDataVersion v;
  // Short lists keep the file small: they stay as short as the file holds them.
  std::vector<uint8_t> file = RankingFile(782, {{1, {9, 8}, 1}, {1, {}, 0}, {0, {7}, 0}, {1, {}, 0}, {1, {}, 0}});
  cRanking r;
  r.m_List.At(0).AddEntry("old", 77);
  // The saved bytes stand for the whole ranking, so one comparison at the end covers every refused
  // read.
  const std::vector<uint8_t> before = SaveBytes(r);
  // Tries every shorter length, from no bytes to one byte missing; none may pass as a complete
  // file.
  for (size_t cut = 0; cut < file.size(); ++cut)
    EXPECT_FALSE(ReadRanking(r, std::vector<uint8_t>(file.begin(), file.begin() + (long)cut))) << cut;
  for (int32_t bad : {-1, INT32_MIN, 0x7fffffff}) {
    EXPECT_FALSE(ReadRanking(r, RankingFile(782, {}, &bad))) << bad;
    std::vector<uint8_t> entries = RankingFile(782, {{1, {}, 0}});
    // The only list has no entries, so the file ends with its entry count, and that is what gets
    // overwritten.
    std::memcpy(entries.data() + entries.size() - 4, &bad, 4);
    EXPECT_FALSE(ReadRanking(r, entries)) << bad;
  }
  EXPECT_EQ(SaveBytes(r), before);
}

TEST(RankingPath, FollowsThePlayModeAndThePart) {
  ScopedDataVersion v;
  const std::string longKey = "data\\" + std::string(300, 'a') + ".";
  struct CASE {
    int mode;
    const char *key;
    int bPart, x, y;
    const char *path;  // null: no path
  } cases[] = {
      {0, "data\\lvlx\\abc.", 1, 7, 2, "user_data\\story\\abc_c007_2.rkg"},
      {0, "data\\lvlx\\abc.", 0, 7, 2, "user_data\\story\\abc.rkg"},
      {1, "data\\lvlx\\c01.", 1, 7, 2, "user_data\\challenge\\c01.rkg"},  // the suffix is story's alone
      {2, "..\\..\\x/y.", 0, 0, 0, "user_data\\free\\y.rkg"},            // both separators cut
      {3, "data\\lvlx\\abc.", 0, 0, 0, nullptr},
      {-1, "data\\lvlx\\abc.", 0, 0, 0, nullptr},
      {0, longKey.c_str(), 0, 0, 0, nullptr},
  };
  for (const CASE &c : cases) {
    // A marker text, to show that a refused path leaves the caller's string untouched.
    std::string out = "unchanged";
    bool ok = MakeRankingPath(out, c.mode, c.key, c.bPart, c.x, c.y);
    EXPECT_EQ(ok, c.path != nullptr) << c.mode << " " << c.key;
    EXPECT_EQ(out, c.path ? c.path : "unchanged");
  }
}

TEST(RankingPath, FilesGoToTheirModeFolderWholeOrNotAtAll) {
  ScopedDataVersion v;
  ScopedTempCwd cwd("ranking_files");
  // Only the story folder is made: saving does not create a missing folder, which the challenge
  // save below depends on.
  std::filesystem::create_directories("user_data/story");
  cRanking r;
  r.m_List.At(0).AddEntry("aaa", 500);
  EXPECT_TRUE(SaveRankingFile(r, 0, "data\\lvlx\\abc.", 1, 7, 2));
  EXPECT_TRUE(std::filesystem::exists("user_data/story/abc_c007_2.rkg"));
  EXPECT_FALSE(SaveRankingFile(r, 1, "data\\lvlx\\abc.", 0, 0, 0));  // no challenge folder
  EXPECT_FALSE(std::filesystem::exists("user_data/challenge"));
  cRanking back;
  // An entry the file does not have; it must be gone after loading, because a load replaces the
  // ranking and does not merge into it.
  back.m_List.At(1).AddEntry("zzz", 1);
  EXPECT_TRUE(LoadRankingFile(back, 0, "data\\lvlx\\abc.", 1, 7, 2));
  EXPECT_EQ(back.m_List.At(0).m_Entry.At(0).m_strName, "aaa");
  EXPECT_EQ(back.m_List.At(1).m_Entry.At(0).m_bValid, 0);
  // A damaged file is left on disk as it is, and the ranking starts empty.
  std::string bytes = ReadText("user_data/story/abc_c007_2.rkg");
  cwd.Write("user_data/story/abc_c007_2.rkg", bytes.substr(0, bytes.size() - 3));
  FlushPathCache();
  // The ranking still holds "aaa" from the load before. Unlike ReadRanking, which keeps the old
  // content when it refuses a file, a failed LoadRankingFile empties it.
  EXPECT_FALSE(LoadRankingFile(back, 0, "data\\lvlx\\abc.", 1, 7, 2));
  EXPECT_EQ(back.m_List.At(0).m_Entry.At(0).m_bValid, 0);
  EXPECT_EQ(ReadText("user_data/story/abc_c007_2.rkg").size(), bytes.size() - 3);
  EXPECT_FALSE(LoadRankingFile(back, 3, "data\\lvlx\\abc.", 0, 0, 0));
}

// Times are in hundredths of a second: 12345 is 123.45 seconds, so 2 minutes and 3.45 seconds.
// Minutes have at least two digits and grow past 99.
TEST(Texts, TimeText) {
  struct CASE {
    int t;
    const char *text;
  } cases[] = {{12345, "02:03.45"}, {0, "00:00.00"}, {600000, "100:00.00"}, {5999, "00:59.99"}, {6000, "01:00.00"}};
  for (const CASE &c : cases) {
    std::string s;
    TimeToText(s, c.t);
    EXPECT_EQ(s, c.text) << c.t;
  }
}

// The width counts digits without the sign and is a minimum: -7 at width 3 with zeros gives
// "-007", and 12345 at width 2 stays whole. The sign goes before the padding, and zero gets a plus
// when one is asked for.
TEST(Texts, NumberText) {
  struct CASE {
    int value, width, zero, plus;
    const char *text;
  } cases[] = {
      {42, 5, 0, 0, "   42"}, {42, 5, 1, 0, "00042"}, {0, 3, 0, 0, "  0"}, {0, 3, 0, 1, "+  0"},
      {-7, 3, 1, 0, "-007"},  {-7, 0, 0, 1, "-7"},    {12345, 2, 0, 0, "12345"}, {INT32_MIN, 0, 0, 0, "-2147483648"},
  };
  for (const CASE &c : cases) {
    std::string s;
    IntToText(s, c.value, c.width, c.zero, c.plus);
    EXPECT_EQ(s, c.text) << c.value << " " << c.width;
  }
  // The sign is not counted and 0 has one digit. INT32_MIN is included because its positive value
  // does not fit in an int32_t.
  const int digits[][2] = {{0, 1}, {9, 1}, {10, 2}, {-999, 3}, {999999, 6}, {INT32_MAX, 10}, {INT32_MIN, 10}};
  for (const auto &d : digits) EXPECT_EQ(CountDigits(d[0]), d[1]) << d[0];
}

}  // namespace
