// System.dat: files of every layout are written here field by field from the
// version table below, independently of the record's own writer, then loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/record.h"
#include "data/database.h"
#include "data/system_data.h"

namespace {

// ---- the test's own copy of the layout ----

constexpr uint32_t kAlways = 0;
// Largest 32-bit value, so the inclusive upper test in RowPresent lets through every version for a
// row that is still in the format.
constexpr uint32_t kForever = 0xFFFFFFFF;

// One scalar of the block: a name for failure messages, the member that holds it and the versions
// that store it, both ends included. At most one of the two pointers is set, and that choice also
// gives the width in the file.
struct FIELDROW {
  const char *pszName;
  int32_t cSystemData::*pInt;  // null for a byte row or the retired switch
  uint8_t cSystemData::*pByte;
  uint32_t nFirst, nLast;
};

// The member name is given once and becomes both the text for messages and the member pointer, so
// the two cannot drift apart.
#define INT_ROW(m, first) {#m, &cSystemData::m, nullptr, first, kForever}
#define BYTE_ROW(m, first) {#m, nullptr, &cSystemData::m, first, kForever}

// Row order is the order of the values in the file, not the order in which versions added them:
// the two depth rows came with 670 yet stand behind rows from 782. A row's index is also its index
// in CONTENTS::fields, and tests use 24, 28 and 55 directly, so a row inserted above those shifts
// them.
const FIELDROW g_Rows[] = {
  INT_ROW(m_bExtraLife, 185),
  INT_ROW(m_nExtraLifeScore, kAlways),
  INT_ROW(m_bPauseHideStage, kAlways),
  INT_ROW(m_bDigitPicture, kAlways),
  INT_ROW(m_nFontFace, 205),
  INT_ROW(m_bFontCentre, 170),
  INT_ROW(m_bKeepTestPlayFlows, 113),
  INT_ROW(m_bRecordReplay, 184),
  INT_ROW(m_bTitleMenuPicture, 157),
  INT_ROW(m_bStoryLifeCarry, kAlways),
  INT_ROW(m_bStoryRetryMenu, 191),
  INT_ROW(m_bMapShowLives, 191),
  INT_ROW(m_nChallengeStages, kAlways),
  INT_ROW(m_bChallengeAllOpen, kAlways),
  INT_ROW(m_bMapShowHiScore, 167),
  INT_ROW(m_bMapShowTotal, 167),
  INT_ROW(m_bCarryStatusStory, 188),
  INT_ROW(m_bPauseRetryStory, 224),
  INT_ROW(m_bChallengeShowRecord, 167),
  INT_ROW(m_bChallengeShowTotal, 167),
  INT_ROW(m_bCarryStatusChallenge, 188),
  INT_ROW(m_bPauseRetryChallenge, 224),
  INT_ROW(m_bCarryStatusFree, 188),
  INT_ROW(m_bCarryStatusCommandLine, 192),
  INT_ROW(m_bFullColor, 187),
  BYTE_ROW(m_byTransRed, 187),
  BYTE_ROW(m_byTransGreen, 187),
  BYTE_ROW(m_byTransBlue, 187),
  INT_ROW(m_bMoveFollowsScroll, 214),
  {"retired", nullptr, nullptr, 221, 259},
  INT_ROW(m_bGrowByHitBox, 261),
  INT_ROW(m_bKeepDeadChara, 272),
  INT_ROW(m_bD3DInvincibleTint, 287),
  INT_ROW(m_nColorAnimStep, 515),
  INT_ROW(m_bPaletteCycle, 289),
  INT_ROW(m_bPauseMapStory, 757),
  INT_ROW(m_bFlowNoFrameMark, 525),
  INT_ROW(m_bEdgeSummonOld, 555),
  INT_ROW(m_bBlockProtectAlways, 637),
  INT_ROW(m_bKeySeqOld, 669),
  INT_ROW(m_bLandWhileRising, 677),
  INT_ROW(m_bMoveTimingSigned, 695),
  INT_ROW(m_nReserved696, 696),
  INT_ROW(m_bStartAllCharas, 697),
  INT_ROW(m_bWarpOld, 721),
  INT_ROW(m_bChargeAngleOld, 728),
  INT_ROW(m_bRangeByHitBox, 733),
  INT_ROW(m_bFlowMarkEarly, 744),
  INT_ROW(m_bJumpOld, 749),
  INT_ROW(m_bExprOld, 752),
  INT_ROW(m_bDamageFlowsAtOnce, 763),
  INT_ROW(m_bHarmlessTouchOnly, 763),
  INT_ROW(m_bCloneOriginFixed, 768),
  INT_ROW(m_bStraightMoveOld, 773),
  INT_ROW(m_bCeilingKeepImpact, 781),
  INT_ROW(m_bDistanceNoRefresh, 782),
  INT_ROW(m_nDepthD3D, 670),
  INT_ROW(m_nDepthDD, 670),
};
constexpr int kRowCount = (int)(sizeof(g_Rows) / sizeof(g_Rows[0]));

// Both ends count: the retired row, 221 to 259, is in a 259 file and gone from a 260 file.
bool RowPresent(const FIELDROW &r, uint32_t v) { return v >= r.nFirst && v <= r.nLast; }
// The retired row has neither pointer and so counts as four bytes, which is the room it takes in
// the files that hold it.
int RowWidth(const FIELDROW &r) { return r.pByte ? 1 : 4; }

// Everything a System.dat holds, as plain values.
struct CONTENTS {
  std::string strTitle;
  // Values of both widths are kept as int32_t and narrowed on writing. The retired row has its
  // slot too, so indexes stay equal to those of g_Rows.
  std::vector<int32_t> fields = std::vector<int32_t>(kRowCount, 0);  // one per row
  std::vector<uint8_t> carryOver, carryClear;
  // The members are filled by position from braces, so their order matters to FromRecord. In the
  // file the name comes after all the numbers of an item.
  struct ITEM { int32_t show, icon, cells, showValue, low, percent; std::string name; };
  std::vector<ITEM> items;
  std::vector<int32_t> startLife, infiniteLife;
  struct RANK { int32_t enable; std::vector<uint8_t> genre; };
  std::vector<RANK> ranking;
  std::vector<std::string> messages, sysSe;
  std::vector<int32_t> screenBgm;
  std::vector<uint8_t> screenBgmLoop;
  struct CMD { int32_t enable; std::string text; };
  std::vector<CMD> titleMenu, mapMenu, optionMenu;
  std::vector<std::string> rankModes;
  // The order here is not the file's: WriteSystemFile puts type and value first, then key and
  // text.
  struct INI { int32_t type; std::string key; int32_t value; std::string text; };
  std::vector<INI> ini;
};

// Takes a plain copy of a record, so a test can start from the defaults, change single values and
// write the result at any version. Nothing is filtered by version here; WriteSystemFile leaves out
// what the version lacks.
CONTENTS FromRecord(const cSystemData &s) {
  CONTENTS c;
  c.strTitle = s.m_strTitle;
  for (int i = 0; i < kRowCount; ++i) {
    const FIELDROW &r = g_Rows[i];
    // The retired row has no member to read and gets 0.
    c.fields[i] = r.pInt ? s.*r.pInt : r.pByte ? s.*r.pByte : 0;
  }
  c.carryOver.assign(s.m_byCarryOver.begin(), s.m_byCarryOver.end());
  c.carryClear.assign(s.m_byCarryClear.begin(), s.m_byCarryClear.end());
  for (auto &it : s.m_StatusItem)
    c.items.push_back({it.m_bShow, it.m_bIcon, it.m_nValueCells, it.m_bShowValue, it.m_nLowValue, it.m_bLowPercent, it.m_strName});
  c.startLife.assign(s.m_nStartLife.begin(), s.m_nStartLife.end());
  c.infiniteLife.assign(s.m_bInfiniteLife.begin(), s.m_bInfiniteLife.end());
  for (auto &rc : s.m_RankingConfig) c.ranking.push_back({rc.m_bEnable, {rc.m_byGenre.begin(), rc.m_byGenre.end()}});
  c.messages.assign(s.m_strMessage.begin(), s.m_strMessage.end());
  c.sysSe.assign(s.m_strSysSeFile.begin(), s.m_strSysSeFile.end());
  c.screenBgm.assign(s.m_nScreenBgm.begin(), s.m_nScreenBgm.end());
  c.screenBgmLoop.assign(s.m_byScreenBgmLoop.begin(), s.m_byScreenBgmLoop.end());
  for (auto &m : s.m_TitleMenu) c.titleMenu.push_back({m.m_bEnable, m.m_strText});
  for (auto &m : s.m_MapMenu) c.mapMenu.push_back({m.m_bEnable, m.m_strText});
  for (auto &m : s.m_OptionMenu) c.optionMenu.push_back({m.m_bEnable, m.m_strText});
  c.rankModes.assign(s.m_strRankEntryMode.begin(), s.m_strRankEntryMode.end());
  for (auto &k : s.m_IniKey) c.ini.push_back({k.m_nType, k.m_strKey, k.m_nValue, k.m_strValue});
  return c;
}

// Builds the bytes of a file by hand and remembers where its parts begin, so the damage tests can
// overwrite a count or length in place.
class cWriter {
public:
  std::vector<uint8_t> b;
  std::map<std::string, size_t> at;  // where named counts and lengths begin

