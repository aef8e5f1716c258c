// Item commands built in code for the tests of both the engine and the flows.
#pragma once

#include <initializer_list>

#include "flow/ed_flow.h"
#include "flow/flow_labels.h"

// An item command of kind n (the item command table's numbers).
inline cEdFlowCmd ItemCmd(int nKind, std::initializer_list<int32_t> params) {
  cEdFlowCmd c;
  c.m_byList = 1;
  c.m_byKind = (uint8_t)nKind;
  c.m_nParam = params;
  return c;
}

// The item command フローの変更: mode 0 adds the flows, 1 replaces the flows of
// ID nId by them (ID 0: all), 2 deletes the flows of ID nId.
inline cEdFlowCmd ChangeFlows(int nMode, int nId, std::initializer_list<cEdFlow> flows) {
  cEdFlowCmd c;
  c.m_byList = 1;
  c.m_byKind = ITEMCMD_CHANGEFLOW;
  c.m_nParam = {nMode, nId};
  c.m_Flow = flows;
  return c;
}
