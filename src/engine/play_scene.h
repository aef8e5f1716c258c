// The stage-play scene: everything that lives only while a stage is played
// (scroll axes, attack lists, per-group chara lists, the wait state, the stage
// time and variables), its state machine, stage set-up, the play frame and
// the contact, death and damage tests. The drawing passes come from the
// play-screen drawing; Draw here calls them through g_PlayDraw.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "core/containers.h"
#include "data/ed_block.h"
#include "engine/attack_obj.h"
#include "engine/block_grid.h"
#include "engine/chara.h"
#include "engine/effect_obj.h"
#include "engine/hero.h"
#include "engine/hit_grid.h"
#include "engine/message.h"
#include "engine/near_index.h"
#include "engine/scr_effect_run.h"
#include "engine/screen_color.h"
#include "engine/scroll.h"

class cCond;
class cCondList;

// The live block charas as the block-chara rules of a sub-step's turns take
// them, in the list's order, and a grid of their bodies as they were then: a
// chara's questions look only at the block charas near it, first match first
// as the walk of the list finds it. Each build stamps its charas with its
// number and their places; a stamped chara whose rectangle changes
// (cStageObj::NoteChanged) joins `moved`, which every question is told of
// besides the grid's answer, until so many have moved that the next question
// builds the index again. Valid while the scene's block-chara epoch stands:
// a chara that becomes a live block chara, or one that leaves the list,
// raises it.
struct BLOCKCHARAINDEX {
  cVector<cChara *> charas;
  cVector<HITRECT> rects;     // as the grid took them
  cVector<int> moved;         // places of the charas that have moved since, ascending
  cVector<uint8_t> bMoved;    // by place
  cHitGrid grid;
  cVector<int> cand, merged;
  cVector<cChara *> near;
  int nEpoch = -1;
  int nBuild = 0;
  int bBusy = 0;  // a walk of `near` is under way: a question inside it walks the list
  // The self-check's walk of the list and its answer.
  cVector<cChara *> walked, kept;
};
// So many moved block charas make the next question build the index again.
constexpr size_t kBlockIndexMovedMax = 64;
// What the block-chara rules pay the frame's work, in units of about a
// nanosecond of release time: each chara a rule looks at (one the index
// answers, or one of the list it walks where the index does not answer), each
// entry of the cells a question of the index reads and each chara of its
// answer, and, each time the index is built, each chara of the list its walk
// passes and each block chara it takes into its grid.
constexpr int64_t kBlockCharaLookWork = 4;
constexpr int64_t kBlockCharaAnswerWork = 3;
constexpr int64_t kBlockIndexWalkWork = 4;
constexpr int64_t kBlockIndexTakeWork = 30;

