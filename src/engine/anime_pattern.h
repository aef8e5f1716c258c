// The pattern animator every stage object carries: lists of frames, each a
// value shown for a number of ticks, ended by a control code.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "data/run_tables.h"

// Control codes that end a list: hold the last frame, loop to frame 0, jump to
// the list named in the code frame's duration. Flow animations end with -4.
enum { ANIME_HOLD = -1, ANIME_LOOP = -2, ANIME_JUMP = -3, ANIME_END = -4 };

struct ANIMEFRAME {
  int nValue = 0;
  int nTime = 0;
  bool bLock = false;
};

// One record of a pattern table: the table is an array of pointers, ended by
// a null pointer, to arrays of these, each ended by a record whose value is negative.
struct ANIMETABLEROW {
  int nValue;
  int nTime;
  uint8_t byLock;
};

class cAnimePattern {
public:
  cVector<cVector<ANIMEFRAME>> m_Lists;
  int m_nList = 0;
  int m_nFrame = 0;
  int m_nTick = 0;

  void SetTable(const ANIMETABLEROW *const *table);
  // One list from a run-time pattern list (the animation and effect tables).
  void AddList(const cPatternList &rows);
  void AddList(const cVector<ANIMEFRAME> &frames);
  bool Set(int n, bool bForce);
  bool Change(int n, bool bForce);
  int Update();
  int GetValue();
  void Clear();
  void Assign(const cAnimePattern &src);

private:
  ANIMEFRAME &Cur();
};