  // Low byte first: 782 is 0x30E and becomes 0E 03 00 00.
  void U32(uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i))); }
  void I32(int32_t v) { U32((uint32_t)v); }
  void U8(uint8_t v) { b.push_back(v); }
  // emplace keeps the first offset when a name comes again, so a mark made in a loop points at its
  // first use.
  void Mark(const std::string &name) { at.emplace(name, b.size()); }
  void Text(const std::string &s) {
    // The length counts the closing zero: "abc" gives 4, then three letters and a zero byte. An
    // empty text is the length 1 with no bytes behind it, so 0 is not a length that occurs in a
    // good file.
    U32((uint32_t)s.size() + 1);
    if (s.empty()) return;
    b.insert(b.end(), s.begin(), s.end());
    U8(0);
  }
  void Bytes(const char *name, const std::vector<uint8_t> &v) {
    Mark(name);
    U32((uint32_t)v.size());
    b.insert(b.end(), v.begin(), v.end());
  }
  void Ints(const char *name, const std::vector<int32_t> &v) {
    Mark(name);
    U32((uint32_t)v.size());
    for (int32_t x : v) I32(x);
  }
  void Texts(const char *name, const std::vector<std::string> &v) {
    Mark(name);
    U32((uint32_t)v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      // The first text gets its own mark because its length is a separate value to damage, four
      // bytes behind the count of the list.
      if (i == 0) Mark(std::string(name) + "[0]");
      Text(v[i]);
    }
  }
  void Cmds(const char *name, const std::vector<CONTENTS::CMD> &v) {
    Mark(name);
    U32((uint32_t)v.size());
    for (auto &c : v) {
      // Each entry is a small record of its own: a count of numbers, the numbers, a count of
      // strings, the strings. Here both counts are 1.
      I32(1);
      I32(c.enable);
      I32(1);
      Text(c.text);
    }
  }
};