// What flows can pile up in one stage is bounded far above what a game shows
// at once, so that a flow adding one every step cannot stop play: past a bound
// nothing more is added, and the report says so once a stage.
constexpr size_t kMaxCharaAnimes = 1024;   // animations that commands run on one chara
constexpr size_t kMaxMessages = 256;       // messages on the play screen
constexpr size_t kMaxPictures = 256;       // pictures on the play screen
constexpr size_t kMaxHeroArranges = 1024;  // arrangements waiting for the hero's next item command
constexpr size_t kMaxEffects = 4096;       // effects running on the play screen
enum PLAYBOUND {
  PLAYBOUND_FLOWS,
  PLAYBOUND_FLOWQUEUE,
  PLAYBOUND_ANIMES,
  PLAYBOUND_MESSAGES,
  PLAYBOUND_PICTURES,
  PLAYBOUND_ARRANGES,
  PLAYBOUND_SPAWNS,
  PLAYBOUND_GETITEMDEPTH,
  PLAYBOUND_INSTANTRUNS,
  PLAYBOUND_FLOWBYTES,
  PLAYBOUND_SWORDS,
  PLAYBOUND_EFFECTS,
  PLAYBOUND_LOOPEXPANSION,
  PLAYBOUND_FRAMEWORK,
  PLAYBOUND_MESSAGEBYTES,
  PLAYBOUND_ITEMBYTES,
  PLAYBOUND_ANIMEBYTES,
  PLAYBOUND_HITPOOL,
  PLAYBOUND_HITRECORDS,
};
// The guard against a runaway frame. Every kind of work a frame does pays units
// of about a nanosecond of its time in release on one core (a command step, a
// code text's letters and words, a flow built, a sound request, a touching
// pair, each chara's part in the frame's and each sub-step's walks of the list
// and its turn, a chara built or freed, an element a command's walk of a list
// examines). The guard is far past what a frame has (16.7 ms): a heavy stage
// only plays slower, as it would without it, and a frame that would take far
// longer stops at about 90 ms of work, so that the game still plays several
// frames a second and a close still ends within one. Past it the rest of the
// frame's command steps wait for the next frame, and what the frame has not yet
// done of its charas' turns, touching pairs and sub-steps, of the items its
// item lists take, of the ステージ開始前 flows its commands start and of the
// shots, charas and items a command's pattern makes is not done; the report
// says so once a stage.
constexpr int64_t kFrameWork = 90000000;
// What the guard is for this process: kFrameWork, or another bound that a
// bench or a measurement sets (INT64_MAX: no guard).
extern int64_t g_nFrameWorkGuard;
// A chara's part in the frame's own walks of the list (its flows' frame flags,
// the drawing), in each sub-step's (activation, life and invincibility, the
// death pass, out of area), its turn through the blocks and the block charas
// (with the firing of its always flows and the step of its flow list, beyond
// what each flow looked at and each command pays), and its building by a
// summon or its freeing when it leaves the list (its copy into the list, its
// set-up and its parent's note of it: about 1.2 us in release; its leaving,
// the list, its force list and its parent's note let go, and its freeing: 0.5
// to 1.3 us). In release a turn takes about 250 to 650 ns in a crowd of 1,000
// as of 16,000; the sub-step's walks (the turns' walk of the list, which asks
// for the next charas' memory, among them) take about 80 ns a chara in a crowd
// of 1,000 and 150 to 300 in one of 16,000, whose charas no longer stay in the
// caches: a chara's part in them grows with the list, by kCharaWalkWork for
// every kCrowdCacheCharas charas it holds, to at most three times kCharaWalkWork.
constexpr int64_t kCharaFrameWork = 100;
constexpr int64_t kCharaWalkWork = 80;
constexpr int64_t kCrowdCacheCharas = 8000;
int64_t CharaWalksWork(int64_t nCharas);
constexpr int64_t kCharaTurnWork = 400;
constexpr int64_t kCharaJoinWork = 1200;
constexpr int64_t kCharaLeaveWork = 800;
// Each chara a summon makes to ask its place, whether the place takes it or
// not (its definition copied, the chara set up and freed: about 0.7 us in
// release); one that joins the list pays kCharaJoinWork besides.
constexpr int64_t kCharaMadeWork = 700;
// A chara that joins the list when the list, with the charas that left it
// still in use, holds more than it has since the stage's set-up: its record,
// its vectors and its animation go into memory the process takes anew, whose
// pages are made and first filled (about 2 us in release beyond a join into
// memory charas before it gave back: 3.6 against 1.6 us a summoned chara,
// whose record of 2.3 KB and its vectors fill about 0.8 pages).
constexpr int64_t kCharaFreshWork = 2000;
// A computer chara's death (its death flows fired and run, its score, its
// item, its death effect started: about 300 ns in release beyond the flows'
// own work), the death pass's note of a chara to take (kept in order, and let
// go when it is taken: about 150 ns), and each relation a chara that dies or
// leaves undoes: a chara that targets it, a child, a shot it owns or that
// targets it (about 8 ns each in a crowd).
constexpr int64_t kCharaDeathWork = 300;
constexpr int64_t kDeathWatchWork = 150;
constexpr int64_t kDetachRefWork = 8;
// An item's part in each sub-step's walks of the item list (activation without
// its appear conditions, its life, out of area and the pick-up test): in
// release about 15 ns a sub-step where the items stay in the processor's
// caches (8,000 of them); in a crowd of 16,000, 25 to 35 ns, and up to 70 in
// frames where the machine's other work has pushed the items out of the
// caches (the walks' part, 13 to 19 ns, then 30 to 45).
constexpr int64_t kItemWalkWork = 35;
// Of that, the pick-up test's part (about 13 ns of the item's 18 in a stage of
// 8,000 items at speed level 100).
constexpr int64_t kItemPickUpWork = 15;
// Besides, an item taken again after letting go that the pick-up tests, by the
// hero's set of touched items (holding up to 16,384) in release a sub-step:
// while the hero's box overlaps it, the hero's firing for it and the question
// whether the touch is new, about 25 ns; while not, the end of its touch, about
// 10 ns.
constexpr int64_t kItemTouchAskWork = 25;
constexpr int64_t kItemTouchEndWork = 10;
// What a condition tested pays the frame's work, by its kind (see CondWork),
// and, before the first, each list of conditions tested: an item's, a chara's,
// a block's and a flow's conditions are a block of records of their own,
// which in a crowd comes from memory, and in a short list its reading is most
// of what the list costs. In release at speed level 100, 16,384 items with
// two distance conditions each take 45 to 60 ns an item a sub-step where the
// items stay in the processor's caches and up to 220 ns in frames where the
// machine's other work has pushed them out; the lists of a crowd's flows,
// read out of order, up to 160 ns (1,200 charas of 19 flows waiting on two or
// three status conditions).
constexpr int64_t kCondListWork = 40;
constexpr int64_t kCondVarWork = 8;
constexpr int64_t kCondStatusWork = 12;
constexpr int64_t kCondFlagWork = 10;
constexpr int64_t kCondStateWork = 10;
constexpr int64_t kCondDistanceWork = 25;
int64_t CondWork(const cCond &c);
// An attack's part in a sub-step (its motion, its steps, its blocks; a homing
// shot's search pays on its own) and, beside it, a sword's look-up of its owner
// (in release at speed level 100: about 20 ns a still shot's step where 5,000
// of them stay in the processor's caches, 45 ns among 16,384, 95 ns a sword's
// with its owner among 16,000; each walk of the list 11 to 17 ns an attack, the
// hit pass's question of the grid with its two walks 24 to 57 ns).
// In the hit pass: each chara an attack's question of the grid gives (taken into
// the pass's pool), each of them the attack then looks at, each one it meets
// (its hit list asked), each hit (the flows it fires, the damage, the sound, the
// record); in the clashes, each attack put into the grids, each one asking them
// and each one it meets.
// The contact pass's grids: each chara a grid of a group's boxes takes (for the
// attacks, every group's); the charas' questions of them pay in the pass. Of
// that, the read of the chara's box, which lies in the chara, grows with what
// the flows hold as FlowWalkWork (see GridWork): in release in a crowd
// summoned in play whose flows hold 190 MB, 40 ns a chara for a grid that
// answers all its charas and 80-85 ns for the cells of every group's.
constexpr int64_t kContactGridWork = 40;
constexpr int64_t kGridReadWork = 10;
int64_t GridWork(int64_t nCharas);
// Each chara of a group's list walked for the copy the grids and the contact
// pass take of it, once for each change of the group lists: its node lies
// where it was made, in a crowd summoned in play amid the flows built for its
// chara (90-100 ns a node in release where the flows hold 190 MB), so the
// walk grows with what the flows hold as FlowWalkWork.
constexpr int64_t kGroupNodeWork = 20;
constexpr int64_t kAttackStepWork = 30;
// An attack made by a shot or a sword: the object built, copied into the
// scene's list and taken into its force's (16,000 shots or swords made in one
// step take 14 to 23 ms in release).
constexpr int64_t kAttackMadeWork = 1000;
// Each attack a sub-step's other walks of the attack list pass (the
// activation, the hit pass's walk of a force's attacks and its removals).
constexpr int64_t kAttackWalkWork = 15;
// An attack that goes: taken out of its force's list and the scene's, its
// record and what it holds freed (16,384 swords ending in one sub-step take
// about 5 ms in release, 300 ns each).
constexpr int64_t kAttackFreedWork = 300;
constexpr int64_t kSwordOwnerWork = 70;
constexpr int64_t kHitAskWork = 10;
constexpr int64_t kHitPoolWork = 4;
constexpr int64_t kHitCellWork = 1;
// Each KB of room the pool takes anew: copied into, its pages first touched.
constexpr int64_t kPoolKBWork = 1500;
// An attack looks at the charas of its run in the pool: each one of the group
// it is walked past is read in the chara (its state and box), and each one it
// meets again (its hit list, its invincibility): in release in a crowd
// summoned in play whose flows hold 190 MB, 80-85 ns the two, each a wait on
// memory, and so grown with what the flows hold as FlowWalkWork. An entry of
// another group is only passed.
constexpr int64_t kHitCandWork = 6;
constexpr int64_t kHitMeetWork = 10;
constexpr int64_t kAttackHitWork = 150;
constexpr int64_t kClashGridWork = 30;
constexpr int64_t kClashAskWork = 30;
constexpr int64_t kClashMeetWork = 10;
// The hit pass's pool of candidates holds at most this many (64 MB); past it,
// it is emptied and the attacks ask the grid again when next they need theirs
// (the same answers), and the report says so once a stage.
constexpr size_t kMaxHitPool = size_t(1) << 24;
struct FRAMEBUDGET {
  int64_t nWork = 0;
};
// True when the bound's report line is still to be written in this stage (and
// from now on it is not); true without a play scene.
bool FirstOverBound(int nBound);

