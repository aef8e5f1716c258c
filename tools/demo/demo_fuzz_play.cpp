// Seed inputs of the play fuzzer: stages of the demo's kind (a floor, the
// hero, a coin and the goal) with computer charas whose flows use every
// command kind and every trigger, with the shot, move and condition records
// and the parameters filled at and beyond their ranges, the stage palette
// ready for the summons, and items with item commands. Each input is the stage
// file followed by a run of keys (the form fuzz/targets/play.cpp reads).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "data/ed_block.h"
#include "data/ed_chara.h"
#include "data/ed_item.h"
#include "data/stage_data.h"
#include "demo.h"
#include "demo_stage.h"
#include "flow/cond.h"
#include "flow/ed_flow.h"
#include "flow/ed_move.h"
#include "flow/ed_shot.h"
#include "flow/flow_labels.h"

namespace {

constexpr int kSeeds = 100;
constexpr int kCrowdSeeds = 12;
constexpr int kRemovalSeeds = FLOWTRIGGER_COUNT;

class Filler {
public:
  explicit Filler(unsigned seed) : m_Rng(seed) {}

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_Rng); }
  bool Chance(int nPercent) { return Int(0, 99) < nPercent; }

  // A value for a field of n bytes: mostly small, now and then an edge of the type.
  int64_t Value(int nBytes) {
    const int64_t top = nBytes >= 8 ? INT64_MAX : ((int64_t)1 << (8 * nBytes - 1)) - 1;
    switch (Int(0, 9)) {
      case 0: return 0;
      case 1: return -1;
      case 2: return top;
      case 3: return -top - 1;
      case 4: return top / 2 + Int(0, 3);
      case 5: return Int(0, 255);
      default: return Int(0, 12);
    }
  }

  // Every field of the record, each with chance nPercent, takes a value of its width.
  void Fill(cRecord &r, int nPercent) {
    RECORDLAYOUT scratch;
    const RECORDLAYOUT &layout = r.Layout(782, scratch);
    if (!layout.bInsideObject) return;
    for (const RECORDLAYOUT::FIELD &f : layout.fields) {
      for (int i = 0; i < f.nCount; ++i) {
        if (!Chance(nPercent)) continue;
        uint8_t *p = reinterpret_cast<uint8_t *>(&r) + f.nOffset + (ptrdiff_t)i * f.cbSize;
        if (f.cbSize == 8) {
          // Eight-byte fields are doubles: finite ones only, or the file is refused.
          static const double kDoubles[] = {0, 1, -1, 0.5, 100, -3200, 1e6};
          std::memcpy(p, &kDoubles[Int(0, 6)], 8);
          continue;
        }
        const int64_t v = Value(f.cbSize);
        std::memcpy(p, &v, (size_t)f.cbSize);  // little-endian: the low bytes
      }
    }
  }

  int Param() { return Chance(70) ? Int(0, 10) : (int)Value(4); }

  cCond Cond() {
    cCond c;
    Fill(c, 60);
    return c;
  }

  cEdFlowCmd Cmd(int nKind, int nList) {
    cEdFlowCmd c;
    c.m_byList = (uint8_t)nList;
    c.m_byKind = (uint8_t)nKind;
    c.m_sTime = (int16_t)(Chance(85) ? Int(1, 20) : (int)Value(2));
    if (Chance(20)) c.m_sTimeAdd = (int16_t)Int(0, 5);
    c.m_byParallel = (uint8_t)(Chance(30) ? 1 : 0);
    if (Chance(20)) c.m_sAnime = (int16_t)Int(0, 4);
    c.m_nParam.resize((size_t)(c.ParamCount() > 0 ? c.ParamCount() : Int(0, 4)));
    for (int32_t &v : c.m_nParam) v = Param();
    MakeEdMove(c.m_Move);
    Fill(*c.m_Move, 40);
    MakeEdShot(c.m_Shot);
    Fill(*c.m_Shot, 40);
    cEdShot &sh = *c.m_Shot;
    // Mostly a few objects a step, so that the stage goes on being played.
    if (Chance(85)) sh.m_byCount = (uint8_t)Int(1, 6);
    if (Chance(80)) sh.m_byClones = (uint8_t)Int(0, 2);
    if (Chance(70)) sh.m_byFormation = (uint8_t)Int(0, 5);
    if (Chance(70)) sh.m_sSummonIndex = (int16_t)Int(0, 2);
    if (Chance(60)) sh.m_bySummonPalette = (uint8_t)Int(0, 1);
    if (Chance(70)) sh.m_sFormParam[1] = (int16_t)Int(1, 4);
    MakeCondList(c.m_CondList);
    c.m_CondList->m_bEnabled = (uint8_t)Int(0, 1);
    c.m_CondList->m_byMode = (uint8_t)Int(0, 3);
    for (int n = Int(0, 2); n > 0; --n) c.m_CondList->m_Cond.push_back(Cond());
    // Words run together, then texts whose groups and rand calls are replaced
    // by their values, nested, side by side, glued to words, too deep.
    static const char *const kTexts[] = {"",          "v1=v1+1",        "s1=999999*999999", "hp=0",
                                         "c3=1/0",    "sys.scrlx=4000", "x=x+32;y=y-16",    "#S1 #C2 #V3",
                                         "v2=-2147483648", "sp=sp-1",
                                         "C1 = (C1 + 1) * (rand(1, 3))",
                                         "my.v1 = (my.v1 + (2 * C2)) % 7 C2 = (C2 + 1)",
                                         "S1 = (((S1))) + rand((1), rand(2, 4))(5) tg.hp = (tg.hp - 1)",
                                         "C3 = (C3)(1) rand(1,2)x (2)rand(3, 4) sys.score = (sys.score + (1))",
                                         "C4 = ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                                         "1))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))",
                                         "C5 = (C5 / (C5 - C5)) + (1 + rand(1)) my.hp = (my.hp - (1"};
    c.m_strText = kTexts[Int(0, (int)std::size(kTexts) - 1)];
    if (Chance(15) && c.m_Flow.empty()) {
      cEdFlow inner;
      inner.m_byTrigger = FLOWTRIGGER_ALWAYS;
      inner.m_Cmd.push_back(Cmd(Int(1, FLOWCMD_COUNT - 1), 0));
      c.m_Flow.push_back(inner);
    }
    return c;
  }

  // A flow: its trigger, id, conditions and keys, then its commands.
  cEdFlow Flow(int nKind, int nTrigger) {
    cEdFlow f;
    f.m_byTrigger = (uint8_t)(nTrigger >= 0 ? nTrigger : (Chance(90) ? Int(0, FLOWTRIGGER_COUNT - 1) : Int(0, 255)));
    f.m_byId = (uint8_t)Int(0, 4);
    f.m_byGroup = (uint8_t)Int(0, 3);
    f.m_byCondMode = (uint8_t)Int(0, 3);
    f.m_bCondOnce = (uint8_t)Int(0, 1);
    f.m_bBindPartner = (uint8_t)(Chance(20) ? 1 : 0);
    f.m_byPartnerSlot = (uint8_t)(Chance(90) ? Int(0, 3) : Int(0, 255));
    for (int n = Int(0, 2); n > 0; --n) f.m_Cond.push_back(Cond());
    if (Chance(25)) {
      f.m_byKeyMode = (uint8_t)Int(1, 2);
      cKeyCond k;
      k.SetDefault();
      Fill(k, 15);
      f.m_KeyCond.push_back(k);
    }
    for (int n = Int(1, 5); n > 0; --n)
      f.m_Cmd.push_back(Cmd(nKind >= 0 && Chance(70) ? nKind : Int(0, FLOWCMD_COUNT + 2), 0));
    return f;
  }

  cEdChara Chara(int x, int y, int nKind, int nTrigger) {
    cEdChara c;
    c.m_strName = "fuzz";
    Fill(c, 2);
    c.m_sX = (int16_t)x;
    c.m_sY = (int16_t)y;
    c.m_sGraphic = (int16_t)Int(1, 3);
    c.m_byControl = 1;
    c.m_byActiveArea = 3;
    c.m_nItemLink = Chance(20) ? 0 : -1;
    for (int n = Int(1, 4); n > 0; --n) c.m_Flows.push_back(Flow(nKind, nTrigger));
    return c;
  }

  cEdItem Item(int x, int y) {
    cEdItem it;
    it.m_strName = "fuzz";
    Fill(it, 2);
    it.m_sX = (int16_t)x;
    it.m_sY = (int16_t)y;
    it.m_sGraphic = (int16_t)Int(1, 3);
    for (int n = Int(0, 3); n > 0; --n) it.m_Cmds.push_back(Cmd(Int(0, ITEMCMD_COUNT), 1));
    return it;
  }

  // Seed i: the first ones each dwell on one command kind, the next on one
  // trigger, the rest mix them all.
  void Stage(cStageData &s, int i) {
    const int nKind = i < FLOWCMD_COUNT ? i : -1;
    const int nKinds = FLOWCMD_COUNT, nTriggers = FLOWTRIGGER_COUNT;
    const int nTrigger = i >= nKinds && i < nKinds + nTriggers ? i - nKinds : -1;
    MakeRunStage(s, "fuzz", Int(24, 48));
    static const int kLevels[] = {1, 5, 10, 10, 10, 15, 19};
    s.m_nSpeedLevel = kLevels[Int(0, 6)];
    s.m_bTimeLimit = (uint8_t)Int(0, 1);
    s.m_nTimeLimit = Int(1, 30);
    if (Chance(15)) s.m_bAutoScrollX = 1, s.m_nAutoScrollSpeedX = Int(-20, 40);
    if (Chance(10)) s.m_bAutoScrollY = 1, s.m_nAutoScrollSpeedY = Int(-20, 20);
    s.m_nHitCheckRate = Int(0, 4);
    s.m_bZLayers = (uint8_t)Int(0, 1);
    cEdChara &hero = s.m_PlacedCharas.At(0);
    for (int n = Int(0, 2); n > 0; --n) hero.m_Flows.push_back(Flow(nKind, nTrigger));
    // The summons' palette: blocks, charas and items.
    for (int n = 0; n < 3; ++n) {
      cEdBlock b = GroundBlock(0, 0);
      if (n) Fill(b, 5);
      s.m_PaletteBlocks.push_back(b);
      s.m_PaletteCharas.push_back(Chara(0, 0, nKind, nTrigger));
      s.m_PaletteItems.push_back(Item(0, 0));
    }
    for (int n = Int(2, 5); n > 0; --n) s.m_PlacedCharas.push_back(Chara(Int(4, 20), Int(6, 13), nKind, nTrigger));
    for (int n = Int(0, 3); n > 0; --n) s.m_PlacedItems.push_back(Item(Int(3, 20), Int(8, 13)));
    for (int n = Int(0, 4); n > 0; --n) {
      cEdBlock b = GroundBlock(Int(3, 22), Int(9, 13));
      Fill(b, 5);
      b.m_sX = (int16_t)Int(3, 22);
      b.m_sY = (int16_t)Int(9, 13);
      s.m_PlacedBlocks.push_back(b);
    }
  }

  // The keys: runs of three bytes and their count last.
  void Keys(std::vector<uint8_t> &out) {
    const int n = Int(3, 12);
    for (int k = 0; k < n; ++k) {
      out.push_back((uint8_t)Int(5, 60));
      out.push_back((uint8_t)(Chance(60) ? 2 : Int(0, 15)));
      out.push_back((uint8_t)(Chance(50) ? Int(0, 3) : Int(0, 255)));
    }
    out.push_back((uint8_t)n);
  }

