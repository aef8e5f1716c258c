// The root of every object that lives on a stage: identity, facing, pattern
// animator, drawn cell and hit box with their size factor, position and
// velocities, the block cells the hit box covers, and the motion primitives
// of one sub-step. Beside it, the free geometry and search functions that
// movement commands, conditions and shot motions are built on.
#pragma once

#include <cstdint>

#include "core/containers.h"
#include "engine/anime_pattern.h"
#include "platform/gdi.h"

class cCmdRun;
class cEdArea;
class cCharaBase;
class cChara;

class cStageObj;
// Told by an object that an index may hold that its rectangle may have changed.
void NoteIndexedObjectChanged(const cStageObj &o);
// Told by an object that the nearest-chara index may hold that the centre of
// its drawn cell or its on-screen state may have changed.
void NoteNearIndexedChanged(const cStageObj &o);

// Edge codes of ClampX / ClampY (mode 2): inside, outside the scroll range,
// outside the stage proper, at the grid's edge; the Y codes 4..6 are the bottom's.
class cStageObj {
public:
  cStageObj();
  cStageObj(const cStageObj &src);
  cStageObj &operator=(const cStageObj &src);
  virtual ~cStageObj();

  // ---- virtual slots, in table order ----
  virtual void Assign(const cStageObj &src);
  virtual void SetScale(int a, int b);
  virtual void ScaleHitBoxes(int a);
  virtual int RescaleY(int a, int b);
  virtual void UpdateHitRectX();
  virtual void UpdateHitRectY();
  virtual void SetCenter(int x, int y);
  virtual void ArriveAt(int x, int y, cCmdRun *pRun);
  virtual void SetCenterX(int x);
  virtual void ArriveAtX(int x, cCmdRun *pRun);
  virtual void SetCenterY(int y);
  virtual void ArriveAtY(int y, cCmdRun *pRun);

  // ---- set-up ----
  void Init(int nId, int nCtrl, int nSide, int nGroup, int nGraphic, const ANIMETABLEROW *const *patternTable,
            int nStartList, int nDrawOffX, int nDrawOffY, int nWidth, int nHeight, int nDrawW, int nDrawH, int bRight,
            int nFlyState, int16_t sTag);
  void SetFlyState(int n);
  void KeepCenterX(int a, int b);
  void ShiftForScaleX(int a, int b);

  // ---- clamping and motion of one sub-step ----
  int ClampX(int nMode);
  int ClampY(int nMode);
  int MoveX(int nMode);
  int MoveY(int nMode);
  void ApplyGravity();
  void ApplyFriction(double &v, bool bApply);
  int GetFacingSign() const;

  // ---- screen and area tests ----
  void UpdateDrawRect();
  bool IsOnScreen() const;
  bool IsOnScreenAxis(int bIgnoreX, int bIgnoreY) const;
  bool IsInsideArea(int bWholeStage) const;
  bool IsOutOfArea(const cEdArea &area) const;
  bool HitsBlockAtCorners() const;
  bool HitsBlockAtCells() const;
  // The drawn cell's centre on the screen (halves rounded down).
  int CenterX() const { return m_rcDraw.left + (m_nDrawW >> 1); }
  int CenterY() const { return m_rcDraw.top + (m_nDrawH >> 1); }

  // ---- movement toward a target (the movement commands) ----
  void GetMoveTarget(double &x, double &y, const cCmdRun &run);
  void MoveTowardPoint(cCmdRun &run, cStageObj *pTarget, double x, double y, bool bSync, bool bStop);
  void MoveTowardX(cCmdRun &run, cStageObj *pTarget, double x, bool bSync, bool bStop);
  void MoveTowardY(cCmdRun &run, cStageObj *pTarget, double y, bool bSync, bool bStop);
  cCharaBase *FindNearestChara(cList<cCharaBase *> &list);

  // ---- fields, in order ----
  int m_nId = 0;
  int m_nLifeCount = 0;
  int m_bRight = 0;
  int16_t m_sTag = 0;
  int m_nGraphic = 0;
  int m_nAux1 = 0;
  cAnimePattern m_Anime;
  RECT m_rcDraw = {0, 0, 0, 0};
  int m_nDrawOffX = 0, m_nDrawOffY = 0, m_nDrawW = 0, m_nDrawH = 0;
  int m_nBaseDrawOffX = 0, m_nBaseDrawOffY = 0, m_nBaseDrawW = 0, m_nBaseDrawH = 0;
  int m_nAux2 = 0;
  int m_nCtrl = 0;
  int m_nSide = 0;
  int m_nGroup = 0;
  double m_dX = 0, m_dY = 0;
  double m_dRight = 0, m_dBottom = 0;
  int m_nCellL = 0, m_nCellT = 0, m_nCellR = 0, m_nCellB = 0;
  double m_dVX = 0, m_dVY = 0;
  double m_dInertiaX = 0, m_dInertiaY = 0;
  double m_dFriction = 0;
  double m_dAux3 = 0;
  int m_bFrictionX = 0, m_bFrictionY = 0;
  int m_bScrollSync = 0;
  int m_nWidth = 0, m_nHeight = 0;
  int m_nBaseWidth = 0, m_nBaseHeight = 0;
  int m_bFly = 0;
  uint8_t m_byBlockMode = 0;
  int m_bExist = 0;
  int m_bActive = 0;
  uint8_t m_byCondMet = 0;