// 1: every answer of the block-chara index is also found by walking the list,
// and a difference ends the program with both answers (for the tests and the
// play fuzzer; it costs a walk a question).
extern int g_bCheckBlockIndex;

// The charas of the list the death pass must look at: every one whose HP is
// at 0 or below or whose removal was asked, by its place in the list's order
// (charas only ever join at the list's end), so that the pass takes them in
// the order a walk of the whole list would. A chara joins it when a change of
// its HP or removal request makes it one (cCharaBase::NoteDeathState) and
// leaves it with the list, or when the pass finds it is one no more.
struct DEATHWATCH {
  std::map<uint64_t, cList<cChara>::iterator> bySeq;
  uint64_t nNextSeq = 1;
  void Clear() { bySeq.clear(); }
};
// 1: each death pass first walks the list and checks that the charas it would
// take are exactly those it holds, in the list's order (for the tests and the
// play fuzzer).
extern int g_bCheckDeathWatch;

// The charas of the list by number, kept as charas join and leave it; a
// number that several charas share maps to null (they are looked for in the list).
struct CHARAIDINDEX {
  std::unordered_map<int, cChara *> byId;
  int bValid = 0;
  void Note(cChara &c);
  void Forget(cChara &c);
};
class cEdFlow;
class cFlowRun;
class cCmdRun;
struct DDSURFACEDATA;

