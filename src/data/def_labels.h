// The choice labels of the block, chara and item properties.
#pragma once

#include "flow/flow_labels.h"

// A namespace-scope const has internal linkage by default; these extern declarations, which
// def_labels.cpp includes, give the lists external linkage. A list defined there without one here
// stays private to that file.
extern const LABELLIST g_OffOnLabels, g_PaletteKindLabels, g_InheritSrcLabels, g_InheritSrcLabelsCommon,
    g_InheritSrcLabelsStage, g_InheritSrcLabelsNone, g_GraphicKindLabels, g_GraphicKindLabels2, g_OffOnLabels2,
    g_IconShowLabels, g_BlockHitLabels, g_ExemptGroupLabels, g_BlockEffectLabels, g_ItemSrcLabels,
    g_ItemSrcLabelsCommon;
extern const LABELLIST g_ItemTakeLabels;
extern const LABELLIST g_CharaControlLabels, g_PlayerNoLabels, g_FlyLabels, g_InvincibleLabels, g_OffOnLabels3,
    g_GiantLabels, g_SizeLabels, g_SightShapeLabels, g_HitRangeLabels, g_ActiveAreaLabels, g_ActivationLabels;
