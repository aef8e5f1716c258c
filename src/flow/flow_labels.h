// The vocabulary of the stored flow records: every stored choice is a small
// number, and these tables name the numbers. Only the parameter counts of the
// command kinds and the ranges of the formation and motion slots are read in play.
#pragma once

#include <cstdint>

// A label list: index = stored value; the count leaves out the end marker.
struct LABELLIST {
  const char *const *lpLabels;
  int nCount;
  const char *At(int i) const { return (i >= 0 && i < nCount) ? lpLabels[i] : ""; }
};

struct CMDKIND {
  const char *lpName;
  int32_t nParams;
};

struct STATUSKIND {
  const char *lpName;
  int32_t nMin, nMax, nChangeMin, nChangeMax;
  int32_t nFlag1, nFlag2, nFlag3;
};

struct STATEKIND {
  const char *lpName;
  int32_t nMin, nMax, nDefault;
  const LABELLIST *lpChoices;
};

// A named parameter slot with its range (formation and motion parameters).
struct cParamSlot {
  const char *lpName;
  int16_t sMin, sMax, sDefault;
};

enum FLOWCMD {
  FLOWCMD_NONE, FLOWCMD_WAIT, FLOWCMD_STRAIGHTMOVE, FLOWCMD_GROUNDTURNMOVE, FLOWCMD_CIRCLEMOVE,
  FLOWCMD_CHARGEMOVE, FLOWCMD_HOMINGMOVE, FLOWCMD_AVOIDOFFSCREENMOVE, FLOWCMD_CANCELMOVE,
  FLOWCMD_CHANGEFACING, FLOWCMD_JUMP, FLOWCMD_SHOT, FLOWCMD_SWORD, FLOWCMD_SUMMONBLOCK,
  FLOWCMD_SUMMONCHARA, FLOWCMD_SUMMONITEM, FLOWCMD_FLOWOP, FLOWCMD_STAGECLEAR, FLOWCMD_GAMEWAIT,
  FLOWCMD_MESSAGE, FLOWCMD_WARP, FLOWCMD_SETTARGET, FLOWCMD_STATUSOP, FLOWCMD_STATUSOP2,
  FLOWCMD_VANISH, FLOWCMD_GETITEM, FLOWCMD_CHANGEGRAPHIC, FLOWCMD_CHANGEANIMESET, FLOWCMD_RUNANIME,
  FLOWCMD_RUNEFFECT, FLOWCMD_RUNCHARAEFFECT, FLOWCMD_RUNSCREFFECT, FLOWCMD_SHOWPICTURE,
  FLOWCMD_CHANGESCREENCOLOR, FLOWCMD_CHANGEBACK, FLOWCMD_PLAYSOUND, FLOWCMD_PLAYBGM,
  FLOWCMD_RUNCODE, FLOWCMD_ARRANGE, FLOWCMD_LOOP,
  FLOWCMD_COUNT
};

// Item kind 0 is empty, 1 changes flows, n >= 2 runs as chara kind n + 15.
enum ITEMCMD { ITEMCMD_NONE, ITEMCMD_CHANGEFLOW, ITEMCMD_FIRSTSHARED, ITEMCMD_LOOP = 24, ITEMCMD_COUNT = 25 };
constexpr int kItemCmdKindOffset = 15;

