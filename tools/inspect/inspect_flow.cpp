// Member names of the stored flows, commands, conditions and the movement and
// shot parameters for the inspector.
#include "flow/cond.h"
#include "flow/ed_flow.h"
#include "flow/ed_move.h"
#include "flow/ed_shot.h"
#include "inspect.h"

// Turns flows, commands, conditions, moves and shots into named lines on a cDump. A describer
// fills a cNames table with member addresses and names, passes it to Record together with the
// object, then writes the lists and optional records that hang off it. DescribeFlows,
// DescribeFlow, DescribeFlowCmds and DescribeFlowCmd form a ring, because a command can hold flows
// of its own. The prefix carries the path down through that nesting, and nothing is kept between
// calls. F pastes r into its expansion, so it works only where the object being described is
// called r.
#define F(m) Field(&r.m, #m)

void DescribeCond(const std::string &prefix, cCond &r, cDump &d) {
  // The table holds addresses inside this one r, so it has to be built again for another condition
  // and could not be made static.
  cDump::cNames n;
  n.F(m_byKind).F(m_nValue).F(m_nRandMin).F(m_nRandMax).F(m_bySubject).F(m_byStatus);
  n.F(m_byLeftKind).F(m_byLeftVarKind).F(m_sIndex).F(m_bySource).F(m_byOpSubject).F(m_byOpStatus);
  n.F(m_byOpVarKind).F(m_sOpIndex).F(m_byCompare).F(m_bPercent).F(m_byShape);
  d.Record(prefix, r, n);
}

void DescribeConds(const std::string &prefix, const char *name, cVector<cCond> &list, cDump &d) {
  // The list code supplies p, the prefix for one element, and the lambda adds the dump that
  // DescribeCond also needs.
  d.List(prefix, name, list, [&](const std::string &p, cCond &c) { DescribeCond(p, c, d); });
}

static void DescribeCondList(const std::string &prefix, cCondList &r, cDump &d) {
  cDump::cNames n;
  n.F(m_bEnabled).F(m_byMode);
  d.Record(prefix, r, n);
  // The nested list gets the same prefix as the record, so under a command these conditions come
  // out below m_CondList., apart from a flow's own m_Cond.
  DescribeConds(prefix, "m_Cond", r.m_Cond, d);
}

static void DescribeKeyCond(const std::string &prefix, cKeyCond &r, cDump &d) {
  cDump::cNames n;
  n.F(m_bRelativeDir).F(m_sHoldMin).F(m_sHoldMax).F(m_bHoldAny).F(m_byMode);
  d.Record(prefix, r, n);
  // The key states are a list, not a plain field, so they are written by a call of their own after
  // the record. The quoted name is not checked by the compiler: rename it along with the member.
  d.IntList(prefix, "m_byKeyState", r.m_byKeyState);
}

static void DescribeMove(const std::string &prefix, cEdMove &r, cDump &d) {
  cDump::cNames n;
  n.F(m_byPosMode);
  n.F(m_byDir);
  n.F(m_sAngle);
  n.F(m_sAngleAdd);
  n.F(m_bAngleMirror);
  n.F(m_bUseTargetX);
  n.F(m_bUseTargetY);
  n.F(m_sTargetXBl);
  n.F(m_sTargetYBl);
  n.F(m_sTargetXDot);
  n.F(m_sTargetYDot);
  n.F(m_byCoordBase);
  n.F(m_bCalcArrival);
  n.F(m_bLockX);
  n.F(m_bLockY);
  n.F(m_bMirrorX);
  n.F(m_bMirrorY);
  n.F(m_bFollowFacing);
  n.F(m_bStopAtTarget);
  n.F(m_bKeepFacing);
  n.F(m_byTiming);
  n.F(m_sSpeed);
  n.F(m_sSpeedAdd);
  n.F(m_sDistance);
  n.F(m_sDistanceAdd);
  n.F(m_byDistUnit);
  n.F(m_sHomingLag);
  n.F(m_sHomingLagAdd);
  n.F(m_bInertia);
  n.F(m_sMaxSpeed);
  n.F(m_dInertia);
  n.F(m_bNoMoveAnime);
  n.F(m_byTargetSlot);
  d.Record(prefix, r, n);
}

