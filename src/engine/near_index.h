// The charas of the play scene's force lists by the centres of their drawn
// cells, for the searches of the nearest chara (target setting, homing shots):
// a search looks at the cells around its point, nearest first, instead of at
// every chara of the list, and gives the chara the walk of the list gives: the
// least distance (the two axes' distances added), and of those the first in
// the list. A list is taken when it is first asked with many charas in it and
// followed from then on: charas join it at its back and leave it, and every
// change of a held chara's centre or on-screen state files it again
// (cStageObj::NoteNearChanged). The charas on the screen and those off it lie
// in grids of their own, so that a search for one kind never looks at the
// other.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "engine/stage_obj.h"

class cCharaBase;

// A list with fewer charas than this is walked: the walk costs less than the grids.
constexpr size_t kNearIndexMin = 64;

// 1: every answer of the index is also found by walking the list, and a
// difference ends the program with both answers (for the tests and the play
// fuzzer; it costs a walk a search).
extern int g_bCheckNearIndex;

// What the searches of the charas pay the frame's work, in units of about a
// nanosecond of release time: each chara a walk of a list reads (its state and
// the filter's fields; the walk goes through the charas in the order they were
// made, which the processor reads ahead: about 7 ns a chara), each chara the
// index reads (in the order of its cells: 12 to 25 ns in release, the least
// where the charas read stay in the processor's caches, the most where every
// search reads each of 2,000 or 16,000 charas, none of whom passes), each cell and
// cell entry the index passes by the filed centres (about 2 ns), and each chara
// that filing a list or making its cells again goes over (about 100 to 400 ns,
// the most where the cells' room is new).
constexpr int64_t kCharaSearchWork = 7;
constexpr int64_t kNearReadWork = 16;
constexpr int64_t kNearItemWork = 2;
constexpr int64_t kNearFileWork = 200;
// And each chara filed again as it moves out of its place (taken out of its
// cell and put into the new one: about 30 ns, in a crowd that chases), the
// entries of the cells that move aside for it paid as cell entries passed by.
constexpr int64_t kNearMoveWork = 30;

// A chara's chara ID was set (by a command or a code text): the counts of the
// lists' IDs are taken again when next asked.
void NoteCharaCidChanged();

class cNearIndex {
public:
  // The scene's force lists, new or emptied: nothing of them is held.
  void Reset(cVector<cList<cCharaBase *>> *pLists);
  // The nearest chara of list to (px, py) that exists and passes the filter,
  // by mode (0 the on-screen ones before the others, 1 any, 2 the on-screen
  // ones only); false when the list is to be walked instead.
  bool Nearest(cList<cCharaBase *> &list, double px, double py, int nMode, const CHARAFILTER &f, cCharaBase *&found);
  // True when no chara of list can pass the filter's chara ID: none of them
  // has it. Exact, from the count of the list's chara IDs, which the first
  // search that found no chara for an ID takes and charas joining and
  // leaving keep; false whenever the count is not held.
  bool NoneHasCid(const cList<cCharaBase *> &list, const CHARAFILTER &f);
  // A search of list for the filter found no chara: the count of its chara
  // IDs is taken if it is not held.
  void FoundNone(cList<cCharaBase *> &list, const CHARAFILTER &f);
  // c has just been put at the back of its force list.
  void Joined(cCharaBase &c);
  // c is about to leave the force lists.
  void Leaving(cCharaBase &c);
  // A held object whose centre or on-screen state may have changed.
  void Changed(const cStageObj &o);

private:
  // A chara in a cell: its order in the list and the centre it is filed by, so
  // that a search reads the chara itself only when it could be the answer.
  struct ITEM {
    int64_t nRank;
    int nEntry;
    int x, y;
  };
  struct ENTRY {
    cCharaBase *c = nullptr;
    int64_t nRank = 0;
    int x = 0, y = 0;  // the centre it is filed by
    int nLayer = -1;   // 1 on the screen, 0 off it, -1 a free entry
  };
  // A cell's run of items: its charas in their list's order, then room.
  struct CELL {
    int nStart, nCount, nRoom;
  };
  // The charas of one layer in cells of 1 << nShift dots, the cells' runs side
  // by side in one array; coordinates beyond the cells fall into the edge
  // cells, which reach without end.
  struct GRID {
    int nShift = 0, nX0 = 0, nY0 = 0, nCellsX = 1, nCellsY = 1;
    cVector<CELL> cells;
    cVector<ITEM> items;
    int nCount = 0;     // the layer's charas
    int nBuilt = 0;     // ... when the cells were made
    int nOutside = 0;   // ... filed in an edge cell from beyond it
    bool bStale = true; // the cells are made again at the next search (also when a run is full)
  };
  // How many charas of a list have each chara ID, while no chara's ID was set
  // since it was taken.
  struct CIDCOUNT {
    bool bHeld = false;
    uint64_t nCidChanges = 0;  // the IDs set in play when it was taken
    size_t nCharas = 0;
    int n[256] = {};
  };
  struct LIST {
    uint64_t nChanged = 0;  // the count of changes at the last change of what is held
    bool bHeld = false;
    bool bWalk = false;  // a chara is in it twice, or in another list too
    cVector<ENTRY> entries;
    cVector<int> free;
    int64_t nNextRank = 0;
    GRID grids[2];
    CIDCOUNT cids;
  };
  // The best so far: the least distance, and of those the first in the list
  // (none: beyond every chara); and how many charas the search met that
  // would have been better but did not exist or pass the filter. A search
  // reads each chara of its layers at most once, however few pass the
  // filter: never more than a walk of the list, each read about as dear
  // (a filter that none of a crowd passes costs a walk's time, not more).
  struct BEST {
    cCharaBase *c = nullptr;
    int64_t d = INT64_MAX;
    int64_t nRank = INT64_MAX;
    int nRefused = 0;
  };
  // An answer kept for the same question while nothing held in its list
  // changes. It is kept only when the search refused no chara: then no chara
  // of the list is better than the answer, so it stays the answer as long as
  // it exists and passes the filter itself, which a hit asks again. (A crowd
  // that stands still asks the same few points for every chara, every step.)
  struct MEMO {
    int nList = -1, nMode = -1;
    int64_t x = 0, y = 0;
    CHARAFILTER f;
    uint64_t nChanged = 0;
    cCharaBase *c = nullptr;
  };
  static constexpr size_t kMemos = 64;

  int ListOf(const cList<cCharaBase *> *p) const;
  void Touch(LIST &L) { L.nChanged = ++m_nChanges; }
  static size_t MemoSlot(int nList, int nMode, int64_t x, int64_t y);
  void Take(LIST &L, int nList, cList<cCharaBase *> &list);
  void Unhold(LIST &L);
  bool CidsHeld(LIST &L, const cList<cCharaBase *> &list);
  void CountCid(LIST &L, const cCharaBase &c, int d);
  void Build(GRID &g, LIST &L, int nLayer, cList<cCharaBase *> &list);
  int CellOf(const GRID &g, int64_t x, int64_t y, bool &bOutside) const;
  void File(LIST &L, int nEntry);
  void Unfile(LIST &L, int nEntry);
  void Search(GRID &g, LIST &L, cList<cCharaBase *> &list, int64_t px, int64_t py, const CHARAFILTER &f, BEST &best);

  cVector<cList<cCharaBase *>> *m_pLists = nullptr;
  cVector<LIST> m_Lists;
  MEMO m_Memo[kMemos];
  uint64_t m_nChanges = 0;  // never reset, so that no list's count comes round again
  int m_nStamp = 0;  // the stamp of the charas held since the last reset
};