  // Not in the stored layout: the number of the block-chara index's build that
  // holds this object (0: never held) and its place there. Copies take neither.
  int m_nIndexStamp = 0;
  int m_nIndexSlot = 0;
  // Every change of the object's rectangle comes through here, so that an
  // index holding it is never asked again as though it stood where it was.
  void NoteChanged() {
    if (m_nIndexStamp) NoteIndexedObjectChanged(*this);
  }
  // The same for the nearest-chara index (cNearIndex): the stamp of the reset
  // that holds this object (0: none) and its place there. Every change of the
  // drawn cell's centre (m_rcDraw, m_nDrawW, m_nDrawH) or of m_bActive comes
  // through NoteNearChanged. Copies take neither.
  int m_nNearStamp = 0;
  int m_nNearSlot = 0;
  void NoteNearChanged() {
    if (m_nNearStamp) NoteNearIndexedChanged(*this);
  }

private:
  void CopyRoot(const cStageObj &src);
};

// ---- free geometry ----

// Speed of an axis that scrolls by itself: its speed unless it rests at an edge.
double ScrollSpeedX();
double ScrollSpeedY();
bool CalcVelocityToPoint(double &vx, double &vy, int &dir, const cStageObj *pTarget, double fromX, double fromY,
                         double toX, double toY, double speed, bool bSync, bool bNoFlee, bool bStop);
bool CalcSpeedToX(double &vx, double &vy, int &dir, const cStageObj *pTarget, double fromX, double toX, double speed,
                  bool bSync, bool bStop);
bool CalcSpeedToY(double &vx, double &vy, int &dir, const cStageObj *pTarget, double fromY, double toY, double speed,
                  bool bSync, bool bStop);
double CircleMoveDX(int radius, int degPerUnit, double &angle, double step, double startDeg);
double CircleMoveDY(int radius, int degPerUnit, double &angle, double step, double startDeg);
void CalcImpactVelocity(double &vx, double &vy, int8_t n, double dx, double dy);
double PerSecToPerFrame(double x);
void CalcRangeEdges(int &lo, int &hi, int pos, int size, int lowReach, int highReach, int bWhole);
bool IsInRange(int lo, int hi, int otherLo, int otherHi, int margin, int bVertical, const cStageObj &ref);

// ---- chara searches (the common filter, then the search) ----
struct CHARAFILTER {
  int bFilterCid = 0;
  int nCid = 0;
  int bFilterVar = 0;
  int nVarIndex = 0;
  int nValue = 0;
  int nOp = 0;
  int bExcludeSelf = 0;
  int bExcludeInv1 = 0;
  int bExcludeInv2 = 0;
  int bExcludeBlockChara = 0;
  int nSelfId = 0;
};
bool PassesCharaFilter(cCharaBase &c, const CHARAFILTER &f);
// 1 when the variable compares with the value under op (0 ==, 1 !=, 2 >=, 3 <=, 4 >, 5 <, 6 divisible, 7 not).
int CompareValue(int v, int value, int op);
cCharaBase *FindChara(cList<cCharaBase *> &list, const CHARAFILTER &f);
cCharaBase *FindChara(cList<cChara> &list, const CHARAFILTER &f);
struct CHILDPAIR {
  cCharaBase *pChara;
  int nKey;
};
cCharaBase *FindChildChara(cVector<CHILDPAIR> &pairs, int nKey, const CHARAFILTER &f);
cCharaBase *FindNearestCharaEx(double px, double py, cList<cCharaBase *> &list, int nMode, const CHARAFILTER &f);
cCharaBase *FindNearestCharaEx(double px, double py, cList<cChara> &list, int nMode, const CHARAFILTER &f);
cCharaBase *FindNearestCharaEx(double px, double py, cVector<cCharaBase *> &list, int nMode, const CHARAFILTER &f);
cCharaBase *FindNearestCharaAt(double px, double py, cList<cCharaBase *> &list);

// ---- random numbers (state x 214013 + 2531011, per thread) ----
void SeedRand(uint32_t seed);
uint32_t GetRandState();
int NextRand();
int RandRange(int a, int b);

// The sheet surface to draw from: its system-memory twin 18 places further
// when DirectDraw prefers it or lacks the surface.
int PickSheetSurface(int index, int bPreferTwin);
