// What every chara has, computer charas and the hero alike: its own copy of
// its definition, the runtime flows, target slots and back-references, HP and
// SP with their gauges, the chara variables, knock-back, the contact and jump
// state the play rules keep, the animation set, the chara effect and the two
// extra hit boxes. Combat and life (damage, death, links, flow animations)
// live in chara_combat.cpp.
#pragma once

#include <cstdint>
#include <functional>

#include "core/containers.h"
#include "data/ed_chara.h"
#include "engine/chara_effect_run.h"
#include "engine/flow_anime.h"
#include "engine/hit_rect.h"
#include "engine/inv_from.h"
#include "engine/ref_places.h"
#include "engine/stage_obj.h"
#include "flow/flow_labels.h"
#include "flow/flow_run.h"

class cAttackObj;
class cBlockCell;
class cCond;
class cGraphicSrc;
struct DDSURFACEDATA;
class cCmdRun;
class cItemObj;

struct CHARAREF {
  cCharaBase *pChara;
  int nRelation;  // 0..3 holds this chara in target slot n + 1; 4 was summoned by this chara
};
struct ATTACKREF {
  cAttackObj *pAttack;
  int nRelation;  // 0 the attack's target, 4 its owner
};

// The animation of a gauge bar after a change; the full bar is 50 pixels.
struct CHARAGAUGE {
  int nFrames = 0;
  double dChange = 0;
  double dPerFrame = 0;
  int nLength = 0;
};

struct SAVEDRECT {
  double x = 0, y = 0, right = 0, bottom = 0;
};



class cCharaBase : public cStageObj {
public:
  cCharaBase();
  cCharaBase(const cCharaBase &src);
  cCharaBase &operator=(const cCharaBase &src);
  ~cCharaBase() override;

  // ---- virtual slots after the root's ----
  using cStageObj::Assign;
  int RescaleY(int a, int b) override;
  void SetCenter(int x, int y) override;
  void ArriveAt(int x, int y, cCmdRun *pRun) override;
  void SetCenterX(int x) override;
  void ArriveAtX(int x, cCmdRun *pRun) override;
  void SetCenterY(int y) override;
  void ArriveAtY(int y, cCmdRun *pRun) override;
  virtual void Assign(const cCharaBase &src);
  virtual cItemObj *GetItemObj();
  virtual int AdjustPosX();
  virtual int AdjustPosY();
  virtual int StepX();
  virtual int StepY();
  virtual int RunFlows(int bDeathOnly);
  virtual void DoJump(cCmdRun &run);

  // ---- life cycle ----
  void InitFromDef(cEdChara *pDef, double startX, double startY, int16_t sTag);
  void InitTargets(cCharaBase *pParent);

  // ---- placement and centring ----
  void SetBlockPos(int col, int row);
  void SetBlockPosX(int col);
  void SetBlockPosY(int row);
  void SetHitBoxes(int bBottomAligned, int w, int h);

  // ---- block-map motion ----
  void ClearContacts();
  void ApplyCharaGravity();
  bool IsOnGround();
  void LandOnBlock();
  void HitCeiling();
  void StopRiding(int bFlag);
  void SavePos();
  void RestorePos();

  // ---- knock-back ----
  void ApplyImpact(int8_t n, double dx, double dy);
  void ApplyBodyImpact(cCharaBase &other);
  void ApplyAttackImpact(cAttackObj &attack);
  void ApplyImpactY();
  void DecayImpactX();
  void DecayImpactY();

  // ---- jumps ----
  static int HblToDot(int8_t h);
  static double SpeedParamToDot(int16_t s);
  double JumpSpeedFromHeight(double H);
  double JumpSpeedFromHbl(int8_t h);
  static int JumpFramesFromSpeed(double v);
  int JumpTimeFromHbl(int8_t h);

  // ---- HP and SP ----
  bool AddHP(int delta, bool bForce, bool bGauge);
  void StartHPGauge(int delta);
  bool AddSP(int delta, bool bGauge);
  void StartSPGauge(int delta);

  // ---- animation set ----
  void SetAnimeSet(int n, bool bForce);
  static bool EqualPos(const CHARAREF &a, const CHARAREF &b) { return a.pChara == b.pChara && a.nRelation == b.nRelation; }
  void ResetEffectState();

  // ---- combat and life (chara_combat.cpp) ----
  void StartInvTimer();
  void StartInvFrom(int otherId);
  void TickInvincibility();
  bool IsInvTimer() const { return m_nInvTimer > 0; }
  bool IsInvincibleTo(int otherId) const;
  bool DamageByChara(cCharaBase &other);
  bool DamageByAttack(cAttackObj &attack);
  void FireHitFlowsByChara(cCharaBase &other);
  void FireHitFlowsByAttack(cAttackObj &attack);
  bool Die();
  void Detach();
  void AddRef(cCharaBase *pChara, int nRelation);
  void RemoveRef(cCharaBase *pChara, int nRelation);
  bool HasRef(cCharaBase *pChara, int nRelation) const;
  // The place of the record in m_vecRef, or -1; nHint, a place it was once
  // at, is looked at first.
  int FindRef(cCharaBase *pChara, int nRelation, int nHint) const;
  void ClearRefs();
  void MapRefs();
  void AddAttackRef(cAttackObj *pAttack, int nRelation);
  void RemoveAttackRef(cAttackObj *pAttack, int nRelation);
  void CloseAttackRefHoles();
  void DeleteFlowAnime(int flowId);
  void PauseFlowAnime(int flowId);
  void ResumeFlowAnime(int flowId);
  int GetAnimeCell(int bPause);
  static cCharaBase *FindObjectById(int id);