private:
  std::mt19937 m_Rng;
};

// A computer chara of the force list at block (x, y), without flows.
cEdChara FighterChara(int x, int y, int nForce) {
  cEdChara c;
  c.m_strName = "fuzz";
  c.m_sX = (int16_t)x;
  c.m_sY = (int16_t)y;
  c.m_sGraphic = 2;
  c.m_byControl = 1;
  c.m_byActiveArea = 3;
  c.m_byGroup = (uint8_t)nForce;
  c.m_nItemLink = -1;
  return c;
}

// Stages that once brought play down, kept among the seeds (and in the fuzzer's
// regression inputs): a chara whose flow (or nFlows copies of it) runs its
// commands all the time.
void OneFlowStage(cStageData &s, const std::vector<cEdFlowCmd> &cmds, int nTrigger, int nSpeedLevel, int nFlows = 1) {
  MakeRunStage(s, "fuzz", 30);
  s.m_nSpeedLevel = nSpeedLevel;
  cEdChara c = FighterChara(6, 13, cEdChara().m_byGroup);
  cEdFlow f;
  f.m_byTrigger = (uint8_t)nTrigger;
  for (const cEdFlowCmd &cmd : cmds) f.m_Cmd.push_back(cmd);
  for (int i = 0; i < nFlows; ++i) c.m_Flows.push_back(f);
  s.m_PlacedCharas.push_back(c);
}

cEdFlowCmd KindCmd(int nKind) {
  cEdFlowCmd c;
  c.m_byKind = (uint8_t)nKind;
  c.m_sTime = 1;
  c.m_nParam.resize((size_t)c.ParamCount());
  return c;
}

cEdFlowCmd ShotCmd(int nFormation, int nCount, int nDir, int nRows) {
  cEdFlowCmd c = KindCmd(FLOWCMD_SHOT);
  MakeEdShot(c.m_Shot);
  c.m_Shot->m_byFormation = (uint8_t)nFormation;
  c.m_Shot->m_byCount = (uint8_t)nCount;
  c.m_Shot->m_byDir = (uint8_t)nDir;
  c.m_Shot->m_byOptA = 2;  // the thunder falls on its owner
  c.m_Shot->m_sFormParam[1] = (int16_t)nRows;
  c.m_Shot->m_sSpeed = 10;
  return c;
}

// A thunder of a damaged file's 32767 rows by 255 objects, which once made
// millions of objects in a step: it stops where the stage's attack objects are
// full, and says so. The flow throws it once, at speed level 1 (one step a
// frame), and its objects last a tenth of a second: the full stage costs a few
// steps of play, not every step of the run.
std::vector<cEdFlowCmd> ThunderOnce() {
  cEdFlowCmd thunder = ShotCmd(3, 255, 3, 32767);
  thunder.m_Shot->m_bLifeLimit = 1;
  thunder.m_Shot->m_sLife = 1;
  cEdFlowCmd wait = KindCmd(FLOWCMD_WAIT);
  wait.m_sTime = 32767;
  return {thunder, wait};
}

// An effect (or a picture) at the stage's block numbers at the ends of the int range.
cEdFlowCmd FarDisplayCmd(int nKind) {
  cEdFlowCmd c = KindCmd(nKind);
  c.m_nParam.At(0) = 1;
  c.m_nParam.At(1) = 4;
  c.m_nParam.At(2) = INT32_MAX;
  c.m_nParam.At(3) = INT32_MIN;
  if (nKind == FLOWCMD_SHOWPICTURE) c.m_nParam.At(7) = 100;
  else c.m_nParam.At(6) = 100;
  return c;
}

// ループ over the next command: n of it side by side, in one step.
cEdFlowCmd LoopOfNext(int n) {
  cEdFlowCmd c = KindCmd(FLOWCMD_LOOP);
  c.m_sTime = 0;
  c.m_byParallel = 1;
  c.m_nParam.At(0) = n;
  c.m_nParam.At(1) = 1;
  return c;
}

cEdFlowCmd Alongside(cEdFlowCmd c) {
  c.m_sTime = 0;
  c.m_byParallel = 1;
  return c;
}

// Five flows of 4,000 swords once: 20,000 attack objects asked of one step,
// where the stage holds 16,384 (for a tenth of a second); then they wait.
std::vector<cEdFlowCmd> SwordsOnce() {
  cEdFlowCmd sword = Alongside(KindCmd(FLOWCMD_SWORD));
  MakeEdShot(sword.m_Shot);
  cEdFlowCmd wait = KindCmd(FLOWCMD_WAIT);
  wait.m_sTime = 32767;
  return {LoopOfNext(4000), sword, wait};
}

// 2,100 effects a step, which no drawing ends here: the screen's 4,096 are
// full in the second step, and every step after asks again.
std::vector<cEdFlowCmd> EffectsEveryStep() {
  cEdFlowCmd effect = Alongside(KindCmd(FLOWCMD_RUNEFFECT));
  effect.m_nParam.At(0) = 1;
  effect.m_nParam.At(6) = 100;
  return {LoopOfNext(2100), effect};
}

// アイテムの取得 of stage-palette item 1 every step.
std::vector<cEdFlowCmd> TakeItemOne() {
  cEdFlowCmd take = Alongside(KindCmd(FLOWCMD_GETITEM));
  take.m_nParam.At(0) = 1;
  take.m_nParam.At(1) = 1;
  return {take};
}

// Item 1 puts in the hero's flow of ID 4 a loop of 5,000 waits, which the
// expansion stops at 4,096 commands each time the item is taken.
void ItemOfALongLoop(cStageData &s) {
  cEdFlow loop;
  loop.m_byTrigger = FLOWTRIGGER_ALWAYS;
  loop.m_byId = 4;
  loop.m_Cmd.push_back(LoopOfNext(5000));
  loop.m_Cmd.push_back(KindCmd(FLOWCMD_WAIT));
  cEdFlowCmd change;
  change.m_byList = 1;
  change.m_byKind = ITEMCMD_CHANGEFLOW;
  change.m_nParam = {1, 4};
  change.m_Flow.push_back(loop);
  s.m_PaletteItems.resize(2);
  s.m_PaletteItems.At(1).m_Cmds.push_back(change);
}

