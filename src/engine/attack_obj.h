// A shot or a sword swing on the stage, with its own copy of the launching
// command's shot parameters, its owner and an optional target.
#pragma once

#include <cstdint>
#include <list>

#include "core/containers.h"
#include "engine/id_set.h"
#include "engine/stage_obj.h"
#include "flow/ed_shot.h"

class cCharaBase;
struct DDSURFACEDATA;
struct SHOTSTATE;

// What the live attacks' sets of hit charas hold at most over a stage, together
// (no game's attacks come near; a piercing shot over a crowd of 15,000 holds
// that many): past it, a hit that would have to be kept is not made, and the
// report says so once a stage.
constexpr int64_t kMaxHitRecords = int64_t(1) << 22;
// The ids the live attacks' sets hold now.
extern int64_t g_nHitRecordsHeld;

class cAttackObj : public cStageObj {
public:
  cAttackObj();
  cAttackObj(const cAttackObj &src);
  cAttackObj &operator=(const cAttackObj &src) = delete;
  ~cAttackObj() override;

  void ScaleHitBoxes(int a) override;
  int RescaleY(int a, int b) override;
  void UpdateHitRectX() override;
  void UpdateHitRectY() override;

  void InitFromDef(int nId, cCharaBase *pOwner, int nKind, cEdShot *pShot, SHOTSTATE *pSt);
  int Update();
  int StepX();
  int StepY();
  int ClampX();
  int HitBlocks();
  void Draw(DDSURFACEDATA *pDst, int bAdvance);
  void CalcAccel(double *pAX, double *pAY, double dx, double dy);
  void SteerToward(cStageObj *pTarget);
  int UpdateSword();
  // The attack's power, impact and item link as the contact rules read them.
  int GetPower() const { return m_EdShot.m_nPower; }
  int8_t GetImpact() const { return (int8_t)m_EdShot.m_byImpact; }
  // Leaves the chara back-references this object is registered in.
  void Unregister();
  // Registers this object (as it lies in the scene's list) with its target and owner.
  void Register();

  int m_nOwnerId = 0;
  int m_bShot = 0;
  int m_nRangeLeft = 0;
  int m_nLifeLeft = 0;
  int m_nMotionCount = 0;
  int m_nSwordFrame = 0;
  double m_dAccel = 0;
  double m_dMotionSpeed = 0;
  double m_dShotVX = 0, m_dShotVY = 0;
  int m_bAccel = 0;
  int m_nMotionStart = 0;
  int m_nMotionEnd = 0;
  int m_bMotionDone = 0;
  double m_dWavePhase = 0;
  double m_dWaveSin = 0, m_dWaveCos = 0;
  double m_dHitL = 0, m_dHitT = 0, m_dHitR = 0, m_dHitB = 0;
  int m_nHitOffX = 0, m_nHitOffY = 0, m_nHitW = 0, m_nHitH = 0;
  int m_nBaseHitOffX = 0, m_nBaseHitOffY = 0, m_nBaseHitW = 0, m_nBaseHitH = 0;
  // Ids of the charas already hit: a chara that goes away leaves no dangling entry.
  cIdSet m_HitIds;
  // The same ids as a list walked for each question, kept only for the index
  // check (while m_bHitWalkKept: the check was on since the attack was made).
  cList<int> m_lstHitChara;
  int m_bHitWalkKept = 0;
  bool HasHit(int id) const;
  void NoteHit(int id);
  cEdShot m_EdShot;
  cCharaBase *m_pTarget = nullptr;
  cCharaBase *m_pOwner = nullptr;
  // Where this attack's record stands in its target's (0) and owner's (1)
  // record lists, or -1: taking it out then needs no search. A copy starts
  // unrecorded, as it is in no list.
  int m_nRefSlot[2] = {-1, -1};
  int m_bVanish = 0;
  int m_nHitFlow = 0;
  uint8_t m_byHitFlowId = 0;
  // Marked finished: the hit pass removes it (set when a hit used it up).
  int m_bFinished = 0;
  // The hit pass's note of the charas this attack may meet: a run of its pool,
  // good while the pass's counter is still the one noted.
  int m_nHitCandEpoch = -1, m_nHitCandBegin = 0, m_nHitCandEnd = 0;
  uint64_t m_nHitCandGen = 0;
  // Where AddAttackObj put this very object (a copy of it keeps the original's
  // address here and so does not count): its node in the list it was added to
  // and in its group's list, so that removing it searches neither.
  const cAttackObj *m_pPlacedSelf = nullptr;
  const std::list<cAttackObj> *m_pPlacedList = nullptr;
  std::list<cAttackObj>::iterator m_itPlaced;
  int m_nPlacedGroup = -1;
  std::list<cAttackObj *>::iterator m_itPlacedGroup;
};

// The two frame lists of attack objects: swords, then shots.
extern const ANIMETABLEROW *const g_AttackAnimeTable[];

typedef void (*SHOTMOTION)(cAttackObj &obj);
constexpr int kShotMotionKinds = 10;
extern const SHOTMOTION g_ShotMotionTable[kShotMotionKinds];

// The scene's attack list, and its per-group lists of pointers.
using cAttackList = cList<cAttackObj>;
void AddAttackObj(cAttackList &lst, const cAttackObj &obj);
cAttackList::iterator RemoveAttackObj(cAttackList &lst, cAttackList::iterator it);
// The object's node in the list, or the list's end when it is not there.
cAttackList::iterator FindAttackObj(cAttackList &lst, cAttackObj *p);
