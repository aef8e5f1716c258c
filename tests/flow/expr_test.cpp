#include <gtest/gtest.h>

#include <string>

#include "flow/expr.h"
#include "engine/play_shell.h"
#include "flow/flow_world.h"

namespace {

// One text against C1 = 0, C2 = 10, C3 = -7: what RunCode returns, what C1
// holds afterwards, and the box it shows ("" none).
struct ExprCase {
  const char *text;
  int ret;
  int c1;
  const char *box;
};

const char kNoClose[] = "\")\"が見つかりません！";
const char kRandNoClose[] = "関数 rand で\")\"が見つかりません！";
const char kRandArgs[] = "関数 rand の引数が不正です！";
const char kBadTarget[] = "代入先が不正です！";

const ExprCase kCases[] = {
    {"C1 = 2 + 3 * 4", 1, 14, ""},
    {"C1 = (2 + 3) * 4", 1, 20, ""},
    {"C1 = 10 - 3 - 2", 1, 5, ""},
    {"C1 = 7 / 2", 1, 3, ""},
    {"C1 = -7 / 2", 1, -3, ""},
    {"C1 = -7 % 2", 1, -1, ""},
    {"C1 = C3 % -2", 1, -1, ""},
    {"C1 = 2 * 3 % 4", 1, 2, ""},
    {"C1 = 100 / 10 / 5", 1, 2, ""},
    {"C1 = C2 * C2 + C2", 1, 110, ""},
    {"C1 = 1234567", 1, 999999, ""},
    {"C1 = -1234567", 1, -999999, ""},
    {"C1 = 99999999999999", 1, 999999, ""},
    {"C1 = 65536 * 65536", 1, 0, ""},  // the product wraps at 32 bits
    {"C1 = 2147483647 + 1", 1, -999999, ""},
    {"C1 = -2147483648 / -1", 1, -999999, ""},  // 64-bit quotient, wrapped back
    {"C1 = -2147483648 % -1", 1, 0, ""},
    {"C1 = ((((1))))", 1, 1, ""},
    {"C1 = (C2)", 1, 10, ""},
    {"C1 = (1 + (2 * (3 + 4)))", 1, 15, ""},
    {"C1=5", 1, 0, ""},  // one word, read as a variable
    {"C1 = 5 C2 = 6", 1, 5, ""},
    {"C1 = C2 = 3", 0, 10, kBadTarget},  // C1 gets the old C2, then a number stands left of =
    {"5 = 3", 0, 0, kBadTarget},
    {"C1 = 3.5", 1, 5, ""},
    {"C3", 1, 0, ""},
    {"", 1, 0, ""},
    {"   \t\r\n  ", 1, 0, ""},
    {"C1\t=\r\n7", 1, 7, ""},
    {"C1 = 5 / 0", 0, 0, "0除算が行われました！(C1 = 5 / 0)"},
    {"C1 = 5 % (C2 - 10)", 0, 0, "0除算が行われました！(C1 = 5 % 0)"},
    {"C1 = (1 + 2", 0, 0, kNoClose},
    {"C1 = rand(1)", 0, 0, kRandArgs},
    {"C1 = rand(1, 2, 3)", 0, 0, kRandArgs},
    {"C1 = rand()", 0, 0, kRandArgs},
    {"C1 = rand(1, 2", 0, 0, kRandNoClose},
    {"C1 = rand(3, 3)", 1, 3, ""},
    {"C1 = rand((1 + 1), 2)", 1, 2, ""},
    {"C1 = rand(2,,2)", 1, 2, ""},  // an empty argument is skipped
    {"C1 = foo(3)", 1, 0, ""},  // no such function: the word reads as the number 0
    {"C1 = 5 (1 / 0)", 0, 5, "0除算が行われました！(1 / 0)"},  // the outer text still assigns
    {"xyz.hp = 1", 0, 0, "オブジェクト \"xyz.\" が認識できません！"},
    {"my..hp = 1", 0, 0, "オブジェクト \".\" が認識できません！"},
    {".5", 0, 0, "オブジェクト \".\" が認識できません！"},
    {"C1 = my.C2", 1, 10, ""},
    {"C1 = sys.hp", 0, 0, ""},  // no chara after sys.: fails quietly
    {"C1 = tg3.hp", 0, 0, ""},  // empty slot: fails quietly
    {"C1 = my.mhp", 1, 100, ""},
    {"C1 = my.hp + my.sp", 1, 150, ""},
    {"C1 = +12abc", 1, 12, ""},
};

TEST(Expr, TextsGiveTheirValuesAndMessages) {
  for (const ExprCase &c : kCases) {
    FlowWorld w;
    g_CommonVars.At(2) = 10;
    g_CommonVars.At(3) = -7;
    int ret = RunCode(c.text, &w.self);
    EXPECT_EQ(ret, c.ret) << c.text;
    EXPECT_EQ(g_CommonVars.At(1), c.c1) << c.text;
    std::vector<std::string> boxes = w.Boxes();
    if (c.box[0]) {
      ASSERT_EQ(boxes.size(), 1u) << c.text;
      EXPECT_EQ(boxes[0], c.box) << c.text;
    } else {
      EXPECT_TRUE(boxes.empty()) << c.text << ": " << (boxes.empty() ? "" : boxes[0]);
    }
  }
}

TEST(Expr, RandStaysInItsBoundsInEitherOrder) {
  FlowWorld w;
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(RunCode("C1 = rand(5, 1)", &w.self), 1);
    EXPECT_GE(g_CommonVars.At(1), 1);
    EXPECT_LE(g_CommonVars.At(1), 5);
  }
}

