// The contact pass's index: a uniform grid of cells over the play grid's dots,
// rebuilt from a list of rectangles, that answers which of them may overlap a
// given rectangle. It only narrows the candidates: every rectangle that
// overlaps (touching edges included) is among the answers, in the list's own
// order, so a pass that tests the answers in turn fires exactly what testing
// every pair would, in the same order.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "engine/hit_rect.h"

class cHitGrid {
public:
  // Starts an empty grid over [0, nWidthDots) x [0, nHeightDots); rectangles
  // beyond it fall into its edge cells. bEverything: the grid answers every
  // rectangle to every question (the plain pair loop, for comparison).
  void Begin(int nWidthDots, int nHeightDots, bool bEverything = false);
  // Adds the rectangle under the caller's number nId (ascending from call to call).
  void Add(int nId, const HITRECT &r);
  void Finish();
  // The numbers above nAfter of the rectangles that may overlap r, ascending.
  void Query(const HITRECT &r, cVector<int> &out, int nAfter = -1);
  // The entries of the cells the last question read, besides its answers, and
  // the comparisons of its sort.
  int64_t LastWork() const { return m_nLastWork; }

private:
  struct SPAN {
    int nId, x0, y0, x1, y1;
  };
  bool Span(const HITRECT &r, SPAN &s) const;

  int m_nWidthDots = 1, m_nHeightDots = 1;
  int m_nCellsX = 1, m_nCellsY = 1;
  int m_nShift = 6;                     // a cell is 1 << m_nShift dots square
  // The extent the cells cover, where coordinates are clamped: the rectangles'
  // own, within the grid, its first dots whole.
  double m_dFirstX = 0, m_dLastX = 0, m_dFirstY = 0, m_dLastY = 0;
  // The rectangles' own extent, unclamped (empty when none is in the cells).
  double m_dMinX = 0, m_dMaxX = 0, m_dMinY = 0, m_dMaxY = 0;
  bool m_bEverything = false;
  cVector<HITRECT> m_Rects;    // as Add was called
  cVector<SPAN> m_Spans;       // the rectangles that lie in the cells
  cVector<int> m_Everywhere;   // rectangles answered always (non-finite or very large)
  cVector<int> m_Ids;          // every rectangle's number, as Add was called
  cVector<int> m_CellStart;    // the cells' runs in m_CellIds (one more entry than cells)
  cVector<int> m_CellIds;
  cVector<int> m_Fill;         // Finish's next free place of each cell's run
  cVector<int> m_Seen;         // per rectangle (by position in m_Spans): the last question that met it
  int m_nQuery = 0;
  int64_t m_nLastWork = 0;
};

class cAttackObj;
class cCharaBase;

// One group's charas as the contact pass took them, and the grid of one of
// their hit boxes; valid while nothing has run a command since it was built.
struct HITGROUPINDEX {
  cVector<cCharaBase *> members;
  uint64_t nMembersAt = 0;  // the scene's count of group changes when the members were taken (0: never)
  cHitGrid grid;
  int nEpoch = -1;
  // Set when few will ask: the grid then answers every member, as building
  // its cells would cost more than the few walks through all of them.
  bool bEverything = false;
};

// What the contact pass keeps between its lists: the groups' grids, the
// attack lists' grids for the clashes, and a counter that goes up whenever
// something the pass called may have moved or made objects (a chara's death,
// an item's commands), which makes every grid stale.
// Every group's charas as the contact pass took them, in one grid of the boxes
// attacks hit; a chara's number is its group << 20 | its place in the group.
struct HITUNIONINDEX {
  cVector<cVector<cCharaBase *>> members;
  cHitGrid grid;
  int nEpoch = -1;
};
constexpr int kHitGroupShift = 20;

// An attack of a list as the attack hits took it: where it stands in the list,
// the chara groups it may meet (every bit: look at it on every walk), and
// whether it has left the list since.
struct HITWALKSTEP {
  cList<cAttackObj *>::iterator it;
  uint32_t nGroups;
  uint8_t bGone;
};

// A group's list as the passes last walked it: its charas, and the scene's
// count of group changes then (0: never).
struct GROUPWALK {
  cVector<cCharaBase *> members;
  uint64_t nAt = 0;
};

struct HITPASSINDEX {
  cVector<GROUPWALK> lists;          // by chara group
  HITUNIONINDEX pairBoxes;           // the boxes attacks hit
  cVector<int> pool;                 // the attacks' candidate runs (cAttackObj::m_nHitCand*)
  cVector<HITWALKSTEP> walk;         // the attack list being walked past the groups
  cVector<HITGROUPINDEX> areaBoxes;  // by chara group: the boxes charas touch
  cVector<cCharaBase *> touchers;    // a group's charas as the chara contacts took them
  cVector<cAttackObj *> attacks;     // an attack list as the clashes took it
  cVector<uint8_t> gone;             // ... and which of them have been removed
  cVector<HITRECT> bodies;           // ... their bodies
  cVector<uint8_t> clashes;          // ... and which of them clash
  cHitGrid clashAll, clashOnly;      // all of them; those that clash
  cVector<int> cand;
  int nEpoch = 0;
  // Counts the emptyings of the pool (see kMaxHitPool): an attack's run is its
  // own while both this and the epoch are what it noted.
  uint64_t nPoolGen = 0;
  // The frame's work ran out in this pass: the attacks' hits not yet made wait.
  bool bCut = false;
};
