// One scroll axis of the play screen, in dots of the block grid.
#pragma once

class cScroll {
public:
  double m_dPos = 0;
  int m_bAtEdge = 0;
  int m_nAxis = 0;
  int m_nView = 0;
  int m_nMin = 0, m_nMax = 0;
  int m_nBaseMin = 0, m_nBaseMax = 0;
  int m_nMargin = 10;
  int m_nLimit = 0;
  int m_nGridLen = 0;
  int m_nGridStride = 0, m_nGridShift = 0;
  double m_dSpeed = 0;
  int m_bAuto = 0;

  void Clamp();
  void Move();
  int SetSpeed(int bOn, int n);
  void SetRange(int nStart, int nEnd, int bStart, int bEnd);
  // The speed objects move with: the auto-scroll speed unless the view rests at an edge.
  double EffectiveSpeed() const { return (m_dSpeed != 0 && !m_bAtEdge) ? m_dSpeed : 0; }
};