TEST(Expr, StatusesClampAtTheirWidthsAndRanges) {
  struct Case {
    const char *text;
    int cid, z, mark, imp, stop;
  };
  const Case cases[] = {
      {"cid = 300", 99, 3, 0, 0, 10},
      {"z = -5", 0, 0, 0, 0, 10},
      {"mark = 500", 0, 3, 119, 0, 10},
      {"imp = -99", 0, 3, 0, -20, 10},
      {"stop = 40000", 0, 3, 0, 0, 200},
      {"cid = 50 z = 6 mark = 7 imp = 8 stop = 9", 50, 6, 7, 8, 9},
  };
  for (const Case &c : cases) {
    FlowWorld w;
    ASSERT_EQ(RunCode(c.text, &w.self), 1) << c.text;
    EXPECT_EQ(w.self.m_EdChara.m_byCid, c.cid) << c.text;
    EXPECT_EQ(w.self.m_EdChara.m_byZ, c.z) << c.text;
    EXPECT_EQ(w.self.m_EdChara.m_sMark, c.mark) << c.text;
    EXPECT_EQ(w.self.m_EdChara.m_cImp, c.imp) << c.text;
    EXPECT_EQ(w.self.m_EdChara.m_sStop, c.stop) << c.text;
  }
}

TEST(Expr, HpChangesStartTheGaugeAndRespectTheMaximum) {
  FlowWorld w;
  w.self.m_nHp = 95;
  ASSERT_EQ(RunCode("my.hp = my.hp + 10", &w.self), 1);
  EXPECT_EQ(w.self.m_nHp, 100);
  EXPECT_GT(w.self.m_HpGauge.nFrames, 0);
  EXPECT_EQ(w.self.m_SpGauge.nFrames, 0);

  w.self.m_nHp = 80;
  ASSERT_EQ(RunCode("my.mhp = 50", &w.self), 1);
  EXPECT_EQ(w.self.m_EdChara.m_nMhp, 50);
  EXPECT_EQ(w.self.m_nHp, 50);
  w.self.m_nHp = 0;
  ASSERT_EQ(RunCode("mhp = 60", &w.self), 1);
  EXPECT_EQ(w.self.m_nHp, 1);  // a new maximum raises HP 0 to 1
  ASSERT_EQ(RunCode("mhp = 0", &w.self), 1);
  EXPECT_EQ(w.self.m_EdChara.m_nMhp, 1);
}

TEST(Expr, TargetsAndValuesAreReadBeforeAnyAssignment) {
  FlowWorld w;
  w.self.m_vecTarget.At(2) = &w.other;
  w.other.m_nHp = 40;
  w.self.m_vecVar.At(3) = 7;
  ASSERT_EQ(RunCode("C1 = tg3.hp tg3.v2 = v3 v3 = 0 C2 = v3", &w.self), 1);
  EXPECT_EQ(g_CommonVars.At(1), 40);
  EXPECT_EQ(w.other.m_vecVar.At(2), 7);
  EXPECT_EQ(w.self.m_vecVar.At(3), 0);
  EXPECT_EQ(g_CommonVars.At(2), 7);  // v3 was read when the token was made
  ASSERT_EQ(RunCode("C1 = 5 C2 = C1", &w.self), 1);
  EXPECT_EQ(g_CommonVars.At(2), 40);
}

