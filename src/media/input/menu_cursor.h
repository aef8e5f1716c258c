// The menu cursor: one stack of cursor records for every menu of the program.
// A sub-menu pushes a record and pops it when left; the top record is the
// active menu's cursor, the one below it the parent menu's.
#pragma once

#include <cstdint>

#include "core/containers.h"

class cInput;

// One cursor record: its cell (column and row, or list index) and the
// position of its picture on the screen.
struct MENUCURSOR {
  int32_t nX;
  int32_t nY;
  int32_t nPosX;
  int32_t nPosY;
};

class cMenuCursor {
public:
  MENUCURSOR *m_pTop = nullptr;   // the active menu's cursor
  MENUCURSOR *m_pPrev = nullptr;  // the record below it, null with one record
  cVector<MENUCURSOR> m_Stack;    // bottom first

  cMenuCursor();

  void Reset();
  // Mode 1 starts the new record as a copy of the one below; others zeroed.
  void Push(int nMode);
  // Mode 0 zeroes the uncovered record, 1 keeps it, 2 gives it the removed one's values.
  void Pop(int nMode);
  // Grid movement with wrap-around; cols or rows negative leaves the cursor untouched.
  void MoveGrid(const cInput &input, int x0, int y0, int cellW, int cellH, int cols, int rows);
  // A scrolling list: the index moves, the top row follows, pages jump with
  // left and right when asked; the list does not wrap.
  void MoveList(const cInput &input, int nAxis, int *pTopRow, int nOrigin, int nPitch, int nOther, int nVisibleRows,
                int nCount, int bPageJumps);

private:
  void TakePointers();
};

extern cMenuCursor g_MenuCursor;

// The cursor sound (sound-effect entry nSE) for a move along the asked axes
// (bit 1 horizontal, bit 2 vertical); the number of times it was started.
int PlayCursorSound(const cInput &input, int nAxes, int nSE);
