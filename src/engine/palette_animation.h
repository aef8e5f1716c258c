// The colour animation that the play screen and the front-end screens run once a
// frame: at 8 bits the palette's cycling rows turn, under Direct3D the tint
// colours of the charas pulse.
#pragma once

#include <cstdint>

// One step of a value between nMin and nMax and back: 1 when it turned at the
// bottom (a whole cycle).
int StepPingPong(int *pValue, int *pFalling, int nStep, int nMin, int nMax);

// The tint colours of the play screen's charas under Direct3D, by tint number 1..9.
struct ANIMCOLOR {
  uint32_t dwColor;  // ARGB
  int nColorOp;
};
extern ANIMCOLOR g_AnimColors[10];
// Tests: the colour animation starts again.
void ResetPaletteAnimation();
void AnimatePalette();
