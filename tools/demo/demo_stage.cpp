// What makes the demo stages playable: the hero walks, jumps and shoots on
// the keys, enemies patrol and shoot back and can be shot down, coins and a
// goal that clears the stage, a time limit, and the stage's limits that keep
// objects inside its grid.
#include "demo_stage.h"

#include "data/stage_data.h"
#include "demo_flows.h"
#include "flow/flow_labels.h"

namespace {

// Key indexes of a key condition: direction logs 0..9 (1 left, 2 right),
// then the button logs (11 is button 1, 12 button 2).
constexpr int kKeyLeft = 1, kKeyRight = 2, kKeyB1 = 11, kKeyB2 = 12;

cKeyCond KeyDown(int nKey) {
  cKeyCond k;
  k.SetDefault();
  k.m_byKeyState.At(nKey) = 1;
  k.m_bHoldAny = 1;
  return k;
}

cEdFlowCmd Cmd(int nKind, int nTime) {
  cEdFlowCmd c;
  c.m_byKind = (uint8_t)nKind;
  c.m_sTime = (int16_t)nTime;
  c.m_nParam.resize((size_t)c.ParamCount());
  return c;
}

// A straight move for the given time, in a direction of the movement labels
// (2 left, 3 right, 0 forward), at a speed in tenths of a dot a frame.
cEdFlowCmd Move(int nDir, int nSpeed, int nTime) {
  cEdFlowCmd c = Cmd(FLOWCMD_STRAIGHTMOVE, nTime);
  MakeEdMove(c.m_Move);
  c.m_Move->m_byDir = (uint8_t)nDir;
  c.m_Move->m_sSpeed = (int16_t)nSpeed;
  return c;
}

// One shot forward, of the given speed and power.
cEdFlowCmd Shot(int nSpeed, int nPower) {
  cEdFlowCmd c = Cmd(FLOWCMD_SHOT, 1);
  MakeEdShot(c.m_Shot);
  cEdShot &s = *c.m_Shot;
  s.m_byCount = 1;
  s.m_byDir = 0;
  s.m_sSpeed = (int16_t)nSpeed;
  s.m_nPower = nPower;
  s.m_sGraphic = 1;
  s.m_bRangeLimit = 1;
  s.m_sRange = 24;
  return c;
}

cEdFlow KeyFlow(int nKey, int nKeyMode, std::initializer_list<cEdFlowCmd> cmds) {
  cEdFlow f;
  f.m_byTrigger = FLOWTRIGGER_ALWAYS;
  f.m_byKeyMode = (uint8_t)nKeyMode;
  f.m_KeyCond.push_back(KeyDown(nKey));
  f.m_Cmd = cmds;
  return f;
}

cEdFlowCmd ItemCmd(int nKind) {
  cEdFlowCmd c;
  c.m_byList = 1;
  c.m_byKind = (uint8_t)nKind;
  c.m_nParam.resize((size_t)c.ParamCount());
  return c;
}

}  // namespace

cEdBlock GroundBlock(int x, int y) {
  cEdBlock b;
  b.m_sX = (int16_t)x;
  b.m_sY = (int16_t)y;
  b.m_sGraphic = 1;
  b.m_strName = "地面";
  return b;
}

cEdChara HeroChara() {
  cEdChara c;
  c.m_strName = "主人公";
  c.m_sGraphic = 1;
  c.m_byControl = 0;
  c.m_byFacing = 1;
  c.m_nMhp = 3;
  return c;
}

void AddHeroPlay(cEdChara &hero) {
  hero.m_byGroup = 0;
  hero.m_Flows.push_back(KeyFlow(kKeyRight, 1, {Move(3, 30, 1)}));
  hero.m_Flows.push_back(KeyFlow(kKeyLeft, 1, {Move(2, 30, 1)}));
  cEdFlowCmd jump = Cmd(FLOWCMD_JUMP, 1);
  jump.m_nParam.At(2) = 6;  // half blocks
  hero.m_Flows.push_back(KeyFlow(kKeyB1, 0, {jump}));
  hero.m_Flows.push_back(KeyFlow(kKeyB2, 0, {Shot(80, 1)}));
}