  // ---- drawing (chara_draw.cpp, range_marks.cpp) ----
  int GetCellOffset(cGraphicSrc &src);
  void Draw(DDSURFACEDATA *lpDst, int bPause);
  bool DrawDying(DDSURFACEDATA *lpDst, int bPause);
  void DrawEffectOnly(int bPause);
  void CopyCellToWork(DDSURFACEDATA *lpWork, const cGraphicSrc &src);
  void CopyCellTintToWork(DDSURFACEDATA *lpWork, const cGraphicSrc &src);
  void DrawHpGauge(DDSURFACEDATA *lpDst);
  void DrawSpGauge(DDSURFACEDATA *lpDst);
  static void DrawRangeMarks(DDSURFACEDATA *lpDst);
  void DrawRangeMark(DDSURFACEDATA *lpDst, const cCond &cond, int nCounter);

  // ---- the flow runtime's operations on a chara (defined by the flows) ----
  int BuildFlows(cVector<cEdFlow> &flows, int bAdd, int nPos);
  // Every runtime flow bound to its stored flow again, its key conditions and
  // commands with it (after the runs were copied from elsewhere).
  void RebindFlowRuns();
  // The runs from nFrom on take their index and stored flow again, after flows
  // were inserted or erased before them: moved flows keep their commands and
  // key conditions where they were.
  void RelinkFlowRuns(int nFrom);
  // Stops (abort) with what differs when a run is not bound as RebindFlowRuns
  // would bind it; g_bCheckFlowLinks runs it after every relink.
  void CheckFlowLinks();
  // Stops (abort) when a run of the chara's vector does not lead to the
  // stored flow at its own place; g_bCheckFlowLinks runs it where a run's
  // stored flow is read to end, fire or pick flows.
  void CheckFlowLink(const cFlowRun &run) const;
  // True when a change that removes the flows of the ID (0: all of them) and
  // adds the flows leaves the chara within its bound on flows and all the
  // charas within what their flows may hold; else false, and the report says
  // which bound once a stage.
  bool FlowChangeFits(uint8_t byIdRemoved, const cVector<cEdFlow> &flows);
  // The chara's share of g_nFlowBytesHeld changes by the bytes.
  void HoldFlowBytes(int64_t nBytes);
  void CopyFlowRuns(const cVector<cFlowRun> &src);
  void DeleteFlow(int nIndex);
  int DeleteFlowsById(uint8_t byId);
  // Ends and erases the flows for whose index the test is true, in one pass
  // over both vectors; the index of the first, or -1 when none went. Not while
  // a flow steps.
  int EraseFlows(const std::function<bool(int)> &bGoes);
  void ClearFlowFrameFlags();
  void FireFlows(uint8_t byTrigger);
  void FireFlowsEx(uint8_t byTrigger, cStageObj *pPartner, uint8_t byId);
  void StartScheduledAnimes();
  bool CheckKeyConds(cFlowRun &flow);
  bool CheckStatusCond2(const cCond &c);
  bool CheckStatusCond3(const cCond &c);
  bool CheckDistanceCond(const cCond &c);
  void SetTargetSlot(int nSlot, cCharaBase *pObj, int bClearWhenNone);
  // One of the four target slots (0..3).
  bool IsTargetSlot(int nSlot) const;
  // The steps every chara's flow step shares: the flows in order, then the
  // requested deletions and group clears. True when it must stop at once.
  bool StepFlowList(int bDeathOnly, int bStopOnRemove);
  void FinishFlowStep();
  bool IsFlowBusy() const { return m_nFlowBusy > 0; }

