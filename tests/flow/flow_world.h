// A small world for the flow tests: common variables, a chara to run code and
// commands for, a second chara for the target slots, and the message boxes the
// run shows. Everything it changes is put back when it goes.
#pragma once

#include <string>
#include <vector>

#include "engine/chara_base.h"
#include "data/stage_data.h"
#include "engine/play_scene.h"
#include "flow/expr.h"
#include "flow/status_op.h"
#include "platform/window.h"

class FlowWorld {
public:
  FlowWorld() : savedScene(g_PlayScene), savedFactor(g_StageData.m_nFrameFactor), savedCheck(g_bCheckExprRebuild) {
    g_PlayScene = &scene;
    // Every evaluation of the tests is checked against the old way of replacing its groups.
    g_bCheckExprRebuild = 1;
    scene.m_vecStageVar.assign(1001, 0);
    scene.m_vecGroupList.assign(8, cList<cCharaBase *>());
    scene.m_vecGroupAttack.assign(8, cList<cAttackObj *>());
    g_StageData.m_nFrameFactor = 1;
    SetMessageBoxScript({});
    g_CommonVars.assign(1001, 0);
    def.m_nMhp = 100;
    def.m_nMsp = 50;
    self.InitFromDef(&def, 0, 0, 0);
    other.InitFromDef(&def, 0, 0, 0);
    self.m_nCtrl = other.m_nCtrl = 1;
  }
  ~FlowWorld() {
    // The two charas may name each other; neither outlives the other's links.
    for (cCharaBase *c : {&self, &other}) {
      c->m_vecTarget.assign(4, nullptr);
      c->m_vecRef.clear();
    }
    EndMessageBoxScript();
    g_CommonVars.assign(1001, 0);
    g_StageData.m_nFrameFactor = savedFactor;
    g_bCheckExprRebuild = savedCheck;
    g_PlayScene = savedScene;
  }
  FlowWorld(const FlowWorld &) = delete;
  FlowWorld &operator=(const FlowWorld &) = delete;

  // The texts of the boxes shown so far.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const MessageBoxRecord &r : GetMessageBoxLog()) out.push_back(r.text);
    return out;
  }

  cPlayScene *savedScene;
  int savedFactor;
  int savedCheck;
  cPlayScene scene;
  cEdChara def;
  cCharaBase self;
  cCharaBase other;
};