// A System.dat of the given version with what that version holds of c.
cWriter WriteSystemFile(uint32_t v, const CONTENTS &c) {
  cWriter w;
  w.U32(v);
  w.Mark("fields");
  int n = 0;
  // The count has to be known before the first value is written, so the table is walked twice with
  // the same test. Version 100 gives 6, version 782 gives 57.
  for (auto &r : g_Rows) n += RowPresent(r, v);
  w.I32(n);
  for (int i = 0; i < kRowCount; ++i) {
    const FIELDROW &r = g_Rows[i];
    if (!RowPresent(r, v)) continue;
    if (RowWidth(r) == 1) w.U8((uint8_t)c.fields[i]); else w.I32(c.fields[i]);
  }
  w.Mark("strings");
  w.I32(1);
  w.Text(c.strTitle);

  w.Bytes("carryOver", c.carryOver);
  if (v >= 501) w.Bytes("carryClear", c.carryClear);
  w.Mark("items");
  w.U32((uint32_t)c.items.size());
  for (auto &it : c.items) {
    // The number of integers grows with the version: 3 up to 203, 4 from 204 and 6 from 587. The
    // conditions below must add up to the same number.
    w.I32(3 + (v >= 204) + 2 * (v >= 587));
    w.I32(it.show);
    w.I32(it.icon);
    w.I32(it.cells);
    if (v >= 204) w.I32(it.showValue);
    if (v >= 587) { w.I32(it.low); w.I32(it.percent); }
    w.I32(1);
    w.Text(it.name);
  }
  w.Ints("startLife", c.startLife);
  if (v >= 191) w.Ints("infiniteLife", c.infiniteLife);
  if (v >= 186) {
    w.Mark("ranking");
    w.U32((uint32_t)c.ranking.size());
    for (size_t i = 0; i < c.ranking.size(); ++i) {
      w.I32(1);
      w.I32(c.ranking[i].enable);
      // A ranking entry has no strings, but their count of 0 is still written before the genre
      // flags.
      w.I32(0);
      // The first entry gets a name of its own, which the huge-count test looks up; the later ones
      // share a name that no test uses.
      w.Bytes(i == 0 ? "genre[0]" : "genre", c.ranking[i].genre);
    }
  }
  w.Texts("messages", c.messages);
  w.Texts("sysSe", c.sysSe);
  w.Ints("screenBgm", c.screenBgm);
  if (v >= 202) w.Bytes("screenBgmLoop", c.screenBgmLoop);
  w.Cmds("titleMenu", c.titleMenu);
  w.Cmds("mapMenu", c.mapMenu);
  w.Cmds("optionMenu", c.optionMenu);
  if (v >= 674) w.Texts("rankModes", c.rankModes);
  w.Mark("ini");
  w.U32((uint32_t)c.ini.size());
  for (auto &k : c.ini) {
    w.I32(2);
    w.I32(k.type);
    w.I32(k.value);
    w.I32(2);
    w.Text(k.key);
    w.Text(k.text);
  }
  return w;
}

// ---- loading and saving through the record ----

class SystemData : public ::testing::Test {
protected:
  uint32_t m_nData = g_DataVersion, m_nFile = g_FileVersion;
  int m_bStrip = g_bStripCR;
  cVector<cDbBgm> m_Bgm = g_Database.m_Bgm;
  void SetUp() override {
    g_DataVersion = kDataVersion;
    g_bStripCR = 1;
    // Loading turns a screen music number outside this table into 0, so the table needs room for
    // the numbers the tests store, such as the 3 in SaveAndLoadGiveTheSameBytes.
    g_Database.m_Bgm.resize(100);
  }
  void TearDown() override {
    g_Database.m_Bgm = m_Bgm;
    // Some tests edit the global record itself, for instance the low value of a status item or
    // message 16, and the next test must find the defaults again.
    g_SystemData.SetDefault();
    g_DataVersion = m_nData;
    g_FileVersion = m_nFile;
    g_bStripCR = m_bStrip;
  }
};

// Loads a whole file into s; true when it was read whole and not damaged.
bool LoadInto(cSystemData &s, const std::vector<uint8_t> &bytes) {
  cFile *f = OpenLoadBytes(bytes);
  s.Load(*f);
  // Bytes left over count as failure too. A list read at the wrong version may end early without
  // marking the file as damaged, and only the remainder would show it.
  bool ok = !f->Damaged() && f->Remaining() == 0;
  CloseFile(f);
  return ok;
}

// The version is written here because Save begins with the record's own parts. The record is not
// const: saving also repairs it, as the screen music test shows.
std::vector<uint8_t> SaveOf(cSystemData &s) {
  cFile f({}, true);
  f.WriteValue(g_DataVersion);
  s.Save(f);
  return f.Bytes();
}

// Contents whose every value tells where it came from.
CONTENTS Distinct() {
  cSystemData s;
  CONTENTS c = FromRecord(s);
  c.strTitle = "タイトル";
  for (int i = 0; i < kRowCount; ++i) c.fields[i] = RowWidth(g_Rows[i]) == 1 ? 50 + i : 1000 + i;
  return c;
}

// The texts an editor older than every text migration wrote.
std::vector<std::string> OldMessages() {
  cSystemData s;
  std::vector<std::string> m(s.m_strMessage.begin(), s.m_strMessage.end());
  // The indexes run downwards so that each erase leaves the places still to come unmoved. Eight of
  // 29 texts go, which leaves 21.
  for (int i : {24, 23, 22, 16, 15, 14, 9, 8}) m.erase(m.begin() + i);
  return m;
}

// ---- the layout ----

struct BLOCKSIZE { uint32_t nVersion; int nFields; int nBytes; };

// Expected sizes as plain numbers, so an error made alike in the test table and in the record
// still shows. At 224 there are 30 fields, three of them bytes: 27 * 4 + 3 = 111. At 260 the
// retired switch is gone, which gives 29 fields and 107 bytes.
const BLOCKSIZE g_BlockSizes[] = {
  {100, 6, 24}, {191, 24, 87}, {224, 30, 111}, {260, 29, 107}, {289, 33, 123},
  {670, 40, 151}, {756, 50, 191}, {781, 56, 215}, {782, 57, 219},
};

TEST_F(SystemData, FieldCountsAndBlockSizesPerVersion) {
  for (const BLOCKSIZE &c : g_BlockSizes) {
    int nFields = 0, nBytes = 0;
    for (auto &r : g_Rows)
      if (RowPresent(r, c.nVersion)) { ++nFields; nBytes += RowWidth(r); }
    EXPECT_EQ(nFields, c.nFields) << "test table at " << c.nVersion;
    EXPECT_EQ(nBytes, c.nBytes) << "test table at " << c.nVersion;

    cSystemData s;
    s.BuildFieldTable((int)c.nVersion);
    int nRecordBytes = 0;
    // A table entry may cover several elements, so its size is count times element size.
    for (auto &fd : s.m_Fields) nRecordBytes += fd.nCount * fd.cbSize;
    EXPECT_EQ((int)s.m_Fields.size(), c.nFields) << "record at " << c.nVersion;
    EXPECT_EQ(nRecordBytes, c.nBytes) << "record at " << c.nVersion;
  }
}

