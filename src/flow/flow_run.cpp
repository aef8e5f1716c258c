// The flow runtime: runtime flows built from a chara's stored flows, trigger
// firing, starting, stepping and ending flows command by command, flow
// deletion, and the animations commands schedule ahead of themselves.
#include "flow/flow_run.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/err_box.h"
#include "core/report.h"
#include "core/thread.h"
#include "data/database.h"
#include "data/run_tables.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "engine/engine_math.h"
#include "engine/hero.h"
#include "engine/play_scene.h"
#include "engine/work_pass.h"
#include "flow/cmd_param_table.h"
#include "flow/flow_cmds.h"
#include "media/input/input.h"

namespace {

int FrameFactor() { return g_StageData.m_nFrameFactor > 0 ? g_StageData.m_nFrameFactor : 1; }

bool IsParallel(const cCmdRun &c) { return c.m_pEdCmd->m_byParallel == 1; }

// A message that held the game until the advance key: the next message opens quietly.
bool IsKeyHeldMessage(const cCmdRun &c) {
  const cEdFlowCmd &cmd = *c.m_pEdCmd;
  return cmd.m_byList == 0 && cmd.m_byKind == FLOWCMD_MESSAGE && c.Param(15) == 0 && c.Param(6) == 0;
}

// The chara, flow and command the play scene publishes, kept across a nested
// start or firing and put back after it.
struct CURRENTSAVE {
  cCharaBase *pChara = nullptr;
  cFlowRun *pFlow = nullptr;
  cCmdRun *pCmd = nullptr;
  CURRENTSAVE() {
    if (!g_PlayScene) return;
    pChara = g_PlayScene->m_pCurChara;
    pFlow = g_PlayScene->m_pCurFlow;
    pCmd = g_PlayScene->m_pCurCmd;
  }
  void Restore() const {
    if (!g_PlayScene) return;
    g_PlayScene->m_pCurChara = pChara;
    g_PlayScene->m_pCurFlow = pFlow;
    g_PlayScene->m_pCurCmd = pCmd;
  }
};

// ステージ開始前 flows run inside the start that fires them; one that starts
// another nests a start in a start. The nesting is bounded, and every start
// pays the frame's work: flows that each start all the others would otherwise
// try every order of them.
constexpr int kMaxInstantRunDepth = 64;
thread_local int t_nInstantRunDepth = 0;

// One more ステージ開始前 start of the frame, which pays the frame's work for
// starting its flow; false past the frame's guard.
bool SpendInstantRun() {
  if (!FrameWorkLeft()) return false;
  SpendFrameWork(kInstantRunWork);
  return true;
}

}  // namespace

int64_t g_nFrameWorkGuard = kFrameWork;
int64_t g_nTestWorkScale = 1;

bool SpendCmdStep() {
  if (!g_PlayScene) return true;
  if (!FrameWorkLeft()) return false;
  // The step itself pays the frame's work.
  g_PlayScene->m_Budget.nWork += kCmdStepWork * g_nTestWorkScale;
  if (g_pPassUnits) g_pPassUnits[g_nWorkPass.load(std::memory_order_relaxed)] += kCmdStepWork * g_nTestWorkScale;
  return true;
}

void SpendFrameWork(int64_t nUnits) {
  if (!g_PlayScene || nUnits <= 0) return;
  g_PlayScene->m_Budget.nWork += nUnits * g_nTestWorkScale;
  if (g_pPassUnits) g_pPassUnits[g_nWorkPass.load(std::memory_order_relaxed)] += nUnits * g_nTestWorkScale;
}

void SpendWholeWork(int64_t nUnits) { SpendFrameWork(std::min(nUnits, g_nFrameWorkGuard)); }

int64_t FlowWalkWork(int64_t base, int64_t n) {
  const int64_t held = std::clamp<int64_t>(g_nFlowBytesHeld, 0, kFlowCostTop);
  return base * n * (kFlowCostStep + held) / kFlowCostStep;
}

bool FrameWorkLeft() {
  // A thread asked to end leaves its frame here: the window waits for it to go
  // before it takes the game down, and the rest of the frame's work is not done.
  // So does a frame whose wait the window's close ended: the next frame closes.
  if (IsQuitAsked() || (g_PlayScene && g_PlayScene->m_bClosing)) return false;
  if (!g_PlayScene || g_PlayScene->m_Budget.nWork < g_nFrameWorkGuard) return true;
  if (FirstOverBound(PLAYBOUND_FRAMEWORK))
    Report("フローの実行: 1 フレームの処理の量が %lld を超えたので、このフレームのフローの残りのコマンドと主人公のフローの変更は次のフレームに回し、"
           "まだのキャラとアイテムの出現の判定、キャラの行動、フローの開始の判定、接触、攻撃の移動と当たり、サブステップ、アイテムの取得、フローの操作の残りのフローとステージ開始前のフローの開始、召喚と弾の発射の残りはこのフレームでは行いません",
           (long long)g_nFrameWorkGuard);
  return false;
}

