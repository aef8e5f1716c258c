/*
 * Holds the links to outside records and answers queries through them, with fallbacks while they
 * are unset.
 */
#include "data/project_links.h"

DBLINK g_DbLink;
STAGEPALETTE g_StagePalette;
int (*g_pfnKeepTestPlayFlows)() = nullptr;

int DbTableCount(int nTable) {
  if (!g_DbLink.pfnCount || nTable < 0 || nTable >= DBTABLE_COUNT) return -1;
  return g_DbLink.pfnCount(nTable);
}

// An unlinked table accepts any index; a linked table with count 0 rejects all.
bool DbIndexOutside(int nTable, int nIndex) {
  int n = DbTableCount(nTable);
  if (n < 0) return false;
  return nIndex < 0 || nIndex >= n;
}

bool KeepTestPlayFlows() { return g_pfnKeepTestPlayFlows && g_pfnKeepTestPlayFlows() != 0; }