TEST_F(SystemData, SavesTheLayoutOfTheCurrentVersion) {
  cSystemData s;
  EXPECT_EQ(SaveOf(s), WriteSystemFile(kDataVersion, FromRecord(s)).b);
  CONTENTS c = Distinct();
  // List lengths that differ from the defaults, 3 flags, 30 messages and 7 genres, must come back
  // unchanged: the reader goes by the counts in the file.
  c.carryOver = {1, 2, 3};
  c.messages.push_back("余分");
  c.ranking.at(1).genre = {1, 0, 1, 1, 0, 1, 1};
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(kDataVersion, c).b));
  EXPECT_EQ(SaveOf(s), WriteSystemFile(kDataVersion, c).b);
}

TEST_F(SystemData, SaveAndLoadGiveTheSameBytes) {
  cSystemData a;
  a.m_strTitle = "デモ";
  a.m_nScreenBgm.At(0) = 3;
  // An empty name where the default has a text takes the form with length 1 and no bytes through
  // both directions.
  a.m_StatusItem.At(2).m_strName = "";
  a.m_strSysSeFile.At(16) = "se\\cursor.wav";
  a.m_IniKey.At(8).m_strValue = "lvlx\\a.lvlx";
  std::vector<uint8_t> first = SaveOf(a);
  cSystemData b;
  ASSERT_TRUE(LoadInto(b, first));
  EXPECT_EQ(SaveOf(b), first);
}

TEST_F(SystemData, ACurrentFileRunsNoMigration) {
  CONTENTS c = Distinct();
  // The lists are cut below their default lengths. A migration or a fill-up would lengthen them,
  // so unchanged sizes show that neither took place. The filler text is not used, since the resize
  // shortens.
  c.messages.resize(3, "短い");
  c.mapMenu.resize(1);
  c.ini.resize(2);
  cSystemData s;
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(kDataVersion, c).b));
  EXPECT_EQ(s.m_strMessage.size(), 3u);
  EXPECT_EQ(s.m_MapMenu.size(), 1u);
  EXPECT_EQ(s.m_IniKey.size(), 2u);
  EXPECT_EQ(s.m_bDistanceNoRefresh, c.fields[55]);
}

// Every field that a version holds lands in its member; the lists behind
// the block are found where the version puts them.
TEST_F(SystemData, OlderFilesPlaceEveryFieldOfTheirVersion) {
  // Mostly the versions at which a row or a list appears or ends, where an off-by-one in a version
  // test would show.
  const uint32_t versions[] = {100, 113, 157, 167, 170, 184, 185, 187, 188, 191, 192, 202, 205, 214, 221, 224, 240,
                               259, 260, 261, 272, 287, 289, 501, 515, 525, 555, 587, 616, 637, 669, 670, 674, 677,
                               695, 696, 697, 721, 728, 733, 744, 749, 752, 756, 757, 763, 768, 773, 781, 782};
  for (uint32_t v : versions) {
    CONTENTS c = Distinct();
    cSystemData s;
    ASSERT_TRUE(LoadInto(s, WriteSystemFile(v, c).b)) << v;
    EXPECT_EQ(s.m_strTitle, "タイトル");
    for (int i = 0; i < kRowCount; ++i) {
      const FIELDROW &r = g_Rows[i];
      // Fields the version lacks get their values from defaults or migrations and are checked
      // elsewhere. The retired row has no member to compare.
      if (!RowPresent(r, v) || (!r.pInt && !r.pByte)) continue;
      int32_t got = r.pInt ? s.*r.pInt : s.*r.pByte;
      EXPECT_EQ(got, c.fields[i]) << r.pszName << " at version " << v;
    }
    // The file already holds all ten switches whatever its version, so a migration that added one
    // without looking for its key would make eleven.
    EXPECT_EQ(s.m_IniKey.size(), 10u) << v;
  }
}

TEST_F(SystemData, Version100HoldsSixScalarsInOrder) {
  cWriter w = WriteSystemFile(100, Distinct());
  int32_t block[6];
  // Skips the four bytes of the field count. The copy relies on the test running on a
  // little-endian machine, as the file is.
  std::memcpy(block, w.b.data() + w.at["fields"] + 4, sizeof(block));
  EXPECT_EQ(w.at["strings"] - w.at["fields"], 4u + 24u);
  cSystemData s;
  ASSERT_TRUE(LoadInto(s, w.b));
  EXPECT_EQ(s.m_nExtraLifeScore, block[0]);
  EXPECT_EQ(s.m_bPauseHideStage, block[1]);
  EXPECT_EQ(s.m_bDigitPicture, block[2]);
  EXPECT_EQ(s.m_bStoryLifeCarry, block[3]);
  EXPECT_EQ(s.m_nChallengeStages, block[4]);
  EXPECT_EQ(s.m_bChallengeAllOpen, block[5]);
  // A list the version lacks must leave no trace in the file, not even a count, and so no mark.
  for (const char *absent : {"carryClear", "infiniteLife", "ranking", "screenBgmLoop", "rankModes"})
    EXPECT_EQ(w.at.count(absent), 0u) << absent;
}

TEST_F(SystemData, RetiredSwitchOnlyBetween221And259) {
  CONTENTS c = Distinct();
  cSystemData s240, s260;
  // The 240 file holds 1029 for the retired row. The reader has to step over those four bytes, or
  // the string count behind the block would be read from the wrong place.
  ASSERT_TRUE(LoadInto(s240, WriteSystemFile(240, c).b));
  ASSERT_TRUE(LoadInto(s260, WriteSystemFile(260, c).b));
  EXPECT_EQ(s240.m_bMoveFollowsScroll, c.fields[28]);
  EXPECT_EQ(s260.m_bMoveFollowsScroll, c.fields[28]);
  // Neither file has the hit-box switch: the migration gives it.
  EXPECT_EQ(s240.m_bGrowByHitBox, 1);
  EXPECT_EQ(s260.m_bGrowByHitBox, 1);
  EXPECT_EQ(s240.m_bKeepDeadChara, 0);
}