// A summoner of seekers: three a step, which live a second and a half and
// each step set their target to the nearest chara of all the lists
// (themselves among them), warp onto it and pace, so that the summoner's list
// of a hundred charas and more is joined, left and moved all the time.
std::vector<cEdFlowCmd> SummonSeekers() {
  cEdFlowCmd summon = Alongside(KindCmd(FLOWCMD_SUMMONCHARA));
  MakeEdShot(summon.m_Shot);
  summon.m_Shot->m_byCount = 3;
  summon.m_Shot->m_bySummonPalette = 1;
  summon.m_Shot->m_sSummonIndex = 1;
  summon.m_Shot->m_bOwnerForce = 1;
  summon.m_Shot->m_bRangeLimit = 1;
  summon.m_Shot->m_sRange = 15;
  return {summon};
}

void PaletteOfSeekers(cStageData &s) {
  cEdFlowCmd seek = Alongside(KindCmd(FLOWCMD_SETTARGET));
  seek.m_nParam.At(1) = 2;
  seek.m_nParam.At(3) = 1;
  seek.m_nParam.At(4) = 1;
  cEdFlowCmd warp = Alongside(KindCmd(FLOWCMD_WARP));
  MakeEdMove(warp.m_Move);
  warp.m_Move->m_byPosMode = 1;
  warp.m_Move->m_byDir = 3;
  warp.m_Move->m_sDistance = 2;
  cEdFlowCmd move = KindCmd(FLOWCMD_STRAIGHTMOVE);
  MakeEdMove(move.m_Move);
  move.m_Move->m_byDir = 2;
  move.m_Move->m_sSpeed = 9;
  move.m_sTime = 1;
  cEdChara seeker = s.m_PlacedCharas.back();
  seeker.m_Flows.clear();
  cEdFlow f;
  f.m_byTrigger = FLOWTRIGGER_ALWAYS;
  f.m_Cmd = {seek, warp, move};
  seeker.m_Flows.push_back(f);
  s.m_PaletteCharas.resize(2);
  s.m_PaletteCharas.At(1) = seeker;
}

// Twenty summons of 50 items a step, of an item of 300 commands (a loop among
// them): the items share one list, and the stage fills to its bound of items.
std::vector<cEdFlowCmd> SummonItemsEveryStep() {
  cEdFlowCmd summon = Alongside(KindCmd(FLOWCMD_SUMMONITEM));
  MakeEdShot(summon.m_Shot);
  summon.m_Shot->m_byCount = 50;
  summon.m_Shot->m_bySummonPalette = 1;
  summon.m_Shot->m_sSummonIndex = 1;
  summon.m_Shot->m_sOffsetY = -64;
  return {LoopOfNext(20), summon};
}

void ItemOfManyCommands(cStageData &s) {
  s.m_PaletteItems.resize(2);
  cEdItem &item = s.m_PaletteItems.At(1);
  item.m_sGraphic = 1;
  item.m_byTakeKind = 1;
  cEdFlowCmd loop;
  loop.m_byList = 1;
  loop.m_byKind = ITEMCMD_LOOP;
  loop.m_nParam = {3, 2};
  item.m_Cmds.push_back(loop);
  for (int i = 0; i < 300; ++i) {
    cEdFlowCmd c;
    c.m_byList = 1;
    c.m_byKind = (uint8_t)(i % 2 ? 20 : 7);  // 効果音の再生, ステータスの操作
    c.m_nParam.resize((size_t)std::max(c.ParamCount(), 0));
    item.m_Cmds.push_back(c);
  }
}

// The same flow on a stage of 65,535 by 64 blocks with a floor of 30: the
// block grid makes the cells play asks for, not every cell of its rows.
void WideEmptyStage(cStageData &s) {
  s.m_nWidth = 65535;
  s.m_nHeight = 64;
  s.m_nLimitX = s.m_nWidth * 32;
  s.m_nLimitY = s.m_nHeight * 32;
  ItemOfManyCommands(s);
}

// n code texts side by side a step: the costs of a text a stage can repeat.
std::vector<cEdFlowCmd> CodeEveryStep(int n, const std::string &text) {
  cEdFlowCmd code = Alongside(KindCmd(FLOWCMD_RUNCODE));
  code.m_strText = text;
  return {LoopOfNext(n), code};
}

// A text of groups "(1) + (1) + ...", each of which the evaluation replaces.
std::string ParenGroups(size_t nLetters) {
  std::string t = "S1 = ";
  while (t.size() + 7 < nLetters) t += "(1) + ";
  return t + "(1)";
}

// A flat text "S1 = 1 + 1 + ...", all of its words kept by its commands.
std::string FlatSum(size_t nLetters) {
  std::string t = "S1 = ";
  while (t.size() + 5 < nLetters) t += "1 + ";
  return t + "1";
}


// ---- charas taken out of play in the middle of the others' turns ----

enum { VICTIMS = 2, KILLERS = 3 };

// 消滅 of kind 0 (the charas of a force list) or 2 (the chara's descendants), on screen or not.
cEdFlowCmd VanishCmd(int nKind, int nForce) {
  cEdFlowCmd c = Alongside(KindCmd(FLOWCMD_VANISH));
  c.m_nParam.At(0) = nKind;
  c.m_nParam.At(1) = nForce;
  c.m_nParam.At(2) = 1;
  return c;
}
// ステータス操作2 state 0 (消滅) on the chara itself (0) or on the chara in slot n.
cEdFlowCmd VanishStateCmd(int nSubject) {
  cEdFlowCmd c = Alongside(KindCmd(FLOWCMD_STATUSOP2));
  c.m_nParam.At(0) = nSubject;
  return c;
}
// ターゲットの設定: the nearest other chara of the force list, over the whole stage, into slot 1.
cEdFlowCmd NearestOfCmd(int nForce) {
  cEdFlowCmd c = Alongside(KindCmd(FLOWCMD_SETTARGET));
  c.m_nParam.At(1) = 2;
  c.m_nParam.At(2) = nForce;
  c.m_nParam.At(4) = 1;
  c.m_nParam.At(5) = 1;
  return c;
}
cEdFlowCmd CodeCmd(const char *szText) {
  cEdFlowCmd c = Alongside(KindCmd(FLOWCMD_RUNCODE));
  c.m_strText = szText;
  return c;
}
// A summon of n charas of the stage palette's chara 1 around the summoner.
cEdFlowCmd SummonInPlaceCmd(int n) {
  cEdFlowCmd c = Alongside(KindCmd(FLOWCMD_SUMMONCHARA));
  MakeEdShot(c.m_Shot);
  c.m_Shot->m_byCount = (uint8_t)n;
  c.m_Shot->m_byFormation = 4;
  c.m_Shot->m_bySummonPalette = 1;
  c.m_Shot->m_sSummonIndex = 1;
  return c;
}

// What a flow of a chara of force nOwn may do to take charas out or bring them
// in: vanish the other force, its own, itself, its descendants or the chara
// in its slot; kill the nearest of the other force or itself; summon.
std::vector<cEdFlowCmd> RemovalCmds(int nOwn, int nOther) {
  return {VanishCmd(0, nOther),          VanishCmd(0, nOwn),    VanishStateCmd(0),     VanishCmd(2, nOwn),
          NearestOfCmd(nOther),          VanishStateCmd(1),     NearestOfCmd(nOther), CodeCmd("tg1.hp = 0"),
          CodeCmd("hp = 0"),             SummonInPlaceCmd(1)};
}

// A flow of trigger nTrigger that does each removal with chance nPercent
// (at least one), in a random order.
cEdFlow RemovalFlow(Filler &fill, int nTrigger, int nOwn, int nOther, int nPercent) {
  cEdFlow f;
  f.m_byTrigger = (uint8_t)nTrigger;
  for (const cEdFlowCmd &c : RemovalCmds(nOwn, nOther))
    if (fill.Chance(nPercent)) f.m_Cmd.insert(f.m_Cmd.begin() + fill.Int(0, (int)f.m_Cmd.size()), c);
  if (f.m_Cmd.empty()) f.m_Cmd.push_back(VanishCmd(0, nOther));
  return f;
}

