// A play scene over a stage built in code: blocks, a hero, charas and items
// placed by the stage record's own fields, set up with SetStage and stepped
// frame by frame. Everything it changes is put back when it goes.
#pragma once

#include <gtest/gtest.h>

#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/play_draw.h"
#include "flow/ed_move.h"
#include "flow/ed_shot.h"
#include "flow/status_op.h"
#include "engine/play_scene.h"
#include "engine/play_shell.h"
#include "flow/flow_run.h"
#include "media/input/input.h"
#include "platform/window.h"

// Flows built in code for the stages of the tests.
inline cEdFlowCmd TestCmd(int nKind, int nTime) {
  cEdFlowCmd c;
  c.m_byKind = (uint8_t)nKind;
  c.m_sTime = (int16_t)nTime;
  c.m_nParam.resize((size_t)c.ParamCount());
  return c;
}
inline cEdFlowCmd TestMove(int nDir, int nSpeed, int nTime) {
  cEdFlowCmd c = TestCmd(FLOWCMD_STRAIGHTMOVE, nTime);
  MakeEdMove(c.m_Move);
  c.m_Move->m_byDir = (uint8_t)nDir;
  c.m_Move->m_sSpeed = (int16_t)nSpeed;
  return c;
}
// A shot forward whose angle spreads at random by up to nSpread degrees.
inline cEdFlowCmd TestShot(int nSpeed, int nPower, int nSpread) {
  cEdFlowCmd c = TestCmd(FLOWCMD_SHOT, 1);
  MakeEdShot(c.m_Shot);
  c.m_Shot->m_byCount = 1;
  c.m_Shot->m_sSpeed = (int16_t)nSpeed;
  c.m_Shot->m_nPower = nPower;
  c.m_Shot->m_sSpread = (int16_t)nSpread;
  c.m_Shot->m_bRangeLimit = 1;
  c.m_Shot->m_sRange = 20;
  return c;
}
// A flow that runs while key n is held (key indexes of a key condition: 1 left, 2 right, 11.. buttons).
inline cEdFlow TestKeyFlow(int nKey, std::initializer_list<cEdFlowCmd> cmds) {
  cEdFlow f;
  f.m_byTrigger = FLOWTRIGGER_ALWAYS;
  f.m_byKeyMode = 1;
  cKeyCond k;
  k.SetDefault();
  k.m_byKeyState.At(nKey) = 1;
  k.m_bHoldAny = 1;
  f.m_KeyCond.push_back(k);
  f.m_Cmd = cmds;
  return f;
}
inline cEdFlow TestAlwaysFlow(std::initializer_list<cEdFlowCmd> cmds) {
  cEdFlow f;
  f.m_byTrigger = FLOWTRIGGER_ALWAYS;
  f.m_Cmd = cmds;
  return f;
}

inline cEdFlowCmd Parallel(cEdFlowCmd c) {
  c.m_byParallel = 1;
  return c;
}
// ターゲットの設定: the nearest chara of force list nForce on the whole stage (not itself) into slot n.
inline cEdFlowCmd TargetNearestOf(int nSlot, int nForce) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_SETTARGET, 0));
  c.m_nParam.At(0) = nSlot;
  c.m_nParam.At(1) = 2;
  c.m_nParam.At(2) = nForce;
  c.m_nParam.At(4) = 1;
  c.m_nParam.At(5) = 1;
  return c;
}
// ステータス操作: the stage score plus one.
inline cEdFlowCmd ScorePlusOne() {
  cEdFlowCmd c = TestCmd(FLOWCMD_STATUSOP, 0);
  c.m_nParam.assign(18, 0);
  c.m_nParam.At(3) = 5;  // the stage's statuses
  c.m_nParam.At(4) = 3;  // its score
  c.m_nParam.At(5) = STATUSOP_ADD;
  c.m_nParam.At(7) = 1;
  return c;
}
// ループ: the next nLength commands nCount times in all.
inline cEdFlowCmd Loop(int nCount, int nLength) {
  cEdFlowCmd c = TestCmd(FLOWCMD_LOOP, 0);
  c.m_nParam.At(0) = nCount;
  c.m_nParam.At(1) = nLength;
  return c;
}
// A summon of n charas of the stage palette's first entry, around the summoner.
inline cEdFlowCmd SummonFromPalette(int nCount) {
  cEdFlowCmd summon = TestCmd(FLOWCMD_SUMMONCHARA, 1);
  MakeEdShot(summon.m_Shot);
  summon.m_Shot->m_byCount = (uint8_t)nCount;
  summon.m_Shot->m_byFormation = 4;
  summon.m_Shot->m_bySummonPalette = 1;
  summon.m_Shot->m_sSummonIndex = 1;
  return summon;
}
// フローの操作: start the flows numbered nId of the chara in target slot nSlot.
inline cEdFlowCmd StartFlowsOf(int nSlot, int nId) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_FLOWOP, 0));
  c.m_nParam.At(0) = 0;
  c.m_nParam.At(1) = 2;
  c.m_nParam.At(2) = nId;
  c.m_nParam.At(3) = nSlot + 1;
  return c;
}
// ワープ: n half blocks (16 dots each) in direction nDir (2 left, 3 right, 6 up, 7 down),
// or with nOnto 1..4 onto the centre of the chara in target slot nOnto - 1 first.
inline cEdFlowCmd WarpBy(int nDir, int nHalfBlocks, int nOnto = 0) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_WARP, 0));
  MakeEdMove(c.m_Move);
  c.m_Move->m_byPosMode = (uint8_t)nOnto;
  c.m_Move->m_byDir = (uint8_t)nDir;
  c.m_Move->m_sDistance = (int16_t)nHalfBlocks;
  return c;
}
// ステータス操作2 on the chara itself: state 0 vanishes it, state 5 scales it by v.
inline cEdFlowCmd StatusOp2(int nState, int v) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_STATUSOP2, 0));
  c.m_nParam.At(1) = nState;
  c.m_nParam.At(2) = v;
  return c;
}
// ループ: the next nLength commands, nCount times.
inline cEdFlowCmd TestLoop(int nCount, int nLength) {
  cEdFlowCmd c = TestCmd(FLOWCMD_LOOP, 0);
  c.m_nParam.At(0) = nCount;
  c.m_nParam.At(1) = nLength;
  return c;
}
// コードの実行 of one text, side by side with the flow's other commands.
inline cEdFlowCmd TestCode(const char *szText) {
  cEdFlowCmd c = Parallel(TestCmd(FLOWCMD_RUNCODE, 0));
  c.m_strText = szText;
  return c;
}
// How many commands of the kind the runtime flow has done since it started.
inline int DoneCmds(const cFlowRun &run, int nKind) {
  int n = 0;
  for (const cCmdRun &c : run.m_vecCmdRun) n += c.m_bDone && c.m_pEdCmd->m_byKind == nKind;
  return n;
}
// A flow of the before-stage trigger: started during play, its commands run at once.
inline cEdFlow BeforeStageFlow(int nId, std::initializer_list<cEdFlowCmd> cmds) {
  cEdFlow f;
  f.m_byTrigger = FLOWTRIGGER_BEFORE_STAGE;
  f.m_byId = (uint8_t)nId;
  f.m_Cmd = cmds;
  return f;
}