// ---- the migrations ----

TEST_F(SystemData, Version100TextsAndMenusReachTheirPlaces) {
  cSystemData fresh;
  CONTENTS c = FromRecord(fresh);
  c.messages = OldMessages();
  ASSERT_EQ(c.messages.size(), 21u);
  // The menu as it was with three entries. The autosave entry has to be inserted at index 1, which
  // moves the other two back.
  c.mapMenu = {{1, "セーブ"}, {1, "もどる"}, {1, "タイトルへ"}};
  cSystemData s;
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(100, c).b));
  // 21 old texts and 8 inserted ones. The places checked one by one are those that OldMessages
  // removed.
  ASSERT_EQ(s.m_strMessage.size(), 29u);
  EXPECT_EQ(s.m_strMessage.At(8), "残りHP");
  EXPECT_EQ(s.m_strMessage.At(9), "残りSP");
  EXPECT_EQ(s.m_strMessage.At(14), "オートセーブＯＮ");
  EXPECT_EQ(s.m_strMessage.At(15), "オートセーブＯＦＦ");
  EXPECT_EQ(s.m_strMessage.At(16), "保存先が不明です！一度は「セーブ」して下さい！");
  EXPECT_EQ(s.m_strMessage.At(22), "マップへ戻る");
  EXPECT_EQ(s.m_strMessage.At(23), "リトライ");
  EXPECT_EQ(s.m_strMessage.At(24), "マップへ戻る");
  // The old texts move round the inserted ones into the present table.
  EXPECT_EQ(s.m_strMessage, fresh.m_strMessage);
  ASSERT_EQ(s.m_MapMenu.size(), 4u);
  EXPECT_EQ(s.m_MapMenu.At(1).m_strText, "オートセーブ");
  EXPECT_EQ(s.m_MapMenu.At(1).m_bEnable, 1);
  EXPECT_EQ(s.m_MapMenu.At(3).m_strText, "タイトルへ");
}

TEST_F(SystemData, Version100CarryOverFlagsGetTheirInsertedGroups) {
  CONTENTS c = FromRecord(cSystemData());
  // A 7 marks each old flag, so the inserted ones stand out: 0 at index 9, 0 at 15 and 1 at 18.
  // That makes 25 out of 22 with the old order kept.
  c.carryOver.assign(22, 7);
  cSystemData s;
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(100, c).b));
  const cVector<uint8_t> want = {7, 7, 7, 7, 7, 7, 7, 7, 7, 0, 7, 7, 7, 7, 7, 0, 7, 7, 1, 7, 7, 7, 7, 7, 7};
  EXPECT_EQ(s.m_byCarryOver, want);
  EXPECT_EQ(s.m_byCarryClear, cVector<uint8_t>(25, 0));
}

TEST_F(SystemData, Version100StatusItemsShowValuesAndLowGauges) {
  CONTENTS c = FromRecord(cSystemData());
  // The file has items 0 to 2. Item 3 is added on loading and still gets the percent setting,
  // while item 4 keeps its constructed values.
  c.items.resize(3);
  cSystemData s;
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(100, c).b));
  ASSERT_EQ(s.m_StatusItem.size(), 5u);
  EXPECT_EQ(s.m_StatusItem.At(0).m_bShowValue, 1);
  EXPECT_EQ(s.m_StatusItem.At(2).m_nLowValue, 33);
  EXPECT_EQ(s.m_StatusItem.At(3).m_bLowPercent, 1);
  EXPECT_EQ(s.m_StatusItem.At(4).m_bShowValue, 0);  // a new item as constructed
  EXPECT_EQ(s.m_StatusItem.At(4).m_nLowValue, 0);
}

TEST_F(SystemData, Version180RankingsHaveFiveGenresWithoutHpAndSp) {
  cSystemData s;
  // Version 180 has no ranking list, so nothing of the copied rankings is written. What is checked
  // is what loading gives the record by itself.
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(180, FromRecord(s)).b));
  for (int i = 0; i < 4; ++i) {
    const cVector<uint8_t> &g = s.m_RankingConfig.At(i).m_byGenre;
    ASSERT_EQ(g.size(), 5u) << i;
    EXPECT_EQ(g.At(3), 0);
    EXPECT_EQ(g.At(4), 0);
  }
  EXPECT_EQ(s.m_RankingConfig.At(0).m_byGenre.At(2), 1);
}

TEST_F(SystemData, Version250IniSwitchesReachThePresentOrder) {
  cSystemData fresh;
  CONTENTS c = FromRecord(fresh);
  // Five switches in the order of that time. The missing ones have to be put between them, and
  // Direct3D comes to the front with value 1, where a new project has 2.
  c.ini = {{0, "WindowMode", 0, ""}, {0, "Bpp", 0, ""}, {0, "VSync", 3, ""}, {0, "ShowFps", 1, ""}, {1, "FreeStage", 0, ""}};
  cSystemData s;
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(250, c).b));
  ASSERT_EQ(s.m_IniKey.size(), 10u);
  EXPECT_EQ(s.m_IniKey.At(0).m_strKey, "Direct3D");
  EXPECT_EQ(s.m_IniKey.At(0).m_nValue, 1);
  EXPECT_EQ(s.m_IniKey.At(3).m_nValue, 2);  // VSync 3 is lowered
  for (int i = 1; i < 10; ++i) {
    EXPECT_EQ(s.m_IniKey.At(i).m_strKey, fresh.m_IniKey.At(i).m_strKey) << i;
    EXPECT_EQ(s.m_IniKey.At(i).m_nType, fresh.m_IniKey.At(i).m_nType) << i;
  }
}

// A version, a switch that files of this version do not store, and the value it must have after
// loading.
struct SWITCHCASE { uint32_t nVersion; int32_t cSystemData::*pMember; int32_t nWant; };

