// The run state of a chara effect, and the layout of a precomputed run entry:
// the moving value, its step, the direction and repetition modes.
#pragma once

#include <cstdint>

class cDbCharaEffect;

class cCharaEffectRun {
public:
  int16_t m_sEffect = 0;              // CharaEffect row, 0 none
  cDbCharaEffect *m_pDef = nullptr;   // row of m_CharaEffect, or m_CharaEffectRev when reversed
  int m_nMode = 0;                    // 0 normal, 1 reverse, 2 there and back
  int m_bLoop = 0;
  int m_bReverse = 0;
  int m_nStart = 0;
  int m_nEnd = 0;
  double m_dValue = 0;
  double m_dStep = 0;
  double m_dTime = 0;
  int m_nDuration = 0;
  int m_nCounter = 0;
  int m_bToggle = 0;

  // Fills a run entry for row n (bReverse: from the reverse copy of the table).
  void Setup(int16_t n, int bReverse);
  void CopyFrom(const cCharaEffectRun &entry);
  void Start(int16_t n, int nMode, int bLoop);
  void Restart();
  // One drawn frame; 1 = the run has ended.
  int Step();
};
