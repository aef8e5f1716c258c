// Runtime flows and commands: the state a chara keeps for each of its stored
// flows while it plays, and the operations that start, step and end them.
// A chara holds one cFlowRun per stored flow of its own definition copy, in
// stored order; each cFlowRun holds one cCmdRun per stored command.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "flow/ed_flow.h"
#include "flow/expr.h"

class cCharaBase;
class cStageObj;
class cInput;
class cHero;

// An animation that a command starts ahead of itself, so that its lead-in
// ends exactly when the command begins.
struct ANIMESCHED {
  int nStart;       // flow frame at which it starts
  int16_t sAnime;   // Anime row
  int16_t sSkip;    // 1/60 s skipped at its start
  int16_t sLength;  // 1/60 s played
  int16_t sHold;    // the command's use time x 6
  int bHoldLoop;    // hold the loop frame for the command's time (not for ジャンプ, ソード)
};

// One queued アレンジ: the five integer parameters of the command
// (kind to change, row, operation, source, source number).
struct ARRANGEENTRY {
  int32_t nParam[5];
};
typedef cList<ARRANGEENTRY> cArrangeList;

// A point a homing move aims at, in stage dots.
struct AIMPOINT {
  double dX;
  double dY;
};

// The runtime state of one stored command.
class cCmdRun {
public:
  // Begins the command: its count from its use time, its per-run state
  // cleared, and the flow's queued arrangements applied to its stored command.
  void Reset();
  // Runs one sub-step of the command for the chara; 1 when it finished.
  int Step(cCharaBase *pChara);
  // The movement-timing modes: speed from time and distance, or time from
  // speed and distance.
  void CalcMoveTiming(int nClone);
  // Integer parameter i of the stored command (checked).
  int32_t Param(int i) const;

  cEdFlowCmd *m_pEdCmd = nullptr;
  int m_bDone = 0;
  int m_nUseTime = 0;  // sub-steps
  int m_nCount = 0;    // sub-steps left; 0 = not begun or finished
  int m_nStep = 0;     // per-command step counter of the repeating kinds
  int m_bBegun = 0;    // first step of a movement done
  double m_dSpeed = 0;     // dots per sub-step (circle: degrees; jump: the jump speed)
  double m_dTopSpeed = 0;  // top speed of inertial movement
  int m_nDir = 0;          // direction choice of the movement record

  // Movement state.
  int m_nAngle = 0;        // degrees
  int m_nOffsetX = 0;      // target offset, dots
  int m_nOffsetY = 0;
  int m_nParam = 0;        // circle radius in dots x frame factor, or homing delay in sub-steps
  int m_nAngleStart = 0;   // circle angles, degrees x frame factor
  int m_nAngleEnd = 0;
  cList<AIMPOINT> m_lstAim;  // homing: where the target was
  double m_dVX = 0;        // velocity of this step
  double m_dVY = 0;
  int m_nFacing = 0;       // 0 keep, 1 face left, 2 face right
  double m_dAngle1 = 0;    // circle angle accumulators
  double m_dAngle2 = 0;
  int m_nLastFacing = 0;
  int m_bJumped = 0;       // ジャンプ: the jump was made
  EXPRPLANREF m_pExprPlan;  // コードの実行: the words of the command's text
};

// The runtime state of one stored flow. Kept by value in the chara's
// m_vecFlowRun; its pointers lead into the chara's own definition copy and are
// set again by cCharaBase::RebindFlowRuns whenever those vectors change.
class cFlowRun {
public:
  // Starts the flow at its first command. A ステージ開始前 flow runs its
  // instant commands to the end at once. The owner is the chara whose flow it is.
  void Start(cCharaBase *pOwner);
  // Ends a running flow: its queued arrangements dropped, its commands' counts
  // zeroed, its group letter marked ended on the owner.
  void End(cCharaBase *pOwner);
  // One sub-step of a running flow; 1 when its last command is done.
  int Step(cCharaBase *pOwner);
  void Pause() { m_bPaused = 1; }
  void Resume() { m_bPaused = 0; }
  // Stops the flow for good: it never steps or fires again.
  void StopForever(cCharaBase *pOwner);

  int GetTrigger() const { return m_pEdFlow ? m_pEdFlow->m_byTrigger : -1; }
  bool HasCmds() const { return !m_vecCmdRun.empty(); }

  int m_nIndex = 0;
  int m_nSerial = 0;
  cEdFlow *m_pEdFlow = nullptr;
  int64_t m_nBytes = 0;  // what its stored flow and it hold (see kMaxFlowBytes)
  bool m_bCondMet = false;
  cVector<cKeyCond *> m_vecKeyCond;  // oldest first
  int m_bKeyHeld = 0;
  int m_bKeyLatch = 0;
  cVector<cCmdRun> m_vecCmdRun;
  cVector<ANIMESCHED> m_vecAnimeSched;
  int m_bRunning = 0;
  int m_bPaused = 0;
  int m_bStopped = 0;
  int m_bDeleteReq = 0;
  int m_nCmd = 0;
  int m_nFrame = 0;
  int m_nStartDir = 0;  // input direction code when it started (0..8)
  int m_bCheckedThisFrame = 0;
  int m_bStartedThisFrame = 0;
  int m_bMsgHold = 0;
  int m_bBreak = 0;
  int m_bInstantRun = 0;  // a ステージ開始前 flow running its commands inside its start
  cArrangeList m_lstArrange;
};

// Group letters: 0 none, 1..26 = a..z.
constexpr int kFlowGroupCount = 27;