// Seed i: victims and killers side by side in the list, killers (now and then
// block charas) that take the HP of the nearest victim every step; every
// victim has a flow of trigger i % FLOWTRIGGER_COUNT that does every removal,
// and on both sides death flows remove killers, their own force and
// themselves, kill and summon; now and then a victim carries an item that
// vanishes the killers.
void RemovalStage(Filler &fill, cStageData &s, int i) {
  const int nTrigger = i % FLOWTRIGGER_COUNT;
  MakeRunStage(s, "fuzz", 30);
  s.m_nSpeedLevel = fill.Chance(50) ? 1 : 10;
  cEdFlowCmd vanishKillers;
  vanishKillers.m_byList = 1;
  vanishKillers.m_byKind = FLOWCMD_VANISH - kItemCmdKindOffset;
  vanishKillers.m_nParam = {0, KILLERS, 1};
  cEdItem carried;
  carried.m_strName = "fuzz";
  carried.m_sGraphic = 1;
  carried.m_Cmds.push_back(vanishKillers);
  const int nCarried = (int)s.m_PlacedItems.size();
  s.m_PlacedItems.push_back(carried);
  cEdFlow kill;
  kill.m_byTrigger = FLOWTRIGGER_ALWAYS;
  kill.m_Cmd = {NearestOfCmd(VICTIMS), CodeCmd("tg1.hp = tg1.hp - 1")};
  for (int n = fill.Int(2, 4); n > 0; --n) {
    cEdChara victim = FighterChara(fill.Int(5, 24), fill.Int(10, 13), VICTIMS);
    victim.m_nMhp = fill.Int(1, 3);
    victim.m_Flows.push_back(RemovalFlow(fill, FLOWTRIGGER_DIED, VICTIMS, KILLERS, 50));
    victim.m_Flows.push_back(RemovalFlow(fill, nTrigger, VICTIMS, KILLERS, 100));
    if (fill.Chance(25)) victim.m_nItemLink = nCarried;
    cEdChara killer = FighterChara(fill.Int(5, 24), fill.Int(10, 13), KILLERS);
    killer.m_nMhp = fill.Int(1, 3);
    killer.m_byBlockChara = (uint8_t)(fill.Chance(25) ? 1 : 0);
    killer.m_Flows.push_back(kill);
    killer.m_Flows.push_back(RemovalFlow(fill, FLOWTRIGGER_DIED, KILLERS, VICTIMS, 50));
    if (fill.Chance(50)) killer.m_Flows.push_back(RemovalFlow(fill, nTrigger, KILLERS, VICTIMS, 100));
    s.m_PlacedCharas.push_back(victim);
    s.m_PlacedCharas.push_back(killer);
  }
  // The summon: a victim whose death vanishes the killers, and summons no more.
  cEdChara summoned = FighterChara(0, 0, VICTIMS);
  summoned.m_nMhp = 1;
  summoned.m_byFly = 1;
  cEdFlow died;
  died.m_byTrigger = FLOWTRIGGER_DIED;
  died.m_Cmd = {VanishCmd(0, KILLERS)};
  summoned.m_Flows.push_back(died);
  s.m_PaletteCharas.resize(2);
  s.m_PaletteCharas.At(1) = summoned;
}

// The stages that once freed the stepping chara: a victim (HP 1) before its
// killer in the list, whose death vanishes the killer's force, or its own
// force with the killer in it, or kills the killer through its HP; the killer
// a computer chara or a block chara.
void FirstVictimThenKiller(cStageData &s, int nVictimForce, int nKillerForce, const std::vector<cEdFlowCmd> &death,
                           int bBlockKiller) {
  MakeRunStage(s, "fuzz", 30);
  s.m_nSpeedLevel = 1;
  cEdChara victim = FighterChara(8, 13, nVictimForce);
  victim.m_nMhp = 1;
  cEdFlow died;
  died.m_byTrigger = FLOWTRIGGER_DIED;
  died.m_Cmd.assign(death.begin(), death.end());
  victim.m_Flows.push_back(died);
  cEdChara killer = FighterChara(12, 13, nKillerForce);
  killer.m_nMhp = 100;
  killer.m_byBlockChara = (uint8_t)bBlockKiller;
  cEdFlow kill;
  kill.m_byTrigger = FLOWTRIGGER_ALWAYS;
  kill.m_Cmd = {NearestOfCmd(nVictimForce), CodeCmd("tg1.hp = tg1.hp - 50")};
  killer.m_Flows.push_back(kill);
  s.m_PlacedCharas.push_back(victim);
  s.m_PlacedCharas.push_back(killer);
}

struct KEPTSTAGE {
  const char *name;
  void (*pfnBuild)(cStageData &s);
};

const KEPTSTAGE kKeptRemovals[] = {
    {"death-vanishes-killer.play", [](cStageData &s) { FirstVictimThenKiller(s, VICTIMS, KILLERS, {VanishCmd(0, KILLERS)}, 0); }},
    {"death-vanishes-own-force.play", [](cStageData &s) { FirstVictimThenKiller(s, KILLERS, KILLERS, {VanishCmd(0, KILLERS)}, 0); }},
    {"death-kills-killer.play",
     [](cStageData &s) { FirstVictimThenKiller(s, VICTIMS, KILLERS, {NearestOfCmd(KILLERS), CodeCmd("tg1.hp = 0")}, 0); }},
    {"death-vanishes-block-killer.play",
     [](cStageData &s) { FirstVictimThenKiller(s, VICTIMS, KILLERS, {VanishCmd(0, KILLERS)}, 1); }},
};

// Eight flows of 4,000 sound requests a step: the frame's work stops them.
// Eight messages a step that replace each other by their ID, of a text of 150
// codes whose values (a common variable the flow counts up) change their widths:
// each is measured against the one it replaces and expanded in one pass, which the
// play fuzzer checks against the code-by-code way.
std::vector<cEdFlowCmd> MessageCodesEveryStep() {
  cEdFlowCmd count = Alongside(KindCmd(FLOWCMD_RUNCODE));
  count.m_strText = "C1 = C1 + 37";
  cEdFlowCmd msg = Alongside(KindCmd(FLOWCMD_MESSAGE));
  for (int i = 0; i < 50; ++i) msg.m_strText += "#1C #1C_4P. #S2_9Z\n";
  msg.m_nParam.At(6) = 2;   // ends after its time
  msg.m_nParam.At(7) = 1;
  msg.m_nParam.At(9) = 1;   // codes
  msg.m_nParam.At(12) = 1;  // with an ID
  msg.m_nParam.At(13) = 1;
  return {count, LoopOfNext(8), msg};
}

std::vector<cEdFlowCmd> SoundsEveryStep() {
  cEdFlowCmd sound = Alongside(KindCmd(FLOWCMD_PLAYSOUND));
  sound.m_nParam.At(0) = 1;
  return {LoopOfNext(4000), sound};
}

// A crowd of both forces with power summoned onto one spot once: every chara
// touches every chara of the other force, and each is immune to the ones that
// hit it for a while.
// A summon of five charas of stage-palette entry n where the summoner stands.
cEdFlowCmd SummonFiveOf(int nEntry) {
  cEdFlowCmd c = Alongside(KindCmd(FLOWCMD_SUMMONCHARA));
  MakeEdShot(c.m_Shot);
  c.m_Shot->m_byCount = 5;
  c.m_Shot->m_bySummonPalette = 1;
  c.m_Shot->m_sSummonIndex = (int16_t)nEntry;
  return c;
}

std::vector<cEdFlowCmd> CrowdOnOneSpot() {
  cEdFlowCmd wait = KindCmd(FLOWCMD_WAIT);
  wait.m_sTime = 32767;
  return {LoopOfNext(30), SummonFiveOf(1), LoopOfNext(30), SummonFiveOf(2), wait};
}

// The placed chara's flows wait for key sequences of one to five steps, with
// gaps from none to 255 frames, either key mode, hold ranges, releases, every
// key-condition mode and mirrored directions: the walk's keys enter some of
// them, and the gaps reach back over long-held keys and the logs' empty tails.
void KeySequences(cStageData &s) {
  static const int kGaps[] = {0, 3, 30, 255};
  // {key, state}: right, button 1, button 2, neutral, left released, any direction.
  static const int kKeys[][2] = {{2, 1}, {11, 1}, {12, 1}, {0, 1}, {1, 2}, {9, 1}};
  int i = 0;
  for (cEdFlow &f : s.m_PlacedCharas.back().m_Flows) {
    f.m_byKeyGap = (uint8_t)kGaps[i % 4];
    f.m_byKeyMode = (uint8_t)(i / 4 % 2);
    for (int n = 0; n <= i % 5; ++n) {
      cKeyCond k;
      k.SetDefault();
      const int *key = kKeys[(i + n * 2) % 6];
      k.m_byKeyState.At(key[0]) = (uint8_t)key[1];
      if (n % 2) k.m_byKeyState.At(kKeys[(i + n) % 6][0]) = 1;
      k.m_byMode = (uint8_t)((i + n) % 3);
      k.m_bHoldAny = (uint8_t)(n % 3 != 1);
      k.m_sHoldMin = (int16_t)(n * 3);
      k.m_sHoldMax = (int16_t)(n * 3 + 20);
      k.m_bRelativeDir = (uint8_t)(i % 7 == 3);
      f.m_KeyCond.push_back(k);
    }
    ++i;
  }
}

