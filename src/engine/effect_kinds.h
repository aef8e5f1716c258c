// The kinds of chara effects and screen effects: the label of each kind and
// the label, range and default of its five parameters. Kind k's label is at
// index k - 1 (the last entry is empty); parameter p of kind k at k * 5 + p.
#pragma once

#include "flow/flow_labels.h"

constexpr int kCharaEffectKindCount = 17;
constexpr int kScrEffectKindCount = 14;

extern const char *const g_CharaEffectKindLabels[kCharaEffectKindCount];
extern const char *const g_ScrEffectKindLabels[kScrEffectKindCount];
// A note per kind on its speed with and without Direct3D, laid out as the
// labels; the player shows none of them, so every text is empty.
extern const char *const g_CharaEffectKindNotes[kCharaEffectKindCount];
extern const char *const g_ScrEffectKindNotes[kScrEffectKindCount];
extern const cParamSlot g_CharaEffectKindParams[kCharaEffectKindCount * 5];
extern const cParamSlot g_ScrEffectKindParams[kScrEffectKindCount * 5];
