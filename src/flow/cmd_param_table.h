// The arrange table: per chara-flow command kind the parameters an アレンジ
// may change, with their labels and ranges, the accessors that read and write
// them in a stored command, and the application of one queued change.
#pragma once

#include <cstdint>
#include <string>

#include "core/containers.h"
#include "flow/flow_labels.h"
#include "flow/flow_run.h"

class cCharaBase;
class cEdFlowCmd;

struct cCmdParamDesc {
  std::string m_strLabel;
  int32_t m_nMin;
  int32_t m_nMax;
};

typedef int (*CMDPARAMGET)(int nRow, cEdFlowCmd *pCmd);
typedef void (*CMDPARAMSET)(int nValue, int nRow, cEdFlowCmd *pCmd);

extern cVector<cVector<cCmdParamDesc>> g_CmdParamTable;
extern const CMDPARAMGET g_CmdParamGetTable[FLOWCMD_COUNT];
extern const CMDPARAMSET g_CmdParamSetTable[FLOWCMD_COUNT];

// Fills g_CmdParamTable once, at game initialisation.
void BuildCmdParamTable();
void ApplyArrange(cEdFlowCmd *pCmd, const ARRANGEENTRY &entry, cCharaBase *pChara);
// Every entry of the flow's list in order; nothing without a flow.
void ApplyArrangeList(cEdFlowCmd *pCmd, cCharaBase *pChara, cFlowRun *pFlow);