// Switches the migrations give to files that lack them.
const SWITCHCASE g_SwitchCases[] = {
  {600, &cSystemData::m_bBlockProtectAlways, 1},
  {616, &cSystemData::m_bBlockProtectAlways, 1},
  {620, &cSystemData::m_bBlockProtectAlways, 0},
  {186, &cSystemData::m_bFullColor, 0},
  {186, &cSystemData::m_bPaletteCycle, 1},   // no full colour: the palette cycles
  {100, &cSystemData::m_nFontFace, 60},
  {100, &cSystemData::m_bTitleMenuPicture, 0},
  {100, &cSystemData::m_bExtraLife, 1},
  {190, &cSystemData::m_bStoryRetryMenu, 0},
  {223, &cSystemData::m_bPauseRetryStory, 0},
  {514, &cSystemData::m_nColorAnimStep, 16},
  {669, &cSystemData::m_nDepthDD, 2},
  {695, &cSystemData::m_nReserved696, 1},
  {756, &cSystemData::m_bPauseMapStory, 0},
  {781, &cSystemData::m_bDistanceNoRefresh, 1},
  {780, &cSystemData::m_bCeilingKeepImpact, 1},
};

TEST_F(SystemData, MigrationsGiveOlderProjectsTheirBehaviour) {
  for (const SWITCHCASE &k : g_SwitchCases) {
    cSystemData s;
    // Distinct gives the switch a value, but the writer leaves it out at this version, so the
    // wanted number cannot come from the file. For m_bBlockProtectAlways, stored from 637 on, 600
    // and 616 give 1 and 620 gives 0.
    ASSERT_TRUE(LoadInto(s, WriteSystemFile(k.nVersion, Distinct()).b)) << k.nVersion;
    EXPECT_EQ(s.*k.pMember, k.nWant) << "version " << k.nVersion;
  }
  cSystemData s;
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(186, Distinct()).b));
  // Version 186 is just too old for the transparent colour (187), the infinite lives (191) and the
  // loop flags (202), so all three come from loading.
  EXPECT_EQ(s.m_byTransGreen, 177);
  EXPECT_EQ(s.m_bInfiniteLife, (cVector<int32_t>{0, 0, 0, 1}));
  EXPECT_EQ(s.m_byScreenBgmLoop, cVector<uint8_t>(4, 1));
}

TEST_F(SystemData, FullColourProjectGetsNoPaletteCycle) {
  CONTENTS c = Distinct();
  c.fields[24] = 1;  // m_bFullColor
  cSystemData s;
  // 288 is the last version without the palette switch but does store the full colour flag, so the
  // value has to be worked out from the flag in the file. Without full colour the same step gives
  // 1.
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(288, c).b));
  EXPECT_EQ(s.m_bPaletteCycle, 0);
}

TEST_F(SystemData, FilesBefore674KeepTheRegistrationModeTexts) {
  cSystemData fresh, s;
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(673, Distinct()).b));
  EXPECT_EQ(s.m_strRankEntryMode, fresh.m_strRankEntryMode);
}

TEST_F(SystemData, SavingAnOldFileWritesEveryList) {
  cSystemData s;
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(100, FromRecord(cSystemData())).b));
  std::vector<uint8_t> saved = SaveOf(s);
  cSystemData t;
  ASSERT_TRUE(LoadInto(t, saved));
  EXPECT_EQ(t.m_byCarryClear.size(), 25u);
  EXPECT_EQ(t.m_RankingConfig.size(), 4u);
  EXPECT_EQ(t.m_strRankEntryMode.size(), 4u);
  EXPECT_EQ(t.m_byScreenBgmLoop.size(), 4u);
  // Saving the reloaded record must give identical bytes. The file is now of the current version,
  // so a second load must not change anything more.
  EXPECT_EQ(SaveOf(t), saved);
}

// ---- repairs and refusals ----

TEST_F(SystemData, ScreenMusicOutsideTheTableBecomesNone) {
  // With five entries the valid numbers are 0 to 4. The list below tries the first number past the
  // end, a negative one, the last valid one and the largest integer.
  g_Database.m_Bgm.resize(5);
  CONTENTS c = Distinct();
  c.screenBgm = {5, -1, 4, 0x7FFFFFFF};
  cSystemData s;
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(kDataVersion, c).b));
  EXPECT_EQ(s.m_nScreenBgm, (cVector<int32_t>{0, 0, 4, 0}));
  // Set directly in the record, past the check made on loading, so this reaches the check on
  // saving.
  s.m_nScreenBgm.At(2) = -7;
  cSystemData t;
  ASSERT_TRUE(LoadInto(t, SaveOf(s)));
  EXPECT_EQ(s.m_nScreenBgm.At(2), 0);  // clamped before saving
  EXPECT_EQ(t.m_nScreenBgm.At(2), 0);
}

TEST_F(SystemData, TooFewSystemSoundsArePaddedToSeventeen) {
  CONTENTS c = Distinct();
  c.sysSe = {"a.wav", "b.wav"};
  cSystemData s;
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(kDataVersion, c).b));
  ASSERT_EQ(s.m_strSysSeFile.size(), (size_t)kSystemSoundCount);
  EXPECT_EQ(s.m_strSysSeFile.At(1), "b.wav");
  EXPECT_EQ(s.m_strSysSeFile.At(16), "");
}

// Every play mode finds its ranking setting, also after a file that held fewer,
// and an older file read into the same record afterwards migrates them.
TEST_F(SystemData, TooFewRankingSettingsAreFilledWithTheDefaults) {
  cSystemData defaults;
  CONTENTS c = Distinct();
  c.ranking.resize(1);
  // Three of the five flags are set, hence the 3 expected from GetRankingGenreNum(0) below.
  c.ranking[0] = {1, {1, 0, 1, 0, 1}};
  cSystemData s;
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(kDataVersion, c).b));
  ASSERT_EQ(s.m_RankingConfig.size(), 4u);
  EXPECT_EQ(s.GetRankingGenreNum(0), 3);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(s.GetRankingGenreNum(i), defaults.GetRankingGenreNum(i)) << i;
  c.ranking.clear();
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(kDataVersion, c).b));
  ASSERT_EQ(s.m_RankingConfig.size(), 4u);
  ASSERT_TRUE(LoadInto(s, WriteSystemFile(180, FromRecord(defaults)).b));
  ASSERT_EQ(s.m_RankingConfig.size(), 4u);
  EXPECT_EQ(s.m_RankingConfig.At(3).m_byGenre.size(), 5u);
}