  // ---- fields, in order ----
  int m_bDetached = 0;
  cVector<cCharaBase *> m_vecTarget;
  // Where each target slot's chara last had this chara's record of the slot
  // (a hint: the record may have moved or gone since). A crowd that sets the
  // same target every step asks for it there, not in the target's map, which
  // thousands of records make too large to stay near.
  int m_anTargetRefAt[4] = {-1, -1, -1, -1};
  cCharaBase *m_pParent = nullptr;
  // In the order the records were added; one taken out of a long list leaves a
  // hole (no chara, relation -1) until the holes are many, then the list closes
  // up in order. A long list's records are found by the map of their places
  // (rebuilt when needed: a copy takes none), so that a chara that thousands
  // of others target is added to and taken from without a search.
  cVector<CHARAREF> m_vecRef;
  int m_nRefHoles = 0;
  cRefPlaces m_RefAt;
  int m_bRefsMapped = 0;
  // In the order the attacks were recorded; a record taken out leaves a null
  // attack behind until the holes are many, then the list closes up in order.
  cVector<ATTACKREF> m_vecAttackRef;
  int m_nAttackRefHoles = 0;
  int m_bCreditParent = 0;
  uint8_t m_nCreditArg = 0;
  cEdChara m_EdChara;
  int m_nFlowSerial = 0;
  cVector<cFlowRun> m_vecFlowRun;
  cVector<uint8_t> m_vecGroupStarted;
  cVector<uint8_t> m_vecGroupEnded;
  cVector<uint8_t> m_vecGroupFrame;
  int m_bClearGroups = 0;
  int m_bDeleteFlows = 0;
  // Nonzero while the chara's flows are walked or one of them steps: the
  // flow vector must then keep its place, and deletions wait for the pass's end.
  int m_nFlowBusy = 0;
  // Open batches of flow changes; in a batch, the flows of ID m_nFitsId (-1:
  // none counted) that a change would remove, until a change is made.
  int m_nFlowBatch = 0;
  int m_nFitsId = -1;
  int m_nFitsGoing = 0;
  // The bytes its runs hold, counted in g_nFlowBytesHeld while the chara lives.
  int64_t m_nFlowBytes = 0;
  double m_dStartX = 0, m_dStartY = 0;
  int m_bMoved = 0;
  double m_dImpactVX = 0, m_dImpactVY = 0;
  int m_bImpactStarted = 0;
  double m_dPrevImpactVY = 0;
  int m_bNoGravity = 0;
  int m_nWallSide = -1;
  int m_bFell = 0;
  int m_bRiseOver = 0;
  int m_bJumping = 0;
  int m_nAux4 = 0;
  int m_bHeadBump = 0;
  int m_nAirFrames = 0;
  cBlockCell *m_pFootCell = nullptr;
  cBlockCell *m_pLastFootCell = nullptr;
  cBlockCell *m_pPrevFootCell = nullptr;
  int m_nCrushGrace = 0;
  int m_bPinX = 0, m_bPinY = 0;
  int m_nPinX = 0, m_nPinY = 0;
  int m_bDead = 0;
  int m_nDeathFrames = 0;
  int m_bHitL = 0, m_bHitR = 0, m_bHitU = 0, m_bHitD = 0;
  int m_bPushed = 0;
  int m_bRiding = 0;
  int m_nRideId = 0;
  SAVEDRECT m_rcSaved1;
  SAVEDRECT m_rcSaved2;
  int m_nHp = 0;
  CHARAGAUGE m_HpGauge;
  int m_nSp = 0;
  CHARAGAUGE m_SpGauge;
  cVector<int> m_vecVar;
  int m_nInvTimer = 0;
  cInvFromList m_lstInvFrom;
  cFlowAnimeList m_lstAnime;
  cCharaEffectRun m_CharaEffect;
  int m_bRemove = 0;
  // Never copied: where the chara stands in the charas' list (its turn in
  // their order; 0 while it is in no list), and whether the death pass holds
  // it among the charas it must see (HP at 0 or below, or removal asked).
  uint64_t m_nListSeq = 0;
  int m_bDeathWatched = 0;
  // To be called after every change of m_nHp or m_bRemove.
  void NoteDeathState();
  int16_t m_sAux5 = 0;
  int m_nSightDot = 0;
  int m_bHidden = 0;
  HITBOX m_Box1, m_BaseBox1;
  HITRECT m_rcHitArea;
  HITBOX m_Box2, m_BaseBox2;
  HITRECT m_rcHitPair;
  // Where the scene's group lists hold this chara, so that it leaves them at
  // once: the list and its node while it is in exactly one entry of them
  // (entries counts them). Never copied: a copy is in no list.
  cList<cCharaBase *> *m_pGroupList = nullptr;
  cList<cCharaBase *>::iterator m_itGroupNode;
  int m_nGroupEntries = 0;

private:
  void CopyCharaBase(const cCharaBase &src);
};

// A batch of flow changes on one chara (the hero's queued changes): inside
// it, the refused changes at the flow bound count the flows they would remove
// once, until a change is made.
class cFlowChangeBatch {
public:
  explicit cFlowChangeBatch(cCharaBase &chara);
  ~cFlowChangeBatch();
  cFlowChangeBatch(const cFlowChangeBatch &) = delete;
  cFlowChangeBatch &operator=(const cFlowChangeBatch &) = delete;

private:
  cCharaBase &m_Chara;
};

// Marks a chara's flows busy for the length of a scope.
class cFlowBusy {
public:
  explicit cFlowBusy(cCharaBase *pChara) : m_pChara(pChara) {
    if (m_pChara) ++m_pChara->m_nFlowBusy;
  }
  ~cFlowBusy() {
    if (m_pChara) --m_pChara->m_nFlowBusy;
  }
  cFlowBusy(const cFlowBusy &) = delete;
  cFlowBusy &operator=(const cFlowBusy &) = delete;

private:
  cCharaBase *m_pChara;
};

// Hit-box setting n of the loaded stage (m_anHitParam); 0 outside the table.
int StageHitParam(int index);