// What a running PauseLoop waits for (kinds 0 game wait, 1 message, 2 effect
// run, 3 picture, 4 extra life).
class cWaitState {
public:
  int m_nKind = 0;
  int m_bKey = 0;
  int m_nFrames = 0;
  int m_nLockout = 0;
  int m_bQuiet = 0;
  void Set(int nKind, int bKey, int nFrames, int bQuiet);
};

// A hit of the contact pass as the tests log it: sub-step, attack id, chara id.
struct HITLOGENTRY {
  int nSubCount;
  int nAttackId;
  int nCharaId;
  int nKind;  // 0 attack on chara, 1 chara on chara, 2 attack clash
};

class cPlayScene {
public:
  cPlayScene();
  ~cPlayScene();

  // ---- scene protocol (the dispatcher's cScene slots) ----
  void Main();
  void Init();
  void FadeIn();
  void FadeOut();

  // ---- states ----
  void StateStart();
  void StatePlay();
  void StatePause();
  void StateResult();
  void StateRetry();
  void StateWaitKey();
  int CheckPauseKey();
  void ResetAttempt();
  int TakeLife();
  // ---- stage end: tally, ranking places, ranking entry, next scene ----
  void EndPlay();
  void TallyScore();
  int IsLastPart(int nPart);
  void EnterRanking();
  int DecideNextScene();
  void Draw(int bPlaying, int bFrozen, int bTimeWarn, int bHint);
  void DrawHero(int bFrozen);
  int DrawChara(cChara &chara, int bFrozen);
  // ---- drawing passes (play_passes.cpp) ----
  // Asks for the sight mask (surfaces 65 and 66) of the hero's sight as it is
  // now, after a change of it. The mask is made when it is next drawn, once
  // however often it was asked for in between, and not at all when the
  // surfaces already hold it.
  void BuildSightMask();
  // Makes the mask last asked for, when it is due (the hero's sight drawing).
  void MakeSightMask();
  void ScrollBackLayers();
  void DrawBackLayers(DDSURFACEDATA *lpDst, int bFront);
  void DrawBlocks(DDSURFACEDATA *lpDst, int8_t nLayer);
  void DrawStatusWindow(DDSURFACEDATA *lpDst);
  void DrawTime(DDSURFACEDATA *lpDst, int bWarn);
  void DrawScreenColor(int bFrozen);

