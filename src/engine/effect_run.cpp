// The run entries of chara and screen effects and their per-frame steps. An
// entry holds the value a run starts from and its step per drawn frame; both
// directions are computed once at start-up, so starting is a copy.
#include <cmath>
#include <utility>

#include "data/database.h"
#include "data/run_tables.h"
#include "engine/chara_effect_run.h"
#include "engine/scr_effect_run.h"

namespace {

// A run time below one tenth of a second (not made by the editor's ranges)
// would divide by zero: such a row runs for one tenth.
int RunTime(const int32_t *p) { return p[0] < 1 ? 1 : p[0]; }

double StepOver(int from, int to, int nTime) { return std::fabs((double)to - (double)from) / (double)(nTime * 6); }

template <class Row>
Row *RowOf(cVector<Row> &normal, cVector<Row> &reverse, int16_t n, int bReverse) {
  cVector<Row> &table = bReverse ? reverse : normal;
  return table.empty() ? nullptr : &table.At(n);
}

template <class Run>
void CopyEntry(Run &run, cVector<Run> &normal, cVector<Run> &reverse, int16_t n, int bReverse) {
  cVector<Run> &table = bReverse ? reverse : normal;
  if (!table.empty()) run.CopyFrom(table.At(n));
}

// Both kinds of run start and restart alike: mode 1 plays the reverse entry,
// mode 2 the normal one and then the reverse one.
template <class Run>
void StartRun(Run &run, cVector<Run> &normal, cVector<Run> &reverse, int16_t n, int nMode, int bLoop) {
  CopyEntry(run, normal, reverse, n, nMode == 1);
  run.m_bReverse = nMode == 1;
  run.m_sEffect = n;
  run.m_nMode = nMode;
  run.m_bLoop = bLoop;
}

template <class Run>
void RestartRun(Run &run, cVector<Run> &normal, cVector<Run> &reverse) {
  if (run.m_nMode == 2) run.m_bReverse = !run.m_bReverse;
  CopyEntry(run, normal, reverse, run.m_sEffect, run.m_bReverse);
}

// A run past its end: it starts over when looping or turns back in mode 2; 1 when it has ended.
template <class Run>
int EndOfRun(Run &run) {
  if (run.m_bLoop || (run.m_nMode == 2 && !run.m_bReverse)) {
    run.Restart();
    return 0;
  }
  return 1;
}

}  // namespace

// ---- chara effects ----

void cCharaEffectRun::Setup(int16_t n, int bReverse) {
  m_sEffect = n;
  cDbCharaEffect *row = RowOf(g_Database.m_CharaEffect, g_Database.m_CharaEffectRev, n, bReverse);
  m_pDef = row;
  if (!row) return;
  int32_t *p = row->m_nParam;
  switch (row->m_nKind) {
  case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 15: case 16:
    m_nDuration = RunTime(p);
    // The reverse copy of the row keeps its start and end exchanged from now on.
    if (bReverse) std::swap(p[1], p[2]);
    m_nStart = p[1];
    m_nEnd = p[2];
    m_dValue = p[1];
    m_dStep = StepOver(p[1], p[2], RunTime(p));
    if (row->m_nKind == 4 || row->m_nKind == 5) m_nCounter = 0;
    break;
  case 6: case 14:
    m_nStart = 0;
    m_nEnd = RunTime(p);
    m_nDuration = RunTime(p);
    m_dValue = 0;
    m_dStep = 1.0 / 6;
    m_nCounter = 0;
    m_bToggle = 0;
    break;
  default:
    return;
  }
  if (m_nStart == m_nEnd) {
    m_dStep = 1.0 / 6;
    m_dTime = 0;
  }
}

void cCharaEffectRun::CopyFrom(const cCharaEffectRun &e) {
  m_pDef = e.m_pDef;
  m_nStart = e.m_nStart;
  m_nEnd = e.m_nEnd;
  m_dValue = e.m_dValue;
  m_dStep = e.m_dStep;
  m_dTime = e.m_dTime;
  m_nDuration = e.m_nDuration;
  m_nCounter = e.m_nCounter;
  m_bToggle = e.m_bToggle;
}

