// What the definitions and the stored commands read of records that other
// parts of the program load: the sizes of the database tables and the frames
// of a sword type, the stage palette, and whether test-play-only flows stay.
// The owners of those records fill these links; until they do, nothing is
// checked against a table that is not there.
#pragma once

#include <cstdint>

#include "core/containers.h"

class cEdBlock;
class cEdChara;
class cEdItem;

// The ten database tables, in the order of their files.
enum DBTABLE {
  DBTABLE_ANIMESET,
  DBTABLE_ANIME,
  DBTABLE_CHARAEXC,
  DBTABLE_SWORDTYPE,
  DBTABLE_EFFECT,
  DBTABLE_CHARAEFFECT,
  DBTABLE_SCREFFECT,
  DBTABLE_PICTURE,
  DBTABLE_SOUND,
  DBTABLE_BGM,
  DBTABLE_COUNT
};

struct DBLINK {
  // Entries of a table (entry 0 is the "none" entry).
  int (*pfnCount)(int nTable) = nullptr;
  // Frames of a SwordType entry and the duration of one of them.
  int (*pfnSwordFrameCount)(int nEntry) = nullptr;
  int32_t (*pfnSwordFrameTime)(int nEntry, int nFrame) = nullptr;
};
extern DBLINK g_DbLink;

// The entry count of a table, or -1 while the database is not linked.
int DbTableCount(int nTable);
// True when the index lies outside a linked table (negative or not below its count).
bool DbIndexOutside(int nTable, int nIndex);

// The stage palette lists of the loaded stage (g_StageData's); a null list counts as empty.
struct STAGEPALETTE {
  cVector<cEdBlock> *pBlocks = nullptr;
  cVector<cEdChara> *pCharas = nullptr;
  cVector<cEdItem> *pItems = nullptr;
};
extern STAGEPALETTE g_StagePalette;

// Non-zero when flows marked test-play-only stay: the program was started by
// the editor, or System.dat keeps them. Unset: they are removed.
extern int (*g_pfnKeepTestPlayFlows)();
bool KeepTestPlayFlows();