class EngineWorld {
public:
  explicit EngineWorld(int nWidth = 30, int nHeight = 15) {
    SetMessageBoxScript({});
    ResetPlayShell();
    ResetPlayDraw();
    g_SystemData.SetDefault();
    g_StageData.SetDefault();
    g_StageSnapshot.SetDefault();
    stage().m_nWidth = nWidth;
    stage().m_nHeight = nHeight;
    stage().m_nLimitX = nWidth * 32;
    stage().m_nLimitY = nHeight * 32;
    stage().m_PaletteBlocks.resize(2);
    stage().m_PaletteCharas.resize(2);
    stage().m_PaletteItems.resize(2);
    for (cInput &in : g_Inputs) in.m_wDir = in.m_wButton = 0;
    scene = new cPlayScene;
    g_PlayScene = scene;
  }
  ~EngineWorld() {
    delete scene;
    g_PlayScene = nullptr;
    ResetPlayShell();
    ResetPlayDraw();
    g_SystemData.SetDefault();
    g_StageData.SetDefault();
    g_StageSnapshot.SetDefault();
    for (cInput &in : g_Inputs) in.m_wDir = in.m_wButton = 0;
    EndMessageBoxScript();
  }
  EngineWorld(const EngineWorld &) = delete;
  EngineWorld &operator=(const EngineWorld &) = delete;

  cStageData &stage() { return g_StageData; }

  // A solid block (hit mode m) at stage cell (x, y).
  cEdBlock &Block(int x, int y, int m = 1) {
    cEdBlock b;
    b.m_sX = (int16_t)x;
    b.m_sY = (int16_t)y;
    b.m_sGraphic = 1;
    b.m_byHitMode = (uint8_t)m;
    stage().m_PlacedBlocks.push_back(b);
    return stage().m_PlacedBlocks.back();
  }
  void Floor(int y, int from = 0, int to = -1) {
    if (to < 0) to = stage().m_nWidth - 1;
    for (int x = from; x <= to; ++x) Block(x, y);
  }
  cEdChara &Hero(int x, int y) {
    cEdChara h;
    h.m_sX = (int16_t)x;
    h.m_sY = (int16_t)y;
    h.m_sGraphic = 1;
    h.m_byControl = 0;
    h.m_byGroup = 0;
    stage().m_PlacedCharas.push_back(h);
    return stage().m_PlacedCharas.back();
  }
  cEdChara &Chara(int x, int y, int group = 1) {
    cEdChara c;
    c.m_sX = (int16_t)x;
    c.m_sY = (int16_t)y;
    c.m_sGraphic = 2;
    c.m_byControl = 1;
    c.m_byGroup = (uint8_t)group;
    c.m_byActiveArea = 3;
    c.m_nItemLink = -1;
    stage().m_PlacedCharas.push_back(c);
    return stage().m_PlacedCharas.back();
  }
  cEdItem &Item(int x, int y) {
    cEdItem i;
    i.m_sX = (int16_t)x;
    i.m_sY = (int16_t)y;
    i.m_sGraphic = 1;
    stage().m_PlacedItems.push_back(i);
    return stage().m_PlacedItems.back();
  }

  // SetStage at the speed level, then the play state.
  void Start(int nSpeedLevel = 10) {
    stage().m_nSpeedLevel = nSpeedLevel;
    stage().SetSpeedLevel(nSpeedLevel);
    g_StageSnapshot.CopySettingsFrom(stage());
    scene->SetStage(0, 1);
    scene->m_nState = 2;
  }
  // One play frame (the state it runs in is the scene's own).
  void Frame() { scene->Main(); }
  void Keys(uint16_t dir, uint16_t buttons) {
    g_Inputs.At(0).m_wDir = dir;
    g_Inputs.At(0).m_wButton = buttons;
  }

  cHero &hero() { return g_HeroList.At(0); }
  cChara &chara(int n = 0) {
    auto it = g_CharaList.begin();
    std::advance(it, n);
    return *it;
  }

  cPlayScene *scene = nullptr;
};
