/*
 * Turns database rows into playable tables: frames become pattern lists with one closing row each,
 * and the run tables are filled through two installable callbacks. The builders read g_Database
 * and replace whatever the passed table held, so the database has to be loaded first and the
 * callbacks set before the run tables are built. Entry i of a table comes from database row i.
 */
#include "data/run_tables.h"

#include <cstdint>

#include "data/database.h"
#include "data/db_row.h"

cVector<cPatternList> g_AnimePatterns;
cVector<cPatternList> g_EffectPatterns;
cVector<cCharaEffectRun> g_CharaEffectRuns;
cVector<cCharaEffectRun> g_CharaEffectRunsRev;
cVector<cScrEffectRun> g_ScrEffectRuns;
cVector<cScrEffectRun> g_ScrEffectRunsRev;

void (*g_pfnSetupCharaEffectRun)(cCharaEffectRun &, int16_t, int) = nullptr;
void (*g_pfnSetupScrEffectRun)(cScrEffectRun &, int16_t, int) = nullptr;

// Non-looping lists end in -4, which the owner takes as the end; the list of
// row 0 (none) holds its frames and loops.
static void SetTerminator(PATTERNROW &row, int i) {
  if (i == 0)
    row = {-2, 0, 1};
  else
    row = {-4, 0, 0};
}

void MakeAnimePatternTable(cVector<cPatternList> &table) {
  const cVector<cDbAnime> &anime = g_Database.m_Anime;
  table.clear();
  table.resize(anime.size());
  for (int i = 0; i < (int)anime.size(); ++i) {
    const cVector<cDbAnimeFrame> &frames = anime.At(i).m_Frame;
    const int f = (int)frames.size();
    cPatternList &list = table.At(i);
    // One row more than there are frames: with 3 frames, rows 0 to 2 hold them and row 3 the
    // terminator. Without frames the list is the terminator alone.
    list.assign((size_t)f + 1, PATTERNROW());
    // Frames lock from the first key frame on.
    bool bLocked = false;
    for (int j = 0; j < f; ++j) {
      const cDbAnimeFrame &frame = frames.At(j);
      PATTERNROW &row = list.At(j);
      row.nValue = frame.m_nCell;
      // Row 0 ignores the stored times and key flags.
      if (i == 0) {
        row.nTime = 0;
        row.bLock = 1;
        continue;
      }
      // Set before the lock is written, so the key frame itself is locked: key flags 0, 1, 0 give
      // locks 0, 1, 1.
      if (frame.m_bKeyFrame) bLocked = true;
      row.nTime = TenthsToFrames(frame.m_nTime);
      row.bLock = bLocked ? 1 : 0;
    }
    SetTerminator(list.At(f), i);
  }
}

void MakeEffectPatternTable(cVector<cPatternList> &table) {
  const cVector<cDbEffect> &effect = g_Database.m_Effect;
  table.clear();
  table.resize(effect.size());
  for (int i = 0; i < (int)effect.size(); ++i) {
    const cVector<cDbEffectFrame> &frames = effect.At(i).m_Frame;
    const int f = (int)frames.size();
    cPatternList &list = table.At(i);
    list.assign((size_t)f + 1, PATTERNROW());
    for (int j = 0; j < f; ++j) {
      const cDbEffectFrame &frame = frames.At(j);
      PATTERNROW &row = list.At(j);
      row.nValue = frame.m_nCell;
      row.nTime = i == 0 ? 0 : TenthsToFrames(frame.m_nTime);
      // Key frames play no part here; outside row 0 no effect frame is locked.
      row.bLock = i == 0 ? 1 : 0;
    }
    SetTerminator(list.At(f), i);
  }
}

template <class Run>
static void MakeRunTables(cVector<Run> &normal, cVector<Run> &reverse, size_t rows,
                          void (*setup)(Run &, int16_t, int)) {
  // Both tables are sized before the callback is tested, so they match the database's row count
  // even when nothing is set up.
  normal.assign(rows, Run());
  reverse.assign(rows, Run());
  if (!setup) return;
  // Effects are started by 16-bit numbers: rows past those are never started,
  // and their entries stay zero rather than be set up under a wrapped number.
  const int n = rows > (size_t)INT16_MAX ? INT16_MAX + 1 : (int)rows;
  // With 40000 rows n is 32768, and the last number passed is 32767, the largest an int16_t holds.
  for (int i = 0; i < n; ++i) {
    setup(normal.At(i), (int16_t)i, 0);
    setup(reverse.At(i), (int16_t)i, 1);
  }
}

void MakeCharaEffectRunTables(cVector<cCharaEffectRun> &normal, cVector<cCharaEffectRun> &reverse) {
  MakeRunTables(normal, reverse, g_Database.m_CharaEffect.size(), g_pfnSetupCharaEffectRun);
}

void MakeScrEffectRunTables(cVector<cScrEffectRun> &normal, cVector<cScrEffectRun> &reverse) {
  MakeRunTables(normal, reverse, g_Database.m_ScrEffect.size(), g_pfnSetupScrEffectRun);
}
