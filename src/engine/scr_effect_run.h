// The run state of the screen effect, and the layout of a precomputed run
// entry. Only the fields live here so far; starting, stepping and the set-up
// of an entry from its row belong to the screen-effect player.
#pragma once

#include <cstdint>

class cDbScrEffect;

class cScrEffectRun {
public:
  int16_t m_sEffect = 0;            // ScrEffect row, 0 none
  cDbScrEffect *m_pDef = nullptr;   // row of m_ScrEffect, or m_ScrEffectRev when reversed
  int m_nMode = 0;
  int m_bLoop = 0;
  int m_bReverse = 0;
  double m_dValue = 0;
  double m_dShake = 0;
  double m_dStep = 0;
  int m_nA = 0;
  int m_nB = 0;
  int m_bTimeRun = 0;
  double m_dTime = 0;
  int m_nDuration = 0;
};