namespace {

void SetCurFlow(cFlowRun *p) {
  if (g_PlayScene) g_PlayScene->m_pCurFlow = p;
}

// The length of an animation's lead-in, in displayed frames: its frame times
// up to its first loop frame, x 6.
int AnimeLeadIn(int nAnime) {
  if (g_Database.m_Anime.empty()) return 0;
  int64_t n = 0;
  for (const cDbAnimeFrame &f : g_Database.m_Anime.At(nAnime).m_Frame) {
    if (f.m_bKeyFrame) break;
    n += f.m_nTime;
  }
  return ClampInt64(n * 6, 0, 32767);
}

void BuildAnimeSchedule(cFlowRun &run) {
  const int k = FrameFactor();
  run.m_vecAnimeSched.clear();
  // Use times are summed wide: a long flow of long waits passes the int range.
  int64_t nElapsed = 0;
  for (int i = 0; i < (int)run.m_vecCmdRun.size(); ++i) {
    cCmdRun &c = run.m_vecCmdRun[i];
    const cEdFlowCmd &cmd = *c.m_pEdCmd;
    const bool bScheduled = cmd.m_sAnime != 0 && (!cmd.m_Move || cmd.m_Move->m_bNoMoveAnime);
    if (bScheduled) {
      ANIMESCHED s{};
      s.sAnime = cmd.m_sAnime;
      const int nLength = AnimeLeadIn(cmd.m_sAnime);
      s.sHold = (int16_t)ClampInt64((int64_t)c.m_nUseTime / k, -32768, 32767);  // tenths x 6
      s.bHoldLoop = cmd.m_byKind != FLOWCMD_JUMP && cmd.m_byKind != FLOWCMD_SWORD;
      int64_t nRest = (int64_t)nLength * k;
      bool bFits = nRest <= 0;
      for (int j = i - 1; j >= 0 && !bFits; --j) {
        if (IsParallel(run.m_vecCmdRun[j])) continue;
        nRest -= run.m_vecCmdRun[j].m_nUseTime;
        bFits = nRest <= 0;
      }
      if (bFits) {
        s.nStart = ClampInt64(nElapsed - (int64_t)nLength * k, INT_MIN, INT_MAX);
        s.sLength = (int16_t)nLength;
      } else {
        s.nStart = 0;
        s.sSkip = (int16_t)std::min<int64_t>(nRest / k, nLength);
        s.sLength = (int16_t)(nLength - s.sSkip);
      }
      run.m_vecAnimeSched.push_back(s);
    }
    if (!IsParallel(c)) nElapsed += c.m_nUseTime;
  }
}

// The runtime state of one stored command, as a new flow gets it.
void BuildCmdRun(cCmdRun &c, cEdFlowCmd &cmd, cCharaBase &chara) {
  const int k = FrameFactor();
  const int nClone = chara.m_sTag;
  c = cCmdRun();
  c.m_pEdCmd = &cmd;
  c.m_nUseTime = TimeToSteps((int64_t)cmd.m_sTime + (int64_t)nClone * cmd.m_sTimeAdd, k);
  if (cmd.m_Move) {
    const cEdMove &m = *cmd.m_Move;
    c.m_dSpeed = ((double)m.m_sSpeed + (double)nClone * m.m_sSpeedAdd) * 0.1 / k;
    if (m.m_bInertia) c.m_dTopSpeed = m.m_sMaxSpeed * 0.1 / k;
    c.m_nDir = m.m_byDir;
  }
  if (cmd.m_byList == 0 && cmd.m_byKind < FLOWCMD_COUNT && g_FlowCmdPrepTable[cmd.m_byKind])
    g_FlowCmdPrepTable[cmd.m_byKind](&c, &chara);
}

void BuildFlowRun(cFlowRun &run, int nIndex, cEdFlow &flow, cCharaBase &chara) {
  run = cFlowRun();
  run.m_nIndex = nIndex;
  run.m_pEdFlow = &flow;
  run.m_nSerial = chara.m_nFlowSerial++;
  for (cKeyCond &kc : flow.m_KeyCond) run.m_vecKeyCond.push_back(&kc);
  run.m_vecCmdRun.resize(flow.m_Cmd.size());
  for (int i = 0; i < (int)flow.m_Cmd.size(); ++i) BuildCmdRun(run.m_vecCmdRun[i], flow.m_Cmd[i], chara);
}

void MarkGroupEnded(cFlowRun &run, cCharaBase *pOwner) {
  const int g = run.m_pEdFlow ? run.m_pEdFlow->m_byGroup : 0;
  if (g == 0 || !pOwner) return;
  pOwner->m_vecGroupEnded.At(g) = 1;
  pOwner->m_bClearGroups = 1;
}

// The input of the chara's player; player 1's for charas the computer controls.
const cInput *PlayerInput(cCharaBase &chara) {
  if (chara.m_nCtrl == 0) {
    if (cHero *pHero = dynamic_cast<cHero *>(&chara); pHero && pHero->m_pInput) return pHero->m_pInput;
  }
  if (!g_HeroList.empty() && g_HeroList.At(0).m_pInput) return g_HeroList.At(0).m_pInput;
  return g_Inputs.empty() ? nullptr : &g_Inputs.At(0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Commands.

int32_t cCmdRun::Param(int i) const { return CmdParam(*m_pEdCmd, i); }

void cCmdRun::Reset() {
  m_nCount = m_nUseTime;
  m_bDone = 0;
  m_nStep = 0;
  m_bBegun = 0;
  m_bJumped = 0;
  m_dAngle1 = m_dAngle2 = 0;
  if (m_pEdCmd->m_byKind == FLOWCMD_ARRANGE || !g_PlayScene) return;
  cFlowRun *pFlow = g_PlayScene->m_pCurFlow;
  ApplyArrangeList(m_pEdCmd, g_PlayScene->m_pCurChara, pFlow);
  if (pFlow) pFlow->m_lstArrange.clear();
}

int cCmdRun::Step(cCharaBase *pChara) {
  if (g_PlayScene) g_PlayScene->m_pCurCmd = this;
  DispatchFlowCmd(pChara, this);
  // The executor may have ended the command (count 0) or set its arrival count.
  const int c = m_nCount;
  if (c <= 1) {
    m_nCount = 0;
    return 1;
  }
  m_nCount = c - 1;
  return 0;
}

void cCmdRun::CalcMoveTiming(int nClone) {
  if (!m_pEdCmd->m_Move) return;
  const cEdMove &m = *m_pEdCmd->m_Move;
  double dDist = (double)m.m_sDistance + (double)nClone * m.m_sDistanceAdd;
  if (m.m_byDistUnit != 1) dDist *= 16;
  if (m.m_byTiming == 1) {
    // No time to spread the distance over: one step covers it.
    m_dSpeed = m_nUseTime != 0 ? dDist / m_nUseTime : dDist;
  } else if (m.m_byTiming == 2) {
    if (m_dSpeed == 0) {
      // No speed covers no distance: the chara stays where it is for one step.
      m_nUseTime = 0;
      return;
    }
    m_nUseTime = TruncInt(dDist / m_dSpeed);
    if (m_nUseTime < 0 && !g_SystemData.m_bMoveTimingSigned) m_nUseTime = m_nUseTime == INT_MIN ? INT_MAX : -m_nUseTime;
  }
}

void DispatchFlowCmd(cCharaBase *pChara, cCmdRun *pRun) {
  const int k = pRun->m_pEdCmd->m_byKind;
  if (k >= FLOWCMD_COUNT || !g_FlowCmdExecTable[k]) return;
  const cWorkPass pass(CmdWorkPass(k));
  g_FlowCmdExecTable[k](pChara, pRun);
}

// ---------------------------------------------------------------------------
// Flows.

void cFlowRun::Start(cCharaBase *pOwner) {
  // A ステージ開始前 flow that starts itself while it runs its commands, or is
  // started by a flow it started, would start without end: not again inside its own start.
  if (m_bInstantRun) return;
  m_bRunning = 1;
  m_nCmd = 0;
  m_nFrame = 0;
  m_bMsgHold = 0;
  for (cCmdRun &c : m_vecCmdRun) c.m_bDone = 0;
  m_bStartedThisFrame = 1;
  const int g = m_pEdFlow->m_byGroup;
  if (m_pEdFlow->m_byTrigger == FLOWTRIGGER_ALWAYS && g != 0 && pOwner) {
    pOwner->m_vecGroupStarted.At(g) = 1;
    pOwner->m_vecGroupFrame.At(g) = 1;
  }
  if (m_pEdFlow->m_byTrigger != FLOWTRIGGER_BEFORE_STAGE) return;
  const bool bTooDeep = t_nInstantRunDepth >= kMaxInstantRunDepth;
  if (bTooDeep || !SpendInstantRun()) {
    if (bTooDeep && FirstOverBound(PLAYBOUND_INSTANTRUNS))
      Report("フローの操作: ステージ開始前のフローの開始が %d 段を超えたので、残りは実行しません", kMaxInstantRunDepth);
    End(pOwner);
    return;
  }
  // Before the stage starts only instant commands run, all at once.
  const CURRENTSAVE saved;
  const cFlowBusy busy(pOwner);
  m_bInstantRun = 1;
  ++t_nInstantRunDepth;
  if (g_PlayScene) g_PlayScene->m_pCurChara = pOwner;
  SetCurFlow(this);
  m_bBreak = 0;
  for (cCmdRun &c : m_vecCmdRun) {
    if (c.m_pEdCmd->m_byKind < FLOWCMD_FLOWOP || !IsParallel(c)) continue;
    // The step and the command's work are its kind's pass.
    const cWorkPass pass(CmdWorkPass(c.m_pEdCmd->m_byList == 0 ? c.m_pEdCmd->m_byKind : -1));
    if (!SpendCmdStep()) break;
    c.Reset();
    if (!c.Step(pOwner)) ECErrBoxF("使用時間0なので、ここにくることはあり得ないはず！");
    c.m_bDone = 1;
    if (m_bBreak) break;
  }
  --t_nInstantRunDepth;
  m_bInstantRun = 0;
  End(pOwner);
  saved.Restore();
}

void cFlowRun::End(cCharaBase *pOwner) {
  if (g_bCheckFlowLinks && pOwner) pOwner->CheckFlowLink(*this);
  if (!m_bRunning) return;
  m_bRunning = 0;
  m_lstArrange.clear();
  for (cCmdRun &c : m_vecCmdRun) c.m_nCount = 0;
  MarkGroupEnded(*this, pOwner);
}

void cFlowRun::StopForever(cCharaBase *pOwner) {
  if (g_bCheckFlowLinks && pOwner) pOwner->CheckFlowLink(*this);
  m_bStopped = 1;
  if (!m_bRunning) return;
  for (cCmdRun &c : m_vecCmdRun) c.m_nCount = 0;
  MarkGroupEnded(*this, pOwner);
}

int cFlowRun::Step(cCharaBase *pOwner) {
  const cFlowBusy busy(pOwner);
  SetCurFlow(this);
  m_bBreak = 0;
  const int n = (int)m_vecCmdRun.size();
  for (int i = 0; i <= m_nCmd && i < n; ++i) {
    cCmdRun &c = m_vecCmdRun[i];
    if (c.m_bDone) continue;
    // The step and the command's work are its kind's pass.
    const cWorkPass pass(CmdWorkPass(c.m_pEdCmd->m_byList == 0 ? c.m_pEdCmd->m_byKind : -1));
    // Past the frame's budget the flow waits where it is for the next frame.
    if (!SpendCmdStep()) return 0;
    if (c.m_nCount == 0) {
      c.Reset();
      if (!IsParallel(c) && !IsKeyHeldMessage(c)) m_bMsgHold = 0;
    }
    const int bFinished = c.Step(pOwner);
    // A command that ended, restarted, paused or deleted this flow still counts
    // as done, so the flow goes on past it; nothing more of the flow runs now.
    if (IsParallel(c)) {
      if (bFinished) {
        c.m_bDone = 1;
        if (i == n - 1) return 1;
      }
      if (i == m_nCmd) ++m_nCmd;
      if (m_bBreak) return 0;
      continue;
    }
    if (!bFinished) {
      if (m_bBreak) return 0;
      break;
    }
    c.m_bDone = 1;
    if (IsKeyHeldMessage(c)) m_bMsgHold = 1;
    if (i == n - 1) return 1;
    ++m_nCmd;
    break;
  }
  if (n > 0 && m_vecCmdRun[n - 1].m_bDone) return 1;
  ++m_nFrame;
  return 0;
}

// ---------------------------------------------------------------------------
// The chara's flows.

int g_bCheckFlowLinks = 0;

void SayFlowBound() {
  if (FirstOverBound(PLAYBOUND_FLOWS))
    Report("フローの変更: キャラのフローが %d を超えるので、その変更はしません", kMaxCharaFlows);
}

void SayFlowBytesBound() {
  if (FirstOverBound(PLAYBOUND_FLOWBYTES))
    Report("フロー: 全キャラのフローのコマンドが %lld MB を超えるので、それを超える変更やキャラのフローは作りません",
           (long long)(kMaxFlowBytes >> 20));
}

int64_t g_nFlowBytesHeld = 0;
int64_t g_nFlowBytesPeak = 0;

namespace {

int64_t StoredFlowBytes(const cEdFlow &flow);

// A command with what it allocates: its runtime, parameters, text, optional
// records and the flows it carries; for コードの実行 the words its runtime keeps
// of its text.
int64_t CmdBytes(const cEdFlowCmd &c) {
  int64_t n = (int64_t)(sizeof(cEdFlowCmd) + sizeof(cCmdRun)) + (int64_t)c.m_nParam.size() * 4;
  if (c.m_strText.size() >= sizeof(std::string)) n += (int64_t)c.m_strText.size() + 1;
  if (c.m_byList == 0 && c.m_byKind == FLOWCMD_RUNCODE) n += CodeWordsBytes(c.m_strText);
  if (c.m_Move) n += (int64_t)sizeof(cEdMove) + 16;
  if (c.m_Shot) n += (int64_t)sizeof(cEdShot) + 16;
  if (c.m_CondList) n += (int64_t)(sizeof(cCondList) + 16 + c.m_CondList->m_Cond.size() * sizeof(cCond));
  for (const cEdFlow &f : c.m_Flow) n += StoredFlowBytes(f);
  return n;
}

int64_t FlowHeadBytes(const cEdFlow &flow) {
  return (int64_t)(sizeof(cEdFlow) + sizeof(cFlowRun) + flow.m_KeyCond.size() * (sizeof(cKeyCond) + sizeof(void *)) +
                   flow.m_Cond.size() * sizeof(cCond));
}

int64_t StoredFlowBytes(const cEdFlow &flow) {
  int64_t n = FlowHeadBytes(flow);
  for (const cEdFlowCmd &c : flow.m_Cmd) n += CmdBytes(c);
  return n;
}

}  // namespace

int64_t ExpandedFlowBytes(const cEdFlow &flow) { return FlowHeadBytes(flow) + SumOfExpanded(flow.m_Cmd, CmdBytes); }

namespace {

// A flow measured before it is built pays the frame's work for the measure:
// its loops are laid out as places of its commands, about 3 ns a command of
// the expanded flow in release (their number found from its bytes: every
// command holds at least its record and its runtime).
constexpr int64_t kCmdMeasuredWork = 3;
int64_t MeasuredFlowBytes(const cEdFlow &flow) {
  const int64_t nBytes = ExpandedFlowBytes(flow);
  SpendFrameWork(nBytes / (int64_t)(sizeof(cEdFlowCmd) + sizeof(cCmdRun)) * kCmdMeasuredWork);
  return nBytes;
}

}  // namespace

int64_t FreedFlowWork(const cFlowRun &run) {
  const int64_t n = (int64_t)run.m_vecCmdRun.size(), nGrown = std::min(n, kFreedCmdsGrown);
  return FlowWalkWork(kFlowFreedWork, 1) + FlowWalkWork(kCmdFreedWork, nGrown) + (n - nGrown) * kCmdFreedWork;
}

void SpendFreedFlows(const cVector<cFlowRun> &runs) {
  int64_t n = 0;
  for (const cFlowRun &run : runs) n += FreedFlowWork(run);
  SpendFrameWork(n);
}

void cCharaBase::HoldFlowBytes(int64_t nBytes) {
  m_nFlowBytes += nBytes;
  g_nFlowBytesHeld += nBytes;
  // A KB taken anew: its pages made and first filled. In release 650 to 1,100
  // ns on a core of a machine that other processes keep busy (their page
  // faults are dear), far less on a quiet one, where a frame that builds 30 MB
  // of flows for 600 charas takes 13 ms in all; and the bytes counted run
  // ahead of the pages a long text's copies touch.
  constexpr int64_t kFreshKBWork = 300;
  if (g_nFlowBytesHeld > g_nFlowBytesPeak) {
    SpendFrameWork((g_nFlowBytesHeld / 1024 - g_nFlowBytesPeak / 1024) * kFreshKBWork);
    g_nFlowBytesPeak = g_nFlowBytesHeld;
  }
}

void SayFlowQueueBound() {
  if (FirstOverBound(PLAYBOUND_FLOWQUEUE))
    Report("フローの変更: 主人公のフロー処理の後に待つ変更が %d を超えるので、それより後の変更はしません",
           kMaxQueuedFlowChanges);
}

namespace {

// What building a flow costs the frame's work: each command built (expanded,
// copied, its runtime prepared) and the bytes it holds.
constexpr int64_t kCmdBuiltWork = 50;
constexpr int64_t kKBBuiltWork = 100;
// Beyond those, what the chara's copy of the flow costs (the flow is copied
// into the chara's flows by the change or the summon that builds it, and each
// copy of a record makes its field table, vectors and texts anew): the flow
// itself with its runtime, each key condition and each condition (in release,
// on summons of crowds whose 20 to 48 flows each wait on conditions, about
// 600 ns a flow with its build and 90 ns a condition on a busy machine, less
// on a quiet one), and each KB its commands allocate beyond their own records
// (texts, the words a code text keeps, move, shot and condition records,
// carried flows: about 200 ns, a long text's copy far less, a small record's
// more). A light command's copy is about what building it is charged (some
// 35 ns).
constexpr int64_t kFlowCopyWork = 500;
constexpr int64_t kKeyCondCopyWork = 150;
constexpr int64_t kCondCopyWork = 80;
constexpr int64_t kKBCopyWork = 200;
void SpendBuildWork(const cEdFlow &flow, int64_t nBytes) {
  const int64_t nCmds = (int64_t)flow.m_Cmd.size();
  const int64_t nRecords = FlowHeadBytes(flow) + nCmds * (int64_t)(sizeof(cEdFlowCmd) + sizeof(cCmdRun));
  SpendFrameWork(nCmds * kCmdBuiltWork + nBytes / 1024 * kKBBuiltWork);
  SpendFrameWork(kFlowCopyWork + (int64_t)flow.m_KeyCond.size() * kKeyCondCopyWork +
                 (int64_t)flow.m_Cond.size() * kCondCopyWork + std::max<int64_t>(0, nBytes - nRecords) / 1024 * kKBCopyWork);
}

}  // namespace

int cCharaBase::BuildFlows(cVector<cEdFlow> &flows, int bAdd, int nPos) {
  if (flows.empty()) return 0;
  const cWorkPass pass(WORKPASS_FLOWSBUILT);
  if (!bAdd) {
    HoldFlowBytes(-m_nFlowBytes);
    SpendFreedFlows(m_vecFlowRun);
    m_vecFlowRun.clear();
    m_vecFlowRun.resize(flows.size());
    for (int j = 0; j < (int)flows.size(); ++j) {
      // The flows past what all the charas' flows may hold are not made. They
      // are measured before their loops are expanded: a refused flow costs
      // its measure and its copy, not the thousands of commands it would be.
      const int64_t nBytes = MeasuredFlowBytes(flows[j]);
      if (g_nFlowBytesHeld + nBytes > kMaxFlowBytes) {
        // It and the flows after it are let go, as flows freed are.
        int64_t nFreed = 0;
        for (size_t k = (size_t)j; k < flows.size(); ++k)
          nFreed += FlowWalkWork(kFlowFreedWork, 1) + FlowWalkWork(kCmdFreedWork, (int64_t)flows[k].m_Cmd.size());
        SpendFrameWork(kFlowCopyWork + (int64_t)flows[j].m_Cmd.size() * kCmdBuiltWork + nFreed);
        SayFlowBytesBound();
        flows.erase(flows.begin() + j, flows.end());
        m_vecFlowRun.resize((size_t)j);
        break;
      }
      ExpandLoopCmds(flows[j].m_Cmd);
      if (g_bCheckFlowLinks && StoredFlowBytes(flows[j]) != nBytes) {
        std::fprintf(stderr, "flow bytes: flow %d of chara %d measures %lld bytes before its expansion and %lld after\n", j,
                     m_nId, (long long)nBytes, (long long)StoredFlowBytes(flows[j]));
        std::abort();
      }
      BuildFlowRun(m_vecFlowRun[j], j, flows[j], *this);
      m_vecFlowRun[j].m_nBytes = nBytes;
      HoldFlowBytes(nBytes);
      SpendBuildWork(flows[j], nBytes);
      BuildAnimeSchedule(m_vecFlowRun[j]);
    }
    return (int)flows.size();
  }
  cVector<cEdFlow> &own = m_EdChara.m_Flows;
  const int nNew = (int)flows.size();
  if ((int)own.size() + nNew > kMaxCharaFlows) {
    SayFlowBound();
    return 0;
  }
  cVector<int64_t> bytes(nNew);
  int64_t nNewBytes = 0;
  for (int j = 0; j < nNew; ++j) nNewBytes += bytes[j] = MeasuredFlowBytes(flows[j]);
  if (g_nFlowBytesHeld + nNewBytes > kMaxFlowBytes) {
    SayFlowBytesBound();
    return 0;
  }
  const int nAt = (nPos >= 0 && nPos < (int)own.size()) ? nPos : (int)own.size();
  const cEdFlow *pBefore = own.data();
  own.insert(own.begin() + nAt, flows.begin(), flows.end());
  cVector<cFlowRun> runs(nNew);
  for (int j = 0; j < nNew; ++j) {
    cEdFlow &flow = own[nAt + j];
    ExpandLoopCmds(flow.m_Cmd);
    BuildFlowRun(runs[j], nAt + j, flow, *this);
    runs[j].m_nBytes = bytes[j];
    SpendBuildWork(flow, bytes[j]);
    // Keys held when the flow arrives do not fire it on its edge.
    runs[j].m_bKeyLatch = flow.m_byKeyMode == 0 ? 1 : 0;
  }
  m_vecFlowRun.insert(m_vecFlowRun.begin() + std::min(nAt, (int)m_vecFlowRun.size()),
                      std::make_move_iterator(runs.begin()), std::make_move_iterator(runs.end()));
  HoldFlowBytes(nNewBytes);
  // A new buffer moved every flow; otherwise only those after the new ones moved.
  RelinkFlowRuns(own.data() == pBefore ? nAt + nNew : 0);
  for (int j = 0; j < nNew && nAt + j < (int)m_vecFlowRun.size(); ++j) BuildAnimeSchedule(m_vecFlowRun[nAt + j]);
  return nNew;
}

void cCharaBase::RebindFlowRuns() {
  cVector<cEdFlow> &own = m_EdChara.m_Flows;
  for (int i = 0; i < (int)m_vecFlowRun.size() && i < (int)own.size(); ++i) {
    cFlowRun &run = m_vecFlowRun[i];
    cEdFlow &flow = own[i];
    run.m_nIndex = i;
    run.m_pEdFlow = &flow;
    run.m_vecKeyCond.clear();
    for (cKeyCond &kc : flow.m_KeyCond) run.m_vecKeyCond.push_back(&kc);
    for (int j = 0; j < (int)run.m_vecCmdRun.size() && j < (int)flow.m_Cmd.size(); ++j)
      run.m_vecCmdRun[j].m_pEdCmd = &flow.m_Cmd[j];
  }
}

void cCharaBase::RelinkFlowRuns(int nFrom) {
  m_nFitsId = -1;  // the flows changed
  // At once, in a batch too: the next change of the batch ends runs and reads
  // their group letters through these links. It costs no more than the shift
  // of the flows behind the change that made it necessary.
  cVector<cEdFlow> &own = m_EdChara.m_Flows;
  for (int i = std::max(nFrom, 0); i < (int)m_vecFlowRun.size() && i < (int)own.size(); ++i) {
    m_vecFlowRun[i].m_nIndex = i;
    m_vecFlowRun[i].m_pEdFlow = &own[i];
  }
  if (g_bCheckFlowLinks) CheckFlowLinks();
}

cFlowChangeBatch::cFlowChangeBatch(cCharaBase &chara) : m_Chara(chara) {
  if (m_Chara.m_nFlowBatch++ == 0) m_Chara.m_nFitsId = -1;
}

cFlowChangeBatch::~cFlowChangeBatch() { --m_Chara.m_nFlowBatch; }

void cCharaBase::CheckFlowLink(const cFlowRun &run) const {
  const cVector<cEdFlow> &own = m_EdChara.m_Flows;
  const cFlowRun *pFirst = m_vecFlowRun.data();
  // A run outside the chara's vector (being built) has no place to check.
  if (m_vecFlowRun.empty() || &run < pFirst || &run >= pFirst + m_vecFlowRun.size()) return;
  const int i = (int)(&run - pFirst);
  if (run.m_nIndex == i && i < (int)own.size() && run.m_pEdFlow == &own[i]) return;
  std::fprintf(stderr, "flow link used stale: chara %d, flow %d of %zu (%zu stored) holds index %d\n", m_nId, i,
               m_vecFlowRun.size(), own.size(), run.m_nIndex);
  std::abort();
}

void cCharaBase::CheckFlowLinks() {
  // What a walk of every flow would bind is what the runs hold.
  cVector<cEdFlow> &own = m_EdChara.m_Flows;
  auto differs = [&](int i, const char *what) {
    std::fprintf(stderr, "flow links differ: chara %d, flow %d of %zu (%zu stored): %s\n", m_nId, i,
                 m_vecFlowRun.size(), own.size(), what);
    std::abort();
  };
  if (own.size() != m_vecFlowRun.size()) differs(-1, "the counts");
  for (int i = 0; i < (int)own.size(); ++i) {
    const cFlowRun &run = m_vecFlowRun[i];
    const cEdFlow &flow = own[i];
    if (run.m_nIndex != i) differs(i, "the index");
    if (run.m_pEdFlow != &flow) differs(i, "the stored flow");
    if (run.m_vecKeyCond.size() != flow.m_KeyCond.size()) differs(i, "the key-condition count");
    for (size_t k = 0; k < flow.m_KeyCond.size(); ++k)
      if (run.m_vecKeyCond[k] != &flow.m_KeyCond[k]) differs(i, "a key condition");
    if (run.m_vecCmdRun.size() != flow.m_Cmd.size()) differs(i, "the command count");
    for (size_t j = 0; j < flow.m_Cmd.size(); ++j)
      if (run.m_vecCmdRun[j].m_pEdCmd != &flow.m_Cmd[j]) differs(i, "a command");
    if (run.m_nBytes != StoredFlowBytes(flow)) differs(i, "the bytes it holds");
  }
  int64_t nBytes = 0;
  for (const cFlowRun &run : m_vecFlowRun) nBytes += run.m_nBytes;
  if (nBytes != m_nFlowBytes) differs(-1, "the bytes the chara holds");
}

void cCharaBase::CopyFlowRuns(const cVector<cFlowRun> &src) {
  m_vecFlowRun = src;
  RebindFlowRuns();
  int64_t nBytes = 0;
  for (const cFlowRun &run : m_vecFlowRun) nBytes += run.m_nBytes;
  HoldFlowBytes(nBytes - m_nFlowBytes);
}

namespace {
// What a deletion of flows pays the frame's work: each flow it looks at, and
// each that stays after the first to go, its record and its runtime moved
// down both vectors (a chara deleting a thousand flows one change at a time
// moves half a million of them: about 25 ms in release).
constexpr int64_t kFlowEraseLookWork = 10;
constexpr int64_t kFlowMovedWork = 40;
}  // namespace

void cCharaBase::DeleteFlow(int nIndex) {
  if (nIndex < 0 || nIndex >= (int)m_vecFlowRun.size()) {
    m_vecFlowRun.At(nIndex);  // reports the bad index
    return;
  }
  cFlowRun &run = m_vecFlowRun[nIndex];
  run.End(this);
  DeleteFlowAnime(run.m_nSerial);
  if (IsFlowBusy()) {
    // One of the chara's flows is stepping (perhaps this one): it goes when the pass ends.
    run.m_bDeleteReq = 1;
    run.m_bBreak = 1;
    m_bDeleteFlows = 1;
    return;
  }
  if (nIndex < (int)m_EdChara.m_Flows.size()) m_EdChara.m_Flows.erase(m_EdChara.m_Flows.begin() + nIndex);
  HoldFlowBytes(-run.m_nBytes);
  SpendFrameWork(FreedFlowWork(run));
  m_vecFlowRun.erase(m_vecFlowRun.begin() + nIndex);
  RelinkFlowRuns(nIndex);
  SpendFrameWork(((int64_t)m_vecFlowRun.size() - nIndex) * kFlowMovedWork);
}

int cCharaBase::EraseFlows(const std::function<bool(int)> &bGoes) {
  cVector<cEdFlow> &own = m_EdChara.m_Flows;
  const int n = (int)std::min(own.size(), m_vecFlowRun.size());
  int nFirst = -1;
  std::vector<int> serials;
  int64_t nBytes = 0;
  for (int i = 0; i < n; ++i) {
    if (!bGoes(i)) continue;
    if (nFirst < 0) nFirst = i;
    cFlowRun &run = m_vecFlowRun[i];
    run.End(this);
    serials.push_back(run.m_nSerial);
    nBytes += run.m_nBytes;
    SpendFrameWork(FreedFlowWork(run));
  }
  if (nFirst < 0) return -1;
  HoldFlowBytes(-nBytes);
  std::sort(serials.begin(), serials.end());
  m_lstAnime.remove_if([&](const FLOWANIME &a) { return std::binary_search(serials.begin(), serials.end(), a.nFlowId); });
  // The ones that stay close up in order, in one pass over both vectors.
  int w = nFirst;
  for (int r = nFirst; r < n; ++r) {
    if (bGoes(r)) continue;
    own[w] = std::move(own[r]);
    m_vecFlowRun[w] = std::move(m_vecFlowRun[r]);
    ++w;
  }
  own.erase(own.begin() + w, own.begin() + n);
  m_vecFlowRun.erase(m_vecFlowRun.begin() + w, m_vecFlowRun.begin() + n);
  RelinkFlowRuns(nFirst);
  SpendFrameWork((int64_t)n * kFlowEraseLookWork + (int64_t)(w - nFirst) * kFlowMovedWork);
  return nFirst;
}

int cCharaBase::DeleteFlowsById(uint8_t byId) {
  if (byId == 0) {
    if (IsFlowBusy()) {
      for (int i = 0; i < (int)m_vecFlowRun.size(); ++i) DeleteFlow(i);
    } else {
      for (cFlowRun &run : m_vecFlowRun) run.End(this);
      SpendFreedFlows(m_vecFlowRun);
      m_vecFlowRun.clear();
      m_EdChara.m_Flows.clear();
      HoldFlowBytes(-m_nFlowBytes);
      m_nFitsId = -1;
    }
    m_lstAnime.clear();
    return 0;
  }
  cVector<cEdFlow> &own = m_EdChara.m_Flows;
  if (!IsFlowBusy()) return EraseFlows([&](int i) { return own[i].m_byId == byId; });
  // While a flow steps the vectors keep their places: each goes when the pass ends.
  int nFirst = -1;
  for (int i = 0; i < (int)m_vecFlowRun.size(); ++i) {
    if (g_bCheckFlowLinks) CheckFlowLink(m_vecFlowRun[i]);
    if (m_vecFlowRun[i].m_pEdFlow->m_byId != byId) continue;
    if (nFirst < 0) nFirst = i;
    DeleteFlow(i);
  }
  return nFirst;
}

bool cCharaBase::FlowChangeFits(uint8_t byIdRemoved, const cVector<cEdFlow> &flows) {
  const int n = (int)m_EdChara.m_Flows.size(), nNew = (int)flows.size();
  bool bFits = n + nNew <= kMaxCharaFlows;  // below the bound what goes need not be counted
  if (!bFits && !IsFlowBusy()) {  // while a flow steps nothing goes before the pass ends
    if (byIdRemoved == 0) {
      bFits = nNew <= kMaxCharaFlows;
    } else {
      // In a batch the count is kept until a change is made: the refused
      // changes at the bound, one after another, count once.
      if (m_nFlowBatch == 0 || m_nFitsId != byIdRemoved) {
        m_nFitsGoing = 0;
        for (const cEdFlow &f : m_EdChara.m_Flows) m_nFitsGoing += f.m_byId == byIdRemoved;
        m_nFitsId = m_nFlowBatch > 0 ? byIdRemoved : -1;
      }
      bFits = n - m_nFitsGoing + nNew <= kMaxCharaFlows;
    }
  }
  if (!bFits) {
    SayFlowBound();
    return false;
  }
  int64_t nNewBytes = 0;
  for (const cEdFlow &f : flows) nNewBytes += MeasuredFlowBytes(f);
  if (g_nFlowBytesHeld + nNewBytes <= kMaxFlowBytes) return true;
  int64_t nGoing = 0;
  if (!IsFlowBusy())
    for (const cFlowRun &run : m_vecFlowRun)
      if (byIdRemoved == 0 || (run.m_pEdFlow && run.m_pEdFlow->m_byId == byIdRemoved)) nGoing += run.m_nBytes;
  if (g_nFlowBytesHeld - nGoing + nNewBytes <= kMaxFlowBytes) return true;
  SayFlowBytesBound();
  return false;
}

void cCharaBase::ClearFlowFrameFlags() {
  for (cFlowRun &run : m_vecFlowRun) run.m_bCheckedThisFrame = run.m_bStartedThisFrame = 0;
  std::fill(m_vecGroupFrame.begin(), m_vecGroupFrame.end(), uint8_t{0});
}

namespace {

// What firing pays the frame's work: each flow looked at (its trigger and
// state read: about 3 ns in release while the flows stay in the caches, 16 to
// 23 ns in a crowd whose flows hold 170 MB), and each flow whose conditions and
// key sequence are checked, beyond what they pay for themselves (about 5 ns).
constexpr int64_t kFlowLookWork = 3;
constexpr int64_t kFlowCheckWork = 5;

}  // namespace

void cCharaBase::FireFlows(uint8_t byTrigger) { FireFlowsEx(byTrigger, nullptr, 0); }

void cCharaBase::FireFlowsEx(uint8_t byTrigger, cStageObj *pPartner, uint8_t byId) {
  const cWorkPass pass(WORKPASS_FIRING);
  const CURRENTSAVE saved;
  if (g_PlayScene) g_PlayScene->m_pCurChara = this;
  const bool bMark = !g_SystemData.m_bFlowNoFrameMark;
  const bool bMarkEarly = bMark && g_SystemData.m_bFlowMarkEarly;
  cCharaBase *pPartnerChara = dynamic_cast<cCharaBase *>(pPartner);
  for (int i = 0; i < (int)m_vecFlowRun.size(); ++i) {
    // Past the frame's work the flows not yet looked at are not fired in this frame.
    if (!FrameWorkLeft()) break;
    SpendFrameWork(FlowWalkWork(kFlowLookWork, 1));
    cFlowRun &run = m_vecFlowRun[i];
    if (g_bCheckFlowLinks) CheckFlowLink(run);
    const cEdFlow &flow = *run.m_pEdFlow;
    if (flow.m_byTrigger != byTrigger) continue;
    if (bMarkEarly) {
      if (run.m_bCheckedThisFrame) continue;
      run.m_bCheckedThisFrame = 1;
    }
    if (run.m_bRunning || run.m_bPaused || run.m_bStopped || run.m_bDeleteReq || run.m_bStartedThisFrame) continue;
    const int g = flow.m_byGroup;
    if (byTrigger == FLOWTRIGGER_ALWAYS && g != 0 && (m_vecGroupStarted.At(g) || m_vecGroupFrame.At(g))) continue;
    if (byId >= 1 && flow.m_byId != byId) continue;
    if (bMark && !bMarkEarly) {
      if (run.m_bCheckedThisFrame) continue;
      run.m_bCheckedThisFrame = 1;
    }
    const int nSlot = flow.m_byPartnerSlot;
    const bool bBind = flow.m_bBindPartner && pPartnerChara && IsTargetSlot(nSlot);
    if (flow.m_bBindPartner && pPartnerChara && !bBind) m_vecTarget.At(nSlot);  // reports the bad slot
    cCharaBase *pFormer = bBind ? m_vecTarget[nSlot] : nullptr;
    if (bBind) SetTargetSlot(nSlot, pPartnerChara, 1);
    SpendFrameWork(kFlowCheckWork);
    const bool bPass = (!g_PlayScene || g_PlayScene->CheckFlowConditions(run, *this)) && CheckKeyConds(run);
    if (!bPass) {
      if (bBind) SetTargetSlot(nSlot, pFormer, 1);
      continue;
    }
    const cInput *pInput = PlayerInput(*this);
    run.m_nStartDir = pInput ? GetInputDirCode(*pInput) : 0;
    run.Start(this);
  }
  saved.Restore();
}

void cCharaBase::StartScheduledAnimes() {
  for (cFlowRun &run : m_vecFlowRun) {
    // A flow stopped for good keeps its running flag but never steps again:
    // its frame stays where it was, and its due animations would start every sub-step.
    if (!run.m_bRunning || run.m_bPaused || run.m_bStopped) continue;
    for (const ANIMESCHED &s : run.m_vecAnimeSched) {
      if (s.nStart != run.m_nFrame || g_AnimePatterns.empty()) continue;
      cPatternList rows = g_AnimePatterns.At(s.sAnime);
      if (s.sHold > 1 && s.bHoldLoop) {
        for (PATTERNROW &r : rows)
          if (r.bLock) {
            r.nTime += s.sHold - 1;
            break;
          }
      }
      FLOWANIME a;
      a.Pattern.AddList(rows);
      a.bDisplay = 1;
      a.nTimeLeft = s.sLength;
      a.sParam = s.sHold;
      a.nFlowId = run.m_nSerial;
      a.bPaused = 0;
      a.Pattern.Set(0, true);
      for (int t = 0; t < s.sSkip; ++t) a.Pattern.Update();
      SpendFrameWork(kAnimeStartWork);
      if (RoomForFlowAnime(a)) m_lstAnime.push_back(std::move(a));
    }
  }
}

bool cCharaBase::IsTargetSlot(int nSlot) const { return nSlot >= 0 && nSlot < 4 && nSlot < (int)m_vecTarget.size(); }

void cCharaBase::SetTargetSlot(int nSlot, cCharaBase *pObj, int bClearWhenNone) {
  // The other chara notes the slot's number in its relation list, where 4
  // means a child: a number outside the slots is reported and set nowhere.
  if (!IsTargetSlot(nSlot)) {
    m_vecTarget.At(nSlot);  // reports the bad index
    return;
  }
  cCharaBase *&slot = m_vecTarget[nSlot];
  int &nRefAt = m_anTargetRefAt[nSlot];
  // The chara the slot holds already keeps its record of it: taking it out and
  // in again would only move it to the end, and nothing reads that order.
  if (pObj && slot == pObj) {
    const int nAt = pObj->FindRef(this, nSlot, nRefAt);
    if (g_bCheckFlowLinks && (nAt >= 0) != pObj->HasRef(this, nSlot)) {
      std::fprintf(stderr, "target slot %d of chara %d: its record found at %d, and by the search %s\n", nSlot, m_nId, nAt,
                   nAt >= 0 ? "not" : "there");
      std::abort();
    }
    if (nAt >= 0) {
      nRefAt = nAt;
      return;
    }
  }
  if (bClearWhenNone || pObj) {
    if (slot) slot->RemoveRef(this, nSlot);
    slot = nullptr;
  }
  if (!pObj) return;
  slot = pObj;
  pObj->AddRef(this, nSlot);
  nRefAt = (int)pObj->m_vecRef.size() - 1;
}

// What one sound request costs the game thread and the window thread that
// plays it, in units of a frame's work.
constexpr int64_t kSoundRequestWork = 40;

void PlayCmdSound(short nSound) {
  if (nSound == 0) return;
  SpendFrameWork(kSoundRequestWork);
  PlaySE(nSound);
}