// Hostile texts end quickly and quietly enough: every one is bounded by the
// 5119-byte working buffer and the nesting cap.
TEST(Expr, HostileTextsAreBounded) {
  FlowWorld w;
  std::string digits = "C1 = " + std::string(1 << 20, '9');
  EXPECT_EQ(RunCode(digits, &w.self), 1);
  EXPECT_EQ(g_CommonVars.At(1), 999999);

  std::string deep = "C1 = " + std::string(2000, '(') + "1" + std::string(2000, ')');
  EXPECT_EQ(RunCode(deep, &w.self), 0);  // too deep: refused, the outer assignment still happens
  EXPECT_EQ(g_CommonVars.At(1), 0);

  std::string open(1 << 20, '(');
  EXPECT_EQ(RunCode(open, &w.self), 0);
  std::string closeOnly(1 << 20, ')');
  EXPECT_EQ(RunCode(closeOnly, &w.self), 1);

  std::string rands;
  for (int i = 0; i < 400; ++i) rands += "rand(1,(2)) ";
  EXPECT_EQ(RunCode(rands, &w.self), 1);

  std::string sjis = "C1 = \x81\x81\x82 \xff\xfe\x80. 3";  // broken Shift-JIS is just bytes
  RunCode(sjis, &w.self);
  std::string nul("C1 = 4\0 C1 = 5", 14);
  EXPECT_EQ(RunCode(nul, &w.self), 1);
  EXPECT_EQ(g_CommonVars.At(1), 4);  // the text ends at its NUL
  SUCCEED();
}

TEST(Expr, StrMidTable) {
  struct Case {
    const char *s;
    int start, count;
    const char *expect;
  };
  const Case cases[] = {
      {"abcdef", 1, 3, "bcd"}, {"abcdef", -2, 4, "ab"}, {"abcdef", 6, 1, ""}, {"abcdef", 2, 0, ""},
      {"abcdef", 2, -1, "cdef"}, {"abcdef", 4, 10, "ef"}, {"abcdef", -1, -1, "abcdef"},
  };
  for (const Case &c : cases) EXPECT_EQ(StrMid(c.s, c.start, c.count), c.expect) << c.s << " " << c.start;
  std::string big(6000, 'x');
  EXPECT_EQ(StrSyncLength(big), 5119);
}

}  // namespace

namespace {

TEST(Expr, StageVariablesAndSystemStatuses) {
  FlowWorld w;
  w.scene.m_nTime = 120;
  ASSERT_EQ(RunCode("S3 = 4 C1 = S3 C2 = sys.time time = 5000", &w.self), 1);
  EXPECT_EQ(w.scene.m_vecStageVar.At(3), 4);
  EXPECT_EQ(g_CommonVars.At(1), 0);  // values are read before any assignment
  EXPECT_EQ(g_CommonVars.At(2), 120);
  EXPECT_EQ(w.scene.m_nTime, 999);
  ASSERT_EQ(RunCode("C1 = S3 scrlx = -900", &w.self), 1);
  EXPECT_EQ(g_CommonVars.At(1), 4);
  EXPECT_EQ(g_StageData.m_nAutoScrollSpeedX, -480);
  g_StageData.m_nAutoScrollSpeedX = 0;
}

TEST(Expr, UnlimitedLivesStayUnlimited) {
  FlowWorld w;
  PLAYSAVE saved = *g_PlayShell.pfnSave();
  g_PlayShell.pfnSave()->nLives = 999999;
  ASSERT_EQ(RunCode("C1 = life life = 50", &w.self), 1);
  EXPECT_EQ(g_CommonVars.At(1), 0);
  EXPECT_EQ(g_PlayShell.pfnSave()->nLives, 999999);
  *g_PlayShell.pfnSave() = saved;
}

TEST(Expr, TargetHpToZeroRequestsTheDeathPass) {
  FlowWorld w;
  w.self.m_vecTarget.At(2) = &w.other;
  ASSERT_EQ(RunCode("tg3.hp = 0", &w.self), 1);
  EXPECT_EQ(w.other.m_nHp, 0);
  EXPECT_EQ(w.scene.m_bKillPending, 1);
  w.scene.m_bKillPending = 0;
  ASSERT_EQ(RunCode("hp = 0", &w.self), 1);
  EXPECT_EQ(w.scene.m_bKillPending, 0);
  w.self.m_nCtrl = 0;
  ASSERT_EQ(RunCode("sight = 3", &w.self), 1);
  EXPECT_EQ(w.self.m_nSightDot, 48);
}

}  // namespace