TEST_F(SystemData, EveryTruncatedFileIsRefused) {
  // The four versions differ in layout: 100 has the fewest parts, 240 the retired switch, 587 the
  // six-number status items, and the current one every list. Each cut from zero bytes to one byte
  // short is tried.
  for (uint32_t v : {100u, 240u, 587u, kDataVersion}) {
    std::vector<uint8_t> whole = WriteSystemFile(v, Distinct()).b;
    for (size_t n = 0; n < whole.size(); ++n) {
      cSystemData s;
      EXPECT_FALSE(LoadInto(s, std::vector<uint8_t>(whole.begin(), whole.begin() + (long)n))) << v << " cut at " << n;
    }
  }
}

// Where a count or length is overwritten with 0xFFFFFFFF.
const char *const g_HugeCountPlaces[] = {
  "fields", "strings", "carryOver", "carryClear", "items", "startLife", "infiniteLife", "ranking", "genre[0]",
  "messages", "messages[0]", "sysSe", "screenBgm", "screenBgmLoop", "titleMenu", "mapMenu", "optionMenu",
  "rankModes", "rankModes[0]", "ini",
};

TEST_F(SystemData, HugeCountsAreRefusedWithoutAllocating) {
  cWriter w = WriteSystemFile(kDataVersion, Distinct());
  for (const char *place : g_HugeCountPlaces) {
    // Checked first because at[] would add an unknown name with offset 0, and the test would then
    // damage the version number instead of the count.
    ASSERT_EQ(w.at.count(place), 1u) << place;
    std::vector<uint8_t> bad = w.b;
    std::memset(bad.data() + w.at[place], 0xFF, 4);
    cSystemData s;
    EXPECT_FALSE(LoadInto(s, bad)) << place;
  }
}

// A value written over four bytes at a marked place, with a name for the failure message. The
// field count 58 is one more than version 782 has, and the length 0 is impossible because even an
// empty text has length 1.
struct DAMAGECASE { const char *pszName; const char *pszPlace; uint32_t nValue; };

const DAMAGECASE g_DamageCases[] = {
  {"more fields than the version has", "fields", 58},
  {"two strings", "strings", 2},
  {"a text of length 0", "messages[0]", 0},
  {"a count beyond the file", "sysSe", 100000},
};

TEST_F(SystemData, ImpossibleValuesAreRefused) {
  cWriter w = WriteSystemFile(kDataVersion, Distinct());
  for (const DAMAGECASE &k : g_DamageCases) {
    std::vector<uint8_t> bad = w.b;
    std::memcpy(bad.data() + w.at[k.pszPlace], &k.nValue, 4);
    cSystemData s;
    EXPECT_FALSE(LoadInto(s, bad)) << k.pszName;
  }
  std::vector<uint8_t> newer = w.b;
  // Only the low byte changes: 0x30E, 782, becomes 0x30F. A file newer than the program is refused
  // although the rest of it is intact.
  newer[0] = 0x0F;  // version 783
  cSystemData s;
  EXPECT_FALSE(LoadInto(s, newer));
}

// ---- defaults ----

TEST_F(SystemData, DefaultsOfANewProject) {
  cSystemData s;
  int nCarried = 0;
  for (uint8_t b : s.m_byCarryOver) nCarried += b != 0;
  EXPECT_EQ(s.m_byCarryOver.size(), 25u);
  EXPECT_EQ(nCarried, 9);
  cVector<uint8_t> clear(25, 0);
  // Only flags 11 and 12 are set when a project is new.
  clear.At(11) = clear.At(12) = 1;
  EXPECT_EQ(s.m_byCarryClear, clear);
  EXPECT_EQ(s.m_TitleMenu.size(), 7u);
  EXPECT_EQ(cCmd::GetCmdCount(s.m_TitleMenu), 7);
  ASSERT_EQ(s.m_OptionMenu.size(), 6u);
  // The last option entry has no text but is enabled, so an empty text does not mean a disabled
  // entry.
  EXPECT_EQ(s.m_OptionMenu.At(5).m_strText, "");
  EXPECT_EQ(s.m_OptionMenu.At(5).m_bEnable, 1);
  ASSERT_EQ(s.m_strMessage.size(), 29u);
  EXPECT_EQ(s.m_strMessage.At(22), "マップへ戻る");
  EXPECT_EQ(s.m_strMessage.At(24), "マップへ戻る");
  EXPECT_EQ(s.m_strMessage.At(21), "リトライ");
  EXPECT_EQ(s.m_strMessage.At(23), "リトライ");
  EXPECT_EQ(s.GetRankingGenreNum(3), 0);
  for (int m = 0; m < 3; ++m) EXPECT_EQ(s.GetRankingGenreNum(m), 5);
  EXPECT_EQ(s.m_strSysSeFile.size(), 17u);
  EXPECT_EQ(s.m_nStartLife, (cVector<int32_t>{5, 5, 5, 99}));
  EXPECT_EQ(s.m_nFontFace, 60);
  EXPECT_EQ(s.m_nChallengeStages, 40);
  EXPECT_EQ(s.m_bDistanceNoRefresh, 0);
  // The built-in texts are Shift-JIS.
  EXPECT_EQ(s.m_StatusItem.At(4).m_strName, "\x90\x6c");
  EXPECT_EQ(s.m_strMessage.At(21), "\x83\x8a\x83\x67\x83\x89\x83\x43");
}

TEST_F(SystemData, DefaultIniSwitches) {
  // In list order, since the switches are compared by index and not looked up by key.
  struct { const char *key; int type, value; } want[10] = {
    {"Direct3D", 0, 2}, {"WindowMode", 0, 0}, {"Bpp", 0, 0}, {"VSync", 0, 2}, {"D3D_FontCache", 0, 0},
    {"DD_FontCache", 0, 1}, {"DD_VideoStretch", 0, 0}, {"ShowFps", 0, 1}, {"FreeStage", 1, 0}, {"English", 0, 0},
  };
  cSystemData s;
  ASSERT_EQ(s.m_IniKey.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(s.m_IniKey.At(i).m_strKey, want[i].key);
    EXPECT_EQ(s.m_IniKey.At(i).m_nType, want[i].type);
    EXPECT_EQ(s.m_IniKey.At(i).m_nValue, want[i].value);
    EXPECT_EQ(s.m_IniKey.At(i).m_strValue, "");
  }
}