void AddEnemyPlay(cEdChara &enemy) {
  enemy.m_byGroup = 1;
  enemy.m_nMhp = 1;
  enemy.m_nGetsc = 100;
  enemy.m_byActiveArea = 0;
  enemy.m_Flows.clear();
  cEdFlow patrol;
  patrol.m_byTrigger = FLOWTRIGGER_ALWAYS;
  cEdFlowCmd turn = Cmd(FLOWCMD_CHANGEFACING, 1);
  // The shots spread at random, so that a replay must bring the generator back too.
  cEdFlowCmd shot = Shot(40, 0);
  shot.m_Shot->m_sSpread = 15;
  patrol.m_Cmd = {Move(0, 10, 10), shot, Cmd(FLOWCMD_WAIT, 5), turn};
  enemy.m_Flows.push_back(patrol);
}

cEdItem GoalItem() {
  cEdItem it;
  it.m_strName = "ゴール";
  it.m_sGraphic = 2;
  it.m_byTakeKind = 0;
  it.m_Cmds.push_back(ItemCmd(ITEMCMD_FIRSTSHARED));  // ステージクリア
  return it;
}

void AddStagePlay(cStageData &s) {
  // Objects keep inside the grid: the stage's extent in dots (with the
  // margins, the grid is 640 dots larger on each axis).
  s.m_nLimitX = s.m_nWidth * 32;
  s.m_nLimitY = s.m_nHeight * 32;
  s.m_bTimeLimit = 1;
  s.m_nTimeLimit = 120;
  cEdItem goal = GoalItem();
  goal.m_sX = (int16_t)(s.m_nWidth - 3);
  goal.m_sY = (int16_t)(s.m_nHeight - 2);
  s.m_PlacedItems.push_back(goal);
}

void AddPictureBacks(cStageData &s, bool bNear) {
  s.m_Backs.assign(bNear ? 2 : 1, cEdBack());
  s.m_Backs.At(0).m_strFile = "背景その1.bmp";
  s.m_Backs.At(0).m_dRateX = s.m_Backs.At(0).m_dRateY = 0.5;
  if (!bNear) return;
  s.m_Backs.At(1).m_strFile = "背景その2.bmp";
  s.m_Backs.At(1).m_nLayer = 1;
  s.m_Backs.At(1).m_dRateX = s.m_Backs.At(1).m_dRateY = 1.0;
}

void MakeRunStage(cStageData &s, const char *name, int nWidth, const std::string &goalCode) {
  s.m_strName = name;
  s.m_nWidth = nWidth;
  s.m_nHeight = 15;
  s.m_nBgm = 5;
  s.m_PaletteBlocks.push_back(GroundBlock(0, 0));
  for (int x = 0; x < nWidth; ++x) s.m_PlacedBlocks.push_back(GroundBlock(x, 14));
  cEdChara hero = HeroChara();
  hero.m_sX = 2;
  hero.m_sY = 13;
  AddHeroPlay(hero);
  s.m_PlacedCharas.push_back(hero);
  cEdItem coin;
  coin.m_strName = "コイン";
  coin.m_sGraphic = 1;
  coin.m_sX = 6;
  coin.m_sY = 13;
  s.m_PlacedItems.push_back(coin);
  AddPictureBacks(s, false);
  AddRunGuide(s);
  AddStagePlay(s);
  if (!goalCode.empty()) {
    // The goal was placed last; its code runs before its clear.
    cEdItem &goal = s.m_PlacedItems.At((int)s.m_PlacedItems.size() - 1);
    cEdFlowCmd code = ItemCmd(22);  // コードの実行
    code.m_strText = goalCode;
    goal.m_Cmds.insert(goal.m_Cmds.begin(), code);
  }
  s.m_ValInfos.resize(10);
}
