// The run state of the screen effect, and the layout of a precomputed run
// entry: the moving value, the shake, two work values of the routines.
#pragma once

#include <cstdint>

class cDbScrEffect;

class cScrEffectRun {
public:
  int16_t m_sEffect = 0;            // ScrEffect row, 0 none: the play scene's current screen effect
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

  void Setup(int16_t n, int bReverse);
  void CopyFrom(const cScrEffectRun &entry);
  void Start(int16_t n, int nMode, int bLoop);
  void Restart();
  // One drawn frame toward nEnd from nStart; 1 = the run has ended.
  int Step(int nStart, int nEnd, double dStep);
};

// The routine of each screen-effect kind: draws over the finished picture and
// returns 1 when the effect has ended (frozen: draws, never advances, 0).
constexpr int kScrEffectKinds = 14;
extern int (*const g_ScrEffectPlayTable[kScrEffectKinds])(int bFrozen);
