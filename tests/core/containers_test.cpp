#include <gtest/gtest.h>

#include <stdexcept>

#include "core/containers.h"
#include "core/globals.h"
#include "core/report.h"
#include "platform/base.h"
#include "test_support.h"

namespace {

// Report lines go to a fresh log; close requests are counted.
class CheckedAccess : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(ReportInit((m_Cwd.Dir() / "Report_Game.txt").c_str()), 1);
    m_nCloses = g_nCloseRequests.load();
  }
  void TearDown() override { g_ReportPath.clear(); }
  std::string Log() { return ReadText(m_Cwd.Dir() / "Report_Game.txt"); }
  int Closes() { return g_nCloseRequests.load() - m_nCloses; }
  ScopedTempCwd m_Cwd{"containers"};
  int m_nCloses = 0;
};

struct PLAIN {
  int a;
  short b;
  char c[6];
};

TEST_F(CheckedAccess, VectorBadIndexLogsClosesAndGivesElementZero) {
  cVector<int32_t> v = {7, 8, 9};
  EXPECT_EQ(&v.At(2), &v[2]);
  EXPECT_EQ(&v.At(-1), &v[0]);
  EXPECT_EQ(Log(), "err V[-1] ( 3 , 4 )\r\n");
  EXPECT_EQ(Closes(), 1);
  EXPECT_EQ(v.At(3), 7);  // the size itself is outside
  EXPECT_EQ(Closes(), 2);
  cVector<int32_t> empty;
  EXPECT_THROW(empty.At(0), std::out_of_range);
  EXPECT_EQ(Closes(), 3);
  empty.Fill(5);  // nothing to fill, nothing logged
  v.Fill(4);
  EXPECT_EQ(v, (cVector<int32_t>{4, 4, 4}));
  EXPECT_EQ(Closes(), 3);
}

TEST_F(CheckedAccess, ListBadIndexGivesOneSharedZeroFilledFallback) {
  cList<PLAIN> l(2);
  PLAIN &f = l.At(5);
  EXPECT_EQ(Log(), "err L[5] ( 2 , 12 )\r\n");
  EXPECT_EQ(f.a, 0);
  EXPECT_EQ(f.c[5], 0);
  f.a = 42;
  EXPECT_EQ(&l.At(-1), &f);
  EXPECT_EQ(l.At(-1).a, 42);
  EXPECT_EQ(Closes(), 3);  // one close request for every failing access
}

TEST_F(CheckedAccess, ARepeatedBadIndexWritesAFewLinesAndCountsTheRest) {
  // Ten failing accesses of a vector and two of a list: the first three lines of
  // each kind are written, every access asks for the close, and the end of the
  // stretch says how many lines of each kind were left out.
  cVector<int32_t> v = {1, 2};
  cList<int32_t> l(1);
  for (int i = 0; i < 10; ++i) v.At(-1);
  l.At(4);
  l.At(4);
  EXPECT_EQ(Closes(), 12);
  EXPECT_EQ(Log(), "err V[-1] ( 2 , 4 )\r\nerr V[-1] ( 2 , 4 )\r\nerr V[-1] ( 2 , 4 )\r\n"
                   "err L[4] ( 1 , 4 )\r\nerr L[4] ( 1 , 4 )\r\n");
  EndRepeatStretch();
  EXPECT_EQ(Log(), "err V[-1] ( 2 , 4 )\r\nerr V[-1] ( 2 , 4 )\r\nerr V[-1] ( 2 , 4 )\r\n"
                   "err L[4] ( 1 , 4 )\r\nerr L[4] ( 1 , 4 )\r\n"
                   "err V : この後さらに 7 回ありましたが、省きました\r\n");
  // A new stretch writes the first three again.
  v.At(5);
  EXPECT_NE(Log().find("err V : この後さらに 7 回ありましたが、省きました\r\nerr V[5] ( 2 , 4 )\r\n"), std::string::npos);
}

TEST_F(CheckedAccess, ListInsertAndErase) {
  cList<int32_t> l;
  l.Insert(0, 1);  // front of an empty list
  l.Insert(7, 3);  // past the end appends
  l.Insert(1, 2);  // in front of element 1
  l.Insert(-1, 4);
  EXPECT_EQ(l, (cList<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(l.Erase(4), l.end());
  EXPECT_EQ(l.size(), 4u);
  auto next = l.Erase(1);
  EXPECT_EQ(*next, 3);
  EXPECT_EQ(l, (cList<int32_t>{1, 3, 4}));
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Closes(), 0);
}

TEST(CloseLatch, CloseBeforeTheWindowExistsIsKept) {
  ScopedValue<HWND> wnd(g_hMainWnd, nullptr);
  TakeMainWindowCloseLatch();
  RequestMainWindowClose();
  EXPECT_EQ(TakeMainWindowCloseLatch(), 1);
  EXPECT_EQ(TakeMainWindowCloseLatch(), 0);
}

}  // namespace
