// The menu cursor stack and its grid and list moves.
#include <gtest/gtest.h>

#include "media/input/input.h"
#include "media/input/menu_cursor.h"

namespace {

enum { L = 1, R = 2, U = 4, D = 8 };

cInput Dir(uint16_t w) {
  cInput in;
  in.m_wDir = w;
  return in;
}

bool Same(const MENUCURSOR &a, const MENUCURSOR &b) {
  return a.nX == b.nX && a.nY == b.nY && a.nPosX == b.nPosX && a.nPosY == b.nPosY;
}

TEST(MenuCursor, PushAndPopKeepOneRecordAtTheBottom) {
  cMenuCursor c;
  ASSERT_NE(c.m_pTop, nullptr);
  EXPECT_EQ(c.m_pPrev, nullptr);
  *c.m_pTop = {1, 2, 3, 4};
  for (int mode : {0, 1, 2}) {
    c.Pop(mode);
    EXPECT_TRUE(Same(*c.m_pTop, {1, 2, 3, 4})) << mode;
  }
  c.Push(0);
  EXPECT_TRUE(Same(*c.m_pTop, {0, 0, 0, 0}));
  EXPECT_TRUE(Same(*c.m_pPrev, {1, 2, 3, 4}));
  c.Push(1);
  EXPECT_TRUE(Same(*c.m_pTop, *c.m_pPrev));
  *c.m_pTop = {5, 6, 7, 8};
  c.Pop(2);  // the child's values go to the parent
  EXPECT_TRUE(Same(*c.m_pTop, {5, 6, 7, 8}));
  c.Pop(0);
  EXPECT_TRUE(Same(*c.m_pTop, {0, 0, 0, 0}));
  EXPECT_EQ(c.m_pPrev, nullptr);
  // Many pushes move the array; the pointers follow.
  for (int i = 0; i < 100; ++i) c.Push(1);
  EXPECT_EQ(c.m_pTop, &c.m_Stack.back());
  EXPECT_EQ(c.m_pPrev, &c.m_Stack[c.m_Stack.size() - 2]);
  *c.m_pTop = {9, 9, 9, 9};
  c.Reset();
  EXPECT_EQ(c.m_Stack.size(), 1u);
  EXPECT_TRUE(Same(*c.m_pTop, {0, 0, 0, 0}));
  EXPECT_EQ(c.m_pPrev, nullptr);
}

TEST(MenuCursor, GridWrapsAndPlacesThePicture) {
  struct CASE {
    MENUCURSOR from;
    uint16_t dir;
    int cols, rows;
    MENUCURSOR to;
  } cases[] = {
      {{0, 0, 0, 0}, U, 1, 3, {0, 2, 10, 84}},
      {{0, 2, 0, 0}, D, 1, 3, {0, 0, 10, 20}},
      {{1, 1, 0, 0}, L | R, 3, 3, {0, 1, 10, 52}},  // left wins
      {{0, 1, 0, 0}, U | D, 1, 3, {0, 0, 10, 20}},  // up wins
      {{0, 1, 0, 0}, L, 2, 3, {1, 1, 18, 52}},
      {{0, 4, 0, 0}, 0, 1, 3, {0, 0, 10, 20}},      // a remembered row past the end wraps to 0
      {{0, 0, 0, 0}, R, 0, 3, {0, 0, 10, 20}},      // no columns: the column stays 0
      {{5, 5, 7, 7}, D, -1, 3, {5, 5, 7, 7}},       // negative: untouched
      {{5, 5, 7, 7}, D, 1, -1, {5, 5, 7, 7}},
  };
  for (const CASE &c : cases) {
    cMenuCursor m;
    *m.m_pTop = c.from;
    m.MoveGrid(Dir(c.dir), 10, 20, 8, 32, c.cols, c.rows);
    const MENUCURSOR &t = *m.m_pTop;
    EXPECT_TRUE(Same(t, c.to)) << &c - cases << ": " << t.nX << "," << t.nY << " " << t.nPosX << "," << t.nPosY;
  }
}

TEST(MenuCursor, ListScrollsAndJumpsPages) {
  struct CASE {
    int i, t;
    uint16_t dir;
    int count;
    int wantI, wantT;
  } cases[] = {
      {9, 0, D, 25, 10, 1},   // down from the last visible row scrolls
      {5, 0, D, 25, 6, 0},
      {10, 10, U, 25, 9, 9},  // up from the first visible row scrolls
      {0, 0, U, 25, 0, 0},    // no wrap
      {24, 15, D, 25, 24, 15},
      {3, 0, R, 25, 12, 9},   // a page is 9 rows
      {20, 15, R, 25, 24, 15},
      {12, 9, L, 25, 3, 0},
      {4, 0, L, 25, 0, 0},
      {2, 0, D, 3, 2, 0},     // fewer entries than rows: t stays, the cursor stops at the last
      {1, 0, R, 3, 2, 0},
      {0, 0, D, 0, 0, 0},     // an empty list
  };
  for (const CASE &c : cases) {
    cMenuCursor m;
    m.m_pTop->nY = c.i;
    int t = c.t;
    m.MoveList(Dir(c.dir), 1, &t, 160, 16, 32, 10, c.count, 1);
    EXPECT_EQ(m.m_pTop->nY, c.wantI) << &c - cases;
    EXPECT_EQ(t, c.wantT) << &c - cases;
    EXPECT_EQ(m.m_pTop->nPosY, 160 + 16 * (c.wantI - c.wantT));
    EXPECT_EQ(m.m_pTop->nPosX, 32);
  }
  // Along x, without page jumps: left and right do nothing, the index is nX.
  cMenuCursor m;
  m.m_pTop->nX = 3;
  int t = 0;
  m.MoveList(Dir(R), 0, &t, 100, 20, 50, 10, 25, 0);
  EXPECT_EQ(m.m_pTop->nX, 3);
  EXPECT_EQ(m.m_pTop->nPosX, 160);
  EXPECT_EQ(m.m_pTop->nPosY, 50);
}

TEST(MenuCursor, CursorSoundByAxis) {
  EXPECT_EQ(PlayCursorSound(Dir(L | U), 3, 0), 2);
  EXPECT_EQ(PlayCursorSound(Dir(L), 2, 0), 0);
  EXPECT_EQ(PlayCursorSound(Dir(D), 2, 0), 1);
  EXPECT_EQ(PlayCursorSound(Dir(R), 1, 0), 1);
  EXPECT_EQ(PlayCursorSound(Dir(0), 3, 0), 0);
}

}  // namespace
