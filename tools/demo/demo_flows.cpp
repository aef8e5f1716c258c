#include "demo_flows.h"

#include <initializer_list>
#include <utility>

#include "data/stage_data.h"
#include "flow/ed_flow.h"
#include "flow/flow_labels.h"

namespace {

typedef std::initializer_list<std::pair<int, int>> PARAMS;

cEdFlowCmd Cmd(int kind, int time, PARAMS params = {}, int parallel = 0) {
  cEdFlowCmd c;
  c.m_byKind = (uint8_t)kind;
  c.m_sTime = (int16_t)time;
  c.m_byParallel = (uint8_t)parallel;
  c.m_nParam.assign((size_t)g_FlowCmdKinds[kind].nParams, 0);
  for (auto [i, v] : params) c.m_nParam.At(i) = v;
  return c;
}

cEdFlowCmd Text(int kind, const char *text, PARAMS params = {}, int parallel = 0) {
  cEdFlowCmd c = Cmd(kind, 0, params, parallel);
  c.m_strText = text;
  return c;
}

cEdFlowCmd Circle(int time) {
  cEdFlowCmd c = Cmd(FLOWCMD_CIRCLEMOVE, time);
  MakeEdMove(c.m_Move);
  c.m_Move->m_sHomingLag = 2;  // radius, half blocks
  c.m_Move->m_sDistance = 360;  // one turn
  return c;
}

cEdFlowCmd Warp(int dir) {
  cEdFlowCmd c = Cmd(FLOWCMD_WARP, 0);
  MakeEdMove(c.m_Move);
  c.m_Move->m_byDir = (uint8_t)dir;
  c.m_Move->m_sDistance = 1;
  return c;
}

cEdFlowCmd Shot() {
  cEdFlowCmd c = Cmd(FLOWCMD_SHOT, 3);
  MakeEdShot(c.m_Shot);
  c.m_Shot->m_byCount = 1;
  c.m_Shot->m_byDir = 7;  // 下
  c.m_Shot->m_sGraphic = 1;
  c.m_Shot->m_sSpeed = 10;
  c.m_Shot->m_bLifeLimit = 1;
  c.m_Shot->m_sLife = 10;
  return c;
}

cEdFlowCmd SummonCoin() {
  cEdFlowCmd c = Cmd(FLOWCMD_SUMMONITEM, 0);
  MakeEdShot(c.m_Shot);
  c.m_Shot->m_byCount = 1;
  c.m_Shot->m_bySummonPalette = 0;
  c.m_Shot->m_sSummonIndex = 0;
  c.m_Shot->m_bRangeLimit = 1;  // for a summon: it lasts a while
  c.m_Shot->m_sRange = 20;
  c.m_Shot->m_sOffsetY = 32;
  return c;
}

cEdFlow Flow(int trigger, int id, int group, std::initializer_list<cEdFlowCmd> cmds) {
  cEdFlow f;
  f.m_byTrigger = (uint8_t)trigger;
  f.m_byId = (uint8_t)id;
  f.m_byGroup = (uint8_t)group;
  for (const cEdFlowCmd &c : cmds) f.m_Cmd.push_back(c);
  return f;
}

// A computer chara of its own group that flies, cannot be hurt and runs
// wherever the view is.
cEdChara FloatingChara(const char *name, int x, int y) {
  cEdChara c;
  c.m_strName = name;
  c.m_sX = (int16_t)x;
  c.m_sY = (int16_t)y;
  c.m_sGraphic = 1;
  c.m_byControl = 1;
  c.m_byGroup = 2;
  c.m_byFly = 1;
  c.m_byInvincible = 1;
  c.m_byActiveArea = 3;
  c.m_nMhp = 1;
  return c;
}

}  // namespace