void cCharaEffectRun::Start(int16_t n, int nMode, int bLoop) {
  StartRun(*this, g_CharaEffectRuns, g_CharaEffectRunsRev, n, nMode, bLoop);
}

void cCharaEffectRun::Restart() { RestartRun(*this, g_CharaEffectRuns, g_CharaEffectRunsRev); }

int cCharaEffectRun::Step() {
  if (m_nStart == m_nEnd) {
    m_dTime += m_dStep;
    if (m_dTime <= m_nDuration) return 0;
  } else if (m_nStart < m_nEnd) {
    m_dValue += m_dStep;
    if (m_dValue <= m_nEnd) return 0;
  } else {
    m_dValue -= m_dStep;
    if (m_dValue >= m_nEnd) return 0;
  }
  return EndOfRun(*this);
}

// ---- screen effects ----

void cScrEffectRun::Setup(int16_t n, int bReverse) {
  m_sEffect = n;
  m_bTimeRun = 0;
  cDbScrEffect *row = RowOf(g_Database.m_ScrEffect, g_Database.m_ScrEffectRev, n, bReverse);
  m_pDef = row;
  if (!row) return;
  int32_t *p = row->m_nParam;
  // The move, the shakes and the blink count time from 0 to their run time:
  // their routines read the elapsed time, so the run is a time run.
  auto timeRun = [&] {
    m_bTimeRun = 1;
    m_dTime = 0;
    m_nDuration = RunTime(p);
  };
  switch (row->m_nKind) {
  case 1:
    if (bReverse) {
      std::swap(p[1], p[3]);
      std::swap(p[2], p[4]);
    }
    m_dValue = 0;
    m_dStep = 1.0 / 6;
    m_nA = p[1];
    m_nB = p[2];
    timeRun();
    return;
  case 2: case 3:
    m_dValue = 0;
    m_dShake = 0;
    m_dStep = 1.0 / 6;
    m_nA = 0;
    timeRun();
    return;
  case 8:
    m_dValue = 0;
    m_dStep = 1.0 / 6;
    m_nA = 0;
    m_nB = 0;
    timeRun();
    return;
  case 4: case 5: case 6: case 7: case 9: case 10: case 11: case 12: case 13:
    if (bReverse) std::swap(p[1], p[2]);
    m_dValue = p[1];
    m_dStep = StepOver(p[1], p[2], RunTime(p));
    if (row->m_nKind == 6 || row->m_nKind == 7) m_nA = 0;
    break;
  default:
    return;
  }
  if (p[1] == p[2]) {
    m_dStep = 1.0 / 6;
    timeRun();
  }
}

void cScrEffectRun::CopyFrom(const cScrEffectRun &e) {
  m_pDef = e.m_pDef;
  m_dValue = e.m_dValue;
  m_dShake = e.m_dShake;
  m_dStep = e.m_dStep;
  m_nA = e.m_nA;
  m_nB = e.m_nB;
  m_bTimeRun = e.m_bTimeRun;
  m_dTime = e.m_dTime;
  m_nDuration = e.m_nDuration;
}

void cScrEffectRun::Start(int16_t n, int nMode, int bLoop) {
  StartRun(*this, g_ScrEffectRuns, g_ScrEffectRunsRev, n, nMode, bLoop);
}

void cScrEffectRun::Restart() { RestartRun(*this, g_ScrEffectRuns, g_ScrEffectRunsRev); }

int cScrEffectRun::Step(int nStart, int nEnd, double dStep) {
  if (m_bTimeRun) {
    m_dTime += m_dStep;
    if (m_dTime <= m_nDuration) return 0;
  } else if (nStart <= nEnd) {
    m_dValue += dStep;
    if (std::trunc(m_dValue) <= nEnd) return 0;
  } else {
    m_dValue -= dStep;
    if (std::trunc(m_dValue) >= nEnd) return 0;
  }
  return EndOfRun(*this);
}