void PaletteOfTwoForces(cStageData &s) {
  s.m_PlacedCharas.back().m_nPower = 1;
  s.m_PaletteCharas.resize(3);
  for (int n = 1; n <= 2; ++n) {
    cEdChara c = s.m_PlacedCharas.back();
    c.m_Flows.clear();
    c.m_byGroup = (uint8_t)n;
    c.m_byFly = 1;
    c.m_cImp = 0;
    c.m_nMhp = 1000;
    s.m_PaletteCharas.At(n) = c;
  }
}

// A crowd of 150 charas of each of forces 1 and 2 (PaletteOfTwoForces), then
// searches of every list and of each force for the first and the nearest chara
// of a chara ID that none has, or only the searcher once its code text gives
// it that ID, by turns; and a loop of block summons that put a row of blocks
// and take it away again in the crowd. Each frame asks far less than the
// frame's guard, so that the fuzzer's runs stay short.
cEdFlowCmd SeekCidCmd(int nHow, int nForce, bool bAll, int nCid) {
  cEdFlowCmd c = NearestOfCmd(nForce);
  c.m_nParam.At(1) = nHow;  // 2 the nearest, 3 the first
  c.m_nParam.At(3) = bAll;
  c.m_nParam.At(5) = 0;
  c.m_nParam.At(9) = 1;
  c.m_nParam.At(10) = nCid;
  return c;
}
std::vector<cEdFlowCmd> CrowdSummons() { return {LoopOfNext(30), SummonFiveOf(1), LoopOfNext(30), SummonFiveOf(2)}; }
std::vector<cEdFlowCmd> SeekersOfAnAbsentId() {
  std::vector<cEdFlowCmd> cmds = CrowdSummons();
  cEdFlowCmd wait = KindCmd(FLOWCMD_WAIT);
  wait.m_sTime = 3;
  for (const cEdFlowCmd &c :
       {LoopOfNext(100), SeekCidCmd(3, 1, false, 7), LoopOfNext(100), SeekCidCmd(2, 2, false, 7),
        LoopOfNext(50), SeekCidCmd(2, 0, true, 7), CodeCmd("cid = 7"), LoopOfNext(50), SeekCidCmd(3, 0, true, 7),
        LoopOfNext(50), SeekCidCmd(2, 0, true, 7), wait, CodeCmd("cid = 0"), LoopOfNext(20), SeekCidCmd(2, 1, false, 300)})
    cmds.push_back(c);
  return cmds;
}
std::vector<cEdFlowCmd> BlocksToggledInACrowd() {
  std::vector<cEdFlowCmd> cmds = CrowdSummons();
  cEdFlowCmd blocks = Alongside(KindCmd(FLOWCMD_SUMMONBLOCK));
  MakeEdShot(blocks.m_Shot);
  blocks.m_Shot->m_byCount = 10;
  blocks.m_Shot->m_byBlockMode = 2;
  blocks.m_Shot->m_bySummonPalette = 1;
  blocks.m_Shot->m_sSummonIndex = 0;
  cEdFlowCmd wait = KindCmd(FLOWCMD_WAIT);
  wait.m_sTime = 5;
  for (const cEdFlowCmd &c : {LoopOfNext(40), blocks, wait}) cmds.push_back(c);
  return cmds;
}

// ---- the work of the play frame's passes, for the price check ----
//
// Each stage plays one kind of per-element work of the sub-step over a crowd
// of 24 charas of the other force, at speed levels 1, 10 and 100: swords,
// still, homing and piercing shots, command animations, conditions of every
// kind, and summons whose flows the flow memory's bound refuses. The fuzzer
// times each frame against the units it paid; the work is small, so that a
// run of 150 frames at level 100 takes a few seconds under the sanitizers,
// and the fuzzer makes it more.
constexpr int kPriceCrowd = 24;
const int kPriceLevels[] = {1, 10, 100};

// The crowd: charas of force 2 with HP to spare, standing at the summoner's
// feet, each with the flow given (none when empty).
void PriceCrowd(cStageData &s, const std::vector<cEdFlowCmd> &cmds) {
  for (int i = 0; i < kPriceCrowd; ++i) {
    cEdChara c = FighterChara(4 + i % 16, 13, 2);
    c.m_nMhp = 30000;
    if (!cmds.empty()) {
      cEdFlow f;
      f.m_byTrigger = FLOWTRIGGER_ALWAYS;
      for (const cEdFlowCmd &cmd : cmds) f.m_Cmd.push_back(cmd);
      c.m_Flows.push_back(f);
    }
    s.m_PlacedCharas.push_back(c);
  }
}

// Shots side by side, harmless, through blocks: 20 a step that live a second,
// still ones (speed 0) or homing ones (at the chara in target slot 1, the
// nearest of the crowd), each of which the hit pass tests against the crowd
// and ends on the first chara it hits, or piercing ones, which pile up and
// hit every chara they pass once.
std::vector<cEdFlowCmd> PriceShots(int nMotion, int nSpeed, int bPierce) {
  cEdFlowCmd shot = Alongside(ShotCmd(4, 10, 0, 1));
  shot.m_Shot->m_byOptA = 0;
  shot.m_Shot->m_sSpeed = (int16_t)nSpeed;
  shot.m_Shot->m_byMotion = (uint8_t)nMotion;
  shot.m_Shot->m_byTargetSlot = 1;
  shot.m_Shot->m_bySize = 4;
  shot.m_Shot->m_byBlockHit = 1;  // through the floor they stand on
  shot.m_Shot->m_bPierce = (uint8_t)bPierce;
  shot.m_Shot->m_bLifeLimit = 1;
  shot.m_Shot->m_sLife = 10;
  if (bPierce) {
    // Piercing ones pile up: two a step, for a third of a second.
    shot.m_Shot->m_byCount = 2;
    shot.m_Shot->m_sLife = 3;
    return {shot};
  }
  if (nMotion == 0) return {LoopOfNext(2), shot};
  return {NearestOfCmd(2), LoopOfNext(2), shot};
}

std::vector<cEdFlowCmd> PriceSwords() {
  cEdFlowCmd sword = Alongside(KindCmd(FLOWCMD_SWORD));
  MakeEdShot(sword.m_Shot);
  return {LoopOfNext(10), sword};
}

// An animation run by a command, one more each step, by every chara of the crowd.
std::vector<cEdFlowCmd> PriceAnimation() {
  cEdFlowCmd anime = Alongside(KindCmd(FLOWCMD_RUNANIME));
  anime.m_nParam.At(0) = 1;
  return {anime};
}

// A condition of kind k (1 common, 2 stage and 3 chara variables, 4-6 the
// statuses, 7 the distance to the hero) that holds.
cCond PriceCond(int nKind) {
  cCond c;
  c.m_byKind = (uint8_t)nKind;
  c.m_byCompare = 0;
  c.m_nValue = 0;
  return c;
}

// The crowd's flows fire on conditions of every kind, and their commands ask
// them again in each mode of a condition list.
std::vector<cEdFlowCmd> PriceConditions() {
  std::vector<cEdFlowCmd> cmds;
  for (int nMode = 0; nMode < 4; ++nMode) {
    cEdFlowCmd code = CodeCmd("C1 = C1 + 1");
    MakeCondList(code.m_CondList);
    code.m_CondList->m_bEnabled = 1;
    code.m_CondList->m_byMode = (uint8_t)nMode;
    for (int k = 1; k <= 7; ++k) code.m_CondList->m_Cond.push_back(PriceCond(k));
    cmds.push_back(code);
  }
  return cmds;
}

void CrowdWithConditions(cStageData &s) {
  PriceCrowd(s, PriceConditions());
  for (size_t i = s.m_PlacedCharas.size() - kPriceCrowd; i < s.m_PlacedCharas.size(); ++i) {
    cEdFlow &f = s.m_PlacedCharas.At(i).m_Flows.At(0);
    f.m_byCondMode = (uint8_t)(i % 4);
    for (int k = 1; k <= 7; ++k) f.m_Cond.push_back(PriceCond(k));
  }
}

// Summons of five charas a step whose flow is a loop of 4,095 waits: the flow
// memory's bound refuses them once the charas before hold it.
std::vector<cEdFlowCmd> PriceRefusedSummons() { return {SummonFiveOf(1)}; }
void PaletteOfLongLoops(cStageData &s) {
  PriceCrowd(s, {});
  cEdChara c = FighterChara(0, 0, 1);
  cEdFlow loop;
  loop.m_byTrigger = FLOWTRIGGER_ALWAYS;
  loop.m_Cmd.push_back(LoopOfNext(4095));
  loop.m_Cmd.push_back(KindCmd(FLOWCMD_WAIT));
  c.m_Flows.push_back(loop);
  s.m_PaletteCharas.resize(2);
  s.m_PaletteCharas.At(1) = c;
}

