/*
 * Checks how block, chara and item definitions, and the common palette that holds them, are saved,
 * loaded, repaired and inherited. The layout rows are a second description of the field blocks;
 * they are compared with the definitions' own tables and also used to write files of older
 * versions. Most tests send a record through SaveBytes and LoadBytes and look at what returns, so
 * repairs made on either side show up. Inheritance reads the global palettes, so tests that touch
 * them hold a ScopedPalette, just as ScopedDataVersion guards the version.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "data/common_palette.h"
#include "data/project_links.h"
#include "flow/flow_labels.h"
#include "flow_rows.h"
#include "record_bytes.h"
#include "test_support.h"

namespace {

// The test's own copies of the definitions' layouts, in file order: member, bytes
// per element, elements, first version. Each body's one string is its name.
const std::vector<LAYOUTROW<cEdBlock>> g_BlockRows = {
    LAYOUT_ROW(cEdBlock, m_bySrcKind, 1, 1, 0),
    LAYOUT_ROW(cEdBlock, m_sSrcIndex, 2, 1, 0),
    LAYOUT_ROW(cEdBlock, m_byCondMode, 1, 1, 0),
    LAYOUT_ROW(cEdBlock, m_byCondOnce, 1, 1, 0),
    LAYOUT_ROW(cEdBlock, m_sGraphic, 2, 1, 0),
    LAYOUT_ROW(cEdBlock, m_byGraphicKind, 1, 1, 0),
    LAYOUT_ROW(cEdBlock, m_sGraphicRow, 2, 1, 0),
    LAYOUT_ROW(cEdBlock, m_byLayer, 1, 1, 0),
    LAYOUT_ROW(cEdBlock, m_byHidden, 1, 1, 0),
    LAYOUT_ROW(cEdBlock, m_bySpecialIconShow, 1, 1, 0),
    LAYOUT_ROW(cEdBlock, m_sSpecialIcon, 2, 1, 0),
    LAYOUT_ROW(cEdBlock, m_byHitMode, 1, 1, 0),
    LAYOUT_ROW(cEdBlock, m_cExemptGroup, 1, 1, 0),
    LAYOUT_ROW(cEdBlock, m_byEffect, 1, 1, 0),
    LAYOUT_ROW(cEdBlock, m_nEffectX, 4, 1, 0),
    LAYOUT_ROW(cEdBlock, m_byItemKind, 1, 1, 0),
    LAYOUT_ROW(cEdBlock, m_sItemIndex, 2, 1, 0),
    LAYOUT_ROW(cEdBlock, m_byProtected, 1, 1, 0),
};

// Fields with a first version stand in the middle of the block, not at its end. A file of 167
// lacks six of the 53 rows, and the fields behind each gap move up, so the order here matters as
// much as the sizes.
const std::vector<LAYOUTROW<cEdChara>> g_CharaRows = {
    LAYOUT_ROW(cEdChara, m_bySrcKind, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_sSrcIndex, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_byCondMode, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byCondOnce, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byFacing, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_cCloneCount, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_sCloneXBase, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_sCloneXStep, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_sCloneYBase, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_sCloneYStep, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_byCloneXMirror, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byCloneYMirror, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_sGraphic, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_byGraphicKind, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_sGraphicRow, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_sAnimeSet, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_byZ, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byTransparent, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_sCharaEffect, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_byCharaEffectMode, 1, 1, 196),
    LAYOUT_ROW(cEdChara, m_byCharaEffectLoop, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_sDeathEffect, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_byDeathEffectMode, 1, 1, 196),
    LAYOUT_ROW(cEdChara, m_byMarkShow, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_sMark, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_byControl, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byPlayerNo, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byGroup, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byCid, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byFly, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byFixedFacing, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byInvincible, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byInvincibleBlink, 1, 1, 285),
    LAYOUT_ROW(cEdChara, m_byBlockChara, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byGiant, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_bySyncScroll, 1, 1, 210),
    LAYOUT_ROW(cEdChara, m_bySightShape, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_bySight, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_nMhp, 4, 1, 0),
    LAYOUT_ROW(cEdChara, m_nMsp, 4, 1, 0),
    LAYOUT_ROW(cEdChara, m_sStop, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_byHitRange, 1, 1, 201),
    LAYOUT_ROW(cEdChara, m_nPower, 4, 1, 0),
    LAYOUT_ROW(cEdChara, m_cImp, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_sAttackEffect, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_nDef, 4, 1, 168),
    LAYOUT_ROW(cEdChara, m_byImpd, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_nGetsc, 4, 1, 0),
    LAYOUT_ROW(cEdChara, m_bySpare, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byGroupLink, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_sGroupNo, 2, 1, 0),
    LAYOUT_ROW(cEdChara, m_byActiveArea, 1, 1, 0),
    LAYOUT_ROW(cEdChara, m_byActivation, 1, 1, 0),
};

// These 17 rows have first version 0, so the item's field block has the same shape in old and new
// files.
const std::vector<LAYOUTROW<cEdItem>> g_ItemRows = {
    LAYOUT_ROW(cEdItem, m_bySrcKind, 1, 1, 0),
    LAYOUT_ROW(cEdItem, m_sSrcIndex, 2, 1, 0),
    LAYOUT_ROW(cEdItem, m_byCondMode, 1, 1, 0),
    LAYOUT_ROW(cEdItem, m_byCondOnce, 1, 1, 0),
    LAYOUT_ROW(cEdItem, m_sSpare1, 2, 1, 0),
    LAYOUT_ROW(cEdItem, m_sSpare2, 2, 1, 0),
    LAYOUT_ROW(cEdItem, m_sGraphic, 2, 1, 0),
    LAYOUT_ROW(cEdItem, m_byGraphicKind, 1, 1, 0),
    LAYOUT_ROW(cEdItem, m_sGraphicRow, 2, 1, 0),
    LAYOUT_ROW(cEdItem, m_byZ, 1, 1, 0),
    LAYOUT_ROW(cEdItem, m_byHidden, 1, 1, 0),
    LAYOUT_ROW(cEdItem, m_bySpecialIconShow, 1, 1, 0),
    LAYOUT_ROW(cEdItem, m_sSpecialIcon, 2, 1, 0),
    LAYOUT_ROW(cEdItem, m_byTakePicture, 1, 1, 0),
    LAYOUT_ROW(cEdItem, m_byTakeKind, 1, 1, 0),
    LAYOUT_ROW(cEdItem, m_byGiant, 1, 1, 0),
    LAYOUT_ROW(cEdItem, m_sSound, 2, 1, 0),
};

// A definition's field block by the rows and its name, as a file of nVersion holds them.
template <class R>
cBytes &WriteDefHead(cBytes &out, const std::vector<LAYOUTROW<R>> &rows, const R &r, uint32_t nVersion) {
  // The 1 is the string count. The stream is returned so that callers can append the position and
  // the lists straight after the name.
  return WriteFieldBlock(out, rows, r, nVersion).I32(1).Str(r.m_strName);
}

// The global palette emptied to its start-up state for one test, and restored.
struct ScopedPalette {
  // Member initialisers run before the constructor body, so both copies are taken before the
  // palette is emptied.
  cCommonPalette saved = g_CommonPalette;
  STAGEPALETTE stage = g_StagePalette;
  // The stage palette is remembered but not emptied; a test that needs one sets it itself.
  ScopedPalette() { g_CommonPalette = cCommonPalette(); }
  ~ScopedPalette() {
    g_CommonPalette = saved;
    // The stage palette holds pointers, and PaletteItems aims one at a local vector, so the old
    // value must return when the test ends.
    g_StagePalette = stage;
  }
};

cCond SomeCond() {
  cCond c;
  c.m_byKind = 1;
  c.m_sIndex = 12;
  c.m_nValue = 3;
  return c;
}

cEdBlock SampleBlock() {
  cEdBlock b;
  b.m_sX = 7;
  b.m_sY = -2;
  b.m_strName = "ブロック";
  b.m_Conds.push_back(SomeCond());
  b.m_byCondMode = 1;
  // The graphic must not be 0: such a block loses its hit mode and protection on the way through a
  // file, and the sample would no longer cover them.
  b.m_sGraphic = 12;
  b.m_byGraphicKind = 3;
  b.m_byLayer = 1;
  b.m_bySpecialIconShow = 1;
  b.m_sSpecialIcon = 16;
  b.m_byHitMode = 2;
  b.m_cExemptGroup = 3;
  b.m_byEffect = 4;
  b.m_nEffectX = -30;
  b.m_byProtected = 1;
  // One set flag makes the stored flag list differ from the default. Tests that place this block
  // in a palette clear the flags first.
  b.m_InheritFlags.At(10) = 1;
  return b;
}

cEdFlow SomeFlow(uint8_t id) {
  cEdFlow f;
  // The id tells the flows apart after loading, which TestPlayFlowsAreRemoved needs to see which
  // one is left.
  f.m_byId = id;
  f.m_byTrigger = FLOWTRIGGER_DAMAGED;
  cEdFlowCmd c;
  c.m_byKind = FLOWCMD_JUMP;
  c.m_nParam.assign(5, 2);
  // A flow left entirely at its defaults is removed as empty; the trigger and this command keep
  // the sample flows in the list.
  f.m_Cmd.push_back(c);
  return f;
}

cEdChara SampleChara() {
  cEdChara c;
  c.m_sX = 3;
  c.m_sY = 4;
  c.m_nItemLink = -1;
  c.m_strName = "敵";
  c.m_byFacing = 1;
  c.m_cCloneCount = 2;
  c.m_sCloneXStep = 32;
  c.m_sGraphic = 5;
  // This member and the next four belong to fields that joined the layout after the first version,
  // so the round trip at 782 covers them with values of their own.
  c.m_byCharaEffectMode = 2;
  c.m_byInvincibleBlink = 1;
  c.m_bySyncScroll = 1;
  c.m_byHitRange = 3;
  c.m_nDef = 77;
  c.m_nMhp = 999999;
  c.m_cImp = -20;
  c.m_byActivation = 2;
  c.m_Conds.push_back(SomeCond());
  c.m_Flows.push_back(SomeFlow(1));
  c.m_Flows.push_back(SomeFlow(2));
  return c;
}

cEdItem SampleItem() {
  cEdItem i;
  i.m_strName = "コイン";
  i.m_sSpare1 = 11;
  i.m_sSpare2 = -11;
  i.m_sGraphic = 2;
  i.m_byTakeKind = 1;
  i.m_byGiant = 3;
  cEdFlowCmd c;
  c.m_byList = 1;
  c.m_byKind = 7;  // ステータスの操作
  c.m_nParam.assign(18, 1);
  i.m_Cmds.push_back(c);
  return i;
}

// A record's body as it stands in a file, without the version word.
std::vector<uint8_t> BodyOf(cRecord &r) {
  std::vector<uint8_t> b = SaveBytes(r);
  // The first four bytes are the version word. It stands once at the start of a file, so a record
  // placed inside another one must come without it.
  return std::vector<uint8_t>(b.begin() + 4, b.end());
}

template <class T>
void ExpectRoundTrip(T r) {
  std::vector<uint8_t> first = SaveBytes(r);
  T back;
  // Starts at 1 so that the 0 expected below proves two things: LoadBytes has set it, and loading
  // used up the last byte.
  size_t remaining = 1;
  ASSERT_TRUE(LoadBytes(back, first, &remaining));
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(SaveBytes(back), first);
  // A shortened file must be refused, not loaded with its missing part left at defaults.
  ExpectEveryTruncationRefused<T>(first);
}

TEST(Definitions, EveryDefinitionRoundTripsAt782) {
  ScopedDataVersion v;
  ScopedPalette p;
  ExpectRoundTrip(SampleBlock());
  ExpectRoundTrip(SampleChara());
  ExpectRoundTrip(SampleItem());
}

// The count rises by one at 168, 201, 210 and 285 and by two at 196, from 47 to 53. Versions on
// both sides of 168, 196 and 285 pin the exact step.
TEST(EdChara, FieldCountsPerVersion) {
  struct {
    int nVersion, nFields;
  } cases[] = {{167, 47}, {168, 48}, {195, 48}, {196, 50}, {201, 51}, {210, 52}, {284, 52}, {285, 53}, {782, 53}};
  for (auto &c : cases) {
    cEdChara r;
    EXPECT_EQ(FieldShape(r, c.nVersion).first, c.nFields) << c.nVersion;
  }
  cEdBlock b;
  EXPECT_EQ(FieldShape(b, 100).first, 18);
  cEdItem i;
  EXPECT_EQ(FieldShape(i, 100).first, 17);
}

// The definitions' own tables agree with the test's rows at every version.
TEST(Definitions, OwnTablesAgreeWithTheLayouts) {
  ScopedDataVersion v;
  // For blocks and items 219 is no step in the layout. It changes the meaning of some graphic
  // numbers, and the pair 218 and 219 shows that the fields stay as they are.
  ExpectTableMatchesRows(g_BlockRows, {100, 218, 219, 782});
  // The list has the version before and the version at each step of the chara rows, so a first
  // version that is off by one is found.
  ExpectTableMatchesRows(g_CharaRows, {100, 167, 168, 195, 196, 200, 201, 209, 210, 284, 285, 782});
  ExpectTableMatchesRows(g_ItemRows, {100, 218, 219, 782});
}

// A chara of an older version written by the rows, with its tail (its flows' lists left empty).
std::vector<uint8_t> OldCharaBytes(int nVersion, const cEdChara &src, int nFlags) {
  cBytes b((uint32_t)nVersion);
  WriteDefHead(b, g_CharaRows, src, (uint32_t)nVersion);
  // The tail follows the name: position, item link, inherit flags, conditions and flows, each list
  // led by its count.
  b.Put(src.m_sX).Put(src.m_sY).Put(src.m_nItemLink).I32(nFlags);
  for (int i = 0; i < nFlags; ++i) b.Put<uint8_t>(0);
  // The condition list is written empty, whatever src holds.
  b.I32(0);
  b.I32((int32_t)src.m_Flows.size());
  // The flow count comes from src, so the loop has to write one body for each of them or the
  // reader would lose its place.
  for (auto &f : src.m_Flows) WriteEmptyFlow(b, f, (uint32_t)nVersion);
  return b.Get();
}

// Groups that an old file could not know are flagged on loading. The 37 flags go in as 0, and 21,
// 25 and 29 come out as 1; 29 is the group that carries m_nDef, as the palette test on inheriting
// entries shows.
TEST(EdChara, Version167GainsTheInheritFlagsOfNewerGroups) {
  ScopedDataVersion v;
  ScopedPalette p;
  cEdChara src;
  src.m_sGraphic = 1;
  src.m_nDef = 50;
  cEdChara c;
  ASSERT_TRUE(LoadBytes(c, OldCharaBytes(167, src, 37)));
  ASSERT_EQ(c.m_InheritFlags.size(), 37u);
  for (int i = 0; i < 37; ++i) EXPECT_EQ(c.m_InheritFlags.At(i), (i == 21 || i == 25 || i == 29) ? 1 : 0) << i;
  // The 50 in src never reaches the file, because the row of m_nDef begins at 168.
  EXPECT_EQ(c.m_nDef, 0);
  EXPECT_EQ(c.m_byInvincibleBlink, 1);
}

TEST(EdChara, MigrationsOfOlderVersions) {
  ScopedDataVersion v;
  ScopedPalette p;
  struct {
    int nVersion;
    uint8_t hitRange, wantHitRange;
  } cases[] = {{200, 2, 0}, {201, 2, 3}, {205, 2, 3}, {205, 1, 1}, {206, 2, 2}};
  // A hit range before 201 is not in the file; from 201 to 205 the ranges after 1 moved up.
  for (auto &t : cases) {
    cEdChara src;
    src.m_byHitRange = t.hitRange;
    cEdChara c;
    // At 201 a stored 2 becomes 3 while at 206 it stays 2, so the version decides the meaning of
    // the same byte. At 205 a stored 1 stays 1.
    ASSERT_TRUE(LoadBytes(c, OldCharaBytes(t.nVersion, src, 37)));
    EXPECT_EQ(c.m_byHitRange, t.wantHitRange) << t.nVersion;
  }
  // Graphic kind 3 has its number raised in files of 218, here from 5 to 6, as for blocks and
  // items.
  cEdChara shot;
  shot.m_byGraphicKind = 3;
  shot.m_sGraphic = 5;
  cEdChara c;
  ASSERT_TRUE(LoadBytes(c, OldCharaBytes(218, shot, 37)));
  EXPECT_EQ(c.m_sGraphic, 6);
}

// The members are put into states that must not survive a save and a load. Among them is a source
// that leads to no palette entry, which is dropped to kind 0 so that later code does not look for
// it.
TEST(EdChara, ValidateRepairsTheRecord) {
  ScopedDataVersion v;
  ScopedPalette p;
  cEdChara c;
  c.m_byControl = 0;
  c.m_cCloneCount = 3;
  c.m_byBlockChara = 1;
  c.m_byGiant = 0;
  c.m_Flows.push_back(cEdFlow());  // empty: removed
  // This flow has no commands either, but its group is set, so it does not count as empty and
  // moves to index 0.
  cEdFlow grouped;
  grouped.m_byGroup = 1;
  c.m_Flows.push_back(grouped);
  c.m_bySrcKind = DEFSRC_STAGE;
  c.m_sSrcIndex = 4;
  cEdChara back;
  ASSERT_TRUE(LoadBytes(back, SaveBytes(c)));
  EXPECT_EQ(back.m_cCloneCount, 0);
  EXPECT_EQ(back.m_byBlockChara, 0);
  EXPECT_EQ(back.m_byGiant, 1);
  EXPECT_EQ(back.m_bySrcKind, 0);
  ASSERT_EQ(back.m_Flows.size(), 1u);
  EXPECT_EQ(back.m_Flows.At(0).m_byGroup, 1);
}

TEST(EdChara, TestPlayFlowsAreRemoved) {
  ScopedDataVersion v;
  ScopedPalette p;
  cEdChara c = SampleChara();
  // The first flow carries the mark, so the one with id 2 has to move up to index 0.
  c.m_Flows.At(0).m_bTestPlayOnly = 1;
  cEdChara back;
  ASSERT_TRUE(LoadBytes(back, SaveBytes(c)));
  ASSERT_EQ(back.m_Flows.size(), 1u);
  EXPECT_EQ(back.m_Flows.At(0).m_byId, 2);
}

TEST(EdChara, CloneOffsets) {
  cEdChara c;
  c.m_sCloneXBase = 16;
  c.m_sCloneXStep = 32;
  c.m_byCloneXMirror = 1;
  // Base and steps give 16 + 2 * 32 = 80 for clone 2. With the mirror set, a second argument of 1
  // turns the sign, while 0 leaves it at 80.
  EXPECT_EQ(c.GetCloneX(2, 1), -80.0);
  EXPECT_EQ(c.GetCloneX(2, 0), 80.0);
  EXPECT_EQ(c.GetCloneY(2, 1), 0.0);
}

// Stands in for the database's entry count and answers 5 whatever it is asked, which makes 0 to 4
// the valid indexes.
int FiveEntries(int) { return 5; }

TEST(EdChara, DatabaseIndexesAreRepairedWhenNegativeOrTooLarge) {
  ScopedDataVersion v;
  ScopedPalette p;
  ScopedValue<DBLINK> link(g_DbLink);
  g_DbLink.pfnCount = FiveEntries;
  cEdChara c;
  c.m_byGraphicKind = 4;
  c.m_sGraphic = -1;
  c.m_sAnimeSet = 5;
  c.m_sCharaEffect = -3;
  c.m_sDeathEffect = 4;
  c.m_sAttackEffect = 9;
  c.Validate();
  // The graphic falls back to 1, the other indexes to 0. Index 4 is the last valid one and stays;
  // 5 equals the count and is already too large.
  EXPECT_EQ(c.m_sGraphic, 1);
  EXPECT_EQ(c.m_sAnimeSet, 0);
  EXPECT_EQ(c.m_sCharaEffect, 0);
  EXPECT_EQ(c.m_sDeathEffect, 4);
  EXPECT_EQ(c.m_sAttackEffect, 0);
  cEdItem i;
  i.m_sSound = 5;
  i.m_byGiant = 0;
  cEdItem back;
  ASSERT_TRUE(LoadBytes(back, SaveBytes(i)));
  EXPECT_EQ(back.m_sSound, 0);
  EXPECT_EQ(back.m_byGiant, 1);
}

// In files of 218 a graphic of kind 3 moves up by one, so 5 becomes 6, but 119 stays as it is.
// Other kinds, and files of 219, keep their number.
TEST(EdBlock, ShotGraphicsOfOlderFilesMoveUp) {
  ScopedDataVersion v;
  ScopedPalette p;
  struct {
    int nVersion;
    uint8_t kind;
    int16_t graphic, want;
  } cases[] = {{218, 3, 119, 119}, {218, 3, 5, 6}, {219, 3, 5, 5}, {218, 1, 5, 5}};
  for (auto &t : cases) {
    cEdBlock src;
    src.m_byGraphicKind = t.kind;
    src.m_sGraphic = t.graphic;
    cBytes b((uint32_t)t.nVersion);
    // Position, no inherit flags and no conditions complete a block.
    WriteDefHead(b, g_BlockRows, src, (uint32_t)t.nVersion).Put<int16_t>(0).Put<int16_t>(0).I32(0).I32(0);
    cEdBlock blk;
    ASSERT_TRUE(LoadBytes(blk, b.Get()));
    EXPECT_EQ(blk.m_sGraphic, t.want) << t.nVersion;
    cEdItem isrc;
    isrc.m_byGraphicKind = t.kind;
    isrc.m_sGraphic = t.graphic;
    cBytes ib((uint32_t)t.nVersion);
    // An item has one more list than a block, its commands, hence the third zero count.
    WriteDefHead(ib, g_ItemRows, isrc, (uint32_t)t.nVersion).Put<int16_t>(0).Put<int16_t>(0).I32(0).I32(0).I32(0);
    cEdItem item;
    ASSERT_TRUE(LoadBytes(item, ib.Get()));
    EXPECT_EQ(item.m_sGraphic, t.want) << t.nVersion;
  }
}

// Graphic 0 marks a block as empty, and an empty block must not be hit, so its hit mode and
// protection are cleared.
TEST(EdBlock, AnEmptyBlockSavesWithoutContact) {
  ScopedDataVersion v;
  ScopedPalette p;
  cEdBlock b;
  b.m_sGraphic = 0;
  b.m_byHitMode = 2;
  b.m_byProtected = 1;
  cEdBlock back;
  ASSERT_TRUE(LoadBytes(back, SaveBytes(b)));
  EXPECT_EQ(back.m_byHitMode, 0);
  EXPECT_EQ(back.m_byProtected, 0);
}

int s_nAppearCalls = 0;
// Takes the place of the play scene's answer. It counts its calls, so that a test can tell a
// refused block from one that was not asked about.
int NeverAppears(cEdBlock &) {
  ++s_nAppearCalls;
  return 0;
}

TEST(EdBlock, HitModeTowardAGroup) {
  cEdBlock b;
  b.m_sGraphic = 1;
  b.m_byHitMode = 1;
  b.m_cExemptGroup = 3;
  g_pfnCheckBlockAppear = NeverAppears;
  // Group 3 is the exempt one and meets no contact; group 2 gets the block's own mode 1.
  EXPECT_EQ(b.GetHitMode(3), 0);
  EXPECT_EQ(b.GetHitMode(2), 1);
  EXPECT_EQ(s_nAppearCalls, 0);  // no conditions: the play scene is never asked
  b.m_Conds.push_back(SomeCond());
  // With a condition present the hook is asked, and its answer 0 removes the contact for group 2
  // as well.
  EXPECT_EQ(b.GetHitMode(2), 0);
  EXPECT_EQ(s_nAppearCalls, 1);
  // The hook is global, so it is taken back before other tests run.
  g_pfnCheckBlockAppear = nullptr;
  // Cells are counted down the sheet, 15 to a column and 32 apart. Index 16 is column 1, row 1, so
  // both values are 32; index 14 is still column 0, in the last row, at 14 * 32 = 448.
  EXPECT_EQ(SheetCellX(16), 32);
  EXPECT_EQ(SheetCellY(16), 32);
  EXPECT_EQ(SheetCellX(14), 0);
  EXPECT_EQ(SheetCellY(14), 448);
}

TEST(Inheritance, FlaggedGroupsComeFromTheSource) {
  ScopedDataVersion v;
  ScopedPalette p;
  cEdBlock src = SampleBlock();
  // The source should supply plain values, so the sample's own flag is cleared.
  src.m_InheritFlags.Fill(0);
  g_CommonPalette.m_Blocks.resize(3);
  g_CommonPalette.m_Blocks.At(2) = src;

  cEdBlock b;
  // Without a graphic the block would lose its hit mode, and the check of its own mode 1 below
  // would fail.
  b.m_sGraphic = 1;
  b.m_bySrcKind = DEFSRC_COMMON;
  b.m_sSrcIndex = 2;
  b.m_InheritFlags.At(0) = 1;  // name
  b.m_InheritFlags.At(7) = 1;  // exempt group
  cEdBlock got;
  ASSERT_TRUE(LoadBytes(got, SaveBytes(b)));
  EXPECT_EQ(got.m_strName, "ブロック");
  EXPECT_EQ(got.m_cExemptGroup, 3);
  EXPECT_EQ(got.m_byHitMode, 1);  // not flagged: its own

  struct {
    uint8_t kind;
    int16_t index;
    uint8_t wantKind;
  } cases[] = {{DEFSRC_COMMON, 0, DEFSRC_COMMON}, {DEFSRC_NONE, 2, DEFSRC_NONE}, {DEFSRC_STAGE, 5, DEFSRC_NONE},
               {DEFSRC_COMMON, -1, DEFSRC_NONE}};
  // The name remains empty in the four cases, but the kind differs: common entry 0 exists and
  // keeps its kind, while stage entry 5 and index -1 lead nowhere and the kind is reset.
  for (auto &t : cases) {
    b.m_bySrcKind = t.kind;
    b.m_sSrcIndex = t.index;
    cEdBlock none;
    ASSERT_TRUE(LoadBytes(none, SaveBytes(b)));
    EXPECT_EQ(none.m_strName, "") << (int)t.kind << " " << t.index;
    EXPECT_EQ(none.m_bySrcKind, t.wantKind);
  }

  g_CommonPalette.m_Charas.resize(2);
  cEdChara chara;
  chara.m_bySrcKind = DEFSRC_COMMON;
  chara.m_sSrcIndex = 1;
  chara.m_InheritFlags.At(36) = 1;  // flows: an empty source list gives one default flow
  // Inherit is called directly here. Validation in a save and load removes flows left at their
  // defaults, such as the one expected below.
  chara.Inherit();
  ASSERT_EQ(chara.m_Flows.size(), 1u);
  EXPECT_EQ(chara.m_Flows.At(0).m_byKeyGap, 3);
}

TEST(CommonPalette, ListsAreFilledAndEntryZeroIsDefault) {
  ScopedDataVersion v;
  ScopedPalette p;
  cBytes b(782);
  // The palette's own field and string counts are both 0; the block, chara and item lists follow.
  b.I32(0).I32(0);
  cEdBlock stored = SampleBlock();
  b.I32(1).Raw(BodyOf(stored));
  b.I32(0).I32(0);
  cCommonPalette pal;
  ASSERT_TRUE(LoadBytes(pal, b.Get()));
  // One stored block becomes two entries. Entry 0 is put back to its defaults, so the sample's
  // name and exempt group 3 are gone, and entry 1 is added. The empty chara and item lists are
  // filled to two as well.
  ASSERT_EQ(pal.m_Blocks.size(), 2u);
  EXPECT_EQ(pal.m_Blocks.At(0).m_sGraphic, 0);
  EXPECT_EQ(pal.m_Blocks.At(0).m_strName, "");
  EXPECT_EQ(pal.m_Blocks.At(0).m_cExemptGroup, -1);
  // The default entry has no graphic, so the palette's check leaves it without contact.
  EXPECT_EQ(pal.m_Blocks.At(0).m_byHitMode, 0);
  EXPECT_EQ(pal.m_Blocks.At(1).m_sGraphic, 0);
  EXPECT_EQ(pal.m_Charas.size(), 2u);
  EXPECT_EQ(pal.m_Items.size(), 2u);
}

TEST(CommonPalette, EntriesInheritFromEarlierEntriesAndKeepNoFlags) {
  ScopedDataVersion v;
  ScopedPalette p;
  cCommonPalette src;
  src.m_Charas.resize(3);
  src.m_Charas.At(1) = SampleChara();
  src.m_Charas.At(2).m_sGraphic = 9;
  src.m_Charas.At(2).m_bySrcKind = DEFSRC_COMMON;
  src.m_Charas.At(2).m_sSrcIndex = 1;
  // Flags 0 and 29 ask for the name and the defence group. The graphic is not flagged and must
  // remain 9.
  src.m_Charas.At(2).m_InheritFlags.At(0) = 1;
  src.m_Charas.At(2).m_InheritFlags.At(29) = 1;
  g_CommonPalette = src;  // the saved source must be inside the palette it names
  std::vector<uint8_t> bytes = SaveBytes(src);
  g_CommonPalette = cCommonPalette();
  // Loading goes into the global palette itself, because that is where an entry looks for its
  // source. Entry 1 has to be in place before entry 2 can take values from it.
  ASSERT_TRUE(LoadBytes(g_CommonPalette, bytes));
  const cEdChara &c = g_CommonPalette.m_Charas.At(2);
  EXPECT_EQ(c.m_strName, "敵");
  EXPECT_EQ(c.m_nDef, 77);
  EXPECT_EQ(c.m_sGraphic, 9);
  // The inherited values are now the entry's own, so the flags are cleared.
  for (auto f : c.m_InheritFlags) EXPECT_EQ(f, 0);
}

TEST(CommonPalette, PaletteItems) {
  ScopedPalette p;
  cVector<cEdItem> stage(3);
  // The stage palette keeps just a pointer to this local vector. The guard p was made earlier and
  // is destroyed later, so it resets the pointer at the end of the test.
  g_StagePalette.pItems = &stage;
  EXPECT_EQ(GetPaletteItem(3, 0), nullptr);
  // An index equal to the size is the first one past the end and gives null, as do a negative
  // index and an unknown kind.
  EXPECT_EQ(GetPaletteItem(1, (int16_t)g_CommonPalette.m_Items.size()), nullptr);
  EXPECT_EQ(GetPaletteItem(1, 0), &g_CommonPalette.m_Items.At(0));
  EXPECT_EQ(GetPaletteItem(2, 2), &stage.At(2));
  EXPECT_EQ(GetPaletteItem(2, -1), nullptr);
}

cCommonPalette SmallPalette() {
  cCommonPalette pal;
  // Cut to one entry, so that the sample lands at index 1; entry 0 would be reset to defaults on
  // loading.
  pal.m_Blocks.resize(1);
  pal.m_Blocks.push_back(SampleBlock());
  // Loaded palette entries hold no inherit flags, so the sample is given none either and the bytes
  // can match.
  pal.m_Blocks.At(1).m_InheritFlags.Fill(0);
  pal.m_Charas.push_back(SampleChara());
  pal.m_Items.push_back(SampleItem());
  return pal;
}

TEST(CommonPalette, FileRoundTrip) {
  ScopedDataVersion v;
  ScopedPalette p;
  std::string dir = ::testing::TempDir() + "palette_rt";
  // An existing directory is no error here, so the test can run repeatedly.
  std::filesystem::create_directories(dir);
  std::string path = dir + "/CommonPalette.ccolx";
  cCommonPalette pal = SmallPalette();
  ASSERT_EQ(pal.SaveFile(path.c_str()), 1);
  std::vector<uint8_t> first = SaveBytes(pal);
  // The file is read into the global palette, and its bytes are then compared with those of the
  // palette that was saved.
  ASSERT_EQ(g_CommonPalette.LoadFile(path.c_str()), 1);
  EXPECT_EQ(SaveBytes(g_CommonPalette), first);
  // 0x0E 0x03 is 782 with the low byte first (3 * 256 + 14). The eight zero bytes are the
  // palette's empty field and string counts.
  const uint8_t head[] = {0x0E, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(head, head + 12, first.begin()));
  ExpectEveryTruncationRefused<cCommonPalette>(first);
}

TEST(CommonPalette, HugeCountsAreRefused) {
  ScopedDataVersion v;
  ScopedPalette p;
  for (int list = 0; list < 3; ++list) {
    cBytes b(782);
    b.I32(0).I32(0);
    // The lists before the chosen one are empty, so reading reaches the count of -1. Taken as
    // unsigned that is 4294967295, far more than the file can hold, and the load must fail.
    for (int k = 0; k < 3; ++k) b.I32(k == list ? -1 : 0);
    cCommonPalette pal;
    EXPECT_FALSE(LoadBytes(pal, b.Get())) << list;
  }
  // Inherit flags and conditions of a block, each counted far past the file.
  cEdBlock blk;
  for (int which = 0; which < 2; ++which) {
    cBytes b(782);
    // Fields, name and position are complete, so the list count is the one thing wrong with the
    // file.
    WriteDefHead(b, g_BlockRows, blk, 782).Put<int16_t>(0).Put<int16_t>(0);
    b.I32(which == 0 ? -1 : 0);
    // For the second case the flags are empty and the condition count is 268435456 with no bytes
    // behind it.
    if (which == 1) b.I32(0x10000000);
    cEdBlock got;
    EXPECT_FALSE(LoadBytes(got, b.Get())) << which;
  }
}

}  // namespace