  // ---- stage set-up and object placement ----
  void SetStage(int bRestore, int bRestartMusic);
  void PlaceChara(cList<cChara> &list, int x, int y, int &nIdCounter, cEdChara &rec, cItemObj *pItem);
  void PlaceItem(cList<cItemObj> &list, int x, int y, int &nIdCounter, cEdItem &rec);
  void SpawnChara(cList<cChara> &list, double x, double y, int nGroup, int nFacing, cEdShot &shot, cEdChara &def,
                  int &nIdCounter, cCharaBase *pTargets);
  void SpawnItem(cList<cItemObj> &list, double x, double y, cEdShot &shot, cEdItem &def, int &nIdCounter);
  int PutBlock(double x, double y, cEdShot &shot, cEdBlock &def);
  // Takes the chara out of the list, its group list and every link to it. One
  // that a part of the frame still uses (its step, its running flows) goes to
  // m_lstLeftCharas instead of being freed: ReleaseLeftCharas frees it once
  // nothing uses it, and ResumeAfter says where the walk of the list goes on.
  cList<cChara>::iterator EraseChara(cList<cChara>::iterator it);
  cList<cChara>::iterator ResumeAfter(const cChara &c);
  void ReleaseLeftCharas();
  // A chara that has just joined the end of g_CharaList: its place in the
  // list's order, and the death pass sees it if it came with no HP.
  void JoinCharaList(cList<cChara>::iterator it);
  // The death pass looks only at the charas it holds (see DEATHWATCH).
  void WatchDeath(cChara &c);
  // Takes the item out of the list, and out of every hero's touched items.
  cList<cItemObj>::iterator EraseItem(cList<cItemObj>::iterator it);
  void AddToGroup(cCharaBase &chara);
  void RemoveFromGroup(cCharaBase &chara);
  // Removes an attack object from the scene's list and its group list.
  void EraseAttack(cAttackObj *pAttack);

  // ---- play frame and play rules ----
  void UpdateActivation();
  int StepTimeLimit(int delta);
  void CountPlayTime();
  int ApplyBlockEffect(cHero &hero);
  int GiveBlockItem(cHero &hero);
  int CarryRider(cCharaBase &obj, cList<cChara> &list);
  int OverlapsBlockChara(cCharaBase &chara, cList<cChara> &list);
  int PickUpItems(cHero &hero);
  int ApplyItem(cItemObj *pItem, cHero &hero);
  int KillCharaStep(cChara &chara, cList<cChara> &list);
  void HeroMiss(const char *szCause);
  void FinishHeroDeath();