struct PRICESEED {
  const char *name;
  std::vector<cEdFlowCmd> cmds;  // the summoner's flow
  void (*pfnMore)(cStageData &s);
};

struct KEPT {
  const char *name;
  std::vector<cEdFlowCmd> cmds;
  int nTrigger;
  int nSpeedLevel;
  int nFlows = 1;
  void (*pfnMore)(cStageData &s) = nullptr;  // what else the stage holds
};

}  // namespace

// Stage i of a numbered set, filled by fill and saved as prefix-NNNN.lvlx_782.
static bool SaveNumberedStage(const char *prefix, int i, const std::function<void(cStageData &)> &fill) {
  cStageData s;
  fill(s);
  char name[48];
  std::snprintf(name, sizeof name, "%s-%04d.lvlx_782", prefix, i);
  return s.SaveFile(name) == 1;
}

bool WriteFlowStages(const char *dir, int nCount) {
  // Seeds past the fuzzer's own, so that these stages are others than its seeds.
  return WriteNumberedStages(dir, nCount, [](int i) {
    return SaveNumberedStage("flow", i, [i](cStageData &s) { Filler(100000u + (unsigned)i).Stage(s, i); });
  });
}

namespace {

// Random code texts: assignments to what a trace shows (the score, the hero's
// HP) and to variables, of sums and products of groups nested at random, rand
// calls with groups and calls as their arguments, groups glued to words, now
// and then a division by zero, an unclosed group or one nested too deep.
class CodeFiller {
public:
  explicit CodeFiller(unsigned seed) : m_Fill(seed) {}

  std::string Term(int nDepth) {
    static const char *const kWords[] = {"C1", "C2", "S1", "my.v1", "my.hp", "pl.hp", "sys.score", "sys.time", "tg.hp", "7",
                                         "-3", "0", "12", "100"};
    const int k = m_Fill.Int(0, nDepth > 6 ? 3 : 9);
    if (k <= 3) return kWords[m_Fill.Int(0, (int)std::size(kWords) - 1)];
    if (k <= 6) return "(" + Blank() + Expr(nDepth + 1) + Blank() + ")";
    if (k <= 8) return "rand(" + Expr(nDepth + 1) + "," + Blank() + Expr(nDepth + 1) + ")";
    // Glued: the group's value and the word after it are one word.
    return "(" + Expr(nDepth + 1) + ")" + (m_Fill.Chance(50) ? "rand(1, 2)" : "5");
  }
  std::string Expr(int nDepth) {
    static const char *const kOps[] = {"+", "-", "*", "/", "%"};
    std::string e = Term(nDepth);
    for (int n = m_Fill.Int(0, nDepth > 4 ? 1 : 3); n > 0; --n)
      e += " " + std::string(kOps[m_Fill.Chance(90) ? m_Fill.Int(0, 2) : m_Fill.Int(3, 4)]) + " " + Term(nDepth);
    return e;
  }
  std::string Blank() { return m_Fill.Chance(30) ? " " : ""; }
  std::string Text() {
    static const char *const kTargets[] = {"sys.score", "pl.hp", "C1", "C2", "S1", "my.v1"};
    std::string t;
    for (int n = m_Fill.Int(1, 3); n > 0; --n)
      t += std::string(t.empty() ? "" : " ") + kTargets[m_Fill.Int(0, (int)std::size(kTargets) - 1)] + " = " + Expr(0);
    if (m_Fill.Chance(5)) t += " C3 = (1 + (2";
    if (m_Fill.Chance(5)) t += " C4 = " + std::string(66, '(') + "1" + std::string(66, ')');
    if (m_Fill.Chance(5)) {
      std::string many = " C5 = (1)";
      for (int n = m_Fill.Int(10, 400); n > 0; --n) many += " + (1)";
      t += many;
    }
    return t.size() < 5000 ? t : t.substr(0, 5000);
  }

  // A chara whose flow runs a few texts side by side every step, and one that
  // waits between them.
  void Stage(cStageData &s) {
    std::vector<cEdFlowCmd> cmds;
    for (int n = m_Fill.Int(1, 6); n > 0; --n) {
      cEdFlowCmd code = Alongside(KindCmd(FLOWCMD_RUNCODE));
      code.m_strText = Text();
      cmds.push_back(code);
    }
    OneFlowStage(s, cmds, FLOWTRIGGER_ALWAYS, m_Fill.Chance(50) ? 1 : 10);
    cEdFlowCmd wait = KindCmd(FLOWCMD_WAIT);
    wait.m_sTime = (int16_t)m_Fill.Int(1, 5);
    cEdFlowCmd code = KindCmd(FLOWCMD_RUNCODE);
    code.m_strText = Text();
    cEdFlow slow;
    slow.m_byTrigger = FLOWTRIGGER_ALWAYS;
    slow.m_Cmd = {wait, code};
    s.m_PlacedCharas.back().m_Flows.push_back(slow);
    s.m_PlacedCharas.At(0).m_nMhp = 999999;
  }

private:
  Filler m_Fill;
};

}  // namespace

bool WriteCodeStages(const char *dir, int nCount) {
  return WriteNumberedStages(dir, nCount, [](int i) {
    return SaveNumberedStage("code", i, [i](cStageData &s) { CodeFiller(300000u + (unsigned)i).Stage(s); });
  });
}

namespace {

// A stage whose hero takes items from its flows, and whose items carry several
// flow changes each: the changes of one step wait for its end and run there
// one after another, deleting, replacing and adding the hero's flows (ID 0:
// all of them), now and then many at once.
class BatchFiller {
public:
  explicit BatchFiller(unsigned seed) : m_Fill(seed) {}

  cEdFlowCmd Command() {
    cEdFlowCmd c;
    if (m_Fill.Chance(50)) {
      c.m_byKind = FLOWCMD_STATUSOP;
      c.m_nParam.assign((size_t)c.ParamCount(), 0);
      c.m_nParam.at(3) = 5;  // the stage's score plus one
      c.m_nParam.at(4) = 3;
      c.m_nParam.at(5) = 1;
      c.m_nParam.at(7) = 1;
    } else {
      c.m_byKind = FLOWCMD_WAIT;
      c.m_nParam.assign((size_t)c.ParamCount(), 0);
      c.m_sTime = (int16_t)m_Fill.Int(1, 300);
    }
    c.m_byParallel = (uint8_t)(m_Fill.Chance(40) ? 1 : 0);
    return c;
  }

  cEdFlow Flow() {
    cEdFlow f;
    f.m_byTrigger = (uint8_t)(m_Fill.Chance(85) ? FLOWTRIGGER_ALWAYS : FLOWTRIGGER_NONE);
    f.m_byId = (uint8_t)m_Fill.Int(0, 5);
    f.m_byGroup = (uint8_t)(m_Fill.Chance(50) ? 0 : m_Fill.Int(1, 3));
    for (int n = m_Fill.Int(1, 3); n > 0; --n) f.m_Cmd.push_back(Command());
    return f;
  }

  // A flow of the hero that waits from half a second to five, then takes an
  // item: the flows stay far below their bound over a few seconds of play.
  cEdFlow Taker() {
    cEdFlow f = Flow();
    f.m_byTrigger = FLOWTRIGGER_ALWAYS;
    f.m_Cmd.clear();
    cEdFlowCmd wait;
    wait.m_byKind = FLOWCMD_WAIT;
    wait.m_nParam.assign((size_t)wait.ParamCount(), 0);
    wait.m_sTime = (int16_t)m_Fill.Int(5, 50);
    cEdFlowCmd take;
    take.m_byKind = FLOWCMD_GETITEM;
    take.m_nParam.assign((size_t)take.ParamCount(), 0);
    take.m_nParam.at(0) = 1;  // the stage palette
    take.m_nParam.at(1) = m_Fill.Int(1, 3);
    f.m_Cmd = {wait, take};
    return f;
  }

  cEdFlowCmd Change() {
    cEdFlowCmd c;
    c.m_byList = 1;
    c.m_byKind = ITEMCMD_CHANGEFLOW;
    const int nMode = m_Fill.Int(0, 2);
    c.m_nParam = {nMode, m_Fill.Chance(30) ? 0 : m_Fill.Int(1, 5)};
    if (nMode != 2) {
      // Now and then more than the flows' room holds, so that it grows.
      const int nFlows = m_Fill.Chance(10) ? m_Fill.Int(10, 40) : m_Fill.Int(1, 3);
      for (int n = 0; n < nFlows; ++n) c.m_Flow.push_back(Flow());
    }
    return c;
  }