enum FLOWTRIGGER {
  FLOWTRIGGER_ALWAYS, FLOWTRIGGER_DAMAGED, FLOWTRIGGER_IMPACTED, FLOWTRIGGER_DIED,
  FLOWTRIGGER_HIT_CHARA, FLOWTRIGGER_HIT_BLOCKCHARA, FLOWTRIGGER_ON_BLOCKCHARA, FLOWTRIGGER_HIT_SHOT,
  FLOWTRIGGER_HIT_ITEM, FLOWTRIGGER_HIT_BLOCK, FLOWTRIGGER_BLOCK_LR, FLOWTRIGGER_BLOCK_LEFT,
  FLOWTRIGGER_BLOCK_RIGHT, FLOWTRIGGER_BLOCK_UD, FLOWTRIGGER_BLOCK_UP, FLOWTRIGGER_BLOCK_DOWN,
  FLOWTRIGGER_RIDDEN_BY_HERO, FLOWTRIGGER_RIDDEN_BY_CHARA, FLOWTRIGGER_ATTACK_DAMAGE,
  FLOWTRIGGER_ATTACK_IMPACT, FLOWTRIGGER_ATTACK_HIT, FLOWTRIGGER_BEFORE_STAGE, FLOWTRIGGER_NONE,
  FLOWTRIGGER_COUNT
};

enum CONDKIND {
  CONDKIND_NONE, CONDKIND_COMMONVAR, CONDKIND_STAGEVAR, CONDKIND_CHARAVAR, CONDKIND_STATUS,
  CONDKIND_STATUS2, CONDKIND_STATUS3, CONDKIND_DISTANCE,
  CONDKIND_COUNT
};

extern const CMDKIND g_FlowCmdKinds[FLOWCMD_COUNT];
extern const CMDKIND g_ItemCmdKinds[ITEMCMD_COUNT];
extern const LABELLIST g_FlowTriggerNames;

// Flow letters.
extern const LABELLIST g_FlowIdNames, g_FlowIdFilterNames, g_FlowGroupNames, g_FlowChangeIdNames,
    g_FlowChangeOpNames;
// Conditions.
extern const LABELLIST g_CondKindNames, g_CondModeNames, g_DistTargetNames, g_DistShapeNames,
    g_DistRangeNames, g_CondShowNames, g_StateCondNames;
// Owners and operands.
extern const LABELLIST g_FlowOpTargetNames, g_FlowOpNames, g_FlowOpScopeNames, g_OwnerNames,
    g_StatusOwnerNames, g_HeroTargetNames, g_HeroTargetSysNames, g_LeftKindNames, g_OperandNames,
    g_VarKindNames, g_VarKind3Names, g_CalcModeNames, g_OnNames;
// Statuses and states.
extern const STATUSKIND g_CharaStatusKinds[15];
extern const STATUSKIND g_SysStatusKinds[5];
extern const STATEKIND g_CharaStateKinds[7];
// Key conditions.
extern const LABELLIST g_KeyModeNames, g_KeyStateNames;
// Command choices.
extern const LABELLIST g_ClearModeNames, g_ClearFacingNames, g_MsgPosNames, g_MsgTimeNames,
    g_TargetChoiceNames, g_SearchRangeNames, g_NoTargetNames, g_VanishTargetNames, g_VanishRangeNames,
    g_PaletteNames, g_CommonPaletteNames, g_PicturePosNames, g_PictureTimeNames, g_EffectModeNames,
    g_ShowModeNames;
// Movement.
extern const LABELLIST g_MovePosModeNames, g_WarpPosModeNames, g_MoveDirNames, g_MoveCoordNames,
    g_WarpCoordNames, g_TargetSlotNames, g_CircleTurnNames, g_FacingNames, g_MoveTimingNames,
    g_CircleTimingNames, g_JumpModeNames, g_UnitNames;
// Shots and summons.
extern const LABELLIST g_FormationNames, g_AimOwnerNames, g_MotionNames, g_BlockModeNames,
    g_SummonPaletteNames, g_SummonCommonPaletteNames, g_ForceModeNames;
extern const cParamSlot g_FormationSlots[18];
extern const cParamSlot g_MotionSlots[30];

// Non-zero while a replay is played back (the title choice of the replay);
// the shell sets it. Unset: no replay is playing.
extern int (*g_pfnReplayPlaying)();

// The g_MoveDirNames index of input direction c (0 neutral, 1..9); with a set,
// code 9 means 前; f is the facing-right flag.
int KeyDirToMoveDir(int c, int a, int f);
