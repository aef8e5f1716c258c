/*
 * Keeps menu cursors on a stack and turns the direction bits of an input into a cell and a screen
 * position for the top record. Push, Pop and Reset change the stack and then refresh the raw
 * pointers that the movement methods write through. The cursor sound looks only at the direction
 * bits, not at whether a cursor moved.
 */
#include "media/input/menu_cursor.h"

#include "media/input/input.h"
#include "media/sound/sound_effects.h"

cMenuCursor g_MenuCursor;

enum { DIR_LEFT = 1, DIR_RIGHT = 2, DIR_UP = 4, DIR_DOWN = 8 };

cMenuCursor::cMenuCursor() : m_Stack(1, MENUCURSOR{}) { TakePointers(); }

// Growing the array may move the records: the pointers are taken again after every change.
void cMenuCursor::TakePointers() {
  int n = (int)m_Stack.size();
  m_pTop = &m_Stack.At(n - 1);
  m_pPrev = n >= 2 ? &m_Stack.At(n - 2) : nullptr;
}

void cMenuCursor::Reset() {
  m_Stack.resize(1);
  m_Stack.At(0) = MENUCURSOR{};
  TakePointers();
}

void cMenuCursor::Push(int nMode) {
  m_Stack.push_back(MENUCURSOR{});
  TakePointers();
  // The stack starts with one record and Pop leaves the last one, so after a push m_pPrev is set.
  if (nMode == 1) *m_pTop = *m_pPrev;
}

void cMenuCursor::Pop(int nMode) {
  if (m_Stack.size() < 2) return;
  // Copied out first, because m_pTop points into the array that pop_back shortens.
  MENUCURSOR removed = *m_pTop;
  m_Stack.pop_back();
  TakePointers();
  if (nMode == 0)
    *m_pTop = MENUCURSOR{};
  else if (nMode == 2)
    *m_pTop = removed;
}

void cMenuCursor::MoveGrid(const cInput &input, int x0, int y0, int cellW, int cellH, int cols, int rows) {
  if (cols < 0 || rows < 0) return;
  MENUCURSOR &c = *m_pTop;
  const uint16_t d = input.m_wDir;
  if (d & DIR_LEFT)
    --c.nX;
  else if (d & DIR_RIGHT)
    ++c.nX;
  if (d & DIR_UP)
    --c.nY;
  else if (d & DIR_DOWN)
    ++c.nY;
  // With 3 rows, up from row 0 gives -1 and so 2; down from row 2 gives 3 and so 0.
  if (c.nY < 0)
    c.nY = rows - 1;
  else if (c.nY >= rows)
    c.nY = 0;
  if (c.nX < 0)
    c.nX = cols - 1;
  else if (c.nX >= cols)
    c.nX = 0;
  c.nPosX = x0 + cellW * c.nX;
  c.nPosY = y0 + cellH * c.nY;
}

void cMenuCursor::MoveList(const cInput &input, int nAxis, int *pTopRow, int nOrigin, int nPitch, int nOther,
                           int nVisibleRows, int nCount, int bPageJumps) {
  MENUCURSOR &c = *m_pTop;
  int &i = nAxis ? c.nY : c.nX;
  int dummy = 0;
  int &t = pTopRow ? *pTopRow : dummy;
  const int rows = nVisibleRows, n = nCount;
  const uint16_t d = input.m_wDir;
  if (d & DIR_UP) {
    if (i - t < 1) --t;
    --i;
  } else if (d & DIR_DOWN) {
    // The view scrolls only from its last row: with 4 rows, top 2 and index 5, down gives top 3
    // and index 6.
    if (i - t >= rows - 1) ++t;
    ++i;
  }
  if (bPageJumps) {
    if (d & DIR_RIGHT) {
      if (t == n - rows) {
        i = n - 1;
      } else {
        // A page keeps one row in common: with 4 rows, top 2 and index 5 become 5 and 8.
        t += rows - 1;
        i += rows - 1;
      }
    } else if (d & DIR_LEFT) {
      if (t == 0) {
        i = 0;
      } else {
        t -= rows - 1;
        i -= rows - 1;
      }
    }
  }
  if (i > n - 1) i = n - 1;
  if (i < 0) i = 0;
  const int maxTop = n - rows > 0 ? n - rows : 0;
  if (t < 0)
    t = 0;
  else if (t > maxTop)
    t = maxTop;
  if (nAxis) {
    c.nPosY = nOrigin + nPitch * (i - t);
    c.nPosX = nOther;
  } else {
    c.nPosX = nOrigin + nPitch * (i - t);
    c.nPosY = nOther;
  }
}

int PlayCursorSound(const cInput &input, int nAxes, int nSE) {
  int n = 0;
  const uint16_t d = input.m_wDir;
  if ((nAxes & 1) && (d & (DIR_LEFT | DIR_RIGHT))) ++n;
  if ((nAxes & 2) && (d & (DIR_UP | DIR_DOWN))) ++n;
  // A diagonal with nAxes 3 makes n 2, so the entry is started twice.
  for (int k = 0; k < n; ++k)
    if (nSE >= 0 && nSE < (int)g_SEBanks.size()) DSPlay(&g_SEBanks.At(nSE), 0);
  return n;
}
