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

// What a drawn frame of a running screen effect pays the frame's guard (play
// without a screen draws nothing of it and pays nothing), after its release
// time at 640 x 480: the copy of the picture, its clearing and one draw of it
// about 0.1 ms on both back-ends; each band of rows that a split, a wave or
// a circle draws 0.05 to 0.9 us more, each band of columns 1 to 4 us; a blink
// draws the back layers again. Through DirectDraw the rotation takes about
// 1.3 ms, the mosaic 1.7 to 3.5 ms and the lens 10 ns for each dot of the
// screen its square covers (about 3 ms wherever it stands);
// Direct3D draws the rotation and the zoom as one picture (under 0.05 ms) and
// cannot read its back buffer for the lens and the mosaic (0.1 ms).
constexpr int64_t kScrEffectDrawWork = 100000;
constexpr int64_t kScrEffectRowWork = 350;
constexpr int64_t kScrEffectColumnWork = 1500;
constexpr int64_t kScrEffectBlinkWork = 60000;
constexpr int64_t kScrEffectRotateWork = 1200000;
constexpr int64_t kScrEffectMosaicWork = 2500000;
constexpr int64_t kScrEffectLensDotWork = 10;
constexpr int64_t kScrEffectOnePictureWork = 50000;