  // ---- contact, death and damage tests ----
  int PickLineCell(cStageObj &obj, int x1, int y1, int x2, int y2);
  int PickFootCell(cStageObj &obj);
  int PickCornerCell(int l, int t, int r, int b, int nGroup);
  int CheckLeftWall(cCharaBase &obj);
  int CheckRightWall(cCharaBase &obj);
  int CheckBlockX(cCharaBase &obj);
  int RecheckBlockX(cCharaBase &obj);
  int CheckCeiling(cCharaBase &obj);
  int CheckFloor(cCharaBase &obj);
  int CheckBlockY(cCharaBase &obj);
  int RecheckBlockY(cCharaBase &obj);
  void ClampToViewX(cCharaBase &obj);
  int ClampToViewY(cCharaBase &obj);
  int IsPlaceBlocked(cCharaBase &obj);
  int ResolveHits(cList<cChara> &list);
  int CheckDeaths();
  int KillChara(cCharaBase &chara);
  int CollideBlockCharas(cCharaBase &obj, cList<cChara> &list);
  void PushOutOfBlockCharas(cCharaBase &obj, cList<cChara> &list, int bVertical);
  int TouchesOtherBlockChara(cCharaBase &obj, cList<cChara> &list, int ignoreId);
  int IsOnRiddenChara(cCharaBase &obj);
  cChara *FindBlockCharaBelow(cCharaBase &obj);
  int IsWedgedInBlockCharas(cCharaBase &obj, const HITRECT &r);

  // ---- conditions ----
  bool CheckFlowConditions(cFlowRun &run, cCharaBase &chara);
  bool CheckFlowConditionsOf(cEdFlow &flow, uint8_t &byMet, cCharaBase &chara);
  bool EvalCondition(cCond &cond, cCharaBase &chara);
  int EvalConditions(cCondList &list, int nMode, cCharaBase &chara);
  // bInFlows: the conditions of a chara's flow, which lie in what the flows
  // hold and cost more as that outgrows the caches (as FlowWalkWork).
  bool CheckConditionList(cVector<cCond> &conds, int nMode, int bOnce, uint8_t &byMet, cCharaBase *pChara,
                          bool bInFlows = false);
  bool CheckAppearConditions(cEdBlock &block, int &bMet);
  bool CheckCharaConditions(cChara &chara);
  bool CheckItemConditions(cItemObj &item);

  // ---- block grid ----
  cBlockCell *CellAt(int col, int row);
  cBlockCell *CellAtDot(int x, int y);
  // The cell as it reads, without making it (see cBlockGrid); null outside the grid.
  const cBlockCell *PeekCellAt(int col, int row) const;
  int CellIndex(int col, int row) const;
  int HitModeAt(int index, int nGroup);

  // ---- scene fields (cScene's first) ----
  int m_nState = -1;
  int m_nSubStep = 0;
  int m_nSavedState = 0, m_nSavedSubStep = 0;
  int m_nEndRequest = 0;
  cScroll m_ScrollX, m_ScrollY;
  cAttackList m_lstAttack;
  cVector<cList<cCharaBase *>> m_vecGroupList;
  cVector<cList<cAttackObj *>> m_vecGroupAttack;
  cList<cMessage> m_lstMessage;
  cList<cEffectObj> m_lstEffect;
  cList<cPictureObj> m_lstPicture;
  cScrEffectRun m_ScrEffect;  // m_sEffect: the screen effect playing, 0 none
  cScreenColor m_ScreenColor;
  cWaitState m_Wait;
  std::atomic<int> m_bClosing{0};  // written by the window thread
  cCharaBase *m_pCurChara = nullptr;
  cFlowRun *m_pCurFlow = nullptr;
  cCmdRun *m_pCurCmd = nullptr;
  int m_bItemMsgShown = 0;
  int m_nPlayers = 1;
  int m_nSubIndex = 0;
  int m_nSubCount = 0;
  cVector<int> m_vecHitSchedule;
  int m_nTime = 0;
  int m_bNoTimeLimit = 0;
  int m_nPlayFrames = 0;
  int m_nPlayTime = 0;
  int m_nSignFrame = 0;
  int m_nSignFrame2 = 0;
  uint32_t m_nRandSeed = 0;
  int m_bSwallowButtons = 0;
  int m_bKillPending = 0;
  // The bounds whose report line was written in this stage (bit n: PLAYBOUND n).
  uint32_t m_nBoundsSaid = 0;
  // What the flows asked in this frame so far (emptied as each frame starts).
  FRAMEBUDGET m_Budget;
  // The hero's sight radius and shape of the last mask asked for, and whether
  // it is still to be made.
  int m_nSightMaskDot = 0, m_nSightMaskShape = 0, m_bSightMaskDue = 0;
  cVector<int> m_vecStageVar;
  cVector<uint8_t> m_vecGroupActive;
  int m_nNextCharaId = 0, m_nNextItemId = 0, m_nNextAttackId = 0;
  int m_bCutCharaOut = 0, m_bCutBlockCharaOut = 0, m_bCutItemOut = 0;
  cVector<int> m_vecSummonBlock;
  int m_nFrame = 0;
  int m_nNextPart = 0;
  std::string m_strNextStage;
  int m_bRankIn = 0;
  cVector<int> m_vecRankPlace;
  cVector<int> m_vecRankValue;
  std::string m_strRankName;
  int m_bRankDone = 0;
  int m_bStatusWindow = 0;
  int m_bInHitPass = 0;
  // The frames of the last whole second as the frame loop measured them (not the
  // stage's rate, which paces the frames).
  int m_nFps = 0;
  void SetFps(int nFps) { m_nFps = nFps; }

