/*
 * Steps the colour animation by one frame, in one of two ways. Under Direct3D, nine levels rise
 * and fall through StepPingPong and are packed into g_AnimColors; at 8 bits, eight palette rows
 * are rotated and sent to the DirectDraw palette. The levels, directions, phase and frame count
 * last between calls until ResetPaletteAnimation clears them.
 */
#include "engine/palette_animation.h"

#include <cstring>

#include "data/system_data.h"
#include "media/gfx/dd.h"

ANIMCOLOR g_AnimColors[10];

int StepPingPong(int *pValue, int *pFalling, int nStep, int nMin, int nMax) {
  if (!*pFalling) {
    *pValue += nStep;
    // The step that reaches a limit is undone, so the value pauses for one call. With step 10 and
    // limits 0 and 255 it turns at 250 and at 10.
    if (*pValue >= nMax) {
      *pValue -= nStep;
      *pFalling = 1;
    }
    return 0;
  }
  *pValue -= nStep;
  if (*pValue <= nMin) {
    *pValue += nStep;
    *pFalling = 0;
    return 1;
  }
  return 0;
}

namespace {

int s_Levels[9], s_Falling[9], s_nPhase = 0, s_nRotateFrames = 0;

// Channels are not masked: a value above 255 would spill into the next one.
uint32_t ARGB(int r, int g, int b) { return 0xFF000000u | ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b; }

}  // namespace

void ResetPaletteAnimation() {
  for (int i = 0; i < 9; ++i) s_Levels[i] = s_Falling[i] = 0;
  s_nPhase = s_nRotateFrames = 0;
  std::memset(g_AnimColors, 0, sizeof g_AnimColors);
}

void AnimatePalette() {
  if (lpDTCon) {
    // Colours are built from the levels before these are stepped, so the first call after a reset
    // gives black.
    const int *L = s_Levels;
    g_AnimColors[1] = {ARGB(L[0], L[0], L[0]), 7};
    g_AnimColors[2] = {ARGB(L[1], L[1], L[1]), 10};
    g_AnimColors[3] = {ARGB(L[2], 0, 0), 7};
    g_AnimColors[4] = {ARGB(0, L[3], 0), 7};
    g_AnimColors[5] = {ARGB(0, 0, L[4]), 7};
    g_AnimColors[6] = {ARGB(L[5], L[5], 0), 7};
    g_AnimColors[7] = {ARGB(L[6], 0, L[6] >> 2), 7};
    g_AnimColors[8] = {ARGB(L[7] >> 2, 0, L[7]), 7};
    static const int kPhase[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    const int *ph = kPhase[s_nPhase];
    g_AnimColors[9] = {ARGB(L[8] * ph[0], L[8] * ph[1], L[8] * ph[2]), 7};
    int step = g_SystemData.m_nColorAnimStep;
    for (int i = 0; i < 8; ++i) StepPingPong(&s_Levels[i], &s_Falling[i], step, 0, 255);
    // The ninth tint changes hue (red, green, blue, yellow) only when its level turns at the
    // bottom, where the change shows least.
    if (StepPingPong(&s_Levels[8], &s_Falling[8], step, 0, 255)) s_nPhase = (s_nPhase + 1) % 4;
    return;
  }
  if (g_Bpp != 8 || !g_SystemData.m_bPaletteCycle) return;
  // The rows turn on every sixth call.
  if (++s_nRotateFrames < 6) return;
  s_nRotateFrames = 0;
  for (int first = 208; first < 240; first += 4)
    DDRotatePalette(g_ScreenPalette, first, first + 3, 1, 1, g_ScreenPalette);
  // Uploads all eight rows of four at once, entries 208 to 239.
  if (g_DDPalette) g_DDPalette->SetEntries(0, 208, 32, &g_ScreenPalette[208]);
}
