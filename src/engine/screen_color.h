// The screen-colour change the change-screen-colour command starts: a colour
// laid over the play screen with a ramp of alpha, held, restored or blinking.
#pragma once

#include <cstdint>

class cEdFlowCmd;

class cScreenColor {
public:
  int m_bTinted = 0;
  uint8_t m_byRed = 0, m_byGreen = 0, m_byBlue = 0;
  int m_nPercent = 0;
  int m_bRestore = 0;
  int m_nFrames = 0;
  int m_bBlink = 0;
  int m_nBlinks = 0;
  int m_bActive = 0;
  int m_nFrame = 0;
  int m_nBlink = 0;
  int m_nAlpha = 0;
  uint8_t m_bySavedRed = 0, m_bySavedGreen = 0, m_bySavedBlue = 0;
  int m_nSavedPercent = 0;
  int m_nSavedAlpha = 255;

  // P0..P7: red, green, blue, strength percent, restore, time in 1/10 s, blink, blink count.
  void Set(const cEdFlowCmd &cmd);
};

// What g_FlowDisplay.pfnSetScreenColor points at: Set on the play scene's colour.
void SetScreenColor(const cEdFlowCmd &cmd);
