// The tables the engine plays from, built from the database right after it
// is loaded: pattern lists of the animations and effects, and the run entries
// of every chara effect and screen effect in both directions.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "engine/chara_effect_run.h"
#include "engine/scr_effect_run.h"

// One row of a pattern list: a value (a cell; negative values are the
// animator's control codes), its duration in frames and its lock.
struct PATTERNROW {
  int32_t nValue = 0;
  int32_t nTime = 0;
  int32_t bLock = 0;
};
using cPatternList = cVector<PATTERNROW>;

extern cVector<cPatternList> g_AnimePatterns;  // one list per m_Anime row
extern cVector<cPatternList> g_EffectPatterns; // one list per m_Effect row
extern cVector<cCharaEffectRun> g_CharaEffectRuns;
extern cVector<cCharaEffectRun> g_CharaEffectRunsRev;
extern cVector<cScrEffectRun> g_ScrEffectRuns;
extern cVector<cScrEffectRun> g_ScrEffectRunsRev;

void MakeAnimePatternTable(cVector<cPatternList> &table);
void MakeEffectPatternTable(cVector<cPatternList> &table);
void MakeCharaEffectRunTables(cVector<cCharaEffectRun> &normal, cVector<cCharaEffectRun> &reverse);
void MakeScrEffectRunTables(cVector<cScrEffectRun> &normal, cVector<cScrEffectRun> &reverse);

// The set-up of one run entry from row n (bReverse: from the reverse copy of
// the table). The effect players install these; while they are null the
// builders leave the entries zero.
extern void (*g_pfnSetupCharaEffectRun)(cCharaEffectRun &run, int16_t n, int bReverse);
extern void (*g_pfnSetupScrEffectRun)(cScrEffectRun &run, int16_t n, int bReverse);