static void DescribeShot(const std::string &prefix, cEdShot &r, cDump &d) {
  cDump::cNames n;
  n.F(m_byCount);
  n.F(m_byFormation);
  // Array takes the member itself and its name, while F would pass an address to Field, so the
  // name is spelled out by hand here and for m_sMotionParam.
  n.Array(r.m_sFormParam, "m_sFormParam");
  n.F(m_byOptA);
  n.F(m_byDir);
  n.F(m_byOptB);
  n.F(m_byTargetSlot);
  n.F(m_sAngle);
  n.F(m_sAngleAdd);
  n.F(m_bAngleMirror);
  n.F(m_sSpread);
  n.F(m_byOptC);
  n.F(m_byClones);
  n.F(m_sOffsetX);
  n.F(m_sOffsetXAdd);
  n.F(m_sOffsetY);
  n.F(m_sOffsetYAdd);
  n.F(m_bMirrorOffsetX);
  n.F(m_bMirrorOffsetY);
  n.F(m_sGraphic);
  n.F(m_byZ);
  n.F(m_bInvisible);
  n.F(m_bOwnerForce);
  n.F(m_byForce);
  n.F(m_byOptD);
  n.F(m_bySize);
  n.F(m_byOptE);
  n.F(m_byMotion);
  n.Array(r.m_sMotionParam, "m_sMotionParam");
  n.F(m_byTargetSlot2);
  n.F(m_bFollowScroll);
  n.F(m_sSpeed);
  n.F(m_sSpeedAdd);
  n.F(m_bAccel);
  n.F(m_sAccel);
  n.F(m_sAccelAdd);
  n.F(m_sRange);
  n.F(m_bRangeLimit);
  n.F(m_sRangeAdd);
  n.F(m_bStopAtRange);
  n.F(m_bLifeLimit);
  n.F(m_sLife);
  n.F(m_sLifeAdd);
  n.F(m_byBlockHit);
  n.F(m_bPierce);
  n.F(m_bPierce2);
  n.F(m_bHitAttacks);
  n.F(m_byVanish);
  n.F(m_nPower);
  n.F(m_sOptF);
  n.F(m_byImpact);
  n.F(m_sHitEffect);
  n.F(m_byItemPalette);
  n.F(m_sItem);
  n.F(m_byBlockMode);
  n.F(m_byOptG);
  n.F(m_byOptH);
  n.F(m_bySummonPalette);
  n.F(m_sSummonIndex);
  n.F(m_byForceMode);
  n.F(m_byOptI);
  n.F(m_bReverseFacing);
  n.F(m_bFireHitFlows);
  n.F(m_byHitFlowId);
  d.Record(prefix, r, n);
}

// A command's optional record: its presence flag, then its fields when it is there.
template <class T, class Fn>
static void Optional(const std::string &prefix, const char *name, std::shared_ptr<T> &p, cDump &d, Fn describe) {
  // The flag is written in both cases, so a missing record can be told from one whose fields are
  // zero. With the prefix "a." and the name "m_Move" the line is "a.m_Move.present".
  d.Line(prefix + name + ".present", p ? "1" : "0");
  // A null pointer must not reach the describer, which takes a reference. The added dot makes the
  // fields of the example start with "a.m_Move.".
  if (p) describe(prefix + name + ".", *p, d);
}

void DescribeFlowCmd(const std::string &prefix, cEdFlowCmd &r, cDump &d) {
  cDump::cNames n;
  n.F(m_byList).F(m_byKind).F(m_sTime).F(m_sTimeAdd).F(m_byParallel).F(m_sSound).F(m_bSoundOnScreen);
  n.F(m_sAnime).F(m_strText);
  d.Record(prefix, r, n);
  Optional(prefix, "m_Move", r.m_Move, d, DescribeMove);
  Optional(prefix, "m_Shot", r.m_Shot, d, DescribeShot);
  Optional(prefix, "m_CondList", r.m_CondList, d, DescribeCondList);
  // This closes the ring: the flows inside a command are described like top-level ones, to
  // whatever depth they are nested. An empty m_Flow ends the descent.
  DescribeFlows(prefix, "m_Flow", r.m_Flow, d);
  d.IntList(prefix, "m_nParam", r.m_nParam);
}

void DescribeFlowCmds(const std::string &prefix, const char *name, cVector<cEdFlowCmd> &list, cDump &d) {
  d.List(prefix, name, list, [&](const std::string &p, cEdFlowCmd &c) { DescribeFlowCmd(p, c, d); });
}

void DescribeFlow(const std::string &prefix, cEdFlow &r, cDump &d) {
  cDump::cNames n;
  n.F(m_byId).F(m_byGroup).F(m_bTestPlayOnly).F(m_byCondMode).F(m_bCondOnce).F(m_byTrigger);
  n.F(m_bBindPartner).F(m_byPartnerSlot).F(m_byKeyGap).F(m_byKeyMode).F(m_strName);
  d.Record(prefix, r, n);
  DescribeConds(prefix, "m_Cond", r.m_Cond, d);
  d.List(prefix, "m_KeyCond", r.m_KeyCond, [&](const std::string &p, cKeyCond &k) { DescribeKeyCond(p, k, d); });
  // Commands come after the flow's conditions and key conditions, and may themselves lead back to
  // DescribeFlows with a longer prefix.
  DescribeFlowCmds(prefix, "m_Cmd", r.m_Cmd, d);
}

void DescribeFlows(const std::string &prefix, const char *name, cVector<cEdFlow> &list, cDump &d) {
  d.List(prefix, name, list, [&](const std::string &p, cEdFlow &f) { DescribeFlow(p, f, d); });
}