  void Stage(cStageData &s) {
    MakeRunStage(s, "batch", 30);
    s.m_nSpeedLevel = m_Fill.Chance(50) ? 1 : 10;
    cEdChara &hero = s.m_PlacedCharas.At(0);
    for (int n = m_Fill.Int(1, 4); n > 0; --n) hero.m_Flows.push_back(Flow());
    for (int n = m_Fill.Int(1, 3); n > 0; --n) hero.m_Flows.insert(hero.m_Flows.begin() + m_Fill.Int(0, (int)hero.m_Flows.size()), Taker());
    s.m_PaletteItems.assign(4, cEdItem());
    for (int i = 1; i <= 3; ++i)
      for (int n = m_Fill.Int(2, 5); n > 0; --n) s.m_PaletteItems.At(i).m_Cmds.push_back(Change());
  }

private:
  Filler m_Fill;
};

}  // namespace

bool WriteBatchStages(const char *dir, int nCount) {
  return WriteNumberedStages(dir, nCount, [](int i) {
    return SaveNumberedStage("batch", i, [i](cStageData &s) { BatchFiller(200000u + (unsigned)i).Stage(s); });
  });
}

namespace {

// A stage of one kind of work the frame's guard prices, of a random size, from
// frames of a few microseconds to frames far past the guard: a crowd whose
// flows wait on conditions of every kind (now and then with a shot), items
// with appear conditions of every kind summoned every step, touch items
// summoned at the hero, pictures shown with and without an ID, messages shown
// with and without an ID, shots (still, homing, piercing) and swords of a crowd.
class KindFiller {
public:
  explicit KindFiller(unsigned seed) : m_Fill(seed) {}

  enum { CONDITIONS, ITEM_CONDITIONS, TOUCH_ITEMS, PICTURES, MESSAGES, SHOTS, SWORDS, KINDS };

  // From lo to hi, as likely in each doubling: small sizes as often as large.
  int Size(int lo, int hi) {
    int nDoublings = 0;
    while ((lo << (nDoublings + 1)) <= hi) ++nDoublings;
    const int a = lo << m_Fill.Int(0, nDoublings);
    return m_Fill.Int(a, std::min(hi, a * 2));
  }

  cCond Cond() {
    cCond c = m_Fill.Cond();
    c.m_byKind = (uint8_t)m_Fill.Int(1, 7);
    return c;
  }

  cEdFlowCmd Wait(int lo, int hi) {
    cEdFlowCmd c = KindCmd(FLOWCMD_WAIT);
    c.m_sTime = (int16_t)m_Fill.Int(lo, hi);
    return c;
  }

  // A flow of the trigger that runs the commands; a wait of 0 to 20 frames
  // after them now and then.
  cEdFlow Flow(const std::vector<cEdFlowCmd> &cmds) {
    cEdFlow f;
    f.m_byTrigger = FLOWTRIGGER_ALWAYS;
    f.m_Cmd.assign(cmds.begin(), cmds.end());
    if (m_Fill.Chance(50)) f.m_Cmd.push_back(Wait(0, 20));
    return f;
  }

  // The summoner (placed last) brings n charas like member out once, five
  // at a time around itself, then waits.
  void Crowd(cStageData &s, int n, const cEdChara &member) {
    s.m_PaletteCharas.resize(2);
    s.m_PaletteCharas.At(1) = member;
    cEdFlow &f = s.m_PlacedCharas.back().m_Flows.At(0);
    f.m_Cmd.clear();
    f.m_Cmd.push_back(LoopOfNext(std::max(1, n / 5)));
    f.m_Cmd.push_back(SummonInPlaceCmd(5));
    f.m_Cmd.push_back(Wait(32767, 32767));
  }

  cEdChara Member(int nFlows, const std::function<cEdFlow()> &flow) {
    cEdChara c = FighterChara(0, 0, 2);
    c.m_nMhp = 30000;
    c.m_byFly = (uint8_t)m_Fill.Int(0, 1);
    for (int i = 0; i < nFlows; ++i) c.m_Flows.push_back(flow());
    return c;
  }

  cEdFlowCmd Shot() {
    cEdFlowCmd shot = Alongside(ShotCmd(4, m_Fill.Int(1, 10), 0, 1));
    cEdShot &sh = *shot.m_Shot;
    sh.m_byOptA = 0;
    sh.m_sSpeed = (int16_t)m_Fill.Int(0, 8);
    sh.m_byMotion = (uint8_t)(m_Fill.Chance(50) ? 3 : 0);  // homing or straight
    sh.m_byTargetSlot = 1;
    sh.m_bySize = (uint8_t)m_Fill.Int(1, 4);
    sh.m_byBlockHit = 1;
    sh.m_bPierce = (uint8_t)(m_Fill.Chance(25) ? 1 : 0);
    sh.m_bLifeLimit = 1;
    sh.m_sLife = (int16_t)m_Fill.Int(1, 20);
    return shot;
  }

  // An item of the stage palette summoned at the hero, m a command and n of
  // them a step, on the hero's first flow.
  void ItemsAtTheHero(cStageData &s, const cEdItem &item, int n) {
    s.m_PaletteItems.resize(2);
    s.m_PaletteItems.At(1) = item;
    cEdFlowCmd summon = Alongside(KindCmd(FLOWCMD_SUMMONITEM));
    MakeEdShot(summon.m_Shot);
    const int nCount = std::min(n, m_Fill.Int(1, 50));
    summon.m_Shot->m_byCount = (uint8_t)nCount;
    summon.m_Shot->m_bySummonPalette = 1;
    summon.m_Shot->m_sSummonIndex = 1;
    summon.m_Shot->m_bOwnerForce = 1;
    summon.m_Shot->m_sOffsetX = (int16_t)m_Fill.Int(0, 32);
    s.m_PlacedCharas.At(0).m_Flows.push_back(Flow({LoopOfNext(std::max(1, n / nCount)), summon}));
  }

  cEdItem Item(int nTakeKind) {
    cEdItem it;
    it.m_sGraphic = 1;
    it.m_byTakeKind = (uint8_t)nTakeKind;
    cEdFlowCmd code;
    code.m_byList = 1;
    code.m_byKind = FLOWCMD_RUNCODE - kItemCmdKindOffset;
    code.m_strText = "S1 = S1 + 1";
    it.m_Cmds.push_back(code);
    return it;
  }

  // A picture or a message: shown n times a step by a flow of the hero, by an
  // ID of a few or none, for a random time.
  cEdFlowCmd Display(int nKind) {
    cEdFlowCmd c = Alongside(KindCmd(nKind));
    const bool bId = m_Fill.Chance(60);
    c.m_nParam.At(12) = bId;
    c.m_nParam.At(13) = m_Fill.Int(1, 8);
    if (nKind == FLOWCMD_SHOWPICTURE) {
      c.m_nParam.At(0) = 1;
      c.m_nParam.At(7) = m_Fill.Chance(50) ? 100 : m_Fill.Int(10, 200);
      c.m_nParam.At(9) = m_Fill.Int(1, 100);
    } else {
      static const char *const kTexts[] = {"hello", "hello world hello world hello world hello world",
                                           "#1C #1C_4P. #S2_9Z", "score #S1\nC1 #1C\nthird line"};
      for (int n = Size(1, 16); n > 0; --n) c.m_strText += kTexts[m_Fill.Int(0, 3)];
      c.m_nParam.At(1) = m_Fill.Int(0, 15);
      c.m_nParam.At(2) = m_Fill.Int(0, 12);
      c.m_nParam.At(6) = 2;  // ends after its time
      c.m_nParam.At(7) = m_Fill.Int(1, 100);
      c.m_nParam.At(9) = m_Fill.Int(0, 1);  // codes
    }
    return c;
  }

  void Stage(cStageData &s, int nKind) {
    OneFlowStage(s, {Wait(32767, 32767)}, FLOWTRIGGER_ALWAYS, 1);
    static const int kLevels[] = {1, 10, 100};
    s.m_nSpeedLevel = kLevels[m_Fill.Int(0, 2)];
    s.m_PlacedCharas.At(0).m_nMhp = 999999;
    switch (nKind) {
      case CONDITIONS: {
        const bool bShots = m_Fill.Chance(40);
        Crowd(s, Size(20, 2000), Member(Size(1, 48), [&] {
          cEdFlow f = Flow({m_Fill.Chance(50) ? Wait(1, 20) : CodeCmd("C1 = C1 + 1")});
          f.m_byCondMode = (uint8_t)m_Fill.Int(0, 3);
          f.m_bCondOnce = (uint8_t)m_Fill.Int(0, 1);
          for (int n = m_Fill.Int(1, 3); n > 0; --n) f.m_Cond.push_back(Cond());
          if (bShots && m_Fill.Chance(20)) f.m_Cmd = {NearestOfCmd(0), Shot(), Wait(3, 30)};
          return f;
        }));
        break;
      }
      case ITEM_CONDITIONS: {
        cEdItem it = Item(m_Fill.Int(0, 1));
        it.m_byCondMode = (uint8_t)m_Fill.Int(0, 3);
        it.m_byCondOnce = (uint8_t)m_Fill.Int(0, 1);
        for (int n = m_Fill.Int(1, 3); n > 0; --n) it.m_Conds.push_back(Cond());
        ItemsAtTheHero(s, it, Size(1, 1000));
        break;
      }
      case TOUCH_ITEMS:
        ItemsAtTheHero(s, Item(1), Size(1, 2000));
        break;
      case PICTURES:
      case MESSAGES: {
        const int nCmd = nKind == PICTURES ? FLOWCMD_SHOWPICTURE : FLOWCMD_MESSAGE;
        for (int n = m_Fill.Int(1, 8); n > 0; --n)
          s.m_PlacedCharas.At(0).m_Flows.push_back(Flow({LoopOfNext(Size(1, 4000)), Display(nCmd)}));
        break;
      }
      case SHOTS:
        Crowd(s, Size(5, 2000), Member(1, [&] { return Flow({NearestOfCmd(0), LoopOfNext(m_Fill.Int(1, 4)), Shot()}); }));
        break;
      default: {
        cEdFlowCmd sword = Alongside(KindCmd(FLOWCMD_SWORD));
        MakeEdShot(sword.m_Shot);
        Crowd(s, Size(5, 2000), Member(1, [&] { return Flow({LoopOfNext(m_Fill.Int(1, 10)), sword}); }));
        break;
      }
    }
  }

private:
  Filler m_Fill;
};

}  // namespace

