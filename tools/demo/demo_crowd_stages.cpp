// Random stages of block charas among walkers, for the play fuzzer's seeds and
// for playing many stages through qv_trace to compare two builds: platforms
// standing and moving, block charas walking, large ones, walkers and flyers
// that ride them, bump into them and are wedged between them, summoners of
// block charas that live a second, starters whose flows start the
// before-stage flows of the charas nearest to them (which warp a block chara
// by some blocks or onto a walker, scale it, make it vanish or take its life,
// all at once in the middle of the other charas' turns), walkers carrying an
// item that warps the hero when they die, and the hero walking and jumping
// through it all. Most stages also hold seekers: a crowd of one force, larger
// than the nearest-chara searches walk, whose charas set their targets to the
// nearest charas of the force lists by every mode and filter, warp onto them,
// pace, grow, change their variables, fire shots that home on the nearest and
// vanish, while summoners bring more that live a few seconds.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "data/ed_chara.h"
#include "data/ed_item.h"
#include "data/stage_data.h"
#include "demo.h"
#include "demo_stage.h"
#include "flow/ed_flow.h"
#include "flow/ed_move.h"
#include "flow/ed_shot.h"
#include "flow/flow_labels.h"

namespace {

// The flow number the starters start.
constexpr int kStartedFlow = 5;

class CrowdMaker {
public:
  explicit CrowdMaker(unsigned seed) : m_Rng(seed) {}

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_Rng); }

  static cEdFlowCmd Cmd(int nKind, int nTime, int bParallel) {
    cEdFlowCmd c;
    c.m_byKind = (uint8_t)nKind;
    c.m_sTime = (int16_t)nTime;
    c.m_byParallel = (uint8_t)bParallel;
    c.m_nParam.resize((size_t)c.ParamCount());
    return c;
  }
  static cEdFlowCmd Move(int nDir, int nSpeed, int nTime) {
    cEdFlowCmd c = Cmd(FLOWCMD_STRAIGHTMOVE, nTime, 0);
    MakeEdMove(c.m_Move);
    c.m_Move->m_byDir = (uint8_t)nDir;
    c.m_Move->m_sSpeed = (int16_t)nSpeed;
    return c;
  }
  // ワープ by half blocks in a direction, or first onto the chara of target slot nOnto - 1.
  static cEdFlowCmd Warp(int nDir, int nHalfBlocks, int nOnto) {
    cEdFlowCmd c = Cmd(FLOWCMD_WARP, 0, 1);
    MakeEdMove(c.m_Move);
    c.m_Move->m_byPosMode = (uint8_t)nOnto;
    c.m_Move->m_byDir = (uint8_t)nDir;
    c.m_Move->m_sDistance = (int16_t)nHalfBlocks;
    return c;
  }
  // ターゲットの設定: the nearest chara of a force list, on the whole stage, not itself.
  static cEdFlowCmd TargetNearest(int nSlot, int nForce) {
    cEdFlowCmd c = Cmd(FLOWCMD_SETTARGET, 0, 1);
    c.m_nParam.At(0) = nSlot;
    c.m_nParam.At(1) = 2;
    c.m_nParam.At(2) = nForce;
    c.m_nParam.At(4) = 1;
    c.m_nParam.At(5) = 1;
    return c;
  }
  // フローの操作: start the numbered flows of the chara in a target slot.
  static cEdFlowCmd StartFlows(int nSlot) {
    cEdFlowCmd c = Cmd(FLOWCMD_FLOWOP, 0, 1);
    c.m_nParam.At(1) = 2;
    c.m_nParam.At(2) = kStartedFlow;
    c.m_nParam.At(3) = nSlot + 1;
    return c;
  }
  static cEdFlowCmd StatusOp2(int nState, int v) {
    cEdFlowCmd c = Cmd(FLOWCMD_STATUSOP2, 0, 1);
    c.m_nParam.At(1) = nState;
    c.m_nParam.At(2) = v;
    return c;
  }
  static cEdFlow Flow(int nTrigger, int nId, const std::vector<cEdFlowCmd> &cmds) {
    cEdFlow f;
    f.m_byTrigger = (uint8_t)nTrigger;
    f.m_byId = (uint8_t)nId;
    for (const cEdFlowCmd &c : cmds) f.m_Cmd.push_back(c);
    return f;
  }

  // What a started flow does to its block chara at once.
  cEdFlow Sudden() {
    std::vector<cEdFlowCmd> cmds;
    switch (Int(0, 9)) {
      case 0: cmds = {TargetNearest(1, 1), Warp(7, 0, 2)}; break;
      case 1: cmds = {StatusOp2(5, Int(1, 3))}; break;
      case 2: cmds = {StatusOp2(0, 0)}; break;
      case 3: {
        cEdFlowCmd code = Cmd(FLOWCMD_RUNCODE, 0, 1);
        code.m_strText = "hp=0";
        cmds = {code};
        break;
      }
      default: cmds = {Warp(Int(2, 3) + 4 * Int(0, 1), Int(1, 8), 0)}; break;
    }
    return Flow(FLOWTRIGGER_BEFORE_STAGE, kStartedFlow, cmds);
  }

  cEdChara Chara(int x, int y, int nGroup) {
    cEdChara c;
    c.m_strName = "crowd";
    c.m_sX = (int16_t)x;
    c.m_sY = (int16_t)y;
    c.m_sGraphic = 2;
    c.m_byControl = 1;
    c.m_byGroup = (uint8_t)nGroup;
    c.m_byActiveArea = 3;
    c.m_nItemLink = -1;
    c.m_nMhp = 1000;
    return c;
  }

  // ターゲットの設定 of the nearest chara into slot nSlot: of one force list or
  // of all, by any of the modes (on-screen ones first, any, on-screen only),
  // with the filters (itself, the invincible, block charas, a chara number, a
  // variable) each now and then.
  cEdFlowCmd Seek(int nSlot) {
    cEdFlowCmd c = Cmd(FLOWCMD_SETTARGET, 0, 1);
    auto p = [&](int i) -> int32_t & { return c.m_nParam.At(i); };
    p(0) = nSlot;
    p(1) = 2;
    p(2) = Int(0, 3);
    p(3) = Int(0, 2) == 0;
    p(4) = Int(0, 2);
    p(5) = Int(0, 1);
    p(6) = Int(0, 3) == 0;
    p(7) = Int(0, 3) == 0;
    p(8) = Int(0, 3) == 0;
    p(9) = Int(0, 3) == 0;
    p(10) = Int(0, 3);
    p(11) = Int(0, 3) == 0;
    p(12) = Int(0, 2);
    p(13) = Int(0, 5);
    p(14) = Int(0, 7);
    return c;
  }
  // A shot that aims at (2) or homes on (5) the nearest chara of a force list.
  cEdFlowCmd HomingShot() {
    cEdFlowCmd c = Cmd(FLOWCMD_SHOT, 1, 1);
    MakeEdShot(c.m_Shot);
    c.m_Shot->m_byCount = 1;
    c.m_Shot->m_sSpeed = (int16_t)Int(5, 15);
    c.m_Shot->m_byMotion = (uint8_t)(Int(0, 1) ? 2 : 5);
    const int nForce = Int(0, 3);
    c.m_Shot->m_sMotionParam[0] = 0;
    c.m_Shot->m_sMotionParam[1] = (int16_t)(c.m_Shot->m_byMotion == 2 ? nForce : 30);
    c.m_Shot->m_sMotionParam[2] = (int16_t)nForce;
    c.m_Shot->m_bRangeLimit = 1;
    c.m_Shot->m_sRange = 10;
    return c;
  }
  cEdChara Seeker(int x, int y, int nForce) {
    cEdChara c = Chara(x, y, nForce);
    c.m_byFly = (uint8_t)Int(0, 2);
    c.m_byCid = (uint8_t)Int(0, 3);
    c.m_byInvincible = (uint8_t)Int(0, 2);
    const int nSlot = Int(0, 3);
    std::vector<cEdFlowCmd> cmds = {Cmd(FLOWCMD_WAIT, Int(1, 4), 0), Seek(nSlot)};
    switch (Int(0, 5)) {
      case 0: cmds.push_back(Warp(Int(2, 3) + 4 * Int(0, 1), Int(0, 2), nSlot + 1)); break;
      case 1: cmds.push_back(StatusOp2(5, Int(1, 2))); break;
      case 2: {
        cEdFlowCmd code = Cmd(FLOWCMD_RUNCODE, 0, 1);
        code.m_strText = "v1=v1+1";
        cmds.push_back(code);
        break;
      }
      case 3: cmds.push_back(HomingShot()); break;
      default: break;
    }
    c.m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, 0, cmds));
    Pace(c);
    if (Int(0, 5) == 0)
      c.m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, 0, {Cmd(FLOWCMD_WAIT, Int(20, 200), 0), StatusOp2(0, 0)}));
    return c;
  }
  void Seekers(cStageData &s, int nWidth) {
    const int nForce = Int(1, 3);
    const int nPalette = (int)s.m_PaletteCharas.size();
    s.m_PaletteCharas.push_back(Seeker(0, 0, nForce));
    for (int n = Int(70, 140); n > 0; --n) s.m_PlacedCharas.push_back(Seeker(Int(3, nWidth - 3), Int(2, 13), nForce));
    for (int n = Int(0, 3); n > 0; --n) {
      cEdFlowCmd summon = Cmd(FLOWCMD_SUMMONCHARA, Int(1, 10), 0);
      MakeEdShot(summon.m_Shot);
      summon.m_Shot->m_byCount = (uint8_t)Int(1, 4);
      summon.m_Shot->m_byFormation = 4;
      summon.m_Shot->m_bySummonPalette = 1;
      summon.m_Shot->m_sSummonIndex = (int16_t)nPalette;
      summon.m_Shot->m_bRangeLimit = 1;
      summon.m_Shot->m_sRange = (int16_t)Int(10, 60);
      cEdChara summoner = Chara(Int(3, nWidth - 3), Int(2, 10), nForce);
      summoner.m_byFly = 1;
      summoner.m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, 0, {summon}));
      s.m_PlacedCharas.push_back(summoner);
    }
  }

  // Back and forth, left and right (2, 3) or up and down (6, 7), now and then.
  void Pace(cEdChara &c) {
    if (Int(0, 2) == 0) return;
    const int there = (Int(0, 1) ? 2 : 6) + Int(0, 1), back = there ^ 1, speed = Int(5, 19), time = Int(5, 34);
    c.m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, 0, {Move(there, speed, time), Move(back, speed, time)}));
  }

  void Stage(cStageData &s) {
    const int nWidth = Int(30, 60);
    MakeRunStage(s, "crowd", nWidth);
    static const int kLevels[] = {1, 3, 3, 10, 19};
    s.m_nSpeedLevel = kLevels[Int(0, 4)];
    // The summons' palette: a walker and a block chara that paces and may be started.
    s.m_PaletteCharas.resize(1);
    cEdChara walker = Chara(0, 0, 1);
    Pace(walker);
    s.m_PaletteCharas.push_back(walker);
    cEdChara block = Chara(0, 0, 3);
    block.m_byBlockChara = 1;
    block.m_byFly = (uint8_t)Int(0, 2);
    Pace(block);
    block.m_Flows.push_back(Sudden());
    s.m_PaletteCharas.push_back(block);
    // The item the walkers carry: it warps the hero when its carrier dies.
    cEdItem item;
    item.m_strName = "crowd";
    item.m_sGraphic = 1;
    cEdFlowCmd warp = Cmd(ITEMCMD_FIRSTSHARED + (FLOWCMD_WARP - FLOWCMD_STAGECLEAR), 0, 0);
    warp.m_byList = 1;
    MakeEdMove(warp.m_Move);
    warp.m_Move->m_byDir = (uint8_t)Int(2, 3);
    warp.m_Move->m_sDistance = (int16_t)Int(1, 6);
    item.m_Cmds.push_back(warp);
    const int nItem = (int)s.m_PlacedItems.size();
    s.m_PlacedItems.push_back(item);
    for (int n = Int(12, 40); n > 0; --n) {
      cEdChara c = Chara(Int(3, nWidth - 3), Int(2, 13), Int(1, 3));
      c.m_byBlockChara = (uint8_t)(Int(0, 1) == 0);
      c.m_byFly = (uint8_t)Int(0, 2);
      if (Int(0, 3) == 0) c.m_byGiant = 2;
      Pace(c);
      if (c.m_byBlockChara && Int(0, 2) != 0) c.m_Flows.push_back(Sudden());
      if (!c.m_byBlockChara && Int(0, 2) == 0) c.m_nItemLink = nItem;
      if (!c.m_byBlockChara && Int(0, 4) == 0) c.m_nMhp = 1;
      s.m_PlacedCharas.push_back(c);
    }
    for (int n = Int(1, 5); n > 0; --n) {
      cEdChara starter = Chara(Int(3, nWidth - 3), Int(2, 13), 2);
      starter.m_byFly = 1;
      starter.m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, 0,
                                     {Cmd(FLOWCMD_WAIT, Int(1, 5), 0), TargetNearest(1, Int(1, 3)), StartFlows(1)}));
      s.m_PlacedCharas.push_back(starter);
    }
    for (int n = Int(0, 2); n > 0; --n) {
      cEdFlowCmd summon = Cmd(FLOWCMD_SUMMONCHARA, 1, 0);
      MakeEdShot(summon.m_Shot);
      summon.m_Shot->m_byCount = (uint8_t)Int(1, 3);
      summon.m_Shot->m_byFormation = 4;
      summon.m_Shot->m_bySummonPalette = 1;
      summon.m_Shot->m_sSummonIndex = (int16_t)Int(1, 2);
      summon.m_Shot->m_bRangeLimit = 1;
      summon.m_Shot->m_sRange = 10;
      cEdChara summoner = Chara(Int(3, nWidth - 3), Int(2, 6), 2);
      summoner.m_byFly = 1;
      summoner.m_Flows.push_back(Flow(FLOWTRIGGER_ALWAYS, 0, {summon}));
      s.m_PlacedCharas.push_back(summoner);
    }
    if (Int(0, 3) != 0) Seekers(s, nWidth);
  }

  // The keys: the hero walks right, now and then jumping, and back.
  void Keys(std::vector<uint8_t> &out) {
    const int n = Int(3, 8);
    for (int k = 0; k < n; ++k) {
      out.push_back((uint8_t)Int(10, 60));
      out.push_back((uint8_t)(Int(0, 3) == 0 ? 1 : 2));
      out.push_back((uint8_t)(Int(0, 2) == 0 ? 1 : 0));
    }
    out.push_back((uint8_t)n);
  }