  // Not in the stored layout: set-up that failed leaves the scene inert until
  // the close; the frame's early end; the contact pass's log for the tests.
  int m_bInert = 0;
  int m_nCursor = 0;
  int m_bHeroDeathEnded = 0;
  // Charas that are block charas, counted by every activation pass: with none, the
  // block-chara rules have nothing to walk.
  int m_nBlockCharas = 0;
  cVector<HITLOGENTRY> *m_pHitLog = nullptr;
  // 1: the contact pass tests every pair instead of asking its grids (the
  // order it must agree with, for the tests).
  int m_bPlainHitPass = 0;
  // 1 through the charas' turns of a sub-step (the block charas' and the
  // others'), where the block-chara rules ask their index instead of walking
  // the list; 0 elsewhere: they walk it.
  int m_bBlockIndexOpen = 0;
  int m_nBlockCharaEpoch = 0;
  void BlockCharasChanged() { ++m_nBlockCharaEpoch; }
  // The block charas of list that may meet r, in the list's order, or null
  // when the rule is to walk the list itself.
  const cVector<cChara *> *BlockCharasNear(cList<cChara> &list, const HITRECT &r);
  // An object whose rectangle may have changed: the index takes note when it holds it.
  void NoteBlockCharaMoved(const cStageObj &o);
  BLOCKCHARAINDEX m_BlockIndex;
  // The chara of the list numbered nId: the last of them when bLast, else the
  // first (one and the same unless numbers repeat); null when none is.
  cChara *CharaWithId(int nId, bool bLast);
  CHARAIDINDEX m_CharaIds;
  // The command lists the stage's items share (see cItemObj::Cmds).
  ITEMCMDSHARE m_ItemCmds;
  // The force lists' charas by their centres, for the nearest-chara searches
  // (FindNearestCharaEx); the contact pass's walk switch walks them too.
  cNearIndex m_NearIndex;
  // The drawing's charas and attacks by layer (Draw's own, kept for their room).
  cVector<cList<cChara>::iterator> m_DrawCharas[8];
  cVector<cAttackObj *> m_DrawAttacks[8];
  // Charas that left the list while in use, and beside each the place in the
  // list after it (kept up to date as others leave).
  cList<cChara> m_lstLeftCharas;
  cVector<cList<cChara>::iterator> m_vecResumeAt;
  // The most charas the list and m_lstLeftCharas have held together since the
  // stage's set-up: a chara past it pays kCharaFreshWork.
  size_t m_nCharasPeak = 0;
  DEATHWATCH m_DeathWatch;

private:
  int RunBlockCharaStep(cList<cChara>::iterator &it);
  int RunCharaStep(cList<cChara>::iterator &it);
  int RunHeroStep(cHero &hero);
  int RunAttackStep();
  void RemoveOutOfArea();
  int RunSubStep();
  int ResolveAttackHits();
  int HitGroupByAttack(cList<cAttackObj *> &Q, cList<cAttackObj *>::iterator &mi, int d, int nMembers, bool &bErased);
  int ResolveCharaContacts();
  void ResolveAttackClashes();
  int PickLine(cStageObj &obj, int nFactor, int x1, int y1, int x2, int y2);
  int PickFoot(cStageObj &obj, int nFactor);
  const cVector<cCharaBase *> &GroupMembers(int nGroup);
  void BuildPairBoxes();
  void AttackCandidates(cAttackObj &m, const HITRECT &r);
  HITGROUPINDEX &GroupIndex(cVector<HITGROUPINDEX> &v, int nGroup, bool bPairBox, int nFirstAsker = -1);
  void BuildGroupGrid(HITGROUPINDEX &gi, bool bPairBox);
  void AskAgainAfterChange(HITGROUPINDEX &gi, bool bPairBox, const HITRECT &r, size_t &k);
  HITPASSINDEX m_HitIndex;
  // Counts every change of the group lists (from 1), so that a copy of a list
  // taken at one count is the list while the count stays.
  uint64_t m_nGroupChanges = 1;
  int BuildGrid();
  void PlaceHero();
  void PlaceObjects();
  void BuildHitSchedule();
  void RunBeforeStartFlows();
  cChara *FindChara(int id);
};