bool WriteKindStages(const char *dir, int nCount) {
  return WriteNumberedStages(dir, nCount, [](int i) {
    return SaveNumberedStage("kind", i, [i](cStageData &s) { KindFiller(400000u + (unsigned)i).Stage(s, i % KindFiller::KINDS); });
  });
}

namespace {

// Seed input i: the stage file, then the filler's keys.
bool WriteSeed(cStageData &s, Filler &fill, const char *szNameFormat, int i) {
  if (s.SaveFile("seed.lvlx_782") != 1) return false;
  std::ifstream in("seed.lvlx_782", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  fill.Keys(bytes);
  char name[32];
  std::snprintf(name, sizeof name, szNameFormat, i);
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
  return (bool)out;
}

}  // namespace

bool WriteFuzzPlayInputs(const char *dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::path(dir) / "fuzz" / "play";
  fs::create_directories(folder, ec);
  if (ec) return false;
  fs::path old = fs::current_path(ec);
  fs::current_path(folder, ec);
  if (ec) return false;
  const uint32_t nVersion = g_DataVersion;
  g_DataVersion = kDataVersion;
  bool ok = true;
  for (int i = 0; i < kSeeds && ok; ++i) {
    Filler fill((unsigned)i + 1);
    cStageData s;
    fill.Stage(s, i);
    ok = WriteSeed(s, fill, "seed-%03d.play", i);
  }
  // Crowds of block charas that starters warp, scale and remove in the middle of the others' turns.
  for (int i = 0; i < kCrowdSeeds && ok; ++i) {
    std::vector<uint8_t> bytes;
    ok = WriteCrowdStage("seed.lvlx_782", 5000u + (unsigned)i, &bytes);
    char name[32];
    std::snprintf(name, sizeof name, "crowd-%03d.play", i);
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
    ok = ok && (bool)out;
  }
  // Charas that kill and remove each other in their turns, by every trigger.
  for (int i = 0; i < kRemovalSeeds && ok; ++i) {
    Filler fill(7000u + (unsigned)i);
    cStageData s;
    RemovalStage(fill, s, i);
    ok = WriteSeed(s, fill, "removal-%03d.play", i);
  }
  for (const KEPTSTAGE &k : kKeptRemovals) {
    if (!ok) break;
    cStageData s;
    k.pfnBuild(s);
    ok = s.SaveFile(k.name) == 1;
  }
  const KEPT kept[] = {
      {"thunder-rows.play", ThunderOnce(), FLOWTRIGGER_ALWAYS, 1},
      {"shot-direction.play", {ShotCmd(4, 3, 200, 1)}, FLOWTRIGGER_ALWAYS, 10},
      {"effect-far.play", {FarDisplayCmd(FLOWCMD_RUNEFFECT)}, FLOWTRIGGER_ALWAYS, 10},
      {"picture-far.play", {FarDisplayCmd(FLOWCMD_SHOWPICTURE)}, FLOWTRIGGER_ALWAYS, 10},
      {"swords-bound.play", SwordsOnce(), FLOWTRIGGER_ALWAYS, 1, 5},
      {"effects-bound.play", EffectsEveryStep(), FLOWTRIGGER_ALWAYS, 1},
      {"loop-expansion-again.play", TakeItemOne(), FLOWTRIGGER_ALWAYS, 1, 1, ItemOfALongLoop},
      {"seekers-nearest.play", SummonSeekers(), FLOWTRIGGER_ALWAYS, 1, 1, PaletteOfSeekers},
      // Texts whose evaluation costs more than a plain step many times over, or
      // asks for its report line or its box at every step (a few hundred a step,
      // a few dozen of the costliest, so that the fuzzer's run of each stays short
      // under the sanitizers).
      {"code-paren-groups.play", CodeEveryStep(8, ParenGroups(400)), FLOWTRIGGER_ALWAYS, 1},
      {"code-deep-parens.play", CodeEveryStep(4, "S1 = " + std::string(200, '(') + "1" + std::string(200, ')')),
       FLOWTRIGGER_ALWAYS, 1},
      {"code-divide-by-zero.play", CodeEveryStep(400, "S1 = 1 / 0"), FLOWTRIGGER_ALWAYS, 1, 2},
      {"code-bad-index.play", CodeEveryStep(400, "C-1 = 1"), FLOWTRIGGER_ALWAYS, 1, 2},
      {"code-flat-long.play", CodeEveryStep(40, FlatSum(1000)), FLOWTRIGGER_ALWAYS, 1, 2},

      {"sounds-every-step.play", SoundsEveryStep(), FLOWTRIGGER_ALWAYS, 1, 8},
      {"message-codes.play", MessageCodesEveryStep(), FLOWTRIGGER_ALWAYS, 1},
      {"crowd-on-one-spot.play", CrowdOnOneSpot(), FLOWTRIGGER_ALWAYS, 1, 1, PaletteOfTwoForces},
      {"seekers-absent-id.play", SeekersOfAnAbsentId(), FLOWTRIGGER_ALWAYS, 1, 1, PaletteOfTwoForces},
      {"blocks-toggled-in-a-crowd.play", BlocksToggledInACrowd(), FLOWTRIGGER_ALWAYS, 1, 1, PaletteOfTwoForces},
      {"items-share-summons.play", SummonItemsEveryStep(), FLOWTRIGGER_ALWAYS, 1, 1, ItemOfManyCommands},
      {"grid-wide-empty.play", SummonItemsEveryStep(), FLOWTRIGGER_ALWAYS, 1, 1, WideEmptyStage},
      {"key-sequences.play", {Alongside(KindCmd(FLOWCMD_JUMP))}, FLOWTRIGGER_ALWAYS, 1, 40, KeySequences},
  };
  for (const KEPT &k : kept) {
    if (!ok) break;
    cStageData s;
    OneFlowStage(s, k.cmds, k.nTrigger, k.nSpeedLevel, k.nFlows);
    if (k.pfnMore) k.pfnMore(s);
    // A stage alone: the fuzzer plays it with its own walk.
    ok = s.SaveFile(k.name) == 1;
  }
  const PRICESEED prices[] = {
      {"swords", PriceSwords(), [](cStageData &s) { PriceCrowd(s, {}); }},
      {"shots-still", PriceShots(0, 0, 0), [](cStageData &s) { PriceCrowd(s, {}); }},
      {"shots-homing", PriceShots(3, 6, 0), [](cStageData &s) { PriceCrowd(s, {}); }},
      {"shots-piercing", PriceShots(0, 2, 1), [](cStageData &s) { PriceCrowd(s, {}); }},
      {"animations", {KindCmd(FLOWCMD_WAIT)}, [](cStageData &s) { PriceCrowd(s, PriceAnimation()); }},
      {"conditions", {KindCmd(FLOWCMD_WAIT)}, CrowdWithConditions},
      {"refused-summons", PriceRefusedSummons(), PaletteOfLongLoops},
  };
  for (const PRICESEED &p : prices)
    for (int nLevel : kPriceLevels) {
      if (!ok) break;
      cStageData s;
      OneFlowStage(s, p.cmds, FLOWTRIGGER_ALWAYS, nLevel);
      p.pfnMore(s);
      char name[64];
      std::snprintf(name, sizeof name, "price-%s-l%d.play", p.name, nLevel);
      ok = s.SaveFile(name) == 1;
    }
  fs::remove("seed.lvlx_782", ec);
  g_DataVersion = nVersion;
  fs::current_path(old, ec);
  return ok;
}