private:
  std::mt19937 m_Rng;
};

}  // namespace

bool WriteCrowdStage(const char *name, unsigned seed, std::vector<uint8_t> *pKeys) {
  CrowdMaker make(seed);
  cStageData s;
  make.Stage(s);
  if (s.SaveFile(name) != 1) return false;
  if (!pKeys) return true;
  std::ifstream in(name, std::ios::binary);
  pKeys->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  make.Keys(*pKeys);
  return true;
}

bool WriteNumberedStages(const char *dir, int nCount, const std::function<bool(int)> &write) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return false;
  const fs::path old = fs::current_path(ec);
  fs::current_path(dir, ec);
  if (ec) return false;
  const uint32_t nVersion = g_DataVersion;
  g_DataVersion = kDataVersion;
  bool ok = true;
  for (int i = 0; i < nCount && ok; ++i) ok = write(i);
  g_DataVersion = nVersion;
  fs::current_path(old, ec);
  return ok;
}

// Crowds of plain charas of one force, taking part anywhere, on shelves one
// block above another over a stage as wide as a fortieth of them in blocks:
// stage i holds 1,000, 2,000, 4,000, 8,000 or 16,000 charas (i % 5) that walk
// back and forth, jump every half second or have no flows ((i / 5) % 3), at
// speed level 1, 2, 5 or 10 ((i / 15) % 4); the last 60 stand beside the hero.
bool WritePlainCrowdStage(int i) {
  static const int kSizes[] = {1000, 2000, 4000, 8000, 16000}, kLevels[] = {1, 2, 5, 10};
  const int nCharas = kSizes[i % 5], nKind = (i / 5) % 3;
  const int nWidth = std::max(40, nCharas / 40);
  cStageData s;
  MakeRunStage(s, "plain", nWidth);
  s.m_nSpeedLevel = kLevels[(i / 15) % 4];
  for (int x = 1; x < nWidth - 1; ++x)
    for (int y = 3; y <= 11; y += 2) {
      cEdBlock b;
      b.m_sX = (int16_t)x;
      b.m_sY = (int16_t)y;
      b.m_sGraphic = 1;
      s.m_PlacedBlocks.push_back(b);
    }
  CrowdMaker make(3000u + (unsigned)i);
  cEdChara c = make.Chara(0, 0, 1);
  if (nKind == 0)
    c.m_Flows.push_back(CrowdMaker::Flow(FLOWTRIGGER_ALWAYS, 0, {CrowdMaker::Move(2, 10, 20), CrowdMaker::Move(3, 10, 20)}));
  if (nKind == 1)
    c.m_Flows.push_back(CrowdMaker::Flow(FLOWTRIGGER_ALWAYS, 0, {CrowdMaker::Cmd(FLOWCMD_JUMP, 0, 0), CrowdMaker::Cmd(FLOWCMD_WAIT, 5, 0)}));
  for (int n = 0; n < nCharas; ++n) {
    const bool bBeside = n >= nCharas - 60;
    c.m_sX = (int16_t)(bBeside ? 4 + n % 12 : 2 + (n / 5) % (nWidth - 4));
    c.m_sY = (int16_t)(bBeside ? 13 : 2 + 2 * (n % 5));
    s.m_PlacedCharas.push_back(c);
  }
  char name[40];
  std::snprintf(name, sizeof name, "plain-%04d.lvlx_782", i);
  return s.SaveFile(name) == 1;
}