// A chara holds at most so many flows, and the hero keeps at most so many flow
// changes waiting for the end of its flow step: flows whose change takes the
// item that makes it again would otherwise multiply step by step until play
// stops. A change past a bound is not made, and the report says so once a stage.
constexpr int kMaxCharaFlows = 1024;
constexpr int kMaxQueuedFlowChanges = 1024;
// What all the charas' stored flows and their runs may hold in memory, counted
// after loop expansion: a change, or a chara's flows at its set-up, that would
// take them past it is not made (a flow whose loops repeat a long text
// thousands of times would otherwise fill memory in a few doublings).
constexpr int64_t kMaxFlowBytes = int64_t(192) << 20;
// What they hold now, in bytes (an estimate of what their records allocate).
extern int64_t g_nFlowBytesHeld;
// The most they have held since the stage's set-up: what the flows hold past it
// is memory the program takes anew, whose first touch costs far more than the
// reuse of what earlier flows gave back, and pays the frame's work for it.
extern int64_t g_nFlowBytesPeak;
// A stored flow's bytes once its loops are expanded, runtime included, found
// without expanding it.
int64_t ExpandedFlowBytes(const cEdFlow &flow);
// The report's line of each bound, once a stage.
void SayFlowBound();
void SayFlowQueueBound();
void SayFlowBytesBound();

// 1: after every relink of a chara's runtime flows each run is checked against
// what a walk of all the flows would bind, and wherever a run's stored flow is
// read to end, fire or pick flows it is checked to be the flow at its place; a
// difference ends the program (for the tests and the play fuzzer).
extern int g_bCheckFlowLinks;

// One more command step of the frame; false when the frame's budget of steps
// is spent (the report then says so once a stage), or when the frame is to leave
// its work undone: the thread that plays was asked to end, or the window's close
// ended a wait of this frame.
bool SpendCmdStep();
// What a plain command step pays the frame's work (units of about a nanosecond).
constexpr int64_t kCmdStepWork = 25;
// What a command of an item taken and a start of a ステージ開始前 flow pay
// besides the steps and texts they run (about 10 ns each in release).
constexpr int64_t kItemCmdWork = 10;
constexpr int64_t kInstantRunWork = 10;
// An item command that takes an item besides: the fetch of its list, the nesting
// and the guard's questions of the list it runs (an item taking itself through
// its list spends about 30 ns a command in release, its 10 included).
constexpr int64_t kItemTakeWork = 20;
// A step's work beyond a plain step, in units of about a nanosecond of release
// time (the guard of the frame is kFrameWork); FrameWorkLeft is false once the
// frame has spent it or is to leave its work undone (as above), and
// SpendCmdStep then refuses the next step.
void SpendFrameWork(int64_t nUnits);
// Work that cannot be cut once begun (a picture's load, a message's surface and
// its text drawn): it pays what it costs, but never more than the guard in force,
// which the frame then has reached.
void SpendWholeWork(int64_t nUnits);
bool FrameWorkLeft();
// 1 in play. The price check's tests set it to 0 (every walk paid nothing) or
// far above 1 (every price inflated) to see the check catch both.
extern int64_t g_nTestWorkScale;
// The units of n elements at `base` units each that a walk reaches through the
// charas' flows (as the flows a firing looks at): they cost more when what the
// flows hold no longer stays in the processor's caches, so the units grow with
// g_nFlowBytesHeld, up to kFlowCostTop bytes.
constexpr int64_t kFlowCostStep = int64_t(32) << 20;  // bytes that add the base units once more
constexpr int64_t kFlowCostTop = int64_t(128) << 20;  // past this the units grow no more
int64_t FlowWalkWork(int64_t base, int64_t n);
// What a turn pays for each flow it steps (the flow's runtime and its current
// command's record read to find the command's kind, besides the command's own
// step), grown with what the flows hold as FlowWalkWork: 20 to 30 ns in
// release while the flows stay in the processor's caches; in a crowd whose
// flows hold 50 to 190 MB, 30 ns a flow where the charas taking turns lie
// side by side in memory to 130-170 ns where they lie apart (a crowd made by
// summons in play, most of it asleep off the screen), each flow a wait on
// memory.
constexpr int64_t kFlowStepWork = 20;
// What freeing flows pays the frame's work, wherever they go (a chara that
// leaves, flows deleted or replaced, flows refused at the bound on what they
// hold): each flow and each of its commands (its
// record with its field table, its runtime and what they allocate: 20 to 60
// ns a command in release while they stay in the caches, about 175 in a crowd
// whose flows hold 100 MB), grown with what the flows hold as FlowWalkWork.
// Past a flow's first kFreedCmdsGrown commands the growth stops: a long flow's
// commands were made one after another (a loop expanded) and are freed in that
// order, which the processor reads ahead (flows of 4,095 waits freed while the
// flows hold 192 MB take about 26 ns a command).
constexpr int64_t kFlowFreedWork = 100;
constexpr int64_t kCmdFreedWork = 40;
constexpr int64_t kFreedCmdsGrown = 64;
int64_t FreedFlowWork(const cFlowRun &run);
void SpendFreedFlows(const cVector<cFlowRun> &runs);
// A command's sound request (0: no sound): the window thread plays it, and the
// step pays the frame's work for the request.
void PlayCmdSound(short nSound);

// Calls the executor of the command's kind with the chara and the runtime command.
void DispatchFlowCmd(cCharaBase *pChara, cCmdRun *pRun);

// The input direction code 0..8 held now (0 neutral).
int GetInputDirCode(const cInput &input);
// The key condition against the keys held now (no hold times).
bool CheckCurKeyCond(const cInput &input, const cKeyCond &cond);

// Applies every entry of the hero's arrange list to an item command about to
// run; the item-command runner empties the list afterwards.
void ApplyHeroArrangeList(cHero *pHero, cEdFlowCmd *pCmd);
