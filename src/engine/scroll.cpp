/*
 * Keeps one view axis inside its range: SetRange sets the bounds from block numbers, SetSpeed the
 * step in tenths of a dot per frame, and Move applies it through Clamp.
 */
#include "engine/scroll.h"

#include "data/stage_data.h"

void cScroll::Clamp() {
  if (m_dPos < m_nMin) {
    m_dPos = m_nMin;
    m_bAtEdge = 1;
  } else if (m_dPos + m_nView >= m_nMax) {
    m_dPos = m_nMax - m_nView;
    if (m_dPos < m_nMin) m_dPos = m_nMin;
    m_bAtEdge = 1;
  } else {
    m_bAtEdge = 0;
  }
}

void cScroll::Move() {
  m_dPos += m_dSpeed;
  Clamp();
}

int cScroll::SetSpeed(int bOn, int n) {
  if (bOn) {
    m_bAuto = 1;
    double k = g_StageData.m_dFrameFactor > 0 ? g_StageData.m_dFrameFactor : 1;
    m_dSpeed = n * 0.1 / k;
  } else {
    m_dSpeed = 0;
    m_bAuto = 0;
  }
  return 0;
}

void cScroll::SetRange(int nStart, int nEnd, int bStart, int bEnd) {
  m_nMin = bStart ? m_nBaseMin + nStart * 32 : m_nBaseMin;
  if (bEnd) {
    // nEnd counts in: with base 320, block 19 ends at 320 + 608 + 32 = 960.
    m_nMax = m_nBaseMin + nEnd * 32 + 32;
    if (m_nMax < m_nMin) m_nMax = m_nMin;
  } else {
    m_nMax = m_nBaseMax;
  }
}