bool WritePlainCrowdStages(const char *dir, int nCount) { return WriteNumberedStages(dir, nCount, WritePlainCrowdStage); }

// Crowds of two forces that chase one another, taking part anywhere, over a
// stage as wide as a fortieth of them in blocks: stage i holds 1,000, 2,000,
// 4,000, 8,000 or 16,000 charas (i % 5) of forces 1 and 2 side by side, each
// of whose flows sets its target to the nearest chara of the other force and
// homes on it for a fifth of a second, walking ((i / 5) % 2 == 0) or flying,
// at speed level 1 or 10 ((i / 10) % 2), so that they close in and touch.
bool WriteChaseCrowdStage(int i) {
  static const int kSizes[] = {1000, 2000, 4000, 8000, 16000};
  const int nCharas = kSizes[i % 5];
  const bool bFly = (i / 5) % 2 != 0;
  const int nWidth = std::max(40, nCharas / 40);
  cStageData s;
  MakeRunStage(s, "chase", nWidth);
  s.m_nSpeedLevel = (i / 10) % 2 ? 10 : 1;
  CrowdMaker make(5000u + (unsigned)i);
  for (int nForce = 1; nForce <= 2; ++nForce) {
    cEdChara c = make.Chara(0, 0, nForce);
    c.m_byFly = (uint8_t)bFly;
    cEdFlowCmd home = CrowdMaker::Cmd(FLOWCMD_HOMINGMOVE, 2, 0);
    MakeEdMove(home.m_Move);
    home.m_Move->m_sSpeed = 10;
    c.m_Flows.push_back(CrowdMaker::Flow(FLOWTRIGGER_ALWAYS, 0, {CrowdMaker::TargetNearest(0, 3 - nForce), home}));
    for (int n = nForce - 1; n < nCharas; n += 2) {
      c.m_sX = (int16_t)(2 + (n / 2) % (nWidth - 4));
      c.m_sY = (int16_t)(2 + (n / 2 / (nWidth - 4)) % 12);
      if (nForce == 2) c.m_sX = (int16_t)(nWidth - 1 - c.m_sX);
      s.m_PlacedCharas.push_back(c);
    }
  }
  char name[40];
  std::snprintf(name, sizeof name, "chase-%04d.lvlx_782", i);
  return s.SaveFile(name) == 1;
}

bool WriteChaseCrowdStages(const char *dir, int nCount) { return WriteNumberedStages(dir, nCount, WriteChaseCrowdStage); }

bool WriteCrowdStages(const char *dir, int nCount) {
  return WriteNumberedStages(dir, nCount, [](int i) {
    char name[32];
    std::snprintf(name, sizeof name, "crowd-%04d.lvlx_782", i);
    return WriteCrowdStage(name, 1000u + (unsigned)i, nullptr);
  });
}