TEST_F(SystemData, WritesTheDemoGamesSystemFile) {
  std::string path = ::testing::TempDir() + "System.dat";
  ASSERT_EQ(WriteDefaultSystemData(path.c_str(), "デモ"), 1);
  cSystemData s;
  ASSERT_EQ(s.LoadFile(path.c_str()), 1);
  EXPECT_EQ(g_FileVersion, kDataVersion);
  EXPECT_EQ(s.m_strTitle, "デモ");
  cSystemData fresh;
  fresh.m_strTitle = "デモ";
  // Comparing the saved bytes covers every stored value at once: the written file differs from a
  // new record in its title alone.
  EXPECT_EQ(SaveOf(s), SaveOf(fresh));
}

// ---- the screens' accessors ----

TEST_F(SystemData, GetCmdNumCountsEnabledEntries) {
  cVector<cCmd> list(4);
  list.At(1).m_bEnable = 0;
  // GetCmdNum turns the n-th enabled entry into its index in the list. With entry 1 disabled, the
  // enabled ones are 0, 2 and 3. A number out of range gives 0, which is also the answer for the
  // first entry, so a caller cannot tell the two apart.
  struct { int n, want; } cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 0}, {-1, 0}};
  for (auto &k : cases) EXPECT_EQ(GetCmdNum(k.n, list), k.want) << k.n;
  EXPECT_EQ(cCmd::GetCmdCount(list), 3);
}

TEST_F(SystemData, RankingGenresOfADisabledModeAreNone) {
  cSystemData s;
  s.m_RankingConfig.At(1).m_bEnable = 0;
  // Two flags set, so the enabled mode 2 counts 2. Mode 1 keeps its flags but counts none while it
  // is disabled.
  s.m_RankingConfig.At(2).m_byGenre = {1, 0, 0, 1, 0};
  EXPECT_EQ(s.GetRankingGenreNum(1), 0);
  EXPECT_EQ(s.GetRankingGenreNum(2), 2);
}

TEST_F(SystemData, IsStatusLowByValueAndByPercent) {
  // IsStatusLow reads the global record, so the limits are changed there; TearDown puts the
  // defaults back.
  cStatusItem &hp = g_SystemData.m_StatusItem.At(2);
  hp.m_nLowValue = 0;
  hp.m_bLowPercent = 0;
  EXPECT_EQ(IsStatusLow(2, 0, 10), 1);
  EXPECT_EQ(IsStatusLow(2, -3, 10), 1);
  EXPECT_EQ(IsStatusLow(2, 1, 10), 0);
  hp.m_nLowValue = 33;
  hp.m_bLowPercent = 1;
  // The limit is 33 percent, inclusive. 99 of 300 is exactly 33 and low; 100 of 300 is 33.3 and
  // not low, so the percentage must not be cut to a whole number before comparing. With a maximum
  // of 0, only the negative value counts as low.
  struct { int value, max, want; } cases[] = {
    {99, 300, 1}, {100, 300, 0}, {0, 300, 1}, {0, 0, 0}, {5, 0, 0}, {-5, 0, 1},
  };
  for (auto &k : cases) EXPECT_EQ(IsStatusLow(2, k.value, k.max), k.want) << k.value << "/" << k.max;
}

struct DRAWN { int x, y, w, h; std::string text; int nCalls = 0; };
DRAWN s_Drawn;
// Stands in for the font drawing and notes the last call. It does not touch the surface, which is
// why the test can pass nullptr, and it copies the text, so the caller's buffer may go away.
void RecordBox(DDSURFACEDATA *, int x, int y, int w, int h, const char *text) {
  s_Drawn.x = x, s_Drawn.y = y, s_Drawn.w = w, s_Drawn.h = h, s_Drawn.text = text;
  ++s_Drawn.nCalls;
}

TEST_F(SystemData, MessageWindowsAreCentredAndFramed) {
  // The longer of messages 23 and 24 has six characters, plus one cell for the frame: 7 * 16 =
  // 112, and 320 - 56 = 264. Without a frame it is 96 wide, giving 272. With no messages the frame
  // cell alone remains, giving 320 - 8 = 312.
  EXPECT_EQ(GetMessageWindowX(320, 23, 2, 1), 264);
  EXPECT_EQ(GetMessageWindowX(320, 23, 2, 0), 272);
  EXPECT_EQ(GetMessageWindowX(320, 23, 0, 1), 312);

  // The fixture does not restore this pointer, so the test does it at its end. The checks in
  // between are EXPECT, which carry on after a failure and let that line be reached.
  auto pfnOld = g_pfnDrawFontBox;
  g_pfnDrawFontBox = RecordBox;
  s_Drawn = {};
  DrawMessageWindow(nullptr, 264, 200, 23, 0, 1);
  // A window of no messages must not reach the drawing function at all.
  EXPECT_EQ(s_Drawn.nCalls, 0);
  DrawMessageWindow(nullptr, 264, 200, 23, 2, 1);
  EXPECT_EQ(s_Drawn.nCalls, 1);
  EXPECT_EQ(s_Drawn.w, 7 * 16);
  EXPECT_EQ(s_Drawn.h, 2 * 16);
  EXPECT_EQ(s_Drawn.text, " リトライ\n マップへ戻る\n");
  // A percent sign has to come through unchanged, which it would not if the message were used as a
  // format string. The width is 4 cells of 16 although the characters are half-width ones.
  g_SystemData.m_strMessage.At(16) = "100%";
  DrawMessageWindow(nullptr, 0, 0, 16, 1, 0);
  EXPECT_EQ(s_Drawn.w, 4 * 16);
  EXPECT_EQ(s_Drawn.text, "100%\n");
  g_pfnDrawFontBox = pfnOld;
}

}  // namespace