extern cPlayScene *g_PlayScene;

void SpendFrameWork(int64_t nUnits);
// Calls f on every chara of list that the block-chara rules must look at for
// rectangle r, in the list's order, until f returns true (and so does this):
// the block charas near r while the scene's index answers, else the whole list.
// Each chara looked at pays the frame's work: charas on one spot make the
// answer as long as the crowd.
template <class F> bool EachBlockCharaNear(cPlayScene &s, cList<cChara> &list, const HITRECT &r, F &&f) {
  int64_t nLooked = 0;
  struct PAY {
    int64_t &n;
    ~PAY() { SpendFrameWork(n * kBlockCharaLookWork); }
  } pay{nLooked};
  if (const cVector<cChara *> *near = s.BlockCharasNear(list, r)) {
    s.m_BlockIndex.bBusy = 1;
    struct BUSY {
      int &b;
      ~BUSY() { b = 0; }
    } busy{s.m_BlockIndex.bBusy};
    for (cChara *c : *near) {
      ++nLooked;
      if (f(*c)) return true;
    }
    return false;
  }
  for (cChara &c : list) {
    ++nLooked;
    if (f(c)) return true;
  }
  return false;
}
extern cBlockGrid g_BlockGrid;
// What the block tests read of each cell, a few bytes beside the grid, so the
// tests of a crowd find them in the cache; BuildGrid and PutBlock keep it in
// step with g_BlockGrid, cell for cell.
struct CELLHIT {
  int8_t cMode;
  int8_t cExempt;
  uint8_t bConds;
  uint8_t byPad;
};
extern cVector<CELLHIT> g_BlockHits;
void RefreshCellHit(size_t index);
extern cList<cItemObj> g_ItemList;

// The block tests read cells many times a sub-step: these two are inline.
inline int cPlayScene::CellIndex(int col, int row) const {
  // A cell outside the grid on either axis reads as no cell.
  if (col < 0 || row < 0 || col >= m_ScrollX.m_nGridStride || row >= m_ScrollY.m_nGridLen) return -1;
  return col + (row << m_ScrollX.m_nGridShift);
}

inline int cPlayScene::HitModeAt(int index, int nGroup) {
  if (index < 0 || index >= (int)g_BlockHits.size()) return 0;
  const CELLHIT &hit = g_BlockHits[(size_t)index];
  // A block without appear conditions answers from its fields alone.
  if (!hit.bConds) return hit.cExempt == nGroup ? 0 : hit.cMode;
  return (int8_t)g_BlockGrid[(size_t)index].GetHitMode(nGroup);
}

// The pause menu's entries (quit, continue, retry, back to the map) the play mode enables.
void PauseEntries(bool enabled[4]);

// The next course part's stage file (the file the stage-clear command named,
// else part nPart of the save data's course): 1 and its path, or 0 and "".
int MakeNextStageName(std::string &out, int nPart);

// System text n in the 16 x 16 font, centred on the bottom line (y 456).
void DrawSystemHint(int nText);

// The contact schedule of a frame of n sub-steps at hit-check rate r: 1 where
// the contact pass runs.
void BuildHitScheduleFor(cVector<int> &sched, int n, int r);