namespace {

TEST(Expr, AChangedTextIsReadAfresh) {
  FlowWorld w;
  std::string text = "C1 = 1";
  ASSERT_EQ(RunCode(text, &w.self), 1);
  text = "C1 = 2";
  ASSERT_EQ(RunCode(text, &w.self), 1);
  EXPECT_EQ(g_CommonVars.At(1), 2);
  text = "C1 = 3 bad.hp";  // after a completed word an unknown prefix is dropped silently
  EXPECT_EQ(RunCode(text, &w.self), 1);
  EXPECT_EQ(g_CommonVars.At(1), 3);
  text = "bad.hp C1 = 4";  // at the start it fails before anything is assigned
  EXPECT_EQ(RunCode(text, &w.self), 0);
  EXPECT_EQ(g_CommonVars.At(1), 3);
  EXPECT_EQ(w.Boxes().size(), 1u);
}

}  // namespace

namespace {

// Texts whose groups and rand calls the evaluation replaces by their values in
// one pass over the text; the world checks each against the old way, which
// built the working text anew at every replacement.
TEST(Expr, GroupsAndRandCallsReplacedInOnePass) {
  struct Case {
    std::string text;
    int c1, c2;
  };
  // (C3) becomes "-999999", three letters longer: the 5,119-letter working text
  // loses its last three, and "C1 = 7777" at its end reads "C1 = 7".
  const std::string grown = "C2 = (C3)" + std::string(5101, ' ') + "C1 = 7777";
  std::string many = "C1 = (1)";
  for (int i = 1; i < 800; ++i) many += " + (1)";
  const Case cases[] = {
      {"C1 = (1)(2)", 1, 0},               // the group's value and what follows are one word: 1
      {"C1 = (2)rand(1, 1)", 2, 0},        // "2rand" is no function's name: the word reads 2
      {"C1 = rand(2, 2)(5)", 2, 0},
      {"C1 = rand((2), rand(2, 2))", 2, 0},  // the inner call's comma is its own
      {"C1 = rand(rand(3, 3), (3)) C2 = rand((4, 4), 4)", 3, 4},
      {"C1 = ((1) + (2)) * (3)", 9, 0},
      {"C1 = (C2 = 4) + (C2)", 8, 4},      // the second group reads C2 after the first set it
      {"C1 = (1) C2 = (2)", 1, 2},
      {std::string("C1 = (4)\0 C1 = (5)", 18), 4, 0},
      {grown, 7, -999999},
      {many, 800, 0},
  };
  for (const Case &c : cases) {
    FlowWorld w;
    g_CommonVars.At(3) = -999999;
    EXPECT_EQ(RunCode(c.text, &w.self), 1) << c.text.substr(0, 40);
    EXPECT_EQ(g_CommonVars.At(1), c.c1) << c.text.substr(0, 40);
    EXPECT_EQ(g_CommonVars.At(2), c.c2) << c.text.substr(0, 40);
  }
}

// The commands of one text (a loop's copies) hold its words once; a text's
// words go when the last command of it lets them go.
TEST(Expr, CommandsOfOneTextShareItsWords) {
  FlowWorld w;
  EXPRPLANREF a, b, c;
  ASSERT_EQ(RunCode("C1 = C1 + 1", &w.self, &a), 1);
  ASSERT_EQ(RunCode("C1 = C1 + 1", &w.self, &b), 1);
  ASSERT_EQ(RunCode("C1 = C1 + 2", &w.self, &c), 1);
  EXPECT_EQ(g_CommonVars.At(1), 4);
  ASSERT_TRUE(a && c);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  a.reset();
  b.reset();
  EXPRPLANREF d;
  ASSERT_EQ(RunCode("C1 = C1 + 1", &w.self, &d), 1);
  EXPECT_EQ(g_CommonVars.At(1), 5);
  EXPECT_EQ(d.use_count(), 1);
}

// A kept flat text holds its words: 12 bytes a word besides the text.
TEST(Expr, TheWordsOfAKeptTextAreCounted) {
  std::string sum = "S1 = 1";
  for (int i = 0; i < 1000; ++i) sum += " + 1";
  // S1, =, 1 and 1,000 times + and 1: 2,003 words.
  EXPECT_GE(CodeWordsBytes(sum), 2003 * 12 + (int64_t)sum.size());
  EXPECT_EQ(CodeWordsBytes("C1 = (1)"), 0);  // a text with groups keeps no words
}

// Each failure shows its box once while a stage lasts; the rest are counted.
TEST(Expr, ARepeatedErrorShowsItsBoxOnce) {
  FlowWorld w;
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(RunCode("C1 = 5 / 0", &w.self), 0);
    EXPECT_EQ(RunCode("C1 = rand(1)", &w.self), 0);
  }
  EXPECT_EQ(w.Boxes(), (std::vector<std::string>{"0除算が行われました！(C1 = 5 / 0)", "関数 rand の引数が不正です！"}));
}

}  // namespace
