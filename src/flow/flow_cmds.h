// The command executors. Chara-flow kinds are reached through
// g_FlowCmdExecTable with the chara and the runtime command; the cores below
// take the chara (the hero for item commands) and the stored command, so the
// item-command table calls the same code.
#pragma once

#include <cstdint>

#include "flow/ed_flow.h"
#include "flow/flow_labels.h"
#include "flow/flow_run.h"

class cCharaBase;
class cEdFlowCmd;

typedef void (*FLOWCMDEXEC)(cCharaBase *pChara, cCmdRun *pRun);
typedef void (*FLOWCMDPREP)(cCmdRun *pRun, cCharaBase *pChara);
extern const FLOWCMDEXEC g_FlowCmdExecTable[FLOWCMD_COUNT];
extern const FLOWCMDPREP g_FlowCmdPrepTable[FLOWCMD_COUNT];

// Integer parameter i of a stored command (checked); a command made without
// its parameters reads 0 rather than failing on its empty vector. Every
// command asks for its parameters each step, so the access is inline; a bad
// index still goes through the checked one, which reports it.
inline int32_t CmdParam(const cEdFlowCmd &cmd, int i) {
  const cVector<int32_t> &v = cmd.m_nParam;
  if (i >= 0 && (size_t)i < v.size()) return v[(size_t)i];
  return v.empty() ? 0 : v.At(i);
}

// Cores shared with the item commands; the result is the item command's
// result (only ステージクリア returns non-zero).
int CmdStageClear(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdGameWait(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdMessage(cCharaBase *pChara, cEdFlowCmd *pCmd, int bQuiet);
int CmdWarp(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdSetTarget(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdStatusOp(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdStatusOp2(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdVanish(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdGetItem(cCharaBase *pChara, cEdFlowCmd *pCmd);
// True while the command is one of a palette item's own list that a fetch runs
// where it stands (it stays there through the frame).
bool IsFetchedItemCmd(const cEdFlowCmd *pCmd);
int CmdChangeGraphic(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdChangeAnimeSet(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdRunAnime(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdRunEffect(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdRunCharaEffect(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdRunScrEffect(cCharaBase *pChara, cEdFlowCmd *pCmd);
// 1 when the picture's load waits for the next frame (the frame's guard was reached
// before it): nothing was shown.
int CmdShowPicture(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdChangeScreenColor(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdChangeBack(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdPlaySound(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdPlayBgm(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdRunCode(cCharaBase *pChara, cEdFlowCmd *pCmd);
int CmdArrange(cCharaBase *pChara, cEdFlowCmd *pCmd);
