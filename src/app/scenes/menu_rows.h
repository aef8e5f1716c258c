// The rules the screens build their menus and lists by, apart from drawing.
#pragma once

#include "core/containers.h"

class cCmd;

// The first nMax enabled entries of a menu, by entry index (the item kind);
// with none enabled, one row of kind 0. The number of rows.
int BuildMenuRows(const cVector<cCmd> &menu, int *pRows, int nMax);
// The row showing a kind; the kind itself when no row shows it (the cursor
// then wraps on its first move).
int RowOfKind(const int *pRows, int nRows, int nKind);
// An edited option value one step up or down, wrapping within min..max.
int WrapOptionValue(int nValue, int nDelta, int nMin, int nMax);
// A list's top row brought into 0..max(count − rows, 0).
int ClampTopRow(int nTop, int nCount, int nRows);
// Challenge stages listed: all of the project's when they are all open, else
// those opened so far; and the rows shown from a top row (at most 10).
int ChallengeStageCount();
int ChallengeRowsShown(int nStageNum, int nTop);