void AddFlowShowcase(cStageData &s) {
  cEdChara c = FloatingChara("からくり", 6, s.m_nHeight - 6);

  // Before the stage: variables, a target, a state and the music.
  c.m_Flows.push_back(Flow(FLOWTRIGGER_BEFORE_STAGE, 0, 0, {
      Text(FLOWCMD_RUNCODE, "C1 = 0 C2 = 100 S1 = 5", {}, 1),
      Cmd(FLOWCMD_STATUSOP, 0, {{0, 1}, {2, 3}, {6, 1}, {8, 1}, {9, 9}}, 1),  // C3 = rand 1..9
      Cmd(FLOWCMD_SETTARGET, 0, {{0, 1}, {1, 0}}, 1),                         // target 2: the hero
      Cmd(FLOWCMD_STATUSOP2, 0, {{0, 0}, {1, 1}, {2, 0}}, 1),                 // not transparent
      Cmd(FLOWCMD_PLAYBGM, 0, {{0, 5}, {1, 1}}, 1),
  }));

  // All the time, one round after another: movement, displays, shots and
  // summons, statuses, code and arrangements, the other flows.
  c.m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, 1, 1, {
      Circle(20),
      Text(FLOWCMD_MESSAGE, "からくり #C1 回目", {{0, 1}, {6, 2}, {7, 20}, {9, 1}, {12, 1}, {13, 1}}),
      Text(FLOWCMD_RUNCODE, "C1 = C1 + 1 my.v1 = rand(1, 6)"),
      Cmd(FLOWCMD_ARRANGE, 0, {{0, FLOWCMD_SHOT}, {1, 18}, {2, 0}, {3, 2}, {4, 1}}),  // shot speed = v1
      Shot(),
      Cmd(FLOWCMD_VANISH, 0, {{0, 3}}),  // its shots go again
      SummonCoin(),
      Cmd(FLOWCMD_CHANGEGRAPHIC, 0, {{0, 1}, {1, 2}}),
      Cmd(FLOWCMD_RUNANIME, 0, {{0, 1}}),
      Cmd(FLOWCMD_RUNEFFECT, 0, {{0, 1}, {1, 1}, {6, 100}}),
      Cmd(FLOWCMD_RUNCHARAEFFECT, 0, {{0, 1}}),
      Cmd(FLOWCMD_CHANGESCREENCOLOR, 0, {{0, 0}, {1, 0}, {2, 64}, {3, 20}}),
      Cmd(FLOWCMD_PLAYSOUND, 0, {{0, 1}}),
      Cmd(FLOWCMD_STATUSOP, 0, {{0, 1}, {1, 1}, {2, 1}, {5, 1}, {7, 1}}),  // S1 = S1 + 1
      Cmd(FLOWCMD_FLOWOP, 0, {{0, 0}, {1, 2}, {2, 2}}),                   // start the flows with ID B
      Cmd(FLOWCMD_CHANGEFACING, 0, {{0, 4}}),                             // face target 2
      Warp(0),
      Cmd(FLOWCMD_WAIT, 10),
      Warp(1),
      Cmd(FLOWCMD_GETITEM, 0, {{0, 0}, {1, 0}}),  // the hero takes a coin's commands
      Cmd(FLOWCMD_CHANGEBACK, 0, {{0, 1}, {1, 2}}),
      Cmd(FLOWCMD_CHANGEGRAPHIC, 0, {{0, 1}, {1, 1}}),
      Cmd(FLOWCMD_CHANGEANIMESET, 0, {{0, 0}}),
  }));

  // Started only by the flow operation: a loop of sounds, a short game wait
  // and a screen effect.
  c.m_Flows.push_back(Flow(FLOWTRIGGER_NONE, 2, 0, {
      Cmd(FLOWCMD_LOOP, 0, {{0, 3}, {1, 1}}),
      Cmd(FLOWCMD_PLAYSOUND, 2, {{0, 2}}),
      Cmd(FLOWCMD_GAMEWAIT, 0, {{0, 1}}),
      Cmd(FLOWCMD_RUNSCREFFECT, 0, {{0, 1}}),
  }));
  s.m_PlacedCharas.push_back(c);
}

void AddRunGuide(cStageData &s) {
  cEdChara c = FloatingChara("みちしるべ", 5, 8);
  // Two seconds of its word over it, then three of silence.
  c.m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, 1, 1, {
      Text(FLOWCMD_MESSAGE, "みぎへ すすめ！", {{0, 1}, {6, 2}, {7, 20}, {9, 1}, {12, 1}, {13, 1}}),
      Cmd(FLOWCMD_WAIT, 30),
  }));
  s.m_PlacedCharas.push_back(c);
}
